#include "util/SpecSQL.h"

#include <cctype>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace tw {

std::string SpecSQL(std::string_view format, const std::vector<Variant>& args) {
    std::string out;
    size_t cursor = 0, argIndex = 0;
    auto next = [&]() -> const Variant& {
        if (argIndex >= args.size()) throw Error("Subscript out of range");
        return args[argIndex++];
    };
    while (true) {
        size_t pct = format.find('%', cursor);
        if (pct == std::string_view::npos) {
            out += format.substr(cursor);
            return out;
        }
        out += format.substr(cursor, pct - cursor);
        char letter = pct + 1 < format.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(format[pct + 1]))) : '\0';
        cursor = letter ? pct + 2 : format.size();
        std::string_view pattern;
        bool unclosed = false;
        if (letter && cursor < format.size() && format[cursor] == '(') {
            size_t close = format.find(')', cursor);
            if (close == std::string_view::npos) {
                pattern = format.substr(cursor + 1);
                unclosed = true;
                cursor = format.size();
            } else {
                pattern = format.substr(cursor + 1, close - cursor - 1);
                cursor = close + 1;
            }
        }
        switch (letter) {
            case 'N':
            case 'D': {
                const Variant& v = next();
                out += pattern.empty() ? (v.isNull() ? std::string() : v.toText()) : FormatPattern(v, pattern);
                break;
            }
            case 'S': {
                const Variant& v = next();
                if (!v.isNull()) out += v.toText();
                break;
            }
            case 'Q': out += '"'; break;
            case 'R': out += '\n'; break;
            case 'T': out += '\t'; break;
            case '%': out += '%'; break;
            default: break;
        }
        if (unclosed) return out;
    }
}

Variant NonNull(const Variant& value, std::string_view typeLetter, const Variant& defaultValue) {
    if (!value.isNull()) return value;
    if (typeLetter == "T") return Variant("");
    if (typeLetter == "N") return defaultValue;
    if (typeLetter == "D") return Variant::Date(DateSerial(1980, 1, 1));
    if (typeLetter == "B") return Variant(false);
    return value;
}

namespace {
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out += text.substr(pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out += text.substr(pos);
    return out;
}
}  // namespace

std::string WebText(std::string_view text, bool noLineBreaks, int16_t maxLength) {
    std::string out = ReplaceAll(text, "'", "&acute;");
    out = ReplaceAll(out, "\r\n", noLineBreaks ? "" : "<BR/>");
    // Dropping a pair can join a CR and an LF into a new pair; repeat until none is left.
    while (out.find("\r\n") != std::string::npos) out = ReplaceAll(out, "\r\n", noLineBreaks ? "" : "<BR/>");
    if (maxLength > 0) out = LeftChars(out, static_cast<size_t>(maxLength));
    return out;
}

std::string DoubleQuotes(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, "\"", "\"\""), "'", "''");
}

std::string FileNameOf(std::string_view path) {
    size_t sep = path.find_last_of("/\\");
    if (sep == std::string_view::npos) return "";
    return std::string(path.substr(sep + 1));
}

std::string TimeText(const Variant& time) {
    if (time.isNull()) return "";
    return FormatPattern(time, "hh:mm:ss");
}

}  // namespace tw
