#!/usr/bin/env bash
# The installation: `cmake --install` into a prefix of our own puts the three
# programs, KORVELD.HLP and the man pages where a Linux user looks for them,
# and the installed ticconf finds its message base there when it runs in an
# empty directory (in a real terminal, tmux). The install strips the
# programs; the installed ticproc still shows its texts, compiled into it,
# with no KORVELD.HLP anywhere.
set -euo pipefail
build=$1
work=$(mktemp -d)
socket=korveld-install-$$
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
for f in bin/ticproc bin/ticconf bin/ticcmd share/korveld/KORVELD.HLP \
         share/man/man1/ticproc.1 share/man/man1/ticconf.1 share/man/man1/ticcmd.1; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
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

if ! command -v tmux >/dev/null; then
  echo "tmux missing: the terminal part is skipped"
  exit 0
fi
mkdir "$work/empty"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work/empty' && TERM=xterm-256color '$work/prefix/bin/ticconf'; sleep 30"
for _ in $(seq 1 100); do
  screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
  if grep -q "Korveld Configuration" <<<"$screen" && ! grep -q "Error: No Default" <<<"$screen"; then
    tmux -L "$socket" send-keys Escape
    sleep 0.3
    tmux -L "$socket" send-keys Escape
    echo "installed ticconf found its message base"
    break
  fi
  sleep 0.1
done
if ! grep -q "Korveld Configuration" <<<"$screen" || grep -q "Error: No Default" <<<"$screen"; then
  echo "the installed ticconf did not come up with its texts:"
  echo "$screen"
  exit 1
fi
tmux -L "$socket" kill-server >/dev/null 2>&1 || true

# The stripped ticproc, KORVELD.HLP gone from the prefix and nowhere near:
# its screen behind the error box of a list that cannot be opened shows the
# notice line and the box's words from its compiled-in texts.
rm "$work/prefix/share/korveld/KORVELD.HLP"
mkdir -p "$work/area/TIC"
field() { printf '%s' "$1"; head -c $(( $2 - ${#1} )) /dev/zero; }
{
  field 'C:\TIC\' 129; field 'C:\INBOUND\' 129; field 'C:\NODIR\NEWFILES.TXT' 129; field 'C:\FILES\' 129
  printf '\001\001\001\000'
  field 'PKUNZIP.EXE %1 %2 %3' 46; field 'ARJ.EXE e %1 %3\ %2' 46; field 'LHA.EXE e %1 %3\ %2' 46
  field 'PKXARC.COM %1 %2 %3' 46; field 'C:\TEMP\' 129
} >"$work/area/KORVELD.CFG"
printf 'Area TESTS\r\nFile test.zip\r\n' >"$work/area/TIC/TEST.TIC"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work/area' && KORVELD_DRIVES='C=$work/area' TERM=xterm-256color PATH=/usr/bin:/bin '$work/prefix/bin/ticproc'; sleep 30"
for _ in $(seq 1 100); do
  screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
  if grep -q "Press any key to continue." <<<"$screen" && grep -q "for FidoNet-style file echoes" <<<"$screen" &&
     ! grep -q "No Default Message File" <<<"$screen"; then
    tmux -L "$socket" send-keys Enter
    echo "installed, stripped ticproc shows its texts"
    exit 0
  fi
  sleep 0.1
done
echo "the installed, stripped ticproc did not show its texts:"
echo "$screen"
exit 1
