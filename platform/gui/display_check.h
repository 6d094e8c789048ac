// Whether the window system Qt is going to use can be reached, asked before
// the application object is made: Qt ends the process (abort) when the
// platform it loads cannot connect, so the program asks first and says
// clearly what is missing.
//
// The platforms tried are those QT_QPA_PLATFORM names (a ';'-separated list;
// options after ':' are ignored), in order. When it is not set, the one that
// can connect is chosen here and QT_QPA_PLATFORM is set to it: Wayland first
// in a Wayland session (XDG_SESSION_TYPE), else X; then the other. An X
// platform ("xcb") needs a connection to the X server DISPLAY names (the
// whole handshake, authorisation included); a Wayland platform needs its
// compositor's socket (WAYLAND_DISPLAY, default "wayland-0", in
// XDG_RUNTIME_DIR unless it is a path; or an inherited WAYLAND_SOCKET) and
// Qt's Wayland plugin. Any other platform (offscreen, minimal, vnc, eglfs ...)
// needs no display and is taken as it is.
#pragma once

#include <string>

namespace lv {

struct DisplayCheck {
  bool ok = false;
  std::string platform;  // the platform that can connect ("" when none)
  std::string problem;   // why none can, one line a platform tried (empty when ok)
};

// Checks (and, with QT_QPA_PLATFORM unset, chooses) the platform. Call it
// before the GUI runtime starts; it reads the environment and may set
// QT_QPA_PLATFORM.
DisplayCheck CheckDisplay();

}  // namespace lv
