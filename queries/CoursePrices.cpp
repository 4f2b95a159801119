/*
 * Loads the course price tables once: courses, agency discounts, the web agency, price-list rows
 * joined with their day counts, and season periods. It answers the price and season queries from
 * memory. Price rows are indexed twice: by type or course id alone for the pay-per-use lists, and
 * by type, season, day count and agency for single prices. When one key holds differing prices, or
 * values this code cannot order as the database would, the answer comes from the database query
 * instead; when loading failed, every answer does. Seasons are memoized per day serial, and 40-day
 * price grids per key.
 */
#include "queries/CoursePrices.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/QueryObjects.h"
#include "util/SpecSQL.h"

namespace tw {
namespace {

// Season -99 holds the lists of temporary courses; -1 is the general list of ordinary ones.
constexpr int64_t kStagioneTemporanei = -99;
constexpr int64_t kListinoGenerale = -1;

// The whole number a stored value stands for in an equality with a number, or nothing when
// it equals no whole number (null, text, a fraction).
std::optional<int64_t> Whole(const Variant& v) {
    // NaN fails the negated bound test. For example, 3.0 gives 3 and 3.5 gives nothing.
    if (!v.isNumeric()) return std::nullopt;
    double d = v.toDouble();
    if (!(std::fabs(d) < 9e15) || d != std::floor(d)) return std::nullopt;
    return static_cast<int64_t>(d);
}

// For day counts passed as doubles: 2.0 gives 2 and 2.5 gives nothing.
std::optional<int64_t> Whole(double d) { return Whole(Variant(d)); }

// A computed condition read back: 1 when it held; 0 or null when not.
bool Held(const Variant& v) { return v.isNumeric() && v.toDouble() != 0; }

// The day a date literal of the local SQL names (the date part, as it is written).
double DayOf(double serial) {
    DateParts p = SplitDate(serial);
    return DateSerial(p.year, p.month, p.day);
}

// Calls `fn` on each row from the first; raises as the recordset does when it is closed.
template <typename Fn>
void EachRow(Recordset& rs, Fn fn) {
    // An empty recordset returns before MoveFirst is called.
    if (rs.RecordCount() == 0) return;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) fn();
}

// One xor-then-multiply step that folds a key field into the running hash.
size_t Mix(size_t h, int64_t v) { return (h ^ std::hash<int64_t>()(v)) * 1099511628211ull; }

}  // namespace

// Folds all four key fields; an absent agency is mixed in as INT64_MIN.
size_t CoursePrices::ListKeyHash::operator()(const ListKey& k) const {
    size_t h = 14695981039346656037ull;
    h = Mix(h, k.tipo);
    h = Mix(h, k.stagione);
    h = Mix(h, k.giorni);
    return Mix(h, k.agenzia ? *k.agenzia : INT64_MIN);
}

// Folds every GridKey field, so grids differ whenever any of them differs.
size_t CoursePrices::GridKeyHash::operator()(const GridKey& k) const {
    size_t h = 14695981039346656037ull;
    h = Mix(h, k.list);
    h = Mix(h, k.perCorso);
    h = Mix(h, k.idAgenzia);
    h = Mix(h, k.stagione);
    h = Mix(h, k.controllo);
    return Mix(h, k.listinoBase);
}

// loaded_ is set only after Load finishes, so a failure midway leaves every answer to the
// database.
CoursePrices::CoursePrices(QueryObjects& db) : db_(db) {
    try {
        Load();
        loaded_ = true;
    } catch (const Error&) {
        // A table that cannot be read: its answers come from the database, which says why.
        loaded_ = false;
    }
}

void CoursePrices::Load() {
    CTarveloDS& ds = db_.DS();
    // Whether ordinary courses' lists depend on the season; when off, season 0 goes into every
    // key.
    perStagione_ = db_.Configurazione().ListinoCorsixStagionalita();

    Recordset corsi = ds.OpenRecordset(
        "SELECT t_Corsi.IdCorso, t_Corsi.IDTipoDiCorso, t_Corsi.Codice, t_Corsi.ListinoInternet FROM t_Corsi", true);
    EachRow(corsi, [&] {
        // Courses with a non-whole id are dropped. CourseOf then finds nothing, and Tipo gives 0,
        // which prices them at 0.
        if (auto id = Whole(corsi["IdCorso"]))
            courses_.emplace(*id, Course{corsi["IDTipoDiCorso"], corsi["Codice"], corsi["ListinoInternet"]});
    });

    Recordset agenzie = ds.OpenRecordset("SELECT t_Agenzie.IDAgenzia, t_Agenzie.Sconto FROM t_Agenzie", true);
    EachRow(agenzie, [&] {
        if (auto id = Whole(agenzie["IDAgenzia"])) sconti_.emplace(*id, agenzie["Sconto"]);
    });
    try {
        // webAgency_ stays empty on failure, so IdAgenziaWEB asks the database on every call.
        webAgency_ = db_.DBAgenzie().IdAgenziaWEB();
    } catch (const Error&) {
        // Asked again where it is needed, so that the error reaches that caller.
    }

    // The conditions that are not equalities are worked out by the database itself, so that
    // they hold exactly as in its queries (a null or a text compares as it does there).
    Recordset listino = ds.OpenRecordset(
        "SELECT SC_Listino.Idstagionalita, SC_Listino.IdTipoDiCorso, SC_Listino.IdAgenzia, SC_Listino.Prezzo,"
        " SC_Giorni.Giorni, (SC_Giorni.abbonamento <> -1) AS Ordinario, (SC_Listino.Prezzo > 0) AS Positivo"
        " FROM SC_Listino INNER JOIN SC_Giorni ON SC_Listino.IdGiorno = SC_Giorni.IdGiorno",
        true);
    rows_.reserve(listino.RecordCount());
    EachRow(listino, [&] {
        Row r;
        r.stagione = listino["Idstagionalita"];
        r.tipo = listino["IdTipoDiCorso"];
        r.agenzia = listino["IdAgenzia"];
        r.giorni = listino["Giorni"];
        r.prezzo = listino["Prezzo"];
        r.ordinario = Held(listino["Ordinario"]);
        r.positivo = Held(listino["Positivo"]);
        rows_.push_back(std::move(r));
    });
    // A row with a whole type goes into byTipo_. It goes into byList_ only when its season and day
    // count are whole and its agency is null or whole. A null agency keys as absent, which lookups
    // treat as separate from agency 0.
    for (const Row& r : rows_) {
        auto tipo = Whole(r.tipo);
        if (!tipo) continue;  // equals no course type nor course id
        byTipo_[*tipo].push_back(&r);
        auto stagione = Whole(r.stagione), giorni = Whole(r.giorni);
        if (!stagione || !giorni) continue;
        std::optional<int64_t> agenzia;
        if (!r.agenzia.isNull()) {
            agenzia = Whole(r.agenzia);
            if (!agenzia) continue;
        }
        byList_[ListKey{*tipo, *stagione, *giorni, agenzia}].push_back(&r);
    }

    Recordset periodi = ds.OpenRecordset(
        "SELECT t_Stagionalita.IDStagionalita, t_Periodi.Dal, t_Periodi.Al"
        " FROM t_stagionalita INNER JOIN t_Periodi ON t_stagionalita.IDStagionalita = t_Periodi.IdStagionalita",
        true);
    EachRow(periodi, [&] {
        const Variant &dal = periodi["Dal"], &al = periodi["Al"];
        if (dal.isNull() || al.isNull()) return;  // holds no day
        auto stagione = Whole(periodi["IDStagionalita"]);
        // A non-date bound, or a season outside int32, sets periodsOdd_, after which every season
        // is asked of the database.
        if (!dal.isDate() || !al.isDate() || !stagione || *stagione < INT32_MIN || *stagione > INT32_MAX) {
            periodsOdd_ = true;
            return;
        }
        periods_.push_back({dal.toDate(), al.toDate(), static_cast<int32_t>(*stagione)});
    });
}

const CoursePrices::Course* CoursePrices::CourseOf(int32_t idCorso) const {
    auto it = courses_.find(idCorso);
    return it == courses_.end() ? nullptr : &it->second;
}

// No course gives type 0, which the price methods answer with 0 or an empty list.
int32_t CoursePrices::Tipo(const Course* c) const { return c ? NonNull(c->tipo, "N").toLong() : 0; }

// A course is temporary when Codice reads as 1; such courses are priced from their own lists under
// season -99.
bool CoursePrices::Temporaneo(const Course* c) const { return c && NonNull(c->codice, "N").toDouble() == 1; }

// Memoized by the exact serial passed, so two times on one day are cached separately. One matching
// season is used and none gives 0; several, or unreadable periods, defer to the database.
int32_t CoursePrices::Season(double giorno) {
    auto known = seasonOfDay_.find(giorno);
    if (known != seasonOfDay_.end()) return known->second;
    int32_t stagione = 0;
    std::set<int32_t> found;
    if (!periodsOdd_) {
        const double day = DayOf(giorno);
        for (const Period& p : periods_)
            if (p.dal <= day && p.al >= day) found.insert(p.stagione);
    }
    if (periodsOdd_ || found.size() > 1) {
        // Periods of two seasons hold the day: the database's first row decides.
        stagione = db_.DBListinoCorsi().IdStagionalitaDelGiorno(giorno);
    } else if (found.size() == 1) {
        stagione = *found.begin();
    }
    // The database's answer is cached as well.
    seasonOfDay_.emplace(giorno, stagione);
    return stagione;
}

int32_t CoursePrices::IdStagionalitaDelGiorno(double giorno) {
    if (!loaded_) return db_.DBListinoCorsi().IdStagionalitaDelGiorno(giorno);
    return Season(giorno);
}

int32_t CoursePrices::IdAgenziaWEB() {
    if (loaded_ && webAgency_) return *webAgency_;
    return db_.DBAgenzie().IdAgenziaWEB();
}

// An agency with no t_Agenzie row, or with a discount that NonNull cannot turn into a number, has
// no discount.
double CoursePrices::ScontoCollettive(int32_t idAgenzia) const {
    if (!loaded_) return db_.DBAgenzie().ItemScontoCollettive(idAgenzia);
    auto it = sconti_.find(idAgenzia);
    if (it == sconti_.end()) return 0;
    try {
        return NonNull(it->second, "N").toDouble();
    } catch (const Error&) {
        return 0;
    }
}

// Scans the keys' rows in order, skipping those the filter rejects. The first kept row decides,
// unless a later one differs in price or price type; the database's row order would then decide,
// so Undecided is returned. For example, prices 10 and 10 give One, and 10 and 12 give Undecided.
CoursePrices::First CoursePrices::FirstOf(std::initializer_list<ListKey> keys, int filter) const {
    First first;
    for (const ListKey& key : keys) {
        auto it = byList_.find(key);
        if (it == byList_.end()) continue;
        for (const Row* r : it->second) {
            if ((filter & kOrdinario) && !r->ordinario) continue;
            if ((filter & kPositivo) && !r->positivo) continue;
            if (!first.row) {
                first = {Found::One, r};
            } else if (!(r->prezzo == first.row->prezzo && r->prezzo.type() == first.row->prezzo.type())) {
                return {Found::Undecided, nullptr};
            }
        }
    }
    return first;
}

// Undecided gives nothing, which sends the caller to the database, and None gives the caller's
// default. A found price is rounded half-even to two decimals, so 12.125 becomes 12.12.
std::optional<double> CoursePrices::FirstPrice(const First& first, double none) const {
    if (first.found == Found::Undecided) return std::nullopt;
    if (first.found == Found::None) return none;
    try {
        return RoundHalfEven(NonNull(first.row->prezzo, "N").toDouble(), 2);
    } catch (const Error&) {
        return none;  // a price that is no number counts as missing
    }
}

double CoursePrices::FromDatabase(int32_t idCorso, double giorno, double numeroGiorni, int32_t idAgenzia,
                                  int16_t controllo, bool listinoBase) {
    return db_.DBListinoCorsi().prezzo(idCorso, giorno, numeroGiorni, 1, 0, idAgenzia, controllo, listinoBase);
}

double CoursePrices::Prezzo(int32_t idCorso, double giorno, double numeroGiorni, int32_t idAgenzia,
                            int16_t controllo, bool listinoBase) {
    if (!loaded_) return FromDatabase(idCorso, giorno, numeroGiorni, idAgenzia, controllo, listinoBase);
    const Course* corso = CourseOf(idCorso);
    const int32_t tipo = Tipo(corso);
    const bool temporaneo = Temporaneo(corso);
    // A zero day count or a course with no type gives 0 before any list is read.
    if (numeroGiorni == 0 || tipo == 0) return 0;

    // An agency with a discount is priced from the general list and discounted at the end;
    // one without a discount from its own list.
    const double sconto = idAgenzia > 0 ? ScontoCollettive(idAgenzia) : 0;
    const bool listinoAgenzia = idAgenzia > 0 && sconto == 0;
    // A day count that is no whole number is in no list.
    const std::optional<int64_t> giorni = Whole(numeroGiorni);
    // A fractional count keys as INT64_MIN, which no indexed row can carry, so the lookup finds
    // nothing.
    const int64_t n = giorni ? *giorni : INT64_MIN;
    double result = 0;

    if (temporaneo) {
        // Temporary lists stored under agency 0 and under a null agency are both read as the
        // course's general list.
        const ListKey agency0{idCorso, kStagioneTemporanei, n, 0}, agencyNull{idCorso, kStagioneTemporanei, n, {}};
        // With a control value, a missing price gives -1 instead of 0. An agency without a
        // discount is looked up in its own list first.
        if (controllo != 0) {
            result = -1;
            First first = sconto == 0 ? FirstOf({ListKey{idCorso, kStagioneTemporanei, n, idAgenzia}}, kAny)
                                      : FirstOf({agency0, agencyNull}, kAny);
            // No list of the agency's own: fall back to the course's general list.
            if (first.found == Found::None) first = FirstOf({agency0, agencyNull}, kAny);
            if (first.found == Found::Undecided)
                return FromDatabase(idCorso, giorno, numeroGiorni, idAgenzia, controllo, listinoBase);
            // Undecided was handled above, so FirstPrice returns a value here.
            if (first.found == Found::One) result = *FirstPrice(first, -1);
        } else {
            First first;
            // Outside base-list mode, a course flagged ListinoInternet is priced from the web
            // agency's list.
            if (!listinoBase && NonNull(corso->listinoInternet, "B").toBool())
                first = FirstOf({ListKey{idCorso, kStagioneTemporanei, n, IdAgenziaWEB()}}, kAny);
            else
                first = FirstOf({agency0, agencyNull}, kAny);
            auto price = FirstPrice(first, 0);
            if (!price) return FromDatabase(idCorso, giorno, numeroGiorni, idAgenzia, controllo, listinoBase);
            result = *price;
        }
    } else {
        // Ordinary courses are keyed by type, season and the agency's own list or the general one
        // (-1). Only rows with abbonamento other than -1 count. With a positive control value only
        // positive prices count, and a miss gives -1.
        const int64_t stagione = perStagione_ ? Season(giorno) : 0;
        const int64_t agenzia = listinoAgenzia ? idAgenzia : kListinoGenerale;
        auto price = FirstPrice(FirstOf({ListKey{tipo, stagione, n, agenzia}},
                                        kOrdinario | (controllo > 0 ? kPositivo : kAny)),
                                controllo > 0 ? -1 : 0);
        if (!price) return FromDatabase(idCorso, giorno, numeroGiorni, idAgenzia, controllo, listinoBase);
        result = *price;
    }

    // The discount found above is applied through ScontoApplicato to the result of every path.
    return ScontoApplicato(db_.Configurazione(), result, sconto);
}

// Fills indexes 1 to 40 with the price for that many days; index 0 stays 0, and a price that
// raises counts as 0. Without a load, the returned reference is scratch_, which the next such call
// overwrites.
const CoursePrices::Grid& CoursePrices::SessionGrid(int32_t idCorso, double giorno, int32_t idAgenzia, int16_t controllo,
                                                bool listinoBase) {
    auto fill = [&](Grid& grid) {
        grid.fill(0);
        for (int d = 1; d <= 40; ++d) {
            try {
                grid[d] = Prezzo(idCorso, giorno, d, idAgenzia, controllo, listinoBase);
            } catch (const Error&) {
                grid[d] = 0;
            }
        }
    };
    if (!loaded_) {
        fill(scratch_);
        return scratch_;
    }
    // The day matters only through its season, and only to ordinary courses; the course
    // only through its type, unless it is temporary (its own lists, its web-list flag).
    int64_t list = idCorso, stagione = 0;
    bool perCorso = true;
    try {
        const Course* corso = CourseOf(idCorso);
        const int32_t tipo = Tipo(corso);
        if (tipo != 0 && !Temporaneo(corso)) {
            list = tipo;
            perCorso = false;
            if (perStagione_) stagione = Season(giorno);
        }
    } catch (const Error&) {
        // every price of the grid raises alike
    }
    // Only the sign of controllo goes into the key, since Prezzo tests it only against zero.
    const int16_t segno = controllo > 0 ? 1 : controllo < 0 ? -1 : 0;
    const GridKey key{list, perCorso, idAgenzia, stagione, segno, listinoBase};
    auto it = grids_.find(key);
    if (it != grids_.end()) return it->second;
    Grid grid;
    fill(grid);
    // Each key is filled once. References stay valid as the map grows, since unordered_map keeps
    // its elements in place.
    return grids_.emplace(key, grid).first->second;
}

// Copies Giorni and Prezzo from the query's rows; a closed or empty recordset gives an empty list.
std::vector<CoursePrices::DayPrice> CoursePrices::ListaGGConsumoFromDatabase(int32_t idCorso, double giorno,
                                                                             bool agenziaWeb, int32_t idAgenzia) {
    std::vector<DayPrice> out;
    Recordset rs = db_.DBListinoCorsi().ListaGGConsumo(idCorso, giorno, agenziaWeb, idAgenzia);
    if (!rs.IsOpen() || rs.RecordCount() == 0) return out;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back({rs["Giorni"], rs["Prezzo"]});
    return out;
}

std::vector<CoursePrices::DayPrice> CoursePrices::ListaGGConsumo(int32_t idCorso, double giorno, bool agenziaWeb,
                                                                 int32_t idAgenzia) {
    if (!loaded_) return ListaGGConsumoFromDatabase(idCorso, giorno, agenziaWeb, idAgenzia);
    std::vector<const Row*> rows;
    try {
        const Course* corso = CourseOf(idCorso);
        const int32_t tipo = Tipo(corso);
        const bool temporaneo = Temporaneo(corso);
        if (tipo == 0) return {};
        int32_t agenzia = idAgenzia;
        bool listinoWeb = false;
        // No agency plus the web flag uses the web agency's own list.
        if (agenzia == 0 && agenziaWeb) {
            agenzia = IdAgenziaWEB();
            listinoWeb = true;
        }
        const int64_t chiave = temporaneo ? idCorso : tipo;
        const int64_t stagione = temporaneo ? kStagioneTemporanei : perStagione_ ? Season(giorno) : 0;
        // The web agency, or any agency id of 1 or more, keys its own rows; otherwise the general
        // list (-1) is used.
        const int64_t perAgenzia = listinoWeb || agenzia >= 1 ? agenzia : kListinoGenerale;
        auto it = byTipo_.find(chiave);
        if (it != byTipo_.end())
            for (const Row* r : it->second) {
                // Only positive prices of the matching season count. A non-whole stored season
                // gives nothing, which never equals a season.
                if (!r->positivo || Whole(r->stagione) != stagione) continue;
                // Every agency's rows for a temporary course.
                if (!temporaneo && Whole(r->agenzia) != perAgenzia) continue;
                rows.push_back(r);
            }
    } catch (const Error&) {
        return {};
    }
    // By number of days, nulls first; rows of the same number of days must not differ, or
    // the database's order would decide.
    for (const Row* r : rows)
        if (!r->giorni.isNull() && !r->giorni.isNumeric())
            return ListaGGConsumoFromDatabase(idCorso, giorno, agenziaWeb, idAgenzia);
    // Nulls sort before numbers, and numbers go in ascending order. For example, null, 3, 1
    // becomes null, 1, 3.
    auto before = [](const Row* a, const Row* b) {
        if (a->giorni.isNull() || b->giorni.isNull()) return a->giorni.isNull() && !b->giorni.isNull();
        return a->giorni.toDouble() < b->giorni.toDouble();
    };
    std::stable_sort(rows.begin(), rows.end(), before);
    // Adjacent rows that are not strictly ordered share a day count. They must also match in type,
    // value and price, or the database's order would decide.
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row *a = rows[i - 1], *b = rows[i];
        if (before(a, b)) continue;
        bool same = a->giorni.type() == b->giorni.type() && a->giorni == b->giorni &&
                    a->prezzo.type() == b->prezzo.type() && a->prezzo == b->prezzo;
        if (!same) return ListaGGConsumoFromDatabase(idCorso, giorno, agenziaWeb, idAgenzia);
    }
    std::vector<DayPrice> out;
    out.reserve(rows.size());
    for (const Row* r : rows) out.push_back({r->giorni, r->prezzo});
    return out;
}

// Gives the price for an exact day count from the general list (-1), using positive prices only
// and no rounding. No matching row, or any error, gives 0; differing prices for the key go to the
// database.
double CoursePrices::ListinoGGConsumo(int32_t idCorso, double giorno, int16_t numeroGiorni) {
    if (!loaded_) return db_.DBListinoCorsi().ListinoGGConsumo(idCorso, giorno, numeroGiorni);
    double result = 0;
    try {
        const Course* corso = CourseOf(idCorso);
        const int32_t tipo = Tipo(corso);
        const bool temporaneo = Temporaneo(corso);
        if (tipo == 0) return 0;
        const ListKey key = temporaneo ? ListKey{idCorso, kStagioneTemporanei, numeroGiorni, kListinoGenerale}
                                       : ListKey{tipo, perStagione_ ? Season(giorno) : 0, numeroGiorni,
                                                 kListinoGenerale};
        First first = FirstOf({key}, kPositivo);
        if (first.found == Found::Undecided) return db_.DBListinoCorsi().ListinoGGConsumo(idCorso, giorno, numeroGiorni);
        if (first.found == Found::One) result = NonNull(first.row->prezzo, "N").toDouble();
    } catch (const Error&) {
        // Not priced: 0.
    }
    return result;
}

}  // namespace tw
