#include "web/StatementText.h"

#include <cctype>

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

// A character of a T-SQL word: a name, a keyword, a variable, a number.
bool IsWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '@' || c == '#' || c == '$' || u >= 0x80;
}

// Where the piece that opens at `at` ends, after its `close` (a doubled one stands for itself);
// the end of the text when it does not close.
size_t QuotedEnd(std::string_view s, size_t at, char close) {
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] != close) continue;
        if (i + 1 < s.size() && s[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

size_t EndOf(std::string_view s, size_t from, std::string_view closing) {
    const size_t at = s.find(closing, from);
    return at == std::string_view::npos ? s.size() : at + closing.size();
}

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

std::string NationalLiterals(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 32);
    size_t copied = 0;  // sql[0, copied) is in out
    for (size_t at = sql.find_first_of("'[\"-/"); at < sql.size(); at = sql.find_first_of("'[\"-/", at)) {
        const char c = sql[at];
        const char next = at + 1 < sql.size() ? sql[at + 1] : '\0';
        size_t end;
        if (c == '\'') {
            out.append(sql.substr(copied, at - copied));
            copied = at;
            // Already national when an N of its own stands right before it.
            const bool national =
                at > 0 && (sql[at - 1] == 'N' || sql[at - 1] == 'n') && (at < 2 || !IsWordChar(sql[at - 2]));
            if (!national) out += at > 0 && IsWordChar(sql[at - 1]) ? " N" : "N";
            end = QuotedEnd(sql, at, '\'');
        } else if (c == '[') {
            end = QuotedEnd(sql, at, ']');
        } else if (c == '"') {
            end = QuotedEnd(sql, at, '"');
        } else if (c == '-' && next == '-') {
            end = EndOf(sql, at + 2, "\n");
        } else if (c == '/' && next == '*') {
            end = EndOf(sql, at + 2, "*/");
        } else {
            end = at + 1;  // a minus or a division
        }
        at = end;
    }
    out.append(sql.substr(copied));
    return out;
}

}  // namespace tw
