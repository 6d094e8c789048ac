// The windowed reads that the reader tests share: a window of `count`
// samples from `start`, where samples before the first and past the last
// read as zeros.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/arrays/carray.h"

namespace lv_test_formats {

struct WindowCase {
  int64_t start;
  int32_t count;
  std::vector<float> re;  // the real parts the window holds (0 for a zero sample)
};

// Sets each window through the reader's partialRead, start and count, reads
// it with read(f) (which returns the waveform read) and checks the samples
// (imaginary part imPerRe times the real one), the rate and the time origin
// (origin + start / rate).
template <class Reader, class Read>
void ExpectWindows(Reader& f, const std::vector<WindowCase>& cases, double rate, double origin, float imPerRe,
                   Read read) {
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.start);
    f.partialRead = true;
    f.start = c.start;
    f.count = c.count;
    const CQCArrayTD& out = read(f);
    ASSERT_EQ(out.GetNumPoints(), c.count);
    for (int k = 0; k < c.count; ++k) {
      const float re = c.re[static_cast<size_t>(k)];
      EXPECT_EQ(out.GetDataPtr()[k], CQComplex(re, imPerRe * re)) << k;
    }
    EXPECT_DOUBLE_EQ(out.GetTimeOrigin(), origin + static_cast<double>(c.start) / rate);
    EXPECT_EQ(out.GetSampleRate(), rate);
  }
}

}  // namespace lv_test_formats
