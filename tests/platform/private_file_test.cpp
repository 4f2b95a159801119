// The files written beside the program: private to its account, never written through a link.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Error.h"
#include "platform/PrivateFile.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

mode_t Mode(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + file.string());
    return st.st_mode & 07777;
}

// The message of the Error that `write` raises; empty when it raised none.
template <typename F>
std::string Refusal(F write) {
    try {
        write();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(WritePrivateFile, CreatesAFileForItsOwnerAloneThenReplacesOrAppends) {
    test::TempDir dir;
    const fs::path file = dir / "SiteUpdateErr.txt";
    const mode_t old = ::umask(022);  // the usual one, which would leave the file readable by all
    WritePrivateFile(file, "uno\r\n", FileWrite::Replace);
    ::umask(old);
    EXPECT_EQ(Mode(file), 0600u);
    WritePrivateFile(file, "due\r\n", FileWrite::Append);
    EXPECT_EQ(test::ReadFile(file), "uno\r\ndue\r\n");
    WritePrivateFile(file, "tre", FileWrite::Replace);
    EXPECT_EQ(test::ReadFile(file), "tre");
    WritePrivateFile(dir / "empty.txt", "", FileWrite::Append);
    EXPECT_EQ(test::ReadFile(dir / "empty.txt"), "");
}

TEST(WritePrivateFile, NarrowsAFileOfOursThatOthersCouldRead) {
    for (mode_t wide : {0644u, 0666u, 0640u, 0604u, 0660u}) {
        for (FileWrite how : {FileWrite::Replace, FileWrite::Append}) {
            test::TempDir dir;
            const fs::path file = dir / "TarveloWEB.log";
            test::WriteFile(file, "before\n");
            ASSERT_EQ(::chmod(file.c_str(), wide), 0);
            WritePrivateFile(file, "after\n", how);
            EXPECT_EQ(Mode(file), 0600u) << std::oct << wide;
            EXPECT_EQ(test::ReadFile(file), how == FileWrite::Append ? "before\nafter\n" : "after\n");
        }
    }
}

// Someone who may write the program's folder puts a link where the program writes: the file
// it leads to is neither written, nor truncated, nor created, and the error names the file.
TEST(WritePrivateFile, RefusesASymbolicLinkInItsPlace) {
    for (FileWrite how : {FileWrite::Replace, FileWrite::Append}) {
        test::TempDir dir, elsewhere;
        const fs::path target = elsewhere / "victim.txt", missing = elsewhere / "created.txt";
        test::WriteFile(target, "precious\n");
        const fs::path link = dir / "SiteUpdate.txt", dangling = dir / "errQuery.txt";
        fs::create_symlink(target, link);
        fs::create_symlink(missing, dangling);
        for (const fs::path& file : {link, dangling}) {
            const std::string why = Refusal([&] { WritePrivateFile(file, "done\r\n", how); });
            EXPECT_NE(why.find("Cannot write '" + file.string() + "'"), std::string::npos) << why;
            EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
            EXPECT_TRUE(fs::is_symlink(file));
        }
        EXPECT_EQ(test::ReadFile(target), "precious\n");
        EXPECT_FALSE(fs::exists(missing));
    }
}

TEST(WritePrivateFile, RefusesWhatIsNotAPlainFileOfOneName) {
    test::TempDir dir, elsewhere;
    struct Case {
        const char* name;
        void (*arrange)(const fs::path& file, const fs::path& elsewhere);
    } cases[] = {
        {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }},
        // Nobody reads the pipe: a write that waited for a reader would hold the run for ever.
        {"a pipe", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a hard link to another file",
         [](const fs::path& file, const fs::path& other) {
             test::WriteFile(other / "victim.txt", "precious\n");
             fs::create_hard_link(other / "victim.txt", file);
         }},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / (std::string("file of ") + c.name);
        c.arrange(file, elsewhere.path());
        for (FileWrite how : {FileWrite::Replace, FileWrite::Append}) {
            const std::string why = Refusal([&] { WritePrivateFile(file, "x", how); });
            EXPECT_EQ(why.rfind("Cannot write '" + file.string() + "': ", 0), 0u) << c.name << ": " << why;
        }
    }
    EXPECT_EQ(test::ReadFile(elsewhere / "victim.txt"), "precious\n");
}

TEST(MovePrivateFile, MovesAPlainFileNarrowedAndReplacesWithoutFollowing) {
    test::TempDir dir, elsewhere;
    const fs::path log = dir / "TarveloWEB.log", old = dir / "TarveloWEB.log.1";
    test::WriteFile(log, "block\n");
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    // A link where the old file goes is replaced, its target untouched.
    test::WriteFile(elsewhere / "victim.txt", "precious\n");
    fs::create_symlink(elsewhere / "victim.txt", old);
    MovePrivateFile(log, old);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::is_symlink(old));
    EXPECT_EQ(test::ReadFile(old), "block\n");
    EXPECT_EQ(Mode(old), 0600u);
    EXPECT_EQ(test::ReadFile(elsewhere / "victim.txt"), "precious\n");
}

TEST(MovePrivateFile, LeavesASymbolicLinkWhereItIs) {
    test::TempDir dir, elsewhere;
    const fs::path log = dir / "TarveloWEB.log", old = dir / "TarveloWEB.log.1";
    const fs::path victim = elsewhere / "victim.txt";
    test::WriteFile(victim, "precious\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
    fs::create_symlink(victim, log);
    const std::string why = Refusal([&] { MovePrivateFile(log, old); });
    EXPECT_NE(why.find("'" + log.string() + "'"), std::string::npos) << why;
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_symlink(log));
    EXPECT_FALSE(fs::exists(fs::symlink_status(old)));
    EXPECT_EQ(Mode(victim), 0644u);  // not narrowed through the link either
    EXPECT_EQ(test::ReadFile(victim), "precious\n");
}

TEST(ReadableByOthers, TellsGroupOrOthersReadBits) {
    test::TempDir dir;
    const fs::path file = dir / "TVDataServer.ini";
    test::WriteFile(file, "[TarveloWeb]\n");
    struct Case {
        mode_t mode;
        bool readable;
    } cases[] = {{0600, false}, {0400, false}, {0700, false}, {0620, false}, {0602, false},
                 {0640, true},  {0604, true},  {0644, true},  {0660, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(ReadableByOthers(file), c.readable) << std::oct << c.mode;
    }
    EXPECT_FALSE(ReadableByOthers(dir / "missing.ini"));
}

}  // namespace
}  // namespace tw
#endif
