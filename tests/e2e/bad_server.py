#!/usr/bin/env python3
"""A console server that misbehaves, for the network-port tests.

    bad_server.py MODE PORT_FILE

Listens on 127.0.0.1 at a port of the kernel's choice, written to PORT_FILE.
MODE close: every connection is closed at once. garbage: random bytes thick
with Telnet commands and cut subnegotiations, then the line "alive" each
half second. flood:
data (0FFh among it) as fast as the client takes it, for ever. silent: says
nothing, not even to the Telnet questions, and writes what it hears to
PORT_FILE.heard.
"""
import os
import random
import socket
import sys

IAC, SB, SE = 255, 250, 240


def garbage(rng):
    out = bytearray()
    for _ in range(20000):
        choice = rng.random()
        if choice < 0.3:
            out += bytes([IAC, rng.choice([251, 252, 253, 254]), rng.randrange(256)])
        elif choice < 0.4:
            out += bytes([IAC, SB, rng.randrange(256)]) + os.urandom(rng.randrange(40))
        elif choice < 0.5:
            out += bytes([IAC, rng.randrange(256)])
        else:
            out += os.urandom(rng.randrange(1, 8))
    # Whatever state that left, this ends a subnegotiation and starts plain data.
    return bytes(out) + bytes([IAC, SE])


def main():
    mode, port_file = sys.argv[1:3]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    with open(port_file + ".partial", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(port_file + ".partial", port_file)
    rng = random.Random(2217)
    block = (bytes(range(256)) * 64)
    while True:
        client, _ = server.accept()
        try:
            if mode == "garbage":
                client.sendall(garbage(rng))
                # Then plain lines, till the client goes.
                client.settimeout(0.5)
                while True:
                    client.sendall(b"\r\nalive\r\n")
                    try:
                        if not client.recv(4096):
                            break
                    except socket.timeout:
                        pass
            elif mode == "flood":
                while True:
                    client.sendall(block)
            elif mode == "silent":
                with open(port_file + ".heard", "ab", buffering=0) as heard:
                    while True:
                        data = client.recv(4096)
                        if not data:
                            break
                        heard.write(data)
        except OSError:
            pass
        client.close()


main()
