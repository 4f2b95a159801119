// The cloud schemas: each loads into its engine and takes the statements exactly as the
// publisher writes them; the three declare the same tables and columns.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "CloudFixture.h"
#include "platform/Text.h"

namespace tw::test {
namespace {

class CloudSchemaTest : public ::testing::TestWithParam<CloudEngine> {};

INSTANTIATE_TEST_SUITE_P(Engines, CloudSchemaTest, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

// The fixture checks what each statement left behind; a failed check stops it with an error.
TEST_P(CloudSchemaTest, TakesEveryKindOfStatementThePublisherSends) {
    TempDir dir;
    CloudDatabase cloud(GetParam(), dir.path());
    std::string script = ReadFile(SourceFile("tests/fixtures/cloud_statements_check.sql"));
    // T-SQL names its temporary tables otherwise; a table of the test's own database does.
    if (GetParam() == CloudEngine::TSql) script = std::regex_replace(script, std::regex("CREATE TEMP TABLE"), "CREATE TABLE");
    ASSERT_NO_THROW(cloud.RunStatements(script));
    EXPECT_EQ(cloud.Count("cloud_check", "what = 'all checks ran'"), 1);
}

using Columns = std::set<std::string>;

// Table -> columns of every CREATE TABLE of a schema file, names in lower case.
std::map<std::string, Columns> Tables(const std::string& file) {
    std::map<std::string, Columns> tables;
    static const std::regex kTable(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\)\s*;)", std::regex::icase);
    static const std::regex kColumn(R"(^\s*(\w+)\s+\w)");
    std::string text;
    for (const auto& statement : SplitSqlScript(ReadFile(SourceFile(file)))) text += statement + ";\n";
    for (std::sregex_iterator it(text.begin(), text.end(), kTable), end; it != end; ++it) {
        Columns& columns = tables[Lower((*it)[1].str())];
        std::string body = (*it)[2].str();
        size_t start = 0;
        while (start <= body.size()) {
            size_t comma = body.find(',', start);
            std::string line = body.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            std::smatch m;
            // Lengths such as DECIMAL(9,2) hold no comma here: the schemas use no such type.
            if (std::regex_search(line, m, kColumn)) columns.insert(Lower(m[1].str()));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return tables;
}

TEST(CloudSchemas, DeclareTheSameTablesAndColumns) {
    auto sqlite = Tables("schema/cloud.sqlite.sql");
    auto postgres = Tables("schema/cloud.postgres.sql");
    auto sqlserver = Tables("schema/cloud.sqlserver.sql");
    const std::set<std::string> expected = {
        "t_scuole",       "t_transazioniincorso", "t_corsi",        "t_disponibilitacorso",
        "t_righecorso",   "t_listinocorsipacchetto", "t_livellinascosti", "t_periodiprivate",
        "t_listinoprivate", "t_disponibilitaprivate", "t_livelli",   "t_lingue",
        "t_utentiweb",    "t_agenzie",            "t_agenti",       "t_tipologiecorsiweb",
        "t_specialita",   "t_maestri",            "t_tipologieserviziaggiuntivi", "t_serviziaggiuntivi",
        "t_tipibuono",    "t_corsiservizi"};
    std::set<std::string> names;
    for (const auto& [name, columns] : sqlite) names.insert(name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(sqlite["t_disponibilitacorso"].size(), 1 + 3 + 120 + 4u);  // ID, IDCorso, dates, prices, ...
    for (const auto& [name, columns] : sqlite) {
        SCOPED_TRACE(name);
        EXPECT_EQ(postgres[name], columns);
        EXPECT_EQ(sqlserver[name], columns);
    }
    EXPECT_EQ(postgres.size(), sqlite.size());
    EXPECT_EQ(sqlserver.size(), sqlite.size());
}

}  // namespace
}  // namespace tw::test
