#include "platform/UserSettings.h"

#include <cstdlib>

#include "platform/IniFile.h"

namespace tw {

std::filesystem::path UserSettingsFile(std::string_view application) {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".config";
    }
    return base / std::string(application) / "settings.ini";
}

std::string UserSettingsPlace(std::string_view application, std::string_view section) {
    return UserSettingsFile(application).string() + " [" + std::string(section) + "]";
}

std::string GetSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
    // Registry values have no practical length limit; keep a generous buffer.
    return GetPrivateProfileString(UserSettingsFile(application), section, key, defaultValue, 32768);
}

}  // namespace tw
