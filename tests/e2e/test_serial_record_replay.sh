#!/usr/bin/env bash
# Record and replay: examples/LOGIN.PRG (printing its memory at the end)
# against a host on a pty pair with --record, then the same program against
# replay:RECORDING without the host gives the same memory and the same
# --screen-dump; replay-fast plays a recording through at once. A damaged,
# truncated or foreign recording exits 2 at start.
source "$(dirname "$0")/serial_helpers.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

python3 - "$HERE/../../examples/LOGIN.PRG" "$WORK/LOGINM.PRG" <<'PY'
import sys
text = open(sys.argv[1], "rb").read()
text = text.replace(b'LABEL "DONE"\r\n', b'LABEL "DONE"\r\nPRINTWM "SESSION"\r\n')
open(sys.argv[2], "wb").write(text)
PY
grep -q PRINTWM "$WORK/LOGINM.PRG" || fail "the program copy lacks PRINTWM"

finish() {  # ends PELIOTRE by Ctrl+\ Z so that the recording and the dump are written
  keys 'C-\' Z
  wait_screen "PELIOTRE end?" 5 || fail "no exit question"
  keys 1
  for _ in $(seq 100); do peliotre_running || break; sleep 0.05; done
}

pty_pair p
python3 "$HERE/line_peer.py" host "$WORK/p.b" "$WORK/p.transcript" &
READER_PIDS+=($!)
for _ in $(seq 100); do [ -e "$WORK/p.transcript.ready" ] && break; sleep 0.05; done
start_peliotre --com1 "$WORK/p.a" --com2 none --record "$WORK/REC" --screen-dump "$WORK/live.dump" LOGINM
wait_screen "Program operation end" 10 || fail "LOGIN did not end against the host"
screen_text | grep -q "session 4711" || fail "the memory was not printed"
finish
[ -s "$WORK/REC" ] || fail "no recording"
head -c 8 "$WORK/REC" | grep -q PELIOREC || fail "the recording has no header"

start_peliotre --com1 "replay:$WORK/REC" --com2 none --screen-dump "$WORK/replay.dump" LOGINM
wait_screen "Program operation end" 10 || fail "LOGIN did not end against the replay"
finish
diff "$WORK/live.dump" "$WORK/replay.dump" > "$WORK/diff" || fail "the screens differ: $(cat "$WORK/diff")"
grep -q "session 4711" "$WORK/replay.dump" || fail "the memory did not come from the replay"

# replay-fast: everything at once, into terminal mode.
start_peliotre --com1 "replay-fast:$WORK/REC" --com2 none
wait_screen "guest:~\$" 5 || fail "replay-fast did not play the recording"
tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null

# Bad recordings: exit 2 at start with the reason.
head -c 20 "$WORK/REC" > "$WORK/truncated"
python3 -c "
import sys
data = bytearray(open('$WORK/REC', 'rb').read())
data[16] = 7  # a port that does not exist
open('$WORK/damaged', 'wb').write(data)"
cp "$WORK/LOGINM.PRG" "$WORK/foreign"
for bad in truncated:truncated damaged:damaged foreign:"not a PELIOTRE recording"; do
  file=${bad%%:*}
  reason=${bad#*:}
  "$PELIOTRE" --headless --com1 "replay:$WORK/$file" --com2 none < /dev/null 2> "$WORK/err" && fail "$file was accepted"
  [ $? -eq 2 ] || fail "$file did not exit 2"
  grep -q "COM1: cannot play back $WORK/$file: .*$reason" "$WORK/err" || fail "$file: $(cat "$WORK/err")"
done
echo PASS
