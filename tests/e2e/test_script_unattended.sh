#!/bin/bash
# An unattended run: peliotre --headless --com1 DEV whose AUTOEXEC.PRG logs
# in to a peer on a socat pty pair, captures the peer's output, sends the
# lines of a file one by one, writes a time stamp into the capture after
# each reply and ends the whole system with CLOSE. The process must exit 0
# by itself, and the capture must hold exactly what the peer sent, with the
# stamp lines between the replies.
set -u
PELIOTRE=$(realpath "$1")
WORK=$(mktemp -d /tmp/peliotre-unattended-XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/dump.txt" ] && { echo "--- last screen ---" >&2; cat "$WORK/dump.txt" >&2; }
  exit 1
}
cd "$WORK"

# The commands this run needs from the line and string families; a build
# without them cannot run the program, which the probe tells apart from a
# failure of the run itself.
printf '%s\r\n' 'WMEM "TXT"' 'MEM "LEN"' 'LENWM "LEN,TXT"' 'SEND ""' 'SENDWM "TXT"' 'INRST' \
  'WAITW "#0,never"' 'INRST' 'CLOSE' 'END "0"' > probe.prg
timeout -s TERM 10 "$PELIOTRE" --headless --screen-dump probe.txt --com1 loopback --com2 none PROBE < /dev/null
probe_status=$?
if grep -q "Error exists in the program" probe.txt 2>/dev/null; then
  missing=$(grep -A1 "Error exists in the program" probe.txt | tail -1 | tr -s ' ')
  echo "SKIP: this build does not execute every command the run needs (stopped at:$missing)"
  exit 77
fi
[ "$probe_status" -eq 0 ] || fail "the probe program did not end the system (status $probe_status)"

socat pty,raw,echo=0,link="$WORK/line.a" pty,raw,echo=0,link="$WORK/line.b" 2>/dev/null &
PIDS+=($!)
for _ in $(seq 100); do [ -e line.a ] && [ -e line.b ] && break; sleep 0.05; done
[ -e line.a ] && [ -e line.b ] || fail "socat pair did not come up"

# The peer: a login, then one reply per command line. Everything it sends
# is kept in sent.txt, every line it received in received.txt.
cat > peer.py <<'PEER'
import os, sys, termios, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd, termios.TCSANOW)  # bytes as they are: CR stays CR
open("peer.ready", "w").close()
def say(data):
    os.write(fd, data)
    with open("sent.txt", "ab") as sent:
        sent.write(data)
def line():
    text = b""
    while True:
        byte = os.read(fd, 1)
        if not byte:
            sys.exit(0)
        if byte == b"\r":
            return text
        text += byte
line()  # the program's wake-up CR
say(b"login: ")
user = line()
say(b"Password: ")
password = line()
if user != b"guest" or password != b"secret":
    say(b"Login incorrect\r\n")
    sys.exit(0)
say(b"Welcome\r\nhost> ")
while True:
    command = line()
    with open("received.txt", "ab") as received:
        received.write(command + b"\n")
    say(b"ok: " + command + b"\r\nhost> ")
PEER
: > sent.txt
: > received.txt
python3 peer.py "$WORK/line.b" 2>/dev/null &
PIDS+=($!)
for _ in $(seq 100); do [ -e peer.ready ] && break; sleep 0.05; done
[ -e peer.ready ] || fail "the peer did not start"

printf '%s\r\n' 'first line' 'second, with a comma' 'third' > lines.txt
printf '%s\r\n' \
  '; logs in, sends each line of LINES.TXT and stamps each reply' \
  'WMEM "LINE"' 'WMEM "STAMP"' 'TIMEM "NOW"' 'MEM "LEN"' \
  'FILDNST "CAPTURE.TXT"' \
  'SEND "#13_"' \
  'WAITW "#10,login: "' 'GOTO "USER"' 'END "1"' \
  'LABEL "USER"' 'INRST' 'SEND "guest#13_"' \
  'WAITW "#10,Password: "' 'GOTO "PASS"' 'END "1"' \
  'LABEL "PASS"' 'INRST' 'SEND "secret#13_"' \
  'WAITW "#10,host> "' 'GOTO "IN"' 'END "1"' \
  'LABEL "IN"' 'INRST' 'FILUPST "LINES.TXT"' \
  'LABEL "NEXT"' 'FILRDWM "LINE"' 'LENWM "LEN,LINE"' 'SWITCH "00,LEN"' 'SWGOTO "00"' 'GOTO "SENDIT"' 'GOTO "DONE"' \
  'LABEL "SENDIT"' 'SENDWM "LINE"' 'SEND "#13_"' \
  'WAITW "#10,host> "' 'GOTO "STAMP"' 'END "1"' \
  'LABEL "STAMP"' 'INRST' 'SETTIME "NOW"' 'WSTIME "STAMP,NOW,YMDHIS"' 'FILWRTWM "STAMP"' 'GOTO "NEXT"' \
  'LABEL "DONE"' 'FILUPEND' 'FILDNEND' 'CLOSE' 'END "0"' > autoexec.prg
"$PELIOTRE" --check AUTOEXEC > check.txt || fail "--check refused the program: $(cat check.txt)"

timeout -s TERM 60 "$PELIOTRE" --headless --screen-dump dump.txt --com1 "$WORK/line.a" --com2 none < /dev/null
status=$?
[ "$status" -eq 124 ] && fail "the run did not end by itself"
[ "$status" -eq 0 ] || fail "the run exited with status $status"

[ "$(cat received.txt)" = "$(printf '%s\n' 'first line' 'second, with a comma' 'third')" ] ||
  fail "the peer received: $(cat received.txt)"
# What the capture must hold: the peer's bytes, a stamp after each reply.
printf -v transcript 'login: Password: Welcome\r\nhost> '
expected=$transcript
for line in 'first line' 'second, with a comma' 'third'; do
  printf -v reply 'ok: %s\r\nhost> ' "$line"
  transcript+=$reply
  expected+="${reply}STAMP"$'\r\n'
done
[ "$(cat sent.txt)" = "$transcript" ] || fail "the peer's transcript is not what it was meant to send"
stamps=$(grep -aoE '[0-9]{12}' CAPTURE.TXT)
[ "$(echo "$stamps" | wc -l)" -eq 3 ] || fail "the capture holds these stamps: $stamps; $(od -c CAPTURE.TXT | head -20)"
captured=$(sed -E 's/[0-9]{12}\r$/STAMP\r/' CAPTURE.TXT)
[ "$captured" = "${expected%$'\n'}" ] || fail "the capture differs: $(od -c CAPTURE.TXT | head -30)"
# Each stamp is the date and time of day of the run.
for stamp in $stamps; do
  day=${stamp:0:6}
  [ "$day" = "$(date +%y%m%d)" ] || [ "$day" = "$(date -d yesterday +%y%m%d)" ] || fail "stamp $stamp is not today"
done
echo PASS
