#include "localdb/SqliteLocalConnection.h"

#include <sqlite3.h>

#include "platform/Error.h"
#include "platform/JetSql.h"
#include "platform/Text.h"

namespace tw {
namespace {

// Jet's Instr(start, text, sub): 1-based position of sub in text from start, without regard
// to case; 0 when absent. Positions count characters.
void InstrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 3) return;
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    long start = sqlite3_value_int(argv[0]);
    auto text = Lower(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    auto sub = Lower(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])));
    if (start < 1) { sqlite3_result_error(ctx, "Invalid procedure call or argument", -1); return; }
    // Byte offset of character `start`.
    size_t byte = 0;
    for (long ch = 1; ch < start && byte < text.size(); ++ch) {
        ++byte;
        while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
    }
    size_t found = text.find(sub, byte);
    if (found == std::string::npos || byte > text.size()) { sqlite3_result_int(ctx, 0); return; }
    long pos = 1;
    for (size_t b = 0; b < found; ++b)
        if ((static_cast<unsigned char>(text[b]) & 0xC0) != 0x80) ++pos;
    sqlite3_result_int64(ctx, pos);
}

}  // namespace

SqliteLocalConnection::SqliteLocalConnection(const std::filesystem::path& file) : file_(file) {
    CheckSqlite(file_.handle(), sqlite3_create_function(file_.handle(), "Instr", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                        nullptr, InstrFunction, nullptr, nullptr));
}

long SqliteLocalConnection::Execute(std::string_view sql) {
    std::vector<std::string> parts = TranslateJetToSqlite(sql);
    if (parts.size() == 1) return file_.ExecuteNative(parts[0]);
    // Several statements for one: all of them or none, as one statement would be.
    file_.ExecuteNative("SAVEPOINT jet_statement");
    long changed = 0;
    try {
        for (const auto& p : parts) changed += file_.ExecuteNative(p);
    } catch (...) {
        file_.ExecuteNative("ROLLBACK TO jet_statement");
        file_.ExecuteNative("RELEASE jet_statement");
        throw;
    }
    file_.ExecuteNative("RELEASE jet_statement");
    return changed;
}

Recordset SqliteLocalConnection::Query(std::string_view sql, bool readOnly) {
    std::vector<std::string> parts = TranslateJetToSqlite(sql);
    if (parts.size() != 1) throw Error("A query must be one statement");
    return file_.QueryNative(parts[0], readOnly);
}

void SqliteLocalConnection::SetLockWait(std::chrono::milliseconds wait) {
    file_.SetBusyTimeout(static_cast<int>(wait.count()));
}

std::vector<std::string> SqliteLocalConnection::TableNames() {
    std::vector<std::string> names;
    Recordset rs = file_.QueryNative("SELECT name FROM sqlite_master WHERE type = 'table'", true);
    for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(rs["name"].toText());
    return names;
}

}  // namespace tw
