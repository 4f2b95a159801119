// A cycle's writes on real engines: held back and sent in bulk inside one transaction, a
// refused row found by halves and missing alone, chunk limits, texts intact or cut to their
// column, reads that see what was written, rollback.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "tests/support/ForwardingWebDatabase.h"
#include "platform/Error.h"
#include "web/CloudWriter.h"

namespace tw::test {
namespace {

class CloudWriterTest : public ::testing::TestWithParam<CloudEngine> {
protected:
    void SetUp() override {
        cloud_ = std::make_unique<CloudDatabase>(GetParam(), dir_.path());
        writer_ = std::make_unique<CloudWriter>(
            std::make_unique<RecordingWebDatabase>(Connect(cloud_->Settings(), dir_.path()), sent_));
    }
    void TearDown() override { writer_.reset(); }

    // The cloud refuses agencies described as "RIFIUTA", as a constraint of the shop would.
    void RefuseMarkedAgencies() { cloud_->RefuseRows("t_Agenzie", "Descrizione", "'RIFIUTA'"); }
    // `descrizione` as written between apostrophes (its own apostrophes doubled).
    static CloudRow Agency(int n, const std::string& descrizione) {
        return MakeRow("INSERT INTO t_Agenzie ", {"IDScuola", "IDAgenzia", "Descrizione"},
                       {"9", std::to_string(n), "'" + descrizione + "'"});
    }
    std::vector<std::string> Descriptions() {
        Recordset rs = cloud_->Admin().GetRecordset("SELECT Descrizione FROM t_Agenzie ORDER BY IDAgenzia");
        std::vector<std::string> out;
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back(rs["Descrizione"].toText());
        return out;
    }
    // An agency's row as the cloud holds it, with the layout to compare an UPDATE with.
    struct ReadRow {
        RowLayout layout;
        Row row;
    };
    ReadRow AgencyInCloud(int n) {
        Recordset rs = cloud_->Admin().GetRecordset("SELECT * FROM t_Agenzie WHERE IDAgenzia = " + std::to_string(n));
        EXPECT_EQ(rs.RecordCount(), 1);
        rs.MoveFirst();
        RowLayout layout(rs.Fields(), "ID");
        return ReadRow{std::move(layout), rs.TakeRows().at(0)};
    }
    // Statements sent that begin with `prefix`.
    std::vector<std::string> Sent(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& s : sent_)
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }

    TempDir dir_;
    std::unique_ptr<CloudDatabase> cloud_;
    std::vector<std::string> sent_;
    std::unique_ptr<CloudWriter> writer_;
};

TEST_P(CloudWriterTest, ARefusedRowInTheMiddleOfAChunkIsMissingAloneAndReported) {
    RefuseMarkedAgencies();
    writer_->BeginCycle();
    const int rows = 2501, bad = 1500;  // three chunks; the bad row inside the second
    for (int n = 1; n <= rows; ++n) writer_->Insert(Agency(n, n == bad ? "RIFIUTA" : "ok"));
    writer_->CommitCycle();

    EXPECT_EQ(cloud_->Count("t_Agenzie"), rows - 1);
    EXPECT_EQ(cloud_->Count("t_Agenzie", "IDAgenzia = 1500"), 0);
    EXPECT_EQ(cloud_->Count("t_Agenzie", "IDAgenzia IN (1, 1000, 1001, 1499, 1501, 2000, 2001, 2501)"), 8);
    const CycleReport& report = writer_->Report();
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_NE(report.refused[0].find("t_Agenzie"), std::string::npos) << report.refused[0];
    EXPECT_NE(report.refused[0].find("IDAgenzia=1500"), std::string::npos) << report.refused[0];
    EXPECT_EQ(report.tables.at("t_agenzie").written, rows - 1);
    EXPECT_EQ(report.tables.at("t_agenzie").refused, 1);
}

TEST_P(CloudWriterTest, ChunksHoldAtMostTheLimitOfRowsAndKeepTheOrder) {
    for (size_t rows : {kMaxRowsPerInsert, kMaxRowsPerInsert + 1}) {
        SCOPED_TRACE(rows);
        cloud_->Exec("DELETE FROM t_Agenzie");
        sent_.clear();
        writer_->BeginCycle();
        for (size_t n = 1; n <= rows; ++n) writer_->Insert(Agency(static_cast<int>(n), "ok"));
        writer_->CommitCycle();
        const auto inserts = Sent("INSERT INTO t_Agenzie");
        ASSERT_EQ(inserts.size(), rows == kMaxRowsPerInsert ? 1u : 2u);
        EXPECT_EQ(cloud_->Count("t_Agenzie"), static_cast<long>(rows));
        // The cloud numbers the rows in the order they were written.
        Recordset rs = cloud_->Admin().GetRecordset("SELECT IDAgenzia FROM t_Agenzie ORDER BY ID");
        long expected = 1;
        bool ordered = true;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) ordered = ordered && rs["IDAgenzia"].toLong() == expected++;
        EXPECT_TRUE(ordered);
    }
}

TEST_P(CloudWriterTest, TextsArriveIntactThroughTheBulkPath) {
    // U+FF02, the fullwidth quote, is one that a code page folds into '"' (the end of a JSON
    // string in the bulk path of SQL Server) unless the text travels as N'...'.
    const std::vector<std::string> texts = {"dell''Orso", "O''Brien \"Jr\" \\n {fn now()} ?", "Crêpe brûlée ÀÉÎÕÜ",
                                            "Łódź Ørsted Ελλάδα Москва", "雪 ⛷️ 😀", "Ｒｉｆｕｇｉｏ ＂Ｓ＂ dell''Orso",
                                            std::string(3000, 'x')};
    writer_->BeginCycle();
    for (size_t i = 0; i < texts.size(); ++i) writer_->Insert(Agency(static_cast<int>(i + 1), texts[i]));
    writer_->CommitCycle();
    std::vector<std::string> expected;
    for (const auto& t : texts) {
        std::string plain;
        for (size_t i = 0; i < t.size(); ++i) {
            plain += t[i];
            if (t[i] == '\'' && i + 1 < t.size() && t[i + 1] == '\'') ++i;  // SQL doubles them
        }
        expected.push_back(plain);
    }
    auto got = Descriptions();
    if (IsServer(GetParam())) {  // wider than the server's 255: refused
        expected.pop_back();
        EXPECT_EQ(writer_->Report().refused.size(), 1u);
    }
    EXPECT_EQ(got, expected);
}

// The text of a statement reaches the server whole: SQL Server reads a plain '...' in its
// collation's code page (this T-SQL server answers "?" for each character beyond Latin-1 of a
// literal it reads so), N'...' as it is.
TEST_P(CloudWriterTest, ATextLiteralReachesTheServerWithEveryCharacter) {
    const std::string text = "Ωμέγα ＂Москва＂ 雪 😀 dell'Orso";
    const std::string query = "SELECT 'Ωμέγα ＂Москва＂ 雪 😀 dell''Orso' AS t";
    auto answer = [&] {
        Recordset rs = writer_->GetRecordset(query);
        return rs.RecordCount() == 1 ? (rs.MoveFirst(), rs["t"].toText()) : std::string("(no row)");
    };
    EXPECT_EQ(answer(), text);
    writer_->BeginCycle();
    EXPECT_EQ(answer(), text);
    writer_->RollbackCycle();
}

// A text with a byte that is not UTF-8 or a NUL is repaired (each such byte made U+FFFD) and
// told with its row, wherever it comes: a held row, an UPDATE, an INSERT as text, outside a
// cycle, a condition. Nothing is refused for it, and a NUL does not end the statement.
TEST_P(CloudWriterTest, TextsThatAreNotUtf8AreRepairedAndReported) {
    const std::string fffd = "\xEF\xBF\xBD";
    cloud_->Exec("INSERT INTO t_Agenzie (IDScuola, IDAgenzia, Descrizione) VALUES (9, 2, 'x')");
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "a\xFF" "b"));  // a Latin-1 byte
    writer_->ExecuteCommand("UPDATE t_Agenzie SET Descrizione = '" + std::string("c\0d", 3) + "' WHERE IDAgenzia = 2");
    Recordset three = writer_->ExecuteNow(
        "INSERT INTO t_Agenzie (IDScuola, IDAgenzia, Descrizione) VALUES (9, 3, 'e\xC3')",  // cut short
        "SELECT Descrizione FROM t_Agenzie WHERE IDAgenzia = 3");
    ASSERT_EQ(three.RecordCount(), 1);
    writer_->CommitCycle();
    writer_->Insert(Agency(4, "f\xED\xA0\x80"));  // a surrogate, outside a cycle
    writer_->ExecuteCommand("INSERT INTO t_Agenzie (IDScuola, IDAgenzia, Descrizione) VALUES (9, 5, 'g\xC0\xAF')");
    writer_->ExecuteCommand("UPDATE t_Agenzie SET Hotel = 'h' WHERE Descrizione = 'z\xFF'");  // a condition

    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"a" + fffd + "b", "c" + fffd + "d", "e" + fffd,
                                                        "f" + fffd + fffd + fffd, "g" + fffd + fffd}));
    const CycleReport& report = writer_->Report();
    EXPECT_TRUE(report.refused.empty()) << report.refused.front();
    const std::vector<std::string> expected = {
        "t_Agenzie.Descrizione (IDScuola=9, IDAgenzia=1, Descrizione='a" + fffd + "b'): 1 carattere non valido",
        "t_Agenzie.Descrizione (IDAgenzia = 2): 1 carattere non valido",
        "t_Agenzie.Descrizione (IDScuola=9, IDAgenzia= 3, Descrizione='e" + fffd + "'): 1 carattere non valido",
        "t_Agenzie.Descrizione (IDScuola=9, IDAgenzia=4, Descrizione='f" + fffd + fffd + fffd +
            "'): 3 caratteri non validi",
        "t_Agenzie.Descrizione (IDScuola=9, IDAgenzia= 5, Descrizione='g" + fffd + fffd + "'): 2 caratteri non validi",
        "t_Agenzie (Descrizione = 'z" + fffd + "'): 1 carattere non valido",
    };
    ASSERT_EQ(report.cut.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report.cut[i].rfind(expected[i], 0), 0u) << report.cut[i];
        EXPECT_TRUE(IsRepairLine(report.cut[i])) << report.cut[i];
    }
    EXPECT_EQ(report.tables.at("t_agenzie").repaired, 6);
    EXPECT_EQ(report.tables.at("t_agenzie").cut, 0);
}

TEST_P(CloudWriterTest, TextsLongerThanTheirColumnAreCutAndReported) {
    writer_->UseColumnWidths({{"t_agenzie.descrizione", 10}});
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "Scuola dell''Orso àèì"));
    writer_->Insert(Agency(2, "breve"));
    writer_->CommitCycle();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Scuola del", "breve"}));
    ASSERT_EQ(writer_->Report().cut.size(), 1u);
    EXPECT_NE(writer_->Report().cut[0].find("t_Agenzie.Descrizione"), std::string::npos) << writer_->Report().cut[0];
    EXPECT_FALSE(IsRepairLine(writer_->Report().cut[0]));
    EXPECT_EQ(writer_->Report().tables.at("t_agenzie").cut, 1);
}

// An emoji fills two units of a SQL Server NVARCHAR and one character elsewhere; UPDATEs are
// cut as INSERTs are.
TEST_P(CloudWriterTest, TextsAreCutAsTheServerCountsTheirColumnsWidth) {
    const bool utf16 = GetParam() == CloudEngine::TSql;
    writer_->UseColumnWidths({{"t_agenzie.descrizione", 10}});
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "abcdefghi😀"));  // ten characters, eleven UTF-16 units
    writer_->Insert(Agency(2, "abcdefgh😀"));   // ten units
    writer_->Insert(Agency(3, "x"));
    writer_->ExecuteCommand("UPDATE t_Agenzie SET Descrizione='123456789😀' WHERE IDAgenzia = 3");
    writer_->Insert(Agency(4, "y"));
    writer_->ExecuteCommand("UPDATE t_Agenzie SET Descrizione = 'dell''Orso àèìò', IDScuola = 9 WHERE IDAgenzia = 4");
    writer_->CommitCycle();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{utf16 ? "abcdefghi" : "abcdefghi😀", "abcdefgh😀",
                                                        utf16 ? "123456789" : "123456789😀", "dell'Orso "}));
    const CycleReport& report = writer_->Report();
    ASSERT_EQ(report.cut.size(), utf16 ? 3u : 1u);
    EXPECT_NE(report.cut.back().find("IDAgenzia = 4"), std::string::npos) << report.cut.back();
    if (utf16) {
        EXPECT_NE(report.cut[0].find("10 caratteri ridotti a 9"), std::string::npos) << report.cut[0];
    }
    EXPECT_TRUE(report.refused.empty());
}

// A failure that ends the server's transaction (this T-SQL server ends it for a text too long
// in UTF-16 units) stops the cycle: nothing more is sent into what would be a new transaction.
class TSqlWriterTest : public CloudWriterTest {};

TEST_P(TSqlWriterTest, AFailureThatEndsTheServersTransactionStopsTheCycle) {
    std::string fits;  // 255 characters, 256 UTF-16 units: wider than NVARCHAR(255)
    for (int i = 0; i < 254; ++i) fits += 'a';
    fits += "😀";
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "before"));
    writer_->Insert(Agency(2, fits));
    writer_->Insert(Agency(3, "after"));
    try {
        writer_->CommitCycle();
        // A server that fails the row alone (SQL Server: 8152) keeps the others.
        EXPECT_EQ(Descriptions(), (std::vector<std::string>{"before", "after"}));
        EXPECT_EQ(writer_->Report().refused.size(), 1u);
    } catch (const TransactionLost& e) {
        EXPECT_FALSE(e.transient) << e.reason;
        EXPECT_NE(e.reason.find("ended the transaction"), std::string::npos) << e.reason;
        EXPECT_TRUE(Descriptions().empty());
    }
    EXPECT_FALSE(writer_->InCycle());
    // The connection goes on, outside any transaction.
    writer_->BeginCycle();
    writer_->Insert(Agency(4, "next"));
    writer_->CommitCycle();
    EXPECT_EQ(cloud_->Count("t_Agenzie", "IDAgenzia = 4"), 1);
}

TEST_P(CloudWriterTest, TheCloudsOwnWidthsAreRead) {
    auto widths = writer_->ColumnWidths();
    if (!IsServer(GetParam())) {
        EXPECT_TRUE(widths.empty());  // SQLite bounds no text
        return;
    }
    EXPECT_EQ(widths["t_agenzie.descrizione"], 255u);
    EXPECT_EQ(widths["t_agenzie.codicescuola"], 50u);
    writer_->UseColumnWidths(widths);
    writer_->BeginCycle();
    writer_->Insert(Agency(1, std::string(312, 'a')));
    writer_->CommitCycle();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{std::string(255, 'a')}));
    EXPECT_TRUE(writer_->Report().refused.empty());
}

TEST_P(CloudWriterTest, ReadsSeeWhatTheCycleWroteAndARollbackLeavesNothing) {
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "a"));
    writer_->ExecuteCommand("UPDATE t_Agenzie SET Descrizione = 'b' WHERE IDAgenzia = 1");
    Recordset rs = writer_->GetRecordset("SELECT Descrizione FROM t_Agenzie WHERE IDAgenzia = 1");
    ASSERT_EQ(rs.RecordCount(), 1);
    rs.MoveFirst();
    EXPECT_EQ(rs["Descrizione"].toText(), "b");
    EXPECT_EQ(cloud_->Count("t_Agenzie"), 0);  // nobody else sees it yet
    writer_->RollbackCycle();
    EXPECT_EQ(cloud_->Count("t_Agenzie"), 0);
}

// A statement the server cannot even read fails its whole unit before any of it runs. Either
// it alone is refused and every other write arrives (SQLite, SQL Server), or the server has
// spoilt or ended the transaction (PostgreSQL, this T-SQL server) and the cycle stops with
// nothing written; never may an earlier unit's writes vanish while the cycle goes on.
TEST_P(CloudWriterTest, AUnitThatFailsBeforeItRunsLosesNothingUnsaid) {
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "first unit"));
    writer_->FlushCycle();
    writer_->Insert(Agency(2, "second unit"));
    writer_->ExecuteCommand("UPDATE t_Agenzie SET Descrizione = WHERE IDAgenzia = 2");
    writer_->Insert(Agency(3, "after"));
    bool stopped = false;
    try {
        writer_->CommitCycle();
    } catch (const TransactionLost& lost) {
        stopped = true;
        EXPECT_FALSE(lost.transient) << lost.reason;
    }
    if (stopped) {
        EXPECT_TRUE(IsServer(GetParam()));
        EXPECT_TRUE(Descriptions().empty());
        return;
    }
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"first unit", "second unit", "after"}));
    ASSERT_EQ(writer_->Report().refused.size(), 1u);
    EXPECT_NE(writer_->Report().refused[0].find("UPDATE t_Agenzie"), std::string::npos) << writer_->Report().refused[0];
}

TEST_P(CloudWriterTest, ARefusedDeleteStopsTheCycleAndUndoesIt) {
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "a"));
    writer_->ExecuteCommand("DELETE FROM t_NoSuchTable WHERE IDScuola = 9");
    EXPECT_THROW(writer_->CommitCycle(), TransactionLost);
    EXPECT_FALSE(writer_->InCycle());
    EXPECT_EQ(cloud_->Count("t_Agenzie"), 0);
}

TEST_P(CloudWriterTest, ExecuteNowTellsItsOwnRefusalAtOnceAndAnswersItsQuery) {
    RefuseMarkedAgencies();
    struct Case {
        const char* name;
        std::string held;   // description of agency 1, written before and held
        std::string own;    // description of agency 2, sent at once
        std::string query;  // read after it
        bool ownRefused;
        std::vector<std::string> arrived;
    };
    const std::string idOfTwo = "SELECT ID FROM t_Agenzie WHERE IDAgenzia = 2";
    const std::vector<Case> cases = {
        {"all taken", "before", "now", idOfTwo, false, {"before", "now", "after"}},
        {"a held row refused, not this one", "RIFIUTA", "now", idOfTwo, false, {"now", "after"}},
        {"this one refused", "before", "RIFIUTA", idOfTwo, true, {"before", "after"}},
        {"this one refused, no query", "before", "RIFIUTA", "", true, {"before", "after"}},
    };
    // A first cycle reads what the bulk path needs once per connection (column types).
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "warm"));
    writer_->CommitCycle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud_->Exec("DELETE FROM t_Agenzie");
        writer_->BeginCycle();
        writer_->Insert(Agency(1, c.held));
        const long tripsBefore = writer_->RoundTrips();
        if (c.ownRefused) {
            EXPECT_THROW(writer_->ExecuteNow(Agency(2, c.own).Sql(), c.query), DbError);
        } else {
            Recordset rows = writer_->ExecuteNow(Agency(2, c.own).Sql(), c.query);
            ASSERT_EQ(rows.RecordCount(), 1);
            rows.MoveFirst();
            EXPECT_GT(rows["ID"].toLong(), 0);
            // Held writes, the statement and its query travel together where the server allows.
            if (IsServer(GetParam()) && c.held != "RIFIUTA") {
                EXPECT_EQ(writer_->RoundTrips() - tripsBefore, 1);
            }
        }
        writer_->Insert(Agency(3, "after"));
        writer_->CommitCycle();
        EXPECT_EQ(Descriptions(), c.arrived);
        EXPECT_EQ(writer_->Report().refused.size(), c.held == "RIFIUTA" || c.ownRefused ? 1u : 0u);
    }
}

// Hands every call on, and fails the units of writes `failFrom` on (1, 2, ...) as a lost link.
class LinkLostAtUnit : public ForwardingWebDatabase {
public:
    LinkLostAtUnit(std::unique_ptr<WebDatabase> inner, int failFrom)
        : ForwardingWebDatabase(std::move(inner)), failFrom_(failFrom) {}
    std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) override {
        if (++units_ >= failFrom_) throw DbError("link lost (test)", "08S01", 0);
        return ForwardingWebDatabase::ExecuteUnit(writes);
    }
    int units() const { return units_; }

private:
    int failFrom_;
    int units_ = 0;
};

// Enough agency rows, with a long description, to fill several units of writes.
constexpr int kRowsOfSeveralUnits = 24000;
std::string LongDescription(int n, int bad) { return n == bad ? "RIFIUTA" : std::string(90, 'a' + n % 26); }

TEST_P(CloudWriterTest, FullUnitsGoWhileThePublisherGoesOnAndARefusedRowInThemIsStillMissingAlone) {
    RefuseMarkedAgencies();
    const int bad = 3000;  // inside the first unit, which goes in the background
    writer_->BeginCycle();
    for (int n = 1; n <= kRowsOfSeveralUnits; ++n) writer_->Insert(Agency(n, LongDescription(n, bad)));
    writer_->CommitCycle();
    EXPECT_EQ(cloud_->Count("t_Agenzie"), kRowsOfSeveralUnits - 1);
    EXPECT_EQ(cloud_->Count("t_Agenzie", "IDAgenzia = 3000"), 0);
    EXPECT_EQ(cloud_->Count("t_Agenzie", "IDAgenzia IN (2999, 3001, 24000)"), 3);
    ASSERT_EQ(writer_->Report().refused.size(), 1u);
    EXPECT_NE(writer_->Report().refused[0].find("IDAgenzia=3000"), std::string::npos) << writer_->Report().refused[0];
    EXPECT_EQ(writer_->Report().tables.at("t_agenzie").written, kRowsOfSeveralUnits - 1);
}

TEST_P(CloudWriterTest, ALinkLostUnderABackgroundUnitStopsTheCycleAndLeavesNothing) {
    for (bool readAfter : {false, true}) {
        SCOPED_TRACE(readAfter ? "learnt at a read" : "learnt at the commit");
        auto lossy = std::make_unique<LinkLostAtUnit>(Connect(cloud_->Settings(), dir_.path()), 1);
        const LinkLostAtUnit& link = *lossy;
        CloudWriter writer(std::move(lossy));
        writer.BeginCycle();
        bool lost = false;
        try {
            for (int n = 1; n <= kRowsOfSeveralUnits; ++n) writer.Insert(Agency(n, LongDescription(n, 0)));
            if (readAfter) writer.GetRecordset("SELECT count(*) AS n FROM t_Agenzie");
            writer.CommitCycle();
        } catch (const TransactionLost& e) {
            lost = true;
            EXPECT_TRUE(e.transient);
            EXPECT_NE(e.reason.find("link lost"), std::string::npos) << e.reason;
        }
        EXPECT_TRUE(lost);
        EXPECT_GE(link.units(), 1);
        writer.RollbackCycle();
        EXPECT_FALSE(writer.InCycle());
        EXPECT_EQ(cloud_->Count("t_Agenzie"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CloudWriterTest, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });
INSTANTIATE_TEST_SUITE_P(Engines, TSqlWriterTest, ::testing::Values(CloudEngine::TSql),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// The cloud ids of a school's agencies by their number, and their descriptions ("<null>").
std::map<int, std::pair<int64_t, std::string>> AgenciesOf(CloudDatabase& cloud, int school) {
    Recordset rs = cloud.Admin().GetRecordset("SELECT ID, IDAgenzia, Descrizione FROM t_Agenzie WHERE IDScuola = " +
                                              std::to_string(school));
    std::map<int, std::pair<int64_t, std::string>> out;
    if (rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            out[rs["IDAgenzia"].toLong()] = {rs["ID"].toInt64(),
                                             rs["Descrizione"].isNull() ? "<null>" : rs["Descrizione"].toText()};
    return out;
}

TEST_P(CloudWriterTest, ComparingLeavesEqualRowsWithTheirIdsAndWritesOnlyTheDifference) {
    for (bool comparing : {true, false}) {
        SCOPED_TRACE(comparing ? "comparing" : "full rewrite");
        cloud_->Admin().ExecuteCommand("DELETE FROM t_Agenzie");
        writer_->BeginCycle();
        for (int n = 1; n <= 3; ++n) writer_->Insert(Agency(n, "agenzia " + std::to_string(n)));
        writer_->Insert(MakeRow("INSERT INTO t_Agenzie ", {"IDScuola", "IDAgenzia", "Descrizione"}, {"8", "1", "'altra'"}));
        writer_->CommitCycle();
        const auto before = AgenciesOf(*cloud_, 9);
        const auto otherSchool = AgenciesOf(*cloud_, 8);

        writer_->CompareWithCloud(comparing);
        writer_->BeginCycle();
        writer_->Replace(RowScope{"t_Agenzie", "t_Agenzie.IDScuola = 9"});
        writer_->Insert(Agency(4, "nuova"));
        writer_->Insert(Agency(1, "agenzia 1"));
        writer_->Insert(Agency(2, "cambiata"));
        writer_->CommitCycle();
        writer_->CompareWithCloud(true);

        const auto after = AgenciesOf(*cloud_, 9);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after.at(1).second, "agenzia 1");
        EXPECT_EQ(after.at(2).second, "cambiata");
        EXPECT_EQ(after.at(4).second, "nuova");
        EXPECT_EQ(after.at(1).first == before.at(1).first, comparing);  // kept only when comparing
        EXPECT_NE(after.at(2).first, before.at(2).first);
        EXPECT_EQ(AgenciesOf(*cloud_, 8), otherSchool);  // another school's rows are never touched
        const TableCounts& c = writer_->Report().tables.at("t_agenzie");
        EXPECT_EQ(c.unchanged, comparing ? 1 : 0);
        EXPECT_EQ(c.written, comparing ? 2 : 3);
        EXPECT_EQ(c.removed, comparing ? 2 : 3);
    }
}

TEST_P(CloudWriterTest, AnUpdateThatChangesNothingIsNotSent) {
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "dell''Orso"));
    writer_->CommitCycle();
    const ReadRow current = AgencyInCloud(1);

    writer_->BeginCycle();
    writer_->Update("UPDATE t_Agenzie SET Descrizione='dell''Orso', IDScuola=' 9' WHERE IDAgenzia = 1", &current.layout,
                    &current.row);
    writer_->Update("UPDATE t_Agenzie SET Descrizione='nuova' WHERE IDAgenzia = 1", &current.layout, &current.row);
    writer_->CommitCycle();
    EXPECT_EQ(Sent("UPDATE").size(), 1u);
    EXPECT_EQ(writer_->Report().tables.at("t_agenzie").unchanged, 1);
    EXPECT_EQ(writer_->Report().tables.at("t_agenzie").updated, 1);
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"nuova"});
}

// An UPDATE's text cut to its column is told once, whether it is then written or found
// unchanged in the cloud.
TEST_P(CloudWriterTest, AnUpdatesCutTextIsToldOnce) {
    writer_->BeginCycle();
    writer_->Insert(Agency(1, "breve"));
    writer_->CommitCycle();
    const std::string update = "UPDATE t_Agenzie SET Descrizione='Scuola dell''Orso' WHERE IDAgenzia = 1";
    writer_->UseColumnWidths({{"t_agenzie.descrizione", 10}});
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "changed" : "unchanged");
        const ReadRow current = AgencyInCloud(1);
        writer_->BeginCycle();
        writer_->Update(update, &current.layout, &current.row);
        writer_->CommitCycle();
        EXPECT_EQ(Descriptions(), std::vector<std::string>{"Scuola del"});
        const CycleReport& report = writer_->Report();
        EXPECT_EQ(report.cut.size(), 1u);
        const TableCounts& c = report.tables.at("t_agenzie");
        EXPECT_EQ(c.cut, 1);
        EXPECT_EQ(c.updated, written ? 1 : 0);
        EXPECT_EQ(c.unchanged, written ? 0 : 1);
    }
}

TEST_P(CloudWriterTest, FamiliesKeepTheirIdsAndNewParentsGiveTheirIdsToTheirChildren) {
    // Periods (t_PeriodiPrivate) and their prices (t_ListinoPrivate.IdPeriodo).
    const auto period = [](const std::string& dalle) {
        return MakeRow("INSERT INTO t_PeriodiPrivate ", {"IdScuola", "Dal", "Al", "Dalle", "Alle", "Pacchetto", "Aggiornato"},
                       {"9", "'2026-12-01'", "'2027-04-01'", "'" + dalle + "'", "'18:00:00'", "'0'", "'1'"});
    };
    const auto price = [](int pax, const std::string& prezzo) {
        return MakeRow("INSERT INTO t_ListinoPrivate ",
                       {"IdScuola", "IdPeriodo", "IdAgenzia", "PAX", "PrezzoListino", "Prezzo", "PrezzoPag"},
                       {"9", "0", "0", std::to_string(pax), prezzo, prezzo, prezzo});
    };
    const RowScope periods{"t_PeriodiPrivate", "t_PeriodiPrivate.IdScuola = 9"};
    const RowScope prices{"t_ListinoPrivate", "t_ListinoPrivate.IdScuola = 9"};
    const auto ids = [&](const std::string& sql) {
        Recordset rs = cloud_->Admin().GetRecordset(sql);
        std::vector<int64_t> out;
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.FieldAt(0).toInt64());
        return out;
    };
    writer_->BeginCycle();
    writer_->WriteFamilies(periods, prices, "IdPeriodo",
                           {{period("08:00:00"), {price(1, "50"), price(2, "80")}}, {period("09:00:00"), {price(1, "55")}}});
    writer_->CommitCycle();
    const auto firstPeriods = ids("SELECT ID FROM t_PeriodiPrivate ORDER BY Dalle");
    const auto firstPrices = ids("SELECT ID FROM t_ListinoPrivate ORDER BY Prezzo");
    ASSERT_EQ(firstPeriods.size(), 2u);
    // Every price under its own period.
    EXPECT_EQ(cloud_->Count("t_ListinoPrivate", "IdPeriodo = " + std::to_string(firstPeriods[0])), 2);
    EXPECT_EQ(cloud_->Count("t_ListinoPrivate", "IdPeriodo = " + std::to_string(firstPeriods[1])), 1);

    // The second period's price changes; a third period comes.
    writer_->BeginCycle();
    writer_->WriteFamilies(periods, prices, "IdPeriodo",
                           {{period("08:00:00"), {price(1, "50"), price(2, "80")}},
                            {period("09:00:00"), {price(1, "60")}},
                            {period("10:00:00"), {price(1, "70")}}});
    writer_->CommitCycle();
    const auto secondPeriods = ids("SELECT ID FROM t_PeriodiPrivate ORDER BY Dalle");
    ASSERT_EQ(secondPeriods.size(), 3u);
    EXPECT_EQ(secondPeriods[0], firstPeriods[0]);
    EXPECT_EQ(secondPeriods[1], firstPeriods[1]);
    EXPECT_EQ(ids("SELECT ID FROM t_ListinoPrivate WHERE Prezzo IN (50, 80) ORDER BY Prezzo"),
              (std::vector<int64_t>{firstPrices[0], firstPrices[2]}));
    EXPECT_EQ(cloud_->Count("t_ListinoPrivate", "Prezzo = 55"), 0);
    EXPECT_EQ(cloud_->Count("t_ListinoPrivate", "Prezzo = 60 AND IdPeriodo = " + std::to_string(secondPeriods[1])), 1);
    EXPECT_EQ(cloud_->Count("t_ListinoPrivate", "Prezzo = 70 AND IdPeriodo = " + std::to_string(secondPeriods[2])), 1);
    const CycleReport& report = writer_->Report();
    EXPECT_EQ(report.tables.at("t_periodiprivate").unchanged, 2);
    EXPECT_EQ(report.tables.at("t_periodiprivate").written, 1);
    EXPECT_EQ(report.tables.at("t_listinoprivate").unchanged, 2);
    EXPECT_EQ(report.tables.at("t_listinoprivate").written, 2);
    EXPECT_EQ(report.tables.at("t_listinoprivate").removed, 1);
}

// Values of every kind the cloud's columns hold, written and then handed in again: each row is
// found as it was (on PostgreSQL by the digest the server computes, elsewhere by the values
// read back); a change the eye might miss (trailing blanks, a text NULL, a second, a day) is
// not.
TEST_P(CloudWriterTest, EveryKindOfValueIsFoundAgainAndEveryChangeIsSeen) {
    const auto agency = [](int n, const std::string& descrizione, const std::string& sconto) {
        return MakeRow("INSERT INTO t_Agenzie ", {"IDScuola", "IDAgenzia", "Descrizione", "Sconto"},
                       {"9", std::to_string(n), descrizione, sconto});
    };
    const auto period = [](const std::string& dal, const std::string& dalle, const std::string& pacchetto) {
        return MakeRow("INSERT INTO t_PeriodiPrivate ", {"IdScuola", "Dal", "Al", "Dalle", "Alle", "Pacchetto"},
                       {"9", dal, "'2027-04-01'", dalle, "'18:30:00'", pacchetto});
    };
    struct Case {
        std::string descrizione, sconto;  // as written the first time
        std::string changed;              // the Descrizione of the third cycle, or empty: same
    };
    const std::vector<Case> agencies = {
        {"''", "12.5", "NULL"},  // an empty text is not a null
        {"'NULL'", "12.50", "NULL"},
        {"'null'", "120", ""},
        {"'a,b {c} \"d\" \\e'", "0.1", ""},
        {"' blanks  '", "-3.25", "' blanks'"},
        {"'àè€ 😀 Ωж中'", "0", ""},
        {"'x\ty\nz'", "-0", ""},
        {"NULL", "0.00001", ""},
        {"'Dell''Orso'", "100000", "'Dell''orso'"},
        {"'y'", "1234567.891", ""},
        {"'z'", "33.3333333333333", ""},
        {"'w'", "0.30000000000000004", ""},
        {"'q'", "NULL", ""},
        {"'r'", "' 5'", ""},  // a quoted number in a number column
        {"42", "7", ""},      // a number in a text column
    };
    const std::vector<std::vector<std::string>> periods = {
        // Dal, Dalle, Pacchetto; and as changed the third time (empty: the same)
        {"'2026-12-01'", "'08:00:00'", "1", "", "'08:00:01'", ""},
        {"'20261201'", "'09:00:00'", "'1'", "'20261202'", "", ""},
        {"'2026-12-01'", "'10:00:00'", "NULL", "", "", "0"},
    };
    const RowScope agencyScope{"t_Agenzie", "t_Agenzie.IDScuola = 9"};
    const RowScope periodScope{"t_PeriodiPrivate", "t_PeriodiPrivate.IdScuola = 9"};
    const auto publish = [&](bool changed) {
        writer_->BeginCycle();
        writer_->Replace(agencyScope);
        writer_->Replace(periodScope);
        for (size_t k = 0; k < agencies.size(); ++k)
            writer_->Insert(agency(static_cast<int>(k), changed && !agencies[k].changed.empty() ? agencies[k].changed
                                                                                             : agencies[k].descrizione,
                                   agencies[k].sconto));
        for (const auto& p : periods) {
            const auto pick = [&](size_t i) { return changed && !p[i + 3].empty() ? p[i + 3] : p[i]; };
            writer_->Insert(period(pick(0), pick(1), pick(2)));
        }
        writer_->CommitCycle();
    };
    publish(false);
    const auto before = AgenciesOf(*cloud_, 9);

    publish(false);
    const CycleReport& again = writer_->Report();
    EXPECT_EQ(again.tables.at("t_agenzie").unchanged, static_cast<long>(agencies.size()));
    EXPECT_EQ(again.tables.at("t_agenzie").written, 0);
    EXPECT_EQ(again.tables.at("t_agenzie").removed, 0);
    EXPECT_EQ(again.tables.at("t_periodiprivate").unchanged, static_cast<long>(periods.size()));
    EXPECT_EQ(again.tables.at("t_periodiprivate").written, 0);
    EXPECT_EQ(AgenciesOf(*cloud_, 9), before);

    publish(true);
    const CycleReport& changed = writer_->Report();
    const long agenciesChanged = std::count_if(agencies.begin(), agencies.end(), [](const Case& c) { return !c.changed.empty(); });
    EXPECT_EQ(changed.tables.at("t_agenzie").written, agenciesChanged);
    EXPECT_EQ(changed.tables.at("t_agenzie").removed, agenciesChanged);
    EXPECT_EQ(changed.tables.at("t_agenzie").unchanged, static_cast<long>(agencies.size()) - agenciesChanged);
    EXPECT_EQ(changed.tables.at("t_periodiprivate").written, 3);
    EXPECT_EQ(changed.tables.at("t_periodiprivate").removed, 3);
    const auto after = AgenciesOf(*cloud_, 9);
    for (size_t k = 0; k < agencies.size(); ++k) {
        SCOPED_TRACE(agencies[k].descrizione);
        EXPECT_EQ(after.at(static_cast<int>(k)).first == before.at(static_cast<int>(k)).first, agencies[k].changed.empty());
    }
    EXPECT_EQ(before.at(0).second, "");
    EXPECT_EQ(after.at(0).second, "<null>");
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// A read of the publisher's while rows wait for their part to be read: it travels with the
// part's read, and its answer stands only when none of the rows waiting had to be written.
TEST_P(CloudWriterTest, AReadWithRowsWaitingSeesTheirWritesAndCostsNoRoundTripOfItsOwn) {
    writer_->BeginCycle();
    for (int n = 1; n <= 3; ++n) writer_->Insert(Agency(n, "agenzia " + std::to_string(n)));
    writer_->CommitCycle();
    const RowScope scope{"t_Agenzie", "t_Agenzie.IDScuola = 9"};
    const auto count = [&](const std::string& where) {
        Recordset rs = writer_->GetRecordset("SELECT count(*) AS n FROM t_Agenzie WHERE IDScuola = 9 AND " + where);
        rs.MoveFirst();
        return rs["n"].toLong();
    };

    writer_->BeginCycle();
    writer_->Replace(scope);
    writer_->Insert(Agency(1, "agenzia 1"));
    writer_->Insert(Agency(2, "agenzia 2"));
    const long trips = writer_->RoundTrips();
    EXPECT_EQ(count("IDAgenzia <= 3"), 3);  // the third goes at the commit
    if (IsServer(GetParam())) {
        EXPECT_EQ(writer_->RoundTrips() - trips, 1);
    }
    writer_->CommitCycle();
    EXPECT_EQ(writer_->Report().tables.at("t_agenzie").unchanged, 2);

    // A row waiting that is new: the read must come after its write.
    writer_->BeginCycle();
    writer_->Replace(scope);
    writer_->Insert(Agency(1, "agenzia 1"));
    writer_->Insert(Agency(4, "nuova"));
    EXPECT_EQ(count("Descrizione = 'nuova'"), 1);
    writer_->CommitCycle();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"agenzia 1", "nuova"}));
}

}  // namespace
}  // namespace tw::test
