#!/bin/bash
# The bash completion as a shell offers it: options read from the program's
# own --help, devices after --com1, settings items after --line1, program
# names without .PRG after --check and as program words.
set -u
PELIOTRE=$(realpath "$1")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/peliotre-completion-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
printf 'END "0"\r\n' > LOGIN.PRG
printf 'END "0"\r\n' > poll.prg
: > NOTES.TXT
compopt() { :; }  # only inside a real completion
source "$ROOT/completion/peliotre"

failures=0
# complete WORDS...: what the completion offers for the last word.
complete_words() {
  COMP_WORDS=("$PELIOTRE" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _peliotre
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
# expect NAME WANTED WORDS...: every word of WANTED is offered (and with
# "only", nothing else).
expect() {
  local name="$1" wanted="$2"
  shift 2
  local got
  got=$(complete_words "$@")
  for word in $wanted; do
    if ! [[ " $got " == *" $word "* ]]; then
      echo "FAIL: $name: '$word' not offered for '$*' (offered: $got)"
      failures=$((failures + 1))
    fi
  done
}
expect_only() {
  local name="$1" wanted="$2"
  shift 2
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: $name: for '$*' wanted '$wanted', offered '$got'"
    failures=$((failures + 1))
  fi
}

# Every option --help lists is offered.
all_options=$("$PELIOTRE" --help | sed -n 's/^ \{1,\}\(-[^ ].*\)/\1/p' | sed 's/  .*//; s/, / /g' |
  tr ' ' '\n' | grep -- '^-' | sort | tr '\n' ' ')
expect "every option" "$all_options --com1 --check --help" "-"
expect_only "options by prefix" "--com1 --com2 --compile" "--co"
expect "devices" "loopback none rfc2217:// tcp:// unix:" --com1 ""
expect_only "device by prefix" "loopback" --com2 "lo"
expect_only "device after an equals sign" "none" "--com1=no"
expect "a socat link by its path" "$WORK/NOTES.TXT" --com1 "$WORK/NO"
expect_only "programs without .PRG" "LOGIN poll" --check ""
expect_only "program words" "LOGIN" --com1 loopback "LO"
expect_only "rates" "115200 1200 19200" --line1 "1"
expect_only "frame after the rate" "9600,7E1 9600,7E2" --line1 "9600,7E"
expect_only "flow after the frame" "9600,8N1,rtscts" --line1 "9600,8N1,r"
expect_only "screen dump takes any file" "NOTES.TXT" --screen-dump "NO"

[ "$failures" -eq 0 ] || exit 1
echo "completion: all cases offered"
