#!/usr/bin/env bash
# The Debian package as a sysop gets it: cpack builds the .deb from the build
# tree, its control fields and files are checked, and `dpkg -x` unpacks it
# into a scratch root. From there the installed, stripped ticproc runs the
# demo area headless, then shows its texts in a real terminal (tmux) with no
# KORVELD.HLP anywhere; the installed ticconf starts in tmux with its texts.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$2
for tool in cpack dpkg-deb dpkg-shlibdeps readelf; do
  command -v "$tool" >/dev/null || { echo "$tool missing: the package is not built"; exit 77; }
done
source "$source/tests/support/installed_programs.sh"
installed_setup package

# The package.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack did not build the package"
fi
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in $work/out"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korveld ] || fail "Package: $(field Package)"
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
grep -Eq '(^|, )libncursesw6( |,|$)' <<<"$depends" || fail "Depends has no ncurses library"
for archiver in unzip arj lhasa arc; do
  grep -Eq "(^|, )$archiver( |,|$)" <<<"$recommends" || fail "Recommends has no $archiver"
done
for tool in unzip arj lhasa arc; do
  grep -Eq "(^|, )$tool( |,|$)" <<<"$depends" && fail "Depends names the archiver $tool"
done

root=$work/root
dpkg -x "$deb" "$root"
docs=$root/usr/share/doc/korveld
for f in usr/bin/ticproc usr/bin/ticconf usr/bin/ticcmd usr/share/korveld/KORVELD.HLP \
         usr/share/man/man1/ticproc.1 usr/share/man/man1/ticconf.1 usr/share/man/man1/ticcmd.1 \
         usr/share/doc/korveld/README.md \
         usr/share/doc/korveld/examples/KORVELD.CFG usr/share/doc/korveld/examples/korveld-ticproc.service \
         usr/share/doc/korveld/examples/korveld-ticproc.timer usr/share/doc/korveld/examples/korveld-ticproc.path \
         usr/share/doc/korveld/examples/korveld.cron usr/share/doc/korveld/examples/after-session; do
  [ -f "$root/$f" ] || fail "not in the package: $f"
done
[ "$(stat -c %s "$docs/examples/KORVELD.CFG")" -eq 833 ] || fail "the example KORVELD.CFG is not 833 bytes"
[ -x "$docs/examples/after-session" ] || fail "after-session is not executable"
for program in ticproc ticconf ticcmd; do
  if readelf -S "$root/usr/bin/$program" | grep -q '\.symtab'; then fail "$program is not stripped"; fi
done

# The example units, as systemd reads them (where systemd-analyze is
# there), with the programs at the unpacked tree's paths: any complaint
# (an unknown key, a value it ignores) fails.
if command -v systemd-analyze >/dev/null; then
  mkdir "$work/units"
  for unit in korveld-ticproc.service korveld-ticproc.timer korveld-ticproc.path; do
    sed "s|/usr/bin/|$root/usr/bin/|g" "$docs/examples/$unit" >"$work/units/$unit"
  done
  if ! (cd "$work/units" && systemd-analyze verify --man=no ./korveld-ticproc.service ./korveld-ticproc.timer \
        ./korveld-ticproc.path) >"$work/verify.log" 2>&1 || [ -s "$work/verify.log" ]; then
    cat "$work/verify.log"
    fail "systemd does not take the example units"
  fi
else
  echo "systemd-analyze missing: the example units are not checked"
fi
sh -n "$docs/examples/after-session" || fail "after-session is no valid shell script"
grep -Eq '^(\*/[0-9]+|[0-9*,/-]+)( +[0-9*,/-]+){4} +[a-z_][a-z0-9_-]* +cd ' "$docs/examples/korveld.cron" ||
  fail "korveld.cron has no cron.d line (five time fields, a user, the command)"

# The demo area, run headless by the installed programs (the demo script
# takes a tree with processor/ticproc and tools/ticcmd/ticcmd; the build's
# korveld_example_config lays the area out).
mkdir -p "$work/installed/processor" "$work/installed/tools/ticcmd" "$work/installed/packaging"
ln -s "$root/usr/bin/ticproc" "$work/installed/processor/ticproc"
ln -s "$root/usr/bin/ticcmd" "$work/installed/tools/ticcmd/ticcmd"
ln -s "$build/packaging/korveld_example_config" "$work/installed/packaging/korveld_example_config"
area=$work/demo
KORVELD_DEMO_DIR=$area "$source/demo/run-demo.sh" "$work/installed" </dev/null >"$work/demo.log" 2>&1 ||
  { cat "$work/demo.log"; fail "the demo run failed"; }
for expected in 'ticproc ended with exit code 0.' 'HBRINFO.ZIP        12' 'Area: HBR_INFO' \
                'TIDETBL.ZIP' 'Shows high and low water' 'Left in the inbound directory: $'; do
  grep -q -- "$expected" "$work/demo.log" || { cat "$work/demo.log"; fail "the demo run shows no '$expected'"; }
done

# ticconf in a real terminal, in an empty directory: it finds KORVELD.HLP
# in the unpacked tree (../share/korveld from its own directory).
command -v tmux >/dev/null || { echo "tmux missing: the terminal part is skipped"; exit 0; }
ticconf_shows_its_texts "$root/usr/bin/ticconf"

# The stripped ticproc with no KORVELD.HLP anywhere: not in the unpacked
# tree, not in its directory, not in the current one, not along PATH.
rm -f "$root/usr/share/korveld/KORVELD.HLP"
ticproc_shows_its_texts "$root/usr/bin/ticproc" "$build/packaging/korveld_example_config" "$area"
echo "the package builds, installs into a scratch root, and its programs run with their texts"
