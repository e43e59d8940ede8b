#!/usr/bin/env python3
"""A serial link between two ptys, optionally limited to a line speed.

    transfer_link.py LEFT RIGHT STATS [BAUD]

LEFT and RIGHT become symlinks to the two pty slaves (raw mode). Bytes go
across in both directions; with BAUD each direction carries at most BAUD/10
bytes a second (8N1), with at most 16 bytes in a burst, as a UART's FIFO
would. On SIGUSR1 the byte count and the time between the first and the
last byte from LEFT to RIGHT are written to STATS and counting starts anew.
"""
import os
import selectors
import signal
import sys
import time
import tty


def open_pty(link):
    master, slave = os.openpty()
    tty.setraw(slave)
    os.set_blocking(master, False)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    return master, slave


class Direction:
    def __init__(self, source, target, rate):
        self.source, self.target, self.rate = source, target, rate
        self.buffer = b""
        self.credit = 0.0
        self.last = time.monotonic()
        self.bytes = 0
        self.first_at = self.last_at = None

    def allowance(self, now):
        if self.rate is None:
            return 1 << 20
        self.credit = min(16.0, self.credit + (now - self.last) * self.rate)
        self.last = now
        return int(self.credit)

    def move(self):
        now = time.monotonic()
        if len(self.buffer) < 4096:
            try:
                self.buffer += os.read(self.source, 4096)
            except (BlockingIOError, OSError):
                pass
        room = min(len(self.buffer), self.allowance(now))
        if room <= 0:
            return
        try:
            n = os.write(self.target, self.buffer[:room])
        except (BlockingIOError, OSError):
            return
        if self.rate is not None:
            self.credit -= n
        self.buffer = self.buffer[n:]
        if n:
            self.bytes += n
            self.first_at = self.first_at or now
            self.last_at = now


def main():
    left_link, right_link, stats_path = sys.argv[1:4]
    rate = int(sys.argv[4]) / 10 if len(sys.argv) > 4 else None
    left, _left_slave = open_pty(left_link)
    right, _right_slave = open_pty(right_link)
    across = Direction(left, right, rate)
    back = Direction(right, left, rate)

    def report(*_):
        span = (across.last_at - across.first_at) if across.first_at else 0.0
        with open(stats_path, "w") as out:
            out.write(f"{across.bytes} {span:.6f}\n")
        across.bytes, across.first_at, across.last_at = 0, None, None

    signal.signal(signal.SIGUSR1, report)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    selector = selectors.DefaultSelector()
    selector.register(left, selectors.EVENT_READ)
    selector.register(right, selectors.EVENT_READ)
    while True:
        waiting = across.buffer or back.buffer
        try:
            selector.select(timeout=0.0005 if waiting else 0.1)
        except InterruptedError:
            pass
        across.move()
        back.move()


if __name__ == "__main__":
    main()
