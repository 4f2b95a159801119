#!/usr/bin/env python3
"""End-to-end fault tests of tarveloweb: the program publishes a small demo school into the
embedded cloud file, or into PostgreSQL or the T-SQL server (Babelfish through FreeTDS) through
a loopback forwarder (tests/tools), and a fault is injected mid-run: the link cut for good, a
short break, a server restart, a silent link, SIGTERM and SIGINT, the same school published
twice at once, two schools at once, a write-locked local database, a text longer than its
cloud column, texts with emoji at their column's width, a row the cloud refuses. Beside the
faults, the demo school published into a server must give the rows it gives in the embedded
file (same_rows_as_embedded).

Every case works in a folder and a cloud database of its own (a database per case on the
server of TW_PG_ODBC or TW_TSQL_ODBC, which scripts/test starts; the server restart case starts
a server of its own so that the restart disturbs nobody). The flow of a case:
  1. the demo school (one identity, so a run is one cycle) is published cleanly: the shop's
     previous catalogue; the round trips of that run set the moment of the fault;
  2. the local data change (course titles, agency names) so that a run that does nothing
     cannot pass for a complete one;
  3. "before" is an exact dump of the cloud; the reference is a copy of that cloud published
     cleanly from a copy of the changed local database;
  4. the run under fault, then its exit status, its files and the cloud are checked.
"Cloud as before" compares every column of every row; "cloud equal to a clean run" compares
the normalised dumps of tests/tools/cloud_dump.py (identity columns dropped, references to
identity rows by content). A line "OUTCOME ..." says what the run did, pass or fail.

  fault_test.py --program PATH [unittest arguments, e.g. FaultTests.test_link_cut_postgres]

Every process started is bounded in time, dies with this script (PR_SET_PDEATHSIG) and is
killed by its pid when a case ends; the whole case has a deadline (TW_FAULT_DEADLINE, s).
"""

import ctypes
import fcntl
import json
import os
import re
import shutil
import signal
import struct
import sqlite3
from contextlib import closing
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(SOURCE, "tests", "tools")
sys.path.insert(0, TOOLS)
import cloud_dump  # noqa: E402
import server_link  # noqa: E402
import tcp_forwarder  # noqa: E402
import tsql_server  # noqa: E402

PROGRAM = None  # --program

# The demo school of every case: courses, agencies, season days (scripts/demo's options).
SCHOOL = (8, 3, 21)
# Latency of the forwarder during a faulted run: 10 ms each way, a 20 ms round trip.
DELAY_MS = 10
# The program's settings, small so that the cases end quickly.
SETTINGS = {"TimeoutComando": 3, "TempoRiprova": 20, "AttesaScuola": 10, "AttesaBlocco": 2}
# Fraction of a clean run's round trips after which a mid-run fault fires.
MID_RUN = 0.5
# Seconds a run may last before the test gives up on it (and kills it).
RUN_LIMIT = 120
# The silent link lasts well past TimeoutComando (and a few seconds of grace, should the
# program give the server time to cancel the statement itself); its case retries for 60 s.
HOLD_SECONDS = 15
# A signal's stop named in SiteUpdateErr.txt; the second run of a school saying that it waits.
STOP_NAMED = re.compile(r"\bSIG(TERM|INT)\b|segnale|signal", re.I)
WAITS_SAID = re.compile(r"attend|attesa|aspett|wait", re.I)
# An agency name of 312 characters, cut by the cloud's VARCHAR(255) of t_Agenzie.Descrizione.
# Characters beyond ASCII sit on both sides of the cut: it must count characters, not bytes.
LONG_NAME = ("Agenzia Viaggi Neve Blu – Sant'Anna di Valbianca, "
             + "".join("àèìòù€ß"[i % 7] for i in range(203)) + "€" + "🏂" + "ç" * 56)
CLOUD_WIDTH = 255
LONG_AGENCY = 3
# The local changes between the previous publication and the run of a case.
CHANGES = ("UPDATE t_Corsi SET TitoloWebLang1 = TitoloWebLang1 || ' (nuovo)';"
           "UPDATE t_Agenzie SET Descrizione = Descrizione || ' (nuova)';")
# The second school of two_schools: the demo school under the cloud's other code, its own titles.
OTHER_SCHOOL = "DEMOCLUB"
OTHER_SCHOOL_SQL = ("UPDATE Master SET CodiceScuolaWEB = '%s', RagioneSociale = 'Sci Club dell''Orso A.S.D.';"
                    "UPDATE t_Corsi SET TitoloWebLang1 = 'Club: ' || TitoloWebLang1;" % OTHER_SCHOOL)


def utf16_units(text):
    return sum(2 if ord(c) > 0xFFFF else 1 for c in text)


def kept_text(engine, text, width):
    """What a column of `width` keeps of a text: its characters on PostgreSQL; its UTF-16 units on
    the T-SQL server (NVARCHAR), never half a character; all of it in the embedded file."""
    if engine == "postgres":
        return text[:width]
    if engine == "tsql":
        kept = ""
        for c in text:
            if utf16_units(kept + c) > width:
                break
            kept += c
        return kept
    return text


def _at_width(head, fill, emoji, tail, width, cut_inside):
    """A text of exactly `width` characters with emoji: `head`, `fill` repeated up to the UTF-16
    unit where the cut of a `width`-unit column falls, `emoji`, `tail` up to `width` characters.
    cut_inside: the cut falls in the middle of `emoji` (else just before it)."""
    text = head
    while utf16_units(text) < width - (1 if cut_inside else 0):
        text += fill
    text += emoji
    while len(text) < width:
        text += tail
    return text


# Texts that fit their 255-character columns in characters but not in UTF-16 units: a course's
# picture (its file name goes to t_corsi.PictureWeb) whose cut falls inside an emoji, and the
# school's company name (t_Scuole.RagioneSociale) whose cut falls between two characters. BMP
# symbols (⛷, ❄) take one unit, like letters. (Course titles are cut to 60 characters by the
# publisher itself: they never reach their column's width.)
EMOJI_COURSE = 101
EMOJI_PICTURE = _at_width("settimana bianca 🏂 sci e snowboard ⛷ ❄ – ", "ò", "🎿", "à", CLOUD_WIDTH, True)
EMOJI_PICTURE_FOLDER = "C:\\Immagini\\"
EMOJI_NAME = _at_width("Scuola Sci dell'Orso 🐻 S.r.l. – ", "è", "🏆", "ü", CLOUD_WIDTH, False)
# The demo school as scripts/demo makes it by default: courses, agencies, season days.
DEMO_SIZE = (12, 4, 120)


_prctl = ctypes.CDLL(None, use_errno=True).prctl  # looked up before any fork


def die_with_parent():
    """In the child: SIGKILL when the test process dies, whatever killed it."""
    _prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    os.setpgid(0, 0)  # no terminal signal reaches it: only the ones the test sends


class Deadline(Exception):
    pass


def arm_deadline(seconds):
    """A case that outlives `seconds` (or gets SIGTERM) ends with Deadline, so that its
    tearDown still ends what it started."""
    def expire(*_):
        raise Deadline("the case did not end within %d s" % seconds)

    signal.signal(signal.SIGALRM, expire)
    signal.signal(signal.SIGTERM, expire)
    signal.alarm(seconds)


class Processes:
    """Every process a case starts; all killed by pid when the case ends."""

    def __init__(self):
        self.started = []

    def start(self, cmd, **kw):
        proc = subprocess.Popen(cmd, preexec_fn=die_with_parent, **kw)
        self.started.append(proc)
        return proc

    def kill_all(self):
        for proc in reversed(self.started):
            if proc.poll() is None:
                try:
                    os.kill(proc.pid, signal.SIGCONT)
                    os.kill(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass


def describe_status(code):
    if code is None:
        return "no end within %d s (killed)" % RUN_LIMIT
    if code < 0:
        return "killed by %s" % signal.Signals(-code).name
    return "exit %d" % code


class Run:
    """One run of the program, its output read as it comes."""

    def __init__(self, procs, folder, env, args=()):
        self.folder = folder
        self.out, self.err = [], []
        self.lock = threading.Lock()
        self.started = time.monotonic()
        self.ended = None
        self.proc = procs.start([os.path.join(folder, "tarveloweb"), *args], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.out), daemon=True),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.err), daemon=True)]
        for r in self.readers:
            r.start()

    def _read(self, stream, into):
        for raw in iter(stream.readline, b""):
            with self.lock:
                into.append(raw.decode("utf-8", "replace").rstrip("\r\n"))

    def running(self):
        return self.proc.poll() is None

    def wait(self, limit=RUN_LIMIT):
        """The exit status; a run past its limit is killed and reported as still running (None)."""
        try:
            self.proc.wait(max(0.1, limit - (time.monotonic() - self.started)))
        except subprocess.TimeoutExpired:
            os.kill(self.proc.pid, signal.SIGCONT)
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)
            self.ended = time.monotonic()
            self._close()
            return None
        self.ended = self.ended or time.monotonic()
        self._close()
        return self.proc.returncode

    def _close(self):
        for r in self.readers:
            r.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        # Kept beside the run's files for a look after the case (TW_FAULT_KEEP).
        stamp = "%d" % self.proc.pid
        for name, text in (("out", self.stdout()), ("err", self.stderr())):
            with open(os.path.join(self.folder, "run-%s.%s.txt" % (stamp, name)), "w") as f:
                f.write(text + "\n")

    def stdout(self):
        with self.lock:
            return "\n".join(self.out)

    def stderr(self):
        with self.lock:
            return "\n".join(self.err)

    def wait_for_output(self, pattern, limit):
        """True once a line of stdout or stderr matches; False when the run ends first or time runs out."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            with self.lock:
                if any(pattern.search(line) for line in self.out + self.err):
                    return True
            if not self.running():
                return False
            time.sleep(0.005)
        return False


class Forwarder:
    """tcp_forwarder.py in front of a server's port (PostgreSQL or TDS: plain TCP)."""

    def __init__(self, procs, folder, target, delay_ms=0, max_seconds=600):
        os.makedirs(folder, exist_ok=True)
        self.control = os.path.join(folder, "control")
        self.stats_file = os.path.join(folder, "stats.json")
        ready = os.path.join(folder, "ready")
        self.proc = procs.start([sys.executable, os.path.join(TOOLS, "tcp_forwarder.py"), "--target", str(target),
                                 "--delay-ms", str(delay_ms), "--max-seconds", str(max_seconds),
                                 "--control", self.control, "--stats", self.stats_file, "--ready", ready])
        end = time.monotonic() + 20
        while not os.path.exists(ready):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise RuntimeError("the forwarder did not start")
            time.sleep(0.01)
        with open(ready) as f:
            self.port = int(f.read().split()[1])

    def command(self, *words):
        answer = tcp_forwarder.send(self.control, [str(w) for w in words])
        if not answer.startswith("ok"):
            raise RuntimeError("forwarder refused %s: %s" % (words, answer))
        return answer

    def stats(self):
        return json.loads(self.command("stats")[3:])

    def round_trips(self):
        return self.stats()["round_trips"]

    def wait_round_trips(self, count, run):
        """Polls until the forwarder has seen `count` round trips; False if the run ended first."""
        while run.running():
            if self.round_trips() >= count:
                return True
            time.sleep(0.005)
        return False

    def stop(self):
        """Ends the forwarder; returns its final stats."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            self.proc.wait(10)
        with open(self.stats_file) as f:
            return json.load(f)


def pg_bin():
    found = sorted((d for d in os.listdir("/usr/lib/postgresql") if d.isdigit()), key=int)
    if not found:
        raise RuntimeError("PostgreSQL server binaries not found (package postgresql)")
    return os.path.join("/usr/lib/postgresql", found[-1], "bin")


class PgServer(cloud_dump.PgServer):
    """The PostgreSQL server of a connection string; psql verifies it as the string's driver
    does (its TLS settings); data_dir: a server of the case's own."""

    def __init__(self, odbc, data_dir=None):
        p = server_link.keys(odbc)
        super().__init__(p["SERVER"], p["PORT"], p["UID"], p["PWD"], psql=os.path.join(pg_bin(), "psql"),
                         tls=server_link.libpq_env(odbc))
        self.odbc = odbc
        self.driver = p.get("DRIVER", "PostgreSQL Unicode")
        self.admin_db = p["DATABASE"]
        self.data_dir = data_dir  # a server of the case's own: can be restarted

    def restart(self):
        as_pg = ["runuser", "-u", "postgres", "--"] if os.getuid() == 0 else []
        subprocess.run(as_pg + [os.path.join(pg_bin(), "pg_ctl"), "-D", os.path.join(self.data_dir, "data"), "-l",
                                os.path.join(self.data_dir, "log"), "-m", "fast", "-w", "-t", "60", "restart"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)


class EmbeddedCloud:
    engine = "embedded"

    def __init__(self, path):
        self.path = path

    @classmethod
    def create(cls, path):
        script = read(os.path.join(SOURCE, "schema", "cloud.sqlite.sql")) + read(
            os.path.join(SOURCE, "schema", "demo_cloud.sql"))
        subprocess.run(["sqlite3", "-bail", path], input=script, text=True, check=True, timeout=60)
        return cls(path)

    def copy(self, name):
        target = os.path.join(os.path.dirname(self.path), name + ".sqlite")
        shutil.copyfile(self.path, target)
        return EmbeddedCloud(target)

    def ini(self, port=None):
        return ["Nome=" + self.path]

    def target(self):
        return None

    def dump(self):
        return cloud_dump.dump_sqlite(self.path)

    def execute(self, sql):
        with closing(sqlite3.connect(self.path, timeout=30)) as db, db:
            db.executescript(sql)

    def mark(self, code="DEMO"):
        with closing(sqlite3.connect(self.path, timeout=30)) as db, db:  # read-write: a hot journal is rolled back
            row = db.execute("SELECT InAggiornamento FROM t_Scuole WHERE codiceScuola = ?", (code,)).fetchone()
        return None if row is None else str(row[0])

    def drop(self):
        pass


class PgCloud:
    engine = "postgres"

    def __init__(self, server, name):
        self.server, self.name = server, name

    @classmethod
    def create(cls, server, name):
        server.psql(server.admin_db, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
        server.psql(server.admin_db, "CREATE DATABASE %s" % name)
        cloud = cls(server, name)
        for script in ("cloud.postgres.sql", "demo_cloud.sql"):
            server.psql(name, file=os.path.join(SOURCE, "schema", script))
        return cloud

    def copy(self, name):
        self.server.psql(self.server.admin_db, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
        end = time.monotonic() + 15
        while True:  # the backend of a run that just ended may still be leaving the template
            try:
                self.server.psql(self.server.admin_db, "CREATE DATABASE %s TEMPLATE %s" % (name, self.name))
                break
            except RuntimeError as e:
                if "being accessed by other users" not in str(e) or time.monotonic() > end:
                    raise
                time.sleep(0.2)
        return PgCloud(self.server, name)

    def ini(self, port):
        return ["Nome=" + self.name, "Server=127.0.0.1", "Driver=" + self.server.driver,
                "Utente=" + self.server.user,
                "Opzioni=%sCommLog=0;Debug=0" % server_link.options(self.server.odbc, port)]

    def target(self):
        return self.server.port

    def dump(self):
        return cloud_dump.dump_pg(self.server, self.name)

    def execute(self, sql):
        self.server.psql(self.name, sql)

    def column_kinds(self):
        """{(table, column): number, date, time or text} from the server's catalogue."""
        listing = self.server.psql(self.name, "SELECT table_name || '|' || column_name || '|' || data_type "
                                              "FROM information_schema.columns WHERE table_schema = 'public'")
        return {(t.lower(), c.lower()): column_kind(k) for t, c, k in
                (line.split("|") for line in listing.splitlines() if line)}

    def mark(self, code="DEMO"):
        return self.server.psql(self.name, "SELECT InAggiornamento FROM t_Scuole WHERE codiceScuola = '%s'" % code).strip()

    def drop(self):
        try:
            self.server.psql(self.server.admin_db, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % self.name)
        except (RuntimeError, subprocess.TimeoutExpired):
            pass  # the server is gone: nothing left to clean


class TsqlServer:
    """The T-SQL server of a connection string; data_dir: a server of the case's own."""

    def __init__(self, odbc, data_dir=None):
        p = server_link.keys(odbc)
        self.odbc = odbc
        self.port = int(p["PORT"])
        self.user, self.password = p["UID"], p["PWD"]
        self.driver = p.get("DRIVER", "FreeTDS")
        self.data_dir = data_dir

    def restart(self):
        """Stopped and started again on its port (the forwarder in front of it stays)."""
        subprocess.run([os.path.join(SOURCE, "scripts", "tsql-test-server"), "restart", self.data_dir], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)


class TsqlCloud:
    engine = "tsql"
    SCHEMA = os.path.join(SOURCE, "schema", "cloud.sqlserver.sql")

    def __init__(self, server, name):
        self.server, self.name = server, name

    @classmethod
    def create(cls, server, name):
        tsql_server.create_database(server.odbc, name, [read(cls.SCHEMA), read(
            os.path.join(SOURCE, "schema", "demo_cloud.sql"))])
        return cls(server, name)

    def copy(self, name):
        # No template databases here: the schema made anew, the rows copied with their ids.
        tsql_server.copy_database(self.server.odbc, self.name, name, read(self.SCHEMA))
        return TsqlCloud(self.server, name)

    def ini(self, port):
        return ["Nome=" + self.name, "Server=127.0.0.1", "Driver=" + self.server.driver,
                "Utente=" + self.server.user, "Opzioni=" + server_link.options(self.server.odbc, port)]

    def target(self):
        return self.server.port

    def dump(self):
        return cloud_dump.dump_tsql(self.server.odbc, self.name)

    def execute(self, sql):
        tsql_server.run_script(self.server.odbc, self.name, sql)

    def column_kinds(self):
        """{(table, column): number, date, time or text} from the server's catalogue."""
        rows = tsql_server.execute(self.server.odbc, self.name, "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE "
                                   "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 'dbo'")
        return {(t.lower(), c.lower()): column_kind(k) for t, c, k in rows}

    def mark(self, code="DEMO"):
        rows = tsql_server.execute(self.server.odbc, self.name,
                                   "SELECT InAggiornamento FROM t_Scuole WHERE codiceScuola = ?", code)
        return None if not rows else str(rows[0][0])

    def drop(self):
        try:
            tsql_server.drop_database(self.server.odbc, self.name)
        except Exception:  # noqa: BLE001 - the server is gone: nothing left to clean
            pass


def _number(text):
    """A number in its one form (cloud_dump.float_text); the text as it is if not a number."""
    try:
        return cloud_dump.float_text(float(text))
    except ValueError:
        return text


def _date(text):
    m = re.fullmatch(r"(\d{4})-?(\d\d)-?(\d\d)", text)
    return "%s-%s-%s" % m.groups() if m else text


def _time(text):
    m = re.fullmatch(r"(\d\d)[:.](\d\d)(?:[:.](\d\d))?", text)
    return "%s:%s:%s" % (m.group(1), m.group(2), m.group(3) or "00") if m else text


# The ways of writing one value that differ between the engines and mean the same, by the kind
# of the server's column: numbers (SQLite keeps 52.0 where a server says 52, a blank before a
# number as sent), dates as sent (YYYYMMDD) or as YYYY-MM-DD, times as HH.NN or HH:MM:SS. Texts
# and NULL are compared as they are.
VALUE_FORMS = {"number": _number, "date": _date, "time": _time}


def comparable(tables, kinds):
    """normalised() of a dump with each value in its one form (VALUE_FORMS, by kinds[(table,
    column)]) and the columns of every table in name order."""
    out = {}
    for name, t in tables.items():
        order = sorted(range(len(t.columns)), key=lambda i: t.columns[i])
        forms = [VALUE_FORMS.get(kinds.get((name, t.columns[i]))) for i in order]
        rows = [tuple(v if v is None or f is None else f(v.strip()) for v, f in zip((r[i] for i in order), forms))
                for r in t.rows]
        out[name] = cloud_dump.Table(name, [t.columns[i] for i in order], rows)
    return cloud_dump.normalised(out)


SUMMARY_HEAD = re.compile(r"Riepilogo ciclo (\d+) \(scuola ([^)]*)\)")
SUMMARY_ROW = re.compile(r"^\s+(\w+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*$")
SUMMARY_COLUMNS = ("invariate", "aggiunte", "tolte", "aggiornate", "rifiutate", "ridotti")


def cycle_summaries(text):
    """{"ciclo N (scuola X)": {table: (invariate, aggiunte, tolte, aggiornate, rifiutate, ridotti)}}
    of a run's output."""
    out, current = {}, None
    for line in text.splitlines():
        head = SUMMARY_HEAD.search(line)
        if head:
            current = out.setdefault("ciclo %s (scuola %s)" % head.groups(), {})
            continue
        row = SUMMARY_ROW.match(line)
        if row and current is not None:
            current[row.group(1)] = tuple(int(n) for n in row.groups()[1:])
    return out


def summary_differences(expected, found):
    """Lines naming each count of the cycle summaries that differs (expected | found)."""
    lines = []
    for cycle in sorted(set(expected) | set(found)):
        a, b = expected.get(cycle), found.get(cycle)
        if a is None or b is None:
            lines.append("%s: %s" % (cycle, "missing" if b is None else "unexpected"))
            continue
        for table in sorted(set(a) | set(b)):
            ca, cb = a.get(table, (0,) * 4), b.get(table, (0,) * 4)
            lines += ["%s %s %s: %d | %d" % (cycle, table, SUMMARY_COLUMNS[i], ca[i], cb[i])
                      for i in range(4) if ca[i] != cb[i]]
    return lines


def column_kind(data_type):
    data_type = data_type.lower()
    if data_type in ("int", "integer", "smallint", "bigint", "float", "real", "double precision"):
        return "number"
    if data_type == "date":
        return "date"
    if data_type in ("time", "time without time zone"):
        return "time"
    return "text"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_if_there(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return None


def short(text, width=300):
    if text is None:
        return "(no file)"
    text = " ".join(text.split())
    return repr(text if len(text) <= width else text[:width] + "...")


class FaultTests(unittest.TestCase):
    """The cases; each test_<case>_<engine> is one ctest test."""

    # -- set-up and tear-down -------------------------------------------------------------------
    def setUp(self):
        self.procs = Processes()
        self.clouds = []
        self.private_dir = self.private_script = None  # a server of the case's own, stopped at the end
        self.work = tempfile.mkdtemp(prefix="tw-fault.")
        os.chmod(self.work, 0o755)
        self.settings = dict(SETTINGS)
        arm_deadline(int(os.environ.get("TW_FAULT_DEADLINE", "280")))

    def tearDown(self):
        signal.alarm(0)
        self.procs.kill_all()
        for cloud in self.clouds:
            cloud.drop()
        if self.private_dir is not None:
            subprocess.run([self.private_script, "stop", self.private_dir],
                           timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if os.environ.get("TW_FAULT_KEEP"):
            print("work folder kept: " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def server(self, engine, own=False):
        """The engine's server: the suite's (TW_PG_ODBC, TW_TSQL_ODBC) or one of the case's own."""
        script, variable, kind = {"postgres": ("pg-test-server", "TW_PG_ODBC", PgServer),
                                  "tsql": ("tsql-test-server", "TW_TSQL_ODBC", TsqlServer)}[engine]
        if own:
            # With the suite's certificates: the tests' tools trust that authority alone.
            if not os.environ.get("TW_TLS_DIR"):
                raise RuntimeError("TW_TLS_DIR is not set: run the tests with scripts/test, which makes the "
                                   "servers' certificates (scripts/test-tls)")
            self.private_dir = os.path.join(self.work, engine)
            self.private_script = os.path.join(SOURCE, "scripts", script)
            odbc = subprocess.run([self.private_script, "start", self.private_dir],
                                  capture_output=True, text=True, timeout=120)
            if odbc.returncode != 0:
                raise RuntimeError("could not start a %s server: %s" % (engine, odbc.stderr))
            return kind(odbc.stdout.strip(), self.private_dir)
        odbc = os.environ.get(variable)
        if not odbc:
            raise RuntimeError("%s is not set: run the tests with scripts/test, which starts the servers" % variable)
        return kind(odbc)

    # -- the school and its cloud -------------------------------------------------------------
    def make_folder(self, name, school_from=None):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        shutil.copy2(PROGRAM, os.path.join(folder, "tarveloweb"))
        if school_from:
            shutil.copyfile(os.path.join(school_from, "school.db"), os.path.join(folder, "school.db"))
        return folder

    def make_school(self, folder, size=SCHOOL, club=False):
        """The demo school as scripts/demo makes it, with one identity (no ski club) unless `club`."""
        courses, agencies, days = size
        script = (read(os.path.join(SOURCE, "schema", "local.sql"))
                  + "CREATE TEMP TABLE demo_size (courses, agencies, season_days);\n"
                  + "INSERT INTO demo_size VALUES (%d, %d, %d);\n" % (courses, agencies, days)
                  + read(os.path.join(SOURCE, "schema", "demo.sql"))
                  + ("" if club else "UPDATE Master4 SET codiceScuolaAlt = NULL;\n"))
        subprocess.run(["sqlite3", "-bail", os.path.join(folder, "school.db")], input=script, text=True,
                       check=True, timeout=60)

    def local(self, folder, sql):
        with closing(sqlite3.connect(os.path.join(folder, "school.db"), timeout=30)) as db, db:
            db.executescript(sql)

    def write_ini(self, folder, cloud, port=None):
        lines = ["[DataBase]", "Nome=school.db", "AttesaBlocco=%s" % self.settings["AttesaBlocco"], "",
                 "[TarveloWeb]"] + cloud.ini(port)
        lines += ["%s=%s" % (k, self.settings[k]) for k in ("TimeoutComando", "TempoRiprova", "AttesaScuola")]
        with open(os.path.join(folder, "TVDataServer.ini"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def env(self, cloud):
        env = dict(os.environ)
        env["TARVELOWEB_UI"] = "console"
        env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        if cloud.engine != "embedded":
            env["TARVELOWEB_PASSWORD"] = cloud.server.password
        return env

    def new_cloud(self, engine, name, server=None):
        if engine == "embedded":
            cloud = EmbeddedCloud.create(os.path.join(self.work, name + ".sqlite"))
        else:
            kind = {"postgres": PgCloud, "tsql": TsqlCloud}[engine]
            cloud = kind.create(server, "twf_%s_%d" % (name, os.getpid()))
        self.clouds.append(cloud)
        return cloud

    def copy_cloud(self, cloud, name):
        copy = cloud.copy(name if cloud.engine == "embedded" else "twf_%s_%d" % (name, os.getpid()))
        self.clouds.append(copy)
        return copy

    def start_run(self, folder, cloud, delay_ms=0, name="run"):
        """Starts the program on `cloud` (a server: through a forwarder of its own)."""
        forwarder = None
        if cloud.engine != "embedded":
            forwarder = Forwarder(self.procs, os.path.join(self.work, "fwd-%s-%d" % (name, len(self.procs.started))),
                                  cloud.target(), delay_ms)
            self.write_ini(folder, cloud, forwarder.port)
        else:
            self.write_ini(folder, cloud)
        return Run(self.procs, folder, self.env(cloud)), forwarder

    def publish(self, folder, cloud, what):
        """A clean run that must succeed; returns its round trips (0 on the embedded file)."""
        return self.clean_run(folder, cloud, what)[1]

    def clean_run(self, folder, cloud, what):
        """A clean run that must succeed; returns the run and its round trips."""
        run, forwarder = self.start_run(folder, cloud, name=what)
        status = run.wait()
        trips = forwarder.stop()["round_trips"] if forwarder else 0
        if status != 0:
            raise AssertionError("the clean run (%s) ended with %s: %s %s" %
                                 (what, describe_status(status), short(run.stdout()), short(run.stderr())))
        return run, trips

    def prepare(self, engine, own_server=False, reference_runs=1, reference_sql=""):
        """Steps 1 to 3 of the module's flow; leaves the case's folder, cloud, before and reference."""
        server = self.server(engine, own_server) if engine != "embedded" else None
        self.engine = engine
        self.folder = self.make_folder("school")
        self.make_school(self.folder)
        self.cloud = self.new_cloud(engine, "cloud", server)
        self.trips = self.publish(self.folder, self.cloud, "previous publication")
        self.local(self.folder, CHANGES)
        self.before = self.cloud.dump()
        self.before_normalised = cloud_dump.normalised(self.before)
        ref_folder = self.make_folder("reference", school_from=self.folder)
        if reference_sql:
            self.local(ref_folder, reference_sql)
        ref_cloud = self.copy_cloud(self.cloud, "reference")
        for i in range(reference_runs):
            self.publish(ref_folder, ref_cloud, "reference %d" % (i + 1))
        self.reference = cloud_dump.normalised(ref_cloud.dump())
        for name in ("SiteUpdate.txt", "SiteUpdateErr.txt"):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                os.unlink(path)
        self.assertNotEqual(self.reference, self.before_normalised,
                            "harness: the changed local data must change the cloud")

    def mid_run(self):
        return max(1, int(self.trips * MID_RUN))

    # -- what a run left ----------------------------------------------------------------------
    def outcome(self, run, status, **more):
        """Collects what the run did and prints it as one OUTCOME line."""
        seen = {
            "status": describe_status(status),
            "SiteUpdate.txt": short(read_if_there(os.path.join(self.folder, "SiteUpdate.txt"))),
            "SiteUpdateErr.txt": short(read_if_there(os.path.join(self.folder, "SiteUpdateErr.txt"))),
            "stderr": short(run.stderr() or None) if run.stderr() else "(nothing)",
            "mark": self.cloud.mark(),
        }
        seen.update(more)
        seen["clean run round trips"] = self.trips
        print("OUTCOME %s: %s" % (self.id().split(".")[-1], "; ".join("%s %s" % kv for kv in seen.items())))
        sys.stdout.flush()
        return seen

    def site_update(self):
        return read_if_there(os.path.join(self.folder, "SiteUpdate.txt"))

    def site_update_err(self):
        return read_if_there(os.path.join(self.folder, "SiteUpdateErr.txt")) or ""

    def cloud_as_before(self, leave_out=()):
        """Differences between the cloud now and before the run, every column (lines; empty: equal)."""
        return cloud_dump.differences(cloud_dump.exact(self.before, leave_out),
                                      cloud_dump.exact(self.cloud.dump(), leave_out), limit=4)

    def cloud_as_reference(self, expected=None):
        return cloud_dump.differences(expected or self.reference, cloud_dump.normalised(self.cloud.dump()))

    def summary(self, diff):
        return "equal" if not diff else "differs (%s)" % "; ".join(l for l in diff if not l.startswith("  "))

    def assert_no_difference(self, diff, what):
        if diff:
            self.fail("%s:\n%s" % (what, "\n".join(diff[:80])))

    def assert_stopped(self, run, status, allowed, leave_out=()):
        """A run that must stop: exit status in `allowed`, said, no "done", cloud as before."""
        diff = self.cloud_as_before(leave_out)
        seen = self.outcome(run, status, cloud=self.summary(diff))
        self.assertIn(status, allowed, "exit status: %s" % seen["status"])
        self.assertTrue(run.stderr().strip() or self.site_update_err().strip(),
                        "the stop is said neither on stderr nor in SiteUpdateErr.txt")
        self.assertIsNone(self.site_update(), "SiteUpdate.txt written by a run that did not publish")
        self.assert_no_difference(diff, "the cloud is not as it was before the run")
        return seen

    def assert_published(self, run, status, expected_status=0, expected=None, **more):
        """A run that must publish: exit status, "done", cloud equal to the reference."""
        diff = self.cloud_as_reference(expected)
        seen = self.outcome(run, status, cloud=self.summary(diff), **more)
        self.assertEqual(status, expected_status, "exit status: %s" % seen["status"])
        self.assert_no_difference(diff, "the cloud differs from a clean run's")
        self.assertEqual((self.site_update() or "").strip(), "done", "SiteUpdate.txt")
        self.assertEqual(self.cloud.mark(), "0", "the school's update mark after the run")
        return seen

    # -- the cases ------------------------------------------------------------------------------
    def link_cut(self, engine):
        self.settings["TempoRiprova"] = 10  # the link never comes back: give up sooner
        self.prepare(engine)
        run, forwarder = self.start_run(self.folder, self.cloud, DELAY_MS)
        forwarder.command("at", self.mid_run(), "cut")
        status = run.wait()
        fired = any(e["event"] == "trigger" for e in forwarder.stop()["events"])
        self.assertTrue(fired, "harness: the run ended before the cut")
        # The link is gone: the mark may stay set; it is recorded, not required.
        self.assert_stopped(run, status, (3, 5), leave_out=("t_scuole.inaggiornamento",))

    def short_break(self, engine):
        self.prepare(engine)
        run, forwarder = self.start_run(self.folder, self.cloud, DELAY_MS)
        forwarder.command("at", self.mid_run(), "reset")
        status = run.wait()
        stats = forwarder.stop()
        broken = [e for e in stats["events"] if e["event"] == "close" and e["by"] == "reset"]
        self.assertTrue(broken, "harness: the break came after the run")
        self.assert_published(run, status)

    def server_restart(self, engine):
        self.prepare(engine, own_server=True)
        run, forwarder = self.start_run(self.folder, self.cloud, DELAY_MS)
        self.assertTrue(forwarder.wait_round_trips(self.mid_run(), run), "harness: the run ended before the restart")
        self.cloud.server.restart()
        status = run.wait()
        forwarder.stop()
        self.assert_published(run, status)

    def silent_link(self, engine):
        # The budget outlasts the silence by far, whatever the pauses between the attempts.
        self.settings["TempoRiprova"] = 60
        self.prepare(engine)
        run, forwarder = self.start_run(self.folder, self.cloud, DELAY_MS)
        forwarder.command("at", self.mid_run(), "hold", HOLD_SECONDS)
        status = run.wait()
        events = forwarder.stop()["events"]
        held = [e["t"] for e in events if e["event"] == "trigger"]
        self.assertTrue(held, "harness: the run ended before the link fell silent")
        start, end = held[0], held[0] + HOLD_SECONDS
        # Timed out: during the silence the program gave up the silent connection or opened another.
        gave_up = [e for e in events if start < e["t"] < end and
                   (e["event"] == "open" or (e["event"] == "close" and e["by"] == "client"))]
        self.assert_published(run, status, gave_up_silent_connection=bool(gave_up))
        self.assertTrue(gave_up, "the program waited out the silent link: no time-out, no new connection")

    def school_id(self):
        with closing(sqlite3.connect(self.cloud.path, timeout=30)) as db:
            return db.execute("SELECT Id FROM t_Scuole WHERE codiceScuola = 'DEMO'").fetchone()[0]

    def stop_signal(self, engine, sig):
        self.prepare(engine)
        run = forwarder = None
        if engine != "embedded":
            run, forwarder = self.start_run(self.folder, self.cloud, DELAY_MS)
        if forwarder:
            self.assertTrue(forwarder.wait_round_trips(self.mid_run(), run), "harness: the run ended before the signal")
            os.kill(run.proc.pid, sig)
        else:
            # The embedded run is over in a fraction of a second, too quick to catch in its
            # cycle from here (the cycle's own rollback is tested in the program's tests): it is
            # held at its start by the school's lock, as another run would hold it, and signalled
            # while it says that it waits.
            with open(self.cloud.path, "r+b") as held:
                fcntl.fcntl(held, fcntl.F_OFD_SETLK,
                            struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, (1 << 40) + self.school_id(), 1, 0))
                run, forwarder = self.start_run(self.folder, self.cloud, DELAY_MS)
                self.assertTrue(run.wait_for_output(re.compile(r"attesa"), RUN_LIMIT),
                                "harness: the run did not wait for the school's lock")
                self.assertTrue(run.running(), "harness: the run ended before the signal")
                os.kill(run.proc.pid, sig)
                status = run.wait()
        if engine != "embedded":
            status = run.wait()
            forwarder.stop()
        self.assert_stopped(run, status, (5,))
        self.assertEqual(self.cloud.mark(), "0", "the school's update mark after the stop")
        self.assertRegex(self.site_update_err(), STOP_NAMED, "SiteUpdateErr.txt does not name the stop")

    def same_school_twice(self, engine):
        self.settings["AttesaScuola"] = 60  # the second run outwaits the whole first one
        self.prepare(engine, reference_runs=2)
        first, first_fwd = self.start_run(self.folder, self.cloud, DELAY_MS, name="first")
        if first_fwd:
            self.assertTrue(first_fwd.wait_round_trips(self.mid_run(), first), "harness: the first run ended early")
        else:
            self.assertTrue(first.wait_for_output(re.compile(r"Corso :"), RUN_LIMIT),
                            "harness: the first run ended before its first course")
        # The first run is held still while the second starts, so that they overlap for sure.
        os.kill(first.proc.pid, signal.SIGSTOP)
        self.assertTrue(first.running(), "harness: the first run ended before the second started")
        second, second_fwd = self.start_run(self.folder, self.cloud, DELAY_MS, name="second")
        second.wait_for_output(WAITS_SAID, 5)  # time for the second run to reach its wait
        os.kill(first.proc.pid, signal.SIGCONT)
        first_status, second_status = first.wait(), second.wait()
        said = bool(WAITS_SAID.search(second.stdout() + "\n" + second.stderr()))
        for f in (first_fwd, second_fwd):
            if f:
                f.stop()
        diff = self.cloud_as_reference()
        self.outcome(second, second_status, first=describe_status(first_status),
                     second_said_wait=said, second_stdout=short(second.stdout(), 200),
                     cloud=self.summary(diff))
        self.assertEqual((first_status, second_status), (0, 0), "exit statuses of the first and the second run")
        self.assertTrue(said, "the second run did not say that it waits")
        self.assert_no_difference(diff, "the cloud differs from two runs one after the other")
        self.assertEqual(self.cloud.mark(), "0", "the school's update mark after both runs")

    def local_write_lock(self, engine):
        self.prepare(engine)
        # The clean run left the first-day marks right, and the run writes only marks that
        # change: cleared marks make it write, into a database another program holds.
        self.local(self.folder, "UPDATE t_RigheCorso SET PrimoGiornoWeb = 0;")
        ready = os.path.join(self.work, "locked")
        holder = self.procs.start([sys.executable, "-c", (
            "import sqlite3, sys, time\n"
            "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
            "db.execute('BEGIN IMMEDIATE')\n"
            "open(sys.argv[2], 'w').close()\n"
            "time.sleep(float(sys.argv[3]))\n"), os.path.join(self.folder, "school.db"), ready, str(RUN_LIMIT + 30)])
        end = time.monotonic() + 20
        while not os.path.exists(ready):
            self.assertIsNone(holder.poll(), "harness: the lock holder ended")
            self.assertLess(time.monotonic(), end, "harness: the local database was not locked")
            time.sleep(0.01)
        run, forwarder = self.start_run(self.folder, self.cloud)
        status = run.wait()
        if forwarder:
            forwarder.stop()
        self.assertIsNone(holder.poll(), "harness: the lock holder ended during the run")
        self.assert_stopped(run, status, (5,))

    def text_too_long(self, engine):
        # The reference publishes the name as the cloud must keep it: cut to the column's width
        # in characters on PostgreSQL, in UTF-16 units on the T-SQL server (the emoji at
        # character 255 would be split there: 254 characters stay); whole on the embedded file,
        # whose columns have no width.
        kept = kept_text(engine, LONG_NAME, CLOUD_WIDTH)
        if engine == "tsql":
            self.assertEqual(len(kept), CLOUD_WIDTH - 1, "harness: the cut must fall inside the emoji")
        self.prepare(engine, reference_sql="UPDATE t_Agenzie SET Descrizione = '%s' WHERE IDAgenzia = %d;" % (
            kept.replace("'", "''"), LONG_AGENCY))
        self.local(self.folder, "UPDATE t_Agenzie SET Descrizione = '%s' WHERE IDAgenzia = %d;" % (
            LONG_NAME.replace("'", "''"), LONG_AGENCY))
        run, forwarder = self.start_run(self.folder, self.cloud)
        status = run.wait()
        if forwarder:
            forwarder.stop()
        if engine != "embedded":
            self.assert_published(run, status, expected_status=1)
            self.assertRegex(self.site_update_err(), re.compile("t_Agenzie", re.I),
                             "SiteUpdateErr.txt does not name the table whose text was cut")
        else:
            self.assert_published(run, status)

    def refused_row(self, engine):
        self.prepare(engine)
        # A course day of the previous publication, from the middle of the longest course.
        days = self.before["t_righecorso"]
        i_course, i_date = days.column("idcorso"), days.column("data")
        per_course = {}
        for r in days.rows:
            per_course.setdefault(r[i_course], []).append(r[i_date])
        course, dates = max(per_course.items(), key=lambda kv: len(kv[1]))
        dates.sort()
        date = dates[len(dates) // 2]
        self.assertEqual(dates.count(date), 1, "harness: the refused day must be one row")
        # The day is taken out of the previous publication first: a run writes only what the
        # cloud lacks, so the refused row must be one it has to write.
        self.cloud.execute("DELETE FROM t_RigheCorso WHERE IDCorso = %s AND Data = '%s'" % (course, date))
        if engine != "embedded":
            self.cloud.execute("ALTER TABLE t_RigheCorso ADD CONSTRAINT fault_refused_row "
                               "CHECK (NOT (IDCorso = %s AND Data = '%s'))" % (course, date))
        else:
            self.cloud.execute("CREATE TRIGGER fault_refused_row BEFORE INSERT ON t_RigheCorso "
                               "WHEN NEW.IDCorso = %s AND NEW.Data = '%s' "
                               "BEGIN SELECT RAISE(ABORT, 'refused by the fault test'); END;" % (course, date))
        # Expected: the reference without that one row.
        courses = self.before["t_corsi"]
        key = {r[courses.column("id")]: "course %s/%s" % (r[courses.column("idscuola")], r[courses.column("idcorso")])
               for r in courses.rows}[course]
        expected = dict(self.reference)
        rows = list(expected["t_righecorso"])
        refused = [r for r in rows if r[0] == key and r[1] == date]
        self.assertEqual(len(refused), 1, "harness: the refused day is not in the reference")
        rows.remove(refused[0])
        expected["t_righecorso"] = rows
        run, forwarder = self.start_run(self.folder, self.cloud)
        status = run.wait()
        if forwarder:
            forwarder.stop()
        self.assert_published(run, status, expected_status=1, expected=expected)
        self.assertRegex(self.site_update_err(), re.compile("t_RigheCorso", re.I),
                         "SiteUpdateErr.txt does not name the table of the refused row")

    def two_schools(self, engine):
        server = self.server(engine) if engine != "embedded" else None
        self.engine = engine
        self.folder = self.make_folder("school")
        self.make_school(self.folder)
        other = self.make_folder("other")
        self.make_school(other)
        self.local(other, OTHER_SCHOOL_SQL)
        self.cloud = self.new_cloud(engine, "cloud", server)
        self.trips = self.publish(self.folder, self.cloud, "previous publication")
        self.publish(other, self.cloud, "previous publication, other school")
        for folder in (self.folder, other):
            self.local(folder, CHANGES)
        ref_cloud = self.copy_cloud(self.cloud, "reference")
        for folder, what in ((self.folder, "reference"), (other, "reference, other school")):
            ref_folder = self.make_folder(what.replace(", ", "-").replace(" ", "-"), school_from=folder)
            self.publish(ref_folder, ref_cloud, what)
        self.reference = cloud_dump.normalised(ref_cloud.dump())
        for folder in (self.folder, other):
            for name in ("SiteUpdate.txt", "SiteUpdateErr.txt"):
                if os.path.exists(os.path.join(folder, name)):
                    os.unlink(os.path.join(folder, name))
        self.assertNotEqual(self.reference, cloud_dump.normalised(self.cloud.dump()),
                            "harness: the changed local data must change the cloud")
        first, first_fwd = self.start_run(self.folder, self.cloud, DELAY_MS, name="first")
        if first_fwd:
            # The first school is held still mid-cycle, its lock and its transaction open: the
            # other school must publish from start to end meanwhile.
            self.assertTrue(first_fwd.wait_round_trips(self.mid_run(), first), "harness: the first run ended early")
            os.kill(first.proc.pid, signal.SIGSTOP)
        # The embedded file: both at once (a SQLite file takes one writer at a time, so a cycle
        # may wait for the other's inside SQLite; a wait for the school's lock must not happen).
        second, second_fwd = self.start_run(other, self.cloud, DELAY_MS, name="second")
        second_status = second.wait()
        first_held = first.running()
        if first_fwd:
            os.kill(first.proc.pid, signal.SIGCONT)
        first_status = first.wait()
        for f in (first_fwd, second_fwd):
            if f:
                f.stop()
        said = [n for n, r in (("first", first), ("second", second))
                if WAITS_SAID.search(r.stdout() + "\n" + r.stderr())]
        diff = self.cloud_as_reference()
        self.outcome(first, first_status, second=describe_status(second_status), said_wait=said or "neither",
                     second_ended_while_first_held=first_held if first_fwd else "n/a (embedded: both at once)",
                     other_mark=self.cloud.mark(OTHER_SCHOOL), cloud=self.summary(diff))
        self.assertEqual((first_status, second_status), (0, 0), "exit statuses of the two schools' runs")
        self.assertEqual(said, [], "a run said that it waits for another publication")
        if first_fwd:
            self.assertTrue(first_held, "the second school waited for the first one to end")
        self.assert_no_difference(diff, "the cloud differs from the two schools' clean runs")
        for folder in (self.folder, other):
            self.assertEqual((read_if_there(os.path.join(folder, "SiteUpdate.txt")) or "").strip(), "done",
                             "SiteUpdate.txt of %s" % os.path.basename(folder))
        self.assertEqual((self.cloud.mark(), self.cloud.mark(OTHER_SCHOOL)), ("0", "0"),
                         "the two schools' update marks after the runs")

    def emoji_at_width(self, engine):
        picture, name = kept_text(engine, EMOJI_PICTURE, CLOUD_WIDTH), kept_text(engine, EMOJI_NAME, CLOUD_WIDTH)
        if engine == "tsql":
            self.assertEqual((utf16_units(picture), utf16_units(name)), (CLOUD_WIDTH - 1, CLOUD_WIDTH),
                             "harness: one cut inside an emoji, one between two characters")

        def texts(p, n):
            return ("UPDATE t_Corsi SET PictureWeb1 = '%s' WHERE IdCorso = %d;"
                    "UPDATE Master SET RagioneSociale = '%s';" % ((EMOJI_PICTURE_FOLDER + p).replace("'", "''"),
                                                                   EMOJI_COURSE, n.replace("'", "''")))

        self.prepare(engine, reference_sql=texts(picture, name))
        for table, text in (("t_corsi", picture), ("t_scuole", name)):
            self.assertTrue(any(text in row for row in self.reference[table]),
                            "harness: the clean run did not publish the text into %s" % table)
        self.local(self.folder, texts(EMOJI_PICTURE, EMOJI_NAME))
        run, forwarder = self.start_run(self.folder, self.cloud)
        status = run.wait()
        if forwarder:
            forwarder.stop()
        if engine == "tsql":
            self.assert_published(run, status, expected_status=1)
            for table in ("t_corsi", "t_Scuole"):
                self.assertRegex(self.site_update_err(), re.compile(r"\b%s\b" % table, re.I),
                                 "SiteUpdateErr.txt does not name %s, whose text was cut" % table)
            # Each text told once, though each is compared with the cloud's before it is written.
            self.assertIn("Testi ridotti alla larghezza della colonna (2):", self.site_update_err())
        else:
            self.assert_published(run, status)

    def same_rows_as_embedded(self, engine):
        server = self.server(engine)
        self.engine = engine
        self.trips = 0
        # One local database, copied before any run: a run writes marks back into its own.
        self.folder = self.make_folder("school")
        self.make_school(self.folder, DEMO_SIZE, club=True)
        embedded_folder = self.make_folder("embedded", school_from=self.folder)
        self.cloud = self.new_cloud(engine, "cloud", server)
        embedded = self.new_cloud("embedded", "embedded")
        kinds = self.cloud.column_kinds()
        # A first publication, then a republication over it (rows removed and written again);
        # the rows after each and the cycle summaries' counts must be the embedded file's.
        for what in ("publication", "republication"):
            said = {}
            for name, folder, cloud in (("embedded", embedded_folder, embedded), (engine, self.folder, self.cloud)):
                run = self.clean_run(folder, cloud, "%s %s" % (name, what))[0]
                said[name] = cycle_summaries(run.stdout())
            expected, found = embedded.dump(), self.cloud.dump()
            self.assertEqual({n: sorted(t.columns) for n, t in expected.items()},
                             {n: sorted(t.columns) for n, t in found.items()}, "tables and columns differ")
            expected, found = comparable(expected, kinds), comparable(found, kinds)
            diff = cloud_dump.differences(expected, found)
            counts = summary_differences(said["embedded"], said[engine])
            self.outcome(run, 0, step=what, rows=sum(len(r) for r in found.values()), cloud=self.summary(diff),
                         cycle_counts="equal" if not counts else "differ (%s)" % "; ".join(counts[:6]))
            self.assertGreater(len(found.get("t_righecorso", [])), 0, "harness: no course day published")
            self.assertEqual(len(said["embedded"]), 2, "harness: a cycle summary per identity on the embedded file")
            if what == "republication":
                self.assertGreater(sum(c[0] for s in said["embedded"].values() for c in s.values()), 0,
                                   "harness: the republication removed nothing from the embedded file")
            self.assert_no_difference(diff, "after the %s, the rows differ from the embedded file's" % what)
            self.assert_no_difference(counts, "after the %s, the cycle summaries (embedded | %s) differ" % (
                what, engine))
        # The comparison still sees a real difference: a wrong price, a missing row, a cut text.
        prices = self.cloud_changed(self.cloud.dump(), kinds, "t_listinoprivate", "prezzo", lambda v: str(float(v) + 1))
        texts = self.cloud_changed(self.cloud.dump(), kinds, "t_corsi", "titoloweblang1", lambda v: v[:-1])
        missing = {n: list(r) for n, r in found.items()}
        missing["t_righecorso"] = missing["t_righecorso"][1:]
        for what, changed in (("a wrong price", prices), ("a cut text", texts), ("a missing row", missing)):
            self.assertNotEqual(cloud_dump.differences(expected, changed), [], "harness: %s is not seen" % what)

    def cloud_changed(self, tables, kinds, table, column, change):
        """comparable() of a dump with one value of table.column changed."""
        t = tables[table]
        i = t.column(column)
        first = next(k for k, r in enumerate(t.rows) if r[i])
        t.rows[first] = tuple(change(v) if j == i else v for j, v in enumerate(t.rows[first]))
        return comparable(tables, kinds)


# One test per case and engine, as ctest registers them.
SERVERS = ("postgres", "tsql")
ALL = ("embedded",) + SERVERS
CASES = {
    "link_cut": SERVERS,
    "short_break": SERVERS,
    "server_restart": SERVERS,
    "silent_link": SERVERS,
    "sigterm": ALL,
    "sigint": ALL,
    "same_school_twice": ALL,
    "local_write_lock": ALL,
    "text_too_long": ALL,
    "refused_row": ALL,
    "two_schools": ALL,
    "emoji_at_width": ALL,
    "same_rows_as_embedded": SERVERS,
}


def _add_cases():
    for case, engines in CASES.items():
        for engine in engines:
            if case == "sigterm":
                body = (lambda e: lambda self: self.stop_signal(e, signal.SIGTERM))(engine)
            elif case == "sigint":
                body = (lambda e: lambda self: self.stop_signal(e, signal.SIGINT))(engine)
            else:
                body = (lambda c, e: lambda self: getattr(self, c)(e))(case, engine)
            setattr(FaultTests, "test_%s_%s" % (case, engine), body)


_add_cases()


def main(argv):
    global PROGRAM
    if "--program" in argv:
        i = argv.index("--program")
        PROGRAM = os.path.abspath(argv[i + 1])
        del argv[i:i + 2]
    if "--list" in argv:
        for name in sorted(n for n in dir(FaultTests) if n.startswith("test_")):
            print(name[5:])
        return 0
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        print("usage: fault_test.py --program PATH [unittest arguments]", file=sys.stderr)
        return 2
    unittest.main(argv=[argv[0]] + argv[1:], verbosity=2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
