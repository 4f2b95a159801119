#include "platform/Odbc.h"

#include <cstdint>
#include <vector>

#include "platform/Date.h"
#include "platform/Text.h"

namespace tw::odbc {

std::string Scrub(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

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
        // The failure is the first record that is not only information (class 01): some
        // drivers put a server's message before it.
        const std::string recordState = reinterpret_cast<const char*>(state);
        if (record == 1 || (firstState.rfind("01", 0) == 0 && recordState.rfind("01", 0) != 0)) {
            firstState = recordState;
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

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent, SQLSMALLINT parentType) : type_(type) {
    SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (!SQL_SUCCEEDED(rc)) {
        handle_ = SQL_NULL_HANDLE;
        if (parent == SQL_NULL_HANDLE) throw DbError("Cannot allocate the ODBC environment", "HY001", rc);
        throw Diagnostics(parentType, parent, "Cannot allocate an ODBC handle", "");
    }
}

Handle::~Handle() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
}

Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
        type_ = other.type_;
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

ColumnDescription DescribeColumn(SQLHANDLE statement, SQLUSMALLINT column, const std::string& context,
                                 const std::string& secret) {
    SQLCHAR name[512] = {0};
    SQLSMALLINT nameLength = 0, dataType = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeCol(statement, column, name, sizeof name, &nameLength, &dataType, &size, &decimals, &nullable),
          SQL_HANDLE_STMT, statement, context, secret);
    return {reinterpret_cast<const char*>(name), dataType};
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

Variant ColumnReader::Read(SQLUSMALLINT column, SQLSMALLINT sqlType) {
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
        default: {
            std::optional<std::string> text = ReadText(column);
            return text ? Variant(std::move(*text)) : Variant::Null();
        }
    }
}

bool ColumnReader::Get(SQLUSMALLINT column, SQLSMALLINT cType, void* target, SQLLEN size) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement_, column, cType, target, size, &indicator);
    Check(rc, SQL_HANDLE_STMT, statement_, context_, secret_);
    return indicator != SQL_NULL_DATA;
}

Variant ColumnReader::ReadDate(SQLUSMALLINT column, SQLSMALLINT sqlType) {
    if (sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME || sqlType == -154) {
        SQL_TIME_STRUCT t{};
        if (!Get(column, SQL_C_TYPE_TIME, &t, sizeof t)) return Variant::Null();
        return Variant::Date(TimeSerial(t.hour, t.minute, t.second));
    }
    SQL_TIMESTAMP_STRUCT ts{};
    if (!Get(column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts)) return Variant::Null();
    return Variant::Date(DateSerial(ts.year, ts.month, ts.day) + TimeSerial(ts.hour, ts.minute, ts.second));
}

std::optional<std::string> ColumnReader::ReadText(SQLUSMALLINT column) {
    std::string text;
    char buffer[4096];
    while (true) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement_, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;  // the previous piece was the last
        Check(rc, SQL_HANDLE_STMT, statement_, context_, secret_);
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        bool truncated = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
        text.append(buffer, truncated ? sizeof buffer - 1 : static_cast<size_t>(indicator));
        if (!truncated) break;
    }
    return text;
}

namespace {

struct Attribute {
    std::string key;
    size_t begin, end;  // the whole "key=value" piece, without its ';'
    std::string value;  // unbraced
};

// The attributes of a connection string: "key=value" pieces separated by ';', a value in
// braces holding ';' or '=' freely ("}}" stands for "}").
std::vector<Attribute> Attributes(std::string_view s) {
    std::vector<Attribute> out;
    size_t i = 0;
    while (i < s.size()) {
        const size_t begin = i;
        size_t eq = s.find_first_of("=;", i);
        if (eq == std::string_view::npos || s[eq] == ';') {  // a piece without '='
            i = eq == std::string_view::npos ? s.size() : eq + 1;
            continue;
        }
        Attribute a;
        a.key = TrimBlanks(s.substr(begin, eq - begin));
        a.begin = begin;
        i = eq + 1;
        while (i < s.size() && s[i] == ' ') ++i;
        if (i < s.size() && s[i] == '{') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == '}') {
                    if (i + 1 < s.size() && s[i + 1] == '}') {
                        a.value += '}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                a.value += s[i];
            }
            while (i < s.size() && s[i] != ';') ++i;
        } else {
            size_t end = s.find(';', i);
            if (end == std::string_view::npos) end = s.size();
            a.value = TrimBlanks(s.substr(i, end - i));
            i = end;
        }
        a.end = i;
        out.push_back(std::move(a));
        if (i < s.size()) ++i;  // the ';'
    }
    return out;
}

}  // namespace

std::optional<std::string> ConnectionAttribute(std::string_view connectionString, std::string_view key) {
    for (const Attribute& a : Attributes(connectionString))
        if (EqualsNoCase(a.key, key)) return a.value;
    return std::nullopt;
}

std::string WithAttribute(std::string_view connectionString, std::string_view key, const std::string& value) {
    std::string braced = value;
    if (value.find_first_of(";{}=") != std::string::npos || (!value.empty() && (value.front() == ' ' || value.back() == ' '))) {
        braced = "{";
        for (char c : value) braced += c == '}' ? std::string("}}") : std::string(1, c);
        braced += "}";
    }
    const std::string piece = std::string(key) + "=" + braced;
    std::string out;
    size_t from = 0;
    bool placed = false;
    for (const Attribute& a : Attributes(connectionString)) {
        if (!EqualsNoCase(a.key, key)) continue;
        out.append(connectionString.substr(from, a.begin - from));
        if (!placed) out += piece;
        else if (!out.empty() && out.back() == ';') out.pop_back();  // a later duplicate goes
        placed = true;
        from = a.end;
    }
    out.append(connectionString.substr(from));
    if (!placed) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!out.empty() && out.back() != ';') out += ';';
        out += piece;
    }
    return out;
}

std::string WithoutPassword(std::string_view connectionString) {
    std::string out;
    size_t from = 0;
    for (const Attribute& a : Attributes(connectionString)) {
        if (!EqualsNoCase(a.key, "PWD") && !EqualsNoCase(a.key, "Password")) continue;
        out.append(connectionString.substr(from, a.begin - from));
        from = a.end < connectionString.size() ? a.end + 1 : a.end;  // with its ';'
    }
    out.append(connectionString.substr(from));
    while (!out.empty() && (out.back() == ';' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace tw::odbc
