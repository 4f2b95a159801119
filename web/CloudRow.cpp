/*
 * Builds one-row INSERTs for the cloud writer: MakeRow splits a publisher's INSERT into a head and
 * parsed literal values, and Sql joins them back as head then "(v1,v2)".
 */
#include "web/CloudRow.h"

#include "platform/Error.h"

namespace tw {

std::string CloudRow::Sql() const {
    std::string sql = head + "(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) sql += ',';
        sql += values[i].raw;
    }
    return sql + ")";
}

CloudRow MakeRow(std::string_view tablePiece, const std::vector<std::string>& columns,
                 const std::vector<std::string>& literals) {
    if (columns.size() != literals.size())
        throw Error("INSERT with " + std::to_string(columns.size()) + " columns and " +
                    std::to_string(literals.size()) + " values");
    CloudRow row;
    // With tablePiece "INSERT INTO t " and columns a, b the head is "INSERT INTO t (a,b) VALUES ".
    // Rows with the same columns therefore share a head and can travel in one multi-row INSERT.
    row.head = std::string(tablePiece) + "(";
    for (size_t i = 0; i < columns.size(); ++i) row.head += (i ? "," : "") + columns[i];
    row.head += ") VALUES ";
    row.table = TableOfStatement(tablePiece);
    row.columns = columns;
    row.values.reserve(literals.size());
    for (const std::string& literal : literals) row.values.push_back(LiteralValue(literal));
    return row;
}

}  // namespace tw
