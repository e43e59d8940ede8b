# Shared by end-to-end tests that run PELIOTRE in a tmux terminal of 80x25:
# a private directory and tmux server, failure reports with the screen, and
# waits. Source it with the peliotre binary as $1.
set -u
PELIOTRE=$(realpath "$1")
WORK=$(mktemp -d /tmp/peliotre-e2e-XXXXXX)
SOCKET="peliotre-e2e-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  tmux -L "$SOCKET" capture-pane -p -t 0 >&2 2>/dev/null
  exit 1
}

wait_for() {  # wait_for COMMAND...: up to 10 s
  for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done
  return 1
}

screen() { tmux -L "$SOCKET" capture-pane -p -e -t 0; }  # with colours
shows() { tmux -L "$SOCKET" capture-pane -p -t 0 | grep -qF -- "$1"; }

# start_terminal SCRIPT: runs the shell script file in the tmux terminal.
start_terminal() { tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 "bash $1"; }
