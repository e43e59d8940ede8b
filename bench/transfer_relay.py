#!/usr/bin/env python3
"""A serial line of a given speed between two pty ends: bytes move in both
directions at most at baud / 10 bytes per second (8N1), as a real line
would carry them.

    transfer_relay.py END_A END_B BAUD
"""
import os
import select
import sys
import time

a = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
b = os.open(sys.argv[2], os.O_RDWR | os.O_NOCTTY)
rate = int(sys.argv[3]) / 10.0
# Each direction: bytes it may send now, refilled with time, never more than
# a UART's FIFO ahead.
budget = {a: 0.0, b: 0.0}
pending = {a: b"", b: b""}  # read from the key, still to write to the other end
last = time.monotonic()
while True:
    now = time.monotonic()
    for end in (a, b):
        budget[end] = min(16.0, budget[end] + (now - last) * rate)
    last = now
    wanted = [end for end in (a, b) if len(pending[end]) < 64]
    ready, _, _ = select.select(wanted, [], [], 0.001)
    for end in ready:
        try:
            data = os.read(end, 4096)
        except OSError:
            data = b""
        if data:
            pending[end] += data
    for end, other in ((a, b), (b, a)):
        n = int(min(budget[end], len(pending[end])))
        if n > 0:
            try:
                n = os.write(other, pending[end][:n])
            except BlockingIOError:
                n = 0
            pending[end] = pending[end][n:]
            budget[end] -= n
