#!/usr/bin/env bash
# The screen keeps up with a stream at the frame rate: once the stream stops,
# its last bytes are drawn without any further input, and the terminal then
# shows exactly PELIOTRE's own screen model. A terminal taller than 25 rows
# gets a status line under the screen that follows the state; with 25 rows
# there is none.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
start_peliotre --com1 "$WORK/com1.a" --com2 none --screen-dump "$WORK/dump.txt"

python3 - "$WORK/stream" <<'PY'
import sys
with open(sys.argv[1], "wb") as out:
    for line in range(6000):
        out.write(b"\x1b[3%dm%06d\x1b[m streamed line of text\r\n" % (line % 8, line))
    out.write(b"last bytes of the stream")
PY
cat "$WORK/stream" > "$WORK/com1.b"
# Nothing arrives after the last bytes, and no key is typed: only the owed
# frame can bring them to the terminal.
wait_screen "last bytes of the stream" 5 || fail "the end of the stream was never drawn"
screen_row 23 | grep -q "^005999 streamed line of text" || fail "row 23 is not the last full line"
[ "$(screen_text | wc -l)" -eq 25 ] || fail "a 25-row terminal got more than the screen"
screen_text > "$WORK/pane.txt"
tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null  # SIGHUP: the orderly exit writes the dump
for _ in $(seq 100); do [ -s "$WORK/dump.txt" ] && break; sleep 0.05; done
diff <(sed 's/ *$//' "$WORK/pane.txt") <(sed 's/ *$//' "$WORK/dump.txt") > "$WORK/diff.txt" ||
  fail "the terminal differs from the screen model: $(cat "$WORK/diff.txt")"

# A taller terminal: the status line names the ports and the keys and
# follows a log being opened and a send; the screen itself stays 25 rows.
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 160 -y 28 \
  "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/com1.a' --com2 none"
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start in the taller terminal"
wait_screen "Ctrl+\\ Z quit" 5 || fail "no status line"
status=$(screen_row 26)
case "$status" in
  "COM1 "*"/com1.a B"*"-C8-S1-PN"*" | COM2 none | to COM1"*"F1 menu  Alt+H help  Ctrl+\\ Z quit") ;;
  *) fail "status line: '$status'" ;;
esac
[ -z "$(screen_row 27)" ] || fail "something below the status line: '$(screen_row 27)'"
keys F4
sleep 0.5
keys C-z FRAMES.LOG Enter
wait_screen "| log FRAMES.LOG" 5 || fail "the status line does not show the open log: '$(screen_row 26)'"
# A send from menu M shows there, with its first block built, while it waits
# for the receiver's request.
head -c 300 /dev/urandom > "$WORK/SEND.BIN"
keys 'C-\' M
wait_screen "Binary upload" 5 || fail "no protocol menu"
keys 2
wait_screen "Please input the file name" 5 || fail "no upload prompt"
keys C-z
keys -l SEND.BIN
keys Enter
wait_screen "| up SEND.BIN 128/300 42%" 5 || fail "the status line does not show the send: '$(screen_row 26)'"
echo "screen frames e2e: all checks passed"
