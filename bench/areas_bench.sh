#!/bin/bash
# ticproc with korveld.toml's areas against the same files to one destination.
#
#   bench/areas_bench.sh TICPROC [N [AREAS]]        (default: 10000 files, 100 areas)
#
# Lays out N TIC files naming N received files of 4 KiB, spread evenly over
# AREAS areas, and times BENCH_PAIRS (default 3) pairs on fresh copies of
# the layout: a run with a korveld.toml that gives each area a directory of
# its own, and a run of the same files without korveld.toml (every file to
# KORVELD.CFG's one destination). It prints the medians and the median of
# the pair ratios (areas / one destination); the goal is at most 1.1.
# BENCH_DIR picks the scratch place (default: a new directory under /tmp);
# BENCH_VERBOSE=1 prints each pair's times on standard error. With strace
# installed (BENCH_STRACE=0 leaves it out) it also counts the system calls
# per placed file of one run of each kind: a figure the machine's load does
# not change.
set -euo pipefail
export LC_ALL=C

ticproc=$(realpath "${1:?usage: $0 TICPROC [N [AREAS]]}")
n=${2:-10000}
areas=${3:-100}
pairs=${BENCH_PAIRS:-3}
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-areas-bench.XXXXXX)}
mkdir -p "$base"
trap 'rm -rf "$base"/run "$base"/run.err "$base"/strace.txt' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench_runs.sh"

# The layout; with "areas" a korveld.toml naming a directory per area.
layout() {
    local dir=$1 with=$2 i a name
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP
    korveld_cfg "$dir/KORVELD.CFG"
    if [ "$with" = areas ]; then
        for ((a = 0; a < areas; a++)); do
            mkdir -p "$dir/AREAS/A$a"
            printf '[[area]]\nname = "BENCH_%d"\ndirectory = '"'"'C:\\AREAS\\A%d'"'"'\n' "$a" "$a"
        done > "$dir/korveld.toml"
    fi
    local blob
    blob=$(head -c 3072 /dev/urandom | base64 -w 0 | head -c 4096)
    for ((i = 0; i < n; i++)); do
        printf -v name 'F%07d' "$i"
        printf 'Area BENCH_%d\r\nFile %s.ZIP\r\nDesc Benchmark file %d of %d.\r\n' "$((i % areas))" "$name" "$i" "$n" \
            > "$dir/TIC/$name.TIC"
        printf '%s' "$blob" > "$dir/INBOUND/$name.ZIP"
    done
    sync
}

compare_pairs areas none areas one-destination
