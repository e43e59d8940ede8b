#!/usr/bin/env bash
# The operator dialogs on a real terminal against a socat pty pair: the
# settings dialog programs the line, J turns local echo on, F4 logs what
# arrives, F5 uploads a text file, and ESC leaves every dialog unchanged.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
start_peliotre --com1 "$WORK/com1.a" --com2 none
sleep 0.3

# F3, COM1, baud rate 19200, Completion.
keys F3
wait_screen " Port" 5 || fail "no port question"
keys 1
wait_screen "RS-232C Setting" 5 || fail "no settings dialog"
wait_screen "B9600-C8-S1-PNO-XN" 5 || fail "status string of the defaults not shown"
keys 1
wait_screen "Setting of the baud rate" 5 || fail "no baud list"
keys 6
wait_screen "B19200C8-S1-PNO-XN" 5 || fail "the dialog did not show the new baud rate"
keys 6
sleep 0.5
stty -F "$WORK/com1.a" -a | grep -q "speed 19200 baud" || fail "line not at 19200: $(stty -F "$WORK/com1.a" -a | head -1)"

# ESC in the settings dialog discards its changes.
keys F3
wait_screen " Port" 5 || fail "no port question"
keys 1
wait_screen "RS-232C Setting" 5 || fail "no settings dialog"
keys 1
wait_screen "Setting of the baud rate" 5 || fail "no baud list"
keys 3
wait_screen "B2400-C8-S1-PNO-XN" 5 || fail "the dialog did not show 2400"
keys Escape
sleep 0.5
screen_text | grep -qF "RS-232C Setting" && fail "the settings dialog stayed after ESC"
stty -F "$WORK/com1.a" -a | grep -q "speed 19200 baud" || fail "ESC changed the line"

# ESC at the other questions changes nothing: local echo stays off.
for letter in J H I T Z E; do
  keys 'C-\' "$letter"
  sleep 0.4
  keys Escape
  sleep 0.3
done
# ESC at the log prompt opens nothing; ESC at the upload question sends nothing.
keys F4
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l 'never.log'
keys Escape
sleep 0.4
keys F5
wait_screen "highspeed send selected?" 5 || fail "no high-speed question"
keys Escape
sleep 0.4
screen_text | grep -qF "Please input the file name" && fail "a prompt stayed after ESC"
[ -e "$WORK/never.log" ] && fail "ESC at the log prompt created the log"
peliotre_running || fail "ESC at a question ended PELIOTRE"
keys -l 'q'
wait_file "$WORK/com1.out" "q" 5 || fail "typed key did not reach the peer"
sleep 0.3
screen_text | grep -q "q" && fail "local echo came on without being asked"

# J, "1": local echo on.
keys 'C-\' J
wait_screen "Does the local echo back?" 5 || fail "no local echo question"
keys 1
sleep 0.3
keys -l 'echoed'
wait_screen "echoed" 5 || fail "local echo not on"
wait_file "$WORK/com1.out" "echoed" 5 || fail "echoed keys did not reach the peer"

# F4 with a name: received bytes land in the log exactly.
keys F4
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l 'rx.log'
keys Enter
sleep 0.5
printf 'log me\r\n\001\033[m\377 end' > "$WORK/com1.b"
wait_screen "log me" 5 || fail "received bytes not shown"
sleep 0.5
printf 'log me\r\n\001\033[m\377 end' | cmp - "$WORK/rx.log" || fail "log differs from the received bytes"
keys F4
wait_screen "Log file: rx.log" 5 || fail "the open log's name was not shown"
keys Enter
wait_screen "Download end" 5 || fail "closing the log said nothing"

# F5, high speed, a CR LF text file: the peer gets CR line ends.
printf 'first line\r\nsecond line\r\n' > "$WORK/up.txt"
: > "$WORK/com1.out"
keys F5
wait_screen "highspeed send selected?" 5 || fail "no high-speed question"
keys 1
wait_screen "Please input the file name" 5 || fail "no upload prompt"
keys Home
keys -l 'up.txt'
keys Enter
wait_screen " Text file upload" 5 || fail "no upload screen"
wait_screen " file was Transmission" 15 || fail "the upload did not end"
expected=$(printf 'first line\rsecond line\r' | od -An -c)
actual=$(od -An -c < "$WORK/com1.out")
[ "$expected" = "$actual" ] || fail "peer got: $actual"
# A termination signal while a question waits still ends PELIOTRE in order.
keys 'C-\' J
wait_screen "Does the local echo back?" 5 || fail "no local echo question"
kill -TERM "$(tmux -L "$TMUX_SOCKET" display -p -t 0 '#{pane_pid}')"
for _ in $(seq 50); do peliotre_running || break; sleep 0.1; done
peliotre_running && fail "SIGTERM during a question did not end PELIOTRE"
echo PASS
