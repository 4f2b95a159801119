// A static, fully fetched set of rows with a current position: the common currency between
// the data layers. Fields are found by name without regard to case. A recordset is either
// closed (a query that failed), read-only, updatable (changes go back to the database
// through its RowWriter) or in memory (declared fields, no database at all).
//
// Moving before the first or past the last row, reading a field off a row, or using a
// closed recordset raises Error, as the original platform did; callers that expect no rows
// test RecordCount() or IsEOF() first, or catch at the boundary their operation defines.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/Variant.h"

namespace tw {

struct FieldInfo {
    std::string name;
    Variant::Type type = Variant::Type::Empty;  // declared kind; Empty when not known
    int size = 0;                               // declared length of a text field, 0 = any
    std::string baseTable;                      // table the column comes from, empty if computed
    std::string baseColumn;
    std::string declaredType;                   // as the database declares it, e.g. "DATE"
};

using Row = std::vector<Variant>;

// Writes the changes of an updatable recordset back to its database.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Saves `current` over the row that held `original`; raises DbError or Error when the
    // row cannot be found or the database refuses.
    virtual void UpdateRow(const std::vector<FieldInfo>& fields, const Row& original, const Row& current) = 0;
    // Inserts the row; returns it as stored (keys and defaults filled in).
    virtual Row InsertRow(const std::vector<FieldInfo>& fields, const Row& values) = 0;
    virtual void DeleteRow(const std::vector<FieldInfo>& fields, const Row& original) = 0;
};

// The fields that differ between `original` and `current`, by the table they come from (their
// indexes, in order); raises Error when a changed field is computed (it has no table).
std::map<std::string, std::vector<size_t>> ChangedFieldsByTable(const std::vector<FieldInfo>& fields,
                                                                const Row& original, const Row& current);

class Recordset {
public:
    Recordset() = default;  // closed
    // An open recordset over fetched rows; `writer` is null for a read-only one.
    Recordset(std::vector<FieldInfo> fields, std::vector<Row> rows, std::shared_ptr<RowWriter> writer = nullptr);
    // An empty, updatable recordset that lives in memory only.
    static Recordset InMemory(std::vector<FieldInfo> fields);
    // The same with the fields of `shape` (open, any rows), shared rather than built again.
    static Recordset InMemory(const Recordset& shape);
    // A read-only recordset with the fields of `shape` (open, any rows) and the given rows,
    // each holding one value per field in field order; raises Error when a row does not.
    static Recordset WithFieldsOf(const Recordset& shape, std::vector<Row> rows);

    Recordset(Recordset&&) noexcept = default;
    Recordset& operator=(Recordset&&) noexcept = default;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool IsOpen() const { return open_; }
    bool IsUpdatable() const { return open_ && (inMemory_ || writer_ != nullptr); }
    long RecordCount() const;
    bool IsEOF() const;
    bool IsBOF() const;

    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();

    bool HasField(std::string_view name) const;
    const std::vector<FieldInfo>& Fields() const;
    // Value of the field in the current row (the pending value while the row is edited).
    const Variant& Field(std::string_view name) const;
    const Variant& operator[](std::string_view name) const { return Field(name); }
    // Value of the field at this place in Fields() (two fields may share a name).
    const Variant& FieldAt(size_t index) const;
    // The place in Fields() of the field Field(name) reads: rows read field by field in a loop
    // find their fields once. Raises Error as Field does for an unknown name.
    size_t FieldIndex(std::string_view name) const { return Index(name); }

    // Changes a field of the current row; the row is saved by Update(), or by moving away.
    void SetField(std::string_view name, Variant value);
    // Starts a new row at the end; fields start as Null. Saved by Update().
    void AddNew();
    void AddNew(const std::vector<std::string>& names, const std::vector<Variant>& values);
    // Adds and saves a whole row at once: one value per field, in field order.
    void AddRow(Row values);
    void Update();
    void Update(const std::vector<std::string>& names, const std::vector<Variant>& values);
    void CancelUpdate();
    // Deletes the current row; the position stays on the gap until the next move.
    void Delete();

    // Orders the rows by one field, ascending, and moves to the first row.
    void Sort(std::string_view fieldName);

    // Drops the rows; a pending change is cancelled.
    void Close();

    // A read-only copy of the rows as they stand (deleted rows left out), positioned on its
    // first row; a closed recordset copies as closed.
    Recordset Clone() const;
    // The rows as they stand (deleted rows left out), moved out without a copy; the
    // recordset is closed afterwards. Raises Error when it is closed already.
    std::vector<Row> TakeRows();

private:
    // Field names compare without regard to case; lookups take a view, so that reading a
    // field allocates nothing.
    struct NoCaseHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const;
    };
    struct NoCaseEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
    };
    // Field list and name index, shared by copies (Clone) since they never change.
    struct Schema {
        std::vector<FieldInfo> fields;
        std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual> byName;
    };
    enum class EditMode { None, Edit, Add };
    size_t Index(std::string_view name) const;
    void RequireOpen() const;
    void RequireRow() const;
    void RequireUpdatable() const;
    void SaveIfPending();
    static std::shared_ptr<const Schema> MakeSchema(std::vector<FieldInfo> fields);

    bool open_ = false;
    bool inMemory_ = false;
    std::shared_ptr<const Schema> schema_;
    std::vector<Row> rows_;
    std::vector<bool> deleted_;
    long deletedCount_ = 0;  // rows marked in deleted_, so that the count is known at once
    std::shared_ptr<RowWriter> writer_;
    long pos_ = 0;  // -1 = BOF, rows_.size() = EOF
    EditMode editing_ = EditMode::None;
    Row pending_;
};

}  // namespace tw
