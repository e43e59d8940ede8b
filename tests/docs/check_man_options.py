#!/usr/bin/env python3
"""peliotre(1) describes exactly the options that `peliotre --help` lists.

Usage: check_man_options.py PELIOTRE MAN_PAGE

An option of --help is a word starting with "-" at the start of an indented
line ("  -h, --help"); an option of the page is a tag of a .TP entry in its
OPTIONS section. Each side's extra options are named, so a new option shows
which page it is missing from.
"""
import re
import subprocess
import sys

binary, page = sys.argv[1], sys.argv[2]
help_text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout

OPTION = r"--?[A-Za-z0-9][A-Za-z0-9-]*"
in_help = set()
for line in help_text.splitlines():
    match = re.match(r"\s+(-\S.*?)(?:\s{2,}|$)", line)
    if match:
        in_help.update(re.findall(r"(?<![\w-])" + OPTION, match.group(1)))

in_page = set()
section = None
tag_follows = False
for line in open(page, encoding="utf-8"):
    line = line.rstrip("\n")
    if line.startswith(".SH"):
        section = line[3:].strip().strip('"')
        continue
    if section != "OPTIONS":
        continue
    if line.startswith(".TP"):
        tag_follows = True
        continue
    if tag_follows:
        tag_follows = False
        # The first word of each item of the tag: ".BR \-h \", \" \-\-help".
        words = re.sub(r"\\-", "-", line).replace('"', " ").split()
        in_page.update(word.rstrip(",") for word in words if re.fullmatch(OPTION + ",?", word))

faults = [f"{option}: in --help but not in {page}" for option in sorted(in_help - in_page)]
faults += [f"{option}: in {page} but not in --help" for option in sorted(in_page - in_help)]
for fault in faults:
    print(fault)
print(f"{len(in_help)} options in --help, {len(in_page)} in the page, {len(faults)} faults")
sys.exit(1 if faults else 0)
