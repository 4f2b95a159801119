/*
 * Helpers for the publisher's writing steps: numbered column names, and their values read through
 * a caller's formatting function. SendEachRow runs the list query, then builds and inserts one
 * cloud row per record. A row whose building or insert throws is noted under RowKey's name, and
 * the walk goes on. An Error outside a single row's insert ends the walk with nothing noted.
 */
#include "web/StatementBuild.h"

#include "platform/Error.h"
#include "web/CDBQueryAzure.h"

namespace tw {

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
    // At most the first three fields name a row, as in "Id=7, Code=A, Year=Null", where a null
    // shows as Null.
    for (size_t i = 0; i < fields.size() && i < 3; ++i) {
        const Variant& v = rs[fields[i].name];
        key += (i ? ", " : "") + fields[i].name + "=" + (v.isNull() ? std::string("Null") : v.toText());
    }
    return key;
}

void SendEachRow(CDBQueryAzure& publisher, const std::string& table, const std::function<Recordset()>& list,
                 const std::function<CloudRow(const Recordset&)>& row) {
    try {
        Recordset rs = list();
        if (rs.RecordCount() == 0) return;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            try {
                publisher.Web().Insert(row(rs));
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
