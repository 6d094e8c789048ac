#!/bin/sh
# Runs a test program on a private X server (Xvfb) with the openbox window
# manager running, so that the program's windows get title bars and borders
# as on a desktop. The first argument is the X server's arguments; then
# "--needs PROGRAM" for each further program the test uses; the rest is the
# program and its arguments. Exit code 77 (skipped) where Xvfb, xprop,
# openbox or a needed program is missing; tools/install-deps installs them.
# The start-up, bounded in seconds, is tests/support/x_session.sh's.
exec sh "$(dirname "$0")/../../support/x_session.sh" --window-manager "$@"
