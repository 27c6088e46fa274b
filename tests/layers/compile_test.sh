#!/usr/bin/env bash
# The compiler enforces the layers: with the include path a library's
# sources get, a header of each layer it links (and of its own) is found,
# and a header of any other layer is not, so an upward include fails to
# compile. LIBRARIES holds a file per library, written by the build: its
# layers (first line) and its include directories.
#   compile_test.sh SOURCE_ROOT LIBRARIES COMPILER
set -euo pipefail
root=$1
libraries=$2
compiler=$3
layers=(dos config msgbase ui tools processor configurator)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A header of each layer, as it is included.
declare -A header=()
for layer in "${layers[@]}"; do
  found=$(find "$root/$layer" -name '*.h' -not -path '*/internal/*' | LC_ALL=C sort | head -n 1)
  [ -n "$found" ] || { echo "no header in $layer"; exit 1; }
  header[$layer]=${found#"$root"/}
done

# Preprocesses `#include "HEADER"` with the include path of LIBRARY;
# prints the compiler's messages and fails as the compiler does.
preprocess() {
  local library=$1 included=$2
  local -a flags=()
  local dir
  while IFS= read -r dir; do
    [ -n "$dir" ] && flags+=("-I$dir")
  done < <(tail -n +2 "$libraries/$library")
  printf '#include "%s"\n' "$included" >"$work/planted.cpp"
  "$compiler" -std=c++20 -E -o /dev/null "${flags[@]}" "$work/planted.cpp" 2>&1
}

checked=0
failed=0
for file in "$libraries"/*; do
  library=$(basename "$file")
  seen=" $(head -n 1 "$file") "
  for layer in "${layers[@]}"; do
    if [[ $seen == *" $layer "* ]]; then
      if ! out=$(preprocess "$library" "${header[$layer]}"); then
        echo "$library cannot include \"${header[$layer]}\" of $layer, which it links:"; echo "$out"; failed=1
      fi
    elif out=$(preprocess "$library" "${header[$layer]}"); then
      echo "$library can include \"${header[$layer]}\" of $layer, which it does not link"; failed=1
    elif ! grep -qE "${header[$layer]}: No such file|'${header[$layer]}' file not found" <<<"$out"; then
      echo "$library: \"${header[$layer]}\" failed otherwise than not found:"; echo "$out"; failed=1
    fi
    checked=$((checked + 1))
  done
done
[ "$checked" -gt 0 ] || { echo "no libraries in $libraries"; exit 1; }

# The case in words: the bottom layer cannot reach the run's state.
if out=$(preprocess korveld_dos processor/run_state.h); then
  echo "dos can include processor/run_state.h"; failed=1
else
  echo "$out" | head -n 1
fi
[ $failed -eq 0 ] && echo "$checked includes checked against the link lists"
exit $failed
