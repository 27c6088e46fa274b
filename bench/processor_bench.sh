#!/bin/bash
# ticproc against the same file work done with standard tools.
#
#   bench/processor_bench.sh TICPROC [N ...]        (default N: 1000 10000 50000)
#
# For each N it lays out, in a scratch directory, N TIC files naming N
# received files of 4 KiB, and times
#   - ticproc, headless (stdin and stdout not a terminal), which copies every
#     file (committing each copy, its directory entry and its list entry
#     before it deletes anything), writes the new-files list and deletes the
#     received and TIC files;
#   - a baseline on a fresh copy of the same layout: cp of every received
#     file, one sync, rm of the received and the TIC files.
# The two are measured side by side: BENCH_PAIRS (default 3) pairs, each a
# ticproc run and a baseline run on fresh copies of the layout, one after
# the other. It prints the medians of both times, the median of the pair
# ratios, the growth of ticproc's time from one N to the next, and, from
# separate runs on fresh layouts:
#   - calls/file and stats/file: the system calls per placed file, counted
#     by strace -c -f (all calls, and the stat family: stat, fstat, lstat,
#     newfstatat, statx), when strace is installed;
#   - peak: ticproc's peak memory in the timed runs (the largest maximum
#     resident set, from GNU time).
# BENCH_STRACE=0 leaves the counting run out (at 50,000 files it is long).
# With BENCH_TMUX=1 (and tmux installed) it also times ticproc in an 80x25
# terminal under tmux (BENCH_TMUX_SIZE=WxH another size, 132x43 say), in
# BENCH_PAIRS pairs alternating with headless runs, and prints the median
# of the pair ratios (tmux/headless).
#
# Then the archive row (BENCH_ZIP=n archives, default 1000; 0 leaves it
# out): n TIC files naming n ZIP archives that hold a FILE_ID.DIZ, the
# default ZIP command, COMSPEC naming ticcmd (BENCH_TICCMD, default the
# ticcmd built beside ticproc), against the same n unzip runs in a shell
# loop, BENCH_PAIRS rounds, medians.
# BENCH_DIR picks the scratch place (default: a new directory under /tmp);
# it should be on the disk whose speed matters.
set -euo pipefail
export LC_ALL=C

ticproc=$(realpath "${1:?usage: $0 TICPROC [N ...]}")
ticcmd=${BENCH_TICCMD:-$(dirname "$ticproc")/../tools/ticcmd/ticcmd}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-bench.XXXXXX)}
mkdir -p "$base"
trap 'rm -rf "$base"/run' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"

# Deletes the TIC and inbound files after placing; no archivers but ZIP when
# given.
write_config() { korveld_cfg "$1/KORVELD.CFG" '' "${2:-}"; }

# The layout: N TIC files and N received files of 4096 bytes.
layout() {
    local dir=$1 n=$2 i name
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP
    write_config "$dir"
    local blob
    blob=$(head -c 3072 /dev/urandom | base64 -w 0 | head -c 4096)
    for ((i = 0; i < n; i++)); do
        printf -v name 'F%07d' "$i"
        printf 'Area BENCH\r\nFile %s.ZIP\r\nDesc Benchmark file %d of %d, a description long enough to wrap onto a second line.\r\nOrigin 2:2/0\r\n' \
            "$name" "$i" "$n" > "$dir/TIC/$name.TIC"
        printf '%s' "$blob" > "$dir/INBOUND/$name.ZIP"
    done
    sync
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
divide() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }

run_ticproc() {
    local dir=$1 start end
    local timer=()
    [ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%M' -o "$base/peak.txt")
    start=$(now)
    (cd "$dir" && KORVELD_DRIVES="C=$dir" "${timer[@]}" "$ticproc" </dev/null >/dev/null)
    end=$(now)
    [ -z "$(ls -A "$dir/TIC")" ] || { echo "ticproc left TIC files in $dir/TIC" >&2; exit 1; }
    [ -s "$base/peak.txt" ] && cat "$base/peak.txt" >> "$base/peaks.txt"
    elapsed "$start" "$end"
}

run_ticproc_tmux() {
    local dir=$1 socket="korveld-bench-$$" start end
    rm -f "$dir/.done"
    start=$(now)
    local size=${BENCH_TMUX_SIZE:-80x25}
    tmux -L "$socket" new-session -d -x "${size%x*}" -y "${size#*x}" \
        "cd '$dir' && KORVELD_DRIVES='C=$dir' TERM=xterm-256color '$ticproc'; touch '$dir/.done'"
    while [ ! -e "$dir/.done" ]; do sleep 0.01; done
    end=$(now)
    tmux -L "$socket" kill-server 2>/dev/null || true
    elapsed "$start" "$end"
}

run_baseline() {
    local dir=$1 start end
    start=$(now)
    (cd "$dir/INBOUND" && find . -maxdepth 1 -type f -print0 | xargs -0 cp -p -t ../FILES)
    sync
    (cd "$dir/INBOUND" && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f)
    (cd "$dir/TIC" && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f)
    end=$(now)
    elapsed "$start" "$end"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# System calls of one run on a fresh layout: "calls stats" per placed file.
count_calls() {
    local dir=$1 n=$2 out=$base/strace.txt
    layout "$dir" "$n"
    (cd "$dir" && KORVELD_DRIVES="C=$dir" strace -c -f -o "$out" "$ticproc" </dev/null >/dev/null)
    awk -v n="$n" '
        $NF == "total" { total = $4 }
        $NF ~ /^(stat|fstat|lstat|newfstatat|fstatat64|statx)$/ { stats += $4 }
        END { printf "%.1f %.1f\n", total / n, stats / n }' "$out"
}

pairs=${BENCH_PAIRS:-3}
printf '%8s %12s %12s %8s %10s %11s %11s %9s' N ticproc baseline ratio growth calls/file stats/file peak
[ "${BENCH_TMUX:-0}" = 1 ] && printf ' %8s' tmux/hl
printf '\n'
previous=""
for n in "${sizes[@]}"; do
    times=() bases=() ratios=()
    rm -f "$base/peaks.txt"
    for ((p = 0; p < pairs; p++)); do
        layout "$base/run" "$n"
        t=$(run_ticproc "$base/run")
        layout "$base/run" "$n"
        b=$(run_baseline "$base/run")
        times+=("$t") bases+=("$b") ratios+=("$(divide "$t" "$b")")
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    b=$(printf '%s\n' "${bases[@]}" | median)
    ratio=$(printf '%s\n' "${ratios[@]}" | median)
    growth="-"
    [ -n "$previous" ] && growth=$(printf '%.2fx' "$(divide "$t" "$previous")")
    calls="- -"
    [ "${BENCH_STRACE:-1}" = 1 ] && command -v strace >/dev/null && calls=$(count_calls "$base/run" "$n")
    peak="-"
    [ -s "$base/peaks.txt" ] && peak=$(sort -n "$base/peaks.txt" | tail -1 | awk '{ printf "%.1fM", $1 / 1024 }')
    printf '%8d %11.3fs %11.3fs %7.2fx %10s %11s %11s %9s' "$n" "$t" "$b" "$ratio" "$growth" ${calls} "$peak"
    if [ "${BENCH_TMUX:-0}" = 1 ] && command -v tmux >/dev/null; then
        tmuxRatios=()
        for ((p = 0; p < pairs; p++)); do
            layout "$base/run" "$n"
            h=$(run_ticproc "$base/run")
            layout "$base/run" "$n"
            m=$(run_ticproc_tmux "$base/run")
            tmuxRatios+=("$(divide "$m" "$h")")
        done
        printf ' %7.2fx' "$(printf '%s\n' "${tmuxRatios[@]}" | median)"
    fi
    printf '\n'
    previous=$t
done

# The archive row: n ZIP archives with a FILE_ID.DIZ each (the same archive
# under n names), processed through the default ZIP command and ticcmd,
# against the same n unzip runs in a shell loop. Also the same ticproc run
# with no archiver configured (its file work alone), so that the archive
# path's own share shows: (with - without) / unzip loop. Each figure is
# wall time and, in brackets, the CPU time (user + system, children
# included), which a busy machine disturbs less.
zip_layout() {
    local dir=$1 n=$2 command=$3 i name
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP "$dir"/MAKE
    write_config "$dir" "$command"
    printf 'Benchmark archive: a description from FILE_ID.DIZ\r\nIts second line\r\n' > "$dir/MAKE/FILE_ID.DIZ"
    head -c 3000 /dev/urandom | base64 > "$dir/MAKE/README.TXT"
    (cd "$dir/MAKE" && zip -q -X ../ONE.ZIP README.TXT FILE_ID.DIZ)
    for ((i = 0; i < n; i++)); do
        printf -v name 'Z%07d' "$i"
        printf 'Area BENCH\r\nFile %s.ZIP\r\nDesc From the TIC\r\n' "$name" > "$dir/TIC/$name.TIC"
        cp "$dir/ONE.ZIP" "$dir/INBOUND/$name.ZIP"
    done
    rm -rf "$dir/MAKE" "$dir/ONE.ZIP"
    sync
}

# Runs a command line in a directory: "WALL CPU" in seconds.
timed() {
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -f '%e %U %S' -o "$base/time.txt" "$@" </dev/null >/dev/null 2>&1) || true
    awk '{ printf "%.6f %.6f", $1, $2 + $3 }' "$base/time.txt"
}

zip_ticproc() { timed "$1" env KORVELD_DRIVES="C=$1" COMSPEC="$ticcmd" "$ticproc"; }
zip_unzip_loop() {
    timed "$1" bash -c 'for f in INBOUND/*.ZIP; do unzip -o -j -q "$f" FILE_ID.DIZ -d TEMP </dev/null >/dev/null 2>&1; done'
}

zips=${BENCH_ZIP:-1000}
if [ "$zips" -gt 0 ] && [ -x "$ticcmd" ] && [ -x /usr/bin/time ] && command -v zip >/dev/null &&
    command -v unzip >/dev/null; then
    with=() without=() loop=()
    for ((r = 0; r < ${BENCH_PAIRS:-3}; r++)); do
        zip_layout "$base/run" "$zips" 'PKUNZIP.EXE %1 %2 %3'
        with+=("$(zip_ticproc "$base/run")")
        [ "$(grep -c 'Benchmark archive' "$base/run/NEWFILES.TXT")" = "$zips" ] ||
            { echo "not every archive's description was taken" >&2; exit 1; }
        zip_layout "$base/run" "$zips" ''
        without+=("$(zip_ticproc "$base/run")")
        zip_layout "$base/run" "$zips" ''
        loop+=("$(zip_unzip_loop "$base/run")")
    done
    # The median of each column (wall, then CPU).
    median() { local column=$1; shift; printf '%s\n' "$@" | awk -v c="$column" '{ print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    tw=$(median 1 "${with[@]}") tc=$(median 2 "${with[@]}")
    pw=$(median 1 "${without[@]}") pc=$(median 2 "${without[@]}")
    bw=$(median 1 "${loop[@]}") bc=$(median 2 "${loop[@]}")
    printf '\n%d ZIP archives, FILE_ID.DIZ through ticcmd (medians of %d; wall [CPU]):\n' "$zips" "${BENCH_PAIRS:-3}"
    printf '  ticproc with the ZIP command  %8.3fs [%7.3fs]\n' "$tw" "$tc"
    printf '  ticproc without an archiver   %8.3fs [%7.3fs]\n' "$pw" "$pc"
    printf '  unzip in a shell loop         %8.3fs [%7.3fs]\n' "$bw" "$bc"
    printf '  ratio to the loop             %8.2fx [%7.2fx]\n' "$(divide "$tw" "$bw")" "$(divide "$tc" "$bc")"
    printf '  archive share to the loop     %8.2fx [%7.2fx]   ((with - without) / loop)\n' \
        "$(divide "$(elapsed "$pw" "$tw")" "$bw")" "$(divide "$(elapsed "$pc" "$tc")" "$bc")"
fi
