#!/bin/bash
# Measures the CPU an idle PELIOTRE uses: started in a tmux terminal with
# both ports on loopback, left alone for a while, then its user and system
# time are read from /proc. Prints the share of one core.
#   bench/idle_cpu.sh [path/to/peliotre] [seconds]
set -euo pipefail
binary="$(realpath "${1:-$(dirname "$0")/../build/src/peliotre}")"
seconds="${2:-20}"
work="$(mktemp -d)"
session="peliotre-idle-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT

cd "$work"
tmux new-session -d -s "$session" -x 80 -y 25 "$binary --com1 loopback --com2 loopback"
sleep 2
pid="$(pgrep -n -f "$binary --com1 loopback" || true)"
[ -n "$pid" ] || { echo "PELIOTRE did not start"; exit 1; }

ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"
start_ticks="$(ticks_of "$pid")"
start_time="$(date +%s.%N)"
sleep "$seconds"
end_ticks="$(ticks_of "$pid")"
end_time="$(date +%s.%N)"

awk -v t0="$start_ticks" -v t1="$end_ticks" -v s0="$start_time" -v s1="$end_time" -v hz="$hz" \
  'BEGIN { cpu = (t1 - t0) / hz; wall = s1 - s0;
           printf "idle CPU: %.3f s in %.1f s = %.3f%% of one core\n", cpu, wall, 100 * cpu / wall }'
