# What the benchmark scripts share; sourced by them, never run on its own.

# switches_of PID: the context switches of all its threads so far (each one
# a sleep or a preemption: a wake-up).
switches_of() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { sum += $2 } END { print sum }'; }

# cpu_of PID: its user and system time so far, in seconds.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' "/proc/$1/stat"; }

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
