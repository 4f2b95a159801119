// Publication of the school's settings, additional services with their types and prices,
// voucher types and course/service links, from the local school of web_services.sql into
// the cloud database (two identities of the school and another school, web_services_cloud.sql),
// on every engine: the rows the shop reads, the statements exactly as they are sent, and
// what a row that cannot be published costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "PublishFixture.h"

namespace tw::test {
namespace {

using Lines = std::vector<std::string>;

// Settings columns read back for comparison: a subset of those the UPDATE writes, including one
// privacy text and one sales text that are empty for school 7.
const std::string kSettingsColumns =
    "RagioneSociale, Indirizzo, Citta, CAP, Provincia, PartitaIva, Telefono, Sito, TestoPrivacyLang1, TestoPrivacyLang2,"
    " TestoVenditaLang4, TestoVenditaLang5";
// Service columns read back, covering ids, flags, a sample of web texts, the prices and the
// validity dates.
const std::string kServiceColumns =
    "IdScuola, CodiceScuola, IdServizioAggiuntivo, IdTipologiaServizio, Vuzoriduru, TitoloWebLang1, SottoTitoloWebLang2,"
    " DescrizWebLang1, PictureWeb, Simbolo, PrezzoAlGiorno, Prezzo, PrezzoPag, Dal, Al";

// Loads web_services locally and web_services_cloud into the cloud database, so t_Scuole already
// holds rows 7, 8 and 9 before any publication.
class PublishServices : public CatalogPublishTest {
protected:
    void SetUp() override { Open({"web_services"}, "", 1, "web_services_cloud"); }

    // Rows of t_Scuole ordered by Id, with NULL shown as "NULL". The rows of the other schools
    // show that an update touched only its target.
    Lines Settings() { return Rows("SELECT Id, " + kSettingsColumns + " FROM t_Scuole ORDER BY Id"); }
    // Ordered by service and then Dal, because one service can have several seasonal rows.
    Lines Services() {
        return Rows("SELECT " + kServiceColumns + " FROM t_ServiziAggiuntivi ORDER BY IdServizioAggiuntivo, Dal");
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, PublishServices, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

// Identity 1 writes school 7's row, while rows 8 and 9 keep their cloud values. Double quotes are
// stored doubled and the apostrophe of L'Aquila is stored single.
TEST_P(PublishServices, SettingsAreTrimmedWithQuotesDoubledAndReachTheSchoolsRowOnly) {
    Web().AggiornaImpostazioni(7, 1);
    EXPECT_EQ(Settings(),
              (Lines{"7|Scuola \"\"Neve\"\" Srl|Via Roma 1|L'Aquila|67100|AQ|01234567890|0862 1|https://neve.example|"
                     "Privacy|||Sales",
                     "8|vecchia|NULL|vecchia|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                     "9|altra|NULL|Cortina|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"}));
}

// Identity 2 writes row 8 with the ski club's data, leaving rows 7 and 9 as loaded.
TEST_P(PublishServices, TheSecondCyclePublishesTheSkiClubSettings) {
    Web().AggiornaImpostazioni(8, 2);
    EXPECT_EQ(Settings(),
              (Lines{"7|vecchia|NULL|vecchia|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                     "8|Sci Club|Piazza Duomo 2|Roccaraso|67037|AQ|09876543210|0864 2|https://club.example|"
                     "|Privacy club|Vendita club|",
                     "9|altra|NULL|Cortina|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"}));
}

// The deletions accumulate: the second iteration runs with both Master4 and Master empty. After
// each one, no UPDATE is sent and the settings match the snapshot taken before the loop.
TEST_P(PublishServices, ASettingsTableWithoutItsRowLeavesTheSchoolsSettingsAsTheyWere) {
    const Lines before = Settings();
    for (const char* table : {"Master4", "Master"}) {
        SCOPED_TRACE(table);
        LocalSql(std::string("DELETE FROM ") + table);
        log_.clear();
        EXPECT_NO_THROW(Web().AggiornaImpostazioni(7, 1));
        EXPECT_TRUE(Sent("UPDATE").empty());
        EXPECT_EQ(Settings(), before);
    }
}

// The cut to sixty characters comes after the apostrophes became "&acute;", so it can fall inside
// an entity. Type 2 has no texts besides its title and gets Ordine 0.
TEST_P(PublishServices, ServiceTypesCarryTitlesCutToSixtyCharacters) {
    Web().AggiornaTipologieServiziAggiuntivi("7", "DEMO");
    EXPECT_EQ(Rows("SELECT IdScuola, CodiceScuola, IDTipologia, TitoloLang1, TitoloLang2, TitoloLang3, Ordine"
                   " FROM t_TipologieServiziAggiuntivi ORDER BY IDTipologia"),
              (Lines{// cut after the apostrophes became "&acute;", here inside the second one
                     "7|DEMO|1|Skipass e noleggio dell&acute;attrezzatura completa per l&ac|Skipass||2",
                     "7|DEMO|2|Noleggio|||0"}));
}

// Service 10 yields two rows, one per season. Services 12 and 13 have no seasons and share the
// configured season's dates 2025-12-01 to 2026-04-15.
TEST_P(PublishServices, ServicesArePricedByDayPackageOrSeasonWithTheirValidityAndDeposit) {
    Web().AggiornaListiniServiziAggiuntivi("7", "DEMO");
    EXPECT_EQ(Services(),
              (Lines{// two seasonal prices: 12.5 (deposit 30% of it, rounded down) and 0, which falls back to
                     // the package price; a season without end is valid on its first day only
                     "7|DEMO|10|1|1|Skipass dell&acute;anno|Tutte le piste|Riga 1<BR/>Riga 2|skipass.jpg|3|0|12.5|3|"
                     "2025-12-20|2026-01-06",
                     "7|DEMO|10|1|1|Skipass dell&acute;anno|Tutte le piste|Riga 1<BR/>Riga 2|skipass.jpg|3|0|100|30|"
                     "2026-02-01|2026-02-01",
                     // seasonal price 0 of a day-priced package: the day price; no deposit asked
                     "7|DEMO|11|2|0|Sci||||0|1|40.95|0|2026-01-10|2026-01-20",
                     // no seasons: the configured season; day price 0 falls back to the package price
                     "7|DEMO|12|2|0|Casco||||1|1|80|25|2025-12-01|2026-04-15",
                     // a fixed deposit of 0 asks none
                     "7|DEMO|13|2|0|Bastoncini||||1|1|35|0|2025-12-01|2026-04-15"}));
}

// Vouchers 1 and 4 are published, and the description of voucher 1 is cut after the apostrophe
// replacement. Voucher 4 carries its validity as 30 days and empty web texts.
TEST_P(PublishServices, VouchersAreCutToFiftyCharactersAndOneWithoutValueIsNotPublished) {
    Web().AggiornaTipiBuoni("7", "DEMO");
    EXPECT_EQ(Rows("SELECT IdScuola, IDTipoBuono, Descrizione, Ordine, Valore, Regalo, Anni, Mesi, Giorni,"
                   " TitoloWebLang1, DescrizWebLang2 FROM t_TipiBuono ORDER BY IDTipoBuono"),
              (Lines{"7|1|L&acute;abbonamento dell&acute;anno: dieci lezioni|2|50.5|1|1|0|0|Buono|a<BR/>b",
                     "7|4|Buono 100|1|100|0|0|0|30||"}));
}

// Courses 152 and 153 are each linked to service 10 as mandatory and to service 12 as optional.
TEST_P(PublishServices, CoursesAreLinkedToTheirTypesServicesByTheLocalCourseNumber) {
    Web().AggiornaCorsiServizi("7", "DEMO");
    EXPECT_EQ(Rows("SELECT IDScuola, CodiceScuola, IDCorso, Obbligatorio, IdServizioAggiuntivo FROM t_CorsiServizi"
                   " ORDER BY IDCorso, IdServizioAggiuntivo"),
              (Lines{"7|DEMO|152|1|10", "7|DEMO|152|0|12", "7|DEMO|153|1|10", "7|DEMO|153|0|12"}));
}

// Refusing '2025-12-20' drops only the first seasonal row of service 10, so service 10 still
// appears through its second row. The fragment " 153,'1'" includes the leading blank and the
// quoted flag, so it matches only course 153's mandatory link.
TEST_P(PublishServices, ARefusedRowIsSkippedAndTheOthersArePublished) {
    ExpectRefusedRowsSkipped({
        {"t_TipologieServiziAggiuntivi", "'Noleggio'",
         [](CDBQueryAzure& w) { w.AggiornaTipologieServiziAggiuntivi("7", "DEMO"); },
         "SELECT IDTipologia FROM t_TipologieServiziAggiuntivi", {"1"}},
        {"t_ServiziAggiuntivi", "'2025-12-20'", [](CDBQueryAzure& w) { w.AggiornaListiniServiziAggiuntivi("7", "DEMO"); },
         "SELECT IdServizioAggiuntivo FROM t_ServiziAggiuntivi ORDER BY IdServizioAggiuntivo",
         {"10", "11", "12", "13"}},
        {"t_TipiBuono", "'Buono 100'", [](CDBQueryAzure& w) { w.AggiornaTipiBuoni("7", "DEMO"); },
         "SELECT IDTipoBuono FROM t_TipiBuono", {"1"}},
        {"t_CorsiServizi", " 153,'1'", [](CDBQueryAzure& w) { w.AggiornaCorsiServizi("7", "DEMO"); },
         "SELECT IDCorso, IdServizioAggiuntivo FROM t_CorsiServizi ORDER BY IDCorso, IdServizioAggiuntivo",
         {"152|10", "152|12", "153|12"}},
    });
}

TEST_P(PublishServices, NothingIsPublishedFromAListThatCannotBeRead) {
    expectLocalQueriesToRun_ = false;  // each refused local query is shown to the user
    // Dropping t_TipoPacchetti breaks the reads of service types and of services, and dropping
    // t_TipiBuono breaks the voucher read. That gives three messages, while the four
    // course-service inserts are the only statements sent.
    LocalSql("DROP TABLE t_TipoPacchetti; DROP TABLE t_TipiBuono");
    log_.clear();
    EXPECT_NO_THROW(Web().AggiornaTipologieServiziAggiuntivi("7", "DEMO"));
    EXPECT_NO_THROW(Web().AggiornaListiniServiziAggiuntivi("7", "DEMO"));  // joins the package types
    EXPECT_NO_THROW(Web().AggiornaTipiBuoni("7", "DEMO"));
    EXPECT_NO_THROW(Web().AggiornaCorsiServizi("7", "DEMO"));  // still readable: published
    EXPECT_EQ(Sent("INSERT INTO t_CorsiServizi").size(), 4u);
    EXPECT_EQ(log_.size(), 4u);
    EXPECT_EQ(view_.messages.size(), 3u);
}

// A configuration whose season cannot be read as dates.
class PublishServicesWithoutSeason : public CatalogPublishTest {
protected:
    // The season start becomes NULL and the season end an empty string, so neither can be read as
    // a date.
    void SetUp() override {
        Open({"web_services"}, "UPDATE Master SET InizioStagione = NULL, FineStagione = ''", 1, "web_services_cloud");
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, PublishServicesWithoutSeason, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

// Services 12 and 13 took the configured season; without it they get 1899-12-30 for both dates.
// Service 11's dates, from the row before them, do not carry over.
TEST_P(PublishServicesWithoutSeason, ServicesWithoutSeasonalPriceGetTheZeroDateNotAnotherRowsDates) {
    Web().AggiornaListiniServiziAggiuntivi("7", "DEMO");
    EXPECT_EQ(Rows("SELECT IdServizioAggiuntivo, Dal, Al FROM t_ServiziAggiuntivi ORDER BY IdServizioAggiuntivo, Dal"),
              (Lines{"10|2025-12-20|2026-01-06", "10|2026-02-01|2026-02-01", "11|2026-01-10|2026-01-20",
                     "12|1899-12-30|1899-12-30", "13|1899-12-30|1899-12-30"}));
}

// Numbers written with a comma by the locale, for the duration of a test: the C library's
// LC_NUMERIC when an Italian or German locale is installed, and C++'s global locale always.
class CommaDecimalLocale {
public:
    // Saves the current LC_NUMERIC name, then tries the Italian and German names until one is
    // installed; if none is, LC_NUMERIC stays as it was. The C++ global locale always gets the
    // Comma facet, and the locale takes ownership of the facet created with new.
    CommaDecimalLocale() : previousC_(std::setlocale(LC_NUMERIC, nullptr)) {
        for (const char* name : {"it_IT.UTF-8", "it_IT.utf8", "de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_NUMERIC, name)) break;
        previousCpp_ = std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
    // Restores both locales, so later tests and the read-back after the scope run with the
    // previous number format.
    ~CommaDecimalLocale() {
        std::locale::global(previousCpp_);
        std::setlocale(LC_NUMERIC, previousC_.c_str());
    }
    // True only when snprintf actually writes 12.5 as "12,5", which depends on an installed locale
    // having been found.
    static bool CLibraryWritesAComma() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 12.5);
        return std::string(text) == "12,5";
    }

private:
    // Overrides only the decimal point; the other numpunct behaviour, such as grouping, stays the
    // default.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // Kept as a std::string because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    std::string previousC_;
    std::locale previousCpp_;
};

// Statements exactly as the shop's database receives them, blanks included.
using ServiceStatements = PublishServices;

// This suite runs on the Embedded engine only.
INSTANTIATE_TEST_SUITE_P(Embedded, ServiceStatements, ::testing::Values(CloudEngine::Embedded),
                         [](const auto& info) { return EngineName(info.param); });

// Each case searches the whole log_ for its expected statement, so its position among the
// statements sent does not matter. The expected texts pin details such as the two blanks in "WHERE
// Id =  7" and amounts written without a leading blank.
TEST_P(ServiceStatements, AreWrittenAsTheShopExpectsThem) {
    struct Case {
        const char* what;
        std::function<void(CDBQueryAzure&)> publish;
        std::string expected;  // one of the statements sent
    };
    const std::vector<Case> cases = {
        {"settings: quoted texts, the school id after two blanks", [](CDBQueryAzure& w) { w.AggiornaImpostazioni(7, 1); },
         "UPDATE t_Scuole SET RagioneSociale='Scuola \"\"Neve\"\" Srl',Indirizzo='Via Roma 1',Citta='L''Aquila',"
         "CAP='67100',Provincia='AQ',PartitaIva='01234567890',Telefono='0862 1',Sito='https://neve.example',"
         "TestoPrivacyLang1='Privacy',TestoPrivacyLang2='',TestoPrivacyLang3='',TestoPrivacyLang4='',"
         "TestoPrivacyLang5='',TestoVenditaLang1='Vendita',TestoVenditaLang2='',TestoVenditaLang3='',"
         "TestoVenditaLang4='',TestoVenditaLang5='Sales' WHERE Id =  7"},
        {"service type", [](CDBQueryAzure& w) { w.AggiornaTipologieServiziAggiuntivi("7", "DEMO"); },
         "INSERT INTO t_TipologieServiziAggiuntivi(IdScuola,CodiceScuola,IDTipologia,TitoloLang1,TitoloLang2,"
         "TitoloLang3,TitoloLang4,TitoloLang5,Ordine) VALUES ( 7,'DEMO', 1,"
         "'Skipass e noleggio dell&acute;attrezzatura completa per l&ac','Skipass','','','', 2)"},
        {"service", [](CDBQueryAzure& w) { w.AggiornaListiniServiziAggiuntivi("7", "DEMO"); },
         "INSERT INTO t_ServiziAggiuntivi(IdScuola,CodiceScuola,IdServizioAggiuntivo,IdTipologiaServizio,Vuzoriduru,"
         "TitoloWebLang1,TitoloWebLang2,TitoloWebLang3,TitoloWebLang4,TitoloWebLang5,SottoTitoloWebLang1,"
         "SottoTitoloWebLang2,SottoTitoloWebLang3,SottoTitoloWebLang4,SottoTitoloWebLang5,DescrizWebLang1,"
         "DescrizWebLang2,DescrizWebLang3,DescrizWebLang4,DescrizWebLang5,PictureWeb,Simbolo,PrezzoAlGiorno,Prezzo,"
         "PrezzoPag,Dal,Al) VALUES ( 7,'DEMO', 10, 1,1,'Skipass dell&acute;anno','','','','','','Tutte le piste',"
         "'','','','Riga 1<BR/>Riga 2','','','','','skipass.jpg', 3,0,12.5,3,'2025-12-20','2026-01-06')"},
        {"day-priced service", [](CDBQueryAzure& w) { w.AggiornaListiniServiziAggiuntivi("7", "DEMO"); },
         "INSERT INTO t_ServiziAggiuntivi(IdScuola,CodiceScuola,IdServizioAggiuntivo,IdTipologiaServizio,Vuzoriduru,"
         "TitoloWebLang1,TitoloWebLang2,TitoloWebLang3,TitoloWebLang4,TitoloWebLang5,SottoTitoloWebLang1,"
         "SottoTitoloWebLang2,SottoTitoloWebLang3,SottoTitoloWebLang4,SottoTitoloWebLang5,DescrizWebLang1,"
         "DescrizWebLang2,DescrizWebLang3,DescrizWebLang4,DescrizWebLang5,PictureWeb,Simbolo,PrezzoAlGiorno,Prezzo,"
         "PrezzoPag,Dal,Al) VALUES ( 7,'DEMO', 11, 2,0,'Sci','','','','','','','','','','','','','','','', 0,1,40.95,0,"
         "'2026-01-10','2026-01-20')"},
        {"voucher", [](CDBQueryAzure& w) { w.AggiornaTipiBuoni("7", "DEMO"); },
         "INSERT INTO t_TipiBuono(IdScuola,IDTipoBuono,Descrizione,Ordine,Valore,Regalo,Anni,Mesi,Giorni,"
         "TitoloWebLang1,TitoloWebLang2,TitoloWebLang3,TitoloWebLang4,TitoloWebLang5,DescrizWebLang1,DescrizWebLang2,"
         "DescrizWebLang3,DescrizWebLang4,DescrizWebLang5) VALUES ( 7, 4,'Buono 100',1,100,0,0,0,30,'','','','','',"
         "'','','','','')"},
        {"course service", [](CDBQueryAzure& w) { w.AggiornaCorsiServizi("7", "DEMO"); },
         "INSERT INTO t_CorsiServizi(IDScuola,CodiceScuola,IDCorso,Obbligatorio,IdServizioAggiuntivo) VALUES"
         " ( 7,'DEMO', 152,'1', 10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        c.publish(Web());
        EXPECT_NE(std::find(log_.begin(), log_.end(), c.expected), log_.end()) << "sent:\n" << log_.front();
    }
}

// The inner scope restores the locales before Sent and Rows read the results back. The stream
// probe must show the comma, while the C library check only prints a note, since it depends on the
// locales installed.
TEST_P(ServiceStatements, AmountsKeepTheirPointUnderADecimalCommaLocale) {
    {
        CommaDecimalLocale comma;
        std::ostringstream probe;
        probe << 12.5;
        ASSERT_EQ(probe.str(), "12,5");  // the locale is in force for streams
        if (!CommaDecimalLocale::CLibraryWritesAComma())
            std::printf("note: no Italian or German locale installed; the C library still writes a point\n");
        Web().AggiornaListiniServiziAggiuntivi("7", "DEMO");
    }
    const Lines sent = Sent("INSERT INTO t_ServiziAggiuntivi");
    // Five inserts: two seasonal rows for service 10 and one each for services 11, 12 and 13.
    ASSERT_EQ(sent.size(), 5u);
    auto sentWith = [&sent](const std::string& piece) {
        return std::count_if(sent.begin(), sent.end(), [&](const std::string& s) { return s.find(piece) != std::string::npos; });
    };
    // Each amount must appear written with a point in exactly one statement, even though the
    // locale wrote commas while the statements were built.
    EXPECT_EQ(sentWith(", 3,0,12.5,3,'2025-12-20'"), 1);
    EXPECT_EQ(sentWith(", 0,1,40.95,0,'2026-01-10'"), 1);
    EXPECT_EQ(Rows("SELECT Prezzo FROM t_ServiziAggiuntivi WHERE IdServizioAggiuntivo = 10 ORDER BY Dal"),
              (Lines{"12.5", "100"}));
}

}  // namespace
}  // namespace tw::test
