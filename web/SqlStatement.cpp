/*
 * Reads the statements the publisher writes with a small cursor over their text, and renders rows
 * back into statements. The parsers start one Cursor at the statement's beginning and walk
 * keywords, names and lists in order. ReadValue sorts each literal into text, number, null or
 * other, and keeps its raw form for rewriting. The width functions count UTF-8 lead bytes, adding
 * a second unit for each four-byte character when counting UTF-16.
 */
#include "web/SqlStatement.h"

#include <cctype>

namespace tw {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Name reads "dbo.tw_Table" as one name because of the dot. Keyword uses the same test to refuse a
// keyword that runs into a longer word.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Every reader but List and at skips blanks first, and a failed Keyword, Name or Char leaves the
// offset just past those blanks. Keyword lowers only the statement's characters, so the word
// passed to it must be lower case.
class Cursor {
public:
    explicit Cursor(std::string_view s, size_t at = 0) : s_(s), at_(at) {}
    void SkipSpace() {
        while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
    }
    // Consumes the keyword (any case) when it comes next as a whole word.
    bool Keyword(std::string_view word) {
        SkipSpace();
        if (s_.size() - at_ < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s_[at_ + i])) != word[i]) return false;
        if (at_ + word.size() < s_.size() && IsNameChar(s_[at_ + word.size()])) return false;
        at_ += word.size();
        return true;
    }
    std::string_view Name() {
        SkipSpace();
        size_t start = at_;
        while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
        return s_.substr(start, at_ - start);
    }
    bool Char(char c) {
        SkipSpace();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // The pieces of a parenthesised list up to its closing ")", split at the commas that are
    // outside quotes and inner parentheses; false when the list does not close.
    bool List(std::vector<std::string_view>& items) {
        // Starts just after an opening "(" that the caller has consumed, and depth counts only
        // inner parentheses. "a, f(b,c), 'x,y')" gives "a", " f(b,c)" and " 'x,y'", blanks kept,
        // and leaves the offset past the ")". An unclosed literal fails the list.
        size_t start = at_;
        int depth = 0;
        while (at_ < s_.size()) {
            char c = s_[at_];
            if (c == '\'') {
                for (++at_; at_ < s_.size(); ++at_) {
                    if (s_[at_] != '\'') continue;
                    if (at_ + 1 < s_.size() && s_[at_ + 1] == '\'') {
                        ++at_;
                        continue;
                    }
                    break;
                }
                if (at_ >= s_.size()) return false;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && depth > 0) {
                --depth;
            } else if ((c == ',' || c == ')') && depth == 0) {
                items.push_back(s_.substr(start, at_ - start));
                ++at_;
                if (c == ')') return true;
                start = at_;
                continue;
            }
            ++at_;
        }
        return false;
    }
    size_t at() const { return at_; }
    bool AtEnd() {
        SkipSpace();
        return at_ == s_.size();
    }

private:
    std::string_view s_;
    size_t at_ = 0;
};

// Needs a mantissa digit on one side of the point, so "5." and ".5" pass while "." and "-" fail;
// an exponent needs a digit too. A point or an exponent sets real: "12" is Integer, "1e3" is Real.
bool IsNumber(std::string_view v, bool& real) {
    size_t i = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    size_t digits = 0;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
    real = false;
    if (i < v.size() && v[i] == '.') {
        real = true;
        ++i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        real = true;
        ++i;
        if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        size_t exp = 0;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == v.size();
}

// Only the trimmed text is classified. raw keeps its blanks so that InsertRowsText rebuilds the
// statement as written. An unrecognised value stays Other with an empty text.
SqlValue ReadValue(std::string_view raw) {
    SqlValue v;
    v.raw = std::string(raw);
    std::string_view t = Trim(raw);
    bool real = false;
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
        // One literal from end to end: every inner apostrophe comes doubled.
        std::string text;
        text.reserve(t.size() - 2);
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            if (t[i] == '\'') {
                // The pair must end before the closing apostrophe. 'it''s' reads as it's, while
                // 'a' + 'b' meets a lone apostrophe after the a and returns Other.
                if (i + 2 < t.size() && t[i + 1] == '\'') {
                    text += '\'';
                    ++i;
                    continue;
                }
                return v;  // two literals or an expression: left as written
            }
            text += t[i];
        }
        v.kind = SqlValue::Kind::Text;
        v.text = std::move(text);
    } else if (IsNumber(t, real)) {
        v.kind = real ? SqlValue::Kind::Real : SqlValue::Kind::Integer;
    } else if (Lower(t) == "null") {
        v.kind = SqlValue::Kind::Null;
    }
    return v;
}

}  // namespace

// Joins the raw forms only, so each row must hold its values in the head's column order, and first
// + count must not pass rows.size().
std::string InsertRowsText(const std::string& head, const std::vector<std::vector<SqlValue>>& rows, size_t first,
                           size_t count) {
    std::string sql = head;
    for (size_t r = first; r < first + count; ++r) {
        if (r > first) sql += ',';
        sql += '(';
        const auto& row = rows[r];
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) sql += ',';
            sql += row[i].raw;
        }
        sql += ')';
    }
    return sql;
}

// Each value is a quoted literal up to its unpaired apostrophe, or else the text up to the next
// comma or blank. "UPDATE t SET a = 'x', b = 2 WHERE id = 1" yields a at 'x' and b at 2; WHERE
// ends the loop because no comma follows. An unclosed literal gives nullopt.
std::optional<std::vector<UpdateAssignment>> ParseUpdateAssignments(std::string_view sql) {
    Cursor c(sql);
    if (!c.Keyword("update") || c.Name().empty() || !c.Keyword("set")) return std::nullopt;
    std::vector<UpdateAssignment> out;
    while (true) {
        std::string_view column = c.Name();
        if (column.empty() || !c.Char('=')) return std::nullopt;
        c.SkipSpace();
        const size_t start = c.at();
        size_t end = start;
        if (start < sql.size() && sql[start] == '\'') {
            for (end = start + 1; end < sql.size(); ++end) {
                if (sql[end] != '\'') continue;
                if (end + 1 < sql.size() && sql[end + 1] == '\'') {
                    ++end;
                    continue;
                }
                break;
            }
            if (end >= sql.size()) return std::nullopt;
            ++end;
        } else {
            while (end < sql.size() && sql[end] != ',' && !IsSpace(sql[end])) ++end;
        }
        UpdateAssignment a;
        a.column = std::string(column);
        a.value = ReadValue(sql.substr(start, end - start));
        a.at = start;
        out.push_back(std::move(a));
        // The value was scanned on sql directly, not through c, so a fresh cursor resumes right
        // after it.
        c = Cursor(sql, end);
        if (!c.Char(',')) break;
    }
    return out;
}

std::optional<std::vector<UpdateAssignment>> ParseInsertValues(std::string_view sql) {
    Cursor c(sql);
    if (!c.Keyword("insert") || !c.Keyword("into") || c.Name().empty() || !c.Char('(')) return std::nullopt;
    std::vector<std::string_view> columns, values;
    if (!c.List(columns) || !c.Keyword("values") || !c.Char('(') || !c.List(values) || !c.AtEnd()) return std::nullopt;
    if (columns.size() != values.size()) return std::nullopt;
    std::vector<UpdateAssignment> out;
    for (size_t i = 0; i < columns.size(); ++i) {
        UpdateAssignment a;
        a.column = std::string(Trim(columns[i]));
        a.value = ReadValue(values[i]);
        // The pieces are views into sql, so the pointer difference is the value's offset, leading
        // blanks included.
        a.at = static_cast<size_t>(values[i].data() - sql.data());
        out.push_back(std::move(a));
    }
    return out;
}

// Takes the first run of name characters after blanks, so a statement opening with "(" or a
// comment gives an empty verb.
std::string VerbOfStatement(std::string_view sql) {
    Cursor c(sql);
    return Lower(c.Name());
}

std::string TableOfStatement(std::string_view sql) {
    Cursor c(sql);
    if (c.Keyword("insert")) {
        if (!c.Keyword("into")) return "";
    } else if (c.Keyword("delete")) {
        if (!c.Keyword("from")) return "";
    } else if (!c.Keyword("update")) {
        return "";
    }
    // A bracketed name such as [t] gives an empty table, since '[' is not a name character.
    return std::string(c.Name());
}

SqlValue LiteralValue(std::string_view raw) { return ReadValue(raw); }

// Reading raw back with ReadValue gives the same text: it's becomes 'it''s'.
SqlValue TextValue(const std::string& text) {
    SqlValue v;
    v.kind = SqlValue::Kind::Text;
    v.text = text;
    v.raw.assign(1, '\'');  // not = "'": g++ 12 warns of an overlap (-Wrestrict) there
    for (char c : text) {
        v.raw += c;
        if (c == '\'') v.raw += '\'';
    }
    v.raw += "'";
    return v;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so "é", two bytes, counts as one.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// Units of the character whose UTF-8 form begins with `lead`: four-byte forms lie beyond the
// Basic Multilingual Plane and take a surrogate pair in UTF-16.
size_t UnitsOf(unsigned char lead, TextUnit unit) { return unit == TextUnit::Utf16 && lead >= 0xF0 ? 2 : 1; }

}  // namespace

size_t TextLength(const std::string& text, TextUnit unit) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) n += UnitsOf(c, unit);
    return n;
}

// Stops at the lead byte of the first character that would pass width, so the cut never splits a
// character; a text that fits comes back whole. Width 2 in Utf16 over "a" followed by a four-byte
// character keeps only "a".
std::string CutToWidth(const std::string& text, size_t width, TextUnit unit) {
    size_t units = 0, at = 0;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c & 0xC0) == 0x80) continue;
        if (units + UnitsOf(c, unit) > width) break;
        units += UnitsOf(c, unit);
    }
    if (at >= text.size()) return text;
    std::string cut = text.substr(0, at);
    // An entity begun and not ended within the last few characters.
    size_t amp = cut.rfind('&');
    // An '&' is dropped only when it lies within the last ten bytes, no ';' follows it, and only
    // letters, digits or '#' come after it. "AT&T co" keeps its '&' because of the blank.
    if (amp != std::string::npos && cut.find(';', amp) == std::string::npos && cut.size() - amp <= 10) {
        bool entity = true;
        for (size_t i = amp + 1; i < cut.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(cut[i])) && cut[i] != '#') entity = false;
        if (entity) cut.erase(amp);
    }
    return cut;
}

}  // namespace tw
