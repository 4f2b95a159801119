// A database file that cannot be opened is refused at once, with the file and the reason.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

TEST(SqliteOpen, FailuresNameTheFileAndTheReason) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    } cases[] = {
        {"missing", [](const std::filesystem::path&) {}, "no such file"},
        {"not a database", [](const std::filesystem::path& f) { test::WriteFile(f, std::string(4096, '\x5a')); },
         "file is not a database"},
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }, "(Is a directory)"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto file = dir / "school.db";
        c.make(file);
        try {
            SqliteConnection connection(file);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const DbError& e) {
            std::string what = e.what();
            EXPECT_EQ(what.rfind("Cannot open database '" + file.string() + "': ", 0), 0u) << c.name << ": " << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << c.name << ": " << what;
        }
    }
}

TEST(SqliteOpen, AMissingFileIsCreatedOnlyWhenAsked) {
    test::TempDir dir;
    EXPECT_THROW(SqliteConnection(dir / "a.db"), DbError);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.db"));
    SqliteConnection created(dir / "a.db", SqliteConnection::Mode::CreateIfMissing);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.db"));
}

}  // namespace
}  // namespace tw
