// Telling why a run could not start: where the two databases are (for messages and the run
// log, never with a password), and what a refused start leaves besides its message box.
#pragma once

#include <filesystem>
#include <string>

#include "publication/RunContext.h"
#include "web/WebDatabaseSettings.h"

namespace tw {

class FrontEnd;

// The cloud database the settings reach: "file <path>" for the embedded backend (relative
// names taken from the program's folder), otherwise "server <host>, database <name>" with
// the user and driver when set. Never the password or the further ODBC options.
std::string CloudTarget(const WebDatabaseSettings& settings, const std::filesystem::path& programDir);
// The same from the settings file of the program's folder.
std::string CloudTarget(const std::filesystem::path& programDir);
// The local database the settings file names, or why there is none.
std::string LocalDatabaseTarget(const std::filesystem::path& programDir);

// A driver's reason on one line: some drivers end their message with a line break.
std::string OneLine(const std::string& reason);

// After a refused start has shown (or, with messages off, not shown) its message `text`:
// with messages off the front-end reports it as a stop, and a full or unattended run writes
// it to SiteUpdateErr.txt (through LogFiles), as the run's other stopping errors are. `flags`
// are the run's as the command line sets them.
void ReportStartFailure(const RunFlags& flags, FrontEnd& ui, const std::filesystem::path& programDir,
                        const std::string& text);

}  // namespace tw
