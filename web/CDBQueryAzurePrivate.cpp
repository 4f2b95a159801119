// Private-lesson price lists of the web publisher: the school's bookable periods (season
// dates and a time slot of the day) and, per period, the price for 1, 2, ... persons, once
// for the school's own list and once per agency, plus special offers as periods of their own.
//
// The whole operation ignores errors: a statement or a read that fails is skipped and the
// loops go on with their next step.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/CConfigurazione.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBQuery.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"
#include "web/CloudWriter.h"
#include "web/StatementText.h"
#include "web/WebObjects.h"

namespace tw {
namespace {

// Time-band codes of the local price lists.
constexpr int16_t kFasciaNormale = 1;
constexpr int16_t kFasciaSpeciale = 2;
constexpr int16_t kFasciaPlus = 3;

// A piece of a web time band priced with one band of the season's list.
struct Slot {
    double dalle, alle;
    int16_t fascia;
};

// A band of a season's time-band list; absent when its start is null.
struct Band {
    bool present = false;
    double dalle = 0, alle = 0;
};

// One row of StagionalitaPeriodi.
struct SeasonPeriod {
    int32_t idStagionalita = 0;
    Variant dal, al;
    bool listinoFasce = false;
    Band speciale, plus;
};

double TimeOf(const Variant& v) { return NonNull(v, "N").toDouble(); }

Band ReadBand(const Variant& dalle, const Variant& alle) {
    Band b;
    b.present = !dalle.isNull();
    if (b.present) {
        b.dalle = TimeOf(dalle);
        b.alle = TimeOf(alle);
    }
    return b;
}

// [d, a] cut by one band of the season: the part inside the band gets the band's code, the
// rest the normal band.
void CutByBand(double d, double a, const Band& band, int16_t fascia, std::vector<Slot>& out) {
    const double b1 = band.dalle, b2 = band.alle;
    if (a <= b1 || d >= b2) {
        out.push_back({d, a, kFasciaNormale});
    } else if (d < b1 && a <= b2) {
        out.push_back({d, b1, kFasciaNormale});
        out.push_back({b1, a, fascia});
    } else if (d >= b1 && a > b2) {
        out.push_back({d, b2, fascia});
        out.push_back({b2, a, kFasciaNormale});
    } else if (d < b1 && a > b2) {
        out.push_back({d, b1, kFasciaNormale});
        out.push_back({b1, b2, fascia});
        out.push_back({b2, a, kFasciaNormale});
    } else {  // d >= b1 && a <= b2
        out.push_back({d, a, fascia});
    }
}

// The slots of a web band [d, a] for a season, in time order. With both bands of the season
// the special band is applied first and the extra band only to what lies after it; that can
// give five pieces, all of which are kept.
std::vector<Slot> SlotsOfBand(double d, double a, const SeasonPeriod& s) {
    std::vector<Slot> out;
    const Band& f = s.speciale;
    const Band& p = s.plus;
    if (!s.listinoFasce || (!f.present && !p.present)) {
        out.push_back({d, a, kFasciaNormale});
    } else if (!f.present) {
        CutByBand(d, a, p, kFasciaPlus, out);
    } else if (!p.present) {
        CutByBand(d, a, f, kFasciaSpeciale, out);
    } else if (a <= f.dalle || d >= f.alle) {
        CutByBand(d, a, p, kFasciaPlus, out);
    } else if (d < f.dalle && a <= f.alle) {
        out.push_back({d, f.dalle, kFasciaNormale});
        out.push_back({f.dalle, a, kFasciaSpeciale});
    } else if (d >= f.dalle && a > f.alle) {
        out.push_back({d, f.alle, kFasciaSpeciale});
        CutByBand(f.alle, a, p, kFasciaPlus, out);
    } else if (d < f.dalle && a > f.alle) {
        out.push_back({d, f.dalle, kFasciaNormale});
        out.push_back({f.dalle, f.alle, kFasciaSpeciale});
        CutByBand(f.alle, a, p, kFasciaPlus, out);
    } else {  // d >= f.dalle && a <= f.alle
        out.push_back({d, a, kFasciaSpeciale});
    }
    return out;
}

// One call of AggiornaListiniPrivate: the school, and the agencies of the pass under way.
class PrivatePriceLists {
public:
    PrivatePriceLists(WebObjects& db, CloudWriter& web, int32_t idScuola)
        : db_(db), web_(web), idScuola_(SqlNumber(idScuola)), deferred_(web.InCycle()) {}

    void Publish() {
        // Within a cycle periods and prices are replaced together, at the end (SendDeferred).
        for (const char* table : {"t_ListinoPrivate", "t_PeriodiPrivate", "t_DisponibilitaPrivate"})
            if (!deferred_ || std::string(table) == "t_DisponibilitaPrivate") Ignore([&] { web_.Replace(Scope(table)); });
        std::vector<int32_t> agenzie;
        Ignore([&] {
            Recordset rs = db_.DBQuery().ListaAgenzie();
            if (rs.RecordCount() == 0) return;
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) agenzie.push_back(NonNull(rs["idAgenzia"], "N").toLong());
        });
        // Pass 0 is the school's own list, written as agency 0; with the Internet list it is
        // priced with the web agency's list.
        Ignore([&] {
            const int32_t listino = db_.Configurazione().ListinoPrivateInternet() ? db_.DBAgenzie().IdAgenziaWEB() : 0;
            Pass(0, listino);
        });
        for (int32_t agenzia : agenzie) Ignore([&] { Pass(agenzia, agenzia); });
        SendDeferred();
    }

private:
    RowScope Scope(const std::string& table) const { return RowScope{table, table + ".IDScuola = " + idScuola_}; }

    template <typename F>
    static void Ignore(F&& step) {
        try {
            step();
        } catch (const Error&) {
            // the step is skipped; the publication goes on
        }
    }

    void Pass(int32_t scritta, int32_t listino) {
        scritta_ = scritta;
        listino_ = listino;
        std::vector<SeasonPeriod> stagioni = ReadSeasons();
        if (stagioni.empty()) return;

        for (const auto& [dalle, alle] : ReadBands())
            for (const SeasonPeriod& s : stagioni)
                for (const Slot& slot : SlotsOfBand(dalle, alle, s))
                    if (RoundHalfEven((slot.alle - slot.dalle) * 24, 1) >= 1) Ignore([&] { Period(s, slot); });

        for (const SeasonPeriod& s : stagioni) Ignore([&] { Offers(s); });
    }

    std::vector<SeasonPeriod> ReadSeasons() {
        std::vector<SeasonPeriod> out;
        Recordset rs = db_.DBQuery().StagionalitaPeriodi(listino_);
        if (rs.RecordCount() == 0) return out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            SeasonPeriod s;
            s.idStagionalita = NonNull(rs["IDStagionalita"], "N").toLong();
            s.dal = rs["Dal"];
            s.al = rs["Al"];
            s.listinoFasce = NonNull(rs["ListinoFasceOrarie"], "B").toBool();
            s.speciale = ReadBand(rs["Fasciadalle"], rs["FasciaAlle"]);
            s.plus = ReadBand(rs["PlusDalle"], rs["PlusAlle"]);
            out.push_back(std::move(s));
        }
        return out;
    }

    std::vector<std::pair<double, double>> ReadBands() {
        std::vector<std::pair<double, double>> out;
        Recordset rs = db_.DBQuery().ListaFasceWeb();
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.emplace_back(TimeOf(rs["Dalle"]), TimeOf(rs["alle"]));
        // A school that never set its web bands sells private lessons through the day.
        if (out.empty()) out.emplace_back(TimeSerial(8, 0, 0), TimeSerial(18, 0, 0));
        return out;
    }

    // Inserts a period and reads its id back as the school's highest; none when the insert
    // failed, so that no price is written against the period before it. Within a cycle the
    // period is held back with its prices instead (SendDeferred), and what comes back is its
    // place among the held periods, which PriceRow understands.
    std::optional<int32_t> NewPeriod(const Variant& dal, const Variant& al, const Variant& dalle, const Variant& alle,
                                     bool pacchetto) {
        CloudRow period =
            MakeRow("INSERT INTO t_PeriodiPrivate  ", {"IdScuola", "Dal", "Al", "Dalle", "Alle", "Pacchetto", "Aggiornato"},
                    {idScuola_, SqlIsoDate(dal), SqlIsoDate(al), SqlTime(dalle), SqlTime(alle), pacchetto ? "'1'" : "'0'",
                     "'1'"});
        if (deferred_) {
            deferredPeriods_.push_back({std::move(period), {}});
            return static_cast<int32_t>(deferredPeriods_.size() - 1);
        }
        Recordset rs;
        try {
            // Sent at once with the read of its id: a refused period must not get the prices
            // of the one before it.
            rs = web_.ExecuteNow(period.Sql(),
                                 std::string("SELECT * FROM t_PeriodiPrivate") + " WHERE t_PeriodiPrivate.Idscuola = " +
                                     idScuola_ + (pacchetto ? " AND t_PeriodiPrivate.Pacchetto = 1" : "") +
                                     " ORDER BY ID");
        } catch (const Error&) {
            return std::nullopt;
        }
        if (rs.RecordCount() == 0) return std::nullopt;
        rs.MoveLast();
        return NonNull(rs["ID"], "N").toLong();
    }

    void Period(const SeasonPeriod& s, const Slot& slot) {
        std::optional<int32_t> periodo =
            NewPeriod(s.dal, s.al, Variant::Date(slot.dalle), Variant::Date(slot.alle), false);
        if (!periodo) return;

        CDBQuery& q = db_.DBQuery();
        Recordset base = q.ListinoBase(s.idStagionalita, listino_, slot.fascia);
        // A special band without its own prices sells at the normal band's prices.
        if (slot.fascia > kFasciaNormale && FirstPrice(base) == 0)
            base = q.ListinoBase(s.idStagionalita, listino_, kFasciaNormale);
        if (base.RecordCount() == 0) return;

        const double sconto = db_.DBAgenzie().ItemScontoPrivate(listino_);
        double prezzo = 0, listino = 0;
        int16_t persone = 0;
        // Each row holds what one more person adds to the price of the lesson.
        for (base.MoveFirst(); !base.IsEOF(); base.MoveNext()) {
            ++persone;
            const double riga = NonNull(base["prezzo"], "N").toDouble();
            prezzo += sconto != 0 ? db_.Configurazione().PrezzoArrotondato(riga * (1 - RoundHalfEven(sconto / 100, 1)))
                                  : riga;
            listino += q.PrezzoListinoPrivata(s.idStagionalita, persone > 4 ? int16_t{100} : persone, slot.fascia, riga);
            Ignore([&] { PriceRow(*periodo, persone, listino == 0 ? prezzo : listino, prezzo); });
        }
    }

    static double FirstPrice(Recordset& rs) {
        if (rs.RecordCount() == 0) return 0;
        rs.MoveFirst();
        return NonNull(rs["prezzo"], "N").toDouble();
    }

    void Offers(const SeasonPeriod& s) {
        Recordset offerte = db_.DBQuery().ListaOfferte(s.idStagionalita, listino_);
        if (offerte.RecordCount() == 0) return;
        for (offerte.MoveFirst(); !offerte.IsEOF(); offerte.MoveNext()) {
            Ignore([&] {
                std::optional<int32_t> periodo = NewPeriod(s.dal, s.al, offerte["dalle"], offerte["alle"], true);
                if (!periodo) return;
                const double prezzo = NonNull(offerte["prezzo"], "N").toDouble();
                PriceRow(*periodo, NonNull(offerte["NP"], "N"), prezzo, prezzo);
            });
        }
    }

    void PriceRow(int32_t periodo, const Variant& pax, double prezzoListino, double prezzo) {
        // Within a cycle the period has no id yet: WriteFamilies gives its prices the one it gets.
        CloudRow price = MakeRow("INSERT INTO t_ListinoPrivate ",
                                 {"IdScuola", "IdPeriodo", "IdAgenzia", "PAX", "PrezzoListino", "Prezzo", "PrezzoPag"},
                                 {idScuola_, SqlNumberTrimmed(deferred_ ? 0 : periodo), SqlNumberTrimmed(scritta_),
                                  SqlNumberTrimmed(pax), SqlAmount(prezzoListino), SqlAmount(prezzo),
                                  SqlAmount(Paid(prezzo))});
        if (deferred_) deferredPeriods_.at(static_cast<size_t>(periodo)).children.push_back(std::move(price));
        else web_.Insert(std::move(price));
    }

    // What the customer pays when booking: a fixed or a percentage deposit, or the price.
    double Paid(double prezzo) const {
        const CConfigurazione& c = db_.Configurazione();
        if (c.PrivateConAcconto() != 1) return prezzo;
        if (c.PrivateTipoAcconto() == 0) return c.PrivateAcconto();
        return RoundHalfEven(c.PrivatePercAcconto() * prezzo / 100, 0);
    }

    // Within a cycle: the periods with their prices replace the school's, compared with them
    // (see CloudWriter::WriteFamilies).
    void SendDeferred() {
        if (!deferred_) return;
        Ignore([&] {
            web_.WriteFamilies(Scope("t_PeriodiPrivate"), Scope("t_ListinoPrivate"), "IdPeriodo",
                               std::move(deferredPeriods_));
        });
        deferredPeriods_.clear();
    }

    WebObjects& db_;
    CloudWriter& web_;
    const std::string idScuola_;
    int32_t scritta_ = 0;  // agency written to IdAgenzia
    int32_t listino_ = 0;  // agency whose lists price the pass
    const bool deferred_;
    std::vector<CloudWriter::Family> deferredPeriods_;
};

}  // namespace

void CDBQueryAzure::AggiornaListiniPrivate(int32_t idScuola) {
    try {
        PrivatePriceLists(db_, Web(), idScuola).Publish();
    } catch (const Error&) {
        // no component: nothing can be written
    }
}

}  // namespace tw
