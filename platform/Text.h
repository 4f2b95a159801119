// Small text helpers shared by the layers: names compared without regard to case, blanks
// trimmed, texts cut by characters (UTF-8 code points, never inside one), control characters
// made visible.
#pragma once

#include <string>
#include <string_view>

namespace tw {

std::string Lower(std::string_view s);  // ASCII letters only, as names are
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string TrimBlanks(std::string_view text);  // spaces at both ends
std::string LeftChars(std::string_view text, size_t maxChars);
size_t CharCount(std::string_view text);

// The text as it may be shown on a terminal or written to a log: a school's data and a
// driver's words reach our messages, and a control character among them must neither drive
// the terminal (ESC sequences) nor disguise a line. C0 controls and DEL become "\x1B",
// C1 controls (U+0080 to U+009F) "\u009B", and a byte that is not part of valid UTF-8
// "\xNN". Line breaks ("\r", "\n") and tabs are kept: messages break their lines on
// purpose. Everything else, backslashes and valid UTF-8 included, is left as it is.
std::string EscapeControls(std::string_view text);

}  // namespace tw
