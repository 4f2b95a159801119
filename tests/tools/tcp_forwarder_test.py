#!/usr/bin/env python3
"""Self-test of tcp_forwarder.py against an echo server on 127.0.0.1: delay, order and
throughput, round-trip counting, cut, reset, hold (command and SIGSTOP), restore, triggers,
the stats file and the time bound. Run: python3 tests/tools/tcp_forwarder_test.py -v"""

import json
import os
import signal
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tcp_forwarder  # noqa: E402

FORWARDER = os.path.join(HERE, "tcp_forwarder.py")


class Echo(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            while True:
                data = self.request.recv(65536)
                if not data:
                    return
                self.request.sendall(data)
        except OSError:
            return


class EchoServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def link_broken(sock, timeout=3.0):
    """True when the peer closed or reset the connection (a send or a read fails or reads EOF)."""
    sock.settimeout(timeout)
    try:
        sock.sendall(b"probe")
        return sock.recv(100) == b""
    except (ConnectionError, OSError):
        return True


class ForwarderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.echo = EchoServer(("127.0.0.1", 0), Echo)
        cls.echo_port = cls.echo.server_address[1]
        threading.Thread(target=cls.echo.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.echo.shutdown()
        cls.echo.server_close()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="tw-fwd-test.")
        self.proc = None
        self.sockets = []

    def tearDown(self):
        for s in self.sockets:
            s.close()
        if self.proc is not None and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGCONT)
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(5)
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def start(self, *extra, max_seconds=60):
        ready = self.path("ready")
        self.proc = subprocess.Popen(
            [sys.executable, FORWARDER, "--target", str(self.echo_port), "--control", self.path("control"),
             "--stats", self.path("stats.json"), "--ready", ready, "--max-seconds", str(max_seconds), *extra])
        deadline = time.monotonic() + 10
        while not os.path.exists(ready):
            self.assertIsNone(self.proc.poll(), "forwarder ended before it was ready")
            self.assertLess(time.monotonic(), deadline, "forwarder not ready within 10 s")
            time.sleep(0.02)
        with open(ready) as f:
            pid, port = map(int, f.read().split())
        self.assertEqual(pid, self.proc.pid)
        self.port = port

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sockets.append(s)
        return s

    def connect_is_refused(self):
        """True when a new connection cannot carry anything: refused, reset while it is made, or broken."""
        try:
            s = self.connect()
        except OSError:
            return True
        return link_broken(s)

    def command(self, *words):
        answer = tcp_forwarder.send(self.path("control"), list(words))
        self.assertTrue(answer.startswith("ok"), answer)
        return answer

    def stats(self):
        return json.loads(self.command("stats")[3:])

    def exchange(self, s, payload):
        s.sendall(payload)
        got = b""
        while len(got) < len(payload):
            part = s.recv(65536)
            self.assertTrue(part, "connection closed during an exchange")
            got += part
        return got

    def test_delay_holds_each_direction(self):
        self.start("--delay-ms", "100")
        s = self.connect()
        begin = time.monotonic()
        self.assertEqual(self.exchange(s, b"ping"), b"ping")
        elapsed = time.monotonic() - begin
        self.assertGreaterEqual(elapsed, 0.195)
        self.assertLess(elapsed, 0.45)

    def test_delay_keeps_order_and_does_not_serialise(self):
        self.start("--delay-ms", "150")
        s = self.connect()
        begin = time.monotonic()
        pieces = [("chunk%02d;" % i).encode() for i in range(8)]
        for piece in pieces:  # 8 chunks 30 ms apart: serialised they would need 8 x 300 ms
            s.sendall(piece)
            time.sleep(0.03)
        expected = b"".join(pieces)
        got = b""
        while len(got) < len(expected):
            got += s.recv(65536)
        elapsed = time.monotonic() - begin
        self.assertEqual(got, expected)
        self.assertGreaterEqual(elapsed, 0.3 + 7 * 0.03 - 0.01)
        self.assertLess(elapsed, 1.0)

    def test_round_trips_and_bytes_are_counted(self):
        self.start()
        s = self.connect()
        for i in range(10):
            self.exchange(s, b"x" * (i + 1))
        t = self.connect()
        self.exchange(t, b"hello")
        st = self.stats()
        self.assertEqual(st["connections"], 2)
        self.assertEqual(st["round_trips"], 11)
        self.assertEqual(st["bytes_client_to_server"], 55 + 5)
        self.assertEqual(st["bytes_server_to_client"], 55 + 5)
        self.assertEqual([c["round_trips"] for c in st["per_connection"]], [10, 1])
        with open(self.path("stats.json")) as f:
            self.assertEqual(json.load(f)["round_trips"], 11)

    def test_cut_closes_and_refuses_until_restore(self):
        self.start()
        s = self.connect()
        self.exchange(s, b"before")
        self.command("cut")
        self.assertTrue(link_broken(s))
        self.assertTrue(self.connect_is_refused(), "a new connection went through a cut link")
        self.assertEqual(self.stats()["refused"], 1)
        self.command("restore")
        after = self.connect()
        self.assertEqual(self.exchange(after, b"after"), b"after")

    def test_cut_for_a_time_restores_by_itself(self):
        self.start()
        self.command("cut", "0.5")
        self.assertTrue(self.connect_is_refused())
        time.sleep(0.8)
        self.assertEqual(self.exchange(self.connect(), b"back"), b"back")

    def test_reset_closes_open_connections_and_keeps_accepting(self):
        self.start()
        s = self.connect()
        self.exchange(s, b"one")
        self.command("reset")
        self.assertTrue(link_broken(s))
        t = self.connect()
        self.assertEqual(self.exchange(t, b"two"), b"two")
        closes = [e for e in self.stats()["events"] if e["event"] == "close"]
        self.assertEqual(closes[0]["by"], "reset")

    def assert_silent_then_flowing(self, s, resume):
        s.sendall(b"quiet")
        s.settimeout(0.6)
        with self.assertRaises(socket.timeout):
            s.recv(100)
        resume()
        s.settimeout(5)
        self.assertEqual(s.recv(100), b"quiet")

    def test_hold_forwards_nothing_until_restore(self):
        self.start()
        s = self.connect()
        self.exchange(s, b"warm")
        self.command("hold")
        self.assert_silent_then_flowing(s, lambda: self.command("restore"))
        self.assertEqual(self.exchange(s, b"again"), b"again")

    def test_hold_for_a_time_restores_by_itself(self):
        self.start()
        s = self.connect()
        self.command("hold", "1")
        self.assert_silent_then_flowing(s, lambda: None)

    def test_sigstop_is_a_silent_link(self):
        self.start()
        s = self.connect()
        self.exchange(s, b"warm")
        os.kill(self.proc.pid, signal.SIGSTOP)
        self.assert_silent_then_flowing(s, lambda: os.kill(self.proc.pid, signal.SIGCONT))

    def test_trigger_fires_at_the_round_trip_count(self):
        self.start()
        self.command("at", "3", "reset")
        s = self.connect()
        self.exchange(s, b"1")
        self.exchange(s, b"2")
        self.assertEqual(self.stats()["open"], 1)
        s.sendall(b"3")  # the third answer sets the reset off before it is passed on
        with self.assertRaises(ConnectionError):
            if s.recv(100) == b"":
                raise ConnectionResetError("closed")
        triggers = [e for e in self.stats()["events"] if e["event"] == "trigger"]
        self.assertEqual(triggers, [dict(triggers[0], at=3, command="reset")])

    def test_bad_command_is_refused(self):
        self.start()
        self.assertTrue(tcp_forwarder.send(self.path("control"), ["explode"]).startswith("error"))
        self.assertTrue(tcp_forwarder.send(self.path("control"), ["at", "x", "cut"]).startswith("error"))

    def test_ends_by_itself_and_writes_stats(self):
        self.start(max_seconds=1)
        self.exchange(self.connect(), b"only")
        self.assertEqual(self.proc.wait(5), 0)
        with open(self.path("stats.json")) as f:
            st = json.load(f)
        self.assertEqual(st["round_trips"], 1)
        self.assertFalse(os.path.exists(self.path("ready")))

    def test_sigterm_writes_stats(self):
        self.start()
        self.exchange(self.connect(), b"a")
        self.exchange(self.connect(), b"b")
        os.kill(self.proc.pid, signal.SIGTERM)
        self.assertEqual(self.proc.wait(5), 0)
        with open(self.path("stats.json")) as f:
            st = json.load(f)
        self.assertEqual((st["connections"], st["round_trips"]), (2, 2))

    def test_send_from_the_command_line(self):
        self.start()
        out = subprocess.run([sys.executable, FORWARDER, "--send", self.path("control"), "hold"],
                             capture_output=True, text=True, timeout=10)
        self.assertEqual((out.returncode, out.stdout.strip()), (0, "ok hold"))


if __name__ == "__main__":
    unittest.main()
