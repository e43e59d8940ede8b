#!/usr/bin/env python3
"""Runs a peer program on a serial device through pipes and exits with its
exit code.

lrzsz's receivers flush their terminal's queues as they exit (tcflush
TCIOFLUSH), which on a pty throws away the last ACK that had not yet crossed
to the other side; a real UART would have sent it. Given pipes instead of
the pty, the peer's last bytes are all passed on before this relay ends.

    pipe_peer.py DEVICE COMMAND [ARGS...]
"""
import os
import selectors
import subprocess
import sys


def main():
    device = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    child = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    to_child, from_child = child.stdin.fileno(), child.stdout.fileno()
    os.set_blocking(from_child, False)
    selector = selectors.DefaultSelector()
    selector.register(device, selectors.EVENT_READ)
    selector.register(from_child, selectors.EVENT_READ)
    pending = b""  # bytes for the device that it did not take yet
    child_open = True
    while child_open or pending:
        if pending:
            try:
                pending = pending[os.write(device, pending):]
            except BlockingIOError:
                pass
        for key, _ in selector.select(timeout=0.01 if pending else 1.0):
            if key.fd == from_child:
                data = os.read(from_child, 65536)
                if data:
                    pending += data
                else:
                    selector.unregister(from_child)
                    selector.unregister(device)
                    child_open = False
            elif child_open:
                try:
                    data = os.read(device, 65536)
                except BlockingIOError:
                    continue
                try:
                    os.write(to_child, data)
                except BrokenPipeError:
                    pass  # the child is ending; its output is still read
    sys.exit(child.wait())


if __name__ == "__main__":
    main()
