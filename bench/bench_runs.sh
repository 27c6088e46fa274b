# Sourced by the benchmarks: timing a headless ticproc run, the median of
# the rounds, and telling why a run fell short.

now() { date +%s.%N; }

# time_headless_run DIR: ticproc headless in DIR (drive C: there); prints its wall
# time and stops the benchmark, with what ticproc said on standard error
# (kept in DIR.err), when it left TIC files behind.
time_headless_run() {
    local dir=$1 start end
    start=$(now)
    (cd "$dir" && KORVELD_DRIVES="C=$dir" "$ticproc" </dev/null >/dev/null 2>"$dir.err")
    end=$(now)
    [ -z "$(ls -A "$dir/TIC")" ] || { echo "ticproc left TIC files in $dir/TIC:" >&2; head -40 "$dir.err" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

# The median of the numbers on standard input, one a line.
median_of_lines() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# fell_short WHAT DIR WALL RC PROBLEMS ERRFILE: tells why a run fell short
# (what it said, its exit code, what the check found) and stops; the
# layout stays for a look.
fell_short() {
    local what=$1 dir=$2 wall=$3 rc=$4 problems=$5 err=$6
    {
        printf '\n%s FELL SHORT after %.3fs, exit code %s, in %s:\n' "$what" "$wall" "$rc" "$dir"
        printf '%s\n' "$problems" | sed 's/^/  /'
        if [ -s "$err" ]; then
            echo "  its standard error:"
            sed 's/^/    /' "$err" | head -40
        else
            echo "  its standard error was empty"
        fi
    } >&2
    trap - EXIT
    exit 1
}

# compare_pairs KIND OTHER LABEL OTHER_LABEL [CHECK]: the two-row
# benchmarks. BENCH_PAIRS (pairs) pairs of headless runs, each on a fresh
# layout (the script's `layout DIR KIND`), KIND first; CHECK, when given,
# is run after each KIND run. Then, with strace there (BENCH_STRACE=0
# leaves it out), the system calls per placed file of one run of each
# kind, and one line: the medians, the median of the pair ratios (KIND /
# OTHER) and the calls. Uses n, areas, base and ticproc.
compare_pairs() {
    local kind=$1 other=$2 label=$3 otherLabel=$4 check=${5:-} p t b
    local first=() second=() ratios=() calls=("-" "-")
    for ((p = 0; p < pairs; p++)); do
        layout "$base/run" "$kind"
        t=$(time_headless_run "$base/run")
        [ -z "$check" ] || "$check"
        layout "$base/run" "$other"
        b=$(time_headless_run "$base/run")
        first+=("$t") second+=("$b")
        [ "${BENCH_VERBOSE:-0}" = 1 ] && printf 'pair %d: %s %.3fs, %s %.3fs\n' "$p" "$label" "$t" "$otherLabel" "$b" >&2
        ratios+=("$(awk -v a="$t" -v b="$b" 'BEGIN { printf "%.6f", a / b }')")
    done
    if [ "${BENCH_STRACE:-1}" = 1 ] && command -v strace >/dev/null; then
        calls=("$(calls_per_file "$kind")" "$(calls_per_file "$other")")
    fi
    printf '%8s %6s %12s %16s %8s %16s %22s\n' N areas "$label" "$otherLabel" ratio "calls/$label" "calls/$otherLabel"
    printf '%8d %6d %11.3fs %15.3fs %7.2fx %16s %22s\n' "$n" "$areas" \
        "$(printf '%s\n' "${first[@]}" | median_of_lines)" "$(printf '%s\n' "${second[@]}" | median_of_lines)" \
        "$(printf '%s\n' "${ratios[@]}" | median_of_lines)" "${calls[0]}" "${calls[1]}"
}

# System calls per placed file of one run on a fresh layout of the kind.
calls_per_file() {
    layout "$base/run" "$1"
    (cd "$base/run" && KORVELD_DRIVES="C=$base/run" strace -c -f -o "$base/strace.txt" "$ticproc" </dev/null >/dev/null 2>"$base/run.err")
    awk -v n="$n" '$NF == "total" { printf "%.1f", $4 / n }' "$base/strace.txt"
}
