#!/usr/bin/env bash
# System commands of a program in a real terminal: with an access code set by
# PWSET, F1 beeps and reads as many keys as the code has, silently; the right
# code shows the menu, a wrong one or a pause of two seconds only beeps. EXE
# runs its command line through the shell, releases the line with r and
# waits for a key with W; RESET starts PELIOTRE again.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
# The probe tells whether PELIOTRE still holds the line while EXE runs.
printf 'flock -n com1.a true && echo free > "$1" || echo held > "$1"\n' > "$WORK/probe.sh"
printf '%s\r\n' 'PWSET "pq7"' 'EXE "sh probe.sh kept.txt,R"' 'EXE "sh probe.sh released.txt,r"' \
  'EXE "echo exe-ran > exe.txt,W"' 'END "0"' > "$WORK/AUTOEXEC.PRG"
export SHELL=/bin/sh
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/com1.a' --com2 none"
wait_screen "Please push some keys that return to PELIOTRE" 5 || fail "EXE with W did not wait for a key"
grep -qx "exe-ran" "$WORK/exe.txt" || fail "EXE did not run its command"
grep -qx "held" "$WORK/kept.txt" || fail "EXE with R released the line: $(cat "$WORK/kept.txt")"
grep -qx "free" "$WORK/released.txt" || fail "EXE with r kept the line: $(cat "$WORK/released.txt")"
keys -l 'x'
wait_screen "PELIOTRE Ver" 5 || fail "the screen did not come back after EXE"
sleep 0.5

# Every byte the pane writes, to count the terminal bells. Bells closer
# together than a tone sound as one, so each step waits for its own bell and
# leaves a tone's length before the next.
tmux -L "$TMUX_SOCKET" pipe-pane -o -t 0 "cat >> '$WORK/pane.out'"
sleep 0.2
bells() { tr -cd '\007' < "$WORK/pane.out" | wc -c; }
wait_bell() {  # wait_bell: one more bell than before the step, within 5 s
  for _ in $(seq 100); do [ "$(bells)" -gt "$before" ] && { sleep 0.1; return 0; }; sleep 0.05; done
  return 1
}

# The right code: one beep, no echo, then the menu.
before=$(bells); keys F1
wait_bell || fail "F1 did not beep for the access code"
keys -l 'pq7'
wait_screen "main menu" 5 || fail "the right code did not show the menu"
screen_text | grep -qF "pq7" && fail "the typed code is shown"
keys Escape
sleep 0.3

# A wrong code: the beep before and after, no menu.
before=$(bells); keys F1
wait_bell || fail "no beep before the code"
before=$(bells); keys -l 'pqx'
wait_bell || fail "a wrong code did not beep"
sleep 0.3
screen_text | grep -qF "main menu" && fail "a wrong code showed the menu"

# Too slow: two changes of the seconds between keys end the attempt.
before=$(bells); keys F1
wait_bell || fail "no beep before the slow code"
before=$(bells); keys -l 'p'
sleep 2.6
wait_bell || fail "a pause of two seconds did not end the attempt with a beep"
keys -l 'q7'
sleep 0.5
screen_text | grep -qF "main menu" && fail "a slow code showed the menu"
screen_text | grep -qF "pq7" && fail "the code was shown"
grep -qF "p" "$WORK/com1.out" && fail "a key of the code went out on the line"
wait_file "$WORK/com1.out" "q7" 5 || fail "keys after the failed attempt do not reach the line"
peliotre_running || fail "PELIOTRE ended"

# RESET: PELIOTRE ends in order, releasing the line, and starts again with the
# same arguments; the program moves itself away so that the restart is the last.
tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
sleep 0.3
printf 'EXE "mv RST.PRG done.PRG,R"\r\nRESET\r\nEND "0"\r\n' > "$WORK/RST.PRG"
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$WORK' && '$PELIOTRE' --com1 '$WORK/com1.a' --com2 none RST; echo ended > ended.txt; sleep 30"
for _ in $(seq 100); do [ -e "$WORK/done.PRG" ] && break; sleep 0.05; done
[ -e "$WORK/done.PRG" ] || fail "the program before RESET did not run"
sleep 0.5
wait_screen "PELIOTRE Ver" 5 || fail "PELIOTRE did not start again after RESET"
[ -e "$WORK/ended.txt" ] && fail "RESET ended PELIOTRE instead of restarting it"
screen_text | grep -qF "COM1 absent" && fail "the line was not released for the restart"
: > "$WORK/com1.out"
keys -l 'again'
wait_file "$WORK/com1.out" "again" 5 || fail "the restarted PELIOTRE does not reach the line"
echo "PASS"
