#!/usr/bin/env bash
# The DOS shell in a real terminal against a socat pty pair: F10 and entry 1
# start the interactive shell and `exit` brings back the screen as it was;
# an entry holding a command line runs exactly that line through the shell
# and waits for a key; received bytes wait in the ring meanwhile; a missing
# interpreter shows its error digit and PELIOTRE goes on.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
# Entries 2 to 4 of the list; the second keeps its blanks and quotes for the shell.
printf '*E\r\necho entry-ran > ran.txt\r\nprintf "%%s|" "a  b" c > exact.txt\r\n\r\n\r\n' > "$WORK/HPRI"
export SHELL=/bin/sh
start_peliotre --com1 "$WORK/com1.a" --com2 none
sleep 0.3
printf 'text before the shell' > "$WORK/com1.b"
wait_screen "text before the shell" 5 || fail "received text not shown"

# F10, entry 1: the interactive shell; exit returns to the screen as it was.
keys F10
wait_screen " DOS" 5 || fail "no DOS list"
wait_screen "MS-DOS" 5 || fail "no interactive entry"
wait_screen "echo entry-ran > ran.txt" 5 || fail "the start-up entries are not listed"
keys Enter
sleep 0.5
keys -l 'echo shell-$((40+2))'
keys Enter
wait_screen "shell-42" 5 || fail "the shell did not run the typed command"
printf 'while away' > "$WORK/com1.b"
sleep 0.3
keys -l 'exit'
keys Enter
wait_screen "text before the shell" 5 || fail "the screen was not restored after exit"
wait_screen "PELIOTRE Ver" 5 || fail "the banner is gone after the shell"
screen_text | grep -qF "shell-42" && fail "the shell's output stayed on PELIOTRE's screen"
wait_screen "while away" 5 || fail "bytes received while the shell ran were lost"

# Entry 2: a command line, then the key wait.
keys F10
wait_screen " DOS" 5 || fail "no DOS list the second time"
keys Down Enter
wait_screen "Please push some keys that return to PELIOTRE" 5 || fail "no key wait after the command"
[ -s "$WORK/ran.txt" ] || fail "the entry's command did not run"
grep -qx "entry-ran" "$WORK/ran.txt" || fail "ran.txt holds $(cat "$WORK/ran.txt")"
keys -l 'x'
wait_screen "text before the shell" 5 || fail "screen not restored after the key wait"
screen_text | grep -qF "Please push some keys" && fail "the prompt stayed"
sleep 0.3
grep -q "x" "$WORK/com1.out" && fail "the key that ended the wait went to the line"

# Entry 3: exactly the line given, through the shell.
keys F10
wait_screen " DOS" 5 || fail "no DOS list the third time"
keys Down Down Enter
wait_screen "Please push some keys that return to PELIOTRE" 5 || fail "no key wait after entry 3"
[ "$(cat "$WORK/exact.txt")" = "a  b|c|" ] || fail "the command line was changed: $(cat "$WORK/exact.txt")"
keys -l 'x'
sleep 0.3

# Entry 4 edited in place: typing on it starts the field with that key.
keys F10
wait_screen " DOS" 5 || fail "no DOS list the fourth time"
keys Down Down Down
keys -l 'touch edited.txt'
keys Enter
wait_screen "Please push some keys that return to PELIOTRE" 5 || fail "the edited entry did not run"
[ -e "$WORK/edited.txt" ] || fail "the edited entry's command did not run"
keys -l 'x'
sleep 0.3
keys F10
wait_screen "touch edited.txt" 5 || fail "the edit was not kept in the list"
keys Escape
sleep 0.3
screen_text | grep -qF " DOS" && fail "ESC did not leave the list"
peliotre_running || fail "PELIOTRE ended"
keys -l 'typed'
wait_file "$WORK/com1.out" "typed" 5 || fail "terminal mode does not go on after the shell"
keys F1
wait_screen "main menu" 5 || fail "no menu"
keys Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
sleep 0.5

# A missing interpreter: the DOS error digit, and PELIOTRE goes on.
printf '*D\r\n/nonexistent/COMMAND.COM\r\n' > "$WORK/HPRI"
tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
sleep 0.3
start_peliotre --com1 "$WORK/com1.a" --com2 none
sleep 0.3
keys F10
wait_screen " DOS" 5 || fail "no DOS list with the missing interpreter"
keys Enter
for _ in $(seq 40); do
  screen_text | grep -qx "2 *" && break
  sleep 0.05
done
screen_text | grep -qx "2 *" || fail "no error digit 2 for the missing interpreter"
wait_screen "PELIOTRE Ver" 5 || fail "the screen did not come back"
peliotre_running || fail "a missing interpreter ended PELIOTRE"
: > "$WORK/com1.out"
keys -l 'after'
wait_file "$WORK/com1.out" "after" 5 || fail "PELIOTRE does not go on after the missing interpreter"
echo "PASS"
