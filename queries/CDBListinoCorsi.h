// CDBListinoCorsi: prices of group courses from the local course price lists (SC_Listino
// with its day counts SC_Giorni) — the price of a course for a number of days, bought on a
// given day, through a given agency; the day counts with their prices for courses sold by
// consumption; the season a day falls in.
//
// Lists: season 0 holds in every season, -99 marks the lists of temporary courses (whose
// IdTipoDiCorso is the course id); the general list of ordinary courses is agency -1, that of
// temporary courses agency 0 or null. An agency with a group-course discount is priced from
// the general list and discounted; one without a discount from its own list.
//
// Failures: prezzo lets errors of the course and agency lookups reach the caller and ignores
// those of its price queries (0, or -1 where a missing list gives -1); ListaGGConsumo gives a
// closed recordset and ListinoGGConsumo 0 on any error; IdStagionalitaDelGiorno gives 0;
// EsisteListinoDellaStagionalita raises until its price query and gives false after it.
#pragma once

#include <cstdint>

#include "platform/Recordset.h"
#include "platform/Variant.h"

namespace tw {

class QueryObjects;

class CConfigurazione;

// `prezzo` less the agency's discount (percent, to one decimal of the fraction), rounded as
// the school rounds prices; as it is when there is no discount. Also for a price of 0 or -1:
// the caller tells a missing list by a result not above 0. A rounding that fails leaves it.
double ScontoApplicato(const CConfigurazione& config, double prezzo, double sconto);

class CDBListinoCorsi {
public:
    explicit CDBListinoCorsi(QueryObjects& db) : db_(db) {}
    CDBListinoCorsi(const CDBListinoCorsi&) = delete;
    CDBListinoCorsi& operator=(const CDBListinoCorsi&) = delete;

    // Price of `numeroGiorni` days of the course bought on `giorno` through `idAgenzia`
    // (0 = the school). 0 for 0 days, a course without type, or no price. With `controllo`
    // not 0 a missing list gives -1 (for an ordinary course only when `controllo` > 0, which
    // also skips zero prices). `listinoBase` prices a temporary course from its general list
    // even when it sells with the web agency's list. The two unnamed values are not used.
    double prezzo(int32_t idCorso, double giorno, double numeroGiorni, int16_t, int16_t, int32_t idAgenzia,
                  int16_t controllo, bool listinoBase);
    // True when the season has a list for the course's type (the agency's own list when the
    // agency has no discount). `idAgenzia` may be null.
    bool EsisteListinoDellaStagionalita(int32_t idCorso, int32_t idStagionalita, const Variant& idAgenzia);
    // The season whose period holds the day (limits included); 0 when none does.
    int32_t IdStagionalitaDelGiorno(double giorno);
    // Day counts with their prices (Giorni, Prezzo) by number of days; closed when the course
    // has no type. `agenziaWeb` with agency 0 reads the web agency's list.
    Recordset ListaGGConsumo(int32_t idCorso, double giorno, bool agenziaWeb, int32_t idAgenzia);
    // The general-list price of a number of days of a course sold by consumption; 0 when none.
    double ListinoGGConsumo(int32_t idCorso, double giorno, int16_t numeroGiorni);

private:
    Recordset Open(const std::string& sql);
    // The season condition of the ordinary-course lists for the day.
    std::string SeasonText(int32_t idStagionalita);
    // First row's price rounded to cents, or `none` without rows.
    double FirstPrice(const std::string& sql, double none);

    QueryObjects& db_;
};

}  // namespace tw
