// CDBAgenzie over school_course_prices.sql (agencies with discounts, the web and VIP
// agencies) and school_agency_totals.sql (sales slips of January 2025).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/Error.h"
#include "queries/CDBAgenzie.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;
using IdList = std::vector<long>;

class Agencies : public SchoolTest {
protected:
    void SetUp() override { Open("school_course_prices"); }
    CDBAgenzie& A() { return db->DBAgenzie(); }
};

TEST_P(Agencies, Lists) {
    EXPECT_EQ(A().numero(), 7);
    EXPECT_GT(view.hourglasses, 0);
    Recordset all = A().Lista();
    EXPECT_EQ(Ids(all, "IDAgenzia"), (IdList{2, 3, 8, 1, 6, 5, 4}));  // by name
    Recordset own = A().listaConListino();
    EXPECT_EQ(Ids(own, "IDAgenzia"), (IdList{8, 1, 5, 4}));  // discount 0; an unknown one is not 0
    Recordset web = A().listaAbilitateWEB();
    EXPECT_EQ(Ids(web, "IDAgenzia"), (IdList{2, 1, 4}));
    Recordset one = A().Item(3);
    ASSERT_EQ(one.RecordCount(), 1);
    EXPECT_EQ(one["Descrizione"].toText(), "Agenzia Venticinque");
    EXPECT_EQ(A().Item(99).RecordCount(), 0);
}

TEST_P(Agencies, SingleValues) {
    struct Case {
        int32_t agency;
        double collettive, privata;
        std::string nome;
        bool zero;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, "Hotel Neve", false},        {2, 10, 15, "Agenzia Dieci", false},
        {3, 25, 0, "Agenzia Venticinque", false}, {6, 0, 0, "Sconto ignoto", false},  // nulls
        {8, 0, 0, "Clienti VIP", true},        {99, 0, 0, "", false},               // unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agency);
        EXPECT_EQ(A().ItemScontoCollettive(c.agency), c.collettive);
        EXPECT_EQ(A().ItemScontoPrivate(c.agency), c.privata);
        EXPECT_EQ(A().ItemNome(c.agency), c.nome);
        EXPECT_EQ(A().ItemZero(c.agency), c.zero);
    }
}

TEST_P(Agencies, SingleValuesFallBackWhenTheTableCannotBeRead) {
    context.flags.MostraMessaggi = false;
    Sql("DROP TABLE t_Agenzie;");
    EXPECT_EQ(A().ItemScontoCollettive(2), 0);
    EXPECT_EQ(A().ItemScontoPrivate(2), 0);
    EXPECT_EQ(A().ItemNome(2), "");
    EXPECT_FALSE(A().ItemZero(8));
    // The others let the error reach the caller.
    EXPECT_THROW(A().IdAgenziaWEB(), Error);
    EXPECT_THROW(A().numero(), Error);
}

TEST_P(Agencies, SpecialAgencies) {
    EXPECT_EQ(A().IdAgenziaWEB(), 4);
    EXPECT_EQ(A().IdAgenziaVIP(), 8);
    Sql("UPDATE t_Agenzie SET WEB = 0, VIP = 0;");
    EXPECT_EQ(A().IdAgenziaWEB(), 0);
    EXPECT_EQ(A().IdAgenziaVIP(), 0);
    // With two web agencies the first the database returns wins.
    Sql("UPDATE t_Agenzie SET WEB = -1 WHERE IDAgenzia IN (4, 5);");
    int32_t web = A().IdAgenziaWEB();
    EXPECT_TRUE(web == 4 || web == 5) << web;
}

class AgencyTotals : public SchoolTest {
protected:
    void SetUp() override { Open("school_agency_totals"); }
    // Agency code -> total.
    static std::map<std::string, double> Totals(Recordset& rs, const std::string& field) {
        std::map<std::string, double> out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            out[rs["codice"].toText()] = rs[field].toDouble();
            EXPECT_EQ(rs["percentuale"].toLong(), 0);
            EXPECT_FALSE(rs["descrizione"].toText().empty());
        }
        return out;
    }
    const double dal = D(2025, 1, 1), al = D(2025, 1, 31);
};

TEST_P(AgencyTotals, RevenueBetweenTwoDatesInclusive) {
    CDBAgenzie& a = db->DBAgenzie();
    Recordset all = a.ListaTotaliIntroiti(dal, al, false);
    EXPECT_EQ(Totals(all, "totale"), (std::map<std::string, double>{{"IT001", 180}, {"IT002", 110}}));
    Recordset some = a.ListaTotaliIntroiti(dal, al, true);  // without types 8 and 5
    EXPECT_EQ(Totals(some, "totale"), (std::map<std::string, double>{{"IT001", 150}, {"IT002", 40}}));
}

TEST_P(AgencyTotals, HoursNeverCountType3) {
    CDBAgenzie& a = db->DBAgenzie();
    Recordset all = a.ListaTotaliOre(dal, al, false);
    EXPECT_EQ(Totals(all, "ore"), (std::map<std::string, double>{{"IT001", 6}, {"IT002", 4}}));
    Recordset some = a.ListaTotaliOre(dal, al, true);
    EXPECT_EQ(Totals(some, "ore"), (std::map<std::string, double>{{"IT001", 2}, {"IT002", 1}}));
    EXPECT_GT(view.hourglasses, 0);
}

INSTANTIATE_LOCAL_BACKENDS(Agencies);
INSTANTIATE_LOCAL_BACKENDS(AgencyTotals);

}  // namespace
}  // namespace tw
