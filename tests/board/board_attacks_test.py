#!/usr/bin/env python3
"""The board server as the open internet would try it: the program itself, started here on
127.0.0.1 with its address space capped (prlimit), sent what an attacker sends over raw sockets.
Each attack is refused with the status it calls for, the server keeps answering another client's
GET /api/boards while it runs, its threads stay few and its memory bounded.

Usage: board_attacks_test.py path/to/intercept-shield-board [--no-address-limit]
(the limit is left off for a sanitizer's build, which reserves more address space than it)
"""

import http.client
import os
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BOARD = None
ADDRESS_LIMIT = 512 * 1024 * 1024
USE_ADDRESS_LIMIT = True
# Far above what any answer needs on an idle machine, far below "never".
PATIENCE = 10.0
MAX_THREADS = 40
MAX_RSS_KIB = 256 * 1024
BIG_FILE_BYTES = 32 * 1024 * 1024


class Board:
    """The server program on a free port of 127.0.0.1, its log kept in a file."""

    def __init__(self, folder, *extra):
        self.log_path = os.path.join(folder, "log-%d.txt" % time.monotonic_ns())
        self.log = open(self.log_path, "wb")
        command = [BOARD, "--port", "0", "--sqlite", os.path.join(folder, "board.sqlite"),
                   "--site", os.path.join(folder, "site"), *extra]
        if USE_ADDRESS_LIMIT:
            command = ["prlimit", "--as=%d" % ADDRESS_LIMIT, "--"] + command
        environment = dict(os.environ, MALLOC_ARENA_MAX="2")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log,
                                        env=environment)
        line = self.process.stdout.readline().decode()
        match = re.search(r":(\d+)/", line)
        if not match:
            self.process.kill()
            raise RuntimeError("the server did not start: %r" % line)
        self.port = int(match.group(1))

    def alive(self):
        return self.process.poll() is None

    def threads(self):
        return len(os.listdir("/proc/%d/task" % self.process.pid))

    def peak_rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def log_text(self):
        self.log.flush()
        with open(self.log_path, "rb") as log:
            return log.read().decode("ascii", errors="replace")

    def wait_for_log(self, done):
        deadline = time.monotonic() + PATIENCE
        while not done(self.log_text()) and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.log_text()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=30)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.log.close()

    def get(self, path, headers=None, source="127.0.0.1", method="GET", body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=PATIENCE,
                                                source_address=(source, 0))
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def metric(self, name):
        _, _, text = self.get("/metrics")
        for line in text.decode().splitlines():
            if line.startswith(name + " "):
                return float(line.split()[1])
        return None


def connect(port, source="127.0.0.1"):
    return socket.create_connection(("127.0.0.1", port), timeout=PATIENCE,
                                    source_address=(source, 0))


def read_answer(sock):
    """The status line's code and the whole of what the server sent until it closed."""
    data = bytearray()
    sock.settimeout(PATIENCE)
    try:
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                break
            data += chunk
    except (ConnectionResetError, socket.timeout):
        pass
    data = bytes(data)
    match = re.match(rb"HTTP/1\.1 (\d{3})", data)
    return (int(match.group(1)) if match else None), data


def send_until_answered(port, head, tail, limit=4 * 1024 * 1024):
    """Sends `head`, then `tail` chunks again and again until the server answers (or `limit`
    bytes are sent), as a client that never ends its request would."""
    sock = connect(port)
    try:
        sock.sendall(head)
        sent = len(head)
        while tail and sent < limit:
            readable, _, _ = select.select([sock], [], [], 0)
            if readable:
                break
            try:
                sock.sendall(tail)
            except (BrokenPipeError, ConnectionResetError):
                break
            sent += len(tail)
        return read_answer(sock)
    finally:
        sock.close()


def make_site(folder):
    site = os.path.join(folder, "site")
    os.makedirs(os.path.join(site, "inner"))
    files = {
        "index.html": b"<p>the page</p>",
        "index.html.gz": b"GZ-COPY",
        "index.html.br": b"BR-COPY",
        "style.css": b"p{}",
        "style.css.gz": b"GZ-STYLE",
        "app.webmanifest": b"{}",
        "inner/small.txt": b"0123456789abcdefghij",
    }
    for name, content in files.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(content)
    with open(os.path.join(site, "game.wasm"), "wb") as f:
        f.truncate(BIG_FILE_BYTES)
    with open(os.path.join(folder, "secret.txt"), "wb") as f:
        f.write(b"secret")
    os.symlink(os.path.join(folder, "secret.txt"), os.path.join(site, "leak.txt"))
    os.symlink(folder, os.path.join(site, "up"))


class AttackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="cis-board-attacks-")
        make_site(cls.folder.name)
        cls.board = Board(cls.folder.name, "--queue", "5000", "--connections-per-address", "8",
                          "--request-seconds", "4", "--trusted-proxy", "127.0.0.1/32,::1")

    @classmethod
    def tearDownClass(cls):
        status = cls.board.stop()
        cls.folder.cleanup()
        if status != 0:
            raise AssertionError("SIGTERM ended the server with status %s" % status)

    def assertStillServing(self):
        self.assertTrue(self.board.alive(), "the server ended")
        status, _, body = self.board.get("/api/boards")
        self.assertEqual(status, 200, body)

    def tearDown(self):
        self.assertStillServing()
        self.assertLessEqual(self.board.threads(), MAX_THREADS)
        self.assertLessEqual(self.board.peak_rss_kib(), MAX_RSS_KIB)

    def test_requests_past_a_limit_are_refused_before_they_are_read(self):
        port = self.board.port
        post = b"POST /api/submissions HTTP/1.1\r\nHost: x\r\n"
        table = [
            ("a header line that never ends", b"GET / HTTP/1.1\r\nX-Long: ", b"a" * 4096, 431,
             "headers-too-large"),
            ("50,000 headers", b"GET / HTTP/1.1\r\n",
             b"".join(b"X-H%d: v\r\n" % i for i in range(50_000)), 431, "headers-too-large"),
            ("one header of 9 KiB", b"GET / HTTP/1.1\r\nX-Big: " + b"b" * 9000 + b"\r\n\r\n",
             None, 431, "headers-too-large"),
            ("a request line of 9 KiB", b"GET /" + b"p" * 9000 + b" HTTP/1.1\r\n\r\n", None, 414,
             "uri-too-long"),
            ("a chunked body", post + b"Content-Type: application/json\r\n"
             b"Transfer-Encoding: chunked\r\n\r\n", b"1000\r\n" + b"{" * 4096 + b"\r\n", 411,
             "length-required"),
            ("a gzip body", post + b"Content-Type: application/json\r\nContent-Encoding: gzip\r\n"
             b"Content-Length: 20\r\n\r\n" + b"\x1f\x8b" * 10, None, 415, "encoded-body"),
            ("a brotli body", post + b"Content-Type: application/json\r\nContent-Encoding: br\r\n"
             b"Content-Length: 4\r\n\r\n\x8b\x00\x80\x03", None, 415, "encoded-body"),
            ("a length past the limit", post + b"Content-Type: application/json\r\n"
             b"Content-Length: 536870912\r\n\r\n", b"{" * 65536, 413, "too-large"),
            ("a body of another type", post + b"Content-Type: text/plain\r\n"
             b"Content-Length: 2\r\n\r\n{}", None, 415, "content-type"),
            ("a body of no type", post + b"Content-Length: 2\r\n\r\n{}", None, 415,
             "content-type"),
            ("a length past the limit, waiting to be asked for it", post +
             b"Content-Type: application/json\r\nExpect: 100-continue\r\n"
             b"Content-Length: 163841\r\n\r\n", None, 413, "too-large"),
        ]
        for name, head, tail, status, code in table:
            with self.subTest(name):
                got, data = send_until_answered(port, head, tail)
                self.assertEqual(got, status, data[:300])
                self.assertIn(b'"error":"%s"' % code.encode(), data)
                self.assertStillServing()

    def test_many_ranges_over_a_big_file_build_no_parts(self):
        ranges = ",".join("%d-%d" % (i, i) for i in range(0, 8000, 7))[:8000]
        head = ("GET /game.wasm HTTP/1.1\r\nHost: x\r\nRange: bytes=%s\r\nConnection: close\r\n\r\n"
                % ranges).encode()
        # Four at once, each read as it comes (a client that stops reading is cut off).
        answers = [None] * 4

        def fetch(slot):
            sock = connect(self.board.port)
            try:
                sock.sendall(head)
                received = bytearray()
                while b"\r\n\r\n" not in received:
                    chunk = sock.recv(65536)
                    if not chunk:
                        break
                    received += chunk
                headers, _, body = bytes(received).partition(b"\r\n\r\n")
                length = len(body)
                while chunk:
                    chunk = sock.recv(1 << 20)
                    length += len(chunk)
                answers[slot] = (headers, length)
            except OSError as error:
                answers[slot] = (str(error).encode(), 0)
            finally:
                sock.close()

        threads = [threading.Thread(target=fetch, args=(slot,)) for slot in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for headers, length in answers:
            self.assertTrue(headers.startswith(b"HTTP/1.1 200 "), headers[:300])
            self.assertNotIn(b"multipart", headers)
            self.assertIn(b"\r\nContent-Length: %d" % BIG_FILE_BYTES, headers)
            self.assertEqual(length, BIG_FILE_BYTES)

    def test_site_files(self):
        board = self.board
        _, plain, _ = board.get("/index.html")
        etag, modified = plain["ETag"], plain["Last-Modified"]
        table = [
            # path, request headers, status, body or None, headers the answer must carry
            ("/", {}, 200, b"<p>the page</p>", {"Content-Type": "text/html; charset=utf-8"}),
            ("/game.wasm", {"Range": "bytes=0-3"}, 206, b"\0\0\0\0",
             {"Content-Type": "application/wasm", "Content-Range": "bytes 0-3/%d" % BIG_FILE_BYTES}),
            ("/app.webmanifest", {}, 200, b"{}", {"Content-Type": "application/manifest+json"}),
            ("/inner/small.txt", {"Range": "bytes=10-14"}, 206, b"abcde", {}),
            ("/inner/small.txt", {"Range": "bytes=-3"}, 206, b"hij", {}),
            ("/inner/small.txt", {"Range": "bytes=0-1,5-6"}, 200, b"0123456789abcdefghij", {}),
            ("/inner/small.txt", {"Range": "bytes=50-"}, 416, None,
             {"Content-Range": "bytes */20"}),
            ("/index.html", {"If-None-Match": etag}, 304, b"", {"ETag": etag}),
            ("/index.html", {"If-Modified-Since": modified}, 304, b"", {}),
            # A copy older than the client's (a build published back over a newer one).
            ("/index.html", {"If-Modified-Since": "Fri, 01 Jan 2100 00:00:00 GMT"}, 200,
             b"<p>the page</p>", {}),
            ("/index.html", {"If-None-Match": '"other"'}, 200, b"<p>the page</p>", {}),
            ("/index.html", {"Accept-Encoding": "gzip, br"}, 200, b"BR-COPY",
             {"Content-Encoding": "br", "Vary": "Accept-Encoding"}),
            ("/index.html", {"Accept-Encoding": "br;q=0, gzip"}, 200, b"GZ-COPY",
             {"Content-Encoding": "gzip", "Content-Type": "text/html; charset=utf-8"}),
            ("/style.css", {"Accept-Encoding": "br"}, 200, b"p{}", {"Vary": "Accept-Encoding"}),
            ("/style.css", {"Accept-Encoding": "*"}, 200, b"GZ-STYLE", {"Content-Encoding": "gzip"}),
            ("/index.html", {"Accept-Encoding": "identity"}, 200, b"<p>the page</p>", {}),
            ("/../secret.txt", {}, 404, None, {}),
            ("/%2e%2e/secret.txt", {}, 404, None, {}),
            ("/inner%2F..%2F..%2Fsecret.txt", {}, 404, None, {}),
            ("/inner/..%5C..%5Csecret.txt", {}, 404, None, {}),
            ("/index.html%00.png", {}, 404, None, {}),
            ("/leak.txt", {}, 404, None, {}),
            ("/up/secret.txt", {}, 404, None, {}),
            ("/nothing", {}, 404, None, {"Content-Type": "application/json"}),
        ]
        for path, headers, status, body, expected in table:
            with self.subTest(path=path, headers=headers):
                connection = http.client.HTTPConnection("127.0.0.1", board.port, timeout=PATIENCE)
                connection.putrequest("GET", path, skip_accept_encoding=True)
                for name, value in headers.items():
                    connection.putheader(name, value)
                connection.endheaders()
                response = connection.getresponse()
                got = response.read()
                connection.close()
                self.assertEqual(response.status, status, got[:200])
                if body is not None:
                    self.assertEqual(got, body)
                self.assertNotIn(b"secret", got)
                self.assertEqual(response.getheader("X-Content-Type-Options"), "nosniff")
                for name, value in expected.items():
                    self.assertEqual(response.getheader(name), value)

    def test_slow_connections_past_the_cap_are_closed_and_others_still_answered(self):
        board = self.board
        refused_before = board.metric("board_http_connections_refused_total")
        slow = [connect(board.port, "127.0.0.2") for _ in range(8 + 12)]
        request = b"GET /api/boards HTTP/1.1\r\nHost: x\r\nX-Pad: " + b"s" * 40 + b"\r\n\r\n"
        # The cap's twelve are closed as soon as they are accepted; the eight it admits send a
        # byte a second and are cut off at the request's deadline, long before they are done.
        sent = 0
        open_socks = list(slow)
        answered = 0
        while open_socks and sent < len(request):
            for sock in list(open_socks):
                try:
                    sock.send(request[sent:sent + 1])
                    readable, _, _ = select.select([sock], [], [], 0)
                    if readable and not sock.recv(4096):
                        raise ConnectionResetError
                except (BrokenPipeError, ConnectionResetError):
                    open_socks.remove(sock)
                    sock.close()
            status, _, _ = board.get("/api/boards")
            self.assertEqual(status, 200)
            answered += 1
            sent += 1
            time.sleep(1)
        for sock in open_socks:
            sock.close()
        self.assertEqual(open_socks, [], "a slow client outlived the request's deadline")
        self.assertLess(sent, len(request))
        self.assertGreater(answered, 0)
        self.assertEqual(board.metric("board_http_connections_refused_total") - refused_before, 12)
        cut_off = [l for l in board.log_text().splitlines() if " 127.0.0.2 - - 408 " in l]
        self.assertEqual(len(cut_off), 8, cut_off)
        self.assertTrue(all("error=timeout" in l for l in cut_off))

    def test_each_request_is_logged_escaped_without_its_body(self):
        board = self.board
        secret = "SECRET-REPLAY-BYTES"
        status, _, _ = board.get("/api/submissions", method="POST",
                                 headers={"Content-Type": "application/json"},
                                 body=('{"name":"Ev\\u0001e","replay":"%s"}' % secret).encode())
        self.assertGreaterEqual(status, 400)
        board.get("/api/boards?who=" + "q" * 6000 + "%22%0A")
        board.get("/api/boards?hop=trusted",
                  headers={"X-Forwarded-For": "198.51.100.7, 203.0.113.9, 127.0.0.1"})
        board.get("/api/boards?hop=untrusted", headers={"X-Forwarded-For": "198.51.100.7"},
                  source="127.0.0.3")
        board.get("/api/boards?hop=garbage", headers={"X-Forwarded-For": "not-an-address"})
        # A request's line is written once its answer is sent, which is as the client reads it.
        log = board.wait_for_log(lambda text: text.count("hop=") == 3)
        self.assertNotIn(secret, log)
        self.assertNotIn("Ev", log)
        lines = log.splitlines()
        submission = [l for l in lines if " POST /api/submissions " in l]
        self.assertTrue(submission)
        self.assertRegex(submission[-1], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 "
                         r"POST /api/submissions (4\d\d) \d+\.\dms error=[a-z-]+ reason=\"[^\"]+\"$")
        long_query = [l for l in lines if "who=" in l]
        self.assertEqual(len(long_query), 1)
        self.assertLess(len(long_query[0]), 400)
        self.assertIn("...", long_query[0])
        for line in lines:
            self.assertTrue(all(32 <= ord(c) < 127 for c in line), line)
        hop = {l.split("hop=")[1].split()[0]: l.split()[1] for l in lines if "hop=" in l}
        self.assertEqual(hop, {"trusted": "203.0.113.9", "untrusted": "127.0.0.3",
                               "garbage": "127.0.0.1"})

    def test_metrics_count_what_was_answered(self):
        board = self.board
        before = board.metric('board_http_requests_total{status="415"}') or 0
        board.get("/api/submissions", method="POST", headers={"Content-Type": "text/plain"},
                  body=b"{}")
        status, headers, text = board.get("/metrics")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/plain; version=0.0.4"))
        self.assertEqual(board.metric('board_http_requests_total{status="415"}'), before + 1)
        for name in ("board_http_connections_open", "board_verifications_total",
                     "board_verification_seconds_total", "board_verifier_queue_depth"):
            self.assertIsNotNone(board.metric(name), name)
        self.assertEqual(board.get("/api/boards")[1]["Cache-Control"], "no-store")


class IdleFloodTest(unittest.TestCase):
    def test_thousands_of_idle_connections_cost_no_thread_and_delay_no_one(self):
        with tempfile.TemporaryDirectory(prefix="cis-board-idle-") as folder:
            make_site(folder)
            board = Board(folder, "--request-seconds", "120", "--connections-per-address", "8",
                          "--max-connections", "2010")
            socks = []
            try:
                # 2,000 connections that never send a byte, eight from each of 250 addresses.
                for i in range(2000):
                    socks.append(connect(board.port, "127.0.%d.%d" % (1 + i // 2000,
                                                                      1 + (i // 8))))
                deadline = time.monotonic() + 60
                while board.metric("board_http_connections_open") < 2000:
                    self.assertLess(time.monotonic(), deadline, "the server did not take them")
                    time.sleep(0.1)
                for _ in range(20):
                    status, _, _ = board.get("/api/boards")
                    self.assertEqual(status, 200)
                self.assertLessEqual(board.threads(), MAX_THREADS)
                self.assertLessEqual(board.peak_rss_kib(), MAX_RSS_KIB)

                # Past the cap on all connections (2,010), each address within its own: the
                # excess is closed at once, and the server answers again once they are gone.
                refused = board.metric("board_http_connections_refused_total")
                extra = [connect(board.port, "127.0.200.%d" % (1 + i)) for i in range(30)]
                closed = set()
                deadline = time.monotonic() + PATIENCE
                by_fd = {sock.fileno(): sock for sock in extra}
                poller = select.poll()  # the descriptors are past select()'s reach
                for fd in by_fd:
                    poller.register(fd, select.POLLIN)
                while len(closed) < 20 and time.monotonic() < deadline:
                    for fd, _ in poller.poll(200):
                        sock = by_fd[fd]
                        poller.unregister(fd)
                        try:
                            if not sock.recv(16):
                                closed.add(sock)
                        except ConnectionResetError:
                            closed.add(sock)
                self.assertGreaterEqual(len(closed), 20)
                for sock in extra:
                    sock.close()
                deadline = time.monotonic() + PATIENCE
                while True:
                    try:
                        now_refused = board.metric("board_http_connections_refused_total")
                        break
                    except (OSError, http.client.HTTPException):
                        self.assertLess(time.monotonic(), deadline, "no answer after the flood")
                        time.sleep(0.1)
                self.assertGreaterEqual(now_refused - refused, 20)
            finally:
                # Stopped with every connection still open: SIGTERM still ends it at once.
                self.assertEqual(board.stop(), 0)
                for sock in socks:
                    sock.close()


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--no-address-limit" in arguments:
        arguments.remove("--no-address-limit")
        USE_ADDRESS_LIMIT = False
    if len(arguments) != 1:
        print(__doc__)
        sys.exit(2)
    BOARD = arguments[0]
    unittest.main(argv=[sys.argv[0], "-v"])
