// CDBAgenzie: the local agencies (t_Agenzie) — lists for the web, one agency's row and its
// single values (discounts, name, zero-price flag), the two special agencies that stand for
// web sales and for VIP customers, the users that sell for an agency, and revenue and hour
// totals per agency.
//
// Recordsets belong to the caller; a query the database refuses comes back closed (the
// connection has already told the user), and the first use of it raises Error. The value
// lookups raise the same way, except ItemZero, ItemScontoCollettive, ItemScontoPrivate and
// ItemNome, which fall back to false, 0, 0 and empty text on any error.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Recordset.h"

namespace tw {

class QueryObjects;

class CDBAgenzie {
public:
    explicit CDBAgenzie(QueryObjects& db) : db_(db) {}
    CDBAgenzie(const CDBAgenzie&) = delete;
    CDBAgenzie& operator=(const CDBAgenzie&) = delete;

    // Number of agencies.
    long numero();
    Recordset Lista();
    // Agencies without a group-course discount, that is with a course price list of their own.
    Recordset listaConListino();
    Recordset listaAbilitateWEB();
    // Revenue (`totale`) and hours (`ore`) per agency code and name between two dates;
    // `escludi` leaves out slips of type 8 and 5 (hours always leave out type 3).
    Recordset ListaTotaliIntroiti(double dal, double al, bool escludi);
    Recordset ListaTotaliOre(double dal, double al, bool escludi);
    Recordset Item(int32_t idAgenzia);
    bool ItemZero(int32_t idAgenzia);
    // Discount percentages on group courses and on private lessons; 0 = none.
    double ItemScontoCollettive(int32_t idAgenzia);
    double ItemScontoPrivate(int32_t idAgenzia);
    std::string ItemNome(int32_t idAgenzia);
    // The agency flagged VIP / WEB (the first the database returns); 0 when none is.
    int32_t IdAgenziaVIP();
    int32_t IdAgenziaWEB();
    // Users flagged Pos with their agency's data (null agency columns for a user without one).
    Recordset ListaAgenzieMaestro();

private:
    Recordset Open(const std::string& sql);
    Recordset Totali(const std::string& select, double dal, double al, bool escludi, bool soloOre);
    // The first row's idAgenzia; 0 without rows.
    int32_t FirstId(const std::string& sql);

    QueryObjects& db_;
};

}  // namespace tw
