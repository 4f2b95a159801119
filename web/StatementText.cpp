#include "web/StatementText.h"

#include "platform/Format.h"
#include "platform/NumberText.h"
#include "platform/Text.h"
#include "util/SpecSQL.h"

namespace tw {
namespace {

// The value as a number: null is 0, text is parsed (Error when it is not a number).
Variant AsNumber(const Variant& value) {
    Variant v = NonNull(value, "N");
    if (v.isText()) return Variant(v.toDouble());
    return v;
}

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string DoubledApostrophes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string FlagText(const Variant& value) {
    double flag = NonNull(value, "N").toDouble() * -1.0;
    if (flag == 0) flag = 0;  // no "-0" for a false flag
    return NumberText(flag);
}

std::string TextOf(const Variant& value) { return NonNull(value, "T").toText(); }

}  // namespace

std::string SqlNumber(const Variant& value) { return Str(AsNumber(value)); }

std::string SqlNumberTrimmed(const Variant& value) { return TrimBlanks(SqlNumber(value)); }

std::string SqlQuotedNumber(const Variant& value) { return Quote(SqlNumber(value)); }

std::string SqlAmount(const Variant& value) { return NumberText(AsNumber(value).toDouble()); }

std::string SqlFlag(const Variant& value) { return Quote(FlagText(value)); }

std::string SqlFlagUnquoted(const Variant& value) { return FlagText(value); }

std::string SqlDate(const Variant& value) { return Quote(FormatPattern(value, "YYYYMMDD")); }

std::string SqlIsoDate(const Variant& value) { return Quote(FormatPattern(value, "YYYY-MM-DD")); }

std::string SqlTime(const Variant& value) { return Quote(TimeText(value)); }

std::string SqlDottedTime(const Variant& value) { return Quote(FormatPattern(value, "HH.NN")); }

std::string SqlText(const std::string& text) { return Quote(DoubledApostrophes(text)); }

std::string SqlText(const char* text) { return Quote(DoubledApostrophes(text)); }

std::string SqlText(const Variant& value) { return SqlText(TextOf(value)); }

std::string SqlWebText(const Variant& value, bool noLineBreaks, int16_t maxLength) {
    return Quote(WebText(TextOf(value), noLineBreaks, maxLength));
}

std::string SqlDoubleQuotes(const Variant& value) { return Quote(DoubleQuotes(TextOf(value))); }

std::string SqlFileName(const Variant& value) { return SqlText(FileNameOf(TextOf(value))); }

}  // namespace tw
