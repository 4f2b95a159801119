// The school's reference data on the web: skill levels, shop languages, specialities,
// instructors, web course types, web users, agencies and agency users. Each operation writes
// one INSERT per local row, after the cycle has cleared the school's rows of that table.
//
// Every operation but InserisciLivelli ignores errors: a row whose values cannot be read or
// whose statement the cloud database refuses is skipped and the next row follows; a local
// list that cannot be read publishes nothing. InserisciLivelli lets every error reach the
// caller (the levels already inserted stay).
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBQuery.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"
#include "web/StatementBuild.h"
#include "web/StatementText.h"
#include "web/WebObjects.h"

namespace tw {
namespace {

// Shared formatter for the description and title columns of this file: it is passed to
// AddNumberedValues as the converter for each numbered column, and it is also called directly for
// single columns.
std::string BrWebText(const Variant& v) { return SqlWebText(v, false, 0); }

}  // namespace

// Unlike the other operations here, nothing is caught. A failing list read or a refused INSERT
// ends the call at that row, and the rows sent before it stay in the cloud table.
void CDBQueryAzure::InserisciLivelli(const std::string& idScuola, const std::string& codiceScuola) {
    std::vector<std::string> columns = {"IdScuola", "CodiceScuola", "IDLivelloISO", "Descrizione", "Ordine", "Simbolo"};
    // Columns and values must be appended in the same order. The five TitoloWebLang and
    // DescrizWebLang names here line up with the AddNumberedValues calls inside the loop, giving
    // 16 of each.
    AddNumbered(columns, "TitoloWebLang", 5);
    AddNumbered(columns, "DescrizWebLang", 5);
    // The school id is converted once, outside the loop, and the same text is reused in every row.
    const std::string school = SqlNumber(Variant(idScuola));

    Recordset rs = db_.DBQuery().Livelli();
    // A school without levels is a valid state: nothing to insert, and nothing to stop the run for.
    if (rs.RecordCount() == 0) return;
    // Rows are sent one at a time in recordset order, so an error at row k leaves rows 1 to k-1
    // inserted.
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> values = {school,
                                           SqlText(codiceScuola),
                                           SqlNumber(rs["IDLivelloISO"]),
                                           BrWebText(rs["descrizione"]),
                                           SqlNumber(rs["Ordine"]),
                                           SqlNumber(rs["simbolo"])};
        AddNumberedValues(values, rs, "TitoloWebLang", 5, BrWebText);
        AddNumberedValues(values, rs, "DescrizWebLang", 5, BrWebText);
        Web().Insert(MakeRow("INSERT INTO t_Livelli ", columns, values));
    }
}

// Publishes up to ten language slots, taken only from the first row of ListaLingue; slot n of that
// row becomes one t_lingue row.
void CDBQueryAzure::InserisciLingue(const std::string& codiceScuola) {
    constexpr int kSlots = 10;
    std::array<std::string, kSlots> codes;
    std::array<Variant, kSlots> customerOnly;
    // The flag defaults to 0 so that a slot whose flag column was never read still has a value.
    // This matters for slot 1 when it is forced to IT below after its read failed.
    customerOnly.fill(Variant(int16_t{0}));
    bool anySet = false;
    try {
        Recordset rs = db_.DBQuery().ListaLingue();
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            // Slot n reads columns Lingua<n> and SoloLinguaCliente<n>. The flag is stored even for
            // a language of 0, but such a slot keeps an empty code and is skipped when sending.
            for (int n = 1; n <= kSlots; ++n) {
                try {
                    int16_t lingua = NonNull(rs["Lingua" + std::to_string(n)], "N").toInt();
                    customerOnly[n - 1] = rs["SoloLinguaCliente" + std::to_string(n)];
                    if (lingua > 0) {
                        // LinguaParlataSigla maps 3 to "EN". Any number above 25 also yields "IT",
                        // so two slots can both publish IT.
                        codes[n - 1] = LinguaParlataSigla(lingua);
                        anySet = true;
                    }
                } catch (const Error&) {
                    // a slot that cannot be read stays empty
                }
            }
        }
    } catch (const Error&) {
        // no local row to read: the shop gets its default language below
    }
    // The default applies only when no slot produced a code, whether the list was empty,
    // unreadable or every slot held 0 or failed.
    if (!anySet) codes[0] = "IT";

    const std::vector<std::string> columns = {"CodiceScuola", "IDTarvelo", "CodiceISO", "SoloLinguaCliente"};
    for (int n = 1; n <= kSlots; ++n) {
        // Empty codes mark unused or unreadable slots; the remaining slots keep their own numbers,
        // so the published slots need not be contiguous.
        if (codes[n - 1].empty()) continue;
        try {
            // IDTarvelo is the slot, not the language number.
            Web().Insert(MakeRow("INSERT INTO t_lingue ", columns,
                                            {SqlText(codiceScuola), SqlNumber(Variant(int16_t(n))),
                                             SqlText(codes[n - 1]), SqlFlag(customerOnly[n - 1])}));
        } catch (const Error&) {
            // this language is not published; the next one follows
        }
    }
}

void CDBQueryAzure::InserisciSpecialita(const std::string& idScuola, const std::string& codiceScuola) {
    std::vector<std::string> columns = {"IdScuola", "CodiceScuola", "IdSpecialita", "DescrSpecialita"};
    AddNumbered(columns, "TitoloWebLang", 5);
    // 13 columns in all: 4 fixed, 5 numbered titles, then these 4, matching the push_back order
    // below.
    for (const char* c : {"Ordine", "Simbolo", "Maggiorazione", "EscludiPersoneAggiunte"}) columns.push_back(c);

    SendEachRow(
        *this, "t_Specialita", [this] { return db_.DBQuery().ListaSpecialita(); },
        [&](const Recordset& rs) {
            // The shop numbers specialities from 1: the cloud id is the local id plus 1.
            int32_t id = NonNull(rs["IDZpecialita"], "N").toLong() + 1;
            std::vector<std::string> values = {SqlNumber(Variant(idScuola)), SqlText(codiceScuola),
                                               SqlNumber(Variant(id)), BrWebText(rs["DescrSpecialita"])};
            AddNumberedValues(values, rs, "TitoloWebLang", 5, BrWebText);
            values.push_back(SqlNumber(rs["Ordine"]));
            values.push_back(SqlNumber(rs["simbolo"]));
            values.push_back(SqlAmount(rs["maggiorazione"]));
            values.push_back(SqlFlagUnquoted(rs["EscludiPersoneAggiunte"]));
            // Two blanks after the table name, as the shop's statements have always had them.
            return MakeRow("INSERT INTO t_Specialita  ", columns, values);
        });
}

// 32 columns: 12 fixed, then 5 each of speciality ids, language ids, speciality descriptions and
// language descriptions, in that order.
void CDBQueryAzure::InserisciMaestri(const std::string& idScuola, const std::string& codiceScuola) {
    std::vector<std::string> columns = {"IdScuola", "CodiceScuola", "IdMaestro", "TitoloWEB", "DescrizWEB",
                                        "PictureWEB", "Site", "Email", "Mobile", "Telefono", "Sesso", "Visibile"};
    AddNumbered(columns, "IdSpecialita", 5);
    AddNumbered(columns, "IdLingua", 5);
    AddNumbered(columns, "DescrSpecialita", 5);
    AddNumbered(columns, "Lingua", 5);

    SendEachRow(
        *this, "t_Maestri", [this] { return db_.DBQuery().ListaMaestriInWeb(); },
        [&](const Recordset& rs) {
            // Sesso is read as a number: exactly 0 gives 'M', and any other value, including a
            // fallback from NonNull, gives 'F'.
            std::vector<std::string> values = {SqlNumber(Variant(idScuola)),
                                               SqlText(codiceScuola),
                                               SqlNumber(rs["IDMaestro"]),
                                               SqlWebText(rs["NominativoWEB"], true, 0),
                                               SqlWebText(rs["NoteWEB"], true, 0),
                                               SqlFileName(rs["PictureWeb"]),
                                               SqlText(rs["Site"]),
                                               SqlText(rs["eMail"]),
                                               SqlText(rs["Cellulare"]),
                                               SqlText(rs["TelefonoAlternativo"]),
                                               NonNull(rs["Sesso"], "N").toDouble() == 0 ? "'M'" : "'F'",
                                               SqlFlag(rs["DispWEB"])};
            // Both arrays start at 0, and the loop fills all five entries. Note the differing
            // column spellings: Idspecialita<n> and Idlingua_<n>.
            std::array<int32_t, 5> specialities{};
            std::array<int32_t, 5> languages{};
            for (int n = 1; n <= 5; ++n) {
                specialities[n - 1] = NonNull(rs["Idspecialita" + std::to_string(n)], "N").toLong();
                languages[n - 1] = NonNull(rs["Idlingua_" + std::to_string(n)], "N").toLong();
            }
            // A local speciality 2 is sent as 3, matching the id InserisciSpecialita gave it.
            for (int32_t s : specialities) values.push_back(SqlNumber(Variant(s + 1)));  // the shop's numbering
            for (int32_t l : languages) values.push_back(SqlNumber(Variant(l)));
            // The descriptions follow the local ids, not the shifted ones.
            for (int32_t s : specialities) values.push_back(SqlText(s == 0 ? std::string() : db_.DBQuery().DescrSpecialita(s)));
            // DescrLingua is called for every slot, including a language id of 0.
            for (int32_t l : languages) values.push_back(SqlText(CDBQuery::DescrLingua(l)));
            return MakeRow("INSERT INTO t_Maestri  ", columns, values);
        });
}

// Here idScuola arrives as a number, and ciclo selects which course types ListaTipologieCorsiWEB
// returns.
void CDBQueryAzure::InserisciTipologieCorsiWEB(const std::string& codiceScuola, int32_t idScuola, int16_t ciclo) {
    std::vector<std::string> columns = {"CodiceScuola", "IDScuola", "IDTipologiaCorsoWEB"};
    AddNumbered(columns, "TitoloWebLang", 5);
    AddNumbered(columns, "SottoTitoloWebLang", 5);
    for (const char* c : {"PictureWEB1", "Hide", "Codifica"}) columns.push_back(c);

    SendEachRow(
        *this, "t_TipologieCorsiWEB", [this, ciclo] { return db_.DBQuery().ListaTipologieCorsiWEB(ciclo); },
        [&](const Recordset& rs) {
            std::vector<std::string> values = {SqlText(codiceScuola), SqlNumber(Variant(idScuola)),
                                               SqlNumber(rs["IDTipologiaCorsoWEB"])};
            // Titles and subtitles of course types go through SqlDoubleQuotes rather than the
            // web-text formatter used elsewhere in this file.
            AddNumberedValues(values, rs, "TitoloWebLang", 5, SqlDoubleQuotes);
            AddNumberedValues(values, rs, "SottoTitoloWebLang", 5, SqlDoubleQuotes);
            values.push_back(SqlFileName(rs["PictureWEB1"]));
            values.push_back(SqlFlag(rs["Hide"]));
            values.push_back(SqlNumber(rs["codifica"]));
            return MakeRow("INSERT INTO t_TipologieCorsiWEB ", columns, values);
        });
}

void CDBQueryAzure::InserisciUtentiWEB(const std::string& codiceScuola, int32_t idScuola) {
    // Four columns, so one INSERT per web user carrying the school code, the school id, the name
    // and the password.
    const std::vector<std::string> columns = {"CodiceScuola", "IDScuola", "NomeUtente", "Password"};
    SendEachRow(
        *this, "t_UtentiWEB", [this] { return db_.DBQuery().ListaUtentiWEB(); },
        [&](const Recordset& rs) {
            return MakeRow("INSERT INTO t_UtentiWEB ", columns,
                              {SqlText(codiceScuola), SqlNumber(Variant(idScuola)), SqlText(rs["NomeUtente"]),
                               SqlText(rs["Password"])});
        });
}

void CDBQueryAzure::InserisciAgenzie(const std::string& codiceScuola, int32_t idScuola) {
    // Seven columns; the discount is formatted by SqlAmount while the ids go through SqlNumber.
    const std::vector<std::string> columns = {"CodiceScuola", "IDScuola",  "IDAgenzia",  "CodiceAgenzia",
                                              "Hotel",        "Sconto",    "Descrizione"};
    SendEachRow(
        *this, "t_Agenzie", [this] { return db_.DBQuery().ListaAgenzie(); },
        [&](const Recordset& rs) {
            return MakeRow("INSERT INTO t_Agenzie ", columns,
                              {SqlText(codiceScuola), SqlNumber(Variant(idScuola)), SqlNumber(rs["idAgenzia"]),
                               SqlText(rs["CodiceAgenzia"]), SqlText(rs["Hotel"]), SqlAmount(rs["sconto"]),
                               SqlText(rs["descrizione"])});
        });
}

// The list comes from DBAgenzie, not DBQuery, and both school id and agency id are written with
// SqlNumberTrimmed.
void CDBQueryAzure::InserisciAgenzieMaestro(const std::string& codiceScuola, int32_t idScuola) {
    const std::vector<std::string> columns = {"CodiceScuola", "IdScuola", "UserId", "CodiceAgente", "eMail", "IdAgenzia"};
    SendEachRow(
        *this, "t_Agenti", [this] { return db_.DBAgenzie().ListaAgenzieMaestro(); },
        [&](const Recordset& rs) {
            int32_t agency = NonNull(rs["idAgenzia"], "N").toLong();
            // Zero and negative ids both collapse to the mark: an agency of 0 or -5 is sent as
            // -99.
            if (agency <= 0) agency = -99;  // the shop's mark for a user without agency
            // CodiceAgente receives the user's password: the shop signs agents in with it.
            return MakeRow("INSERT INTO t_Agenti ", columns,
                              {SqlText(codiceScuola), SqlNumberTrimmed(Variant(idScuola)), SqlText(rs["UserId"]),
                               SqlText(rs["Password"]), SqlText(rs["eMail"]), SqlNumberTrimmed(Variant(agency))});
        });
}

// Language numbers are 1-based indices into the table: 1 gives "IT" and 2 gives "DE".
std::string CDBQueryAzure::LinguaParlataSigla(int32_t lingua) {
    static constexpr std::array<const char*, 25> kCodes = {"IT", "DE", "EN", "FR", "ES", "PL", "RU", "NL", "CN",
                                                           "CZ", "HR", "PO", "BR", "AR", "GR", "DK", "HU", "SK",
                                                           "SE", "NO", "FL", "JP", "SL", "UA", "TR"};
    // Out-of-range numbers, such as 0, negatives or 26, fall back to "IT". The cast keeps the
    // comparison between signed values.
    if (lingua < 1 || lingua > static_cast<int32_t>(kCodes.size())) return "IT";
    return kCodes[lingua - 1];
}

}  // namespace tw
