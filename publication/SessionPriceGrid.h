// The prices of a course's sessions: for each session the school's list price and the price
// of every agency for 1 to 40 days, with the online deposit, as rows of rsSessioni; and the
// per-day prices of a course sold by consumption, written to the cloud as they are found.
// A session without a complete school list is not published and is told in the cycle's
// missing price lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Recordset.h"

namespace tw {

class CTarveloDB;
class CourseCatalogue;
class View;

// The course price lists found missing in a cycle, as the final report says them: the first
// 30 in full, then one line that more follow.
struct MissingPrices {
    std::string TestoErrori;
    int16_t NumeroErrori = 0;

    void Add(const std::string& descrizione, double dal, double al);
    void Clear() {
        TestoErrori.clear();
        NumeroErrori = 0;
    }
};

class SessionPriceGrid {
public:
    // `rsCorsi` is the cycle's course list, positioned at the course being priced (its
    // payment columns give the deposit); `errors` receives the missing lists. Both outlive
    // the grid.
    SessionPriceGrid(CTarveloDB& db, View& view, const Recordset& rsCorsi, MissingPrices& errors);
    ~SessionPriceGrid();
    SessionPriceGrid(const SessionPriceGrid&) = delete;
    SessionPriceGrid& operator=(const SessionPriceGrid&) = delete;

    // Prices from `catalogue` (the course loop's, read once for all its courses) until
    // told otherwise; without one, each piece reads what it needs for its course alone.
    void UseCatalogue(CourseCatalogue* catalogue) { catalogue_ = catalogue; }

    // Empties rsSessioni, with its fields, for a course's sessions.
    void PreparaSessioni();
    // Adds the session's rows: the school's, then one per agency of the grid, each only when
    // its prices for 1 to nrGiorni days (40 when 0 or more) are all there; a missing school
    // price is a missing list.
    void AggiungiSessione(int32_t idCorso, int32_t idCorsoWeb, double dal, double al, const std::string& ritrovo,
                          const std::string& maps, const std::string& descrizione, int16_t nrGiorni, int32_t idAgenzia);
    // The part of `prezzo` paid online for the course under way.
    double AccontoOnline(int32_t idCorso, double prezzo);
    // Writes the per-day prices of a course sold by consumption, from `giorno`, for the school
    // (idAgenzia 0) or an agency.
    void ListinoConsumo(int32_t idScuola, int32_t idCorso, bool agenziaWeb, double giorno, int32_t idAgenzia);

    Recordset& rsSessioni() { return rsSessioni_; }
    const std::string& TestoErrori() const { return errors_.TestoErrori; }
    int16_t NumeroErrori() const { return errors_.NumeroErrori; }

private:
    // The catalogue in use, or one read for `idCorso` alone and kept in `own` for the call.
    CourseCatalogue& Catalogue(std::unique_ptr<CourseCatalogue>& own, int32_t idCorso);

    CTarveloDB& db_;
    View& view_;
    const Recordset& rsCorsi_;
    MissingPrices& errors_;
    CourseCatalogue* catalogue_ = nullptr;
    Recordset rsSessioni_;
};

}  // namespace tw
