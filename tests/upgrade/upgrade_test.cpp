// controlloArchivi on real SQLite files, through each local backend (the file, and the file
// through the SQLite3 ODBC driver): an old office database gets every change, an upgraded or
// current one gets nothing but the marker, and a failing change does not keep the later ones
// out. What ran is read from SQLite's own statement trace (the driver's TraceFile through
// ODBC); what it did is read from the schema itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "localdb/CTarveloDS.h"
#include "localdb/SchemaUpgrade.h"
#include "localdb/SqliteLocalConnection.h"
#include "platform/Date.h"
#include "platform/JetSql.h"
#include "platform/SqliteConnection.h"
#include "platform/Text.h"
#include "platform/View.h"
#include "publication/CTarveloDB.h"
#include "publication/RunContext.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// A column as PRAGMA table_info reports it: name and declared type (upper case).
using Column = std::pair<std::string, std::string>;
using Columns = std::vector<Column>;

// Columns `prefix`n of one type for n = from to to.
Columns Numbered(const std::string& prefix, int from, int to, const std::string& type,
                 const std::string& suffix = "") {
    // Builds names as prefix, then the number, then the suffix. For example, Numbered("Lingua", 6,
    // 10, "INTEGER") gives Lingua6 to Lingua10 in that order. When from is greater than to, the
    // list is empty.
    Columns out;
    for (int n = from; n <= to; ++n) out.push_back({prefix + std::to_string(n) + suffix, type});
    return out;
}

// `a` is taken by value, so the left operand is a copy that is extended and returned. Chains like
// x + y + z therefore build a new list in left-to-right order and leave the named lists unchanged.
Columns operator+(Columns a, const Columns& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A local database in a temporary program folder, built from scripts of the source tree and
// opened through the facade the way the program opens it.
class LocalDatabase {
public:
    // The database file and the ini naming it are both written before Initializa is called. The
    // members are built in their declaration order, so dir_ already exists when this body runs.
    LocalDatabase(std::initializer_list<std::string> scripts, test::LocalBackend backend) : backend_(backend) {
        test::CreateDatabase(dir_ / "local.db", scripts);
        // LocalNome builds the Nome value for the chosen backend. For ODBC, TraceFile is appended
        // so that the driver writes each statement it runs into trace.sql, which UpgradeTraced
        // then reads.
        std::string nome = test::LocalNome(backend, dir_.path(), "local.db");
        if (backend == test::LocalBackend::Odbc) nome += ";TraceFile=" + (dir_ / "trace.sql").string();
        test::WriteFile(dir_ / CTarveloDS::kIniFile, "[DataBase]\r\nNome=" + nome + "\r\n");
        // Message boxes are turned off before the database is opened.
        context_.flags.MostraMessaggi = false;
        // A database that fails to open makes the constructor throw, so a test fails at once
        // instead of running its checks against a closed database.
        if (!db_.Initializa()) throw std::runtime_error("the local database did not open");
    }

    CTarveloDB& db() { return db_; }

    // Opens the file with a separate SQLite connection, not through db_, so the columns are read
    // the same way on both backends. Declared types are upper-cased so that expectations can be
    // written in one case.
    Columns ColumnsOf(const std::string& table) {
        SqliteConnection raw(dir_ / "local.db");
        Recordset rs = raw.QueryNative("PRAGMA table_info(" + table + ")", true);
        Columns out;
        for (; !rs.IsEOF(); rs.MoveNext()) out.push_back({rs["name"].toText(), Upper(rs["type"].toText())});
        return out;
    }

    // Every table, index and their definitions, in a fixed order.
    std::string SchemaDump() {
        // A separate connection, as in ColumnsOf. Sorting by type and then name makes two dumps of
        // an unchanged schema identical text; a row whose sql is null, such as an automatic index,
        // is printed with an empty definition.
        SqliteConnection raw(dir_ / "local.db");
        Recordset rs = raw.QueryNative("SELECT type, name, sql FROM sqlite_master ORDER BY type, name", true);
        std::string out;
        for (; !rs.IsEOF(); rs.MoveNext())
            out += rs["type"].toText() + " " + rs["name"].toText() + ": " +
                   (rs["sql"].isNull() ? std::string() : rs["sql"].toText()) + "\n";
        return out;
    }

    // Runs the upgrade and returns the statements SQLite ran for it, in order. Statements
    // that fail while being prepared (a column that is already there) never run and are
    // not listed; the savepoints around a split statement are left out.
    std::vector<std::string> UpgradeTraced() {
        std::vector<std::string> ran;
        // File backend: dynamic_cast on a reference throws std::bad_cast if the connection is of
        // any other type. It reaches the sqlite3 handle under the facade so SQLite can report each
        // statement directly.
        if (backend_ == test::LocalBackend::File) {
            sqlite3* handle = dynamic_cast<SqliteLocalConnection&>(*db_.DS().Connection()).File().handle();
            // SQLITE_TRACE_STMT calls Record as each statement starts to run. Statements that fail
            // while being prepared never start, which is why they do not appear in the list.
            sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &Record, &ran);
            db_.controlloArchivi();
            // The trace is removed before returning. Otherwise later statements would call Record
            // with a pointer to `ran`, which no longer exists once this function returns.
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
            return ran;
        }
        // The driver's trace: each statement SQLite ran on a line of its own ending in ';',
        // the driver's notes on lines beginning with "--".
        const auto trace = dir_ / "trace.sql";
        // The trace file may already hold statements from opening the database. Only the bytes
        // written after `before` belong to this call of controlloArchivi.
        const size_t before = std::filesystem::exists(trace) ? test::ReadFile(trace).size() : 0;
        db_.controlloArchivi();
        std::istringstream lines(test::ReadFile(trace).substr(before));
        for (std::string line; std::getline(lines, line);) {
            // rfind(x, 0) == 0 is a prefix test. Driver notes, empty lines and lines not ending in
            // ';' are skipped.
            if (line.rfind("--", 0) == 0 || line.empty() || line.back() != ';') continue;
            // The ';' is dropped so the text matches what sqlite3_sql gives on the file backend
            // and what ExpectedRun builds.
            line.pop_back();
            if (!Bracket(line)) ran.push_back(line);
        }
        return ran;
    }

private:
    // Each char is cast to unsigned char before std::toupper, because passing a negative char
    // value is undefined behavior.
    static std::string Upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // The savepoints around a split statement.
    static bool Bracket(const std::string& sql) {
        // Matched as prefixes, so "ROLLBACK TO ..." and "RELEASE ..." are both left out along with
        // the savepoints they close.
        return sql.rfind("SAVEPOINT", 0) == 0 || sql.rfind("RELEASE", 0) == 0 || sql.rfind("ROLLBACK", 0) == 0;
    }

    // A sqlite3_trace_v2 callback: for SQLITE_TRACE_STMT, the third argument is the statement and
    // ctx is the vector that was passed in. sqlite3_sql gives the statement's text as it was
    // prepared.
    static int Record(unsigned, void* ctx, void* stmt, void*) {
        std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (!Bracket(sql)) static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
        return 0;
    }

    // Members are built in declaration order and destroyed in reverse order. context_ needs dir_
    // and view_, and db_ needs context_, so db_ is closed before the temporary folder is removed.
    test::LocalBackend backend_;
    test::TempDir dir_;
    SilentView view_;
    RunContext context_{dir_.path(), view_};
    CTarveloDB db_{context_};
};

// What SQLite runs for the marker and the given statements (1-based numbers to leave out:
// those expected to fail).
std::vector<std::string> ExpectedRun(const std::vector<int>& failing) {
    // The marker's translation comes first, because the upgrade runs it ahead of the numbered
    // statements. One Jet statement may translate into several SQLite statements, and each is kept
    // in order.
    std::vector<std::string> out = TranslateJetToSqlite(kSchemaUpgradeMarker);
    std::vector<std::string> statements = SchemaUpgradeStatements();
    for (size_t i = 0; i < statements.size(); ++i) {
        // i + 1 is the statement's 1-based number. For example, ExpectedRun({32}) leaves out
        // statements[31], the second ADD IDUm on t_ListinoPacchetti.
        if (std::find(failing.begin(), failing.end(), static_cast<int>(i + 1)) != failing.end()) continue;
        for (auto& part : TranslateJetToSqlite(statements[i])) out.push_back(part);
    }
    return out;
}

// The columns each changed table of old_local.sql gains, in the order they are added.
const std::vector<std::pair<std::string, Columns>>& AddedColumns() {
    static const std::vector<std::pair<std::string, Columns>> added = {
        {"VE_FattureTestata", {{"IdRicevuta", "INTEGER"}}},
        {"t_Cartellini",
         {{"CancellazioneAutomatica", "BIT"}, {"OraScadenza", "DATE"}, {"Giroconto", "BIT"}, {"IdRicevuta", "INTEGER"},
          {"ComeCaparra", "BIT"}}},
        {"Master4",
         Columns{{"CancellazioneAutomaticaOpzioni", "BIT"},
                 {"TipoScadenzaOpzione", "INTEGER"},
                 {"GiorniScadenzaOpzione", "INTEGER"},
                 {"OreScadenzaOpzione", "INTEGER"},
                 {"ShopPacchetti", "BIT"},
                 {"RichiediPrivacy2", "BIT"},
                 {"RichiediPrivacy3", "BIT"}} +
             Numbered("TitoloPrivacy2Lang", 1, 5, "TEXT") + Numbered("TestoPrivacy2Lang", 1, 5, "TEXT") +
             Numbered("TitoloPrivacy3Lang", 1, 5, "TEXT") + Numbered("TestoPrivacy3Lang", 1, 5, "TEXT") +
             Columns{{"RichiestaSaldoAutomatica", "BIT"},
                     {"SaldiInCorso", "BIT"},
                     {"DataSaldiInCorso", "DATE"},
                     {"TipoDocumentoIva", "INTEGER"},
                     {"TipoConfigurazioneRT", "INTEGER"},
                     {"ServizioWEBFatture", "BIT"},
                     {"ServizioWEBRT", "BIT"},
                     {"IDCassaWEB", "INTEGER"},
                     {"ServizioWEBCAPARRE", "BIT"},
                     {"ChiediStampafatturaSegreteria", "BIT"},
                     {"emailFatturazioneSegreteria", "BIT"},
                     {"CreaFileXmlSegreteria", "BIT"},
                     {"CreaFileXmlWEB", "BIT"}}},
        {"t_Corsi", {{"ConsentiListaAllieviWEB", "BIT"}}},
        {"t_Storico",
         {{"IDAgenziaHotel", "INTEGER"}, {"Prefisso1", "TEXT"}, {"Prefisso2", "TEXT"}, {"Privacy2", "BIT"}, {"Privacy3", "BIT"}}},
        {"t_Agenzie", {{"eMail", "TEXT"}}},
        {"t_Nazioni", {{"Prefisso", "TEXT"}, {"DescrizionePrefisso", "TEXT"}, {"IDFlag", "INTEGER"}}},
        {"t_TipiCorso", Numbered("ServizioObbligatorio", 1, 10, "BIT")},
        {"t_LingueWeb", Numbered("Lingua", 6, 10, "INTEGER") + Numbered("SoloLinguaCliente", 1, 10, "BIT")},
        {"t_Basket",
         {{"RichiestaSaldoAutomatica", "BIT"}, {"CancellazioneAutomatica", "BIT"}, {"DataScadenza", "DATE"},
          {"OraScadenza", "DATE"}}},
        {"Master2", {{"ObbligatorioCAP", "BIT"}, {"ObbligatorioProv", "BIT"}}},
        {"t_TipoPacchetti", {{"Serie", "TEXT"}, {"IDCassa", "INTEGER"}, {"ContabilitaScuola", "BIT"}, {"IDReparto", "INTEGER"}}},
        {"t_ListinoPacchetti",
         Columns{{"IDPulsantiera", "INTEGER"}, {"PulsantieraBackColor", "INTEGER"}, {"PulsantieraForeColor", "INTEGER"},
                 {"IDUm", "INTEGER"}} +
             Numbered("IDstagionalita", 1, 10, "INTEGER") + Numbered("PrezzoStag", 1, 10, "DOUBLE")},
        {"t_Pacchetti_cartellini",
         {{"PrezzoUnitario", "DOUBLE"}, {"Qta", "INTEGER"}, {"Sconto", "DOUBLE"}, {"Idricevuta", "INTEGER"}}},
        {"CO_RegistriVendite", {{"Estero", "BIT"}}},
    };
    return added;
}

// Matched without regard to case by Without, since statements 14 and 15 name the table as
// t_cartellini.
const std::vector<std::string> kDropped = {"MaestroSelezionato", "Motivazione"};  // from t_Cartellini

// The four tables the upgrade creates, with every column in order.
const std::vector<std::pair<std::string, Columns>>& CreatedTables() {
    // Columns in their declared order. The IDENTITY keys read back as INTEGER, the same way LONG
    // does.
    static const std::vector<std::pair<std::string, Columns>> created = {
        {"t_RichiesteWEB",
         {{"IDRichiestaWEB", "INTEGER"}, {"IDBasket", "INTEGER"}, {"CodiceAccontoWEB", "TEXT"}, {"DataRegistrazione", "DATE"},
          {"OraRegistrazione", "DATE"}, {"Importo", "DOUBLE"}, {"CodiceOrdineBanca", "TEXT"}, {"RichiestoSaldo", "BIT"}}},
        {"t_Ricevute",
         [] {
             // A lambda that is called at once, so the 40 department columns can be built with a
             // loop inside the initializer.
             Columns c = {{"IDRicevuta", "INTEGER"}, {"IDBasket", "INTEGER"},       {"IDCliente", "INTEGER"},
                          {"IDUfficio", "INTEGER"},  {"IDUfficioAlt", "INTEGER"},   {"IDAgenzia", "INTEGER"},
                          {"UserId", "TEXT"},        {"DataRegistrazione", "DATE"}, {"OraRegistrazione", "DATE"},
                          {"Tipo", "INTEGER"},       {"Ricevuta", "BIT"},           {"Caparra", "BIT"},
                          {"TotAcconti", "DOUBLE"},  {"ImportoBuono", "DOUBLE"}};
             // Four columns per department, in department order. For example, n = 1 gives
             // TotReparto1, MaggReparto1, ScontoReparto1 and ArrotondamentoReparto1, in the same
             // order as statement 24.
             for (int n = 1; n <= 10; ++n)
                 for (const char* p : {"TotReparto", "MaggReparto", "ScontoReparto", "ArrotondamentoReparto"})
                     c.push_back({p + std::to_string(n), "DOUBLE"});
             return c + Columns{{"TotPagato", "DOUBLE"},       {"TotVersato", "DOUBLE"},
                                {"TotResto", "DOUBLE"},        {"TotDocumento", "DOUBLE"},
                                {"Contabilizzato", "BIT"},     {"CassaExt", "BIT"},
                                {"IDCassa", "INTEGER"},        {"numDocumentoRT", "TEXT"},
                                {"numChiusuraRT", "TEXT"},     {"nDocumentoRT", "INTEGER"},
                                {"nChiusuraRT", "INTEGER"},    {"MatricolaRT", "TEXT"},
                                {"OriginalCommandRT", "TEXT"}, {"AddInfoRT", "TEXT"},
                                {"RispostaUtente", "TEXT"},    {"CodiceBuono", "TEXT"},
                                {"CodiceLotteria", "TEXT"},    {"Annullato", "BIT"},
                                {"TotaleResoRT", "DOUBLE"},    {"TipoPagamento", "INTEGER"}} +
                    Numbered("Tpaga", 1, 7, "DOUBLE") +
                    Columns{{"NotePagamento", "TEXT"},         {"WEB", "BIT"},
                            {"IDtransazione", "INTEGER"},      {"CodiceOrdineBanca", "TEXT"},
                            {"CodiceTransazioneBanca", "TEXT"}, {"CodicePrenotazione", "TEXT"},
                            {"Stampata", "BIT"},               {"IdFattura", "INTEGER"},
                            {"IdFatturaTestata", "INTEGER"}};
         }()},
        {"t_Casse",
         {{"IDCassa", "INTEGER"}, {"Descrizione", "TEXT"}, {"Matricola", "TEXT"}, {"IndirizzoRete", "TEXT"},
          {"Tipo", "INTEGER"}, {"Esterna", "BIT"}, {"NrRepartoEsterno", "INTEGER"}}},
        {"t_RepartiCassa",
         {{"IDRepartoCassa", "INTEGER"}, {"Ordine", "INTEGER"}, {"Descrizione", "TEXT"}, {"Scuola", "BIT"},
          {"IDAliquota", "INTEGER"}}},
    };
    return created;
}

// Removes every column whose name matches a dropped name, ignoring case, and keeps the order of
// the rest. std::erase_if on a vector is C++20.
Columns Without(Columns columns, const std::vector<std::string>& dropped) {
    std::erase_if(columns, [&](const Column& c) {
        return std::any_of(dropped.begin(), dropped.end(), [&](const std::string& d) { return EqualsNoCase(c.first, d); });
    });
    return columns;
}

class ControlloArchivi : public ::testing::TestWithParam<test::LocalBackend> {};
// Every TEST_P below runs once for each local backend that the macro supplies.
INSTANTIATE_LOCAL_BACKENDS(ControlloArchivi);

TEST_P(ControlloArchivi, OldDatabaseGetsEveryChangeInOrderAndTheDuplicateIsSkipped) {
    LocalDatabase local({"tests/fixtures/old_local.sql"}, GetParam());
    std::vector<std::pair<std::string, Columns>> before;
    // The columns of each table are captured before the upgrade, in AddedColumns order, so the
    // expected shape is the old shape plus the added columns.
    for (const auto& [table, added] : AddedColumns()) before.push_back({table, local.ColumnsOf(table)});

    // Everything runs in full except statement 32, whose column statement 30 already added.
    EXPECT_EQ(local.UpgradeTraced(), ExpectedRun({32}));

    for (size_t i = 0; i < before.size(); ++i) {
        const auto& [table, added] = AddedColumns()[i];
        SCOPED_TRACE(table);
        // SQLite appends added columns at the end of the table, in the order the statements add
        // them. So the old columns followed by the new ones is the exact expected list.
        Columns expected = before[i].second + added;
        // Statements 14 and 15 drop two columns from t_Cartellini wherever they sat; the columns
        // added later stay at the end.
        if (table == "t_Cartellini") expected = Without(expected, kDropped);
        EXPECT_EQ(local.ColumnsOf(table), expected);
    }
    for (const auto& [table, columns] : CreatedTables()) {
        SCOPED_TRACE(table);
        EXPECT_EQ(local.ColumnsOf(table), columns);
    }
}

TEST_P(ControlloArchivi, ExistingRowsKeepTheirValuesAndNewColumnsReadBackTyped) {
    LocalDatabase local({"tests/fixtures/old_local.sql"}, GetParam());
    local.db().controlloArchivi();
    CTarveloDS& ds = local.db().DS();

    Recordset slips = ds.OpenRecordset(
        "SELECT IdCartellino, TotImporto, Giroconto, ComeCaparra, OraScadenza, IdRicevuta FROM t_Cartellini "
        "ORDER BY IdCartellino",
        true);
    // The fixture holds two slips; their values must survive the table being rebuilt for the
    // dropped columns.
    ASSERT_EQ(slips.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(slips["TotImporto"].toDouble(), 150.5);
    // A BIT column must read back as a boolean, not as the integer 0.
    EXPECT_EQ(slips["Giroconto"].type(), Variant::Type::Bool);
    EXPECT_FALSE(slips["Giroconto"].toBool());
    EXPECT_FALSE(slips["ComeCaparra"].toBool());
    // DATE columns with no DEFAULT are null for existing rows, while the BIT DEFAULT 0 and LONG
    // DEFAULT 0 columns above read back as false and 0.
    EXPECT_TRUE(slips["OraScadenza"].isNull());
    EXPECT_EQ(slips["IdRicevuta"].toLong(), 0);

    Recordset languages = ds.OpenRecordset("SELECT * FROM t_LingueWeb", true);
    ASSERT_EQ(languages.RecordCount(), 1);
    EXPECT_EQ(languages["Lingua2"].toLong(), 3);
    EXPECT_EQ(languages["Lingua10"].toLong(), 0);
    EXPECT_EQ(languages["SoloLinguaCliente10"].type(), Variant::Type::Bool);
    EXPECT_FALSE(languages["SoloLinguaCliente10"].toBool());

    Recordset settings = ds.OpenRecordset("SELECT * FROM Master4", true);
    // A column that was already there before the upgrade keeps its value.
    EXPECT_EQ(settings["EMailInCopia"].toText(), "ufficio@scuolasci.example");
    EXPECT_FALSE(settings["ShopPacchetti"].toBool());
    EXPECT_EQ(settings["TipoDocumentoIva"].toLong(), 0);
    // MEMO columns have no default, so existing rows read null.
    EXPECT_TRUE(settings["TitoloPrivacy3Lang5"].isNull());

    Recordset packages = ds.OpenRecordset("SELECT PrezzoPacchetto, IDUm, PrezzoStag10 FROM t_ListinoPacchetti", true);
    EXPECT_DOUBLE_EQ(packages["PrezzoPacchetto"].toDouble(), 25);
    EXPECT_EQ(packages["IDUm"].toLong(), 0);
    EXPECT_DOUBLE_EQ(packages["PrezzoStag10"].toDouble(), 0);
}

TEST_P(ControlloArchivi, AddedColumnsStoreWhatTheOfficeWrites) {
    LocalDatabase local({"tests/fixtures/old_local.sql"}, GetParam());
    local.db().controlloArchivi();
    CTarveloDS& ds = local.db().DS();

    // Dates, times and flags written in the office's dialect come back as dates and flags.
    ASSERT_EQ(ds.DoCommand("UPDATE t_Basket SET DataScadenza = #1/31/2025#, OraScadenza = #10:30#, "
                           "CancellazioneAutomatica = True WHERE IDBasket = 1"),
              1);
    Recordset basket = ds.OpenRecordset("SELECT * FROM t_Basket", true);
    ASSERT_TRUE(basket["DataScadenza"].isDate());
    // The Jet literal #1/31/2025# is month/day/year, so it must read back as 31 January 2025.
    EXPECT_DOUBLE_EQ(basket["DataScadenza"].toDouble(), DateSerial(2025, 1, 31));
    ASSERT_TRUE(basket["OraScadenza"].isDate());
    EXPECT_DOUBLE_EQ(basket["OraScadenza"].toDouble(), TimeSerial(10, 30, 0));
    EXPECT_TRUE(basket["CancellazioneAutomatica"].toBool());
    // The UPDATE must leave the columns it does not name unchanged.
    EXPECT_EQ(basket["IDCliente"].toLong(), 1);

    // The created tables number their rows themselves.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(ds.DoCommand("INSERT INTO t_Ricevute (IDBasket, DataRegistrazione) VALUES (1, #12/21/2024#)"), 1);
    ASSERT_EQ(ds.DoCommand("INSERT INTO t_Casse (Descrizione) VALUES ('Cassa 1')"), 1);
    Recordset receipts = ds.OpenRecordset("SELECT * FROM t_Ricevute ORDER BY IDRicevuta", true);
    ASSERT_EQ(receipts.RecordCount(), 2);
    // IDENTITY columns number the rows from 1 upward: the two inserts above get 1 and 2, and the
    // single row in t_Casse gets 1.
    EXPECT_EQ(receipts["IDRicevuta"].toLong(), 1);
    EXPECT_DOUBLE_EQ(receipts["ArrotondamentoReparto10"].toDouble(), 0);
    EXPECT_FALSE(receipts["Annullato"].toBool());
    EXPECT_TRUE(receipts["DataRegistrazione"].isDate());
    receipts.MoveNext();
    EXPECT_EQ(receipts["IDRicevuta"].toLong(), 2);
    EXPECT_EQ(ds.OpenRecordset("SELECT IDCassa FROM t_Casse", true)["IDCassa"].toLong(), 1);

    // Added text columns compare without regard to case, like every text of the office.
    ASSERT_EQ(ds.DoCommand("UPDATE t_Nazioni SET DescrizionePrefisso = 'Italia', Prefisso = '+39'"), 1);
    // The row is found with 'ITALIA' even though 'Italia' was stored, which shows the comparison
    // ignores case.
    EXPECT_EQ(ds.OpenRecordset("SELECT * FROM t_Nazioni WHERE DescrizionePrefisso = 'ITALIA'", true).RecordCount(), 1);
}

TEST_P(ControlloArchivi, SecondCallRunsNothingAndChangesNothing) {
    LocalDatabase local({"tests/fixtures/old_local.sql"}, GetParam());
    local.db().controlloArchivi();
    std::string upgraded = local.SchemaDump();
    // Once the marker column exists, the second call runs no statement at all, not even the
    // marker.
    EXPECT_TRUE(local.UpgradeTraced().empty());
    EXPECT_EQ(local.SchemaDump(), upgraded);
}

// The marker alone decides: with its column there, the rest is not sent even though every
// other change is missing and would succeed.
TEST_P(ControlloArchivi, MarkerColumnPresentStopsEverythingElse) {
    // The extra script adds only the marker column to the old fixture.
    LocalDatabase local({"tests/fixtures/old_local.sql", "tests/upgrade/marker_already_present.sql"}, GetParam());
    std::string before = local.SchemaDump();
    EXPECT_TRUE(local.UpgradeTraced().empty());
    EXPECT_EQ(local.SchemaDump(), before);
    // t_Cartellini still has its 8 old columns: none of the five columns was added, and neither of
    // the two was dropped.
    EXPECT_EQ(local.ColumnsOf("t_Cartellini").size(), 8u);  // still the old shape
}

TEST_P(ControlloArchivi, CurrentSchemaIsLeftAlone) {
    LocalDatabase local({"schema/local.sql"}, GetParam());
    std::string before = local.SchemaDump();
    EXPECT_TRUE(local.UpgradeTraced().empty());
    EXPECT_EQ(local.SchemaDump(), before);
}

TEST_P(ControlloArchivi, ExistingReceiptsTableDoesNotKeepOutTheLaterChanges) {
    // t_Ricevute exists before the upgrade, so statement 24 fails along with 32, and the run must
    // still go on through statement 38.
    LocalDatabase local({"tests/fixtures/old_local.sql", "tests/upgrade/receipts_table_present.sql"}, GetParam());
    Columns receipts = local.ColumnsOf("t_Ricevute");

    EXPECT_EQ(local.UpgradeTraced(), ExpectedRun({24, 32}));

    // The failed CREATE TABLE leaves the existing table's columns and its one row as they were.
    EXPECT_EQ(local.ColumnsOf("t_Ricevute"), receipts);  // kept as it was, rows too
    EXPECT_EQ(local.db().DS().OpenRecordset("SELECT * FROM t_Ricevute", true).RecordCount(), 1);
    const auto& created = CreatedTables();
    for (const auto& [table, columns] : created) {
        if (table == "t_Ricevute") continue;
        EXPECT_EQ(local.ColumnsOf(table), columns) << table;
    }
    Columns master4 = local.ColumnsOf("Master4");
    // CreaFileXmlWEB comes from statement 38, the last one, so this shows the run reached the end
    // after the failure.
    EXPECT_EQ(master4.back(), (Column{"CreaFileXmlWEB", "BIT"}));
    Columns slips = local.ColumnsOf("t_Cartellini");
    // ComeCaparra comes from statement 36, added after the failed statement 24.
    EXPECT_EQ(slips.back(), (Column{"ComeCaparra", "BIT"}));
}

TEST_P(ControlloArchivi, WithoutALocalConnectionNothingIsRaised) {
    SilentView view;
    RunContext context(fs::temp_directory_path(), view);
    // controlloArchivi is called without Initializa ever running, and must return without
    // throwing.
    CTarveloDB db(context);  // never initialised: no connection object
    EXPECT_NO_THROW(db.controlloArchivi());
}

}  // namespace
}  // namespace tw
