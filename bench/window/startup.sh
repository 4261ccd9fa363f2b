#!/usr/bin/env bash
# bench/window/startup.sh [-n REPETITIONS] [BUILD_DIR]
# Starts `servoprog --emulate` and bench/window's minimal Qt window in turn,
# interleaved (ABBA, so neither always runs first), on one virtual X display,
# and prints servoprog's figures as multiples of the minimal window's:
#   first paint  the time from exec until the window's first frame is drawn
#                (both print it through the SERVOPROG_FIRST_PAINT hook and quit)
#   peak RSS     the child's maximum resident set, from wait4()
# Medians over the repetitions; one warm-up round of each is not counted.
# Ratios, not absolute times: the machine is shared.
set -euo pipefail
reps=20
if [[ ${1:-} == -n ]]; then
    reps=$2
    shift 2
fi
build=$(realpath "${1:-build/release}")
for program in "$build/app/servoprog" "$build/bench/window/minimal_window"; do
    if [[ ! -x $program ]]; then
        echo "startup.sh: $program is missing; build the targets servoprog and minimal_window" >&2
        exit 2
    fi
done
export SERVOPROG_FIRST_PAINT=1
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    python3 - "$reps" "$build/app/servoprog" "$build/bench/window/minimal_window" <<'PYTHON'
import os, statistics, subprocess, sys, time

reps, servoprog, minimal = int(sys.argv[1]), sys.argv[2], sys.argv[3]
programs = {"servoprog --emulate": [servoprog, "--emulate"], "minimal window": [minimal]}

def run(argv):
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = child.stdout.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    painted = [int(line.split()[1]) for line in out.splitlines() if line.startswith("first-paint ")]
    if child.returncode != 0 or not painted:
        sys.exit(f"startup.sh: {argv[0]} did not report a first paint (exit {child.returncode})")
    return (painted[0] - start) / 1e6, usage.ru_maxrss / 1024

samples = {name: ([], []) for name in programs}
names = list(programs)
for name in names:
    run(programs[name])
for i in range(reps):
    for name in (names if i % 2 == 0 else names[::-1]):
        paint, rss = run(programs[name])
        samples[name][0].append(paint)
        samples[name][1].append(rss)

med = {name: (statistics.median(p), statistics.median(r)) for name, (p, r) in samples.items()}
for name, (paint, rss) in med.items():
    print(f"{name:22s} first paint {paint:7.1f} ms   peak RSS {rss:6.1f} MiB   (medians of {reps})")
ours, ref = med["servoprog --emulate"], med["minimal window"]
print(f"servoprog / minimal: first paint {ours[0] / ref[0]:.2f}x, peak RSS {ours[1] / ref[1]:.2f}x")
PYTHON
