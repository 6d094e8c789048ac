#!/bin/sh
# Runs a test program on a private X server (Xvfb), optionally with the
# openbox window manager running, so that the program's windows get title
# bars and borders as on a desktop.
#
#   x_session.sh [--window-manager] SERVER_ARGS [--needs PROGRAM]... PROGRAM [ARG]...
#
# SERVER_ARGS are the X server's own arguments ("-screen 0 1280x1024x24");
# "--needs PROGRAM" names a further program the test uses. Exit code 77
# (skipped) where Xvfb, xprop, openbox or a needed program is missing
# (tools/install-deps installs them); otherwise the program's own status.
#
# Every wait of the start-up is bounded in seconds, not in tries, and says
# what it waited for when it gives up (status 1): the X server saying it
# serves its display (Xvfb -displayfd writes the number once it takes
# clients, into a file read here: a number written before this script looks
# is read all the same), then the window manager announcing itself on the
# root window, each xprop asked under `timeout` so that one that never
# answers cannot hold the start-up. The whole start-up is given
# LV_X_START_SECONDS (150 s: a loaded machine may take many times longer
# than a quiet one's moment), each X server LV_X_ATTEMPT_SECONDS (50 s, see
# below), each xprop LV_X_ASK_SECONDS (5 s); the test of this script sets
# them short.
wm=no
if [ "$1" = "--window-manager" ]; then
  wm=yes
  shift
fi
server="$1"
shift
needed="Xvfb timeout"
[ "$wm" = yes ] && needed="$needed xprop openbox"
while [ "$1" = "--needs" ]; do
  needed="$needed $2"
  shift 2
done
for p in $needed; do
  command -v "$p" >/dev/null 2>&1 || { echo "SKIPPED: $p is not installed (tools/install-deps installs it)"; exit 77; }
done

start_seconds=${LV_X_START_SECONDS:-150}
ask_seconds=${LV_X_ASK_SECONDS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/x_session.XXXXXX") || exit 1
xpid=
wmpid=

# Ends a process the script started: TERM, then KILL if it is still there
# after a few seconds (an X server that hangs on its way out included).
# A process that does not end even then (held in the kernel) is left to
# end by itself: waiting for it would hold the test's end.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  waited=0
  while kill -0 "$1" 2>/dev/null && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -9 "$1" 2>/dev/null
  waited=0
  while kill -0 "$1" 2>/dev/null && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -0 "$1" 2>/dev/null || wait "$1" 2>/dev/null
}
clean_up() {
  stop "$wmpid"
  stop "$xpid"
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Gives up on the start-up: says what it waited for, with the X server's
# own words, and ends with status 1.
give_up() {
  echo "x_session: $1" >&2
  if [ -s "$work/xvfb.log" ]; then
    echo "x_session: the X server said:" >&2
    tail -n 20 "$work/xvfb.log" >&2
  fi
  exit 1
}

deadline=$(($(date +%s) + start_seconds))
# The X server on a display number of its own: picked here, from a place
# that depends on this script's process so that tests started together
# rarely meet; a number another server holds (its lock file came first, or
# its sockets are there) ends the new one at once, and the next number is
# tried. Xvfb writes the
# number to file descriptor 3 once it takes clients. (Left to pick a number
# itself, Xvfb can report one whose sockets another server shares when
# several start at once.) -noreset: otherwise the server starts anew when
# its last client leaves, and the first xprop, gone before openbox has
# connected, can take the server away under openbox's connection (openbox
# then ends, unable to open the display). No key repeats: the tests type
# through xdotool, which presses and releases each key; on a loaded machine
# it can be held up between the two for longer than the repeat delay, and
# the X server would then type the key again, a key the test never typed
# (a Return repeated into the dialog the first one opened, "skkkkkk1" for
# "sk1"). -r turns them off, yet a run on a loaded machine still saw a
# key repeated at the keyboard extension's pace (660 ms, then every 40 ms;
# how, not found): that extension's delay and interval are set to their
# longest (65 s) as well.
# No GLX: nothing the tests run draws with OpenGL, and the extension's
# start-up (Mesa's processor detection) pins the server to every processor
# in turn; on a busy machine each move waits for its processor, and servers
# sat for minutes in sched_setaffinity before saying their number.
#
# A server that has not said its number within LV_X_ATTEMPT_SECONDS (50 s)
# is ended and another started on the next number, within the whole
# start-up's bound.
attempt_seconds=${LV_X_ATTEMPT_SECONDS:-50}
tries=0
display=$((100 + $$ % 800))
while :; do
  : >"$work/display"
  Xvfb ":$display" -displayfd 3 $server -extension GLX -r -ardelay 65000 -arinterval 65000 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xpid=$!
  tries=$((tries + 1))
  attempt_end=$(($(date +%s) + attempt_seconds))
  # A whole line: the number and its newline.
  until [ "$(wc -l <"$work/display")" -ge 1 ]; do
    if ! kill -0 "$xpid" 2>/dev/null; then
      wait "$xpid"
      status=$?
      xpid=
      # Held: by another server's lock file, or by sockets left without one
      # (a server that was killed).
      if grep -q "already active\|already running" "$work/xvfb.log" && [ "$(date +%s)" -lt "$deadline" ]; then
        break
      fi
      give_up "Xvfb ended (status $status) before it said it serves display :$display"
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      give_up "Xvfb did not say it serves display :$display within $start_seconds s ($tries servers started)"
    fi
    if [ "$(date +%s)" -ge "$attempt_end" ]; then
      echo "x_session: Xvfb on :$display said nothing within $attempt_seconds s; another is started" >&2
      kill -9 "$xpid" 2>/dev/null
      kill -0 "$xpid" 2>/dev/null || wait "$xpid" 2>/dev/null
      xpid=
      break
    fi
    sleep 0.1
  done
  [ -n "$xpid" ] && break
  display=$((display + 1))
done
# Qt's programs go to the X server (the tests otherwise default to the
# offscreen platform).
DISPLAY=":$display"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM

if [ "$wm" = yes ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wmpid=$!
  # The window manager is ready once it has announced itself on the root
  # window. Each question is bounded on its own (an xprop that never
  # answers), its answer read from a file (a pipe would wait on anything
  # the xprop left behind).
  asked=0
  unanswered=0
  until grep -q "window id" "$work/announced" 2>/dev/null; do
    if ! kill -0 "$wmpid" 2>/dev/null; then
      wait "$wmpid"
      status=$?
      wmpid=
      give_up "openbox ended (status $status) before it announced itself on display $DISPLAY: $(tail -n 5 "$work/openbox.log")"
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      if [ "$unanswered" -gt 0 ]; then
        give_up "openbox did not announce itself on display $DISPLAY within $start_seconds s: xprop did not answer within $ask_seconds s $unanswered of $asked times"
      fi
      give_up "openbox did not announce itself on display $DISPLAY within $start_seconds s ($asked times asked with xprop)"
    fi
    [ "$asked" -gt 0 ] && sleep 0.1
    asked=$((asked + 1))
    timeout -k 2 "$ask_seconds" xprop -root _NET_SUPPORTING_WM_CHECK >"$work/announced" 2>/dev/null
    case $? in 124 | 137) unanswered=$((unanswered + 1)) ;; esac
  done
  LV_TEST_WINDOW_MANAGER=openbox
  export LV_TEST_WINDOW_MANAGER
fi

status=0
"$@" || status=$?
exit "$status"
