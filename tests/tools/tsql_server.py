#!/usr/bin/env python3
"""The T-SQL server of the tests (scripts/tsql-test-server: Babelfish through FreeTDS), reached
with pyodbc: databases made and dropped, SQL scripts run statement by statement, a database
copied row by row (the server has no template databases).

Where this server differs from SQL Server in what the tests meet: data definition answers
SQL_NO_DATA through FreeTDS (pyodbc takes it as success), and DROP DATABASE right after the
last connection to the database closed may fail for a moment with "in use": it is retried.

Every connection verifies the server's certificate (server_link.freetds_verified).
"""

import datetime
import re
import time
from contextlib import closing

import server_link

try:
    import pyodbc  # Debian's python3-pyodbc: the scripts run on /usr/bin/python3
except ImportError:  # the other tools of this folder work without it
    pyodbc = None

LOGIN_TIMEOUT = 10
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def with_database(odbc, database):
    """The connection string with its Database= replaced (or added)."""
    parts = [p for p in odbc.split(";") if p.strip() and p.split("=", 1)[0].strip().upper() != "DATABASE"]
    return ";".join(parts + ["Database=" + database])


def connect(odbc, database=None, autocommit=True, timeout=LOGIN_TIMEOUT):
    """A pyodbc connection; close it with contextlib.closing (pyodbc's own "with" does not close)."""
    if pyodbc is None:
        raise RuntimeError("pyodbc is missing: run the T-SQL tests with Debian's /usr/bin/python3 "
                           "(package python3-pyodbc)")
    return pyodbc.connect(server_link.freetds_verified(with_database(odbc, database) if database else odbc),
                          autocommit=autocommit, timeout=timeout)


def statements(script):
    """The statements of a SQL script split at ';', outside quotes and comments (a comment may
    hold ';' and apostrophes). Comments are dropped; empty statements too."""
    out, current, i, n = [], [], 0, len(script)
    while i < n:
        c = script[i]
        if c == "-" and script.startswith("--", i):
            end = script.find("\n", i)
            i = n if end < 0 else end  # the newline stays: it separates words
            continue
        if c == "/" and script.startswith("/*", i):
            end = script.find("*/", i + 2)
            i = n if end < 0 else end + 2
            current.append(" ")
            continue
        if c in "'\"[":
            close = "]" if c == "[" else c
            j = i + 1
            while j < n:
                if script[j] == close:
                    if j + 1 < n and script[j + 1] == close:  # doubled: the character itself
                        j += 2
                        continue
                    break
                j += 1
            current.append(script[i:j + 1])
            i = j + 1
            continue
        if c == ";":
            text = "".join(current).strip()
            if text:
                out.append(text)
            current = []
        else:
            current.append(c)
        i += 1
    text = "".join(current).strip()
    if text:
        out.append(text)
    return out


def run_script(odbc, database, script):
    """Runs every statement of a script in the database, one call each."""
    with closing(connect(odbc, database)) as db:
        cursor = db.cursor()
        for sql in statements(script):
            try:
                cursor.execute(sql)
            except pyodbc.Error as e:
                raise RuntimeError("T-SQL statement failed in %s: %s\n%s" % (database, e, sql[:400])) from None
            while cursor.nextset():  # every result of the statement read: the next one can start
                pass


def execute(odbc, database, sql, *params):
    """One statement; its first result's rows when it has one, else []."""
    with closing(connect(odbc, database)) as db:
        cursor = db.cursor()
        cursor.execute(sql, *params)
        rows = []
        while True:
            if cursor.description is not None and not rows:
                rows = [tuple(r) for r in cursor.fetchall()]
            if not cursor.nextset():
                break
        return rows


def _checked(name):
    if not NAME.match(name):
        raise ValueError("not a plain database name: %r" % name)
    return name


def _on_master(odbc, sql, passing, patience=20):
    """Runs `sql` on master; a failure whose words hold one of `passing` is waited out."""
    if pyodbc is None:
        connect(odbc)  # says what is missing
    end = time.monotonic() + patience
    while True:
        try:
            with closing(connect(odbc, "master")) as db:
                db.cursor().execute(sql)
            return
        except pyodbc.Error as e:
            if time.monotonic() > end or not any(p in str(e).lower() for p in passing):
                raise
            time.sleep(0.2)


# This server keeps one catalogue for every database: a database made or dropped at the same
# moment by another test fails the statement with "tuple concurrently updated", as it
# stood, and the statement can be run again.
RACED = "concurrently updated"


def drop_database(odbc, name, patience=20):
    """Drops the database if there; "in use" for a moment after a connection closed is waited out."""
    _checked(name)
    _on_master(odbc, "IF DB_ID('%s') IS NOT NULL DROP DATABASE %s" % (name, name),
               ("in use", "being accessed", RACED), patience)


def create_database(odbc, name, scripts=()):
    """A new empty database (an old one of the same name dropped first), then the scripts run in it."""
    drop_database(odbc, name)
    _on_master(odbc, "CREATE DATABASE %s" % _checked(name), (RACED,))
    for script in scripts:
        run_script(odbc, name, script)


def tables(db):
    """[(table, [column])] of the base tables of dbo on an open connection, columns in their
    order. (This server's catalogue views are slow: one listing, then each table's own columns.)"""
    cursor = db.cursor()
    cursor.execute("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                   "WHERE TABLE_SCHEMA = 'dbo' AND TABLE_TYPE = 'BASE TABLE'")
    names = sorted((r[0] for r in cursor.fetchall()), key=str.lower)
    layout = []
    for name in names:
        cursor.execute("SELECT TOP 0 * FROM dbo.[%s]" % name)
        layout.append((name, [d[0] for d in cursor.description]))
        cursor.fetchall()
    return layout


def has_identity(db, table):
    """Whether the dbo table has an identity column. Asked per table by its object id: this
    server's sys.identity_columns spans every database, and naming the schema of a database
    another test is creating or dropping at that moment fails ("schema ... does not exist")."""
    cursor = db.cursor()
    cursor.execute("SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID('dbo.[%s]') "
                   "AND is_identity = 1" % table)
    return cursor.fetchone()[0] > 0


def literal(value):
    """A Python value read from this server as a T-SQL literal that gives the same value back:
    floats in their shortest exact form, texts as N'...' (beyond Latin-1 too)."""
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, (datetime.date, datetime.time)):
        return "'%s'" % value.isoformat()
    if isinstance(value, str):
        return "N'%s'" % value.replace("'", "''")
    raise TypeError("no T-SQL literal for %r" % (value,))


def copy_database(odbc, source, target, schema_script, rows_per_insert=200):
    """A copy of `source` as `target`: the schema made anew from its script, then every row copied
    with its identity value (SET IDENTITY_INSERT), so that the copy is the source, ids included,
    and its identities continue after the copied rows."""
    create_database(odbc, target, [schema_script])
    with closing(connect(odbc, source)) as src, closing(connect(odbc, target, autocommit=False)) as dst:
        read, write = src.cursor(), dst.cursor()
        for table, columns in tables(src):
            names = ", ".join("[%s]" % c for c in columns)
            read.execute("SELECT %s FROM dbo.[%s]" % (names, table))
            rows = read.fetchall()
            if not rows:
                continue
            batch = []
            identity = has_identity(src, table)
            if identity:
                batch.append("SET IDENTITY_INSERT dbo.[%s] ON" % table)
            for i in range(0, len(rows), rows_per_insert):
                batch.append("INSERT INTO dbo.[%s] (%s) VALUES %s" % (table, names, ", ".join(
                    "(%s)" % ", ".join(literal(v) for v in r) for r in rows[i:i + rows_per_insert])))
            if identity:
                batch.append("SET IDENTITY_INSERT dbo.[%s] OFF" % table)
            write.execute(";\n".join(batch))
            while write.nextset():
                pass
        dst.commit()
