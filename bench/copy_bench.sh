#!/bin/bash
# The copy of received files: /CHECKCRC on many small files, and one large
# file against cp.
#
#   bench/copy_bench.sh TICPROC
#
# Two rows, each from alternating runs on fresh layouts, the median of
# BENCH_PAIRS (default 3) rounds (BENCH_BIG_MIB=0 leaves the second out):
#   - N (BENCH_FILES, default 10000; 0 leaves this row out) TIC files naming received files of
#     4 KiB, each TIC file with its Size and Crc lines: ticproc without and
#     with /CHECKCRC (target: at most 1.05 times);
#   - one received file of BENCH_BIG_MIB MiB (default 1024): ticproc, ticproc
#     /CHECKCRC, cp + sync + rm of the received file, cp + sync (targets:
#     ticproc at most 1.05 times cp + sync + rm and 1.2 times cp + sync; the
#     throughput with /CHECKCRC at least 0.9 times the throughput without).
# Both delete flags are on and no archiver is configured. The CRCs of the
# TIC files come from Python's zlib (python3), outside the project.
# BENCH_DIR picks the scratch place (default: a new directory under /tmp);
# it should be on the disk whose speed matters, and have room for three
# times the large file.
set -euo pipefail
export LC_ALL=C

ticproc=$(realpath "${1:?usage: $0 TICPROC}")
files=${BENCH_FILES:-10000}
big_mib=${BENCH_BIG_MIB:-1024}
pairs=${BENCH_PAIRS:-3}
command -v python3 >/dev/null || { echo "python3 computes the CRCs of the TIC files: install it" >&2; exit 2; }
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-copy-bench.XXXXXX)}
mkdir -p "$base"
trap 'rm -rf "$base"/run "$base"/master.bin' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"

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
    local dir=$1 i name
    fresh "$dir"
    local blob crc
    blob=$(head -c 3072 /dev/urandom | base64 -w 0 | head -c 4096)
    printf '%s' "$blob" > "$base/blob"
    crc=$(crc_of "$base/blob")
    for ((i = 0; i < files; i++)); do
        printf -v name 'F%07d' "$i"
        printf 'Area BENCH\r\nFile %s.BIN\r\nDesc Benchmark file %d\r\nSize 4096\r\nCrc %s\r\n' \
            "$name" "$i" "$crc" > "$dir/TIC/$name.TIC"
        printf '%s' "$blob" > "$dir/INBOUND/$name.BIN"
    done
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

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
divide() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_ticproc() {
    local dir=$1 start end
    shift
    start=$(now)
    (cd "$dir" && KORVELD_DRIVES="C=$dir" "$ticproc" "$@" </dev/null >/dev/null)
    end=$(now)
    [ -z "$(ls -A "$dir/TIC")" ] || { echo "ticproc left TIC files in $dir/TIC" >&2; exit 1; }
    elapsed "$start" "$end"
}

run_cp() {
    local dir=$1 remove=$2 start end
    start=$(now)
    cp --reflink=never "$dir/INBOUND/BIG.BIN" "$dir/FILES/BIG.BIN"
    sync
    [ "$remove" = 1 ] && rm -f "$dir/INBOUND/BIG.BIN" "$dir/TIC/BIG.TIC"
    end=$(now)
    elapsed "$start" "$end"
}

# Wall time and the processor time (user + system) of the run: on a disk
# that other work shares, the commits wait for that work's writes too, and
# only the processor time shows what the check itself costs.
run_ticproc_cpu() {
    local dir=$1 TIMEFORMAT='%R %U %S'
    shift
    { time (cd "$dir" && KORVELD_DRIVES="C=$dir" "$ticproc" "$@" </dev/null >/dev/null); } 2>&1 |
        awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

if [ "$files" -gt 0 ]; then
echo "$files TIC files of 4 KiB with Size and Crc lines, $pairs rounds"
plain=() checked=() ratios=() plain_cpu=() checked_cpu=() cpu_ratios=()
for ((r = 0; r < pairs; r++)); do
    layout_small "$base/run"; read -r p pc < <(run_ticproc_cpu "$base/run")
    [ -z "$(ls -A "$base/run/TIC")" ] || { echo "ticproc left TIC files" >&2; exit 1; }
    layout_small "$base/run"; read -r c cc < <(run_ticproc_cpu "$base/run" /CHECKCRC)
    [ -z "$(ls -A "$base/run/TIC")" ] || { echo "ticproc /CHECKCRC left TIC files" >&2; exit 1; }
    plain+=("$p") checked+=("$c") ratios+=("$(divide "$c" "$p")")
    plain_cpu+=("$pc") checked_cpu+=("$cc") cpu_ratios+=("$(divide "$cc" "$pc")")
done
printf '%10s %12s %12s %14s %10s %10s %13s\n' files ticproc /CHECKCRC 'time chk/plain' cpu cpu-chk \
    'cpu chk/plain'
printf '%10d %11.3fs %11.3fs %13.3fx %9.3fs %9.3fs %12.3fx\n' "$files" "$(median "${plain[@]}")" \
    "$(median "${checked[@]}")" "$(median "${ratios[@]}")" "$(median "${plain_cpu[@]}")" \
    "$(median "${checked_cpu[@]}")" "$(median "${cpu_ratios[@]}")"
rm -rf "$base/run" "$base/blob"
fi

[ "$big_mib" -gt 0 ] || exit 0
echo
echo "one file of $big_mib MiB, $pairs rounds"
head -c "$((big_mib * 1048576))" /dev/urandom > "$base/master.bin"
big_crc=$(crc_of "$base/master.bin")
# ticproc deletes the received file, as cp + sync + rm does; "kept" is
# ticproc with the inbound delete flag off, the same work as cp + sync.
t_plain=() t_check=() t_kept=() t_cprm=() t_cp=() r_cprm=() r_cp=() r_kept=() r_check=()
for ((r = 0; r < pairs; r++)); do
    layout_big "$base/run"; a=$(run_ticproc "$base/run")
    layout_big "$base/run"; b=$(run_ticproc "$base/run" /CHECKCRC)
    layout_big "$base/run" '\000'; k=$(run_ticproc "$base/run")
    layout_big "$base/run"; c=$(run_cp "$base/run" 1)
    layout_big "$base/run"; d=$(run_cp "$base/run" 0)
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
echo "medians of the ratios of each round:"
printf '  ticproc / (cp+sync+rm)      %6.3fx   (target at most 1.05)\n' "$(median "${r_cprm[@]}")"
printf '  ticproc / (cp+sync)         %6.3fx   (target at most 1.2)\n' "$(median "${r_cp[@]}")"
printf '  kept / (cp+sync)            %6.3fx\n' "$(median "${r_kept[@]}")"
printf '  throughput checked / plain  %6.3fx   (target at least 0.9)\n' "$(median "${r_check[@]}")"
