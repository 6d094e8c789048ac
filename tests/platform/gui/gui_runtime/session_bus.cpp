// A window shown on a real X server while a D-Bus session bus is found: Qt's
// platform code then talks to the bus from a thread of its own (QtDBus over
// libdbus-1) at start-up. Under the thread sanitizer, with tools/tsan.supp,
// that must give no report: libdbus-1 and QtDBus synchronise through locks
// the sanitizer cannot see, and their rules name them.
#include <QLabel>

#include <cstdio>

#include "platform/gui/gui_runtime.h"
#include "tests/support/gui_app.h"

int main() {
  lv_test::EnsureGuiApplication();
  if (!lv::StartGuiRuntime()) {
    std::puts("session bus check failed: the GUI runtime did not start");
    return 1;
  }
  {
    QLabel label("session bus");
    label.show();
    for (int i = 0; i < 100; ++i) {
      lv::ServeGuiEvents(5);
    }
    if (!label.isVisible()) {
      std::puts("session bus check failed: the window was not shown");
      return 1;
    }
  }
  lv::ShutDownGuiRuntime();
  std::puts("session bus check: a window was shown");
  return 0;
}
