// What the local database needs from the run that opens it: the program's folder, where the
// settings file is read and errQuery.txt written, and the user's messages. The run
// implements it; the local database never learns more of the run than this.
#pragma once

#include <filesystem>
#include <string>

#include "platform/View.h"

namespace tw {

class LocalRun {
public:
    virtual const std::filesystem::path& ProgramFolder() const = 0;
    // True when the run shows message boxes (its command line did not turn them off).
    virtual bool ShowsMessages() const = 0;
    // A failure the user must know of: shown when the run shows messages, and kept in the
    // run's log either way (a critical one as an error).
    virtual void Message(const std::string& text, MsgIcon icon) = 0;
    // Shows a message box under the program's title, whatever ShowsMessages says, and logs
    // nothing: for a passing failure the run goes on after.
    virtual void ShowMessage(const std::string& text, MsgIcon icon) = 0;

protected:
    ~LocalRun() = default;
};

}  // namespace tw
