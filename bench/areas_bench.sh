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
trap 'rm -rf "$base"/run' EXIT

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


withAreas=() oneDestination=() ratios=()
for ((p = 0; p < pairs; p++)); do
    layout "$base/run" areas
    t=$(time_headless_run "$base/run")
    layout "$base/run" none
    b=$(time_headless_run "$base/run")
    withAreas+=("$t") oneDestination+=("$b")
    [ "${BENCH_VERBOSE:-0}" = 1 ] && printf 'pair %d: areas %.3fs, one destination %.3fs\n' "$p" "$t" "$b" >&2
    ratios+=("$(awk -v a="$t" -v b="$b" 'BEGIN { printf "%.6f", a / b }')")
done
# System calls per placed file of one run of each kind, when strace is there.
calls() {
    layout "$base/run" "$1"
    (cd "$base/run" && KORVELD_DRIVES="C=$base/run" strace -c -f -o "$base/strace.txt" "$ticproc" </dev/null >/dev/null)
    awk -v n="$n" '$NF == "total" { printf "%.1f", $4 / n }' "$base/strace.txt"
}
callsAreas="-" callsOne="-"
if [ "${BENCH_STRACE:-1}" = 1 ] && command -v strace >/dev/null; then
    callsAreas=$(calls areas)
    callsOne=$(calls none)
fi
printf '%8s %6s %12s %16s %8s %13s %13s\n' N areas areas one-destination ratio calls/file calls/file-1
printf '%8d %6d %11.3fs %15.3fs %7.2fx %13s %13s\n' "$n" "$areas" \
    "$(printf '%s\n' "${withAreas[@]}" | median_of_lines)" "$(printf '%s\n' "${oneDestination[@]}" | median_of_lines)" \
    "$(printf '%s\n' "${ratios[@]}" | median_of_lines)" "$callsAreas" "$callsOne"
