// Helpers shared by the test programs: temporary folders, files, and local databases built
// from the project's schema and fixture scripts.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "localdb/LocalRun.h"
#include "platform/SqliteConnection.h"
#include "platform/View.h"

namespace tw::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The whole file; a file that cannot be read raises (a missing fixture must not read as empty).
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::filesystem::path SourceFile(const std::string& relative) {
    return std::filesystem::path(TW_SOURCE_DIR) / relative;
}

// Creates `file` as a SQLite database from the given scripts, in order
// (paths relative to the source folder).
inline void CreateDatabase(const std::filesystem::path& file, std::initializer_list<std::string> scripts) {
    SqliteConnection db(file, SqliteConnection::Mode::CreateIfMissing);
    // One transaction: a script of many statements would otherwise wait for the disk at each.
    db.ExecuteNative("BEGIN");
    for (const auto& s : scripts) db.ExecuteScript(ReadFile(SourceFile(s)));
    db.ExecuteNative("COMMIT");
}

// Remembers every message box instead of showing it.
class RecordingView : public SilentView {
public:
    struct Shown {
        std::string text;
        MsgIcon icon;
        std::string title;
    };
    void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) override {
        shown.push_back({text, icon, title});
    }
    std::vector<Shown> shown;
};

// The run as the local database sees it, for the local layer's tests without the layers
// above: the program's folder, and message boxes on `view` under the program's title while
// `showMessages` holds (the run's MostraMessaggi).
class TestLocalRun final : public LocalRun {
public:
    TestLocalRun(std::filesystem::path dir, View& v) : programDir(std::move(dir)), view(&v) {}
    const std::filesystem::path& ProgramFolder() const override { return programDir; }
    bool ShowsMessages() const override { return showMessages; }
    void Message(const std::string& text, MsgIcon icon) override {
        if (showMessages) ShowMessage(text, icon);
    }
    void ShowMessage(const std::string& text, MsgIcon icon) override { view->MsgBox(text, icon, "TarveloWEB"); }

    std::filesystem::path programDir;
    View* view;
    bool showMessages = true;
};

}  // namespace tw::test
