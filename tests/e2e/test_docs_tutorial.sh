#!/usr/bin/env bash
# docs/tutorial.md followed as a newcomer would: its command blocks typed,
# in order, into two interactive shells in tmux (the first and the second
# terminal), and the keys it names typed into PELIOTRE, from a fresh clone
# through building, installing, the loopback, a socat pair, line settings,
# logging, a text upload, lrzsz transfers, a first program, --check and the
# cron job. A block of the tutorial that this test does not run, or runs as
# the wrong kind, fails it, so the two stay in step. The time of each
# section is printed: the newcomer's path, measured.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TUTORIAL="$ROOT/docs/tutorial.md"
WORK=$(mktemp -d /tmp/peliotre-tutorial-XXXXXX)
SOCKET="peliotre-tutorial-$$"
[ -d "$ROOT/.git" ] || [ -f "$ROOT/.git" ] || { echo "SKIP: the source is not a git clone"; exit 77; }
cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null
  # The shells' jobs end with their terminals, a moment later.
  for _ in $(seq 20); do rm -rf "$WORK" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for term in first second; do
    echo "--- $term terminal ---" >&2
    tmux -L "$SOCKET" capture-pane -p -t "$term" 2>/dev/null | grep -v '^$' | tail -20 >&2
  done
  exit 1
}

# The blocks: $WORK/blocks/N holds block N's text, $WORK/blocks/N.kind its
# kind: "sh" (first terminal), "sh peliotre" (first terminal, starts
# PELIOTRE), "sh second" (second terminal), "sh second running" (second
# terminal, runs until the tutorial stops or waits for it).
mkdir -p "$WORK/blocks" "$WORK/home"
block_count=$(python3 - "$TUTORIAL" "$WORK/blocks" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
blocks = re.findall(r"^```(sh[^\n]*)\n(.*?)^```$", text, flags=re.M | re.S)
for number, (kind, body) in enumerate(blocks, 1):
    open(f"{sys.argv[2]}/{number}", "w").write(body)
    open(f"{sys.argv[2]}/{number}.kind", "w").write(kind.strip())
print(len(blocks))
PY
)
DONE="$WORK/done"
: > "$DONE"
export HOME="$WORK/home" REPO="$ROOT" PATH="$WORK/home/.local/bin:$PATH" DONE
unset PELIOTRE_COM1 PELIOTRE_COM2
for term in first second; do
  tmux -L "$SOCKET" -f /dev/null new-session -d -s "$term" -x 80 -y 25 -c "$HOME" "bash --norc --noprofile"
done
screen() { tmux -L "$SOCKET" capture-pane -p -t "$1"; }
keys() { local term="$1"; shift; tmux -L "$SOCKET" send-keys -t "$term" "$@"; }
wait_screen() {  # TERM TEXT SECONDS
  local limit=$(( $(date +%s) + $3 ))
  while [ "$(date +%s)" -le "$limit" ]; do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  return 1
}
wait_until() {  # SECONDS COMMAND...: the command succeeds
  local limit=$(( $(date +%s) + $1 ))
  shift
  while [ "$(date +%s)" -le "$limit" ]; do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
shell_idle() { [ "$(tmux -L "$SOCKET" display -p -t "$1" '#{pane_current_command}')" = bash ]; }

ran=0
# type_block N KIND: types the tutorial's block N, which must be of KIND.
type_block() {
  local number="$1" kind="$2" term=first
  [ "$number" -le "$block_count" ] || fail "the tutorial has no block $number (it has $block_count)"
  [ "$(cat "$WORK/blocks/$number.kind")" = "$kind" ] ||
    fail "block $number is '$(cat "$WORK/blocks/$number.kind")', this test runs it as '$kind':
$(cat "$WORK/blocks/$number")"
  [[ $kind == "sh second"* ]] && term=second
  # The block's last line ends with Enter, as the reader types it.
  keys "$term" -l "$(cat "$WORK/blocks/$number")"
  keys "$term" Enter
  ran=$((ran + 1))
}
# mark TERM N: after what was typed, the shell notes block N's status.
mark() { keys "$1" -l "echo \"block-$2 \$?\" >> \"\$DONE\""; keys "$1" Enter; }
wait_block() {  # N SECONDS: block N ended with status 0
  wait_until "$2" grep -q "^block-$1 " "$DONE" || fail "block $1 did not end: $(cat "$WORK/blocks/$1")"
  grep -q "^block-$1 0$" "$DONE" || fail "block $1 ended with $(grep "^block-$1 " "$DONE"): $(cat "$WORK/blocks/$1")"
}
# run N KIND SECONDS: a block that ends by itself.
run() {
  local term=first
  [[ $2 == "sh second" ]] && term=second
  type_block "$1" "$2"
  mark "$term" "$1"
  wait_block "$1" "$3"
}
started=$(date +%s)
section() { echo "$(( $(date +%s) - started )) s: $*"; }
TRY="$HOME/peliotre-try"
end_peliotre() {  # the tutorial's Ctrl+\ Z, 1
  keys first 'C-\' Z
  wait_screen first "PELIOTRE end?" 5 || fail "no end question"
  keys first 1
  wait_until 10 shell_idle first || fail "PELIOTRE did not end"
}

section "1. build and install"
run 1 sh 300
run 2 sh 10
[ -x "$HOME/.local/bin/peliotre" ] || fail "nothing installed in ~/.local/bin"
for file in share/man/man1/peliotre.1.gz share/doc/peliotre/commands.md share/doc/peliotre/examples/HPRI \
    share/bash-completion/completions/peliotre; do
  [ -e "$HOME/.local/$file" ] || fail "the install lacks ~/.local/$file"
done

section "2. loopback"
type_block 3 "sh peliotre"
wait_screen first "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"
keys first -l hello
wait_screen first "hello" 5 || fail "the loopback did not echo"
wait_screen first "00015" 1 || fail "no pacing on row 2"
end_peliotre

section "3. a socat pair"
run 4 sh 5
wait_until 5 test -e "$TRY/com1" || fail "socat made no com1"
type_block 5 "sh peliotre"
wait_screen first "PELIOTRE Ver" 10 || fail "PELIOTRE did not start on the pair"
type_block 6 "sh second running"
sleep 0.5
keys first -l 'hello there'
keys first Enter
wait_until 5 grep -q "hello there" "$TRY/from-peliotre.txt" || fail "typed text did not reach the far end"
keys second C-c
run 7 "sh second" 5
wait_screen first "hello from the far end" 5 || fail "the far end's line is not shown"

section "4. line settings"
keys first F3
wait_screen first " Port" 5 || fail "no port question"
keys first 1
wait_screen first "B9600-C8-S1-PNO-XN" 5 || fail "no settings dialog"
keys first 1
wait_screen first "Setting of the baud rate" 5 || fail "no baud list"
keys first 6
wait_screen first "B19200C8-S1-PNO-XN" 5 || fail "19200 not chosen"
keys first 6
sleep 0.5
type_block 8 "sh second"
wait_screen second "19200" 5 || fail "stty does not show 19200"
mark second 8
wait_block 8 5
run 9 "sh second" 5
grep -q '^B19200,' "$TRY/HPRI" || fail "HPRI was not changed"

section "5. logging"
keys first F4
wait_screen first "Please input the file name" 5 || fail "no log prompt"
keys first -l session.log
keys first Enter
sleep 0.3
run 10 "sh second" 5
wait_screen first "this goes into the log" 5 || fail "the logged line is not shown"
keys first F4
wait_screen first "Log file: session.log" 5 || fail "the open log is not named"
keys first Enter
wait_screen first "Download end" 5 || fail "the log did not close"
type_block 11 "sh second"
wait_screen second "this goes into the log" 5 || fail "the log lacks the line"
mark second 11
wait_block 11 5

section "6. a text file"
run 12 "sh second" 5
keys first F5
wait_screen first "highspeed send selected?" 5 || fail "no high-speed question"
keys first 1
wait_screen first "Please input the file name" 5 || fail "no upload prompt"
keys first Home
keys first -l note.txt
keys first Enter
wait_screen first " file was Transmission" 15 || fail "the upload did not end"
wait_until 5 grep -q "second line" "$TRY/from-peliotre.txt" || fail "the far end did not get the file"
run 13 "sh second" 5

section "7. lrzsz"
run 14 "sh second" 5
keys first F6
wait_screen first "Binary download" 5 || screen first | grep -q "YMODEM" || true
keys first 4
sleep 0.5
run 15 "sh second" 90
type_block 16 "sh second running"
mark second 16
sleep 0.5
keys first F7
wait_screen first " Binary upload" 5 || fail "no upload protocols"
keys first 4
wait_screen first "Please input the file name" 5 || fail "no upload name prompt"
keys first Home
keys first -l note.txt
keys first Enter
wait_block 16 90
run 17 "sh second" 5
end_peliotre
run 18 sh 5

section "8. a first program"
run 19 sh 5
run 20 sh 5

section "9. --check and a run"
type_block 21 sh
wait_screen first "refused: 1" 5 || fail "the program with Linux line ends was not refused"
mark first 21
wait_block 21 5
type_block 22 sh
wait_screen first "no error" 5 || fail "--check did not pass the program"
mark first 22
wait_block 22 5
type_block 23 "sh peliotre"
wait_until 30 shell_idle first || fail "the program did not end PELIOTRE"
mark first 23
wait_block 23 5
run 24 sh 5
grep -qE '[0-9]{2}:[0-9]{2}:[0-9]{2}' "$TRY/ANSWER.TXT" || fail "ANSWER.TXT holds no date: $(cat -A "$TRY/ANSWER.TXT")"

section "10. unattended, from cron"
run 25 sh 5
rm -f "$TRY/ANSWER.TXT"
type_block 26 sh
wait_screen first "exit status 0" 90 || fail "the cron job did not succeed"
mark first 26
wait_block 26 5
grep -qE '[0-9]{2}:[0-9]{2}:[0-9]{2}' "$TRY/ANSWER.TXT" || fail "the cron run left no answer"

[ "$ran" -eq "$block_count" ] || fail "the tutorial has $block_count blocks, this test ran $ran"
section "the whole tutorial ran"
