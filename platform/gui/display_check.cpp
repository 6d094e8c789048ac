/*
 * Probes the candidate window systems one after another and reports the first that can be used, or
 * the reasons why none can. CheckDisplay builds the candidate list from the environment and passes
 * each name to ProblemOf, which picks the X or the Wayland probe. The probes share one convention:
 * an empty string means usable, any other text is the reason for the user. Connections opened here
 * are closed again before the probe returns, so Qt makes its own later.
 */
#include "platform/gui/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lv {

namespace {

// An unset variable and one set to nothing both come back as "", so callers treat them alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// "" when the X server DISPLAY names accepts us; else why not.
std::string XProblem() {
  const std::string display = Env("DISPLAY");
  if (display.empty()) {
    return "DISPLAY is not set";
  }
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  // The error has to be read before xcb_disconnect, which frees the connection; a connection that
  // failed must be released the same way.
  const int error = c != nullptr ? xcb_connection_has_error(c) : XCB_CONN_ERROR;
  if (c != nullptr) {
    xcb_disconnect(c);
  }
  if (error == 0) {
    return std::string();
  }
  if (error == XCB_CONN_CLOSED_PARSE_ERR) {
    return "DISPLAY=" + display + " is not a display name";
  }
  return "no X server answers at DISPLAY=" + display;
}

bool WaylandPluginInstalled() {
  // Looks for the plugin by file name only, without loading it: first in the folders of
  // QT_PLUGIN_PATH, then in Qt's own plugin folder.
  QStringList roots = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  for (const QString& root : roots) {
    const QDir platforms(root + QStringLiteral("/platforms"));
    if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty()) {
      return true;
    }
  }
  return false;
}

// "" when a Wayland compositor takes a connection and Qt can speak to it.
std::string WaylandProblem() {
  if (!Env("WAYLAND_SOCKET").empty()) {
    // A connection handed down by the parent: nothing to open here.
  } else {
    const std::string name = Env("WAYLAND_DISPLAY").empty() ? std::string("wayland-0") : Env("WAYLAND_DISPLAY");
    std::string path = name;
    if (name[0] != '/') {
      const std::string runtime = Env("XDG_RUNTIME_DIR");
      if (runtime.empty()) {
        return "XDG_RUNTIME_DIR is not set, so the Wayland socket " + name + " cannot be found";
      }
      path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // With >= the terminating NUL still fits: a 108-byte sun_path takes a path of at most 107
    // bytes.
    if (path.size() >= sizeof(address.sun_path)) {
      return "the Wayland socket path " + path + " is too long";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
      ::close(fd);
    }
    if (!connected) {
      return Env("WAYLAND_DISPLAY").empty() ? "WAYLAND_DISPLAY is not set"
                                            : "no Wayland compositor answers at WAYLAND_DISPLAY=" + name;
    }
  }
  if (!WaylandPluginInstalled()) {
    return "Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)";
  }
  return std::string();
}

bool IsX(const std::string& platform) { return platform == "xcb"; }
// A prefix match, so "wayland-egl" counts as Wayland too.
bool IsWayland(const std::string& platform) { return platform.rfind("wayland", 0) == 0; }

// "" when the platform can be used.
std::string ProblemOf(const std::string& platform) {
  if (IsX(platform)) {
    return XProblem();
  }
  if (IsWayland(platform)) {
    return WaylandProblem();
  }
  return std::string();  // needs no display
}

}  // namespace

DisplayCheck CheckDisplay() {
  DisplayCheck check;
  const std::string chosen = Env("QT_QPA_PLATFORM");
  std::vector<std::string> tried;
  if (chosen.empty()) {
    if (Env("XDG_SESSION_TYPE") == "wayland") {
      tried = {"wayland", "xcb"};
    } else {
      tried = {"xcb", "wayland"};
    }
  } else {
    size_t start = 0;
    // For "xcb;wayland:x" (13 characters) start goes 0, 4, 14: the passes give "xcb" and
    // "wayland", then the loop ends. With <=, start may equal the size, where substr yields an
    // empty entry that is skipped.
    while (start <= chosen.size()) {
      size_t end = chosen.find(';', start);
      if (end == std::string::npos) end = chosen.size();
      std::string entry = chosen.substr(start, end - start);
      entry = entry.substr(0, entry.find(':'));
      if (!entry.empty()) tried.push_back(entry);
      start = end + 1;
    }
  }
  for (const std::string& platform : tried) {
    const std::string problem = ProblemOf(platform);
    if (problem.empty()) {
      check.ok = true;
      check.platform = platform;
      // Drops the reasons collected from candidates that failed before this one.
      check.problem.clear();
      if (chosen.empty()) {
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
      }
      return check;
    }
    check.problem += (check.problem.empty() ? "" : "; ") + problem;
  }
  // Reached for a value such as ";" or ":x", whose entries are all empty.
  if (tried.empty()) {
    check.problem = "QT_QPA_PLATFORM names no platform";
  }
  return check;
}

}  // namespace lv
