#!/usr/bin/python3
"""Ways of sending rows to the T-SQL server, measured: the rows of a published cloud database
are written into empty copies of its schema, one way at a time, each through a loopback
forwarder of its own (tests/tools/tcp_forwarder.py, DELAY ms each way), in one transaction.
Prints, for each way, the seconds from the connection to the commit and the round trips.

  tsql_ways.py ODBC SOURCE_DB [--delay-ms N] [--schema FILE] [WAY ...]

WAY (default: all but the slow ones):
  values:N      INSERT ... VALUES lists of N rows, statements joined in batches of 2 MB
  params:N      a prepared INSERT of one row, executed with parameter arrays of N rows
                (SQL_ATTR_PARAMSET_SIZE, pyodbc's fast_executemany); values bound as text
  prepared:N    the same prepared INSERT executed row by row, for the first N rows of each
                table only (one round trip a row: the time is given per 1,000 rows)
  tvp           INSERT ... SELECT FROM a table-valued parameter (a table type per table)
  json:N        INSERT ... SELECT FROM OPENJSON(literal) CROSS APPLY OPENJSON WITH (...) of N rows,
                the program's form, in 2 MB batches (this server keeps JSON's escapes in the
                texts it reads: rows with quotes differ from the source)

The rows keep their ids (SET IDENTITY_INSERT) so that every way writes the very same rows;
each way's result is compared with the source, table by table.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyodbc

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tsql_cloud  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BATCH_BYTES = tsql_cloud.BATCH_BYTES


class Forwarder:
    def __init__(self, target, delay_ms, work):
        self.dir = tempfile.mkdtemp(dir=work)
        self.ready = os.path.join(self.dir, "ready")
        self.stats = os.path.join(self.dir, "stats.json")
        self.proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests/tools/tcp_forwarder.py"),
                                      "--target", str(target), "--delay-ms", str(delay_ms), "--max-seconds", "1800",
                                      "--ready", self.ready, "--stats", self.stats],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not (os.path.exists(self.ready) and os.path.getsize(self.ready) > 0):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the forwarder did not start")
            time.sleep(0.05)
        self.port = int(open(self.ready).read().split()[1])

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        with open(self.stats) as f:
            return json.load(f)["round_trips"]


def read_source(odbc, db):
    """[(table, columns, types, identity column, rows)] with the rows as Python values."""
    out = []
    with tsql_cloud.connect(odbc, db) as c:
        cur = c.cursor()
        for t in tsql_cloud.tables(cur):
            cols = tsql_cloud.columns(cur, t)
            ident = tsql_cloud.identity_column(cur, t)
            cur.execute("SELECT " + ",".join(n for n, _ in cols) + " FROM " + t +
                        (" ORDER BY " + ident if ident else ""))
            rows = [tuple(r) for r in cur.fetchall()]
            if rows:
                out.append((t, cols, ident, rows))
    return out


def as_text(value):
    """A value as the program binds it: text (numbers and dates as their text), or None."""
    if value is None:
        return None
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, bool):
        return "1" if value else "0"
    if hasattr(value, "isoformat"):
        return value.isoformat()
    return str(value)


def column_type(cursor, table, column):
    cursor.execute("SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                   "WHERE TABLE_SCHEMA = SCHEMA_NAME() AND TABLE_NAME = ? AND COLUMN_NAME = ?", table, column)
    kind, width = cursor.fetchone()
    if width is not None:
        return "%s(%s)" % (kind, "max" if width < 0 else width)
    return kind


def batches(statements):
    out, batch, size = [], [], 0
    for sql in statements:
        if batch and size + len(sql) > BATCH_BYTES:
            out.append(";\n".join(batch))
            batch, size = [], 0
        batch.append(sql)
        size += len(sql)
    if batch:
        out.append(";\n".join(batch))
    return out


def run_batches(cur, texts):
    for b in texts:
        cur.execute(b)
        while cur.nextset():
            pass


def chunks(rows, n):
    for first in range(0, len(rows), n):
        yield rows[first:first + n]


def table_statements(data, render):
    """The statements of every table: render(table, columns, rows) gives its INSERTs; a table
    whose ids are written is framed by IDENTITY_INSERT."""
    statements = []
    for t, cols, ident, rows in data:
        if ident:
            statements.append("SET IDENTITY_INSERT %s ON" % t)
        statements.extend(render(t, cols, rows))
        if ident:
            statements.append("SET IDENTITY_INSERT %s OFF" % t)
    return statements


def sent_in_batches(statements):
    texts = batches(statements)

    def send(conn, cur):
        run_batches(cur, texts)
    return send


def way_values(n):
    def prepare(data, types):
        def render(t, cols, rows):
            head = "INSERT INTO %s (%s) VALUES " % (t, ",".join(c for c, _ in cols))
            return [head + ",".join("(" + ",".join(tsql_cloud.literal(v) for v in r) + ")" for r in part)
                    for part in chunks(rows, n)]
        return sent_in_batches(table_statements(data, render))
    return prepare


def way_params(n, fast=True, first_rows=None):
    def prepare(data, types):
        plan = []
        for t, cols, ident, rows in data:
            sql = "INSERT INTO %s (%s) VALUES (%s)" % (t, ",".join(c for c, _ in cols), ",".join("?" for _ in cols))
            text_rows = [tuple(as_text(v) for v in r) for r in (rows if first_rows is None else rows[:first_rows])]
            plan.append((t, ident, sql, text_rows))

        def send(conn, cur):
            cur.fast_executemany = fast
            for t, ident, sql, rows in plan:
                if ident:
                    cur.execute("SET IDENTITY_INSERT %s ON" % t)
                for part in chunks(rows, n):
                    cur.executemany(sql, part)
                if ident:
                    cur.execute("SET IDENTITY_INSERT %s OFF" % t)
        return send
    return prepare


def way_json(n):
    def prepare(data, types):
        def render(t, cols, rows):
            kinds = [types[(t, c)].split("(")[0] for c, _ in cols]
            return [tsql_cloud.json_insert(t, [c for c, _ in cols], kinds, part) for part in chunks(rows, n)]
        return sent_in_batches(table_statements(data, render))
    return prepare


def way_tvp():
    def prepare(data, types):
        plan = []
        for t, cols, ident, rows in data:
            type_name = "tw_rows_" + t.lower()
            ddl = "CREATE TYPE %s AS TABLE (%s)" % (type_name, ",".join("%s %s" % (c, types[(t, c)]) for c, _ in cols))
            names = ",".join(c for c, _ in cols)
            plan.append((t, ident, ddl, type_name, "INSERT INTO %s (%s) SELECT %s FROM ?" % (t, names, names),
                         [tuple(as_text(v) for v in r) for r in rows]))

        def setup(conn):
            cur = conn.cursor()
            for t, ident, ddl, type_name, sql, rows in plan:
                cur.execute(ddl)

        def send(conn, cur):
            for t, ident, ddl, type_name, sql, rows in plan:
                if ident:
                    cur.execute("SET IDENTITY_INSERT %s ON" % t)
                cur.execute(sql, [type_name, "dbo"] + rows)
                if ident:
                    cur.execute("SET IDENTITY_INSERT %s OFF" % t)
        send.setup = setup
        return send
    return prepare


def make_way(way):
    name, _, arg = way.partition(":")
    n = int(arg) if arg else 0
    if name == "values":
        return way_values(n)
    if name == "params":
        return way_params(n)
    if name == "prepared":
        return way_params(1, fast=False, first_rows=n)
    if name == "json":
        return way_json(n)
    if name == "tvp":
        return way_tvp()
    raise SystemExit("unknown way: " + way)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("odbc")
    p.add_argument("source")
    p.add_argument("ways", nargs="*")
    p.add_argument("--delay-ms", type=float, default=10)
    p.add_argument("--schema", default=os.path.join(ROOT, "schema/cloud.sqlserver.sql"))
    a = p.parse_args()
    ways = a.ways or ["values:1000", "values:100", "json:1000"]
    target_port = int([x.split("=", 1)[1] for x in a.odbc.split(";") if x.lower().startswith("port=")][0])
    data = read_source(a.odbc, a.source)
    total = sum(len(d[3]) for d in data)
    with tsql_cloud.connect(a.odbc, a.source) as c:
        cur = c.cursor()
        types = {(t, col): column_type(cur, t, col) for t, cols, _, _ in data for col, _ in cols}
        expected = {}
        for t, cols, _, rows in data:
            expected[t] = sorted(tuple(tsql_cloud.text_of(v) for v in r) for r in rows)
    work = tempfile.mkdtemp(prefix="tw-ways.")
    print("%-16s %8s %10s %12s  %s" % ("way", "rows", "seconds", "round trips", "rows as the source"))
    for i, way in enumerate(ways):
        send = make_way(way)(data, types)
        target = "ways_%d_%d" % (os.getpid(), i)
        tsql_cloud.create(a.odbc, target, [a.schema])
        if hasattr(send, "setup"):
            with tsql_cloud.connect(a.odbc, target) as c:
                send.setup(c)
        fwd = Forwarder(target_port, a.delay_ms, work)
        error = ""
        try:
            started = time.monotonic()
            with tsql_cloud.connect(a.odbc, target, fwd.port, autocommit=False) as c:
                cur = c.cursor()
                send(c, cur)
                c.commit()
            seconds = time.monotonic() - started
        except pyodbc.Error as e:
            seconds, error = float("nan"), str(e)[:300]
        trips = fwd.stop()
        same = "-"
        if not error:
            with tsql_cloud.connect(a.odbc, target) as c:
                cur = c.cursor()
                same = "same"
                written = 0
                for t, cols, _, rows in data:
                    cur.execute("SELECT " + ",".join(n for n, _ in cols) + " FROM " + t)
                    got = sorted(tuple(tsql_cloud.text_of(v) for v in r) for r in cur.fetchall())
                    written += len(got)
                    if way.startswith("prepared:"):
                        continue
                    if got != expected[t]:
                        diff = next((x, y) for x, y in zip(got + [None] * len(rows), expected[t]) if x != y)
                        same = "DIFFERENT in %s: %s" % (t, str(diff)[:300])
                        break
            if way.startswith("prepared:"):
                same = "%d rows: %.2f s per 1,000 rows" % (written, seconds * 1000 / max(written, 1))
        print("%-16s %8d %10.2f %12d  %s" % (way, total, seconds, trips, error or same), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
