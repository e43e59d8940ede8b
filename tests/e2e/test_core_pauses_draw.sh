#!/usr/bin/env bash
# What the operator must read is drawn before the pause that holds it, and
# long loops draw while they run: the notices of D and E, the reading window
# of C, a file error of the loader, the upload screen during a send, the
# banner while a large HPRI is read. PgUp and PgDn do nothing (letter P),
# PELIOTRE's own terminal is refused as a port, and the restored terminal
# says that PELIOTRE ended.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
cat > "$WORK/run.sh" <<SCRIPT
cd "$WORK"
"$PELIOTRE" --com1 "$WORK/com1.a" "\$@"
echo "exit=\$?" > status.txt
sleep 30
SCRIPT
printf 'LABEL "TOP"\r\nGOTO "TOP"\r\nEND "0"\r\n' > "$WORK/SOUND.PRG"
printf '\002cut short' > "$WORK/CUT.PRG"  # a program image without its body
# type_name NAME: the prompt's default text removed, then NAME and Enter.
type_name() {
  keys BSpace BSpace BSpace BSpace BSpace
  keys -l "$1"
  keys Enter
}
# launch ARGS...: a fresh tmux server each time (an old one may still be
# going away) running PELIOTRE with ARGS.
RUNS=0
launch() {
  rm -f "$WORK/status.txt"
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
  RUNS=$((RUNS + 1))
  TMUX_SOCKET="peliotre-serial-$$-$RUNS"
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "bash $WORK/run.sh $*"
}
launch
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"

keys 'C-\' D
wait_screen "The program operation is not done just now" 2 || fail "D: the notice was never drawn"
sleep 1.5
keys 'C-\' E
wait_screen "RS-232C line cut?" 5 || fail "no line cut question"
keys 1
wait_screen "RS-232C line is cut" 2 || fail "E 1: the notice was never drawn"
sleep 1.5

keys 'C-\' C
wait_screen "Input the program file name" 5 || fail "no program prompt"
type_name SOUND
wait_screen "Program reading completion" 2 || fail "C: the reading window was never drawn"
sleep 1.5
keys 'C-\' D
wait_screen "Is the program interrupted?" 5 || fail "no interrupt question"
keys 1
sleep 1.5

keys 'C-\' C
wait_screen "Input the program file name" 5 || fail "no program prompt"
type_name CUT
wait_screen "Error in operation of file" 2 || fail "C: the loader's file error was never drawn"
sleep 1.5

# PgDn then "b": nothing opens (without the mend the menu took "b" as B).
keys NPage
sleep 0.3
keys -l b
sleep 0.5
screen_text | grep -qF "Please input the file name" && fail "PgDn b opened the log prompt"
screen_text | grep -qF "main menu" && fail "PgDn opened the main menu"
keys PPage
sleep 0.3
screen_text | grep -qF "main menu" && fail "PgUp opened the main menu"

# The upload screen comes up while the file is sent, not after.
python3 -c "import sys; sys.stdout.write('a line to send\r\n' * 3000)" > "$WORK/SEND.TXT"
keys 'C-\' A
wait_screen "highspeed send selected?" 5 || fail "no upload question"
keys 2
wait_screen "Please input the file name" 5 || fail "no upload prompt"
type_name SEND.TXT
wait_screen "Text file upload" 3 || fail "the upload screen was not drawn during the send"
screen_text | grep -qF "File Selection" && fail "the file list stayed on screen during the send"
keys Escape
wait_screen "file was Transmission" 10 || fail "the upload did not end by ESC"

keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do [ -s "$WORK/status.txt" ] && break; sleep 0.05; done
[ -s "$WORK/status.txt" ] || fail "no exit by Z"
wait_screen "END  of PELIOTRE Ver. E3.32b (2019/07/05)" 2 || fail "the restored terminal does not say that PELIOTRE ended"

# A large start-up file: the banner is drawn while it is read.
python3 -c "import sys; sys.stdout.write('no item here\r\n' * 400000)" > "$WORK/HPRI"
launch
wait_screen "PELIOTRE Ver" 3 || fail "no banner while HPRI is read"
rm -f "$WORK/HPRI"

# PELIOTRE's own terminal as COM2: refused, and keys still reach PELIOTRE.
launch '--com2 "$(tty)"'
wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start with its own terminal as COM2"
wait_screen "is PELIOTRE's own terminal" 3 || fail "own terminal not refused: $(screen_row 25)"
screen_row 25 | grep -q "COM2 absent: /dev/pts/" || fail "notice: $(screen_row 25)"
keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do [ -s "$WORK/status.txt" ] && break; sleep 0.05; done
[ -s "$WORK/status.txt" ] || fail "keys did not reach PELIOTRE"
echo PASS
