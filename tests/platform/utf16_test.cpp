#include <gtest/gtest.h>

#include "platform/Utf16.h"

namespace tw {
namespace {

// File names, registry values and the command line reach Windows in UTF-16 and come back;
// what is not UTF-8 must arrive visibly damaged, never as other valid text.
TEST(Utf16, ConvertsBothWaysAndReplacesWhatIsNotUtf8) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        bool roundTrips;
    } cases[] = {
        {"ascii", "C:\\Tarvelo\\TVDataServer.ini", u"C:\\Tarvelo\\TVDataServer.ini", true},
        {"two bytes", "Scuola Sci Valbianca - Zoë, à è", u"Scuola Sci Valbianca - Zoë, à è", true},
        {"three bytes", "prezzo 5 €", u"prezzo 5 €", true},
        {"surrogate pair", "neve 🏂!", u"neve \xD83C\xDFC2!", true},
        {"empty", "", u"", true},
        {"stray Latin-1 byte", "caff\xE8 ok", u"caff\xFFFD ok", false},
        {"lone continuation", "a\x80z", u"a\xFFFDz", false},
        {"cut at the end", "euro \xE2\x82", u"euro \xFFFD\xFFFD", false},
        {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD", false},
        {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        if (c.roundTrips) {
            EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        }
    }
}

TEST(Utf16, AnUnpairedSurrogateBecomesTheReplacementCharacter) {
    EXPECT_EQ(Utf16ToUtf8(u"a\xD83Cz"), "a\xEF\xBF\xBDz");  // high without low
    EXPECT_EQ(Utf16ToUtf8(u"a\xDFC2"), "a\xEF\xBF\xBD");    // low alone, at the end
    EXPECT_EQ(Utf16ToUtf8(u"\xD83C"), "\xEF\xBF\xBD");      // high at the end
}

}  // namespace
}  // namespace tw
