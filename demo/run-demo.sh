#!/usr/bin/env bash
# The built-in demo area: lays out, afresh in a scratch folder, the
# installation (its directories and KORVELD.CFG, by korveld_example_config,
# which lays out the tests' installations as well), the demo TIC files
# (demo/fixtures) and the received files they name; runs ticproc there, in
# this terminal when there is one (headless otherwise); then prints the
# new-files list it wrote and what is left in each directory.
#
#   demo/run-demo.sh BUILD_DIR        (BUILD_DIR holds processor/ticproc,
#                                      packaging/korveld_example_config and
#                                      tools/ticcmd/ticcmd)
#
# KORVELD_DEMO_DIR chooses the scratch folder (default: a new one in /tmp).
# The configuration holds DOS paths (C:\TIC\ ...); the drive map
# KORVELD_DRIVES puts drive C: at the scratch folder.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
ticproc=$build/processor/ticproc
ticcmd=$build/tools/ticcmd/ticcmd
layout=$build/packaging/korveld_example_config
[ -x "$ticproc" ] || { echo "no ticproc in $build" >&2; exit 2; }
[ -x "$layout" ] || { echo "no korveld_example_config in $build/packaging" >&2; exit 2; }

area=${KORVELD_DEMO_DIR:-$(mktemp -d /tmp/korveld-demo.XXXXXX)}
rm -rf "$area"
# The directories TIC, INBOUND, FILES and TEMP, and KORVELD.CFG naming them
# on drive C: (TIC and received files deleted once placed, a TIC file whose
# file is missing renamed .FIL).
"$layout" --demo "$area"

# The TIC files, and the received files they name (in any letter case: DOS
# names are matched without regard to case).
cp "$here"/fixtures/*.TIC "$area/TIC/"
printf 'harbour net\n' > "$area/INBOUND/hbrinfo.zip"       # INFOPACK.TIC (Size 12, Crc 4A2B7BA4)
printf 'Harbour Net newsletter\r\n' > "$area/INBOUND/HBRNEWS.ZIP"
head -c 40000 /dev/zero | tr '\0' 'N' > "$area/INBOUND/TEST.ZIP"
printf 'the new one\r\n' > "$area/INBOUND/ALREADY.ZIP"
printf 'placed by an earlier run\r\n' > "$area/FILES/ALREADY.ZIP"
if command -v zip >/dev/null && [ -x "$ticcmd" ]; then
    mkdir -p "$area/WORK/tidetbl"
    cp "$here/fixtures/FILE_ID.DIZ" "$area/WORK/tidetbl/FILE_ID.DIZ"
    printf 'the door itself\n' > "$area/WORK/tidetbl/README"
    (cd "$area/WORK/tidetbl" && zip -q -X "$area/INBOUND/TIDETBL.ZIP" FILE_ID.DIZ README)
    export COMSPEC=$ticcmd
else
    rm -f "$area/TIC/TIDETBL.TIC"
    echo "(zip or ticcmd missing: the archive of TIDETBL.TIC is left out)"
fi
rm -rf "$area/WORK"

export KORVELD_DRIVES="C=$area"
echo "Demo area: $area"
echo "TIC files:      $(cd "$area/TIC" && echo *)"
echo "Received files: $(cd "$area/INBOUND" && echo *)"
echo
status=0
if [ -t 0 ] && [ -t 1 ] && [ -n "${TERM:-}" ] && [ "$TERM" != dumb ]; then
    (cd "$area" && "$ticproc") || status=$?
else
    (cd "$area" && "$ticproc" </dev/null) || status=$?
fi
echo "ticproc ended with exit code $status."
echo

echo "The new-files list it wrote (C:\\NEWFILES.TXT):"
echo "------------------------------------------------------------------------------"
if command -v iconv >/dev/null; then
    tr -d '\r' < "$area/NEWFILES.TXT" | iconv -f CP437 -t UTF-8
else
    tr -d '\r' < "$area/NEWFILES.TXT"
fi
echo "------------------------------------------------------------------------------"
echo "Left in the TIC directory:     $(cd "$area/TIC" && ls | tr '\n' ' ')"
echo "Left in the inbound directory: $(cd "$area/INBOUND" && ls | tr '\n' ' ')"
echo "In the destination directory:  $(cd "$area/FILES" && ls | tr '\n' ' ')"
exit "$status"
