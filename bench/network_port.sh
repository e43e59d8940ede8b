#!/usr/bin/env bash
# What a port on a console server costs: display and YMODEM download
# throughput over rfc2217:// (Debian's ser2net on 127.0.0.1 in front of a
# socat pty pair) beside the same over the local pty, in one run, and beside
# the tool a user would pick instead for the network port: socat relaying
# the same ser2net port (raw accepter) into the terminal, and lrzsz's rb
# through socat for the download. Target: the network port costs PELIOTRE no
# more than 10% of its local-pty throughput.
#
#   bench/network_port.sh PELIOTRE_BINARY [MEBIBYTES_SHOWN] [KIB_DOWNLOADED] [RUNS]
set -u
PELIOTRE=$(realpath "$1")
MIB=${2:-8}
KIB=${3:-4096}
RUNS=${4:-3}
# ser2net waits about two characters' time after the device's last byte
# before it sends (chardelay); false gives the network path without it.
CHARDELAY=${CHARDELAY:-true}
WORK=$(mktemp -d /tmp/peliotre-bench-net-XXXXXX)
SOCKET="bench-net-$$"
PIDS=()
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; exec 9>&-; for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$WORK"' EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
now() { date +%s.%N; }

socat pty,raw,echo=0,link="$WORK/p.a" pty,raw,echo=0,link="$WORK/p.b" 2>/dev/null &
PIDS+=($!)
for _ in $(seq 100); do [ -e "$WORK/p.a" ] && [ -e "$WORK/p.b" ] && break; sleep 0.05; done
RFC=$(free_port)
RAW=$(free_port)
cat > "$WORK/ser2net.yaml" <<YAML
connection: &net
  accepter: telnet(rfc2217),tcp,127.0.0.1,$RFC
  connector: serialdev,$WORK/p.a,115200n81,local
  options:
    chardelay: $CHARDELAY
connection: &raw
  accepter: tcp,127.0.0.1,$RAW
  connector: serialdev,$WORK/p.a,115200n81,local
  options:
    chardelay: $CHARDELAY
YAML
ser2net -n -d -u -c "$WORK/ser2net.yaml" -P "$WORK/ser2net.pid" > "$WORK/ser2net.log" 2>&1 &
PIDS+=($!)
sleep 1
exec 9> "$WORK/p.b"  # the far end held open between runs

python3 - "$WORK/stream" "$MIB" <<'PY'
import sys
size = int(float(sys.argv[2]) * 1024 * 1024)
with open(sys.argv[1], "wb") as out:
    line = written = 0
    while written < size:
        text = b"%08d the quick brown fox jumps over the lazy dog 0123456789\r\n" % line
        out.write(text)
        written += len(text)
        line += 1
    out.write(b"END-OF-STREAM\r\n")
PY
mkdir "$WORK/send"
head -c $((KIB * 1024)) /dev/urandom > "$WORK/send/data"

# pane_shows TEXT: until the pane holds the text.
pane_shows() {
  local limit=$(( $(date +%s) + 120 ))
  until tmux -L "$SOCKET" capture-pane -p -t 0 2>/dev/null | grep -qF "$1"; do
    [ "$(date +%s)" -gt "$limit" ] && { echo "the pane never showed $1" >&2; exit 1; }
    sleep 0.01
  done
}

# shown COMMAND: seconds from the first byte written at the far end until the
# stream's end is in an 80x25 pane running COMMAND.
shown() {
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 "cd '$WORK' && exec $1"
  sleep 1.5
  local start end
  start=$(now)
  cat "$WORK/stream" > "$WORK/p.b"
  pane_shows END-OF-STREAM
  end=$(now)
  tmux -L "$SOCKET" kill-server 2>/dev/null
  sleep 0.5
  echo "$end - $start" | bc
}

# downloaded DEVICE: seconds for sb on the far end to deliver the file to
# PELIOTRE's YMODEM receive on DEVICE.
downloaded() {
  rm -rf "$WORK/r" && mkdir "$WORK/r"
  mkfifo "$WORK/r.keys"
  (cd "$WORK/r" && exec "$PELIOTRE" --headless --com1 "$1" --com2 none < "$WORK/r.keys" > /dev/null 2>&1) &
  local peliotre=$!
  exec 7> "$WORK/r.keys"
  sleep 1
  printf '\x1cL4' >&7
  sleep 1.5
  timed_download "$WORK/r/data"
  printf '\x1cZ1' >&7
  exec 7>&-
  wait "$peliotre"
  rm -f "$WORK/r.keys"
}

timed_download() {
  local start end
  start=$(now)
  (cd "$WORK/send" && exec timeout 120 sb -k data < "$WORK/p.b" > "$WORK/p.b" 2>/dev/null) &
  local sender=$!
  local limit=$(( $(date +%s) + 120 ))
  while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt $((KIB * 1024)) ]; do
    [ "$(date +%s)" -gt "$limit" ] && { echo "the download to $1 did not end" >&2; exit 1; }
    sleep 0.005
  done
  end=$(now)
  for _ in $(seq 300); do kill -0 "$sender" 2>/dev/null || break; sleep 0.01; done
  kill "$sender" 2>/dev/null
  wait "$sender" 2>/dev/null
  echo "$end - $start" | bc
}

# rb_via_socat: lrzsz's own receiver on ser2net's raw port through socat.
rb_via_socat() {
  rm -rf "$WORK/l" && mkdir "$WORK/l"
  (cd "$WORK/l" && exec socat TCP:127.0.0.1:"$RAW" EXEC:"rb -q" 2>/dev/null) &
  local relay=$!
  sleep 0.5
  timed_download "$WORK/l/data"
  kill "$relay" 2>/dev/null
  wait "$relay" 2>/dev/null
  sleep 0.5
}

# best SECONDS...: the shortest.
best() { printf '%s\n' "$@" | sort -g | head -1; }

declare -a local_show net_show socat_show local_get net_get rb_get
for run in $(seq "$RUNS"); do
  local_show+=("$(shown "'$PELIOTRE' --com1 '$WORK/p.a' --com2 none")")
  net_show+=("$(shown "'$PELIOTRE' --com1 rfc2217://127.0.0.1:$RFC --com2 none")")
  socat_show+=("$(shown "socat -u TCP:127.0.0.1:$RAW STDOUT")")
  local_get+=("$(downloaded "$WORK/p.a")")
  net_get+=("$(downloaded "rfc2217://127.0.0.1:$RFC")")
  rb_get+=("$(rb_via_socat)")
done

bytes_shown=$(stat -c %s "$WORK/stream")
bytes_got=$((KIB * 1024))
rate() { echo "scale=0; $1 / $2" | bc; }
ratio() { echo "scale=3; $1 / $2" | bc; }
ls=$(best "${local_show[@]}"); ns=$(best "${net_show[@]}"); ss=$(best "${socat_show[@]}")
lg=$(best "${local_get[@]}"); ng=$(best "${net_get[@]}"); rg=$(best "${rb_get[@]}")
echo "== display: $MIB MiB of text into an 80x25 pane, best of $RUNS =="
printf '%-34s %12s %10s\n' "" "bytes/s" "vs local"
printf '%-34s %12s %10s\n' "PELIOTRE, local pty" "$(rate "$bytes_shown" "$ls")" 1.000
printf '%-34s %12s %10s\n' "PELIOTRE, rfc2217:// via ser2net" "$(rate "$bytes_shown" "$ns")" "$(ratio "$ls" "$ns")"
printf '%-34s %12s %10s\n' "socat, ser2net raw port" "$(rate "$bytes_shown" "$ss")" "$(ratio "$ls" "$ss")"
echo "== YMODEM download: $KIB KiB from sb, best of $RUNS =="
printf '%-34s %12s %10s\n' "PELIOTRE, local pty" "$(rate "$bytes_got" "$lg")" 1.000
printf '%-34s %12s %10s\n' "PELIOTRE, rfc2217:// via ser2net" "$(rate "$bytes_got" "$ng")" "$(ratio "$lg" "$ng")"
printf '%-34s %12s %10s\n' "rb through socat, raw port" "$(rate "$bytes_got" "$rg")" "$(ratio "$lg" "$rg")"
