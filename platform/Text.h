// Small text helpers shared by the layers: names compared without regard to case, blanks
// trimmed, texts cut by characters (UTF-8 code points, never inside one).
#pragma once

#include <string>
#include <string_view>

namespace tw {

std::string Lower(std::string_view s);  // ASCII letters only, as names are
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string TrimBlanks(std::string_view text);  // spaces at both ends
std::string LeftChars(std::string_view text, size_t maxChars);
size_t CharCount(std::string_view text);

}  // namespace tw
