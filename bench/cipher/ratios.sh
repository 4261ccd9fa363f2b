#!/usr/bin/env bash
# bench/cipher/ratios.sh [BENCH_BINARY]
# Runs cipher_bench twice, with the AES instructions switched off and on for
# both sides (OpenSSL's through OPENSSL_ia32cap, ours through
# SERVOPROG_CIPHER=table), and prints our throughput as a multiple of
# OpenSSL's for every pair <Operation>_Ours / <Operation>_OpenSSL, from the
# fastest of its interleaved repetitions (CPU time; 100 single 1 MiB
# passes, 30 runs of blocks).
# Ratios, not absolute times: the machine is shared.
set -euo pipefail
bench=${1:-build/release/bench/cipher/cipher_bench}
flags=(--benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
       --benchmark_format=csv)

ratios() {
    # CSV: name,iterations,real_time,cpu_time,...; keep the "_min" rows.
    awk -F, '
        $1 ~ /_min"?$/ {
            name = $1; gsub(/"/, "", name); sub(/_min$/, "", name)
            side = name ~ /_Ours\// ? "ours" : "openssl"
            key = name; sub(/_(Ours|OpenSSL)\//, "/", key); sub(/\/(min_time|iterations):.*$/, "", key)
            cpu[key, side] = $4; keys[key] = 1
        }
        END {
            for (k in keys) printf "  %-24s %5.2fx\n", k, cpu[k, "openssl"] / cpu[k, "ours"]
        }' | sort
}

echo "Ours as a multiple of OpenSSL without AES-NI (OPENSSL_ia32cap=~0x200000000000000, SERVOPROG_CIPHER=table):"
OPENSSL_ia32cap='~0x200000000000000' SERVOPROG_CIPHER=table "$bench" "${flags[@]}" 2>/dev/null | ratios
echo "Ours as a multiple of OpenSSL with AES-NI:"
"$bench" "${flags[@]}" 2>/dev/null | ratios
