#!/bin/bash
# Unattended runs as cron starts them (env -i, stdin /dev/null, no TERM)
# against a scripted device on a socat pty pair: each case of the table
# ends by itself within its bound, with its exit status, its stderr line
# and, where asked, the failure report's sections.
set -u
PELIOTRE=$(realpath "$1")
EXAMPLES=$(realpath "$(dirname "$0")/../../examples")
WORK=$(mktemp -d /tmp/peliotre-unattended-exit-XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"

# The scripted device: "answer" sends "login: " for each CR it gets,
# "silent" only listens. Every byte it got goes to DEVICE.got.
cat > device.py <<'PEER'
import os, sys, tty, select, termios
mode, path = sys.argv[1:3]
fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd, termios.TCSANOW)
got = open(path + ".got", "ab", buffering=0)
open(path + ".ready", "w").close()
while True:
    select.select([fd], [], [])
    data = os.read(fd, 256)
    got.write(data)
    if mode == "answer" and b"\r" in data:
        os.write(fd, b"\r\nwelcome\r\nlogin: ")
PEER
# device NAME MODE: a pty pair whose far end the scripted device holds;
# PELIOTRE opens $WORK/NAME.a.
device() {
  socat pty,raw,echo=0,link="$WORK/$1.a" pty,raw,echo=0,link="$WORK/$1.b" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 100); do [ -e "$WORK/$1.b" ] && break; sleep 0.05; done
  python3 device.py "$2" "$WORK/$1.b" &
  PIDS+=($!)
  for _ in $(seq 100); do [ -e "$WORK/$1.b.ready" ] && return; sleep 0.05; done
  fail "the scripted device on $1 did not start"
}
device answering answer
device quiet silent

# The login job: RCODE 0 when the device asks for the login, 5 when it
# stays silent for 2 seconds; CLOSE either way.
printf '%s\r\n' '; log in or say why not' 'MEM "RCODE"' 'SEND "#13_"' 'WAITW "#2,login: "' 'GOTO "OK"' \
  'GOTO "NONE"' 'LABEL "OK"' 'SETM "RCODE,#0"' 'CLOSE' 'LABEL "NONE"' 'SETM "RCODE,#5"' 'CLOSE' 'END "0"' > LOGIN.PRG
printf '%s\r\n' 'MEM "RCODE"' 'BOGUS "x"' 'END "0"' > BROKEN.PRG
printf '%s\r\n' 'WMEM "WHO"' 'MOVWM "WHO,,'"'"'guest'"'"',,"' 'RETURN' 'END "0"' > RTERR.PRG
printf '%s\r\n' 'SEND "#13_"' 'LABEL "AGAIN"' 'WAITW "#60,never"' 'GOTO "AGAIN"' 'GOTO "AGAIN"' 'END "0"' > HANG.PRG
printf '%s\r\n' 'WMEM "ANSWER"' 'INPUTWM "ANSWER"' 'END "0"' > ASK.PRG
mkdir DIRECTORY.PRG
# EXE's key wait and HPMENU without keys: both get ESC, so the menu goes on
# with the line after its items.
printf 'Title\r\nCall\r\nQuit\r\n' > MENU.TXT
printf '%s\r\n' 'MEM "RCODE"' 'EXE "true,W"' 'HPMENU "MENU.TXT-2-1-6-1-"' 'GOTO "CALL"' 'GOTO "CALL"' \
  'SETM "RCODE,#7"' 'CLOSE' 'LABEL "CALL"' 'SETM "RCODE,#1"' 'CLOSE' 'END "0"' > MENU.PRG

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# seconds_since START_MS: the time since then as seconds with two decimals.
seconds_since() { local ms=$(( $(now_ms) - $1 )); printf '%d.%02d' $(( ms / 1000 )) $(( ms % 1000 / 10 )); }

# run NAME BOUND SIGNAL_AFTER ARGS...: PELIOTRE as cron runs it; sets
# STATUS, SECONDS_TAKEN and leaves its stderr in NAME.err. SIGNAL_AFTER:
# "-" or the seconds after which SIGTERM comes.
run() {
  local name=$1 bound=$2 signal_after=$3
  shift 3
  local start
  start=$(now_ms)
  env -i PATH=/usr/bin:/bin "$PELIOTRE" --headless "$@" < /dev/null > "$name.out" 2> "$name.err" &
  local pid=$!
  if [ "$signal_after" != - ]; then
    sleep "$signal_after"
    kill -0 "$pid" 2>/dev/null || fail "$name: ended before the signal: $(cat "$name.err")"
    kill -TERM "$pid"
  fi
  # A case that overruns its bound is a hang: it is ended and fails.
  local limit=$(( start + bound * 1000 ))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$(now_ms)" -gt "$limit" ]; then
      kill -KILL "$pid"
      fail "$name: still running after ${bound}s"
    fi
    sleep 0.02
  done
  wait "$pid"
  STATUS=$?
  SECONDS_TAKEN=$(seconds_since "$start")
}

# expect NAME STATUS STDERR_LINE: the status and the exact stderr line
# ("" for none at all).
expect() {
  [ "$STATUS" -eq "$2" ] || fail "$1: status $STATUS, not $2; stderr: $(cat "$1.err")"
  if [ -z "$3" ]; then
    [ -s "$1.err" ] && fail "$1: stderr should be empty: $(cat "$1.err")"
  else
    grep -qxF -- "$3" "$1.err" || fail "$1: no stderr line '$3' in: $(cat "$1.err")"
  fi
  printf '%-26s %3s  %5ss  %s\n' "$1" "$STATUS" "$SECONDS_TAKEN" "${3:-(stderr empty)}"
}

# report_has NAME TEXT...: each text is a line of the failure report.
report_has() {
  local report=$1.report
  shift
  [ -f "$report" ] || fail "no failure report $report"
  [ "$(stat -c %a "$report")" = 600 ] || fail "$report has mode $(stat -c %a "$report")"
  for line in "$@"; do grep -qxF -- "$line" "$report" || fail "$report lacks '$line':
$(cat "$report")"; done
}

A=$WORK/answering.a
Q=$WORK/quiet.a
echo "case                       status  time  stderr"

run success 3 - --com1 "$A" --com2 none --exit-status RCODE --failure-report success.report LOGIN
expect success 0 ""
[ -e success.report ] && fail "a report after a run that went well"

run timeout 6 - --com1 "$Q" --com2 none --exit-status RCODE --failure-report timeout.report LOGIN
expect timeout 5 ""
report_has timeout "[status]" "status: 5" "reason: ended by CLOSE, RCODE = 5" "[screen]" "[program]" \
  "[received COM1]" "device: $Q" "[received COM2]" "[memories]" "MEM RCODE = 5"

run typo 1 - --com1 "$A" --com2 none --failure-report typo.report LOGNI
expect typo 3 "peliotre: the start-up program LOGNI.PRG: No such file or directory"

run load_error 3 - --com1 "$A" --com2 none --failure-report load_error.report BROKEN
expect load_error 1 'peliotre: BROKEN.PRG not loaded: BOGUS is no command at line 2: BOGUS "x"'
report_has load_error "status: 1" "file: BROKEN.PRG" "stop: not loaded: BOGUS is no command" "line: 2" \
  'source: BOGUS "x"'


run runtime_error 3 - --com1 "$A" --com2 none --failure-report runtime_error.report RTERR
expect runtime_error 1 "peliotre: RTERR.PRG stopped: error!! at line 3: RETURN"
report_has runtime_error "status: 1" "reason: RTERR.PRG stopped: error!! at line 3" "file: RTERR.PRG" "line: 3" \
  "source: RETURN" 'WMEM WHO = "guest"'
grep -qF "error!!" runtime_error.report || fail "the report's screen lacks the error"

run missing_device 6 - --com1 /dev/ttyUSB9 --com2 none --exit-status RCODE --failure-report missing_device.report LOGIN
expect missing_device 4 "peliotre: COM1 absent: /dev/ttyUSB9: No such file or directory"
report_has missing_device "status: 4" "reason: COM1 absent: /dev/ttyUSB9: No such file or directory" "MEM RCODE = 5"

run sigterm_in_wait 4 1 --com1 "$Q" --com2 none --failure-report sigterm_in_wait.report HANG
expect sigterm_in_wait 143 "peliotre: ended by SIGTERM"
report_has sigterm_in_wait "status: 143" "reason: ended by SIGTERM" "[received COM1]"
grep -q $'^\r$' quiet.b.got 2>/dev/null || [ -s quiet.b.got ] || fail "the HANG program's CR never reached the device"

run inputwm_no_input 2 - --com1 none --com2 none ASK
expect inputwm_no_input 0 ""

run exe_and_menu_no_input 2 - --com1 none --com2 none --exit-status RCODE MENU
expect exe_and_menu_no_input 7 ""

run no_program 2 - --com1 "$A" --com2 none
expect no_program 0 ""

run keep_running 4 1.5 --com1 "$A" --com2 none --keep-running
expect keep_running 143 "peliotre: ended by SIGTERM"

# Bad input.
run undeclared_exit_status 3 - --com1 "$A" --com2 none --exit-status NOPE LOGIN
expect undeclared_exit_status 0 "peliotre: --exit-status NOPE: the program declares no numeric memory NOPE"

run unwritable_report 3 - --com1 "$A" --com2 none --failure-report /nonexistent/dir/r.txt RTERR
expect unwritable_report 1 "peliotre: cannot write the failure report /nonexistent/dir/r.txt: No such file or directory"

run not_a_file 1 - --com1 "$A" --com2 none DIRECTORY
expect not_a_file 3 "peliotre: the start-up program DIRECTORY.PRG: not a regular file"

if [ "$(id -u)" -ne 0 ]; then  # root reads any file
  printf 'END "0"\r\n' > LOCKED.PRG && chmod 000 LOCKED.PRG
  run unreadable 1 - --com1 "$A" --com2 none LOCKED
  expect unreadable 3 "peliotre: the start-up program LOCKED.PRG: Permission denied"
fi

run usage_no_value 1 - --exit-status
expect usage_no_value 2 "peliotre: option --exit-status needs a value"

run usage_both_rules 1 - --keep-running --exit-when-done
expect usage_both_rules 2 "peliotre: --keep-running and --exit-when-done exclude each other"

# The logger of examples/LOGGER.PRG kept running as a service: the line goes
# away and comes back, the bottom row's notices reach stderr, SIGTERM ends it
# with the log holding what came before and after.
cp "$EXAMPLES/LOGGER.PRG" .
socat pty,raw,echo=0,link="$WORK/gone.a" pty,raw,echo=0,link="$WORK/gone.b" 2>/dev/null &
gone_socat=$!
for _ in $(seq 100); do [ -e "$WORK/gone.a" ] && break; sleep 0.05; done
env -i PATH=/usr/bin:/bin "$PELIOTRE" --headless --keep-running --com1 "$WORK/gone.a" --com2 none LOGGER \
  < /dev/null 2> logger_line_gone.err &
logger=$!
PIDS+=("$logger")
for _ in $(seq 100); do [ -e LINE.LOG ] && break; sleep 0.05; done
printf 'before\r\n' > "$WORK/gone.b"
sleep 0.3
kill "$gone_socat"
wait "$gone_socat" 2>/dev/null
for _ in $(seq 100); do grep -q "line went away" logger_line_gone.err && break; sleep 0.05; done
socat pty,raw,echo=0,link="$WORK/gone.a" pty,raw,echo=0,link="$WORK/gone.b" 2>/dev/null &
PIDS+=($!)
for _ in $(seq 100); do grep -q "line is back" logger_line_gone.err && break; sleep 0.05; done
printf 'after\r\n' > "$WORK/gone.b"
sleep 0.3
kill -0 "$logger" 2>/dev/null || fail "the logger did not keep running"
kill -TERM "$logger"
wait "$logger"
STATUS=$? SECONDS_TAKEN=-
grep -qxF "peliotre: COM1: line went away ($WORK/gone.a), waiting for it" logger_line_gone.err || fail "no stderr line for the lost line: $(cat logger_line_gone.err)"
grep -qxF "peliotre: COM1: line is back ($WORK/gone.a)" logger_line_gone.err || fail "no stderr line for the line's return: $(cat logger_line_gone.err)"
[ "$(cat LINE.LOG)" = "$(printf 'before\r\nafter\r')" ] || fail "LINE.LOG holds: $(od -c LINE.LOG)"
expect logger_line_gone 143 "peliotre: ended by SIGTERM"

# Keys from a pipe open the log (Ctrl+\ B); a log at the file-size limit
# closes with its reason; the run ends when the keys have ended.
start=$(now_ms)
(
  ulimit -f 1
  { printf '\034BLOG.TXT\r'; sleep 1.5; } |
    env -i PATH=/usr/bin:/bin "$PELIOTRE" --headless --com1 "$A" --com2 none 2> log_closed.err > /dev/null
  echo $? > log_closed.status
) &
sleep 0.5
python3 -c "import sys; sys.stdout.write('0123456789abcdef' * 200)" > "$WORK/answering.b"
for _ in $(seq 100); do [ -s log_closed.status ] && break; sleep 0.05; done
STATUS=$(cat log_closed.status)
SECONDS_TAKEN=$(seconds_since "$start")
expect log_closed 0 "peliotre: log closed: LOG.TXT: File too large"

usage=$("$PELIOTRE" --help)
for option in "--keep-running" "--exit-when-done" "--exit-status NAME" "--failure-report FILE" "128+N"; do
  grep -qF -- "$option" <<< "$usage" || fail "--help does not name $option"
done

# --exit-when-done in a terminal: PELIOTRE ends when its program stops.
if command -v tmux > /dev/null; then
  SOCKET="peliotre-unattended-exit-$$"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$WORK' && '$PELIOTRE' --com1 '$A' --com2 none --exit-when-done --exit-status RCODE LOGIN; echo \$? > terminal.status; sleep 30"
  for _ in $(seq 100); do [ -s terminal.status ] && break; sleep 0.05; done
  tmux -L "$SOCKET" kill-server 2>/dev/null
  [ "$(cat terminal.status 2>/dev/null)" = 0 ] || fail "--exit-when-done in a terminal: status $(cat terminal.status 2>/dev/null)"
  echo "exit_when_done (terminal)    0   ended by itself"
fi
echo PASS
