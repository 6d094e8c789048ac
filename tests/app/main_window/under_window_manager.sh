#!/bin/sh
# Runs a test program on a private X server (Xvfb, through xvfb-run) with
# the openbox window manager running, so that the program's windows get
# title bars and borders as on a desktop. The first argument is the X
# server's arguments; then "--needs PROGRAM" for each further program the
# test uses; the rest is the program and its arguments. Exit code 77
# (skipped) where xvfb-run, xprop, openbox or a needed program is missing;
# tools/install-deps installs them.
server="$1"
shift
needed="xvfb-run xprop openbox"
while [ "$1" = "--needs" ]; do
  needed="$needed $2"
  shift 2
done
for p in $needed; do
  command -v "$p" >/dev/null 2>&1 || { echo "SKIPPED: $p is not installed (tools/install-deps installs it)"; exit 77; }
done
exec xvfb-run -a -s "$server" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # The window manager is ready once it has announced itself on the root
  # window. It takes a moment; the two minutes only bound a hang, since a
  # loaded machine may take many times longer than a quiet one.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ]; then echo "openbox did not start"; kill "$wm" 2>/dev/null; exit 1; fi
    sleep 0.1
  done
  LV_TEST_WINDOW_MANAGER=openbox QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  exit "$rc"
' sh "$@"
