#!/usr/bin/env bash
# Every example program run as examples/README.md says, against a scripted
# far end on a socat pty pair where it talks to a line: what it shows, what
# it sends and what it writes. LOGIN.PRG has its own run beside expect
# (test_script_line_dialogue.sh).
source "$(dirname "$0")/serial_helpers.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
EXAMPLES="$HERE/../../examples"
cp "$EXAMPLES"/*.PRG "$WORK/"

# peer NAME EXPECTED REPLY...: a scripted far end on pair NAME.
peer() {
  local name="$1"
  shift
  pty_pair "$name"
  python3 "$HERE/script_peer.py" "$WORK/$name.b" "$WORK/$name.out" "$@" &
  READER_PIDS+=($!)
  wait_file "$WORK/$name.out.ready" "" 5 || [ -e "$WORK/$name.out.ready" ] || fail "peer $name did not open its line"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# COUNTER: the table of squares, without a line.
start_peliotre --com1 none --com2 none COUNTER
wait_screen "012  00144  total 650" 10 || fail "COUNTER did not show its last row"
wait_screen "Program operation end" 5 || fail "COUNTER did not end"
stop_peliotre

# RECORD: the values out of a sensor's reply.
start_peliotre --com1 none --com2 none RECORD
wait_screen "23.4 C" 10 || fail "RECORD did not show the temperature"
wait_screen "below 30 degrees" 5 || fail "RECORD did not judge the limit"
stop_peliotre

# LOOP: a round a second until a key, without keeping a core busy.
start_peliotre --com1 none --com2 none LOOP
pid=$(tmux -L "$TMUX_SOCKET" display -p -t 0 '#{pane_pid}')
sleep 0.5
before=$(cpu_ticks "$pid")
sleep 3
used=$(( $(cpu_ticks "$pid") - before ))
# Clock ticks are hundredths: a spinning loop would use about 300.
[ "$used" -le 30 ] || fail "LOOP used $used hundredths of CPU in 3 s"
keys x
wait_screen "Program operation end" 5 || fail "LOOP did not end on a key"
stop_peliotre

# DIAL: a modem that answers OK and then CONNECT.
peer modem 'ATZ\r' 'OK\r\n' 'ATDT5551234\r' 'CONNECT 9600\r\n'
start_peliotre --com1 "$WORK/modem.a" --com2 none DIAL
wait_screen "Online: CONNECT 9600" 15 || fail "DIAL did not go online"
stop_peliotre

# READBACK: a counter read, increased and written back as text and bytes.
peer device 'READ\r' 'COUNT=00041\r\n'
start_peliotre --com1 "$WORK/device.a" --com2 none READBACK
wait_file "$WORK/device.out" "SET 42" 15 || fail "READBACK did not send the new value"
sleep 0.5
expected=$(printf 'READ\rSET 42\r\000\052' | od -An -c | tr -s ' ')
got=$(od -An -c < "$WORK/device.out" | tr -s ' ')
[ "$got" = "$expected" ] || fail "READBACK sent '$got', not '$expected'"
stop_peliotre

# UNATTEND: headless from start to exit, as cron runs it.
printf 'uptime\r\nwho\r\n' > "$WORK/COMMANDS.TXT"
peer host '\r' 'login: ' 'guest\r' 'Password: ' 'secret\r' 'host> ' \
  'uptime\r' 'up 3 days\r\nhost> ' 'who\r' 'guest tty1\r\nhost> '
(cd "$WORK" && timeout -s TERM 30 "$PELIOTRE" --headless --com1 "$WORK/host.a" --com2 none UNATTEND < /dev/null)
status=$?
[ "$status" -eq 0 ] || fail "UNATTEND ended with status $status"
for line in "up 3 days" "guest tty1"; do
  grep -qF "$line" "$WORK/CAPTURE.TXT" || fail "CAPTURE.TXT lacks '$line': $(cat "$WORK/CAPTURE.TXT")"
done
stamps=$(grep -cE '^[0-9]{12}$' <(tr -d '\r' < "$WORK/CAPTURE.TXT" | tr -s '\n' '\n' | sed 's/.*host> //'))
[ "$stamps" -ge 2 ] || fail "CAPTURE.TXT lacks a time stamp after each reply: $(cat -A "$WORK/CAPTURE.TXT")"
echo "examples: every example ran"
