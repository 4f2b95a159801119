// The local connection through each backend (the SQLite file, and the same file through the
// SQLite3 ODBC driver: LocalConnection), and what belongs to one of them alone (LocalFile).
#include <gtest/gtest.h>

#include <thread>

#include "localdb/CTarveloDS.h"
#include "platform/Error.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

using test::LocalBackend;

class LocalConnectionBase : public ::testing::Test {
protected:
    void SetUp() override {
        SqliteConnection db(dir / "school.db", SqliteConnection::Mode::CreateIfMissing);
        db.ExecuteScript(
            "CREATE TABLE t_Zone (IDZona INTEGER PRIMARY KEY, Descrizione TEXT COLLATE NOCASE);"
            "INSERT INTO t_Zone VALUES (1, 'Piazza'), (2, 'Funivia');");
    }
    void Ini(const std::string& text) { test::WriteFile(dir / "TVDataServer.ini", text); }
    // The settings file naming `file` of the program's folder through this test's backend.
    void IniFor(const std::string& file, const std::string& more = "") {
        Ini("[DataBase]\nNome=" + test::LocalNome(backend, dir.path(), file) + "\n" + more);
    }
    std::unique_ptr<CTarveloDS> Open() { return std::make_unique<CTarveloDS>(context); }

    LocalBackend backend = LocalBackend::File;
    test::TempDir dir;
    test::RecordingView view;
    test::TestLocalRun context{dir.path(), view};
};

class LocalConnection : public LocalConnectionBase, public ::testing::WithParamInterface<LocalBackend> {
protected:
    void SetUp() override {
        backend = GetParam();
        LocalConnectionBase::SetUp();
    }
};
INSTANTIATE_LOCAL_BACKENDS(LocalConnection);

class LocalFile : public LocalConnectionBase {};

TEST_P(LocalConnection, OpensTheDatabaseNamedInTheSettingsFile) {
    IniFor("school.db", "[TarveloWeb]\nNome=Cloud.sqlite\n");
    auto ds = Open();
    EXPECT_TRUE(ds->Inizializzato());
    EXPECT_EQ(ds->WebDatabaseName(), "Cloud.sqlite");
    EXPECT_EQ(ds->OpenRecordset("SELECT * FROM t_Zone", true).RecordCount(), 2);
    EXPECT_EQ(ds->StringaConnessioneDatabase(), test::LocalTarget(backend, dir.path(), "school.db"));
    EXPECT_EQ(ds->Connection()->DbmsName(), "SQLite");
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(LocalFile, AcceptsAnAdoStyleConnectionString) {
    Ini("[DataBase]\nNome=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (dir / "school.db").string() + ";Persist Security Info=False\n");
    auto ds = Open();
    EXPECT_EQ(ds->OpenRecordset("SELECT * FROM t_Zone", true).RecordCount(), 2);
    EXPECT_EQ(ds->WebDatabaseName(), "Tarvelo.web");  // no [TarveloWeb] Nome
}

TEST_F(LocalFile, BlankOrMissingDatabaseSettingIsNotInitialised) {
    for (std::string ini : {std::string("[DataBase]\nNome=   \n"), std::string("[Other]\nNome=x\n"), std::string()}) {
        if (ini.empty()) std::filesystem::remove(dir / "TVDataServer.ini");
        else Ini(ini);
        view.shown.clear();
        auto ds = Open();
        EXPECT_FALSE(ds->Inizializzato()) << ini;
        ASSERT_EQ(view.shown.size(), 1u);
        // The specified message, then the settings file and what is wrong with it.
        std::string file = (dir / "TVDataServer.ini").string();
        EXPECT_EQ(view.shown[0].text, "Attenzione il file di inizializzazione del DataBase non è stato trovato!\r" +
                                          (ini.empty() ? "Cannot read '" + file + "': no such file"
                                                       : "[DataBase] Nome is blank in '" + file + "'"))
            << ini;
        EXPECT_EQ(view.shown[0].icon, MsgIcon::Critical);
        EXPECT_EQ(ds->StartFailure(), view.shown[0].text);
    }
    context.showMessages = false;  // unattended: nothing shown
    view.shown.clear();
    EXPECT_FALSE(Open()->Inizializzato());
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(LocalFile, BlankWebNameGivesTheDefault) {
    Ini("[DataBase]\nNome=school.db\n[TarveloWeb]\nNome=   \n");
    EXPECT_EQ(Open()->WebDatabaseName(), "Tarvelo.web");
}

TEST_P(LocalConnection, FailedQueryGivesAClosedRecordsetAMessageAndErrQuery) {
    IniFor("school.db");
    auto ds = Open();
    Recordset rs = ds->OpenRecordset("SELECT * FROM NoTable", true);
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_THROW(rs.MoveFirst(), Error);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(view.shown[0].text.rfind(
                  "Annotazione -> In questo momento archivio non raggiungibile - premere OK per continuare :\r", 0),
              0u);
    EXPECT_NE(view.shown[0].text.find("no such table"), std::string::npos);
    EXPECT_EQ(test::ReadFile(dir / "errQuery.txt"), "SELECT * FROM NoTable\r\n");
    ds->OpenRecordset("SELECT Nothing FROM t_Zone", true);
    EXPECT_EQ(test::ReadFile(dir / "errQuery.txt"), "SELECT Nothing FROM t_Zone\r\n");  // only the last one
}

TEST_P(LocalConnection, FailedQueryUnattendedShowsNothingAndWritesNoFile) {
    IniFor("school.db");
    context.showMessages = false;
    auto ds = Open();
    EXPECT_FALSE(ds->OpenRecordset("SELECT * FROM NoTable", true).IsOpen());
    EXPECT_TRUE(view.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "errQuery.txt"));
}

TEST_P(LocalConnection, MissingDatabaseFileIsNotCreatedAndQueriesFail) {
    IniFor("nowhere.db");
    context.showMessages = false;
    auto ds = Open();
    EXPECT_TRUE(ds->Inizializzato());  // the opening is not reported here
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.db"));
    EXPECT_FALSE(ds->OpenRecordset("SELECT 1", true).IsOpen());
    EXPECT_EQ(ds->DoCommand("DELETE FROM t_Zone"), 0);
}

TEST_P(LocalConnection, ReopeningAMissingDatabaseEndsTheProgram) {
    IniFor("nowhere.db");
    auto ds = Open();
    try {
        ds->AperturaDatabase();
        FAIL() << "AperturaDatabase returned";
    } catch (const EndProgram& end) {
        EXPECT_EQ(end.status, 2);
    }
    ASSERT_EQ(view.shown.size(), 1u);
    const std::string head = "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r";
    if (backend == LocalBackend::File) {
        EXPECT_EQ(view.shown[0].text, head + "Cannot open database '" + (dir / "nowhere.db").string() + "': no such file");
    } else {
        // The driver's words, its SQLSTATE and code.
        EXPECT_EQ(view.shown[0].text.rfind(head + "Cannot open the local database '" +
                                               test::LocalTarget(backend, dir.path(), "nowhere.db") + "': ",
                                           0),
                  0u)
            << view.shown[0].text;
        EXPECT_NE(view.shown[0].text.find("(SQLSTATE "), std::string::npos) << view.shown[0].text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.db"));
}

TEST_P(LocalConnection, DoCommandCountsRowsAndDoCommandBitTellsFailures) {
    IniFor("school.db");
    auto ds = Open();
    EXPECT_EQ(ds->DoCommand("UPDATE t_Zone SET Descrizione = 'x' WHERE IDZona = 99"), 0);
    EXPECT_EQ(ds->DoCommand("UPDATE t_Zone SET Descrizione = 'Piazzale' WHERE IDZona = 1"), 1);
    EXPECT_EQ(ds->DoCommand("UPDATE NoTable SET a = 1"), 0);
    EXPECT_TRUE(ds->DoCommandBit("UPDATE t_Zone SET Descrizione = 'x' WHERE IDZona = 99"));
    EXPECT_FALSE(ds->DoCommandBit("UPDATE NoTable SET a = 1"));
    EXPECT_TRUE(view.shown.empty());  // statements never show messages
    Command cmd = ds->CreateCommand("DELETE FROM t_Zone WHERE IDZona = 2");
    EXPECT_EQ(ds->OpenRecordset("SELECT * FROM t_Zone", true).RecordCount(), 2);  // not run until asked
    EXPECT_EQ(cmd.Execute(), 1);
}

TEST_P(LocalConnection, UpdatableRecordsetsAndTransactions) {
    IniFor("school.db");
    auto ds = Open();
    Recordset rs = ds->OpenRecordset("SELECT * FROM t_Zone WHERE IDZona = 1", false);
    rs.Update({"Descrizione"}, {Variant("Nuova")});
    ds->Begintrans();
    ds->DoCommand("DELETE FROM t_Zone");
    ds->RollbackTrans();
    Recordset back = ds->OpenRecordset("SELECT * FROM t_Zone ORDER BY IDZona", true);
    EXPECT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(back["Descrizione"].toText(), "Nuova");
    ds->Begintrans();
    ds->DoCommand("DELETE FROM t_Zone WHERE IDZona = 2");
    ds->CommitTrans();
    EXPECT_EQ(ds->OpenRecordset("SELECT * FROM t_Zone", true).RecordCount(), 1);
    EXPECT_THROW(ds->CommitTrans(), Error);  // no transaction open: the error reaches the caller
    ds->ChiudiDatabase();
    EXPECT_FALSE(ds->OpenRecordset("SELECT * FROM t_Zone", true).IsOpen());
    EXPECT_TRUE(ds->Inizializzato());  // closing leaves the flag as it was
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST_P(LocalConnection, ReadCacheAnswersRepeatedQueriesUntilSomethingIsWritten) {
    IniFor("school.db");
    auto ds = Open();
    SqliteConnection other(dir / "school.db");  // changes the cache cannot see
    auto name = [&] { return ds->OpenRecordset("SELECT Descrizione FROM t_Zone WHERE IDZona = 1", true)["Descrizione"].toText(); };
    {
        ReadCacheScope scope(*ds);
        EXPECT_EQ(name(), "Piazza");
        other.ExecuteNative("UPDATE t_Zone SET Descrizione = 'Altrove' WHERE IDZona = 1");
        EXPECT_EQ(name(), "Piazza");  // answered from the cache
        Recordset copy = ds->OpenRecordset("SELECT Descrizione FROM t_Zone WHERE IDZona = 1", true);
        EXPECT_THROW(copy.SetField("Descrizione", Variant("x")), Error);  // a cached answer stays read-only
        ds->DoCommand("UPDATE t_Zone SET Descrizione = 'Piazzale' WHERE IDZona = 2");
        EXPECT_EQ(name(), "Altrove");  // a statement empties the cache
        other.ExecuteNative("UPDATE t_Zone SET Descrizione = 'Di nuovo' WHERE IDZona = 1");
        ds->OpenRecordset("SELECT * FROM t_Zone", false);  // so does an updatable query
        EXPECT_EQ(name(), "Di nuovo");
        // A write to another table keeps the answers about t_Zone.
        other.ExecuteNative("CREATE TABLE t_Altro (Id INTEGER PRIMARY KEY)");
        other.ExecuteNative("UPDATE t_Zone SET Descrizione = 'Nascosto' WHERE IDZona = 1");
        ds->SetReadCache(true);  // learns the new table
        EXPECT_EQ(name(), "Nascosto");
        other.ExecuteNative("UPDATE t_Zone SET Descrizione = 'Ancora' WHERE IDZona = 1");
        ds->DoCommand("INSERT INTO t_Altro (Id) VALUES (1)");
        EXPECT_EQ(name(), "Nascosto");
        ds->DoCommand("UPDATE T_ZONE SET Descrizione = Descrizione WHERE IDZona = 2");  // names without regard to case
        EXPECT_EQ(name(), "Ancora");
    }
    other.ExecuteNative("UPDATE t_Zone SET Descrizione = 'Dopo' WHERE IDZona = 1");
    EXPECT_EQ(name(), "Dopo");  // off again: every query reads the database
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST_P(LocalConnection, WriteBatchesGroupStatementsUntilTheirSpanIsOver) {
    IniFor("school.db");
    auto ds = Open();
    SqliteConnection other(dir / "school.db");
    auto count = [&] { return other.QueryNative("SELECT count(*) AS n FROM t_Zone", true)["n"].toLong(); };
    {
        LocalWriteBatch batch(*ds, std::chrono::hours(1));
        batch.Before();
        EXPECT_TRUE(ds->InTransaction());
        EXPECT_TRUE(ds->DoCommandBit("INSERT INTO t_Zone VALUES (3, 'Campo')"));
        batch.After();
        batch.Before();
        EXPECT_FALSE(ds->DoCommandBit("INSERT INTO t_Zone VALUES (1, 'Doppia')"));  // fails alone
        batch.After();
        EXPECT_TRUE(ds->InTransaction());  // the hour is not over: still one group
        EXPECT_EQ(count(), 2);             // nobody else sees the group yet
    }
    EXPECT_FALSE(ds->InTransaction());  // committed as the batch ends
    EXPECT_EQ(count(), 3);

    LocalWriteBatch quick(*ds, std::chrono::milliseconds(0));
    quick.Before();
    ds->DoCommand("INSERT INTO t_Zone VALUES (4, 'Pista')");
    quick.After();
    EXPECT_FALSE(ds->InTransaction());  // a span of nothing commits at once
    EXPECT_EQ(count(), 4);

    // A commit that cannot be made (another program reading holds the file) raises the
    // connection's error, and the group is rolled back.
    ds->SetLockWait(std::chrono::milliseconds(0));
    LocalWriteBatch blocked(*ds, std::chrono::hours(1));
    blocked.Before();
    ds->DoCommand("INSERT INTO t_Zone VALUES (7, 'Bloccata')");
    other.ExecuteNative("BEGIN");
    other.QueryNative("SELECT * FROM t_Zone", true);  // a shared lock until its end
    EXPECT_THROW(blocked.Commit(), DbError);
    other.ExecuteNative("COMMIT");
    EXPECT_FALSE(ds->InTransaction());
    EXPECT_EQ(count(), 4);

    // Inside a transaction of someone else's the statements are left to that transaction.
    ds->Begintrans();
    LocalWriteBatch inner(*ds, std::chrono::milliseconds(0));
    inner.Before();
    ds->DoCommand("INSERT INTO t_Zone VALUES (6, 'Dentro')");
    inner.After();
    EXPECT_TRUE(ds->InTransaction());
    ds->RollbackTrans();
    EXPECT_EQ(count(), 4);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A group of writes the file undid itself (as SQLite rolls one back on a full disk) is an
// error, not a silent loss. (Through ODBC the driver keeps no such account.)
TEST_F(LocalFile, AWriteGroupTheDatabaseUndidIsAnError) {
    Ini("[DataBase]\nNome=school.db\n");
    auto ds = Open();
    SqliteConnection other(dir / "school.db");
    LocalWriteBatch lost(*ds, std::chrono::hours(1));
    lost.Before();
    ds->DoCommand("INSERT INTO t_Zone VALUES (5, 'Persa')");
    ds->DoCommand("ROLLBACK");  // behind the batch's back
    EXPECT_THROW(lost.After(), Error);
    EXPECT_EQ(other.QueryNative("SELECT count(*) AS n FROM t_Zone", true)["n"].toLong(), 2);
}

// [DataBase] AttesaBlocco reaches both backends: a write waits for another program's lock
// as long as it is told, and goes through when the lock is let go within that time.
TEST_P(LocalConnection, AWriteWaitsForAnotherProgramsLockAsLongAsItIsTold) {
    IniFor("school.db");
    auto ds = Open();
    SqliteConnection office(dir / "school.db");
    office.ExecuteNative("BEGIN IMMEDIATE");  // another program writing
    ds->SetLockWait(std::chrono::milliseconds(1500));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ds->DoCommandChecked("UPDATE t_Zone SET Descrizione = 'x' WHERE IDZona = 1"), DbError);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    ds->SetLockWait(std::chrono::seconds(60));
    std::thread office2([&office] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        office.ExecuteNative("ROLLBACK");
    });
    EXPECT_EQ(ds->DoCommandChecked("UPDATE t_Zone SET Descrizione = 'x' WHERE IDZona = 1"), 1);
    office2.join();
    EXPECT_EQ(office.QueryNative("SELECT Descrizione FROM t_Zone WHERE IDZona = 1", true)["Descrizione"].toText(), "x");
}

// The password of an ODBC connection string is never shown: not in where the database is,
// not in the driver's reason.
TEST_F(LocalFile, ThePasswordOfAnOdbcStringIsNeverShown) {
    for (const char* file : {"school.db", "nowhere.db"}) {
        Ini("[DataBase]\nNome=Driver=SQLite3;PWD=s3cret;Database=" + (dir / file).string() + "\n");
        view.shown.clear();
        auto ds = Open();
        try {
            ds->AperturaDatabase();
            EXPECT_EQ(ds->StringaConnessioneDatabase(), "ODBC Driver=SQLite3;Database=" + (dir / file).string());
        } catch (const EndProgram&) {
            ASSERT_EQ(view.shown.size(), 1u) << file;
            EXPECT_EQ(view.shown[0].text.find("s3cret"), std::string::npos) << view.shown[0].text;
            EXPECT_NE(view.shown[0].text.find("Database=" + (dir / file).string()), std::string::npos) << view.shown[0].text;
        }
    }
    EXPECT_EQ(view.shown.size(), 1u);  // the missing file, told once
}

}  // namespace
}  // namespace tw
