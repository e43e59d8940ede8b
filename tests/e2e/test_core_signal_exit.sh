#!/usr/bin/env bash
# A termination signal ends PELIOTRE in order wherever it waits, and loses
# nothing received: what the log holds followed by what is still unread on
# the device is exactly what the peer sent. A signal during a long text
# upload ends it at the next byte, not after the whole file.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
# Held open, so that what PELIOTRE leaves unread stays in the device.
exec 3<> "$WORK/com1.a"

cat > "$WORK/run.sh" <<SCRIPT
cd "$WORK"
echo \$\$ > pid.txt
"$PELIOTRE" --com1 "$WORK/com1.a" --com2 none
echo "exit=\$?" > status.txt
sleep 30
SCRIPT
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "bash $WORK/run.sh"
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"
peliotre_pid() { pgrep -P "$(cat "$WORK/pid.txt")" -f peliotre; }

keys 'C-\' B
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l LOG.TXT
keys Enter
sleep 0.3
# The main menu holds the main loop: the port keeps filling its ring.
keys F1
wait_screen "main menu" 5 || fail "no main menu"

python3 - "$WORK/sent" <<'PY'
import random, sys
random.seed(7)
data = bytearray(random.choice(b"abcdefgh\x07\r\n0123456789") for _ in range(2500))
open(sys.argv[1], "wb").write(data)
PY
cat "$WORK/sent" > "$WORK/com1.b"
sleep 2
kill -TERM "$(peliotre_pid)"
for _ in $(seq 100); do [ -s "$WORK/status.txt" ] && break; sleep 0.05; done
[ -s "$WORK/status.txt" ] || fail "no exit on SIGTERM in the menu"

stty -F "$WORK/com1.a" raw -echo
timeout 1 cat <&3 > "$WORK/unread"
cat "$WORK/LOG.TXT" "$WORK/unread" > "$WORK/received"
cmp "$WORK/sent" "$WORK/received" ||
  fail "log $(stat -c %s "$WORK/LOG.TXT") + unread $(stat -c %s "$WORK/unread") bytes differ from the 2500 sent"
exec 3>&-

# A text upload at 9600 baud of a file that takes minutes to go out.
rm -f "$WORK/status.txt"
printf '*R\r\nB9600\r\n' > "$WORK/HPRI"
python3 -c "import sys; sys.stdout.write(('upload line of text\r\n' * 20000))" > "$WORK/BIG.TXT"
peer_reader com1
tmux -L "$TMUX_SOCKET" kill-server
TMUX_SOCKET="$TMUX_SOCKET-upload"  # a fresh server: the old one may still be going away
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "bash $WORK/run.sh"
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start again"
keys 'C-\' A
wait_screen "highspeed send selected?" 5 || fail "no upload question"
keys 2
wait_screen "Please input the file name" 5 || fail "no upload prompt"
keys Enter
# The list of "*.*" starts with BIG.TXT.
wait_screen "File Selection" 5 || fail "no file list"
keys Enter
wait_file "$WORK/com1.out" "upload line" 10 || fail "the upload did not start"
kill -TERM "$(peliotre_pid)"
for _ in $(seq 40); do [ -s "$WORK/status.txt" ] && break; sleep 0.05; done
[ -s "$WORK/status.txt" ] || fail "SIGTERM did not end the upload within 2 s"
grep -q "exit=143" "$WORK/status.txt" || fail "SIGTERM gives 128+15: exit status $(cat "$WORK/status.txt")"
echo PASS
