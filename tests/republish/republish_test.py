#!/usr/bin/env python3
"""Republication tests of tarveloweb: a cycle compares the school's rows with the cloud's and
writes only the difference. They run on the embedded cloud file, on PostgreSQL (TW_PG_ODBC) and
on the T-SQL server (TW_TSQL_ODBC), each from one first publication of a small demo school with
both identities (DEMO and its ski club DEMOCLUB), whose cloud every case copies:

  local_<change>  the school's local database changes (LOCAL_CHANGES); the default run and a
                  --completa run from two copies of the same cloud leave the same rows
                  (compared as cloud_dump.normalised does: without identity columns, references
                  by the parent's content); the rows of the first publication still wanted keep
                  their ids in the default run and get new ones in the --completa run; the
                  default run's cycle summaries count what the ids show (counts_by_identity);
                  a further run writes nothing;
  hand_edited     a cloud edited by hand (a course day deleted; an agency and a second copy of a
                  course day added for the school; a session price changed) is repaired by the
                  next run, and the run after it writes nothing;
  one_course, one_course_packages
                  two courses' prices change (in their sessions; in a pay-per-use course's
                  package prices); C<n> of one of them writes that course's rows only;
  unchanged       a republication with nothing changed writes nothing, says so table by table,
                  and the run log keeps the summary; Pubblicazione=completa in the settings file
                  then writes the same rows under new ids;
  dry_run         --dry-run leaves both databases as they were and counts what the real run
                  that follows does.

  republish_test.py --program PATH --setup DIR --engine E   the first publication, kept in DIR
  republish_test.py --cleanup DIR                           drops it
  republish_test.py --program PATH [--state DIR] [unittest arguments, e.g. RepublishTests.test_unchanged_tsql]

Without --state a case makes its own first publication. Each case prints a line "OUTCOME ...".
The tools are those of the fault tests (tests/faults/fault_test.py, tests/tools): the same
school, clouds, forwarder and runs, every process bounded in time and killed by its pid.
"""

import collections
import json
import os
import re
import shutil
import signal
import sqlite3
import sys
import tempfile
import unittest
from contextlib import closing

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "faults"))
import cloud_dump  # noqa: E402
import fault_test as ft  # noqa: E402

PROGRAM = None  # --program
STATE = None    # --state: the first publication made by --setup

# The demo school of every case (courses, agencies, season days), with its ski club. Its
# courses: 101 adults (type 10), 102 kids, 103 pay-per-use (type 70), 104 Saturdays, 105 snowboard
# (type 30), 106 a temporary course, 107 the club's training, 108 freeride every other day.
SCHOOL = (8, 3, 21)
SCHOOL_CODES = ("DEMO", "DEMOCLUB")
# Seconds a case may take before it is stopped (TW_REPUBLISH_DEADLINE overrides it).
DEADLINE = 170

# The local changes: the SQL applied to the school's database after the first publication,
# and the cloud tables whose rows it must change (a change that reaches nothing is the
# harness's fault, not a pass).
LOCAL_CHANGES = {
    "course_added": (
        "CREATE TEMP TABLE nuovo AS SELECT * FROM t_Corsi WHERE IdCorso = 101;"
        "UPDATE nuovo SET IdCorso = 109, Ordine = 9, Descrizione = 'Coll. adulti #9',"
        " TitoloWebLang1 = 'Collettivo sci adulti – gruppo nuovo';"
        "INSERT INTO t_Corsi SELECT * FROM nuovo;"
        "INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP,"
        " PrimoGiornoWeb, PrimoGiornoWebForzato)"
        " SELECT 109, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, 0, PrimoGiornoWebForzato"
        " FROM t_RigheCorso WHERE IDCorso = 101;",
        ("t_corsi", "t_disponibilitacorso", "t_righecorso")),
    "course_removed": (
        "DELETE FROM t_RigheCorso WHERE IDCorso = 102; DELETE FROM t_LivelliNascosti WHERE IdCorso = 102;"
        "DELETE FROM t_Corsi WHERE IdCorso = 102;",
        ("t_disponibilitacorso", "t_righecorso")),
    "course_off_web": (
        "UPDATE t_Corsi SET AttivoSuWeb = 0 WHERE IdCorso = 104;",
        ("t_disponibilitacorso", "t_righecorso")),
    "session_price": (
        "UPDATE SC_Listino SET Prezzo = Prezzo + 7 WHERE IdTipoDiCorso = 10 AND IdGiorno = 6;",
        ("t_disponibilitacorso",)),
    # Freeride runs every other day: the day after tomorrow's next day is free.
    "course_day_added": (
        "INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP,"
        " PrimoGiornoWeb, PrimoGiornoWebForzato)"
        " SELECT IDCorso, date('now', 'localtime', '+3 days'), Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, 0, 0"
        " FROM t_RigheCorso WHERE IDCorso = 108 LIMIT 1;",
        ("t_disponibilitacorso", "t_righecorso")),
    "agency_removed": (
        "DELETE FROM t_Agenzie WHERE IDAgenzia = 3;",
        ("t_agenzie",)),
    "private_hours": (
        "UPDATE t_FasceWeb SET Dalle = '08:30:00' WHERE IDFascia = 1;",
        ("t_periodiprivate",)),
    "settings_text": (
        "UPDATE Master SET RagioneSociale = 'Scuola Sci dell''Orso S.r.l. – Società Benefit';",
        ("t_scuole",)),
    # Texts the cloud's collation takes for equal (case-insensitive; trailing blanks ignored by
    # SQL Server's comparison) still change what the shop shows.
    "text_case_and_blanks": (
        "UPDATE t_Corsi SET TitoloWebLang1 = upper(TitoloWebLang1),"
        " SottoTitoloWebLang2 = SottoTitoloWebLang2 || '  ' WHERE IdCorso = 101;"
        "UPDATE t_Agenzie SET Descrizione = lower(Descrizione) WHERE IDAgenzia = 2;",
        ("t_corsi", "t_agenzie")),
    # Only cycle 1 runs: the club's rows stay as they were, in both kinds of run.
    "second_identity_removed": (
        "UPDATE Master4 SET codiceScuolaAlt = '';",
        ()),
}

# The one-course cases: two courses' prices change, C<n> publishes the first of them. A course,
# its type (its prices in SC_Listino) and the table where its prices land: the sessions, or for
# the pay-per-use course the package prices (they name the course by its own number).
ONE_COURSE_CASES = {"one_course": (101, 105), "one_course_packages": (103, 101)}
ONE_COURSE_LEAVES_OUT = ("t_corsi.ordine",)
PRICED = {101: (10, "t_disponibilitacorso"), 103: (70, "t_listinocorsipacchetto"), 105: (30, "t_disponibilitacorso")}
# The tables of one course's rows, and how each names its course: by the course's cloud id
# (t_corsi.ID) or by the school's own course number.
COURSE_TABLES = {"t_corsi": "number", "t_disponibilitacorso": "cloud id", "t_righecorso": "cloud id",
                 "t_listinocorsipacchetto": "number"}
# Changes of the dry-run case: rows added, removed and written anew in several tables.
DRY_RUN_CHANGES = LOCAL_CHANGES["session_price"][0] + LOCAL_CHANGES["agency_removed"][0] + LOCAL_CHANGES[
    "course_day_added"][0]
# Tables that the full rewrite updates in place (courses) or never deletes (the school's row).
IN_PLACE = ("t_corsi", "t_scuole")


def number(value):
    """An id or a count as the engines print it (' 5', '5', '5.0') as an int."""
    return int(float(value.strip()))


class Snapshot:
    """One dump of a cloud: every table's rows as they are, each with its identity value and its
    content as cloud_dump.normalised lays it out (identity dropped, references by content)."""

    def __init__(self, tables):
        self.tables = tables
        self.identified = cloud_dump.identified(tables)
        scuole = tables["t_scuole"]
        self.schools = {number(r[scuole.column("id")]): r[scuole.column("codicescuola")].upper() for r in scuole.rows}
        corsi = tables["t_corsi"]
        self.course_ids = {(self.schools.get(number(r[corsi.column("idscuola")])), number(r[corsi.column("idcorso")])):
                           number(r[corsi.column("id")]) for r in corsi.rows}

    def to_json(self):
        return {n: {"columns": t.columns, "rows": t.rows} for n, t in self.tables.items()}

    @classmethod
    def from_json(cls, data):
        return cls({n: cloud_dump.Table(n, t["columns"], [tuple(r) for r in t["rows"]]) for n, t in data.items()})

    def school(self, name, row):
        """The code of the school a row belongs to (None for a row of no school)."""
        columns = self.tables[name].columns
        if name == "t_scuole":
            return row[columns.index("codicescuola")].upper()
        if "idscuola" in columns:
            v = row[columns.index("idscuola")]
            return None if v is None else self.schools.get(number(v))
        if "codicescuola" in columns:
            v = row[columns.index("codicescuola")]
            return None if v is None else v.upper()
        return None

    def of_course(self, name, row, code, course):
        """Whether a row is one of course `course` of school `code` (COURSE_TABLES)."""
        way = COURSE_TABLES.get(name)
        if way is None or self.school(name, row) != code:
            return False
        v = row[self.tables[name].columns.index("idcorso")]
        if v is None:
            return False
        return number(v) == (course if way == "number" else self.course_ids.get((code, course)))

    def rows(self, keep=None):
        """{table: [(id, content, row)]}, only the rows keep(snapshot, table, row) takes."""
        out = {}
        for name, t in self.tables.items():
            out[name] = [(i, content, raw) for (i, content), raw in zip(self.identified[name], t.rows)
                         if keep is None or keep(self, name, raw)]
        return out

    def contents(self, keep=None, leave_out=()):
        """{table: [(id, content)]} of the rows keep takes, the contents without the columns named
        in leave_out as 'table.column'."""
        columns = cloud_dump.columns_of(self.tables, True)
        out = {}
        for n, rows in self.rows(keep).items():
            kept = [i for i, c in enumerate(columns[n]) if "%s.%s" % (n, c) not in leave_out]
            out[n] = [(i, tuple(c[k] for k in kept)) for i, c, _ in rows]
        return out

    def normalised(self, keep=None, leave_out=()):
        return {n: sorted((c for _, c in rows), key=cloud_dump._sort_key)
                for n, rows in self.contents(keep, leave_out).items()}

    def exact(self, keep=None):
        return {n: sorted((r for _, _, r in rows), key=cloud_dump._sort_key) for n, rows in self.rows(keep).items()}

    def count(self, name, code):
        return sum(1 for r in self.tables[name].rows if self.school(name, r) == code)


def ids_kept(before, after, wanted, keep=None, leave_out=()):
    """{table: (kept, keepable)} over the tables with an identity column: keepable, the rows of
    `before` whose content `wanted` still holds (as many times as it holds it); kept, those of
    them that `after` holds under the same id with the same content (contents as
    Snapshot.contents gives them)."""
    b, a = before.contents(keep, leave_out), after.contents(keep, leave_out)
    w = wanted.normalised(keep, leave_out)
    out = {}
    for name, rows in b.items():
        if not rows or rows[0][0] is None:
            continue
        want = collections.Counter(w.get(name, []))
        now = dict(a.get(name, []))
        had = collections.defaultdict(list)
        for i, content in rows:
            had[content].append(i)
        keepable = sum(min(len(ids), want[c]) for c, ids in had.items())
        kept = sum(min(want[c], sum(1 for i in ids if now.get(i) == c)) for c, ids in had.items())
        out[name] = (kept, keepable)
    return out


def counts_by_identity(before, after, keep=None):
    """{school code: {table: (invariate, aggiunte, tolte, aggiornate)}} as the ids tell them: a row
    whose id stayed with every value the same is unchanged, with a value changed updated; an id
    only after is added, only before removed."""
    b, a = before.rows(keep), after.rows(keep)
    out = collections.defaultdict(dict)

    def by_id(snap, name, rows):  # t_scuole keeps its id in the content: read from the row
        column = snap.tables[name].columns.index("id")
        return {number(r[column]) if i is None else i: (snap.school(name, r), r) for i, _, r in rows}

    for name in set(b) | set(a):
        rows_b, rows_a = by_id(before, name, b.get(name, [])), by_id(after, name, a.get(name, []))
        tally = collections.defaultdict(lambda: [0, 0, 0, 0])
        for i, (code, row) in rows_b.items():
            if i in rows_a:
                tally[code][0 if rows_a[i][1] == row else 3] += 1
            else:
                tally[code][2] += 1
        for i, (code, _) in rows_a.items():
            if i not in rows_b:
                tally[code][1] += 1
        for code, counts in tally.items():
            out[code][name] = tuple(counts)
    return out


def on_web_list(snap):
    """The cloud ids of the courses that have sessions or days."""
    return {number(r[snap.tables[n].column("idcorso")]) for n in ("t_disponibilitacorso", "t_righecorso")
            for r in snap.tables[n].rows}


def summary_mismatches(summaries, expected):
    """Lines naming each count of the cycle summaries (cycle_summaries) that differs from the
    expected ones (counts_by_identity: said | seen), the totals included; a school that changed
    without a cycle too."""
    lines = []
    said_codes = set()
    for cycle, tables in sorted(summaries.items()):
        code = re.search(r"scuola ([^)]*)\)", cycle).group(1).upper()
        said_codes.add(code)
        seen = dict(expected.get(code, {}))
        seen["totale"] = tuple(sum(c[k] for c in seen.values()) for k in range(4))
        for name in sorted(set(tables) | set(seen)):
            a, b = tables.get(name, (0,) * 6)[:4], seen.get(name, (0, 0, 0, 0))
            lines += ["%s %s %s: %d | %d" % (cycle, name, ft.SUMMARY_COLUMNS[k], a[k], b[k])
                      for k in range(4) if a[k] != b[k]]
    for code, tables in sorted(expected.items()):
        changed = sorted(n for n, c in tables.items() if any(c[1:]))
        if code not in said_codes and changed:
            lines.append("school %s: rows changed without a cycle summary (%s)" % (code, ", ".join(changed)))
    return lines


def changed_tables(a, b):
    """The tables whose rows differ between two {table: sorted rows}."""
    return sorted(n for n in set(a) | set(b) if a.get(n, []) != b.get(n, []))


def last_log_block(folder):
    """The run log's block of the last run (TarveloWEB.log beside the program)."""
    text = ft.read_if_there(os.path.join(folder, "TarveloWEB.log")) or ""
    starts = [m.start() for m in re.finditer(r"^==== .* inizio,", text, re.M)]
    return text[starts[-1]:] if starts else ""


def local_dump(folder):
    with closing(sqlite3.connect(os.path.join(folder, "school.db"))) as db:
        return "\n".join(db.iterdump())


class Harness:
    """The folders, clouds and processes of a case or of the set-up, made as the fault tests
    make them (their school, settings, clouds and runs)."""

    server = ft.FaultTests.server
    make_folder = ft.FaultTests.make_folder
    make_school = ft.FaultTests.make_school
    local = ft.FaultTests.local
    write_ini = ft.FaultTests.write_ini
    env = ft.FaultTests.env
    new_cloud = ft.FaultTests.new_cloud

    def __init__(self, work):
        self.work = work
        self.procs = ft.Processes()
        self.clouds = []
        self.settings = dict(ft.SETTINGS)
        self.private_dir = None

    def close(self):
        self.procs.kill_all()
        for cloud in self.clouds:
            cloud.drop()

    def run(self, folder, cloud, *args, completa_in_ini=False):
        """One run of the program in `folder` on `cloud` (a server through a forwarder of its
        own); returns the run and its exit status (None: killed at ft.RUN_LIMIT)."""
        forwarder = None
        if cloud.engine != "embedded":
            forwarder = ft.Forwarder(self.procs, os.path.join(self.work, "fwd-%d" % len(self.procs.started)),
                                     cloud.target())
            self.write_ini(folder, cloud, forwarder.port)
        else:
            self.write_ini(folder, cloud)
        if completa_in_ini:  # the file ends in [TarveloWeb]
            with open(os.path.join(folder, "TVDataServer.ini"), "a") as f:
                f.write("Pubblicazione=completa\n")
        run = ft.Run(self.procs, folder, self.env(cloud), args)
        status = run.wait()
        if forwarder:
            forwarder.stop()
        return run, status

    def first_publication(self, engine):
        """The school and its first publication into a new cloud: (folder, cloud, snapshot)."""
        server = self.server(engine) if engine != "embedded" else None
        folder = self.make_folder("first")
        self.make_school(folder, SCHOOL, club=True)
        cloud = self.new_cloud(engine, "republish_first", server)
        run, status = self.run(folder, cloud)
        if status != 0:
            raise RuntimeError("the first publication ended with %s: %s %s" % (
                ft.describe_status(status), ft.short(run.stdout()), ft.short(run.stderr())))
        return folder, cloud, Snapshot(cloud.dump())


def cloud_of(engine, name, server):
    """The cloud object of an existing cloud (a file's path, or a database's name)."""
    if engine == "embedded":
        return ft.EmbeddedCloud(name)
    return {"postgres": ft.PgCloud, "tsql": ft.TsqlCloud}[engine](server, name)


def setup(state_dir, engine):
    """--setup: the first publication kept in state_dir for the cases of one engine."""
    if os.path.exists(os.path.join(state_dir, "state.json")):
        cleanup(state_dir)
    os.makedirs(state_dir, exist_ok=True)
    os.chmod(state_dir, 0o755)
    harness = Harness(state_dir)
    try:
        folder, cloud, snapshot = harness.first_publication(engine)
        with open(os.path.join(state_dir, "state.json"), "w") as f:
            json.dump({"engine": engine, "school": os.path.join(folder, "school.db"),
                       "cloud": cloud.path if engine == "embedded" else cloud.name,
                       "dump": snapshot.to_json()}, f)
    except BaseException:
        harness.close()  # no state: nothing else would drop the cloud
        raise
    harness.procs.kill_all()  # the cloud stays, for the cases
    print("first publication on %s: %s" % (engine, ", ".join(
        "%s %d" % (n, len(t.rows)) for n, t in sorted(snapshot.tables.items()) if t.rows)))
    return 0


def cleanup(state_dir):
    """--cleanup: the set-up's cloud dropped, its folder removed."""
    try:
        with open(os.path.join(state_dir, "state.json")) as f:
            state = json.load(f)
        if state["engine"] != "embedded":
            harness = Harness(state_dir)
            cloud_of(state["engine"], state["cloud"], harness.server(state["engine"])).drop()
    except (OSError, ValueError, KeyError, RuntimeError) as e:
        print("cleanup: %s" % e)
    shutil.rmtree(state_dir, ignore_errors=True)
    return 0


class RepublishTests(unittest.TestCase):
    """The cases; each test_<case>_<engine> is one ctest test."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tw-republish.")
        os.chmod(self.work, 0o755)
        self.harness = Harness(self.work)
        ft.arm_deadline(int(os.environ.get("TW_REPUBLISH_DEADLINE", DEADLINE)))

    def tearDown(self):
        signal.alarm(0)
        self.harness.close()
        if os.environ.get("TW_REPUBLISH_KEEP"):
            print("work folder kept: " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # -- the first publication and its copies ---------------------------------------------------
    def first(self, engine):
        """The first publication of the engine: the set-up's (--state) or one of the case's own."""
        self.engine = engine
        if STATE is None:
            self.first_folder, self.first_cloud, self.before = self.harness.first_publication(engine)
            self.first_school = os.path.join(self.first_folder, "school.db")
            return
        with open(os.path.join(STATE, "state.json")) as f:
            state = json.load(f)
        self.assertEqual(state["engine"], engine, "harness: the state folder is another engine's")
        server = self.harness.server(engine) if engine != "embedded" else None
        self.first_cloud = cloud_of(engine, state["cloud"], server)
        self.first_school = state["school"]
        self.before = Snapshot.from_json(state["dump"])

    def fork(self, name, sql=""):
        """A folder with the school of the first publication (`sql` applied to it) and a copy
        of its cloud: (folder, cloud)."""
        folder = self.harness.make_folder(name)
        shutil.copyfile(self.first_school, os.path.join(folder, "school.db"))
        if sql:
            self.harness.local(folder, sql)
        if self.engine == "embedded":
            path = os.path.join(self.work, name + ".sqlite")
            shutil.copyfile(self.first_cloud.path, path)
            return folder, ft.EmbeddedCloud(path)
        cloud = self.first_cloud.copy("twr_%s_%d" % (name, os.getpid()))
        self.harness.clouds.append(cloud)
        return folder, cloud

    def publish(self, folder, cloud, *args, **kw):
        """A run that must end 0: the run and the cloud's snapshot after it."""
        run, status = self.harness.run(folder, cloud, *args, **kw)
        self.assertEqual(status, 0, "the run %s ended with %s: %s %s" % (
            " ".join(args) or "(no arguments)", ft.describe_status(status), ft.short(run.stdout()),
            ft.short(run.stderr())))
        return run, Snapshot(cloud.dump())

    # -- what the runs left ----------------------------------------------------------------------
    def outcome(self, **seen):
        print("OUTCOME %s: %s" % (self.id().split(".")[-1], "; ".join("%s %s" % kv for kv in seen.items())))
        sys.stdout.flush()

    def assert_no_difference(self, lines, what):
        if lines:
            self.fail("%s:\n%s" % (what, "\n".join(lines[:60])))

    def assert_summary_by_identity(self, run, before, after, keep=None, what="the cycle summaries"):
        """The run's cycle summaries count what the ids of the two snapshots show. A cycle counts
        the courses of its web list: the row of a course left in the cloud without sessions or
        days (taken off the web) is not the cycle's, unless `keep` says which rows are."""
        if keep is None:
            listed = on_web_list(after)
            keep = lambda snap, name, row: name != "t_corsi" or number(  # noqa: E731
                row[snap.tables[name].column("id")]) in listed
        said = ft.cycle_summaries(run.stdout())
        self.assertTrue(said, "harness: no cycle summary in the run's output")
        mismatches = summary_mismatches(said, counts_by_identity(before, after, keep))
        self.assert_no_difference(mismatches, "%s (said | seen by the ids) differ" % what)
        return said

    def assert_ids_kept(self, before, after, wanted, keep=None, leave_out=()):
        """Every row of `before` that `wanted` still holds is in `after` under its id; the courses
        keep their ids (updated in place)."""
        lost = ["%s: %d of %d rows kept their ids" % (n, k, w)
                for n, (k, w) in sorted(ids_kept(before, after, wanted, keep, leave_out).items()) if k != w]
        self.assert_no_difference(lost, "rows still wanted were written anew")
        moved = ["t_corsi %s/%s: id %d -> %d" % (code, course, i, after.course_ids[(code, course)])
                 for (code, course), i in sorted(before.course_ids.items())
                 if (code, course) in after.course_ids and after.course_ids[(code, course)] != i]
        self.assert_no_difference(moved, "courses got new ids")

    def assert_settled(self, folder, cloud, after):
        """Once a run has written what changed, the next one finds nothing to write: what it reads
        back compares equal to what it computes (numbers, dates, times and texts as each engine
        keeps them)."""
        run, again = self.publish(folder, cloud)
        written = ["%s %s %s" % (cycle, n, c[1:4]) for cycle, tables in sorted(ft.cycle_summaries(run.stdout()).items())
                   for n, c in sorted(tables.items()) if any(c[1:4])]
        self.assert_no_difference(written, "the next run wrote again (table: added, removed, updated)")
        self.assert_no_difference(cloud_dump.differences(after.exact(), again.exact(), limit=4),
                                  "the next run changed the cloud (before | after)")

    def assert_log_keeps(self, run, folder):
        """TarveloWEB.log's block of the run holds the summaries that the run printed."""
        logged = ft.cycle_summaries(last_log_block(folder))
        self.assertEqual(logged, ft.cycle_summaries(run.stdout()), "the run log's summaries are not the run's")

    # -- the cases --------------------------------------------------------------------------------
    def local_change(self, engine, change):
        sql, touched = LOCAL_CHANGES[change]
        self.first(engine)
        default_folder, default_cloud = self.fork("default", sql)
        full_folder, full_cloud = self.fork("full", sql)
        run, after = self.publish(default_folder, default_cloud)
        full_run, full = self.publish(full_folder, full_cloud, "--completa")
        reference = full.normalised()
        changed = changed_tables(self.before.normalised(), reference)
        diff = cloud_dump.differences(reference, after.normalised())
        kept = ids_kept(self.before, after, full)
        cycles = len(ft.cycle_summaries(run.stdout()))
        codes = SCHOOL_CODES[:len(ft.cycle_summaries(full_run.stdout()))]
        cycled = lambda snap, name, row: snap.school(name, row) in codes  # noqa: E731
        renewed = {n: k for n, (k, w) in ids_kept(self.before, full, full, cycled).items() if n not in IN_PLACE and w}
        lost = "".join(" (%s %d of %d)" % (n, k, w) for n, (k, w) in sorted(kept.items()) if k != w)
        self.outcome(changed=",".join(changed) or "nothing", cycles=cycles,
                     rows="equal" if not diff else "differ (%s)" % "; ".join(l for l in diff if not l.startswith(" ")),
                     ids_kept="%d of %d%s" % (sum(k for k, _ in kept.values()), sum(w for _, w in kept.values()), lost),
                     ids_kept_by_completa=sum(renewed.values()))
        missing = sorted(set(touched) - set(changed))
        self.assertEqual(missing, [], "harness: the local change did not reach these tables")
        if change == "second_identity_removed":
            self.assertEqual((cycles, len(ft.cycle_summaries(full_run.stdout()))), (1, 1),
                             "harness: cycles of the default and the --completa runs without the second identity")
        self.assert_no_difference(diff, "the default run's rows differ from the --completa run's (expected | found)")
        self.assert_ids_kept(self.before, after, full)
        self.assertEqual({n: k for n, k in renewed.items() if k}, {},
                         "--completa kept ids of rows it must write anew (table: rows)")
        self.assert_summary_by_identity(run, self.before, after)
        self.assert_settled(default_folder, default_cloud, after)

    def hand_edited(self, engine):
        self.first(engine)
        folder, cloud = self.fork("edited")
        days, agencies, sessions = (self.before.tables[n]
                                    for n in ("t_righecorso", "t_agenzie", "t_disponibilitacorso"))
        demo = next(i for i, code in self.before.schools.items() if code == "DEMO")

        def first_id(t, where=lambda r: True):
            return min(number(r[t.column("id")]) for r in t.rows
                       if number(r[t.column("idscuola")]) == demo and where(r))

        def copy_row(table, t, row_id, values=None):
            """The row copied under a new id, some values replaced (column: SQL)."""
            columns = [c for c in t.columns if c != "id"]
            cloud.execute("INSERT INTO %s (%s) SELECT %s FROM %s WHERE ID = %d" % (
                table, ", ".join(columns), ", ".join((values or {}).get(c, c) for c in columns), table, row_id))

        # Deleted: the school's first course day; added: an agency of its own and a second copy
        # of a course day (two equal rows, where the school has one); changed: a session's price.
        day = first_id(days)
        cloud.execute("DELETE FROM t_RigheCorso WHERE ID = %d" % day)
        copy_row("t_Agenzie", agencies, first_id(agencies), {"descrizione": "'Agenzia aggiunta a mano'"})
        copy_row("t_RigheCorso", days, first_id(days, lambda r: number(r[days.column("id")]) != day))
        session = first_id(sessions, lambda r: r[sessions.column("prz3gg")] is not None)
        cloud.execute("UPDATE t_DisponibilitaCorso SET Prz3gg = Prz3gg + 5 WHERE ID = %d" % session)
        edited = Snapshot(cloud.dump())
        self.assertEqual(changed_tables(self.before.normalised(), edited.normalised()),
                         ["t_agenzie", "t_disponibilitacorso", "t_righecorso"], "harness: the hand edits")
        run, after = self.publish(folder, cloud)
        diff = cloud_dump.differences(self.before.normalised(), after.normalised())
        self.outcome(rows="as the first publication" if not diff else "differ (%s)" % "; ".join(
            l for l in diff if not l.startswith(" ")))
        self.assert_no_difference(diff, "the run did not repair the hand-edited cloud (expected | found)")
        self.assert_ids_kept(edited, after, self.before)
        self.assert_summary_by_identity(run, edited, after)
        self.assert_settled(folder, cloud, after)

    def one_course(self, engine, case):
        chosen, other = ONE_COURSE_CASES[case]
        prices = "UPDATE SC_Listino SET Prezzo = Prezzo + 7 WHERE IdTipoDiCorso IN (%d, %d);" % (
            PRICED[chosen][0], PRICED[other][0])
        self.first(engine)
        folder, cloud = self.fork("one", prices)
        full_folder, full_cloud = self.fork("full", prices)
        run, after = self.publish(folder, cloud, "C%d" % chosen)
        _, full = self.publish(full_folder, full_cloud, "--completa")
        before = self.before

        def course(course_number):
            return lambda snap, name, row: snap.of_course(name, row, "DEMO", course_number)

        for n in (chosen, other):
            self.assertIn(PRICED[n][1], changed_tables(before.normalised(course(n)), full.normalised(course(n))),
                          "harness: the prices of course %d did not reach %s" % (n, PRICED[n][1]))
        one = course(chosen)
        others = lambda snap, name, row: not one(snap, name, row)  # noqa: E731
        # That course's rows are those of a full publication, but for its place among the courses:
        # a one-course run lists that course alone, first (t_corsi.Ordine 1), as it always has.
        # Every other row is as it was, id included.
        diff = cloud_dump.differences(full.normalised(one, ONE_COURSE_LEAVES_OUT),
                                      after.normalised(one, ONE_COURSE_LEAVES_OUT))
        untouched = cloud_dump.differences(before.exact(others), after.exact(others), limit=4)
        said = ft.cycle_summaries(run.stdout())
        written = sorted({n for tables in said.values() for n, c in tables.items() if any(c[1:4]) and n != "totale"})
        self.outcome(course_rows="as a full publication" if not diff else "differ",
                     other_rows="as before" if not untouched else "changed",
                     tables_written=",".join(written) or "none")
        self.assert_no_difference(diff, "course %d's rows differ from a full publication's (expected | found)" % chosen)
        self.assert_no_difference(untouched, "C%d changed rows of other courses or tables (before | after)" % chosen)
        self.assert_ids_kept(before, after, full, one, ONE_COURSE_LEAVES_OUT)
        self.assertLessEqual(set(written), set(COURSE_TABLES), "C%d wrote outside the course's tables" % chosen)
        self.assertIn(PRICED[chosen][1], written, "C%d's summary shows no new price written" % chosen)
        self.assert_summary_by_identity(run, before, after, one, "C%d's summaries" % chosen)

    def unchanged(self, engine):
        self.first(engine)
        folder, cloud = self.fork("unchanged")
        run, after = self.publish(folder, cloud)
        diff = cloud_dump.differences(self.before.exact(), after.exact(), limit=4)
        said = ft.cycle_summaries(run.stdout())
        written = sorted("%s %s" % (cycle, n) for cycle, tables in said.items() for n, c in tables.items()
                         if any(c[1:4]))
        self.assert_log_keeps(run, folder)
        _, rewritten = self.publish(folder, cloud, completa_in_ini=True)
        renewed = ids_kept(after, rewritten, after)
        self.outcome(cloud="exactly as before" if not diff else "changed", cycles=len(said),
                     tables_written=", ".join(written) or "none",
                     completa_in_ini_kept_ids=sum(k for n, (k, _) in renewed.items() if n not in IN_PLACE))
        self.assertEqual(sorted(said), ["ciclo 1 (scuola DEMO)", "ciclo 2 (scuola DEMOCLUB)"], "cycle summaries")
        self.assert_no_difference(diff, "a republication with nothing changed changed the cloud (before | after)")
        # 0 added, removed, updated everywhere, and each table's unchanged rows are all its rows.
        expected = {code: {n: (self.before.count(n, code), 0, 0, 0) for n in self.before.tables
                           if self.before.count(n, code)} for code in SCHOOL_CODES}
        self.assert_no_difference(summary_mismatches(said, expected),
                                  "the summaries of a republication with nothing changed (said | rows)")
        # Pubblicazione=completa in the settings file: the same rows, written anew.
        self.assert_no_difference(cloud_dump.differences(after.normalised(), rewritten.normalised()),
                                  "Pubblicazione=completa changed the rows")
        self.assertEqual({n: k for n, (k, w) in renewed.items() if n not in IN_PLACE and k}, {},
                         "Pubblicazione=completa kept ids of rows it must write anew (table: rows)")

    def dry_run(self, engine):
        self.first(engine)
        folder, cloud = self.fork("dry", DRY_RUN_CHANGES)
        local_before = local_dump(folder)
        preview, status = self.harness.run(folder, cloud, "--dry-run")
        self.assertEqual(status, 0, "the --dry-run ended with %s: %s" % (ft.describe_status(status),
                                                                          ft.short(preview.stderr())))
        left = Snapshot(cloud.dump())
        previewed = ft.cycle_summaries(preview.stdout())
        self.assert_log_keeps(preview, folder)
        untouched = cloud_dump.differences(self.before.exact(), left.exact(), limit=4)
        local_untouched = local_dump(folder) == local_before
        self.assertIsNone(ft.read_if_there(os.path.join(folder, "SiteUpdate.txt")), "--dry-run wrote SiteUpdate.txt")
        run, after = self.publish(folder, cloud)
        done = ft.cycle_summaries(run.stdout())
        counts = ft.summary_differences(previewed, done)
        counts += ["%s %s: %s | %s" % (cycle, n, previewed[cycle].get(n), c) for cycle, tables in done.items()
                   for n, c in tables.items() if cycle in previewed and previewed[cycle].get(n, c)[4:] != c[4:]]
        self.outcome(cloud_after_preview="as before" if not untouched else "changed",
                     local_after_preview="as before" if local_untouched else "changed",
                     counts="equal" if not counts else "differ",
                     written=", ".join("%s %s %s" % (cycle.split(" (")[0], n, c[1:4]) for cycle, t in done.items()
                                       for n, c in t.items() if any(c[1:4]) and n != "totale"))
        self.assertTrue(any(any(c[1:4]) for t in done.values() for c in t.values()),
                        "harness: the local changes made the real run write nothing")
        self.assert_no_difference(untouched, "--dry-run changed the cloud (before | after)")
        self.assertTrue(local_untouched, "--dry-run changed the local database")
        self.assert_no_difference(counts, "the --dry-run's counts differ from the real run's (preview | run)")
        self.assert_summary_by_identity(run, self.before, after)
        self.assert_log_keeps(run, folder)


# One test per case and engine, as ctest registers them.
ENGINES = ("embedded", "postgres", "tsql")
CASES = ["local_" + c for c in LOCAL_CHANGES] + list(ONE_COURSE_CASES) + ["hand_edited", "unchanged", "dry_run"]


def _add_cases():
    for case in CASES:
        for engine in ENGINES:
            if case.startswith("local_"):
                body = (lambda c, e: lambda self: self.local_change(e, c))(case[len("local_"):], engine)
            elif case in ONE_COURSE_CASES:
                body = (lambda c, e: lambda self: self.one_course(e, c))(case, engine)
            else:
                body = (lambda c, e: lambda self: getattr(self, c)(e))(case, engine)
            setattr(RepublishTests, "test_%s_%s" % (case, engine), body)


_add_cases()


def main(argv):
    global PROGRAM, STATE
    options = {}
    for name in ("--program", "--state", "--setup", "--engine", "--cleanup"):
        if name in argv:
            i = argv.index(name)
            options[name] = argv[i + 1]
            del argv[i:i + 2]
    if "--list" in argv:
        for name in sorted(n for n in dir(RepublishTests) if n.startswith("test_")):
            print(name[5:])
        return 0
    if "--cleanup" in options:
        return cleanup(options["--cleanup"])
    PROGRAM = ft.PROGRAM = os.path.abspath(options.get("--program", ""))
    if not os.access(PROGRAM, os.X_OK) or not os.path.isfile(PROGRAM):
        print("usage: republish_test.py --program PATH [--state DIR | --setup DIR --engine E] [unittest arguments]",
              file=sys.stderr)
        return 2
    if "--setup" in options:
        return setup(os.path.abspath(options["--setup"]), options.get("--engine", "embedded"))
    STATE = os.path.abspath(options["--state"]) if "--state" in options else None
    unittest.main(argv=[argv[0]] + argv[1:], verbosity=2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
