// CDBQuery: the read side of the local database for everything the publication sends to the
// cloud database — the courses to publish and their days, the catalogue lists (web course
// types, languages, specialities, instructors, web users, agencies, skill levels, hidden
// levels, additional services and their types, voucher types, course/service links), the
// private-lesson price lists with their seasons and offers, and a few single values.
//
// Dates are serials (platform/Date.h), times of day their fractions. Every list comes back
// as a recordset the caller owns, read-only unless said updatable. A query the database
// refuses comes back closed (the connection has already told the user and kept its text),
// and the first use of it raises Error: so the value lookups raise to their caller, except
// `ufficio`, which gives 0 for an unknown user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Recordset.h"
#include "platform/Variant.h"

namespace tw {

class QueryObjects;

class CDBQuery {
public:
    explicit CDBQuery(QueryObjects& db) : db_(db) {}
    CDBQuery(const CDBQuery&) = delete;
    CDBQuery& operator=(const CDBQuery&) = delete;

    // Courses active on the web with at least one web day from `dalGiorno` on, one row per
    // course, by course-type order then course order; `idCorso` > 0 keeps that course only.
    // With two cycles, cycle 2 lists the second identity's courses (Zirevir) and any other
    // cycle the rest.
    Recordset ListaCorsiWeb(double dalGiorno, int16_t ciclo, int32_t idCorso);
    Recordset ListaTipologieServiziAggiuntivi();
    Recordset ListaTipiBuono();
    // One row per active web package and seasonal price (empty seasonal columns without one).
    Recordset ListaServiziAggiuntivi();
    Recordset ListaTipologieCorsiWEB(int16_t ciclo);
    // One row per course and linked service over the ten service slots of its course type:
    // IdCorso, Descrizione, IdPacchetto, Obbligatorio.
    Recordset ListaCorsiServizi();
    Recordset ListaLingue();
    // Specialities for the web: without '*' in their description and not excluded.
    Recordset ListaSpecialita();
    Recordset ListaMaestriInWeb();
    Recordset ListaMaestriDispWeb();
    Recordset ListaUtentiWEB();
    Recordset ListaAgenzie();
    // The course with its type's first five additional-service ids.
    Recordset ItemCorso(int32_t idCorso);
    // The course price of `prezzo` (course price lists): the price, 0, or -1 for a missing
    // list under the check flag.
    double PrezzoCorso(int32_t idCorso, double giorno, int16_t numeroGiorni, int32_t idAgenzia, int16_t controllo,
                       bool listinoBase);
    // The course's web days from `dalGiorno` on, with meeting place (`ritrovo`) and map link;
    // updatable, so that first-day marks can be written back.
    Recordset RigheCorso(int32_t idCorso, double dalGiorno);
    int32_t IdTipoDiCorsoDaCorso(int32_t idCorso);
    // (NumeroPersone, Prezzo) of a season and time band: the agency's own list, or the
    // school's (agency 0) when the agency has a private-lesson discount.
    Recordset ListinoBase(int32_t idStagionalita, int32_t idAgenzia, int16_t fascia);
    // The school's price for a number of persons; `prezzoDefault` when it is missing or 0.
    double PrezzoListinoPrivata(int32_t idStagionalita, int16_t persone, int16_t fascia, double prezzoDefault);
    // Periods of every season with a positive one-person price for the agency, by start.
    Recordset StagionalitaPeriodi(int32_t idAgenzia);
    Recordset ListaFasceWeb();
    // Computes nothing: an empty value.
    Variant OreDisponibili();
    Recordset Livelli();
    // The instructor's occupations (course days, private lessons not refunded, second
    // identity, special) that overlap [dalle, alle] on the day.
    Recordset PlanMaestro(int32_t idMaestro, double giorno, double dalle, double alle);
    // Number of the instructor's occupations that cover a whole slot on the day; slots are
    // the indexes 0..20 of `inizi`/`fini` whose start is above 0 (at least one must be).
    int16_t OreImpegnateMaestro(int32_t idMaestro, const std::vector<double>& inizi, const std::vector<double>& fini,
                                double giorno);
    // Description of a web speciality; empty when there is none.
    std::string DescrSpecialita(int32_t idSpecialita);
    // Two-letter code of language 1..8; empty for any other number.
    static std::string DescrLingua(int32_t lingua);
    // Special offers of a season on the web, for the agency or (0) the school; updatable.
    Recordset ListaOfferte(int32_t idStagionalita, int32_t idAgenzia);
    // The deposit due online for a package sold at `importo`: a fixed value or a whole
    // percentage when the package asks a deposit, else 0; the amount itself for an unknown
    // package.
    double AccontoPacchetto(int32_t idPacchetto, double importo);
    Recordset ListaLivelliNascosti();
    // Writes both settings into the Master4 row (when there is one); true.
    bool SettaSaldiInCorso(bool saldiInCorso, double data);
    // The program user; the id is quoted so that it cannot change the statement.
    Recordset ItemUserID(const std::string& userId);
    // The user's office; 0 for an unknown user.
    int32_t ufficio(const std::string& userId);

private:
    Recordset Open(const std::string& sql, bool readOnly = true);
    // The four sources of an instructor's occupations, each filtered by `condizione`.
    Recordset Occupazioni(const std::string& condizione);

    QueryObjects& db_;
};

}  // namespace tw
