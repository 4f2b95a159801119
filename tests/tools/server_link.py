#!/usr/bin/env python3
"""The link to a test server (scripts/pg-test-server, scripts/tsql-test-server) as its connection
string gives it: TLS, verified. What the program's settings carry of the string, and the same
verified link for the tests' own tools (psql, pyodbc through FreeTDS).

  server_link.py options ODBC [PORT]   what [TarveloWeb] Opzioni holds for that server: Port=PORT
                                       (or the string's) and the link's own attributes

A string is a list of Key=value attributes separated by ';'; a value in braces ({...}, '}}' for
a '}') may hold ';' and '='.
"""

import os
import sys

# The attributes that the program's settings give keys of their own ([TarveloWeb] Driver, Server,
# Nome, Utente, Password) and the port, which a test points at its forwarder. Every other one
# belongs to the link (TLS, the protocol's version, the character set) and goes into Opzioni.
OWN_KEYS = ("DRIVER", "SERVER", "DATABASE", "UID", "PWD", "PORT")


def attributes(odbc):
    """[(KEY, value, text)]: the key in upper case, the value without its braces, the attribute
    as written. A brace left open raises."""
    out, i, n = [], 0, len(odbc)
    while i < n:
        eq = odbc.find("=", i)
        if eq < 0:
            if odbc[i:].strip(" ;"):
                raise ValueError("an attribute without '=' in %r" % odbc)
            break
        key = odbc[i:eq].strip(" ;")
        j = eq + 1
        if j < n and odbc[j] == "{":
            value, j = [], j + 1
            while True:
                if j >= n:
                    raise ValueError("a brace left open in %r" % odbc)
                if odbc[j] == "}":
                    if j + 1 < n and odbc[j + 1] == "}":
                        value.append("}")
                        j += 2
                        continue
                    j += 1
                    break
                value.append(odbc[j])
                j += 1
            value = "".join(value)
            end = odbc.find(";", j)
            end = n if end < 0 else end
        else:
            end = odbc.find(";", j)
            end = n if end < 0 else end
            value = odbc[j:end].strip()
        if key:
            out.append((key.upper(), value, odbc[i:end].strip(" ;")))
        i = end + 1
    return out


def keys(odbc):
    """{KEY: value} of a connection string."""
    return {k: v for k, v, _ in attributes(odbc)}


def link_options(odbc):
    """The link's own attributes as written, each ended by ';' (every one but OWN_KEYS)."""
    return "".join(text + ";" for key, _, text in attributes(odbc) if key not in OWN_KEYS)


def options(odbc, port=None):
    """[TarveloWeb] Opzioni for the server of `odbc` reached on `port` (default: the string's)."""
    return "Port=%s;%s" % (port if port is not None else keys(odbc)["PORT"], link_options(odbc))


def libpq_env(odbc):
    """The environment that has psql (libpq) verify a psqlODBC string's server as the driver
    does: its SSLmode, and the root certificate of its pqopt={sslrootcert=...}."""
    found = keys(odbc)
    env = {}
    for word in found.get("PQOPT", "").split():
        name, _, value = word.partition("=")
        if name.lower() == "sslrootcert":
            env["PGSSLROOTCERT"] = value
        elif name.lower() == "sslmode":
            env["PGSSLMODE"] = value
    if "SSLMODE" in found:
        env["PGSSLMODE"] = found["SSLMODE"]
    return env


def freetds_verified(odbc):
    """A FreeTDS string that verifies the server's certificate: FreeTDS reads the authority and
    the host-name check from freetds.conf (FREETDSCONF: scripts/test-tls's) only for a server
    named there, so Server=HOST becomes Servername=HOST (the file has a section per host the
    tests use). Encryption=require stays: the session is encrypted whole."""
    if not os.environ.get("FREETDSCONF"):
        raise RuntimeError("FREETDSCONF is not set: FreeTDS verifies the T-SQL server's certificate with the "
                           "authority of a freetds.conf (scripts/test exports TW_TLS_DIR/freetds.conf)")
    parts = []
    for key, value, text in attributes(odbc):
        parts.append("Servername=" + value if key == "SERVER" else text)
    return ";".join(parts)


def main(argv):
    if len(argv) >= 3 and argv[1] == "options" and len(argv) <= 4:
        print(options(argv[2], argv[3] if len(argv) == 4 else None))
        return 0
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
