// The run's files beside the program (SiteUpdate.txt, SiteUpdateErr.txt), private to the
// account that runs it (platform/PrivateFile.h: a symbolic link in their place is refused),
// their control characters escaped (EscapeControls). A file that cannot be written or
// removed is said on standard error and remembered, so that the run's exit status does not
// say all went well.
#pragma once

#include <filesystem>
#include <string>

namespace tw {

class LogFiles {
public:
    explicit LogFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Replaces the file `name` with `text`; false when it could not be written (told on
    // standard error with the reason).
    bool Write(const std::string& name, const std::string& text);
    // Removes the file `name`; a missing file is no failure.
    bool Remove(const std::string& name);
    // True once a write or a removal failed.
    bool Failed() const { return failed_; }

private:
    std::filesystem::path folder_;
    bool failed_ = false;
};

}  // namespace tw
