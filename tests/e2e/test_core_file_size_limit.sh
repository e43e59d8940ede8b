#!/usr/bin/env bash
# A log write past the file-size limit (ulimit -f) fails instead of killing
# PELIOTRE: the log closes with the reason on the bottom row, what was
# written stays, and PELIOTRE runs on.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
cat > "$WORK/run.sh" <<SCRIPT
cd "$WORK"
ulimit -f 1
"$PELIOTRE" --com1 "$WORK/com1.a" --com2 none
echo "exit=\$?" > status.txt
sleep 30
SCRIPT
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "bash $WORK/run.sh"
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"

keys 'C-\' B
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l LOG.TXT
keys Enter
sleep 0.3
python3 -c "import sys; sys.stdout.write('0123456789abcdef' * 200)" > "$WORK/com1.b"
wait_screen "log closed: LOG.TXT: File too large" 5 || fail "no notice of the closed log: $(screen_row 25)"
[ "$(stat -c %s "$WORK/LOG.TXT")" -eq 1024 ] || fail "the log holds $(stat -c %s "$WORK/LOG.TXT") bytes, not 1024"
[ -e "$WORK/status.txt" ] && fail "PELIOTRE ended: $(cat "$WORK/status.txt")"
printf 'still here' > "$WORK/com1.b"
wait_screen "still here" 5 || fail "PELIOTRE no longer shows what arrives"
echo PASS
