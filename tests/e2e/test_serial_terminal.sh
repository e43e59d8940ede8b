#!/usr/bin/env bash
# Terminal mode over a socat pty pair: typed keys reach the peer, the peer's
# bytes reach the screen; the start-up line settings reach the device; a
# received NUL is not shown; with LfAdd a CR is shown as CR LF; a second
# PELIOTRE cannot share the line.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
# Start-up options: LfAdd on; 19200 baud, 7 data bits, even parity, 2 stop bits.
printf '*J\r\n*R\r\nB19200,C7,PYE,S2\r\n' > "$WORK/HPRI"
start_peliotre --com1 "$WORK/com1.a" --com2 none

keys -l 'typed text'
keys Enter
wait_file "$WORK/com1.out" "typed text" 5 || fail "typed keys did not reach the peer"
cmp -s <(printf 'typed text\r') "$WORK/com1.out" || fail "peer got $(od -c "$WORK/com1.out")"

# Keys without a character go out as their key codes: Up 0Bh, Del 1Dh "D".
keys Up DC
wait_file "$WORK/com1.out" "D" 5 || fail "Up and Del did not reach the peer"
cmp -s <(printf 'typed text\r\013\035D') "$WORK/com1.out" || fail "peer got $(od -c "$WORK/com1.out")"

printf 'from the peer\r' > "$WORK/com1.b"
wait_screen "from the peer" 5 || fail "the peer's bytes are not shown"

# The line settings as the device holds them. A pty keeps speed and stop
# bits; its kernel side forces eight bits without parity, so size and parity
# cannot be seen here (the termios request itself is covered by unit tests).
settings=$(stty -F "$WORK/com1.a" -a) || fail "stty could not read the line"
echo "$settings" | grep -q "speed 19200 baud" || fail "speed not applied: $settings"
echo "$settings" | grep -qw -- "cstopb" || fail "two stop bits not applied: $settings"
echo "$settings" | grep -qw -- "-icanon" || fail "line not raw: $settings"
echo "$settings" | grep -qw -- "clocal" || fail "CLOCAL not set: $settings"

# NUL between A and B is not shown; with LfAdd each CR starts a new row.
printf 'xA\0B\rline-two\r' > "$WORK/com1.b"
wait_screen "line-two" 5 || fail "second line not shown"
row_ab=$(screen_text | grep -n "xAB" | head -1 | cut -d: -f1)
[ -n "$row_ab" ] || fail "NUL was shown between A and B"
row_two=$(screen_text | grep -n "^line-two" | head -1 | cut -d: -f1)
[ "$row_two" = $((row_ab + 1)) ] || fail "CR was not shown as CR LF (rows $row_ab, $row_two)"

# A second PELIOTRE on the same device finds it in use and says so.
tmux -L "$TMUX_SOCKET" new-window -d -t 0:1 "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/com1.a' --com2 none"
second=""
for _ in $(seq 100); do
  second=$(tmux -L "$TMUX_SOCKET" capture-pane -p -t 0:1 2>/dev/null)
  echo "$second" | grep -q "COM1 absent" && break
  sleep 0.05
done
echo "$second" | grep -q "in use by another program" || fail "second instance shared the line: $second"
tmux -L "$TMUX_SOCKET" kill-window -t 0:1

# The first one still owns the line.
printf 'still mine\r' > "$WORK/com1.b"
wait_screen "still mine" 5 || fail "the line stopped working"
echo PASS
