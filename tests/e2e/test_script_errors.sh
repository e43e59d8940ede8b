#!/bin/bash
# A start-up program with an unknown keyword: the loader's window shows the
# keyword, the error report and the request for a key; a key puts the
# terminal back. --check reports the same program as plain text, exit 1.
source "$(dirname "$0")/terminal_helpers.sh" "$1"

printf '%s\r\n' 'LABEL "AAA"' 'BOGUS "x"' 'END "0"' > "$WORK/START.PRG"
(cd "$WORK" && "$PELIOTRE" --check START > check.txt) && fail "--check accepted an unknown keyword"
grep -q "^BOGUS$" "$WORK/check.txt" || fail "--check output: $(cat "$WORK/check.txt")"
grep -q "^00001 BOGUS$" "$WORK/check.txt" || fail "--check output: $(cat "$WORK/check.txt")"
grep -q $'\e' "$WORK/check.txt" && fail "--check wrote escape sequences"

cat > "$WORK/run.sh" <<SCRIPT
cd "$WORK"
"$PELIOTRE" --com1 none --com2 none START
sleep 30
SCRIPT
start_terminal "$WORK/run.sh"
wait_for shows "Please push the key to something" || fail "no request for a key"
shows " Program reading" || fail "no reading window"
shows "     Error exists in the program" || fail "no error report in the window"
shows "     00001 BOGUS" || fail "no line count and keyword"
# The request stands in yellow: SGR 33 (tmux may add bold).
screen | grep "Please push" | grep -qE $'\e\\[([0-9;]*;)?33(;[0-9]+)*m' || fail "request not yellow"
tmux -L "$SOCKET" send-keys -t 0 -l "x"
wait_for bash -c "! tmux -L '$SOCKET' capture-pane -p -t 0 | grep -qF 'Please push'" || fail "the key did not end the wait"
shows "PELIOTRE Ver. E3.32b (2019/07/05)" || fail "the screen under the window did not come back"
echo PASS
