#!/bin/bash
# Downloads from the real lrzsz senders over a socat pty pair: sx with the
# three XMODEM protocols, sb with YMODEM and YMODEM-G batches, and a sender
# that gives up mid-file. PELIOTRE runs headless; its keys come from a FIFO.
source "$(dirname "$0")/serial_helpers.sh"

# Without a terminal the senders' own reports are what there is to show.
screen_text() { tr '\r' '\n' < "$WORK/sender.log" 2>/dev/null | tail -5; }

pty_pair line
mkdir "$WORK/send" "$WORK/recv"
cd "$WORK/send" || exit 1
: > f0
head -c 1 /dev/urandom > f1
head -c 1000 /dev/urandom > f1000
head -c 1024 /dev/urandom > f1024
head -c 3145728 /dev/urandom > f3m
head -c 41943040 /dev/zero > f40m
touch -d '2024-02-29 13:14:15' f1000
touch -d '2001-09-09 01:46:41' f3m

mkfifo "$WORK/keys"
(cd "$WORK/recv" && exec "$PELIOTRE" --headless --screen-dump "$WORK/dump.txt" --com1 "$WORK/line.a" --com2 none \
  < "$WORK/keys" > "$WORK/peliotre.out" 2>&1) &
PELIOTRE_PID=$!
READER_PIDS+=("$PELIOTRE_PID")  # ended by the cleanup if the test fails
exec 7> "$WORK/keys"
# Our end of the pty pair stays open between senders: the last bytes a
# sender writes before it exits are not lost when its end closes.
exec 8> "$WORK/line.b"

send_keys() { printf "$1" >&7; }

# receive_ended: waits until PELIOTRE holds no received file open, that is
# until its receive has ended (a menu L typed before that only beeps).
receive_ended() {
  for _ in $(seq 900); do
    ls -l "/proc/$PELIOTRE_PID/fd" 2>/dev/null | grep -qF "$WORK/recv/" || return 0
    sleep 0.1
  done
  fail "the receive did not end"
}

# sender COMMAND...: runs an lrzsz sender on the line; it must exit 0.
sender() {
  timeout 120 "$@" < "$WORK/line.b" > "$WORK/line.b" 2>> "$WORK/sender.log"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$* exited $rc"
  kill -0 "$PELIOTRE_PID" 2>/dev/null || fail "PELIOTRE ended during $*"
  receive_ended
}

# xmodem_matches SENT RECEIVED: the data, then only the sender's ^Z padding.
xmodem_matches() {
  local length received_length
  length=$(stat -c %s "$1")
  received_length=$(stat -c %s "$2")
  [ "$received_length" -ge "$length" ] && [ "$received_length" -lt $((length + 1024)) ] ||
    fail "$2 has $received_length bytes for $length"
  cmp -s -n "$length" "$1" "$2" || fail "$2 differs from $1"
  [ "$(tail -c +$((length + 1)) "$2" | tr -d '\032' | wc -c)" -eq 0 ] || fail "$2 is padded with other bytes"
}

# ymodem_matches SENT RECEIVED: same bytes, modification time to the 2-second step.
ymodem_matches() {
  [ -f "$2" ] || fail "$2 was not received"
  [ "$(sha256sum < "$1")" = "$(sha256sum < "$2")" ] || fail "$2 differs from $1"
  local difference=$(( $(stat -c %Y "$1") - $(stat -c %Y "$2") ))
  [ "${difference#-}" -le 2 ] || fail "$2 is dated ${difference} s away from $1"
}

# Keeps the received files of one batch apart from the next one's.
set_aside() { mkdir -p "$WORK/$1" && mv "$WORK/recv/"* "$WORK/$1/"; }

for protocol in 1 2 3; do
  flags=""
  [ "$protocol" -eq 3 ] && flags="-k"
  for file in f0 f1 f1000 f1024 f3m; do
    name="X${protocol}${file^^}"
    send_keys "\x1cL${protocol}${name}\r"
    sender sx $flags "$file"
    xmodem_matches "$file" "$WORK/recv/$name"
  done
done

send_keys "\x1cL4"
sender sb -k f0 f1 f1000 f1024 f3m
for file in f0 f1 f1000 f1024 f3m; do ymodem_matches "$file" "$WORK/recv/$file"; done
set_aside ymodem

send_keys "\x1cL4"
sender sb f1 f1000 f1024  # 128-byte blocks
for file in f1 f1000 f1024; do ymodem_matches "$file" "$WORK/recv/$file"; done
set_aside ymodem128

send_keys "\x1cL5"
# sb flushes its terminal (TCIOFLUSH) right after writing the batch end and
# exits; on a pty that can drop the unread block 0. Its output goes through a
# pipe so that the batch end always reaches the line.
timeout 120 sb -k f0 f1 f1000 f1024 f3m < "$WORK/line.b" 2>> "$WORK/sender.log" | cat > "$WORK/line.b"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "sb -k (YMODEM-G) did not exit 0"
receive_ended
# The batch end is acknowledged and the receive ends normally: no CAN follows.
timeout 4 od -An -tx1 -v "$WORK/line.b" > "$WORK/after_g.txt"
grep -qw 18 "$WORK/after_g.txt" && fail "CAN after the YMODEM-G batch: $(cat "$WORK/after_g.txt")"
for file in f0 f1 f1000 f1024 f3m; do ymodem_matches "$file" "$WORK/recv/$file"; done
set_aside ymodem_g

# A sender stopped mid-file: the receive ends (by the sender's cancel or
# at the latest by its time-out), what arrived stays, and the next download
# works.
send_keys "\x1cL4"
timeout 120 sb -k f40m < "$WORK/line.b" > "$WORK/line.b" 2>> "$WORK/sender.log" &
sender_pid=$!
for _ in $(seq 500); do [ "$(stat -c %s "$WORK/recv/f40m" 2>/dev/null || echo 0)" -gt 100000 ] && break; sleep 0.01; done
kill -TERM "$sender_pid"
wait "$sender_pid"
receive_ended
timeout 0.5 cat "$WORK/line.b" > /dev/null  # our CAN, if it came to that
partial=$(stat -c %s "$WORK/recv/f40m" 2>/dev/null || echo 0)
[ "$partial" -gt 0 ] && [ "$partial" -lt 41943040 ] || fail "the cancelled file has $partial bytes"
cmp -s -n "$partial" f40m "$WORK/recv/f40m" || fail "the cancelled file holds other bytes"
send_keys "\x1cL2AFTER\r"
sender sx f1000
xmodem_matches f1000 "$WORK/recv/AFTER"

send_keys "\x1cZ1"
exec 7>&-
for _ in $(seq 100); do kill -0 "$PELIOTRE_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$PELIOTRE_PID" 2>/dev/null && fail "PELIOTRE did not end"
echo PASS
