// The course loop's catalogue (CoursePrices, CourseDays) read once, against the queries it
// stands for: every answer must be the queries' own. The schools are the query fixtures
// with the rows the catalogue cannot settle alone added where a test says so.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/Error.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/CDBQuery.h"
#include "queries/CourseCatalogue.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;

// A value, or the message of the Error that computing it raised.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::string error;
    bool operator==(const Outcome&) const = default;
};
template <typename T>
Outcome<T> Try(const std::function<T()>& fn) {
    try {
        return {fn(), ""};
    } catch (const Error& e) {
        return {std::nullopt, e.what()};
    }
}
template <typename T>
std::ostream& operator<<(std::ostream& out, const Outcome<T>& o) {
    if (o.value) return out << *o.value;
    return out << "error: " << o.error;
}

// Same fields (names and order) and the same values of the same kinds, row by row.
void ExpectSameRows(Recordset& got, Recordset& expected) {
    ASSERT_EQ(got.IsOpen(), expected.IsOpen());
    if (!expected.IsOpen()) return;
    ASSERT_EQ(got.Fields().size(), expected.Fields().size());
    for (size_t i = 0; i < got.Fields().size(); ++i) EXPECT_EQ(got.Fields()[i].name, expected.Fields()[i].name);
    ASSERT_EQ(got.RecordCount(), expected.RecordCount());
    if (expected.RecordCount() == 0) return;
    for (got.MoveFirst(), expected.MoveFirst(); !expected.IsEOF(); got.MoveNext(), expected.MoveNext())
        for (size_t i = 0; i < got.Fields().size(); ++i) {
            const Variant &a = got.FieldAt(i), &b = expected.FieldAt(i);
            EXPECT_TRUE(a.type() == b.type() && a == b)
                << got.Fields()[i].name << ": " << Str(a) << " (" << TypeName(a.type()) << ") against " << Str(b)
                << " (" << TypeName(b.type()) << ")";
        }
}

// Prices over school_course_prices.sql: seasons 1 and 2 in winter, season 0 besides.
class CatalogueOfPrices : public SchoolTest {
protected:
    void OpenSchool(const std::string& extra = "") { Open("school_course_prices", extra); }

    // Every course, day, day count, agency and flag that the price grid and the consumption
    // lists can ask: the catalogue's answers against CDBListinoCorsi's.
    void ExpectThePricesOfTheQueries(const std::vector<double>& days, const std::vector<double>& moreSeasons = {}) {
        CourseCatalogue catalogue(*db, {});
        CoursePrices& prices = catalogue.Prices();
        CDBListinoCorsi& lists = db->DBListinoCorsi();
        const std::vector<int32_t> courses = {201, 202, 203, 204, 205, 206, 207, 999};
        const std::vector<int32_t> agencies = {0, 1, 2, 3, 4, 5, 6, 99, -1};
        for (double day : moreSeasons)
            EXPECT_EQ(prices.IdStagionalitaDelGiorno(day), lists.IdStagionalitaDelGiorno(day)) << day;
        for (double day : days) {
            EXPECT_EQ(prices.IdStagionalitaDelGiorno(day), lists.IdStagionalitaDelGiorno(day)) << day;
            for (int32_t course : courses) {
                for (int32_t agency : agencies)
                    for (int16_t check : {-1, 0, 2})
                        for (bool base : {false, true}) {
                            const CoursePrices::Grid& grid = prices.SessionGrid(course, day, agency, check, base);
                            for (int days : {0, 1, 2, 3, 6, 7}) {
                                auto expected = Try<double>(
                                    [&] { return lists.prezzo(course, day, days, 1, 0, agency, check, base); });
                                auto got = Try<double>([&] { return prices.Prezzo(course, day, days, agency, check, base); });
                                ASSERT_EQ(got, expected) << "course " << course << " day " << day << " days " << days
                                                         << " agency " << agency << " check " << check << " base " << base;
                                if (days >= 1) {
                                    EXPECT_EQ(grid[days], expected.value.value_or(0)) << "grid of " << course;
                                }
                            }
                        }
                for (int32_t agency : agencies)
                    for (bool web : {false, true}) {
                        std::vector<CoursePrices::DayPrice> got = prices.ListaGGConsumo(course, day, web, agency);
                        Recordset expected = lists.ListaGGConsumo(course, day, web, agency);
                        ASSERT_EQ(got.size(), expected.IsOpen() ? size_t(expected.RecordCount()) : 0u) << course;
                        size_t i = 0;
                        if (!got.empty())
                            for (expected.MoveFirst(); !expected.IsEOF(); expected.MoveNext(), ++i) {
                                EXPECT_TRUE(got[i].giorni.type() == expected["Giorni"].type() &&
                                            got[i].giorni == expected["Giorni"]);
                                EXPECT_TRUE(got[i].prezzo.type() == expected["Prezzo"].type() &&
                                            got[i].prezzo == expected["Prezzo"])
                                    << "course " << course << " row " << i;
                            }
                    }
                for (int16_t days = 0; days <= 8; ++days)
                    EXPECT_EQ(prices.ListinoGGConsumo(course, day, days), lists.ListinoGGConsumo(course, day, days))
                        << "course " << course << " days " << days;
            }
        }
        for (int32_t agency : agencies)
            EXPECT_EQ(prices.ScontoCollettive(agency), db->DBAgenzie().ItemScontoCollettive(agency));
        EXPECT_EQ(prices.IdAgenziaWEB(), db->DBAgenzie().IdAgenziaWEB());
    }

    const double alta = D(2025, 1, 5), bassa = D(2025, 1, 20), fuori = D(2025, 4, 1);
};

TEST_P(CatalogueOfPrices, AnswersAsTheQueries) {
    OpenSchool();
    // Every season, and (for the season alone) both limits of each period and the days
    // next to them; 7 days run past the lists (which stop at 6), agency 5 has no list of
    // its own.
    ExpectThePricesOfTheQueries({alta, bassa, fuori}, {D(2024, 12, 19), D(2024, 12, 20), D(2025, 1, 6), D(2025, 1, 7),
                                                       D(2025, 2, 9), D(2025, 2, 10), D(2025, 3, 2), D(2025, 3, 3)});
}

TEST_P(CatalogueOfPrices, AnswersAsTheQueriesWhereOnlyTheDatabasesOrderDecides) {
    OpenSchool(
        // Two prices for 1 day of the high season's general list, and one repeated alike.
        "INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo) VALUES"
        " (1, 1, 10, -1, 111), (2, 1, 10, -1, 190);"
        // A second 2-day entry priced differently in the low season, for the consumption list too.
        "INSERT INTO SC_Giorni (IdGiorno, Giorni, abbonamento) VALUES (8, 2, 0);"
        "INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo) VALUES (8, 2, 10, -1, 150);"
        // Two general-list prices of the temporary course for 3 days, under agency 0 and null.
        "INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo) VALUES (3, -99, 203, 0, 140);"
        // Early March in the high and in the low season at once.
        "INSERT INTO t_Periodi (IDPeriodo, IdStagionalita, Dal, Al) VALUES (4, 2, '2025-03-01', '2025-03-05');");
    ExpectThePricesOfTheQueries({alta, bassa, D(2025, 3, 1)}, {D(2025, 2, 28), D(2025, 3, 2), D(2025, 3, 5), D(2025, 3, 6)});
}

TEST_P(CatalogueOfPrices, NullsAndTextsCompareAsInTheQueries) {
    OpenSchool(
        "INSERT INTO SC_Giorni (IdGiorno, Giorni, abbonamento) VALUES (9, 4, NULL), (10, NULL, 0), (11, 5, 1);"
        "INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo) VALUES"
        " (9, 1, 10, -1, 400), (10, 1, 10, -1, 30), (11, 1, 10, -1, 500), (1, 1, 10, 1, NULL),"
        " (2, 0, 10, -1, 'free'), (3, 2, 10, 1, -5), (1, 2, 10, NULL, 77), (2, 2, 10, 1.5, 66),"
        " (1, -99, 204, NULL, 64);"
        "UPDATE t_Agenzie SET Sconto = 'dieci' WHERE IDAgenzia = 3;");
    ExpectThePricesOfTheQueries({alta, bassa, fuori});
}

TEST_P(CatalogueOfPrices, WithoutSeasonalListsAndWithARoundingRule) {
    OpenSchool("UPDATE Master SET ListinoCorsixStagionalita = 0, ArrotondamentoVIP = 2;");
    ExpectThePricesOfTheQueries({alta, fuori});
}

TEST_P(CatalogueOfPrices, ASessionPricedOnEachSideOfASeasonBoundary) {
    // Consecutive sessions of one course, the first beginning on the last day of the high
    // season, the next on the first day of the low one: each grid is its own first day's.
    OpenSchool();
    CourseCatalogue catalogue(*db, {});
    CoursePrices& prices = catalogue.Prices();
    const CoursePrices::Grid& high = prices.SessionGrid(201, D(2025, 1, 6), 0, 0, false);
    EXPECT_EQ(high[1], 100);
    EXPECT_EQ(high[3], 270);
    const CoursePrices::Grid& low = prices.SessionGrid(201, D(2025, 1, 7), 0, 0, false);
    EXPECT_EQ(low[1], 80);
    EXPECT_EQ(low[3], 210.12);
    EXPECT_EQ(high[1], 100);  // the first grid is still there, unchanged
    EXPECT_EQ(prices.SessionGrid(201, D(2025, 1, 5), 0, 0, false)[3], 270);
    // A day count past the list: 0 without check, -1 with it; an agency without a list of
    // its own and without discount: nothing from 1 day on.
    EXPECT_EQ(low[7], 0);
    EXPECT_EQ(prices.SessionGrid(201, D(2025, 1, 7), 0, 1, false)[7], -1);
    EXPECT_EQ(prices.SessionGrid(201, D(2025, 1, 7), 5, 1, false)[1], -1);
    EXPECT_EQ(prices.SessionGrid(201, D(2025, 1, 7), 5, 0, false)[1], 0);
}

TEST_P(CatalogueOfPrices, UnreadableListsAreAskedOfTheDatabase) {
    OpenSchool();
    context.flags.MostraMessaggi = false;
    Sql("ALTER TABLE SC_Giorni RENAME TO SC_Giorni_old;");
    CourseCatalogue catalogue(*db, {});
    Sql("ALTER TABLE SC_Giorni_old RENAME TO SC_Giorni;");
    // Read now from the database, so the list restored after the catalogue counts.
    EXPECT_EQ(catalogue.Prices().Prezzo(201, alta, 1, 0, 0, false), 100);
    EXPECT_EQ(catalogue.Prices().SessionGrid(201, alta, 2, 1, false)[1], 90);
    EXPECT_EQ(catalogue.Prices().ListinoGGConsumo(201, alta, 2), 190);
}

// Course days over school_catalogue.sql (course 101: days 9 to 13 January; one reserved,
// one off the web, one a forced first day).
class CatalogueOfDays : public SchoolTest {
protected:
    void SetUp() override {
        Open("school_catalogue",
             // A day without a zone, a day reserved in lower case, a day 'on the web' as 1
             // and a day without AP: none of them is a published day.
             "INSERT INTO t_RigheCorso (IdRigaCorso, IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP,"
             " PrimoGiornoWeb, PrimoGiornoWebForzato) VALUES"
             " (1016, 101, '2025-01-14', '09:00:00', '11:00:00', 0, 9, -1, 'M', -1, 0),"
             " (1017, 101, '2025-01-15', '09:00:00', '11:00:00', 0, 1, -1, 'r', 1, 0),"
             " (1018, 101, '2025-01-16', '09:00:00', '11:00:00', 0, 1, 1, 'M', 0, 0),"
             " (1019, 101, '2025-01-17', '09:00:00', '11:00:00', 0, 1, -1, NULL, 0, 0),"
             " (1020, 101, '2025-01-18', '09:00:00', '11:00:00', 0, 2, -1, 'M', NULL, 0),"
             " (1071, 107, '2025-01-18', '09:00:00', '11:00:00', 0, 2, -1, 'M', 0, 0);");
    }
    const std::vector<int32_t> courses = {101, 102, 103, 104, 105, 106, 107, 999};

    void ExpectTheDaysOfTheQueries() {
        CourseCatalogue catalogue(*db, courses);
        CourseDays& days = catalogue.Days();
        for (int32_t course : courses) {
            SCOPED_TRACE(testing::Message() << "course " << course);
            EXPECT_EQ(days.PrimoGiorno(course), C().PrimoGiorno(course));
            EXPECT_EQ(days.UltimoGiorno(course), C().UltimoGiorno(course));
            for (double day = D(2025, 1, 3); day <= D(2025, 1, 22); ++day) {
                EXPECT_EQ(days.NonEsisteGiorno(course, day), C().NonEsisteGiorno(course, day)) << day;
                Recordset got = days.RigheCorso(course, day), expected = Q().RigheCorso(course, day);
                ExpectSameRows(got, expected);
            }
        }
        Recordset all = db->DS().OpenRecordset("SELECT IdRigaCorso FROM t_RigheCorso", true);
        for (all.MoveFirst(); !all.IsEOF(); all.MoveNext()) {
            int32_t id = all["IdRigaCorso"].toLong();
            Recordset got = C().ItemRiga(id);  // from the catalogue's days while it lives
            db->DBCorsi().UseDays(nullptr);
            Recordset expected = C().ItemRiga(id);
            db->DBCorsi().UseDays(&days);
            SCOPED_TRACE(testing::Message() << "day " << id);
            ExpectSameRows(got, expected);
        }
    }
    CDBQuery& Q() { return db->DBQuery(); }
    CDBCorsi& C() { return db->DBCorsi(); }
};

TEST_P(CatalogueOfDays, AnswerAsTheQueries) { ExpectTheDaysOfTheQueries(); }

TEST_P(CatalogueOfDays, TwoPublishedDaysOnOneDateAreOrderedByTheDatabase) {
    Sql("INSERT INTO t_RigheCorso (IdRigaCorso, IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP,"
        " PrimoGiornoWeb, PrimoGiornoWebForzato) VALUES"
        " (1009, 101, '2025-01-10', '14:00:00', '16:00:00', 0, 2, -1, 'P', 0, -1),"
        " (1099, 101, '2025-01-10', '16:00:00', '17:00:00', 0, 1, -1, 'P', 0, 0);");
    ExpectTheDaysOfTheQueries();
}

TEST_P(CatalogueOfDays, ItemRigaGoesBackToTheDatabaseWhenTheCatalogueEnds) {
    {
        CourseCatalogue catalogue(*db, {101});
        Sql("UPDATE t_RigheCorso SET Dalle = '10:00:00' WHERE IdRigaCorso = 1011;");
        EXPECT_EQ(C().ItemRiga(1011)["Dalle"].toDate(), T(9, 0));  // read when the catalogue was made
        EXPECT_EQ(C().ItemRiga(1021)["Dalle"].toDate(), T(10, 0));  // course 102 was not read: asked
    }
    EXPECT_EQ(C().ItemRiga(1011)["Dalle"].toDate(), T(10, 0));
}

TEST_P(CatalogueOfDays, FirstDayMarksAreWrittenAsClearingAndSettingWould) {
    Sql("CREATE TABLE scritture (n INTEGER); INSERT INTO scritture VALUES (0);"
        "CREATE TRIGGER conta AFTER UPDATE OF PrimoGiornoWeb ON t_RigheCorso BEGIN"
        " UPDATE scritture SET n = n + 1; END;"
        "UPDATE t_RigheCorso SET PrimoGiornoWeb = -1 WHERE IdRigaCorso IN (1011, 1013);");
    auto marks = [&] {
        std::vector<std::string> out;
        Recordset rs = db->DS().OpenRecordset(
            "SELECT IdRigaCorso, PrimoGiornoWeb FROM t_RigheCorso WHERE IDCorso = 101 ORDER BY IdRigaCorso", true);
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            out.push_back(Str(rs["IdRigaCorso"]) + "=" + (rs["PrimoGiornoWeb"].isNull() ? "null" : rs["PrimoGiornoWeb"].toText()));
        return out;
    };
    auto writes = [&] { return db->DS().OpenRecordset("SELECT n FROM scritture", true)["n"].toLong(); };
    auto raw = [&](int id) {
        return db->DS().OpenRecordset("SELECT PrimoGiornoWeb + 0 AS v FROM t_RigheCorso WHERE IdRigaCorso = " +
                                          std::to_string(id), true)["v"];
    };
    CourseCatalogue catalogue(*db, courses);
    CourseDays& days = catalogue.Days();
    long before = writes();
    days.WriteFirstDays(101, {1012, 1013, 1017});
    // 1011 cleared; 1012 and 1017 (which held 1) set; 1013 already set; 1016 cleared; 1020 (null) cleared.
    EXPECT_EQ(marks(), (std::vector<std::string>{" 1011=False", " 1012=True", " 1013=True", " 1014=False",
                                                 " 1015=False", " 1016=False", " 1017=True", " 1018=False",
                                                 " 1019=False", " 1020=False"}));
    EXPECT_EQ(raw(1017).toLong(), -1);
    EXPECT_EQ(raw(1020).toLong(), 0);
    // Written: 1011, 1016, 1020 and 1017 to 0, then 1012 and 1017 to -1.
    EXPECT_EQ(writes() - before, 6);
    // What the days show afterwards is what the database holds.
    for (double day : {D(2025, 1, 1), D(2025, 1, 11)}) {
        Recordset got = days.RigheCorso(101, day), expected = Q().RigheCorso(101, day);
        ExpectSameRows(got, expected);
    }
    // The same marks again write nothing; other marks only the changed days.
    before = writes();
    days.WriteFirstDays(101, {1012, 1013, 1017});
    EXPECT_EQ(writes(), before);
    days.WriteFirstDays(101, {1013});
    EXPECT_EQ(writes() - before, 2);
    EXPECT_EQ(marks()[1], " 1012=False");
    // A course the catalogue did not read is cleared and marked as before, every day.
    before = writes();
    days.WriteFirstDays(108, {});
    CourseCatalogue(*db, {}).Days().WriteFirstDays(102, {1022});
    EXPECT_EQ(writes() - before, 3);
    EXPECT_EQ(raw(1022).toLong(), -1);
    EXPECT_EQ(raw(1021).toLong(), 0);
}

TEST_P(CatalogueOfDays, AMarkThatCannotBeWrittenRaises) {
    CourseCatalogue catalogue(*db, courses);
    CourseDays& days = catalogue.Days();
    // A day gone since the days were read: named, as a write by its key would.
    Sql("DELETE FROM t_RigheCorso WHERE IdRigaCorso = 1012;");
    try {
        days.WriteFirstDays(101, {1012});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Impossibile scrivere il primo giorno (riga 1012) del corso 101 nel database locale");
    }
    days.CommitMarks();
    // The file locked by another program: the connection's own error.
    db->DS().SetLockWait(std::chrono::milliseconds(0));
    SqliteConnection office(dir / "school.db");
    office.ExecuteNative("BEGIN IMMEDIATE");
    EXPECT_THROW(days.WriteFirstDays(101, {1011}), DbError);
    office.ExecuteNative("ROLLBACK");
    days.CommitMarks();
}

TEST_P(CatalogueOfDays, UnreadableDaysAreAskedOfTheDatabase) {
    context.flags.MostraMessaggi = false;
    Sql("ALTER TABLE t_Zone RENAME TO t_Zone_old;");
    CourseCatalogue catalogue(*db, courses);
    Sql("ALTER TABLE t_Zone_old RENAME TO t_Zone;");
    EXPECT_EQ(catalogue.Days().RigheCorso(101, D(2025, 1, 1)).RecordCount(), 4);
    EXPECT_EQ(catalogue.Days().PrimoGiorno(101), D(2025, 1, 9));
    EXPECT_EQ(C().ItemRiga(1011).RecordCount(), 1);
}

INSTANTIATE_LOCAL_BACKENDS(CatalogueOfPrices);
INSTANTIATE_LOCAL_BACKENDS(CatalogueOfDays);

}  // namespace
}  // namespace tw
