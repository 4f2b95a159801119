#include "platform/StoredValues.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/Date.h"
#include "platform/NumberText.h"

namespace tw {
namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool Digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// SQLite prints an integer as "-?digits" and a real with "%!.15g" ("12.5", "3.0", "1.0e+20").
bool IntegerShape(std::string_view s) { return Digits(s.substr(!s.empty() && s[0] == '-' ? 1 : 0)); }

bool RealShape(std::string_view s) {
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    size_t dot = s.find('.');
    if (dot == std::string_view::npos || !Digits(s.substr(0, dot))) return false;
    std::string_view rest = s.substr(dot + 1);
    size_t e = rest.find_first_of("eE");
    if (e == std::string_view::npos) return Digits(rest);
    std::string_view exponent = rest.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    return Digits(rest.substr(0, e)) && Digits(exponent);
}

// SQLite's text affinity: the declared type names characters.
bool TextAffinity(std::string_view declared) {
    std::string d = Upper(declared);
    if (d.find("INT") != std::string::npos) return false;
    return d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
           d.find("TEXT") != std::string::npos;
}

}  // namespace

StoredKind StoredKindOf(std::string_view declared) {
    std::string d = Upper(declared);
    if (d == "BIT" || d == "BOOLEAN" || d == "YESNO" || d == "LOGICAL") return StoredKind::Flag;
    if (d == "DATE") return StoredKind::Date;
    if (d == "TIME") return StoredKind::Time;
    if (d == "DATETIME" || d == "TIMESTAMP") return StoredKind::DateTime;
    return StoredKind::Other;
}

Variant::Type DeclaredValueType(std::string_view declared) {
    std::string d = Upper(declared);
    switch (StoredKindOf(d)) {
        case StoredKind::Flag: return Variant::Type::Bool;
        case StoredKind::Date:
        case StoredKind::Time:
        case StoredKind::DateTime: return Variant::Type::Date;
        default: break;
    }
    if (d.find("INT") != std::string::npos) return Variant::Type::Int32;
    if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos ||
        d.find("CLOB") != std::string::npos || d.find("MEMO") != std::string::npos)
        return Variant::Type::Text;
    if (d.find("REAL") != std::string::npos || d.find("DOUB") != std::string::npos ||
        d.find("FLOA") != std::string::npos || d.find("NUM") != std::string::npos ||
        d.find("DEC") != std::string::npos || d.find("CURRENCY") != std::string::npos)
        return Variant::Type::Double;
    return Variant::Type::Empty;
}

bool LooksLikeStoredDate(std::string_view s) {
    return (s.size() == 10 || s.size() == 19 || s.size() == 8) && ParseIsoDateTime(s).has_value();
}

Variant StoredTextValue(std::string_view text, StoredKind kind, bool declared) {
    bool dateColumn = kind == StoredKind::Date || kind == StoredKind::Time || kind == StoredKind::DateTime;
    if (dateColumn || (!declared && LooksLikeStoredDate(text))) {
        if (auto d = ParseIsoDateTime(text)) return Variant::Date(*d);
    }
    if (kind == StoredKind::Flag) {
        if (auto d = ParseNumber(text)) return Variant(*d != 0);
    }
    return Variant(text);
}

Variant StoredValueFromText(std::string_view text, std::string_view declared) {
    const StoredKind kind = StoredKindOf(declared);
    // A column of text affinity keeps numbers given to it as text.
    if (!declared.empty() && TextAffinity(declared)) return StoredTextValue(text, kind, true);
    if (IntegerShape(text)) {
        const long long v = std::strtoll(std::string(text).c_str(), nullptr, 10);
        if (kind == StoredKind::Flag) return Variant(v != 0);
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
        return Variant(static_cast<int64_t>(v));
    }
    if (RealShape(text)) {
        if (auto v = ParseNumber(text)) return Variant(*v);  // a real reads as one, flag or not
    }
    return StoredTextValue(text, kind, !declared.empty());
}

std::string StoredDateText(double date, StoredKind kind) {
    switch (kind) {
        case StoredKind::Time: return IsoTime(date);
        case StoredKind::DateTime: return IsoDateTime(date);
        default: return IsoGeneral(date);
    }
}

}  // namespace tw
