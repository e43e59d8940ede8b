#!/usr/bin/env bash
# Send/wait round trips per second of a SEND "AT" + WAITW "OK" loop against
# a responder, beside an expect script doing the same and the C floors, all
# in the same run: on a pty pair (socat, no line speed), then on a 115200
# line (bench/transfer_link.py: 11520 bytes a second each way, 16-byte
# bursts); then bytes per second through the received text of a program
# whose WAITW waits on a line streaming at full pty speed, beside a C reader
# of the same stream.
#
#   bench/bench_send_wait.sh PELIOTRE_BINARY [ROUND_TRIPS] [MEGABYTES]
#
# Targets, default pacing: >= 1.2x expect's round trips on the pty pair,
# >= 1.0x on the 115200 line.
set -u
PELIOTRE=$(realpath "$1")
COUNT=${2:-20000}
MEGABYTES=${3:-8}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d /tmp/peliotre-sendwait-XXXXXX)
SOCKET="peliotre-sendwait-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
command -v expect > /dev/null || { echo "expect is not installed (apt-get install expect)"; exit 1; }
cc -O2 -o "$WORK/peer" "$HERE/send_wait_peer.c" || exit 1

pair() {
  rm -f "$WORK/a" "$WORK/b"
  socat pty,raw,echo=0,link="$WORK/a" pty,raw,echo=0,link="$WORK/b" 2>/dev/null &
  SOCAT=$!
  for _ in $(seq 100); do [ -e "$WORK/a" ] && [ -e "$WORK/b" ] && return 0; sleep 0.05; done
  echo "socat did not start"; exit 1
}
# The same through a link limited to 115200 bits a second.
paced_pair() {
  rm -f "$WORK/a" "$WORK/b"
  python3 "$HERE/transfer_link.py" "$WORK/a" "$WORK/b" "$WORK/link-stats" 115200 &
  SOCAT=$!
  for _ in $(seq 100); do [ -e "$WORK/a" ] && [ -e "$WORK/b" ] && return 0; sleep 0.05; done
  echo "the paced link did not start"; exit 1
}
unpair() { kill "$SOCAT" 2>/dev/null; wait "$SOCAT" 2>/dev/null; }
peliotre() {  # peliotre PROGRAM: runs PROGRAM.PRG on COM1 = $WORK/a in a tmux pane
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/a' --com2 none $1"
}

printf '%s\r\n' 'LABEL "LOOP"' 'INRST' 'SEND "AT#13_"' 'WAITW "#5,OK"' 'GOTO "LOOP"' 'END "0"' > "$WORK/PING.PRG"
printf '%s\r\n' 'WAITW "#200,END-OF-STREAM"' 'SEND "got#13_"' 'END "0"' > "$WORK/STREAM.PRG"
cat > "$WORK/ping.exp" <<'EXP'
log_user 0
set line [open [lindex $argv 0] {RDWR NOCTTY}]
fconfigure $line -translation binary -buffering none
spawn -open $line
set timeout 5
for {set i 0} {$i < [lindex $argv 1]} {incr i} {
  send "AT\r"
  expect {
    "OK" {}
    timeout { exit 1 }
  }
}
EXP

# round_trips NAME CLIENT...: the responder's count while CLIENT talks on a;
# LINK (pair or paced_pair) makes the line.
LINK=pair
round_trips() {
  local name=$1; shift
  $LINK
  "$WORK/peer" respond "$WORK/b" "$COUNT" > "$WORK/rate" &
  local responder=$!
  # A client that writes before the responder has set up its end may find
  # the pair hung up; give the responder time to open and configure it.
  sleep 0.5
  "$@"
  wait "$responder"
  tmux -L "$SOCKET" kill-server 2>/dev/null
  unpair
  printf '%-28s %8s round trips/s\n' "$name" "$(cat "$WORK/rate")"
  echo "$name $(cat "$WORK/rate")" >> "$WORK/results"
}
with_peliotre() { rm -f "$WORK/HPRI"; [ -n "$1" ] && printf '%b' "$1" > "$WORK/HPRI"; peliotre PING; }

echo "send/wait: $COUNT round trips of AT/OK after 100 of warm-up, pty pair"
round_trips "pty floor (C client)" "$WORK/peer" ask "$WORK/a" $((COUNT + 100))
# What the pacing of each sent byte leaves: the same client writing the
# bytes of "AT\r" one at a time, 25 us apart (PacingFactor 15).
round_trips "paced floor (C, 25 us)" "$WORK/peer" ask "$WORK/a" $((COUNT + 100)) 25
round_trips "expect" expect "$WORK/ping.exp" "$WORK/a" $((COUNT + 100))
round_trips "peliotre" with_peliotre ""
# PacingFactor 14 (HPRI item H, value byte 0Eh): the least pause per sent
# byte that HPRI can set, 12.5 us instead of 25 us.
round_trips "peliotre, pacing 14" with_peliotre '*H\r\n\x0e\r\n'

echo "send/wait: $COUNT round trips of AT/OK after 100 of warm-up, 115200 line"
LINK=paced_pair
round_trips "115200: C client" "$WORK/peer" ask "$WORK/a" $((COUNT + 100))
round_trips "115200: expect" expect "$WORK/ping.exp" "$WORK/a" $((COUNT + 100))
round_trips "115200: peliotre" with_peliotre ""
LINK=pair

# stream NAME READER...: bytes/s from the first byte to the reader's "got".
stream() {
  local name=$1; shift
  pair
  "$@"
  sleep 1
  "$WORK/peer" stream "$WORK/b" $((MEGABYTES * 1000000)) > "$WORK/rate"
  tmux -L "$SOCKET" kill-server 2>/dev/null
  unpair
  printf '%-28s %12s bytes/s\n' "$name" "$(cat "$WORK/rate")"
  echo "$name $(cat "$WORK/rate")" >> "$WORK/results"
}
echo "streaming $MEGABYTES MB into a waiting WAITW"
stream "pty floor (C reader)" eval '"$WORK/peer" sink "$WORK/a" &'
stream "peliotre, shown" peliotre STREAM
printf '%s\r\n' 'INRSOFF' 'WAITW "#200,END-OF-STREAM"' 'SEND "got#13_"' 'END "0"' > "$WORK/QUIET.PRG"
stream "peliotre, INRSOFF" peliotre QUIET

python3 - "$WORK/results" <<'PY'
import sys
results = {}
for line in open(sys.argv[1]):
    name, value = line.rsplit(" ", 1)
    results[name] = float(value)
floor = results["pty floor (C client)"]
paced = results["paced floor (C, 25 us)"]
for name in ("expect", "peliotre", "peliotre, pacing 14"):
    print(f"{name:28s} {results[name] / floor:6.2f} of the pty floor, {results[name] / results['expect']:6.2f} of expect,"
          f" {results[name] / paced:6.2f} of the paced floor")
line_floor = results["115200: C client"]
for name in ("115200: expect", "115200: peliotre"):
    print(f"{name:28s} {results[name] / line_floor:6.2f} of the C client, {results[name] / results['115200: expect']:6.2f}"
          " of expect")
stream_floor = results["pty floor (C reader)"]
for name in ("peliotre, shown", "peliotre, INRSOFF"):
    print(f"{name:28s} {results[name] / stream_floor:6.2f} of the pty floor")
PY
