#!/bin/bash
# The command line as a Linux user meets it: each case is a command line
# with its exit status and the message it must give; then the bottom-row
# notices of ports that were refused or not asked for, from headless runs.
set -u
PELIOTRE=$(realpath "$1")
WORK=$(mktemp -d /tmp/peliotre-cmdline-XXXXXX)
SOCAT_PID=""
trap '[ -n "$SOCAT_PID" ] && kill "$SOCAT_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"

printf 'LABEL "TOP"\r\nGOTO "TOP"\r\nEND "0"\r\n' > GOOD.PRG
printf 'LABEL "TOP"\nEND "0"\n' > UNIX.PRG
mkdir BLOCKED.IMG.partial
cp GOOD.PRG BLOCKED.PRG

# expect STATUS TEXT ARGS...: exit status and a line of stdout or stderr.
expect() {
  local status=$1 text=$2
  shift 2
  "$PELIOTRE" "$@" > out.txt 2> err.txt < /dev/null
  local got=$?
  [ "$got" -eq "$status" ] || fail "peliotre $* exited $got, not $status: $(cat err.txt)"
  [ -z "$text" ] || grep -qF -- "$text" out.txt err.txt || fail "peliotre $*: no \"$text\" in: $(cat out.txt err.txt)"
}

expect 0 "Usage: peliotre" -h
expect 0 "Ctrl+\\ Z            end PELIOTRE" --help
expect 2 "peliotre: unknown option -x" -x
expect 2 "Try 'peliotre --help'" --colour
expect 2 "option --com1 needs a value, not an empty word" --com1 ""
expect 2 "option --check needs a value, not an empty word" --check ""
expect 2 "option --com2 needs a value, not an empty word" --com2=
expect 2 "peliotre: /dev/null is a device: did you mean --com1 /dev/null?" /dev/null
expect 0 "no error" --com1=loopback --check GOOD
expect 0 "no error" --check GOOD.PRG
expect 0 "no error" --check "GO OD"
expect 1 "peliotre: MYTEST.PRG: No such file or directory" --check MYTEST
expect 1 "program files need CR LF line ends" --check UNIX
expect 0 "" --compile GOOD.PRG
[ -s GOOD.IMG ] || fail "--compile wrote no GOOD.IMG"
expect 1 "peliotre: cannot write BLOCKED.IMG: Is a directory" --compile BLOCKED
expect 1 "peliotre: MISSING.PRG: No such file or directory" --compile MISSING

# headless_run DUMP ARGS...: a headless run ended by SIGTERM; sets
# STATUS and leaves the screen dump in DUMP.
headless_run() {
  local dump=$1
  shift
  "$PELIOTRE" --headless --screen-dump "$dump" "$@" < /dev/null > out.txt 2> err.txt &
  local pid=$!
  sleep 1
  kill -TERM "$pid"
  wait "$pid"
  STATUS=$?
}
bottom_row() { sed -n 25p "$1"; }

socat pty,raw,echo=0,link="$WORK/line.a" pty,raw,echo=0,link="$WORK/line.b" 2>/dev/null &
SOCAT_PID=$!
for _ in $(seq 100); do [ -e "$WORK/line.a" ] && break; sleep 0.05; done

headless_run same.txt --com1 "$WORK/line.a" --com2 "$WORK/line.a"
bottom_row same.txt | grep -qF "COM2 absent: $WORK/line.a: already COM1" || fail "same device twice: $(bottom_row same.txt)"

# One port named: the other is not opened, so nothing is said about it.
(unset PELIOTRE_COM1 PELIOTRE_COM2; headless_run one.txt --com1 loopback; echo "$STATUS" > one.status)
[ -z "$(bottom_row one.txt | tr -d ' ')" ] || fail "a port nobody asked for was opened: $(bottom_row one.txt)"

headless_run both.txt --com1 /nonexistent/ttyUSB7 --com2 "$WORK/GOOD.PRG"
bottom_row both.txt | grep -qF " COM1: ...USB7: No such file or directory  COM2: ....PRG: " || fail "both absent: $(bottom_row both.txt)"
bottom_row both.txt | grep -qF ": not a terminal device" || fail "COM2's reason lost: $(bottom_row both.txt)"

headless_run /nonexistent/dir/dump.txt --com1 none --com2 none
[ "$STATUS" -ne 0 ] || fail "an unwritable screen dump exited 0"
grep -qF "cannot write the screen dump /nonexistent/dir/dump.txt: No such file or directory" err.txt ||
  fail "no reason for the screen dump: $(cat err.txt)"
echo PASS
