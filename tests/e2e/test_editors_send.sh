#!/usr/bin/env bash
# The send editors in a real terminal against a socat pty pair: F8 opens the
# line editor, whose line goes out only with Enter and then with CR; F9 edits
# line 3 of the 12-line editor, sends it, and F6 saves ED12; start-up item C
# opens the line editor at once.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
start_peliotre --com1 "$WORK/com1.a" --com2 none
sleep 0.3

# F8: the line is edited on the last row and sent with Enter.
keys F8
sleep 0.3
keys -l 'hello line'
wait_screen "hello line" 5 || fail "the typed line is not shown"
sleep 0.3
[ -s "$WORK/com1.out" ] && fail "the line went out before Enter: $(cat -v "$WORK/com1.out")"
[ "$(screen_row 24 | sed 's/ *$//')" = "hello line" ] || fail "the input line is not on row 24: $(screen_row 24)"
keys Enter
wait_file "$WORK/com1.out" "hello line" 5 || fail "the line did not go out"
sleep 0.3
[ "$(od -An -c "$WORK/com1.out" | tr -s ' ' | sed 's/^ //')" = "h e l l o l i n e \r" ] ||
  fail "not the line and CR: $(od -An -c "$WORK/com1.out")"
# ESC stands in the line as \^ and goes out as the one byte 1Bh.
: > "$WORK/com1.out"
keys Escape
sleep 0.1
keys -l 'x'
wait_screen '\^x' 5 || fail "ESC is not shown as its escape"
keys Enter
wait_file "$WORK/com1.out" "x" 5 || fail "the escaped line did not go out"
sleep 0.2
[ "$(od -An -tx1 "$WORK/com1.out" | tr -d ' \n')" = "1b780d" ] || fail "ESC x CR expected: $(od -An -tx1 "$WORK/com1.out")"
# F8 again closes the editor: typed keys go straight to the line.
keys F8
sleep 0.3
: > "$WORK/com1.out"
keys -l 'k'
wait_file "$WORK/com1.out" "k" 5 || fail "a typed key does not go out once the editor is closed"

# F9: line 3 edited, sent with Enter, saved with F6.
: > "$WORK/com1.out"
keys F9
wait_screen "Send character editor" 5 || fail "no 12-line editor"
keys Down Down
keys -l 'ATZ\r'
keys Enter
wait_file "$WORK/com1.out" "ATZ" 5 || fail "line 3 was not sent"
sleep 0.2
[ "$(od -An -tx1 "$WORK/com1.out" | tr -d ' \n')" = "41545a0d0d" ] || fail "ATZ, its escape CR and the CR of Enter expected: $(od -An -tx1 "$WORK/com1.out")"
keys F6
for _ in $(seq 100); do [ -s "$WORK/ED12" ] && break; sleep 0.05; done
[ -s "$WORK/ED12" ] || fail "F6 did not write ED12"
[ "$(sed -n 3p "$WORK/ED12" | tr -d '\r')" = 'ATZ\r' ] || fail "line 3 of ED12: $(sed -n 3p "$WORK/ED12" | cat -v)"
[ "$(wc -l < "$WORK/ED12")" -eq 12 ] || fail "ED12 does not hold twelve lines"
keys Escape
sleep 0.3
screen_text | grep -qF "Send character editor" && fail "ESC did not leave the 12-line editor"

# Start-up item C opens the line editor; ED12 comes back at the next start.
keys F1
wait_screen "main menu" 5 || fail "no menu"
keys Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
sleep 0.5
printf '*C\r\n' > "$WORK/HPRI"
tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
sleep 0.3
# The input line's room scrolls the banner away: the pacing factor is on top.
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/com1.a' --com2 none"
wait_screen "00015" 10 || fail "PELIOTRE did not start again"
[ "$(screen_row 1 | cut -c1-5)" = "00015" ] || fail "the terminal text did not move up for the input line"
sleep 0.3
: > "$WORK/com1.out"
keys -l 'held'
wait_screen "held" 5 || fail "the line editor did not open at start-up"
sleep 0.3
[ -s "$WORK/com1.out" ] && fail "keys went out without the line editor"
keys Enter
wait_file "$WORK/com1.out" "held" 5 || fail "the start-up line editor does not send"
keys F9
wait_screen 'ATZ\r' 5 || fail "ED12 was not read back at start-up"
# A save that cannot write ED12 says so.
mv "$WORK/ED12" "$WORK/ED12.saved"
mkdir "$WORK/ED12"
keys F6
wait_screen " Error in operation of file" 5 || fail "a failed save of ED12 was not reported"
wait_screen "Send character editor" 5 || fail "the editor did not come back after the failed save"
keys Escape
sleep 0.3
peliotre_running || fail "PELIOTRE ended"
echo "PASS"
