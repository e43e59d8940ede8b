#!/bin/bash
# A hostile YMODEM sender against the receive: one table of block-0 names
# and sizes that try to climb out of the current directory, plant a
# start-up file, replace a directory or smuggle control bytes into a name,
# and a short file that carries a date. PELIOTRE runs headless; each
# receive's end is its notice on stderr.
source "$(dirname "$0")/serial_helpers.sh"

screen_text() { tail -5 "$WORK/peliotre.out" 2>/dev/null; }

pty_pair line
mkdir -p "$WORK/recv/sub" "$WORK/outside"
echo kept > "$WORK/recv/sub/inside"
# Everything outside the receive's directory but the keys FIFO and the notices.
outside() { find "$WORK" -path "$WORK/recv" -prune -o -print | grep -v -e '/keys$' -e '/peliotre.out$' | sort; }
before=$(outside)

mkfifo "$WORK/keys"
: > "$WORK/peliotre.out"
(cd "$WORK/recv" && exec "$PELIOTRE" --headless --com1 "$WORK/line.a" --com2 none \
  < "$WORK/keys" > "$WORK/peliotre.out" 2>&1) &
PELIOTRE_PID=$!
READER_PIDS+=("$PELIOTRE_PID")
exec 7> "$WORK/keys"

timeout 200 python3 - "$WORK/line.b" "$WORK/peliotre.out" "$WORK/recv" <<'PYTHON' || fail "see above"
import os, select, sys, time, tty

line, notices, recv = sys.argv[1:4]
fd = os.open(line, os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
keys = open("/dev/fd/7", "wb", buffering=0)
long_name = b"n" * 300

# name field (the bytes up to the size), size field, what must happen:
# ("refused", None) or ("written", stored name, length).
ROWS = [
    (b"../up.txt\0" b"5 0", ("written", "up.txt", 5)),
    (b"/tmp/abs.txt\0" b"5 0", ("written", "abs.txt", 5)),
    (b"..\\..\\dos.txt\0" b"5 0", ("written", "dos.txt", 5)),
    (b"..\0" b"5 0", ("refused",)),
    (b"a/\0" b"5 0", ("refused",)),
    (b"bell\a.txt\0" b"5 0", ("refused",)),
    (b"esc\x1b[2J.txt\0" b"5 0", ("refused",)),
    (b"two\nlines\0" b"5 0", ("refused",)),
    (b"AUTOEXEC.PRG\0" b"5 0", ("refused",)),
    (b"autoexec.img\0" b"5 0", ("refused",)),
    (b"x/HpRi\0" b"5 0", ("refused",)),
    (b"ed12\0" b"5 0", ("refused",)),
    (b"sub\0" b"5 0", ("refused",)),            # an existing directory
    (long_name + b"\0" b"5 0", ("refused",)),
    (b"x" * 128, ("refused",)),                 # no NUL in block 0
    (b"digits.bin\0" b"12345678901234567890 0", ("written", "digits.bin", 1024)),
    (b"negative.bin\0" b"-5 0", ("written", "negative.bin", 1024)),
    (b"garbage.bin\0" b"5x7 0", ("written", "garbage.bin", 1024)),
    (b"zero.bin\0" b"0 0", ("written", "zero.bin", 0)),
    (b"fourgib.bin\0" b"4294967296 0", ("written", "fourgib.bin", 1024)),
    (b"short.bin\0" b"3000 14000000000", ("written", "short.bin", 1024)),  # dated 2015, ends short
]

def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc

def block(number, data, size):
    data = data[:size].ljust(size, b"\0")
    crc = crc16(data)
    return bytes([2 if size == 1024 else 1, number, 255 - number]) + data + bytes([crc >> 8, crc & 0xFF])

def read_until(wanted, seconds):
    got = b""
    deadline = time.time() + seconds
    while time.time() < deadline and not any(w in got for w in wanted):
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            got += os.read(fd, 4096)
    return got

def notice_count():
    with open(notices, "rb") as f:
        return f.read().count(b"peliotre: download ")

failures = []
for number, (fields, expected) in enumerate(ROWS, 1):
    label = fields[:40]
    keys.write(b"\x1cL4")
    if b"C" not in read_until([b"C"], 10):
        sys.exit(f"row {number}: no request for block 0")
    os.write(fd, block(0, fields, 128))
    answer = read_until([b"\x18\x18", b"C"], 8)
    if expected[0] == "refused":
        if b"\x18\x18" not in answer:
            failures.append(f"{label!r}: not refused ({answer!r})")
    elif answer.startswith(b"\x06"):
        if expected[2] > 0:
            os.write(fd, block(1, b"d" * expected[2], 1024))
            read_until([b"\x06"], 5)
        os.write(fd, b"\x04")
        read_until([b"C"], 5)
        os.write(fd, block(0, b"", 128))
        read_until([b"\x06"], 5)
    else:
        failures.append(f"{label!r}: block 0 not acknowledged ({answer!r})")
    deadline = time.time() + 15
    while notice_count() < number and time.time() < deadline:
        time.sleep(0.05)
    if notice_count() < number:
        sys.exit(f"row {number} {label!r}: no notice of the receive's end")
    if expected[0] == "written":
        path = os.path.join(recv, expected[1])
        if not os.path.isfile(path) or os.path.getsize(path) != expected[2]:
            failures.append(f"{label!r}: {expected[1]} not written with {expected[2]} bytes")

short = os.path.join(recv, "short.bin")
if os.path.exists(short) and os.path.getmtime(short) < time.time() - 3600:
    failures.append("the short file carries the sender's date")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PYTHON

[ "$(outside)" = "$before" ] || fail "something was written outside: $(diff <(echo "$before") <(outside))"
[ "$(cat "$WORK/recv/sub/inside")" = kept ] || fail "the directory was touched"
[ -e "$WORK/recv/sub.HBK" ] && fail "the directory was moved aside"
found=$(cd "$WORK/recv" && ls | grep -i -x -e 'autoexec\.prg' -e 'autoexec\.img' -e hpri -e ed12)
[ -z "$found" ] && [ -z "$(ls "$WORK/recv" | LC_ALL=C grep '[[:cntrl:]]')" ] ||
  fail "a start-up file or a name with a control byte landed: $found"
grep -qF "peliotre: download failed: esc?[2J.txt: name refused" "$WORK/peliotre.out" ||
  fail "the refused name is not told with its control byte masked"
grep -qF "peliotre: download done: short.bin, 1024 bytes; short of the announced size" "$WORK/peliotre.out" ||
  fail "the short file is not told as short"

printf '\x1cZ1' >&7
exec 7>&-
for _ in $(seq 100); do kill -0 "$PELIOTRE_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$PELIOTRE_PID" 2>/dev/null && fail "PELIOTRE did not end"
echo PASS
