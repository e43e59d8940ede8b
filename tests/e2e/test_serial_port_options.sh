#!/usr/bin/env bash
# The port options of the command line on a pty pair: a rate above 115200
# through the kernel's arbitrary-rate interface and shown by its first five
# digits, -b after --line1, RS-485 refused by a pty with the reason, RTS
# held low beside RTS/CTS flow; a bad SPEC ends the start with status 2;
# --list exits 0.
source "$(dirname "$0")/serial_helpers.sh"

# speed PATH: the tty's output rate as termios2 holds it.
speed() {
  python3 - "$1" <<'PY'
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
TCGETS2 = 0x802C542A
print(struct.unpack("=4I20BII", fcntl.ioctl(fd, TCGETS2, bytes(44)))[-1])
PY
}

"$PELIOTRE" --line1 9600,8N3 > "$WORK/out.txt" 2>&1
[ $? -eq 2 ] || fail "a bad SPEC did not exit 2"
grep -q "option --line1 9600,8N3: the frame is not like 8N1" "$WORK/out.txt" || fail "no reason: $(cat "$WORK/out.txt")"
"$PELIOTRE" -b 14400 > "$WORK/out.txt" 2>&1
[ $? -eq 2 ] || fail "a bad rate did not exit 2"
"$PELIOTRE" --list > "$WORK/list.txt" 2>&1 || fail "--list did not exit 0"
grep -qv '^/dev/' "$WORK/list.txt" && fail "--list wrote other lines: $(cat "$WORK/list.txt")"

pty_pair com1
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 100 -y 30 \
  "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/com1.a' --com2 none --line1 921600,7E1,rtscts --rs485=2,3 --no-rts"
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"
wait_screen "COM1: RS-485 mode refused: Inappropriate ioctl for device; RTS held low" 5 || fail "no remark on RS-485 and RTS"
wait_screen "B92160C7-S1-PYE-XH" 5 || fail "the status line does not show the rate's first five digits"
[ "$(speed "$WORK/com1.a")" = 921600 ] || fail "the line is at $(speed "$WORK/com1.a"), not 921600"
stop_peliotre

start_peliotre --com1 "$WORK/com1.a" --com2 none -b 230400 --line1 2400,8N2
for _ in $(seq 50); do [ "$(speed "$WORK/com1.a")" = 230400 ] && break; sleep 0.1; done
[ "$(speed "$WORK/com1.a")" = 230400 ] || fail "-b did not win over --line1's rate: $(speed "$WORK/com1.a")"
stty -a -F "$WORK/com1.a" | grep -qw cstopb || fail "--line1's frame was not kept beside -b"
echo PASS
