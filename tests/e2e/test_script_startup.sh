#!/bin/bash
# AUTOEXEC.PRG runs at start-up in a real terminal: a control-flow loop that
# runs until a key is typed, while the typed keys still reach the line (the
# loopback port echoes them). The key interrupt then ends the program with
# its end message.
source "$(dirname "$0")/terminal_helpers.sh" "$1"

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
start_terminal "$WORK/run.sh"
wait_for shows "PELIOTRE Ver. E3.32b (2019/07/05)" || fail "no banner"
# The loop runs; nothing ends it until a key comes.
sleep 1
shows "Program operation end" && fail "the program ended by itself"
tmux -L "$SOCKET" send-keys -t 0 -l "hello"
wait_for shows "hello" || fail "typed keys did not reach the line"
wait_for shows "Program operation end" || fail "the key interrupt did not end the program"
echo PASS
