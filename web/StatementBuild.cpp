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

std::string RowKey(const Recordset& rs) {
    std::string key;
    const auto& fields = rs.Fields();
    for (size_t i = 0; i < fields.size() && i < 3; ++i) {
        const Variant& v = rs[fields[i].name];
        key += (i ? ", " : "") + fields[i].name + "=" + (v.isNull() ? std::string("Null") : v.toText());
    }
    return key;
}

void SendEachRow(CDBQueryAzure& publisher, const std::string& table, const std::function<Recordset()>& list,
                 const std::function<std::string(const Recordset&)>& statement) {
    try {
        Recordset rs = list();
        if (rs.RecordCount() == 0) return;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            try {
                publisher.Web().ExecuteCommand(statement(rs));
            } catch (const Error& e) {
                // this row is not published; the others still are
                publisher.Web().NoteRefused(table, RowKey(rs), e.what());
            }
        }
    } catch (const Error&) {
        // no local list, nothing to publish
    }
}

}  // namespace tw
