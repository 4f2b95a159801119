// Reading of settings files with private-profile semantics: sections and keys compare
// without regard to case, the first occurrence of a key wins, blanks around keys and values
// are dropped, a value in matching quotes loses them, lines starting with ';' are comments.
// A missing file, section or key reads as the default.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace tw {

// The value as the private-profile call returns it into a buffer of `bufferSize`
// characters: at most bufferSize - 1 characters (counted as characters, not bytes).
std::string GetPrivateProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                    std::string_view defaultValue = "", size_t bufferSize = 255);

// A whole number of seconds from 0 to a day; `fallback` when the key is blank or holds
// anything else.
int GetProfileSeconds(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback);

}  // namespace tw
