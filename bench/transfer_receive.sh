#!/usr/bin/env bash
# Download throughput of each protocol from lrzsz's senders: PELIOTRE's
# receive against lrzsz's own receiver (rx, rb) on the same link in the same
# run, on an unlimited pty pair and on a link limited to 115200 baud
# (11,520 bytes/s). The time runs from the sender's start until the whole
# file is on disk (the batch end after it is not counted). lrzsz has no
# YMODEM-G receiver: protocol 5 is compared with its plain YMODEM. "CPU/MB"
# is the receiver's user and system time per MiB received: PELIOTRE's from
# its scheduler's counts around each receive, lrzsz's receiver's from its
# rusage, both to the microsecond.
#
#   bench/transfer_receive.sh PELIOTRE_BINARY [KIB_UNLIMITED] [KIB_LIMITED]
set -u
PELIOTRE=$(realpath "$1")
KIB_FAST=${2:-4096}
KIB_SLOW=${3:-192}
HERE=$(dirname "$(realpath "$0")")
source "$HERE/bench_helpers.sh"
WORK=$(mktemp -d /tmp/peliotre-bench-xfer-XXXXXX)
trap 'exec 7>&- 9>&-; kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT

pair() {
  socat pty,raw,echo=0,link="$WORK/$1.a" pty,raw,echo=0,link="$WORK/$1.b" 2>/dev/null &
  for _ in $(seq 100); do [ -e "$WORK/$1.a" ] && [ -e "$WORK/$1.b" ] && return; sleep 0.05; done
  echo "no pty pair" >&2
  exit 1
}

# The receiver's end is $WORK/p.a, the sender's $WORK/p.b: a socat pair, or
# the link limited to 115200 baud.
setup_link() {
  if [ "$1" = limited ]; then
    python3 "$HERE/transfer_link.py" "$WORK/p.a" "$WORK/p.b" "$WORK/stats" 115200 &
    for _ in $(seq 100); do [ -e "$WORK/p.a" ] && [ -e "$WORK/p.b" ] && break; sleep 0.05; done
  else
    pair p
  fi
  SENDER_END="$WORK/p.b"
  exec 9> "$SENDER_END"  # a sender's last bytes are not lost when it closes
}

# Each receiver gets a fresh link: nothing one left in the ptys reaches the next.
teardown_link() {
  exec 9>&-
  kill $(jobs -p) 2>/dev/null
  wait 2>/dev/null
  rm -f "$WORK"/p.* "$WORK"/stats
}

now() { date +%s.%N; }

# wait_size FILE BYTES: until the file holds at least that many bytes.
# A receive that does not finish within 120 seconds is given up (and said so).
wait_size() {
  local deadline=$(( $(date +%s) + 120 ))
  while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt "$2" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "receive of $1 did not finish" >&2; return; }
    sleep 0.005
  done
}

sender_flags() { case $1 in 1|2) echo "sx";; 3) echo "sx -k";; *) echo "sb -k";; esac; }

# timed_send PROTOCOL FILE RECEIVED: seconds until RECEIVED is complete.
timed_send() {
  local start end
  start=$(now)
  (cd "$WORK/send" && exec timeout 60 $(sender_flags "$1") "$2" < "$SENDER_END" > "$SENDER_END" 2>/dev/null) &
  local sender=$!
  wait_size "$3" "$(stat -c %s "$WORK/send/$2")"
  end=$(now)
  # A sender whose last ACK was lost on the pty would wait for it a long time.
  for _ in $(seq 300); do kill -0 "$sender" 2>/dev/null || break; sleep 0.01; done
  kill "$sender" 2>/dev/null
  wait "$sender" 2>/dev/null
  echo "$end - $start" | bc
}

peliotre_run() {
  local link=$1 file=$2
  rm -rf "$WORK/r" && mkdir "$WORK/r"
  mkfifo "$WORK/r.keys"
  (cd "$WORK/r" && exec "$PELIOTRE" --headless --com1 "$WORK/p.a" --com2 none < "$WORK/r.keys" > /dev/null 2>&1) &
  local peliotre=$!
  exec 7> "$WORK/r.keys"
  for protocol in 1 2 3 4 5; do
    local received="$WORK/r/$file"
    if [ "$protocol" -le 3 ]; then
      printf '\x1cL%sX%s\r' "$protocol" "$protocol" >&7
      received="$WORK/r/X$protocol"
    else
      printf '\x1cL%s' "$protocol" >&7
    fi
    sleep 1.5  # the receive is asking already when the sender starts
    local cpu0
    cpu0=$(cpu_of "$peliotre")
    PELIOTRE_TIME[$protocol]=$(timed_send "$protocol" "$file" "$received")
    PELIOTRE_CPU[$protocol]=$(echo "$(cpu_of "$peliotre") - $cpu0" | bc)
    sleep 0.5
    rm -f "$WORK/r/"*
  done
  printf '\x1cZ1' >&7
  exec 7>&-
  wait "$peliotre"
  rm -f "$WORK/r.keys"
}

lrzsz_run() {
  local link=$1 file=$2
  for protocol in 1 2 3 4 5; do
    setup_link "$link"
    rm -rf "$WORK/l" && mkdir "$WORK/l"
    local receiver="rb" received="$WORK/l/$file"
    case $protocol in
      1) receiver="rx X"; received="$WORK/l/X" ;;
      2|3) receiver="rx -c X"; received="$WORK/l/X" ;;
    esac
    rm -f "$WORK/lrzsz_cpu"
    (cd "$WORK/l" && cpu_timed "$WORK/lrzsz_cpu" $receiver < "$WORK/p.a" > "$WORK/p.a" \
      2>/dev/null) &
    local pid=$!
    sleep 0.3
    LRZSZ_TIME[$protocol]=$(timed_send "$protocol" "$file" "$received")
    sleep 1  # rx may still wait for a second EOT that sx never sends
    # The receiver itself is ended, so that time reports on it.
    local receiver_pid
    receiver_pid=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null)
    [ -n "$receiver_pid" ] && kill $receiver_pid 2>/dev/null
    wait "$pid" 2>/dev/null
    LRZSZ_CPU[$protocol]=$(cat "$WORK/lrzsz_cpu" 2>/dev/null || echo 0)
    teardown_link
  done
}

mkdir "$WORK/send"
names=("" "XMODEM 128 SUM" "XMODEM 128 CRC" "XMODEM 1K CRC" "YMODEM" "YMODEM-G")
for link in unlimited limited; do
  kib=$KIB_FAST
  [ "$link" = limited ] && kib=$KIB_SLOW
  file="data$kib"
  head -c $((kib * 1024)) /dev/urandom > "$WORK/send/$file"
  bytes=$((kib * 1024))
  declare -a PELIOTRE_TIME LRZSZ_TIME PELIOTRE_CPU LRZSZ_CPU
  setup_link "$link"
  peliotre_run "$link" "$file"
  teardown_link
  lrzsz_run "$link" "$file"
  echo "== $link link, $kib KiB file =="
  printf '%-16s %12s %12s %8s %10s %10s %9s\n' protocol "PELIOTRE B/s" "lrzsz B/s" ratio "CPU/MB us" "CPU/MB lz" \
    "CPU ratio"
  for protocol in 1 2 3 4 5; do
    ours=$(echo "$bytes / ${PELIOTRE_TIME[$protocol]}" | bc)
    theirs=$(echo "$bytes / ${LRZSZ_TIME[$protocol]}" | bc)
    cpu_ours=$(echo "${PELIOTRE_CPU[$protocol]} $bytes" | awk '{ printf "%.3f", $1 * 1048576 / $2 }')
    cpu_theirs=$(echo "${LRZSZ_CPU[$protocol]} $bytes" | awk '{ printf "%.3f", $1 * 1048576 / $2 }')
    cpu_ratio=$(echo "$cpu_ours $cpu_theirs" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "-" }')
    printf '%-16s %12s %12s %8s %9ss %9ss %9s\n' "${names[$protocol]}" "$ours" "$theirs" \
      "$(echo "scale=2; $ours / $theirs" | bc)" "$cpu_ours" "$cpu_theirs" "$cpu_ratio"
  done
  echo "CPU ratio: PELIOTRE's CPU per MiB / lrzsz's receiver's (below 1: PELIOTRE spends less)"
  [ "$link" = limited ] && echo "YMODEM-G / line limit 11520 B/s: $(echo "scale=3; $bytes / ${PELIOTRE_TIME[5]} / 11520" | bc)"
done
