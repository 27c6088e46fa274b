#!/bin/bash
# The copy of received files: /CHECKCRC on many small files, and one large
# file against cp.
#
#   bench/copy_bench.sh TICPROC
#
# Two rows, each from runs on fresh layouts, BENCH_ROUNDS (default 3;
# BENCH_PAIRS is the old name) rounds with the order of the contestants
# rotated from one round to the next, medians and [min-max] (BENCH_BIG_MIB=0
# leaves the second row out):
#   - N (BENCH_FILES, default 10000; 0 leaves this row out) TIC files naming received files of
#     4 KiB, each TIC file with its Size and Crc lines: ticproc without and
#     with /CHECKCRC (target: at most 1.05 times);
#   - one received file of BENCH_BIG_MIB MiB (default 1024): ticproc, ticproc
#     /CHECKCRC, cp + sync + rm of the received file, cp + sync (targets:
#     ticproc at most 1.05 times cp + sync + rm and 1.2 times cp + sync; the
#     throughput with /CHECKCRC at least 0.9 times the throughput without).
# Both delete flags are on and no archiver is configured. The CRCs of the
# TIC files come from Python's zlib (python3), outside the project. After
# every run the script checks that it did all of its work (exit code 0,
# every file placed whole and listed once, nothing left behind; see
# benchlib.py verify); a run that falls short stops it with what the run
# said on standard error.
# BENCH_DIR picks the scratch place (default: a new directory under /tmp);
# it should be on the disk whose speed matters, and have room for three
# times the large file.
set -euo pipefail
export LC_ALL=C

here=$(dirname "$(realpath "$0")")
lib() { python3 "$here/benchlib.py" "$@"; }
ticproc=$(realpath "${1:?usage: $0 TICPROC}")
files=${BENCH_FILES:-10000}
big_mib=${BENCH_BIG_MIB:-1024}
pairs=${BENCH_ROUNDS:-${BENCH_PAIRS:-3}}
command -v python3 >/dev/null || { echo "python3 computes the CRCs of the TIC files: install it" >&2; exit 2; }
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-copy-bench.XXXXXX)}
mkdir -p "$base"
trap 'rm -rf "$base"/run "$base"/master.bin' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench_runs.sh"

# Deletes the TIC file, and the inbound file unless told; no archivers.
write_config() { korveld_cfg "$1/KORVELD.CFG" "\001${2:-\001}\000\000"; }

crc_of() { python3 -c 'import sys, zlib
crc = 0
with open(sys.argv[1], "rb") as f:
    while block := f.read(1 << 20):
        crc = zlib.crc32(block, crc)
print("%08X" % crc)' "$1"; }

fresh() {
    rm -rf "$1"
    mkdir -p "$1"/TIC "$1"/INBOUND "$1"/FILES "$1"/TEMP
    write_config "$1" "${2:-}"
}

# N TIC files with Size and Crc lines, N received files of 4096 bytes.
layout_small() {
    fresh "$1"
    lib layout "$1" "$files" 4096 --suffix .BIN --crc
    sync
}

# One TIC file naming a copy of the large master file.
layout_big() {
    local dir=$1
    fresh "$dir" "${2:-}"
    cp --reflink=never "$base/master.bin" "$dir/INBOUND/BIG.BIN"
    printf 'Area BENCH\r\nFile BIG.BIN\r\nDesc One large file\r\nSize %d\r\nCrc %s\r\n' \
        "$((big_mib * 1048576))" "$big_crc" > "$dir/TIC/BIG.TIC"
    sync
}

divide() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# "median [min-max]" with a printf format for the numbers.
spread() {
    local format=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v f="$format" '{ v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf f " [" f "-" f "]", m, v[1], v[NR] }'
}
# The contestants of round r in their order: the list rotated by r places.
rotated() {
    local r=$1
    shift
    local list=("$@") count=$# i
    for ((i = 0; i < count; i++)); do printf '%s ' "${list[$(((i + r) % count))]}"; done
}

# Runs ticproc with the arguments after the check's options (benchlib.py
# verify, up to "--") and checks its work. Sets r_wall and r_cpu (user +
# system: on a disk that other work shares, the commits wait for that work's
# writes too, and only the processor time shows what the check itself
# costs).
run_ticproc() {
    local dir=$1 n=$2 what=$3
    shift 3
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    local err=$base/ticproc.err rc problems
    read -r r_wall r_cpu _ _ _ rc < <(cd "$dir" && KORVELD_DRIVES="C=$dir" lib run "$err" -- "$ticproc" "$@")
    problems=$(lib verify "$dir" "$n" "${options[@]}" 2>&1) || true
    if [ "$rc" != 0 ] || [ -n "$problems" ]; then
        fell_short "$what" "$dir" "$r_wall" "$rc" "${problems:-every file placed and listed}" "$err"
    fi
}

# cp + sync (+ rm of the received and the TIC file when REMOVE is 1), and
# the check that the copy is whole (and the two files gone). Sets r_wall.
run_cp() {
    local dir=$1 remove=$2 rc size left=""
    read -r r_wall _ _ _ _ rc < <(cd "$dir" && lib run "$base/cp.err" -- bash -c \
        "cp --reflink=never INBOUND/BIG.BIN FILES/BIG.BIN && sync && { [ $remove = 0 ] || rm -f INBOUND/BIG.BIN TIC/BIG.TIC; }")
    size=$(stat -c %s "$dir/FILES/BIG.BIN" 2>/dev/null || echo none)
    [ "$remove" = 0 ] || left=$(find "$dir/INBOUND" "$dir/TIC" -mindepth 1 | head -3)
    if [ "$rc" != 0 ] || [ "$size" != "$((big_mib * 1048576))" ] || [ -n "$left" ]; then
        fell_short "cp" "$dir" "$r_wall" "$rc" "the copy's size: $size; left: ${left:-nothing}" "$base/cp.err"
    fi
}

if [ "$files" -gt 0 ]; then
echo "$files TIC files of 4 KiB with Size and Crc lines, $pairs rounds (order rotated)"
plain=() checked=() ratios=() plain_cpu=() checked_cpu=() cpu_ratios=()
small=(4096 --names 'F{:07d}.BIN' --desc 'Benchmark file')
for ((r = 0; r < pairs; r++)); do
    for contestant in $(rotated "$r" plain checked); do
        layout_small "$base/run"
        if [ "$contestant" = plain ]; then
            run_ticproc "$base/run" "$files" "ticproc (round $((r + 1)))" "${small[@]}" --
            p=$r_wall pc=$r_cpu
        else
            run_ticproc "$base/run" "$files" "ticproc /CHECKCRC (round $((r + 1)))" "${small[@]}" -- /CHECKCRC
            c=$r_wall cc=$r_cpu
        fi
    done
    plain+=("$p") checked+=("$c") ratios+=("$(divide "$c" "$p")")
    plain_cpu+=("$pc") checked_cpu+=("$cc") cpu_ratios+=("$(divide "$cc" "$pc")")
done
printf '  ticproc            %s\n  ticproc /CHECKCRC  %s\n  time chk/plain     %s\n' \
    "$(spread '%.3fs' "${plain[@]}")" "$(spread '%.3fs' "${checked[@]}")" "$(spread '%.3fx' "${ratios[@]}")"
printf '  cpu                %s\n  cpu /CHECKCRC      %s\n  cpu chk/plain      %s\n' \
    "$(spread '%.3fs' "${plain_cpu[@]}")" "$(spread '%.3fs' "${checked_cpu[@]}")" \
    "$(spread '%.3fx' "${cpu_ratios[@]}")"
rm -rf "$base/run"
fi

[ "$big_mib" -gt 0 ] || exit 0
echo
echo "one file of $big_mib MiB, $pairs rounds (order rotated)"
head -c "$((big_mib * 1048576))" /dev/urandom > "$base/master.bin"
big_crc=$(crc_of "$base/master.bin")
# ticproc deletes the received file, as cp + sync + rm does; "kept" is
# ticproc with the inbound delete flag off, the same work as cp + sync.
t_plain=() t_check=() t_kept=() t_cprm=() t_cp=() r_cprm=() r_cp=() r_kept=() r_check=()
big=("$((big_mib * 1048576))" --names BIG.BIN --desc 'One large file')
for ((r = 0; r < pairs; r++)); do
    for contestant in $(rotated "$r" plain check kept cprm cp); do
        case $contestant in
        plain) layout_big "$base/run"; run_ticproc "$base/run" 1 "ticproc" "${big[@]}" --; a=$r_wall ;;
        check) layout_big "$base/run"; run_ticproc "$base/run" 1 "ticproc /CHECKCRC" "${big[@]}" -- /CHECKCRC
            b=$r_wall ;;
        kept) layout_big "$base/run" '\000'; run_ticproc "$base/run" 1 "ticproc (kept)" "${big[@]}" --kept --
            k=$r_wall ;;
        cprm) layout_big "$base/run"; run_cp "$base/run" 1; c=$r_wall ;;
        cp) layout_big "$base/run"; run_cp "$base/run" 0; d=$r_wall ;;
        esac
    done
    t_plain+=("$a") t_check+=("$b") t_kept+=("$k") t_cprm+=("$c") t_cp+=("$d")
    r_cprm+=("$(divide "$a" "$c")") r_cp+=("$(divide "$a" "$d")") r_kept+=("$(divide "$k" "$d")")
    r_check+=("$(divide "$a" "$b")")
done
mib_s() { awk -v s="$1" -v m="$big_mib" 'BEGIN { printf "%.0f", m / s }'; }
printf '%8s %10s %10s %10s %11s %10s\n' '' ticproc /CHECKCRC kept 'cp+sync+rm' 'cp+sync'
printf '%8s %9.3fs %9.3fs %9.3fs %10.3fs %9.3fs\n' seconds "$(median "${t_plain[@]}")" \
    "$(median "${t_check[@]}")" "$(median "${t_kept[@]}")" "$(median "${t_cprm[@]}")" "$(median "${t_cp[@]}")"
printf '%8s %10s %10s %10s %11s %10s\n' MiB/s "$(mib_s "$(median "${t_plain[@]}")")" \
    "$(mib_s "$(median "${t_check[@]}")")" "$(mib_s "$(median "${t_kept[@]}")")" \
    "$(mib_s "$(median "${t_cprm[@]}")")" "$(mib_s "$(median "${t_cp[@]}")")"
echo "the ratios of each round, median [min-max]:"
printf '  ticproc / (cp+sync+rm)      %s   (target at most 1.05)\n' "$(spread '%.3fx' "${r_cprm[@]}")"
printf '  ticproc / (cp+sync)         %s   (target at most 1.2)\n' "$(spread '%.3fx' "${r_cp[@]}")"
printf '  kept / (cp+sync)            %s\n' "$(spread '%.3fx' "${r_kept[@]}")"
printf '  throughput checked / plain  %s   (target at least 0.9)\n' "$(spread '%.3fx' "${r_check[@]}")"
