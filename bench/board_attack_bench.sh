#!/usr/bin/env bash
# The board under each attack its tests refuse, measured from a client's side: GET /api/boards on
# a kept-alive connection from another address while the attack runs, p50 / p99 / worst in ms
# (goal: p99 <= 100 ms), with the server's threads and peak RSS. The server is the real program,
# started on 127.0.0.1 with its address space capped as in the tests.
# Usage: bench/board_attack_bench.sh [BUILD_DIR]   (default: $BUILD_DIR, else build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-${BUILD_DIR:-$root/build/dev}}")

python3 -W ignore - "$root" "$build" <<'PY'
import http.client, multiprocessing, os, socket, sys, tempfile, threading, time

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "board"))
import board_attacks_test as attacks

attacks.BOARD = os.path.join(sys.argv[2], "intercept-shield-board")
READS = 300
SECONDS = 6


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def idle(board, stop):
    socks = [attacks.connect(board.port, "127.0.%d.%d" % (10, 1 + i // 8)) for i in range(2000)]
    stop.wait()
    for s in socks:
        s.close()


def slow(board, stop):
    socks = []
    for address in range(30):
        for _ in range(12):  # past the cap of 8 an address: the rest are closed at once
            try:
                socks.append(attacks.connect(board.port, "127.0.20.%d" % (1 + address)))
            except OSError:
                pass
    while not stop.wait(1):
        for s in list(socks):
            try:
                s.send(b"G")
            except OSError:
                socks.remove(s)
    for s in socks:
        s.close()


def on_four_clients(stop, once):
    """`once` again and again on four threads until `stop`; a refused or cut connection is just
    one more try."""
    def loop():
        while not stop.is_set():
            try:
                once()
            except OSError:
                pass
    workers = [threading.Thread(target=loop) for _ in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()


def flood_of(head, tail):
    def attack(board, stop):
        on_four_clients(
            stop, lambda: attacks.send_until_answered(board.port, head, tail, limit=1 << 20))
    return attack


def many_ranges(board, stop):
    ranges = ",".join("%d-%d" % (i, i) for i in range(0, 8000, 7))[:8000]
    head = ("GET /game.wasm HTTP/1.1\r\nHost: x\r\nRange: bytes=%s\r\nConnection: close\r\n\r\n"
            % ranges).encode()
    def once():
        s = attacks.connect(board.port, "127.0.30.1")
        s.sendall(head)
        attacks.read_answer(s)
        s.close()
    on_four_clients(stop, once)


ATTACKS = [
    ("none", None),
    ("2,000 idle connections", idle),
    ("slow clients: 30 addresses x 12 connections, a byte a second", slow),
    ("4 clients: a header line that never ends",
     flood_of(b"GET / HTTP/1.1\r\nX-Long: ", b"a" * 4096)),
    ("4 clients: 50,000 headers",
     flood_of(b"GET / HTTP/1.1\r\n", b"".join(b"X-H%d: v\r\n" % i for i in range(50_000)))),
    ("4 clients: chunked bodies",
     flood_of(b"POST /api/submissions HTTP/1.1\r\nContent-Type: application/json\r\n"
              b"Transfer-Encoding: chunked\r\n\r\n", b"1000\r\n" + b"{" * 4096 + b"\r\n")),
    ("4 clients: many ranges over a 32 MiB file", many_ranges),
]

with tempfile.TemporaryDirectory(prefix="cis-board-attack-bench-") as folder:
    attacks.make_site(folder)
    board = attacks.Board(folder, "--queue", "5000", "--connections-per-address", "8",
                          "--request-seconds", "30")
    print("%-62s %8s %8s %8s %8s %9s" % ("attack", "p50 ms", "p99 ms", "max ms", "threads",
                                         "peak MiB"))
    try:
        for name, attack in ATTACKS:
            # The attack from a process of its own, so that its work never delays the measuring
            # client's.
            stop = multiprocessing.get_context("fork").Event()
            runner = (multiprocessing.get_context("fork").Process(target=attack, args=(board, stop))
                      if attack else None)
            if runner:
                runner.start()
                time.sleep(1)
            connection = http.client.HTTPConnection("127.0.0.1", board.port, timeout=30)
            times = []
            failures = 0
            end = time.monotonic() + SECONDS
            while len(times) < READS and time.monotonic() < end:
                start = time.monotonic()
                try:
                    connection.request("GET", "/api/boards")
                    response = connection.getresponse()
                    response.read()
                    if response.status != 200:
                        failures += 1
                except (OSError, http.client.HTTPException):
                    failures += 1
                    connection.close()
                    connection = http.client.HTTPConnection("127.0.0.1", board.port, timeout=30)
                times.append((time.monotonic() - start) * 1000)
                time.sleep(0.01)
            threads = board.threads()
            stop.set()
            if runner:
                runner.join()
            connection.close()
            print("%-62s %8.2f %8.2f %8.2f %8d %9.1f%s" % (
                name, percentile(times, 0.5), percentile(times, 0.99), max(times), threads,
                board.peak_rss_kib() / 1024, "  (%d failed)" % failures if failures else ""))
            if not board.alive():
                print("the server ended")
                break
    finally:
        board.stop()
PY
