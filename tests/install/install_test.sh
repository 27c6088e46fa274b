#!/usr/bin/env bash
# The installation: `cmake --install` into a prefix of our own puts the three
# programs, KORVELD.HLP, the man pages, the README and the examples where a
# Linux user looks for them, and the installed ticconf finds its message base
# there when it runs in an empty directory (in a real terminal, tmux). The
# install strips the programs; the installed ticproc still shows its texts,
# compiled into it, with no KORVELD.HLP anywhere.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/../support/installed_programs.sh"
installed_setup install

cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
for f in bin/ticproc bin/ticconf bin/ticcmd share/korveld/KORVELD.HLP \
         share/man/man1/ticproc.1 share/man/man1/ticconf.1 share/man/man1/ticcmd.1 \
         share/doc/korveld/README.md share/doc/korveld/examples/KORVELD.CFG \
         share/doc/korveld/examples/korveld-ticproc.service share/doc/korveld/examples/korveld.cron; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Every example of the tree, the after-session script as a program.
for f in "$(dirname "$0")"/../../packaging/examples/*; do
  [ -f "$work/prefix/share/doc/korveld/examples/$(basename "$f")" ] || { echo "not installed: $f"; exit 1; }
done
[ -x "$work/prefix/share/doc/korveld/examples/after-session" ] || { echo "after-session is not executable"; exit 1; }
# Each installed page renders, with its name in its NAME section (where man
# is on the machine).
if command -v man >/dev/null; then
  for page in ticproc ticconf ticcmd; do
    shown=$(MANWIDTH=80 man -l "$work/prefix/share/man/man1/$page.1" 2>&1)
    if ! grep -q "^NAME" <<<"$shown" || ! grep -qi "^ *$page " <<<"$shown"; then
      echo "the installed $page.1 does not render:"; echo "$shown" | head -20; exit 1
    fi
  done
fi

command -v tmux >/dev/null || { echo "tmux missing: the terminal part is skipped"; exit 0; }
ticconf_shows_its_texts "$work/prefix/bin/ticconf"

# The stripped ticproc, KORVELD.HLP gone from the prefix and nowhere near.
rm "$work/prefix/share/korveld/KORVELD.HLP"
ticproc_shows_its_texts "$work/prefix/bin/ticproc" "$build/packaging/korveld_example_config" "$work/area"
