// What the publisher hands the cloud writer: rows of a table, and the part of a table that a
// cycle replaces with them (the school's rows, or one course's).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/SqlStatement.h"

namespace tw {

struct CloudRow {
    std::string head;  // "INSERT INTO t (a,b) VALUES ", as the publisher spells it
    std::string table;
    std::vector<std::string> columns;
    std::vector<SqlValue> values;  // one per column

    // The INSERT of this row alone.
    std::string Sql() const;
};

// tablePiece ("INSERT INTO t ") with the columns and their values, each written as a literal
// by the forms of StatementText.h. Raises Error when the two lists differ in length.
CloudRow MakeRow(std::string_view tablePiece, const std::vector<std::string>& columns,
                 const std::vector<std::string>& literals);

// The rows of `table` that `where` selects ("t_Agenzie.IDscuola = 5"): the part of the table
// a cycle clears, or compares with what it writes.
struct RowScope {
    std::string table;  // as the statements spell it
    std::string where;

    std::string DeleteSql() const { return "DELETE From " + table + " WHERE " + where; }
};

}  // namespace tw
