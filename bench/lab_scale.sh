#!/bin/bash
# Lab scale: N headless PELIOTREs (default 100), each with a program waiting
# in WAITW "#60,..." on its own quiet pty line, all started and ended by PID.
# Reports their CPU together over the window as a share of one core, and
# their wake-ups (context switches of all threads) a second. Target: under
# 2 % of one core together. The socat processes that make the lines are not
# counted.
#   bench/lab_scale.sh [path/to/peliotre] [count] [seconds]
set -u
binary="$(realpath "${1:-$(dirname "$0")/../build/src/peliotre}")"
count="${2:-100}"
seconds="${3:-20}"
work="$(mktemp -d /tmp/peliotre-lab-XXXXXX)"
pids=()
socat_pids=()
cleanup() {
  for pid in "${pids[@]}" "${socat_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
printf 'LABEL "LOOP"\r\nWAITW "#60,NEVER"\r\nGOTO "LOOP"\r\nGOTO "LOOP"\r\nEND "0"\r\n' > "$work/WAITQ.PRG"

for i in $(seq "$count"); do
  socat pty,raw,echo=0,link="$work/a$i" pty,raw,echo=0,link="$work/b$i" 2>/dev/null &
  socat_pids+=($!)
done
for i in $(seq "$count"); do
  for _ in $(seq 50); do [ -e "$work/a$i" ] && break; sleep 0.05; done
  (cd "$work" && exec "$binary" --headless --com1 "$work/a$i" --com2 none WAITQ < /dev/null > /dev/null 2>&1) &
  pids+=($!)
done
sleep 3
alive=0
for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done

# CPU time in nanoseconds of all threads (schedstat: exact where /proc's
# clock ticks would round each process's share down to nothing).
cpu_ns() { for pid in "${pids[@]}"; do cat /proc/"$pid"/task/*/schedstat 2>/dev/null; done | awk '{ s += $1 } END { printf "%d\n", s }'; }
switches() { for pid in "${pids[@]}"; do cat /proc/"$pid"/task/*/status 2>/dev/null; done | awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'; }
t0=$(cpu_ns); w0=$(switches); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu_ns); w1=$(switches); s1=$(date +%s.%N)
awk -v n="$count" -v a="$alive" -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v w0="$w0" -v w1="$w1" \
  'BEGIN { cpu = (t1 - t0) / 1e9; wall = s1 - s0;
           printf "%d PELIOTREs (%d running) waiting in WAITW: CPU %.3f s in %.1f s = %.3f%% of one core, %.1f wake-ups/s (%.2f each)\n",
                  n, a, cpu, wall, 100 * cpu / wall, (w1 - w0) / wall, (w1 - w0) / wall / n }'
