#!/usr/bin/env python3
"""End-to-end tests of the Windows program (scripts/build-windows: build-windows/tarveloweb.exe)
under Wine, against the Linux program built from the same sources.

Under Wine the program's ODBC calls reach the host's unixODBC: the local school is a SQLite
file reached through the SQLite3 driver (`[DataBase] Nome=Driver=SQLite3;Database=<host
path>`), the cloud the throwaway PostgreSQL of scripts/test (TW_PG_ODBC) through psqlODBC or its
T-SQL server (TW_TSQL_ODBC) through FreeTDS, each case in databases of its own: no driver is
registered in the prefix, the host's unixODBC finds them by name. The Linux program publishes the
same school from the SQLite file for comparison.

Wine runs in a throwaway prefix in a temporary folder, on a virtual display (Xvfb) of its own,
both shared by the cases (Wine's first start takes 10 to 30 s): ctest makes them with --setup
and takes them away with --cleanup (ctest fixture "wine"); the cases run one at a time (they
share the prefix's registry and the display).

  wine_test.py --setup STATE            make the display and the prefix; STATE records them (a
                                        failed boot is told, Wine's messages kept, and tried once
                                        more in a new prefix: prefix_test.py)
  wine_test.py --cleanup STATE          end the prefix's wineserver and the display, remove them
  wine_test.py --state STATE --exe EXE --linux PROGRAM [unittest arguments]
  wine_test.py --list                   the cases, one per line

Every process of a case is bounded in time, dies with this script (PR_SET_PDEATHSIG) and is
killed by its pid when the case ends; `wineserver -k` ends the prefix's own processes (its
server ends by itself seconds after the last of them); the display lives at most an hour and is
ended by its pid at the clean-up. A line "OUTCOME ..." says what a case measured.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from contextlib import closing

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "faults"))
import cloud_dump  # noqa: E402
import fault_test  # noqa: E402  (the PostgreSQL and T-SQL clouds of a case, process handling)
import server_link  # noqa: E402
import tsql_server  # noqa: E402

EXE = None    # --exe
LINUX = None  # --linux
STATE = None  # --state

# The demo school as scripts/demo makes it by default (courses, agencies, season days), with
# its second identity; the smaller one for the cases that only need a school to be there.
DEMO = (12, 4, 120)
SMALL = (4, 3, 21)
# Seconds a run may take under Wine before the case gives up on it (and kills it).
RUN_LIMIT = 180
# Seconds Wine may take to make a new prefix (at each of the two attempts); seconds the cases'
# display lives at most.
BOOT_LIMIT = 150
DISPLAY_LIMIT = 3600
SETTINGS_KEY = r"HKCU\Software\VB and VBA Program Settings\Tarvelo\Configurazione"
# FREETDSCONF: the host's FreeTDS, which Wine's ODBC reaches through the host's unixODBC, reads
# the servers' certificate authority from it (psqlODBC's is in the connection string).
ENVIRONMENT_KEEP = ("PATH", "HOME", "TMPDIR", "USER", "LOGNAME", "FREETDSCONF")


def wine_env(prefix, display=None):
    """Wine's environment: the prefix, no debug output, no Mono or Gecko installers, no menu
    entries written into the user's desktop, UTF-8."""
    env = {k: os.environ[k] for k in ENVIRONMENT_KEEP if k in os.environ}
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
               LC_ALL="C.UTF-8")
    if display:
        env["DISPLAY"] = display
    return env


def run_bounded(cmd, env, limit, **kw):
    """(status, stdout, stderr) of a command given `limit` seconds; status None when it did
    not end in time (it is then killed by its pid). Its output goes through files, not pipes:
    Wine's own daemons (wineserver, services.exe), started by the first command of a prefix,
    keep the descriptors they inherited open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, env=env, preexec_fn=fault_test.die_with_parent, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL, **kw)
        try:
            status = proc.wait(limit)
        except subprocess.TimeoutExpired:
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait(10)
            status = None
        out.seek(0)
        err.seek(0)
        return status, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")


def bounded(cmd, env, limit, **kw):
    """A command that must end within `limit` seconds: (status, stdout, stderr)."""
    status, out, err = run_bounded(cmd, env, limit, **kw)
    if status is None:
        raise RuntimeError("%s did not end within %d s" % (" ".join(cmd[:3]), limit))
    return status, out, err


# Wine's messages while it makes a prefix: its errors, so that a failed boot says why ("-all"
# first: Debian's wrapper then keeps its hint about the 32-bit Wine, which is not used, away).
BOOT_DEBUG = "-all,err+all"


def said(out, err, width=2000):
    """What a command printed, in short, for a message that says why it failed."""
    text = "\n".join(part.strip()[-width:] for part in (out, err) if part.strip())
    return "Wine said: " + text if text else "nothing printed"


def make_prefix(prefix, display=None, limit=BOOT_LIMIT, tell=print):
    """Makes a new prefix with wineboot --init. A failed boot is told and tried once more from
    nothing (its server ended, the half-made prefix removed): on a fresh machine the first boot
    has failed once, exit 1 after 2 s, and the next one passed. Returns (seconds of the boot that
    passed, the failures before it); raises with each attempt's exit status and Wine's messages."""
    env = dict(wine_env(prefix, display), WINEDEBUG=BOOT_DEBUG)
    failures = []
    for attempt in ("first", "second"):
        started = time.monotonic()
        # No server kept up between the cases (wineserver -p): with one, Wine 8.0 made the cases
        # several times slower (the registry case 36 s instead of 5). Each case starts it anew.
        status, out, err = run_bounded(["wineboot", "--init"], env, limit)
        seconds = time.monotonic() - started
        if status == 0:
            return seconds, failures
        failure = "%s wineboot --init: %s after %.1f s, %s" % (
            attempt, "exit %d" % status if status is not None else "killed at its limit", seconds, said(out, err))
        failures.append(failure)
        run_bounded(["wineserver", "-k"], env, 60)
        if os.path.isdir(prefix) and not os.path.islink(prefix):
            shutil.rmtree(prefix, ignore_errors=True)
        elif os.path.lexists(prefix):
            os.unlink(prefix)
        if attempt == "first":
            tell("%s; trying once more in a new prefix" % failure)
    raise RuntimeError("Wine could not make its prefix %s:\n%s" % (prefix, "\n".join(failures)))


def read_state(state):
    """{"prefix": ..., "display": ":N", "xvfb": pid} as --setup recorded it."""
    with open(state) as f:
        return json.load(f)


def start_display(log):
    """A virtual display of the cases' own (Xvfb, bounded to DISPLAY_LIMIT s); (":N", pid)."""
    reader, writer = os.pipe()
    proc = subprocess.Popen(["timeout", str(DISPLAY_LIMIT), "Xvfb", "-displayfd", str(writer), "-screen", "0",
                             "800x600x24", "-nolisten", "tcp", "-ac"],
                            pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    os.close(writer)
    number = b""
    end = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < end:
        chunk = os.read(reader, 16)
        if not chunk:
            break
        number += chunk
    os.close(reader)
    if not number.strip().isdigit():
        os.kill(proc.pid, signal.SIGTERM)
        raise RuntimeError("Xvfb did not start")
    return ":" + number.strip().decode(), proc.pid


def setup(state):
    """Makes the virtual display and the throwaway prefix, records them in `state`; prints
    how long Wine took."""
    folder = tempfile.mkdtemp(prefix="tw-wine.")
    prefix = os.path.join(folder, "prefix")
    try:
        with open(os.path.join(folder, "xvfb.log"), "w") as log:
            display, xvfb = start_display(log)
    except (OSError, RuntimeError):
        shutil.rmtree(folder, ignore_errors=True)
        raise
    with open(state, "w") as f:
        json.dump({"prefix": prefix, "display": display, "xvfb": xvfb}, f)
    seconds, failures = make_prefix(prefix, display)
    print("OUTCOME wine prefix: made by wineboot in %.1f s%s (%s, display %s)" %
          (seconds, " at the second attempt" if failures else "", prefix, display))
    return 0


def cleanup(state):
    if not os.path.exists(state):
        return 0
    recorded = read_state(state)
    try:
        bounded(["wineserver", "-k"], wine_env(recorded["prefix"]), 60)
    except RuntimeError as e:
        print("wineserver -k: %s" % e)
    try:
        os.kill(recorded["xvfb"], signal.SIGTERM)
    except ProcessLookupError:
        pass
    shutil.rmtree(os.path.dirname(recorded["prefix"]), ignore_errors=True)
    os.unlink(state)
    return 0


def free_port():
    """A port of 127.0.0.1 on which nothing listens (taken, then given back)."""
    with closing(socket.socket()) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def normalise_output(text, folder, windows_folder):
    """The run's output with its folder named <folder> and its separators as Linux writes them."""
    text = text.replace("\r\n", "\n")
    if windows_folder:
        text = re.sub(re.escape(windows_folder) + r"((?:\\[^\\\s':]+)*)",
                      lambda m: "<folder>" + m.group(1).replace("\\", "/"), text, flags=re.I)
    return text.replace(folder, "<folder>")


def run_output(text, cloud_name):
    """A run's console output without what differs between two runs of the same school."""
    text = text.replace("\r\n", "\n").replace(cloud_name, "<cloud>")
    text = re.sub(r"\d\d:\d\d:\d\d", "<time>", text)
    return re.sub(r"\d+(\.\d+)? s, \d+ chiamate al server", "<duration>", text).splitlines()


def windows_path(path):
    """How Wine names a host path to the program: drive Z: is the host's root."""
    return "Z:" + path.replace("/", "\\")


def local_rows(path):
    """{table: sorted rows} of a local school database, every column."""
    return cloud_dump.exact(cloud_dump.dump_sqlite(path))


class Program:
    """One run of a program (the .exe under Wine, or the Linux one), its output read as it comes."""

    def __init__(self, procs, cmd, folder, env):
        self.out, self.err = [], []
        self.lock = threading.Lock()
        self.started = time.monotonic()
        self.seconds = None
        self.status = None
        self.proc = procs.start(cmd, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.out), daemon=True),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.err), daemon=True)]
        for r in self.readers:
            r.start()

    def _read(self, stream, into):
        for raw in iter(stream.readline, b""):
            with self.lock:
                into.append(raw.decode("utf-8", "replace"))

    def running(self):
        return self.proc.poll() is None

    def wait(self, limit=RUN_LIMIT):
        """The exit status; None when the run outlived `limit` (it is then killed)."""
        try:
            self.proc.wait(max(0.1, limit - (time.monotonic() - self.started)))
        except subprocess.TimeoutExpired:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)
            self._close()
            return None
        self.seconds = time.monotonic() - self.started
        self._close()
        return self.proc.returncode

    def _close(self):
        for r in self.readers:
            r.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()

    def stdout(self):
        with self.lock:
            return "".join(self.out)

    def stderr(self):
        with self.lock:
            return "".join(self.err)

    def wait_for_output(self, pattern, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if pattern.search(self.stdout() + self.stderr()):
                return True
            if not self.running():
                return False
            time.sleep(0.05)
        return False


class HeldLock:
    """A psql session that holds a lock (advisory lock, table lock) until released."""

    def __init__(self, procs, server, database, sql):
        self.proc = procs.start([server.psql_path, "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-h", server.host,
                                 "-p", str(server.port), "-U", server.user, "-d", database],
                                env=server.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        self.proc.stdin.write((sql + "\n\\echo held\n").encode())
        self.proc.stdin.flush()
        said = []
        while not said or said[-1] != "held":
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("psql could not take the lock: %s" % " ".join(said))
            said.append(line.decode().strip())

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.write(b"ROLLBACK;\n\\q\n")
            self.proc.stdin.close()
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)
        self.proc.stdout.close()


class HeldApplock:
    """A session of the T-SQL server that holds a school's lock as another run of the school
    does (sp_getapplock owned by the session) until released; the lock dies with the session."""

    def __init__(self, cloud, school_id):
        self.db = tsql_server.connect(cloud.server.odbc, cloud.name)
        cursor = self.db.cursor()
        # The program's name of the lock: the database's and the school's.
        cursor.execute("DECLARE @s nvarchar(255) = N'TarveloWEB ' + DB_NAME() + N' scuola %d'; "
                       "DECLARE @r int; EXEC @r = sp_getapplock @Resource = @s, "
                       "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r" % school_id)
        while cursor.description is None and cursor.nextset():
            pass
        answer = cursor.fetchone()[0]
        if answer < 0:
            self.db.close()
            raise RuntimeError("the T-SQL session could not take the school's lock: %s" % answer)

    def release(self):
        if self.db is not None:
            self.db.close()
            self.db = None


class MapWatcher:
    """The windows mapped on the display while it watches (xev on the root window)."""

    def __init__(self, procs, display, folder):
        self.file = os.path.join(folder, "maps.%d.xev" % time.monotonic_ns())
        env = dict(os.environ, DISPLAY=display)
        with open(self.file, "w") as out:
            self.proc = procs.start(["xev", "-root", "-event", "substructure"], env=env, stdout=out,
                                    stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        time.sleep(0.5)  # time for xev to select its events before anything is mapped

    def stop(self):
        """The MapNotify events seen."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            self.proc.wait(10)
        with open(self.file, errors="replace") as f:
            return [line for line in f if line.startswith("MapNotify")]


def find_window(display, pattern, limit, run):
    """The id of a visible window whose name matches `pattern`, within `limit` s while `run` runs."""
    env = dict(os.environ, DISPLAY=display)
    end = time.monotonic() + limit
    while time.monotonic() < end and run.running():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=env,
                               capture_output=True, text=True, timeout=30).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


class WineTests(unittest.TestCase):
    # -- set-up and tear-down -------------------------------------------------------------------
    def setUp(self):
        self.procs = fault_test.Processes()
        self.clouds = []
        self.locks = []
        recorded = read_state(STATE)
        self.prefix, self.display = recorded["prefix"], recorded["display"]
        self.work = tempfile.mkdtemp(prefix="tw-wine-case.")
        os.chmod(self.work, 0o755)
        odbc = os.environ.get("TW_PG_ODBC")
        if not odbc:
            raise RuntimeError("TW_PG_ODBC is not set: run the tests with scripts/test, which starts a PostgreSQL server")
        self.server = fault_test.PgServer(odbc)

    def tearDown(self):
        for lock in self.locks:
            lock.release()
        self.procs.kill_all()
        for cloud in self.clouds:
            cloud.drop()
        if os.environ.get("TW_WINE_KEEP"):
            print("work folder kept: " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # -- schools, clouds, programs --------------------------------------------------------------
    def school(self, name, size=SMALL, one_identity=False):
        """A folder with the demo school in school.db, as scripts/demo makes it."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        courses, agencies, days = size
        script = (fault_test.read(os.path.join(SOURCE, "schema", "local.sql"))
                  + "CREATE TEMP TABLE demo_size (courses, agencies, season_days);\n"
                  + "INSERT INTO demo_size VALUES (%d, %d, %d);\n" % (courses, agencies, days)
                  + fault_test.read(os.path.join(SOURCE, "schema", "demo.sql"))
                  + ("UPDATE Master4 SET codiceScuolaAlt = NULL;\n" if one_identity else ""))
        subprocess.run(["sqlite3", "-bail", os.path.join(folder, "school.db")], input=script, text=True, check=True,
                       timeout=60)
        return folder

    def copy_school(self, folder, name):
        copy = os.path.join(self.work, name)
        os.makedirs(copy)
        shutil.copyfile(os.path.join(folder, "school.db"), os.path.join(copy, "school.db"))
        return copy

    def cloud(self, name):
        cloud = fault_test.PgCloud.create(self.server, "tww_%s_%d" % (name, os.getpid()))
        self.clouds.append(cloud)
        return cloud

    def tsql_cloud(self, name):
        odbc = os.environ.get("TW_TSQL_ODBC")
        if not odbc:
            raise RuntimeError("TW_TSQL_ODBC is not set: run the tests with scripts/test, which starts a T-SQL server")
        cloud = fault_test.TsqlCloud.create(fault_test.TsqlServer(odbc), "tww_%s_%d" % (name, os.getpid()))
        self.clouds.append(cloud)
        return cloud

    def write_ini(self, folder, local, cloud_lines, extra=()):
        lines = ["[DataBase]", "Nome=" + local, "", "[TarveloWeb]"] + list(cloud_lines) + list(extra)
        with open(os.path.join(folder, "TVDataServer.ini"), "w", encoding="utf-8") as f:
            f.write("\r\n".join(lines) + "\r\n")

    def windows_ini(self, folder, cloud, extra=()):
        """The Windows program's settings: the local school through the SQLite3 ODBC driver."""
        local = "Driver=SQLite3;Database=" + os.path.join(folder, "school.db")
        self.write_ini(folder, local, cloud.ini(cloud.target()) if cloud else [], extra)

    def linux_ini(self, folder, cloud, extra=()):
        self.write_ini(folder, "school.db", cloud.ini(cloud.target()) if cloud else [], extra)

    def env(self, password=None):
        env = wine_env(self.prefix, self.display)
        env["TARVELOWEB_PASSWORD"] = password or self.server.password
        return env

    def run_windows(self, folder, *args, wait=True, as_the_suite=False, password=None):
        """The .exe in `folder`, its output to pipes; or, `as_the_suite` does, started by a
        Windows program with no console and no standard handles (wine start /wait)."""
        exe = os.path.join(folder, "tarveloweb.exe")
        if not os.path.exists(exe):
            shutil.copyfile(EXE, exe)
        cmd = ["wine", "start", "/wait", "/unix", exe, *args] if as_the_suite else ["wine", exe, *args]
        run = Program(self.procs, cmd, folder, self.env(password))
        if wait:
            run.status = run.wait()
        return run

    def run_linux(self, folder, *args, password=None):
        program = os.path.join(folder, "tarveloweb")
        if not os.path.exists(program):
            shutil.copy2(LINUX, program)
        env = {k: os.environ[k] for k in ENVIRONMENT_KEEP if k in os.environ}
        env.update(TARVELOWEB_UI="console", LC_ALL="C.UTF-8", TARVELOWEB_PASSWORD=password or self.server.password,
                   XDG_CONFIG_HOME=os.path.join(self.work, "xdg"))
        run = Program(self.procs, [program, *args], folder, env)
        run.status = run.wait()
        return run

    def reg(self, *args):
        code, out, err = bounded(["wine", "reg", *args], self.env(), 60)
        return code, out + err

    def outcome(self, **seen):
        print("OUTCOME %s: %s" % (self.id().split(".")[-1], "; ".join("%s %s" % kv for kv in seen.items())))
        sys.stdout.flush()

    def assertRan(self, run, expected, what):
        self.assertEqual(run.status, expected, "%s: exit %s, expected %s\nstdout: %s\nstderr: %s" %
                         (what, run.status, expected, run.stdout()[-3000:], run.stderr()[-3000:]))

    # -- the cases ------------------------------------------------------------------------------
    def test_publishes_the_demo_school_as_linux_does(self):
        """The demo school published by the .exe (local over ODBC) and by the Linux program
        (local SQLite file), each into a fresh PostgreSQL cloud through psqlODBC: the same rows
        in every table, and the same first-day marks written back into the local database."""
        self.assert_publishes_as_linux(self.cloud)

    def test_publishes_the_demo_school_into_tsql_as_linux_does(self):
        """The same on the T-SQL server, the shop's own engine, reached through FreeTDS: Wine's
        ODBC hands the driver name to the host's unixODBC, which loads FreeTDS as it loads
        psqlODBC."""
        self.assert_publishes_as_linux(self.tsql_cloud)

    def assert_publishes_as_linux(self, make_cloud):
        """The demo school published by both programs, each into a fresh cloud of make_cloud(name),
        compared table by table, column by column; the local databases after the runs, and the
        console output."""
        linux_folder = self.school("linux", DEMO)
        windows_folder = self.copy_school(linux_folder, "windows")
        linux_cloud, windows_cloud = make_cloud("linux"), make_cloud("windows")
        self.linux_ini(linux_folder, linux_cloud)
        self.windows_ini(windows_folder, windows_cloud)

        password = linux_cloud.server.password
        linux = self.run_linux(linux_folder, password=password)
        self.assertRan(linux, 0, "the Linux program")
        windows = self.run_windows(windows_folder, password=password)
        self.assertRan(windows, 0, "the Windows program")

        linux_rows = cloud_dump.exact(linux_cloud.dump())
        windows_rows = cloud_dump.exact(windows_cloud.dump())
        self.assertEqual(sorted(linux_rows), sorted(windows_rows), "the cloud tables")
        published = {t: len(r) for t, r in windows_rows.items() if r}
        for table in sorted(linux_rows):
            with self.subTest(table=table):
                self.assertEqual(cloud_dump.differences({table: linux_rows[table]}, {table: windows_rows[table]}), [],
                                 "rows of %s differ between the Linux and the Windows program" % table)
        for table in ("t_corsi", "t_disponibilitacorso", "t_righecorso", "t_listinocorsipacchetto", "t_agenzie"):
            self.assertGreater(published.get(table, 0), 0, "nothing published into " + table)
        # The first-day marks the runs wrote back, and everything else of the school.
        linux_local = local_rows(os.path.join(linux_folder, "school.db"))
        windows_local = local_rows(os.path.join(windows_folder, "school.db"))
        self.assertEqual(sorted(linux_local), sorted(windows_local))
        for table in sorted(linux_local):
            self.assertEqual(cloud_dump.differences({table: linux_local[table]}, {table: windows_local[table]}), [],
                             "the local %s after the runs" % table)
        # What the console showed, the same but for clock times, durations and the cloud's name.
        self.assertEqual(run_output(windows.stdout(), windows_cloud.name), run_output(linux.stdout(), linux_cloud.name))
        self.assertEqual(windows.stderr(), "", "the Windows program wrote on standard error")
        for name in ("SiteUpdate.txt", "TarveloWEB.log"):
            self.assertTrue(os.path.exists(os.path.join(windows_folder, name)), name + " not written")
        self.outcome(cloud=windows_cloud.engine, tables=len(published), rows=sum(published.values()),
                     linux_s="%.1f" % linux.seconds, windows_s="%.1f" % windows.seconds)

    def test_reads_pathft_from_the_registry(self):
        """PathFT comes from the current user's key of the suite's programs, as written there
        by the suite; the run log says what was read and from where."""
        folder = self.school("pathft")
        self.windows_ini(folder, None)
        key_line = r"Impostazioni utente: PathFT=%s (HKEY_CURRENT_USER\Software\VB and VBA Program Settings" \
                   r"\Tarvelo\Configurazione)"
        self.reg("delete", SETTINGS_KEY, "/f")
        cases = (("absent", None, "(vuoto)"),
                 ("written by the suite", r"C:\Scuola Sci Valbianca\Fatture àè€", r"C:\Scuola Sci Valbianca\Fatture àè€"))
        try:
            for name, value, logged in cases:
                with self.subTest(name):
                    if value is not None:
                        code, said = self.reg("add", SETTINGS_KEY, "/v", "PathFT", "/t", "REG_SZ", "/d", value, "/f")
                        self.assertEqual(code, 0, said)
                    log = os.path.join(folder, "TarveloWEB.log")
                    if os.path.exists(log):
                        os.unlink(log)
                    run = self.run_windows(folder, "R")  # ends at once, after the settings are read
                    self.assertRan(run, 0, "R")
                    self.assertEqual(run.stdout() + run.stderr(), "", "R prints nothing")
                    with open(log, encoding="utf-8") as f:
                        self.assertIn(key_line % logged, f.read().splitlines())
        finally:
            self.reg("delete", SETTINGS_KEY, "/f")

    def test_xc_prints_nothing_and_publishes(self):
        """XC, a scheduler's unattended run: exit 0, nothing on either stream, the cloud written.
        The program's folder has letters beyond ASCII in its name: the program finds its
        settings there, hands the school's path to the driver and writes its files there."""
        folder = self.school("xc Zoë àè €")
        cloud = self.cloud("xc")
        self.windows_ini(folder, cloud)
        run = self.run_windows(folder, "XC")
        self.assertRan(run, 0, "XC")
        self.assertEqual(run.stdout(), "", "XC printed on standard output")
        self.assertEqual(run.stderr(), "", "XC printed on standard error")
        rows = cloud_dump.row_counts(cloud.dump())
        self.assertGreater(rows.get("t_corsi", 0), 0, "XC published no course")
        self.assertEqual(cloud.mark(), "0", "the school's update mark after XC")
        with open(os.path.join(folder, "TarveloWEB.log"), encoding="utf-8") as f:
            self.assertIn("Database locale: ODBC Driver=SQLite3;Database=" + os.path.join(folder, "school.db"),
                          f.read().splitlines())
        self.outcome(seconds="%.1f" % run.seconds, courses=rows.get("t_corsi"))

    def test_start_failures_as_linux(self):
        """A run that cannot start ends with the same status and says the same as the Linux
        program (paths aside): no settings file, a cloud server that does not answer (PostgreSQL,
        the T-SQL server through FreeTDS), a host that does not exist."""
        closed_port = free_port()
        # The links as the servers' own are set up (TLS, verified), only the port or the host wrong.
        pg_link = server_link.link_options(self.server.odbc)
        tsql_odbc = os.environ.get("TW_TSQL_ODBC")
        if not tsql_odbc:
            raise RuntimeError("TW_TSQL_ODBC is not set: run the tests with scripts/test, which starts a T-SQL server")
        unreachable = ["Nome=twcloud", "Server=127.0.0.1", "Driver=PostgreSQL Unicode", "Utente=tw",
                       "Opzioni=Port=%d;%sCommLog=0;Debug=0" % (closed_port, pg_link)]
        no_host = ["Nome=twcloud", "Server=tw-no-such-host.invalid", "Driver=PostgreSQL Unicode", "Utente=tw",
                   "Opzioni=%sCommLog=0;Debug=0" % pg_link]
        unreachable_tsql = ["Nome=twcloud", "Server=127.0.0.1", "Driver=FreeTDS", "Utente=tw",
                            "Opzioni=" + server_link.options(tsql_odbc, closed_port)]
        cases = (
            # name, settings (None: no file), command line, expected status
            ("no settings file", None, (), 2),
            ("no settings file, unattended", None, ("XC",), 2),
            ("cloud server not answering", unreachable, (), 3),
            ("T-SQL server not answering", unreachable_tsql, (), 3),
            ("cloud host unknown", no_host, ("C",), 3),
        )
        for name, cloud_lines, args, expected in cases:
            with self.subTest(name):
                linux_folder = self.school("linux-" + name.replace(" ", "-").replace(",", ""))
                windows_folder = self.copy_school(linux_folder, "windows-" + name.replace(" ", "-").replace(",", ""))
                if cloud_lines is not None:
                    self.write_ini(linux_folder, "school.db", cloud_lines)
                    self.write_ini(windows_folder, "Driver=SQLite3;Database=" +
                                   os.path.join(windows_folder, "school.db"), cloud_lines)
                linux = self.run_linux(linux_folder, *args)
                windows = self.run_windows(windows_folder, *args)
                self.assertRan(linux, expected, "Linux, " + name)
                self.assertRan(windows, expected, "Windows, " + name)
                for stream in ("stdout", "stderr"):
                    self.assertEqual(normalise_output(getattr(windows, stream)(), windows_folder,
                                                      windows_path(windows_folder)),
                                     normalise_output(getattr(linux, stream)(), linux_folder, None),
                                     "%s differs from Linux's (%s)" % (stream, name))
                for name_err in ("SiteUpdateErr.txt",):
                    linux_err = fault_test.read_if_there(os.path.join(linux_folder, name_err))
                    windows_err = fault_test.read_if_there(os.path.join(windows_folder, name_err))
                    self.assertEqual(windows_err is None, linux_err is None, name_err + " written by one only")
                    if linux_err is not None:
                        self.assertEqual(normalise_output(windows_err, windows_folder, windows_path(windows_folder)),
                                         normalise_output(linux_err, linux_folder, None), name_err)

    def test_without_a_cloud_server_names_the_missing_setting(self):
        """The Windows build has no embedded cloud file: with no [TarveloWeb] Server the run says
        what to set and ends as for an unreachable cloud (exit 3)."""
        folder = self.school("embedded")
        self.windows_ini(folder, None, ["Nome=cloud.sqlite"])
        run = self.run_windows(folder)
        self.assertRan(run, 3, "no cloud server")
        self.assertEqual(run.stdout().splitlines()[-3:],
                         ["[ERROR] TarveloWEB: Connessione al server mancante......Pubblicazione non possibile !",
                          "Database WEB: nessun server ([TarveloWeb] Server vuoto)",
                          "This build has no embedded cloud database (a SQLite file): set [TarveloWeb] Server and "
                          "Driver in TVDataServer.ini to reach the cloud database through ODBC"])

    def test_window_during_a_run_and_none_for_xc(self):
        """Started as the suite starts it (by a Windows program, without console or standard
        handles), the program shows its window "Tarvelo WEB x.y.z" on the display while it
        publishes, and ends with exit 0; XC started the same way maps no window at all and
        publishes. The run is held at its start by the school's lock while the window is looked
        at. TW_WINE_SCREENSHOT=FILE takes a picture of the window during the publication."""
        shot = os.environ.get("TW_WINE_SCREENSHOT")
        folder = self.school("window", (150, 4, 120) if shot else SMALL, one_identity=True)
        cloud = self.cloud("window")
        self.windows_ini(folder, cloud, ["AttesaScuola=120"])
        school_id = cloud.server.psql(cloud.name, "SELECT Id FROM t_Scuole WHERE codiceScuola = 'DEMO'").strip()
        lock = HeldLock(self.procs, self.server, cloud.name, "SELECT pg_advisory_lock(%d, %s);" % (0x54570001, school_id))
        self.locks.append(lock)
        watcher = MapWatcher(self.procs, self.display, self.work)
        run = self.run_windows(folder, wait=False, as_the_suite=True)
        started = time.monotonic()
        window = find_window(self.display, r"^Tarvelo WEB [0-9]+\.[0-9]+\.[0-9]+$", RUN_LIMIT, run)
        shown_in = time.monotonic() - started
        self.assertIsNotNone(window, "no window named \"Tarvelo WEB x.y.z\" was shown during the run")
        geometry = subprocess.run(["xwininfo", "-id", window], env=dict(os.environ, DISPLAY=self.display),
                                  capture_output=True, text=True, timeout=30).stdout
        self.assertIn("Map State: IsViewable", geometry)
        lock.release()
        if shot:
            time.sleep(2)
            self.assertTrue(run.running(), "the run ended before its picture was taken")
            subprocess.run(["import", "-window", window, shot], env=dict(os.environ, DISPLAY=self.display),
                           check=True, timeout=60)
        run.status = run.wait()
        self.assertRan(run, 0, "the run with its window")
        self.assertTrue(watcher.stop(), "the map watcher saw no window mapped during the run")
        self.assertGreater(cloud_dump.row_counts(cloud.dump()).get("t_corsi", 0), 0, "the run published no course")

        # New course titles, so that what XC publishes can be seen.
        titles_before = set(cloud.server.psql(cloud.name, "SELECT TitoloWebLang1 FROM t_corsi").split("\n")) - {""}
        subprocess.run(["sqlite3", os.path.join(folder, "school.db"),
                        "UPDATE t_Corsi SET TitoloWebLang1 = TitoloWebLang1 || ' (XC)'"], check=True, timeout=60)
        watcher = MapWatcher(self.procs, self.display, self.work)
        xc = self.run_windows(folder, "XC", as_the_suite=True)
        mapped = watcher.stop()
        self.assertRan(xc, 0, "XC")
        self.assertEqual(mapped, [], "XC mapped a window")
        self.assertEqual(xc.stdout() + xc.stderr(), "", "XC printed something")
        titles = set(cloud.server.psql(cloud.name, "SELECT TitoloWebLang1 FROM t_corsi").split("\n")) - {""}
        self.assertEqual(len(titles), len(titles_before), "courses in the cloud after XC")
        self.assertEqual(titles & titles_before, set(), "XC left titles as they were before")
        self.assertTrue(any(t.endswith(" (XC)") for t in titles), "XC did not publish the new titles")
        self.outcome(window_shown_after="%.1f s" % shown_in, run_s="%.1f" % run.seconds, xc_s="%.1f" % xc.seconds)

    def test_taskkill_stops_the_run_cleanly(self):
        """taskkill without /F (a close request to the program's windows) while the run waits
        for another run of the school: the run stops as on a signal (exit 5, the stop in
        SiteUpdateErr.txt, the school's mark cleared, the cloud as before)."""
        self.assert_taskkill_stops_the_waiting_run(self.cloud)

    def test_taskkill_stops_the_run_cleanly_on_tsql(self):
        """The same on the T-SQL server: the run waits, saying so, for the school's lock held by
        another session (sp_getapplock), and stops cleanly when asked to close."""
        self.assert_taskkill_stops_the_waiting_run(self.tsql_cloud)

    def hold_school_lock(self, cloud):
        """Holds the school's lock of `cloud` in a session of another run's kind."""
        if cloud.engine == "tsql":
            school_id = tsql_server.execute(cloud.server.odbc, cloud.name,
                                            "SELECT Id FROM t_Scuole WHERE codiceScuola = 'DEMO'")[0][0]
            lock = HeldApplock(cloud, school_id)
        else:
            school_id = cloud.server.psql(cloud.name, "SELECT Id FROM t_Scuole WHERE codiceScuola = 'DEMO'").strip()
            lock = HeldLock(self.procs, cloud.server, cloud.name,
                            "SELECT pg_advisory_lock(%d, %s);" % (0x54570001, school_id))
        self.locks.append(lock)
        return lock

    def assert_taskkill_stops_the_waiting_run(self, make_cloud):
        folder = self.school("taskkill", one_identity=True)
        cloud = make_cloud("taskkill")
        self.windows_ini(folder, cloud, ["AttesaScuola=120"])
        before = cloud_dump.exact(cloud.dump())
        self.hold_school_lock(cloud)
        run = self.run_windows(folder, wait=False, password=cloud.server.password)
        self.assertTrue(run.wait_for_output(re.compile("attesa|attend", re.I), RUN_LIMIT),
                        "the run did not wait for the school's lock held by another session: %s %s" %
                        (run.stdout(), run.stderr()))
        asked = time.monotonic()
        code, out, err = bounded(["wine", "taskkill", "/im", "tarveloweb.exe"], self.env(), 60)
        self.assertEqual(code, 0, "taskkill: %s %s" % (out, err))
        run.status = run.wait()
        stopped_in = time.monotonic() - asked
        self.assertRan(run, 5, "the run asked to close")
        self.assertRegex(fault_test.read_if_there(os.path.join(folder, "SiteUpdateErr.txt")) or "",
                         "Pubblicazione interrotta dal segnale di chiusura")
        self.locks.pop().release()
        self.assertEqual(cloud.mark(), "0", "the school's update mark after the stop")
        self.assertEqual(cloud_dump.differences(before, cloud_dump.exact(cloud.dump())), [], "the cloud changed")
        self.outcome(cloud=cloud.engine, stopped_in="%.1f s" % stopped_in)

    def test_a_statement_held_by_a_lock_is_cancelled(self):
        """The watchdog of the Windows build: a statement that waits on a table locked by another
        session is cancelled (SQLCancel) after TimeoutComando, the cycle is rolled back and tried
        again until TempoRiprova is spent: exit 3 while the lock is still held, cloud as before."""
        folder = self.school("watchdog", one_identity=True)
        cloud = self.cloud("watchdog")
        self.windows_ini(folder, cloud, ["TimeoutComando=2", "TempoRiprova=6"])
        before = cloud_dump.exact(cloud.dump())
        self.locks.append(HeldLock(self.procs, self.server, cloud.name,
                                   "BEGIN; LOCK TABLE t_Livelli IN ACCESS EXCLUSIVE MODE;"))
        run = self.run_windows(folder, "I", wait=False)
        run.status = run.wait(90)
        self.assertIsNotNone(run.status, "the run was not cut: it waited for the lock until killed")
        self.assertRan(run, 3, "a statement held by a lock")
        self.assertRegex(run.stdout(), "nuovo tentativo", "the run did not say that it retried")
        self.locks.pop().release()
        self.assertEqual(cloud_dump.differences(before, cloud_dump.exact(cloud.dump())), [], "the cloud changed")
        self.outcome(seconds="%.1f" % run.seconds)


def main(argv):
    global EXE, LINUX, STATE
    for option in ("--setup", "--cleanup"):
        if option in argv:
            state = os.path.abspath(argv[argv.index(option) + 1])
            return setup(state) if option == "--setup" else cleanup(state)
    if "--list" in argv:
        for name in sorted(n for n in dir(WineTests) if n.startswith("test_")):
            print(name[5:])
        return 0
    for option in ("--exe", "--linux", "--state"):
        if option in argv:
            i = argv.index(option)
            value = os.path.abspath(argv[i + 1])
            del argv[i:i + 2]
            if option == "--exe":
                EXE = value
            elif option == "--linux":
                LINUX = value
            else:
                STATE = value
    if not (EXE and LINUX and STATE):
        print(__doc__, file=sys.stderr)
        return 2
    if not os.path.exists(EXE):
        print("%s is missing: build it with scripts/build-windows" % EXE, file=sys.stderr)
        return 1
    if not os.path.exists(STATE):
        print("no Wine prefix (%s): run the case through ctest, which makes it" % STATE, file=sys.stderr)
        return 1
    unittest.main(argv=[argv[0]] + argv[1:], verbosity=2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
