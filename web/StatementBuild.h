// Pieces shared by the writing operations of the web publisher: numbered column names and
// values, and the walk that writes one cloud row per row of a local list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Recordset.h"
#include "web/CloudRow.h"

namespace tw {

class CDBQueryAzure;

// Appends prefix1 ... prefixN to `names`.
void AddNumbered(std::vector<std::string>& names, const std::string& prefix, int last);

// Appends the treated value of the local columns prefix1 ... prefixN of the current row.
void AddNumberedValues(std::vector<std::string>& values, const Recordset& rs, const std::string& prefix, int last,
                       const std::function<std::string(const Variant&)>& form);

// One cloud row per row of the list into `table`; a row that cannot be built or is refused
// is skipped and noted in the cycle's report, a list that cannot be read publishes nothing
// (the local connection has already reported its query).
void SendEachRow(CDBQueryAzure& publisher, const std::string& table, const std::function<Recordset()>& list,
                 const std::function<CloudRow(const Recordset&)>& row);

// The first fields of the current row as "name=value, ...": how a refused row is named.
std::string RowKey(const Recordset& rs);

}  // namespace tw
