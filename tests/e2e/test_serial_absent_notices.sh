#!/usr/bin/env bash
# Both ports absent: the bottom row keeps a part for each notice with the
# path's end, in an 80x25 and a 100x40 terminal; the taller one's status
# line shows whole pieces only (the ports, the keys' port, the log), and a
# send's progress against the file's size. The one-line editor puts ESC into
# its line as its escape.
source "$(dirname "$0")/serial_helpers.sh"

# start_in_pane WIDTH HEIGHT ARGS...: a fresh terminal of that size.
start_in_pane() {
  local width=$1 height=$2
  shift 2
  if peliotre_running; then
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
    # A new server on the socket only once the old one is gone.
    for _ in $(seq 100); do [ -S "/tmp/tmux-$(id -u)/$TMUX_SOCKET" ] || break; sleep 0.05; done
  fi
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -x "$width" -y "$height" "cd '$WORK' && exec '$PELIOTRE' $*"
  wait_screen "PELIOTRE Ver" 10 || fail "PELIOTRE did not start in ${width}x${height}"
}

# whole_pieces ROW: every piece of the status line before the keys is one
# of the words the line is made of, none cut.
whole_pieces() {
  local words=${1%%  *F1 menu*}
  local piece
  IFS='|' read -ra pieces <<< "$words"
  for piece in "${pieces[@]}"; do
    piece=${piece# }
    piece=${piece% }
    case "$piece" in
      "COM"[12]" "*" absent" | "COM"[12]" none" | "COM1 "*" B"*"-C8-S1-PNO-X"[NY] | "to COM"[12] | "log NOTICE.LOG") ;;
      "up SEND.BIN "[0-9]*"/300 "[0-9]*"%") ;;
      *) fail "a cut or unknown piece '$piece' in '$1'" ;;
    esac
  done
}

echo "not a tty" > "$WORK/notatty"

# 80x25: different reasons, each with its own part and its path's end.
start_in_pane 80 25 --com1 "$WORK/missing/ttyUSB7" --com2 "$WORK/notatty"
wait_screen "not a terminal device" 5 || fail "no notice for COM2"
row=$(screen_row 25)
[ "$row" = " COM1: ...USB7: No such file or directory  COM2: ...atty: not a terminal device" ] ||
  fail "80x25 bottom row: '$row'"
[ "$(screen_text | wc -l)" -eq 25 ] || fail "a 25-row terminal got a status line"
# The one-line editor (F8): ESC stands in the line as backslash and caret;
# the notice stays.
keys F8
sleep 0.3
keys Escape
sleep 0.3
keys x
wait_screen '\^x' 5 || fail "ESC in the one-line editor: '$(screen_row 24)'"
[ "$(screen_row 25)" = "$row" ] || fail "the notice went with the editor: '$(screen_row 25)'"

# 100x40: the same reason said once, both paths whole where they fit; the
# status line under the screen with the log opened (F4).
start_in_pane 100 40 --com1 "$WORK/ttyUSB7" --com2 "$WORK/ttyUSB8"
wait_screen "both absent" 5 || fail "no notice in 100x40"
row=$(screen_row 25)
case "$row" in
  " COM1 ..."*"/ttyUSB7, COM2 ..."*"/ttyUSB8: both absent: No such file or directory") ;;
  *) fail "100x40 bottom row: '$row'" ;;
esac
keys F4
sleep 0.5
keys C-z NOTICE.LOG Enter
wait_screen "log NOTICE.LOG" 5 || fail "the status line does not show the log: '$(screen_row 26)'"
status=$(screen_row 26)
case "$status" in
  "COM1 <"*"/ttyUSB7 absent | to COM1 | log NOTICE.LOG"*"F1 menu  Alt+H help  Ctrl+\\ Z quit") ;;
  *) fail "100x40 status line: '$status'" ;;
esac
[ "${#status}" -le 100 ] || fail "the status line is wider than the terminal"
whole_pieces "$status"
[ "$(screen_row 25)" = "$row" ] || fail "the notice went with the log prompt: '$(screen_row 25)'"

# 100x40 with COM1 on a line: a send's progress against its size, whole.
pty_pair com1
head -c 300 /dev/urandom > "$WORK/SEND.BIN"
start_in_pane 100 40 --com1 "$WORK/com1.a" --com2 "$WORK/ttyUSB8"
keys 'C-\' M
wait_screen "Binary upload" 5 || fail "no protocol menu"
keys 2
wait_screen "Please input the file name" 5 || fail "no upload prompt"
keys C-z
keys -l SEND.BIN
keys Enter
wait_screen "up SEND.BIN 128/300 42%" 5 || fail "the status line does not show the send: '$(screen_row 26)'"
whole_pieces "$(screen_row 26)"
echo "absent notices e2e: all checks passed"
