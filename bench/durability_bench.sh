#!/bin/bash
# The cost of ticproc's durability: the same run with and without its
# commits to stable storage.
#
#   bench/durability_bench.sh TICPROC [N ...]        (default N: 1000 10000)
#
# For each N it lays out N TIC files naming N received files of 4 KiB (both
# delete flags on, no archivers) and times ticproc, headless, on it twice:
#   - as built: each group of copies committed before it takes its names,
#     the journal and the list entries committed before anything is deleted;
#   - under eatmydata (Debian package eatmydata), which turns fsync,
#     fdatasync, sync and syncfs into no-ops: the same work without waiting
#     for the disk, as a run without any durability would do it.
# It prints both times, the files per second and the share of the time that
# the durability costs. Each time is the best of BENCH_REPEAT runs (default
# 3) on a fresh layout.
#
# BENCH_DIR picks the scratch place (default: a new directory under /tmp);
# it should be on the disk whose speed matters (tmpfs makes commits free).
set -euo pipefail
export LC_ALL=C

ticproc=$(realpath "${1:?usage: $0 TICPROC [N ...]}")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000)
repeat=${BENCH_REPEAT:-3}
command -v eatmydata >/dev/null || { echo "needs eatmydata: apt-get install eatmydata" >&2; exit 2; }
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-durability.XXXXXX)}
mkdir -p "$base"
trap 'rm -rf "$base"/run' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"

layout() {
    local dir=$1 n=$2 i name blob
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP
    korveld_cfg "$dir/KORVELD.CFG"
    blob=$(head -c 3072 /dev/urandom | base64 -w 0 | head -c 4096)
    for ((i = 0; i < n; i++)); do
        printf -v name 'D%07d' "$i"
        printf 'Area BENCH\r\nFile %s.BIN\r\nDesc Durability benchmark file %d of %d.\r\n' "$name" "$i" "$n" \
            > "$dir/TIC/$name.TIC"
        printf '%s' "$blob" > "$dir/INBOUND/$name.BIN"
    done
    sync
}

# Best time of `repeat` runs of: $@ ticproc, each on a fresh layout of N files.
best() {
    local n=$1 shift_best='' t start end
    shift
    for ((r = 0; r < repeat; r++)); do
        layout "$base/run" "$n"
        start=$(date +%s.%N)
        (cd "$base/run" && KORVELD_DRIVES="C=$base/run" "$@" "$ticproc" </dev/null >/dev/null)
        end=$(date +%s.%N)
        [ -z "$(ls "$base/run/TIC")" ] || { echo "ticproc left TIC files" >&2; exit 1; }
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$shift_best" ] || awk -v a="$t" -v b="$shift_best" 'BEGIN { exit !(a < b) }'; then shift_best=$t; fi
    done
    echo "$shift_best"
}

printf '%8s  %12s  %12s  %10s  %10s\n' files durable_s no_commit_s durable/s share
for n in "${sizes[@]}"; do
    durable=$(best "$n" env)
    loose=$(best "$n" eatmydata)
    awk -v n="$n" -v d="$durable" -v l="$loose" 'BEGIN {
        printf "%8d  %12.3f  %12.3f  %10.0f  %9.0f%%\n", n, d, l, n / d, (d - l) * 100 / d }'
done
