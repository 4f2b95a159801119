// Whole runs into an embedded cloud database whose component fails on purpose (a wrapper
// around the real one): a passing fault is retried and leaves what a clean run leaves, a
// lasting one or a stop signal leaves the cloud as it was, a second run of the school waits
// for the first, a locked local database stops the run cleanly, refused rows are reported.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include "app/Main.h"
#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "platform/StopSignal.h"
#include "publication/FrontEnd.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/ForwardingWebDatabase.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"
#include "web/EmbeddedWebDatabase.h"
#include "web/WebDatabase.h"

namespace tw {
namespace {

// True when a progress line, a stop or a message of the run holds `piece`.
bool Said(const RecordingFrontEnd& ui, const std::string& piece) {
    for (const auto& list : {ui.progress, ui.stops})
        for (const auto& line : list)
            if (line.find(piece) != std::string::npos) return true;
    for (const auto& box : ui.boxes)
        if (box.text.find(piece) != std::string::npos) return true;
    return false;
}

// The real component, with `fault` called before each unit of writes it is handed (1, 2, ...).
class FaultyWebDatabase : public test::ForwardingWebDatabase {
public:
    using Fault = std::function<void(int unit)>;
    FaultyWebDatabase(std::unique_ptr<WebDatabase> inner, Fault fault)
        : ForwardingWebDatabase(std::move(inner)), fault_(std::move(fault)) {}
    std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) override {
        fault_(++units_);
        return ForwardingWebDatabase::ExecuteUnit(writes);
    }
    std::vector<long> ExecuteUnitThenQuery(const std::vector<UnitWrite>& writes, const std::string& query,
                                           Recordset& rows) override {
        fault_(++units_);
        return ForwardingWebDatabase::ExecuteUnitThenQuery(writes, query, rows);
    }

private:
    Fault fault_;
    int units_ = 0;
};

class RunFaults : public ::testing::Test {
protected:
    void SetUp() override {
        StopSignal::Clear();
        Make(dir.path());
        Make(clean.path());
        EXPECT_EQ(Main({}, clean.path().string(), quiet), 1);  // the fixture's course 102 has no price list
    }
    void TearDown() override { StopSignal::Clear(); }

    // A school ready to publish into its own cloud file, with short bounds against faults.
    void Make(const std::filesystem::path& folder) {
        test::CreateDatabase(folder / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
        test::CreateDatabase(folder / "cloud.sqlite", {"schema/cloud.sqlite.sql"});
        SqliteConnection(folder / "cloud.sqlite")
            .ExecuteScript("INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0);");
        test::WriteFile(folder / "TVDataServer.ini",
                        "[DataBase]\nNome=" + test::LocalNome(backend, folder, "school.db") + "\nAttesaBlocco=1\n"
                        "[TarveloWeb]\nNome=cloud.sqlite\nTempoRiprova=3\nAttesaScuola=1\n");
    }
    // Every fault below is injected into this run; the clean one had none.
    int Run(FaultyWebDatabase::Fault fault, std::vector<std::string> args = {}) {
        return Main(args, dir.path().string(), ui, [fault](std::unique_ptr<WebDatabase> inner) {
            return std::make_unique<FaultyWebDatabase>(std::move(inner), fault);
        });
    }
    static std::string Dump(const std::filesystem::path& folder) {
        SqliteConnection db(folder / "cloud.sqlite");
        std::string out;
        Recordset tables = db.QueryNative("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", true);
        for (tables.MoveFirst(); !tables.IsEOF(); tables.MoveNext()) {
            const std::string t = tables["name"].toText();
            Recordset rows = db.QueryNative("SELECT * FROM " + t + " ORDER BY 1", true);
            out += "== " + t + "\n";
            if (rows.RecordCount() == 0) continue;
            for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) {
                for (const auto& f : rows.Fields()) out += rows[f.name].isNull() ? "NULL|" : rows[f.name].toText() + "|";
                out += "\n";
            }
        }
        return out;
    }
    std::string ErrFile() {
        auto file = dir / "SiteUpdateErr.txt";
        return std::filesystem::exists(file) ? test::ReadFile(file) : "";
    }

    test::LocalBackend backend = test::LocalBackend::File;
    test::TempDir dir, clean;
    RecordingFrontEnd ui, quiet;
};

// The faults that meet the local database, through each local backend.
class LocalRunFaults : public RunFaults, public ::testing::WithParamInterface<test::LocalBackend> {
protected:
    void SetUp() override {
        backend = GetParam();
        RunFaults::SetUp();
    }
};
INSTANTIATE_LOCAL_BACKENDS(LocalRunFaults);

TEST_F(RunFaults, APassingFaultIsRetriedOnANewConnectionAndLeavesWhatACleanRunLeaves) {
    bool failed = false;
    const int status = Run([&](int unit) {
        if (unit == 2 && !failed) {
            failed = true;
            throw DbError("server closed the connection unexpectedly", "08S01", 0);
        }
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(status, 1);  // as the clean run: the same missing price list
    EXPECT_TRUE(Dump(dir.path()) == Dump(clean.path())) << "the cloud differs";
    EXPECT_TRUE(Said(ui, "nuovo tentativo")) << "the retry is said";
}

TEST_F(RunFaults, FaultsBeyondTheRetryBudgetStopWithTheCloudAsBefore) {
    const std::string before = Dump(dir.path());
    EXPECT_EQ(Run([](int) { throw DbError("could not connect to server", "08001", 0); }), 3);
    EXPECT_TRUE(Dump(dir.path()) == before) << "the cloud differs";  // the mark too is back to '0'
    EXPECT_NE(ErrFile().find("could not connect to server"), std::string::npos) << ErrFile();
}

TEST_F(RunFaults, ALastingFailureOfTheTransactionStopsAtOnceWithTheCloudAsBefore) {
    const std::string before = Dump(dir.path());
    int units = 0;
    EXPECT_EQ(Run([&](int unit) {
                  units = unit;
                  if (unit == 3) throw DbError("The transaction was undone by the database", "SQLITE_FULL", 13);
              }),
              5);
    EXPECT_EQ(units, 3);  // no second attempt
    EXPECT_TRUE(Dump(dir.path()) == before) << "the cloud differs";
}

TEST_F(RunFaults, AStopSignalRollsTheCycleBackClearsTheMarkAndSaysSo) {
    const std::string before = Dump(dir.path());
    EXPECT_EQ(Run([](int unit) {
                  if (unit == 2) StopSignal::Raise(SIGTERM);
              }),
              5);
    EXPECT_TRUE(Dump(dir.path()) == before) << "the cloud differs";
    EXPECT_NE(ErrFile().find("SIGTERM"), std::string::npos) << ErrFile();
}

TEST_F(RunFaults, ASecondRunOfTheSchoolWaitsForTheFirstThenGivesUp) {
    EmbeddedWebDatabase other(dir.path());
    other.SetDBName("cloud.sqlite");
    ASSERT_TRUE(other.TryLockSchool(7));  // another run holds the school
    const std::string before = Dump(dir.path());
    EXPECT_EQ(Run([](int) {}), 4);
    EXPECT_TRUE(Said(ui, "Un'altra pubblicazione della scuola"));
    EXPECT_TRUE(Dump(dir.path()) == before) << "the cloud differs";

    // Released while the run waits: it goes on.
    test::WriteFile(dir / "TVDataServer.ini",
                    "[DataBase]\nNome=school.db\n[TarveloWeb]\nNome=cloud.sqlite\nAttesaScuola=20\n");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        other.UnlockSchool(7);
    });
    EXPECT_EQ(Run([](int) {}), 1);
    release.join();
    EXPECT_TRUE(Dump(dir.path()) == Dump(clean.path())) << "the cloud differs";
}

TEST_P(LocalRunFaults, ALocalDatabaseLockedForWritingStopsTheRunCleanly) {
    const std::string before = Dump(dir.path());
    SqliteConnection office(dir / "school.db");
    office.ExecuteNative("BEGIN IMMEDIATE");  // the office program is writing
    EXPECT_EQ(Run([](int) {}), 5);
    office.ExecuteNative("ROLLBACK");
    EXPECT_TRUE(Dump(dir.path()) == before) << "the cloud differs";
    EXPECT_NE(ErrFile().find("locked"), std::string::npos) << ErrFile();
}

TEST_F(RunFaults, ARowTheCloudRefusesIsReportedByTableAndKeyAndTheRunEndsWithOmissions) {
    SqliteConnection(dir / "cloud.sqlite")
        .ExecuteScript("CREATE TRIGGER refuse_agency BEFORE INSERT ON t_Agenzie WHEN NEW.IDAgenzia = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'agency refused by the shop'); END;");
    EXPECT_EQ(Run([](int) {}), 1);
    const std::string err = ErrFile();
    EXPECT_NE(err.find("Righe non pubblicate (1)"), std::string::npos) << err;
    EXPECT_NE(err.find("t_Agenzie"), std::string::npos) << err;
    EXPECT_NE(err.find("agency refused by the shop"), std::string::npos) << err;
    SqliteConnection cloud(dir / "cloud.sqlite");
    EXPECT_EQ(cloud.QueryNative("SELECT count(*) AS n FROM t_Agenzie WHERE IDAgenzia = 1", true)["n"].toLong(), 1);
}

TEST_F(RunFaults, ANewCourseTheCloudRefusesIsMissingAloneWithNothingOfItsOwnAndTheOthersWhole) {
    // New courses are written together before the loop: the refused one must still be the
    // only one missing, with no session or day pointing at another course's id.
    SqliteConnection(dir / "cloud.sqlite")
        .ExecuteScript("CREATE TRIGGER refuse_course BEFORE INSERT ON t_Corsi WHEN NEW.Idcorso = 104 "
                       "BEGIN SELECT RAISE(ABORT, 'course refused by the shop'); END;");
    EXPECT_EQ(Run([](int) {}), 1);
    const std::string err = ErrFile();
    EXPECT_NE(err.find("course refused by the shop"), std::string::npos) << err;
    // Sessions and days by local course, as each run left them.
    auto byCourse = [](const std::filesystem::path& folder) {
        SqliteConnection cloud(folder / "cloud.sqlite");
        std::map<long, std::pair<long, long>> out;
        Recordset rs = cloud.QueryNative(
            "SELECT c.Idcorso AS corso, (SELECT count(*) FROM t_DisponibilitaCorso d WHERE d.IDCorso = c.ID) AS s, "
            "(SELECT count(*) FROM t_righeCorso r WHERE r.IDCorso = c.ID) AS g FROM t_Corsi c", true);
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out[rs["corso"].toLong()] = {rs["s"].toLong(), rs["g"].toLong()};
        return out;
    };
    // The clean school published again finds its courses in the cloud: its rows come by the
    // path that reads each course's id, not by the one under test.
    EXPECT_EQ(Main({}, clean.path().string(), quiet), 1);
    auto expected = byCourse(clean.path());
    ASSERT_EQ(expected.count(104), 1u);
    long withSessions = 0;
    for (const auto& [corso, counts] : expected) withSessions += counts.first > 0 && counts.second > 0;
    ASSERT_GE(withSessions, 3);
    expected.erase(104);
    EXPECT_EQ(byCourse(dir.path()), expected);
    SqliteConnection cloud(dir / "cloud.sqlite");
    for (const char* table : {"t_DisponibilitaCorso", "t_righeCorso"})
        EXPECT_EQ(cloud.QueryNative(std::string("SELECT count(*) AS n FROM ") + table +
                                        " WHERE IDCorso NOT IN (SELECT ID FROM t_Corsi)", true)["n"].toLong(), 0)
            << table;
}

TEST_F(RunFaults, ALogFileThatCannotBeWrittenIsSaidAndSpoilsSuccess) {
    std::filesystem::create_directory(dir / "SiteUpdate.txt");  // not writable as a file, even by root
    testing::internal::CaptureStderr();
    const int status = Run([](int) {}, {"I"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("SiteUpdate.txt"), std::string::npos) << err;
}

// The table of a summary: its lines after the heading (which carries the time).
std::string CountsOf(const std::string& summary) {
    size_t table = summary.find("  tabella");
    return table == std::string::npos ? "" : summary.substr(table);
}

TEST_P(LocalRunFaults, APreviewLeavesBothDatabasesAsTheyWereAndCountsWhatTheRunThenDoes) {
    const std::string cloudBefore = test::ReadFile(dir / "cloud.sqlite");
    const std::string localBefore = test::ReadFile(dir / "school.db");
    EXPECT_EQ(Run([](int) {}, {"--dry-run"}), 1);  // it would miss the same price list
    EXPECT_TRUE(test::ReadFile(dir / "cloud.sqlite") == cloudBefore) << "the cloud file changed";
    EXPECT_TRUE(test::ReadFile(dir / "school.db") == localBefore) << "the local file changed";
    EXPECT_FALSE(std::filesystem::exists(dir / "SiteUpdate.txt"));
    ASSERT_EQ(ui.summaries.size(), 1u);
    EXPECT_EQ(ui.summaries[0].rfind("ANTEPRIMA", 0), 0u) << ui.summaries[0];
    EXPECT_NE(ui.summaries[0].find("t_disponibilitacorso"), std::string::npos) << ui.summaries[0];

    RecordingFrontEnd real;
    EXPECT_EQ(Main({}, dir.path().string(), real), 1);
    ASSERT_EQ(real.summaries.size(), 1u);
    EXPECT_EQ(CountsOf(real.summaries[0]), CountsOf(ui.summaries[0]));
    EXPECT_TRUE(Dump(dir.path()) == Dump(clean.path())) << "the cloud differs";
}

}  // namespace
}  // namespace tw
