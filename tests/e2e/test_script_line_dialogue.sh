#!/usr/bin/env bash
# examples/LOGIN.PRG against a host on a pty pair: the bytes the host
# receives are exactly those of the same dialogue in expect; a silent host
# makes the program take its time-out branch after 5 seconds. A program
# named on the command line, and AUTOEXEC.PRG without one, send their first
# line at start-up.
source "$(dirname "$0")/serial_helpers.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
EXAMPLES="$HERE/../../examples"
command -v expect > /dev/null || fail "expect is not installed (scripts/install-deps)"

cp "$EXAMPLES/LOGIN.PRG" "$WORK/LOGIN.PRG"
for example in "$EXAMPLES"/*.PRG; do
  name=$(basename "$example" .PRG)
  cp "$example" "$WORK/check-$name.PRG"
  (cd "$WORK" && "$PELIOTRE" --check "check-$name" > "$WORK/check.txt") ||
    fail "--check refused $name: $(cat "$WORK/check.txt")"
done

# host MODE NAME: the peer on pair NAME, ready before anyone talks to it.
host() {
  python3 "$HERE/line_peer.py" "$1" "$WORK/$2.b" "$WORK/$2.transcript" &
  READER_PIDS+=($!)
  for _ in $(seq 100); do [ -e "$WORK/$2.transcript.ready" ] && return 0; sleep 0.05; done
  fail "the peer on $2 did not start"
}
host_done() {
  for _ in $(seq 400); do [ -e "$WORK/$1.transcript.seconds" ] && return 0; sleep 0.05; done
  fail "the peer on $1 never saw the end of the dialogue: $(od -c "$WORK/$1.transcript" 2>/dev/null | head)"
}

# The dialogue in PELIOTRE.
pty_pair p
host host p
start_peliotre --com1 "$WORK/p.a" --com2 none LOGIN
host_done p
wait_screen "Program operation end" 5 || fail "LOGIN did not end"
stop_peliotre

# The same dialogue in expect.
pty_pair x
host host x
expect "$HERE/line_dialogue.exp" "$WORK/x.a" > "$WORK/expect.log" 2>&1 || fail "expect failed: $(cat "$WORK/expect.log")"
host_done x

cmp "$WORK/p.transcript" "$WORK/x.transcript" ||
  fail "the host saw $(od -c "$WORK/p.transcript") from PELIOTRE but $(od -c "$WORK/x.transcript") from expect"
grep -q "echo session 4711" "$WORK/p.transcript" || fail "the session line was not sent back"
grep -q "logout" "$WORK/p.transcript" || fail "the dialogue did not reach its end"

# A silent host: the wake-up line, 5 seconds of nothing, the time-out branch.
pty_pair s
host silent s
start_peliotre --com1 "$WORK/s.a" --com2 none LOGIN
host_done s
[ "$(cat "$WORK/s.transcript")" = "$(printf 'hello\rtimeout\r')" ] ||
  fail "the silent host saw $(od -c "$WORK/s.transcript")"
python3 -c "import sys; s = float(open('$WORK/s.transcript.seconds').read()); sys.exit(0 if 3.5 <= s <= 6.5 else 1)" ||
  fail "the time-out took $(cat "$WORK/s.transcript.seconds") s"
stop_peliotre

# First lines: a program named on the command line, else AUTOEXEC.PRG.
printf 'SEND "named first#13_"\r\nEND "0"\r\n' > "$WORK/FIRST.PRG"
printf 'SEND "autoexec first#13_"\r\nEND "0"\r\n' > "$WORK/AUTOEXEC.PRG"
pty_pair n
peer_reader n
start_peliotre --com1 "$WORK/n.a" --com2 none FIRST
wait_file "$WORK/n.out" "named first" 5 || fail "the program named on the command line sent nothing"
stop_peliotre
grep -q autoexec "$WORK/n.out" && fail "AUTOEXEC.PRG ran although a program was named"
pty_pair a
peer_reader a
start_peliotre --com1 "$WORK/a.a" --com2 none
wait_file "$WORK/a.out" "autoexec first" 5 || fail "AUTOEXEC.PRG sent nothing"
echo PASS
