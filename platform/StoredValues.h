// How values kept under the local SQLite database's storage conventions read back and are
// written, whoever reaches the file (SQLite itself, or the SQLite3 ODBC driver): a column
// declared DATE, TIME or DATETIME holds ISO texts and reads as dates, a flag column (BIT)
// holds -1/0 and reads as a boolean, and a computed text in one of the date shapes reads as
// a date. Pure functions: no database is called.
#pragma once

#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace tw {

enum class StoredKind { Other, Flag, Date, Time, DateTime };

// The kind of a column from its declared type ("BIT", "DATE", ...; any case).
StoredKind StoredKindOf(std::string_view declared);
// The kind of value a column of that declared type holds; Empty when the type says nothing.
Variant::Type DeclaredValueType(std::string_view declared);
// True for a text in one of the storage shapes: 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM:SS', 'HH:MM:SS'.
bool LooksLikeStoredDate(std::string_view text);

// A value stored as text in a column of this kind; `declared` false for a computed column.
Variant StoredTextValue(std::string_view text, StoredKind kind, bool declared);
// A value as the SQLite3 ODBC driver hands it over, as text, in a column of the declared
// type (empty for a computed column): numbers as SQLite prints them, the rest as stored.
// Reads as SQLite itself would give it.
Variant StoredValueFromText(std::string_view text, std::string_view declared);

// The text a date is stored as in a column of this kind.
std::string StoredDateText(double date, StoredKind kind);

}  // namespace tw
