// UTF-8, the program's text everywhere, and UTF-16, the text of the Windows "W" calls (file
// names, the registry, the command line, the environment). Pure functions, the same on every
// platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tw {

// A byte sequence that is not UTF-8 (a stray Latin-1 byte, a cut sequence) becomes U+FFFD
// each, never an error: the text still arrives, visibly damaged where it was.
std::u16string Utf8ToUtf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The path of a UTF-8 text. On Windows std::filesystem::path(std::string) would read the
// text in the C library's code page: names beyond ASCII must come through here.
std::filesystem::path PathFromUtf8(const std::string& utf8);

}  // namespace tw
