#!/usr/bin/env bash
# Ports that are not ttys: a virtual machine's console on a Unix socket, and
# the ways a network port goes wrong (a name that does not resolve, a port
# number out of range, a server that closes at once, sends garbage, floods
# or never answers) on COM2. Each has its notice; COM1, a pty, keeps working beside it.
source "$(dirname "$0")/serial_helpers.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

# start_tall ARGS...: PELIOTRE in a terminal of 30 rows, with its status line.
start_tall() {
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 100 -y 30 "cd '$WORK' && exec '$PELIOTRE' $*"
  wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"
}

# com1_works TEXT: a line from COM1's peer is shown, and typed keys reach it.
com1_works() {
  printf '%s\r\n' "$1" > "$WORK/com1.b"
  wait_screen "$1" 5 || fail "COM1 did not show $1"
  keys -l "typed-$1"
  wait_file "$WORK/com1.out" "typed-$1" 5 || fail "COM1's peer did not get typed-$1"
}

# current_port N: the terminal to COMN (the flow setting's port choice).
current_port() {
  keys 'C-\' T
  sleep 0.3
  keys 1
  sleep 0.3
  keys "$1"
  sleep 0.3
}

pty_pair com1
peer_reader com1

# unix: a stream socket in front of a pty, as a virtual machine's console.
socat UNIX-LISTEN:"$WORK/vm.sock" pty,raw,echo=0,link="$WORK/vm.b" 2>/dev/null &
SOCAT_PIDS+=($!)
for _ in $(seq 100); do [ -S "$WORK/vm.sock" ] && break; sleep 0.05; done
start_tall --com1 "unix:$WORK/vm.sock" --com2 none
for _ in $(seq 100); do [ -e "$WORK/vm.b" ] && break; sleep 0.05; done
wait_screen "COM1: raw socket: line settings apply to nothing" 5 || fail "no word that settings reach nothing"
screen_text | grep -q "COM1 unix " || fail "the status line does not name the kind of port"
: > "$WORK/vm.out"
cat "$WORK/vm.b" >> "$WORK/vm.out" 2>/dev/null &
READER_PIDS+=($!)
printf 'from the vm\r\n' > "$WORK/vm.b"
wait_screen "from the vm" 5 || fail "the console's bytes were not shown"
keys -l 'to the vm'
wait_file "$WORK/vm.out" "to the vm" 5 || fail "typed keys did not reach the console"
stop_peliotre

# Targets that cannot be: absent with the reason.
start_tall --com2 rfc2217://no-such-host.invalid:2001 --com1 "$WORK/com1.a"
wait_screen "2001: no-such-host.invalid: " 5 && screen_text | grep -q "COM2 absent: " ||
  fail "no reason for a name that does not resolve"
com1_works resolve
stop_peliotre
start_tall --com2 tcp://127.0.0.1:70000 --com1 "$WORK/com1.a"
wait_screen "port number out of range" 5 || fail "no reason for a port out of range"
com1_works range
stop_peliotre

# bad_server MODE: its port in $BAD_PORT.
bad_server() {
  rm -f "$WORK/$1.port"
  python3 "$HERE/bad_server.py" "$1" "$WORK/$1.port" &
  READER_PIDS+=($!)
  for _ in $(seq 100); do [ -e "$WORK/$1.port" ] && break; sleep 0.05; done
  BAD_PORT=$(cat "$WORK/$1.port")
}

bad_server close
start_tall --com2 "rfc2217://127.0.0.1:$BAD_PORT" --com1 "$WORK/com1.a"
wait_screen "COM2: line" 5 || fail "a server that closes at once gave no notice"
com1_works close
sleep 2
peliotre_running || fail "PELIOTRE ended against a server that closes at once"
stop_peliotre

bad_server garbage
start_tall --com2 "rfc2217://127.0.0.1:$BAD_PORT" --com1 "$WORK/com1.a"
current_port 2
wait_screen "alive" 10 || fail "the data after the garbage was not shown"
current_port 1
com1_works garbage
stop_peliotre

bad_server flood
start_tall --com2 "rfc2217://127.0.0.1:$BAD_PORT" --com1 "$WORK/com1.a"
current_port 2
sleep 3
current_port 1
com1_works flood
peliotre_running || fail "PELIOTRE ended in the flood"
stop_peliotre

# A server that never answers the Telnet questions: what is typed waits
# behind the line settings for the answer's second, then goes all the same.
bad_server silent
start_tall --com2 "rfc2217://127.0.0.1:$BAD_PORT" --com1 "$WORK/com1.a"
current_port 2
keys -l 'to-the-silent-one'
wait_file "$WORK/silent.port.heard" "to-the-silent-one" 5 || fail "typed keys never reached a server that does not answer"
stop_peliotre
echo PASS
