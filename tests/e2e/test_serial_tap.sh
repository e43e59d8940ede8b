#!/usr/bin/env bash
# --tap with the repeater on between two socat pty pairs: random streams in
# both directions, interleaved in several writes, reach the other side, and
# the tap file holds each direction exactly as it passed, in chunks whose
# times never go back.
source "$(dirname "$0")/serial_helpers.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

pty_pair com1
pty_pair com2
peer_reader com1
peer_reader com2
start_peliotre --com1 "$WORK/com1.a" --com2 "$WORK/com2.a" --tap "$WORK/TAP"

keys 'C-\' T
wait_screen "flow setting" 5 || fail "no flow setting dialog"
keys 2
wait_screen "Repeat setting" 5 || fail "no Repeat question"
keys 1
sleep 0.3

python3 - "$WORK" <<'PY'
import random, sys
random.seed(23)
for name in ("one", "two"):
    data = bytes(random.choice(b"abcdefghij \r\n0123456789\x1b[m\x00\xff") for _ in range(3000))
    open(f"{sys.argv[1]}/{name}", "wb").write(data)
PY
for part in 0 1 2; do
  dd if="$WORK/one" bs=1000 skip=$part count=1 status=none > "$WORK/com1.b"
  dd if="$WORK/two" bs=1000 skip=$part count=1 status=none > "$WORK/com2.b"
  sleep 0.2
done
for _ in $(seq 100); do
  [ "$(stat -c %s "$WORK/com2.out")" -ge 3000 ] && [ "$(stat -c %s "$WORK/com1.out")" -ge 3000 ] && break
  sleep 0.05
done
cmp -s "$WORK/one" "$WORK/com2.out" || fail "COM1's stream did not reach COM2 whole"
cmp -s "$WORK/two" "$WORK/com1.out" || fail "COM2's stream did not reach COM1 whole"

keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do peliotre_running || break; sleep 0.05; done

python3 - "$WORK" <<'PY' || fail "the tap does not hold both streams"
import struct, sys
work = sys.argv[1]
data = open(f"{work}/TAP", "rb").read()
assert data[:8] == b"PELIOREC" and struct.unpack_from("<H", data, 8)[0] == 1, "header"
streams, at, last, chunks = [b"", b""], 16, 0, 0
while at < len(data):
    port, time, sent, length = struct.unpack_from("<BIIH", data, at)
    assert time >= last, "time went back"
    last = time
    streams[port] += data[at + 11:at + 11 + length]
    at += 11 + length
    chunks += 1
assert streams[0] == open(f"{work}/one", "rb").read(), "COM1 to COM2 differs"
assert streams[1] == open(f"{work}/two", "rb").read(), "COM2 to COM1 differs"
assert chunks >= 6, "the directions were not kept apart in chunks"
PY
echo PASS
