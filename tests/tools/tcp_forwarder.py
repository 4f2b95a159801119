#!/usr/bin/env python3
"""Loopback TCP forwarder for fault tests and benchmarks: 127.0.0.1:LISTEN -> 127.0.0.1:TARGET.

It can hold every chunk for a while (a link with latency), cut the link, reset it, make it
silent, and counts round trips. It ends by itself after --max-seconds, so a test that dies
never leaves it behind.

  tcp_forwarder.py --target PORT [--listen PORT] [--delay-ms N] [--max-seconds S]
                   [--control PATH] [--stats FILE] [--ready FILE]
  tcp_forwarder.py --send PATH COMMAND...     send a command to a running forwarder

--listen 0 (the default) takes a free port; the ready file receives "PID PORT" once the
forwarder listens (written whole, by rename), so scripts wait for the file, not for a port.

--delay-ms N holds each chunk N ms in each direction (a 2N ms round trip). A chunk's delay
runs from its arrival, so order is kept and throughput is not serialised.

Commands on the control socket (one line; the answer is one line, "ok ..." or "error ..."):
  cut [S]       close every connection and refuse new ones (accept, then reset) until restore;
                with S, restore by itself after S seconds
  reset         close every open connection, keep accepting: a short break or a server restart
  hold [S]      keep the connections but forward nothing (a silent link) until restore, or for S
                seconds; SIGSTOP / SIGCONT of the process does the same from outside
  restore       forward again
  delay N       hold chunks N ms from now on
  at N COMMAND  run COMMAND (cut, reset, hold, restore or delay) when the round trips reach N
                in total: as the N-th answer arrives, before it is passed on
  stats         answer the counters as one JSON line and write them to the stats file
  quit          end now (stats written)

Round trips: per connection, each turn of the traffic from client->server to server->client
counts one. The stats file (JSON) holds the totals (connections, round trips, bytes each way,
refused connections), one entry per connection and a list of timed events; it is written on
every exit (max-seconds, quit, SIGTERM, SIGINT) and on the stats command.
"""

import argparse
import asyncio
import json
import os
import signal
import socket
import struct
import sys
import time

CHUNK = 65536


def reset_and_close(writer):
    """Closes with a reset (RST), as a broken link or a killed server looks to the peer."""
    if writer is None:
        return
    try:
        sock = writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    writer.transport.abort()


class Connection:
    def __init__(self, number, opened):
        self.number = number
        self.opened = opened
        self.closed = None
        self.closed_by = None
        self.round_trips = 0
        self.bytes_up = 0    # client -> server
        self.bytes_down = 0  # server -> client
        self.last_direction = None
        self.first_eof = None  # the side that ended its stream first
        self.client = None
        self.server = None
        self.tasks = []

    def summary(self):
        return {
            "id": self.number,
            "opened": round(self.opened, 4),
            "closed": None if self.closed is None else round(self.closed, 4),
            "closed_by": self.closed_by,
            "round_trips": self.round_trips,
            "bytes_client_to_server": self.bytes_up,
            "bytes_server_to_client": self.bytes_down,
        }


class Forwarder:
    def __init__(self, args):
        self.args = args
        self.delay = args.delay_ms / 1000.0
        self.state = "open"  # open | hold | cut
        self.flowing = asyncio.Event()
        self.flowing.set()
        self.connections = []
        self.refused = 0
        self.round_trips = 0
        self.triggers = []  # (round trips, command)
        self.events = []
        self.started = time.monotonic()
        self.timer = None  # the pending automatic restore
        self.done = asyncio.Event()
        self.port = None

    # -- bookkeeping ---------------------------------------------------------------------
    def now(self):
        return time.monotonic() - self.started

    def event(self, what, **details):
        entry = {"t": round(self.now(), 4), "event": what}
        entry.update(details)
        self.events.append(entry)

    def stats(self):
        return {
            "pid": os.getpid(),
            "port": self.port,
            "state": self.state,
            "delay_ms": round(self.delay * 1000, 3),
            "seconds": round(self.now(), 3),
            "connections": len(self.connections),
            "open": sum(1 for c in self.connections if c.closed is None),
            "refused": self.refused,
            "round_trips": self.round_trips,
            "bytes_client_to_server": sum(c.bytes_up for c in self.connections),
            "bytes_server_to_client": sum(c.bytes_down for c in self.connections),
            "per_connection": [c.summary() for c in self.connections],
            "events": self.events,
        }

    def write_stats(self):
        if not self.args.stats:
            return
        tmp = self.args.stats + ".tmp"
        with open(tmp, "w") as out:
            json.dump(self.stats(), out, indent=1)
            out.write("\n")
        os.replace(tmp, self.args.stats)

    def count(self, conn, direction, size):
        if direction == "up":
            conn.bytes_up += size
        else:
            conn.bytes_down += size
            if conn.last_direction == "up":
                conn.round_trips += 1
                self.round_trips += 1
                self.fire_triggers()
        conn.last_direction = direction

    def fire_triggers(self):
        due = [t for t in self.triggers if t[0] <= self.round_trips]
        if not due:
            return
        self.triggers = [t for t in self.triggers if t[0] > self.round_trips]
        for threshold, command in due:
            self.event("trigger", at=threshold, command=" ".join(command))
            self.apply(command)

    # -- link states -----------------------------------------------------------------------
    def close_all(self, why):
        for conn in self.connections:
            if conn.closed is None:
                self.finish(conn, why)

    def finish(self, conn, by):
        if conn.closed is not None:
            return
        conn.closed = self.now()
        conn.closed_by = by
        self.event("close", conn=conn.number, by=by)
        reset_and_close(conn.client)
        reset_and_close(conn.server)
        current = asyncio.current_task()
        for task in conn.tasks:
            if task is not current:
                task.cancel()

    def set_state(self, state, seconds=None):
        if self.timer is not None:
            self.timer.cancel()
            self.timer = None
        self.state = state
        if state == "hold":
            self.flowing.clear()
        else:
            self.flowing.set()
        if seconds is not None:
            self.timer = asyncio.get_running_loop().call_later(seconds, self.restore_by_timer)

    def restore_by_timer(self):
        self.timer = None
        self.event("restore", timer=True)
        self.set_state("open")

    def apply(self, words):
        """Carries out one command; returns the answer line."""
        if not words:
            return "error empty command"
        name, rest = words[0].lower(), words[1:]

        def seconds():
            if not rest:
                return None
            value = float(rest[0])
            if value <= 0:
                raise ValueError("seconds must be above 0")
            return value

        try:
            if name == "cut":
                span = seconds()
                self.event("cut", seconds=span)
                self.set_state("cut", span)
                self.close_all("cut")
            elif name == "reset":
                self.event("reset")
                self.close_all("reset")
            elif name == "hold":
                span = seconds()
                self.event("hold", seconds=span)
                self.set_state("hold", span)
            elif name == "restore":
                self.event("restore")
                self.set_state("open")
            elif name == "delay":
                self.delay = float(rest[0]) / 1000.0
                self.event("delay", ms=float(rest[0]))
            elif name == "at":
                threshold = int(rest[0])
                command = rest[1:]
                if not command or command[0].lower() not in ("cut", "reset", "hold", "restore", "delay"):
                    return "error at needs a round-trip count and a link command"
                self.triggers.append((threshold, command))
                self.event("armed", at=threshold, command=" ".join(command))
                self.fire_triggers()
            elif name == "stats":
                self.write_stats()
                return "ok " + json.dumps(self.stats(), separators=(",", ":"))
            elif name == "quit":
                self.event("quit")
                self.done.set()
            else:
                return "error unknown command: " + name
        except (ValueError, IndexError) as e:
            return "error bad arguments for %s: %s" % (name, e)
        return "ok " + self.state

    # -- traffic -----------------------------------------------------------------------------
    async def on_client(self, reader, writer):
        conn = Connection(len(self.connections) + 1, self.now())
        conn.client = writer
        self.connections.append(conn)
        if self.state == "cut":
            self.refused += 1
            conn.closed, conn.closed_by = conn.opened, "refused"
            self.event("refused", conn=conn.number)
            reset_and_close(writer)
            return
        self.event("open", conn=conn.number)
        try:
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", self.args.target)
        except OSError as e:
            self.event("target-unreachable", conn=conn.number, error=str(e))
            self.finish(conn, "target-unreachable")
            return
        conn.server = up_writer
        if conn.closed is not None:  # cut or reset while connecting
            reset_and_close(up_writer)
            return
        # Reading and writing are separate tasks per direction: a chunk waits for its own
        # due time only, never for the one behind it.
        up_queue, down_queue = asyncio.Queue(), asyncio.Queue()
        conn.tasks = [
            asyncio.create_task(self.read_side(conn, reader, up_queue, "up")),
            asyncio.create_task(self.write_side(conn, up_writer, up_queue, "client")),
            asyncio.create_task(self.read_side(conn, up_reader, down_queue, "down")),
            asyncio.create_task(self.write_side(conn, writer, down_queue, "server")),
        ]
        try:
            await asyncio.gather(*conn.tasks, return_exceptions=True)
        except asyncio.CancelledError:  # the forwarder is ending
            pass
        self.finish(conn, conn.first_eof or "both")

    async def read_side(self, conn, reader, queue, direction):
        peer = "client" if direction == "up" else "server"
        try:
            while True:
                data = await reader.read(CHUNK)
                if not data:
                    break
                self.count(conn, direction, len(data))
                queue.put_nowait((time.monotonic() + self.delay, data))
        except (ConnectionError, OSError):
            self.finish(conn, peer)
            return
        if conn.first_eof is None:
            conn.first_eof = peer
        queue.put_nowait((time.monotonic() + self.delay, None))  # end of stream, after the data

    async def write_side(self, conn, writer, queue, source):
        try:
            while True:
                due, data = await queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                await self.flowing.wait()
                if data is None:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            self.finish(conn, "client" if source == "server" else "server")

    # -- control -----------------------------------------------------------------------------
    async def on_control(self, reader, writer):
        try:
            line = await asyncio.wait_for(reader.readline(), 10)
            answer = self.apply(line.decode("utf-8", "replace").split())
            writer.write((answer + "\n").encode())
            await writer.drain()
        except (asyncio.TimeoutError, ConnectionError, OSError):
            pass
        finally:
            writer.close()

    async def run(self):
        loop = asyncio.get_running_loop()
        server = await asyncio.start_server(self.on_client, "127.0.0.1", self.args.listen,
                                            reuse_address=True, backlog=64)
        self.port = server.sockets[0].getsockname()[1]
        control = None
        if self.args.control:
            if os.path.exists(self.args.control):
                os.unlink(self.args.control)
            control = await asyncio.start_unix_server(self.on_control, self.args.control)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            loop.add_signal_handler(sig, self.done.set)
        loop.call_later(self.args.max_seconds, self.done.set)
        self.event("listening", port=self.port, target=self.args.target, delay_ms=self.args.delay_ms)
        if self.args.ready:
            tmp = self.args.ready + ".tmp"
            with open(tmp, "w") as out:
                out.write("%d %d\n" % (os.getpid(), self.port))
            os.replace(tmp, self.args.ready)
        await self.done.wait()
        self.event("exit", reason="done")
        server.close()
        if control is not None:
            control.close()
        self.close_all("exit")
        self.write_stats()
        for path in (self.args.control, self.args.ready):
            if path and os.path.exists(path):
                os.unlink(path)


def send(path, words, timeout=10.0):
    """Sends one command to a running forwarder; returns its answer line."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.settimeout(timeout)
        sock.connect(path)
        sock.sendall((" ".join(words) + "\n").encode())
        answer = b""
        while not answer.endswith(b"\n"):
            part = sock.recv(65536)
            if not part:
                break
            answer += part
    return answer.decode().strip()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--target", type=int, help="port on 127.0.0.1 to forward to")
    parser.add_argument("--listen", type=int, default=0, help="port to listen on (0: a free one)")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="hold each chunk N ms in each direction")
    parser.add_argument("--max-seconds", type=float, default=900.0, help="end by itself after this time")
    parser.add_argument("--control", help="UNIX socket path for commands")
    parser.add_argument("--stats", help="JSON file written on exit and on the stats command")
    parser.add_argument("--ready", help="file that receives 'PID PORT' once listening")
    parser.add_argument("--send", metavar="PATH", help="send the command words to the forwarder at PATH")
    parser.add_argument("words", nargs="*", help="with --send: the command")
    args = parser.parse_args(argv)
    if args.send:
        answer = send(args.send, args.words)
        print(answer)
        return 0 if answer.startswith("ok") else 1
    if args.target is None:
        parser.error("--target is needed")
    if args.words:
        parser.error("unexpected arguments: " + " ".join(args.words))
    if args.max_seconds <= 0:
        parser.error("--max-seconds must be above 0")
    asyncio.run(Forwarder(args).run())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
