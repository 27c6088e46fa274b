#!/bin/bash
# ticproc against the same file work done with standard tools (the floor).
#
#   bench/processor_bench.sh TICPROC [N[:BYTES] ...]   (default: 1000 10000 50000)
#
# For each N it lays out, in a scratch directory, N TIC files naming N
# received files of BYTES bytes (default 4096), and times, each on a fresh
# layout:
#   - ticproc, headless (stdin and stdout not a terminal), which copies every
#     file (committing each copy, its directory entry and its list entry
#     before it deletes anything), writes the new-files list and deletes the
#     received and TIC files;
#   - the floor: cp -p of every received file, one sync, rm of the received
#     and the TIC files.
# BENCH_ROUNDS (default 3; BENCH_PAIRS is the old name) rounds, the order of
# the contestants rotated from one round to the next, so that neither always
# runs on the disk the other just left behind. After every run the script
# checks that the run did all of its work: exit code 0, every file placed
# whole, each listed once in the new-files list, and nothing left in the
# TIC, inbound and temporary directories (journals included). A run that
# falls short stops the benchmark with what it said on standard error.
#
# Per N it prints, as median [min-max] over the rounds: both times, the
# ratio of each round, ticproc's peak memory (maximum resident set) and the
# bytes each run wrote per placed file (write_bytes of /proc/PID/io: the
# pages it made dirty, data and directories alike), and from a separate run
# the system calls per placed file (strace -c -f; BENCH_STRACE=0 leaves it
# out, and it is left out above BENCH_STRACE_MAX files, default 50000).
#
# With BENCH_TMUX=1 (and tmux installed): ticproc in an 80x25 terminal
# (BENCH_TMUX_SIZE=WxH another size, 132x43 say) under tmux
# (TERM=tmux-256color) against the same run headless, rotated in
# BENCH_ROUNDS rounds; both timed from inside the same shell wrapper, so the
# ratio is the program's own cost of the terminal (tmux's start is shown
# apart).
#
# The start-up row (BENCH_STARTUP=K runs per round, default 200; 0 leaves it
# out): ticproc with nothing to do (an empty TIC directory) against a
# trivial C program (main returns 0, built here with cc -O2), each run K
# times in a row, rotated; per start.
#
# The archive row (BENCH_ZIP=n archives, default 1000; 0 leaves it out): n
# TIC files naming n ZIP archives that hold a FILE_ID.DIZ, the default ZIP
# command, COMSPEC naming ticcmd (BENCH_TICCMD, default the ticcmd built
# beside ticproc); the same run without an archiver; and the floor of the
# row: the same n unzip runs in a shell loop, then the same cp, sync and rm
# of the archives and TIC files as the small-file floor.
#
# BENCH_DIR picks the scratch place (default: a new directory under /tmp);
# it should be on the disk whose speed matters, with room for two copies of
# the largest layout.
set -euo pipefail
export LC_ALL=C

here=$(dirname "$(realpath "$0")")
lib() { python3 "$here/benchlib.py" "$@"; }
command -v python3 >/dev/null || { echo "python3 lays out and checks the runs: install it" >&2; exit 2; }

ticproc=$(realpath "${1:?usage: $0 TICPROC [N[:BYTES] ...]}")
ticcmd=${BENCH_TICCMD:-$(dirname "$ticproc")/../tools/ticcmd/ticcmd}
shift
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(1000 10000 50000)
rounds=${BENCH_ROUNDS:-${BENCH_PAIRS:-3}}
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-bench.XXXXXX)}
mkdir -p "$base"
base=$(realpath "$base")
socket="korveld-bench-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$base"/run "$base"/startup "$base"/make
    [ -n "${BENCH_DIR:-}" ] || rm -rf "$base"  # the one it made itself, with the runs' logs
}
trap cleanup EXIT

source "$here/korveld_cfg.sh"
source "$here/bench_runs.sh"

# Deletes the TIC and inbound files after placing; no archivers but ZIP when
# given.
write_config() { korveld_cfg "$1/KORVELD.CFG" '' "${2:-}"; }

# A fresh layout: N TIC files and N received files of BYTES bytes.
layout() {
    local dir=$1 n=$2 bytes=$3
    rm -rf "$dir"
    mkdir -p "$dir"
    write_config "$dir"
    lib layout "$dir" "$n" "$bytes"
    sync
}

# "median min max" of the numbers given.
stats() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.6f %.6f %.6f\n", m, v[1], v[NR] }'
}
median() { stats "$@" | awk '{ print $1 }'; }
divide() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }
# "median [min-max]" with a printf format for the numbers, a unit after it.
spread() {
    local format=$1 unit=$2
    shift 2
    stats "$@" | awk -v f="$format" -v u="$unit" '{ printf f u " [" f "-" f "]", $1, $2, $3 }'
}


# Runs ticproc on a layout (headless) and checks its work; the check's
# options (benchlib.py verify) in the array `checks`, ticproc's arguments
# after WHAT. Sets r_wall, r_cpu, r_peak (KiB), r_written (bytes).
checks=()
measure_ticproc() {
    local dir=$1 n=$2 bytes=$3 what=$4
    shift 4
    local err=$base/ticproc.err rc problems
    read -r r_wall r_cpu r_peak r_written _ rc < <(cd "$dir" &&
        KORVELD_DRIVES="C=$dir" COMSPEC="$ticcmd" lib run "$err" -- "$ticproc" "$@")
    problems=$(lib verify "$dir" "$n" "$bytes" "${checks[@]}" 2>&1) || true
    if [ "$rc" != 0 ] || [ -n "$problems" ]; then
        fell_short "$what" "$dir" "$r_wall" "$rc" "${problems:-every file placed and listed}" "$err"
    fi
    if [ -s "$err" ]; then
        echo "($what said on standard error:)" >&2
        sed 's/^/    /' "$err" | head -10 >&2
    fi
}

# The floor of the small-file rows: cp of every received file, one sync, rm
# of the received and the TIC files.
floor_script='cd INBOUND && find . -maxdepth 1 -type f -print0 | xargs -0 cp -p -t ../FILES && sync &&
    find . -maxdepth 1 -type f -print0 | xargs -0 rm -f &&
    cd ../TIC && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f'

# Runs a shell script as the floor of a row and checks that it did the
# file work. Sets r_wall, r_cpu, r_written.
measure_floor() {
    local dir=$1 n=$2 bytes=$3 what=$4 script=$5
    local err=$base/floor.err rc problems
    read -r r_wall r_cpu _ r_written _ rc < <(cd "$dir" && lib run "$err" -- bash -c "$script")
    problems=$(lib verify "$dir" "$n" "$bytes" --unlisted "${checks[@]}" 2>&1) || true
    if [ "$rc" != 0 ] || [ -n "$problems" ]; then
        fell_short "$what" "$dir" "$r_wall" "$rc" "${problems:-every file copied}" "$err"
    fi
}

# The contestants of round r (0, 1, ...) in their order: the list rotated
# by r places.
rotated() {
    local r=$1
    shift
    local list=("$@") count=$# i
    for ((i = 0; i < count; i++)); do printf '%s ' "${list[$(((i + r) % count))]}"; done
}

# System calls of one run on a fresh layout: "calls stats" per placed file.
count_calls() {
    local dir=$1 n=$2 bytes=$3 out=$base/strace.txt
    layout "$dir" "$n" "$bytes"
    (cd "$dir" && KORVELD_DRIVES="C=$dir" strace -c -f -o "$out" "$ticproc" </dev/null >/dev/null 2>&1)
    awk -v n="$n" '
        $NF == "total" { total = $4 }
        $NF ~ /^(stat|fstat|lstat|newfstatat|fstatat64|statx)$/ { stats += $4 }
        END { printf "%.1f %.1f\n", total / n, stats / n }' "$out"
}

summary=()
echo "ticproc: $ticproc"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "scratch: $base ($(df -h --output=fstype,avail "$base" | tail -1 | xargs))"
previous=""
for row in "${rows[@]}"; do
    n=${row%%:*} bytes=4096
    [ "$row" != "$n" ] && bytes=${row#*:}
    times=() floors=() ratios=() peaks=() written=() floorWritten=() cpus=()
    echo
    echo "$n TIC files, received files of $bytes bytes, $rounds rounds (order rotated)"
    for ((r = 0; r < rounds; r++)); do
        line="  round $((r + 1)):"
        for contestant in $(rotated "$r" ticproc floor); do
            layout "$base/run" "$n" "$bytes"
            if [ "$contestant" = ticproc ]; then
                measure_ticproc "$base/run" "$n" "$bytes" "ticproc ($n files, round $((r + 1)))"
                t=$r_wall
                times+=("$r_wall") cpus+=("$r_cpu") peaks+=("$r_peak") written+=("$(divide "$r_written" "$n")")
                line+=$(printf ' ticproc %.3fs (%.1f MiB, %.0f B/file)' "$r_wall" "$(divide "$r_peak" 1024)" \
                    "$(divide "$r_written" "$n")")
            else
                measure_floor "$base/run" "$n" "$bytes" "the floor ($n files, round $((r + 1)))" "$floor_script"
                f=$r_wall
                floors+=("$r_wall") floorWritten+=("$(divide "$r_written" "$n")")
                line+=$(printf ' floor %.3fs (%.0f B/file)' "$r_wall" "$(divide "$r_written" "$n")")
            fi
        done
        ratios+=("$(divide "$t" "$f")")
        echo "$line, ratio $(printf '%.3f' "$(divide "$t" "$f")")"
    done
    t=$(median "${times[@]}")
    growth="-"
    [ -n "$previous" ] && growth=$(printf '%.2fx' "$(divide "$t" "$previous")")
    previous=$t
    calls="- -"
    if [ "${BENCH_STRACE:-1}" = 1 ] && [ "$n" -le "${BENCH_STRACE_MAX:-50000}" ] && command -v strace >/dev/null; then
        calls=$(count_calls "$base/run" "$n" "$bytes")
    fi
    read -r callsPerFile statsPerFile <<<"$calls"
    echo "  ticproc      $(spread '%.3f' s "${times[@]}")   cpu $(spread '%.3f' s "${cpus[@]}")"
    echo "  floor        $(spread '%.3f' s "${floors[@]}")"
    echo "  ratio        $(spread '%.3f' x "${ratios[@]}")   growth $growth"
    echo "  peak         $(spread '%.1f' M $(for p in "${peaks[@]}"; do divide "$p" 1024; echo; done))"
    echo "  written/file ticproc $(spread '%.0f' B "${written[@]}"), floor $(spread '%.0f' B "${floorWritten[@]}")"
    echo "  calls/file   $callsPerFile (of them stat family $statsPerFile)"
    summary+=("$(printf '%9d %6d  %-26s %-26s %-22s %-20s %-13s %s' "$n" "$bytes" \
        "$(spread '%.3f' s "${times[@]}")" "$(spread '%.3f' s "${floors[@]}")" \
        "$(spread '%.2f' x "${ratios[@]}")" \
        "$(spread '%.1f' M $(for p in "${peaks[@]}"; do divide "$p" 1024; echo; done))" \
        "$(printf '%.0f/%.0f' "$(median "${written[@]}")" "$(median "${floorWritten[@]}")")" "$callsPerFile")")
done

tmuxSize=${BENCH_TMUX_SIZE:-80x25}

# The terminal: the same shell wrapper times ticproc inside a tmux pane
# (80x25, or BENCH_TMUX_SIZE) and headless, so that only the terminal differs.
wrapper='s=$(date +%s.%N); "$TICPROC" 2>"$ERRFILE"; rc=$?; e=$(date +%s.%N); echo "$s $e $rc" > "$RESULT"'
run_wrapped() {
    local dir=$1 where=$2 result=$base/wrapped.result launched
    rm -f "$result"
    launched=$(date +%s.%N)
    if [ "$where" = tmux ]; then
        tmux -L "$socket" new-session -d -x "${tmuxSize%x*}" -y "${tmuxSize#*x}" \
            "cd '$dir' && KORVELD_DRIVES='C=$dir' TERM=tmux-256color TICPROC='$ticproc' ERRFILE='$base/wrapped.err' RESULT='$result' bash -c '$wrapper'"
        while [ ! -s "$result" ] && tmux -L "$socket" has-session 2>/dev/null; do sleep 0.01; done
        tmux -L "$socket" kill-server 2>/dev/null || true
    else
        (cd "$dir" && KORVELD_DRIVES="C=$dir" TICPROC="$ticproc" ERRFILE="$base/wrapped.err" RESULT="$result" \
            bash -c "$wrapper" </dev/null >/dev/null)
    fi
    [ -s "$result" ] || fell_short "ticproc ($where)" "$dir" 0 "none (its shell ended before it)" "" \
        "$base/wrapped.err"
    read -r s e rc <"$result"
    r_wall=$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.6f", b - a }')
    r_start=$(awk -v a="$launched" -v b="$s" 'BEGIN { printf "%.6f", b - a }')
    r_rc=$rc
}

if [ "${BENCH_TMUX:-0}" = 1 ] && command -v tmux >/dev/null; then
    for row in "${rows[@]}"; do
        n=${row%%:*} bytes=4096
        [ "$row" != "$n" ] && bytes=${row#*:}
        headless=() terminal=() tmuxRatios=() tmuxStarts=()
        echo
        echo "$n TIC files in tmux (TERM=tmux-256color, $tmuxSize) and headless, $rounds rounds (order rotated)"
        for ((r = 0; r < rounds; r++)); do
            for where in $(rotated "$r" headless tmux); do
                layout "$base/run" "$n" "$bytes"
                run_wrapped "$base/run" "$where"
                problems=$(lib verify "$base/run" "$n" "$bytes" 2>&1) || true
                if [ "$r_rc" != 0 ] || [ -n "$problems" ]; then
                    fell_short "ticproc ($where, $n files, round $((r + 1)))" "$base/run" "$r_wall" "$r_rc" \
                        "${problems:-every file placed and listed}" "$base/wrapped.err"
                fi
                if [ "$where" = tmux ]; then
                    m=$r_wall
                    terminal+=("$r_wall") tmuxStarts+=("$r_start")
                else
                    h=$r_wall
                    headless+=("$r_wall")
                fi
            done
            tmuxRatios+=("$(divide "$m" "$h")")
            printf '  round %d: headless %.3fs, tmux %.3fs, ratio %.3f\n' $((r + 1)) "$h" "$m" "$(divide "$m" "$h")"
        done
        echo "  headless     $(spread '%.3f' s "${headless[@]}")"
        echo "  tmux         $(spread '%.3f' s "${terminal[@]}")   (tmux's own start before it: $(spread '%.3f' s "${tmuxStarts[@]}"))"
        echo "  tmux/hl      $(spread '%.3f' x "${tmuxRatios[@]}")"
        summary+=("$(printf '%9d %6d  %-26s %-26s %-22s (tmux / headless)' "$n" "$bytes" \
            "$(spread '%.3f' s "${terminal[@]}")" "$(spread '%.3f' s "${headless[@]}")" \
            "$(spread '%.2f' x "${tmuxRatios[@]}")")")
    done
fi

# Start-up: ticproc with nothing to do, against a trivial program.
startups=${BENCH_STARTUP:-200}
if [ "$startups" -gt 0 ] && command -v cc >/dev/null; then
    dir=$base/startup
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP
    write_config "$dir"
    printf 'int main(void) { return 0; }\n' >"$dir/trivial.c"
    cc -O2 -o "$dir/trivial" "$dir/trivial.c"
    own=() trivial=() ownCpu=() trivialCpu=() startRatios=()
    echo
    echo "start-up with nothing to do: $startups starts in a row per round, $rounds rounds (order rotated)"
    for ((r = 0; r < rounds; r++)); do
        for contestant in $(rotated "$r" ticproc trivial); do
            if [ "$contestant" = ticproc ]; then
                read -r w c < <(cd "$dir" && KORVELD_DRIVES="C=$dir" lib repeat "$startups" -- "$ticproc")
                a=$w
                own+=("$w") ownCpu+=("$c")
            else
                read -r w c < <(cd "$dir" && lib repeat "$startups" -- "$dir/trivial")
                b=$w
                trivial+=("$w") trivialCpu+=("$c")
            fi
        done
        startRatios+=("$(divide "$a" "$b")")
    done
    [ ! -e "$dir/NEWFILES.TXT" ] || { echo "ticproc with nothing to do made a new-files list" >&2; exit 1; }
    ms() { for v in "$@"; do awk -v v="$v" 'BEGIN { printf "%.6f\n", v * 1000 }'; done; }
    echo "  ticproc      $(spread '%.2f' ms $(ms "${own[@]}"))   cpu $(spread '%.2f' ms $(ms "${ownCpu[@]}"))"
    echo "  trivial C    $(spread '%.2f' ms $(ms "${trivial[@]}"))   cpu $(spread '%.2f' ms $(ms "${trivialCpu[@]}"))"
    echo "  ratio        $(spread '%.2f' x "${startRatios[@]}")"
    summary+=("$(printf '%9s %6s  %-26s %-26s %-22s (start-up, per start)' start - \
        "$(spread '%.2f' ms $(ms "${own[@]}"))" "$(spread '%.2f' ms $(ms "${trivial[@]}"))" \
        "$(spread '%.2f' x "${startRatios[@]}")")")
fi

# The archive row: n ZIP archives with a FILE_ID.DIZ each (the same archive
# under n names), processed through the default ZIP command and ticcmd; the
# same run with no archiver configured (its file work alone), so that the
# archive path's own share shows: (with - without) / floor; and the floor:
# the same n unzip runs in a shell loop, then the small-file floor's cp,
# sync and rm. Wall time and, in brackets, the CPU time (user + system,
# children included), which a busy machine disturbs less.
zip_layout() {
    local dir=$1 n=$2 command=$3
    rm -rf "$dir"
    mkdir -p "$dir"
    write_config "$dir" "$command"
    lib zips "$dir" "$n" "$base/make/ONE.ZIP"
    sync
}
zip_floor_script='for f in INBOUND/*.ZIP; do unzip -o -j -q "$f" FILE_ID.DIZ -d TEMP </dev/null >/dev/null 2>&1; done;
    rm -f TEMP/FILE_ID.DIZ; '"$floor_script"

zips=${BENCH_ZIP:-1000}
if [ "$zips" -gt 0 ] && [ -x "$ticcmd" ] && command -v zip >/dev/null && command -v unzip >/dev/null; then
    rm -rf "$base/make"
    mkdir -p "$base/make"
    printf 'Benchmark archive: a description from FILE_ID.DIZ\r\nIts second line\r\n' >"$base/make/FILE_ID.DIZ"
    head -c 3000 /dev/urandom | base64 >"$base/make/README.TXT"
    (cd "$base/make" && zip -q -X ONE.ZIP README.TXT FILE_ID.DIZ)
    withWall=() withCpu=() withoutWall=() withoutCpu=() loopWall=() loopCpu=() zipRatios=()
    echo
    echo "$zips ZIP archives, FILE_ID.DIZ through ticcmd, $rounds rounds (order rotated)"
    for ((r = 0; r < rounds; r++)); do
        for contestant in $(rotated "$r" with without floor); do
            case $contestant in
            with)
                zip_layout "$base/run" "$zips" 'PKUNZIP.EXE %1 %2 %3'
                checks=(--names 'Z{:07d}.ZIP' --desc 'Benchmark archive')
                measure_ticproc "$base/run" "$zips" - "ticproc with the ZIP command (round $((r + 1)))"
                withWall+=("$r_wall") withCpu+=("$r_cpu") tw=$r_wall ;;
            without)
                zip_layout "$base/run" "$zips" ''
                checks=(--names 'Z{:07d}.ZIP' --desc 'From the TIC')
                measure_ticproc "$base/run" "$zips" - "ticproc without an archiver (round $((r + 1)))"
                withoutWall+=("$r_wall") withoutCpu+=("$r_cpu") ;;
            floor)
                zip_layout "$base/run" "$zips" ''
                checks=(--names 'Z{:07d}.ZIP')
                measure_floor "$base/run" "$zips" - "the unzip loop (round $((r + 1)))" "$zip_floor_script"
                loopWall+=("$r_wall") loopCpu+=("$r_cpu") bw=$r_wall ;;
            esac
        done
        zipRatios+=("$(divide "$tw" "$bw")")
    done
    tw=$(median "${withWall[@]}") tc=$(median "${withCpu[@]}")
    pw=$(median "${withoutWall[@]}") pc=$(median "${withoutCpu[@]}")
    bw=$(median "${loopWall[@]}") bc=$(median "${loopCpu[@]}")
    printf '  ticproc with the ZIP command  %s  cpu %s\n' "$(spread '%.3f' s "${withWall[@]}")" \
        "$(spread '%.3f' s "${withCpu[@]}")"
    printf '  ticproc without an archiver   %s  cpu %s\n' "$(spread '%.3f' s "${withoutWall[@]}")" \
        "$(spread '%.3f' s "${withoutCpu[@]}")"
    printf '  unzip loop + cp/sync/rm       %s  cpu %s\n' "$(spread '%.3f' s "${loopWall[@]}")" \
        "$(spread '%.3f' s "${loopCpu[@]}")"
    printf '  ratio to the floor            %s  (cpu, of the medians: %.2fx)\n' \
        "$(spread '%.2f' x "${zipRatios[@]}")" "$(divide "$tc" "$bc")"
    printf '  archive share to the floor    %.2fx  cpu %.2fx   ((with - without) / floor, of the medians)\n' \
        "$(divide "$(awk -v a="$tw" -v b="$pw" 'BEGIN { print a - b }')" "$bw")" \
        "$(divide "$(awk -v a="$tc" -v b="$pc" 'BEGIN { print a - b }')" "$bc")"
    summary+=("$(printf '%9s %6s  %-26s %-26s %-22s (ZIP archives)' "$zips" zip \
        "$(spread '%.3f' s "${withWall[@]}")" "$(spread '%.3f' s "${loopWall[@]}")" \
        "$(spread '%.2f' x "${zipRatios[@]}")")")
fi

echo
echo "summary: median [min-max] of $rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
printf '%9s %6s  %-26s %-26s %-22s %-20s %-13s %s\n' files bytes ticproc floor ratio peak 'B/file t/f' calls/file
printf '%s\n' "${summary[@]}"
