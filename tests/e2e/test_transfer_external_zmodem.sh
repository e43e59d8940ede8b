#!/usr/bin/env bash
# External transfer programs over a socat pty pair against lrzsz: Ctrl+\ W
# hands COM1 to "sz -vv" with a file and lrzsz's rz on the far end gets the
# same bytes; Ctrl+\ X hands it to "rz -vv" while the far end runs sz. The
# program's stderr is shown, then its exit status. A program that does not
# exist shows its status and gives the line back to terminal mode.
source "$(dirname "$0")/serial_helpers.sh"
command -v sz > /dev/null && command -v rz > /dev/null || { echo "lrzsz is not installed"; exit 77; }

pty_pair com1
mkdir -p "$WORK/far"
python3 -c "import os, sys; sys.stdout.buffer.write(os.urandom(50000) + bytes(range(256)) * 40)" > "$WORK/SEND.BIN"
python3 -c "import os, sys; sys.stdout.buffer.write(os.urandom(40000))" > "$WORK/far/BACK.BIN"
start_peliotre --com1 "$WORK/com1.a" --com2 none

# Send: the far end receives with rz, started once sz runs (as an operator
# would start it), so that its first ZRINIT is not taken by terminal mode.
keys 'C-\' W
wait_screen "File to send" 5 || fail "no file prompt"
keys Home
keys -l SEND.BIN
keys Enter
wait_screen "send: sz -vv" 5 || fail "no window for sz"
(cd "$WORK/far" && exec timeout 50 rz -y < "$WORK/com1.b" > "$WORK/com1.b" 2> "$WORK/far/rz.log") &
READER_PIDS+=($!)
far=$!
wait_screen "exit status" 60 || fail "sz did not end"
screen_text | grep -q "ended: exit status 0" || fail "sz did not succeed"
screen_text | grep -qi "bytes\|SEND.BIN" || fail "sz's stderr was not shown"
for _ in $(seq 300); do cmp -s "$WORK/SEND.BIN" "$WORK/far/SEND.BIN" && break; sleep 0.1; done
cmp -s "$WORK/SEND.BIN" "$WORK/far/SEND.BIN" || fail "the file sent differs: $(cat "$WORK/far/rz.log")"
wait "$far" || fail "the far rz failed: $(cat "$WORK/far/rz.log")"
keys Enter
sleep 0.3
screen_text | grep -q "exit status" && fail "the window did not close"

# Receive: the far end sends with sz.
(cd "$WORK/far" && exec timeout 50 sz BACK.BIN < "$WORK/com1.b" > "$WORK/com1.b" 2> "$WORK/far/sz.log") &
READER_PIDS+=($!)
far=$!
keys 'C-\' X
wait_screen "exit status" 60 || fail "rz did not end"
screen_text | grep -q "ended: exit status 0" || fail "rz did not succeed"
cmp -s "$WORK/far/BACK.BIN" "$WORK/BACK.BIN" || fail "the file received differs"
wait "$far" || fail "the far sz failed: $(cat "$WORK/far/sz.log")"
keys Enter
sleep 0.3

# A program that does not exist: its status, and the line is terminal mode's again.
tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
sleep 0.3
start_peliotre --com1 "$WORK/com1.a" --com2 none --receive-cmd no-such-transfer-program
keys 'C-\' X
wait_screen "exit status 127" 10 || fail "the missing program's status is not shown"
screen_text | grep -q "not found" || fail "the shell's message is not shown"
keys Enter
sleep 0.3
printf 'line is back\r\n' > "$WORK/com1.b"
wait_screen "line is back" 5 || fail "the line was not given back"
echo PASS
