#!/usr/bin/env python3
"""Helpers of the republication benchmarks (bench/server --republish, bench/publication --republish):

  republish.py summary LOG           what the last run logged in LOG (the program's run log) did to
                                     the cloud, from its cycle summaries ("Riepilogo ciclo N ..."),
                                     every cycle summed, as one line of key=value words:
                                       written=W removed=R added=A updated=U unchanged=N cycles=C
                                     written = added + updated + removed; a column the program
                                     does not print is "-" (so is everything, with cycles=0, when
                                     the log has no summary).
  republish.py change-course SCHOOL  raises by 1 every price of one course's own price list in
                                     the school's local SQLite file and prints the course's id

The summary's columns are found by the names in its header line, so that both forms read:
"tolte scritte rifiutate ridotti" (every row deleted and written again) and "invariate aggiunte
tolte aggiornate rifiutate ridotti" (the difference written). "scritte" and "aggiunte" both
count the rows inserted.

The course changed is the first web course with sessions whose prices are a list of its own
(a temporary course: SC_Listino rows with Idstagionalita -99 and its id as IdTipoDiCorso):
raising that list changes its session price grid and no other course's. An ordinary course
takes its prices from its course type's list, shared with the other courses of that type.
"""

import re
import sqlite3
import sys

RUN_START = re.compile(r"^==== .* inizio\b")
SUMMARY = re.compile(r"^\s*Riepilogo ciclo \d+ \(scuola [^)]*\):")
ADDED = ("aggiunte", "scritte")


def last_run(text):
    """The lines of the last run in a run log's text (the log keeps every run, one block each)."""
    lines = text.splitlines()
    starts = [i for i, line in enumerate(lines) if RUN_START.match(line)]
    return lines[starts[-1]:] if starts else lines


def summary(text):
    """Totals of every cycle summary of the last run in a run log's text: {column name: rows},
    and the cycles."""
    totals, cycles = {}, 0
    header = None
    for line in last_run(text):
        if SUMMARY.match(line):
            cycles += 1
            header = []
            continue
        if header is None:
            continue
        words = line.split()
        if not header:
            # The line after the title names the columns; the first names the table.
            if not words or words[0] != "tabella":
                raise ValueError("a cycle summary without its header line: %r" % line)
            header = [w.lower() for w in words[1:]]
            continue
        if words and words[0] == "totale":
            values = words[1:]
            if len(values) != len(header):
                raise ValueError("summary total %r does not match its header %r" % (line, header))
            for name, value in zip(header, values):
                totals[name] = totals.get(name, 0) + int(value)
            header = None
    if header is not None:
        raise ValueError("a cycle summary without its total line")
    return totals, cycles


def summary_words(totals, cycles):
    def column(*names):
        for name in names:
            if name in totals:
                return totals[name]
        return None

    added = column(*ADDED)
    removed = column("tolte")
    updated = column("aggiornate")
    unchanged = column("invariate")
    written = None
    if added is not None and removed is not None:
        written = added + removed + (updated or 0)
    shown = lambda v: "-" if v is None else str(v)
    return "written=%s removed=%s added=%s updated=%s unchanged=%s cycles=%d" % (
        shown(written), shown(removed), shown(added), shown(updated), shown(unchanged), cycles)


def change_course(path):
    db = sqlite3.connect(path)
    try:
        row = db.execute(
            """SELECT c.IdCorso FROM t_Corsi c
               WHERE c.AttivoSuWeb = -1
                 AND EXISTS (SELECT 1 FROM SC_Listino l
                             WHERE l.Idstagionalita = -99 AND l.IdTipoDiCorso = c.IdCorso)
                 AND EXISTS (SELECT 1 FROM t_RigheCorso r WHERE r.IDCorso = c.IdCorso AND r.InWeb = -1)
               ORDER BY c.IdCorso LIMIT 1""").fetchone()
        if row is None:
            raise SystemExit("%s: no web course with sessions and a price list of its own "
                             "(the demo school's temporary courses start at 6 courses)" % path)
        course = row[0]
        changed = db.execute(
            "UPDATE SC_Listino SET Prezzo = Prezzo + 1 WHERE Idstagionalita = -99 AND IdTipoDiCorso = ?",
            (course,)).rowcount
        db.commit()
    finally:
        db.close()
    if changed == 0:
        raise SystemExit("%s: course %d has no price to change" % (path, course))
    return course


def main(argv):
    if len(argv) == 3 and argv[1] == "summary":
        with open(argv[2], encoding="utf-8", errors="replace") as f:
            print(summary_words(*summary(f.read())))
    elif len(argv) == 3 and argv[1] == "change-course":
        print(change_course(argv[2]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
