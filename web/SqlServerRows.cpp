#include "web/SqlServerRows.h"

#include <cctype>
#include <set>

#include "platform/Text.h"

namespace tw {
namespace {

bool IsTextType(const std::string& type) {
    static const std::set<std::string> kText = {"nvarchar", "varchar", "nchar", "char", "ntext", "text"};
    return kText.count(type) > 0;
}

// Types whose name alone is the whole type, so the WITH clause can name them as they are.
bool IsPlainType(const std::string& type) {
    static const std::set<std::string> kPlain = {"int",  "smallint", "bigint", "tinyint",  "bit",      "float",
                                                 "real", "date",     "time",   "datetime", "datetime2"};
    return kPlain.count(type) > 0;
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(const std::string& s) {
    size_t i = 0, n = s.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        return i > start;
    };
    if (i < n && s[i] == '-') ++i;
    if (i < n && s[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < n && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

bool NeedsJsonEscape(const std::string& text) {
    for (char ch : text)
        if (ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20) return true;
    return false;
}

// A JSON string of `text` inside a SQL literal: quotes, backslashes and control characters
// escaped for JSON, apostrophes doubled for SQL.
void AppendJsonString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            switch (ch) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xf];
            }
        } else {
            out += ch;
            if (ch == '\'') out += '\'';
        }
    }
    out += '"';
}

}  // namespace

std::string JsonRowsProbeSql() { return "SELECT COUNT(*) AS n FROM OPENJSON('[1,2]')"; }

std::string JsonInsertSql(const std::string& table, const std::vector<std::string>& columns,
                          const std::map<std::string, std::string>& types,
                          const std::vector<std::vector<SqlValue>>& rows, size_t first, size_t count) {
    if (count < 2 || columns.empty()) return "";
    const std::string key = Lower(table) + ".";
    std::vector<std::string> withTypes;
    std::vector<bool> textColumn;
    for (const std::string& column : columns) {
        auto type = types.find(key + Lower(column));
        if (type == types.end()) return "";
        const std::string name = Lower(type->second);
        if (IsTextType(name)) withTypes.push_back("nvarchar(max)");
        else if (IsPlainType(name)) withTypes.push_back(name);
        else return "";
        textColumn.push_back(IsTextType(name));
    }

    std::string doc;
    for (size_t r = first; r < first + count; ++r) {
        const std::vector<SqlValue>& row = rows[r];
        if (row.size() != columns.size()) return "";
        doc += r > first ? ",{" : "{";
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) doc += ',';
            doc += "\"c" + std::to_string(c) + "\":";
            const SqlValue& v = row[c];
            switch (v.kind) {
                case SqlValue::Kind::Null: doc += "null"; break;
                case SqlValue::Kind::Integer:
                case SqlValue::Kind::Real: {
                    // The number as written, without the blank some numbers carry.
                    const size_t b = v.raw.find_first_not_of(' '), e = v.raw.find_last_not_of(' ');
                    const std::string number = b == std::string::npos ? "" : v.raw.substr(b, e - b + 1);
                    if (!IsJsonNumber(number)) return "";
                    doc += number;
                    break;
                }
                case SqlValue::Kind::Text:
                    // An empty text into a number or date column is the server's own conversion
                    // of ''; left to the VALUES list.
                    if (v.text.empty() && !textColumn[c]) return "";
                    // Babelfish keeps JSON's escapes in the text it reads (\" stays \"), where
                    // SQL Server undoes them: a text that needs one goes as a VALUES list.
                    if (NeedsJsonEscape(v.text)) return "";
                    AppendJsonString(doc, v.text);
                    break;
                case SqlValue::Kind::Other: return "";
            }
        }
        doc += '}';
    }

    std::string insert = "INSERT INTO " + table + " (";
    std::string select = ") SELECT ";
    std::string applies;
    for (size_t g = 0; g * kJsonColumnsPerGroup < columns.size(); ++g) {
        const std::string group = "g" + std::to_string(g);
        applies += " CROSS APPLY OPENJSON(r.value) WITH (";
        for (size_t c = g * kJsonColumnsPerGroup; c < columns.size() && c < (g + 1) * kJsonColumnsPerGroup; ++c) {
            const std::string name = "c" + std::to_string(c);
            if (c > g * kJsonColumnsPerGroup) applies += ',';
            // No path: OPENJSON takes the property named as the column. A path literal would
            // have to stay '...' (Babelfish 4.3 refuses a path written N'...').
            applies += name + " " + withTypes[c];
            insert += (c ? "," : "") + columns[c];
            select += (c ? "," : "") + group + "." + name;
        }
        applies += ") " + group;
    }
    // National: the server reads the text as it came, in no code page of its collation.
    return insert + select + " FROM OPENJSON(N'[" + doc + "]') r" + applies + " ORDER BY CAST(r.[key] AS int)";
}

}  // namespace tw
