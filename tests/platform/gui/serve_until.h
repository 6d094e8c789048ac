// Serving GUI events until a condition holds, for the window tests.
#pragma once

#include <chrono>
#include <functional>

#include "platform/gui/gui_runtime.h"

namespace lv_test_gui {

// Serves GUI events until the condition holds; false after limitMs.
inline bool ServeUntil(const std::function<bool()>& condition, int limitMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    lv::ServeGuiEvents(2);
  }
  return true;
}

}  // namespace lv_test_gui
