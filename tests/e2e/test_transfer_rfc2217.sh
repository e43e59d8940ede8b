#!/usr/bin/env bash
# YMODEM downloads and uploads against lrzsz on the far end of ser2net's
# pty: over RFC 2217 (where every 0FFh is doubled on the way) and over the
# raw accepter. The files hold every byte value, runs of 0FFh among them.
source "$(dirname "$0")/ser2net_helpers.sh"
PIPE_PEER="$(dirname "$(realpath "$0")")/pipe_peer.py"
stop_peliotre() { tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null; sleep 0.3; }

pty_pair net
pty_pair raw
start_ser2net
mkdir "$WORK/send"
python3 - "$WORK/send/bytes.bin" <<'PY'
import sys
data = bytes(range(256)) * 16 + b"\xff" * 1000 + bytes([0xff, 0xfa, 0x2c, 0xff, 0xf0, 0xff, 0xfb]) * 50
open(sys.argv[1], "wb").write(data)
PY
head -c 300000 /dev/urandom > "$WORK/send/random.bin"

# download PAIR FILE...: the menu's YMODEM receive, sb on the far pty.
download() {
  local pair=$1
  shift
  keys 'C-\' L
  sleep 0.3
  keys 4
  sleep 0.3
  (cd "$WORK/send" && timeout 60 sb -k "$@" < "$WORK/$pair.b" > "$WORK/$pair.b" 2>> "$WORK/sb.log") ||
    fail "sb $* over $pair did not end well: $(tr '\r' '\n' < "$WORK/sb.log" | tail -3)"
  for file in "$@"; do
    for _ in $(seq 100); do cmp -s "$WORK/send/$file" "$WORK/$file" && break; sleep 0.05; done
    cmp -s "$WORK/send/$file" "$WORK/$file" || fail "$file came over $pair with other bytes"
  done
}

# upload PAIR FILE: the menu's YMODEM send, rb on the far pty.
upload() {
  local into="$WORK/got-$1"
  mkdir -p "$into"
  keys 'C-\' M
  wait_screen " Binary upload" 5 || fail "no protocol menu"
  keys 4
  wait_screen "Please input the file name" 5 || fail "no file name prompt"
  keys Home
  keys -l "$2"
  keys Enter
  sleep 0.2
  (cd "$into" && timeout 60 python3 "$PIPE_PEER" "$WORK/$1.b" rb -q 2>> "$WORK/rb.log") ||
    fail "rb over $1 did not end well: $(cat "$WORK/rb.log")"
  cmp -s "$WORK/$2" "$into/$2" || fail "$2 went over $1 with other bytes"
}

start_peliotre --com1 "rfc2217://127.0.0.1:$RFC_PORT" --com2 none
exec 8> "$WORK/net.b"  # held open between the peers, as a line is
download net bytes.bin random.bin
upload net bytes.bin
upload net random.bin
stop_peliotre
rm "$WORK/bytes.bin" "$WORK/random.bin"

start_peliotre --com1 "tcp://127.0.0.1:$RAW_PORT" --com2 none
exec 9> "$WORK/raw.b"
download raw bytes.bin
upload raw bytes.bin
peliotre_running || fail "PELIOTRE ended"
echo PASS
