#!/bin/bash
# Measures how often PELIOTRE wakes while a dialog waits with nothing
# arriving: the help screen left open, and the wait for silence after a text
# upload. Each is measured for the binary under test and for an anchor binary
# (an earlier build) in the same run, on a quiet pty line, as wake-ups (context
# switches of all threads) per second read from /proc. Target: the help
# screen wakes not at all; the upload's drain wait about once a second (it
# counts the seconds of silence); neither near the 100 a second of a 10 ms tick.
#   bench/dialog_wakeups.sh NEW_BINARY ANCHOR_BINARY [seconds]
set -euo pipefail
binaries=("$(realpath "$1")" "$(realpath "$2")")
seconds="${3:-4}"
work="$(mktemp -d)"
socket="peliotre-dialog-$$"
socat_pid=""
source "$(dirname "$(realpath "$0")")/bench_helpers.sh"
trap tmux_bench_cleanup EXIT


printf 'a line of text\r\n' > "$work/UP.TXT"
socat_pair "$work/a" "$work/b"
socat_pid=$SOCAT_PID

keys() { tmux -L "$socket" send-keys -t dialog "$@"; }

open_help() { keys M-h; }
start_upload() {
  keys F5
  sleep 0.3
  keys 1
  sleep 0.3
  keys Home UP.TXT Enter
}

# measure BINARY WHAT: the wake-ups a second while the dialog waits.
measure() {
  local binary=$1 what=$2
  tmux -L "$socket" -f /dev/null new-session -d -s dialog -x 80 -y 25 \
    "cd '$work' && exec '$binary' --com1 '$work/a' --com2 none"
  sleep 1.5
  local pid
  pid="$(tmux -L "$socket" display -p -t dialog '#{pane_pid}')"
  "$what"
  sleep 0.5
  local w0 s0 w1 s1
  w0="$(switches_of "$pid")"; s0="$(date +%s.%N)"
  sleep "$seconds"
  w1="$(switches_of "$pid")"; s1="$(date +%s.%N)"
  tmux -L "$socket" kill-session -t dialog 2>/dev/null || true
  sleep 0.3
  awk -v w0="$w0" -v w1="$w1" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.2f", (w1 - w0) / (s1 - s0) }'
}

for what in open_help start_upload; do
  new="$(measure "${binaries[0]}" "$what")"
  anchor="$(measure "${binaries[1]}" "$what")"
  awk -v w="$what" -v n="$new" -v a="$anchor" \
    'BEGIN { printf "%-13s new %7.2f wake-ups/s, anchor %7.2f wake-ups/s, ratio %.3f\n", w, n, a, (a > 0 ? n / a : 0) }'
done
