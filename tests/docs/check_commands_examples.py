#!/usr/bin/env python3
"""Every example of docs/commands.md passes the loader's check.

Usage: check_commands_examples.py ROOT PELIOTRE

The examples' lines are gathered into one program, with the memories they
name declared and the labels they jump to placed, and `peliotre --check`
must find no error, so an example cannot show a form the loader refuses.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

root, binary = Path(sys.argv[1]), str(Path(sys.argv[2]).resolve())
reference = (root / "docs/commands.md").read_text()

# The memories the examples use, by kind; an example naming a new one adds it here.
NUMERIC = ("COUNT COPY LEFT SQUARE TEMP DEGREES TENTHS TRIES FLAGS CHOICE LEN HIGH LOW CODE NOTHING WIDE "
           "AXR BXR CXR DXR ERR MSR SECS DAY").split()
STRING = ("TXT LINE CELL REPLY TEXT FIELD BITS KEY HISTORY REST PHONE HEX STATE ENTRY FREE DATA NUMBER "
          "STAMP ANSWER").split()
TIME = "NOW END START".split()

lines = []
for section in re.split(r"^### ", reference, flags=re.M)[1:]:
    lines += [line.strip() for line in section.split("\n") if line.startswith("    ") and line.strip()]

program = [f'MEM "{name}"' for name in NUMERIC] + [f'WMEM "{name}"' for name in STRING]
program += [f'TIMEM "{name}"' for name in TIME]
labels = set()
for line in lines:
    if re.match(r"(MEM|WMEM|TIMEM) ", line):
        continue  # declared above, once
    label = re.match(r'LABEL "(\w+)"', line)
    if label:
        if label.group(1) in labels:
            continue
        labels.add(label.group(1))
    program.append(line)
for target in re.findall(r'(?:GOTO|GOSUB|INTSET) "(\w+)', "\n".join(program)):
    if target not in labels:
        labels.add(target)
        program.append(f'LABEL "{target}"')
program.append('END "0"')

with tempfile.TemporaryDirectory() as work:
    (Path(work) / "EXAMPLES.PRG").write_bytes(("\r\n".join(program) + "\r\n").encode())
    result = subprocess.run([binary, "--check", "EXAMPLES"], cwd=work, capture_output=True, text=True)
output = result.stdout + result.stderr
if result.returncode != 0:
    index = re.search(r"^(\d{5})$", output, flags=re.M)
    if index and int(index.group(1)) < len(program):
        print(f"refused example line: {program[int(index.group(1))]}")
    print(output)
    sys.exit(1)
print(f"{len(lines)} example lines pass --check")
