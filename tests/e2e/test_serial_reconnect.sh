#!/usr/bin/env bash
# The peer's socat is killed and started again: PELIOTRE keeps running, says
# the line went away, and works again (settings applied anew) once it is back.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
printf '*R\r\nB2400\r\n' > "$WORK/HPRI"
start_peliotre --com1 "$WORK/com1.a" --com2 none
printf 'first\r\n' > "$WORK/com1.b"
wait_screen "first" 5 || fail "line did not work at start"

kill "$SOCAT_com1"
wait "$SOCAT_com1" 2>/dev/null
wait_screen "COM1: line went away" 5 || fail "the loss of the line was not shown"
sleep 1
peliotre_running || fail "PELIOTRE ended when the line went away"

pty_pair com1
peer_reader com1
wait_screen "COM1: line is back" 5 || fail "the line did not come back"
settings=$(stty -F "$WORK/com1.a" -a)
echo "$settings" | grep -q "speed 2400 baud" || fail "settings not applied again: $settings"
printf 'second\r\n' > "$WORK/com1.b"
wait_screen "second" 5 || fail "received bytes not shown after the line came back"
keys -l 'back'
wait_file "$WORK/com1.out" "back" 5 || fail "typed keys did not reach the peer after the line came back"
echo PASS
