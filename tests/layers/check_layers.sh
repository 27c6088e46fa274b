#!/usr/bin/env bash
# Checks that no layer includes a header of a layer above it (or beside it):
# each folder may include its own headers and those of the layers it is
# built on, nothing else. Prints every include that breaks this, as
# file:line, and exits 1 when there is one.
#   check_layers.sh SOURCE_ROOT
set -uo pipefail
root=$1
declare -A allowed=(
  [dos]="dos"
  [config]="config dos"
  [msgbase]="msgbase dos"
  [ui]="ui dos"
  [tools]="tools msgbase dos"
  [processor]="processor ui config msgbase dos"
  [configurator]="configurator ui config msgbase dos"
  [packaging]="config dos"
)
broken=0
for layer in "${!allowed[@]}"; do
  [ -d "$root/$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${rest#*:}")
    case $target in
      ../*|*/../*) ;;            # a path that climbs out is never right
      */*)
        folder=${target%%/*}
        [[ " ${allowed[$layer]} " == *" $folder "* ]] && continue ;;
      *) continue ;;             # a header beside the file
    esac
    echo "${file#"$root"/}:$line: $layer includes \"$target\", which is not below it"
    broken=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$layer" \
             --include='*.cpp' --include='*.h' --include='*.c')
done
exit $broken
