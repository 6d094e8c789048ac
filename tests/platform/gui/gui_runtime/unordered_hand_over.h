// The two canaries' race: a worker and a GUI-thread handler with nothing
// between them that orders the two for the thread sanitizer.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/gui/gui_runtime.h"
#include "tests/support/gui_app.h"

namespace lv_test {

// Starts the GUI runtime, runs `work` on a std::thread and, on the GUI
// thread, calls `handle` once from a timer handler as soon as it sees
// `written` set: `work` sets it last, relaxed, which the sanitizer takes as
// no ordering. Returns false, after printing "canary failed: ...", when the
// runtime does not start or the handler never ran.
template <typename Handle>
bool RunUnorderedHandOver(void (*work)(), const std::atomic<bool>& written, Handle handle) {
  EnsureGuiApplication();
  if (!lv::StartGuiRuntime()) {
    std::puts("canary failed: the GUI runtime did not start");
    return false;
  }
  std::thread worker(work);
  bool handled = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!handled && written.load(std::memory_order_relaxed)) {
      handled = true;
      handle();
    }
  });
  timer.start(1);
  for (int i = 0; i < 2000 && !handled; ++i) {
    lv::ServeGuiEvents(5);
  }
  timer.stop();
  worker.join();
  lv::ShutDownGuiRuntime();
  if (!handled) {
    std::puts("canary failed: the handler never saw the worker's flag");
  }
  return handled;
}

}  // namespace lv_test
