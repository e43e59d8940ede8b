#!/bin/bash
# Peak resident memory (VmHWM) with the history ring full: PELIOTRE without
# history (or a given baseline binary), with the default 10,000 rows, and
# minicom with a history buffer of 10,000 lines, each after 12,000 received
# lines. Target: the default history within 2 MiB of no history.
#   bench/history_memory.sh [path/to/peliotre] [path/to/baseline-peliotre]
set -euo pipefail
binary="$(realpath "${1:-$(dirname "$0")/../build/src/peliotre}")"
baseline="$(realpath "${2:-$binary}")"
work="$(mktemp -d)"
socket="peliotre-hist-$$"
socat_pid=""
source "$(dirname "$(realpath "$0")")/bench_helpers.sh"
trap tmux_bench_cleanup EXIT
socat_pair "$work/a" "$work/b"
socat_pid=$SOCAT_PID
python3 -c "
import sys
for n in range(12000): sys.stdout.write('received line %05d of the history memory benchmark\r\n' % n)" > "$work/lines"

measure() {  # measure NAME COMMAND: prints VmHWM in KiB
  tmux -L "$socket" -f /dev/null new-session -d -s m -x 80 -y 25 "cd '$work' && exec $2"
  sleep 1.5
  local pid
  pid="$(tmux -L "$socket" display -p -t m '#{pane_pid}')"
  cat "$work/lines" > "$work/b"
  sleep 3
  local hwm
  hwm="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
  printf '%-32s VmHWM %6d KiB\n' "$1" "$hwm" >&2
  echo "$hwm"
  tmux -L "$socket" kill-session -t m 2>/dev/null || true
  sleep 0.5
}

if [ "$baseline" = "$binary" ]; then
  base=$(measure "peliotre --history 0" "'$binary' --history 0 --com1 '$work/a' --com2 none")
else
  base=$(measure "baseline peliotre" "'$baseline' --com1 '$work/a' --com2 none")
fi
with=$(measure "peliotre (10000 rows default)" "'$binary' --com1 '$work/a' --com2 none")
awk -v a="$base" -v b="$with" 'BEGIN { printf "history costs %d KiB (%.2f MiB; target <= 2 MiB)\n", b - a, (b - a) / 1024 }'
if command -v minicom > /dev/null; then
  # minicom reads the configuration "hist" from $HOME/.minirc.hist.
  printf 'pu histlines        10000\n' > "$work/.minirc.hist"
  mini=$(measure "minicom (histlines 10000)" "env TERM=xterm HOME='$work' minicom -o -b 115200 -D '$work/a' hist")
  awk -v p="$with" -v m="$mini" 'BEGIN { printf "peliotre / minicom VmHWM: %.2f\n", p / m }'
fi
