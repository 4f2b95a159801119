#include "web/OdbcWebDatabase.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace tw {
namespace {

// Seconds a connection attempt may take before the driver gives up.
constexpr SQLULEN kLoginTimeoutSeconds = 30;

// Every occurrence of `secret` in `text` hidden: a driver may echo what it was given.
std::string Scrub(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

// The diagnostic records of a handle, as one error.
DbError Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& context, const std::string& secret) {
    std::string messages, firstState;
    long firstNative = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, text.data(),
                                     static_cast<SQLSMALLINT>(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRec(type, handle, record, state, &native, text.data(),
                               static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        if (record == 1) {
            firstState = reinterpret_cast<const char*>(state);
            firstNative = native;
        }
        if (!messages.empty()) messages += "; ";
        messages += reinterpret_cast<const char*>(text.data());
    }
    if (messages.empty()) {
        messages = "the driver gave no diagnostic";
        firstState = "HY000";
    }
    return DbError(Scrub(context + ": " + messages + " (SQLSTATE " + firstState + ", native " +
                             std::to_string(firstNative) + ")",
                         secret),
                   firstState, firstNative);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& context, const std::string& secret) {
    if (SQL_SUCCEEDED(rc)) return;  // SQL_SUCCESS_WITH_INFO is success
    if (rc == SQL_INVALID_HANDLE) throw DbError(context + ": invalid ODBC handle", "HY000", 0);
    throw Diagnostics(type, handle, context, secret);
}

// One ODBC handle, freed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE parent, SQLSMALLINT parentType) : type_(type) {
        SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
        if (!SQL_SUCCEEDED(rc)) {
            handle_ = SQL_NULL_HANDLE;
            if (parent == SQL_NULL_HANDLE) throw DbError("Cannot allocate the ODBC environment", "HY001", rc);
            throw Diagnostics(parentType, parent, "Cannot allocate an ODBC handle", "");
        }
    }
    ~Handle() {
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    }
    Handle(Handle&& other) noexcept : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
            type_ = other.type_;
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// One statement run on the connection; returns the statement handle still open for results.
Handle Run(SQLHANDLE connection, const std::string& sql, const std::string& secret, bool& noData) {
    Handle statement(SQL_HANDLE_STMT, connection, SQL_HANDLE_DBC);
    SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // An UPDATE or DELETE that touched no row answers SQL_NO_DATA: it still ran.
    noData = rc == SQL_NO_DATA;
    if (!noData) Check(rc, SQL_HANDLE_STMT, statement.get(), "Cloud statement failed", secret);
    return statement;
}

Variant::Type TypeOfSql(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_BIT: return Variant::Type::Bool;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER: return Variant::Type::Int32;
        case SQL_BIGINT: return Variant::Type::Int64;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC: return Variant::Type::Double;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case -154:  // SQL Server's time(n)
            return Variant::Type::Date;
        default: return Variant::Type::Text;
    }
}

class ColumnReader {
public:
    ColumnReader(SQLHANDLE statement, const std::string& secret) : statement_(statement), secret_(secret) {}

    Variant Read(SQLUSMALLINT column, SQLSMALLINT sqlType) {
        switch (TypeOfSql(sqlType)) {
            case Variant::Type::Bool: {
                SQLCHAR bit = 0;
                if (!Get(column, SQL_C_BIT, &bit, sizeof bit)) return Variant::Null();
                return Variant(bit != 0);
            }
            case Variant::Type::Int32:
            case Variant::Type::Int64: {
                SQLBIGINT n = 0;
                if (!Get(column, SQL_C_SBIGINT, &n, sizeof n)) return Variant::Null();
                if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<int32_t>(n));
                return Variant(static_cast<int64_t>(n));
            }
            case Variant::Type::Double: {
                SQLDOUBLE d = 0;
                if (!Get(column, SQL_C_DOUBLE, &d, sizeof d)) return Variant::Null();
                return Variant(static_cast<double>(d));
            }
            case Variant::Type::Date: return ReadDate(column, sqlType);
            default: return ReadText(column);
        }
    }

private:
    // False for a null value.
    bool Get(SQLUSMALLINT column, SQLSMALLINT cType, void* target, SQLLEN size) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement_, column, cType, target, size, &indicator);
        Check(rc, SQL_HANDLE_STMT, statement_, "Cannot read a cloud column", secret_);
        return indicator != SQL_NULL_DATA;
    }

    Variant ReadDate(SQLUSMALLINT column, SQLSMALLINT sqlType) {
        if (sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME || sqlType == -154) {
            SQL_TIME_STRUCT t{};
            if (!Get(column, SQL_C_TYPE_TIME, &t, sizeof t)) return Variant::Null();
            return Variant::Date(TimeSerial(t.hour, t.minute, t.second));
        }
        SQL_TIMESTAMP_STRUCT ts{};
        if (!Get(column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts)) return Variant::Null();
        return Variant::Date(DateSerial(ts.year, ts.month, ts.day) + TimeSerial(ts.hour, ts.minute, ts.second));
    }

    // Text of any length, read in pieces.
    Variant ReadText(SQLUSMALLINT column) {
        std::string text;
        char buffer[4096];
        while (true) {
            SQLLEN indicator = 0;
            SQLRETURN rc = SQLGetData(statement_, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;  // the previous piece was the last
            Check(rc, SQL_HANDLE_STMT, statement_, "Cannot read a cloud column", secret_);
            if (indicator == SQL_NULL_DATA) return Variant::Null();
            bool truncated = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
            text.append(buffer, truncated ? sizeof buffer - 1 : static_cast<size_t>(indicator));
            if (!truncated) break;
        }
        return Variant(std::move(text));
    }

    SQLHANDLE statement_;
    const std::string& secret_;
};

bool NeedsBraces(const std::string& value) {
    if (value.empty()) return false;
    if (value.front() == ' ' || value.back() == ' ') return true;
    return value.find_first_of(";{}=") != std::string::npos;
}

}  // namespace

std::string OdbcAttributeValue(const std::string& value) {
    if (!NeedsBraces(value)) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::string OdbcConnectionString(const std::string& driver, const std::string& server, const std::string& database,
                                 const std::string& user, const std::string& password, const std::string& options) {
    std::string text;
    auto add = [&text](const char* key, const std::string& value) {
        if (!value.empty()) text += std::string(key) + "=" + OdbcAttributeValue(value) + ";";
    };
    // A driver name is always braced: names such as "ODBC Driver 18 for SQL Server" hold blanks.
    if (!driver.empty()) {
        std::string braced = "{";
        for (char c : driver) {
            braced += c;
            if (c == '}') braced += '}';
        }
        text += "DRIVER=" + braced + "};";
    }
    add("SERVER", server);
    add("DATABASE", database);
    add("UID", user);
    add("PWD", password);
    return text + options;
}

struct OdbcWebDatabase::Session {
    Handle environment;
    Handle connection;
    bool connected = false;

    ~Session() {
        if (connected) SQLDisconnect(connection.get());
    }
};

OdbcWebDatabase::OdbcWebDatabase(std::string driver, std::string options)
    : driver_(std::move(driver)), options_(std::move(options)) {}

OdbcWebDatabase::~OdbcWebDatabase() = default;
OdbcWebDatabase::OdbcWebDatabase(OdbcWebDatabase&&) noexcept = default;
OdbcWebDatabase& OdbcWebDatabase::operator=(OdbcWebDatabase&&) noexcept = default;

void OdbcWebDatabase::Change(std::string& setting, const std::string& value) {
    if (setting != value) session_.reset();
    setting = value;
}

OdbcWebDatabase::Session& OdbcWebDatabase::Connect() {
    if (session_) return *session_;
    auto session = std::make_unique<Session>();
    session->environment = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, 0);
    Check(SQLSetEnvAttr(session->environment.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, session->environment.get(), "Cannot set up ODBC", password_);
    session->connection = Handle(SQL_HANDLE_DBC, session->environment.get(), SQL_HANDLE_ENV);
    // Not every driver takes a login time-out; one that refuses it keeps its own.
    SQLSetConnectAttr(session->connection.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);

    std::string text = OdbcConnectionString(driver_, server_, database_, user_, password_, options_);
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    SQLRETURN rc = SQLDriverConnect(session->connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                    completed, sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
    Check(rc, SQL_HANDLE_DBC, session->connection.get(), "Cannot connect to the cloud database", password_);
    session->connected = true;
    session_ = std::move(session);
    return *session_;
}

void OdbcWebDatabase::ForgetBrokenConnection(const DbError& error) {
    // A connection-class SQLSTATE: the link is gone; the next statement connects again.
    if (error.state().rfind("08", 0) == 0) session_.reset();
}

Recordset OdbcWebDatabase::GetRecordset(const std::string& sql) {
    try {
        return Query(sql);
    } catch (const DbError& error) {
        ForgetBrokenConnection(error);
        throw;
    }
}

CommandResult OdbcWebDatabase::ExecuteCommand(const std::string& sql) {
    try {
        return Execute(sql);
    } catch (const DbError& error) {
        ForgetBrokenConnection(error);
        throw;
    }
}

Recordset OdbcWebDatabase::Query(const std::string& sql) {
    Session& session = Connect();
    bool noData = false;
    Handle statement = Run(session.connection.get(), sql, password_, noData);
    if (noData) return Recordset({}, {});

    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(statement.get(), &columns), SQL_HANDLE_STMT, statement.get(), "Cloud query failed", password_);
    std::vector<FieldInfo> fields(static_cast<size_t>(columns));
    std::vector<SQLSMALLINT> sqlTypes(static_cast<size_t>(columns));
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        SQLCHAR name[512];
        SQLSMALLINT nameLength = 0, dataType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        Check(SQLDescribeCol(statement.get(), c, name, sizeof name, &nameLength, &dataType, &size, &decimals, &nullable),
              SQL_HANDLE_STMT, statement.get(), "Cloud query failed", password_);
        FieldInfo& field = fields[c - 1];
        field.name = reinterpret_cast<const char*>(name);
        field.type = TypeOfSql(dataType);
        sqlTypes[c - 1] = dataType;
    }

    std::vector<Row> rows;
    ColumnReader reader(statement.get(), password_);
    while (true) {
        SQLRETURN rc = SQLFetch(statement.get());
        if (rc == SQL_NO_DATA) break;
        Check(rc, SQL_HANDLE_STMT, statement.get(), "Cloud query failed", password_);
        Row row;
        row.reserve(fields.size());
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) row.push_back(reader.Read(c, sqlTypes[c - 1]));
        rows.push_back(std::move(row));
    }
    return Recordset(std::move(fields), std::move(rows));
}

CommandResult OdbcWebDatabase::Execute(const std::string& sql) {
    Session& session = Connect();
    bool noData = false;
    Handle statement = Run(session.connection.get(), sql, password_, noData);
    if (noData) return CommandResult{true, 0};
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(statement.get(), &count)) || count < 0) count = 0;
    return CommandResult{true, static_cast<long>(count)};
}

}  // namespace tw
