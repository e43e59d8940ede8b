#!/usr/bin/env bash
# Timestamps over a socat pty pair: three bursts 200 ms apart give three
# "in" records at their log offsets, a typed line one "out" record, and
# --show-timestamps prints the log with the times; a file that is not a
# record file exits 2.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
peer_reader com1
start_peliotre --com1 "$WORK/com1.a" --com2 none --timestamps "$WORK/STAMPS"

keys 'C-\' B
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l LOG.TXT
keys Enter
sleep 0.3

# Each burst is one write of many bytes, so only its first byte follows quiet.
for n in 1 2 3; do
  python3 -c "import sys; sys.stdout.write('burst $n ' + 'x' * 60 + '\r\n')" > "$WORK/com1.b"
  sleep 0.2
done
wait_screen "burst 3" 5 || fail "the bursts were not shown"
keys -l 'typed'
keys Enter
wait_file "$WORK/com1.out" "typed" 5 || fail "the typed line did not go out"
sleep 0.3

keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do peliotre_running || break; sleep 0.05; done

records=$(grep -v '^#' "$WORK/STAMPS")
[ "$(echo "$records" | grep -c ' COM1 in ')" = 3 ] || fail "not three in-records: $records"
[ "$(echo "$records" | awk '{ print $1 }' | head -3 | tr '\n' ' ')" = "0 70 140 " ] || fail "offsets: $records"
echo "$records" | grep -q '^210 COM1 out ' || fail "no out-record for the typed line: $records"
# The bursts were at least about 200 ms apart.
echo "$records" | awk 'NR > 1 && NR <= 3 { if ($4 - last < 150) bad = 1 } { last = $4 } END { exit bad }' ||
  fail "the records are not 200 ms apart: $records"

"$PELIOTRE" --show-timestamps "$WORK/LOG.TXT" "$WORK/STAMPS" > "$WORK/shown" || fail "--show-timestamps failed"
[ "$(grep -cE '^\[[0-9-]+ [0-9:.]+ COM1\] burst [123] ' "$WORK/shown")" = 3 ] || fail "shown: $(cat "$WORK/shown")"
grep -q "COM1 out\] (typed line sent)" "$WORK/shown" || fail "no typed line shown: $(cat "$WORK/shown")"

"$PELIOTRE" --show-timestamps "$WORK/LOG.TXT" "$WORK/LOG.TXT" 2> "$WORK/err" && fail "a log was taken for records"
[ $? -eq 2 ] || fail "a foreign record file did not exit 2"
grep -q "not a peliotre timestamp file" "$WORK/err" || fail "no clear error: $(cat "$WORK/err")"
echo PASS
