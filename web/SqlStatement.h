// The values of the rows the publisher writes and the pieces of its statements: literals read
// by kind (so that texts can be cut to their column's width, rows compared with the cloud's
// and bound to prepared statements), rows rendered as one multi-row INSERT, the table and
// verb of a statement, the assignments of an UPDATE.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// One value of a VALUES list, as written.
struct SqlValue {
    enum class Kind { Text, Integer, Real, Null, Other };
    Kind kind = Kind::Other;
    std::string raw;   // as written between the commas, blanks included
    std::string text;  // Text: the value without quotes, doubled apostrophes made single
};

// head + "(" + values + ")" for each row, the rows joined by ",". One row gives back the
// text the INSERT was parsed from.
std::string InsertRowsText(const std::string& head, const std::vector<std::vector<SqlValue>>& rows, size_t first,
                           size_t count);

// The table an INSERT INTO, UPDATE or DELETE FROM names, as written; empty otherwise.
std::string TableOfStatement(std::string_view sql);
// "delete", "insert", "update" or another first word, in lower case.
std::string VerbOfStatement(std::string_view sql);

// A text literal of the value: apostrophes doubled, between apostrophes.
SqlValue TextValue(const std::string& text);
// One literal as the publisher writes it (a quoted text, a number, NULL); anything else is
// kept as written, of kind Other.
SqlValue LiteralValue(std::string_view raw);

// What a width counts: characters (UTF-8 code points), or UTF-16 units, where a character
// beyond the Basic Multilingual Plane takes two.
enum class TextUnit { Character, Utf16 };

// `text` cut to `width` units, never inside a character. A character entity that the cut
// leaves unfinished ("&acu" of "&acute;") goes too, so the shop never shows half of one.
std::string CutToWidth(const std::string& text, size_t width, TextUnit unit = TextUnit::Character);
// Characters (UTF-8 code points) of a text.
size_t CharacterCount(const std::string& text);
// The length of a text in `unit`s.
size_t TextLength(const std::string& text, TextUnit unit);

// One assignment "column = value" of an UPDATE's SET list: where its value stands in the
// statement's text.
struct UpdateAssignment {
    std::string column;  // as written
    SqlValue value;
    size_t at = 0;       // offset of the value's raw text in the statement
};
// The assignments of "UPDATE table SET a = v, b = w ... [WHERE ...]", as the publisher writes
// them; none when `sql` is anything else.
std::optional<std::vector<UpdateAssignment>> ParseUpdateAssignments(std::string_view sql);
// The columns of "INSERT INTO table (a, b ...) VALUES (v, w ...)" of one row, each with its
// value and where that stands, as assignments; none when `sql` is anything else (several rows,
// a SELECT, lists of different lengths).
std::optional<std::vector<UpdateAssignment>> ParseInsertValues(std::string_view sql);

}  // namespace tw
