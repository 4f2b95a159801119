// SQL Server: many rows of one INSERT as a single JSON text that the server splits itself
// (OPENJSON), in place of a VALUES list. The server reads one literal instead of analysing
// every value of the list, and converts each value to its column's type as it would the
// literal's.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "web/SqlStatement.h"

namespace tw {

// A query answering one row whose n is 2 where the server reads JSON (SQL Server 2016 and
// later, at compatibility level 130 or more); it fails or answers otherwise where it cannot,
// and the rows then go as VALUES lists.
std::string JsonRowsProbeSql();

// The rows [first, first + count) as
//   INSERT INTO t (a,b,...) SELECT g0.c0,g0.c1,... FROM OPENJSON(N'[{"c0":..,"c1":..},...]') r
//     CROSS APPLY OPENJSON(r.value) WITH (c0 int, ...) g0 ... ORDER BY CAST(r.[key] AS int)
// Columns go in groups of at most kJsonColumnsPerGroup (some servers bound the columns of one
// WITH); the ORDER BY keeps the identity values in the order of the rows. Numbers travel as JSON
// numbers, texts as JSON strings read as nvarchar(max) (so that a text too long for its column
// is refused as before, never cut). The JSON text is a national N'...' literal, as every text sent
// to SQL Server is (NationalLiterals); each column takes the property of its own name.
// `types` maps "table.column" (lower case) to the type name. Empty when fewer than two rows, a
// column's type is unknown, or a value has no exact JSON form (the VALUES list is then used).
inline constexpr size_t kJsonColumnsPerGroup = 40;
std::string JsonInsertSql(const std::string& table, const std::vector<std::string>& columns,
                          const std::map<std::string, std::string>& types,
                          const std::vector<std::vector<SqlValue>>& rows, size_t first, size_t count);

}  // namespace tw
