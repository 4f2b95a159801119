#include "publication/RunLog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/Date.h"
#include "platform/Format.h"

namespace tw {
namespace {

constexpr const char* kIndent = "    ";

std::string Timestamp() { return FormatPattern(Variant::Date(Now()), "YYYY-MM-DD HH:NN:SS"); }

// The lines of a text whose line ends may be \r\n, \r (message boxes) or \n.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::string ExitStatusMeaning(int status) {
    switch (status) {
        case 0: return "nessun errore";
        case 1: return "pubblicato con omissioni: listini di corsi mancanti, righe rifiutate o testi ridotti (vedi SiteUpdateErr.txt)";
        case 2: return "database locale non configurato o non apribile";
        case 3: return "scuola sconosciuta al database WEB, o database WEB non raggiungibile";
        case 4: return "transazione di pagamento della scuola in corso";
        case 5: return "interrotto da un errore";
        default: return "stato sconosciuto";
    }
}

RunLog::RunLog(std::filesystem::path file, std::uintmax_t rotateBytes) : file_(std::move(file)), rotateBytes_(rotateBytes) {}

void RunLog::Begin(const Start& start) {
    if (!Active()) return;
    started_ = std::chrono::steady_clock::now();
    std::error_code ec;
    if (std::filesystem::file_size(file_, ec) >= rotateBytes_ && !ec) {
        std::filesystem::path old = file_;
        old += ".1";
        std::filesystem::rename(file_, old, ec);  // replaces the previous old file
        if (ec) writeFailure_ = "Cannot rotate '" + file_.string() + "': " + ec.message();  // write on all the same
    }
    WriteRaw("==== " + Timestamp() + " inizio, tarveloweb " + start.version + "\n");
    Write("Riga di comando", start.commandLine.empty() ? "(vuota)" : start.commandLine);
    Write("Database locale", start.localDatabase);
    Write("Database WEB", start.cloudDatabase);
    if (!start.userSettings.empty()) Write("Impostazioni utente", start.userSettings);
}

void RunLog::Append(const std::string& text) {
    if (!Active()) return;
    std::string lines;
    for (const auto& line : Lines(text)) lines += kIndent + line + "\n";
    WriteRaw(lines);
}

void RunLog::Error(const std::string& text) { Write("Errore", text); }

void RunLog::Note(const std::string& text) { Write("Messaggio", text); }

void RunLog::End(int status) {
    if (!Active()) return;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
    WriteRaw("==== " + Timestamp() + " fine dopo " + std::to_string(seconds) + " s, stato di uscita " +
             std::to_string(status) + ": " + ExitStatusMeaning(status) + "\n");
}

void RunLog::Write(const std::string& label, const std::string& text) {
    if (!Active()) return;
    std::vector<std::string> lines = Lines(text);
    std::string out = label + ": " + lines[0] + "\n";
    for (size_t i = 1; i < lines.size(); ++i) out += kIndent + lines[i] + "\n";
    WriteRaw(out);
}

void RunLog::WriteRaw(const std::string& lines) {
    if (!Active() || cannotWrite_) return;
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (out) out << lines << std::flush;
    if (!out) {
        cannotWrite_ = true;
        writeFailure_ = "Cannot write '" + file_.string() + "': " + std::strerror(errno);
    }
}

}  // namespace tw
