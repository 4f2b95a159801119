#!/usr/bin/python3
"""A cloud database on the T-SQL server (through FreeTDS ODBC, pyodbc), for bench/server:

  tsql_cloud.py create ODBC DB [SQLFILE ...]   CREATE DATABASE DB, then run the SQL files in it
  tsql_cloud.py count ODBC DB                  the rows of every table, summed
  tsql_cloud.py dump ODBC DB                   every table and column, rows sorted, as text
  tsql_cloud.py load ODBC FROM TO PORT [WAY]   the rows of FROM written into TO (same schema,
                                               empty) through the port PORT in one transaction;
                                               prints what it sent and the seconds from its
                                               connection to its commit. WAY: values (1,000-row
                                               VALUES lists) or json (1,000 rows a statement as
                                               one OPENJSON text, the program's form); both in
                                               batches of 2 MB

ODBC is a connection string (scripts/tsql-test-server's); its Database= and Port= are replaced,
and the server's certificate is verified with the authority of FREETDSCONF (tests/tools/server_link.py).
A SQL file is split into statements at ';' outside literals, its comment lines dropped first
(they hold ';' and apostrophes).
"""

import json
import os
import sys
import time

import pyodbc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "tools"))
import server_link  # noqa: E402

# The limit's VALUES lists: SQL Server's longest, in batches of the program's size.
ROWS_PER_INSERT = 1000
BATCH_BYTES = 2 * 1024 * 1024


def connection_string(odbc, database=None, port=None):
    parts = [p for p in odbc.split(";") if p]
    out = []
    for p in parts:
        key = p.split("=", 1)[0].strip().lower()
        if (key == "database" and database) or (key == "port" and port):
            continue
        out.append(p)
    if database:
        out.append("Database=" + database)
    if port:
        out.append("Port=" + str(port))
    return ";".join(out)


def connect(odbc, database=None, port=None, autocommit=True):
    return pyodbc.connect(server_link.freetds_verified(connection_string(odbc, database, port)), autocommit=autocommit)


def statements(text):
    """The statements of a SQL script: comments dropped, split at ';' outside literals."""
    lines = []
    for line in text.splitlines():
        if line.lstrip().startswith("--"):
            continue
        lines.append(line)
    text = "\n".join(lines)
    out, current, quoted = [], [], False
    for ch in text:
        if ch == "'":
            quoted = not quoted
        if ch == ";" and not quoted:
            out.append("".join(current))
            current = []
        else:
            current.append(ch)
    out.append("".join(current))
    return [s.strip() for s in out if s.strip()]


def create(odbc, db, files):
    with connect(odbc) as c:
        c.execute("CREATE DATABASE " + db)
    with connect(odbc, db) as c:
        for path in files:
            with open(path, encoding="utf-8") as f:
                for sql in statements(f.read()):
                    c.execute(sql)


def tables(cursor):
    cursor.execute("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = SCHEMA_NAME() "
                   "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME")
    return [r[0] for r in cursor.fetchall()]


def columns(cursor, table):
    cursor.execute("SELECT COLUMN_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = SCHEMA_NAME() "
                   "AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION", table)
    return [(r[0], r[1].lower()) for r in cursor.fetchall()]


def identity_column(cursor, table):
    cursor.execute("SELECT name FROM sys.columns WHERE object_id = OBJECT_ID(?) AND is_identity = 1", table)
    row = cursor.fetchone()
    return row[0] if row else None


def count(odbc, db):
    with connect(odbc, db) as c:
        cur = c.cursor()
        total = 0
        for t in tables(cur):
            cur.execute("SELECT COUNT(*) FROM " + t)
            total += cur.fetchone()[0]
    return total


def text_of(value):
    if value is None:
        return "NULL"
    if isinstance(value, bytes):
        return "0x" + value.hex()
    if isinstance(value, float):
        return repr(value)
    return str(value)


def dump(odbc, db, out):
    with connect(odbc, db) as c:
        cur = c.cursor()
        for t in tables(cur):
            cols = [name for name, _ in columns(cur, t)]
            cur.execute("SELECT " + ",".join(cols) + " FROM " + t)
            rows = sorted("\t".join(text_of(v) for v in row) for row in cur.fetchall())
            out.write("== %s (%s) %d rows\n" % (t, ",".join(cols), len(rows)))
            for r in rows:
                out.write(r + "\n")


def literal(value):
    """The value as a T-SQL literal that gives it back exactly."""
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int,)):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, str):
        return "N'" + value.replace("'", "''") + "'"
    if isinstance(value, bytes):
        return "0x" + value.hex()
    if hasattr(value, "isoformat"):
        return "'" + value.isoformat() + "'"
    return str(value)  # Decimal


TEXT_TYPES = {"nvarchar", "varchar", "nchar", "char", "ntext", "text"}
JSON_COLUMNS_PER_GROUP = 40


def json_value(value):
    if value is None or isinstance(value, (int, float)):
        return value
    if hasattr(value, "isoformat"):
        return value.isoformat()
    return str(value)


def json_insert(table, cols, types, rows):
    """The rows as one INSERT ... SELECT FROM OPENJSON, in the program's form."""
    doc = json.dumps([{"c%d" % i: json_value(v) for i, v in enumerate(r)} for r in rows], ensure_ascii=False)
    groups = [range(s, min(s + JSON_COLUMNS_PER_GROUP, len(cols))) for s in range(0, len(cols), JSON_COLUMNS_PER_GROUP)]
    applies = " ".join("CROSS APPLY OPENJSON(r.value) WITH (%s) g%d" % (
        ",".join("c%d %s '$.c%d'" % (i, "nvarchar(max)" if types[i] in TEXT_TYPES else types[i], i) for i in g), k)
        for k, g in enumerate(groups))
    select = ",".join("g%d.c%d" % (k, i) for k, g in enumerate(groups) for i in g)
    return "INSERT INTO %s (%s) SELECT %s FROM OPENJSON(N'%s') r %s ORDER BY CAST(r.[key] AS int)" % (
        table, ",".join(cols), select, doc.replace("'", "''"), applies)


def load(odbc, source, target, port, way="values"):
    """Sends the rows of `source` to `target` through `port`, 1,000 rows a statement in 2 MB
    batches, one transaction; returns (statements, batches, seconds)."""
    with connect(odbc, source) as c:
        cur = c.cursor()
        plan = []
        for t in tables(cur):
            cols_types = columns(cur, t)
            cols = [name for name, _ in cols_types]
            ident = identity_column(cur, t)
            cur.execute("SELECT " + ",".join(cols) + " FROM " + t + (" ORDER BY " + ident if ident else ""))
            rows = cur.fetchall()
            if not rows:
                continue
            if way == "json":
                types = [kind for _, kind in cols_types]
                plan.append((t, cols, ident, [json_insert(t, cols, types, rows[first:first + ROWS_PER_INSERT])
                                              for first in range(0, len(rows), ROWS_PER_INSERT)]))
            else:
                head = "INSERT INTO " + t + " (" + ",".join(cols) + ") VALUES "
                values = ["(" + ",".join(literal(v) for v in row) + ")" for row in rows]
                plan.append((t, cols, ident, [head + ",".join(values[first:first + ROWS_PER_INSERT])
                                              for first in range(0, len(values), ROWS_PER_INSERT)]))
    batches, sent = [], 0
    batch, size = [], 0

    def add(sql):
        nonlocal batch, size
        if batch and size + len(sql) > BATCH_BYTES:
            batches.append(";\n".join(batch))
            batch, size = [], 0
        batch.append(sql)
        size += len(sql)

    for t, cols, ident, inserts in plan:
        if ident:
            add("SET IDENTITY_INSERT " + t + " ON")
        for sql in inserts:
            add(sql)
            sent += 1
        if ident:
            add("SET IDENTITY_INSERT " + t + " OFF")
    if batch:
        batches.append(";\n".join(batch))
    started = time.monotonic()
    with connect(odbc, target, port, autocommit=False) as c:
        cur = c.cursor()
        for b in batches:
            cur.execute(b)
            while cur.nextset():
                pass
        c.commit()
    return sent, len(batches), time.monotonic() - started


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    cmd, args = argv[1], argv[2:]
    if cmd == "create" and len(args) >= 2:
        create(args[0], args[1], args[2:])
    elif cmd == "count" and len(args) == 2:
        print(count(args[0], args[1]))
    elif cmd == "dump" and len(args) == 2:
        dump(args[0], args[1], sys.stdout)
    elif cmd == "load" and len(args) in (4, 5) and (len(args) == 4 or args[4] in ("values", "json")):
        sent, batches, seconds = load(args[0], args[1], args[2], int(args[3]), *args[4:])
        print("%d INSERTs in %d batches, %.2f s" % (sent, batches, seconds))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
