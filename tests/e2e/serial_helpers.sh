# Shared by the serial end-to-end tests: a private directory, socat pty
# pairs, PELIOTRE in a tmux pane of 80x25, and small waits.
set -u

PELIOTRE=$(realpath "$1")
WORK=$(mktemp -d /tmp/peliotre-serial-XXXXXX)
TMUX_SOCKET="peliotre-serial-$$"
SOCAT_PIDS=()
READER_PIDS=()

cleanup() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
  for pid in "${READER_PIDS[@]}" "${SOCAT_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2
  exit 1
}

# pty_pair NAME: $WORK/NAME.a for PELIOTRE, $WORK/NAME.b for the peer.
pty_pair() {
  socat pty,raw,echo=0,link="$WORK/$1.a" pty,raw,echo=0,link="$WORK/$1.b" 2>/dev/null &
  SOCAT_PIDS+=($!)
  eval "SOCAT_$1=$!"
  for _ in $(seq 100); do
    [ -e "$WORK/$1.a" ] && [ -e "$WORK/$1.b" ] && return 0
    sleep 0.05
  done
  fail "socat pair $1 did not come up"
}

# peer_reader NAME: everything PELIOTRE sends on the pair goes to $WORK/NAME.out.
peer_reader() {
  : > "$WORK/$1.out"
  cat "$WORK/$1.b" >> "$WORK/$1.out" &
  READER_PIDS+=($!)
}

# start_peliotre ARGS...: runs in $WORK (its DOS current directory).
start_peliotre() {
  local command="cd '$WORK' && exec '$PELIOTRE' $*"
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 "$command"
  wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start"
}

screen_text() { tmux -L "$TMUX_SOCKET" capture-pane -p -t 0 2>/dev/null; }
screen_row() { screen_text | sed -n "$1p"; }  # rows from 1

# wait_screen TEXT SECONDS: the text appears anywhere on the screen.
wait_screen() {
  local limit=$(( $(date +%s) + ${2:-5} ))
  while [ "$(date +%s)" -le "$limit" ]; do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

# wait_file FILE TEXT SECONDS: the file holds the text.
wait_file() {
  local limit=$(( $(date +%s) + ${3:-5} ))
  while [ "$(date +%s)" -le "$limit" ]; do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

keys() { tmux -L "$TMUX_SOCKET" send-keys -t 0 "$@"; }
peliotre_running() { tmux -L "$TMUX_SOCKET" has-session 2>/dev/null; }

# stop_peliotre: ends PELIOTRE as a closed terminal does (SIGHUP) and waits
# for its orderly exit, so that the next start finds its line unlocked.
stop_peliotre() {
  local pids pid
  pids=$(tmux -L "$TMUX_SOCKET" list-panes -a -F '#{pane_pid}' 2>/dev/null)
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
  for pid in $pids; do
    for _ in $(seq 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  done
}
