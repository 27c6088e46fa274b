#!/usr/bin/env bash
# Builds Korveld and runs every test: the normal build, the build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a
# short, bounded time. Installs the Debian packages it needs when run as root.
set -euo pipefail
source "$(dirname "$0")/scripts/deps.sh"
cd "$korveld_root"
korveld_install_packages
mkdir -p build

fuzz_seconds=${KORVELD_FUZZ_SECONDS:-20}
jobs=$(nproc)
status=0
summary=()

run_ctest() {
  local name=$1 dir=$2 log
  log=$dir.ctest.log
  if ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 2>&1 | tee "$log"; then :; else status=1; fi
  summary+=("$name: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)")
}

echo "== Build and test (release)"
korveld_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELD_WERROR=ON
run_ctest release build/release

echo "== Build and test (sanitizers)"
korveld_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVELD_SANITIZE=ON -DKORVELD_BUILD_BENCH=OFF -DKORVELD_WERROR=ON
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest sanitize build/sanitize

echo "== Fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ korveld_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELD_FUZZ=ON -DKORVELD_WERROR=ON \
  -DKORVELD_BUILD_BENCH=OFF
fuzz_passed=0
fuzz_failed=0
# Absolute paths: a target may change its current directory.
for fuzzer in "$korveld_root"/build/fuzz/tests/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$korveld_root/build/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=$korveld_root/tests/fuzz/corpus/${name%_fuzz}
  [ -d "$seeds" ] || seeds=
  # Each target's longest input, as its CMake entry gives it (the TIC
  # reader's 2047-character lines need far more than libFuzzer's 4096).
  max_len=$(cat "$fuzzer.max_len" 2>/dev/null || echo 4096)
  if "$fuzzer" -max_total_time="$fuzz_seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$korveld_root/build/fuzz/$name-" "$corpus" $seeds >"build/fuzz/$name.log" 2>&1; then
    fuzz_passed=$((fuzz_passed + 1))
    echo "$name: $(grep -Eo '#[0-9]+' "build/fuzz/$name.log" | tail -n 1 | tr -d '#') inputs, no fault"
  else
    fuzz_failed=$((fuzz_failed + 1))
    status=1
    tail -n 40 "build/fuzz/$name.log"
  fi
done
summary+=("fuzz: $fuzz_passed targets clean, $fuzz_failed found a fault")

echo
echo "== Summary"
printf '%s\n' "${summary[@]}"
passed=0
failed=0
for line in "${summary[@]}"; do
  if [[ $line =~ ([0-9]+)%\ tests\ passed,\ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[2]))
    passed=$((passed + BASH_REMATCH[3] - BASH_REMATCH[2]))
  fi
done
passed=$((passed + fuzz_passed))
failed=$((failed + fuzz_failed))
[ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "Korveld: $passed passed, $failed failed"
exit "$status"
