// Texts for the Win32 API: the program keeps UTF-8, every wide ("W") call takes UTF-16.
#pragma once

#include <string>

namespace tw::win32 {

// UTF-8 to UTF-16. A byte sequence that is not UTF-8 becomes U+FFFD, never an error: a text
// from the database must still show.
std::wstring Widen(const std::string& utf8);

// UTF-16 to UTF-8 (texts the system gives, such as its error messages).
std::string Narrow(const std::wstring& utf16);

// Line breaks as Windows controls and message boxes draw them: "\r\n", a lone "\r" and a
// lone "\n" all become "\r\n".
std::string WindowsLineBreaks(const std::string& text);

}  // namespace tw::win32
