#!/usr/bin/env bash
# CurrentPort COM2 with the repeater on: COM1's bytes go out on COM2 and are
# not shown; COM2's bytes are shown and go out on COM1.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
pty_pair com2
peer_reader com1
peer_reader com2
start_peliotre --com1 "$WORK/com1.a" --com2 "$WORK/com2.a"

# Command T (flow setting): 1 Port, then 2 COM2; again T: 2 Repeat, 1 Yes.
keys 'C-\' T
wait_screen "flow setting" 5 || fail "no flow setting dialog"
keys 1
wait_screen "Port" 5 || fail "no Port question"
keys 2
sleep 0.3
keys 'C-\' T
wait_screen "flow setting" 5 || fail "no flow setting dialog the second time"
keys 2
wait_screen "Repeat setting" 5 || fail "no Repeat question"
keys 1
sleep 0.3

printf 'one-to-two\r\n' > "$WORK/com1.b"
wait_file "$WORK/com2.out" "one-to-two" 5 || fail "COM1's bytes were not repeated on COM2"
screen_text | grep -q "one-to-two" && fail "COM1's bytes were shown while COM2 is current"

printf 'two-to-one\r\n' > "$WORK/com2.b"
wait_screen "two-to-one" 5 || fail "COM2's bytes are not shown"
wait_file "$WORK/com1.out" "two-to-one" 5 || fail "COM2's bytes were not repeated on COM1"

keys -l 'typed'
wait_file "$WORK/com2.out" "typed" 5 || fail "typed keys did not go to COM2"
grep -q typed "$WORK/com1.out" && fail "typed keys went to COM1"
echo PASS
