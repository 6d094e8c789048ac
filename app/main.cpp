// lumvard-sorvek: the program. It reads no command line; it opens the main
// window "Lumvard Sorvek" on the user's display and runs until Exit or the
// close box. A request to end the process (SIGTERM, SIGINT: the session
// ending, Ctrl+C in the terminal) gives the Exit command, so the shut-down
// sequence runs as from the menu.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/main_window.h"
#include "app/sorvek_app.h"
#include "platform/gui/display_check.h"
#include "platform/ui_post.h"

namespace {

std::atomic<bool> g_exiting{false};

// Waits for SIGTERM and SIGINT (blocked in every thread) and hands each to
// the main window as the Exit command, once the window can take it.
void WatchEndRequests(sigset_t set) {
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return;
    if (g_exiting.load()) return;
    while (!lv::PostToUi(kWmEndRequest, nullptr)) {
      if (g_exiting.load()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

}  // namespace

int main() {
  // Qt aborts when the platform it loads cannot connect (a DISPLAY that
  // names no server, a WAYLAND_DISPLAY without a compositor): ask first and
  // say what is missing. The offscreen platform needs no display.
  const lv::DisplayCheck display = lv::CheckDisplay();
  if (!display.ok) {
    std::fprintf(stderr, "Lumvard Sorvek needs a graphical display, and none could be opened (%s).\n",
                 display.problem.c_str());
    return 2;
  }
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ends, nullptr);  // inherited by every thread made from here on
  std::thread watcher(WatchEndRequests, ends);
  int code = 1;
  {
    CWSorvekApp app;
    code = app.Run();
    if (app.UnjoinedWorkers() > 0) {
      // A worker that did not end still runs and may still reach what the
      // program would now destroy: end the process without destroying
      // anything.
      std::fflush(nullptr);
      std::_Exit(code);
    }
  }
  g_exiting.store(true);
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  return code;
}
