// Translation of the local database's SQL dialect (Jet) into SQLite's.
//
// The data layers keep their SQL texts in the dialect they were written in; this is the one
// place that knows how SQLite differs. The translation works on tokens outside string
// literals:
//   #MM/DD/YYYY#, #hh:mm#, #MM/DD/YYYY hh:mm:ss#  -> 'YYYY-MM-DD', 'hh:mm:00', ...
//   "text" (a string in Jet)                      -> 'text'
//   true / false                                  -> -1 / 0
//   UPDATE t SET t.col = ...                       -> UPDATE t SET col = ...
//   (SELECT ...) UNION (SELECT ...)               -> SELECT ... UNION SELECT ...
//   GROUP BY a, 0                                 -> GROUP BY a  (a constant groups nothing)
//   TEXT(n) WITH COMPRESSION, MEMO, IDENTITY, LONG -> SQLite column types
//   ALTER TABLE t ADD a ..., b ...                -> one ALTER TABLE ... ADD COLUMN per column
// Instr(start, text, sub) needs no rewriting where the connection registers it as a function
// (the SQLite file); elsewhere (the SQLite3 ODBC driver) it becomes SQLite's own instr().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Whether the connection that runs the translation registers Jet's Instr as a function.
enum class JetInstr { Registered, Rewritten };

// One Jet statement in, one or more SQLite statements out (several only for an ALTER TABLE
// that adds several columns; the caller runs them as one unit).
std::vector<std::string> TranslateJetToSqlite(std::string_view jet, JetInstr instr = JetInstr::Registered);

}  // namespace tw
