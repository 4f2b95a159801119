// The school's own settings and texts, the additional services with their types and prices,
// the links between courses and services, and the voucher types, written to the cloud
// database after the cycle has cleared the school's rows of each table.
//
// All five operations ignore errors: a row whose values cannot be read or whose statement
// the cloud database refuses is skipped and the next row follows; a local list that cannot
// be read publishes nothing. A settings table without its row leaves t_Scuole as it was.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "queries/CDBQuery.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"
#include "web/StatementBuild.h"
#include "web/StatementText.h"
#include "web/WebObjects.h"

namespace tw {
namespace {

// Web text cut to the shop's title length, line breaks dropped.
std::function<std::string(const Variant&)> TitleText(int16_t maxLength) {
    return [maxLength](const Variant& v) { return SqlWebText(v, true, maxLength); };
}
std::string DescriptionText(const Variant& v) { return SqlWebText(v, false, 0); }

// Keys and counts read without a null fall-back: a row holding null there is not published
// (it cannot be told apart from another row, or it would be published with a made-up 0).
const Variant& Required(const Variant& v) {
    if (v.isNull()) throw Error("Invalid use of Null");
    return v;
}

double Number(const Variant& v) { return NonNull(v, "N").toDouble(); }
bool IsSet(const Variant& flag) { return Number(flag) == -1; }
bool IsBlank(const Variant& v) { return v.isNull() || v.isEmpty() || (v.isText() && v.text().empty()); }

// A season limit of the configuration as a date; the zero date when it is empty or not a date.
double SeasonLimit(const Variant& v) {
    if (IsBlank(v)) return 0;
    try {
        return v.toDate();
    } catch (const Error&) {
        return 0;
    }
}

// Validity of a service row: its seasonal price's dates (one day when it has no end), or the
// configured season when the service has no seasonal price.
std::pair<double, double> Validity(const Recordset& rs, const CConfigurazione& config) {
    const Variant& dal = rs["DalStag"];
    if (IsBlank(dal)) return {SeasonLimit(config.InizioStagione()), SeasonLimit(config.FineStagione())};
    double start = dal.toDate();
    const Variant& al = rs["AlStag"];
    return {start, IsBlank(al) ? start : al.toDate()};
}

// Price of a service row: the seasonal price, or when it is 0 or the package has no seasons,
// the day price of a day-priced package, else the package price.
double ServicePrice(const Recordset& rs) {
    const double packagePrice = Number(rs["PrezzoPacchetto"]);
    const double dayPrice = Number(rs["PrezzoGiornoPacchetto"]);
    const bool perDay = IsSet(rs["Algiorno"]);
    if (IsSet(rs["perstagionalita"])) {
        double price = Number(rs["PrezzoStag"]);
        if (price == 0) price = perDay ? dayPrice : packagePrice;
        return price;
    }
    if (perDay) return dayPrice == 0 ? packagePrice : dayPrice;
    return packagePrice;
}

}  // namespace

void CDBQueryAzure::AggiornaImpostazioni(int32_t idScuola, int16_t ciclo) {
    // Cycle 2 publishes the school's second web identity, kept in the SC twins.
    const std::string suffix = ciclo == 2 ? "SC" : "";
    struct Assignment {
        const char* piece;
        bool fromMaster4;
        const char* column;
    };
    static const std::vector<Assignment> kAssignments = [] {
        std::vector<Assignment> a = {
            {"RagioneSociale='", false, "RagioneSociale"}, {"Indirizzo='", false, "indirizzo"},
            {"Citta='", false, "Citta"},                   {"CAP='", false, "CAP"},
            {"Provincia='", false, "Provincia"},           {"PartitaIva='", false, "PIVA"},
            {"Telefono='", false, "TelefonoScuola"},       {"Sito='", false, "SitoInternetScuola"},
            {"TestoPrivacyLang1='", true, "TestoPrivacyLang1"}, {"TestoPrivacyLang2='", true, "TestoPrivacyLang2"},
            {"TestoPrivacyLang3='", true, "TestoPrivacyLang3"}, {"TestoPrivacyLang4='", true, "TestoPrivacyLang4"},
            {"TestoPrivacyLang5='", true, "TestoPrivacyLang5"}, {"TestoVenditaLang1='", true, "TestoVenditaLang1"},
            {"TestoVenditaLang2='", true, "TestoVenditaLang2"}, {"TestoVenditaLang3='", true, "TestoVenditaLang3"},
            {"TestoVenditaLang4='", true, "TestoVenditaLang4"}, {"TestoVenditaLang5='", true, "TestoVenditaLang5"},
        };
        return a;
    }();
    try {
        CTarveloDS& ds = db_.DS();
        Recordset master = ds.OpenRecordset("SELECT * FROM Master" + suffix, true);
        Recordset master3 = ds.OpenRecordset("SELECT * FROM Master3" + suffix, true);  // opened, not read
        Recordset master4 = ds.OpenRecordset("SELECT * FROM Master4" + suffix, true);
        // A missing row raises here: the school's cloud row keeps its settings.
        master.MoveFirst();
        master4.MoveFirst();
        std::string sql = "UPDATE t_Scuole SET ";
        for (size_t i = 0; i < kAssignments.size(); ++i) {
            const Assignment& a = kAssignments[i];
            const Recordset& rs = a.fromMaster4 ? master4 : master;
            sql += a.piece;
            sql += DoubleQuotes(TrimBlanks(NonNull(rs[a.column], "T").toText()));
            sql += i + 1 < kAssignments.size() ? "'," : "'";
        }
        sql += " WHERE Id = " + SqlNumber(Variant(idScuola));
        // The school's row as it stands: an update that changes nothing is not sent.
        std::unique_ptr<RowLayout> layout;
        std::optional<Row> current;
        if (Web().InCycle() && Web().Comparing()) {
            try {
                Web().ReadRows(
                    RowsOfTableSql(Web().Dbms(), "*", "t_Scuole", "Id = " + SqlNumber(Variant(idScuola))),
                    [&](const std::vector<FieldInfo>& fields) { layout = std::make_unique<RowLayout>(fields, "Id"); },
                    [&](const Row& row) { current = row; });
            } catch (const Error&) {
                current.reset();  // not known: the update is sent
            }
        }
        Web().Update(sql, current ? layout.get() : nullptr, current ? &*current : nullptr);
    } catch (const Error&) {
        // settings not published; the shop keeps the previous ones
    }
}

void CDBQueryAzure::AggiornaTipologieServiziAggiuntivi(const std::string& idScuola, const std::string& codiceScuola) {
    std::vector<std::string> columns = {"IdScuola", "CodiceScuola", "IDTipologia"};
    AddNumbered(columns, "TitoloLang", 5);
    columns.push_back("Ordine");
    SendEachRow(
        *this, "t_TipologieServiziAggiuntivi", [this] { return db_.DBQuery().ListaTipologieServiziAggiuntivi(); },
        [&](const Recordset& rs) {
            std::vector<std::string> values = {SqlNumber(Variant(idScuola)), SqlText(codiceScuola),
                                               SqlNumber(Required(rs["IDTipoPacchetto"]))};
            AddNumberedValues(values, rs, "TitoloWebLang", 5, TitleText(60));
            values.push_back(SqlNumber(rs["Ordine"]));
            return MakeRow("INSERT INTO t_TipologieServiziAggiuntivi", columns, values);
        });
}

void CDBQueryAzure::AggiornaListiniServiziAggiuntivi(const std::string& idScuola, const std::string& codiceScuola) {
    std::vector<std::string> columns = {"IdScuola", "CodiceScuola", "IdServizioAggiuntivo", "IdTipologiaServizio",
                                        "Vuzoriduru"};
    AddNumbered(columns, "TitoloWebLang", 5);
    AddNumbered(columns, "SottoTitoloWebLang", 5);
    AddNumbered(columns, "DescrizWebLang", 5);
    for (const char* c : {"PictureWeb", "Simbolo", "PrezzoAlGiorno", "Prezzo", "PrezzoPag", "Dal", "Al"})
        columns.push_back(c);

    SendEachRow(
        *this, "t_ServiziAggiuntivi", [this] { return db_.DBQuery().ListaServiziAggiuntivi(); },
        [&](const Recordset& rs) {
            const auto [dal, al] = Validity(rs, db_.Configurazione());
            const Variant& idPacchetto = Required(rs["IDPacchetto"]);
            const double prezzo = ServicePrice(rs);
            const double acconto = db_.DBQuery().AccontoPacchetto(idPacchetto.toLong(), prezzo);
            std::vector<std::string> values = {SqlNumber(Variant(idScuola)), SqlText(codiceScuola),
                                               SqlNumber(idPacchetto), SqlNumber(Required(rs["IDTipoPacchetto"])),
                                               SqlFlagUnquoted(rs["vuzoriduru"])};
            AddNumberedValues(values, rs, "TitoloWebLang", 5, TitleText(60));
            AddNumberedValues(values, rs, "SottoTitoloWebLang", 5, TitleText(60));
            AddNumberedValues(values, rs, "DescrizWebLang", 5, DescriptionText);
            values.push_back(SqlFileName(rs["PictureWEB1"]));
            values.push_back(SqlNumber(rs["simbolo"]));
            values.push_back(SqlFlagUnquoted(rs["Algiorno"]));
            values.push_back(SqlAmount(Variant(prezzo)));
            values.push_back(SqlAmount(Variant(acconto)));
            values.push_back(SqlIsoDate(Variant::Date(dal)));
            values.push_back(SqlIsoDate(Variant::Date(al)));
            return MakeRow("INSERT INTO t_ServiziAggiuntivi", columns, values);
        });
}

void CDBQueryAzure::AggiornaCorsiServizi(const std::string& idScuola, const std::string& codiceScuola) {
    const std::vector<std::string> columns = {"IDScuola", "CodiceScuola", "IDCorso", "Obbligatorio",
                                              "IdServizioAggiuntivo"};
    SendEachRow(
        *this, "t_CorsiServizi", [this] { return db_.DBQuery().ListaCorsiServizi(); },
        [&](const Recordset& rs) {
            // IDCorso is the school's own course number, not the course's cloud row.
            return MakeRow("INSERT INTO t_CorsiServizi", columns,
                              {SqlNumber(Variant(idScuola)), SqlText(codiceScuola), SqlNumber(Required(rs["IdCorso"])),
                               SqlFlag(rs["Obbligatorio"]), SqlNumber(Required(rs["IDPacchetto"]))});
        });
}

void CDBQueryAzure::AggiornaTipiBuoni(const std::string& idScuola, const std::string& /*codiceScuola*/) {
    std::vector<std::string> columns = {"IdScuola", "IDTipoBuono", "Descrizione", "Ordine", "Valore",
                                        "Regalo",   "Anni",        "Mesi",        "Giorni"};
    AddNumbered(columns, "TitoloWebLang", 5);
    AddNumbered(columns, "DescrizWebLang", 5);
    SendEachRow(
        *this, "t_TipiBuono", [this] { return db_.DBQuery().ListaTipiBuono(); },
        [&](const Recordset& rs) {
            // Voucher types carry no school code: the shop finds them by the school id.
            std::vector<std::string> values = {SqlNumber(Variant(idScuola)),
                                               SqlNumber(Required(rs["IDTipoBuono"])),
                                               SqlWebText(rs["descrizione"], true, 50),
                                               SqlNumberTrimmed(Required(rs["Ordine"])),
                                               SqlAmount(Required(rs["Valore"])),
                                               SqlFlagUnquoted(rs["Regalo"]),
                                               SqlNumberTrimmed(Required(rs["Anni"])),
                                               SqlNumberTrimmed(Required(rs["mesi"])),
                                               SqlNumberTrimmed(Required(rs["giorni"]))};
            AddNumberedValues(values, rs, "TitoloWebLang", 5, TitleText(60));
            AddNumberedValues(values, rs, "DescrizWebLang", 5, DescriptionText);
            return MakeRow("INSERT INTO t_TipiBuono", columns, values);
        });
}

}  // namespace tw
