#!/usr/bin/env python3
"""Writes the generated seeds: transfer_receive/ (whole sender streams in the
target's framing) and command_line/ (argument lists). Run from anywhere;
the files are rewritten in place.

transfer_receive input: one byte choosing the protocol (0 checksum, 1 CRC,
2 1K, 3 YMODEM, 4 YMODEM-G), then pieces, each a length byte L and 1 + 8 L
bytes, with 700 ms between pieces. A receive drops what is left in its
buffer after a block it accepts, so outside a YMODEM-G data stream each
block goes in a piece of its own, padded at its end.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SOH, STX, EOT, CAN = 0x01, 0x02, 0x04, 0x18
CHECKSUM, CRC, ONE_K, YMODEM, YMODEM_G = range(5)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def block(number, data, size=128, checksum=False):
    data = data.ljust(size, b"\x1a")
    head = bytes([STX if size == 1024 else SOH, number & 0xFF, 255 - (number & 0xFF)])
    check = bytes([sum(data) & 0xFF]) if checksum else crc16(data).to_bytes(2, "big")
    return head + data + check


def block_zero(text):
    return block(0, text.ljust(128, b"\0")[:128])


def piece(data):
    """One piece holding data, padded up to the next 1 + 8 L length."""
    assert len(data) <= 2041
    length = max(0, (len(data) - 1 + 7) // 8)
    return bytes([length]) + data.ljust(1 + 8 * length, b"\0")


def stream(data):
    """Pieces that carry data exactly (YMODEM-G's blocks back to back)."""
    out = b""
    while len(data) > 2041:
        out += bytes([255]) + data[:2041]
        data = data[2041:]
    length = max(0, (len(data) - 1 + 7) // 8)
    return out + bytes([length]) + data  # the input ends inside the last piece


def payload(size, seed):
    return bytes((seed * 31 + i * 7) & 0xFF for i in range(size))


def xmodem(data, size, checksum=False):
    blocks = [block(n + 1, data[i:i + size], size, checksum) for n, i in enumerate(range(0, len(data), size))]
    return blocks


def ymodem_file(name, data, date="14177375303"):
    head = block_zero(name + b"\0" + str(len(data)).encode() + b" " + date.encode() + b" 100644")
    return [head] + xmodem(data, 1024) + [bytes([EOT])]


def seeds():
    data = payload(3000, 1)
    out = {}
    out["xmodem-checksum"] = bytes([CHECKSUM]) + b"".join(map(piece, xmodem(data, 128, True) + [b"\x04"]))
    out["xmodem-crc"] = bytes([CRC]) + b"".join(map(piece, xmodem(data, 128) + [b"\x04"]))
    out["xmodem-1k"] = bytes([ONE_K]) + b"".join(map(piece, xmodem(data, 1024) + [b"\x04"]))
    # A spoilt block and its repeat, then the previous block once more.
    good = xmodem(data[:384], 128)
    spoilt = bytearray(good[1])
    spoilt[40] ^= 1
    out["xmodem-crc-repeats"] = bytes([CRC]) + b"".join(
        map(piece, [good[0], bytes(spoilt), good[1], good[1], good[2], b"\x04"]))
    out["xmodem-sender-cancel"] = bytes([CRC]) + piece(good[0]) + piece(bytes([CAN, CAN]))
    # A dated YMODEM batch of two files and its end (an empty block 0).
    batch = ymodem_file(b"first.bin", data) + ymodem_file(b"SECOND.TXT", payload(200, 2), "0")
    out["ymodem-batch"] = bytes([YMODEM]) + b"".join(map(piece, batch + [block_zero(b"")]))
    g_file = ymodem_file(b"stream.bin", payload(2500, 3))
    out["ymodem-g"] = bytes([YMODEM_G]) + piece(g_file[0]) + stream(b"".join(g_file[1:]) + block_zero(b""))
    # Hostile block 0s: each names or sizes a file as no sender should.
    hostile = {
        "dotdot": b"../../outside.txt\x0010",
        "absolute": b"/tmp/peliotre-planted\x0010",
        "backslashes": b"..\\..\\AUTOEXEC.PRG\x0010",
        "dot": b".\x0010",
        "startup-file": b"HPRI\x0010",
        "control-bytes": b"a\x1b[2Jb\x07\x0010",
        "long-name": b"N" * 127,
        "no-nul": None,
        "size-20-digits": b"x.bin\x0099999999999999999999",
        "size-negative": b"x.bin\x00-5",
        "size-garbage": b"x.bin\x0012ab 777",
        "size-zero": b"x.bin\x000 0",
        "size-4gib": b"x.bin\x004294967296 14177375303",
        "date-garbage": b"x.bin\x0010 99999999999999",
    }
    for name, text in hostile.items():
        head = block(0, b"Z" * 128) if text is None else block_zero(text)
        rest = [block(1, payload(1024, 4), 1024), bytes([EOT]), block_zero(b"")]
        out["ymodem-hostile-" + name] = bytes([YMODEM]) + b"".join(map(piece, [head] + rest))
    return out


COMMAND_LINES = [
    ["--com1", "/dev/ttyS0", "--com2", "none"],
    ["--com1=loopback", "--com2=none", "--headless", "--screen-dump", "dump.txt", "LOOP"],
    ["--check", "AUTOEXEC"],
    ["--compile=PROG", "--", "-not-an-option", "WORD"],
    ["--help"],
    ["--version"],
    ["-h", "--com1"],
    ["--com1="],
    ["--no-such-option"],
    ["MY", "PROGRAM", "NAME"],
    ["/dev/null"],
    ["A" * 60],
]


def write(directory, name, data):
    path = HERE / directory
    path.mkdir(exist_ok=True)
    (path / name).write_bytes(data)


def main():
    for name, data in seeds().items():
        write("transfer_receive", name, data)
    for number, words in enumerate(COMMAND_LINES):
        write("command_line", f"line-{number:02}", "\0".join(words).encode())


if __name__ == "__main__":
    main()
