#!/usr/bin/env bash
# Upload throughput: PELIOTRE's send of each protocol to lrzsz's receivers,
# against lrzsz's own sender and receiver on the same link in the same run;
# once unlimited and once through a link of 115200 baud. YMODEM-G goes to a
# second PELIOTRE (lrzsz has no YMODEM-G receiver) and is held against
# lrzsz's YMODEM pair and against the line limit.
#
#   bench/transfer_send.sh PELIOTRE_BINARY [UNLIMITED_KIB [LIMITED_KIB [ROUNDS [LIMITED_ROUNDS]]]]
#
# ROUNDS (default 3) repeats the unlimited runs, LIMITED_ROUNDS (default 1)
# the runs on the link paced by its baud rate, which take a few minutes
# each: a CPU ratio at 115200 is a median worth having only over three
# (lrzsz's own CPU per MiB there varies by half from run to run).
#
# The unlimited link is a socat pty pair, the limited one bench/transfer_link.py.
# A run's time is the receiver's life, from its start to its exit (or, for
# PELIOTRE's receive, to the whole file on disk). "line use" is the data
# phase at the link: bytes sender to receiver over the time from the first
# to the last of them, against the line's 11520 bytes a second. "CPU/MB" is
# the sender's user and system time per MiB sent: PELIOTRE's from its
# scheduler's counts around each send, lrzsz's sender's from its rusage. The
# YMODEM-G row's receiver is a PELIOTRE too; its CPU/MB is shown after the
# table.
set -u
PELIOTRE=$(realpath "$1")
UNLIMITED_KIB=${2:-3072}
LIMITED_KIB=${3:-256}
ROUNDS=${4:-3}
LIMITED_ROUNDS=${5:-1}
HERE=$(dirname "$(realpath "$0")")
source "$HERE/bench_helpers.sh"
PIPE_PEER="$HERE/../tests/e2e/pipe_peer.py"
WORK=$(mktemp -d /tmp/peliotre-bench-send-XXXXXX)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir "$WORK/recv" "$WORK/got"

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }

start_link() {  # start_link [BAUD]: a socat pty pair, or the relay limited to BAUD
  if [ $# -eq 0 ]; then
    socat pty,raw,echo=0,link="$WORK/left" pty,raw,echo=0,link="$WORK/right" 2> /dev/null &
  else
    python3 "$HERE/transfer_link.py" "$WORK/left" "$WORK/right" "$WORK/stats" "$@" &
  fi
  LINK_PID=$!
  PIDS+=("$LINK_PID")
  for _ in $(seq 100); do [ -e "$WORK/left" ] && [ -e "$WORK/right" ] && break; sleep 0.05; done
}
stop_link() { kill "$LINK_PID"; wait "$LINK_PID" 2>/dev/null; }
link_stats() {  # the data-phase bytes and seconds since the last call
  [ "$LINK_LIMITED" = 1 ] || { echo "0 0"; return; }  # no counts on the socat pair
  rm -f "$WORK/stats"
  kill -USR1 "$LINK_PID"
  for _ in $(seq 100); do [ -s "$WORK/stats" ] && break; sleep 0.01; done
  cat "$WORK/stats"
}

# start_headless NAME DIR DEVICE: PELIOTRE headless in DIR on DEVICE, its
# keys from the FIFO $WORK/NAME_keys; its pid in HEADLESS_PID.
start_headless() {
  rm -f "$WORK/$1_keys"
  mkfifo "$WORK/$1_keys"
  (cd "$2" && TZ=JST-9 exec "$PELIOTRE" --headless --com1 "$3" --com2 none < "$WORK/$1_keys" > /dev/null 2>&1) &
  HEADLESS_PID=$!
  PIDS+=("$HEADLESS_PID")
}

# The sender on the left, its keys on descriptor 7.
start_sender() {
  start_headless send "$WORK" "$WORK/left"
  SENDER_PID=$HEADLESS_PID
  exec 7> "$WORK/send_keys"
  sleep 1
}
stop_sender() { exec 7>&-; kill "$SENDER_PID" 2>/dev/null; wait "$SENDER_PID" 2>/dev/null; }
# The menu's M, the protocol, Ctrl+Z to clear the prompt, the name, Enter.
upload_keys() { printf '\034M%s\032%s\r' "$1" "$2" >&7; }

# receive COMMAND...: runs an lrzsz receiver on the right; prints its seconds.
receive() {
  rm -rf "$WORK/got" && mkdir "$WORK/got"
  local start end
  start=$(now)
  (cd "$WORK/got" && exec python3 "$PIPE_PEER" "$WORK/right" "$@" 2> /dev/null) || echo "receiver failed: $*" >&2
  end=$(now)
  elapsed "$start" "$end"
}

# A second PELIOTRE receiving YMODEM-G on the right, its keys on descriptor 6.
start_g_receiver() {
  start_headless recv "$WORK/recv" "$WORK/right"
  G_PID=$HEADLESS_PID
  exec 6> "$WORK/recv_keys"
  sleep 1
}
stop_g_receiver() { exec 6>&-; kill "$G_PID" 2>/dev/null; wait "$G_PID" 2>/dev/null; }

# receive_g SIZE: the receive started, until the whole file is on disk.
receive_g() {
  rm -f "$WORK/recv/data.bin"
  local start end
  start=$(now)
  printf '\034L5' >&6
  for _ in $(seq 60000); do
    [ "$(stat -c %s "$WORK/recv/data.bin" 2>/dev/null || echo -1)" = "$1" ] && break
    sleep 0.01
  done
  end=$(now)
  elapsed "$start" "$end"
}

per_mib() { echo "$1 $2" | awk '{ printf "%.3f", $1 * 1048576 / $2 }'; }  # per_mib SECONDS BYTES
cpu_ratio() { echo "$1 $2" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "-" }'; }  # ours / theirs

rate() { echo "scale=0; $1 / $2" | bc; }
ratio() { echo "scale=2; $2 / $1" | bc; }  # time of lrzsz / time of PELIOTRE: above 1 is faster
line_use() { echo "$1" | awk '{ if ($2 > 0) printf "%.1f%%", 100 * $1 / $2 / 11520; else print "-" }'; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run_link LABEL KIB ROUNDS [BAUD]: each round runs PELIOTRE's five sends,
# then lrzsz's four pairs (the two cannot hold the link's end at once); a
# cell is the median of its rounds, so that one slow moment of the machine
# does not decide a ratio.
run_link() {
  local label=$1 kib=$2 rounds=$3
  shift 3
  LINK_LIMITED=$(( $# > 0 ))
  head -c $((kib * 1024)) /dev/urandom > "$WORK/data.bin"
  local size=$((kib * 1024))
  start_link "$@"
  echo "== $label: $kib KiB, median of $rounds"
  printf '%-22s %10s %10s %10s %8s %10s %9s %9s %9s\n' protocol "PELIOTRE" "lrzsz" "B/s ours" "ratio" "line use" \
    "CPU/MB us" "CPU/MB lz" "CPU ratio"
  local names=("XMODEM 128 checksum" "XMODEM 128 CRC" "XMODEM 1K" "YMODEM")
  local receivers=("rx -q out" "rx -q -c out" "rx -q -c out" "rb -q -y")
  local senders=("sx -q data.bin" "sx -q data.bin" "sx -q -k data.bin" "sb -q data.bin")
  local ours=() theirs=() stats=()  # per protocol: one time per round
  local our_cpu=() their_cpu=() g_cpu=""  # per protocol: one CPU time per round
  for round in $(seq "$rounds"); do
    start_sender
    for protocol in 1 2 3 4; do
      link_stats > /dev/null
      local cpu0
      cpu0=$(cpu_of "$SENDER_PID")
      upload_keys "$protocol" data.bin
      sleep 0.3
      ours[$protocol]+=" $(receive ${receivers[$((protocol - 1))]})"
      stats[$protocol]=$(link_stats)
      sleep 1.5  # the send ends (YMODEM: its empty block 0)
      our_cpu[$protocol]+=" $(echo "$(cpu_of "$SENDER_PID") - $cpu0" | bc)"
    done
    start_g_receiver
    link_stats > /dev/null
    local cpu0 g0
    cpu0=$(cpu_of "$SENDER_PID")
    g0=$(cpu_of "$G_PID")
    upload_keys 5 data.bin &
    ours[5]+=" $(receive_g "$size")"
    stats[5]=$(link_stats)
    sleep 3
    our_cpu[5]+=" $(echo "$(cpu_of "$SENDER_PID") - $cpu0" | bc)"
    g_cpu+=" $(echo "$(cpu_of "$G_PID") - $g0" | bc)"
    stop_g_receiver
    stop_sender
    for protocol in 1 2 3 4; do
      link_stats > /dev/null
      local sender=${senders[$((protocol - 1))]}
      rm -f "$WORK/lrzsz_cpu"
      (cd "$WORK" && cpu_timed "$WORK/lrzsz_cpu" $sender < "$WORK/left" > "$WORK/left" 2> /dev/null) &
      local sender_pid=$!
      theirs[$protocol]+=" $(receive ${receivers[$((protocol - 1))]})"
      wait "$sender_pid" 2>/dev/null
      their_cpu[$protocol]+=" $(cat "$WORK/lrzsz_cpu" 2>/dev/null || echo 0)"
    done
  done
  theirs[5]=${theirs[4]}  # YMODEM-G is held against lrzsz's YMODEM pair
  their_cpu[5]=${their_cpu[4]}
  names[4]="YMODEM-G (to PELIOTRE)"
  for protocol in 1 2 3 4 5; do
    # shellcheck disable=SC2086
    local a b ca cb
    a=$(median ${ours[$protocol]})
    b=$(median ${theirs[$protocol]})
    ca=$(per_mib "$(median ${our_cpu[$protocol]})" "$size")
    cb=$(per_mib "$(median ${their_cpu[$protocol]})" "$size")
    printf '%-22s %9.2fs %9.2fs %10s %8s %10s %8ss %8ss %9s\n' "${names[$((protocol - 1))]}" "$a" "$b" \
      "$(rate "$size" "$a")" "$(ratio "$a" "$b")" "$(line_use "${stats[$protocol]}")" "$ca" "$cb" "$(cpu_ratio "$ca" "$cb")"
  done
  # shellcheck disable=SC2086
  echo "YMODEM-G receiver (PELIOTRE) CPU/MB: $(per_mib "$(median $g_cpu)" "$size")s"
  stop_link
}

run_link "unlimited" "$UNLIMITED_KIB" "$ROUNDS"
run_link "115200 baud" "$LIMITED_KIB" "$LIMITED_ROUNDS" 115200
echo "ratio: lrzsz's time / PELIOTRE's time (above 1: PELIOTRE is faster); YMODEM-G against lrzsz's YMODEM pair"
echo "CPU ratio: PELIOTRE's CPU per MiB / the lrzsz sender's (below 1: PELIOTRE spends less)"
