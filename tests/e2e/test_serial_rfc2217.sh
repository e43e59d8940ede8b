#!/usr/bin/env bash
# COM1 on a console server: Debian's ser2net with RFC 2217 in front of a
# socat pty pair. Settings applied by a program reach the far pty (and the
# COM-PORT commands carry size and parity, which a pty cannot hold), as do
# SENDBRK and the line cut's DTR and RTS;
# examples/LOGIN.PRG holds its dialogue over the network; ser2net killed and
# started again is a line that went away and came back, and one not yet
# started at PELIOTRE's start is waited for.
source "$(dirname "$0")/ser2net_helpers.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

pty_pair net
pty_pair raw
start_ser2net

# Settings: a relay between PELIOTRE and ser2net shows the commands in hex.
RELAY_PORT=$(free_port)
socat -x TCP-LISTEN:"$RELAY_PORT",bind=127.0.0.1,reuseaddr TCP:127.0.0.1:"$RFC_PORT" 2> "$WORK/relay.hex" &
SOCAT_PIDS+=($!)
for _ in $(seq 100); do listening "$RELAY_PORT" && break; sleep 0.05; done
printf '%s\r\n' 'RSSET "B19200,C7,PYE,S2"' 'SENDBRK "A"' 'SEND "set#13_"' 'LABEL "IDLE"' 'WAITW "#200,quit"' 'GOTO "IDLE"' 'END "0"' \
  > "$WORK/SETTINGS.PRG"
cat "$WORK/net.b" > "$WORK/set.out" &
set_reader=$!
start_peliotre --com1 "rfc2217://127.0.0.1:$RELAY_PORT" --com2 none SETTINGS
wait_file "$WORK/set.out" "set" 5 || fail "the program's line did not reach the far pty"
kill "$set_reader"
stty -a -F "$WORK/net.a" > "$WORK/stty.txt"
grep -q "speed 19200 baud" "$WORK/stty.txt" || fail "the far pty is not at 19200: $(head -1 "$WORK/stty.txt")"
grep -qw cstopb "$WORK/stty.txt" || fail "the far pty has not two stop bits"
# hex DIRECTION: what went that way (> to ser2net, < from it), as one line.
hex() { awk -v way="$1" '/^[<>]/ { on = ($1 == way) } /^ / { if (on) printf "%s", $0 }' "$WORK/relay.hex"; }
hex '>' | grep -q "ff fa 2c 01 00 00 4b 00 ff f0" || fail "no SET-BAUDRATE 19200 was sent: $(hex '>')"
hex '>' | grep -q "ff fa 2c 02 07 ff f0" || fail "no SET-DATASIZE 7 was sent"
hex '>' | grep -q "ff fa 2c 03 03 ff f0" || fail "no SET-PARITY even was sent"
hex '>' | grep -q "ff fa 2c 04 02 ff f0" || fail "no SET-STOPSIZE 2 was sent"
# hex_wait DIRECTION TEXT: the text goes that way within 5 seconds.
hex_wait() {
  for _ in $(seq 100); do hex "$1" | grep -q "$2" && return 0; sleep 0.05; done
  return 1
}
hex_wait '<' "ff fa 2c 65 00 00 4b 00 ff f0" || fail "ser2net did not take the baud rate: $(hex '<')"
hex_wait '<' "ff fa 2c 67 03 ff f0" || fail "ser2net did not take the parity: $(hex '<')"
hex '>' | grep -q "ff fa 2c 05 05 ff f0 ff fa 2c 05 06 ff f0" || fail "SENDBRK sent no break on and off"
# The line cut drops DTR and RTS for its 1.1 seconds, then raises them.
keys 'C-\' E
wait_screen "line cut" 5 || fail "no line cut question"
keys 1
hex_wait '>' "ff fa 2c 05 09 ff f0 ff fa 2c 05 0c ff f0.*ff fa 2c 05 08 ff f0 ff fa 2c 05 0b ff f0" ||
  fail "the line cut did not drop and raise DTR and RTS: $(hex '>')"
stop_peliotre

# The login dialogue of examples/LOGIN.PRG, with a host on the far pty.
cp "$HERE/../../examples/LOGIN.PRG" "$WORK/LOGIN.PRG"
python3 "$HERE/line_peer.py" host "$WORK/net.b" "$WORK/login.transcript" &
READER_PIDS+=($!)
for _ in $(seq 100); do [ -e "$WORK/login.transcript.ready" ] && break; sleep 0.05; done
start_peliotre --com1 "rfc2217://127.0.0.1:$RFC_PORT" --com2 none LOGIN
for _ in $(seq 200); do [ -e "$WORK/login.transcript.seconds" ] && break; sleep 0.05; done
wait_screen "Program operation end" 5 || fail "LOGIN did not end"
grep -q "echo session 4711" "$WORK/login.transcript" || fail "the session line was not sent back: $(od -c "$WORK/login.transcript")"
grep -q "logout" "$WORK/login.transcript" || fail "the dialogue did not reach its end"
stop_peliotre

# ser2net ends and comes back; the session goes on.
start_peliotre --com1 "rfc2217://127.0.0.1:$RFC_PORT" --com2 none
peer_reader net
printf 'first\r\n' > "$WORK/net.b"
wait_screen "first" 5 || fail "received bytes not shown"
stop_ser2net
wait_screen "COM1: line went away" 5 || fail "the end of ser2net was not shown"
sleep 1
peliotre_running || fail "PELIOTRE ended when ser2net went away"
start_ser2net
wait_screen "COM1: line is back" 5 || fail "the line did not come back"
printf 'second\r\n' > "$WORK/net.b"
wait_screen "second" 5 || fail "received bytes not shown after ser2net came back"
keys -l 'back'
wait_file "$WORK/net.out" "back" 5 || fail "typed keys did not reach the far pty after ser2net came back"
stop_peliotre

# A server not there yet at start is waited for in the same way.
stop_ser2net
start_peliotre --com1 "rfc2217://127.0.0.1:$RFC_PORT" --com2 none
wait_screen "COM1: line went away" 5 || fail "a refused connection at start was not a line that went away"
start_ser2net
wait_screen "COM1: line is back" 5 || fail "the line did not come once ser2net started"
printf 'third\r\n' > "$WORK/net.b"
wait_screen "third" 5 || fail "received bytes not shown once ser2net started"
echo PASS
