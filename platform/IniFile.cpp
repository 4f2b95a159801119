#include "platform/IniFile.h"

#include <exception>
#include <fstream>
#include <string>

#include "platform/Text.h"

namespace tw {
namespace {

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string GetPrivateProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize) {
    size_t maxChars = bufferSize > 0 ? bufferSize - 1 : 0;
    std::ifstream in(file);
    if (!in) return LeftChars(std::string(defaultValue), maxChars);
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view l = line;
        if (first && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);  // UTF-8 mark
        first = false;
        l = Trim(l);
        if (l.empty() || l[0] == ';') continue;
        if (l[0] == '[') {
            size_t close = l.find(']');
            inSection = close != std::string_view::npos && EqualsNoCase(Trim(l.substr(1, close - 1)), Trim(section));
            continue;
        }
        if (!inSection) continue;
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (!EqualsNoCase(Trim(l.substr(0, eq)), Trim(key))) continue;
        std::string_view value = Trim(l.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return LeftChars(std::string(value), maxChars);
    }
    return LeftChars(std::string(defaultValue), maxChars);
}

int GetProfileSeconds(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback) {
    const std::string text = TrimBlanks(GetPrivateProfileString(file, section, key));
    if (text.empty()) return fallback;
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size() && value >= 0 && value <= 86400) return value;
    } catch (const std::exception&) {
    }
    return fallback;
}

}  // namespace tw
