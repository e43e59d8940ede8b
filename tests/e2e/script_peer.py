#!/usr/bin/env python3
"""A far end that follows a script, for the examples' runs.

  script_peer.py DEVICE TRANSCRIPT [EXPECTED REPLY]...

Each EXPECTED text (Python escapes: \\r, \\x00) is waited for in what has
been received, then REPLY is sent. Every byte received goes to TRANSCRIPT;
TRANSCRIPT.ready appears once the device is open. Ends when the script is
done and the line is quiet for a second, or after 30 s.
"""
import os
import select
import sys
import time
import tty

device, transcript = sys.argv[1:3]
steps = [(sys.argv[i].encode().decode("unicode_escape").encode("latin-1"),
          sys.argv[i + 1].encode().decode("unicode_escape").encode("latin-1"))
         for i in range(3, len(sys.argv) - 1, 2)]
fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
open(transcript + ".ready", "w").close()
received = b""
consumed = 0
deadline = time.time() + 30
quiet_since = time.time()
while time.time() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.1)
    if ready:
        data = os.read(fd, 4096)
        received += data
        with open(transcript, "ab") as out:
            out.write(data)
        quiet_since = time.time()
    if steps:
        at = received.find(steps[0][0], consumed)
        if at >= 0:
            consumed = at + len(steps[0][0])
            os.write(fd, steps.pop(0)[1])
    elif time.time() - quiet_since > 1:
        break
