#!/usr/bin/env bash
# bench/emulator/ratios.sh [BENCH_BINARY] [REPETITIONS]
# Runs emulator_bench with interleaved repetitions and prints, from the
# fastest repetition of each (real time, as the state file's flushes to disk
# count):
#  - the emulated update's time per listing line as a multiple of the package
#    check's on the same package, in memory and with a state file;
#  - each one's time per line at 30 and 60 KiB as a multiple of its time at
#    15 KiB (1.00x: linear in the size; below 1: a fixed cost spread wider);
#  - the time per line itself, for the goal's absolute figure.
# Ratios first: the machine is shared.
set -euo pipefail
bench=${1:-build/release/bench/emulator/emulator_bench}
repetitions=${2:-5}

"$bench" --benchmark_enable_random_interleaving=true --benchmark_repetitions="$repetitions" \
         --benchmark_format=csv 2>/dev/null |
awk -F, '
    # CSV: name,iterations,real_time,cpu_time,time_unit,...,line (per-line seconds, last column).
    NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /^"?line"?$/) column = i; next }
    {
        name = $1; gsub(/"/, "", name)
        if (name ~ /_(mean|median|stddev|cv)$/) next
        sub(/\/real_time.*$/, "", name)
        split(name, part, "/kib:")
        kind = part[1]; size = part[2]
        if (!((kind, size) in line) || $column < line[kind, size]) line[kind, size] = $column
        kinds[kind] = 1; sizes[size] = 1
    }
    END {
        n = split("15 30 60", order, " ")
        print "Update per listing line as a multiple of the package check per line:"
        for (i = 1; i <= n; ++i) {
            s = order[i]
            printf "  kib:%-3s  in memory %6.2fx   with a state file %6.2fx\n", s,
                   line["Update_InMemory", s] / line["PackageCheck", s],
                   line["Update_StateFile", s] / line["PackageCheck", s]
        }
        print "Time per line as a multiple of its time at 15 KiB (1.00x: linear):"
        split("PackageCheck Update_InMemory Update_StateFile", names, " ")
        for (k = 1; k <= 3; ++k)
            printf "  %-17s kib:30 %5.2fx   kib:60 %5.2fx\n", names[k],
                   line[names[k], 30] / line[names[k], 15], line[names[k], 60] / line[names[k], 15]
        print "Time per line (us):"
        for (k = 1; k <= 3; ++k)
            printf "  %-17s kib:15 %8.2f   kib:30 %8.2f   kib:60 %8.2f\n", names[k],
                   line[names[k], 15] * 1e6, line[names[k], 30] * 1e6, line[names[k], 60] * 1e6
    }'
