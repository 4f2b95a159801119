// Per-user application settings, where the platform keeps them for a program of the suite:
// - Windows: the registry key
//   HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>, one
//   string value per key (where the suite's programs have always kept them, so that a
//   school's existing values are found);
// - Linux, in place of the registry: one settings file per user,
//   $XDG_CONFIG_HOME/<application>/settings.ini (default ~/.config/<application>/settings.ini),
//   one INI section per registry section.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tw {

#ifndef _WIN32
std::filesystem::path UserSettingsFile(std::string_view application);
#endif

// Where the section's values are read from, for the run log: the file and section, or the
// registry key.
std::string UserSettingsPlace(std::string_view application, std::string_view section);

// The stored value, or `defaultValue` when the file, section or key is missing (Windows: also
// when the value is not a string).
std::string GetSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view defaultValue = "");

}  // namespace tw
