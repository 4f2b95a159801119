#!/usr/bin/env python3
"""Tests of bench/republish.py: the cycle summary read in both of its forms, and the one-course
change made on a real demo school (schema/local.sql + schema/demo.sql, as scripts/demo makes it).

  python3 bench/republish_test.py
"""

import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import republish  # noqa: E402

# A run of today's program (two identities), as its run log holds it.
DELETE_AND_WRITE = """\
==== 2026-12-13 12:44:22 inizio, tarveloweb 1.0.0
Riga di comando: (vuota)
    Riepilogo ciclo 1 (scuola DEMO): 0.9 s, 0 chiamate al server
      tabella                             tolte   scritte rifiutate   ridotti
      t_agenti                               3         3         0         0
      t_disponibilitacorso               14180     14180         0         0
      t_utentiweb                            2         2         1         0
      totale                             14185     14185         1         0
    Riepilogo ciclo 2 (scuola DEMOCLUB): 0.1 s, 0 chiamate al server
      tabella                             tolte   scritte rifiutate   ridotti
      t_agenti                               3         3         0         0
      t_righecorso                         465       465         0         2
      totale                               468       468         0         2
==== 2026-12-13 12:44:23 fine dopo 1 s, stato di uscita 0: nessun errore
"""

# The same school after one course changed, in the form that writes the difference.
DIFFERENCE = """\
    Riepilogo ciclo 1 (scuola DEMO): 0.4 s, 12 chiamate al server
      tabella                      invariate  aggiunte     tolte aggiornate rifiutate   ridotti
      t_corsi                             34         0         0         1         0         0
      t_disponibilitacorso             14159        21        21         0         0         0
      totale                           14193        21        21         1         0         0
    Riepilogo ciclo 2 (scuola DEMOCLUB): 0.1 s, 3 chiamate al server
      tabella                      invariate  aggiunte     tolte aggiornate rifiutate   ridotti
      t_righecorso                       465         0         0         0         0         0
      totale                             465         0         0         0         0         0
"""


def words(text):
    return dict(w.split("=") for w in republish.summary_words(*republish.summary(text)).split())


class SummaryTest(unittest.TestCase):
    def test_both_forms_summed_over_cycles(self):
        cases = [
            # name, log, expected words
            ("delete and write", DELETE_AND_WRITE,
             {"written": "29306", "removed": "14653", "added": "14653", "updated": "-", "unchanged": "-",
              "cycles": "2"}),
            ("difference", DIFFERENCE,
             {"written": "43", "removed": "21", "added": "21", "updated": "1", "unchanged": "14658",
              "cycles": "2"}),
            ("no summary: a run that stopped before writing",
             "==== inizio\nErrore: Connessione al server mancante\n",
             {"written": "-", "removed": "-", "added": "-", "updated": "-", "unchanged": "-", "cycles": "0"}),
        ]
        for name, log, expected in cases:
            with self.subTest(name):
                self.assertEqual(words(log), expected)

    def test_only_the_last_run_of_the_log_counts(self):
        earlier = DIFFERENCE.replace("    Riepilogo", "==== 2026-12-13 12:40:00 inizio, tarveloweb 1.0.0\n    Riepilogo", 1)
        self.assertEqual(words(earlier + DELETE_AND_WRITE)["written"], "29306")
        self.assertEqual(words(DELETE_AND_WRITE + earlier)["written"], "43")

    def test_columns_found_by_name_not_place(self):
        # Columns in another order give the same totals.
        moved = DIFFERENCE.replace("invariate  aggiunte     tolte", "   tolte  invariate  aggiunte")
        self.assertEqual(republish.summary(moved)[0]["tolte"], 14193 + 465)
        self.assertEqual(republish.summary(moved)[0]["aggiunte"], 21)

    def test_broken_summaries_are_refused(self):
        cases = [
            ("no header", "    Riepilogo ciclo 1 (scuola X): 0 s\n      t_corsi 1 2 0 0\n      totale 1 2 0 0\n"),
            ("no total", "    Riepilogo ciclo 1 (scuola X): 0 s\n      tabella tolte scritte\n      t_corsi 1 2\n"),
            ("total not matching its header",
             "    Riepilogo ciclo 1 (scuola X): 0 s\n      tabella tolte scritte\n      totale 1 2 3\n"),
        ]
        for name, log in cases:
            with self.subTest(name), self.assertRaises(ValueError):
                republish.summary(log)


class ChangeCourseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.school = os.path.join(cls.tmp.name, "school.db")
        # 16 courses: the temporary courses (kind 5) are 106 and 114.
        with open(os.path.join(ROOT, "schema/local.sql")) as f:
            script = f.read()
        script += "CREATE TEMP TABLE demo_size (courses, agencies, season_days);\n"
        script += "INSERT INTO demo_size VALUES (16, 4, 120);\n"
        with open(os.path.join(ROOT, "schema/demo.sql")) as f:
            script += f.read()
        subprocess.run(["sqlite3", "-bail", cls.school], input=script, text=True, check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def copy(self):
        path = os.path.join(self.tmp.name, "copy-%s.db" % self.id().rsplit(".", 1)[-1])
        src, dst = sqlite3.connect(self.school), sqlite3.connect(path)
        src.backup(dst)
        src.close()
        dst.close()
        return path

    @staticmethod
    def prices(path):
        with sqlite3.connect(path) as db:
            return dict(((r[0], r[1], r[2], r[3]), r[4]) for r in db.execute(
                "SELECT IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo FROM SC_Listino"))

    def test_only_the_first_temporary_course_is_raised_by_one(self):
        path = self.copy()
        before = self.prices(path)
        self.assertEqual(republish.change_course(path), 106)
        after = self.prices(path)
        self.assertEqual(before.keys(), after.keys())
        changed = {k for k in before if before[k] != after[k]}
        self.assertTrue(changed)
        self.assertEqual(changed, {k for k in before if k[1] == -99 and k[2] == 106})
        for k in changed:
            self.assertEqual(after[k], before[k] + 1)

    def test_a_course_without_web_sessions_is_passed_over(self):
        path = self.copy()
        with sqlite3.connect(path) as db:
            db.execute("UPDATE t_RigheCorso SET InWeb = 0 WHERE IDCorso = 106")
        self.assertEqual(republish.change_course(path), 114)

    def test_no_such_course_stops(self):
        path = self.copy()
        with sqlite3.connect(path) as db:
            db.execute("DELETE FROM SC_Listino WHERE Idstagionalita = -99")
        with self.assertRaises(SystemExit):
            republish.change_course(path)


if __name__ == "__main__":
    unittest.main()
