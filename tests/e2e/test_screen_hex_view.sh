#!/usr/bin/env bash
# The hex view over a socat pty pair: all 256 byte values from the peer are
# shown as 16 rows of pairs with their text beside them; Ctrl+\ V turns the
# view off and text is shown as text again; the log holds the bytes as sent.
source "$(dirname "$0")/serial_helpers.sh"

pty_pair com1
start_peliotre --com1 "$WORK/com1.a" --com2 none --hex

keys 'C-\' B
wait_screen "Please input the file name" 5 || fail "no log prompt"
keys -l LOG.TXT
keys Enter
sleep 0.3

python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)))" > "$WORK/all"
cat "$WORK/all" > "$WORK/com1.b"
wait_screen "F0 F1 F2" 5 || fail "the hex rows are not shown"
python3 - "$WORK/expected" <<'PY'
import sys
rows = []
for start in range(0, 256, 16):
    chunk = range(start, start + 16)
    text = "".join(chr(b) if 0x20 <= b < 0x7F else "." for b in chunk)
    rows.append(" ".join("%02X" % b for b in chunk) + "   " + text)
open(sys.argv[1], "w").write("\n".join(rows) + "\n")
PY
screen_text | grep -E '^[0-9A-F]{2} ' | sed 's/ *$//' > "$WORK/shown"
diff "$WORK/expected" "$WORK/shown" > "$WORK/diff" || fail "hex rows differ: $(cat "$WORK/diff")"

keys 'C-\' V
sleep 0.3
printf 'plain text\r\n' > "$WORK/com1.b"
wait_screen "plain text" 5 || fail "text after the hex view is not shown as text"
screen_text | grep -qx "plain text *" || fail "the text does not start its own row"

keys 'C-\' Z
wait_screen "PELIOTRE end?" 5 || fail "no exit question"
keys 1
for _ in $(seq 100); do peliotre_running || break; sleep 0.05; done
cat "$WORK/all" <(printf 'plain text\r\n') | cmp -s - "$WORK/LOG.TXT" || fail "the log is not what the peer sent"
echo PASS
