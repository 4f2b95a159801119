// What the course loop of one cycle reads from the local database, read once when the loop
// starts: the price lists (CoursePrices), the days of the courses it publishes
// (CourseDays) and the two agency lists it walks for every session and every pay-per-use
// course. While it exists, CDBCorsi::ItemRiga answers from its days, so that the course
// days written to the cloud database need no query each.
//
// Nothing here fails: a list that cannot be read is answered from the database instead, or
// (the agency lists) kept as the closed recordset that the query gave.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Recordset.h"
#include "queries/CourseDays.h"
#include "queries/CoursePrices.h"

namespace tw {

class QueryObjects;

class CourseCatalogue {
public:
    CourseCatalogue(QueryObjects& db, const std::vector<int32_t>& courses);
    // ItemRiga goes back to what it answered from before.
    ~CourseCatalogue();
    CourseCatalogue(const CourseCatalogue&) = delete;
    CourseCatalogue& operator=(const CourseCatalogue&) = delete;

    CoursePrices& Prices() { return prices_; }
    CourseDays& Days() { return days_; }
    // The idAgenzia of each agency of CDBQuery::ListaAgenzie (on the web or reselling), in
    // its order; none when it could not be read.
    const std::vector<Variant>& GridAgencies() const { return gridAgencies_; }
    // A copy of CDBAgenzie::listaAbilitateWEB as it was read (closed when it failed).
    Recordset WebAgencies() const { return webAgencies_.Clone(); }

private:
    QueryObjects& db_;
    const CourseDays* previousDays_;
    CoursePrices prices_;
    CourseDays days_;
    std::vector<Variant> gridAgencies_;
    Recordset webAgencies_;
};

}  // namespace tw
