# Shared by the network-port end-to-end tests: Debian's ser2net on
# 127.0.0.1 with a configuration of its own, in front of socat pty pairs:
# an RFC 2217 accepter on pair "net" and a raw one on pair "raw".
source "$(dirname "${BASH_SOURCE[0]}")/serial_helpers.sh"
command -v ser2net > /dev/null || { echo "ser2net is not installed (scripts/install-deps)"; exit 77; }

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

RFC_PORT=$(free_port)
RAW_PORT=$(free_port)
SER2NET_PID=""

write_ser2net_config() {
  cat > "$WORK/ser2net.yaml" <<YAML
connection: &net
  accepter: telnet(rfc2217),tcp,127.0.0.1,$RFC_PORT
  connector: serialdev,$WORK/net.a,9600n81,local
connection: &raw
  accepter: tcp,127.0.0.1,$RAW_PORT
  connector: serialdev,$WORK/raw.a,9600n81,local
YAML
}

# listening PORT: something accepts on 127.0.0.1:PORT.
listening() { ss -Hltn "sport = :$1" 2>/dev/null | grep -q LISTEN; }

start_ser2net() {
  [ -f "$WORK/ser2net.yaml" ] || write_ser2net_config
  ser2net -n -d -u -c "$WORK/ser2net.yaml" -P "$WORK/ser2net.pid" >> "$WORK/ser2net.log" 2>&1 &
  SER2NET_PID=$!
  READER_PIDS+=("$SER2NET_PID")
  for _ in $(seq 100); do
    listening "$RFC_PORT" && listening "$RAW_PORT" && return 0
    sleep 0.05
  done
  fail "ser2net did not come up: $(cat "$WORK/ser2net.log")"
}

stop_ser2net() {
  kill "$SER2NET_PID" 2>/dev/null
  wait "$SER2NET_PID" 2>/dev/null
}
