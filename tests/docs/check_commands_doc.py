#!/usr/bin/env python3
"""docs/commands.md documents exactly the commands of the command list.

Every keyword of src/script/command_list.h must have a "### " heading in the
reference (a heading may name several keywords: "### SEND, SENDB"), and every
keyword in a heading must be a command. Each documented command also needs
its form, written as `KEYWORD...` under its heading (for a shared heading,
the form of its first keyword), so that a bare heading is caught too.
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
listed = re.findall(r"X\((\w+),", (root / "src/script/command_list.h").read_text())
reference = (root / "docs/commands.md").read_text()

documented = {}
sections = re.split(r"^### ", reference, flags=re.M)[1:]
faults = []
for section in sections:
    heading, _, body = section.partition("\n")
    keywords = [word.strip() for word in heading.split(",")]
    for keyword in keywords:
        if keyword in documented:
            faults.append(f"{keyword}: documented twice")
        documented[keyword] = body
    # The variants under a shared heading work as its first command does.
    if f"`{keywords[0]}" not in body:
        faults.append(f"{keywords[0]}: its heading has no form `{keywords[0]} ...` under it")

for keyword in listed:
    if keyword not in documented:
        faults.append(f"{keyword}: in src/script/command_list.h but not in docs/commands.md")
for keyword in documented:
    if keyword not in listed:
        faults.append(f"{keyword}: in docs/commands.md but not a command of src/script/command_list.h")

if len(listed) != len(set(listed)):
    faults.append("src/script/command_list.h names a keyword twice")
for fault in faults:
    print(fault)
print(f"{len(listed)} commands listed, {len(documented)} documented, {len(faults)} faults")
sys.exit(1 if faults else 0)
