// Private-lesson price lists of the web publisher, from the schools of
// tests/fixtures/web_private_*.sql to the cloud rows of tests/fixtures/web_private_cloud.sql,
// on the three cloud engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PublishFixture.h"

namespace tw::test {
namespace {

using Lines = std::vector<std::string>;

class PublishPrivate : public CoursePublishTest {
protected:
    void Publish() { Web().AggiornaListiniPrivate(1); }

    // The school's periods: dates, times, offer flag, update flag.
    Lines Periods() {
        return Rows("SELECT Dal, Al, Dalle, Alle, Pacchetto, Aggiornato FROM t_PeriodiPrivate WHERE IdScuola = 1 ORDER BY ID");
    }
    // The school's prices with the start time and offer flag of their period.
    Lines Prices() {
        return Rows("SELECT p.Dalle, p.Pacchetto, l.IdAgenzia, l.PAX, l.PrezzoListino, l.Prezzo, l.PrezzoPag "
                    "FROM t_ListinoPrivate l INNER JOIN t_PeriodiPrivate p ON p.ID = l.IdPeriodo "
                    "WHERE l.IdScuola = 1 ORDER BY l.ID");
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, PublishPrivate, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

TEST_P(PublishPrivate, EachRowAddsWhatOneMorePersonPays) {
    Open({"web_private_persons"}, "web_private_cloud");
    Publish();
    // A school without agencies still gets its own list; the offer is a period of its own.
    EXPECT_EQ(Periods(), (Lines{"2025-01-07|2025-02-09|09:00:00|12:00:00|0|1",
                                "2025-01-07|2025-02-09|13:00:00|14:00:00|1|1"}));
    EXPECT_EQ(Prices(), (Lines{"09:00:00|0|0|1|50|50|50", "09:00:00|0|0|2|80|80|80", "09:00:00|0|0|3|100|100|100",
                               "13:00:00|1|0|2|70|70|70"}));
    // The school's old rows are gone from the three tables; the other school keeps its own.
    EXPECT_EQ(Cloud().Count("t_ListinoPrivate", "IdPeriodo = 1"), 0);
    EXPECT_EQ(Cloud().Count("t_DisponibilitaPrivate", "IDScuola = 1"), 0);
    for (const char* table : {"t_PeriodiPrivate", "t_ListinoPrivate", "t_DisponibilitaPrivate"})
        EXPECT_EQ(Cloud().Count(table, "IdScuola = 2"), 1) << table;
}

TEST_P(PublishPrivate, StatementTexts) {
    Open({"web_private_persons"}, "web_private_cloud");
    Publish();
    EXPECT_EQ(Sent("DELETE"), (Lines{"DELETE From t_ListinoPrivate WHERE t_ListinoPrivate.IDScuola =  1",
                                     "DELETE From t_PeriodiPrivate WHERE t_PeriodiPrivate.IDScuola =  1",
                                     "DELETE From t_DisponibilitaPrivate WHERE t_DisponibilitaPrivate.IDScuola =  1"}));
    EXPECT_EQ(Sent("INSERT INTO t_PeriodiPrivate"),
              (Lines{"INSERT INTO t_PeriodiPrivate  (IdScuola,Dal,Al,Dalle,Alle,Pacchetto,Aggiornato) VALUES "
                     "( 1,'2025-01-07','2025-02-09','09:00:00','12:00:00','0','1')",
                     "INSERT INTO t_PeriodiPrivate  (IdScuola,Dal,Al,Dalle,Alle,Pacchetto,Aggiornato) VALUES "
                     "( 1,'2025-01-07','2025-02-09','13:00:00','14:00:00','1','1')"}));
    EXPECT_EQ(Sent("SELECT * FROM t_PeriodiPrivate"),
              (Lines{"SELECT * FROM t_PeriodiPrivate WHERE t_PeriodiPrivate.Idscuola =  1 ORDER BY ID",
                     "SELECT * FROM t_PeriodiPrivate WHERE t_PeriodiPrivate.Idscuola =  1"
                     " AND t_PeriodiPrivate.Pacchetto = 1 ORDER BY ID"}));
    // Periods 1 and 2 were the fixture's, so the new ones are 3 and 4.
    EXPECT_EQ(Sent("INSERT INTO t_ListinoPrivate"),
              (Lines{"INSERT INTO t_ListinoPrivate (IdScuola,IdPeriodo,IdAgenzia,PAX,PrezzoListino,Prezzo,PrezzoPag)"
                     " VALUES ( 1,3,0,1,50,50,50)",
                     "INSERT INTO t_ListinoPrivate (IdScuola,IdPeriodo,IdAgenzia,PAX,PrezzoListino,Prezzo,PrezzoPag)"
                     " VALUES ( 1,3,0,2,80,80,80)",
                     "INSERT INTO t_ListinoPrivate (IdScuola,IdPeriodo,IdAgenzia,PAX,PrezzoListino,Prezzo,PrezzoPag)"
                     " VALUES ( 1,3,0,3,100,100,100)",
                     "INSERT INTO t_ListinoPrivate (IdScuola,IdPeriodo,IdAgenzia,PAX,PrezzoListino,Prezzo,PrezzoPag)"
                     " VALUES ( 1,4,0,2,70,70,70)"}));
}

TEST_P(PublishPrivate, DepositRule) {
    Open({"web_private_persons"}, "web_private_cloud");
    struct Case {
        const char* what;
        const char* settings;  // TipoPagamentoWebPrivate, TipoAccontoPrivate, PercAccontoPrivate, ValoreAccontoPrivate
        Lines paid;            // for 1, 2 and 3 persons (50, 80, 100), then the offer (70)
    };
    const std::vector<Case> cases = {
        {"no deposit", "0, 1, 30, 20", {"50", "80", "100", "70"}},
        {"30 percent", "1, 1, 30, 20", {"15", "24", "30", "21"}},
        {"a fixed amount", "1, 0, 30, 20", {"20", "20", "20", "20"}},
        {"25 percent, halves to even", "1, 1, 25, 20", {"12", "20", "25", "18"}},
        {"another payment type", "2, 1, 30, 20", {"50", "80", "100", "70"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalSql(std::string("UPDATE Master2 SET (TipoPagamentoWebPrivate, TipoAccontoPrivate, PercAccontoPrivate, "
                             "ValoreAccontoPrivate) = (") + c.settings + ")");
        Reopen();
        Publish();
        EXPECT_EQ(Rows("SELECT PrezzoPag FROM t_ListinoPrivate WHERE IdScuola = 1 ORDER BY ID"), c.paid);
    }
}

TEST_P(PublishPrivate, OneListPerAgency) {
    Open({"web_private_agencies"}, "web_private_cloud");
    Publish();
    EXPECT_EQ(Rows("SELECT count(*) FROM t_PeriodiPrivate WHERE IdScuola = 1"), Lines{"3"});
    // Agency, persons, list price, price, paid. The list price always comes from the school's
    // list, the fifth person's part from its list for 100 persons (9).
    EXPECT_EQ(Rows("SELECT IdAgenzia, PAX, PrezzoListino, Prezzo, PrezzoPag FROM t_ListinoPrivate "
                   "WHERE IdScuola = 1 ORDER BY ID"),
              (Lines{// the school's own list (its fifth row is the 100-person row)
                     "0|1|45.5|45.5|45.5", "0|2|75.5|75.5|75.5", "0|3|95.5|95.5|95.5", "0|4|105.5|105.5|105.5",
                     "0|5|114.5|114.5|114.5",
                     // agency 1, priced with its own list
                     "1|1|45.5|45|45", "1|2|75.5|70|70", "1|3|95.5|90|90", "1|4|105.5|105|105", "1|5|114.5|117|117",
                     // agency 2, the school's list less 10%
                     "2|1|45.5|40.95|40.95", "2|2|75.5|67.95|67.95", "2|3|95.5|85.95|85.95", "2|4|105.5|94.95|94.95",
                     "2|5|114.5|103.05|103.05"}));
    // Each agency's prices refer to the period written in its own pass.
    EXPECT_EQ(Rows("SELECT count(DISTINCT IdPeriodo) FROM t_ListinoPrivate WHERE IdScuola = 1"), Lines{"3"});
    EXPECT_EQ(Rows("SELECT count(DISTINCT IdAgenzia) FROM t_ListinoPrivate l INNER JOIN t_PeriodiPrivate p "
                   "ON p.ID = l.IdPeriodo WHERE l.IdScuola = 1"),
              Lines{"3"});
    // Amounts are written as the run-time writes them, never as 40.949999999999996.
    const Lines sent = Sent("INSERT INTO t_ListinoPrivate");
    ASSERT_EQ(sent.size(), 15u);
    EXPECT_EQ(sent[10].substr(sent[10].find("VALUES")), "VALUES ( 1,5,2,1,45.5,40.95,40.95)");
    Recordset rs = Cloud().Admin().GetRecordset("SELECT Prezzo FROM t_ListinoPrivate WHERE IdAgenzia = 2 AND PAX = 1");
    rs.MoveFirst();
    EXPECT_EQ(rs["Prezzo"].toDouble(), 40.95);
}

TEST_P(PublishPrivate, InternetListPricesTheSchoolsOwnRowsWithTheWebAgency) {
    Open({"web_private_agencies"}, "web_private_cloud", "UPDATE Master2 SET JollyN1 = 1");
    Publish();
    // Written as agency 0, priced with agency 3's list; list prices stay the school's.
    EXPECT_EQ(Rows("SELECT IdAgenzia, PAX, PrezzoListino, Prezzo FROM t_ListinoPrivate WHERE IdScuola = 1 "
                   "AND IdAgenzia = 0 ORDER BY ID"),
              (Lines{"0|1|45.5|60", "0|2|75.5|100"}));
    EXPECT_EQ(Cloud().Count("t_ListinoPrivate", "IdScuola = 1 AND IdAgenzia = 3"), 0);
    EXPECT_EQ(Cloud().Count("t_ListinoPrivate", "IdScuola = 1 AND IdAgenzia IN (1, 2)"), 10);
}

TEST_P(PublishPrivate, TimeBandsOfTheSeasonCutTheWebBand) {
    Open({"web_private_bands"}, "web_private_cloud");
    Publish();
    EXPECT_EQ(Rows("SELECT p.Dal, p.Dalle, p.Alle, l.Prezzo FROM t_PeriodiPrivate p "
                   "LEFT JOIN t_ListinoPrivate l ON l.IdPeriodo = p.ID WHERE p.IdScuola = 1 ORDER BY p.ID"),
              (Lines{
                  "2025-01-01|08:00:00|18:00:00|10",  // extra band after the web band
                  "2025-01-02|08:00:00|16:00:00|10", "2025-01-02|16:00:00|18:00:00|30",
                  "2025-01-03|08:00:00|10:00:00|30", "2025-01-03|10:00:00|18:00:00|10",
                  "2025-01-04|08:00:00|10:00:00|10", "2025-01-04|10:00:00|12:00:00|30",
                  "2025-01-04|12:00:00|18:00:00|10",
                  "2025-01-05|08:00:00|18:00:00|10",  // extra band without prices: normal prices
                  "2025-01-06|08:00:00|10:00:00|10", "2025-01-06|10:00:00|12:00:00|20",
                  "2025-01-06|12:00:00|18:00:00|10",
                  // both bands; the special band ends where the web band begins
                  "2025-01-07|08:00:00|10:00:00|10", "2025-01-07|10:00:00|12:00:00|30",
                  "2025-01-07|12:00:00|18:00:00|10",
                  // the special band covers the end: the extra band is not considered
                  "2025-01-08|08:00:00|16:00:00|10", "2025-01-08|16:00:00|18:00:00|20",
                  // the special band covers the start; the extra band cuts what follows
                  "2025-01-09|08:00:00|10:00:00|20", "2025-01-09|10:00:00|14:00:00|10",
                  "2025-01-09|14:00:00|16:00:00|30", "2025-01-09|16:00:00|18:00:00|10",
                  // the special band inside: all five pieces
                  "2025-01-10|08:00:00|09:00:00|10", "2025-01-10|09:00:00|11:00:00|20",
                  "2025-01-10|11:00:00|13:00:00|10", "2025-01-10|13:00:00|15:00:00|30",
                  "2025-01-10|15:00:00|18:00:00|10",
                  "2025-01-11|08:00:00|18:00:00|20",  // the special band around the web band
                  "2025-01-12|08:00:00|08:57:00|30", "2025-01-12|08:57:00|18:00:00|10",  // 57 minutes kept
                  "2025-01-13|08:56:00|18:00:00|10",  // 56 minutes dropped
                  "2025-01-14|08:00:00|18:00:00|10",  // no time-band list
              }));
}

TEST_P(PublishPrivate, WithoutWebBandsTheDayRunsFromEightToSix) {
    Open({"web_private_persons"}, "web_private_cloud", "DELETE FROM t_FasceWeb");
    Publish();
    EXPECT_EQ(Periods(), (Lines{"2025-01-07|2025-02-09|08:00:00|18:00:00|0|1",
                                "2025-01-07|2025-02-09|13:00:00|14:00:00|1|1"}));
    EXPECT_EQ(Cloud().Count("t_ListinoPrivate", "IdScuola = 1"), 4);
}

TEST_P(PublishPrivate, APeriodThatFailsTakesItsPricesWithIt) {
    Open({"web_private_persons"}, "web_private_cloud",
         "INSERT INTO t_FasceWeb (IDFascia, Dalle, Alle) VALUES (2, '14:00:00', '17:00:00')");
    // The second band's period is refused: its prices must not land on the first band's period.
    refuse_ = [](const std::string& sql) {
        return sql.rfind("INSERT INTO t_PeriodiPrivate", 0) == 0 && sql.find("'14:00:00','17:00:00'") != std::string::npos;
    };
    Publish();
    EXPECT_EQ(Prices(), (Lines{"09:00:00|0|0|1|50|50|50", "09:00:00|0|0|2|80|80|80", "09:00:00|0|0|3|100|100|100",
                               "13:00:00|1|0|2|70|70|70"}));

    // The same for an offer: the refused offer period leaves no price behind.
    refuse_ = [](const std::string& sql) {
        return sql.rfind("INSERT INTO t_PeriodiPrivate", 0) == 0 && sql.find("'13:00:00','14:00:00'") != std::string::npos;
    };
    Publish();
    EXPECT_EQ(Prices(), (Lines{"09:00:00|0|0|1|50|50|50", "09:00:00|0|0|2|80|80|80", "09:00:00|0|0|3|100|100|100",
                               "14:00:00|0|0|1|50|50|50", "14:00:00|0|0|2|80|80|80", "14:00:00|0|0|3|100|100|100"}));
}

TEST_P(PublishPrivate, InACycleThePeriodsGoTogetherAndEndAsOneByOne) {
    // Within a cycle the periods are held back, sent together and their ids read once: the
    // rows must be those of a publication that sends and reads each period alone, a refused
    // period included.
    struct Case {
        const char* fixture;
        std::string extra;
        std::string refusedDalle;  // periods starting then are refused by the cloud
    };
    const std::vector<Case> cases = {
        {"web_private_persons", "", ""},
        {"web_private_agencies", "", ""},
        {"web_private_bands", "", ""},
        {"web_private_persons", "INSERT INTO t_FasceWeb (IDFascia, Dalle, Alle) VALUES (2, '14:00:00', '17:00:00')",
         "14:00:00"},
        {"web_private_bands", "", "10:00:00"},
    };
    const std::string everything =
        "SELECT p.Dal, p.Al, p.Dalle, p.Alle, p.Pacchetto, l.IdAgenzia, l.PAX, l.PrezzoListino, l.Prezzo, "
        "l.PrezzoPag FROM t_PeriodiPrivate p LEFT JOIN t_ListinoPrivate l ON l.IdPeriodo = p.ID "
        "WHERE p.IdScuola = 1 ORDER BY p.ID, l.ID";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " refusing " + c.refusedDalle);
        Open({c.fixture}, "web_private_cloud", c.extra);
        // The other school's rows stay as they are.
        if (!c.refusedDalle.empty()) Cloud().RefuseRows("t_PeriodiPrivate", "Dalle", "'" + c.refusedDalle + "'", 1);
        Publish();
        const Lines alone = Rows(everything);
        CloudWriter& writer = Web().Web();
        writer.BeginCycle();
        Publish();
        writer.CommitCycle();
        EXPECT_EQ(Rows(everything), alone);
        ASSERT_FALSE(alone.empty());
        const long refused = writer.Report().tables.count("t_periodiprivate")
                                 ? writer.Report().tables.at("t_periodiprivate").refused
                                 : 0;
        EXPECT_EQ(refused > 0, !c.refusedDalle.empty());
    }
}

TEST_P(PublishPrivate, AFailingPriceRowDoesNotStopTheList) {
    Open({"web_private_persons"}, "web_private_cloud");
    // The price for two persons is refused, and so is a clearing statement: the rest goes on.
    refuse_ = [](const std::string& sql) {
        return (sql.rfind("INSERT INTO t_ListinoPrivate", 0) == 0 && sql.find(",2,80,") != std::string::npos) ||
               sql.rfind("DELETE From t_DisponibilitaPrivate", 0) == 0;
    };
    EXPECT_NO_THROW(Publish());
    EXPECT_EQ(Rows("SELECT PAX, Prezzo FROM t_ListinoPrivate WHERE IdScuola = 1 ORDER BY ID"),
              (Lines{"1|50", "3|100", "2|70"}));
    EXPECT_EQ(Cloud().Count("t_DisponibilitaPrivate", "IDScuola = 1"), 1);
}

}  // namespace
}  // namespace tw::test
