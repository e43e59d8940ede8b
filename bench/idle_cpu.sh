#!/bin/bash
# Measures what an idle PELIOTRE costs: started in a tmux terminal with both
# ports on loopback (and once more on a quiet pty line), left alone for a
# while, then its CPU time and its wake-ups (context switches of all its
# threads) are read from /proc. Target: 0 % of a core and 0 wake-ups a
# second with nothing arriving; a program waiting in WAITW "#60,..." on the
# quiet line (it counts seconds): at most 2 wake-ups a second.
#   bench/idle_cpu.sh [path/to/peliotre] [seconds]
set -euo pipefail
binary="$(realpath "${1:-$(dirname "$0")/../build/src/peliotre}")"
seconds="${2:-20}"
work="$(mktemp -d)"
socket="peliotre-idle-$$"
socat_pid=""
source "$(dirname "$(realpath "$0")")/bench_helpers.sh"
trap tmux_bench_cleanup EXIT
hz="$(getconf CLK_TCK)"

ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# A program that waits for text that never comes, again and again.
printf 'LABEL "LOOP"\r\nWAITW "#60,NEVER"\r\nGOTO "LOOP"\r\nGOTO "LOOP"\r\nEND "0"\r\n' > "$work/WAITQ.PRG"

measure() {  # measure NAME ARGS...
  local name=$1
  shift
  tmux -L "$socket" -f /dev/null new-session -d -s idle -x 80 -y 25 "cd '$work' && exec '$binary' $*"
  sleep 2
  local pid
  pid="$(tmux -L "$socket" display -p -t idle '#{pane_pid}')"
  local t0 s0 w0 t1 s1 w1
  t0="$(ticks_of "$pid")"; s0="$(date +%s.%N)"; w0="$(switches_of "$pid")"
  sleep "$seconds"
  t1="$(ticks_of "$pid")"; s1="$(date +%s.%N)"; w1="$(switches_of "$pid")"
  awk -v n="$name" -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v w0="$w0" -v w1="$w1" -v hz="$hz" \
    'BEGIN { cpu = (t1 - t0) / hz; wall = s1 - s0;
             printf "%-22s CPU %.3f s in %.1f s = %.3f%% of one core, %.2f wake-ups/s\n",
                    n, cpu, wall, 100 * cpu / wall, (w1 - w0) / wall }'
  tmux -L "$socket" kill-session -t idle 2>/dev/null || true
  sleep 0.5
}

measure "loopback ports" --com1 loopback --com2 loopback
socat_pair "$work/a" "$work/b"
socat_pid=$SOCAT_PID
measure "quiet pty line" --com1 "$work/a" --com2 none
measure "WAITW on the quiet line" --com1 "$work/a" --com2 none WAITQ
