#!/usr/bin/env bash
# Bytes shown through the escape-sequence interpreter reach a real terminal
# (tmux) with their colours, a Shift-JIS pair appears as its character, a
# too small terminal gets a notice and resizing back redraws, and the
# terminal is given back as it was.
# $1: the peliotre binary; the screen_feed tool is built beside the tests.
set -u
binary=${1:?peliotre binary}
feed=${PELIOTRE_SCREEN_FEED:-$(dirname "$binary")/../tests/tools/screen_feed}
[ -x "$feed" ] || { echo "screen_feed not found at $feed"; exit 1; }
feed=$(realpath "$feed")
command -v tmux >/dev/null || { echo "tmux missing"; exit 1; }

work=$(mktemp -d)
socket=peliotre-screen-$$
tmux_() { tmux -L "$socket" "$@"; }
cleanup() { tmux_ kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits up to 5 s for the plain pane text to contain the text.
wait_for() {
  for _ in $(seq 50); do
    tmux_ capture-pane -p -t s 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

printf '\033[31mRED\033[m plain \033[44mBLUEBG\033[m\r\n\202\240 \261\001\r\n\033[5;10H\033[32mgreen at 5,10\033[m' \
  > "$work/first.bin"
printf '\033[2J\033[33mYELLOW\033[m\033[24;1Hlast row\033[1;1H' > "$work/second.bin"

tmux_ new-session -d -x 100 -y 30 -s s \
  "cd '$work' && stty sane && LANG=C.UTF-8 '$feed' first.bin second.bin; stty -a > stty.txt; echo done > exit.txt; sleep 30"

wait_for "green at 5,10" || fail "the text did not appear"
screen=$(tmux_ capture-pane -p -e -t s)
plain=$(tmux_ capture-pane -p -t s)

# coloured LINE SGR TEXT: the text follows the SGR parameter (other SGR
# sequences may stand between them).
esc=$'\e'
coloured() { printf '%s' "$1" | grep -qE "[[;]$2m(${esc}\[[0-9;]*m)*$3"; }
first=$(echo "$screen" | head -1)
# Red text is bright red (intensity is bold); reverse blue is black on blue.
coloured "$first" 31 RED || fail "RED is not red: $(echo "$first" | cat -v)"
coloured "$first" 1 "(${esc}\[[0-9;]*m)*RED" || fail "bright red is not bold: $(echo "$first" | cat -v)"
coloured "$first" 44 BLUEBG || fail "BLUEBG has no blue background"
coloured "$first" 30 "(${esc}\[[0-9;]*m)*BLUEBG" || fail "BLUEBG is not black text"
coloured "$(echo "$screen" | sed -n 5p)" 32 "green at 5,10" || fail "green text not green"
line2=$(echo "$plain" | sed -n 2p)
[ "${line2:0:1}" = "あ" ] || fail "82h A0h is not shown as あ: $line2"
case "$line2" in *"ｱ☺"*) ;; *) fail "katakana and control glyph missing: $line2" ;; esac
line5=$(echo "$plain" | sed -n 5p)
[ "$line5" = "         green at 5,10" ] || fail "cursor address misplaced: '$line5'"

# Too small: a notice, and the program keeps running; back: everything again.
tmux_ resize-window -t s -x 60 -y 20
wait_for "needs a terminal of 80 x 25" || fail "no notice in a small terminal"
tmux_ resize-window -t s -x 90 -y 26
wait_for "RED plain BLUEBG" || fail "no redraw after resizing back"
wait_for "green at 5,10" || fail "row 5 not redrawn after resizing back"

# More bytes later: only the changes are drawn, the cursor follows.
tmux_ send-keys -t s n
wait_for "YELLOW" || fail "the second stream did not appear"
coloured "$(tmux_ capture-pane -p -e -t s | head -1)" 33 YELLOW || fail "YELLOW is not yellow"
tmux_ capture-pane -p -t s | grep -q "RED" && fail "ESC [ 2 J did not clear"
[ "$(tmux_ capture-pane -p -t s | sed -n 24p)" = "last row" ] || fail "row 24 not drawn"
cursor=$(tmux_ display -p -t s '#{cursor_y},#{cursor_x}')
[ "$cursor" = "0,0" ] || fail "cursor at $cursor, not 0,0"

# A child program gets the terminal in its normal modes; afterwards the
# screen comes back whole.
tmux_ send-keys -t s z
for _ in $(seq 50); do [ -s "$work/suspended.txt" ] && break; sleep 0.1; done
grep -qw icanon "$work/suspended.txt" && grep -qw echo "$work/suspended.txt" || \
  fail "the child did not get a cooked terminal: $(tr '\n' ' ' < "$work/suspended.txt" 2>/dev/null)"
wait_for "YELLOW" || fail "no redraw after the child"
[ "$(tmux_ capture-pane -p -t s | sed -n 24p)" = "last row" ] || fail "row 24 not redrawn after the child"

# Ending gives the terminal back in its normal modes.
tmux_ send-keys -t s q
for _ in $(seq 50); do [ -f "$work/exit.txt" ] && break; sleep 0.1; done
[ -f "$work/exit.txt" ] || fail "screen_feed did not end"
grep -qw icanon "$work/stty.txt" && grep -qw echo "$work/stty.txt" && grep -qw isig "$work/stty.txt" || \
  fail "terminal modes not restored: $(tr '\n' ' ' < "$work/stty.txt")"

# The real program: its banner goes through the interpreter in cyan, and a
# typed あ goes out as Shift-JIS on the loopback line, comes back and is
# drawn as the same character.
tmux_ new-session -d -x 100 -y 30 -s p \
  "cd '$work' && LANG=C.UTF-8 '$(realpath "$binary")' --com1 loopback --com2 none; sleep 30"
wait_p() {
  for _ in $(seq 50); do
    tmux_ capture-pane -p -t p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
if wait_p "PELIOTRE Ver."; then
  coloured "$(tmux_ capture-pane -p -e -t p | head -1)" 36 "PELIOTRE Ver." || fail "the banner is not cyan"
  tmux_ send-keys -t p -l "kana あ ok"
  wait_p "kana あ ok" || fail "typed あ not shown back: $(tmux_ capture-pane -p -t p | sed -n 3p)"
  # A stop from outside (SIGTSTP) gives the terminal back; going on, the
  # screen is drawn whole again. (Without job control in this pane the
  # program does not stop: ncurses' round trip through the shell's screen is
  # all there is, which left the terminal blank until drawn again.)
  pid=$(pgrep -P "$(tmux_ display -p -t p '#{pane_pid}')" -x peliotre)
  if [ -n "$pid" ]; then
    kill -TSTP "$pid"
    sleep 0.5
    kill -CONT "$pid"
    wait_p "PELIOTRE Ver." && wait_p "kana あ ok" || fail "no redraw after a stop: $(tmux_ capture-pane -p -t p | head -3)"
  else
    fail "no peliotre process in the pane"
  fi
else
  fail "peliotre showed no banner"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "screen e2e: all checks passed"
