#!/usr/bin/env bash
# Received BEL bytes must not slow terminal mode: bytes per second through
# terminal mode (shown in a tmux pane of 80x25 and logged) of 1 MiB of
# random bytes with their BEL bytes, against the same MiB with every BEL
# replaced, in the same run. The ratio should be close to 1.
#
#   bench/bell_receive.sh PELIOTRE_BINARY [KIB]   (KIB: stream size, default 1024)
set -u
PELIOTRE=$(realpath "$1")
KIB=${2:-1024}
WORK=$(mktemp -d /tmp/peliotre-bench-XXXXXX)
SOCKET="peliotre-bench-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT

python3 - "$WORK" "$KIB" <<'PY'
import os, random, sys
random.seed(2026)
data = bytearray(random.getrandbits(8) for _ in range(int(sys.argv[2]) * 1024))
open(os.path.join(sys.argv[1], "bell"), "wb").write(data)
print("BEL bytes in the stream:", data.count(7))
open(os.path.join(sys.argv[1], "quiet"), "wb").write(data.replace(b"\x07", b"\x06"))
PY

# run_stream NAME: seconds until the log holds the whole stream.
run_stream() {
  local name=$1 size
  size=$(stat -c %s "$WORK/$name")
  rm -f "$WORK/LOG.TXT" "$WORK/line.a" "$WORK/line.b"
  socat pty,raw,echo=0,link="$WORK/line.a" pty,raw,echo=0,link="$WORK/line.b" 2>/dev/null &
  local socat=$!
  for _ in $(seq 100); do [ -e "$WORK/line.b" ] && break; sleep 0.05; done
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$WORK' && exec '$PELIOTRE' --com1 '$WORK/line.a' --com2 none"
  sleep 1
  tmux -L "$SOCKET" send-keys -t 0 'C-\' B
  sleep 0.5
  tmux -L "$SOCKET" send-keys -t 0 -l LOG.TXT
  tmux -L "$SOCKET" send-keys -t 0 Enter
  sleep 0.5
  local start end
  start=$(date +%s%N)
  cat "$WORK/$name" > "$WORK/line.b" &
  local writer=$!
  while [ "$(stat -c %s "$WORK/LOG.TXT" 2>/dev/null || echo 0)" -lt "$size" ]; do
    sleep 0.01
    end=$(date +%s%N)
    if [ $(( (end - start) / 1000000000 )) -gt 120 ]; then echo "timeout on $name" >&2; break; fi
  done
  end=$(date +%s%N)
  kill "$writer" 2>/dev/null
  tmux -L "$SOCKET" kill-server 2>/dev/null
  kill "$socat" 2>/dev/null
  wait 2>/dev/null
  echo $(( (end - start) / 1000 ))  # microseconds
}

with_bel=$(run_stream bell)
without_bel=$(run_stream quiet)
python3 - "$with_bel" "$without_bel" "$KIB" <<'PY'
import sys
with_bel, without_bel = (int(v) / 1e6 for v in sys.argv[1:3])
size = int(sys.argv[3]) * 1024
print("with BEL:     %10.0f bytes/s (%.2f s)" % (size / with_bel, with_bel))
print("BEL replaced: %10.0f bytes/s (%.2f s)" % (size / without_bel, without_bel))
print("ratio with/without BEL: %.2f" % (without_bel / with_bel))
PY
