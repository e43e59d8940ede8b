#!/usr/bin/env bash
# Sustained receive throughput: a pty peer pushes text as fast as the
# terminal program takes it; the program shows it in a tmux pane of 80x25.
# Reports bytes per second until the last line is on screen and the
# program's CPU time per megabyte, for PELIOTRE and, on the same stream in
# the same run, for picocom and minicom where installed.
#
#   bench/serial_receive.sh PELIOTRE_BINARY [MEGABYTES]
set -u
PELIOTRE=$(realpath "$1")
MEGABYTES=${2:-8}
WORK=$(mktemp -d /tmp/peliotre-bench-XXXXXX)
SOCKET="peliotre-bench-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT

# Printable lines with a running number, then an end marker.
python3 - "$WORK/stream" "$MEGABYTES" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
line = 0
with open(path, "wb") as out:
    size = 0
    while size < megabytes * 1_000_000:
        text = b"%08d the quick brown fox jumps over the lazy dog 0123456789\r\n" % line
        out.write(text)
        size += len(text)
        line += 1
    out.write(b"END-OF-STREAM\r\n")
PY
BYTES=$(stat -c %s "$WORK/stream")
TICKS=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# run NAME COMMAND: prints "NAME bytes/s cpu-seconds-per-MB"
run() {
  local name=$1 command=$2
  socat pty,raw,echo=0,link="$WORK/a" pty,raw,echo=0,link="$WORK/b" 2>/dev/null &
  local socat_pid=$!
  for _ in $(seq 100); do [ -e "$WORK/a" ] && [ -e "$WORK/b" ] && break; sleep 0.05; done
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 "cd '$WORK' && exec $command"
  sleep 1.5
  local pid
  pid=$(tmux -L "$SOCKET" display -p -t 0 '#{pane_pid}')
  local cpu_before start end
  cpu_before=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  cat "$WORK/stream" > "$WORK/b" &
  local writer=$!
  local seen=0
  for _ in $(seq 6000); do
    if tmux -L "$SOCKET" capture-pane -p -t 0 | grep -q END-OF-STREAM; then seen=1; break; fi
    sleep 0.02
  done
  end=$(date +%s.%N)
  local cpu_after
  cpu_after=$(cpu_ticks "$pid")
  kill "$writer" 2>/dev/null
  tmux -L "$SOCKET" kill-server 2>/dev/null
  kill "$socat_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "$seen" = 0 ]; then
    echo "$name: the end of the stream never appeared"
    return
  fi
  python3 -c "
b, s, e, c0, c1, hz = $BYTES, $start, $end, $cpu_before, $cpu_after, $TICKS
rate = b / (e - s)
cpu = (c1 - c0) / hz / (b / 1e6)
print(f'{\"$name\":10s} {rate:12.0f} bytes/s  {cpu * 1000:8.2f} ms CPU per MB')
print(f'{\"$name\"} {rate:.0f} {cpu:.6f}', file=open('$WORK/results', 'a'))
"
}

echo "stream: $BYTES bytes"
run peliotre "'$PELIOTRE' --com1 '$WORK/a' --com2 none"
command -v picocom > /dev/null && run picocom "picocom -q -b 115200 '$WORK/a'"
command -v minicom > /dev/null && run minicom "env TERM=xterm minicom -o -b 115200 -D '$WORK/a'"
python3 - "$WORK/results" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    name, rate, cpu = line.split()
    rows[name] = (float(rate), float(cpu))
if "peliotre" in rows:
    rate, cpu = rows["peliotre"]
    for other in ("picocom", "minicom"):
        if other in rows:
            o_rate, o_cpu = rows[other]
            print(f"peliotre / {other}: throughput x{rate / o_rate:.2f}, CPU per MB x{cpu / o_cpu:.2f}")
PY
