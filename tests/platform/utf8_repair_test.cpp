// Local texts made fit to be sent: each byte that is not part of well-formed UTF-8, and each
// NUL, becomes U+FFFD; everything well-formed stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf8Repair.h"

namespace tw {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Repair, EachBadByteAndEachNulBecomesOneReplacementCharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::string repaired;
        size_t bad;
    };
    const std::vector<Case> cases = {
        {"ASCII", "Hotel Neve", "Hotel Neve", 0},
        {"empty", "", "", 0},
        {"two, three and four bytes", "àè € 雪 😀 \xEF\xBF\xBD", "àè € 雪 😀 " + R, 0},
        {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 0},
        {"a control character is UTF-8", "a\x01\x7F", "a\x01\x7F", 0},
        {"a Latin-1 byte", "caf\xE9", "caf" + R, 1},
        {"a NUL", std::string("a\0b", 3), "a" + R + "b", 1},
        {"NULs only", std::string("\0\0", 2), R + R, 2},
        {"a continuation byte alone", "a\x80z", "a" + R + "z", 1},
        {"a sequence cut short at the end", "e\xC3", "e" + R, 1},
        {"a sequence cut short inside", "\xE2\x82z", R + R + "z", 2},
        {"an overlong slash", "\xC0\xAF", R + R, 2},
        {"an overlong three-byte form", "\xE0\x80\xAF", R + R + R, 3},
        {"a surrogate", "\xED\xA0\x80", R + R + R, 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, 4},
        {"a byte that starts nothing", "\xF8\xFF", R + R, 2},
        {"well-formed after a bad byte", "\xFF\xC3\xA8", R + "è", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BadUtf8Bytes(c.text), c.bad);
        EXPECT_EQ(RepairedUtf8(c.text), c.repaired);
        EXPECT_EQ(BadUtf8Bytes(RepairedUtf8(c.text)), 0u);
    }
}

}  // namespace
}  // namespace tw
