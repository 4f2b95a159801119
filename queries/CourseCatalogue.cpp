/*
 * Builds the price and day caches and both agency lists for one course loop. While it lives,
 * CDBCorsi answers its day queries from days_. The destructor restores what CDBCorsi used before,
 * so catalogues must be destroyed in reverse order of construction.
 */
#include "queries/CourseCatalogue.h"

#include "platform/Error.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBQuery.h"
#include "queries/QueryObjects.h"

namespace tw {

CourseCatalogue::CourseCatalogue(QueryObjects& db, const std::vector<int32_t>& courses)
    : db_(db), previousDays_(db.DBCorsi().DaysInUse()), prices_(db), days_(db, courses) {
    try {
        Recordset agenzie = db_.DBQuery().ListaAgenzie();
        if (agenzie.RecordCount() > 0)
            for (agenzie.MoveFirst(); !agenzie.IsEOF(); agenzie.MoveNext()) {
                try {
                    gridAgencies_.push_back(agenzie["idAgenzia"]);
                } catch (const Error&) {
                    gridAgencies_.push_back(Variant::Null());  // priced as agency 0, as the grid reads it
                }
            }
    } catch (const Error&) {
        gridAgencies_.clear();  // no list: the school's row alone
    }
    webAgencies_ = db_.DBAgenzie().listaAbilitateWEB();
    db_.DBCorsi().UseDays(&days_);
}

CourseCatalogue::~CourseCatalogue() { db_.DBCorsi().UseDays(previousDays_); }

}  // namespace tw
