// Per-user application settings, in place of the registry: one settings file per user,
// $XDG_CONFIG_HOME/<application>/settings.ini (default ~/.config/<application>/settings.ini),
// one INI section per registry section.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tw {

std::filesystem::path UserSettingsFile(std::string_view application);

// The stored value, or `defaultValue` when the file, section or key is missing.
std::string GetSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view defaultValue = "");

}  // namespace tw
