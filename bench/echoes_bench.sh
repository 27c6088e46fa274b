#!/bin/bash
# ticproc with file echoes' listings and replacements against the same areas
# without them.
#
#   bench/echoes_bench.sh TICPROC [N [AREAS]]       (default: 10000 files, 100 areas)
#
# Lays out N TIC files naming N received files of 4 KiB, spread evenly over
# AREAS areas, each area a directory of its own in korveld.toml. Every TIC
# file has a Replaces line, and every BENCH_REPLACED-th (default 10; 0:
# none) names a file that is there (an older F<n>.OLD of its area), which
# the new file replaces. It times
# BENCH_PAIRS (default 3) pairs on fresh copies of the layout: a run with
# listing = "files.bbs" and replace = "honor", and a run of the same files
# and areas without them (the Replaces lines then count for nothing and the
# old files stay). It prints the medians and the median of the pair ratios
# (echoes / areas alone); the goal is at most 1.2.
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
replaced=${BENCH_REPLACED:-10}
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-echoes-bench.XXXXXX)}
mkdir -p "$base"
trap 'rm -rf "$base"/run "$base"/run.err "$base"/strace.txt' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench_runs.sh"

# The layout: a korveld.toml naming a directory per area, with "echoes" the
# listing and the replacements as the default of every area.
layout() {
    local dir=$1 with=$2 i a name
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP
    korveld_cfg "$dir/KORVELD.CFG"
    {
        [ "$with" = echoes ] && printf 'listing = "files.bbs"\nreplace = "honor"\n'
        for ((a = 0; a < areas; a++)); do
            mkdir -p "$dir/AREAS/A$a"
            printf '[[area]]\nname = "BENCH_%d"\ndirectory = '"'"'C:\\AREAS\\A%d'"'"'\n' "$a" "$a"
        done
    } > "$dir/korveld.toml"
    local blob
    blob=$(head -c 3072 /dev/urandom | base64 -w 0 | head -c 4096)
    for ((i = 0; i < n; i++)); do
        printf -v name 'F%07d' "$i"
        printf 'Area BENCH_%d\r\nFile %s.ZIP\r\nDesc Benchmark file %d of %d.\r\nReplaces %s.OLD\r\n' \
            "$((i % areas))" "$name" "$i" "$n" "$name" > "$dir/TIC/$name.TIC"
        printf '%s' "$blob" > "$dir/INBOUND/$name.ZIP"
        [ "$replaced" != 0 ] && [ $((i % replaced)) = 0 ] && printf 'old' > "$dir/AREAS/A$((i % areas))/$name.OLD"
    done
    sync
}

# The replaced files are gone after a run that honours Replaces.
no_old_files_left() {
    local old
    old=$(find "$base/run/AREAS" -name '*.OLD' | wc -l)
    [ "$old" = 0 ] || { echo "ticproc left $old replaced files" >&2; exit 1; }
}
compare_pairs echoes areas echoes areas-alone no_old_files_left
