// A school ready to publish: a local SQLite database built from schema/local.sql and fixture
// scripts, opened through the facade as the program opens it, and a throwaway cloud database
// on one engine. The publisher reaches the cloud through two wrappers of the real component:
// one refuses the statements a test chooses (to show what a failing statement does), the
// other records the text of every statement sent. Messages are on and recorded, so a local
// query that the database refuses fails the test unless the test expects it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "platform/View.h"
#include "publication/CTarveloDB.h"
#include "publication/RunContext.h"
#include "web/CDBQueryAzure.h"

namespace tw::test {

class MessageRecordingView : public SilentView {
public:
    void MsgBox(const std::string& text, MsgIcon, const std::string&) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Hands every call to another component; a statement for which `refuse` answers true fails
// as the cloud database would refuse it.
class RefusingWebDatabase : public ForwardingWebDatabase {
public:
    using Rule = std::function<bool(const std::string&)>;
    RefusingWebDatabase(std::unique_ptr<WebDatabase> inner, const Rule& refuse)
        : ForwardingWebDatabase(std::move(inner)), refuse_(refuse) {}
    Recordset GetRecordset(const std::string& sql) override {
        Check(sql);
        return ForwardingWebDatabase::GetRecordset(sql);
    }
    CommandResult ExecuteCommand(const std::string& sql) override {
        Check(sql);
        return ForwardingWebDatabase::ExecuteCommand(sql);
    }

private:
    void Check(const std::string& sql) {
        if (refuse_ && refuse_(sql)) throw DbError("statement refused by the test", "42000", 0);
    }
    const Rule& refuse_;
};

class PublishTest : public ::testing::TestWithParam<CloudEngine> {
protected:
    // Builds the local school from the fixtures (tests/fixtures/<name>.sql) and `extra`, fills
    // a fresh cloud database from `cloudFixture` (when given), and opens the facade with
    // `cycles` as the run's number of cycles.
    void Build(std::initializer_list<std::string> fixtures, const std::string& extra, const std::string& cloudFixture,
               int16_t cycles) {
        // A test may build several schools in turn: each starts from nothing.
        tvdb_.reset();
        cloud_.reset();
        for (const char* file : {"school.db", "TVDataServer.ini", "cloud.db"}) std::filesystem::remove(dir_.path() / file);
        {
            SqliteConnection local(dir_.path() / "school.db", SqliteConnection::Mode::CreateIfMissing);
            local.ExecuteScript(ReadFile(SourceFile("schema/local.sql")));
            for (const auto& f : fixtures) local.ExecuteScript(ReadFile(SourceFile("tests/fixtures/" + f + ".sql")));
            if (!extra.empty()) local.ExecuteScript(extra);
        }
        cloud_ = std::make_unique<CloudDatabase>(GetParam(), dir_.path());
        if (!cloudFixture.empty()) cloud_->RunScript(SourceFile("tests/fixtures/" + cloudFixture + ".sql"));
        cloud_->WriteSettingsFile(dir_.path());
        {
            std::ofstream ini(dir_.path() / "TVDataServer.ini", std::ios::app);
            ini << "[DataBase]\nNome=school.db\n";
        }
        context_.flags.NumeroCicli = cycles;
        Reopen();
    }

    // Opens the facade over the local database (again, after LocalSql changed settings that
    // it reads once) and connects the publisher to the cloud database.
    void Reopen() {
        tvdb_.reset();
        tvdb_ = std::make_unique<CTarveloDB>(context_);
        ASSERT_TRUE(tvdb_->Initializa());
        auto refusing = std::make_unique<RefusingWebDatabase>(CreateWebDatabase(cloud_->Settings(), dir_.path()), refuse_);
        ASSERT_TRUE(Web().Initialize(std::make_unique<RecordingWebDatabase>(std::move(refusing), log_), cloud_->Settings()));
    }

    void TearDown() override {
        if (expectLocalQueriesToRun_) {
            EXPECT_TRUE(view_.messages.empty()) << view_.messages.front();
        }
    }

    // Refuses the statements that contain `marker`.
    void RefuseContaining(const std::string& marker) {
        refuse_ = [marker](const std::string& sql) { return sql.find(marker) != std::string::npos; };
    }

    CDBQueryAzure& Web() { return tvdb_->DBQueryAzure(); }
    CTarveloDB& Local() { return *tvdb_; }
    CloudDatabase& Cloud() { return *cloud_; }

    // Changes the local database directly, as the office program would.
    void LocalSql(const std::string& script) {
        SqliteConnection local(dir_.path() / "school.db");
        local.ExecuteScript(script);
    }

    // A value as every engine shows it alike: NULL for a null, dates and times in their
    // storage forms, numbers as their shortest text, texts as they are.
    static std::string Cell(const Variant& v) {
        if (v.isNull()) return "NULL";
        if (v.isDate()) return IsoGeneral(v.toDate());
        return v.toText();
    }

    // The rows of a cloud query, each as its values joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        Recordset rs = cloud_->Admin().GetRecordset(sql);
        std::vector<std::string> rows;
        if (rs.RecordCount() == 0) return rows;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (size_t i = 0; i < rs.Fields().size(); ++i) line += (i ? "|" : "") + Cell(rs[rs.Fields()[i].name]);
            rows.push_back(line);
        }
        return rows;
    }

    // The statements sent since the log was last cleared that begin with `prefix`, in order.
    std::vector<std::string> Sent(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& s : log_)
            if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
        return out;
    }

    // One publication whose statement containing `refused` is refused: that row is tried and
    // skipped, the others reach the cloud (`remaining` reads them back as `rows`).
    struct RefusedRowCase {
        const char* table;
        const char* refused;
        std::function<void(CDBQueryAzure&)> publish;
        std::string remaining;
        std::vector<std::string> rows;
    };
    void ExpectRefusedRowsSkipped(const std::vector<RefusedRowCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.table);
            RefuseContaining(c.refused);
            log_.clear();
            EXPECT_NO_THROW(c.publish(Web()));
            EXPECT_EQ(Sent("INSERT").size(), c.rows.size() + 1);  // the refused one was tried
            EXPECT_EQ(Rows(c.remaining), c.rows);
        }
    }

    TempDir dir_;
    MessageRecordingView view_;
    RunContext context_{dir_.path(), view_};
    std::vector<std::string> log_;
    RefusingWebDatabase::Rule refuse_;  // refuses nothing until a test sets it
    std::unique_ptr<CloudDatabase> cloud_;
    std::unique_ptr<CTarveloDB> tvdb_;  // released first: its connection goes before the database
    bool expectLocalQueriesToRun_ = true;
};

// Reference data, services, vouchers and settings: the cloud starts with its schools only.
class CatalogPublishTest : public PublishTest {
protected:
    void Open(std::initializer_list<std::string> fixtures, const std::string& extra = "", int16_t cycles = 1,
              const std::string& cloudFixture = "") {
        Build(fixtures, extra, cloudFixture, cycles);
    }
};

// Courses and private lessons: the cloud is filled from its own fixture.
class CoursePublishTest : public PublishTest {
protected:
    void Open(std::initializer_list<std::string> fixtures, const std::string& cloudFixture, const std::string& extra = "") {
        Build(fixtures, extra, cloudFixture, 1);
    }
};

}  // namespace tw::test
