#!/bin/bash
# An unattended run: no terminal, keys from stdin, the last screen written
# at exit as UTF-8 text; the command line's own errors.
set -u
PELIOTRE=$(realpath "$1")
WORK=$(mktemp -d /tmp/peliotre-headless-XXXXXX)
trap 'kill "$pid" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"

# Keys typed on stdin with local echo off go nowhere visible; the loopback
# port echoes them onto the screen.
{ printf 'hi'; sleep 30; } | "$PELIOTRE" --headless --screen-dump dump.txt --com1 loopback --com2 none &
pid=$!
for _ in $(seq 100); do grep -q hi dump.txt 2>/dev/null && break; kill -0 "$pid" || break; sleep 0.05; done
sleep 1
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "no exit on SIGTERM"
[ "$(sed -n 1p dump.txt)" = "PELIOTRE Ver. E3.32b (2019/07/05)" ] || fail "banner: $(sed -n 1p dump.txt)"
[ "$(sed -n 2p dump.txt)" = "00015" ] || fail "pacing factor: $(sed -n 2p dump.txt)"
[ "$(sed -n 3p dump.txt)" = "hi" ] || fail "typed keys did not come back: $(sed -n 3p dump.txt)"
[ "$(wc -l < dump.txt)" -eq 25 ] || fail "the dump has $(wc -l < dump.txt) rows"

"$PELIOTRE" --no-such-option 2>err.txt && fail "an unknown option was accepted"
grep -q "unknown option --no-such-option" err.txt || fail "no message for an unknown option"
"$PELIOTRE" --help | grep -q -- "--screen-dump FILE" || fail "no usage text"
"$PELIOTRE" $(printf 'A%.0s' $(seq 60)) 2>err.txt && fail "a too long program name was accepted"
grep -q "program name" err.txt || fail "no message for a too long program name"
echo PASS
