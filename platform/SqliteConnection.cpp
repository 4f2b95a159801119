#include "platform/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/StoredValues.h"

namespace tw {
namespace {

// A compiled statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, const char** tail = nullptr) : db_(db) {
        const char* rest = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &rest);
        CheckSqlite(db, rc);
        if (tail) *tail = rest;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    bool empty() const { return stmt_ == nullptr; }
    // True while a row is there; raises on failure.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        CheckSqlite(db_, rc);
        return false;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

using Kind = StoredKind;

// `declared`: the column has a declared type (a computed one has none).
Variant ReadColumn(sqlite3_stmt* st, int i, Kind kind, bool declared) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: return Variant::Null();
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (kind == Kind::Flag) return Variant(v != 0);
            if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
            return Variant(static_cast<int64_t>(v));
        }
        case SQLITE_FLOAT: return Variant(sqlite3_column_double(st, i));
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return StoredTextValue(std::string_view(p ? p : "", sqlite3_column_bytes(st, i)), kind, declared);
        }
    }
}

void Bind(sqlite3* db, sqlite3_stmt* st, int index, const Variant& v, std::string_view declared) {
    int rc = SQLITE_OK;
    switch (v.type()) {
        case Variant::Type::Empty:
        case Variant::Type::Null: rc = sqlite3_bind_null(st, index); break;
        case Variant::Type::Bool: rc = sqlite3_bind_int(st, index, v.toBool() ? -1 : 0); break;
        case Variant::Type::Int16:
        case Variant::Type::Int32:
        case Variant::Type::Int64: rc = sqlite3_bind_int64(st, index, v.toInt64()); break;
        case Variant::Type::Double: rc = sqlite3_bind_double(st, index, v.toDouble()); break;
        case Variant::Type::Date: {
            std::string text = StoredDateText(v.toDouble(), StoredKindOf(declared));
            rc = sqlite3_bind_text(st, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case Variant::Type::Text:
            rc = sqlite3_bind_text(st, index, v.text().c_str(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
            break;
    }
    CheckSqlite(db, rc);
}

std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

struct TableKey {
    std::vector<std::string> pkColumns;
    std::map<std::string, std::string> declared;  // lower-case column -> declared type
};

// Write-back of recordsets opened updatable over a table (or a join whose changed columns
// come from one table's rows).
class SqliteRowWriter : public RowWriter {
public:
    explicit SqliteRowWriter(sqlite3* db) : db_(db) {}

    void UpdateRow(const std::vector<FieldInfo>& fields, const Row& original, const Row& current) override {
        for (auto& [table, idx] : ChangedFieldsByTable(fields, original, current)) {
            const TableKey& key = Key(table);
            std::string sql = "UPDATE " + QuoteName(table) + " SET ";
            for (size_t k = 0; k < idx.size(); ++k)
                sql += (k ? ", " : "") + QuoteName(fields[idx[k]].baseColumn) + " = ?";
            auto where = WhereRow(fields, table, key);
            sql += " WHERE " + where.first;
            Statement st(db_, sql);
            int n = 1;
            for (size_t i : idx) Bind(db_, st.get(), n++, current[i], Declared(key, fields[i].baseColumn));
            for (size_t i : where.second) Bind(db_, st.get(), n++, original[i], Declared(key, fields[i].baseColumn));
            st.Step();
            if (sqlite3_changes(db_) != 1)
                throw Error("Row cannot be located for updating. Some values may have been changed since it was last read.");
        }
    }

    Row InsertRow(const std::vector<FieldInfo>& fields, const Row& values) override {
        std::string table = SingleTable(fields);
        const TableKey& key = Key(table);
        std::string cols, marks;
        std::vector<size_t> used;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (values[i].isNull() || values[i].isEmpty() || fields[i].baseTable.empty()) continue;
            cols += (used.empty() ? "" : ", ") + QuoteName(fields[i].baseColumn);
            marks += used.empty() ? "?" : ", ?";
            used.push_back(i);
        }
        std::string sql = used.empty() ? "INSERT INTO " + QuoteName(table) + " DEFAULT VALUES"
                                       : "INSERT INTO " + QuoteName(table) + " (" + cols + ") VALUES (" + marks + ")";
        {
            Statement st(db_, sql);
            int n = 1;
            for (size_t i : used) Bind(db_, st.get(), n++, values[i], Declared(key, fields[i].baseColumn));
            st.Step();
        }
        // Read the row back so that keys and defaults show as stored.
        std::string select = "SELECT ";
        for (size_t i = 0; i < fields.size(); ++i)
            select += (i ? ", " : "") + (fields[i].baseTable.empty() ? std::string("NULL") : QuoteName(fields[i].baseColumn));
        select += " FROM " + QuoteName(table) + " WHERE rowid = ?";
        Statement st(db_, select);
        sqlite3_bind_int64(st.get(), 1, sqlite3_last_insert_rowid(db_));
        Row row;
        if (st.Step()) {
            for (size_t i = 0; i < fields.size(); ++i)
                row.push_back(ReadColumn(st.get(), static_cast<int>(i), StoredKindOf(fields[i].declaredType),
                                         sqlite3_column_decltype(st.get(), static_cast<int>(i)) != nullptr));
        } else {
            row = values;  // a table without rowid: keep what was sent
        }
        return row;
    }

    void DeleteRow(const std::vector<FieldInfo>& fields, const Row& original) override {
        std::string table = SingleTable(fields);
        const TableKey& key = Key(table);
        auto where = WhereRow(fields, table, key);
        Statement st(db_, "DELETE FROM " + QuoteName(table) + " WHERE " + where.first);
        int n = 1;
        for (size_t i : where.second) Bind(db_, st.get(), n++, original[i], Declared(key, fields[i].baseColumn));
        st.Step();
        if (sqlite3_changes(db_) != 1) throw Error("Row cannot be located for deleting.");
    }

private:
    static std::string Declared(const TableKey& key, const std::string& column) {
        auto it = key.declared.find(Lower(column));
        return it == key.declared.end() ? std::string() : it->second;
    }

    std::string SingleTable(const std::vector<FieldInfo>& fields) const {
        std::string table;
        for (const auto& f : fields) {
            if (f.baseTable.empty()) continue;
            if (table.empty()) table = f.baseTable;
            else if (!EqualsNoCase(table, f.baseTable))
                throw Error("Rows cannot be added to or deleted from a query over several tables");
        }
        if (table.empty()) throw Error("The recordset has no table to write to");
        return table;
    }

    const TableKey& Key(const std::string& table) {
        auto it = keys_.find(Lower(table));
        if (it != keys_.end()) return it->second;
        TableKey key;
        Statement st(db_, "PRAGMA table_info(" + QuoteName(table) + ")");
        std::vector<std::pair<int, std::string>> pk;
        while (st.Step()) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
            const unsigned char* type = sqlite3_column_text(st.get(), 2);
            key.declared[Lower(name)] = type ? reinterpret_cast<const char*>(type) : "";
            int order = sqlite3_column_int(st.get(), 5);
            if (order > 0) pk.push_back({order, name});
        }
        std::sort(pk.begin(), pk.end());
        for (auto& p : pk) key.pkColumns.push_back(p.second);
        return keys_.emplace(Lower(table), std::move(key)).first->second;
    }

    // The condition that finds the row: its primary key when the recordset holds it, else
    // every column of that table as it was read.
    std::pair<std::string, std::vector<size_t>> WhereRow(const std::vector<FieldInfo>& fields, const std::string& table,
                                                        const TableKey& key) {
        auto fieldOf = [&](const std::string& column) -> long {
            for (size_t i = 0; i < fields.size(); ++i)
                if (EqualsNoCase(fields[i].baseTable, table) && EqualsNoCase(fields[i].baseColumn, column))
                    return static_cast<long>(i);
            return -1;
        };
        std::vector<size_t> idx;
        bool keyHeld = !key.pkColumns.empty();
        for (const auto& c : key.pkColumns) {
            long i = fieldOf(c);
            if (i < 0) { keyHeld = false; break; }
            idx.push_back(static_cast<size_t>(i));
        }
        if (!keyHeld) {
            idx.clear();
            for (size_t i = 0; i < fields.size(); ++i)
                if (EqualsNoCase(fields[i].baseTable, table)) idx.push_back(i);
        }
        std::string where;
        for (size_t k = 0; k < idx.size(); ++k)
            where += (k ? " AND " : "") + QuoteName(fields[idx[k]].baseColumn) + " IS ?";
        return {where, idx};
    }

    sqlite3* db_;
    std::map<std::string, TableKey> keys_;
};

}  // namespace

void CheckSqlite(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DbError(msg, sqlite3_errstr(ext), ext);
}

void SqliteConnection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteConnection::SqliteConnection(const std::filesystem::path& file, Mode mode) : file_(file) {
    const std::string cannotOpen = "Cannot open database '" + file.string() + "': ";
    // SQLite says only "unable to open database file" for a file that is not there.
    std::error_code ec;
    if (mode == Mode::OpenExisting && !std::filesystem::exists(file, ec) && !ec)
        throw DbError(cannotOpen + "no such file", sqlite3_errstr(SQLITE_CANTOPEN), SQLITE_CANTOPEN);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == Mode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        // The system's reason (permission denied, is a directory) says what to fix.
        if (int err = raw ? sqlite3_system_errno(raw) : 0) msg += std::string(" (") + std::strerror(err) + ")";
        throw DbError(cannotOpen + msg, sqlite3_errstr(rc), rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    // Opening is lazy in SQLite: read the schema now so that a file that is not a database
    // fails here, naming the file, and not at the first query.
    try {
        ExecuteNative("SELECT count(*) FROM sqlite_master");
    } catch (const DbError& e) {
        throw DbError(cannotOpen + e.what(), e.state(), e.native());
    }
}

SqliteConnection::~SqliteConnection() = default;

int SqliteConnection::ExecuteNative(std::string_view sql) {
    Statement st(db_.get(), sql);
    if (st.empty()) return 0;
    while (st.Step()) {
    }
    return sqlite3_changes(db_.get());
}

void SqliteConnection::ExecuteScript(std::string_view sql) {
    char* err = nullptr;
    std::string text(sql);
    int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DbError(msg, sqlite3_errstr(sqlite3_extended_errcode(db_.get())), rc);
    }
}

void SqliteConnection::EachRow(std::string_view sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                               const std::function<void(const Row&)>& row) {
    Statement st(db_.get(), sql);
    if (st.empty()) throw Error("The query text is empty");
    int n = sqlite3_column_count(st.get());
    std::vector<FieldInfo> infos(n);
    std::vector<Kind> kinds(n);
    std::vector<char> declared(n);
    for (int i = 0; i < n; ++i) {
        FieldInfo& f = infos[i];
        f.name = sqlite3_column_name(st.get(), i);
        const char* decl = sqlite3_column_decltype(st.get(), i);
        f.declaredType = decl ? decl : "";
        declared[i] = decl != nullptr;
        f.type = DeclaredValueType(f.declaredType);
        const char* table = sqlite3_column_table_name(st.get(), i);
        const char* origin = sqlite3_column_origin_name(st.get(), i);
        if (table && origin) {
            f.baseTable = table;
            f.baseColumn = origin;
        }
        kinds[i] = StoredKindOf(f.declaredType);
    }
    fields(infos);
    Row values;
    while (st.Step()) {
        values.clear();
        values.reserve(n);
        for (int i = 0; i < n; ++i) values.push_back(ReadColumn(st.get(), i, kinds[i], declared[i]));
        row(values);
    }
}

Recordset SqliteConnection::QueryNative(std::string_view sql, bool readOnly) {
    std::vector<FieldInfo> fields;
    std::vector<Row> rows;
    EachRow(
        sql, [&](const std::vector<FieldInfo>& f) { fields = f; }, [&](const Row& r) { rows.push_back(r); });
    std::shared_ptr<RowWriter> writer;
    if (!readOnly) writer = std::make_shared<SqliteRowWriter>(db_.get());
    return Recordset(std::move(fields), std::move(rows), std::move(writer));
}

void SqliteConnection::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_.get(), milliseconds); }

void SqliteConnection::BeginTrans() { ExecuteNative("BEGIN"); }
void SqliteConnection::CommitTrans() { ExecuteNative("COMMIT"); }
void SqliteConnection::RollbackTrans() { ExecuteNative("ROLLBACK"); }
bool SqliteConnection::InTransaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

}  // namespace tw
