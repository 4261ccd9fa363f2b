#!/usr/bin/env bash
# bench/window/update_ratios.sh [BENCH_BINARY] [REPETITIONS]
# Runs update_bench on a virtual display with interleaved repetitions and
# prints, from the fastest repetition of each (real time), the window's
# emulated update as a multiple of servoctl's on the same package, and the
# cost of the 17,952 records the larger package adds, the window's as a
# multiple of servoctl's (what each record costs beyond the fixed part).
set -euo pipefail
bench=${1:-build/release/bench/window/update_bench}
repetitions=${2:-5}

xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$bench" --benchmark_enable_random_interleaving=true --benchmark_repetitions="$repetitions" \
             --benchmark_format=csv 2>/dev/null |
awk -F, '
    NR == 1 { next }
    {
        name = $1; gsub(/"/, "", name)
        if (name ~ /_(mean|median|stddev|cv)$/) next
        sub(/\/real_time.*$/, "", name)
        split(name, part, "/records:")
        kind = part[1]; size = part[2]
        # real_time, in milliseconds
        if (!((kind, size) in best) || $3 < best[kind, size]) best[kind, size] = $3
        sizes[size] = 1
    }
    END {
        print "The window'\''s update as a multiple of servoctl'\''s (fastest of each, real time):"
        n = split("2048 20000", order, " ")
        for (i = 1; i <= n; ++i) {
            s = order[i]
            printf "  records:%-6s %6.2fx\n", s, best["WindowUpdate", s] / best["ServoctlUpdate", s]
        }
        window = best["WindowUpdate", 20000] - best["WindowUpdate", 2048]
        servoctl = best["ServoctlUpdate", 20000] - best["ServoctlUpdate", 2048]
        printf "Per added record, 2048 to 20000: %.2fx\n", window / servoctl
    }'
