#!/usr/bin/env bash
# Every entry of the main menu in a real terminal reaches its function: the
# menu is opened with F1 and each letter is chosen in it; the function's own
# screen shows, and ESC (or its own key) leaves it with the terminal intact.
# The transfers (L and M) have tests of their own.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
export SHELL=/bin/sh
start_peliotre --com1 "$WORK/com1.a" --com2 none
sleep 0.3
printf 'terminal text' > "$WORK/com1.b"
wait_screen "terminal text" 5 || fail "received text not shown"

# choose LETTER TEXT: F1, the letter, and the text of the function's screen.
choose() {
  keys F1
  wait_screen "main menu" 5 || fail "no main menu before $1"
  keys -l "$1"
  wait_screen "$2" 5 || fail "menu entry $1 did not reach its function (no \"$2\")"
}
# leave KEY: the key that ends the function; the terminal text is back.
leave() {
  keys "$1"
  wait_screen "terminal text" 5 || fail "the screen was not restored"
  for _ in $(seq 40); do screen_text | grep -qF "main menu" || break; sleep 0.05; done
  screen_text | grep -qF "main menu" && fail "the menu stayed"
  return 0
}

choose Z "PELIOTRE end?"; leave Escape
choose K "Send character editor"; leave Escape
choose A "highspeed send selected?"; leave Escape
choose B "Please input the file name"; leave Escape
choose C "Input the program file name"; leave Escape
choose N " DOS"; leave Escape
choose E "RS-232C line cut?"; leave Escape
choose F " Port"; leave Escape
choose H "LF added to reception CR?"; leave Escape
choose S "Enter = END"; leave Enter
choose I "Is the key input transmitted?"; leave Escape
choose T "flow setting"; leave Escape
choose J "Does the local echo back?"; leave Escape

# O opens the line editor on the last row; the same entry closes it.
keys F1
wait_screen "main menu" 5 || fail "no main menu before O"
keys -l O
sleep 0.3
: > "$WORK/com1.out"
keys -l 'menu line'
wait_screen "menu line" 5 || fail "menu entry O did not open the line editor"
sleep 0.3
[ -s "$WORK/com1.out" ] && fail "the line went out before Enter"
keys Enter
wait_file "$WORK/com1.out" "menu line" 5 || fail "the line editor opened from the menu does not send"
keys F1
wait_screen "main menu" 5 || fail "no main menu to close the line editor"
keys -l O
sleep 0.3
: > "$WORK/com1.out"
keys -l 'direct'
wait_file "$WORK/com1.out" "direct" 5 || fail "menu entry O did not close the line editor"

# The entries without a function leave the terminal as it is.
# D without a running program only shows a notice for a moment.
for letter in D G P Q R; do
  keys F1
  wait_screen "main menu" 5 || fail "no main menu before $letter"
  keys -l "$letter"
  for _ in $(seq 60); do screen_text | grep -qF "main menu" || break; sleep 0.05; done
  screen_text | grep -qF "main menu" && fail "entry $letter left the menu on screen"
done
wait_screen "terminal text" 5 || fail "the terminal text is gone"
peliotre_running || fail "PELIOTRE ended"
echo "PASS"
