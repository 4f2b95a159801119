// Course writes of the web publisher: the course row (inserted once, then updated in place),
// its sessions with their 120 price columns, its days with a ready-made print line, the
// package prices of pay-per-use courses and the levels hidden per course.
//
// Every writing operation here ignores errors: a statement that cannot be built or sent is
// skipped and a loop goes on with its next row. The two clearing operations let errors reach
// the caller.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/Error.h"
#include "platform/Format.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBQuery.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"
#include "web/StatementBuild.h"
#include "web/StatementText.h"
#include "web/WebObjects.h"

namespace tw {
namespace {

constexpr int kPriceDays = 40;

// Calls `fn` on each row from the first; an empty recordset calls it never.
void ForEachRow(Recordset& rs, const std::function<void()>& fn) {
    if (rs.RecordCount() == 0) return;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) fn();
}

int32_t Number(const Recordset& rs, const char* field) { return NonNull(rs[field], "N").toLong(); }

// The values that the course insert and the course update share, read from ItemCorso's row.
struct CourseValues {
    explicit CourseValues(const Recordset& c, int16_t ordine) : ordine(ordine) {
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            titolo[i] = SqlWebText(c["TitoloWebLang" + n], true, 60);
            sottoTitolo[i] = SqlWebText(c["SottoTitoloWebLang" + n], true, 60);
            descrizione[i] = SqlWebText(c["DescrizWebLang" + n], false, 0);
            idAgenziaWeb[i] = Number(c, ("IDAgenziaWEB" + n).c_str());
        }
        picture = SqlFileName(c["PictureWEB1"]);
        logo1 = SqlFileName(c["LogoWeb1"]);
        logo2 = SqlFileName(c["LogoWeb2"]);
        link1 = SqlText(c["Link1"]);
        link2 = SqlText(c["Link2"]);

        const int32_t giorniSessione = Number(c, "GiorniSessione");
        giorniCorso = giorniSessione == 0 ? Number(c, "NrGiorni") : std::min(giorniSessione, 20);
        minAnni = Number(c, "minAnni");
        if (minAnni < 1) minAnni = 3;
        maxAnni = Number(c, "MaxAnni");
        if (maxAnni < 1 || maxAnni > 99) maxAnni = 99;

        giorniMin = Number(c, "GiorniMin");
        tipoVendita = Number(c, "TipoVenditaWEB");
        tipoSelezione = Number(c, "TipoSelezioneGiornateWEB");
        idTipologia = Number(c, "IDTipologiaCorsoWEB");
        listinoInternet = SqlFlag(c["ListinoInternet"]);
        soloDalPrimoGiorno = SqlFlag(c["SoloDalPrimoGiornoWEB"]);
        consentiLista = SqlFlag(c["ConsentiListaAllieviWEB"]);
        soloAgenzie = SqlFlag(c["SoloAgenzieWEB"]);
    }

    // Texts and flags, already quoted.
    std::string titolo[5], sottoTitolo[5], descrizione[5];
    std::string picture, logo1, logo2, link1, link2;
    std::string listinoInternet, soloDalPrimoGiorno, consentiLista, soloAgenzie;
    // Numbers: unquoted in the insert, quoted in the update.
    int32_t giorniCorso, giorniMin, minAnni, maxAnni, tipoVendita, tipoSelezione, idTipologia;
    int32_t idAgenziaWeb[5];
    int16_t ordine;
};

// The columns of a session row up to Ritrovo, shared by both session inserts.
std::vector<std::string> SessionColumns() {
    std::vector<std::string> columns = {"IDCorso", "DataDal", "DataAl"};
    for (const char* suffix : {"ggListino", "gg", "ggPag"})
        for (int n = 1; n <= kPriceDays; ++n) columns.push_back("Prz" + std::to_string(n) + suffix);
    columns.push_back("Ritrovo");
    return columns;
}

const char* kSessionTable = "INSERT INTO t_DisponibilitaCorso  ";

// The print line of a course day: date, start and end of the lesson time. The end drops the
// short part of every lesson hour (a lesson hour of `Minuti` minutes), and both ends move by
// the course's split settings.
std::string PrintLine(CDBCorsi& corsi, const Variant& idRigaCorso) {
    Recordset riga = corsi.ItemRiga(NonNull(idRigaCorso, "N").toLong());
    if (riga.RecordCount() == 0) return "";
    riga.MoveFirst();
    const double inizio = NonNull(riga["SplitInizio"], "N").toDouble();
    const double fine = NonNull(riga["SplitFine"], "N").toDouble();
    const double minuti = NonNull(riga["Minuti"], "N").toDouble();
    const double dalle = riga["Dalle"].toDate();
    const double alle = riga["Alle"].toDate();

    // The length is taken to the minute, as a time of day.
    const std::string durata = FormatPattern(Variant::Date(alle - dalle), "hh:mm");
    double ore = Variant(durata).toDate() * 24;
    const double scarto = std::fabs(minuti - 60) / 60;
    if (ore < 1) ore -= scarto;
    else ore -= std::floor(ore) * scarto;
    const double termine = dalle + ore / 24;

    const Variant data = riga["Data"];
    const Variant partenza = Variant::Date(dalle + inizio / 1440);
    if (NonNull(riga["GiornataIntera"], "N").toDouble() == 0)
        return SpecSQL("%D(dd-mm-yyyy)  %D(hh:mm) -%D(hh:mm)", {data, partenza, Variant::Date(termine + fine / 1440)});
    return SpecSQL("%D(dd-mm-yyyy)  %D(hh:mm) -All Day", {data, partenza});
}

}  // namespace

std::optional<CloudRow> CDBQueryAzure::NewCourseRow(const std::string& idScuola, int32_t idCorso,
                                                   const std::string& codiceScuola, int16_t ordine) {
    Recordset corso = db_.DBQuery().ItemCorso(idCorso);
    if (corso.RecordCount() < 1) return std::nullopt;
    corso.MoveFirst();
    const CourseValues v(corso, ordine);

    std::vector<std::string> columns = {"IdScuola", "CodiceScuola", "Idcorso"};
    std::vector<std::string> values = {idScuola, SqlText(codiceScuola), SqlNumber(idCorso)};
    for (const char* name : {"TitoloWebLang", "SottoTitoloWebLang", "DescrizWebLang"})
        for (int i = 1; i <= 5; ++i) columns.push_back(name + std::to_string(i));
    for (const auto& t : v.titolo) values.push_back(t);
    for (const auto& t : v.sottoTitolo) values.push_back(t);
    for (const auto& t : v.descrizione) values.push_back(t);
    for (const char* name : {"PictureWeb", "LogoWeb1", "LogoWeb2", "Link1", "Link2", "GiorniCorso", "GiorniMinCorso",
                             "MinAnni", "MaxAnni", "Ordine", "TipovenditaWEB", "ListinoInternet", "SoloDalPrimoGiorno",
                             "ConsentiListaAllieviWEB", "TipoSelezioneGiornate", "IDTipologiaCorsoWEB"})
        columns.push_back(name);
    for (const std::string* t : {&v.picture, &v.logo1, &v.logo2, &v.link1, &v.link2}) values.push_back(*t);
    for (int32_t n : {v.giorniCorso, v.giorniMin, v.minAnni, v.maxAnni, int32_t{v.ordine}, v.tipoVendita})
        values.push_back(SqlNumber(n));
    for (const std::string* t : {&v.listinoInternet, &v.soloDalPrimoGiorno, &v.consentiLista}) values.push_back(*t);
    values.push_back(SqlNumber(v.tipoSelezione));
    values.push_back(SqlNumber(v.idTipologia));
    for (int i = 1; i <= 5; ++i) columns.push_back("IDAgenziaWEB" + std::to_string(i));
    for (int32_t id : v.idAgenziaWeb) values.push_back(SqlNumber(id));
    columns.push_back("SoloAgenzieWeb");
    values.push_back(v.soloAgenzie);
    return MakeRow("INSERT INTO t_corsi  ", columns, values);
}

int32_t CDBQueryAzure::InserisciCorso(const std::string& idScuola, int32_t idCorso, const std::string& codiceScuola,
                                      int16_t ordine) {
    try {
        std::optional<CloudRow> row = NewCourseRow(idScuola, idCorso, codiceScuola, ordine);
        if (!row) return 0;
        // Sent at once with the read of its id: its sessions need the id the cloud gives it.
        Recordset nuovo = Web().ExecuteNow(row->Sql(), std::string("SELECT * FROM t_Corsi") + " WHERE t_corsi.Idscuola = " +
                                                     idScuola + " AND t_corsi.Idcorso = " + SqlNumber(idCorso));
        if (nuovo.RecordCount() == 0) return 0;
        nuovo.MoveFirst();
        const int32_t id = NonNull(nuovo["ID"], "N").toLong();
        if (courseIds_ && courseIdsSchool_ == idScuola) courseIds_->ids.emplace(idCorso, id);
        return id;
    } catch (const Error&) {
        return 0;  // any failed step: the caller sends no sessions or days for the course
    }
}

std::map<int32_t, int32_t> CDBQueryAzure::InserisciCorsi(const std::string& idScuola, const std::string& codiceScuola,
                                                         const std::vector<std::pair<int32_t, int16_t>>& corsi) {
    std::map<int32_t, int32_t> ids;
    if (!web_ || !web_->InCycle()) {
        for (const auto& [idCorso, ordine] : corsi) ids[idCorso] = InserisciCorso(idScuola, idCorso, codiceScuola, ordine);
        return ids;
    }
    // Within a cycle the rows are held and travel together; the one read of the school's
    // courses that follows sends them and answers every id. A row the cloud refuses is
    // reported by the writer and has no id.
    for (const auto& [idCorso, ordine] : corsi) {
        std::optional<CloudRow> row;
        try {
            row = NewCourseRow(idScuola, idCorso, codiceScuola, ordine);
        } catch (const Error&) {
            // the course cannot be read locally: it gets no row, as alone
        }
        if (row) Web().Insert(std::move(*row));
    }
    if (corsi.empty()) return ids;
    try {
        ReadCourseIds(idScuola, true);
    } catch (const Error&) {
        courseIds_.reset();  // CorsoEsiste reads them again, or answers 0
    }
    for (const auto& [idCorso, ordine] : corsi) ids[idCorso] = CorsoEsiste(idScuola, idCorso);
    return ids;
}

bool CDBQueryAzure::AggiornaCorso(const std::string& idScuola, int32_t idCorso, int32_t idCorsoWeb, int16_t ordine) {
    try {
        Recordset corso = db_.DBQuery().ItemCorso(idCorso);
        if (corso.RecordCount() < 1) return false;
        corso.MoveFirst();
        const CourseValues v(corso, ordine);

        std::string sql = "UPDATE t_corsi SET ";
        for (int i = 0; i < 5; ++i) sql += "TitoloWebLang" + std::to_string(i + 1) + " =" + v.titolo[i] + ",";
        for (int i = 0; i < 5; ++i) sql += "SottoTitoloWebLang" + std::to_string(i + 1) + " =" + v.sottoTitolo[i] + ",";
        for (int i = 0; i < 5; ++i) sql += "DescrizWebLang" + std::to_string(i + 1) + "=" + v.descrizione[i] + ",";
        sql += "PictureWeb=" + v.picture + "," + "LogoWeb1=" + v.logo1 + "," + "LogoWeb2=" + v.logo2 + "," +
               "Link1=" + v.link1 + "," + "Link2=" + v.link2 + ",";
        sql += "GiorniCorso=" + SqlQuotedNumber(v.giorniCorso) + "," + "Ordine=" + SqlQuotedNumber(v.ordine) + "," +
               "MinAnni=" + SqlQuotedNumber(v.minAnni) + "," + "MaxAnni=" + SqlQuotedNumber(v.maxAnni) + "," +
               "GiorniMinCorso=" + SqlQuotedNumber(v.giorniMin) + "," + "TipovenditaWEB=" +
               SqlQuotedNumber(v.tipoVendita) + ",";
        sql += "ListinoInternet=" + v.listinoInternet + "," + "SoloDalPrimoGiorno = " + v.soloDalPrimoGiorno + "," +
               "ConsentiListaAllieviWEB = " + v.consentiLista + ",";
        sql += "IDTipologiaCorsoWEB=" + SqlQuotedNumber(v.idTipologia) + "," + "TipoSelezioneGiornate =" +
               SqlQuotedNumber(v.tipoSelezione) + "," + "SoloAgenzieWEB=" + v.soloAgenzie + ",";
        for (int i = 0; i < 5; ++i)
            sql += "IDAgenziaWEB" + std::to_string(i + 1) + "=" + SqlQuotedNumber(v.idAgenziaWeb[i]) + (i < 4 ? "," : "");
        sql += " WHERE IdScuola = " + idScuola + " AND Id = " + SqlNumber(idCorsoWeb);
        const Row* current = nullptr;
        if (courseIds_ && courseIdsSchool_ == idScuola && courseIds_->layout)
            if (auto found = courseIds_->rows.find(idCorsoWeb); found != courseIds_->rows.end()) current = &found->second;
        Web().Update(sql, current ? courseIds_->layout.get() : nullptr, current);
        return true;
    } catch (const Error&) {
        return false;
    }
}

void CDBQueryAzure::InserisciSessioneCorso(const std::string& idScuola, int32_t idCorsoWeb, Recordset& sessioni) {
    std::vector<std::string> columns = SessionColumns();
    for (const char* c : {"CoordinateRitrovo", "IDScuola", "IDAgenzia"}) columns.push_back(c);
    try {
        // The fields' places, found once: a school's sessions run to tens of thousands of rows
        // of some 130 values each.
        const auto place = [&](const std::string& name) { return sessioni.FieldIndex(name); };
        const size_t dataDal = place("DataDal"), dataAl = place("DataAl");
        std::vector<size_t> prices;
        for (const char* group : {"Lis", "Prz"})
            for (int n = 1; n <= kPriceDays; ++n) prices.push_back(place(group + std::to_string(n) + "gg"));
        for (int n = 1; n <= kPriceDays; ++n) prices.push_back(place("Prz" + std::to_string(n) + "ggPag"));
        const size_t ritrovo = place("ritrovo"), maps = place("Maps"), idAgenzia = place("idAgenzia");
        ForEachRow(sessioni, [&] {
            try {
                std::vector<std::string> values = {SqlNumber(idCorsoWeb), SqlDate(sessioni.FieldAt(dataDal)),
                                                   SqlDate(sessioni.FieldAt(dataAl))};
                values.reserve(columns.size());
                for (size_t price : prices) values.push_back(SqlAmount(sessioni.FieldAt(price)));
                values.push_back(SqlDoubleQuotes(sessioni.FieldAt(ritrovo)));
                values.push_back(SqlDoubleQuotes(sessioni.FieldAt(maps)));
                values.push_back(idScuola);
                values.push_back(SqlNumber(sessioni.FieldAt(idAgenzia)));
                Web().Insert(MakeRow(kSessionTable, columns, values));
            } catch (const Error&) {
                // this session is skipped; the others still go
            }
        });
    } catch (const Error&) {
        // no usable session list: nothing is written
    }
}

void CDBQueryAzure::InserisciSessioneCorsoAconsumo(int32_t idScuola, int32_t idCorsoWeb, double dal, double al) {
    std::vector<std::string> columns = SessionColumns();
    for (const char* c : {"IDScuola", "IDAgenzia"}) columns.push_back(c);
    std::vector<std::string> values = {SqlNumber(idCorsoWeb), SqlDate(Variant::Date(dal)), SqlDate(Variant::Date(al))};
    // A pay-per-use course is priced by its package list; the session only opens the dates.
    for (int n = 0; n < 3 * kPriceDays; ++n) values.push_back("10");
    for (const std::string& v : {std::string("' '"), SqlNumber(idScuola), std::string("0")}) values.push_back(v);
    try {
        Web().Insert(MakeRow(kSessionTable, columns, values));
    } catch (const Error&) {
        // not reported
    }
}

void CDBQueryAzure::InserisciRigheCorso(const std::string& idScuola, int32_t idCorsoWeb, Recordset& righe) {
    const std::vector<std::string> columns = {"IDCorso", "Data", "Dalle", "Alle", "RigaStampa", "IDScuola"};
    try {
        ForEachRow(righe, [&] {
            try {
                const std::string riga = PrintLine(db_.DBCorsi(), righe["IdRigaCorso"]);
                Web().Insert(MakeRow("INSERT INTO t_RigheCorso  ", columns,
                                     {SqlNumber(idCorsoWeb), SqlDate(righe["Data"]), SqlDottedTime(righe["dalle"]),
                                      SqlDottedTime(righe["alle"]), SqlText(riga), idScuola}));
            } catch (const Error&) {
                // this day is skipped; the others still go
            }
        });
    } catch (const Error&) {
        // no usable day list: nothing is written
    }
}

void CDBQueryAzure::InserisciListinoCorsiConsumo(int32_t idScuola, int32_t idCorso, int16_t numGiorni,
                                                 double prezzoListino, double prezzo, double prezzoPag,
                                                 int32_t idAgenzia) {
    try {
        Web().Insert(MakeRow("INSERT INTO t_ListinoCorsiPacchetto",
                             {"IDScuola", "IDCorso", "IDAgenzia", "NumGiorni", "PrezzoListino", "Prezzo", "PrezzoPag"},
                             {SqlNumber(idScuola), SqlNumber(idCorso), SqlNumber(idAgenzia), SqlNumberTrimmed(numGiorni),
                              SqlAmount(prezzoListino), SqlAmount(prezzo), SqlAmount(prezzoPag)}));
    } catch (const Error&) {
        // a price that cannot be written is skipped
    }
}

CommandResult CDBQueryAzure::EliminaListinoCorsiConsumo(int32_t idScuola, int32_t idCorso) {
    std::string where = "t_ListinoCorsiPacchetto.IDscuola = " + SqlNumber(idScuola);
    // Package prices carry the local course id (that is what InserisciListinoCorsiConsumo is
    // handed), so a one-course run clears by that id and not by the course's cloud id.
    if (idCorso > 0) where += " AND t_ListinoCorsiPacchetto.IDCorso = " + SqlNumber(idCorso);
    return Web().Replace(RowScope{"t_ListinoCorsiPacchetto ", where});
}

CommandResult CDBQueryAzure::EliminaLivelliNascosti(int32_t idScuola) {
    return Web().Replace(RowScope{"t_LivelliNascosti", "t_LivelliNascosti.IDScuola = " + SqlNumber(idScuola)});
}

void CDBQueryAzure::InserisciLivelliNascosti(const std::string& /*codiceScuola*/, const std::string& idScuola) {
    try {
        Recordset livelli = db_.DBQuery().ListaLivelliNascosti();
        ForEachRow(livelli, [&] {
            try {
                // A row without its course or level cannot be written (a null has no number).
                if (livelli["IdCorso"].isNull() || livelli["IDLivelloISO"].isNull()) {
                    Web().NoteRefused("t_LivelliNascosti", RowKey(livelli), "corso o livello mancante");
                    return;
                }
                Web().Insert(MakeRow("INSERT INTO t_LivelliNascosti", {"IDScuola", "IDCorso", "IDLivelloISO"},
                                     {idScuola, SqlNumberTrimmed(livelli["IdCorso"]),
                                      SqlNumberTrimmed(livelli["IDLivelloISO"])}));
            } catch (const Error&) {
                // this level is skipped; the others still go
            }
        });
    } catch (const Error&) {
        // no usable level list: nothing is written
    }
}

}  // namespace tw
