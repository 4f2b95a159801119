// What differs between the database servers that can hold the cloud database, in one place:
// how many rows one INSERT may carry, whether several statements may travel in one round
// trip, savepoints, the lock that keeps two runs of one school apart, where column widths
// are read, and which failures are passing (worth a new connection and a new attempt).
//
// SQL Server / Azure SQL is the production server; its entries follow Microsoft's
// documentation and are tried on a T-SQL server through FreeTDS (Babelfish, which answers some
// things otherwise: both answers are accepted). PostgreSQL (through psqlODBC) and SQLite
// (embedded file, sqliteodbc) are tried by the tests too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "web/SqlStatement.h"

namespace tw {

enum class CloudDbms { SQLite, PostgreSQL, SqlServer, Other };

// From the DBMS name a driver reports (SQL_DBMS_NAME): "PostgreSQL", "Microsoft SQL Server",
// "SQLite"; anything else is Other.
CloudDbms DbmsFromName(const std::string& dbmsName);
const char* DbmsLabel(CloudDbms dbms);

// SQL Server takes at most 1,000 rows in one VALUES list; the same bound keeps every
// server's statements of a sensible size.
inline constexpr size_t kMaxRowsPerInsert = 1000;
// Text sent in one round trip is kept under this many bytes (a chunk of rows may exceed it
// alone; it is then sent alone).
inline constexpr size_t kMaxBatchBytes = 2 * 1024 * 1024;
// Rows waiting for their part of the cloud to be read, at most (see CloudWriter).
inline constexpr size_t kMaxWaitingBytes = 4 * kMaxBatchBytes;

// The `columns` ("*" or a list) of every row of `table` that `where` selects. On PostgreSQL the rows come through
// a UNION, whose columns belong to no table: psqlODBC looks up in the server's catalogue the
// columns of every table a result comes straight from, one round trip per table and
// connection, which a cycle that reads each of its tables would pay some twenty times.
std::string RowsOfTableSql(CloudDbms dbms, const std::string& columns, const std::string& table,
                           const std::string& where);

// What the server says of the session's own link, one row with the columns "encrypted" (true
// or 1 when the link is encrypted), "protocol" and, on PostgreSQL, "standard_strings" (the
// value of standard_conforming_strings). Empty where there is no server to ask (SQLite). On
// SQL Server a login without the right to read its connections gets an error.
std::string LinkProbeSql(CloudDbms dbms);

// A condition true where the text column `column` holds exactly the text of `literal` (a SQL
// text literal), byte for byte: SQL Server's case-insensitive collations and SQLite's NOCASE
// columns take 'OTHER' for 'other', another school's code. The plain comparison comes first,
// so that the column's index still serves.
std::string ExactTextMatchSql(CloudDbms dbms, const std::string& column, const std::string& literal);

// Several statements separated by ";" in one call, run in order (PostgreSQL, SQL Server).
bool TakesStatementBatches(CloudDbms dbms);

// Savepoint statements inside an open transaction.
std::string SavepointSql(CloudDbms dbms, const std::string& name);
std::string RollbackToSavepointSql(CloudDbms dbms, const std::string& name);
// Empty where the server has no release (SQL Server): the savepoint is simply left.
std::string ReleaseSavepointSql(CloudDbms dbms, const std::string& name);

// One publication per school at a time, with a lock that dies with the connection that holds
// it. The query answers one row whose first column is 1 (or any value >= 0 on SQL Server)
// when the lock was granted, without waiting. Empty when the server has no such lock (the
// SQLite engines lock the file instead).
std::string TrySchoolLockSql(CloudDbms dbms, int32_t idScuola);
std::string SchoolUnlockSql(CloudDbms dbms, int32_t idScuola);
bool SchoolLockGranted(CloudDbms dbms, double answer);

// How the server counts a text column's width: SQL Server's NVARCHAR(n) holds n UTF-16 units
// (a character beyond the Basic Multilingual Plane, an emoji, takes two); the others count
// characters.
TextUnit WidthUnit(CloudDbms dbms);

// SQL Server: after a failed statement inside the cycle's transaction, rolls back to the
// savepoint (when one is named) if the transaction can go on, and answers one row whose
// column Stato is XACT_STATE(): 1 while the transaction is open and can be written, anything
// else when the failure ended it (or doomed it). Empty elsewhere (a failure there never ends the transaction
// behind the program's back).
std::string TransactionStateSql(CloudDbms dbms, const std::string& savepoint);

// A query answering (table, column, width) for every text column of bounded width of the
// database's own tables; empty for SQLite (its declared widths are read table by table).
std::string ColumnWidthsSql(CloudDbms dbms);

// A query answering (table, column, type name) for every column of the database's own tables,
// where the server has a faster way for many rows than a VALUES list (PostgreSQL: the type
// names of its arrays; SQL Server: the types of an OPENJSON's columns): the same query as
// ColumnWidthsSql, whose y column holds them; empty elsewhere.
std::string ColumnTypesSql(CloudDbms dbms);

// A column with the server's name of its type (PostgreSQL's udt_name).
struct TypedColumn {
    std::string name, type;
};

// PostgreSQL: for each row of `table` that `where` selects, its `idColumn`, its `skipColumn`
// when one is named, and last the MD5 of its content computed by the server: the text of an
// array of every other column's value, in the order of `columns` (RowLayout's server-text
// form). A cycle that compares reads some 45 bytes a row instead of the row. Empty elsewhere,
// and when a compared column's type has no text form here (the rows are then read whole).
std::string RowDigestsSql(CloudDbms dbms, const std::string& table, const std::string& where,
                          const std::vector<TypedColumn>& columns, const std::string& idColumn,
                          const std::string& skipColumn);
// The kind of value a driver reads from a column of this PostgreSQL type (Empty: unknown).
Variant::Type ValueTypeOfServerType(const std::string& type);

// PostgreSQL: the rows [first, first + count) as one INSERT ... SELECT FROM unnest() of one
// typed array per column. The server reads each array element as COPY reads a field, several
// times faster than it analyses the same values in a VALUES list, and gives the same values.
// `types` maps "table.column" (lower case) to the column's type name. Empty when a column's
// type is unknown or a value has no array form (the VALUES list is then used).
std::string ArrayInsertSql(const std::string& table, const std::vector<std::string>& columns,
                           const std::map<std::string, std::string>& types,
                           const std::vector<std::vector<SqlValue>>& rows, size_t first, size_t count);

// The link itself failed (lost, reset, timed out, never made): the connection is gone.
bool IsLinkFailure(CloudDbms dbms, const std::string& sqlState, long native);

// A failure that a new connection and a new attempt may cure: the link lost or reset, the
// server restarting or failing over, a deadlock victim, a statement time-out, the documented
// transient errors of Azure SQL.
bool IsTransientFailure(CloudDbms dbms, const std::string& sqlState, long native);

// A failure of the database itself rather than of a row (disk or log full, out of memory,
// an I/O error, a damaged or read-only file): every later write would fail too, so the cycle
// stops and is undone instead of reporting each row as refused.
bool IsDatabaseFailure(CloudDbms dbms, const std::string& sqlState, long native);

}  // namespace tw
