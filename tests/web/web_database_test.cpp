// The cloud database component: settings, connection strings, the backends on real engines,
// and what the run sees when the cloud database is missing or unreachable.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "publication/CTarveloDB.h"
#include "publication/RunContext.h"
#include "web/CDBQueryAzure.h"
#include "web/EmbeddedWebDatabase.h"
#include "web/OdbcWebDatabase.h"

namespace tw::test {
namespace {

// Sets an environment variable for the lifetime of the object, then puts the old value back.
class ScopedEnv {
public:
    // Any old value is copied into a string before setenv runs, because setenv may change the
    // memory getenv pointed to. A nullopt value removes the variable, while an empty string sets
    // it to empty.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // Removes the variable again if it had no value before the object was made.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Stored only as a pointer, so the name passed in must outlive the object. Every caller here
    // passes a literal or a constant.
    const char* name_;
    std::optional<std::string> old_;
};

// The stream closes when the function returns, so the text is on disk before the next line reads
// the file.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
}

// A TCP port on 127.0.0.1 where nothing listens.
int ClosedPort() {
    // The address has port 0, so bind lets the system pick a free port, and getsockname reads that
    // port back. Closing the socket frees the port, and it is never put to listen.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// ---- Settings ---------------------------------------------------------------------------

TEST(WebDatabaseSettings, ReadFromTheProgramsSettingsFile) {
    TempDir dir;
    // The variable is removed, so the password must come from the file.
    ScopedEnv noPassword(kPasswordVariable, std::nullopt);
    WriteFile(dir.path() / "TVDataServer.ini",
              "[DataBase]\nNome=local.db\n"
              "[tarveloweb]\nserver = shop.example.net\nDriver=ODBC Driver 18 for SQL Server\n"
              "Utente=publisher\nPassword=pw;1\nOpzioni=Port=1433;Encrypt=yes\n");
    // The section name is lower case and "server = " has blanks around the equals sign, yet both
    // are found. The database name comes from the argument, not from the [DataBase] section. The
    // password keeps its ';' and the options keep every '=' and ';'.
    WebDatabaseSettings s = ReadWebDatabaseSettings(dir.path(), "TarveloCloud");
    EXPECT_EQ(s.databaseName, "TarveloCloud");
    EXPECT_EQ(s.server, "shop.example.net");
    EXPECT_EQ(s.driver, "ODBC Driver 18 for SQL Server");
    EXPECT_EQ(s.user, "publisher");
    EXPECT_EQ(s.password, "pw;1");
    EXPECT_EQ(s.options, "Port=1433;Encrypt=yes");
    EXPECT_FALSE(s.Embedded());
}

// A non-empty environment password replaces the file's one. An empty one counts as unset, so the
// file's password is used. Each ScopedEnv sits in its own block, so the variable is restored
// before the next block runs.
TEST(WebDatabaseSettings, PasswordFromTheEnvironmentWins) {
    TempDir dir;
    WriteFile(dir.path() / "TVDataServer.ini", "[TarveloWeb]\nServer=db\nPassword=from-file\n");
    {
        ScopedEnv password(kPasswordVariable, "from-env");
        EXPECT_EQ(ReadWebDatabaseSettings(dir.path(), "x").password, "from-env");
    }
    {
        ScopedEnv password(kPasswordVariable, "");
        EXPECT_EQ(ReadWebDatabaseSettings(dir.path(), "x").password, "from-file");
    }
}

TEST(WebDatabaseSettings, NoServerMeansTheEmbeddedFileWithTheDefaultName) {
    TempDir dir;  // no settings file at all
    ScopedEnv noPassword(kPasswordVariable, std::nullopt);
    // A blank name falls back to "Tarvelo.web". With no server the database is the embedded file.
    WebDatabaseSettings s = ReadWebDatabaseSettings(dir.path(), "  ");
    EXPECT_EQ(s.databaseName, "Tarvelo.web");
    EXPECT_TRUE(s.Embedded());
    EXPECT_TRUE(s.server.empty() && s.driver.empty() && s.user.empty() && s.password.empty());
    EXPECT_NE(dynamic_cast<EmbeddedWebDatabase*>(CreateWebDatabase(s, dir.path()).get()), nullptr);
    // Only the server changes here, so the server alone chooses the ODBC backend over the embedded
    // one.
    s.server = "db.example.net";
    EXPECT_NE(dynamic_cast<OdbcWebDatabase*>(CreateWebDatabase(s, dir.path()).get()), nullptr);
}

// A value holding ';', '=', a brace or a leading blank is wrapped in braces, and each closing
// brace inside it is doubled, so "br}ace{" becomes "{br}}ace{}". In the last call the empty
// database, user and password are left out entirely, and the options are appended as written.
TEST(OdbcConnectionString, ValuesThatWouldSplitTheStringAreBraced) {
    struct Case {
        std::string password, expected;
    };
    const std::vector<Case> cases = {
        {"plain", "PWD=plain;"},
        {"a;b", "PWD={a;b};"},
        {"x=1", "PWD={x=1};"},
        {"br}ace{", "PWD={br}}ace{};"},
        {" padded", "PWD={ padded};"},
    };
    for (const auto& c : cases) {
        std::string text = OdbcConnectionString("FreeTDS", "db", "Tarvelo", "me", c.password, "");
        EXPECT_EQ(text, "DRIVER={FreeTDS};SERVER=db;DATABASE=Tarvelo;UID=me;" + c.expected) << c.password;
    }
    EXPECT_EQ(OdbcConnectionString("ODBC Driver 18 for SQL Server", "db", "", "", "", "Port=1433;Encrypt=yes"),
              "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db;Port=1433;Encrypt=yes");
}

// ---- Backends on the four engines -------------------------------------------------------

class WebDatabaseTest : public ::testing::TestWithParam<CloudEngine> {
protected:
    // Each test gets a fresh database of its engine in its own folder. The fixture is built first
    // because Connect needs its settings.
    void SetUp() override {
        cloud_ = std::make_unique<CloudDatabase>(GetParam(), dir_.path());
        web_ = Connect(cloud_->Settings(), dir_.path());
    }
    // Members are destroyed in reverse order of declaration, so web_ closes before the database
    // and its folder go away.
    TempDir dir_;
    std::unique_ptr<CloudDatabase> cloud_;
    std::unique_ptr<WebDatabase> web_;
};

// One instance per engine, named by EngineName so a failure shows which engine it was.
INSTANTIATE_TEST_SUITE_P(Engines, WebDatabaseTest, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

// The count is read before any move, so the rows were fetched in full. Column names match in any
// case, and ID follows insert order in a fresh table, so the first row has ID 1. Non-ASCII text
// comes back whole, a NULL stays null rather than empty, and the recordset is read-only.
TEST_P(WebDatabaseTest, RecordsetIsFullyFetchedWithTypedValuesFoundByAnyCase) {
    web_->ExecuteCommand("INSERT INTO t_Agenzie (CodiceScuola,IDScuola,IDAgenzia,CodiceAgenzia,Hotel,Sconto) VALUES "
                         "('DEMO', 1, -3,'Zoë €','Hotel',7.5)");
    web_->ExecuteCommand("INSERT INTO t_Agenzie (CodiceScuola,IDScuola,IDAgenzia,CodiceAgenzia,Hotel,Sconto) VALUES "
                         "('DEMO', 1, 12,'AG12',NULL,0)");
    Recordset rs = web_->GetRecordset("SELECT ID, IDAgenzia, CodiceAgenzia, Hotel, Sconto FROM t_Agenzie ORDER BY ID");
    ASSERT_EQ(rs.RecordCount(), 2);
    rs.MoveFirst();
    EXPECT_EQ(rs["id"].toLong(), 1);
    EXPECT_EQ(rs["IDAGENZIA"].toLong(), -3);
    EXPECT_EQ(rs["codiceagenzia"].toText(), "Zoë €");
    EXPECT_DOUBLE_EQ(rs["Sconto"].toDouble(), 7.5);
    rs.MoveLast();
    EXPECT_EQ(rs["ID"].toLong(), 2);
    EXPECT_TRUE(rs["Hotel"].isNull());
    EXPECT_FALSE(rs.IsUpdatable());
}

// A query with no rows still gives an open recordset with a count of zero.
TEST_P(WebDatabaseTest, EmptyResultIsNotAnError) {
    Recordset rs = web_->GetRecordset("SELECT Id FROM t_Scuole WHERE codiceScuola = 'NESSUNA'");
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 0);
}

// 3000 repeats of "àé-" make 15000 bytes but 9000 characters. A long text comes back in several
// pieces, and those pieces must be joined without breaking a two-byte character.
TEST_P(WebDatabaseTest, LongTextComesBackWhole) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "àé-";  // 15000 bytes, pieces cut inside characters
    web_->ExecuteCommand("INSERT INTO t_Scuole (codiceScuola, InAggiornamento, TestoPrivacyLang1) VALUES ('DEMO', '0', '" +
                         text + "')");
    Recordset rs = web_->GetRecordset("SELECT TestoPrivacyLang1 FROM t_Scuole");
    rs.MoveFirst();
    EXPECT_EQ(rs["TestoPrivacyLang1"].toText(), text);
}

TEST_P(WebDatabaseTest, CommandReportsRowsChangedAndRunsWhenNoRowMatches) {
    for (int i = 0; i < 3; ++i)
        web_->ExecuteCommand("INSERT INTO t_Scuole (codiceScuola, InAggiornamento) VALUES ('S" + std::to_string(i) + "', 0)");
    // The three rows got ids 1 to 3, so "Id < 3" matches two of them.
    CommandResult changed = web_->ExecuteCommand("UPDATE t_Scuole SET InAggiornamento='1' WHERE Id <  3");
    EXPECT_TRUE(changed.ran);
    EXPECT_EQ(changed.rowsAffected, 2);
    CommandResult none = web_->ExecuteCommand("DELETE From t_Agenti WHERE t_Agenti.IDscuola =  77");
    // No row matched, yet the result converts to true and reports zero rows.
    EXPECT_TRUE(static_cast<bool>(none));
    EXPECT_EQ(none.rowsAffected, 0);
}

// The school's lock is one holder's at a time, answers "held elsewhere" as a plain no (not as
// a failure), and leaves the connection's row counts as they were.
TEST_P(WebDatabaseTest, TheSchoolLockHasOneHolderAndLeavesRowCountsRight) {
    // A second connection to the same cloud database competes for the same locks.
    auto other = Connect(cloud_->Settings(), dir_.path());
    ASSERT_TRUE(web_->TryLockSchool(5));
    // Asked again and again while it waits (this T-SQL server failed on the fifth refusal in
    // one session).
    for (int attempt = 1; attempt <= 6; ++attempt) EXPECT_FALSE(other->TryLockSchool(5)) << attempt;
    // A different school is a separate lock, free to take while school 5 is held.
    EXPECT_TRUE(other->TryLockSchool(6));

    // Both connections run the same commands after their lock calls. The counts must still be 3,
    // not the counts left behind by the locking statements.
    for (auto* db : {web_.get(), other.get()}) {
        db->ExecuteCommand("DELETE FROM t_Agenti");
        for (int i = 1; i <= 3; ++i)
            db->ExecuteCommand("INSERT INTO t_Agenti (IDScuola, IDAgenzia, UserId) VALUES (5, " + std::to_string(i) +
                               ", 'u')");
        EXPECT_EQ(db->ExecuteCommand("UPDATE t_Agenti SET UserId = 'v' WHERE IDScuola = 5").rowsAffected, 3);
        EXPECT_EQ(db->ExecuteCommand("DELETE FROM t_Agenti WHERE IDScuola = 5").rowsAffected, 3);
    }

    // The same school of another cloud database is another lock (the PostgreSQL fixture's
    // databases are schemas of one database, which share its advisory locks).
    if (GetParam() != CloudEngine::Postgres) {
        // A second cloud database in another folder, so the same school number there is a separate
        // lock that web_ does not hold.
        TempDir elsewhere;
        CloudDatabase secondCloud(GetParam(), elsewhere.path());
        auto second = Connect(secondCloud.Settings(), elsewhere.path());
        EXPECT_TRUE(second->TryLockSchool(5));
        second->UnlockSchool(5);
    }

    // Once it is released, the lock is free at once for the other connection. Both schools are
    // then unlocked so nothing stays held.
    web_->UnlockSchool(5);
    EXPECT_TRUE(other->TryLockSchool(5));
    other->UnlockSchool(5);
    other->UnlockSchool(6);
}

// The error carries a non-empty state and the driver's message, which names the missing table. The
// connection still answers the next query.
TEST_P(WebDatabaseTest, FailedStatementRaisesWithTheDriversWordsAndTheConnectionGoesOn) {
    try {
        web_->ExecuteCommand("DELETE From t_Nessuna WHERE IDscuola = 1");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.state().empty());
        EXPECT_NE(Lower(e.what()).find("t_nessuna"), std::string::npos) << e.what();  // the driver names the table
    }
    // A fresh t_Scuole has no rows.
    EXPECT_EQ(web_->GetRecordset("SELECT Id FROM t_Scuole").RecordCount(), 0);
}

// ---- Missing and unreachable cloud databases --------------------------------------------

class UnreachableCloudTest : public ::testing::Test {
protected:
    // A publisher whose settings file says `ini`, with `name` as the cloud database name.
    CDBQueryAzure& Publisher(const std::string& ini, const std::string& name) {
        // The file is written and the name is set before CTarveloDB is built, so Initialize reads
        // them. Each call replaces tvdb_, and the returned reference is valid only while tvdb_
        // holds it.
        WriteFile(dir_.path() / "TVDataServer.ini", ini);
        context_.webDatabaseName = name;
        tvdb_ = std::make_unique<CTarveloDB>(context_);
        tvdb_->DBQueryAzure().Initialize();
        return tvdb_->DBQueryAzure();
    }
    TempDir dir_;
    SilentView view_;
    // Declared after dir_ and view_, so both exist when this member is built from them.
    RunContext context_{dir_.path(), view_};
    std::unique_ptr<CTarveloDB> tvdb_;
};

TEST_F(UnreachableCloudTest, MissingEmbeddedFileIsAnErrorAndIsNotCreated) {
    CDBQueryAzure& web = Publisher("[TarveloWeb]\n", "Tarvelo.web");
    // A missing file is not raised here: the id reads 0 and a transaction counts as running. Only
    // the delete raises DbError, and it does not create the file.
    EXPECT_EQ(web.idScuola("DEMO"), 0);
    EXPECT_TRUE(web.TransazioneIncorso(1));
    EXPECT_THROW(web.EliminaAgenzie("1"), DbError);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Tarvelo.web"));
}

TEST_F(UnreachableCloudTest, EmbeddedNameIsTakenFromTheProgramsFolder) {
    std::filesystem::create_directory(dir_.path() / "cloud");
    CloudDatabase cloud(CloudEngine::Embedded, dir_.path() / "cloud");
    cloud.Exec("INSERT INTO t_Scuole (codiceScuola, InAggiornamento) VALUES ('DEMO', 0)");
    // An empty settings file means the embedded engine, and the relative name is looked up under
    // the program's folder. The school inserted first gets id 1.
    EXPECT_EQ(Publisher("", "cloud/cloud.db").idScuola("DEMO"), 1);
}

TEST_F(UnreachableCloudTest, ServerThatDoesNotAnswerGivesIdZeroAndHidesThePassword) {
    const std::string password = "S3cret;pw";
    ScopedEnv noPassword(kPasswordVariable, std::nullopt);
    // The password contains ';', so the connection string braces it. The port comes from
    // ClosedPort, so the connection attempt is refused.
    CDBQueryAzure& web = Publisher("[TarveloWeb]\nServer=127.0.0.1\nDriver=FreeTDS\nUtente=publisher\nPassword=" + password +
                                       "\nOpzioni=Port=" + std::to_string(ClosedPort()) + ";TDS_Version=7.4\n",
                                   "Tarvelo");
    EXPECT_EQ(web.idScuola("DEMO"), 0);
    EXPECT_TRUE(web.TransazioneIncorso(1));
    // Locking a school on an unreachable server does not raise.
    web.OccupaScuola(1);  // ignored
    try {
        web.EliminaAgenzie("1");
        FAIL() << "no error";
    } catch (const DbError& e) {
        // The message must not repeat the password, even though the driver saw it in the
        // connection string.
        EXPECT_EQ(e.state().substr(0, 2), "08") << e.what();  // a connection error (FreeTDS: 08S01 when refused)
        EXPECT_EQ(std::string(e.what()).find("S3cret"), std::string::npos) << e.what();
    }
}

TEST_F(UnreachableCloudTest, WrongPasswordOnTheServerIsAnErrorWithoutThePassword) {
    TempDir folder;
    CloudDatabase cloud(CloudEngine::Postgres, folder.path());
    WebDatabaseSettings settings = cloud.Settings();
    settings.password = "not-the-password-42";
    // Connect runs outside the try block and must not raise, so the wrong password only shows up
    // at the first statement.
    auto web = Connect(settings, folder.path());
    try {
        web->GetRecordset("SELECT Id FROM t_Scuole");
        FAIL() << "no error";
    } catch (const DbError& e) {
        // The state is of the connection class, and the message must not contain the wrong
        // password.
        EXPECT_EQ(e.state().substr(0, 2), "08") << e.what();
        EXPECT_EQ(std::string(e.what()).find("not-the-password-42"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tw::test
