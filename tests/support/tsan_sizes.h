// Transform sizes for the thread-sanitizer build.
//
// The transforms run on the calling thread alone: the sanitizer has no race
// to find in them, and it makes every memory access many times slower, so
// that one transform test of order 22 and above takes longer than a test may
// run there. Under the thread sanitizer the tests take orders up to
// kTsanTopFftOrder only; the larger sizes test arithmetic and copy paths,
// which the default and address-sanitizer builds still run in full.
#pragma once

#include <initializer_list>
#include <vector>

namespace lv_test {

inline constexpr int kTsanTopFftOrder = 21;

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizerBuild = true;
#else
inline constexpr bool kThreadSanitizerBuild = false;
#endif

// One past the largest order a test of orders [first, end) takes in this build.
constexpr int FftOrderEnd(int end) {
  return kThreadSanitizerBuild && end > kTsanTopFftOrder + 1 ? kTsanTopFftOrder + 1 : end;
}

// The orders of a list that a test takes in this build.
inline std::vector<int> FftOrdersOf(std::vector<int> orders) {
  if constexpr (kThreadSanitizerBuild) {
    std::erase_if(orders, [](int order) { return order > kTsanTopFftOrder; });
  }
  return orders;
}

}  // namespace lv_test
