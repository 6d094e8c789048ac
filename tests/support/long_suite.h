// The quick and the long run of one test.
//
// A quick test proves each behaviour once. Where a test also hunts a race by
// repeating what it does, or takes sizes that run for minutes, its entry in
// the long suite (label exhaustive, registered with the "all" preset) sets
// LV_LONG_SUITE=1 in the environment and the test takes the long figures.
#pragma once

#include <cstdlib>
#include <string_view>

namespace lv_test {

// True in the long suite's run of a test.
inline bool InLongSuite() {
  const char* v = std::getenv("LV_LONG_SUITE");
  return v != nullptr && std::string_view(v) != "" && std::string_view(v) != "0";
}

// `quick` in the quick suite, `full` in the long suite.
template <typename T>
T QuickOrLong(T quick, T full) {
  return InLongSuite() ? full : quick;
}

}  // namespace lv_test
