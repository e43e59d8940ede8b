#!/bin/bash
# Start-up and orderly exit in a real terminal: the banner in cyan on row 1,
# the pacing factor on row 2, and SIGTERM ending PELIOTRE with the terminal
# handed back in the state it had.
source "$(dirname "$0")/terminal_helpers.sh" "$1"

# The pane's shell records the terminal modes before and after PELIOTRE.
cat > "$WORK/run.sh" <<SCRIPT
cd "$WORK"
stty -a > before.txt
echo \$\$ > pid.txt
"$PELIOTRE" --com1 none --com2 none
echo "exit=\$?" > status.txt
stty -a > after.txt
sleep 30
SCRIPT
start_terminal "$WORK/run.sh"

wait_for shows "PELIOTRE Ver. E3.32b (2019/07/05)" || fail "no banner"
row1=$(screen | sed -n 1p)
# Cyan text: SGR 36 (tmux may add bold for the bright colour).
echo "$row1" | grep -qE $'\e\\[([0-9;]*;)?36(;[0-9]+)*m' || fail "banner not cyan: $(echo "$row1" | cat -v)"
[ "$(tmux -L "$SOCKET" capture-pane -p -t 0 | sed -n 2p | cut -c1-5)" = "00015" ] || fail "no 00015 on row 2"

shell_pid=$(cat "$WORK/pid.txt")
kill -TERM "$(pgrep -P "$shell_pid" -f peliotre)"
wait_for test -s "$WORK/status.txt" || fail "PELIOTRE did not end on SIGTERM"
grep -q "exit=143" "$WORK/status.txt" || fail "SIGTERM gives 128+15: exit status $(cat "$WORK/status.txt")"
wait_for test -s "$WORK/after.txt" || fail "no terminal modes after the exit"
diff "$WORK/before.txt" "$WORK/after.txt" >&2 || fail "terminal modes not restored"
echo "PASS"
