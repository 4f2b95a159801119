// Course writes of the web publisher, from the school of tests/fixtures/web_courses.sql to the
// cloud rows of tests/fixtures/web_courses_cloud.sql, on the three cloud engines.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PublishFixture.h"
#include "platform/Date.h"
#include "queries/CDBQuery.h"
#include "web/StatementText.h"

namespace tw::test {
namespace {

// Turns a calendar date into the serial number DateSerial gives, so the tests can hand days as
// doubles to RigheCorso and to the session writers.
double D(int y, int m, int d) { return DateSerial(y, m, d); }

// Each test starts from the school and cloud fixtures named above and runs once per cloud engine;
// Web() writes, Rows and Cloud() read back, and Sent lists the statements that were sent.
class PublishCourses : public CoursePublishTest {
protected:
    // Runs before each test, so every test begins by opening the local school and the cloud
    // fixture.
    void SetUp() override { Open({"web_courses"}, "web_courses_cloud"); }

    // The course columns of the cloud row, in the insert's order after the school.
    std::vector<std::string> CourseRow(int32_t id) {
        // Rows gives one string per row with the cells joined by '|', as the later expectation
        // "Altra scuola|NULL" shows; the cells are split apart below.
        auto rows = Rows(
            "SELECT IdScuola, CodiceScuola, Idcorso, TitoloWebLang1, TitoloWebLang2, TitoloWebLang3, TitoloWebLang4, "
            "TitoloWebLang5, SottoTitoloWebLang1, SottoTitoloWebLang2, SottoTitoloWebLang3, SottoTitoloWebLang4, "
            "SottoTitoloWebLang5, DescrizWebLang1, DescrizWebLang2, DescrizWebLang3, DescrizWebLang4, DescrizWebLang5, "
            "PictureWeb, LogoWeb1, LogoWeb2, Link1, Link2, GiorniCorso, GiorniMinCorso, MinAnni, MaxAnni, Ordine, "
            "TipovenditaWEB, ListinoInternet, SoloDalPrimoGiorno, ConsentiListaAllieviWEB, TipoSelezioneGiornate, "
            "IDTipologiaCorsoWEB, IDAgenziaWEB1, IDAgenziaWEB2, IDAgenziaWEB3, IDAgenziaWEB4, IDAgenziaWEB5, "
            "SoloAgenzieWeb FROM t_corsi WHERE ID = " +
            std::to_string(id));
        // No row, or more than one, gives an empty vector, so the callers' size checks against 40
        // fail before any cell is indexed.
        if (rows.size() != 1) return {};
        std::vector<std::string> cells;
        // The extra bar lets the loop close the last cell too: "1|DEMO" becomes "1|DEMO|" and
        // yields "1" and "DEMO"; an empty cell between two bars stays an empty string.
        std::string row = rows[0] + "|";
        // Each bar found ends the cell that began at start, and the next cell begins just past it.
        for (size_t start = 0, bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
            cells.push_back(row.substr(start, bar - start));
        return cells;
    }

    // An empty session list with the fields the price grid gives it.
    static Recordset Sessions() {
        // The fields come in the order the price grid uses: course and dates, then 120 prices,
        // then the meeting place, the map link and the agency.
        std::vector<FieldInfo> fields = {Field("IdcorsoWeb", Variant::Type::Int64), Field("DataDal", Variant::Type::Date),
                                         Field("DataAl", Variant::Type::Date)};
        // Three groups of 40 day counts, e.g. Lis1gg..Lis40gg, then Prz1gg..Prz40gg, then
        // Prz1ggPag..Prz40ggPag; the statement texts depend on this order.
        for (const char* group : {"Lis%gg", "Prz%gg", "Prz%ggPag"})
            for (int n = 1; n <= 40; ++n) fields.push_back(Field(Name(group, n), Variant::Type::Double));
        fields.push_back(Field("Ritrovo", Variant::Type::Text, 50));
        fields.push_back(Field("Maps", Variant::Type::Text, 255));
        fields.push_back(Field("IDAgenzia", Variant::Type::Int64));
        return Recordset::InMemory(fields);
    }
    // Size matters only for the text fields; the number and date fields keep 0.
    static FieldInfo Field(const std::string& name, Variant::Type type, int size = 0) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        f.size = size;
        return f;
    }
    // Puts the day count where '%' stands, e.g. ("Prz%ggPag", 7) gives "Prz7ggPag"; every pattern
    // passed here holds one '%'.
    static std::string Name(const std::string& pattern, int n) {
        const size_t at = pattern.find('%');
        return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 1);
    }
    // Appends one session row; price(g, n) supplies the 120 prices, with g 0 for the list price, 1
    // for the price and 2 for the paid price, and n the number of days from 1 to 40.
    static void AddSession(Recordset& rs, const Variant& dal, double al, int64_t agenzia,
                           const std::function<double(int group, int n)>& price) {
        std::vector<std::string> names = {"IdcorsoWeb", "DataDal", "DataAl"};
        // The course written to the cloud comes from the caller's argument instead, as the count
        // on IDCorso = 7 in the grid test shows.
        std::vector<Variant> values = {Variant(int64_t{999}), dal, Variant::Date(al)};
        const char* groups[] = {"Lis%gg", "Prz%gg", "Prz%ggPag"};
        // Names and values are built in the same loop, so the i-th value always belongs to the
        // i-th name.
        for (int g = 0; g < 3; ++g)
            for (int n = 1; n <= 40; ++n) {
                names.push_back(Name(groups[g], n));
                values.push_back(price(g, n));
            }
        names.insert(names.end(), {"Ritrovo", "Maps", "Idagenzia"});
        // The double quotes and the apostrophe test quoting: the meeting place is expected back
        // with its quotes doubled, the map link unchanged.
        values.insert(values.end(), {Variant("Piazzale \"Funivia\""), Variant("https://maps.example/?q=l'alpe"),
                                     Variant(agenzia)});
        rs.AddNew(names, values);
    }
};

// Every TEST_P below runs once per engine in kAllEngines, and the test name carries the engine
// name.
INSTANTIATE_TEST_SUITE_P(Engines, PublishCourses, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

TEST_P(PublishCourses, InsertWritesEveryColumnWithItsTreatment) {
    // School "1" as text, local course 152, school code DEMO, and 3, which lands in the Ordine
    // column.
    const int32_t id = Web().InserisciCorso("1", 152, "DEMO", 3);
    ASSERT_GT(id, 2);  // a new row: not school 2's course 152 nor school 1's old course
    // CorsoEsiste finds the cloud id of school 1's course 152, which must be the row just written.
    EXPECT_EQ(Web().CorsoEsiste("1", 152), id);
    // The cells follow CourseRow's select order: school, code and course, five titles, five
    // subtitles, five descriptions, pictures and links, then days, ages, order and the web flags
    // and agencies.
    const std::vector<std::string> expected = {
        "1", "DEMO", "152",
        // titles: apostrophe as &acute;, then cut to 60 characters (not bytes)
        "Scuola d&acute;inverno: perché sciare è più bello con gli am", "Ski week", "", "", "",
        // subtitles lose their line breaks; descriptions keep them as <BR/>
        "Riga unoriga due", "", "", "", "",
        "Prima riga<BR/>dell&acute;alpe", "", "", "", "Ultima",
        // file names only; a name without a folder is dropped; links arrive intact
        "corso.jpg", "logo.png", "", "https://shop.example/l'alpe", "https://shop.example/2",
        // days from NrGiorni (GiorniSessione 0), ages 0 -> 3 and 120 -> 99, the order handed in
        "5", "2", "3", "99", "3", "0",
        "1", "0", "1", "2", "7",
        "11", "12", "0", "0", "15", "1"};
    // Comparing the whole row at once fails on any column whose treatment changes.
    EXPECT_EQ(CourseRow(id), expected);
}

TEST_P(PublishCourses, DerivedDaysAndAges) {
    struct Case {
        int32_t course;
        std::string days, minAge, maxAge;
    };
    // GiorniSessione above 20 is cut to 20 and 0 falls back to NrGiorni; a minimum age of 0
    // becomes 3, and a maximum of 0 or 120 becomes 99.
    const std::vector<Case> cases = {
        {152, "5", "3", "99"},   // GiorniSessione 0 takes NrGiorni 5; ages 0 and 120
        {153, "20", "5", "99"},  // GiorniSessione 25 is cut to 20; ages 5 and 0
        {154, "7", "3", "12"},   // GiorniSessione 7; ages 0 and 12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.course);
        // Each course is inserted with order 1; the days and ages do not depend on it.
        const int32_t id = Web().InserisciCorso("1", c.course, "DEMO", 1);
        auto row = CourseRow(id);
        // Forty cells means the row was found; the indices below are GiorniCorso 23, MinAnni 25
        // and MaxAnni 26.
        ASSERT_EQ(row.size(), 40u);
        EXPECT_EQ(row[23], c.days);
        EXPECT_EQ(row[25], c.minAge);
        EXPECT_EQ(row[26], c.maxAge);
    }
    // Course 153 has null texts and numbers: empty texts and zeros, never a failed statement.
    auto empty = CourseRow(Web().CorsoEsiste("1", 153));
    ASSERT_EQ(empty.size(), 40u);
    // Cells 3 and 18 are the first title and the picture; cells 24 and 38 are GiorniMinCorso and
    // IDAgenziaWEB5.
    EXPECT_EQ(empty[3], "");
    EXPECT_EQ(empty[18], "");
    EXPECT_EQ(empty[24], "0");
    EXPECT_EQ(empty[38], "0");
}

TEST_P(PublishCourses, UpdateRewritesTheSameRowInPlace) {
    const int32_t id = Web().InserisciCorso("1", 152, "DEMO", 3);
    ASSERT_GT(id, 0);
    // The local changes cover a capped day count, a changed age, a zero flag, a null agency and a
    // doubled apostrophe, each with its own treatment on the way to the cloud.
    LocalSql("UPDATE t_Corsi SET TitoloWebLang1 = 'Nuovo titolo', GiorniSessione = 25, MaxAnni = 12, "
             "ListinoInternet = 0, IDAgenziaWEB5 = NULL, Link1 = 'l''altro' WHERE IdCorso = 152");
    // The update targets the cloud row by its id; 4 is the new order.
    EXPECT_TRUE(Web().AggiornaCorso("1", 152, id, 4));

    // One row only: the update rewrote the existing row and added none.
    EXPECT_EQ(Cloud().Count("t_corsi", "IdScuola = 1 AND Idcorso = 152"), 1);
    auto row = CourseRow(id);
    ASSERT_EQ(row.size(), 40u);
    EXPECT_EQ(row[1], "DEMO");
    EXPECT_EQ(row[3], "Nuovo titolo");
    // The doubled apostrophe of the local SQL is stored as a single one.
    EXPECT_EQ(row[21], "l'altro");
    EXPECT_EQ(row[23], "20");  // quoted numbers arrive as numbers
    EXPECT_EQ(row[26], "12");
    EXPECT_EQ(row[27], "4");
    // Cell 29 is ListinoInternet and cell 38 IDAgenziaWEB5, whose NULL arrives as 0.
    EXPECT_EQ(row[29], "0");
    EXPECT_EQ(row[38], "0");
    // School 2's course with the same local number is not touched.
    EXPECT_EQ(Rows("SELECT TitoloWebLang1, Ordine FROM t_corsi WHERE IdScuola = 2"),
              std::vector<std::string>{"Altra scuola|NULL"});
}

TEST_P(PublishCourses, ACourseMissingLocallyIsNeitherInsertedNorUpdated) {
    // Course 999 does not exist locally: the insert returns 0 and the update false, and neither
    // statement is sent.
    EXPECT_EQ(Web().InserisciCorso("1", 999, "DEMO", 1), 0);
    EXPECT_FALSE(Web().AggiornaCorso("1", 999, 2, 1));
    EXPECT_TRUE(Sent("INSERT").empty());
    EXPECT_TRUE(Sent("UPDATE").empty());
    // The cloud's old course row keeps its title.
    EXPECT_EQ(Rows("SELECT TitoloWebLang1 FROM t_corsi WHERE ID = 2"), std::vector<std::string>{"Vecchio corso"});
}

TEST_P(PublishCourses, StatementTexts) {
    const int32_t id = Web().InserisciCorso("1", 154, "DEMO", 2);
    // Rows 1 and 2 already exist in the cloud fixture, so the new course gets id 3.
    ASSERT_EQ(id, 3);
    ASSERT_EQ(Sent("INSERT INTO t_corsi").size(), 1u);
    // The texts are compared character by character, the double blanks and the leading blanks of
    // numbers included.
    EXPECT_EQ(Sent("INSERT INTO t_corsi")[0],
              "INSERT INTO t_corsi  (IdScuola,CodiceScuola,Idcorso,TitoloWebLang1,TitoloWebLang2,TitoloWebLang3,"
              "TitoloWebLang4,TitoloWebLang5,SottoTitoloWebLang1,SottoTitoloWebLang2,SottoTitoloWebLang3,"
              "SottoTitoloWebLang4,SottoTitoloWebLang5,DescrizWebLang1,DescrizWebLang2,DescrizWebLang3,DescrizWebLang4,"
              "DescrizWebLang5,PictureWeb,LogoWeb1,LogoWeb2,Link1,Link2,GiorniCorso,GiorniMinCorso,MinAnni,MaxAnni,"
              "Ordine,TipovenditaWEB,ListinoInternet,SoloDalPrimoGiorno,ConsentiListaAllieviWEB,TipoSelezioneGiornate,"
              "IDTipologiaCorsoWEB,IDAgenziaWEB1,IDAgenziaWEB2,IDAgenziaWEB3,IDAgenziaWEB4,IDAgenziaWEB5,SoloAgenzieWeb"
              ") VALUES (1,'DEMO', 154,'Weekly','','','','','','','','','','','','','','','','','','',''"
              ", 7, 1, 3, 12, 2, 0,'0','0','0', 0, 0, 0, 0, 0, 0, 0,'0')");
    // After the insert the row is read back by school and course to learn its id; refusing this
    // select leaves InserisciCorso with no id, as a later test shows.
    EXPECT_EQ(Sent("SELECT * FROM t_Corsi").back(),
              "SELECT * FROM t_Corsi WHERE t_corsi.Idscuola = 1 AND t_corsi.Idcorso =  154");

    ASSERT_TRUE(Web().AggiornaCorso("1", 154, id, 2));
    // The numbers go out quoted with a leading blank, the form SqlQuotedNumber gives, and the row
    // is chosen by school and cloud Id.
    EXPECT_EQ(Sent("UPDATE t_corsi").at(0),
              "UPDATE t_corsi SET TitoloWebLang1 ='Weekly',TitoloWebLang2 ='',TitoloWebLang3 ='',TitoloWebLang4 ='',"
              "TitoloWebLang5 ='',SottoTitoloWebLang1 ='',SottoTitoloWebLang2 ='',SottoTitoloWebLang3 ='',"
              "SottoTitoloWebLang4 ='',SottoTitoloWebLang5 ='',DescrizWebLang1='',DescrizWebLang2='',DescrizWebLang3='',"
              "DescrizWebLang4='',DescrizWebLang5='',PictureWeb='',LogoWeb1='',LogoWeb2='',Link1='',Link2='',"
              "GiorniCorso=' 7',Ordine=' 2',MinAnni=' 3',MaxAnni=' 12',GiorniMinCorso=' 1',TipovenditaWEB=' 0',"
              "ListinoInternet='0',SoloDalPrimoGiorno = '0',ConsentiListaAllieviWEB = '0',IDTipologiaCorsoWEB=' 0',"
              "TipoSelezioneGiornate =' 0',SoloAgenzieWEB='0',IDAgenziaWEB1=' 0',IDAgenziaWEB2=' 0',IDAgenziaWEB3=' 0',"
              "IDAgenziaWEB4=' 0',IDAgenziaWEB5=' 0' WHERE IdScuola = 1 AND Id =  3");

    // RigheCorso reads the local days of course 152 from the given date on.
    Recordset days = Local().DBQuery().RigheCorso(152, D(2025, 1, 10));
    Web().InserisciRigheCorso("1", id, days);
    // The date is written as yyyymmdd and the times with a dot; the print line carries the lesson
    // hours.
    EXPECT_EQ(Sent("INSERT INTO t_RigheCorso").at(0),
              "INSERT INTO t_RigheCorso  (IDCorso,Data,Dalle,Alle,RigaStampa,IDScuola) VALUES "
              "( 3,'20250110','09.00','11.00','10-01-2025  09:00 -10:40',1)");

    // A pay-per-use session opens the dates with all 120 prices at 10, a blank meeting place and
    // agency 0.
    Web().InserisciSessioneCorsoAconsumo(1, id, D(2025, 1, 10), D(2025, 1, 13));
    std::string consumo = "INSERT INTO t_DisponibilitaCorso  (IDCorso,DataDal,DataAl,";
    for (const char* suffix : {"ggListino,", "gg,", "ggPag,"})
        for (int n = 1; n <= 40; ++n) consumo += "Prz" + std::to_string(n) + suffix;
    consumo += "Ritrovo,IDScuola,IDAgenzia) VALUES ( 3,'20250110','20250113',";
    // 3 groups of 40 prices, each 10.
    for (int n = 0; n < 120; ++n) consumo += "10,";
    consumo += "' ', 1,0)";
    EXPECT_EQ(Sent("INSERT INTO t_DisponibilitaCorso").at(0), consumo);

    // The agency is the last argument but the third column: ( 1, 152, 12,3,...) is school, course,
    // agency 12, 3 days, then the three amounts.
    Web().InserisciListinoCorsiConsumo(1, 152, 3, 90, 81.9, 24.5, 12);
    EXPECT_EQ(Sent("INSERT INTO t_ListinoCorsiPacchetto").at(0),
              "INSERT INTO t_ListinoCorsiPacchetto(IDScuola,IDCorso,IDAgenzia,NumGiorni,PrezzoListino,Prezzo,PrezzoPag)"
              " VALUES ( 1, 152, 12,3,90,81.9,24.5)");
    // Clearing by course deletes that school's rows for local course 160 only.
    Web().EliminaListinoCorsiConsumo(1, 160);
    EXPECT_EQ(Sent("DELETE From t_ListinoCorsiPacchetto").at(0),
              "DELETE From t_ListinoCorsiPacchetto  WHERE t_ListinoCorsiPacchetto.IDscuola =  1"
              " AND t_ListinoCorsiPacchetto.IDCorso =  160");
    Web().EliminaLivelliNascosti(1);
    EXPECT_EQ(Sent("DELETE From t_LivelliNascosti").at(0),
              "DELETE From t_LivelliNascosti WHERE t_LivelliNascosti.IDScuola =  1");
    // The hidden levels are read locally for school code DEMO and written with the school number
    // "1".
    Web().InserisciLivelliNascosti("DEMO", "1");
    EXPECT_EQ(Sent("INSERT INTO t_LivelliNascosti").at(0),
              "INSERT INTO t_LivelliNascosti(IDScuola,IDCorso,IDLivelloISO) VALUES (1,152,3)");
}

TEST_P(PublishCourses, SessionsCarryTheirPriceGridInColumnOrder) {
    Recordset sessions = Sessions();
    // Prices that name their place: list 100 + N, price N + 0.25, paid 1000 + N; the paid price
    // for 1 day is 45.5 x 0.9, which a careless conversion writes as 40.949999999999996.
    AddSession(sessions, Variant::Date(D(2025, 2, 3)), D(2025, 2, 7), 0, [](int g, int n) {
        // 45.5 x 0.9 is not exactly 40.95 as a double, so this cell tests how amounts are written.
        if (g == 2 && n == 1) return 45.5 * 0.9;
        return g == 0 ? 100.0 + n : g == 1 ? n + 0.25 : 1000.0 + n;
    });
    // The second session has flat prices and agency 12, so the two rows can be told apart by
    // agency.
    AddSession(sessions, Variant::Date(D(2025, 2, 10)), D(2025, 2, 14), 12, [](int, int) { return 7.0; });
    Web().InserisciSessioneCorso("1", 7, sessions);

    // Both sessions are written under the course id passed in, 7.
    ASSERT_EQ(Cloud().Count("t_DisponibilitaCorso", "IDScuola = 1 AND IDCorso = 7"), 2);
    EXPECT_EQ(Cloud().Count("t_DisponibilitaCorso", "IDAgenzia = 0 AND DataDal = '20250203' AND DataAl = '20250207'"), 1);
    EXPECT_EQ(Cloud().Count("t_DisponibilitaCorso", "IDAgenzia = 12 AND DataDal = '20250210'"), 1);
    Recordset rs = Cloud().Admin().GetRecordset("SELECT * FROM t_DisponibilitaCorso WHERE IDAgenzia = 0");
    rs.MoveFirst();
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rs["Prz" + std::to_string(n) + "ggListino"].toDouble(), 100.0 + n);
        EXPECT_EQ(rs["Prz" + std::to_string(n) + "gg"].toDouble(), n + 0.25);
        // Only the paid price for one day expects 40.95; every other cell shows its own group and
        // day.
        EXPECT_EQ(rs["Prz" + std::to_string(n) + "ggPag"].toDouble(), n == 1 ? 40.95 : 1000.0 + n);
    }
    // The meeting place keeps its doubled double quotes; the map link arrives intact.
    EXPECT_EQ(rs["Ritrovo"].toText(), "Piazzale \"\"Funivia\"\"");
    // The session's Maps value lands in CoordinateRitrovo.
    EXPECT_EQ(rs["CoordinateRitrovo"].toText(), "https://maps.example/?q=l'alpe");
    // Right after DataAl come the list prices 101 and 102, so the list group is written first.
    EXPECT_NE(Sent("INSERT INTO t_DisponibilitaCorso").at(0).find("'20250207',101,102,"), std::string::npos);
    // The paid price for one day is followed by the paid price for two days, 1002.
    EXPECT_NE(Sent("INSERT INTO t_DisponibilitaCorso").at(0).find(",40.95,1002,"), std::string::npos);

    // An empty list writes nothing.
    Recordset none = Sessions();
    // Clearing the log leaves only the statements of the empty call to check.
    log_.clear();
    Web().InserisciSessioneCorso("1", 8, none);
    EXPECT_TRUE(log_.empty());
}

TEST_P(PublishCourses, ASessionThatCannotBeWrittenDoesNotStopTheOthers) {
    Recordset sessions = Sessions();
    AddSession(sessions, Variant::Date(D(2025, 2, 3)), D(2025, 2, 7), 0, [](int, int) { return 1.0; });
    // The first row is edited in place: MoveFirst selects it and Update stores the text price.
    sessions.MoveFirst();
    sessions.SetField("Prz5gg", Variant("dieci"));  // not a number: the statement cannot be built
    sessions.Update();
    // The second row is refused by the cloud through refuse_, which matches its start date.
    AddSession(sessions, Variant::Date(D(2025, 2, 10)), D(2025, 2, 14), 5, [](int, int) { return 2.0; });  // refused
    AddSession(sessions, Variant::Date(D(2025, 2, 17)), D(2025, 2, 21), 6, [](int, int) { return 3.0; });
    // refuse_ is applied to each statement text sent; a true result makes the cloud reject that
    // statement.
    refuse_ = [](const std::string& sql) { return sql.find("'20250210'") != std::string::npos; };
    Web().InserisciSessioneCorso("1", 7, sessions);
    // Only the third session, agency 6 at price 3, survives the two failures before it.
    EXPECT_EQ(Rows("SELECT IDAgenzia, Prz1gg FROM t_DisponibilitaCorso WHERE IDScuola = 1"),
              std::vector<std::string>{"6|3"});
}

TEST_P(PublishCourses, PayPerUseSessionOpensTheDatesAtTen) {
    // Course 3 here is a cloud id; no local course is read.
    Web().InserisciSessioneCorsoAconsumo(1, 3, D(2025, 1, 10), D(2025, 1, 13));
    ASSERT_EQ(Cloud().Count("t_DisponibilitaCorso",
                            "IDScuola = 1 AND IDCorso = 3 AND IDAgenzia = 0 AND DataDal = '20250110' AND DataAl = '20250113'"),
              1);
    Recordset rs = Cloud().Admin().GetRecordset("SELECT * FROM t_DisponibilitaCorso");
    rs.MoveFirst();
    for (const char* suffix : {"ggListino", "gg", "ggPag"})
        for (int n = 1; n <= 40; ++n) EXPECT_EQ(rs["Prz" + std::to_string(n) + suffix].toDouble(), 10) << n << suffix;
    // The meeting place is a single blank, and the map link is left null since the insert does not
    // name that column.
    EXPECT_EQ(rs["Ritrovo"].toText(), " ");
    EXPECT_TRUE(rs["CoordinateRitrovo"].isNull());
}

TEST_P(PublishCourses, CourseDaysCarryTheirPrintLines) {
    Recordset days = Local().DBQuery().RigheCorso(152, D(2025, 1, 10));
    Web().InserisciRigheCorso("1", 3, days);
    // Course 155 uses 60-minute hours and its split settings shift the printed times.
    Recordset split = Local().DBQuery().RigheCorso(155, D(2025, 1, 10));
    Web().InserisciRigheCorso("1", 4, split);
    EXPECT_EQ(Rows("SELECT IDCorso, Dalle, Alle, RigaStampa FROM t_RigheCorso WHERE IDScuola = 1 ORDER BY ID"),
              (std::vector<std::string>{
                  "3|09.00|11.00|10-01-2025  09:00 -10:40",     // two hours of 50-minute lesson hours
                  "3|10.00|10.30|11-01-2025  10:00 -10:20",     // under an hour: the gap once
                  "3|09.00|16.00|12-01-2025  09:00 -All Day",   // all day
                  "3|08.30|12.15|13-01-2025  08:30 -11:45",     // 3 h 45 min: the gap three times
                  "4|09.00|11.00|10-01-2025  09:15 -10:50",     // 60-minute hours, moved by the split settings
              }));
    // One day of each course falls on 10 January.
    EXPECT_EQ(Cloud().Count("t_RigheCorso", "Data = '20250110'"), 2);
    EXPECT_EQ(Cloud().Count("t_RigheCorso", "Data = '20250113'"), 1);

    // No day from the date on: nothing is written.
    Recordset none = Local().DBQuery().RigheCorso(152, D(2026, 1, 1));
    log_.clear();
    Web().InserisciRigheCorso("1", 3, none);
    EXPECT_TRUE(Sent("INSERT").empty());
}

TEST_P(PublishCourses, ADayThatIsRefusedDoesNotStopTheOthers) {
    // The day of 11 January is refused; the other three days of course 152 must still be written.
    refuse_ = [](const std::string& sql) { return sql.find("'20250111'") != std::string::npos; };
    Recordset days = Local().DBQuery().RigheCorso(152, D(2025, 1, 10));
    Web().InserisciRigheCorso("1", 3, days);
    EXPECT_EQ(Cloud().Count("t_RigheCorso", "IDScuola = 1"), 3);
    EXPECT_EQ(Cloud().Count("t_RigheCorso", "Data = '20250111'"), 0);
}

TEST_P(PublishCourses, PackagePricesAreClearedByTheLocalCourseId) {
    // A one-course run clears the course it is about to write again: its rows carry the local
    // id 160, not the cloud id 2 of that course.
    EXPECT_TRUE(Web().EliminaListinoCorsiConsumo(1, 160));
    EXPECT_EQ(Rows("SELECT IDCorso FROM t_ListinoCorsiPacchetto WHERE IDScuola = 1 ORDER BY IDCorso"),
              (std::vector<std::string>{"2", "161"}));

    // 0.1 + 0.2 is 0.30000000000000004 as a double; both computed amounts must arrive as 40.95 and
    // 0.3.
    Web().InserisciListinoCorsiConsumo(1, 160, 2, 12.5, 45.5 * 0.9, 0.1 + 0.2, 12);
    Recordset rs = Cloud().Admin().GetRecordset("SELECT * FROM t_ListinoCorsiPacchetto WHERE IDCorso = 160 AND IDScuola = 1");
    ASSERT_EQ(rs.RecordCount(), 1);
    rs.MoveFirst();
    EXPECT_EQ(rs["IDAgenzia"].toLong(), 12);
    EXPECT_EQ(rs["NumGiorni"].toLong(), 2);
    EXPECT_EQ(rs["PrezzoListino"].toDouble(), 12.5);
    EXPECT_EQ(rs["Prezzo"].toDouble(), 40.95);
    EXPECT_EQ(rs["PrezzoPag"].toDouble(), 0.3);

    // Without a course every row of the school goes; the other school keeps its own.
    EXPECT_TRUE(Web().EliminaListinoCorsiConsumo(1, 0));
    EXPECT_EQ(Cloud().Count("t_ListinoCorsiPacchetto", "IDScuola = 1"), 0);
    EXPECT_EQ(Cloud().Count("t_ListinoCorsiPacchetto", "IDScuola = 2 AND IDCorso = 160"), 1);
}

TEST_P(PublishCourses, HiddenLevelsAreReplaced) {
    // This local level has no course, so its insert cannot be built.
    LocalSql("INSERT INTO t_LivelliNascosti (IDLivelloNascosto, IdCorso, IDLivelloISO) VALUES (4, NULL, 5)");
    // ran reports that the clearing statement went through.
    CommandResult cleared = Web().EliminaLivelliNascosti(1);
    EXPECT_TRUE(cleared.ran);
    EXPECT_EQ(Cloud().Count("t_LivelliNascosti", "IDScuola = 1"), 0);
    Web().InserisciLivelliNascosti("DEMO", "1");
    // The level without a course cannot be written; the others are.
    EXPECT_EQ(Rows("SELECT IDScuola, IDCorso, IDLivelloISO FROM t_LivelliNascosti ORDER BY IDScuola, IDCorso, IDLivelloISO"),
              (std::vector<std::string>{"1|152|3", "1|152|4", "1|153|1", "2|152|3"}));
}

TEST_P(PublishCourses, ClearingErrorsReachTheCaller) {
    // Every DELETE is refused; the clearing calls pass that failure on as an Error.
    refuse_ = [](const std::string& sql) { return sql.rfind("DELETE", 0) == 0; };
    EXPECT_THROW(Web().EliminaListinoCorsiConsumo(1, 0), Error);
    EXPECT_THROW(Web().EliminaListinoCorsiConsumo(1, 160), Error);
    EXPECT_THROW(Web().EliminaLivelliNascosti(1), Error);
    // No clearing went through, so school 1 keeps all its fixture rows.
    EXPECT_EQ(Cloud().Count("t_ListinoCorsiPacchetto", "IDScuola = 1"), 4);
}

TEST_P(PublishCourses, WritingErrorsAreSwallowedAndReportedAsNoResult) {
    // Every insert and update is refused; none of these calls throws, and the returned values show
    // the failure.
    refuse_ = [](const std::string& sql) { return sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0; };
    EXPECT_EQ(Web().InserisciCorso("1", 152, "DEMO", 1), 0);
    EXPECT_FALSE(Web().AggiornaCorso("1", 152, 2, 1));
    EXPECT_NO_THROW(Web().InserisciListinoCorsiConsumo(1, 152, 1, 10, 10, 10, 0));
    EXPECT_NO_THROW(Web().InserisciSessioneCorsoAconsumo(1, 2, D(2025, 1, 1), D(2025, 1, 2)));
    EXPECT_NO_THROW(Web().InserisciLivelliNascosti("DEMO", "1"));
    EXPECT_EQ(Rows("SELECT TitoloWebLang1 FROM t_corsi WHERE ID = 2"), std::vector<std::string>{"Vecchio corso"});
    // The cloud still holds only the fixture's two course rows.
    EXPECT_EQ(Cloud().Count("t_corsi"), 2);

    // The insert went through but its row cannot be read back: still no id.
    refuse_ = [](const std::string& sql) { return sql.rfind("SELECT * FROM t_Corsi", 0) == 0; };
    // The insert is sent, but without its read-back the caller still gets 0.
    EXPECT_EQ(Web().InserisciCorso("1", 152, "DEMO", 1), 0);
}

// Restores the C locale's numbers when the test ends.
struct NumericLocale {
    // Running in the destructor means the locale is reset even when an ASSERT ends the test early.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

// Sets a locale that writes numbers with a decimal comma; when none is installed, builds
// it_IT.UTF-8 from the system's locale sources into `folder`. False when neither works.
bool UseDecimalCommaLocale(const std::filesystem::path& folder) {
    // An installed locale is tried first, under both of its usual spellings.
    for (const char* name : {"it_IT.UTF-8", "it_IT.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    // localedef compiles it_IT with UTF-8 into the given folder; its output is discarded and a
    // nonzero exit counts as failure.
    const std::string command =
        "localedef -i it_IT -f UTF-8 '" + (folder / "it_IT.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    // LOCPATH makes the C library look up locales in the folder first, so the setlocale below can
    // find the locale just built.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "it_IT.UTF-8") != nullptr;
}

TEST_P(PublishCourses, AmountsKeepTheirPointUnderADecimalCommaLocale) {
    NumericLocale restore;
    ASSERT_TRUE(UseDecimalCommaLocale(dir_.path())) << "no locale with a decimal comma could be set";
    // snprintf follows LC_NUMERIC, so "12,5" shows that the comma locale is in force.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    ASSERT_EQ(std::string(probe), "12,5");  // the locale is really in force

    Web().InserisciListinoCorsiConsumo(1, 152, 1, 12.5, 45.5 * 0.9, 12.5, 0);
    // The amounts still go out with a point, and 45.5 x 0.9 as 40.95.
    EXPECT_EQ(Sent("INSERT INTO t_ListinoCorsiPacchetto").at(0),
              "INSERT INTO t_ListinoCorsiPacchetto(IDScuola,IDCorso,IDAgenzia,NumGiorni,PrezzoListino,Prezzo,PrezzoPag)"
              " VALUES ( 1, 152, 0,1,12.5,40.95,12.5)");
    Recordset rs = Cloud().Admin().GetRecordset("SELECT * FROM t_ListinoCorsiPacchetto WHERE IDCorso = 152");
    ASSERT_EQ(rs.RecordCount(), 1);
    rs.MoveFirst();
    EXPECT_EQ(rs["PrezzoListino"].toDouble(), 12.5);
    EXPECT_EQ(rs["Prezzo"].toDouble(), 40.95);
}

TEST(StatementTextAdditions, QuotedNumberKeepsItsBlank) {
    // A positive number gets a leading blank, a negative one has its sign in that place, and a
    // null is written as 0.
    EXPECT_EQ(SqlQuotedNumber(Variant(int32_t{5})), "' 5'");
    EXPECT_EQ(SqlQuotedNumber(Variant(int16_t{-3})), "'-3'");
    EXPECT_EQ(SqlQuotedNumber(Variant::Null()), "' 0'");
}

}  // namespace
}  // namespace tw::test
