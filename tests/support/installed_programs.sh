# Sourced by the shell tests of an installed tree (tests/install,
# tests/package): a scratch directory and a tmux server of the test's own,
# both removed on exit, and what a sysop sees of the installed programs in a
# real terminal.
#
#   installed_setup NAME                  $work (a new scratch directory),
#                                         $socket (korveld-NAME-PID), the
#                                         cleanup on exit
#   fail TEXT                             says FAIL: TEXT, exit code 1
#   wait_for TEXT                         the pane shows TEXT within ten seconds
#   ticconf_shows_its_texts TICCONF       started in an empty directory, it
#                                         finds its message base
#   ticproc_shows_its_texts TICPROC LAYOUT AREA
#                                         with no KORVELD.HLP anywhere, its
#                                         screen behind the error box of a list
#                                         that cannot be opened shows its
#                                         compiled-in texts; LAYOUT is the
#                                         build's korveld_example_config, which
#                                         lays out the installation at AREA

installed_setup() {
  work=$(mktemp -d)
  socket=korveld-$1-$$
  trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
}

fail() { echo "FAIL: $*"; exit 1; }

tmux_screen() { tmux -L "$socket" capture-pane -p 2>/dev/null || true; }

wait_for() {
  local screen
  for _ in $(seq 1 100); do
    screen=$(tmux_screen)
    grep -qF -- "$1" <<<"$screen" && return 0
    sleep 0.1
  done
  echo "$screen"
  return 1
}

# Runs a command in a new 80x25 pane of the test's server; the pane stays a
# while after it ends, so that its last screen can be read.
in_pane() { tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "$1; sleep 30"; }

no_substitute_text() {  # the pane shows no text of a message base that is missing
  if tmux_screen | grep -q "No Default Message File"; then tmux_screen; fail "$1 has no texts"; fi
}

ticconf_shows_its_texts() {
  mkdir -p "$work/empty"
  in_pane "cd '$work/empty' && TERM=xterm-256color PATH=/usr/bin:/bin '$1'"
  wait_for "Korveld Configuration" || fail "the installed ticconf did not come up"
  no_substitute_text "the installed ticconf"
  tmux -L "$socket" kill-server
  echo "the installed ticconf found its message base"
}

ticproc_shows_its_texts() {
  local ticproc=$1 layout=$2 area=$3
  find "$(dirname "$ticproc")/.." "$area" -iname 'KORVELD.HLP' 2>/dev/null | grep -q . && fail "a KORVELD.HLP is left"
  "$layout" --demo "$area" --list 'C:\NODIR\NEWFILES.TXT' || fail "the installation was not laid out"
  printf 'Area HBR_NEWS\r\nFile late.zip\r\nDesc Waits for its list\r\n' >"$area/TIC/LATE.TIC"
  printf 'late\r\n' >"$area/INBOUND/LATE.ZIP"
  in_pane "cd '$area' && KORVELD_DRIVES='C=$area' TERM=xterm-256color PATH=/usr/bin:/bin '$ticproc'"
  wait_for "Unable to open (C:\\NODIR\\NEWFILES.TXT)" || fail "the installed ticproc shows no error box"
  for text in "Korveld Processor" "Press any key to continue." "for FidoNet-style file echoes"; do
    wait_for "$text" || fail "the installed ticproc does not show '$text'"
  done
  no_substitute_text "the installed ticproc"
  tmux -L "$socket" send-keys Enter
  tmux -L "$socket" kill-server
  echo "the installed, stripped ticproc shows its texts"
}
