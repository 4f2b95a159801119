#include "platform/ProgramDir.h"

#include <windows.h>

#include <string>

namespace tw {

std::filesystem::path ProgramDir() {
    // A path may be longer than MAX_PATH (a long-path-aware system): grow until it fits.
    std::wstring file(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) return std::filesystem::current_path();
        if (length < file.size()) {
            file.resize(length);
            return std::filesystem::path(file).parent_path();
        }
        file.resize(file.size() * 2);
    }
}

}  // namespace tw
