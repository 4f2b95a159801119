// Texts of the local database made fit to be sent: a byte that is not part of well-formed
// UTF-8 (a stray Latin-1 byte, a sequence cut short, an overlong form, a surrogate, a code
// point beyond U+10FFFF) and a NUL each become U+FFFD. PostgreSQL refuses such a text with the
// whole statement, and ODBC's text calls end a statement at its first NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// How many bytes of `text` RepairedUtf8 replaces: 0 when the text can be sent as it is.
size_t BadUtf8Bytes(std::string_view text);

// `text` with each byte BadUtf8Bytes counts replaced by U+FFFD; a well-formed text comes back
// unchanged.
std::string RepairedUtf8(std::string_view text);

}  // namespace tw
