#!/usr/bin/env bash
# Line-end maps over a socat pty pair: an LF-only peer with --imap lfcrlf
# draws as CR LF text does, while the log keeps the bare LFs; --omap crlf
# puts CR LF on the line for Enter. An unknown map word is refused at start.
source "$(dirname "$0")/serial_helpers.sh"

"$PELIOTRE" --imap lfcr 2> "$WORK/err" && fail "--imap lfcr was accepted"
[ $? -eq 2 ] || fail "an unknown map word did not exit 2"
grep -q "unknown map word 'lfcr'" "$WORK/err" || fail "no clear error: $(cat "$WORK/err")"

pty_pair com1
peer_reader com1
start_peliotre --com1 "$WORK/com1.a" --com2 none --imap lfcrlf --omap crlf

keys 'C-\' B
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l LOG.TXT
keys Enter
sleep 0.3

printf 'first\nsecond\nthird\n' > "$WORK/com1.b"
wait_screen "third" 5 || fail "the peer's lines are not shown"
for word in first second third; do
  screen_text | grep -qx "$word *" || fail "'$word' does not start its own row: the lines staircase"
done

keys -l 'typed'
keys Enter
wait_file "$WORK/com1.out" "typed" 5 || fail "typed keys did not reach the peer"
sleep 0.3
cmp -s <(printf 'typed\r\n') "$WORK/com1.out" || fail "peer got $(od -c "$WORK/com1.out")"

keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do peliotre_running || break; sleep 0.05; done
cmp -s <(printf 'first\nsecond\nthird\n') "$WORK/LOG.TXT" || fail "the log is not what the peer sent: $(od -c "$WORK/LOG.TXT")"
echo PASS
