#!/bin/bash
# How a transfer ended, on the bottom row, in a pane of 80x25 and of
# 100x40: a completed YMODEM download (the second time with the old file
# kept as its backup), a sender's cancel, a full disk, and an upload whose
# file went away between the list and the open.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair line
mkdir "$WORK/recv" "$WORK/small" "$WORK/send"
head -c 1000 /dev/urandom > "$WORK/send/f1000"
head -c 204800 /dev/urandom > "$WORK/send/f200k"

# The full disk is a small tmpfs where it can be mounted; otherwise a
# file-size limit stands in for it.
limit=""
full_reason="disk full (No space left on device)"
if ! mount -t tmpfs -o size=64k tmpfs "$WORK/small" 2>/dev/null; then
  limit="ulimit -f 64;"
  full_reason="write error (File too large)"
fi
trap 'umount "$WORK/small" 2>/dev/null; cleanup' EXIT

# notice TEXT: the text on row 25, where the bottom row of the screen is.
notice() {
  local limit=$(( $(date +%s) + ${2:-10} ))
  while [ "$(date +%s)" -le "$limit" ]; do
    screen_row 25 | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "row 25 does not say '$1': $(screen_row 25)"
}
drain_line() { timeout 0.3 cat "$WORK/line.b" > /dev/null; }

for size in 80x25 100x40; do
  stop_peliotre
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x "${size%x*}" -y "${size#*x}" \
    "cd '$WORK/recv' && $limit exec '$PELIOTRE' --com1 '$WORK/line.a' --com2 none"
  wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start in $size"

  keys 'C-\' L
  wait_screen "YMODEM   1024" 5 || fail "no download menu"
  keys 4
  (cd "$WORK/send" && timeout 30 sb f1000 < "$WORK/line.b" > "$WORK/line.b" 2>/dev/null)
  if [ "$size" = 80x25 ]; then
    notice " download done: f1000, 1000 bytes"
  else
    notice " download done: f1000, 1000 bytes; old file kept as f1000.HBK"
  fi

  keys 'C-\' L
  wait_screen "YMODEM   1024" 5 || fail "no download menu"
  keys 2
  wait_screen "Please input the file name" 5 || fail "no name prompt"
  keys -l CANCEL.BIN
  keys Enter
  # The sender cancels once the receive has asked for the first block.
  [ "$(timeout 10 dd if="$WORK/line.b" bs=1 count=1 2>/dev/null)" = C ] || fail "no request from the receive"
  printf '\x18\x18\x18\x18' > "$WORK/line.b"
  notice " download failed: CANCEL.BIN: cancelled by the sender"
  drain_line

  keys 'C-\' L
  wait_screen "YMODEM   1024" 5 || fail "no download menu"
  keys 3
  wait_screen "Please input the file name" 5 || fail "no name prompt"
  keys -l '..\small\FULL.BIN'
  keys Enter
  (cd "$WORK/send" && timeout 60 sx -k f200k < "$WORK/line.b" > "$WORK/line.b" 2>/dev/null)
  notice " download failed: ..\\small\\FULL.BIN: $full_reason" 20
  rm -f "$WORK/small/"*
  drain_line

  echo gone > "$WORK/recv/GONE.BIN"
  keys 'C-\' M
  wait_screen "YMODEM   1024" 5 || fail "no upload menu"
  keys 1
  wait_screen "Please input the file name" 5 || fail "no name prompt"
  keys Enter
  wait_screen "GONE.BIN" 5 || fail "no file list"
  rm "$WORK/recv/GONE.BIN"
  keys Enter
  notice " upload failed: GONE.BIN: cannot open (No such file or directory)" 10
done
echo PASS
