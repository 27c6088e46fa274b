#!/usr/bin/env bash
# The Debian package as Debian builds it and a sysop gets it: a clean clone
# of the committed tree is built with dpkg-buildpackage (debian/rules,
# nocheck), lintian (where installed) finds no error and no warning, the
# hardening flags reached every program, and `dpkg -x` unpacks it into a
# scratch root. From there the installed programs run the demo area
# headless, then run every archiver there is under the sandbox of the
# example service; ticproc shows its compiled-in texts in a real terminal
# (tmux) with no KORVELD.HLP anywhere, and ticconf starts there with its
# texts.
#   package_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
for tool in dpkg-buildpackage dh dpkg-deb git readelf; do
  command -v "$tool" >/dev/null || { echo "$tool missing: the package is not built"; exit 77; }
done
git -C "$source" rev-parse --verify -q HEAD >/dev/null || { echo "$source is no git checkout"; exit 77; }
source "$source/tests/support/installed_programs.sh"
installed_setup package

# The package, from what is committed (a change not committed is not in it).
git clone -q --no-local "$source" "$work/src"
if ! (cd "$work/src" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck) \
    >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  fail "dpkg-buildpackage did not build the package"
fi
deb=$(ls "$work"/korveld_*.deb)
[ -f "$deb" ] || fail "no korveld .deb in $work"
layout=$(ls "$work"/src/obj-*/packaging/korveld_example_config)

if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -Eq '^[EW]: ' "$work/lintian.log"; then fail "lintian reports errors or warnings"; fi
else
  echo "lintian missing: the package is not checked by it"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korveld ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$(sed -n 's/^project(Korveld VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ] ||
  fail "the package's version $(field Version) is not the project's"
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
grep -Eq '(^|, )libncursesw6( |,|$)' <<<"$depends" || fail "Depends has no ncurses library"
for archiver in unzip arj lhasa arc; do
  grep -Eq "(^|, )$archiver( |,|$)" <<<"$recommends" || fail "Recommends has no $archiver"
  grep -Eq "(^|, )$archiver( |,|$)" <<<"$depends" && fail "Depends names the archiver $archiver"
done

root=$work/root
dpkg -x "$deb" "$root"
docs=$root/usr/share/doc/korveld
for f in usr/bin/ticproc usr/bin/ticconf usr/bin/ticcmd usr/share/korveld/KORVELD.HLP \
         usr/share/man/man1/ticproc.1.gz usr/share/man/man1/ticconf.1.gz usr/share/man/man1/ticcmd.1.gz \
         usr/share/doc/korveld/copyright usr/share/doc/korveld/changelog.gz usr/share/doc/korveld/README.md.gz \
         usr/share/man/man5/korveld.toml.5.gz usr/share/doc/korveld/examples/korveld.toml \
         usr/share/doc/korveld/examples/KORVELD.CFG usr/share/doc/korveld/examples/korveld-ticproc.service \
         usr/share/doc/korveld/examples/korveld-ticproc.timer usr/share/doc/korveld/examples/korveld-ticproc.path \
         usr/share/doc/korveld/examples/korveld.cron usr/share/doc/korveld/examples/after-session; do
  [ -f "$root/$f" ] || fail "not in the package: $f"
done
# The units are examples: nothing is installed where systemd would find it.
[ ! -e "$root/lib/systemd" ] && [ ! -e "$root/usr/lib/systemd" ] && [ ! -e "$root/etc" ] ||
  fail "the package installs units or configuration of its own"
[ "$(stat -c %s "$docs/examples/KORVELD.CFG")" -eq 833 ] || fail "the example KORVELD.CFG is not 833 bytes"
[ -x "$docs/examples/after-session" ] || fail "after-session is not executable"

# Every program stripped, dynamically linked, and hardened as dpkg-buildflags
# asks (PIE, relro, bindnow, stack protector, fortified calls).
for program in ticproc ticconf ticcmd; do
  elf=$root/usr/bin/$program
  if readelf -SW "$elf" | grep -q '\.symtab'; then fail "$program is not stripped"; fi
  readelf -hW "$elf" | grep -q 'Type: *DYN' || fail "$program is no position-independent executable"
  readelf -lW "$elf" | grep -q 'INTERP' || fail "$program is not dynamically linked"
  readelf -lW "$elf" | grep -q 'GNU_RELRO' || fail "$program has no read-only relocations"
  readelf -dW "$elf" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program is not bound at once (-z now)"
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq '__[a-z_]+_chk(@|$| )' <<<"$symbols" || fail "$program calls no fortified function"
done

# The man pages: no complaint of man, dates in full, every line of the
# page shown at 80 columns within them.
for page in "$root"/usr/share/man/man*/*.gz; do
  name=$(basename "$page" .gz)
  zcat "$page" | grep -Eq '^\.TH [^ ]+ [0-9] "[0-9]{4}-[0-9]{2}-[0-9]{2}"' || fail "$name: its date is not in full"
  if command -v man >/dev/null; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.warnings" ||
      fail "$name does not render"
    [ ! -s "$work/page.warnings" ] || { cat "$work/page.warnings"; fail "man has warnings for $name"; }
    widest=$(LC_ALL=C.UTF-8 wc -L <"$work/page.txt")
    [ "$widest" -le 80 ] || fail "$name has lines of $widest columns at a width of 80"
  fi
done

# The example units, as systemd reads them (where systemd-analyze is
# there), with the programs at the unpacked tree's paths: any complaint
# (an unknown key, a value it ignores) fails; the service's sandbox rates
# at most 2.5 (of 10) in systemd-analyze security.
service=$docs/examples/korveld-ticproc.service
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
  (cd "$work/units" && systemd-analyze security --offline=yes --no-pager ./korveld-ticproc.service) \
    >"$work/security.log" 2>&1 || true
  exposure=$(sed -n 's/.*Overall exposure level for korveld-ticproc.service: \([0-9.]*\).*/\1/p' "$work/security.log")
  echo "systemd-analyze security: $exposure"
  [ -n "$exposure" ] || { cat "$work/security.log"; fail "systemd-analyze security gave no rating"; }
  awk -v e="$exposure" 'BEGIN { exit !(e <= 2.5) }' || { cat "$work/security.log"; fail "the service rates $exposure"; }
else
  echo "systemd-analyze missing: the example units are not checked"
fi
sh -n "$docs/examples/after-session" || fail "after-session is no valid shell script"
grep -Eq '^(\*/[0-9]+|[0-9*,/-]+)( +[0-9*,/-]+){4} +[a-z_][a-z0-9_-]* +cd ' "$docs/examples/korveld.cron" ||
  fail "korveld.cron has no cron.d line (five time fields, a user, the command)"

# The demo area, run headless by the installed programs (the demo script
# takes a tree with processor/ticproc and tools/ticcmd/ticcmd; the package
# build's korveld_example_config lays the area out).
mkdir -p "$work/installed/processor" "$work/installed/tools/ticcmd" "$work/installed/packaging"
ln -s "$root/usr/bin/ticproc" "$work/installed/processor/ticproc"
ln -s "$root/usr/bin/ticcmd" "$work/installed/tools/ticcmd/ticcmd"
ln -s "$layout" "$work/installed/packaging/korveld_example_config"
area=$work/demo
KORVELD_DEMO_DIR=$area "$source/demo/run-demo.sh" "$work/installed" </dev/null >"$work/demo.log" 2>&1 ||
  { cat "$work/demo.log"; fail "the demo run failed"; }
for expected in 'ticproc ended with exit code 0.' 'HBRINFO.ZIP        12' 'Area: HBR_INFO' \
                'TIDETBL.ZIP' 'Shows high and low water' 'Left in the inbound directory: $'; do
  grep -q -- "$expected" "$work/demo.log" || { cat "$work/demo.log"; fail "the demo run shows no '$expected'"; }
done

# The service's sandbox, done as systemd does it (bubblewrap and seccomp,
# as the user nobody when run as root; service_sandbox.py), around a run
# of the installed ticproc over an archive of each kind whose archiver is
# installed: each description must come out of its archive's FILE_ID.DIZ.
# First, inside the same sandbox, each thing the unit forbids is refused.
sandbox=(/usr/bin/python3 "$source/tests/package/service_sandbox.py" "$service" --map "/srv/bbs=$work/bbs")
if [ -x /usr/bin/python3 ]; then
  chmod 755 "$work"
  "$layout" --demo "$work/bbs"
  made=()
  mkdir "$work/make"
  printf 'not the description\r\n' >"$work/make/README12.TXT"
  for kind in ZIP:zip:unzip ARJ:arj:arj LHA:jlha:lhasa ARC:arc:arc; do
    IFS=: read -r ending maker reader <<<"$kind"
    command -v "$maker" >/dev/null && command -v "$reader" >/dev/null || continue
    printf 'Taken from the %s archive in the sandbox\r\n' "$ending" >"$work/make/FILE_ID.DIZ"
    case $ending in
      ZIP) (cd "$work/make" && zip -q -X "SANDBOX.$ending" README12.TXT FILE_ID.DIZ) ;;
      ARJ) (cd "$work/make" && arj a -y "SANDBOX.$ending" README12.TXT FILE_ID.DIZ) >/dev/null ;;
      LHA) (cd "$work/make" && jlha a0q "SANDBOX.$ending" README12.TXT FILE_ID.DIZ) >/dev/null 2>&1 ;;
      ARC) (cd "$work/make" && arc a "SANDBOX.$ending" README12.TXT FILE_ID.DIZ) >/dev/null ;;
    esac
    mv "$work/make/SANDBOX.$ending" "$work/bbs/INBOUND/"
    printf 'Area SANDBOX\r\nFile SANDBOX.%s\r\nDesc From the TIC file\r\n' "$ending" >"$work/bbs/TIC/$ending.TIC"
    made+=("$ending")
  done
  [ "$(id -u)" -ne 0 ] || chown -R nobody: "$work/bbs"
  status=0
  (cd "$work/bbs" && "${sandbox[@]}" --selfcheck) >"$work/sandbox.log" 2>&1 || status=$?
  if [ "$status" -eq 77 ]; then
    cat "$work/sandbox.log"
  else
    cat "$work/sandbox.log"
    [ "$status" -eq 0 ] || fail "the sandbox of the example service allows what the unit forbids"
    (cd "$work/bbs" && env -i PATH=/usr/bin:/bin KORVELD_DRIVES="C=$work/bbs" COMSPEC="$root/usr/bin/ticcmd" \
      "${sandbox[@]}" --visible "$root" -- "$root/usr/bin/ticproc" /CHECKCRC) </dev/null >"$work/sandboxed.log" 2>&1 ||
      { cat "$work/sandboxed.log"; fail "ticproc failed in the sandbox of the example service"; }
    for ending in "${made[@]}"; do
      grep -q "SANDBOX.$ending .*Taken from the $ending archive in the sandbox" "$work/bbs/NEWFILES.TXT" ||
        { cat "$work/sandboxed.log" "$work/bbs/NEWFILES.TXT"; fail "no description out of the $ending archive"; }
    done
    echo "in the service's sandbox, ticproc took the descriptions of: ${made[*]}"
  fi
fi

# ticconf in a real terminal, in an empty directory: it finds KORVELD.HLP
# in the unpacked tree (../share/korveld from its own directory).
command -v tmux >/dev/null || { echo "tmux missing: the terminal part is skipped"; exit 0; }
ticconf_shows_its_texts "$root/usr/bin/ticconf"

# The stripped ticproc with no KORVELD.HLP anywhere: not in the unpacked
# tree, not in its directory, not in the current one, not along PATH.
rm -f "$root/usr/share/korveld/KORVELD.HLP"
ticproc_shows_its_texts "$root/usr/bin/ticproc" "$layout" "$area"
echo "the package builds, passes lintian, installs into a scratch root, and its programs run with their texts"
