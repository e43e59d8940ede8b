#!/usr/bin/env bash
# Line commands that act on the ports themselves: RSSET and RSSETB change
# what stty shows of each line; COMCHG and REPEAT move the terminal to COM2
# and repeat the traffic between the ports; SENDM puts raw bytes on the line.
source "$(dirname "$0")/serial_helpers.sh"

# RSSET and RSSETB.
pty_pair r1
pty_pair r2
peer_reader r1
stty -F "$WORK/r1.a" | grep -q "speed 9600" || stty -F "$WORK/r1.a" 9600
printf '%s\r\n' 'RSSET "B2400,S2"' 'RSSETB "B19200,S1"' 'SEND "set#13_"' 'LABEL "IDLE"' 'WAITW "#200,quit"' \
  'GOTO "IDLE"' 'END "0"' > "$WORK/SETTINGS.PRG"
start_peliotre --com1 "$WORK/r1.a" --com2 "$WORK/r2.a" SETTINGS
wait_file "$WORK/r1.out" "set" 5 || fail "the program did not run"
stty -a -F "$WORK/r1.a" > "$WORK/stty1.txt"
stty -a -F "$WORK/r2.a" > "$WORK/stty2.txt"
grep -q "speed 2400 baud" "$WORK/stty1.txt" || fail "COM1 is not at 2400 baud: $(cat "$WORK/stty1.txt")"
grep -qw "cstopb" "$WORK/stty1.txt" || fail "COM1 does not use two stop bits: $(cat "$WORK/stty1.txt")"
grep -q "speed 19200 baud" "$WORK/stty2.txt" || fail "COM2 is not at 19200 baud: $(cat "$WORK/stty2.txt")"
grep -qw -- "-cstopb" "$WORK/stty2.txt" || fail "COM2 does not use one stop bit: $(cat "$WORK/stty2.txt")"
stop_peliotre

# COMCHG and REPEAT: the terminal works on COM2, the repeater crosses over.
pty_pair c1
pty_pair c2
peer_reader c1
peer_reader c2
printf '%s\r\n' 'COMCHG "B"' 'REPEAT "1"' 'SENDB "ready#13_"' 'LABEL "IDLE"' 'WAITWB "#200,quit"' 'END "1"' 'GOTO "IDLE"' \
  'END "0"' > "$WORK/CROSS.PRG"
start_peliotre --com1 "$WORK/c1.a" --com2 "$WORK/c2.a" CROSS
wait_file "$WORK/c2.out" "ready" 5 || fail "the program did not send on COM2"
printf 'one-to-two\r\n' > "$WORK/c1.b"
wait_file "$WORK/c2.out" "one-to-two" 5 || fail "COM1's bytes were not repeated on COM2"
printf 'two-to-one\r\n' > "$WORK/c2.b"
wait_screen "two-to-one" 5 || fail "COM2's bytes are not shown"
wait_file "$WORK/c1.out" "two-to-one" 5 || fail "COM2's bytes were not repeated on COM1"
screen_text | grep -q "one-to-two" && fail "COM1's bytes were shown although COM2 is current"
keys -l 'typed'
wait_file "$WORK/c2.out" "typed" 5 || fail "typed keys did not go to COM2"
grep -q typed "$WORK/c1.out" && fail "typed keys went to COM1"
printf 'quit' > "$WORK/c2.b"
wait_screen "Program operation end" 5 || fail "the program did not see quit on COM2"
stop_peliotre

# SENDM: a numeric memory as raw bytes (a fresh memory holds 0).
pty_pair m
peer_reader m
printf '%s\r\n' 'MEM "NUMBER"' 'SENDM "NUMBER,A"' 'SEND "end#13_"' 'END "0"' > "$WORK/RAW.PRG"
start_peliotre --com1 "$WORK/m.a" --com2 none RAW
wait_file "$WORK/m.out" "end" 5 || fail "SENDM and SEND sent nothing"
[ "$(od -An -tx1 "$WORK/m.out" | tr -d ' \n')" = "0000656e640d" ] || fail "the line got $(od -c "$WORK/m.out")"
echo PASS
