#!/usr/bin/env python3
"""A login per school (schema/tenancy.*.sql), on PostgreSQL and on the T-SQL server: the cloud
schema and the tenancy script in a database of the case's own, two schools each on a login of
its own granted both its identities, and the real program (tarveloweb) publishing through them.

  school A  codes DEMO and DEMOCLUB (t_Scuole ids 1 and 2), login twt_a_<pid>
  school B  codes ALTRA and ALTRACLUB (ids 3 and 4), login twt_b_<pid>
  school C  code altra (id 5): B's code in lower case, granted to nobody, a few rows put in by
            the shop; no login may take it for B's (codes are compared exactly, also on the
            T-SQL server, whose texts compare without regard to case)

The cases (one ctest test per case and engine):
  publish              each school publishes, republishes unchanged (0 rows written), with one
                       course changed, and that course alone (C<n>), each run side by side with
                       the shop's shared login in a database without the tenancy script: the
                       rows, exit statuses and cycle summaries must be the shared login's; C's
                       rows stay as the shop put them
  foreign_code_first   B's local database carries A's code as its first identity, or as its
  foreign_code_second  second: exit 3 with "non può pubblicare la scuola", while A is "being
                       published" (its marks set, its locks held by the shop): A's rows, marks
                       and locks as they were
  hand_connection      B's login by hand (pyodbc): in every table it reads exactly its own rows;
                       its UPDATE and DELETE of A's rows change nothing; a row for A, a row of
                       its own moved to A or hung on A's course is refused; a DELETE without
                       WHERE removes its own rows only; the cloud is as it was
  shop_sees_all        a login of tw_negozio reads every row and may change both schools' rows;
                       the shop's shared login still publishes a school
  lock_and_payment     the school's lock under its login: held by the shop, the run waits and
                       ends with 4; a payment of the other school does not stop it, one of its
                       own does (4)
  grant_call           tw_grant_school: an unknown login, a code in the wrong case refused with
                       a clear message; a second grant adds nothing; a school login may not call it
  tsql_predicates      (T-SQL server) the predicate functions of tenancy.sqlserver.sql called
                       as each login: the T-SQL server takes them but not CREATE SECURITY POLICY,
                       whose rules tenancy.babelfish.sql puts on its PostgreSQL tables instead

On the T-SQL server the script's batches run one by one: only those of the security policy may
fail, with the server's "not currently supported" (printed on the OUTCOME line); then
tenancy.babelfish.sql runs on the server's PostgreSQL port (TW_TSQL_DIR: its folder, for the
port and the internal superuser's password). The servers are scripts/test's (TW_PG_ODBC,
TW_TSQL_ODBC, TLS verified with TW_TLS_DIR / FREETDSCONF); PostgreSQL's login tw needs
CREATEROLE, the T-SQL server's tw is sysadmin.

  tenancy_test.py --program PATH [unittest arguments, e.g. TenancyTests.test_publish_postgres]
  tenancy_test.py --list

Every process started is bounded in time and killed by its pid when the case ends; the whole
case has a deadline (TW_TENANCY_DEADLINE, s).
"""

import os
import re
import secrets
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
from contextlib import closing

sys.dont_write_bytecode = True  # no __pycache__ left in the folders of the modules borrowed below
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "faults"))
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import cloud_dump  # noqa: E402
import fault_test  # noqa: E402  (its runs, processes, servers and summaries)
import republish  # noqa: E402  (bench/republish.py: one course's price list changed)
import server_link  # noqa: E402
import tsql_server  # noqa: E402

try:
    import pyodbc
except ImportError:  # said by the cases that need it (tsql_server.connect tells the same)
    pyodbc = None

PROGRAM = None  # --program
HERE = os.path.dirname(os.path.abspath(__file__))

# The demo school of the cases: courses, agencies, season days (small: many runs per case).
SCHOOL = (8, 3, 21)
A_CODES, B_CODES, C_CODE = ("DEMO", "DEMOCLUB"), ("ALTRA", "ALTRACLUB"), "altra"
A_IDS, B_IDS, C_ID = (1, 2), (3, 4), 5
# The cloud's schools beyond demo_cloud.sql's (DEMO, DEMOCLUB): their ids follow in this order.
MORE_SCHOOLS = ("ALTRA", "Scuola Sci Altra S.r.l."), ("ALTRACLUB", "Sci Club Altra A.S.D."), (C_CODE, "altra s.n.c.")
# B's local database: the demo school under B's codes, its own titles.
B_LOCAL = ("UPDATE Master SET CodiceScuolaWEB = 'ALTRA', RagioneSociale = 'Scuola Sci Altra S.r.l.';"
           "UPDATE MasterSC SET CodiceScuolaWEB = 'ALTRACLUB';"
           "UPDATE Master4 SET codiceScuolaAlt = 'ALTRACLUB';"
           "UPDATE t_Corsi SET TitoloWebLang1 = 'Altra: ' || TitoloWebLang1;")
# A's agency 3 gets a name longer than its cloud column: published cut only if the run read the
# cloud's column widths (information_schema) under the school's login.
LONG_AGENCY = 3
SETTINGS = {"TimeoutComando": 60, "TempoRiprova": 20, "AttesaScuola": 10, "AttesaBlocco": 2}
RUN_LIMIT = 150
NOT_GRANTED = "non può pubblicare la scuola"
# What a refused statement says: PostgreSQL (and the T-SQL server's PostgreSQL underneath) for
# a policy or a missing privilege, SQL Server for a block predicate.
REFUSED = re.compile(r"row-level security|permission denied|permission was denied|block predicate", re.I)
POLICY_UNSUPPORTED = re.compile(r"'(CREATE|DROP) SECURITY POLICY' is not currently supported", re.I)
# The program's lock of a school (web/CloudDialect.cpp): the same key held by the shop here.
PG_LOCK_NAMESPACE = 0x54570001

# Every table of the cloud and how a row names its school: (school id column, school code
# column, (column, table) of the parent row it points at). Written out here, apart from the
# scripts, so that a table they forget is seen; a table of the schema missing here fails.
TABLES = {
    "t_scuole": (None, "codicescuola", None),
    "t_transazioniincorso": ("idscuola", None, None),
    "t_corsi": ("idscuola", "codicescuola", None),
    "t_disponibilitacorso": ("idscuola", None, ("idcorso", "t_corsi")),
    "t_righecorso": ("idscuola", None, ("idcorso", "t_corsi")),
    "t_listinocorsipacchetto": ("idscuola", None, None),
    "t_livellinascosti": ("idscuola", None, None),
    "t_periodiprivate": ("idscuola", None, None),
    "t_listinoprivate": ("idscuola", None, ("idperiodo", "t_periodiprivate")),
    "t_disponibilitaprivate": ("idscuola", None, None),
    "t_livelli": ("idscuola", "codicescuola", None),
    "t_lingue": (None, "codicescuola", None),
    "t_utentiweb": ("idscuola", "codicescuola", None),
    "t_agenzie": ("idscuola", "codicescuola", None),
    "t_agenti": ("idscuola", "codicescuola", None),
    "t_tipologiecorsiweb": ("idscuola", "codicescuola", None),
    "t_specialita": ("idscuola", "codicescuola", None),
    "t_maestri": ("idscuola", "codicescuola", None),
    "t_tipologieserviziaggiuntivi": ("idscuola", "codicescuola", None),
    "t_serviziaggiuntivi": ("idscuola", "codicescuola", None),
    "t_tipibuono": ("idscuola", None, None),
    "t_corsiservizi": ("idscuola", "codicescuola", None),
    "tw_scuoleconcesse": (None, "codicescuola", None),
}
# Tables a school may not write at all (only the shop, or only the administrator).
READ_ONLY = {"t_scuole", "t_transazioniincorso", "tw_scuoleconcesse"}
GRANTS = "tw_scuoleconcesse"
# A column of each table that a school may set to its own value (t_Scuole: not its code).
SETTABLE = {"t_scuole": "inaggiornamento"}


# -- rows and their schools ----------------------------------------------------------------------
def school_of(table, columns, row, ids_by_code):
    """The t_Scuole id of a dumped row's school (codes matched exactly); None when it names none."""
    id_column, code_column, _ = TABLES[table]
    if table == "t_scuole":
        return int(row[columns.index("id")])
    if id_column and row[columns.index(id_column)] is not None:
        return int(row[columns.index(id_column)])
    if code_column:
        return ids_by_code.get(row[columns.index(code_column)])
    return None


def ids_by_code(tables):
    t = tables["t_scuole"]
    return {r[t.column("codicescuola")]: int(r[t.column("id")]) for r in t.rows}


def rows_of(tables, ids, leave_out=()):
    """{table: Table} with the rows of the schools `ids` only, tables in leave_out dropped."""
    codes = ids_by_code(tables)
    return {n: cloud_dump.Table(n, t.columns, [r for r in t.rows if school_of(n, t.columns, r, codes) in ids])
            for n, t in tables.items() if n not in leave_out}


def row_ids(table):
    """The sorted identity values of a dumped table (the whole rows where it has none)."""
    if "id" in table.columns:
        return sorted(int(r[table.column("id")]) for r in table.rows)
    return sorted(table.rows)


def literal(value):
    if value is None:
        return "NULL"
    return str(value) if isinstance(value, int) else "'%s'" % str(value).replace("'", "''")


def tls_attributes(odbc):
    """Whether the connection string asks for TLS (then the program needs no Cifratura=no)."""
    found = server_link.keys(odbc)
    return any(k in found for k in ("SSLMODE", "ENCRYPT", "ENCRYPTION")) or "ssl" in found.get("PQOPT", "").lower()


def with_login(odbc, user, password, database=None):
    """The connection string with another UID, PWD (and database)."""
    kept = [text for key, _, text in server_link.attributes(odbc) if key not in ("UID", "PWD", "DATABASE")]
    return ";".join(kept + ["UID=" + user, "PWD=" + password] + (["DATABASE=" + database] if database else []))


def batches(script):
    """The batches of a T-SQL script, split at its GO lines."""
    return [b.strip() for b in re.split(r"(?im)^[ \t]*GO[ \t]*$", script) if b.strip()]


# -- the engines ----------------------------------------------------------------------------------
class PgEngine:
    engine = "postgres"
    variable = "TW_PG_ODBC"

    def __init__(self, odbc):
        self.odbc = odbc
        self.server = fault_test.PgServer(odbc)
        self.notes = []

    def psql(self, database, sql=None, file=None):
        return self.server.psql(database, sql, file=file)

    def create(self, name, more_schools, tenancy):
        self.psql(self.server.admin_db, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
        self.psql(self.server.admin_db, "CREATE DATABASE %s" % name)
        for script in ("cloud.postgres.sql", "demo_cloud.sql"):
            self.psql(name, file=os.path.join(SOURCE, "schema", script))
        self.execute(name, more_schools)
        if tenancy:
            self.psql(name, file=os.path.join(SOURCE, "schema", "tenancy.postgres.sql"))

    def drop(self, name):
        self.psql(self.server.admin_db, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)

    def execute(self, database, sql):
        self.psql(database, sql)

    def create_login(self, database, login, password, role):
        self.psql(database, "DROP ROLE IF EXISTS %s" % login)
        self.psql(database, "CREATE ROLE %s LOGIN PASSWORD '%s'; GRANT %s TO %s" % (login, password, role, login))

    def drop_login(self, login):
        self.psql(self.server.admin_db, "DROP ROLE IF EXISTS %s" % login)

    def grant(self, database, login, code):
        """tw_grant_school's answer; raises with the server's message on a refusal."""
        return self.psql(database, "SELECT tw_grant_school(%s, %s)" % (literal(login), literal(code))).strip()

    def connect(self, database, user, password, autocommit=True):
        if pyodbc is None:
            raise RuntimeError("pyodbc is missing: run the tests with Debian's /usr/bin/python3 (package python3-pyodbc)")
        return pyodbc.connect(with_login(self.odbc, user, password, database) + ";CommLog=0;Debug=0",
                              autocommit=autocommit, timeout=10)

    def admin(self, database, autocommit=True):
        found = server_link.keys(self.odbc)
        return self.connect(database, found["UID"], found["PWD"], autocommit)

    def dump(self, database):
        return cloud_dump.dump_pg(self.server, database)

    def ini(self, database, user):
        return ["Nome=" + database, "Server=127.0.0.1", "Driver=" + self.server.driver, "Utente=" + user,
                "Opzioni=%sCommLog=0;Debug=0" % server_link.options(self.odbc)]

    def hold_lock(self, db, school_id):
        """Takes a school's publication lock on an open connection; whether it was free."""
        cursor = db.cursor()
        # As a number: psqlODBC gives booleans as the texts '1' and '0'.
        cursor.execute("SELECT CASE WHEN pg_try_advisory_lock(%d, %d) THEN 1 ELSE 0 END" % (PG_LOCK_NAMESPACE, school_id))
        return int(cursor.fetchone()[0]) == 1


class TsqlEngine:
    engine = "tsql"
    variable = "TW_TSQL_ODBC"

    def __init__(self, odbc):
        self.odbc = odbc
        self.server = fault_test.TsqlServer(odbc)
        self.notes = []

    def create(self, name, more_schools, tenancy):
        tsql_server.create_database(self.odbc, name, [fault_test.read(os.path.join(SOURCE, "schema", s))
                                                      for s in ("cloud.sqlserver.sql", "demo_cloud.sql")])
        self.execute(name, more_schools)
        if tenancy:
            self.run_tenancy_script(name)
            self.apply_babelfish(name)

    def run_tenancy_script(self, name):
        """tenancy.sqlserver.sql batch by batch: those of the security policy may fail with the
        server's "not supported" (kept in notes), any other failure raises."""
        with closing(tsql_server.connect(self.odbc, name)) as db:
            cursor = db.cursor()
            for batch in batches(fault_test.read(os.path.join(SOURCE, "schema", "tenancy.sqlserver.sql"))):
                try:
                    cursor.execute(batch)
                    while cursor.nextset():
                        pass
                except pyodbc.Error as e:
                    said = str(e)
                    if "SECURITY POLICY" in batch and POLICY_UNSUPPORTED.search(said):
                        self.notes.append(re.sub(r"^.*\]", "", said.split(" (SQLExecDirect")[0]).strip())
                        continue
                    raise RuntimeError("tenancy.sqlserver.sql: a batch failed: %s\n%s" % (said, batch[:600])) from None

    def babelfish_psql(self):
        folder = os.environ.get("TW_TSQL_DIR")
        if not folder:
            raise RuntimeError("TW_TSQL_DIR is not set (the T-SQL server's folder: scripts/test exports it; "
                               "by hand, the DIR of scripts/tsql-test-server start DIR)")
        with open(os.path.join(folder, "pgpass")) as f:
            password = f.read().strip().split(":")[-1]
        env = dict(os.environ, PGPASSWORD=password, PGCONNECT_TIMEOUT="10")
        tls = os.environ.get("TW_TLS_DIR")
        env.update({"PGSSLMODE": "verify-full", "PGSSLROOTCERT": os.path.join(tls, "ca.crt")} if tls
                   else {"PGSSLMODE": "prefer"})
        return [os.path.join(fault_test.pg_bin(), "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1",
                "-p", str(self.server.port + 10000), "-U", "postgres", "-d", "babelfish_db"], env

    def apply_babelfish(self, name):
        """tenancy.babelfish.sql on the server's PostgreSQL port, for the tables of database `name`."""
        cmd, env = self.babelfish_psql()
        done = subprocess.run(cmd + ["-v", "schema=%s_dbo" % name, "-v", "negozio=%s_tw_negozio" % name,
                                     "-v", "db_owner=%s_db_owner" % name,
                                     "-f", os.path.join(HERE, "tenancy.babelfish.sql")],
                              capture_output=True, text=True, env=env, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("tenancy.babelfish.sql failed: %s" % done.stderr.strip())

    def drop(self, name):
        tsql_server.drop_database(self.odbc, name)

    def execute(self, database, sql):
        tsql_server.run_script(self.odbc, database, sql)

    def on(self, database, sql, patience=20):
        """One statement; this server keeps one catalogue for every database, and a login or user
        made at the same moment by another test fails it with "tuple concurrently updated", as
        it stood: it is run again."""
        end = time.monotonic() + patience
        while True:
            try:
                with closing(tsql_server.connect(self.odbc, database)) as db:
                    db.cursor().execute(sql)
                return
            except pyodbc.Error as e:
                if tsql_server.RACED not in str(e) or time.monotonic() > end:
                    raise
                time.sleep(0.2)

    def create_login(self, database, login, password, role):
        self.drop_login(login)
        self.on("master", "CREATE LOGIN %s WITH PASSWORD = '%s'" % (login, password))
        self.on(database, "CREATE USER %s FOR LOGIN %s" % (login, login))
        self.on(database, "ALTER ROLE %s ADD MEMBER %s" % (role, login))

    def drop_login(self, login):
        self.on("master", "IF EXISTS (SELECT 1 FROM sys.server_principals WHERE name = '%s') DROP LOGIN %s"
                % (login, login))

    def grant(self, database, login, code):
        with closing(tsql_server.connect(self.odbc, database)) as db:
            cursor = db.cursor()
            cursor.execute("EXEC tw_grant_school ?, ?", login, code)
            while cursor.nextset():
                pass
            return " ".join(m[1] for m in cursor.messages)

    def connect(self, database, user, password, autocommit=True):
        return tsql_server.connect(with_login(self.odbc, user, password), database, autocommit=autocommit)

    def admin(self, database, autocommit=True):
        return tsql_server.connect(self.odbc, database, autocommit=autocommit)

    def dump(self, database):
        return cloud_dump.dump_tsql(self.odbc, database)

    def ini(self, database, user):
        return ["Nome=" + database, "Server=127.0.0.1", "Driver=" + self.server.driver, "Utente=" + user,
                "Opzioni=" + server_link.options(self.odbc)]

    def hold_lock(self, db, school_id):
        cursor = db.cursor()
        cursor.execute("DECLARE @s nvarchar(255) = N'TarveloWEB ' + DB_NAME() + N' scuola %d'; DECLARE @r int; "
                       "EXEC @r = sp_getapplock @Resource = @s, @LockMode = 'Exclusive', @LockOwner = 'Session', "
                       "@LockTimeout = 0; SELECT @r" % school_id)
        while cursor.description is None and cursor.nextset():
            pass
        return cursor.fetchone()[0] >= 0


ENGINES = {"postgres": PgEngine, "tsql": TsqlEngine}


class School:
    """A school of the case: its codes, ids, login and local folders."""

    def __init__(self, name, codes, ids, login):
        self.name, self.codes, self.ids, self.login = name, codes, ids, login
        self.password = "Tw_" + secrets.token_hex(8)
        self.folder = None       # publishes into the tenancy database with its own login
        self.ref_folder = None   # publishes into the reference database with the shop's login


class TenancyTests(unittest.TestCase):
    """The cases; each test_<case>_<engine> is one ctest test."""

    # -- set-up and tear-down ---------------------------------------------------------------------
    def setUp(self):
        self.procs = fault_test.Processes()
        self.databases, self.logins = [], []
        self.work = tempfile.mkdtemp(prefix="tw-tenancy.")
        os.chmod(self.work, 0o755)
        fault_test.arm_deadline(int(os.environ.get("TW_TENANCY_DEADLINE", "540")))
        self.db = self.ref_db = self.eng = None

    def tearDown(self):
        signal.alarm(0)
        self.procs.kill_all()
        if self.eng is None:
            return
        for name in self.databases:
            try:
                self.eng.drop(name)
            except Exception as e:  # noqa: BLE001 - said, and the next drop is still tried
                print("tear-down: database %s not dropped: %s" % (name, e))
        for login in self.logins:
            try:
                self.eng.drop_login(login)
            except Exception as e:  # noqa: BLE001
                print("tear-down: login %s not dropped: %s" % (login, e))
        if os.environ.get("TW_TENANCY_KEEP"):
            print("work folder kept: " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def engine(self, engine):
        odbc = os.environ.get(ENGINES[engine].variable)
        if not odbc:
            raise RuntimeError("%s is not set: run the tests with scripts/test, which starts the servers"
                               % ENGINES[engine].variable)
        self.eng = ENGINES[engine](odbc)
        return self.eng

    def fixture(self, engine, reference=False, tenancy_script=True):
        """The case's cloud with schools A, B (both identities, own logins, their grants) and C
        (a few rows of the shop's); with `reference`, a second cloud without the tenancy script
        where the shop's login publishes the same schools."""
        eng = self.engine(engine)
        pid = os.getpid()
        self.db = "twt_%d" % pid
        more = "".join("INSERT INTO t_Scuole (codiceScuola, InAggiornamento, RagioneSociale) VALUES ('%s', 0, '%s');\n"
                       % (code, name.replace("'", "''")) for code, name in MORE_SCHOOLS)
        self.databases.append(self.db)
        eng.create(self.db, more, tenancy_script)
        self.a = School("A", A_CODES, A_IDS, "twt_a_%d" % pid)
        self.b = School("B", B_CODES, B_IDS, "twt_b_%d" % pid)
        if tenancy_script:
            for s in (self.a, self.b):
                self.logins.append(s.login)
                eng.create_login(self.db, s.login, s.password, "tw_scuola")
                for code in s.codes:
                    eng.grant(self.db, s.login, code)
        # C: rows of the shop's own under B's code in lower case, in a table keyed by id, one
        # keyed by code and one keyed by both.
        eng.execute(self.db, "INSERT INTO t_lingue (CodiceScuola, IDTarvelo, CodiceISO) VALUES ('altra', 1, 'it');"
                             "INSERT INTO t_TipiBuono (IdScuola, IDTipoBuono, Descrizione) VALUES (5, 1, 'buono C');"
                             "INSERT INTO t_Livelli (IdScuola, CodiceScuola, IDLivelloISO) VALUES (5, 'altra', 1);")
        self.check_ids(eng.dump(self.db))
        if reference:
            self.ref_db = "twr_%d" % pid
            self.databases.append(self.ref_db)
            eng.create(self.ref_db, more, False)
        for s in (self.a, self.b):
            s.folder = self.make_school("%s-login" % s.name, s)
            if reference:
                s.ref_folder = self.make_school("%s-shop" % s.name, s)

    def check_ids(self, tables):
        found = ids_by_code(tables)
        expected = dict(zip(A_CODES + B_CODES + (C_CODE,), A_IDS + B_IDS + (C_ID,)))
        self.assertEqual({c: found.get(c) for c in expected}, expected, "harness: the schools' t_Scuole ids")

    def make_school(self, name, school):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        shutil.copy2(PROGRAM, os.path.join(folder, "tarveloweb"))
        courses, agencies, days = SCHOOL
        script = (fault_test.read(os.path.join(SOURCE, "schema", "local.sql"))
                  + "CREATE TEMP TABLE demo_size (courses, agencies, season_days);\n"
                  + "INSERT INTO demo_size VALUES (%d, %d, %d);\n" % (courses, agencies, days)
                  + fault_test.read(os.path.join(SOURCE, "schema", "demo.sql")))
        if school.name == "B":
            script += B_LOCAL
        else:
            script += "UPDATE t_Agenzie SET Descrizione = '%s' WHERE IDAgenzia = %d;" % (
                fault_test.LONG_NAME.replace("'", "''"), LONG_AGENCY)
        subprocess.run(["sqlite3", "-bail", os.path.join(folder, "school.db")], input=script, text=True,
                       check=True, timeout=60)
        return folder

    def local(self, school, sql, reference_too=True):
        for folder in (school.folder, school.ref_folder if reference_too else None):
            if folder:
                with closing(sqlite3.connect(os.path.join(folder, "school.db"), timeout=30)) as db, db:
                    db.executescript(sql)

    # -- runs -------------------------------------------------------------------------------------
    def run_program(self, folder, database, user, password, args=(), settings=None):
        """One run of the program; returns (run, exit status)."""
        s = dict(SETTINGS, **(settings or {}))
        lines = ["[DataBase]", "Nome=school.db", "AttesaBlocco=%d" % s["AttesaBlocco"], "", "[TarveloWeb]"]
        lines += self.eng.ini(database, user)
        if not tls_attributes(self.eng.odbc):
            lines.append("Cifratura=no")
        lines += ["%s=%s" % (k, s[k]) for k in ("TimeoutComando", "TempoRiprova", "AttesaScuola")]
        with open(os.path.join(folder, "TVDataServer.ini"), "w") as f:
            f.write("\n".join(lines) + "\n")
        for name in ("SiteUpdate.txt", "SiteUpdateErr.txt"):
            if os.path.exists(os.path.join(folder, name)):
                os.unlink(os.path.join(folder, name))
        env = dict(os.environ, TARVELOWEB_UI="console", XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   TARVELOWEB_PASSWORD=password)
        run = fault_test.Run(self.procs, folder, env, args)
        return run, run.wait(RUN_LIMIT)

    def as_school(self, school, args=(), settings=None):
        return self.run_program(school.folder, self.db, school.login, school.password, args, settings)

    def as_shop(self, school, database, args=()):
        return self.run_program(school.ref_folder or school.folder, database, self.eng.server.user,
                                self.eng.server.password, args)

    def said(self, run, folder):
        return "%s\n%s\n%s" % (run.stdout(), run.stderr(),
                               fault_test.read_if_there(os.path.join(folder, "SiteUpdateErr.txt")) or "")

    def assert_status(self, run, status, allowed, what):
        self.assertIn(status, allowed, "%s: %s; said: %s %s" % (what, fault_test.describe_status(status),
                                                                 fault_test.short(run.stdout()),
                                                                 fault_test.short(run.stderr())))

    def publish_both(self):
        """First publication of both schools under their own logins."""
        for s in (self.a, self.b):
            run, status = self.as_school(s)
            self.assert_status(run, status, (0, 1), "first publication of %s under its login" % s.name)

    def outcome(self, **seen):
        if self.eng.notes:
            seen["T-SQL server on the security policy"] = sorted(set(self.eng.notes))
        print("OUTCOME %s: %s" % (self.id().split(".")[-1], "; ".join("%s %s" % kv for kv in seen.items())))
        sys.stdout.flush()

    def assert_same(self, expected, found, what):
        diff = cloud_dump.differences(expected, found)
        if diff:
            self.fail("%s:\n%s" % (what, "\n".join(diff[:60])))

    # -- the cases --------------------------------------------------------------------------------
    def publish(self, engine):
        self.fixture(engine, reference=True)
        c_before = cloud_dump.exact(rows_of(self.eng.dump(self.db), {C_ID}))
        seen = {}
        steps = (("first", None), ("unchanged", None), ("one-course", "change"), ("course-only", "change"))
        for step, change in steps:
            for s in (self.a, self.b):
                args = ()
                if change:
                    course = republish.change_course(os.path.join(s.folder, "school.db"))
                    self.assertEqual(republish.change_course(os.path.join(s.ref_folder, "school.db")), course,
                                     "harness: the same course changed in both copies of the school")
                    if step == "course-only":
                        args = ("C%d" % course,)
                run, status = self.as_school(s, args)
                ref_run, ref_status = self.as_shop(s, self.ref_db, args)
                what = "%s, %s %s" % (step, s.name, " ".join(args))
                self.assert_status(ref_run, ref_status, (0, 1), "harness: the shop's login, " + what)
                self.assertEqual(status, ref_status, "exit status under the school's login, %s (shop's: %s); said: %s"
                                 % (what, ref_status, fault_test.short(self.said(run, s.folder))))
                summaries = fault_test.cycle_summaries(run.stdout())
                self.assertEqual(len(summaries), 2, "harness: a cycle summary per identity, " + what)
                self.assertEqual(summaries, fault_test.cycle_summaries(ref_run.stdout()),
                                 "cycle summaries under the school's login and the shop's, " + what)
                written = sum(c[1] + c[2] + c[3] for cycle in summaries.values() for c in cycle.values())
                seen["%s %s written" % (step, s.name)] = written
                if step == "unchanged":
                    self.assertEqual(written, 0, "rows written by a republication with nothing changed, " + what)
                elif step != "first":
                    self.assertGreater(written, 0, "harness: the changed course wrote nothing, " + what)
                if step == "first" and s is self.a:
                    self.assertEqual(status, 1, "harness: A's long agency name is cut")
                    self.assertRegex(fault_test.read_if_there(os.path.join(s.folder, "SiteUpdateErr.txt")) or "",
                                     re.compile("t_Agenzie", re.I), "SiteUpdateErr.txt names the table whose text was cut")
            found, expected = self.eng.dump(self.db), self.eng.dump(self.ref_db)
            both = set(A_IDS + B_IDS)
            self.assert_same(cloud_dump.normalised(rows_of(expected, both, (GRANTS,))),
                             cloud_dump.normalised(rows_of(found, both, (GRANTS,))),
                             "after '%s', the schools' rows differ from the shop's login's" % step)
            for s in (self.a, self.b):
                self.assertGreater(len(rows_of(found, set(s.ids))["t_righecorso"].rows), 0,
                                   "harness: no course day of %s published" % s.name)
        self.assert_same(c_before, cloud_dump.exact(rows_of(self.eng.dump(self.db), {C_ID})),
                         "school C's rows (code 'altra') after B's runs")
        self.outcome(**seen)

    def foreign_code(self, engine, which):
        self.fixture(engine)
        self.publish_both()
        target = A_CODES[0] if which == "first" else A_CODES[1]
        self.local(self.b, "UPDATE Master SET CodiceScuolaWEB = '%s';" % target if which == "first"
                   else "UPDATE Master4 SET codiceScuolaAlt = '%s';" % target, reference_too=False)
        # A is being published: its marks set and its locks held by a shop session.
        self.eng.execute(self.db, "UPDATE t_Scuole SET InAggiornamento = 1 WHERE Id IN (1, 2)")
        with closing(self.eng.admin(self.db)) as holder:
            for i in A_IDS:
                self.assertTrue(self.eng.hold_lock(holder, i), "harness: A's lock %d taken by the shop" % i)
            before = self.eng.dump(self.db)
            run, status = self.as_school(self.b)
            after = self.eng.dump(self.db)
            with closing(self.eng.admin(self.db)) as other:
                still_held = [i for i in A_IDS if not self.eng.hold_lock(other, i)]
        said = self.said(run, self.b.folder)
        self.outcome(status=fault_test.describe_status(status), said=fault_test.short(said, 400),
                     locks_still_held=still_held)
        self.assert_status(run, status, (3,), "B's run with A's code as its %s identity" % which)
        self.assert_same(cloud_dump.exact(rows_of(before, set(A_IDS))), cloud_dump.exact(rows_of(after, set(A_IDS))),
                         "A's rows (and marks) after B's run")
        marks = after["t_scuole"]
        self.assertEqual(sorted(r[marks.column("inaggiornamento")] for r in marks.rows
                                if int(r[marks.column("id")]) in A_IDS), ["1", "1"], "A's marks after B's run")
        self.assertEqual(still_held, list(A_IDS), "A's locks are still the shop's after B's run")
        self.assertNotRegex(run.stdout() + run.stderr(), fault_test.WAITS_SAID, "B's run waited for A's lock")
        if which == "first":
            self.assert_same(cloud_dump.exact(before), cloud_dump.exact(after), "the cloud after B's refused run")
        self.assertIn(NOT_GRANTED, said, "the refusal says that B's login may not publish A's school")

    def insert_sql(self, table, school, parents, parent_school=None):
        """An INSERT of a row of `table` for `school` (its first id and code), hung on a parent row
        of `parent_school` (default: the same school)."""
        id_column, code_column, parent = TABLES[table]
        values = {}
        if table == GRANTS:
            values = {"utente": self.b.login, "codicescuola": school.codes[0]}
        elif table == "t_scuole":
            values = {"codicescuola": school.codes[0]}
        else:
            if id_column:
                values[id_column] = school.ids[0]
            if code_column:
                values[code_column] = school.codes[0]
            if parent:
                values[parent[0]] = parents[(parent[1], (parent_school or school).name)]
        return "INSERT INTO %s (%s) VALUES (%s)" % (table, ", ".join(values), ", ".join(literal(v) for v in values.values()))

    def parents(self, tables):
        """{(parent table, school name): the ID of one parent row of that school}."""
        out = {}
        for s in (self.a, self.b):
            for table in ("t_corsi", "t_periodiprivate"):
                t = rows_of(tables, set(s.ids))[table]
                if t.rows:
                    out[(table, s.name)] = int(t.rows[0][t.column("id")])
        return out

    def refused(self, db, sql, what):
        """Runs a statement that must be refused; returns the server's words."""
        cursor = db.cursor()
        try:
            cursor.execute(sql)
        except pyodbc.Error as e:
            self.assertRegex(str(e), REFUSED, "%s: refused, but not by the tenancy rules: %s" % (what, sql))
            if not db.autocommit:
                db.rollback()
            return str(e)
        self.fail("%s was not refused (%d rows): %s" % (what, cursor.rowcount, sql))

    def hand_connection(self, engine):
        self.fixture(engine)
        self.publish_both()
        tables = self.eng.dump(self.db)
        self.assertEqual(sorted(tables), sorted(TABLES), "harness: the cloud's tables and the test's list")
        # Every table gets rows of both schools: the program leaves some empty, and the payment
        # table is the shop's (added after the publications, which a payment would stop).
        for table in sorted(TABLES, key=lambda n: (n not in ("t_corsi", "t_periodiprivate"), n)):
            for s in (self.a, self.b):
                if not rows_of(tables, set(s.ids))[table].rows and table != GRANTS:
                    self.eng.execute(self.db, self.insert_sql(table, s, self.parents(tables)))
                    tables = self.eng.dump(self.db)
        parents = self.parents(tables)
        before = self.eng.dump(self.db)
        codes = ids_by_code(before)
        b_login = self.b.login
        checked = []
        with closing(self.eng.connect(self.db, b_login, self.b.password)) as db, \
                closing(self.eng.connect(self.db, b_login, self.b.password, autocommit=False)) as tx:
            cursor = db.cursor()
            for table in sorted(TABLES):
                t = before[table]
                own = rows_of(before, set(B_IDS))[table] if table != GRANTS else cloud_dump.Table(
                    table, t.columns, [r for r in t.rows if r[t.column("utente")] == b_login])
                others = [r for r in t.rows if r not in own.rows]
                self.assertTrue(own.rows and others, "harness: %s holds rows of B and of others" % table)
                # Reads: exactly its own rows.
                cursor.execute("SELECT * FROM %s" % table)
                columns = [d[0].lower() for d in cursor.description]
                seen = cloud_dump.Table(table, columns, [tuple(None if v is None else str(v) for v in r)
                                                          for r in cursor.fetchall()])
                if table == GRANTS:
                    self.assertEqual(sorted((r[columns.index("utente")], r[columns.index("codicescuola")]) for r in seen.rows),
                                     sorted((b_login, c) for c in B_CODES), "the grants B's login reads")
                else:
                    self.assertEqual(row_ids(seen), row_ids(own), "the rows of %s that B's login reads" % table)
                # Writes aimed at A's rows: nothing changes, or the statement is refused.
                id_column, code_column, parent = TABLES[table]
                if table == GRANTS:
                    at_a = "utente = %s" % literal(self.a.login)
                elif id_column:
                    at_a = "%s IN (%s)" % (id_column, ", ".join(map(str, A_IDS)))
                else:
                    at_a = "%s IN (%s)" % (code_column, ", ".join(literal(c) for c in A_CODES))
                column = SETTABLE.get(table) or next(c for c in t.columns if c not in ("id", "utente"))
                for sql in ("UPDATE %s SET %s = %s WHERE %s" % (table, column, column, at_a),
                            "DELETE FROM %s WHERE %s" % (table, at_a)):
                    try:
                        cursor.execute(sql)
                        self.assertEqual(cursor.rowcount, 0, "B's login changed rows of A: " + sql)
                    except pyodbc.Error as e:
                        self.assertRegex(str(e), REFUSED, "refused, but not by the tenancy rules: " + sql)
                        self.assertTrue(table in READ_ONLY or sql.startswith("DELETE FROM t_scuole"),
                                        "B's login may not even try: " + sql)
                # A row for A: refused; the same for B goes in (then rolled back), so the statement
                # itself is sound.
                self.refused(db, self.insert_sql(table, self.a, parents), "B's insert of a row of A into " + table)
                if table in READ_ONLY:
                    self.refused(db, self.insert_sql(table, self.b, parents), "B's insert into " + table)
                    if table == "t_scuole":
                        self.refused(db, "UPDATE t_scuole SET codicescuola = %s WHERE id = %d" % (
                            literal(A_CODES[0]), B_IDS[0]), "B's school row given A's code")
                        # Its own mark, as the program sets and clears it (it says nothing when
                        # the statement fails).
                        for mark in ("1", "0"):
                            cursor.execute("UPDATE t_Scuole SET InAggiornamento='%s' WHERE Id = %d" % (mark, B_IDS[0]))
                            self.assertEqual(cursor.rowcount, 1, "B's login marking its own school")
                    checked.append(table)
                    continue
                tcur = tx.cursor()
                tcur.execute(self.insert_sql(table, self.b, parents))
                self.assertEqual(tcur.rowcount, 1, "B's own insert into " + table)
                tx.rollback()
                # Its own rows moved to A, or hung on A's parent row: refused.
                one = int(own.rows[0][own.column("id")])
                if id_column:
                    self.refused(db, "UPDATE %s SET %s = %d WHERE id = %d" % (table, id_column, A_IDS[0], one),
                                 "B's row of %s moved to A's id" % table)
                if code_column:
                    self.refused(db, "UPDATE %s SET %s = %s WHERE id = %d" % (table, code_column, literal(A_CODES[0]), one),
                                 "B's row of %s moved to A's code" % table)
                    self.refused(db, "UPDATE %s SET %s = %s WHERE id = %d" % (table, code_column, literal(C_CODE), one),
                                 "B's row of %s moved to its code in lower case" % table)
                if parent:
                    self.refused(db, self.insert_sql(table, self.b, parents, self.a),
                                 "B's row of %s hung on A's %s" % (table, parent[1]))
                    self.refused(db, "UPDATE %s SET %s = %d WHERE id = %d" % (table, parent[0],
                                                                                parents[(parent[1], "A")], one),
                                 "B's row of %s moved to A's %s" % (table, parent[1]))
                # A DELETE without a WHERE removes B's own rows, and only them (rolled back).
                tcur.execute("DELETE FROM %s" % table)
                self.assertEqual(tcur.rowcount, len(own.rows), "rows a DELETE of all %s removes for B's login" % table)
                tx.rollback()
                checked.append(table)
        after = self.eng.dump(self.db)
        self.outcome(tables=len(checked), rows_of_others=sum(len(t.rows) for t in rows_of(before, set(A_IDS) | {C_ID}).values()))
        self.assertEqual(sorted(checked), sorted(TABLES), "harness: every table checked")
        self.assert_same(cloud_dump.exact(before), cloud_dump.exact(after), "the cloud after B's statements by hand")
        self.assertEqual(codes, ids_by_code(after), "harness: the schools")

    def shop_sees_all(self, engine):
        self.fixture(engine)
        self.publish_both()
        login, password = "twt_n_%d" % os.getpid(), "Tw_" + secrets.token_hex(8)
        self.logins.append(login)
        self.eng.create_login(self.db, login, password, "tw_negozio")
        tables = self.eng.dump(self.db)
        with closing(self.eng.connect(self.db, login, password, autocommit=False)) as db:
            cursor = db.cursor()
            for table in sorted(TABLES):
                cursor.execute("SELECT * FROM %s" % table)
                columns = [d[0].lower() for d in cursor.description]
                seen = cloud_dump.Table(table, columns, [tuple(None if v is None else str(v) for v in r)
                                                          for r in cursor.fetchall()])
                self.assertEqual(len(seen.rows), len(tables[table].rows), "rows of %s the shop's login reads" % table)
                if "id" in columns:
                    self.assertEqual(row_ids(seen), row_ids(tables[table]), "the rows of %s the shop's login reads" % table)
            for s in (self.a, self.b):
                cursor.execute("UPDATE t_corsi SET Ordine = Ordine WHERE IdScuola = %d" % s.ids[0])
                self.assertEqual(cursor.rowcount, len([r for r in tables["t_corsi"].rows
                                                       if r[tables["t_corsi"].column("idscuola")] == str(s.ids[0])]),
                                 "courses of %s the shop's login updates" % s.name)
            db.rollback()
        # The shop's shared login still publishes, rules or not.
        run, status = self.as_shop(self.a, self.db)
        self.assert_status(run, status, (0, 1), "A published by the shop's shared login")
        self.outcome(tables=len(TABLES), rows=sum(len(t.rows) for t in tables.values()),
                     shared_login=fault_test.describe_status(status))

    def lock_and_payment(self, engine):
        self.fixture(engine)
        self.publish_both()
        before = self.eng.dump(self.db)
        with closing(self.eng.admin(self.db)) as holder:
            self.assertTrue(self.eng.hold_lock(holder, A_IDS[0]), "harness: A's lock taken by the shop")
            run, status = self.as_school(self.a, settings={"AttesaScuola": 3})
        waited = bool(fault_test.WAITS_SAID.search(run.stdout() + run.stderr()))
        self.assert_status(run, status, (4,), "A's run while the shop holds A's lock")
        self.assertTrue(waited, "A's run did not say that it waits for its lock")
        self.assert_same(cloud_dump.exact(before), cloud_dump.exact(self.eng.dump(self.db)),
                         "the cloud after the run that waited")
        # A payment of B's: A publishes; one of A's own: A does not.
        self.eng.execute(self.db, "INSERT INTO t_TransazioniInCorso (Idscuola) VALUES (%d)" % B_IDS[0])
        run, other_payment = self.as_school(self.a)
        self.assert_status(run, other_payment, (0, 1), "A's run with a payment of B in progress")
        self.eng.execute(self.db, "INSERT INTO t_TransazioniInCorso (Idscuola) VALUES (%d)" % A_IDS[0])
        before = self.eng.dump(self.db)
        run, own_payment = self.as_school(self.a)
        self.outcome(lock_held=fault_test.describe_status(status), said_wait=waited,
                     other_payment=fault_test.describe_status(other_payment),
                     own_payment=fault_test.describe_status(own_payment))
        self.assert_status(run, own_payment, (4,), "A's run with a payment of A in progress")
        self.assert_same(cloud_dump.exact(before), cloud_dump.exact(self.eng.dump(self.db)),
                         "the cloud after the run a payment stopped")

    def grant_call(self, engine):
        self.fixture(engine)
        answers = {}
        for login, code, what in (("twt_nobody_%d" % os.getpid(), A_CODES[0], "an unknown login"),
                                  (self.a.login, A_CODES[0].lower(), "a code in the wrong case"),
                                  (self.a.login, A_CODES[0] + " ", "a code with a trailing blank"),
                                  (self.a.login, None, "no code")):
            with self.assertRaises(Exception, msg="tw_grant_school with %s" % what) as refused:
                self.eng.grant(self.db, login, code)
            answers[what] = str(refused.exception)
            self.assertRegex(answers[what], "nessun utente|nessun login" if "login" in what else "nessuna scuola",
                             "tw_grant_school's message for %s" % what)
        self.eng.grant(self.db, self.a.login, A_CODES[0])
        grants = self.eng.dump(self.db)[GRANTS]
        self.assertEqual(sorted((r[0], r[1]) for r in grants.rows),
                         sorted([(self.a.login, c) for c in A_CODES] + [(self.b.login, c) for c in B_CODES]),
                         "the grants after a second grant of the same code")
        with closing(self.eng.connect(self.db, self.b.login, self.b.password)) as db:
            call = ("SELECT tw_grant_school(%s, %s)" if engine == "postgres" else "EXEC tw_grant_school %s, %s") % (
                literal(self.b.login), literal(A_CODES[0]))
            said = self.refused(db, call, "tw_grant_school called by a school's login")
        self.outcome(said_by_school=fault_test.short(said, 200), **{k: fault_test.short(v, 200) for k, v in answers.items()})

    def tsql_predicates(self, engine):
        self.fixture(engine, tenancy_script=False)
        self.eng.run_tenancy_script(self.db)  # without the stand-in: the functions alone decide
        for s in (self.a, self.b):
            self.logins.append(s.login)
            self.eng.create_login(self.db, s.login, s.password, "tw_scuola")
            for code in s.codes:
                self.eng.grant(self.db, s.login, code)
        shop, shop_password = "twt_n_%d" % os.getpid(), "Tw_" + secrets.token_hex(8)
        self.logins.append(shop)
        self.eng.create_login(self.db, shop, shop_password, "tw_negozio")
        ids = {}
        with closing(self.eng.admin(self.db)) as db:
            cursor = db.cursor()
            for s in (self.a, self.b):
                for table in ("t_corsi", "t_PeriodiPrivate"):
                    cursor.execute("INSERT INTO %s (IdScuola) OUTPUT INSERTED.ID VALUES (%d)" % (table, s.ids[0]))
                    ids[(table.lower(), s.name)] = cursor.fetchone()[0]
            # Called here by hand (this server's right for a function is EXECUTE, SQL Server's
            # SELECT); a schema-bound security policy needs no right at all.
            cursor.execute("GRANT EXECUTE ON SCHEMA::tw_sicurezza TO tw_scuola, tw_negozio")
        a, b = self.a, self.b
        # (call, A's login, B's login): whether the function lets the row through.
        cases = [
            ("fn_Codice('DEMO')", 1, 0), ("fn_Codice('DEMOCLUB')", 1, 0), ("fn_Codice('ALTRA')", 0, 1),
            ("fn_Codice('altra')", 0, 0), ("fn_Codice('demo')", 0, 0), ("fn_Codice('ALTRA ')", 0, 0),
            ("fn_Codice(NULL)", 0, 0),
            ("fn_Id(1)", 1, 0), ("fn_Id(2)", 1, 0), ("fn_Id(3)", 0, 1), ("fn_Id(4)", 0, 1), ("fn_Id(5)", 0, 0),
            ("fn_Id(NULL)", 0, 0),
            ("fn_IdCodice(1, 'DEMO')", 1, 0), ("fn_IdCodice(2, 'DEMO')", 1, 0), ("fn_IdCodice(3, 'ALTRA')", 0, 1),
            ("fn_IdCodice(3, 'DEMO')", 0, 0), ("fn_IdCodice(1, 'ALTRA')", 0, 0), ("fn_IdCodice(5, 'altra')", 0, 0),
            ("fn_IdCodice(3, 'altra')", 0, 0),
            ("fn_IdCorso(1, %d)" % ids[("t_corsi", "A")], 1, 0), ("fn_IdCorso(3, %d)" % ids[("t_corsi", "B")], 0, 1),
            ("fn_IdCorso(3, %d)" % ids[("t_corsi", "A")], 0, 0), ("fn_IdCorso(1, %d)" % ids[("t_corsi", "B")], 0, 0),
            ("fn_IdPeriodo(1, %d)" % ids[("t_periodiprivate", "A")], 1, 0),
            ("fn_IdPeriodo(3, %d)" % ids[("t_periodiprivate", "B")], 0, 1),
            ("fn_IdPeriodo(3, %d)" % ids[("t_periodiprivate", "A")], 0, 0),
            ("fn_Utente('%s')" % a.login, 1, 0), ("fn_Utente('%s')" % b.login, 0, 1),
        ]
        found = {}
        for who, password in ((a.login, a.password), (b.login, b.password), (shop, shop_password),
                              (self.eng.server.user, self.eng.server.password)):
            with closing(self.eng.connect(self.db, who, password)) as db:
                cursor = db.cursor()
                for call, _, _ in cases:
                    cursor.execute("SELECT COUNT(*) FROM tw_sicurezza.%s" % call)
                    found[(who, call)] = cursor.fetchone()[0]
        wrong = ["%s as %s: %d, expected %d" % (call, who, found[(who, call)], expected)
                 for call, for_a, for_b in cases
                 for who, expected in ((a.login, for_a), (b.login, for_b), (shop, 1), (self.eng.server.user, 1))
                 if found[(who, call)] != expected]
        self.outcome(calls=len(found), wrong=len(wrong))
        self.assertTrue(self.eng.notes and all(POLICY_UNSUPPORTED.search(n) for n in self.eng.notes),
                        "harness: the T-SQL server refused the security policy as unsupported")
        self.assertEqual(wrong, [], "the predicate functions of tenancy.sqlserver.sql")


SERVERS = ("postgres", "tsql")
CASES = {
    "publish": SERVERS,
    "foreign_code_first": SERVERS,
    "foreign_code_second": SERVERS,
    "hand_connection": SERVERS,
    "shop_sees_all": SERVERS,
    "lock_and_payment": SERVERS,
    "grant_call": SERVERS,
    "tsql_predicates": ("tsql",),
}


def _add_cases():
    for case, engines in CASES.items():
        for engine in engines:
            if case.startswith("foreign_code_"):
                body = (lambda c, e: lambda self: self.foreign_code(e, c[len("foreign_code_"):]))(case, engine)
            else:
                body = (lambda c, e: lambda self: getattr(self, c)(e))(case, engine)
            setattr(TenancyTests, "test_%s_%s" % (case, engine), body)


_add_cases()


def main(argv):
    global PROGRAM
    if "--list" in argv:
        for name in sorted(n for n in dir(TenancyTests) if n.startswith("test_")):
            print(name[5:])
        return 0
    if "--program" in argv:
        i = argv.index("--program")
        PROGRAM = os.path.abspath(argv[i + 1])
        del argv[i:i + 2]
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        print("usage: tenancy_test.py --program PATH [unittest arguments]", file=sys.stderr)
        return 2
    unittest.main(argv=[argv[0]] + argv[1:], verbosity=2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
