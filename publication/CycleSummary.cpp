/*
 * Builds a cycle's summary text. It starts with a header giving the cycle, school code, seconds to
 * one decimal and round trips, then a column heading. One fixed-width row follows for each entry
 * of report.tables, in its iteration order, and a totale row sums them.
 */
#include "publication/CycleSummary.h"

#include <cstdio>

namespace tw {
namespace {

constexpr const char* kColumns[] = {"invariate", "aggiunte", "tolte", "aggiornate", "rifiutate", "ridotti"};

std::string SummaryRow(const std::string& name, const TableCounts& c) {
    char line[200];
    // The name is left-justified in 30 characters and each count right-justified in 10. A longer
    // name shifts the columns, and snprintf cuts a row past 199 characters.
    std::snprintf(line, sizeof line, "  %-30s %10ld %10ld %10ld %10ld %10ld %10ld\n", name.c_str(), c.unchanged, c.written,
                  c.removed, c.updated, c.refused, c.cut);
    return line;
}

}  // namespace

std::string CycleSummaryText(const CycleReport& report, int ciclo, const std::string& codiceScuola, double seconds) {
    char head[200];
    std::snprintf(head, sizeof head, "Riepilogo ciclo %d (scuola %s): %.1f s, %ld chiamate al server\n", ciclo,
                  codiceScuola.c_str(), seconds, report.roundTrips);
    std::string text = head;
    char line[40];
    std::snprintf(line, sizeof line, "  %-30s", "tabella");
    text += line;
    for (const char* column : kColumns) {
        std::snprintf(line, sizeof line, " %10s", column);
        text += line;
    }
    text += "\n";
    // repaired is summed with the rest but has no column; it only decides the line below.
    TableCounts total;
    for (const auto& [table, c] : report.tables) {
        text += SummaryRow(table, c);
        total.unchanged += c.unchanged;
        total.written += c.written;
        total.removed += c.removed;
        total.updated += c.updated;
        total.refused += c.refused;
        total.cut += c.cut;
        total.repaired += c.repaired;
    }
    text += SummaryRow("totale", total);
    // Below the table, whose columns scripts read: only when there were some.
    if (total.repaired > 0) text += "  testi con caratteri non validi, corretti: " + std::to_string(total.repaired) + "\n";
    return text;
}

}  // namespace tw
