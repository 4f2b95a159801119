// CDBCorsi: one local course (t_Corsi) and its days (t_RigheCorso) — its type, whether it is
// a temporary course priced from its own list, whether it sells with the web agency's list,
// its first and last day, one day's row, and the season (t_Stagionalita / t_Periodi) a date
// falls in.
//
// Dates are serials (platform/Date.h). Recordsets belong to the caller; a query the database
// refuses comes back closed and the first use of it raises Error, so every operation here
// raises to its caller, except IdStagionalitaDelGiorno, which gives 0 on any error. Nulls
// read as 0, empty text, false, or 1 January 1980 for dates.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Recordset.h"

namespace tw {

class QueryObjects;
class CourseDays;

class CDBCorsi {
public:
    explicit CDBCorsi(QueryObjects& db) : db_(db) {}
    CDBCorsi(const CDBCorsi&) = delete;
    CDBCorsi& operator=(const CDBCorsi&) = delete;

    // Courses with their type and speciality; `ordine` 0 sorts by type then course order,
    // 1 by description, any other value not at all.
    Recordset Lista(bool soloAttivi, int16_t ordine, bool soloWeb);
    int16_t numero(bool soloAttivi);
    // True when the course has no day on that date.
    bool NonEsisteGiorno(int32_t idCorso, double data);
    // An empty, updatable day list held in memory: Data, AP, Dalle, Alle, GiornataIntera,
    // IDZona, InWeb.
    Recordset CreaRighe();
    Recordset Item(int32_t idCorso);
    // True only for Codice exactly 1.
    bool Temporaneo(int32_t idCorso);
    bool ListinoInternet(int32_t idCorso);
    double PenaleProlungamento(int32_t idCorso);
    std::string descrizione(int32_t idCorso);
    int16_t NumPers(int32_t idCorso);
    // Date of a course day; today when the day does not exist.
    double DataDaSelezione(int32_t idRigaCorso);
    // 0 when the course does not exist or has no type.
    int32_t IdTipoDiCorsoDaCorso(int32_t idCorso);
    // A course day with its course's time-split settings (SplitInizio, SplitFine, Minuti).
    // While days read for the course loop are in use (UseDays), a day among them comes from
    // there, without a query.
    Recordset ItemRiga(int32_t idRigaCorso);
    // The days ItemRiga answers from, or none; they must outlive their use here.
    void UseDays(const CourseDays* days) { days_ = days; }
    const CourseDays* DaysInUse() const { return days_; }
    // First / last day of the course; 1 January 1980 for a course without days.
    double PrimoGiorno(int32_t idCorso);
    double UltimoGiorno(int32_t idCorso);
    // The season whose period holds the date (limits included); 0 when none does. When
    // several do, the first row the database returns wins.
    int32_t IdStagionalitaDelGiorno(double data);

private:
    Recordset Open(const std::string& sql);
    // First row's field, or `fallback` when the query returns no row.
    Variant FirstValue(const std::string& sql, const std::string& field, const Variant& fallback);

    QueryObjects& db_;
    const CourseDays* days_ = nullptr;
};

}  // namespace tw
