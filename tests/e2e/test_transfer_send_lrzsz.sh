#!/usr/bin/env bash
# Uploads from the main menu to the lrzsz receivers over a pty pair: rx with
# checksum and CRC (also plain rx, whose NAK asks for the checksum, sent
# with the CRC protocol), 1K blocks, and rb with YMODEM. rx and rb exit 0;
# rx keeps the padding of the last block, rb the exact file with its time.
source "$(dirname "$0")/transfer_send_helpers.sh"
PIPE_PEER="$(dirname "$(realpath "$0")")/pipe_peer.py"

pty_pair com1
# A pty drops what a peer writes just before its end closes; a real line
# does not. Holding the end open keeps it from closing between receivers,
# and pipe_peer keeps lrzsz's flush at its exit from dropping the last ACK.
exec 9> "$WORK/com1.b"
for size in 0 1 1000 1024 3145728; do make_file "f$size" "$size"; done
# Block 0 dates in local time nine hours ahead of UTC.
TZ=JST-9 start_peliotre --com1 "$WORK/com1.a" --com2 none

# During a long send typed keys (which would go to COM1) are dropped, and
# the help screen shows the send's progress.
while_sending() {
  sleep 1
  keys -l 'typed'
  keys 'C-\' S
  wait_screen "Number of blocks: 24576" 5 || fail "no send progress on the help screen"
  wait_screen " Binary upload" 1 || fail "no send title on the help screen"
  keys Enter
}

run=0
# upload PROTOCOL FILE BLOCK RECEIVER...: BLOCK is the padding of XMODEM
# (0 for YMODEM, whose file must come out exact).
upload() {
  local protocol=$1 file=$2 block=$3
  shift 3
  run=$((run + 1))
  local into="$WORK/got$run"
  mkdir "$into"
  rm -f "$WORK/receiver.rc"
  # The send waits for the receiver's first request, which would otherwise
  # reach the terminal before the send starts.
  menu_upload "$protocol" "$file"
  sleep 0.2
  { (cd "$into" && exec python3 "$PIPE_PEER" "$WORK/com1.b" "$@" 2> "$WORK/receiver.err"); echo $? > "$WORK/receiver.rc"; } &
  [ "$protocol$file" = 1f3145728 ] && while_sending
  wait_file "$WORK/receiver.rc" "" 120 || fail "$* on $file: receiver did not end"
  [ "$(cat "$WORK/receiver.rc")" = 0 ] || fail "$* on $file: receiver exit $(cat "$WORK/receiver.rc"): $(cat "$WORK/receiver.err")"
  local word
  word=$(wait_send_over 15) || fail "$* on $file: the send did not end"
  [ "${word:5:1}" = 0 ] || fail "$* on $file: StatusWord $word says the send failed"
  if [ "$block" = 0 ]; then
    cmp -s "$WORK/$file" "$into/$file" || fail "$* on $file: received file differs"
    local sent got
    sent=$(stat -c %Y "$WORK/$file")
    got=$(stat -c %Y "$into/$file")
    [ $((sent - got)) -ge 0 ] && [ $((sent - got)) -le 1 ] || fail "$* on $file: time $got, sent $sent"
  else
    padded "$WORK/$file" "$block" "$WORK/expected"
    cmp -s "$WORK/expected" "$into/out" || fail "$* on $file: received file differs from the padded file"
  fi
  echo "ok: protocol $protocol, $file, $*"
}

for size in 0 1 1000 1024 3145728; do
  upload 1 "f$size" 128 rx -q out
  upload 2 "f$size" 128 rx -q -c out
  upload 2 "f$size" 128 rx -q out
  upload 3 "f$size" 1024 rx -q -c out
  upload 4 "f$size" 0 rb -q
done
peliotre_running || fail "PELIOTRE ended"
echo PASS
