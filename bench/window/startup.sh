#!/usr/bin/env bash
# bench/window/startup.sh [-n REPETITIONS] [BUILD_DIR [SERVOPROG...]]
# Starts `servoprog --emulate`, bench/window's minimal Qt window and its
# faces window (the minimal window with a line of text in each of servoprog's
# faces) in turn, interleaved (in order, then in reverse, so none always runs
# first), on one virtual X display, and prints the faces window's and each
# servoprog's figures as multiples of the minimal window's:
#   first paint  the time from exec until the window's first frame is drawn
#                (both print it through the SERVOPROG_FIRST_PAINT hook, and
#                quit once the work queued behind that frame is done)
#   peak RSS     the child's maximum resident set, from wait4()
# Medians over the repetitions; one warm-up round is not counted. Further
# SERVOPROG binaries (an earlier build, say) join the same interleaved run.
# Ratios, not absolute times: the machine is shared.
set -euo pipefail
reps=20
if [[ ${1:-} == -n ]]; then
    reps=$2
    shift 2
fi
build=$(realpath "${1:-build/release}")
shift || true
programs=("$build/bench/window/minimal_window" "$build/bench/window/faces_window" "$build/app/servoprog")
for other in "$@"; do programs+=("$(realpath "$other")"); done
for program in "${programs[@]}"; do
    if [[ ! -x $program ]]; then
        echo "startup.sh: $program is missing; build the targets servoprog, minimal_window and faces_window" >&2
        exit 2
    fi
done
export SERVOPROG_FIRST_PAINT=1
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    python3 - "$reps" "${programs[@]}" <<'PYTHON'
import os, statistics, subprocess, sys, time

reps, minimal, faces, servoprogs = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
programs = [[minimal], [faces]] + [[path, "--emulate"] for path in servoprogs]

def run(argv):
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = child.stdout.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    painted = [int(line.split()[1]) for line in out.splitlines() if line.startswith("first-paint ")]
    if code != 0 or not painted:
        sys.exit(f"startup.sh: {argv[0]} did not report a first paint (exit {code})")
    return (painted[0] - start) / 1e6, usage.ru_maxrss / 1024

samples = [([], []) for _ in programs]
for argv in programs:
    run(argv)
for i in range(reps):
    order = range(len(programs)) if i % 2 == 0 else reversed(range(len(programs)))
    for k in order:
        paint, rss = run(programs[k])
        samples[k][0].append(paint)
        samples[k][1].append(rss)

paint_ref, rss_ref = (statistics.median(s) for s in samples[0])
print(f"medians of {reps} interleaved runs, as multiples of the minimal window's:")
for argv, (paints, rsses) in zip(programs[1:], samples[1:]):
    print(f"  {' '.join(argv)}: first paint {statistics.median(paints) / paint_ref:.2f}x, "
          f"peak RSS {statistics.median(rsses) / rss_ref:.2f}x")
PYTHON
