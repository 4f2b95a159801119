// Windows only: the system's own words for an error code (GetLastError, LSTATUS), in UTF-8
// and on one line, followed by the code.
#pragma once

#include <string>

namespace tw {

std::string WindowsErrorText(unsigned long code);

}  // namespace tw
