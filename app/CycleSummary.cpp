/*
 * Builds the text block that closes a publication cycle: a header line with the cycle, the school,
 * the time taken and the server round trips, then one row per table of the report, then a total
 * row. Every row uses the same fixed-width layout from SummaryRow, so the column titles line up
 * with the numbers.
 */
#include "app/CycleSummary.h"

#include <cstdio>

namespace tw {
namespace {

std::string SummaryRow(const std::string& name, long removed, long written, long refused, long cut) {
    char line[160];
    // A 30-wide left-aligned name after two spaces, then four right-aligned 9-wide counts each
    // preceded by a space; a longer name pushes the counts right, and anything past the buffer is
    // cut by snprintf.
    std::snprintf(line, sizeof line, "  %-30s %9ld %9ld %9ld %9ld\n", name.c_str(), removed, written, refused, cut);
    return line;
}

}  // namespace

std::string CycleSummaryText(const CycleReport& report, int ciclo, const std::string& codiceScuola, double seconds) {
    char head[200];
    std::snprintf(head, sizeof head, "Riepilogo ciclo %d (scuola %s): %.1f s, %ld chiamate al server\n", ciclo,
                  codiceScuola.c_str(), seconds, report.roundTrips);
    std::string text = head;
    // The first 33 characters are the two spaces, "tabella" padded to 30, and one space; each
    // title after it is 10 characters wide, like " %9ld".
    text += SummaryRow("tabella", 0, 0, 0, 0).substr(0, 33);
    text += "     tolte   scritte rifiutate   ridotti\n";
    TableCounts total;
    for (const auto& [table, c] : report.tables) {
        text += SummaryRow(table, c.removed, c.written, c.refused, c.cut);
        total.removed += c.removed;
        total.written += c.written;
        total.refused += c.refused;
        total.cut += c.cut;
    }
    text += SummaryRow("totale", total.removed, total.written, total.refused, total.cut);
    return text;
}

}  // namespace tw
