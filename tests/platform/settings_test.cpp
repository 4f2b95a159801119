#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/CurrencyConvert.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

TEST(IniFile, PrivateProfileSemantics) {
    test::TempDir dir;
    auto ini = dir / "TVDataServer.ini";
    test::WriteFile(ini,
                    "\xEF\xBB\xBF; comment line\r\n"
                    "[DataBase]\r\n"
                    "Nome =  school.db  \r\n"
                    "nome = second.db\r\n"
                    "Vuoto=   \r\n"
                    "Quoted=\"  spaced  \"\r\n"
                    "[ tarveloweb ]\n"
                    "NOME=Cloud.db\n"
                    "Lungo=" + std::string(300, 'x') + "\n"
                    "Accenti=" + std::string(300, 'x').replace(250, 4, "àèìò") + "\n");
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"DataBase", "Nome", "school.db"},        // blanks around the value dropped, first key wins
        {"DATABASE", "NOME", "school.db"},        // sections and keys without regard to case
        {"DataBase", "Vuoto", ""},                // only blanks: empty
        {"DataBase", "Quoted", "  spaced  "},     // quotes keep the blanks inside
        {"TarveloWeb", "Nome", "Cloud.db"},
        {"TarveloWeb", "Missing", ""},
        {"Missing", "Nome", ""},
        {"TarveloWeb", "Lungo", std::string(254, 'x')},  // cut to the 255-character buffer
    };
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileString(ini, c.section, c.key), c.expected) << c.key;
    std::string accents = GetPrivateProfileString(ini, "TarveloWeb", "Accenti");
    EXPECT_EQ(CharCount(accents), 254u);  // counted in characters, never cut inside one
    EXPECT_EQ(accents.substr(250, 8), "àèìò");
    EXPECT_EQ(GetPrivateProfileString(dir / "missing.ini", "DataBase", "Nome", "def"), "def");
}

TEST(UserSettings, ReadFromTheUsersConfigFolder) {
    test::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(GetSetting("Tarvelo", "Configurazione", "PathFT", "none"), "none");
    std::filesystem::create_directories(dir / "Tarvelo");
    test::WriteFile(dir / "Tarvelo" / "settings.ini", "[Configurazione]\nPathFT=/srv/ft\n");
    EXPECT_EQ(UserSettingsFile("Tarvelo"), dir / "Tarvelo" / "settings.ini");
    EXPECT_EQ(GetSetting("Tarvelo", "Configurazione", "PathFT"), "/srv/ft");
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(CurrencyConvert, AddFetchByPositionAndMakeCurrent) {
    CurrencyConvert c;
    EXPECT_THROW(c.Item(1), Error);
    c.Add(1, "Euro", "€", "#,##0.00", 1.0);
    auto chf = c.Add(99, "Franco", "CHF", "#,##0.00", 0.95);
    EXPECT_EQ(c.Item(2), chf);
    EXPECT_THROW(c.Item(0), Error);
    EXPECT_THROW(c.Item(3), Error);
    c.SetCurrent(chf);
    EXPECT_EQ(c.Current()->id, 99);
    EXPECT_THROW(c.SetCurrent(std::make_shared<Currency>()), Error);
}

}  // namespace
}  // namespace tw
