# Shared by the send end-to-end tests: PELIOTRE on one end of a pty pair,
# started uploads through the menu (M, the protocol digit, the file name),
# and the StatusWord read from the help screen.
source "$(dirname "${BASH_SOURCE[0]}")/serial_helpers.sh"

# make_file NAME SIZE: random bytes.
make_file() { head -c "$2" /dev/urandom > "$WORK/$1"; }

# menu_upload PROTOCOL NAME: starts a send from the main menu's M.
menu_upload() {
  keys 'C-\' M
  wait_screen " Binary upload" 5 || fail "no protocol menu"
  keys "$1"
  wait_screen "Please input the file name" 5 || fail "no file name prompt"
  keys Home
  keys -l "$2"
  keys Enter
}

# status_word: the 16 digits of StatusWord on the help screen.
status_word() {
  keys 'C-\' S
  wait_screen "Enter = END" 5 || fail "no help screen"
  local word
  word=$(screen_text | grep -oE '[01]{16}' | head -1)
  keys Enter
  wait_screen "Enter = END" 0 && sleep 0.2
  echo "$word"
}

# wait_send_over SECONDS: bit 1000h (a send runs) clears.
wait_send_over() {
  local limit=$(( $(date +%s) + $1 )) word
  while [ "$(date +%s)" -le "$limit" ]; do
    word=$(status_word)
    [ "${word:3:1}" = 0 ] && { echo "$word"; return 0; }
    sleep 0.3
  done
  return 1
}

# padded FILE BLOCK OUT: the file padded with zero bytes to whole blocks.
padded() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
block = int(sys.argv[2])
data += b"\0" * (-len(data) % block)
open(sys.argv[3], "wb").write(data)
PY
}
