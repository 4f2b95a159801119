#include "web/CloudDialect.h"

#include <algorithm>
#include <cctype>

namespace tw {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Lock keys of one school: a fixed first key keeps them apart from other users of advisory
// locks on the same server.
constexpr int32_t kLockNamespace = 0x54570001;  // "TW", 1

// A declaration of @s, the name of a school's application lock. The database's name is part of
// it: SQL Server keeps application locks per database, a T-SQL server (Babelfish) per server,
// where the same school of two databases would otherwise wait for each other.
std::string LockResource(int32_t idScuola) {
    return "DECLARE @s nvarchar(255) = N'TarveloWEB ' + DB_NAME() + N' scuola " + std::to_string(idScuola) + "'; ";
}

}  // namespace

CloudDbms DbmsFromName(const std::string& dbmsName) {
    const std::string n = Lower(dbmsName);
    if (n.find("postgres") != std::string::npos) return CloudDbms::PostgreSQL;
    if (n.find("sql server") != std::string::npos || n.find("sqlserver") != std::string::npos) return CloudDbms::SqlServer;
    if (n.find("sqlite") != std::string::npos) return CloudDbms::SQLite;
    return CloudDbms::Other;
}

const char* DbmsLabel(CloudDbms dbms) {
    switch (dbms) {
        case CloudDbms::SQLite: return "SQLite";
        case CloudDbms::PostgreSQL: return "PostgreSQL";
        case CloudDbms::SqlServer: return "SQL Server";
        case CloudDbms::Other: break;
    }
    return "other";
}

std::string RowsOfTableSql(CloudDbms dbms, const std::string& columns, const std::string& table,
                           const std::string& where) {
    const std::string rows = "SELECT " + columns + " FROM " + table + " WHERE " + where;
    if (dbms != CloudDbms::PostgreSQL) return rows;
    return rows + " UNION ALL SELECT " + columns + " FROM " + table + " WHERE 1 = 0";
}

std::string ExactTextMatchSql(CloudDbms dbms, const std::string& column, const std::string& literal) {
    const std::string equal = column + " = " + literal;
    switch (dbms) {
        case CloudDbms::SqlServer: return "(" + equal + " AND " + equal + " COLLATE Latin1_General_BIN2)";
        case CloudDbms::SQLite: return "(" + equal + " AND " + equal + " COLLATE BINARY)";
        // PostgreSQL compares texts exactly.
        case CloudDbms::PostgreSQL:
        case CloudDbms::Other: break;
    }
    return equal;
}

bool TakesStatementBatches(CloudDbms dbms) { return dbms == CloudDbms::PostgreSQL || dbms == CloudDbms::SqlServer; }

std::string SavepointSql(CloudDbms dbms, const std::string& name) {
    return dbms == CloudDbms::SqlServer ? "SAVE TRANSACTION " + name : "SAVEPOINT " + name;
}

std::string RollbackToSavepointSql(CloudDbms dbms, const std::string& name) {
    // A statement that dooms the whole transaction on SQL Server leaves nothing to roll back
    // to; XACT_STATE() tells, and the commit then fails and is reported.
    if (dbms == CloudDbms::SqlServer) return "IF XACT_STATE() = 1 ROLLBACK TRANSACTION " + name;
    return "ROLLBACK TO SAVEPOINT " + name;
}

std::string ReleaseSavepointSql(CloudDbms dbms, const std::string& name) {
    return dbms == CloudDbms::SqlServer ? "" : "RELEASE SAVEPOINT " + name;
}

std::string TrySchoolLockSql(CloudDbms dbms, int32_t idScuola) {
    switch (dbms) {
        case CloudDbms::PostgreSQL:
            return "SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(kLockNamespace) + ", " +
                   std::to_string(idScuola) + ") THEN 1 ELSE 0 END AS Esito";
        case CloudDbms::SqlServer:
            // No SET NOCOUNT here: it would stay on for the connection, and every later
            // statement would report no rows changed. The reader skips the count of the EXEC.
            return LockResource(idScuola) +
                   "DECLARE @r int; EXEC @r = sp_getapplock @Resource = @s, @LockMode = 'Exclusive', "
                   "@LockOwner = 'Session', @LockTimeout = 0; SELECT @r AS Esito";
        default: return "";
    }
}

std::string SchoolUnlockSql(CloudDbms dbms, int32_t idScuola) {
    switch (dbms) {
        case CloudDbms::PostgreSQL:
            return "SELECT pg_advisory_unlock(" + std::to_string(kLockNamespace) + ", " + std::to_string(idScuola) +
                   ") AS Esito";
        case CloudDbms::SqlServer:
            return LockResource(idScuola) +
                   "DECLARE @r int; EXEC @r = sp_releaseapplock @Resource = @s, @LockOwner = 'Session'; "
                   "SELECT @r AS Esito";
        default: return "";
    }
}

bool SchoolLockGranted(CloudDbms dbms, double answer) {
    // sp_getapplock: 0 granted, 1 granted after waiting; negative refused or failed (SQL Server
    // answers -1 for a lock held elsewhere, some T-SQL servers -999).
    if (dbms == CloudDbms::SqlServer) return answer >= 0;
    return answer == 1;
}

std::string ColumnWidthsSql(CloudDbms dbms) {
    switch (dbms) {
        case CloudDbms::PostgreSQL:
            // Every column with its type too, as on SQL Server: the same read answers
            // ColumnTypesSql (the bulk path, the digests of rows compared). Cast, so that
            // psqlODBC does not look up the view's own columns first (see RowsOfTableSql).
            return "SELECT CAST(table_name AS text) AS t, CAST(column_name AS text) AS c, "
                   "CAST(character_maximum_length AS integer) AS w, CAST(udt_name AS text) AS y "
                   "FROM information_schema.columns WHERE table_schema = current_schema()";
        case CloudDbms::SqlServer:
            // Every column with its type too: one read of a catalogue that is slow to read
            // answers the widths and ColumnTypesSql. A width of -1 stands for (max), NULL for
            // a column that is not text: no bound.
            return "SELECT TABLE_NAME AS t, COLUMN_NAME AS c, CHARACTER_MAXIMUM_LENGTH AS w, DATA_TYPE AS y "
                   "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = SCHEMA_NAME()";
        default: return "";
    }
}

TextUnit WidthUnit(CloudDbms dbms) { return dbms == CloudDbms::SqlServer ? TextUnit::Utf16 : TextUnit::Character; }

std::string TransactionStateSql(CloudDbms dbms, const std::string& savepoint) {
    if (dbms != CloudDbms::SqlServer) return "";
    const std::string rollback = savepoint.empty() ? "" : "IF XACT_STATE() = 1 ROLLBACK TRANSACTION " + savepoint + "; ";
    return rollback + "SELECT XACT_STATE() AS Stato";
}

bool IsLinkFailure(CloudDbms dbms, const std::string& sqlState, long native) {
    if (StartsWith(sqlState, "08") || sqlState == "HYT00" || sqlState == "HYT01") return true;
    if (dbms != CloudDbms::SqlServer) return false;
    // FreeTDS's own numbers, which it gives with a state of class 01 or HY: time-out, read and
    // write failed, no connection, unexpected end of the server's stream.
    static constexpr long kFreeTdsLink[] = {20003, 20004, 20006, 20009, 20017};
    return (StartsWith(sqlState, "01") || StartsWith(sqlState, "HY")) &&
           std::find(std::begin(kFreeTdsLink), std::end(kFreeTdsLink), native) != std::end(kFreeTdsLink);
}

bool IsTransientFailure(CloudDbms dbms, const std::string& sqlState, long native) {
    const std::string s = sqlState;
    // The link itself, a cancelled operation, a serialisation failure.
    if (IsLinkFailure(dbms, s, native) || s == "HY008" || s == "40001") return true;
    switch (dbms) {
        case CloudDbms::PostgreSQL:
            return s == "57P01" || s == "57P02" || s == "57P03" || s == "40P01" || s == "57014";
        case CloudDbms::SqlServer: {
            static constexpr long kTransient[] = {40613, 40501, 40197, 49918, 49919, 49920, 4060, 4221,
                                                  10928, 10929, 1205,  233,   10053, 10054, 10060, 64};
            return std::find(std::begin(kTransient), std::end(kTransient), native) != std::end(kTransient);
        }
        case CloudDbms::SQLite:
            // Another writer held the file past the busy time-out.
            return (native & 0xff) == 5;  // SQLITE_BUSY and its extended codes
        case CloudDbms::Other: break;
    }
    return false;
}

}  // namespace tw

namespace tw {

bool IsDatabaseFailure(CloudDbms dbms, const std::string& sqlState, long native) {
    switch (dbms) {
        case CloudDbms::SQLite: {
            // SQLite's primary result codes, the low byte of the extended ones.
            const long primary = native & 0xff;
            return primary == 7 || primary == 8 || primary == 10 || primary == 11 || primary == 13 || primary == 14 ||
                   primary == 26;  // NOMEM, READONLY, IOERR, CORRUPT, FULL, CANTOPEN, NOTADB
        }
        case CloudDbms::PostgreSQL:
            // Insufficient resources, system errors, internal errors.
            return StartsWith(sqlState, "53") || StartsWith(sqlState, "58") || StartsWith(sqlState, "XX");
        case CloudDbms::SqlServer:
            // Filegroup full, transaction log full, out of memory.
            return native == 1105 || native == 9002 || native == 701;
        case CloudDbms::Other: break;
    }
    return false;
}

}  // namespace tw

namespace tw {

std::string LinkProbeSql(CloudDbms dbms) {
    switch (dbms) {
        case CloudDbms::PostgreSQL:
            // Every login may read its own session's row of pg_stat_ssl. Expressions, not the
            // view's columns: psqlODBC would look those up in the catalogue, a round trip more.
            return "SELECT CASE WHEN s.ssl THEN 1 ELSE 0 END AS encrypted, COALESCE(s.version, '') AS protocol, "
                   "current_setting('standard_conforming_strings') AS standard_strings "
                   "FROM pg_stat_ssl s WHERE s.pid = pg_backend_pid()";
        case CloudDbms::SqlServer:
            return "SELECT CASE WHEN c.encrypt_option = 'TRUE' THEN 1 ELSE 0 END AS encrypted, '' AS protocol "
                   "FROM sys.dm_exec_connections c WHERE c.session_id = @@SPID";
        case CloudDbms::SQLite:
        case CloudDbms::Other: break;
    }
    return "";
}

std::string ColumnTypesSql(CloudDbms dbms) {
    return dbms == CloudDbms::SqlServer || dbms == CloudDbms::PostgreSQL ? ColumnWidthsSql(dbms) : "";
}

namespace {

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A value as text, in the form RowLayout gives a value of this type in its server-text form
// (see web/RowMatch.h); empty when the type has none here. Each is one cheap conversion per
// value: the server computes them for every row of every table compared.
std::string DigestTextSql(const std::string& c, const std::string& type) {
    if (type == "int2" || type == "int4" || type == "int8" || type == "float4" || type == "float8" ||
        type == "text" || type == "varchar" || type == "bpchar")
        return c + "::text";
    if (type == "bool") return c + "::int::text";
    if (type == "numeric")  // without the trailing zeros of its fraction: 12.50 is 12.5
        return "CASE WHEN " + c + "::text LIKE '%.%' THEN rtrim(rtrim(" + c + "::text, '0'), '.') ELSE " + c + "::text END";
    // Dates as days, times as seconds, from the date serials' day 0 (30 December 1899). An
    // infinite date, which the program never writes, matches nothing.
    if (type == "date") return "CASE WHEN isfinite(" + c + ") THEN (" + c + " - DATE '1899-12-30')::text ELSE 'infinity' END";
    if (type == "time") return "date_part('epoch', " + c + ")::text";
    if (type == "timestamp")
        return "CASE WHEN isfinite(" + c + ") THEN date_part('epoch', " + c +
               " - TIMESTAMP '1899-12-30')::text ELSE 'infinity' END";
    return "";
}

}  // namespace

Variant::Type ValueTypeOfServerType(const std::string& type) {
    if (type == "bool") return Variant::Type::Bool;
    if (type == "int2") return Variant::Type::Int16;
    if (type == "int4") return Variant::Type::Int32;
    if (type == "int8") return Variant::Type::Int64;
    if (type == "float4" || type == "float8" || type == "numeric") return Variant::Type::Double;
    if (type == "date" || type == "time" || type == "timestamp") return Variant::Type::Date;
    if (type == "text" || type == "varchar" || type == "bpchar") return Variant::Type::Text;
    return Variant::Type::Empty;
}

std::string RowDigestsSql(CloudDbms dbms, const std::string& table, const std::string& where,
                          const std::vector<TypedColumn>& columns, const std::string& idColumn,
                          const std::string& skipColumn) {
    if (dbms != CloudDbms::PostgreSQL) return "";
    const std::string id = Lower(idColumn), skip = Lower(skipColumn);
    std::string idName, skipName, values;
    for (const TypedColumn& column : columns) {
        const std::string name = Lower(column.name);
        if (name == id) {
            idName = QuotedName(column.name);
            continue;
        }
        if (!skip.empty() && name == skip) {
            skipName = QuotedName(column.name);
            continue;
        }
        const std::string text = DigestTextSql(QuotedName(column.name), column.type);
        if (text.empty()) return "";
        values += (values.empty() ? "" : ", ") + text;
    }
    if (idName.empty() || (!skip.empty() && skipName.empty())) return "";
    // The ids are cast: a column taken straight from a table would have psqlODBC read the
    // table's description from the catalogue first (see RowsOfTableSql).
    return "SELECT CAST(" + idName + " AS bigint) AS i" + (skipName.empty() ? "" : ", CAST(" + skipName + " AS bigint) AS p") +
           ", md5(convert_to(ARRAY[" + values + "]::text[]::text, 'UTF8')) AS h FROM " + table + " WHERE " + where;
}

std::string ArrayInsertSql(const std::string& table, const std::vector<std::string>& columns,
                           const std::map<std::string, std::string>& types,
                           const std::vector<std::vector<SqlValue>>& rows, size_t first, size_t count) {
    const std::string key = Lower(table) + ".";
    std::string sql = "INSERT INTO " + table + " (";
    for (size_t c = 0; c < columns.size(); ++c) sql += (c ? "," : "") + columns[c];
    sql += ") SELECT * FROM unnest(";
    for (size_t c = 0; c < columns.size(); ++c) {
        auto type = types.find(key + Lower(columns[c]));
        if (type == types.end()) return "";
        sql += c ? ",'{" : "'{";
        for (size_t r = first; r < first + count; ++r) {
            if (r > first) sql += ',';
            const SqlValue& v = rows[r][c];
            switch (v.kind) {
                case SqlValue::Kind::Null: sql += "NULL"; break;
                case SqlValue::Kind::Integer:
                case SqlValue::Kind::Real: {
                    // The number as written, without the blank some numbers carry.
                    size_t b = v.raw.find_first_not_of(' '), e = v.raw.find_last_not_of(' ');
                    sql += v.raw.substr(b, e - b + 1);
                    break;
                }
                case SqlValue::Kind::Text:
                    // An array element in double quotes, its quotes and backslashes escaped; the
                    // whole array is a SQL literal, so apostrophes are doubled too.
                    sql += '"';
                    for (char ch : v.text) {
                        if (ch == '"' || ch == '\\') sql += '\\';
                        sql += ch;
                        if (ch == '\'') sql += '\'';
                    }
                    sql += '"';
                    break;
                case SqlValue::Kind::Other: return "";
            }
        }
        sql += "}'::" + type->second + "[]";
    }
    return sql + ")";
}

}  // namespace tw
