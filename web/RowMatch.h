// Matching the rows a cycle means to leave in the cloud with the rows already there, so that
// only the difference is written. Rows are compared by content: every column but the table's
// identity column, each value brought to the form the server gives back for its column's type
// (a flag '1' and a SMALLINT 1 are one value, '20261213' and a DATE read back are one date).
// A value whose stored form cannot be told here never matches: its row is written again,
// which costs a write and never leaves a wrong row.
//
// Rows are kept as 128-bit hashes of their content, not as values: a school's rows can run to
// hundreds of thousands of wide rows, and 128 bits make a chance collision (a changed row taken
// for unchanged) as good as impossible. A server that computes MD5 (PostgreSQL) hands each
// row's MD5 instead of the row (see RowDigestsSql and RowForm::ServerText).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Recordset.h"
#include "web/SqlStatement.h"

namespace tw {

struct RowHash {
    uint64_t a = 0, b = 0;
    bool operator==(const RowHash& o) const { return a == o.a && b == o.b; }
};

struct RowHashKey {
    size_t operator()(const RowHash& h) const { return static_cast<size_t>(h.a ^ (h.b * 0x9E3779B97F4A7C15ull)); }
};

// A digest as the server writes it (32 hexadecimal digits); none when it is not one.
std::optional<RowHash> RowHashOfHex(std::string_view hex);

// One value as the server gives it back: what two equal values share. Cloud values are read
// by their own type; a literal is read as the column's type would store it (none when that
// cannot be told: an unknown literal, a text that is no number in a number column).
std::string CloudValueForm(const Variant& value);
std::optional<std::string> LiteralForm(const SqlValue& literal, Variant::Type columnType);

// How a row's content is written out before it is hashed.
enum class RowForm {
    // Each value as CloudValueForm and LiteralForm give it, with its length: rows read whole.
    Values,
    // PostgreSQL's text of an array of the values' texts, as RowDigestsSql has the server
    // compute it: numbers in their shortest exact form (integers without a fraction), dates as
    // days and times as seconds from the date serials' day 0, texts as they are. The fields'
    // declaredType holds the server's type name.
    ServerText,
};

// The columns of a table as the cloud answered a SELECT * of it, but the identity column (and
// optionally one more column that refers to another row's id): the content rows are compared on.
class RowLayout {
public:
    RowLayout(const std::vector<FieldInfo>& fields, const std::string& idColumn, const std::string& skipColumn = "",
              RowForm form = RowForm::Values);
    // The id of a row read with these fields; none when the id is null or missing.
    std::optional<int64_t> IdOf(const Row& row) const;
    // The value of a column of a row read with these fields (the skipped column's too).
    const Variant* ValueOf(const Row& row, const std::string& column) const;
    RowHash OfCloud(const Row& row) const;
    // A row to be written: columns it leaves out are null, as a new row gets them. None when
    // a value cannot match (see LiteralForm) or a column is not in the table.
    std::optional<RowHash> OfTarget(const std::vector<std::string>& columns, const std::vector<SqlValue>& values) const;
    // Whether the literal stores the value the cloud row holds in `column`.
    bool SameValue(const Row& row, const std::string& column, const SqlValue& literal) const;

private:
    // Appends the value's text in the server-text form; false when it cannot be told.
    bool AppendServerText(std::string& out, const SqlValue& literal, const FieldInfo& field) const;

    std::vector<FieldInfo> fields_;
    RowForm form_;
    std::vector<size_t> compared_;  // indexes of the fields compared, in order
    std::unordered_map<std::string, size_t> byName_;  // lower-case name -> field index
    std::optional<size_t> id_;
    // Kept between calls so that a row costs no allocation: the columns of the last rows
    // written and their fields' places, the content being hashed.
    mutable std::vector<std::string> placedColumns_;
    mutable std::vector<size_t> places_;
    mutable std::vector<const SqlValue*> byField_;
    mutable std::string content_, serverText_;
};

// The cloud rows of one table (or part of one) by content: each content with the ids of the
// rows that hold it, taken one by one as equal rows to be written come.
class CloudRowSet {
public:
    void Add(const RowHash& content, int64_t id);
    // The lowest id among the rows with this content not yet taken; none when there is none.
    std::optional<int64_t> Take(const RowHash& content);
    // The ids never taken, ascending.
    std::vector<int64_t> Rest() const;
    // Whether every row has been taken (or there was none).
    bool Spent() const { return taken_ == size_; }

private:
    struct Ids {
        std::vector<int64_t> ids;  // ascending
        size_t taken = 0;
    };
    std::unordered_map<RowHash, Ids, RowHashKey> rows_;
    size_t size_ = 0, taken_ = 0;
};

// Parents and their children (rows that hold their parent's id, like the prices of a
// private-lesson period), matched as families: a family whose parent and children all match
// keeps every id; then a parent that matches alone keeps its id and its children are matched
// among that parent's; what is left is removed (cloud) or written (target).
struct CloudChild {
    int64_t id = 0, parent = 0;
    RowHash content;  // without the parent's id
};
struct TargetFamily {
    std::optional<RowHash> parent;                 // none: cannot match
    std::vector<std::optional<RowHash>> children;  // without the parent's id
};
struct FamilyMatch {
    // Per target family: the cloud parent it keeps (none: written anew), and per child the
    // cloud child it keeps (none: written, under the parent's id).
    std::vector<std::optional<int64_t>> parents;
    std::vector<std::vector<std::optional<int64_t>>> children;
    std::vector<int64_t> removedParents, removedChildren;  // ascending
};
FamilyMatch MatchFamilies(const std::vector<std::pair<int64_t, RowHash>>& cloudParents,
                          const std::vector<CloudChild>& cloudChildren, const std::vector<TargetFamily>& targets);

}  // namespace tw
