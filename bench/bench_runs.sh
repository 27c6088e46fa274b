# Sourced by the benchmarks: timing a headless ticproc run, the median of
# the rounds, and telling why a run fell short.

now() { date +%s.%N; }

# time_headless_run DIR: ticproc headless in DIR (drive C: there); prints its wall
# time and stops the benchmark when it left TIC files behind.
time_headless_run() {
    local dir=$1 start end
    start=$(now)
    (cd "$dir" && KORVELD_DRIVES="C=$dir" "$ticproc" </dev/null >/dev/null)
    end=$(now)
    [ -z "$(ls -A "$dir/TIC")" ] || { echo "ticproc left TIC files in $dir/TIC" >&2; exit 1; }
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
