#!/usr/bin/env bash
# A peer floods COM1 far faster than the screen and the repeater can take,
# with XON/XOFF on: PELIOTRE neither crashes nor hangs, every byte comes out
# on COM2 through the repeater in order, and typed keys still go out during
# the flood.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
pty_pair com2
peer_reader com1
peer_reader com2
printf '*R\r\nB11520,XY\r\n' > "$WORK/HPRI"
start_peliotre --com1 "$WORK/com1.a" --com2 "$WORK/com2.a"

keys 'C-\' T
wait_screen "flow setting" 5 || fail "no flow setting dialog"
keys 2
wait_screen "Repeat setting" 5 || fail "no Repeat question"
keys 1
sleep 0.3

python3 - "$WORK/flood" <<'PY'
import sys
with open(sys.argv[1], "wb") as out:
    for line in range(4000):
        out.write(b"%06d flood of printable bytes without any flow byte\r\n" % line)
PY
cat "$WORK/flood" > "$WORK/com1.b" &
writer=$!

# During the flood, typed keys still reach COM1's peer.
sleep 0.5
keys -l 'k'
wait_file "$WORK/com1.out" "k" 10 || fail "keyboard not served during the flood"

wait "$writer"
size=$(stat -c %s "$WORK/flood")
for _ in $(seq 600); do
  [ "$(stat -c %s "$WORK/com2.out")" -ge "$size" ] && break
  sleep 0.1
done
peliotre_running || fail "PELIOTRE ended during the flood"
cmp "$WORK/flood" "$WORK/com2.out" || fail "repeated stream differs from the flood"
echo PASS
