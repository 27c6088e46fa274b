#!/usr/bin/env bash
# The layers of the source tree: the tree as it is breaks none, and a header
# of a higher layer included from a lower one (planted in a copy) is found.
set -euo pipefail
root=$1
here=$(dirname "$0")
"$here/check_layers.sh" "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ui" "$work/dos" "$work/processor"
printf '#include "processor/run.h"\n' >"$work/ui/upward.cpp"
printf '#include "../ui/kit.h"\n' >"$work/dos/climbing.h"
printf '#include "ui/kit.h"\n#include "dos/dos.h"\n#include "local.h"\n' >"$work/processor/fine.cpp"
if out=$("$here/check_layers.sh" "$work"); then
  echo "planted upward includes were not found"; exit 1
fi
grep -q '^ui/upward.cpp:1: ui includes "processor/run.h"' <<<"$out" || { echo "$out"; exit 1; }
grep -q '^dos/climbing.h:1: dos includes "../ui/kit.h"' <<<"$out" || { echo "$out"; exit 1; }
if grep -q fine.cpp <<<"$out"; then echo "$out"; exit 1; fi
echo "layers kept"
