// The school configuration read from a real local database file (through each local backend:
// the file, and the file through the SQLite3 ODBC driver): defaults, the column each
// property comes from, Null rules, values that cannot be converted, missing tables and
// columns, the per-user PathFT setting, and the price rounding modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/CConfigurazione.h"
#include "platform/Date.h"
#include "platform/SqliteConnection.h"
#include "platform/View.h"
#include "publication/CTarveloDB.h"
#include "publication/RunContext.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

using test::ReadFile;
using test::SourceFile;
using test::TempDir;
using test::WriteFile;

// One property, how to read it off the object, and the value it should hold.
struct Expected {
    const char* property;
    // Wrapping each value in a Variant lets properties of different types share one table.
    std::function<Variant(const CConfigurazione&)> get;
    // Compared with Variant's ==. The plain literals in the tables, such as 25, true or "La
    // Direzione.", convert to Variant implicitly.
    Variant value;
};

// PROP expands to two initialisers, the stringised name and a lambda calling the accessor, so
// {PROP(Porta), 25} fills all three fields of Expected. FIELD does the same for a public data
// member that has no accessor, such as FileIntestazioneFatt.
#define PROP(name) #name, [](const CConfigurazione& c) { return Variant(c.name()); }
#define FIELD(name) #name, [](const CConfigurazione& c) { return Variant(c.name); }

// Null is tested before Empty so the two are reported apart. Otherwise the type name is printed
// with the text, so a value of the wrong type shows even when its text matches.
std::string Show(const Variant& v) {
    if (v.isNull()) return "Null";
    if (v.isEmpty()) return "Empty";
    return std::string(TypeName(v.type())) + " " + v.toText();
}

// EXPECT rather than ASSERT, so every wrong property in the table is reported, not just the first.
void ExpectAll(const CConfigurazione& c, const std::vector<Expected>& table) {
    for (const Expected& e : table) {
        Variant got = e.get(c);
        EXPECT_TRUE(got == e.value) << e.property << ": got " << Show(got) << ", expected " << Show(e.value);
    }
}

// Parameterised by local backend; the instantiation at the end runs every TEST_P once per backend.
class ConfigTest : public ::testing::TestWithParam<test::LocalBackend> {
protected:
    void SetUp() override {
        // Never read the real user's settings: every test gets its own settings folder.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) savedXdg_ = xdg;
        // The third argument 1 overwrites any value already set. The earlier value was saved just
        // above so TearDown can put it back.
        setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
        // The facade opens the database named under [DataBase] Nome, so this file must exist
        // before Open. LocalNome gives the name in the form the current backend needs.
        WriteFile(dir_ / "TVDataServer.ini", "[DataBase]\nNome=" + test::LocalNome(GetParam(), dir_.path(), "local.db") + "\n");
    }
    void TearDown() override {
        // Closes the facade, and with it its hold on local.db, before the environment is restored
        // and before the fixture's dir_ is removed.
        db_.reset();
        // Restores the saved value, or unsets the variable if it was unset before. The optional is
        // what tells those two cases apart.
        if (savedXdg_) setenv("XDG_CONFIG_HOME", savedXdg_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

    // Builds the local database from the schema, the fixtures and `extraSql`, then opens the
    // facade on it (which reads the configuration once).
    CConfigurazione& Open(std::vector<std::string> fixtures = {}, const std::string& extraSql = "") {
        {
            // The inner block closes this connection before the facade opens the same file.
            // CreateIfMissing lets the first call create local.db.
            SqliteConnection db(dir_ / "local.db", SqliteConnection::Mode::CreateIfMissing);
            // Order matters: schema, then the fixtures in the order given, then extraSql, so
            // extraSql can drop tables or columns the schema created.
            db.ExecuteScript(ReadFile(SourceFile("schema/local.sql")));
            for (const auto& f : fixtures) db.ExecuteScript(ReadFile(SourceFile("tests/fixtures/" + f)));
            if (!extraSql.empty()) db.ExecuteScript(extraSql);
        }
        // context_ points the facade at dir_, where SetUp wrote TVDataServer.ini.
        db_ = std::make_unique<CTarveloDB>(context_);
        // EXPECT rather than ASSERT, so the value checks still run and report after a failed
        // start.
        EXPECT_TRUE(db_->Initializa());
        // The reference lives inside db_ and stays valid only until db_ is reset or replaced.
        return db_->Configurazione();
    }

    // Changes the database behind the open facade's back, as another program of the suite would.
    void Exec(const std::string& sql) {
        // Opened without CreateIfMissing: the file is expected to exist already, made by Open.
        SqliteConnection db(dir_ / "local.db");
        db.ExecuteScript(sql);
    }

    long CountRows(const std::string& table) {
        SqliteConnection db(dir_ / "local.db");
        // The count is read from the column aliased n.
        return db.QueryNative("SELECT COUNT(*) AS n FROM " + table, true)["n"].toLong();
    }

    // Reads again into the same object, so values left by the earlier read can survive. The tests
    // on emptied and Null tables rely on this.
    CConfigurazione& Reread() {
        CConfigurazione& c = db_->Configurazione();
        // A true result is expected because Open connected the facade.
        // WithoutALocalConnectionOnlyPathFTIsRead shows the false case.
        EXPECT_TRUE(c.LeggiConfigurazione());
        return c;
    }

    void WriteUserSetting(const std::string& text) {
        // Writes settings.ini under Tarvelo in the folder SetUp put in XDG_CONFIG_HOME, never in
        // the real user's folder.
        std::filesystem::create_directories(dir_ / "xdg" / "Tarvelo");
        WriteFile(dir_ / "xdg" / "Tarvelo" / "settings.ini", text);
    }

    // Declaration order matters. context_ is built from dir_ and view_, so both are declared
    // before it. db_ is declared after, so it is destroyed before them.
    TempDir dir_;
    SilentView view_;
    RunContext context_{dir_.path(), view_};
    std::unique_ptr<CTarveloDB> db_;
    std::optional<std::string> savedXdg_;
};

TEST_P(ConfigTest, EmptySettingsTablesGiveTheDefaultsAndNothingIsWritten) {
    // No fixtures: the schema's tables stay empty, so every value below is a default or a value
    // filled by no table.
    CConfigurazione& c = Open();
    ExpectAll(c, {
                     {PROP(Porta), 25},
                     {PROP(MinScrittura), 30},
                     {PROP(MinLettura), 15},
                     {PROP(SMTPPort), 25},
                     {PROP(Firma), "La Direzione."},
                     {PROP(UtenteEmail), true},
                     {PROP(NomeScuolaEmail), true},
                     {PROP(TarveloWEBC), false},
                     {PROP(TarveloWEBP), false},
                     {PROP(TarveloWEB), false},
                     {PROP(codiceScuola), ""},
                     {PROP(codiceScuolaAlt), ""},
                     {PROP(InizioStagione), Variant()},
                     {PROP(FineStagione), Variant()},
                     {PROP(ArrotondamentoVIP), 0},
                     {PROP(ValutaEuro), 1},
                     {PROP(CambioValutaEuro), 1.0},
                     {PROP(NrStampeFatture), 1},
                     {PROP(RegimeFiscale), 1},
                     {PROP(RepartoVuzoriduruRT), 1},
                     {PROP(PacchettiANTISPAM), 0},
                     {PROP(ListinoPrivateInternet), false},
                     {PROP(PrivateConAcconto), 0},
                 });
    // Reading again over empty tables still succeeds.
    EXPECT_TRUE(c.LeggiConfigurazione());
    // An empty Master4 keeps its defaults and gets no row.
    EXPECT_EQ(CountRows("Master4"), 0);
    EXPECT_EQ(CountRows("Master"), 0);
}

TEST_P(ConfigTest, EveryPropertyComesFromItsColumn) {
    // config_school.sql fills Master to Master4 with a value for each property listed.
    CConfigurazione& c = Open({"config_school.sql"});
    ExpectAll(c, {
                     // Master
                     {PROP(TarveloWEBC), true},
                     {PROP(TarveloWEBP), false},
                     {PROP(TarveloWEB), true},
                     {PROP(URL), "https://shop.example"},
                     {PROP(UserId), "shopuser"},
                     {PROP(Password), "shop-pw"},
                     {PROP(Porta), 587},
                     {PROP(MinScrittura), 40},
                     {PROP(MinLettura), 20},
                     {PROP(codiceScuola), "SCI01"},
                     {PROP(ListinoCorsixStagionalita), true},
                     {PROP(InizioStagione), Variant::Date(DateSerial(2024, 12, 1))},
                     {PROP(FineStagione), Variant::Date(DateSerial(2025, 4, 15))},
                     {PROP(ArrotondamentoVIP), 2},
                     {PROP(NomeScuola), "Scuola Sci Monte"},
                     {PROP(RagioneSociale), "Monte Srl"},
                     {PROP(indirizzo), "Via Neve 1"},
                     {PROP(Citta), "Nevegal"},
                     {PROP(CAP), "32100"},
                     {PROP(Provincia), "BL"},
                     {PROP(CodiceScuolaWEB), "SCI01"},
                     {PROP(PIVA), "01234567890"},
                     {PROP(SMTPServer), "smtp.example"},
                     {PROP(SMTPAutentication), true},
                     {PROP(SMTPPort), 465},
                     {PROP(POP3Server), "pop.example"},
                     {PROP(SMTPSSL), true},
                     {PROP(SMTPTLS), false},
                     {PROP(UserNameServer), "mailer"},
                     {PROP(PasswordServer), "mail-pw"},
                     {PROP(IndirizzoEMail), "info@example"},
                     {PROP(PrioritaEMail), 3},
                     {PROP(NotificaEMail), 1},
                     {PROP(TipologiaEMail), 2},
                     {PROP(FileLogo), "logo.png"},
                     {PROP(Firma), "Il Direttore"},
                     {PROP(TestoPrivacy), "Testo privacy"},
                     {PROP(UtenteEmail), false},
                     {PROP(NomeScuolaEmail), false},
                     // Master2
                     {PROP(PrivateConAcconto), 2},
                     {PROP(PrivateTipoAcconto), 1},
                     {PROP(PrivatePercAcconto), 30.5},
                     {PROP(PrivateAcconto), 50.25},
                     {PROP(VariazioneListiniPriv), true},
                     {PROP(ListinoPrivateInternet), true},
                     {FIELD(FileIntestazioneFatt), "testata.rtf"},
                     {FIELD(FilePiePaginaFatt), "piede.rtf"},
                     {PROP(ValutaEuro), 99},
                     {PROP(CambioValutaEuro), 1.95583},
                     {PROP(PDC), true},
                     // Master3
                     {PROP(CodFisc), "MNTSCI80A01A001Z"},
                     {PROP(euiban), "IT60X0542811101000000123456"},
                     {PROP(Telefono), "0437 111"},
                     {PROP(eMail), "scuola@example"},
                     {PROP(PathFE), "/srv/fe"},
                     {PROP(SiglaREA), "BL"},
                     {PROP(numeroREA), "98765"},
                     {PROP(CapitaleSociale), 10000.5},
                     {PROP(SocioUnico), true},
                     {PROP(InLiquidazione), true},
                     {PROP(RegimeFiscale), 4},
                     {PROP(Intermediario), true},
                     {PROP(CodiceIDintermediario), "INT01"},
                     {PROP(emailIntermediario), "intermediario@example"},
                     {PROP(telefonointermediario), "0437 222"},
                     {PROP(SiglaTrasmissione), "IT"},
                     {PROP(ProgressivoTrasmissione), 123456},
                     {PROP(PECSDI), true},
                     {PROP(IndirizzoPECSDI), "pec@example"},
                     {PROP(AllegatoPDFSDI), true},
                     {PROP(NrStampeFatture), 2},
                     {PROP(IDAliquotaSpeseIncasso), 7},
                     {PROP(IDAliquotaSpeseBolli), 8},
                     {PROP(PrezziIVAEsclusa), true},
                     {PROP(FatturaPersonalizzata), true},
                     {PROP(AnnoLabel), 2025},
                     {PROP(PercRitenuta), 20.0},
                     {PROP(TipoPagamentoRitenuta), 3},
                     {PROP(ImportoBollo), 2.0},
                     {PROP(LimiteOpEsenti), 77.47},
                     {PROP(ModalitaBollo), 1},
                     {PROP(BolloSuF24), true},
                     {PROP(BolloCaricoCliente), true},
                     // Master4: the alternative code loses its blanks
                     {PROP(FAllegato2), "allegato2.pdf"},
                     {PROP(EMailInCopia), "copia@example"},
                     {PROP(IDCassaWEB), 9},
                     {PROP(TipoDocumentoIva), 2},
                     {PROP(ServizioWEBFatture), true},
                     {PROP(ServizioWEBRT), true},
                     {PROP(ServizioWEBCAPARRE), true},
                     {PROP(emailFatturazioneWEB), true},
                     {PROP(CreaFileXmlWEB), true},
                     {PROP(codiceScuolaAlt), "SCI01-SC"},
                 });
}

TEST_P(ConfigTest, NullColumnsFollowTheirRule) {
    // The fixture holds rows whose setting columns are Null. The groups below show that Null has
    // no single meaning.
    CConfigurazione& c = Open({"config_null_settings.sql"});
    ExpectAll(c, {
                     // Null gives 0, empty or False, not the default
                     {PROP(Porta), 0},
                     {PROP(MinScrittura), 0},
                     {PROP(MinLettura), 0},
                     {PROP(SMTPPort), 0},
                     {PROP(Firma), ""},
                     {PROP(UtenteEmail), false},
                     {PROP(NomeScuolaEmail), false},
                     {PROP(codiceScuola), ""},
                     {PROP(ValutaEuro), 0},
                     {PROP(CambioValutaEuro), 0.0},
                     {PROP(ListinoPrivateInternet), false},
                     {PROP(NrStampeFatture), 0},
                     {PROP(IDCassaWEB), 0},
                     {PROP(codiceScuolaAlt), ""},
                     // Null stays Null
                     {PROP(InizioStagione), Variant::Null()},
                     {PROP(FineStagione), Variant::Null()},
                     // Null gives 1
                     {PROP(RegimeFiscale), 1},
                     // unchanged: the default
                     {PROP(TarveloWEBC), false},
                     {PROP(TarveloWEB), false},
                     {PROP(ArrotondamentoVIP), 0},
                     // filled by no table
                     {PROP(RepartoVuzoriduruRT), 1},
                 });
}

// Properties without a default keep what an earlier read gave them when their table is
// empty; properties with one go back to it.
TEST_P(ConfigTest, RereadingEmptiedTablesKeepsOnlyPropertiesWithoutDefault) {
    Open({"config_school.sql"});
    // Deletes behind the open facade's back, so only the reread can see the tables are empty.
    Exec("DELETE FROM Master; DELETE FROM Master2; DELETE FROM Master3; DELETE FROM Master4;");
    CConfigurazione& c = Reread();
    ExpectAll(c, {
                     {PROP(TestoPrivacy), "Testo privacy"},
                     {PROP(PrivateConAcconto), 2},
                     {PROP(PrivatePercAcconto), 30.5},
                     {PROP(ListinoPrivateInternet), true},
                     {PROP(euiban), "IT60X0542811101000000123456"},
                     {PROP(Telefono), "0437 111"},
                     {PROP(eMail), "scuola@example"},
                     {PROP(PercRitenuta), 20.0},
                     {PROP(ModalitaBollo), 1},
                     {PROP(BolloCaricoCliente), true},
                     {PROP(Porta), 25},
                     {PROP(Firma), "La Direzione."},
                     {PROP(codiceScuola), ""},
                     {PROP(TarveloWEB), false},
                     {PROP(ValutaEuro), 1},
                     {PROP(RegimeFiscale), 1},
                     {PROP(codiceScuolaAlt), ""},
                     {PROP(InizioStagione), Variant()},
                 });
    // The reread, like the first read, adds no row to the emptied Master4.
    EXPECT_EQ(CountRows("Master4"), 0);
}

// A Null where the rule is "unchanged" keeps the earlier value only where no default resets it.
TEST_P(ConfigTest, RereadingNullColumnsTellsUnchangedFromBlank) {
    Open({"config_school.sql"});
    // One script empties the tables and then loads the Null fixture, so the reread meets rows of
    // Nulls rather than no rows.
    Exec("DELETE FROM Master; DELETE FROM Master2; DELETE FROM Master3; DELETE FROM Master4;" +
         ReadFile(SourceFile("tests/fixtures/config_null_settings.sql")));
    CConfigurazione& c = Reread();
    ExpectAll(c, {
                     // unchanged, no default: the earlier value
                     {PROP(PrivateConAcconto), 2},
                     {PROP(PrivateTipoAcconto), 1},
                     {PROP(PrivatePercAcconto), 30.5},
                     {PROP(PrivateAcconto), 50.25},
                     // unchanged, with a default: the default
                     {PROP(CodiceScuolaWEB), ""},
                     {PROP(NomeScuola), ""},
                     {PROP(ArrotondamentoVIP), 0},
                     {PROP(VariazioneListiniPriv), false},
                     {PROP(SocioUnico), false},
                     // blank, no default: blank
                     {PROP(TestoPrivacy), ""},
                     {PROP(euiban), ""},
                     {PROP(ListinoPrivateInternet), false},
                     {PROP(PercRitenuta), 0.0},
                     {PROP(BolloSuF24), false},
                 });
}

// The text's leading number decides each flag; no number gives false. Examples: "2 corsi" gives
// true, "Yes" false, "0.5" true, " 3" true despite the blank, "x1" false. TarveloWEB is true when
// either flag is.
TEST_P(ConfigTest, WebFlagsTakeTheNumberTheirTextBeginsWith) {
    struct Case {
        const char* collettivi;
        const char* private_;
        bool c, p, web;
    };
    const Case cases[] = {
        {"0", "1", false, true, true},       {"1", "0", true, false, true},
        {"0", "0", false, false, false},     {"-1", "0", true, false, true},
        {"'2 corsi'", "NULL", true, false, true}, {"'Yes'", "'No'", false, false, false},
        {"'0.5'", "0", true, false, true},   {"' 3'", "'x1'", true, false, true},
    };
    // A single Master row, so each UPDATE below changes exactly that row.
    Open({}, "INSERT INTO Master (Id) VALUES (1);");
    for (const Case& k : cases) {
        // Pasted in as SQL: quoted cases are stored as text, the others as numbers, and NULL as
        // SQL Null.
        Exec(std::string("UPDATE Master SET Web2Collettivi = ") + k.collettivi + ", Web2Private = " + k.private_);
        CConfigurazione& c = Reread();
        EXPECT_EQ(c.TarveloWEBC(), k.c) << k.collettivi;
        EXPECT_EQ(c.TarveloWEBP(), k.p) << k.private_;
        EXPECT_EQ(c.TarveloWEB(), k.web) << k.collettivi << " / " << k.private_;
    }
}

// From the cases: a number rounds to the nearest whole, so 1.6 gives 2 while 0.4 gives 0. Then 0,
// Null and text without a number all give 1.
TEST_P(ConfigTest, RegimeFiscaleZeroOrNullIsOne) {
    struct Case {
        const char* column;
        int16_t expected;
    };
    const Case cases[] = {{"0", 1}, {"NULL", 1}, {"3", 3}, {"0.4", 1}, {"1.6", 2}, {"'forfettario'", 1}};
    // The row that each UPDATE of RegimeFiscale changes.
    Open({}, "INSERT INTO Master3 (Id) VALUES (1);");
    for (const Case& k : cases) {
        Exec(std::string("UPDATE Master3 SET RegimeFiscale = ") + k.column);
        EXPECT_EQ(Reread().RegimeFiscale(), k.expected) << k.column;
    }
}

TEST_P(ConfigTest, AValueThatCannotBeConvertedLeavesOnlyItsProperty) {
    // A bad column sends only its own property back to its default (Porta to 25, SMTPPort to 25).
    // Other properties, such as MinScrittura at 45, keep what they read.
    CConfigurazione& c = Open({"config_bad_values.sql"});
    ExpectAll(c, {
                     {PROP(Porta), 25},  // a word
                     {PROP(MinScrittura), 45},
                     {PROP(MinLettura), 12},
                     {PROP(SMTPPort), 25},  // beyond 16 bits
                     {PROP(PrioritaEMail), 4},
                     {PROP(codiceScuola), "SCI02"},
                     {PROP(ValutaEuro), 1},
                     {PROP(CambioValutaEuro), 2.5},
                     {PROP(PrivateConAcconto), 0},
                     {PROP(RegimeFiscale), 1},
                     {PROP(NrStampeFatture), 1},
                     {PROP(IDAliquotaSpeseIncasso), 6},
                     {PROP(IDCassaWEB), 0},
                     {PROP(TipoDocumentoIva), 3},
                     {PROP(codiceScuolaAlt), "ALT"},
                 });
}

TEST_P(ConfigTest, AMissingTableOrColumnLeavesTheRestRead) {
    // Dropping Porta_TvWeb2 sends Porta back to 25, while MinScrittura, from the same table, still
    // reads 40. All of Master2's properties go back to their defaults, and Master3 and Master4 are
    // still read.
    CConfigurazione& c = Open({"config_school.sql"}, "DROP TABLE Master2; ALTER TABLE Master DROP COLUMN Porta_TvWeb2;");
    ExpectAll(c, {
                     {PROP(Porta), 25},
                     {PROP(MinScrittura), 40},
                     {PROP(codiceScuola), "SCI01"},
                     {PROP(ValutaEuro), 1},
                     {PROP(CambioValutaEuro), 1.0},
                     {FIELD(FileIntestazioneFatt), ""},
                     {PROP(RegimeFiscale), 4},
                     {PROP(codiceScuolaAlt), "SCI01-SC"},
                 });
}

TEST_P(ConfigTest, PathFTComesFromTheUserSettingsAndSurvivesTheDefaults) {
    // PathFT comes from [Configurazione] in the user's settings.ini, not from the database.
    WriteUserSetting("[Configurazione]\nPathFT=/srv/fatture\n");
    CConfigurazione& c = Open({"config_school.sql"});
    EXPECT_EQ(c.PathFT, "/srv/fatture");
    // Resetting the defaults does not clear PathFT.
    c.ImpostaDefault();
    EXPECT_EQ(c.PathFT, "/srv/fatture");

    std::filesystem::remove(dir_ / "xdg" / "Tarvelo" / "settings.ini");
    // A reread with the file gone clears PathFT rather than keeping the earlier value.
    EXPECT_EQ(Reread().PathFT, "");
}

TEST_P(ConfigTest, WithoutALocalConnectionOnlyPathFTIsRead) {
    WriteUserSetting("[Configurazione]\nPathFT=/srv/fatture\n");
    // Initializa is never called, so the facade has no local connection.
    CTarveloDB db(context_);  // never initialised: no local connection
    CConfigurazione& c = db.Configurazione();
    EXPECT_FALSE(c.LeggiConfigurazione());
    EXPECT_EQ(c.PathFT, "/srv/fatture");
    // Porta is 0 rather than 25, so without a connection the read stops before setting the
    // defaults.
    EXPECT_EQ(c.Porta(), 0);  // the defaults were not set either
    EXPECT_EQ(c.Firma(), "");
}

TEST_P(ConfigTest, SettersAndPropertiesWithoutDefault) {
    CConfigurazione& c = Open({"config_school.sql"});
    c.SetRepartoScuola(3);
    c.SetProgressivoTrasmissione(77);
    EXPECT_EQ(c.RepartoScuola(), 3);
    EXPECT_EQ(c.ProgressivoTrasmissione(), 77);
    Reread();
    // RepartoScuola has no default and no column, so a reread leaves the set value in place.
    EXPECT_EQ(c.RepartoScuola(), 3);  // no default, no column
    // ProgressivoTrasmissione has a column, so the reread replaces 77 with the stored 123456.
    EXPECT_EQ(c.ProgressivoTrasmissione(), 123456);
}

TEST_P(ConfigTest, PrezzoArrotondatoByMode) {
    struct Case {
        double price;
        int mode;
        double expected;
    };
    // Read off the cases: mode 0 leaves the price alone; 1 rounds to the nearest whole with halves
    // to even (12.5 to 12, 13.5 to 14); 2 rounds to the nearest half; 3 rounds down; 4 rounds up
    // to the next half; 5 rounds up to the next whole.
    const Case cases[] = {
        // 12.5 in every mode
        {12.5, 0, 12.5}, {12.5, 1, 12}, {12.5, 2, 12.5}, {12.5, 3, 12}, {12.5, 4, 13}, {12.5, 5, 13},
        // a whole price never moves
        {20, 0, 20}, {20, 1, 20}, {20, 2, 20}, {20, 3, 20}, {20, 4, 20}, {20, 5, 20},
        // below and above the half
        {12.7, 1, 13}, {12.7, 2, 12.5}, {12.7, 3, 12}, {12.7, 4, 13}, {12.7, 5, 13},
        {12.3, 1, 12}, {12.3, 2, 12}, {12.3, 3, 12}, {12.3, 4, 12.5}, {12.3, 5, 13},
        {12.1, 5, 13}, {13.5, 1, 14}, {2.5, 1, 2},
        // negative prices: the whole part is the number below
        {-2.3, 3, -3}, {-2.3, 2, -2.5}, {-2.3, 4, -2}, {-2.3, 5, -2}, {-2.5, 1, -2},
        // modes outside 0..5 leave the price alone
        {12.3, 6, 12.3}, {12.3, -1, 12.3},
    };
    // A single Master row, so the UPDATE of ArrotondamentoVIP always has a row to change.
    Open({}, "INSERT INTO Master (Id) VALUES (1);");
    for (const Case& k : cases) {
        Exec("UPDATE Master SET ArrotondamentoVIP = " + std::to_string(k.mode));
        CConfigurazione& c = Reread();
        // ASSERT stops the test if the mode was not read back, since the price check would then
        // test the wrong mode.
        ASSERT_EQ(c.ArrotondamentoVIP(), k.mode);
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, such as an error
        // left by the arithmetic on 12.7.
        EXPECT_DOUBLE_EQ(c.PrezzoArrotondato(k.price), k.expected) << k.price << " in mode " << k.mode;
    }
}

// Instantiates every ConfigTest case once for each local backend.
INSTANTIATE_LOCAL_BACKENDS(ConfigTest);

}  // namespace
}  // namespace tw
