#!/bin/bash
# Descriptions from archives: ticproc against the archiver's own loop with
# the same file work.
#
#   bench/archive_bench.sh TICPROC [TICCMD]     (TICCMD: default the one built
#                                                beside ticproc's build folder)
#
# For each kind in BENCH_KINDS (default "ZIP ARJ LHA ARC") it lays out
# BENCH_ARCHIVES (default 1000) TIC files naming as many archives of that
# kind, each holding FILE_ID.DIZ and a member of 4 KiB, made by the real
# archiver, with the kind's default command configured, and times, each on
# a fresh copy of the layout, in BENCH_ROUNDS (default 3) rounds whose
# order of contestants rotates:
#   - ticproc, headless, COMSPEC unset: the ticcmd installed beside it is
#     the command interpreter (both are copied into one folder for that),
#     whose steps ticproc takes itself, the archiver its one child;
#   - with BENCH_THROUGH_TICCMD=1 also ticproc with COMSPEC naming a copy
#     of ticcmd in another folder: ticcmd runs as a second program per
#     archive, as it does for a ticcmd that is not the one beside ticproc;
#   - the loop: the host archiver run on each archive in a shell loop
#     (unzip -o -j -q A FILE_ID.DIZ -d TEMP; arj e -y A TEMP/ FILE_ID.DIZ;
#     lhasa efiw=TEMP A file_id.diz; arc xo A FILE_ID.DIZ in TEMP), then the
#     baseline's file work: cp -p of every received file, one sync, rm of
#     the received and the TIC files.
# After every ticproc run it checks that every file was placed and listed
# with the description from its FILE_ID.DIZ and that nothing was left in
# the inbound, TIC and temporary directories; a run that fails the check
# stops the benchmark with what it left.
# It prints, per kind, wall and CPU time (user + system, children
# included) of both, as medians with the lowest and highest of the rounds,
# and the median of the rounds' ratios.
# BENCH_DIR picks the scratch place (default: a new directory under /tmp).
set -euo pipefail
export LC_ALL=C

ticproc=$(realpath "${1:?usage: $0 TICPROC [TICCMD]}")
ticcmd=$(realpath "${2:-$(dirname "$ticproc")/../tools/ticcmd/ticcmd}")
kinds=(${BENCH_KINDS:-ZIP ARJ LHA ARC})
archives=${BENCH_ARCHIVES:-1000}
rounds=${BENCH_ROUNDS:-3}
base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-archive-bench.XXXXXX)}
mkdir -p "$base/bin" "$base/other"
trap 'rm -rf "$base"/run "$base"/bin "$base"/other' EXIT
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 2; }
# ticproc and the ticcmd beside it, as an installation has them.
cp "$ticproc" "$ticcmd" "$base/bin/"
cp "$ticcmd" "$base/other/"

source "$(dirname "${BASH_SOURCE[0]}")/korveld_cfg.sh"

# The kind's default command in its field; the others empty.
write_config() {
    local dir=$1 kind=$2 k commands=()
    for k in ZIP ARJ LHA ARC; do
        if [ "$k" = "$kind" ]; then commands+=("$(default_command "$k")"); else commands+=(''); fi
    done
    korveld_cfg "$dir/KORVELD.CFG" '' "${commands[@]}"
}

default_command() {
    case $1 in
        ZIP) echo 'PKUNZIP.EXE %1 %2 %3' ;;
        ARJ) echo 'ARJ.EXE e %1 %3\ %2' ;;
        LHA) echo 'LHA.EXE e %1 %3\ %2' ;;
        ARC) echo 'PKXARC.COM %1 %2 %3' ;;
    esac
}
ending() { case $1 in LHA) echo LZH ;; *) echo "$1" ;; esac; }
maker_installed() {
    case $1 in
        ZIP) command -v zip && command -v unzip ;;
        ARJ) command -v arj ;;
        LHA) command -v jlha && command -v lhasa ;;
        ARC) command -v arc ;;
    esac >/dev/null
}

# One archive of the kind, made by its real archiver (jlha writes the
# level-0 headers of DOS's LHA), in the file ONE.
make_one() {
    local dir=$1 kind=$2
    mkdir -p "$dir/MAKE"
    # README12.TXT first: a full 8.3 name, so that an LHA archive of level
    # 0 starts with 0x22.
    head -c 3000 /dev/urandom | base64 | head -c 4096 > "$dir/MAKE/README12.TXT"
    printf 'Benchmark archive: a description from FILE_ID.DIZ\r\nIts second line\r\n' > "$dir/MAKE/FILE_ID.DIZ"
    (
        cd "$dir/MAKE"
        case $kind in
            ZIP) zip -q -X ../ONE README12.TXT FILE_ID.DIZ && mv ../ONE.zip ../ONE ;;
            ARJ) arj a -y ../ONE.ARJ README12.TXT FILE_ID.DIZ >/dev/null && mv ../ONE.ARJ ../ONE ;;
            LHA) jlha a0q ../ONE.LZH README12.TXT FILE_ID.DIZ && mv ../ONE.LZH ../ONE ;;
            ARC) arc a ../ONE.ARC README12.TXT FILE_ID.DIZ >/dev/null && mv ../ONE.ARC ../ONE ;;
        esac
    )
    rm -rf "$dir/MAKE"
}

layout() {
    local dir=$1 kind=$2 n=$3 i name ext
    ext=$(ending "$kind")
    rm -rf "$dir"
    mkdir -p "$dir"/TIC "$dir"/INBOUND "$dir"/FILES "$dir"/TEMP
    write_config "$dir" "$kind"
    make_one "$dir" "$kind"
    for ((i = 0; i < n; i++)); do
        printf -v name 'A%07d' "$i"
        printf 'Area BENCH\r\nFile %s.%s\r\nDesc From the TIC\r\n' "$name" "$ext" > "$dir/TIC/$name.TIC"
        cp "$dir/ONE" "$dir/INBOUND/$name.$ext"
    done
    rm -f "$dir/ONE"
    sync
}

# Runs a command line in a directory: "WALL CPU" in seconds.
timed() {
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -f '%e %U %S' -o "$base/time.txt" "$@" </dev/null >/dev/null 2>"$base/errors.txt") || true
    awk '{ printf "%.6f %.6f", $1, $2 + $3 }' "$base/time.txt"
}

# COMSPEC unset, or (with a second argument) naming the ticcmd elsewhere.
run_ticproc() {
    local comspec=(-u COMSPEC)
    [ -n "${2:-}" ] && comspec=(COMSPEC="$base/other/$(basename "$ticcmd")")
    timed "$1" env "${comspec[@]}" KORVELD_DRIVES="C=$1" "$base/bin/$(basename "$ticproc")"
}

# Every file placed and listed with its archive's description, nothing left.
check_run() {
    local dir=$1 kind=$2 n=$3 placed listed left
    placed=$(find "$dir/FILES" -type f | wc -l)
    listed=$(grep -c 'Benchmark archive' "$dir/NEWFILES.TXT" 2>/dev/null || true)
    left=$(find "$dir/INBOUND" "$dir/TIC" "$dir/TEMP" -mindepth 1 | head -5)
    if [ "$placed" != "$n" ] || [ "$listed" != "$n" ] || [ -n "$left" ]; then
        echo "$kind: ticproc placed $placed of $n, listed $listed descriptions from archives; left: ${left:-nothing}" >&2
        sed 's/^/  ticproc: /' "$base/errors.txt" >&2
        exit 1
    fi
}

# The archiver's loop, then the same file work with standard tools.
run_loop() {
    local dir=$1 kind=$2 ext
    ext=$(ending "$kind")
    local loop
    case $kind in
        ZIP) loop="for f in INBOUND/*.$ext; do unzip -o -j -q \"\$f\" FILE_ID.DIZ -d TEMP; done" ;;
        ARJ) loop="for f in INBOUND/*.$ext; do arj e -y \"\$f\" TEMP/ FILE_ID.DIZ; done" ;;
        LHA) loop="for f in INBOUND/*.$ext; do lhasa efiw=TEMP \"\$f\" file_id.diz; done" ;;
        ARC) loop="cd TEMP && for f in ../INBOUND/*.$ext; do arc xo \"\$f\" FILE_ID.DIZ; done" ;;
    esac
    timed "$dir" bash -c "( $loop ) </dev/null >/dev/null 2>&1
        (cd INBOUND && find . -maxdepth 1 -type f -print0 | xargs -0 cp -p -t ../FILES)
        sync
        (cd INBOUND && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f)
        (cd TIC && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f)"
    [ -s "$dir/TEMP/FILE_ID.DIZ" ] || [ -s "$dir/TEMP/file_id.diz" ] ||
        { echo "$kind: the loop extracted nothing" >&2; exit 1; }
}

# Median, lowest and highest of a column of "WALL CPU" lines.
stats() {
    local column=$1
    shift
    printf '%s\n' "$@" | awk -v c="$column" '{ print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                  printf "%.3f %.3f %.3f", m, v[1], v[NR] }'
}
ratios() {
    local column=$1 i
    shift
    local -a a=("${@:1:$#/2}") b=("${@:$#/2+1}")
    for ((i = 0; i < ${#a[@]}; i++)); do
        awk -v x="$(awk -v c="$column" '{ print $c }' <<<"${a[$i]}")" \
            -v y="$(awk -v c="$column" '{ print $c }' <<<"${b[$i]}")" 'BEGIN { printf "%.6f\n", x / y }'
    done | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                             printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

printf '%d archives a kind, %d rounds, medians (lowest-highest); wall and CPU (user + system) seconds\n' \
    "$archives" "$rounds"
printf '%-5s %-22s %-22s %-22s %-22s %-17s %-17s\n' kind 'ticproc wall' 'loop wall' 'ticproc CPU' 'loop CPU' \
    'ratio wall' 'ratio CPU'
for kind in "${kinds[@]}"; do
    maker_installed "$kind" || { printf '%-5s (its archivers are not installed)\n' "$kind"; continue; }
    with=() loop=() through=()
    contestants=(ticproc loop)
    [ "${BENCH_THROUGH_TICCMD:-0}" = 1 ] && contestants+=(through)
    for ((r = 0; r < rounds; r++)); do
        # The order of the contestants turns each round.
        for ((c = 0; c < ${#contestants[@]}; c++)); do
            turn=${contestants[$(( (c + r) % ${#contestants[@]} ))]}
            layout "$base/run" "$kind" "$archives"
            case $turn in
                ticproc) with+=("$(run_ticproc "$base/run")"); check_run "$base/run" "$kind" "$archives" ;;
                through) through+=("$(run_ticproc "$base/run" other)"); check_run "$base/run" "$kind" "$archives" ;;
                loop) loop+=("$(run_loop "$base/run" "$kind")") ;;
            esac
        done
    done
    read -r tw tl th <<<"$(stats 1 "${with[@]}")"
    read -r bw bl bh <<<"$(stats 1 "${loop[@]}")"
    read -r tc tcl tch <<<"$(stats 2 "${with[@]}")"
    read -r bc bcl bch <<<"$(stats 2 "${loop[@]}")"
    printf '%-5s %-22s %-22s %-22s %-22s %-17s %-17s\n' "$kind" "$tw ($tl-$th)" "$bw ($bl-$bh)" \
        "$tc ($tcl-$tch)" "$bc ($bcl-$bch)" "$(ratios 1 "${with[@]}" "${loop[@]}")" \
        "$(ratios 2 "${with[@]}" "${loop[@]}")"
    if [ ${#through[@]} -gt 0 ]; then
        read -r uw ul uh <<<"$(stats 1 "${through[@]}")"
        read -r uc ucl uch <<<"$(stats 2 "${through[@]}")"
        printf '%-5s %-22s %-22s %-22s %-22s %-17s %-17s\n' "  via" "$uw ($ul-$uh)" "(ticcmd a program" \
            "$uc ($ucl-$uch)" "of its own)" "$(ratios 1 "${through[@]}" "${loop[@]}")" \
            "$(ratios 2 "${through[@]}" "${loop[@]}")"
    fi
done
