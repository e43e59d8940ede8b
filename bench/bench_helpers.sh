# What the benchmark scripts share; sourced by them, never run on its own.

# switches_of PID: the context switches of all its threads so far (each one
# a sleep or a preemption: a wake-up).
switches_of() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { sum += $2 } END { print sum }'; }

# cpu_of PID: the time its threads ran so far, in seconds, to the
# nanosecond (the scheduler's count; /proc's user and system ticks are 10 ms
# each, as much as a slow line's whole transfer costs).
cpu_of() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%.6f", sum / 1e9 }'; }

# cpu_timed FILE COMMAND...: runs COMMAND (in this process's place), then
# writes its user and system time in seconds to FILE, to the microsecond.
cpu_timed() {
  local file=$1
  shift
  exec python3 -c '
import os, sys
child = os.fork()
if child == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(child, 0)
open(sys.argv[1], "w").write("%.6f\n" % (usage.ru_utime + usage.ru_stime))
sys.exit(os.waitstatus_to_exitcode(status))' "$file" "$@"
}

# socat_pair A B: a raw socat pty pair linked at A and B, back once both
# links exist; the pid in SOCAT_PID.
socat_pair() {
  socat pty,raw,echo=0,link="$1" pty,raw,echo=0,link="$2" 2>/dev/null &
  SOCAT_PID=$!
  for _ in $(seq 100); do
    [ -e "$1" ] && [ -e "$2" ] && return 0
    sleep 0.05
  done
  echo "no pty pair at $1 and $2" >&2
  return 1
}

# The clean-up of a script with a tmux server of its own ($socket), a socat
# pair ($socat_pid, may be empty) and a work folder ($work).
tmux_bench_cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -n "${socat_pid:-}" ]; then kill "$socat_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
