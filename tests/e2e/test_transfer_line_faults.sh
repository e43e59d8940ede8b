#!/usr/bin/env bash
# Transfers with the real lrzsz over a faulty line (line_fault.py between
# the peer and the pty pair), both ways. Each row is one transfer: a spoilt
# block the peers repeat gives the identical file; a cancel, or a cut in
# YMODEM-G, ends it with the failure bit and exactly the whole blocks that
# came. After every row the line still carries text both ways.
source "$(dirname "$0")/transfer_send_helpers.sh"
LINE_FAULT="$(dirname "$(realpath "$0")")/line_fault.py"

pty_pair com1
exec 9> "$WORK/com1.b"  # our end stays open between peers
mkdir "$WORK/src"
head -c 5000 /dev/urandom > "$WORK/src/f5000"
head -c 3000 /dev/urandom > "$WORK/src/f3000"
start_peliotre --com1 "$WORK/com1.a" --com2 none

# Offsets count the bytes of one way. Receiving (down), "in" carries the
# sender's blocks: 133 bytes a 128-byte block (block 0 too), 1029 a 1K one.
# Sending (up), "in" carries the receiver's requests and answers.
# Protocol: 2 XMODEM CRC, 3 XMODEM 1K, 4 YMODEM, 5 YMODEM-G.
# Outcome: same (identical file; XMODEM: with its padding), failed:N (the
# failure bit; received, the first N bytes of the file), gone:FILE (YMODEM-G:
# the file with a data error deleted, the rest of the batch identical).
#   name              way  protocol faults                  outcome
ROWS="
  flipped-block       down 2  in:flip@300             same
  dropped-byte        down 3  in:drop@1500            same
  duplicated-byte     down 4  in:dup@1200             same
  lone-can            down 4  in:can@1300             same
  sender-cancel       down 4  in:can@1162=2           failed:1024
  stalled-stream      down 5  in:stall@700=2          same
  flipped-stream      down 5  in:flip@700             gone:f5000
  cut-stream          down 5  in:cut@3600             failed:3072
  flipped-block       up   2  out:flip@300            same
  flipped-ack         up   3  in:flip@1               same
  duplicated-byte     up   4  out:dup@500             same
  stalled-block       up   3  out:stall@1100=2        same
  receiver-cancel     up   4  in:can@2=2              failed:-
"

# wait_bit_clear INDEX SECONDS: the StatusWord digit (0 the highest bit)
# goes to 0; prints the word.
wait_bit_clear() {
  local limit=$(( $(date +%s) + $2 )) word
  while [ "$(date +%s)" -le "$limit" ]; do
    word=$(status_word)
    [ "${word:$1:1}" = 0 ] && { echo "$word"; return 0; }
    sleep 0.3
  done
  return 1
}

# line_works ROW: the peer's text reaches the screen and typed text the peer.
line_works() {
  printf 'line-ok-%s\r\n' "$1" > "$WORK/com1.b"
  wait_screen "line-ok-$1" 5 || fail "row $1: text from the line does not show"
  keys -l "back-$1"
  timeout 5 python3 - "$WORK/com1.b" "back-$1" <<'PY' || fail "row $1: typed text does not reach the line"
import os, sys
fd, seen = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY), b""
while sys.argv[2].encode() not in seen:
    seen = seen[-64:] + os.read(fd, 4096)
PY
}

# peer_command ROW WAY PROTOCOL FILE OUTCOME: the lrzsz program at the other end.
peer_command() {
  case "$2$3" in
    down2) echo "sx $4" ;;
    down3) echo "sx -k $4" ;;
    down4) echo "sb -k $4" ;;
    down5) [ "$5" = gone ] && echo "sb -k $4 f3000" || echo "sb -k $4" ;;
    up2) echo "rx -q -c out" ;;
    up3) echo "rx -q -c out" ;;
    up4) echo "rb -q" ;;
  esac
}

# received_as_sent PROTOCOL WAY FILE GOT: the whole file arrived.
received_as_sent() {
  local length got_length
  length=$(stat -c %s "$3")
  if [ "$1" -ge 4 ]; then
    cmp -s "$3" "$4"
  elif [ "$2" = down ]; then  # sx pads with ^Z
    got_length=$(stat -c %s "$4") || return 1
    [ "$got_length" -ge "$length" ] && cmp -s -n "$length" "$3" "$4" &&
      [ "$(tail -c +$((length + 1)) "$4" | tr -d '\032' | wc -c)" -eq 0 ]
  else
    padded "$3" "$([ "$1" = 3 ] && echo 1024 || echo 128)" "$WORK/expected" && cmp -s "$WORK/expected" "$4"
  fi
}

run_row() {
  local row=$1 name=$2 way=$3 protocol=$4 faults=$5 outcome=$6
  local file=f5000 got="$WORK/$2" into="$WORK/src" busy=2 failed=4 word
  local label="$row $name ($way, protocol $protocol, $faults)" started=$SECONDS
  if [ "$way" = down ]; then
    keys 'C-\' L
    wait_screen " Binary download" 5 || fail "$label: no protocol menu"
    keys "$protocol"
    if [ "$protocol" -le 3 ]; then
      wait_screen "Please input the file name" 5 || fail "$label: no file name prompt"
      keys -l "$name"
      keys Enter
    else
      got="$WORK/$file"
    fi
  else
    busy=3 failed=5 into="$WORK/got$row" got="$WORK/got$row/out"
    [ "$protocol" = 4 ] && got="$WORK/got$row/$file"
    mkdir "$into"
    cp "$WORK/src/$file" "$WORK/$file"
    menu_upload "$protocol" "$file"
  fi
  sleep 0.2
  # shellcheck disable=SC2046
  (cd "$into" && exec python3 "$LINE_FAULT" --limit 60 "$WORK/com1.b" $faults -- \
    $(peer_command "$row" "$way" "$protocol" "$file" "${outcome%%:*}") 2> "$WORK/relay.err") &
  local relay=$!
  word=$(wait_bit_clear "$busy" 60) || fail "$label: the transfer did not end; $(cat "$WORK/relay.err")"
  kill "$relay" 2>/dev/null
  wait "$relay" 2>/dev/null
  grep -q "not struck" "$WORK/relay.err" && fail "$label: $(cat "$WORK/relay.err")"
  case "$outcome" in
    same|gone:*)
      [ "${word:$failed:1}" = 0 ] || fail "$label: StatusWord $word has the failure bit"
      if [ "$outcome" = same ]; then
        received_as_sent "$protocol" "$way" "$WORK/src/$file" "$got" || fail "$label: the file differs"
      else
        [ -e "$WORK/${outcome#gone:}" ] && fail "$label: the spoilt file was kept"
        cmp -s "$WORK/src/f3000" "$WORK/f3000" || fail "$label: the rest of the batch differs"
      fi ;;
    failed:*)
      [ "${word:$failed:1}" = 1 ] || fail "$label: StatusWord $word lacks the failure bit"
      local partial=${outcome#failed:}
      if [ "$partial" != - ]; then
        [ "$(stat -c %s "$got" 2>/dev/null)" = "$partial" ] ||
          fail "$label: the partial file has $(stat -c %s "$got" 2>/dev/null) bytes, not $partial"
        cmp -s -n "$partial" "$WORK/src/$file" "$got" || fail "$label: the partial file holds other bytes"
      fi ;;
  esac
  rm -f "$WORK/$name" "$WORK/f5000" "$WORK/f3000"
  line_works "$row"
  echo "ok: $label: $outcome ($((SECONDS - started)) s)"
}

row=0
while read -r -u 3 name way protocol faults outcome; do
  [ -n "$name" ] || continue
  row=$((row + 1))
  run_row "$row" "$name" "$way" "$protocol" "$faults" "$outcome"
done 3<<< "$ROWS"
peliotre_running || fail "PELIOTRE ended"
echo PASS
