#!/usr/bin/env python3
"""A faulty line: runs a peer program on pipes and relays its bytes to and
from a device (a pty end, or any file that reads and writes), spoiling the
bytes at given offsets. Exits with the peer's exit code, or 124 when the
time limit ended the peer.

    line_fault.py [--limit SECONDS] DEVICE [FAULT...] -- COMMAND [ARGS...]

A FAULT is WAY:KIND@OFFSET[=VALUE]. WAY "in" is what the peer sends to the
device, "out" what the device sends to the peer; OFFSET counts the bytes of
that way from 0, and each fault strikes once, at the byte of its offset:
    flip   the byte XORed with VALUE (default 1: its lowest bit)
    drop   the byte lost
    dup    the byte passed twice
    can    VALUE CAN bytes (default 1) passed before the byte
    stall  the way held for VALUE seconds (default 3) before the byte
    cut    from the byte on nothing passes either way, and the peer is ended

Like pipe_peer.py, the peer's last bytes are all passed on before the relay
ends (lrzsz flushes its terminal's queues as it exits).
"""
import os
import selectors
import signal
import subprocess
import sys
import time

CAN = 0x18
KINDS = {"flip": 1, "drop": 0, "dup": 0, "can": 1, "stall": 3, "cut": 0}


class Fault:
    def __init__(self, text):
        way, rest = text.split(":", 1)
        kind, rest = rest.split("@", 1)
        offset, _, value = rest.partition("=")
        if way not in ("in", "out") or kind not in KINDS:
            raise SystemExit(f"line_fault: bad fault {text}")
        self.way, self.kind, self.offset = way, kind, int(offset)
        self.value = (float if kind == "stall" else int)(value or KINDS[kind])


class Way:
    """One direction: bytes read from the source wait in held until the
    faults let them into out, which goes to the destination."""

    def __init__(self, name, faults):
        self.name = name
        self.faults = sorted((f for f in faults if f.way == name), key=lambda f: f.offset)
        self.offset = 0
        self.held = b""
        self.out = b""
        self.stall_until = 0.0

    def pump(self, line):
        while self.held and not line.cut and time.monotonic() >= self.stall_until:
            fault = self.faults[0] if self.faults else None
            if fault is None or fault.offset > self.offset + len(self.held) - 1:
                self.out += self.held
                self.offset += len(self.held)
                self.held = b""
                return
            clean = fault.offset - self.offset
            self.out += self.held[:clean]
            self.held = self.held[clean:]
            self.offset += clean
            self.faults.pop(0)
            self.strike(fault, line)

    def strike(self, fault, line):
        byte = self.held[:1]
        if fault.kind == "stall":
            self.stall_until = time.monotonic() + fault.value
            return
        if fault.kind == "cut":
            line.cut_now()
            return
        if fault.kind == "flip":
            self.out += bytes([byte[0] ^ fault.value])
        elif fault.kind == "dup":
            self.out += byte + byte
        elif fault.kind == "can":
            self.out += bytes([CAN]) * fault.value + byte
        self.held = self.held[1:]
        self.offset += 1


class Line:
    def __init__(self, device, faults, command, limit):
        self.device = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.to_child, self.from_child = self.child.stdin.fileno(), self.child.stdout.fileno()
        os.set_blocking(self.from_child, False)
        os.set_blocking(self.to_child, False)
        self.ways = {"in": Way("in", faults), "out": Way("out", faults)}
        self.deadline = time.monotonic() + limit
        self.cut = False
        self.child_open = True

    def cut_now(self):
        # What passed before the cut still arrives; nothing after it does.
        self.cut = True
        for way in self.ways.values():
            way.held = b""
        self.child.terminate()

    def write(self, fd, way):
        if not way.out:
            return
        try:
            way.out = way.out[os.write(fd, way.out):]
        except (BlockingIOError, BrokenPipeError):
            if not self.child_open and fd == self.to_child:
                way.out = b""

    def read(self, fd):
        try:
            return os.read(fd, 65536)
        except BlockingIOError:
            return None
        except OSError:
            return b""

    def busy(self):
        into = self.ways["in"]
        return self.child_open or into.out or (not self.cut and into.held)

    def run(self):
        selector = selectors.DefaultSelector()
        selector.register(self.device, selectors.EVENT_READ)
        selector.register(self.from_child, selectors.EVENT_READ)
        into, out = self.ways["in"], self.ways["out"]
        while self.busy():
            if time.monotonic() > self.deadline:
                self.child.kill()
                self.child.wait()
                print(f"line_fault: time limit, in {into.offset} out {out.offset}", file=sys.stderr)
                return 124
            for way in (into, out):
                way.pump(self)
            self.write(self.device, into)
            self.write(self.to_child, out)
            waiting = into.out or out.out or (into.held or out.held)
            for key, _ in selector.select(timeout=0.01 if waiting else 0.2):
                data = self.read(key.fd)
                if data is None:
                    continue
                if key.fd == self.from_child:
                    if data and not self.cut:
                        into.held += data
                    elif not data:
                        selector.unregister(self.from_child)
                        self.child_open = False
                elif not data:
                    selector.unregister(self.device)  # the device's far end is gone
                elif self.child_open and not self.cut:
                    out.held += data
        print(f"line_fault: in {into.offset} out {out.offset}", file=sys.stderr)
        for way in (into, out):
            for fault in way.faults:
                print(f"line_fault: not struck: {way.name}:{fault.kind}@{fault.offset}", file=sys.stderr)
        return self.child.wait()


def main():
    args = sys.argv[1:]
    limit = 60.0
    if args[:1] == ["--limit"]:
        limit = float(args[1])
        args = args[2:]
    split = args.index("--")
    device, faults, command = args[0], [Fault(text) for text in args[1:split]], args[split + 1:]
    line = Line(device, faults, command, limit)
    signal.signal(signal.SIGTERM, lambda *_: line.child.terminate())
    sys.exit(line.run())


if __name__ == "__main__":
    main()
