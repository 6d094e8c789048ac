// The check of what the end-to-end tests' passes push to the fake board: one
// cyclic buffer of two transmitters.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/arrays/complex.h"

namespace lv_test {

// The push holds w0 and w1 sample by sample as 16-bit I and Q of transmitter
// 1, then of transmitter 2, scaled so that the largest component, 0.5 over
// both, sits 2 dB below full scale, and truncated. Call it through
// ASSERT_NO_FATAL_FAILURE: it stops at the first wrong sample.
inline void ExpectTwoTransmittersAtTwoDbBackoff(const std::vector<uint8_t>& push, const std::vector<CQComplex>& w0,
                                                const std::vector<CQComplex>& w1) {
  ASSERT_EQ(push.size(), w0.size() * 4 * 2);
  ASSERT_EQ(w1.size(), w0.size());
  std::vector<int16_t> v(push.size() / 2);
  std::memcpy(v.data(), push.data(), push.size());
  const float g = 32767.0f * static_cast<float>(std::pow(10.0, -2.0 / 20));
  auto scaled = [&](float x) { return static_cast<int16_t>(std::trunc(g * (x / 0.5f))); };
  for (size_t k = 0; k < w0.size(); ++k) {
    ASSERT_EQ(v[4 * k + 0], scaled(w0[k].re)) << k;
    ASSERT_EQ(v[4 * k + 1], scaled(w0[k].im)) << k;
    ASSERT_EQ(v[4 * k + 2], scaled(w1[k].re)) << k;
    ASSERT_EQ(v[4 * k + 3], scaled(w1[k].im)) << k;
  }
}

}  // namespace lv_test
