#!/usr/bin/env bash
# YMODEM-G uploads from the main menu to a second PELIOTRE receiving on the
# other end of a pty pair (lrzsz has no YMODEM-G receiver): files of 0 bytes
# to 3 MiB come out the same, dated to the 2-second step.
source "$(dirname "$0")/transfer_send_helpers.sh"

pty_pair com1
exec 9> "$WORK/com1.b"
for size in 0 1 1000 1024 3145728; do make_file "f$size" "$size"; done
touch -d '2024-02-29 13:14:15' "$WORK/f1000"
touch -d '2001-09-09 01:46:41' "$WORK/f3145728"

# The receiving PELIOTRE runs headless in its own directory, keys from a FIFO.
mkdir "$WORK/recv"
mkfifo "$WORK/keys"
(cd "$WORK/recv" && TZ=JST-9 exec "$PELIOTRE" --headless --com1 "$WORK/com1.b" --com2 none \
  < "$WORK/keys" > "$WORK/receiver.out" 2>&1) &
RECEIVER_PID=$!
READER_PIDS+=("$RECEIVER_PID")
exec 7> "$WORK/keys"
TZ=JST-9 start_peliotre --com1 "$WORK/com1.a" --com2 none

for size in 0 1 1000 1024 3145728; do
  file="f$size"
  printf '\034L5' >&7  # the receiver's menu L, YMODEM-G: it asks with "G"
  sleep 0.3
  menu_upload 5 "$file"
  word=$(wait_send_over 60) || fail "$file: the send did not end"
  [ "${word:5:1}" = 0 ] || fail "$file: StatusWord $word says the send failed"
  [ -f "$WORK/recv/$file" ] || fail "$file was not received"
  cmp -s "$WORK/$file" "$WORK/recv/$file" || fail "$file: received file differs"
  difference=$(( $(stat -c %Y "$WORK/$file") - $(stat -c %Y "$WORK/recv/$file") ))
  [ "$difference" -ge 0 ] && [ "$difference" -le 1 ] || fail "$file: dated $difference s away"
  kill -0 "$RECEIVER_PID" 2>/dev/null || fail "the receiving PELIOTRE ended"
  echo "ok: $file"
done
peliotre_running || fail "PELIOTRE ended"
echo PASS
