#!/bin/bash
# Runs one end-to-end test with the sanitizers' reports written to files:
# the program often runs in a tmux pane, where what it writes to stderr
# reaches no one. Any report fails the test and is shown.
#     sanitizer_reports.sh TEST_SCRIPT ARGS...
reports=$(mktemp -d /tmp/peliotre-sanitizer-XXXXXX)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="log_path=$reports/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="log_path=$reports/tsan${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
bash "$@"
status=$?
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "FAIL: sanitizer report ${report##*/}:" >&2
  cat "$report" >&2
  status=1
done
exit "$status"
