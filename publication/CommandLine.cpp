#include "publication/CommandLine.h"

#include <utility>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Text.h"
#include "platform/Variant.h"

namespace tw {

std::string UnknownParts(std::string_view commandLine) {
    std::string text = TrimBlanks(commandLine);
    std::vector<bool> known(text.size(), false);
    size_t c = text.find('C');
    if (c != std::string::npos) {
        size_t length = 0;
        LeadingNumber(std::string_view(text).substr(c + 1, 20), &length);
        for (size_t i = c + 1; i <= c + length; ++i) known[i] = true;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (std::string_view("RIMLBC \t,;").find(ch) != std::string_view::npos) known[i] = true;
        if (ch == 'X' && i + 1 < text.size() && text[i + 1] == 'C') known[i] = true;
    }
    std::string words;
    for (size_t i = 0; i < text.size(); ++i) {
        if (known[i]) continue;
        if (!words.empty() && known[i - 1]) words += ' ';
        words += text[i];
    }
    return words;
}

std::string PublishedParts(const RunFlags& flags) {
    if (flags.PubblicaTutto) return "tutto";
    std::vector<std::string> parts;
    if (flags.PubblicaImpostazioni) parts.push_back("impostazioni");
    if (flags.PubblicaMaestri) parts.push_back("maestri");
    if (flags.PubblicaListiniPrivate) parts.push_back("listini delle lezioni private");
    if (flags.PubblicaBuoni) parts.push_back("tipi di buono");
    if (flags.PubblicaCorsi)
        parts.push_back(flags.CorsoSelezionato > 0 ? "corso " + std::to_string(flags.CorsoSelezionato) : "tutti i corsi");
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

bool CourseNumberAfterC(std::string_view commandLine, int32_t& course) {
    course = 0;
    size_t c = commandLine.find('C');
    if (c == std::string_view::npos) return true;
    std::string_view rest = commandLine.substr(c + 1, 20);
    double value = LeadingNumber(rest);
    if (!(value > -2147483648.5 && value < 2147483647.5)) return false;
    course = Variant(value).toLong();
    return true;
}

CommandLineAction ReadCommandLine(std::string_view commandLine, RunFlags& flags, std::string* error) {
    std::string text = TrimBlanks(commandLine);
    if (text.find('R') != std::string::npos) return CommandLineAction::EndAtOnce;
    if (text.empty()) return CommandLineAction::Run;
    // Each selector letter publishes its part alone (with the other letters given).
    static constexpr std::pair<char, bool RunFlags::*> kSelectors[] = {
        {'I', &RunFlags::PubblicaImpostazioni}, {'M', &RunFlags::PubblicaMaestri},
        {'L', &RunFlags::PubblicaListiniPrivate}, {'B', &RunFlags::PubblicaBuoni}, {'C', &RunFlags::PubblicaCorsi}};
    for (const auto& [letter, part] : kSelectors) {
        if (text.find(letter) == std::string::npos) continue;
        flags.PubblicaTutto = false;
        flags.*part = true;
    }
    if (text.find('C') != std::string::npos) {
        int32_t course = 0;
        if (!CourseNumberAfterC(text, course)) {
            if (error) *error = "The course number after C is too large: " + text;
            return CommandLineAction::Invalid;
        }
        flags.CorsoSelezionato = course;
    }
    if (text.find("XC") != std::string::npos) {
        flags.MostraMessaggi = false;
        flags.ModoSilenzioso = true;
    }
    return CommandLineAction::Run;
}

}  // namespace tw
