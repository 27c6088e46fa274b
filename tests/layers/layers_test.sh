#!/usr/bin/env bash
# The layers of the source tree: the tree as it is breaks none, and a header
# of a higher layer included from a lower one (planted in a copy, in either
# include form) is found.
#   layers_test.sh SOURCE_ROOT TABLE
set -euo pipefail
root=$1
table=$2
here=$(dirname "$0")
# The table holds every layer with sources, each allowed its own headers.
for layer in dos config msgbase ui tools processor configurator; do
  grep -qE "^$layer( |$)" "$table" || { echo "$layer is missing from $table"; cat "$table"; exit 1; }
done
grep -qE '^dos dos$' "$table" || { echo "dos may include more than itself:"; cat "$table"; exit 1; }
"$here/check_layers.sh" "$root" "$table"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ui" "$work/dos" "$work/processor"
printf '#include "processor/run.h"\n' >"$work/ui/upward.cpp"
printf '#include "../ui/kit.h"\n' >"$work/dos/climbing.h"
printf '#include <cstdio>\n  #  include <processor/run_state.h>\n' >"$work/dos/angle.cpp"
printf '#include "ui/kit.h"\n#include "dos/dos.h"\n#include "local.h"\n#include <ui/kit.h>\n#include <sys/stat.h>\n' \
  >"$work/processor/fine.cpp"
if out=$("$here/check_layers.sh" "$work" "$table"); then
  echo "planted upward includes were not found"; exit 1
fi
grep -q '^ui/upward.cpp:1: ui includes "processor/run.h"' <<<"$out" || { echo "$out"; exit 1; }
grep -q '^dos/climbing.h:1: dos includes "../ui/kit.h"' <<<"$out" || { echo "$out"; exit 1; }
grep -q '^dos/angle.cpp:2: dos includes <processor/run_state.h>' <<<"$out" || { echo "$out"; exit 1; }
if grep -q fine.cpp <<<"$out"; then echo "$out"; exit 1; fi
[ "$(wc -l <<<"$out")" -eq 3 ] || { echo "$out"; exit 1; }
echo "layers kept"
