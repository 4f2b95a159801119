// MD5 of a byte string (RFC 1321). Not for secrets: it names rows by their content, where
// PostgreSQL's md5() computes the same digest on the server's side.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);
// The digest as 32 lower-case hexadecimal digits, as md5() answers it.
std::string Md5Hex(const Md5Digest& digest);

}  // namespace tw
