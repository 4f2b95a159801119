// The run log beside the program, TarveloWEB.log: one block per run, so that a run nobody
// watched (a scheduler's XC) can be followed afterwards. A block opens with the start time,
// the command line, the program version and where the two databases are (never a
// password), takes the run's messages and errors and any text the run appends (a cycle's
// summary), and closes with the end time, the duration and the exit status.
//
// Each operation appends to the file at once and closes it, so that a run that is killed
// leaves what it wrote. The file stays bounded: when a run begins and the file has reached
// `rotateBytes` (about 1 MB), it becomes TarveloWEB.log.1, replacing the previous old file.
// The file is private to the account that runs the program (platform/PrivateFile.h: no
// symbolic link followed, mode 0600), and control characters of the texts are written
// escaped (EscapeControls), so that the log shows them instead of obeying them.
//
// A log that cannot be written never stops the run: nothing more is written to it and
// WriteFailure() tells why (also when only the rotation failed), for the caller to report once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tw {

class RunLog {
public:
    static constexpr const char* kFileName = "TarveloWEB.log";
    static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;

    // What the opening lines of a block say.
    struct Start {
        std::string commandLine;
        std::string version;
        std::string localDatabase;  // the file, or why there is none
        std::string cloudDatabase;  // the file, or server and database; never the password
        std::string userSettings;   // the per-user setting and where it was read; no line when empty
    };

    // An inactive log: every operation does nothing (runs put together by hand, in tests).
    RunLog() = default;
    // A log written to `file`; nothing is written before Begin.
    explicit RunLog(std::filesystem::path file, std::uintmax_t rotateBytes = kRotateBytes);

    // Rotates the file when it has grown to the limit, then writes the opening lines.
    void Begin(const Start& start);
    // A block of text under the run's block, every line indented (a cycle's summary).
    void Append(const std::string& text);
    // One message of the run, shown to the user or not (messages off): an error when it
    // stopped the run or kept it from starting, otherwise a note.
    void Error(const std::string& text);
    void Note(const std::string& text);
    // Something the school should set right, said in every run's log until it is (a
    // password in a settings file that others can read).
    void Warning(const std::string& text);
    // The closing line: end time, duration, exit status and what it means.
    void End(int status);

    bool Active() const { return !file_.empty(); }
    const std::filesystem::path& File() const { return file_; }
    // Why the file could not be written; empty while it could.
    const std::string& WriteFailure() const { return writeFailure_; }

private:
    // "label: text", the text's further lines indented under it.
    void Write(const std::string& label, const std::string& text);
    void WriteRaw(const std::string& lines);

    std::filesystem::path file_;
    std::uintmax_t rotateBytes_ = kRotateBytes;
    std::chrono::steady_clock::time_point started_;
    std::string writeFailure_;
    bool cannotWrite_ = false;
};

// What an exit status of the program means, in the program's words.
std::string ExitStatusMeaning(int status);

}  // namespace tw
