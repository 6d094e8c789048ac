// How the phase feeds the arctangent. The fixture puts a recorder in the
// cell of every class's arctangent record that the class's stub jumps
// through, so every call the class implementations make is recorded (and then
// computed by the class's own kernel): blocks of at most 128 in
// order, the imaginary parts as y and the real parts as x in 32-byte-aligned
// scratch arrays, dst advancing block by block; the phase returns 0 whatever
// the stub returns.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "primitives/phase/phase.h"
#include "tests/support/bits.h"
#include "tests/support/class_fixture.h"
#include "vmath/atan2/atan2_testing.h"

namespace {

struct Call {
  int cls;
  const float* y;
  const float* x;
  float* dst;
  int32_t n;
  bool partsOk;
};

std::vector<Call> g_calls;
const ComplexFloat32* g_src = nullptr;
const float* g_dst0 = nullptr;
int32_t g_forcedStatus = 0;

bool PartsMatch(const float* y, const float* x, float* dst, int32_t n) {
  const ComplexFloat32* s = g_src + (dst - g_dst0);
  for (int32_t i = 0; i < n; ++i) {
    if (!lv_test::SameBits(&y[i], &s[i].im, 1) || !lv_test::SameBits(&x[i], &s[i].re, 1)) {
      return false;
    }
  }
  return true;
}

Atan2Float32Kernel g_kernels[kProcessorClassCount] = {};

// The recorder in the record of class C: records the call, runs the class's
// kernel, and returns its status unless a test forces another.
template <int C>
int32_t RecordingKernel(const float* y, const float* x, float* dst, int32_t n) {
  g_calls.push_back({C, y, x, dst, n, PartsMatch(y, x, dst, n)});
  const int32_t s = g_kernels[C](y, x, dst, n);
  return g_forcedStatus != 0 ? g_forcedStatus : s;
}

template <int... C>
constexpr std::array<Atan2Float32Kernel, sizeof...(C)> RecordersOf(std::integer_sequence<int, C...>) {
  return {&RecordingKernel<C>...};
}
constexpr auto kRecorders = RecordersOf(std::make_integer_sequence<int, kProcessorClassCount>{});

class PhaseBlocksTest : public lv_test::PerClassTest {
 protected:
  void SetUp() override {
    lv_test::PerClassTest::SetUp();
    for (int c = 0; c < kProcessorClassCount; ++c) {
      g_kernels[c] = SetAtan2Float32KernelForTest(c, kRecorders[c]);
    }
  }
  void TearDown() override {
    for (int c = 0; c < kProcessorClassCount; ++c) {
      if (g_kernels[c] != nullptr) {
        SetAtan2Float32KernelForTest(c, g_kernels[c]);
        g_kernels[c] = nullptr;
      }
    }
    lv_test::PerClassTest::TearDown();
  }
};

TEST_P(PhaseBlocksTest, BlocksOfAtMost128InOrder) {
  for (int n : {1, 127, 128, 129, 256, 257, 1000}) {
    std::vector<ComplexFloat32> src(n);
    for (int i = 0; i < n; ++i) {
      src[i] = {static_cast<float>(i % 13) - 6.0f, static_cast<float>(i % 7) - 3.0f};
    }
    std::vector<float> dst(n);
    g_calls.clear();
    g_src = src.data();
    g_dst0 = dst.data();
    ASSERT_EQ(VectorPhaseComplexFloat32(src.data(), dst.data(), n), StatusOk);
    const size_t blocks = static_cast<size_t>((n + 127) / 128);
    ASSERT_EQ(g_calls.size(), blocks) << "n " << n;
    for (size_t b = 0; b < blocks; ++b) {
      const Call& c = g_calls[b];
      EXPECT_EQ(c.cls, Cls());
      EXPECT_EQ(c.dst, dst.data() + 128 * b);
      EXPECT_EQ(c.n, b + 1 < blocks ? 128 : n - 128 * static_cast<int>(b));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(c.y) % 32, 0u);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(c.x) % 32, 0u);
      EXPECT_TRUE(c.partsOk) << "block " << b << " of n " << n;
    }
  }
}

TEST_P(PhaseBlocksTest, StatusOfTheArctangentIsIgnored) {
  ComplexFloat32 src[3] = {{1, 1}, {-1, 0}, {0, 1}};
  float dst[3];
  g_src = src;
  g_dst0 = dst;
  g_forcedStatus = -6;
  const int32_t s = VectorPhaseComplexFloat32(src, dst, 3);
  g_forcedStatus = 0;
  EXPECT_EQ(s, StatusOk);
  EXPECT_EQ(dst[1], 3.14159274f);
}

LV_INSTANTIATE_PER_CLASS(PhaseBlocksTest);

}  // namespace
