#include "localdb/OdbcLocalConnection.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "localdb/LocalDialect.h"
#include "platform/Date.h"
#include "platform/Odbc.h"
#include "platform/Text.h"

namespace tw {
namespace {

using odbc::Check;
using odbc::Handle;

constexpr std::chrono::milliseconds kDefaultLockWait{5000};
// How often a statement refused for a lock is tried again.
constexpr std::chrono::milliseconds kLockRetryPause{100};

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// A parameter's value and the buffers the driver reads it from, kept until the statement ran.
struct Parameter {
    BoundValue value;
    SQLLEN indicator = 0;
    SQLINTEGER int32 = 0;
    SQLBIGINT int64 = 0;
    SQLDOUBLE number = 0;
    SQLCHAR bit = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
};

void BindAll(SQLHANDLE statement, std::vector<Parameter>& params, const std::string& secret) {
    for (size_t i = 0; i < params.size(); ++i) {
        Parameter& p = params[i];
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (p.value.kind) {
            case BoundValue::Kind::Null:
                p.indicator = SQL_NULL_DATA;
                rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &p.indicator);
                break;
            case BoundValue::Kind::Integer:
                if (p.value.integer >= INT32_MIN && p.value.integer <= INT32_MAX) {
                    p.int32 = static_cast<SQLINTEGER>(p.value.integer);
                    rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &p.int32, 0, nullptr);
                } else {
                    p.int64 = static_cast<SQLBIGINT>(p.value.integer);
                    rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.int64, 0, nullptr);
                }
                break;
            case BoundValue::Kind::Double:
                p.number = p.value.number;
                rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.number, 0, nullptr);
                break;
            case BoundValue::Kind::Bit:
                p.bit = p.value.integer ? 1 : 0;
                rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &p.bit, 0, nullptr);
                break;
            case BoundValue::Kind::Timestamp: {
                DateParts d = SplitDate(p.value.number);
                p.timestamp = SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(d.year), static_cast<SQLUSMALLINT>(d.month),
                                                   static_cast<SQLUSMALLINT>(d.day),  static_cast<SQLUSMALLINT>(d.hour),
                                                   static_cast<SQLUSMALLINT>(d.minute), static_cast<SQLUSMALLINT>(d.second),
                                                   0};
                rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                      &p.timestamp, 0, nullptr);
                break;
            }
            case BoundValue::Kind::Text: {
                p.indicator = static_cast<SQLLEN>(p.value.text.size());
                // Long texts (a memo) go as such: some drivers refuse more than 255 in a VARCHAR.
                const SQLSMALLINT type = p.value.text.size() > 255 ? SQL_LONGVARCHAR : SQL_VARCHAR;
                rc = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_CHAR, type,
                                      std::max<SQLULEN>(p.value.text.size(), 1), 0,
                                      const_cast<char*>(p.value.text.data()), p.indicator, &p.indicator);
                break;
            }
        }
        Check(rc, SQL_HANDLE_STMT, statement, "Cannot bind a value of a local statement", secret);
    }
}

// The key of a table as the write-back finds its rows.
struct TableKey {
    std::vector<std::string> columns;
};

}  // namespace

struct OdbcLocalConnection::Session {
    Handle environment;
    Handle connection;
    bool connected = false;
    std::unique_ptr<LocalDialect> dialect;
    std::string description;
    std::string dbms;
    std::string secret;  // the password of the connection string, hidden from messages
    std::string prepared;  // the connection string as the dialect needs it
    std::string current;   // the string of the open connection (with the lock wait)
    bool inTransaction = false;
    std::chrono::milliseconds lockWait = kDefaultLockWait;
    std::map<std::string, TableKey> keys;  // by lower-case table name

    ~Session() { Disconnect(); }

    void Disconnect() {
        if (!connected) return;
        if (inTransaction) SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
        SQLDisconnect(connection.get());
        connected = false;
        inTransaction = false;
    }

    void Connect(const std::string& text) {
        Disconnect();
        if (!environment.get()) {
            environment = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, 0);
            Check(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_HANDLE_ENV, environment.get(), "Cannot set up ODBC", secret);
        }
        connection = Handle(SQL_HANDLE_DBC, environment.get(), SQL_HANDLE_ENV);
        SQLCHAR completed[1024];
        SQLSMALLINT completedLength = 0;
        std::string in = text;
        SQLRETURN rc = SQLDriverConnect(connection.get(), nullptr, Sql(in), SQL_NTS, completed, sizeof completed,
                                        &completedLength, SQL_DRIVER_NOPROMPT);
        Check(rc, SQL_HANDLE_DBC, connection.get(), "Cannot open the local database '" + description + "'", secret);
        connected = true;
        current = text;
        SQLCHAR name[256] = {0};
        SQLSMALLINT length = 0;
        dbms.clear();
        if (SQL_SUCCEEDED(SQLGetInfo(connection.get(), SQL_DBMS_NAME, name, sizeof name, &length)))
            dbms = reinterpret_cast<const char*>(name);
    }

    SQLHANDLE Dbc() {
        if (!connected) throw Error("Operation is not allowed when the object is closed");
        return connection.get();
    }

    // Runs one statement with its parameters; the handle stays open for its results.
    Handle Run(const std::string& sql, const std::vector<BoundValue>& values, bool& noData) {
        Handle statement(SQL_HANDLE_STMT, Dbc(), SQL_HANDLE_DBC);
        std::vector<Parameter> params(values.size());
        for (size_t i = 0; i < values.size(); ++i) params[i].value = values[i];
        BindAll(statement.get(), params, secret);
        std::string text = sql;
        SQLRETURN rc = SQLExecDirect(statement.get(), Sql(text), SQL_NTS);
        // An UPDATE or DELETE that touched no row answers SQL_NO_DATA: it still ran.
        noData = rc == SQL_NO_DATA;
        if (!noData) Check(rc, SQL_HANDLE_STMT, statement.get(), "Local statement failed", secret);
        return statement;
    }

    // Runs `call`, again while the engine refuses it for another program's lock and the lock
    // wait lasts, where the engine cannot be told to wait itself.
    template <typename Call>
    auto Retrying(Call&& call) {
        const auto deadline = std::chrono::steady_clock::now() + lockWait;
        while (true) {
            try {
                return call();
            } catch (const DbError& e) {
                if (!dialect->IsLockConflict(e) || std::chrono::steady_clock::now() >= deadline) throw;
            }
            std::this_thread::sleep_for(kLockRetryPause);
        }
    }

    long ExecuteOne(const std::string& sql, const std::vector<BoundValue>& values = {}) {
        return Retrying([&] {
            bool noData = false;
            Handle statement = Run(sql, values, noData);
            if (noData) return 0L;
            SQLLEN count = 0;
            if (!SQL_SUCCEEDED(SQLRowCount(statement.get(), &count)) || count < 0) count = 0;
            return static_cast<long>(count);
        });
    }

    Recordset Fetch(const std::string& sql, const std::vector<BoundValue>& values, std::shared_ptr<RowWriter> writer) {
        return Retrying([&] {
            bool noData = false;
            Handle statement = Run(sql, values, noData);
            if (noData) return Recordset({}, {}, writer);
            return FetchFrom(statement.get(), writer);
        });
    }

    std::string ColumnText(SQLHANDLE statement, SQLUSMALLINT c, SQLUSMALLINT field) {
        SQLCHAR text[512] = {0};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLColAttribute(statement, c, field, text, sizeof text, &length, nullptr))) return "";
        return reinterpret_cast<const char*>(text);
    }

    Recordset FetchFrom(SQLHANDLE statement, std::shared_ptr<RowWriter> writer) {
        SQLSMALLINT columns = 0;
        Check(SQLNumResultCols(statement, &columns), SQL_HANDLE_STMT, statement, "Local query failed", secret);
        std::vector<FieldInfo> fields(static_cast<size_t>(columns));
        std::vector<SQLSMALLINT> sqlTypes(fields.size());
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
            const odbc::ColumnDescription column = odbc::DescribeColumn(statement, c, "Local query failed", secret);
            FieldInfo& f = fields[c - 1];
            f.name = column.name;
            std::string table = ColumnText(statement, c, SQL_DESC_BASE_TABLE_NAME);
            if (table.empty()) table = ColumnText(statement, c, SQL_DESC_TABLE_NAME);
            if (!table.empty()) {
                f.baseTable = table;
                f.baseColumn = ColumnText(statement, c, SQL_DESC_BASE_COLUMN_NAME);
                if (f.baseColumn.empty()) f.baseColumn = f.name;
                f.declaredType = ColumnText(statement, c, SQL_DESC_TYPE_NAME);
            }
            f.type = dialect->FieldType(f.declaredType, odbc::TypeOfSql(column.sqlType));
            sqlTypes[c - 1] = column.sqlType;
        }
        std::vector<Row> rows;
        odbc::ColumnReader reader(statement, secret, "Cannot read a local column");
        const bool asText = dialect->ReadsText();
        while (true) {
            SQLRETURN rc = SQLFetch(statement);
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, statement, "Local query failed", secret);
            Row row;
            row.reserve(fields.size());
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
                if (!asText) {
                    row.push_back(reader.Read(c, sqlTypes[c - 1]));
                } else if (std::optional<std::string> text = reader.ReadText(c)) {
                    row.push_back(dialect->Value(*text, fields[c - 1].declaredType));
                } else {
                    row.push_back(Variant::Null());
                }
            }
            rows.push_back(std::move(row));
        }
        return Recordset(std::move(fields), std::move(rows), std::move(writer));
    }

    // The text columns of a catalog function's rows.
    std::vector<std::vector<std::string>> CatalogRows(SQLHANDLE statement, const std::vector<SQLUSMALLINT>& columns) {
        std::vector<std::vector<std::string>> out;
        odbc::ColumnReader reader(statement, secret, "Cannot read the local catalog");
        while (true) {
            SQLRETURN rc = SQLFetch(statement);
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, statement, "Cannot read the local catalog", secret);
            std::vector<std::string> row;
            for (SQLUSMALLINT c : columns) row.push_back(reader.ReadText(c).value_or(""));
            out.push_back(std::move(row));
        }
        return out;
    }

    std::vector<std::string> TableNames() {
        Handle statement(SQL_HANDLE_STMT, Dbc(), SQL_HANDLE_DBC);
        std::string type = "TABLE";
        Check(SQLTables(statement.get(), nullptr, 0, nullptr, 0, nullptr, 0, Sql(type), SQL_NTS), SQL_HANDLE_STMT,
              statement.get(), "Cannot list the local tables", secret);
        std::vector<std::string> names;
        for (auto& row : CatalogRows(statement.get(), {3})) names.push_back(row[0]);
        return names;
    }

    // The primary key's columns; else those of the first unique index (Access names its
    // primary key's index "PrimaryKey"; its driver has no SQLPrimaryKeys); else none.
    const TableKey& KeyOf(const std::string& table) {
        auto it = keys.find(Lower(table));
        if (it != keys.end()) return it->second;
        TableKey key;
        std::string name = table;
        {
            Handle statement(SQL_HANDLE_STMT, Dbc(), SQL_HANDLE_DBC);
            if (SQL_SUCCEEDED(SQLPrimaryKeys(statement.get(), nullptr, 0, nullptr, 0, Sql(name), SQL_NTS))) {
                auto rows = CatalogRows(statement.get(), {4, 5});
                std::sort(rows.begin(), rows.end(),
                          [](const auto& a, const auto& b) { return std::atoi(a[1].c_str()) < std::atoi(b[1].c_str()); });
                for (auto& r : rows) key.columns.push_back(r[0]);
            }
        }
        if (key.columns.empty()) {
            Handle statement(SQL_HANDLE_STMT, Dbc(), SQL_HANDLE_DBC);
            if (SQL_SUCCEEDED(SQLStatistics(statement.get(), nullptr, 0, nullptr, 0, Sql(name), SQL_NTS, SQL_INDEX_UNIQUE,
                                            SQL_QUICK))) {
                // INDEX_NAME, TYPE, ORDINAL_POSITION, COLUMN_NAME
                std::map<std::string, std::vector<std::pair<int, std::string>>> indexes;
                std::vector<std::string> order;
                for (auto& r : CatalogRows(statement.get(), {6, 7, 8, 9})) {
                    if (r[0].empty() || std::atoi(r[1].c_str()) == SQL_TABLE_STAT) continue;
                    if (!indexes.count(r[0])) order.push_back(r[0]);
                    indexes[r[0]].push_back({std::atoi(r[2].c_str()), r[3]});
                }
                if (!order.empty()) {
                    std::string chosen = order.front();
                    for (const auto& n : order)
                        if (EqualsNoCase(n, "PrimaryKey")) chosen = n;
                    auto& cols = indexes[chosen];
                    std::sort(cols.begin(), cols.end());
                    for (auto& c : cols) key.columns.push_back(c.second);
                }
            }
        }
        return keys.emplace(Lower(table), std::move(key)).first->second;
    }
};

namespace {

using Session = OdbcLocalConnection::Session;

// Writes the changes of an updatable recordset back through the connection, one by-key
// statement with bound values per change.
class OdbcRowWriter : public RowWriter {
public:
    explicit OdbcRowWriter(std::shared_ptr<Session> session) : s_(std::move(session)) {}

    void UpdateRow(const std::vector<FieldInfo>& fields, const Row& original, const Row& current) override {
        for (auto& [table, idx] : ChangedFieldsByTable(fields, original, current)) {
            std::string sql = "UPDATE " + Q(table) + " SET ";
            std::vector<BoundValue> values;
            for (size_t k = 0; k < idx.size(); ++k) {
                sql += (k ? ", " : "") + Q(fields[idx[k]].baseColumn) + " = ?";
                values.push_back(Bind(fields[idx[k]], current[idx[k]]));
            }
            sql += " WHERE " + WhereRow(fields, table, original, values);
            if (s_->ExecuteOne(sql, values) != 1)
                throw Error("Row cannot be located for updating. Some values may have been changed since it was last read.");
        }
    }

    Row InsertRow(const std::vector<FieldInfo>& fields, const Row& values) override {
        const std::string table = SingleTable(fields);
        std::string cols, marks;
        std::vector<BoundValue> bound;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (values[i].isNull() || values[i].isEmpty() || fields[i].baseTable.empty()) continue;
            cols += (bound.empty() ? "" : ", ") + Q(fields[i].baseColumn);
            marks += bound.empty() ? "?" : ", ?";
            bound.push_back(Bind(fields[i], values[i]));
        }
        s_->ExecuteOne(bound.empty() ? "INSERT INTO " + Q(table) + " DEFAULT VALUES"
                                     : "INSERT INTO " + Q(table) + " (" + cols + ") VALUES (" + marks + ")",
                       bound);
        // Read the row back so that keys and defaults show as stored.
        const TableKey& key = s_->KeyOf(table);
        if (key.columns.empty()) return values;
        std::string where;
        std::vector<BoundValue> keyValues;
        for (const std::string& column : key.columns) {
            long i = FieldOf(fields, table, column);
            Variant v = i >= 0 ? values[static_cast<size_t>(i)] : Variant::Null();
            if (v.isNull() || v.isEmpty()) {
                if (key.columns.size() != 1) return values;
                Recordset id = s_->Fetch(s_->dialect->LastIdentitySql(), {}, nullptr);
                if (id.RecordCount() == 0) return values;
                v = id.FieldAt(0);
            }
            where += (where.empty() ? "" : " AND ") + Q(column) + " = ?";
            keyValues.push_back(s_->dialect->Bind(v, i >= 0 ? fields[static_cast<size_t>(i)].declaredType : ""));
        }
        std::string select = "SELECT ";
        std::vector<size_t> mine;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].baseTable.empty()) continue;
            select += (mine.empty() ? "" : ", ") + Q(fields[i].baseColumn);
            mine.push_back(i);
        }
        if (mine.empty()) return values;
        Recordset back = s_->Fetch(select + " FROM " + Q(table) + " WHERE " + where, keyValues, nullptr);
        if (back.RecordCount() != 1) return values;
        back.MoveFirst();
        Row row(fields.size(), Variant::Null());
        for (size_t k = 0; k < mine.size(); ++k) row[mine[k]] = back.FieldAt(k);
        return row;
    }

    void DeleteRow(const std::vector<FieldInfo>& fields, const Row& original) override {
        const std::string table = SingleTable(fields);
        std::vector<BoundValue> values;
        const std::string where = WhereRow(fields, table, original, values);
        if (s_->ExecuteOne("DELETE FROM " + Q(table) + " WHERE " + where, values) != 1)
            throw Error("Row cannot be located for deleting.");
    }

private:
    std::string Q(const std::string& name) const { return s_->dialect->QuoteName(name); }
    BoundValue Bind(const FieldInfo& f, const Variant& v) const { return s_->dialect->Bind(v, f.declaredType); }

    static long FieldOf(const std::vector<FieldInfo>& fields, const std::string& table, const std::string& column) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (EqualsNoCase(fields[i].baseTable, table) && EqualsNoCase(fields[i].baseColumn, column))
                return static_cast<long>(i);
        return -1;
    }

    static std::string SingleTable(const std::vector<FieldInfo>& fields) {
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

    // The condition that finds the row (its key when the recordset holds it, else every
    // column of that table as it was read), its values appended to `values`.
    std::string WhereRow(const std::vector<FieldInfo>& fields, const std::string& table, const Row& original,
                         std::vector<BoundValue>& values) {
        const TableKey& key = s_->KeyOf(table);
        std::vector<size_t> idx;
        bool keyHeld = !key.columns.empty();
        for (const auto& c : key.columns) {
            long i = FieldOf(fields, table, c);
            if (i < 0) {
                keyHeld = false;
                break;
            }
            idx.push_back(static_cast<size_t>(i));
        }
        if (!keyHeld) {
            idx.clear();
            for (size_t i = 0; i < fields.size(); ++i)
                if (EqualsNoCase(fields[i].baseTable, table)) idx.push_back(i);
        }
        std::string where;
        for (size_t i : idx) {
            where += (where.empty() ? "" : " AND ") + Q(fields[i].baseColumn);
            if (original[i].isNull() || original[i].isEmpty()) {
                where += " IS NULL";
            } else {
                where += " = ?";
                values.push_back(Bind(fields[i], original[i]));
            }
        }
        return where;
    }

    std::shared_ptr<Session> s_;
};

}  // namespace

OdbcLocalConnection::OdbcLocalConnection(const std::string& connectionString) : session_(std::make_shared<Session>()) {
    Session& s = *session_;
    s.description = "ODBC " + odbc::WithoutPassword(connectionString);
    s.secret = odbc::ConnectionAttribute(connectionString, "PWD").value_or(
        odbc::ConnectionAttribute(connectionString, "Password").value_or(""));
    // What a recognisable driver needs goes in before the first connection (a SQLite file
    // must not be created by it); the engine it reports decides the dialect.
    std::string text = connectionString;
    if (auto driver = odbc::ConnectionAttribute(connectionString, "Driver"))
        if (auto guessed = DialectForDriver(*driver)) text = guessed->WithLockWait(guessed->Prepared(connectionString), s.lockWait);
    s.Connect(text);
    s.dialect = DialectForDbms(s.dbms);
    if (!s.dialect) {
        const std::string dbms = s.dbms.empty() ? std::string("(no DBMS name)") : s.dbms;
        s.Disconnect();
        throw DbError("Database '" + s.description + "' is a " + dbms +
                          " database, as its driver reports: a local database reached through ODBC must be " +
                          AcceptedDbmsNames(),
                      "HY000", 0);
    }
    s.prepared = s.dialect->Prepared(connectionString);
    const std::string wanted = s.dialect->WithLockWait(s.prepared, s.lockWait);
    if (wanted != text) s.Connect(wanted);  // a DSN's engine known only now
}

OdbcLocalConnection::~OdbcLocalConnection() {
    session_->Disconnect();  // recordsets still held write nothing after this
}

long OdbcLocalConnection::Execute(std::string_view sql) {
    Session& s = *session_;
    std::vector<std::string> parts = s.dialect->Statements(sql);
    if (parts.size() == 1) return s.ExecuteOne(parts[0]);
    // Several statements for one: all of them or none, as one statement would be.
    s.ExecuteOne(s.dialect->SavepointSql());
    long changed = 0;
    try {
        for (const auto& p : parts) changed += s.ExecuteOne(p);
    } catch (...) {
        s.ExecuteOne(s.dialect->RollbackToSavepointSql());
        s.ExecuteOne(s.dialect->ReleaseSavepointSql());
        throw;
    }
    s.ExecuteOne(s.dialect->ReleaseSavepointSql());
    return changed;
}

long OdbcLocalConnection::ExecuteNative(const std::string& sql) { return session_->ExecuteOne(sql); }

Recordset OdbcLocalConnection::Query(std::string_view sql, bool readOnly) {
    std::vector<std::string> parts = session_->dialect->Statements(sql);
    if (parts.size() != 1) throw Error("A query must be one statement");
    std::shared_ptr<RowWriter> writer;
    if (!readOnly) writer = std::make_shared<OdbcRowWriter>(session_);
    return session_->Fetch(parts[0], {}, std::move(writer));
}

void OdbcLocalConnection::BeginTrans() {
    Session& s = *session_;
    if (s.inTransaction) throw DbError("Cannot start a transaction within a transaction", "25000", 0);
    Check(SQLSetConnectAttr(s.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, s.Dbc(), "Cannot begin a local transaction", s.secret);
    s.inTransaction = true;
}

void OdbcLocalConnection::CommitTrans() {
    Session& s = *session_;
    if (!s.inTransaction) throw Error("Cannot commit - no transaction is active");
    // A commit refused (another program's lock) leaves the transaction open, as SQLite does.
    s.Retrying([&] {
        Check(SQLEndTran(SQL_HANDLE_DBC, s.Dbc(), SQL_COMMIT), SQL_HANDLE_DBC, s.Dbc(), "Cannot commit the local transaction",
              s.secret);
        return 0;
    });
    s.inTransaction = false;
    SQLSetConnectAttr(s.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void OdbcLocalConnection::RollbackTrans() {
    Session& s = *session_;
    if (!s.inTransaction) throw Error("Cannot rollback - no transaction is active");
    s.inTransaction = false;
    Check(SQLEndTran(SQL_HANDLE_DBC, s.Dbc(), SQL_ROLLBACK), SQL_HANDLE_DBC, s.Dbc(), "Cannot roll back the local transaction",
          s.secret);
    SQLSetConnectAttr(s.Dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

bool OdbcLocalConnection::InTransaction() const { return session_->inTransaction; }

void OdbcLocalConnection::SetLockWait(std::chrono::milliseconds wait) {
    Session& s = *session_;
    s.lockWait = wait;
    // The driver takes its wait when it connects: connect again, unless that would end a
    // transaction (its statements then wait as the connection tries them again).
    const std::string wanted = s.dialect->WithLockWait(s.prepared, wait);
    if (wanted != s.current && !s.inTransaction && s.connected) s.Connect(wanted);
}

std::string OdbcLocalConnection::Description() const { return session_->description; }
std::string OdbcLocalConnection::DbmsName() const { return session_->dbms; }
std::vector<std::string> OdbcLocalConnection::TableNames() { return session_->TableNames(); }

}  // namespace tw
