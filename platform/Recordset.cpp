#include "platform/Recordset.h"

#include <algorithm>
#include <numeric>

#include "platform/Error.h"

namespace tw {

std::map<std::string, std::vector<size_t>> ChangedFieldsByTable(const std::vector<FieldInfo>& fields,
                                                                const Row& original, const Row& current) {
    std::map<std::string, std::vector<size_t>> changed;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (original[i] == current[i] && original[i].type() == current[i].type()) continue;
        if (fields[i].baseTable.empty()) throw Error("Field '" + fields[i].name + "' cannot be updated: it is computed");
        changed[fields[i].baseTable].push_back(i);
    }
    return changed;
}

Recordset::Recordset(std::vector<FieldInfo> fields, std::vector<Row> rows, std::shared_ptr<RowWriter> writer)
    : open_(true), schema_(MakeSchema(std::move(fields))), rows_(std::move(rows)), writer_(std::move(writer)) {
    deleted_.assign(rows_.size(), false);
}

Recordset Recordset::InMemory(std::vector<FieldInfo> fields) {
    Recordset rs(std::move(fields), {});
    rs.inMemory_ = true;
    return rs;
}

Recordset Recordset::InMemory(const Recordset& shape) {
    Recordset rs = WithFieldsOf(shape, {});
    rs.inMemory_ = true;
    return rs;
}

Recordset Recordset::WithFieldsOf(const Recordset& shape, std::vector<Row> rows) {
    shape.RequireOpen();
    for (const Row& row : rows)
        if (row.size() != shape.schema_->fields.size()) throw Error("A row does not hold one value per field");
    Recordset rs;
    rs.open_ = true;
    rs.schema_ = shape.schema_;
    rs.rows_ = std::move(rows);
    rs.deleted_.assign(rs.rows_.size(), false);
    return rs;
}

size_t Recordset::NoCaseHash::operator()(std::string_view name) const {
    // FNV-1a over the lower-case letters.
    size_t h = 14695981039346656037ull;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

std::shared_ptr<const Recordset::Schema> Recordset::MakeSchema(std::vector<FieldInfo> fields) {
    auto schema = std::make_shared<Schema>();
    schema->fields = std::move(fields);
    for (size_t i = 0; i < schema->fields.size(); ++i)
        schema->byName.emplace(schema->fields[i].name, i);  // first wins
    return schema;
}

void Recordset::RequireOpen() const {
    if (!open_) throw Error("Operation is not allowed when the object is closed");
}

void Recordset::RequireRow() const {
    RequireOpen();
    if (editing_ == EditMode::Add) return;
    if (pos_ < 0 || pos_ >= static_cast<long>(rows_.size()))
        throw Error("Either BOF or EOF is True, or the current record has been deleted");
    if (deleted_[pos_]) throw Error("The current record has been deleted");
}

void Recordset::RequireUpdatable() const {
    RequireOpen();
    if (!IsUpdatable()) throw Error("Current Recordset does not support updating");
}

long Recordset::RecordCount() const {
    RequireOpen();
    return static_cast<long>(rows_.size()) - deletedCount_;
}

bool Recordset::IsEOF() const {
    RequireOpen();
    return RecordCount() == 0 || pos_ >= static_cast<long>(rows_.size());
}

bool Recordset::IsBOF() const {
    RequireOpen();
    return RecordCount() == 0 || pos_ < 0;
}

void Recordset::MoveFirst() {
    RequireOpen();
    SaveIfPending();
    if (RecordCount() == 0) throw Error("Either BOF or EOF is True, or the current record has been deleted");
    pos_ = 0;
    while (deleted_[pos_]) ++pos_;
}

void Recordset::MoveLast() {
    RequireOpen();
    SaveIfPending();
    if (RecordCount() == 0) throw Error("Either BOF or EOF is True, or the current record has been deleted");
    pos_ = static_cast<long>(rows_.size()) - 1;
    while (deleted_[pos_]) --pos_;
}

void Recordset::MoveNext() {
    RequireOpen();
    SaveIfPending();
    if (IsEOF()) throw Error("Either BOF or EOF is True, or the current record has been deleted");
    do ++pos_;
    while (pos_ < static_cast<long>(rows_.size()) && deleted_[pos_]);
}

void Recordset::MovePrevious() {
    RequireOpen();
    SaveIfPending();
    if (IsBOF()) throw Error("Either BOF or EOF is True, or the current record has been deleted");
    do --pos_;
    while (pos_ >= 0 && deleted_[pos_]);
}

bool Recordset::HasField(std::string_view name) const { return schema_ && schema_->byName.find(name) != schema_->byName.end(); }

const std::vector<FieldInfo>& Recordset::Fields() const {
    RequireOpen();
    return schema_->fields;
}

size_t Recordset::Index(std::string_view name) const {
    RequireOpen();
    auto it = schema_->byName.find(name);
    if (it == schema_->byName.end())
        throw Error("Item cannot be found in the collection corresponding to the requested name: " + std::string(name));
    return it->second;
}

const Variant& Recordset::Field(std::string_view name) const {
    size_t i = Index(name);
    RequireRow();
    if (editing_ != EditMode::None) return pending_[i];
    return rows_[pos_][i];
}

const Variant& Recordset::FieldAt(size_t index) const {
    RequireOpen();
    if (index >= schema_->fields.size()) throw Error("Item cannot be found in the collection: no field at that place");
    RequireRow();
    if (editing_ != EditMode::None) return pending_[index];
    return rows_[pos_][index];
}

void Recordset::SetField(std::string_view name, Variant value) {
    size_t i = Index(name);
    RequireUpdatable();
    RequireRow();
    if (editing_ == EditMode::None) {
        pending_ = rows_[pos_];
        editing_ = EditMode::Edit;
    }
    pending_[i] = std::move(value);
}

void Recordset::AddNew() {
    RequireUpdatable();
    SaveIfPending();
    pending_.assign(schema_->fields.size(), Variant::Null());
    editing_ = EditMode::Add;
}

void Recordset::AddNew(const std::vector<std::string>& names, const std::vector<Variant>& values) {
    AddNew();
    Update(names, values);
}

void Recordset::AddRow(Row values) {
    RequireUpdatable();
    SaveIfPending();
    if (values.size() != schema_->fields.size()) throw Error("AddRow: one value per field is needed");
    Row stored = inMemory_ ? std::move(values) : writer_->InsertRow(schema_->fields, values);
    rows_.push_back(std::move(stored));
    deleted_.push_back(false);
    pos_ = static_cast<long>(rows_.size()) - 1;
}

void Recordset::Update(const std::vector<std::string>& names, const std::vector<Variant>& values) {
    if (names.size() != values.size()) throw Error("Update: names and values differ in number");
    for (size_t k = 0; k < names.size(); ++k) SetField(names[k], values[k]);
    Update();
}

void Recordset::Update() {
    RequireUpdatable();
    if (editing_ == EditMode::None) return;
    if (editing_ == EditMode::Add) {
        Row stored = inMemory_ ? pending_ : writer_->InsertRow(schema_->fields, pending_);
        rows_.push_back(std::move(stored));
        deleted_.push_back(false);
        pos_ = static_cast<long>(rows_.size()) - 1;
    } else {
        if (!inMemory_) writer_->UpdateRow(schema_->fields, rows_[pos_], pending_);
        rows_[pos_] = pending_;
    }
    editing_ = EditMode::None;
    pending_.clear();
}

void Recordset::CancelUpdate() {
    RequireOpen();
    editing_ = EditMode::None;
    pending_.clear();
}

void Recordset::Delete() {
    RequireUpdatable();
    CancelUpdate();
    RequireRow();
    if (!inMemory_) writer_->DeleteRow(schema_->fields, rows_[pos_]);
    deleted_[pos_] = true;
    ++deletedCount_;
}

void Recordset::SaveIfPending() {
    if (editing_ != EditMode::None) Update();
}

void Recordset::Sort(std::string_view fieldName) {
    size_t i = Index(fieldName);
    SaveIfPending();
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return Compare(rows_[a][i], rows_[b][i]) < 0; });
    std::vector<Row> rows;
    std::vector<bool> deleted;
    rows.reserve(rows_.size());
    for (size_t k : order) {
        rows.push_back(std::move(rows_[k]));
        deleted.push_back(deleted_[k]);
    }
    rows_ = std::move(rows);
    deleted_ = std::move(deleted);
    pos_ = 0;
    while (pos_ < static_cast<long>(rows_.size()) && deleted_[pos_]) ++pos_;
}

Recordset Recordset::Clone() const {
    if (!open_) return Recordset();
    std::vector<Row> rows;
    rows.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!deleted_[i]) rows.push_back(rows_[i]);
    Recordset copy;
    copy.open_ = true;
    copy.schema_ = schema_;
    copy.rows_ = std::move(rows);
    copy.deleted_.assign(copy.rows_.size(), false);
    return copy;
}

std::vector<Row> Recordset::TakeRows() {
    RequireOpen();
    std::vector<Row> rows;
    rows.reserve(rows_.size() - deletedCount_);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!deleted_[i]) rows.push_back(std::move(rows_[i]));
    Close();
    return rows;
}

void Recordset::Close() {
    open_ = false;
    editing_ = EditMode::None;
    rows_.clear();
    deleted_.clear();
    deletedCount_ = 0;
    pending_.clear();
    writer_.reset();
}

}  // namespace tw
