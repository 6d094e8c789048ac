// Phase of complex floats in every class: blocks of 128 in order, the special
// values of the arctangent, argument checks, bounds.
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "primitives/phase/phase.h"
#include "primitives/phase/phase_classes.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"
#include "vmath/atan2/atan2.h"

namespace {

using PhaseFn = int32_t (*)(const ComplexFloat32*, float*, int32_t);

// Indexed by Cls(), so the entries must stay in class order, with Avx512ManyCore at 6 and Avx512
// at 7. Calling through this table reaches a class's implementation directly, without the
// dispatched entry point.
const PhaseFn kImpl[8] = {&VectorPhaseComplexFloat32Sse2, &VectorPhaseComplexFloat32Sse3,
                          &VectorPhaseComplexFloat32Ssse3, &VectorPhaseComplexFloat32Sse42,
                          &VectorPhaseComplexFloat32Avx,  &VectorPhaseComplexFloat32Avx2,
                          &VectorPhaseComplexFloat32Avx512ManyCore, &VectorPhaseComplexFloat32Avx512};
// Same class order as kImpl. These take y (the imaginary part) first and x (the real part) second.
const Atan2Float32Kernel kAtan2[8] = {&Atan2Float32StubSse2, &Atan2Float32StubSse3, &Atan2Float32StubSsse3,
                                      &Atan2Float32StubSse42, &Atan2Float32StubAvx, &Atan2Float32StubAvx2,
                                      &Atan2Float32StubAvx512ManyCore, &Atan2Float32StubAvx512};

uint32_t BitsOf(float f) { return std::bit_cast<uint32_t>(f); }
float Bits(uint32_t b) { return std::bit_cast<float>(b); }

class PhaseTest : public lv_test::PerClassTest {};

// The expected values come from one arctangent call over all n elements, with the parts split by
// hand. A bit-for-bit match therefore also requires that cutting the input into blocks changes no
// result. The counts sit on both sides of 128 and 256, where a block ends or a short one follows.
TEST_P(PhaseTest, BlocksGiveInOrderPhases) {
  std::mt19937 rng(1234 + Cls());
  std::uniform_real_distribution<float> uni(-100.0f, 100.0f);
  for (int n : {1, 2, 127, 128, 129, 255, 256, 257, 1000}) {
    // Source and destination end at guard pages: nothing past element n-1 is touched.
    lv_test::GuardedBuffer src(n * sizeof(ComplexFloat32), 8);
    lv_test::GuardedBuffer dstDispatched(n * sizeof(float));
    lv_test::GuardedBuffer dstDirect(n * sizeof(float));
    ComplexFloat32* s = src.as<ComplexFloat32>();
    std::vector<float> re(n), im(n), expected(n);
    for (int i = 0; i < n; ++i) {
      s[i] = {uni(rng), uni(rng)};
      // Plants -1 - 0i at 5, 42, 79 and so on, so counts 1 and 2 have none. Its phase is -pi, but
      // it would be +pi if the sign of the zero were lost while splitting the parts.
      if (i % 37 == 5) {
        s[i].im = -0.0f;
        s[i].re = -1.0f;
      }
      re[i] = s[i].re;
      im[i] = s[i].im;
    }
    ASSERT_EQ(kAtan2[Cls()](im.data(), re.data(), expected.data(), n), 0);
    ASSERT_EQ(VectorPhaseComplexFloat32(s, dstDispatched.as<float>(), n), StatusOk);
    ASSERT_EQ(kImpl[Cls()](s, dstDirect.as<float>(), n), StatusOk);
    for (int i = 0; i < n; ++i) {
      // Bits are compared because float equality would accept -0.0 for 0.0.
      ASSERT_EQ(BitsOf(dstDispatched.as<float>()[i]), BitsOf(expected[i])) << "n " << n << " i " << i;
      ASSERT_EQ(BitsOf(dstDirect.as<float>()[i]), BitsOf(expected[i])) << "n " << n << " i " << i;
    }
  }
}

TEST_P(PhaseTest, SpecialValues) {
  const float inf = Bits(0x7F800000u);
  const float nan = Bits(0x7FC00000u);
  struct Case {
    ComplexFloat32 c;
    uint32_t expected;  // 0xFFFFFFFF: any NaN
  };
  // Each entry is {real, imaginary} and the bits of the phase. The signs of zeros choose the
  // result: -1 + 0i gives pi, -1 - 0i gives -pi, and -0 - 0i also gives -pi. Two infinities give
  // pi/4 or 3pi/4 rather than NaN.
  const Case cases[] = {
      {{-1.0f, 0.0f}, 0x40490FDBu},  {{-1.0f, -0.0f}, 0xC0490FDBu}, {{0.0f, 0.0f}, 0x00000000u},
      {{-0.0f, -0.0f}, 0xC0490FDBu}, {{-0.0f, 0.0f}, 0x40490FDBu},  {{inf, inf}, 0x3F490FDBu},
      {{-inf, inf}, 0x4016CBE4u},    {{0.0f, 1.0f}, 0x3FC90FDBu},   {{nan, 1.0f}, 0xFFFFFFFFu},
      {{1.0f, nan}, 0xFFFFFFFFu},
  };
  constexpr int kN = sizeof(cases) / sizeof(cases[0]);
  ComplexFloat32 src[kN];
  float dst[kN];
  for (int i = 0; i < kN; ++i) {
    src[i] = cases[i].c;
  }
  ASSERT_EQ(VectorPhaseComplexFloat32(src, dst, kN), StatusOk);
  for (int i = 0; i < kN; ++i) {
    // The marker is itself a NaN pattern, so it can't collide with a numeric expectation. NaN
    // results are accepted with any sign and payload.
    if (cases[i].expected == 0xFFFFFFFFu) {
      EXPECT_TRUE(std::isnan(dst[i])) << i;
    } else {
      EXPECT_EQ(BitsOf(dst[i]), cases[i].expected) << i;
    }
  }
}

TEST_P(PhaseTest, ChecksWriteNothing) {
  ComplexFloat32 src[2] = {{1, 1}, {1, 2}};
  float dst[2] = {7, 7};
  // The dispatched entry and the class's own function must both make the checks, since either can
  // be called directly.
  for (PhaseFn fn : {&VectorPhaseComplexFloat32, kImpl[Cls()]}) {
    EXPECT_EQ(fn(nullptr, dst, 2), StatusNullPointer);
    EXPECT_EQ(fn(src, nullptr, 2), StatusNullPointer);
    EXPECT_EQ(fn(nullptr, dst, 0), StatusNullPointer);  // pointers are checked before the count
    EXPECT_EQ(fn(src, dst, 0), StatusBadCount);
    EXPECT_EQ(fn(src, dst, -1), StatusBadCount);
    // Both elements still hold the initial 7 after all five rejected calls.
    EXPECT_EQ(dst[0], 7.0f);
    EXPECT_EQ(dst[1], 7.0f);
  }
}

LV_INSTANTIATE_PER_CLASS(PhaseTest);

}  // namespace
