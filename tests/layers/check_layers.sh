#!/usr/bin/env bash
# Checks that no layer includes a header of a layer it may not use: each
# folder may include its own headers and those of the layers in its line of
# TABLE ("layer allowed..." lines, written by the build from the link
# lists), nothing else. Both include forms are read: "layer/name.h" and
# <layer/name.h> (the angle form only where its first folder is a layer, so
# <sys/stat.h> is left alone). Prints every include that breaks this, as
# file:line, and exits 1 when there is one.
#   check_layers.sh SOURCE_ROOT TABLE
set -uo pipefail
root=$1
declare -A allowed=()
while read -r layer rest; do
  [ -n "$layer" ] && allowed[$layer]="$layer $rest"
done <"$2"
if [ ${#allowed[@]} -eq 0 ]; then
  echo "no layers in $2"; exit 1
fi
broken=0
for layer in "${!allowed[@]}"; do
  [ -d "$root/$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    include=${rest#*:}
    if [[ $include =~ \#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      target=${BASH_REMATCH[1]} form=quote
    elif [[ $include =~ \#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
      target=${BASH_REMATCH[1]} form=angle
    else
      continue
    fi
    shown=$([ $form = quote ] && echo "\"$target\"" || echo "<$target>")
    case $target in
      ../*|*/../*) ;;            # a path that climbs out is never right
      */*)
        folder=${target%%/*}
        [ $form = angle ] && [ -z "${allowed[$folder]+known}" ] && continue
        [[ " ${allowed[$layer]} " == *" $folder "* ]] && continue ;;
      *) continue ;;             # a header beside the file, or the system's
    esac
    echo "${file#"$root"/}:$line: $layer includes $shown, which is not below it"
    broken=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$root/$layer" \
             --include='*.cpp' --include='*.h' --include='*.c')
done
exit $broken
