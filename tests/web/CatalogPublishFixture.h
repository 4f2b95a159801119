// A school ready to publish its catalogue: a local SQLite database built from the schema and
// fixture scripts, opened through the facade as the program opens it, and a throwaway cloud
// database on one engine, reached by the web publisher through a component that records
// every statement it sends. Messages are on and recorded, so a local query that the database
// refuses shows up as a message.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "app/RunContext.h"
#include "localdb/CTarveloDB.h"
#include "platform/Error.h"
#include "platform/Date.h"
#include "platform/SqliteConnection.h"
#include "platform/View.h"
#include "web/CDBQueryAzure.h"

namespace tw::test {

class MessageRecordingView : public SilentView {
public:
    void MsgBox(const std::string& text, MsgIcon, const std::string&) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Hands every call to another component, except the statements that contain `marker`
// (when set), which fail as the cloud database would refuse them.
class RefusingWebDatabase : public WebDatabase {
public:
    RefusingWebDatabase(std::unique_ptr<WebDatabase> inner, const std::string& marker)
        : inner_(std::move(inner)), marker_(marker) {}
    void SetServerName(const std::string& v) override { inner_->SetServerName(v); }
    void SetDBName(const std::string& v) override { inner_->SetDBName(v); }
    void SetUserName(const std::string& v) override { inner_->SetUserName(v); }
    void SetPassword(const std::string& v) override { inner_->SetPassword(v); }
    Recordset GetRecordset(const std::string& sql) override { return inner_->GetRecordset(sql); }
    CommandResult ExecuteCommand(const std::string& sql) override {
        if (!marker_.empty() && sql.find(marker_) != std::string::npos)
            throw DbError("statement refused by the test", "42000", 0);
        return inner_->ExecuteCommand(sql);
    }

private:
    std::unique_ptr<WebDatabase> inner_;
    const std::string& marker_;
};

class CatalogPublishTest : public ::testing::TestWithParam<CloudEngine> {
protected:
    // Builds the local school from schema/local.sql and the fixtures (tests/fixtures/<name>.sql),
    // runs `extra` on it, then opens the facade (which reads the configuration) and connects
    // the publisher to a fresh cloud database of the test's engine.
    // `cloudFixture`, when given, fills the cloud database first.
    void Open(std::initializer_list<std::string> fixtures, const std::string& extra = "", int16_t cycles = 1,
              const std::string& cloudFixture = "") {
        const auto localFile = dir_.path() / "school.db";
        {
            SqliteConnection local(localFile, SqliteConnection::Mode::CreateIfMissing);
            local.ExecuteScript(ReadTextFile(SourceFile("schema/local.sql")));
            for (const auto& f : fixtures) local.ExecuteScript(ReadTextFile(SourceFile("tests/fixtures/" + f + ".sql")));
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
        tvdb_ = std::make_unique<CTarveloDB>(context_);
        ASSERT_TRUE(tvdb_->Initializa());
        auto refusing = std::make_unique<RefusingWebDatabase>(CreateWebDatabase(cloud_->Settings(), dir_.path()), refuse_);
        Web().Initialize(std::make_unique<RecordingWebDatabase>(std::move(refusing), log_), cloud_->Settings());
    }

    void TearDown() override {
        if (expectLocalQueriesToRun_) EXPECT_TRUE(view_.messages.empty()) << view_.messages.front();
    }

    CDBQueryAzure& Web() { return tvdb_->DBQueryAzure(); }
    CloudDatabase& Cloud() { return *cloud_; }

    // Changes the local database directly, as the office program would.
    void LocalSql(const std::string& script) {
        SqliteConnection local(dir_.path() / "school.db");
        local.ExecuteScript(script);
    }

    // The rows of a cloud query, each as its values joined by "|": NULL for a null, dates as
    // YYYY-MM-DD, numbers as their shortest text, so that every engine reads alike.
    std::vector<std::string> Rows(const std::string& sql) {
        Recordset rs = cloud_->Admin().GetRecordset(sql);
        std::vector<std::string> rows;
        if (rs.RecordCount() == 0) return rows;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (size_t i = 0; i < rs.Fields().size(); ++i) {
                const Variant& v = rs[rs.Fields()[i].name];
                if (i) line += "|";
                line += v.isNull() ? "NULL" : v.isDate() ? IsoDate(v.toDate()) : v.toText();
            }
            rows.push_back(line);
        }
        return rows;
    }

    // The statements sent since the log was last cleared that begin with `prefix`.
    std::vector<std::string> Sent(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& s : log_)
            if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
        return out;
    }

    TempDir dir_;
    MessageRecordingView view_;
    RunContext context_{dir_.path(), view_};
    std::vector<std::string> log_;
    std::string refuse_;  // statements that contain it are refused (none when empty)
    std::unique_ptr<CloudDatabase> cloud_;
    std::unique_ptr<CTarveloDB> tvdb_;  // released first: its connection goes before the database
    bool expectLocalQueriesToRun_ = true;
};

}  // namespace tw::test
