#!/usr/bin/env bash
# The history view over a socat pty pair: 200 received lines, then the view
# shows line 1 at Home, a search finds a line, 50 more lines arrive while it
# is open, and ESC returns to a live screen that holds them; the log holds
# every byte the peer sent. --history out of range is refused.
source "$(dirname "$0")/serial_helpers.sh"

"$PELIOTRE" --history 200001 2> "$WORK/err" && fail "--history 200001 was accepted"
[ $? -eq 2 ] || fail "--history 200001 did not exit 2"
grep -q "from 0 to 200000" "$WORK/err" || fail "no clear error: $(cat "$WORK/err")"

pty_pair com1
start_peliotre --com1 "$WORK/com1.a" --com2 none

keys 'C-\' B
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l LOG.TXT
keys Enter
sleep 0.3

lines() { for n in $(seq "$1" "$2"); do printf 'line %d\r\n' "$n"; done; }
lines 1 200 > "$WORK/first"
lines 201 250 > "$WORK/second"
cat "$WORK/first" > "$WORK/com1.b"
wait_screen "line 200" 5 || fail "the 200 lines were not shown"

keys 'C-\' U
wait_screen "History" 5 || fail "no history view"
keys Home
wait_screen "History 1-24 of" 5 || fail "Home did not go to the first row"
# Above line 1 only the start-up banner scrolled off.
screen_row 3 | grep -qx "line 1 *" || fail "the third row is not line 1"

keys /
wait_screen "Search:" 5 || fail "no search field"
keys -l 'line 57'
keys Enter
wait_screen "History 59-82" 5 || fail "the search did not move to line 57"
screen_row 1 | grep -qx "line 57 *" || fail "line 57 is not the top row"

cat "$WORK/second" > "$WORK/com1.b"
sleep 1
screen_text | grep -q "line 250" && fail "the view was drawn over by the received lines"
keys Escape
wait_screen "line 250" 5 || fail "the live screen did not take the lines received meanwhile"
screen_text | grep -q "History" && fail "the view is still shown"
screen_row 23 | grep -qx "line 250 *" || fail "line 250 is not the last line"
screen_row 1 | grep -qx "line 228 *" || fail "the live screen is not whole"

keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do peliotre_running || break; sleep 0.05; done
cat "$WORK/first" "$WORK/second" | cmp -s - "$WORK/LOG.TXT" || fail "the log differs from what the peer sent"
echo PASS
