#include "platform/UserSettings.h"

#include <windows.h>

#include "platform/Utf16.h"

namespace tw {
namespace {

// The root under which the suite's programs keep their per-user settings.
constexpr const char* kRoot = "Software\\VB and VBA Program Settings";

std::wstring Wide(std::string_view utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

std::string SubKey(std::string_view application, std::string_view section) {
    return std::string(kRoot) + "\\" + std::string(application) + "\\" + std::string(section);
}

}  // namespace

std::string UserSettingsPlace(std::string_view application, std::string_view section) {
    return "HKEY_CURRENT_USER\\" + SubKey(application, section);
}

std::string GetSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
    const std::wstring subKey = Wide(SubKey(application, section));
    const std::wstring value = Wide(key);
    // Strings only, as the settings were written; an expandable string is taken as written.
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), value.c_str(), flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::string(defaultValue);
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    while (true) {
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), value.c_str(), flags, nullptr, text.data(), &bytes);
        if (status == ERROR_MORE_DATA) {  // written to in between
            text.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS) return std::string(defaultValue);
        break;
    }
    // The size includes the terminating null the call guarantees.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace tw
