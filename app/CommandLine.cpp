/*
 * Turns the run's command line into run flags: each upper-case selector letter found anywhere
 * narrows the publication to its part, and the number after the first C picks one course.
 * ReadCommandLine trims the text, lets R end the run before anything else is read, and hands the
 * text to CourseNumberAfterC when C is present.
 */
#include "app/CommandLine.h"

#include "platform/NumberText.h"
#include "platform/Text.h"
#include "platform/Variant.h"

namespace tw {

bool CourseNumberAfterC(std::string_view commandLine, int32_t& course) {
    course = 0;
    // Only the first C counts, so in "XC12" the number is read after the C of XC; no C leaves the
    // course at 0.
    size_t c = commandLine.find('C');
    if (c == std::string_view::npos) return true;
    std::string_view rest = commandLine.substr(c + 1, 20);
    double value = LeadingNumber(rest);
    // Refuses any value outside the int32_t range; a NaN fails both comparisons and is refused
    // too.
    if (!(value > -2147483648.5 && value < 2147483647.5)) return false;
    course = Variant(value).toLong();
    return true;
}

CommandLineAction ReadCommandLine(std::string_view commandLine, RunFlags& flags, std::string* error) {
    std::string text = TrimBlanks(commandLine);
    if (text.find('R') != std::string::npos) return CommandLineAction::EndAtOnce;
    if (text.empty()) return CommandLineAction::Run;
    auto has = [&](char letter) { return text.find(letter) != std::string::npos; };
    if (has('I')) {
        flags.PubblicaTutto = false;
        flags.PubblicaImpostazioni = true;
    }
    if (has('M')) {
        flags.PubblicaTutto = false;
        flags.PubblicaMaestri = true;
    }
    if (has('L')) {
        flags.PubblicaTutto = false;
        flags.PubblicaListiniPrivate = true;
    }
    if (has('B')) {
        flags.PubblicaTutto = false;
        flags.PubblicaBuoni = true;
    }
    if (has('C')) {
        flags.PubblicaTutto = false;
        flags.PubblicaCorsi = true;
        int32_t course = 0;
        if (!CourseNumberAfterC(text, course)) {
            if (error) *error = "The course number after C is too large: " + text;
            return CommandLineAction::Invalid;
        }
        flags.CorsoSelezionato = course;
    }
    // "XC" also contains C, so the course branch above has already run for it.
    if (text.find("XC") != std::string::npos) {
        flags.MostraMessaggi = false;
        flags.ModoSilenzioso = true;
    }
    return CommandLineAction::Run;
}

}  // namespace tw
