/*
 * Prices sessions and day-by-day course lists, using the course row rsCorsi_ and a course
 * catalogue. AggiungiSessione appends one in-memory row per session and agency, and the recordset
 * is opened lazily with fixed fields. ListinoConsumo sends each consumption price straight to the
 * cloud query object. Acconto turns every price into its online deposit. Missing school prices go
 * into MissingPrices, which lists at most 30 of them.
 */
#include "publication/SessionPriceGrid.h"

#include <utility>
#include <vector>

#include "config/CConfigurazione.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "platform/Text.h"
#include "platform/View.h"
#include "publication/CTarveloDB.h"
#include "queries/CourseCatalogue.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"

namespace tw {
namespace {

// The online deposit of the course under way, read once from its row of rsCorsi and then
// applied to every price: the whole price, a fixed deposit, or a rounded percentage.
class Acconto {
public:
    explicit Acconto(const Recordset& corso) {
        try {
            if (NonNull(corso["TipoPagamentoWeb"], "N").toDouble() == 0) return;  // paid in full online
            Variant tipo = corso["tipoacconto"];
            // A null tipoacconto falls through to the percentage, and only an explicit 0 selects
            // the fixed deposit.
            if (!tipo.isNull() && tipo.toDouble() == 0) {
                modo_ = Modo::Fisso;
                valore_ = NonNull(corso["ValoreAcconto"], "N").toDouble();
                return;
            }
            valore_ = NonNull(corso["PercAcconto"], "N").toDouble();
            modo_ = Modo::Percentuale;
        } catch (const Error&) {
            // Any read error resets the mode to the whole price, so a partly read percentage or
            // fixed value is not used.
            modo_ = Modo::Intero;  // a row that cannot be read: the whole price
        }
    }
    double Di(double prezzo) const {
        switch (modo_) {
            case Modo::Intero: return prezzo;
            // The fixed deposit ignores the price, so it is the same for every number of days.
            case Modo::Fisso: return valore_;
            // Rounded half to even with no decimals: 10% of 125 gives 12.5, which becomes 12.
            case Modo::Percentuale: return RoundHalfEven(prezzo * valore_ / 100, 0);
        }
        return prezzo;
    }

private:
    enum class Modo { Intero, Fisso, Percentuale };
    Modo modo_ = Modo::Intero;
    double valore_ = 0;
};

}  // namespace

void MissingPrices::Add(const std::string& descrizione, double dal, double al) {
    if (NumeroErrori < 30) {
        TestoErrori += "\r\n- " + descrizione + " Periodo " + FormatPattern(Variant::Date(dal), "DD/MM/YYYY") + " -> " +
                       FormatPattern(Variant::Date(al), "DD/MM/YYYY") + " Listino Mancante - prezzo nullo";
    } else if (NumeroErrori == 30) {
        TestoErrori += "SEGUONO ALTRI ERRORI.....";
    }
    // The counter stops at INT16_MAX instead of wrapping negative, which would make the list start
    // growing again.
    if (NumeroErrori < INT16_MAX) ++NumeroErrori;
}

SessionPriceGrid::SessionPriceGrid(CTarveloDB& db, View& view, const Recordset& rsCorsi, MissingPrices& errors)
    : db_(db), view_(view), rsCorsi_(rsCorsi), errors_(errors) {}

SessionPriceGrid::~SessionPriceGrid() = default;

CourseCatalogue& SessionPriceGrid::Catalogue(std::unique_ptr<CourseCatalogue>& own, int32_t idCorso) {
    // A shared catalogue, when one is set, serves every course. Otherwise the one built here lives
    // in the caller's `own` and lasts only for that call.
    if (catalogue_) return *catalogue_;
    own = std::make_unique<CourseCatalogue>(db_, std::vector<int32_t>{idCorso});
    return *own;
}

void SessionPriceGrid::PreparaSessioni() {
    // The fields never change: made once, shared by every course's sessions.
    static const Recordset shape = [] {
        std::vector<FieldInfo> fields;
        auto add = [&](const std::string& name, Variant::Type type, int size = 0) {
            FieldInfo f;
            f.name = name;
            f.type = type;
            f.size = size;
            fields.push_back(f);
        };
        add("IdcorsoWeb", Variant::Type::Int64);
        add("DataDal", Variant::Type::Date);
        add("DataAl", Variant::Type::Date);
        // 3 + 40 + 40 + 40 + 3 fields make 126, the size AggiungiSessione reserves, and its row
        // must follow this exact order.
        for (const char* prefix : {"Lis", "Prz"})
            for (int d = 1; d <= 40; ++d) add(prefix + std::to_string(d) + "gg", Variant::Type::Double);
        for (int d = 1; d <= 40; ++d) add("Prz" + std::to_string(d) + "ggPag", Variant::Type::Double);
        add("Ritrovo", Variant::Type::Text, 50);
        add("Maps", Variant::Type::Text, 255);
        add("IDAgenzia", Variant::Type::Int64);
        return Recordset::InMemory(std::move(fields));
    }();
    rsSessioni_ = Recordset::InMemory(shape);
}

void SessionPriceGrid::AggiungiSessione(int32_t idCorso, int32_t idCorsoWeb, double dal, double al,
                                        const std::string& ritrovo, const std::string& maps,
                                        const std::string& descrizione, int16_t nrGiorni, int32_t idAgenzia) {
    std::unique_ptr<CourseCatalogue> own;
    CourseCatalogue& catalogue = Catalogue(own, idCorso);
    CoursePrices& prezzi = catalogue.Prices();
    const std::vector<Variant>& agenzie = catalogue.GridAgencies();
    const long n = static_cast<long>(agenzie.size());
    const Acconto acconto(rsCorsi_);
    // Only the first `limit` days must have a price. With nrGiorni 0 or above 40, all 40 are
    // checked.
    const int limit = (nrGiorni == 0 || nrGiorni > 40) ? 40 : nrGiorni;
    // The list price is the school's for every row: the same 40 prices each time.
    const CoursePrices::Grid& lis = prezzi.SessionGrid(idCorso, dal, 0, 0, true);
    // k 0 is the school's own row, and k 1 to n stand for the grid's agencies in order.
    for (long k = 0; k <= n; ++k) {
        int32_t agenzia = idAgenzia;
        if (k >= 1) {
            try {
                // An agency id that cannot be read becomes agency 0.
                agenzia = NonNull(agenzie[k - 1], "N").toLong();
            } catch (const Error&) {
                agenzia = 0;
            }
        }
        const CoursePrices::Grid& prz = prezzi.SessionGrid(idCorso, dal, agenzia, static_cast<int16_t>(k), false);
        bool complete = true;
        for (int d = 1; d <= limit; ++d) {
            if (prz[d] > 0) continue;
            complete = false;
            // Only the school's row reports missing prices, once per unpriced day: 3 unpriced days
            // add 3 lines. An agency row with gaps is skipped without a note.
            if (k == 0) errors_.Add(descrizione, dal, al);
        }
        if (complete) {
            try {
                // In the order of PreparaSessioni's fields.
                Row row;
                row.reserve(126);
                row.emplace_back(int64_t{idCorsoWeb});
                row.push_back(Variant::Date(dal));
                row.push_back(Variant::Date(al));
                for (int d = 1; d <= 40; ++d) row.emplace_back(lis[d]);
                for (int d = 1; d <= 40; ++d) row.emplace_back(prz[d]);
                for (int d = 1; d <= 40; ++d) row.emplace_back(acconto.Di(prz[d]));
                // The fields hold 50 and 255 characters; a longer text is cut, not refused.
                row.emplace_back(LeftChars(ritrovo, 50));
                row.emplace_back(LeftChars(maps, 255));
                // The school's row is stored with agency 0, whatever idAgenzia was passed.
                row.emplace_back(int64_t{k == 0 ? 0 : agenzia});
                if (!rsSessioni_.IsOpen()) PreparaSessioni();
                rsSessioni_.AddRow(std::move(row));
            } catch (const Error&) {
                // A row that fails to be added is dropped, and the other agencies still get
                // theirs.
                rsSessioni_.CancelUpdate();
            }
        }
    }
    // The front-end gets to process its events once per session.
    view_.DoEvents();
}

// Reads the deposit rule from rsCorsi_ on every call, so it follows the row that rsCorsi_
// currently stands on.
double SessionPriceGrid::AccontoOnline(int32_t /*idCorso*/, double prezzo) { return Acconto(rsCorsi_).Di(prezzo); }

void SessionPriceGrid::ListinoConsumo(int32_t idScuola, int32_t idCorso, bool agenziaWeb, double giorno,
                                      int32_t idAgenzia) {
    std::unique_ptr<CourseCatalogue> own;
    CoursePrices& prezzi = Catalogue(own, idCorso).Prices();
    const std::vector<CoursePrices::DayPrice> righe = prezzi.ListaGGConsumo(idCorso, giorno, agenziaWeb, idAgenzia);
    if (righe.empty()) return;
    const double sconto = prezzi.ScontoCollettive(idAgenzia);
    const Acconto acconto(rsCorsi_);
    for (const CoursePrices::DayPrice& riga : righe) {
        try {
            int16_t giorni = NonNull(riga.giorni, "N").toInt();
            double prezzoRiga = NonNull(riga.prezzo, "N").toDouble();
            double base = prezzi.ListinoGGConsumo(idCorso, giorno, giorni);
            // With no list price for that number of days, the row's own price serves as the base.
            if (base == 0) base = prezzoRiga;
            double prezzo = sconto != 0
                                ? db_.Configurazione().PrezzoArrotondato(base * (1 - RoundHalfEven(sconto / 100, 1)))
                                : prezzoRiga;
            double pagato = acconto.Di(prezzo);
            db_.DBQueryAzure().InserisciListinoCorsiConsumo(idScuola, idCorso, giorni, base, prezzo, pagato, idAgenzia);
        } catch (const Error&) {
        }
    }
}

}  // namespace tw
