#!/usr/bin/env bash
# What a run without a video costs to start: the runner's --version and a ten-minute idle run
# (no key: the game waits at the title the whole time), each the best of several runs, wall time
# and peak RSS, beside the same with the video encoder loaded (intercept-shield-video, which
# --video hands the run to). The idle run's speed is as a whole process, start-up included.
# Usage: bench/startup_bench.sh [BUILD_DIR]   (default: $BUILD_DIR, else build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-${BUILD_DIR:-$root/build/dev}}")

python3 - "$build" <<'PY'
import os, subprocess, sys, time

build = sys.argv[1]
runner = os.path.join(build, "intercept-shield-sim")
video = os.path.join(build, "intercept-shield-video")
RUNS = 20
IDLE_S = 600

def measure(program, *arguments):
    """The best wall time (ms) and peak RSS (MB) of RUNS runs, each a process of its own. The
    time from Python's own spawn; the memory through GNU time, whose small process forks it
    (a child forked from Python would count Python's pages until its exec)."""
    best_ms, best_mb = float("inf"), float("inf")
    quiet = os.open(os.devnull, os.O_WRONLY)
    for _ in range(RUNS):
        start = time.perf_counter()
        pid = os.posix_spawn(program, [program, *arguments], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, quiet, 1)])
        _, status = os.waitpid(pid, 0)
        best_ms = min(best_ms, (time.perf_counter() - start) * 1000)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("%s %s failed" % (program, " ".join(arguments)))
        report = subprocess.run(["/usr/bin/time", "-f", "%M", program, *arguments],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
        best_mb = min(best_mb, int(report.stderr.split()[-1]) / 1024)
    os.close(quiet)
    return best_ms, best_mb

def verdict(met):
    return "met" if met else "NOT met"

rows = []
version = measure(runner, "--version")
idle = measure(runner, "--until", str(IDLE_S))
rows.append(("--version", version))
rows.append(("%d s idle at the title" % IDLE_S, idle))
loaded = {}
if os.access(video, os.X_OK):
    loaded["--version"] = measure(video, "--version")
    loaded["%d s idle at the title" % IDLE_S] = measure(video, "--until", str(IDLE_S))

print("--- figures")
print("%-24s %22s %26s   target"
      % ("runner, no video", "start / peak RSS", "with the encoder loaded"))
for what, (ms, mb) in rows:
    other = loaded.get(what)
    beside = "%7.1f ms %6.1f MB" % other if other else "not built"
    print("%-24s %9.1f ms %6.1f MB %26s   <= 10 ms, <= 8 MB: %s"
          % (what, ms, mb, beside, verdict(ms <= 10 and mb <= 8)))
ratio = IDLE_S * 1000 / idle[0]
print("%-24s %12.0f x real time %21s   >= 30,000 x: %s"
      % ("idle run, whole", ratio, "", verdict(ratio >= 30000)))
PY
