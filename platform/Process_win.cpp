#include "platform/Process.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/Utf16.h"

namespace tw {
namespace {

std::string Narrow(const wchar_t* text) {
    const std::wstring_view view(text);
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(view.data()), view.size()));
}

std::wstring Wide(const std::string& utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) {
        // Not expected; main's narrow arguments are better than none.
        return argc < 1 ? std::vector<std::string>{} : std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(words[i]));
    LocalFree(words);
    return arguments;
}

std::string EnvironmentVariable(const std::string& name) {
    const std::wstring wideName = Wide(name);
    std::wstring value(256, L'\0');
    while (true) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return "";  // not set, or set to nothing
        if (length < value.size()) {
            value.resize(length);
            return Narrow(value.c_str());
        }
        value.resize(length);  // the size it needs, its end included
    }
}

}  // namespace tw
