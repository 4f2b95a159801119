#include "platform/JetSql.h"

#include <cctype>
#include <cstdio>

#include "platform/Text.h"

namespace tw {
namespace {

enum class Kind { Word, Number, String, Hash, Bracket, Punct, Space };

struct Token {
    Kind kind;
    std::string text;
};

bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool IsWordChar(char c) { return IsWordStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Kind::Space, std::string(s.substr(start, i - start))});
        } else if (c == '\'' || c == '"') {
            // Quoted text; the quote doubled inside stands for itself.
            ++i;
            while (i < s.size()) {
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Kind::String, std::string(s.substr(start, i - start))});
        } else if (c == '[') {
            while (i < s.size() && s[i] != ']') ++i;
            if (i < s.size()) ++i;
            out.push_back({Kind::Bracket, std::string(s.substr(start, i - start))});
        } else if (c == '#') {
            size_t close = s.find('#', i + 1);
            if (close == std::string_view::npos) {
                out.push_back({Kind::Punct, "#"});
                ++i;
            } else {
                out.push_back({Kind::Hash, std::string(s.substr(i + 1, close - i - 1))});
                i = close + 1;
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
                    (out.empty() || out.back().kind != Kind::Word))) {
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            out.push_back({Kind::Number, std::string(s.substr(start, i - start))});
        } else if (IsWordStart(c)) {
            while (i < s.size() && IsWordChar(s[i])) ++i;
            out.push_back({Kind::Word, std::string(s.substr(start, i - start))});
        } else {
            // Two-character operators stay together so that they are re-emitted unchanged.
            if (i + 1 < s.size() && ((c == '<' && (s[i + 1] == '>' || s[i + 1] == '=')) || (c == '>' && s[i + 1] == '=')))
                ++i;
            ++i;
            out.push_back({Kind::Punct, std::string(s.substr(start, i - start))});
        }
    }
    return out;
}

bool IsWord(const Token& t, std::string_view w) { return t.kind == Kind::Word && EqualsNoCase(t.text, w); }
bool IsPunct(const Token& t, std::string_view p) { return t.kind == Kind::Punct && t.text == p; }

// Index of the next token that is not blank, or tokens.size().
size_t NextSig(const std::vector<Token>& t, size_t i) {
    while (i < t.size() && t[i].kind == Kind::Space) ++i;
    return i;
}
// Index of the previous token that is not blank, or npos.
size_t PrevSig(const std::vector<Token>& t, size_t i) {
    while (i > 0) {
        --i;
        if (t[i].kind != Kind::Space) return i;
    }
    return std::string::npos;
}

size_t Matching(const std::vector<Token>& t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (IsPunct(t[i], "(")) ++depth;
        else if (IsPunct(t[i], ")") && --depth == 0) return i;
    }
    return std::string::npos;
}

std::string Join(const std::vector<Token>& t, size_t from = 0, size_t to = std::string::npos) {
    std::string out;
    for (size_t i = from; i < t.size() && i < to; ++i) out += t[i].text;
    return out;
}

// '#1/31/2025#' and its kin: a date (month first), a time, or both.
std::string DateLiteral(const std::string& inner) {
    int mo, d, y, h, mi, sec = 0;
    char tail;
    auto trimmed = inner;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    char buf[40];
    if (std::sscanf(trimmed.c_str(), "%d/%d/%d %d:%d:%d%c", &mo, &d, &y, &h, &mi, &sec, &tail) == 6 ||
        std::sscanf(trimmed.c_str(), "%d/%d/%d %d:%d%c", &mo, &d, &y, &h, &mi, &tail) == 5) {
        std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", y, mo, d, h, mi, sec);
        return buf;
    }
    sec = 0;
    if (std::sscanf(trimmed.c_str(), "%d/%d/%d%c", &mo, &d, &y, &tail) == 3) {
        std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", y, mo, d);
        return buf;
    }
    if (std::sscanf(trimmed.c_str(), "%d-%d-%d%c", &y, &mo, &d, &tail) == 3) {
        std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", y, mo, d);
        return buf;
    }
    if (std::sscanf(trimmed.c_str(), "%d:%d:%d%c", &h, &mi, &sec, &tail) == 3 ||
        std::sscanf(trimmed.c_str(), "%d:%d%c", &h, &mi, &tail) == 2) {
        std::snprintf(buf, sizeof buf, "'%02d:%02d:%02d'", h, mi, sec);
        return buf;
    }
    return "#" + inner + "#";  // not a date: leave it for SQLite to refuse
}

// "text" -> 'text'
std::string SingleQuoted(const std::string& dq) {
    std::string inner = dq.substr(1, dq.size() >= 2 && dq.back() == '"' ? dq.size() - 2 : dq.size() - 1);
    std::string out = "'";
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') {
            out += '"';
            ++i;
        } else if (inner[i] == '\'') {
            out += "''";
        } else {
            out += inner[i];
        }
    }
    return out + "'";
}

void RewriteLiterals(std::vector<Token>& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Hash) {
            t[i] = {Kind::String, DateLiteral(t[i].text)};
        } else if (t[i].kind == Kind::String && t[i].text[0] == '"') {
            t[i].text = SingleQuoted(t[i].text);
        } else if (t[i].kind == Kind::Word && (IsWord(t[i], "true") || IsWord(t[i], "false"))) {
            size_t p = PrevSig(t, i);
            if (p != std::string::npos && IsPunct(t[p], ".")) continue;  // a column named True
            t[i] = {Kind::Number, IsWord(t[i], "true") ? "-1" : "0"};
        }
    }
}

// UPDATE t SET t.a = 1 WHERE t.b = 2  ->  UPDATE t SET a = 1 WHERE b = 2
void UnqualifyUpdate(std::vector<Token>& t) {
    size_t first = NextSig(t, 0);
    if (first >= t.size() || !IsWord(t[first], "UPDATE")) return;
    size_t table = NextSig(t, first + 1);
    if (table >= t.size()) return;
    std::string name = t[table].text;
    if (t[table].kind == Kind::Bracket) name = name.substr(1, name.size() - 2);
    std::vector<Token> out(t.begin(), t.begin() + table + 1);
    for (size_t i = table + 1; i < t.size(); ++i) {
        bool qualifier = (t[i].kind == Kind::Word && EqualsNoCase(t[i].text, name)) ||
                         (t[i].kind == Kind::Bracket && EqualsNoCase(t[i].text, "[" + name + "]"));
        if (qualifier && i + 1 < t.size() && IsPunct(t[i + 1], ".")) {
            ++i;  // drop "t" and "."
            continue;
        }
        out.push_back(t[i]);
    }
    t = std::move(out);
}

// Members of a UNION written in parentheses lose them: SQLite takes bare SELECTs only.
void UnwrapUnionMembers(std::vector<Token>& t) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (!IsPunct(t[i], "(")) continue;
            size_t inner = NextSig(t, i + 1);
            if (inner >= t.size() || !IsWord(t[inner], "SELECT")) continue;
            size_t close = Matching(t, i);
            if (close == std::string::npos) continue;
            size_t before = PrevSig(t, i);
            size_t after = NextSig(t, close + 1);
            bool unionBefore = before != std::string::npos && (IsWord(t[before], "UNION") || IsWord(t[before], "ALL"));
            bool unionAfter = after < t.size() && IsWord(t[after], "UNION");
            if (!unionBefore && !unionAfter) continue;
            t[i] = {Kind::Space, " "};
            t[close] = {Kind::Space, " "};
            changed = true;
        }
    }
}

// A constant in GROUP BY groups nothing in Jet; SQLite would take it as a column number.
void DropGroupByConstants(std::vector<Token>& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "GROUP")) continue;
        size_t by = NextSig(t, i + 1);
        if (by >= t.size() || !IsWord(t[by], "BY")) continue;
        // Collect the items of the list at this depth.
        size_t pos = by + 1;
        int depth = 0;
        std::vector<std::pair<size_t, size_t>> items;  // [from, to)
        size_t itemStart = pos;
        size_t end = pos;
        for (; end < t.size(); ++end) {
            const Token& k = t[end];
            if (IsPunct(k, "(")) ++depth;
            else if (IsPunct(k, ")")) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (IsPunct(k, ";") || IsWord(k, "ORDER") || IsWord(k, "HAVING") ||
                                      IsWord(k, "UNION"))) {
                break;
            } else if (depth == 0 && IsPunct(k, ",")) {
                items.push_back({itemStart, end});
                itemStart = end + 1;
            }
        }
        items.push_back({itemStart, end});
        std::vector<Token> kept;
        for (auto [a, b] : items) {
            size_t s = NextSig(t, a);
            bool constant = s < b && t[s].kind == Kind::Number && NextSig(t, s + 1) >= b;
            if (constant) continue;
            if (!kept.empty()) kept.push_back({Kind::Punct, ","});
            kept.insert(kept.end(), t.begin() + a, t.begin() + b);
        }
        std::vector<Token> out(t.begin(), t.begin() + i);
        if (!kept.empty()) {
            out.insert(out.end(), t.begin() + i, t.begin() + by + 1);
            out.insert(out.end(), kept.begin(), kept.end());
            out.push_back({Kind::Space, " "});
        }
        out.insert(out.end(), t.begin() + end, t.end());
        t = std::move(out);
    }
}

// Column types of the data-definition dialect.
void RewriteTypes(std::vector<Token>& t) {
    std::vector<Token> out;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (IsWord(k, "WITH")) {
            size_t n = NextSig(t, i + 1);
            if (n < t.size() && (IsWord(t[n], "COMPRESSION") || IsWord(t[n], "COMP"))) {
                i = n;
                continue;
            }
        }
        if (IsWord(k, "TEXT") || IsWord(k, "CHAR") || IsWord(k, "VARCHAR") || IsWord(k, "MEMO")) {
            size_t n = NextSig(t, i + 1);
            if (n < t.size() && IsPunct(t[n], "(")) {
                size_t close = Matching(t, n);
                if (close != std::string::npos) i = close;
            }
            out.push_back({Kind::Word, "TEXT COLLATE NOCASE"});
            continue;
        }
        if (IsWord(k, "IDENTITY") || IsWord(k, "COUNTER") || IsWord(k, "AUTOINCREMENT") || IsWord(k, "LONG")) {
            out.push_back({Kind::Word, "INTEGER"});
            continue;
        }
        if (IsWord(k, "YESNO")) {
            out.push_back({Kind::Word, "BIT"});
            continue;
        }
        out.push_back(k);
    }
    t = std::move(out);
}

std::vector<std::string> SplitAlterAdd(const std::vector<Token>& t) {
    // ALTER TABLE name ADD [COLUMN] def, def, ...
    size_t a = NextSig(t, 0);
    size_t tb = NextSig(t, a + 1);
    size_t name = NextSig(t, tb + 1);
    size_t add = NextSig(t, name + 1);
    if (add >= t.size() || !IsWord(t[add], "ADD")) return {Join(t)};
    size_t from = add + 1;
    size_t col = NextSig(t, from);
    if (col < t.size() && IsWord(t[col], "COLUMN")) from = col + 1;
    std::string head = "ALTER TABLE " + t[name].text + " ADD COLUMN ";
    std::vector<std::string> out;
    int depth = 0;
    size_t start = from;
    for (size_t i = from; i <= t.size(); ++i) {
        bool split = i == t.size() || (depth == 0 && IsPunct(t[i], ","));
        if (i < t.size()) {
            if (IsPunct(t[i], "(")) ++depth;
            else if (IsPunct(t[i], ")")) --depth;
        }
        if (!split) continue;
        std::string def = Join(t, start, i);
        while (!def.empty() && (std::isspace(static_cast<unsigned char>(def.back())) || def.back() == ';')) def.pop_back();
        size_t lead = def.find_first_not_of(" \t\r\n");
        if (lead != std::string::npos) out.push_back(head + def.substr(lead));
        start = i + 1;
    }
    return out;
}

// Instr(start, text, sub) -> the same through SQLite's instr(text, sub): 1-based position of
// sub in text from start, without regard to case; 0 when absent; null when any is null.
void RewriteInstr(std::vector<Token>& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "Instr")) continue;
        size_t p = PrevSig(t, i);
        if (p != std::string::npos && IsPunct(t[p], ".")) continue;  // a column named Instr
        size_t open = NextSig(t, i + 1);
        if (open >= t.size() || !IsPunct(t[open], "(")) continue;
        size_t close = Matching(t, open);
        if (close == std::string::npos) continue;
        std::vector<std::string> args;
        size_t from = open + 1;
        int depth = 0;
        for (size_t k = open + 1; k <= close; ++k) {
            if (k < close && IsPunct(t[k], "(")) ++depth;
            else if (k < close && IsPunct(t[k], ")")) --depth;
            else if (k == close || (depth == 0 && IsPunct(t[k], ","))) {
                std::vector<Token> arg(t.begin() + from, t.begin() + k);
                RewriteInstr(arg);
                args.push_back(Join(arg));
                from = k + 1;
            }
        }
        if (args.size() != 3) continue;  // not Jet's three-argument form: left to SQLite
        const std::string& s = args[0];
        const std::string found = "instr(substr(lower(" + args[1] + "), " + s + "), lower(" + args[2] + "))";
        const std::string expr = "(CASE WHEN (" + s + ") IS NULL OR (" + args[1] + ") IS NULL OR (" + args[2] +
                                 ") IS NULL THEN NULL WHEN " + found + " > 0 THEN " + found + " + (" + s +
                                 ") - 1 ELSE 0 END)";
        std::vector<Token> out(t.begin(), t.begin() + i);
        out.push_back({Kind::Word, expr});
        const size_t next = out.size();
        out.insert(out.end(), t.begin() + close + 1, t.end());
        t = std::move(out);
        i = next - 1;
    }
}

}  // namespace

std::vector<std::string> TranslateJetToSqlite(std::string_view jet, JetInstr instr) {
    std::vector<Token> t = Tokenize(jet);
    RewriteLiterals(t);
    size_t first = NextSig(t, 0);
    bool create = first < t.size() && IsWord(t[first], "CREATE");
    bool alter = first < t.size() && IsWord(t[first], "ALTER");
    if (create || alter) {
        RewriteTypes(t);
        if (alter) return SplitAlterAdd(t);
        return {Join(t)};
    }
    UnqualifyUpdate(t);
    UnwrapUnionMembers(t);
    DropGroupByConstants(t);
    if (instr == JetInstr::Rewritten) RewriteInstr(t);
    return {Join(t)};
}

}  // namespace tw
