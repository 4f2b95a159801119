// How values are written into the statements sent to the cloud database. Statements are
// built by plain concatenation; these functions are the only way a value enters one, so
// that numbers never depend on the locale and no text can end its literal early.
//
//   "... VALUES (" + SqlNumber(id) + "," + SqlText(rs["Link1"]) + "," + SqlFlag(rs["Hide"]) + ")"
//
// Every function takes a field value as it comes from a recordset; a null is read as 0 by
// the number and flag forms and as empty text by the text forms. A number form given text
// that is not a number raises Error (the statement is then not built).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace tw {

// Whole number: its decimal text, one blank before a value that is zero or positive (" 5",
// "-3"); a number held as text ("123") is read as that number.
std::string SqlNumber(const Variant& value);
// The same without the leading blank ("5").
std::string SqlNumberTrimmed(const Variant& value);
// Whole number between apostrophes, leading blank kept (' 5'): the form of the course update,
// which quotes its numbers.
std::string SqlQuotedNumber(const Variant& value);
// Amount: decimal text with a point whatever the locale, at most 15 significant digits, no
// blank, no thousands separator (40.95, 1820, -2.5).
std::string SqlAmount(const Variant& value);

// Local flag (-1 true, 0 false) between apostrophes: '1' or '0'.
std::string SqlFlag(const Variant& value);
// The same without apostrophes: 1 or 0.
std::string SqlFlagUnquoted(const Variant& value);

// Date between apostrophes as 'YYYYMMDD'; a null gives ''.
std::string SqlDate(const Variant& value);
// Date between apostrophes as 'YYYY-MM-DD'; a null gives ''.
std::string SqlIsoDate(const Variant& value);
// Time of day between apostrophes as TimeText gives it, 'HH:MM:SS'; a null gives ''.
std::string SqlTime(const Variant& value);
// Time of day between apostrophes as 'HH.NN' (08.30); a null gives ''.
std::string SqlDottedTime(const Variant& value);

// Text written as is, between apostrophes, each apostrophe doubled so that the value
// arrives intact and cannot end the literal (dell'Orso -> 'dell''Orso').
std::string SqlText(const Variant& value);
std::string SqlText(const std::string& text);
std::string SqlText(const char* text);
// WebText of the value between apostrophes (its apostrophes become "&acute;").
std::string SqlWebText(const Variant& value, bool noLineBreaks, int16_t maxLength);
// DoubleQuotes of the value between apostrophes (quotes and apostrophes doubled).
std::string SqlDoubleQuotes(const Variant& value);
// FileNameOf of the value between apostrophes, apostrophes doubled as in SqlText.
std::string SqlFileName(const Variant& value);

// SQL Server: the statement with every text literal written as a national one, N'...'. A
// plain '...' is read in the code page of the database's collation before it reaches an
// NVARCHAR column: outside a UTF-8 collation (Azure SQL's default is Latin-1) a character
// beyond that page is lost or folded into a look-alike (U+FF02 into a '"' that would end a
// JSON string). Literals already national stay as they are; apostrophes and brackets inside
// [identifiers], "identifiers" and comments are not literals. A literal that follows a word
// directly (THEN'x') gets a blank before its N.
std::string NationalLiterals(std::string_view sql);

}  // namespace tw
