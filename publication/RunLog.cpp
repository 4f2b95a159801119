/*
 * Writes the run log block by block: Begin rotates an oversized file and writes the opening lines,
 * Error, Note and Warning go through Write, which heads the text's first line with a label and
 * indents the rest, Append indents every line, and End writes the closing line. Every write passes
 * through WriteRaw, which escapes control characters and appends to the file. Begin also sets the
 * start time that End measures the duration from. After the first failed write, nothing more is
 * written.
 */
#include "publication/RunLog.h"

#include <system_error>
#include <vector>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/PrivateFile.h"
#include "platform/Text.h"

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
            // A \r\n pair counts as one break, not two, so Windows text gains no blank lines.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // An empty text still yields one empty line, so Write can always read lines[0].
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

// The numbers follow the exit statuses of the run, and End prints the matching text beside the
// status.
std::string ExitStatusMeaning(int status) {
    switch (status) {
        case 0: return "nessun errore";
        case 1: return "pubblicato con omissioni: listini di corsi mancanti, righe rifiutate, testi ridotti o testi corretti (vedi SiteUpdateErr.txt)";
        case 2: return "database locale non configurato o non apribile";
        case 3:
            return "scuola sconosciuta al database WEB o non concessa al suo utente, o database WEB non raggiungibile "
                   "(o collegamento non cifrato)";
        case 4: return "transazione di pagamento della scuola in corso";
        case 5: return "interrotto da un errore";
        default: return "stato sconosciuto";
    }
}

RunLog::RunLog(std::filesystem::path file, std::uintmax_t rotateBytes) : file_(std::move(file)), rotateBytes_(rotateBytes) {}

void RunLog::Begin(const Start& start) {
    if (!Active()) return;
    started_ = std::chrono::steady_clock::now();
    // Only a plain file is measured and rotated: a symbolic link in its place is left where
    // it is, and the write below refuses it.
    std::error_code ec;
    const bool plainFile = std::filesystem::is_regular_file(std::filesystem::symlink_status(file_, ec));
    // On failure, file_size with an error_code returns the largest uintmax_t value, which always
    // passes the size test, so `!ec` is what keeps a file of unknown size from being rotated.
    if (plainFile && std::filesystem::file_size(file_, ec) >= rotateBytes_ && !ec) {
        std::filesystem::path old = file_;
        old += ".1";
        try {
            MovePrivateFile(file_, old);  // replaces the previous old file
        } catch (const tw::Error& e) {
            // A failed rotation only records its reason. cannotWrite_ stays false, so the block is
            // still appended to the file that was not rotated.
            writeFailure_ = e.what();  // write on all the same
        }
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

void RunLog::Warning(const std::string& text) { Write("Attenzione", text); }

void RunLog::End(int status) {
    if (!Active()) return;
    // steady_clock keeps the duration free of wall-clock changes. The seconds are truncated, so a
    // run of 2.9 s shows 2.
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
    // Once cannotWrite_ is set, every later write is dropped. writeFailure_ then holds the write
    // error, which replaces any earlier rotation failure.
    if (!Active() || cannotWrite_) return;
    try {
        WritePrivateFile(file_, EscapeControls(lines), FileWrite::Append);
    } catch (const tw::Error& e) {
        cannotWrite_ = true;
        writeFailure_ = e.what();
    }
}

}  // namespace tw
