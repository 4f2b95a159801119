#!/usr/bin/env python3
"""Every row of every table of a cloud database, for comparing a database before and after
a run: the embedded SQLite file, a PostgreSQL database read with psql, or a database of the
T-SQL server (schema dbo) read with pyodbc through FreeTDS.

Two forms:
  exact       every column, rows sorted: "the cloud is exactly as it was";
  normalised  rows sorted with the identity columns dropped (the ID / Id of every table but
              t_Scuole, whose ids are the fixture's own) and the references to identity rows
              replaced by the referenced row's content, because a new run gives new ids to the
              rows it writes again:
                t_DisponibilitaCorso.IDCorso, t_RigheCorso.IDCorso -> the course's IdScuola and
                    Idcorso (the school's own course number) from t_corsi
                t_ListinoPrivate.IdPeriodo -> the period's row of t_PeriodiPrivate without its ID
              A reference to a row that does not exist reads "missing <id>". The other IDCorso
              columns (t_ListinoCorsiPacchetto, t_LivelliNascosti, t_CorsiServizi) hold the
              school's own course numbers and stay as they are.
Values are compared as the engine prints them (psql COPY text, Python's text of the SQLite
value, or the T-SQL value written as _tsql_text says); NULL stays distinct from an empty text.

  cloud_dump.py --sqlite FILE [--normalise] [--table T ...]
  cloud_dump.py --pg HOST:PORT:USER:DATABASE [--normalise]     (password from PGPASSWORD, TLS
                                                               from PGSSLMODE, PGSSLROOTCERT)
  cloud_dump.py --tsql DATABASE [--normalise]     (connection string from TW_TSQL_ODBC, the
                                                  authority from FREETDSCONF)
"""

import argparse
import datetime
import os
import sqlite3
from contextlib import closing
import subprocess
import sys

IDENTITY = "id"
KEEPS_IDS = {"t_scuole"}
COURSE_REFERENCES = {("t_disponibilitacorso", "idcorso"), ("t_righecorso", "idcorso")}
PERIOD_REFERENCES = {("t_listinoprivate", "idperiodo")}


class Table:
    def __init__(self, name, columns, rows):
        self.name = name
        self.columns = columns  # lower case
        self.rows = rows        # tuples of text or None

    def column(self, name):
        return self.columns.index(name)


def _sort_key(row):
    return tuple((v is None, "" if v is None else v) for v in row)


def _text(value):
    if value is None:
        return None
    if isinstance(value, bytes):
        return "x'" + value.hex() + "'"
    return str(value)


def dump_sqlite(path):
    """{table: Table} of a SQLite file. Opened as any reader would: a hot journal left by a
    killed writer is rolled back first."""
    tables = {}
    with closing(sqlite3.connect(path, timeout=30)) as db, db:
        names = [r[0] for r in db.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")]
        for name in names:
            cursor = db.execute('SELECT * FROM "%s"' % name.replace('"', '""'))
            columns = [d[0].lower() for d in cursor.description]
            rows = [tuple(_text(v) for v in row) for row in cursor]
            tables[name.lower()] = Table(name.lower(), columns, rows)
    return tables


class PgServer:
    """Where a PostgreSQL server is and who logs in; psql is run with these. tls: the libpq
    settings that verify the server (server_link.libpq_env), else the environment's."""

    def __init__(self, host, port, user, password, psql="psql", tls=None):
        self.host, self.port, self.user, self.password, self.psql_path = host, int(port), user, password, psql
        self.tls = dict(tls or {})

    def env(self):
        env = dict(os.environ)
        env.update(self.tls)
        env["PGPASSWORD"] = self.password
        env["PGCONNECT_TIMEOUT"] = "10"
        return env

    def psql(self, database, sql=None, file=None, timeout=120, port=None):
        """Runs SQL text or a file with ON_ERROR_STOP; returns stdout (raises on failure)."""
        cmd = [self.psql_path, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", self.host,
               "-p", str(port or self.port), "-U", self.user, "-d", database]
        cmd += ["-f", file] if file else ["-c", sql]
        done = subprocess.run(cmd, capture_output=True, text=True, env=self.env(), timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError("psql failed (%d) on %s: %s" % (done.returncode, file or sql[:200], done.stderr.strip()))
        return done.stdout


def _unescape_copy(field):
    if field == "\\N":
        return None
    if "\\" not in field:
        return field
    out, i = [], 0
    simple = {"b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v", "\\": "\\"}
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            nxt = field[i + 1]
            if nxt in simple:
                out.append(simple[nxt])
                i += 2
                continue
        out.append(c)
        i += 1
    return "".join(out)


def dump_pg(server, database, schema="public"):
    """{table: Table} of one schema of a PostgreSQL database, in two psql calls."""
    listing = server.psql(database, (
        "SELECT c.table_name || '|' || string_agg(c.column_name, ',' ORDER BY c.ordinal_position) "
        "FROM information_schema.columns c JOIN information_schema.tables t "
        "ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
        "WHERE c.table_schema = '%s' AND t.table_type = 'BASE TABLE' "
        "GROUP BY c.table_name ORDER BY c.table_name") % schema)
    layout = []
    for line in listing.splitlines():
        if line:
            name, cols = line.split("|", 1)
            layout.append((name, cols.split(",")))
    script = "".join("\\echo @@TABLE %s\nCOPY %s.%s TO STDOUT;\n" % (n, schema, n) for n, _ in layout)
    done = subprocess.run([server.psql_path, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", server.host, "-p",
                           str(server.port), "-U", server.user, "-d", database],
                          input=script, capture_output=True, text=True, env=server.env(), timeout=300)
    if done.returncode != 0:
        raise RuntimeError("psql dump of %s failed: %s" % (database, done.stderr.strip()))
    columns = dict(layout)
    tables = {n: Table(n, [c.lower() for c in columns[n]], []) for n, _ in layout}
    current = None
    for line in done.stdout.split("\n"):
        if line.startswith("@@TABLE "):
            current = tables[line[8:]]
            continue
        if line == "" or current is None:
            continue
        current.rows.append(tuple(_unescape_copy(f) for f in line.split("\t")))
    return tables


def float_text(value):
    """A float in its shortest exact form, without ".0" when whole, as PostgreSQL prints float8."""
    return str(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)


def _tsql_text(value):
    """A T-SQL value as text, one way every time: FLOAT as float_text, DATE as YYYY-MM-DD, TIME as
    HH:MM:SS."""
    if value is None:
        return None
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return float_text(value)
    if isinstance(value, (datetime.date, datetime.time)):  # datetime.datetime is a date too
        return value.isoformat(sep=" ") if isinstance(value, datetime.datetime) else value.isoformat()
    if isinstance(value, bytes):
        return "x'" + value.hex() + "'"
    return str(value)


def dump_tsql(odbc, database):
    """{table: Table} of the base tables of schema dbo of a database of the T-SQL server;
    `odbc` is a connection string (its Database= is replaced by `database`)."""
    import tsql_server
    tables = {}
    with closing(tsql_server.connect(odbc, database)) as db:
        cursor = db.cursor()
        for name, columns in tsql_server.tables(db):
            cursor.execute("SELECT %s FROM dbo.[%s]" % (", ".join("[%s]" % c for c in columns), name))
            rows = [tuple(_tsql_text(v) for v in row) for row in cursor.fetchall()]
            tables[name.lower()] = Table(name.lower(), [c.lower() for c in columns], rows)
    return tables


def exact(tables, leave_out=()):
    """{table: sorted rows} with every column but those named in leave_out as 'table.column'."""
    out = {}
    for name, t in tables.items():
        keep = [i for i, c in enumerate(t.columns) if "%s.%s" % (name, c) not in leave_out]
        out[name] = sorted((tuple(r[i] for i in keep) for r in t.rows), key=_sort_key)
    return out


def normalised(tables):
    """{table: sorted rows}: identity columns dropped, identity references by content."""
    return {name: sorted((content for _, content in rows), key=_sort_key) for name, rows in identified(tables).items()}


def identified(tables):
    """{table: [(id, content)]} in the dump's order: each row's identity value (None where the
    table has none, and for t_scuole, whose ids stay in the content) beside the row as
    normalised() lays it out. A run that leaves a row alone keeps this pair as it was."""
    courses = {}
    if "t_corsi" in tables:
        t = tables["t_corsi"]
        i_id, i_school, i_course = t.column("id"), t.column("idscuola"), t.column("idcorso")
        courses = {r[i_id]: "course %s/%s" % (r[i_school], r[i_course]) for r in t.rows}
    periods = {}
    if "t_periodiprivate" in tables:
        t = tables["t_periodiprivate"]
        i_id = t.column("id")
        periods = {r[i_id]: "period " + "|".join("" if v is None else v for j, v in enumerate(r) if j != i_id)
                   for r in t.rows}
    out = {}
    for name, t in tables.items():
        i_id = t.columns.index(IDENTITY) if IDENTITY in t.columns and name not in KEEPS_IDS else None
        rows = []
        for r in t.rows:
            row = []
            for c, v in zip(t.columns, r):
                if c == IDENTITY and name not in KEEPS_IDS:
                    continue
                if (name, c) in COURSE_REFERENCES and v is not None:
                    v = courses.get(v, "missing %s" % v)
                elif (name, c) in PERIOD_REFERENCES and v is not None:
                    v = periods.get(v, "missing %s" % v)
                row.append(v)
            rows.append((None if i_id is None else r[i_id], tuple(row)))
        out[name] = rows
    return out


def columns_of(tables, normalise):
    """Column names per table as exact() or normalised() lays the rows out."""
    return {n: [c for c in t.columns if not (normalise and c == IDENTITY and n not in KEEPS_IDS)]
            for n, t in tables.items()}


def differences(a, b, limit=12):
    """Human-readable lines of what differs between two {table: sorted rows} (a: expected)."""
    lines = []
    for name in sorted(set(a) | set(b)):
        ra, rb = a.get(name, []), b.get(name, [])
        if ra == rb:
            continue
        count_a, count_b = {}, {}
        for r in ra:
            count_a[r] = count_a.get(r, 0) + 1
        for r in rb:
            count_b[r] = count_b.get(r, 0) + 1
        missing = [r for r in count_a for _ in range(count_a[r] - count_b.get(r, 0))]
        extra = [r for r in count_b for _ in range(count_b[r] - count_a.get(r, 0))]
        lines.append("%s: %d rows expected, %d found; %d missing, %d unexpected" %
                     (name, len(ra), len(rb), len(missing), len(extra)))
        for r in missing[:limit]:
            lines.append("  - " + _short(r))
        for r in extra[:limit]:
            lines.append("  + " + _short(r))
    return lines


def _short(row, width=240):
    text = "|".join("NULL" if v is None else v for v in row)
    return text if len(text) <= width else text[:width] + "..."


def row_counts(tables):
    return {n: len(t.rows) for n, t in tables.items()}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--sqlite", metavar="FILE")
    where.add_argument("--pg", metavar="HOST:PORT:USER:DATABASE")
    where.add_argument("--tsql", metavar="DATABASE", help="a database of the server of TW_TSQL_ODBC")
    parser.add_argument("--normalise", action="store_true")
    parser.add_argument("--table", action="append", help="only these tables (lower case)")
    args = parser.parse_args(argv)
    if args.sqlite:
        tables = dump_sqlite(args.sqlite)
    elif args.tsql:
        odbc = os.environ.get("TW_TSQL_ODBC")
        if not odbc:
            parser.error("--tsql needs the connection string in TW_TSQL_ODBC")
        tables = dump_tsql(odbc, args.tsql)
    else:
        host, port, user, database = args.pg.split(":", 3)
        tables = dump_pg(PgServer(host, port, user, os.environ.get("PGPASSWORD", "")), database)
    rows = normalised(tables) if args.normalise else exact(tables)
    columns = columns_of(tables, args.normalise)
    for name in sorted(rows):
        if args.table and name not in args.table:
            continue
        print("== %s (%d rows): %s" % (name, len(rows[name]), ",".join(columns[name])))
        for r in rows[name]:
            print("|".join("NULL" if v is None else v.replace("\\", "\\\\").replace("\n", "\\n") for v in r))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
