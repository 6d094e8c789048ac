// Serving GUI events until a condition holds, for the window tests.
#pragma once

#include <chrono>
#include <functional>

#include "platform/gui/gui_runtime.h"
#include "tests/support/time_limits.h"

namespace lv_test_gui {

// Serves GUI events until the condition holds; false after limitMs (scaled
// for the build as a test's TIMEOUT is).
inline bool ServeUntil(const std::function<bool()>& condition, int limitMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lv_test::ScaledMs(limitMs));
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    lv::ServeGuiEvents(2);
  }
  return true;
}

}  // namespace lv_test_gui
