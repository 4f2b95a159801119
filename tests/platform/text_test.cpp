#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace tw {
namespace {

TEST(EscapeControls, ShowsControlsKeepsLineBreaksTabsAndUtf8) {
    struct Case {
        const char* name;
        std::string text, shown;
    } cases[] = {
        {"plain", "Corso collettivo 3 giorni", "Corso collettivo 3 giorni"},
        {"ESC sequence", "Corso\x1b[2J\x1b]0;titolo\x07 fine", "Corso\\x1B[2J\\x1B]0;titolo\\x07 fine"},
        {"BEL", "a\ab", "a\\x07b"},
        {"NUL inside", std::string("a\0b", 3), "a\\x00b"},
        {"backspace and form feed", "x\b\fy", "x\\x08\\x0Cy"},
        {"DEL", "del\x7f", "del\\x7F"},
        {"C1 CSI U+009B", "a\xc2\x9b" "31mrosso", "a\\u009B31mrosso"},
        {"C1 bounds U+0080 and U+009F", "\xc2\x80\xc2\x9f", "\\u0080\\u009F"},
        {"no-break space U+00A0 kept", "1\xc2\xa0\x30\x30\x30", "1\xc2\xa0\x30\x30\x30"},
        {"letters, euro, emoji kept", "Zoë àè € 😀 Ω", "Zoë àè € 😀 Ω"},
        {"the program's line breaks and tabs kept", "riga uno\rriga due\r\nriga tre\n\tcolonna",
         "riga uno\rriga due\r\nriga tre\n\tcolonna"},
        {"backslashes of a Windows path kept", "C:\\Tarvelo\\school.mdb", "C:\\Tarvelo\\school.mdb"},
        {"a lone C1 byte, not UTF-8", "a\x9b" "b", "a\\x9Bb"},
        {"Latin-1 byte", "citt\xe0", "citt\\xE0"},
        {"sequence cut at the end", "ab\xe2\x82", "ab\\xE2\\x82"},
        {"overlong form of ESC", "\xc0\x9b", "\\xC0\\x9B"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.name;
}

}  // namespace
}  // namespace tw
