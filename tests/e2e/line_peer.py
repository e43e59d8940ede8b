#!/usr/bin/env python3
"""The far end of a serial line for the line-command tests.

  line_peer.py host|silent DEVICE TRANSCRIPT

host answers the login dialogue: "login: " after "hello\\r", a session line
and a shell prompt after "guest\\r", "bye" after "echo <session line>\\r".
silent answers nothing. Both record every byte received into TRANSCRIPT and
stop after "logout\\r" or "timeout\\r" (or 20 s); TRANSCRIPT.seconds holds the
time from the first byte to the last. TRANSCRIPT.ready appears once the
device is open.
"""
import os
import select
import sys
import time
import tty

mode, device, transcript = sys.argv[1:4]
fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
open(transcript + ".ready", "w").close()

dialogue = [
    (b"hello\r", b"login: "),
    (b"guest\r", b"session 4711\r\nguest:~$ "),
    (b"echo session 4711\r", b"bye\r\n"),
] if mode == "host" else []

received = b""
consumed = 0
step = 0
first = last = None
deadline = time.time() + 20
while time.time() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.1)
    if not ready:
        continue
    data = os.read(fd, 4096)
    now = time.time()
    first = first or now
    last = now
    received += data
    if step < len(dialogue):
        wanted, reply = dialogue[step]
        at = received.find(wanted, consumed)
        if at >= 0:
            consumed = at + len(wanted)
            os.write(fd, reply)
            step += 1
    if b"logout\r" in received or b"timeout\r" in received:
        break

with open(transcript, "wb") as out:
    out.write(received)
with open(transcript + ".seconds", "w") as out:
    out.write("%.2f\n" % ((last - first) if first else 0))
