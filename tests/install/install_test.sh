#!/usr/bin/env bash
# The installation: `cmake --install` into a prefix of our own puts the three
# programs, KORVELD.HLP and the man pages where a Linux user looks for them,
# and the installed ticconf finds its message base there when it runs in an
# empty directory (in a real terminal, tmux). The installed ticproc carries
# its own base.
set -euo pipefail
build=$1
work=$(mktemp -d)
socket=korveld-install-$$
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/ticproc bin/ticconf bin/ticcmd share/korveld/KORVELD.HLP \
         share/man/man1/ticproc.1 share/man/man1/ticconf.1 share/man/man1/ticcmd.1; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
man -l "$work/prefix/share/man/man1/ticproc.1" >/dev/null 2>&1 || true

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
    exit 0
  fi
  sleep 0.1
done
echo "the installed ticconf did not come up with its texts:"
echo "$screen"
exit 1
