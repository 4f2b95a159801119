// Rows compared by content: a value written as a literal and the same value read back from
// the cloud give one form, whatever the column's type; families of parents and children keep
// their ids where they can.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "web/CloudRow.h"
#include "web/RowMatch.h"

namespace tw {
namespace {

using Type = Variant::Type;

TEST(RowMatch, ALiteralMatchesTheValueTheCloudGivesBackForItsColumn) {
    struct Case {
        const char* literal;
        Type column;
        Variant stored;  // as a driver reads the column back
        bool same;
    };
    const std::vector<Case> cases = {
        {" 5", Type::Int32, Variant(int32_t{5}), true},
        {"' 5'", Type::Int32, Variant(int32_t{5}), true},  // the course update quotes its numbers
        {"'1'", Type::Int16, Variant(int16_t{1}), true},   // a flag
        {"'1'", Type::Bool, Variant(true), true},
        {"'0'", Type::Int16, Variant(int16_t{1}), false},
        {"40.95", Type::Double, Variant(40.95), true},
        {"40.95", Type::Double, Variant(40.950000000000003), true},  // the same double
        {"40.95", Type::Double, Variant(40.96), false},
        {"10", Type::Double, Variant(10.0), true},
        {"'20261213'", Type::Date, Variant::Date(DateSerial(2026, 12, 13)), true},
        {"'2026-12-13'", Type::Date, Variant::Date(DateSerial(2026, 12, 13)), true},
        {"'20261214'", Type::Date, Variant::Date(DateSerial(2026, 12, 13)), false},
        {"'08:30:00'", Type::Date, Variant::Date(TimeSerial(8, 30, 0)), true},  // a TIME column
        {"'08:30:00'", Type::Date, Variant::Date(TimeSerial(8, 31, 0)), false},
        {"'dell''Orso'", Type::Text, Variant("dell'Orso"), true},
        {"'Orso'", Type::Text, Variant("orso"), false},  // case is content: the shop shows it
        {"'a '", Type::Text, Variant("a"), false},
        {"'20261213'", Type::Text, Variant("20261213"), true},  // a date kept as text (the embedded file)
        {" 5", Type::Text, Variant("5"), true},
        {"NULL", Type::Int32, Variant::Null(), true},
        {"NULL", Type::Text, Variant(""), false},
        {"''", Type::Text, Variant::Null(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        std::optional<std::string> form = LiteralForm(LiteralValue(c.literal), c.column);
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(*form == CloudValueForm(c.stored), c.same) << *form << " | " << CloudValueForm(c.stored);
    }
}

TEST(RowMatch, ALiteralWhoseStoredFormCannotBeToldNeverMatches) {
    for (const auto& [literal, column] : std::vector<std::pair<const char*, Type>>{
             {"'abc'", Type::Int32}, {"''", Type::Int32}, {"''", Type::Date}, {"'20250230'", Type::Date},
             {"Now()", Type::Text}, {"'0x10'", Type::Double}, {"'inf'", Type::Double}})
        EXPECT_FALSE(LiteralForm(LiteralValue(literal), column).has_value()) << literal;
}

std::vector<FieldInfo> Fields(const std::vector<std::pair<std::string, Type>>& columns) {
    std::vector<FieldInfo> fields;
    for (const auto& [name, type] : columns) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        fields.push_back(f);
    }
    return fields;
}

TEST(RowMatch, RowsCompareOnEveryColumnButTheIdAndAColumnLeftOutIsNull) {
    const RowLayout layout(
        Fields({{"ID", Type::Int32}, {"IDScuola", Type::Int32}, {"Data", Type::Date}, {"Ritrovo", Type::Text}}), "id");
    const Row stored = {Variant(int32_t{41}), Variant(int32_t{7}), Variant::Date(DateSerial(2026, 1, 5)), Variant::Null()};
    const CloudRow same = MakeRow("INSERT INTO t ", {"Data", "IDScuola"}, {"'20260105'", " 7"});
    const CloudRow other = MakeRow("INSERT INTO t ", {"Data", "IDScuola", "Ritrovo"}, {"'20260105'", " 7", "'Piazza'"});
    EXPECT_EQ(layout.IdOf(stored), 41);
    EXPECT_EQ(layout.OfTarget(same.columns, same.values), layout.OfCloud(stored));
    EXPECT_NE(layout.OfTarget(other.columns, other.values), layout.OfCloud(stored));
    // A column the table does not have cannot match anything.
    const CloudRow unknown = MakeRow("INSERT INTO t ", {"Data", "IDScuola", "Nuova"}, {"'20260105'", " 7", "1"});
    EXPECT_FALSE(layout.OfTarget(unknown.columns, unknown.values));
    EXPECT_TRUE(layout.SameValue(stored, "data", LiteralValue("'2026-01-05'")));
    EXPECT_FALSE(layout.SameValue(stored, "IDScuola", LiteralValue("8")));
}

TEST(RowMatch, EqualRowsAreTakenOneByOneLowestIdFirst) {
    CloudRowSet set;
    const RowHash a{1, 2}, b{3, 4};
    set.Add(a, 30);
    set.Add(a, 10);
    set.Add(b, 20);
    EXPECT_EQ(set.Take(a), 10);
    EXPECT_EQ(set.Take(a), 30);
    EXPECT_FALSE(set.Take(a));  // two equal rows in the cloud match two equal rows written, no more
    EXPECT_FALSE(set.Take(RowHash{9, 9}));
    EXPECT_EQ(set.Rest(), std::vector<int64_t>{20});
}

TEST(RowMatch, FamiliesKeepTheirIdsWholeThenByParentAndTheRestIsReplaced) {
    const RowHash p{1, 1}, q{2, 2}, x{10, 0}, y{11, 0}, z{12, 0};
    // Cloud: two equal periods with different prices (as one per agency), and one period alone.
    const std::vector<std::pair<int64_t, RowHash>> parents = {{100, p}, {101, p}, {102, q}};
    const std::vector<CloudChild> children = {{1, 100, x}, {2, 101, y}, {3, 102, x}, {4, 102, y}, {5, 999, x}};
    // Targets, in another order: the second family of p first; q with one price changed; a new one.
    const std::vector<TargetFamily> targets = {{p, {y}}, {p, {x}}, {q, {x, z}}, {RowHash{7, 7}, {x}}};
    const FamilyMatch m = MatchFamilies(parents, children, targets);
    ASSERT_EQ(m.parents.size(), 4u);
    EXPECT_EQ(m.parents[0], 101);  // found whole, not paired by position
    EXPECT_EQ(m.children[0][0], 2);
    EXPECT_EQ(m.parents[1], 100);
    EXPECT_EQ(m.children[1][0], 1);
    EXPECT_EQ(m.parents[2], 102);  // found alone: keeps its id and the price that did not change
    EXPECT_EQ(m.children[2][0], 3);
    EXPECT_FALSE(m.children[2][1]);
    EXPECT_FALSE(m.parents[3]);
    EXPECT_FALSE(m.children[3][0]);
    EXPECT_TRUE(m.removedParents.empty());
    EXPECT_EQ(m.removedChildren, (std::vector<int64_t>{4, 5}));  // the changed price; an orphan
}

TEST(RowMatch, AFamilyThatCannotMatchIsWrittenAndTheCloudsIsRemoved) {
    const RowHash p{1, 1}, x{10, 0};
    const FamilyMatch m = MatchFamilies({{100, p}}, {{1, 100, x}}, {{std::nullopt, {x}}});
    EXPECT_FALSE(m.parents[0]);
    EXPECT_EQ(m.removedParents, std::vector<int64_t>{100});
    EXPECT_EQ(m.removedChildren, std::vector<int64_t>{1});
}

}  // namespace
}  // namespace tw
