// What the run log says of the settings file itself, beside what it configures.
#pragma once

#include <filesystem>
#include <string>

namespace tw {

// The warning (in Italian, for the school) that TVDataServer.ini of `programDir` holds a
// cloud password ([TarveloWeb] Password, not blank) while its permissions let its group or
// others read it, saying what to do; empty when there is nothing to say. Never on Windows,
// whose file permissions are not bits (see platform/PrivateFile.h). Never the password.
std::string ReadablePasswordWarning(const std::filesystem::path& programDir);

}  // namespace tw
