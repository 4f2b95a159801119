#include "web/StatementBuild.h"

#include "platform/Error.h"
#include "web/CDBQueryAzure.h"

namespace tw {

std::string InsertText(std::string_view tablePiece, const std::vector<std::string>& columns,
                       const std::vector<std::string>& values) {
    if (columns.size() != values.size())
        throw Error("INSERT with " + std::to_string(columns.size()) + " columns and " + std::to_string(values.size()) +
                    " values");
    std::string sql(tablePiece);
    sql += "(";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
    sql += ") VALUES (";
    for (size_t i = 0; i < values.size(); ++i) sql += (i ? "," : "") + values[i];
    sql += ")";
    return sql;
}

void AddNumbered(std::vector<std::string>& names, const std::string& prefix, int last) {
    for (int n = 1; n <= last; ++n) names.push_back(prefix + std::to_string(n));
}

void AddNumberedValues(std::vector<std::string>& values, const Recordset& rs, const std::string& prefix, int last,
                       const std::function<std::string(const Variant&)>& form) {
    for (int n = 1; n <= last; ++n) values.push_back(form(rs[prefix + std::to_string(n)]));
}

void SendEachRow(CDBQueryAzure& publisher, const std::function<Recordset()>& list,
                 const std::function<std::string(const Recordset&)>& statement) {
    try {
        Recordset rs = list();
        if (rs.RecordCount() == 0) return;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            try {
                publisher.Web().ExecuteCommand(statement(rs));
            } catch (const Error&) {
                // this row is not published; the others still are
            }
        }
    } catch (const Error&) {
        // no local list, nothing to publish
    }
}

}  // namespace tw
