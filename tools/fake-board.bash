# The fake board's start and stop for the tools/*-on-fake-board scripts
# (sourced by them, not run).
#
#   fake_board_start BUILD_DIR FAMILY
#       makes a temporary folder $work (removed on exit), starts the fake
#       board of that family on loopback and sets $uri to its address
#       (ip:127.0.0.1:PORT); the fake's event log collects in
#       $work/fake-events.
#   fake_board_stop
#       closes the fake's standard input, so that it prints its event log and
#       ends, and waits for it. It fails (status 1, the fake's own messages
#       on standard error) when the fake ended with a status other than 0 or
#       its standard error holds a sanitizer's report: the fake is built with
#       the sanitizers of its build folder, and a fault in it must fail the
#       run as one in the program would.

fake_board_report='ThreadSanitizer|AddressSanitizer|LeakSanitizer|runtime error'

fake_board_cleanup() {
  exec 3>&- 2>/dev/null || true
  [[ -n "$fake_pid" ]] && wait "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}

fake_board_start() {
  local fake="$1/tests/fakes/lv_fake_board"
  work=$(mktemp -d)
  fake_pid=
  trap fake_board_cleanup EXIT
  # The fake serves until its standard input closes; descriptor 3 holds it open.
  mkfifo "$work/fake-in"
  "$fake" "$2" <"$work/fake-in" >"$work/uri" 2>"$work/fake-events" &
  fake_pid=$!
  exec 3>"$work/fake-in"
  for _ in $(seq 100); do [[ -s "$work/uri" ]] && break; sleep 0.05; done
  uri=$(head -n1 "$work/uri")
  [[ "$uri" == ip:* ]] || { echo "the fake board did not start" >&2; cat "$work/fake-events" >&2; exit 1; }
}

fake_board_stop() {
  exec 3>&-
  local status=0
  wait "$fake_pid" || status=$?
  fake_pid=
  if [[ $status -eq 0 ]] && ! grep -qE "$fake_board_report" "$work/fake-events"; then
    return 0
  fi
  echo "the fake board failed (exit status $status):" >&2
  # Its own messages: from the first report on, else the end of its log.
  if grep -qE "$fake_board_report" "$work/fake-events"; then
    sed -nE "/$fake_board_report/,\$p" "$work/fake-events" >&2
  else
    tail -n 20 "$work/fake-events" >&2
  fi
  return 1
}
