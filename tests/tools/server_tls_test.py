#!/usr/bin/env python3
"""The test servers' TLS, as the tests reach them (TW_PG_ODBC, TW_TSQL_ODBC, FREETDSCONF and
TW_TLS_DIR, which scripts/test sets): the links the connection strings and the tools make are
encrypted and verified, and a wrong authority or a host name the certificate does not hold is
refused, saying why.

PostgreSQL through psqlODBC (pyodbc) and psql; the T-SQL server through FreeTDS (pyodbc). FreeTDS
tells its caller only "Unable to connect to data source" / "Adaptive Server connection failed":
why is read in its dump file (TDSDUMP). FreeTDS reads freetds.conf only for a server named there (Servername=): with
Server= it checks nothing, whatever the file says. That is why the tools connect as
Servername=, and a case here shows it.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from contextlib import closing

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cloud_dump  # noqa: E402
import server_link  # noqa: E402
import tsql_server  # noqa: E402

try:
    import pyodbc
except ImportError:
    pyodbc = None

LOGIN_TIMEOUT = 10


def required(variable):
    value = os.environ.get(variable)
    if not value:
        raise RuntimeError("%s is not set: run the tests with scripts/test, which starts the servers over TLS"
                           % variable)
    return value


def replaced(odbc, key, value):
    """The string with the attribute `key` given `value` (added when missing), the others as written."""
    parts = [text for k, _, text in server_link.attributes(odbc) if k != key.upper()]
    return ";".join(parts + ["%s=%s" % (key, value)])


class PostgresTls(unittest.TestCase):
    def setUp(self):
        if pyodbc is None:
            self.fail("pyodbc is missing: run with Debian's /usr/bin/python3 (package python3-pyodbc)")
        self.odbc = required("TW_PG_ODBC") + ";CommLog=0;Debug=0"
        self.tls = required("TW_TLS_DIR")

    def link(self, odbc):
        """(ssl, version) of pg_stat_ssl for the session of `odbc` (the login is not a superuser)."""
        with closing(pyodbc.connect(odbc, timeout=LOGIN_TIMEOUT)) as db:
            return tuple(db.cursor().execute("SELECT CASE WHEN ssl THEN 'tls' ELSE 'plain' END, version "
                                             "FROM pg_stat_ssl WHERE pid = pg_backend_pid()").fetchone())

    def test_the_string_gives_a_verified_tls_link(self):
        ssl, version = self.link(self.odbc)
        self.assertEqual(ssl, "tls")
        self.assertRegex(version, r"^TLSv1\.[23]$")
        self.assertEqual(server_link.keys(self.odbc).get("SSLMODE"), "verify-full")

    def test_refused_with_another_authority_or_host_name(self):
        cases = (
            ("another authority", replaced(self.odbc, "pqopt", "{sslrootcert=%s/other-ca.crt}" % self.tls),
             "certificate verify failed"),
            ("a host name the certificate does not hold", replaced(self.odbc, "SERVER", "localhost"),
             'does not match host name "localhost"'),
        )
        for name, odbc, why in cases:
            with self.subTest(name):
                with self.assertRaises(pyodbc.Error) as refused:
                    self.link(odbc)
                self.assertIn(why, str(refused.exception))

    def test_a_plain_link_is_accepted_and_seen_as_plain(self):
        # The server takes plain links too (a setting that turns TLS off can be tried on it).
        self.assertEqual(self.link(replaced(self.odbc, "SSLmode", "disable")), ("plain", None))

    def test_psql_verifies_as_the_driver(self):
        server = cloud_dump.PgServer("127.0.0.1", server_link.keys(self.odbc)["PORT"], "tw", "tw_pw",
                                     tls=server_link.libpq_env(self.odbc))
        sql = "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"
        self.assertEqual(server.psql("twcloud", sql).strip(), "t")
        wrong = cloud_dump.PgServer("localhost", server.port, "tw", "tw_pw", tls=server_link.libpq_env(self.odbc))
        with self.assertRaisesRegex(RuntimeError, 'does not match host name "localhost"'):
            wrong.psql("twcloud", sql)


# A connection of its own in a child process (FreeTDS keeps one dump file per process): prints
# the session's encrypt_option, or fails with the driver's words.
ATTEMPT = """import sys, pyodbc
db = pyodbc.connect(sys.argv[1], timeout=%d)
print(db.cursor().execute("SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID").fetchone()[0])
""" % LOGIN_TIMEOUT


class TsqlTls(unittest.TestCase):
    def setUp(self):
        if pyodbc is None:
            self.fail("pyodbc is missing: run with Debian's /usr/bin/python3 (package python3-pyodbc)")
        self.odbc = tsql_server.with_database(required("TW_TSQL_ODBC"), "master")
        self.conf = required("FREETDSCONF")
        self.work = tempfile.mkdtemp(prefix="tw-tls-test.")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def other_authority_conf(self):
        """A copy of the tests' freetds.conf that trusts only the other authority."""
        with open(self.conf) as f:
            text = f.read()
        ca = re.search(r"^\s*ca file\s*=\s*(.+?)\s*$", text, re.M)
        self.assertIsNotNone(ca, "harness: no 'ca file' in " + self.conf)
        path = os.path.join(self.work, "other.conf")
        with open(path, "w") as f:
            f.write(text.replace(ca.group(1), os.path.join(os.path.dirname(ca.group(1)), "other-ca.crt")))
        return path

    def attempt(self, odbc, conf):
        """A session of `odbc` as it is (no rewriting) with `conf` as FreeTDS's file:
        (exit status, what it printed, FreeTDS's dump)."""
        dump = os.path.join(self.work, "dump.%d.log" % len(os.listdir(self.work)))
        env = dict(os.environ, FREETDSCONF=conf, TDSDUMP=dump)
        done = subprocess.run([sys.executable, "-c", ATTEMPT, odbc], env=env, capture_output=True, text=True,
                              timeout=60)
        text = ""
        if os.path.exists(dump):
            with open(dump, errors="replace") as f:
                text = f.read()
        return done.returncode, (done.stdout + done.stderr).strip(), text

    def test_the_tools_get_an_encrypted_verified_link(self):
        with closing(tsql_server.connect(self.odbc)) as db:
            said = db.cursor().execute("SELECT encrypt_option FROM sys.dm_exec_connections "
                                       "WHERE session_id = @@SPID").fetchone()[0]
        self.assertEqual(said, "TRUE")
        self.assertEqual(self.attempt(server_link.freetds_verified(self.odbc), self.conf)[:2], (0, "TRUE"))

    def test_refused_with_another_authority_or_host_name(self):
        verified = server_link.freetds_verified(self.odbc)
        cases = (
            # GnuTLS's status: GNUTLS_CERT_INVALID | GNUTLS_CERT_SIGNER_NOT_FOUND
            ("another authority", verified, self.other_authority_conf(), "Certificate status: 66"),
            ("a host name the certificate does not hold", replaced(verified, "Servername", "localhost"), self.conf,
             "Certificate hostname does not match"),
        )
        for name, odbc, conf, why in cases:
            with self.subTest(name):
                status, said, dump = self.attempt(odbc, conf)
                self.assertNotEqual(status, 0, "connected: " + said)
                self.assertIn("Unable to connect to data source", said)  # all the caller is told
                self.assertIn(why, dump, "FreeTDS's dump does not say why")

    def test_server_key_reads_no_freetds_conf(self):
        # With Server= FreeTDS 1.3 reads no freetds.conf: the other authority is not even looked
        # at, and the session is encrypted but its certificate not checked. The tools therefore
        # connect as Servername=; should this case fail, FreeTDS reads the file for Server= too.
        self.assertEqual(self.attempt(self.odbc, self.other_authority_conf())[:2], (0, "TRUE"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
