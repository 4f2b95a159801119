// Publication of the school's reference data (levels, languages, specialities, instructors,
// web course types, web users, agencies, agency users) from the local school of
// web_reference.sql into the cloud database, on every engine: the rows the shop reads, the
// statements exactly as they are sent, and what a refused statement costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PublishFixture.h"
#include "platform/Error.h"

namespace tw::test {
namespace {

using Lines = std::vector<std::string>;

// Joins the values with "|" and no separator before the first, so {"7","DEMO"} gives "7|DEMO", the
// form of the rows the Rows checks compare against. Empty values still get their separator, so
// {"a","",""} gives "a||", and an empty list gives "".
std::string Join(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "|" : "") + values[i];
    return out;
}

// Every test of this suite opens the local school from web_reference, so each test starts from the
// same reference rows whatever an earlier test changed.
class PublishReference : public CatalogPublishTest {
protected:
    void SetUp() override { Open({"web_reference"}); }
};

// Runs each test once per engine in kAllEngines, and the name generator turns the engine into the
// test name suffix, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, PublishReference, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

// The expected rows show line breaks published as "<BR/>" and apostrophes as "&acute;", while
// empty web texts arrive as empty strings, so level 4 ends in five empty columns after Simbolo 0.
// Ordering by Ordine puts level 4 (Ordine 1) before level 7 (Ordine 2).
TEST_P(PublishReference, LevelsCarryTheirWebTextsWithLineBreaksAsHtml) {
    Web().InserisciLivelli("7", "DEMO");
    EXPECT_EQ(Rows("SELECT IdScuola, CodiceScuola, IDLivelloISO, Descrizione, Ordine, Simbolo, TitoloWebLang1,"
                   " TitoloWebLang2, TitoloWebLang3, DescrizWebLang1, DescrizWebLang5 FROM t_Livelli ORDER BY Ordine"),
              (Lines{"7|DEMO|4|Principiante|1|0|||||",
                     "7|DEMO|7|Livello <BR/>dell&acute;aquila|2|3|Aquila|Adler||Riga 1<BR/>Riga 2|fine"}));
}

// Two phases on the same fixture: with one level left, refusing its statement must throw DbError
// out of InserisciLivelli; with no level left, the call must succeed, send nothing and leave
// t_Livelli empty.
TEST_P(PublishReference, NoLevelsIsAValidStateButARefusedLevelStopsThePublication) {
    LocalSql("DELETE FROM t_LivelliISO WHERE IDLivelloISO = 4");
    // The text matches only the statement of the level whose description starts with "Livello", so
    // nothing else is refused.
    RefuseContaining("'Livello ");  // the one level left
    EXPECT_THROW(Web().InserisciLivelli("7", "DEMO"), DbError);
    // Clearing refuse_ lets the second phase send its statements normally.
    refuse_ = nullptr;

    LocalSql("DELETE FROM t_LivelliISO");
    // Cleared so that the emptiness check below covers only the second call.
    log_.clear();
    EXPECT_NO_THROW(Web().InserisciLivelli("7", "DEMO"));
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(Cloud().Count("t_Livelli"), 0);
}

// The level with Ordine 1 is sent and kept before the refusal of the next one, so the DbError does
// not undo inserts already made.
TEST_P(PublishReference, LevelsAlreadyInsertedStayWhenALaterOneIsRefused) {
    // Level 4, "Principiante", does not contain this text and is sent before the refused one.
    RefuseContaining("'Livello ");  // the second level in order
    EXPECT_THROW(Web().InserisciLivelli("7", "DEMO"), DbError);
    EXPECT_EQ(Rows("SELECT IDLivelloISO FROM t_Livelli"), Lines{"4"});
}

TEST_P(PublishReference, LevelsThatCannotBeReadLocallyReachTheCaller) {
    expectLocalQueriesToRun_ = false;  // the refused local query is shown to the user
    // Dropping the table makes the local read of levels fail; it is reported once through view_
    // and still propagates as Error, not only as DbError.
    LocalSql("DROP TABLE t_LivelliISO");
    EXPECT_THROW(Web().InserisciLivelli("7", "DEMO"), Error);
    EXPECT_EQ(view_.messages.size(), 1u);
}

// The cases run in sequence on the same fixture, so the second case's update is still in force
// when the third deletes every row; each case clears the school's published languages, republishes
// them and compares the result.
TEST_P(PublishReference, LanguagesGoToTheirSlotsWithItalianWhenNoneIsSet) {
    struct Case {
        const char* what;
        std::string localChange;
        Lines rows;  // slot | code | customers only
    };
    const std::vector<Case> cases = {
        {"fixture: English for customers only, an unknown number as Italian, German", "",
         {"DEMO|2|EN|1", "DEMO|5|IT|0", "DEMO|9|DE|0"}},
        {"every slot 0 or null",
         "UPDATE t_LingueWeb SET Lingua1 = 0, Lingua2 = NULL, Lingua3 = 0, Lingua4 = 0, Lingua5 = 0, Lingua6 = 0,"
         " Lingua7 = NULL, Lingua8 = 0, Lingua9 = 0, Lingua10 = 0",
         {"DEMO|1|IT|0"}},
        {"no row at all", "DELETE FROM t_LingueWeb", {"DEMO|1|IT|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.localChange.empty()) LocalSql(c.localChange);
        // Removing the rows published by the previous case first means each check sees only the
        // rows its own case published.
        Web().EliminaLingueEsistenti("DEMO");
        Web().InserisciLingue("DEMO");
        EXPECT_EQ(Rows("SELECT CodiceScuola, IDTarvelo, CodiceISO, SoloLinguaCliente FROM t_lingue ORDER BY IDTarvelo"),
                  c.rows);
    }
}

// Published IdSpecialita is the local number plus one, so ids 1 and 5 here come from local
// specialities 0 and 4; the other local specialities produce no row at all.
TEST_P(PublishReference, SpecialitiesAreShiftedByOneAndStarredOrExcludedOnesStayHome) {
    Web().InserisciSpecialita("7", "DEMO");
    EXPECT_EQ(Rows("SELECT IdScuola, CodiceScuola, IdSpecialita, DescrSpecialita, TitoloWebLang1, TitoloWebLang3,"
                   " Ordine, Simbolo, Maggiorazione, EscludiPersoneAggiunte FROM t_Specialita ORDER BY IdSpecialita"),
              (Lines{"7|DEMO|1|Sci alpino|Sci|Ski|1|11|40.95|1",
                     "7|DEMO|5|Snowboard<BR/>freestyle|L&acute;aria||2|0|0|0"}));
}

// The columns are built so that the twenty grouped ones follow the order IdSpecialita1..5,
// IdLingua1..5, DescrSpecialita1..5, Lingua1..5, the same order the expected rows list their
// values in.
TEST_P(PublishReference, InstructorsCarrySexSpecialitiesAndLanguageCodes) {
    Web().InserisciMaestri("7", "DEMO");
    std::string columns = "IdScuola, CodiceScuola, IdMaestro, TitoloWEB, DescrizWEB, PictureWEB, Site, Email, Mobile,"
                          " Telefono, Sesso, Visibile";
    for (const char* group : {"IdSpecialita", "IdLingua", "DescrSpecialita", "Lingua"})
        for (int n = 1; n <= 5; ++n) columns += std::string(", ") + group + std::to_string(n);
    // DescrSpecialita1 keeps the raw CR LF, unlike the "<BR/>" of the speciality and level texts,
    // and Lingua1 is "GB" although LinguaParlataSigla(3) gives "EN", so these descriptions come
    // from the local lookup. Instructor 2 shows the defaults: every speciality slot 1, every
    // language slot 0 and all descriptions empty.
    const Lines expected = {
        Join({"7", "DEMO", "1", "RossiMario", "Maestro dell&acute;anno", "rossi.jpg", "https://example/rossi?a=1",
              "mario.o'neil@example", "333 1", "0437 1", "M", "1",
              // local specialities 4, 3 (starred), null, 0, 0 in the shop's numbering
              "5", "4", "1", "1", "1",
              // spoken languages as numbers, then described by the local lookup only for the known ones
              "3", "9", "8", "0", "1",
              "Snowboard\r\nfreestyle", "", "", "", "",
              "GB", "", "NL", "", "IT"}),
        Join({"7", "DEMO", "2", "Bianchi Anna", "", "", "", "", "", "", "F", "0",
              "1", "1", "1", "1", "1",
              "0", "0", "0", "0", "0",
              "", "", "", "", "",
              "", "", "", "", ""}),
    };
    EXPECT_EQ(Rows("SELECT " + columns + " FROM t_Maestri ORDER BY IdMaestro"), expected);
}

// The rows come out ordered by Codifica 5, 10, 20, all under school 7. The double quotes of "Baby"
// stay doubled in the stored value itself, while its apostrophe is stored single.
TEST_P(PublishReference, WebCourseTypesKeepTheirQuotesDoubledAndTheirPictureName) {
    Web().InserisciTipologieCorsiWEB("DEMO", 7, 1);
    // One cycle: the types of both identities.
    EXPECT_EQ(Rows("SELECT CodiceScuola, IDScuola, IDTipologiaCorsoWEB, TitoloWebLang1, TitoloWebLang5,"
                   " SottoTitoloWebLang2, PictureWEB1, Hide, Codifica FROM t_TipologieCorsiWEB ORDER BY Codifica"),
              (Lines{"DEMO|7|3|Adulti||||0|5", "DEMO|7|2|Club|||club.png|0|10",
                     "DEMO|7|1|Corsi \"\"Baby\"\" dell'anno|Kids|Sotto|b.png|1|20"}));
}

// Apostrophes in user names, passwords, agency codes and descriptions are stored unchanged, not
// replaced by "&acute;" as in the web texts of levels and specialities.
TEST_P(PublishReference, WebUsersAndAgenciesArePublishedIntactWhateverTheirApostrophes) {
    Web().InserisciUtentiWEB("DEMO", 7);
    Web().InserisciAgenzie("DEMO", 7);
    EXPECT_EQ(Rows("SELECT CodiceScuola, IDScuola, NomeUtente, Password FROM t_UtentiWEB ORDER BY NomeUtente"),
              (Lines{"DEMO|7|O'Brien|pa'ss", "DEMO|7|shop2|y"}));
    // Hotel is the local flag as text, as the shop has always read it.
    EXPECT_EQ(Rows("SELECT CodiceScuola, IDScuola, IDAgenzia, CodiceAgenzia, Hotel, Sconto, Descrizione"
                   " FROM t_Agenzie ORDER BY IDAgenzia"),
              (Lines{"DEMO|7|1|AG'1|True|7.5|Hotel dell'Orso", "DEMO|7|2|RS|False|0|Rifugio Sole"}));
}

// Both luca and zero have no agency: they get IdAgenzia -99 and an empty eMail, while mario keeps
// agency 1 and his eMail.
TEST_P(PublishReference, AgencyUsersWithoutAgencyGetMinus99AndTheirPasswordAsAgentCode) {
    Web().InserisciAgenzieMaestro("DEMO", 7);
    EXPECT_EQ(Rows("SELECT CodiceScuola, IdScuola, UserId, CodiceAgente, eMail, IdAgenzia FROM t_Agenti ORDER BY UserId"),
              (Lines{"DEMO|7|luca|p2||-99", "DEMO|7|mario|segreto'1|orso@example|1", "DEMO|7|zero|p3||-99"}));
}

// Each entry names a cloud table, a fragment of the one statement to refuse, the publication call,
// a query, and the rows expected afterwards. The fragments are written as they appear in the sent
// SQL, with apostrophes doubled ('O''Brien', 'AG''1'). Here the call carries on past the refused
// row, unlike InserisciLivelli, which throws.
TEST_P(PublishReference, ARefusedRowIsSkippedAndTheOthersArePublished) {
    ExpectRefusedRowsSkipped({
        {"t_UtentiWEB", "'O''Brien'", [](CDBQueryAzure& w) { w.InserisciUtentiWEB("DEMO", 7); },
         "SELECT NomeUtente FROM t_UtentiWEB", {"shop2"}},
        {"t_Agenzie", "'AG''1'", [](CDBQueryAzure& w) { w.InserisciAgenzie("DEMO", 7); },
         "SELECT IDAgenzia FROM t_Agenzie", {"2"}},
        {"t_Agenti", "'luca'", [](CDBQueryAzure& w) { w.InserisciAgenzieMaestro("DEMO", 7); },
         "SELECT UserId FROM t_Agenti ORDER BY UserId", {"mario", "zero"}},
        {"t_Specialita", "'Sci alpino'", [](CDBQueryAzure& w) { w.InserisciSpecialita("7", "DEMO"); },
         "SELECT IdSpecialita FROM t_Specialita", {"5"}},
        {"t_Maestri", "'RossiMario'", [](CDBQueryAzure& w) { w.InserisciMaestri("7", "DEMO"); },
         "SELECT IdMaestro FROM t_Maestri", {"2"}},
        {"t_TipologieCorsiWEB", "'Adulti'", [](CDBQueryAzure& w) { w.InserisciTipologieCorsiWEB("DEMO", 7, 1); },
         "SELECT IDTipologiaCorsoWEB FROM t_TipologieCorsiWEB ORDER BY Codifica", {"2", "1"}},
        {"t_lingue", "'EN'", [](CDBQueryAzure& w) { w.InserisciLingue("DEMO"); },
         "SELECT IDTarvelo FROM t_lingue ORDER BY IDTarvelo", {"5", "9"}},
    });
}

// Unlike the level read, a failed local read in these calls is not thrown: each call sends nothing
// and shows a message. The fourth call's local read also fails, as the count of four messages for
// three dropped tables shows.
TEST_P(PublishReference, NothingIsPublishedFromAListThatCannotBeRead) {
    expectLocalQueriesToRun_ = false;  // each refused local query is shown to the user
    LocalSql("DROP TABLE t_Usr_UtentiWeb; DROP TABLE t_Agenzie; DROP TABLE t_Maestri");
    // Cleared so that the emptiness check covers only these four calls.
    log_.clear();
    EXPECT_NO_THROW(Web().InserisciUtentiWEB("DEMO", 7));
    EXPECT_NO_THROW(Web().InserisciAgenzie("DEMO", 7));
    EXPECT_NO_THROW(Web().InserisciMaestri("7", "DEMO"));
    EXPECT_NO_THROW(Web().InserisciAgenzieMaestro("DEMO", 7));
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(view_.messages.size(), 4u);
}

// The shop's own numbering of course types for the second identity of the school.
class PublishReferenceTwoCycles : public CatalogPublishTest {
protected:
    // The second argument is local SQL to apply when opening, empty here. The third is 2, where
    // the single-cycle suites pass 1 or nothing.
    void SetUp() override { Open({"web_reference"}, "", 2); }
};

// This suite runs on the Embedded engine only.
INSTANTIATE_TEST_SUITE_P(Engines, PublishReferenceTwoCycles, ::testing::Values(CloudEngine::Embedded),
                         [](const auto& info) { return EngineName(info.param); });

// Identity 2, under school 8 and code DEMO-SC, publishes only type 2, and identity 1, under school
// 7, gets types 3 and 1. Type 2 is therefore not published twice, whereas in the single-cycle
// suite identity 1 publishes all three.
TEST_P(PublishReferenceTwoCycles, EachCyclePublishesTheCourseTypesOfItsIdentity) {
    Web().InserisciTipologieCorsiWEB("DEMO-SC", 8, 2);
    Web().InserisciTipologieCorsiWEB("DEMO", 7, 1);
    EXPECT_EQ(Rows("SELECT CodiceScuola, IDScuola, IDTipologiaCorsoWEB FROM t_TipologieCorsiWEB ORDER BY IDScuola, Codifica"),
              (Lines{"DEMO|7|3", "DEMO|7|1", "DEMO-SC|8|2"}));
}

// Statements exactly as the shop's database receives them, blanks included.
using ReferenceStatements = PublishReference;

// The statements are compared as text, so a single engine is enough.
INSTANTIATE_TEST_SUITE_P(Embedded, ReferenceStatements, ::testing::Values(CloudEngine::Embedded),
                         [](const auto& info) { return EngineName(info.param); });

// Each case clears log_, publishes, and compares the statement at position index of log_ character
// for character. That includes the blank before most numbers, and the quoted '1' of
// SoloLinguaCliente.
TEST_P(ReferenceStatements, AreWrittenAsTheShopExpectsThem) {
    struct Case {
        const char* what;
        std::function<void(CDBQueryAzure&)> publish;
        size_t index;  // which of the statements sent
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"level", [](CDBQueryAzure& w) { w.InserisciLivelli("7", "DEMO"); }, 0,
         "INSERT INTO t_Livelli (IdScuola,CodiceScuola,IDLivelloISO,Descrizione,Ordine,Simbolo,TitoloWebLang1,"
         "TitoloWebLang2,TitoloWebLang3,TitoloWebLang4,TitoloWebLang5,DescrizWebLang1,DescrizWebLang2,DescrizWebLang3,"
         "DescrizWebLang4,DescrizWebLang5) VALUES ( 7,'DEMO', 4,'Principiante', 1, 0,'','','','','','','','','','')"},
        {"language", [](CDBQueryAzure& w) { w.InserisciLingue("DEMO"); }, 0,
         "INSERT INTO t_lingue (CodiceScuola,IDTarvelo,CodiceISO,SoloLinguaCliente) VALUES ('DEMO', 2,'EN','1')"},
        {"speciality: two blanks after the table", [](CDBQueryAzure& w) { w.InserisciSpecialita("7", "DEMO"); }, 0,
         "INSERT INTO t_Specialita  (IdScuola,CodiceScuola,IdSpecialita,DescrSpecialita,TitoloWebLang1,TitoloWebLang2,"
         "TitoloWebLang3,TitoloWebLang4,TitoloWebLang5,Ordine,Simbolo,Maggiorazione,EscludiPersoneAggiunte) VALUES"
         " ( 7,'DEMO', 1,'Sci alpino','Sci','','Ski','','', 1, 11,40.95,1)"},
        {"instructor: two blanks after the table", [](CDBQueryAzure& w) { w.InserisciMaestri("7", "DEMO"); }, 1,
         "INSERT INTO t_Maestri  (IdScuola,CodiceScuola,IdMaestro,TitoloWEB,DescrizWEB,PictureWEB,Site,Email,Mobile,"
         "Telefono,Sesso,Visibile,IdSpecialita1,IdSpecialita2,IdSpecialita3,IdSpecialita4,IdSpecialita5,IdLingua1,"
         "IdLingua2,IdLingua3,IdLingua4,IdLingua5,DescrSpecialita1,DescrSpecialita2,DescrSpecialita3,DescrSpecialita4,"
         "DescrSpecialita5,Lingua1,Lingua2,Lingua3,Lingua4,Lingua5) VALUES ( 7,'DEMO', 1,'RossiMario',"
         "'Maestro dell&acute;anno','rossi.jpg','https://example/rossi?a=1','mario.o''neil@example','333 1','0437 1',"
         "'M','1', 5, 4, 1, 1, 1, 3, 9, 8, 0, 1,'Snowboard\r\nfreestyle','','','','','GB','','NL','','IT')"},
        {"web course type", [](CDBQueryAzure& w) { w.InserisciTipologieCorsiWEB("DEMO", 7, 1); }, 2,
         "INSERT INTO t_TipologieCorsiWEB (CodiceScuola,IDScuola,IDTipologiaCorsoWEB,TitoloWebLang1,TitoloWebLang2,"
         "TitoloWebLang3,TitoloWebLang4,TitoloWebLang5,SottoTitoloWebLang1,SottoTitoloWebLang2,SottoTitoloWebLang3,"
         "SottoTitoloWebLang4,SottoTitoloWebLang5,PictureWEB1,Hide,Codifica) VALUES ('DEMO', 7, 1,"
         "'Corsi \"\"Baby\"\" dell''anno','','','','Kids','','Sotto','','','','b.png','1', 20)"},
        {"web user", [](CDBQueryAzure& w) { w.InserisciUtentiWEB("DEMO", 7); }, 0,
         "INSERT INTO t_UtentiWEB (CodiceScuola,IDScuola,NomeUtente,Password) VALUES ('DEMO', 7,'O''Brien','pa''ss')"},
        {"agency", [](CDBQueryAzure& w) { w.InserisciAgenzie("DEMO", 7); }, 0,
         "INSERT INTO t_Agenzie (CodiceScuola,IDScuola,IDAgenzia,CodiceAgenzia,Hotel,Sconto,Descrizione) VALUES"
         " ('DEMO', 7, 1,'AG''1','True',7.5,'Hotel dell''Orso')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        c.publish(Web());
        // Stops the case before indexing past the end of log_ when fewer statements were sent.
        ASSERT_GT(log_.size(), c.index);
        EXPECT_EQ(log_[c.index], c.expected);
    }

    // Agency users: school id and agency id trimmed.
    log_.clear();
    Web().InserisciAgenzieMaestro("DEMO", 7);
    // Only the t_Agenti inserts are searched, in any order, because the order of the agents is not
    // pinned here. Their school and agency ids carry no leading blank, unlike the other tables.
    const Lines agents = Sent("INSERT INTO t_Agenti ");
    EXPECT_NE(std::find(agents.begin(), agents.end(),
                        "INSERT INTO t_Agenti (CodiceScuola,IdScuola,UserId,CodiceAgente,eMail,IdAgenzia) VALUES"
                        " ('DEMO',7,'mario','segreto''1','orso@example',1)"),
              agents.end());
    EXPECT_NE(std::find(agents.begin(), agents.end(),
                        "INSERT INTO t_Agenti (CodiceScuola,IdScuola,UserId,CodiceAgente,eMail,IdAgenzia) VALUES"
                        " ('DEMO',7,'luca','p2','',-99)"),
              agents.end());
}

// Numbers 1 to 25 map to fixed codes, and every other number, including 0, 26 and negatives, gives
// "IT".
TEST(LinguaParlataSigla, GivesTheShopsCodeAndItalianForAnyOtherNumber) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {1, "IT"},  {2, "DE"},  {3, "EN"},  {4, "FR"},  {5, "ES"},  {6, "PL"},  {7, "RU"},  {8, "NL"},  {9, "CN"},
        {10, "CZ"}, {11, "HR"}, {12, "PO"}, {13, "BR"}, {14, "AR"}, {15, "GR"}, {16, "DK"}, {17, "HU"}, {18, "SK"},
        {19, "SE"}, {20, "NO"}, {21, "FL"}, {22, "JP"}, {23, "SL"}, {24, "UA"}, {25, "TR"}, {0, "IT"},  {26, "IT"},
        {-3, "IT"},
    };
    // Streaming the number names the failing case in the failure message.
    for (const auto& [number, code] : cases) EXPECT_EQ(CDBQueryAzure::LinguaParlataSigla(number), code) << number;
}

}  // namespace
}  // namespace tw::test
