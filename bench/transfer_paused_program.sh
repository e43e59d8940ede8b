#!/usr/bin/env bash
# A background transfer while a program pauses: PELIOTRE's XMODEM-1K and
# YMODEM send and receive at 115200 baud, each once with a program that
# loops on TIME "1" and once with no program (the program only starts the
# transfer and ends), and lrzsz's own pair on the same link, in the same run.
#
#   bench/transfer_paused_program.sh PELIOTRE_BINARY [KIB [ROUNDS]]
#
# The link is bench/transfer_link.py limited to 115200 baud. A run's time is
# the lrzsz peer's life, from its start to its exit; a cell is the median of
# ROUNDS (default 3). "paused/free" is the time with the TIME loop over the
# time without it: 1.00 is no cost.
set -u
PELIOTRE=$(realpath "$1")
KIB=${2:-128}
ROUNDS=${3:-3}
HERE=$(dirname "$(realpath "$0")")
PIPE_PEER="$HERE/../tests/e2e/pipe_peer.py"
WORK=$(mktemp -d /tmp/peliotre-bench-paused-XXXXXX)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir "$WORK/ours" "$WORK/peer"
head -c $((KIB * 1024)) /dev/urandom > "$WORK/ours/DATA.BIN"
cp "$WORK/ours/DATA.BIN" "$WORK/peer/data.bin"

python3 "$HERE/transfer_link.py" "$WORK/left" "$WORK/right" "$WORK/stats" 115200 &
PIDS+=($!)
for _ in $(seq 100); do [ -e "$WORK/left" ] && [ -e "$WORK/right" ] && break; sleep 0.05; done

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# program COMMAND LOOP: AUTOEXEC.PRG starts the transfer, then pauses on
# TIME "1" for ever (LOOP=1) or ends.
program() {
  if [ "$2" = 1 ]; then
    printf '%s\r\n' "$1" 'LABEL "WAIT"' 'TIME "1"' 'GOTO "WAIT"' 'END "0"' > "$WORK/ours/AUTOEXEC.PRG"
  else
    printf '%s\r\n' "$1" 'END "0"' > "$WORK/ours/AUTOEXEC.PRG"
  fi
}

# run_ours COMMAND LOOP PEER...: PELIOTRE with the program on the left, the
# lrzsz peer on the right; prints the peer's seconds.
run_ours() {
  local command=$1 loop=$2
  shift 2
  program "$command" "$loop"
  rm -f "$WORK/ours/RECEIVED.BIN" "$WORK/ours/data.bin" "$WORK/ours/"*.HBK "$WORK/peer/out"
  (cd "$WORK/ours" && exec "$PELIOTRE" --headless --com1 "$WORK/left" --com2 none < /dev/null > /dev/null 2>&1) &
  local pid=$!
  sleep 1.5  # started; its request (a receive) waits on the link
  local start end
  start=$(now)
  (cd "$WORK/peer" && exec python3 "$PIPE_PEER" "$WORK/right" "$@" 2> /dev/null) || echo "peer failed: $*" >&2
  end=$(now)
  sleep 0.5
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  timeout 0.3 cat "$WORK/right" > /dev/null  # what PELIOTRE said as it ended
  echo "$end - $start" | bc
}

# run_pair SENDER RECEIVER: lrzsz on both ends of the same link.
run_pair() {
  rm -f "$WORK/peer/out" "$WORK/ours/out"
  (cd "$WORK/peer" && exec $1 < "$WORK/left" > "$WORK/left" 2> /dev/null) &
  local sender=$!
  local start end
  start=$(now)
  (cd "$WORK/ours" && exec python3 "$PIPE_PEER" "$WORK/right" $2 2> /dev/null) || echo "pair failed: $2" >&2
  end=$(now)
  wait "$sender" 2>/dev/null
  echo "$end - $start" | bc
}

echo "== $KIB KiB at 115200 baud, median of $ROUNDS"
printf '%-18s %10s %10s %12s %10s\n' transfer "free" "paused" "paused/free" "lrzsz"
row() {  # row LABEL COMMAND PEER_ARGS PAIR_SENDER PAIR_RECEIVER
  local free=() paused=() pair=()
  for _ in $(seq "$ROUNDS"); do
    # shellcheck disable=SC2086
    free+=("$(run_ours "$2" 0 $3)")
    # shellcheck disable=SC2086
    paused+=("$(run_ours "$2" 1 $3)")
    pair+=("$(run_pair "$4" "$5")")
  done
  local f p l
  f=$(median "${free[@]}")
  p=$(median "${paused[@]}")
  l=$(median "${pair[@]}")
  printf '%-18s %9.2fs %9.2fs %12s %9.2fs\n' "$1" "$f" "$p" "$(echo "scale=3; $p / $f" | bc)" "$l"
}
row "send XMODEM-1K" 'BINUP "DATA.BIN,3"' "rx -q -c out" "sx -q -k data.bin" "rx -q -c out"
row "send YMODEM" 'BINUP "DATA.BIN,4"' "rb -q -y" "sb -q data.bin" "rb -q -y"
row "receive XMODEM-1K" 'BINDN "RECEIVED.BIN,3"' "sx -q -k data.bin" "sx -q -k data.bin" "rx -q -c out"
row "receive YMODEM" 'BINDN "X,4"' "sb -q data.bin" "sb -q data.bin" "rb -q -y"
echo "free: the program started the transfer and ended; paused: it loops on TIME \"1\"; lrzsz: its own pair"
