// Bounds that a test sets itself, inside its program.
//
// A test's own bound (how long it serves events for a condition, how long a
// step of a script may wait, how long a worker is given to end) guards
// against a hang, never against slowness, as its TIMEOUT does. The
// sanitizer builds run everything several times slower, so their presets
// scale every TIMEOUT by one factor, LV_TEST_TIMEOUT_SCALE; the bounds
// inside a test follow the same factor through these functions (1 in the
// other builds).
#pragma once

#include <chrono>

namespace lv_test {

// The build's LV_TEST_TIMEOUT_SCALE: 1, or the sanitizer presets' factor.
int TimeoutScale();

// A test's own bound in this build.
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> Scaled(std::chrono::duration<Rep, Period> bound) {
  return bound * TimeoutScale();
}
inline int ScaledMs(int boundMs) { return boundMs * TimeoutScale(); }

}  // namespace lv_test
