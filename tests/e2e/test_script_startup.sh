#!/bin/bash
# AUTOEXEC.PRG runs at start-up in a real terminal: a control-flow loop that
# runs until a key is typed, while the typed keys still reach the line (the
# loopback port echoes them). The key interrupt then ends the program with
# its end message.
set -u
PELIOTRE=$(realpath "$1")
WORK=$(mktemp -d /tmp/peliotre-script-XXXXXX)
SOCKET="peliotre-script-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  tmux -L "$SOCKET" capture-pane -p -t 0 >&2 2>/dev/null
  exit 1
}
wait_for() {  # wait_for COMMAND...: up to 10 s
  for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done
  return 1
}
shows() { tmux -L "$SOCKET" capture-pane -p -t 0 | grep -qF -- "$1"; }

printf '%s\r\n' '; loops until a key is typed' 'INTSET "STOP,K"' 'SWITCH "00,#1"' 'LABEL "LOOP"' \
  'GOSUB "TICK"' 'SWGOTO "00"' 'GOTO "LOOP"' 'END "0"' 'LABEL "TICK"' 'RETURN' 'LABEL "STOP"' \
  'END "1"' > "$WORK/autoexec.prg"
# --check agrees that the program is sound.
(cd "$WORK" && "$PELIOTRE" --check AUTOEXEC > check.txt) || fail "--check refused the program: $(cat "$WORK/check.txt")"
grep -q "no error" "$WORK/check.txt" || fail "--check said: $(cat "$WORK/check.txt")"

cat > "$WORK/run.sh" <<SCRIPT
cd "$WORK"
"$PELIOTRE" --com1 loopback --com2 none
sleep 30
SCRIPT
tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 "bash $WORK/run.sh"
wait_for shows "PELIOTRE Ver. E3.32b (2019/07/05)" || fail "no banner"
# The loop runs; nothing ends it until a key comes.
sleep 1
shows "Program operation end" && fail "the program ended by itself"
tmux -L "$SOCKET" send-keys -t 0 -l "hello"
wait_for shows "hello" || fail "typed keys did not reach the line"
wait_for shows "Program operation end" || fail "the key interrupt did not end the program"
echo PASS
