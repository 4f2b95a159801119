// The course price lists of one course loop, read once: the list rows with their day counts
// (SC_Listino with SC_Giorni), each course's type, kind and web-list flag (t_Corsi), the
// agencies' group-course discounts (t_Agenzie), the web agency and the seasons' periods
// (t_Stagionalita with t_Periodi). Prices, consumption lists and consumption prices are
// worked out from these rows as CDBListinoCorsi works them out from its queries, with the
// same conditions, conversions and rounding, and answer the same.
//
// Some answers the rows alone do not settle: two rows of one list, day count and agency
// with different prices (the database's row order picks one), a day inside periods of two
// seasons, a list whose day counts tie or are not numbers. Those answers, and every answer
// when a table could not be read, come from the database through CDBListinoCorsi, as before.
// Dates compare as the days they stand for; the storage conventions (dates as 'YYYY-MM-DD')
// make that the database's own comparison.
//
// Failures: as the CDBListinoCorsi operation of the same name. The rows are not read again:
// a change to the tables after the constructor is not seen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Recordset.h"
#include "platform/Variant.h"

namespace tw {

class QueryObjects;

class CoursePrices {
public:
    // Prices of 1 to 40 days (index 0 unused).
    using Grid = std::array<double, 41>;
    // One row of a consumption list: SC_Giorni.Giorni and SC_Listino.Prezzo as stored.
    struct DayPrice {
        Variant giorni, prezzo;
    };

    // Reads the tables; a query that fails leaves every answer to the database.
    explicit CoursePrices(QueryObjects& db);
    CoursePrices(const CoursePrices&) = delete;
    CoursePrices& operator=(const CoursePrices&) = delete;

    // CDBListinoCorsi::prezzo.
    double Prezzo(int32_t idCorso, double giorno, double numeroGiorni, int32_t idAgenzia, int16_t controllo,
                  bool listinoBase);
    // Prezzo for 1 to 40 days, a price whose lookup raises counting 0, as the price grid
    // takes it. Grids are kept: the sessions that begin in the same season share theirs,
    // and so do the ordinary courses of one type. The reference stays valid as long as
    // this object.
    const Grid& SessionGrid(int32_t idCorso, double giorno, int32_t idAgenzia, int16_t controllo, bool listinoBase);
    // CDBListinoCorsi::ListaGGConsumo's rows in its order; none where it gives no recordset.
    std::vector<DayPrice> ListaGGConsumo(int32_t idCorso, double giorno, bool agenziaWeb, int32_t idAgenzia);
    // CDBListinoCorsi::ListinoGGConsumo.
    double ListinoGGConsumo(int32_t idCorso, double giorno, int16_t numeroGiorni);
    // CDBAgenzie::ItemScontoCollettive: 0 for an unknown agency or a discount that is not a number.
    double ScontoCollettive(int32_t idAgenzia) const;
    // CDBAgenzie::IdAgenziaWEB; raises as it does.
    int32_t IdAgenziaWEB();
    // CDBListinoCorsi::IdStagionalitaDelGiorno.
    int32_t IdStagionalitaDelGiorno(double giorno);

private:
    struct Course {
        Variant tipo, codice, listinoInternet;  // IDTipoDiCorso, Codice, ListinoInternet as stored
    };
    struct Row {
        Variant stagione, tipo, agenzia, giorni, prezzo;
        bool ordinario = false;  // SC_Giorni.abbonamento <> -1
        bool positivo = false;   // SC_Listino.Prezzo > 0
    };
    // The rows whose type, season, agency and day count equal these whole numbers; an agency
    // of nothing stands for a null agency.
    struct ListKey {
        int64_t tipo, stagione, giorni;
        std::optional<int64_t> agenzia;
        bool operator==(const ListKey&) const = default;
    };
    struct ListKeyHash {
        size_t operator()(const ListKey& k) const;
    };
    // What a grid depends on: the type of an ordinary course (its courses share their
    // grids), else the course itself; the season, agency and flags.
    struct GridKey {
        int64_t list;
        bool perCorso;
        int32_t idAgenzia;
        int64_t stagione;
        int16_t controllo;
        bool listinoBase;
        bool operator==(const GridKey&) const = default;
    };
    struct GridKeyHash {
        size_t operator()(const GridKey& k) const;
    };
    // What the rows say about a first row: none, one price, or prices that only the
    // database's order can choose between.
    enum class Found { None, One, Undecided };
    struct First {
        Found found = Found::None;
        const Row* row = nullptr;
    };
    // A filter is the set of conditions beyond the key.
    enum Filter { kAny = 0, kOrdinario = 1, kPositivo = 2 };

    void Load();
    const Course* CourseOf(int32_t idCorso) const;
    // Type and kind of a course as CDBCorsi reads them; raises as they do.
    int32_t Tipo(const Course* c) const;
    bool Temporaneo(const Course* c) const;
    int32_t Season(double giorno);
    First FirstOf(std::initializer_list<ListKey> keys, int filter) const;
    // The first row's price rounded to cents, or `none`; nothing when the rows leave it open.
    std::optional<double> FirstPrice(const First& first, double none) const;
    double FromDatabase(int32_t idCorso, double giorno, double numeroGiorni, int32_t idAgenzia, int16_t controllo,
                        bool listinoBase);
    std::vector<DayPrice> ListaGGConsumoFromDatabase(int32_t idCorso, double giorno, bool agenziaWeb,
                                                     int32_t idAgenzia);

    QueryObjects& db_;
    bool loaded_ = false;
    bool perStagione_ = false;  // ListinoCorsixStagionalita
    std::unordered_map<int64_t, Course> courses_;
    std::unordered_map<int64_t, Variant> sconti_;
    std::optional<int32_t> webAgency_;
    std::vector<Row> rows_;
    std::unordered_map<ListKey, std::vector<const Row*>, ListKeyHash> byList_;
    std::unordered_map<int64_t, std::vector<const Row*>> byTipo_;
    struct Period {
        double dal, al;
        int32_t stagione;
    };
    std::vector<Period> periods_;
    bool periodsOdd_ = false;  // a period whose limits are not dates: every season is asked
    std::unordered_map<double, int32_t> seasonOfDay_;
    std::unordered_map<GridKey, Grid, GridKeyHash> grids_;
    Grid scratch_{};  // the grid when the lists could not be read
};

}  // namespace tw
