// The folder of the running executable: where the settings file and the log files live.
#pragma once

#include <filesystem>

namespace tw {

std::filesystem::path ProgramDir();

}  // namespace tw
