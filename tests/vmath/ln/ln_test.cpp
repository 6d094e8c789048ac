// The logarithm kernels of every class and the logarithm primitive: golden
// values, the scalar models bit for bit, accuracy against long double, the
// special-value routine, statuses and the kernel contract.
#include <xmmintrin.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>
#include "tests/vmath/x87_flags.h"

#include "tests/vmath/ln/ln_test_support.h"
#include "primitives/logarithm/logarithm.h"
#include "vmath/ln/ln_constants.h"
#include "tests/support/bits.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"

namespace {

using namespace lv_test_ln;

// Cls() picks both the kernel under test and the expectations that differ by class, so one test
// body covers classes 0 to 7. Each test of this fixture calls CallsClassByName() before anything
// else.
class LnTest : public lv_test::PerClassTest {
 protected:
  // Runs the kernel on a single element, so the value cannot depend on neighbours. The block tests
  // below use it as their reference. The status is handed back only when the caller passes a cell
  // for it.
  float One(float x, int32_t* status = nullptr) {
    float r = 0;
    const int32_t s = LnStubOfClass(Cls())(&x, &r, 1);
    if (status != nullptr) *status = s;
    return r;
  }
};

// Inputs and results are kept as bit patterns because a float comparison would treat -0 as +0 and
// could not compare NaNs. Bit c of classes says whether the row holds for class c.
struct Golden {
  uint32_t x;
  uint32_t result;
  int32_t status;
  uint8_t classes;
};

// Bit n stands for class n, so 0x3C (binary 0011 1100) selects classes 2, 3, 4 and 5. Masks can be
// joined, as in kPoly | kSeg = 0xFC.
constexpr uint8_t kAll = 0xFF;
constexpr uint8_t kBase = 0x03;  // classes 0 and 1
constexpr uint8_t kPoly = 0x3C;  // classes 2 to 5
constexpr uint8_t kSeg = 0xC0;   // classes 6 and 7

// The codes are fixed numbers of the kernel contract, whatever their names.
static_assert(kVmathCodeSingularity == 18 && kVmathCodeDomain == 19);

const Golden kGolden[] = {
    {0x3F800000u, 0x00000000u, 0, kAll},   // ln 1
    {0x40000000u, 0x3F317218u, 0, kAll},   // ln 2
    {0x3F000000u, 0xBF317218u, 0, kBase},  // ln 0.5
    {0x41200000u, 0x40135D8Eu, 0, kBase},  // ln 10
    {0x402DF854u, 0x3F7FFFFFu, 0, kBase},  // ln e
    {0x3F7E0000u, 0xBC0080ACu, 0, 0x01},   // the class-0 near-one band
    {0x3F7E0001u, 0xBC00806Bu, 0, 0x01},
    {0x3F81FFFFu, 0x3C7E04C8u, 0, 0x01},
    {0x3F820000u, 0x3C7E0546u, 0, 0x01},
    {0x00000001u, 0xC2CE8ED0u, 0, kAll},   // smallest subnormal
    {0x007FFFFFu, 0xC2AEAC50u, 0, kBase},  // largest subnormal
    {0x00400000u, 0xC2B00F34u, 0, kPoly | kSeg},
    {0x7F7FFFFFu, 0x42B17218u, 0, kBase},  // largest float
    {0x00000000u, 0xFF800000u, kVmathCodeSingularity, kAll},
    {0x80000000u, 0xFF800000u, kVmathCodeSingularity, kAll},
    {0xBF800000u, 0x7FFC0000u, kVmathCodeDomain, 0x01},
    {0x80000001u, 0x7FFC0000u, kVmathCodeDomain, 0x01},
    {0xFF800000u, 0x7FFC0000u, kVmathCodeDomain, 0x01},
    {0xBF800000u, 0xFFC00000u, kVmathCodeDomain, 0xFE},
    {0x80000001u, 0xFFC00000u, kVmathCodeDomain, 0xFE},
    {0xFF800000u, 0xFFC00000u, kVmathCodeDomain, 0xFE},
    {0x7F800000u, 0x7F800000u, 0, kAll},
    {0x7FA00000u, 0x7FA00000u, 0, 0x01},   // signalling NaN: unchanged in class 0
    {0x7FA00000u, 0x7FE00000u, 0, 0xFE},   // made quiet elsewhere
    {0xFFC00001u, 0xFFC00001u, 0, kAll},
    {0x3F626CFFu, 0xBDFB69C4u, 0, kPoly},
    {0x3F626CFFu, 0xBDFB69C0u, 0, kSeg},
    {0x3FC00000u, 0x3ECF9921u, 0, kPoly},  // ln 1.5
    {0x3FC00000u, 0x3ECF991Fu, 0, kSeg},
    {0x3F4992C9u, 0xBE74C2B0u, 0, kPoly},
    {0x3F4992C9u, 0xBE74C2B1u, 0, kSeg},
};

TEST_P(LnTest, GoldenValues) {
  CallsClassByName();
  int checked = 0;
  for (const Golden& g : kGolden) {
    // The shift binds tighter than the mask. For kPoly = 0x3C, class 2 gives 0x0F & 1 = 1 and the
    // row is used, while class 6 gives 0 and it is skipped.
    if ((g.classes >> Cls() & 1) == 0) {
      continue;
    }
    ++checked;
    int32_t status;
    const float r = One(Bits(g.x), &status);
    EXPECT_EQ(BitsOf(r), g.result) << std::hex << "ln(0x" << g.x << ") = 0x" << BitsOf(r);
    EXPECT_EQ(status, g.status) << std::hex << "ln(0x" << g.x << ")";
  }
  // Guards against a wrong mask that would let the test pass by skipping its rows. Class 2, for
  // example, checks 15 of them.
  EXPECT_GE(checked, 12);
}

TEST_P(LnTest, EqualsScalarModel) {
  // 2^20 inputs make 256 blocks of 4096. The seed contains the class number, so each class sees
  // its own inputs and a failure can be repeated from the printed seed.
  CallsClassByName(); CompareLnWithModel(Cls(), 1L << 20, 0x1A0000u + Cls()); }

// The step is 0x7F7FFFFF >> 24 = 127. Being odd, it changes the low mantissa bits from sample to
// sample instead of testing only round patterns. The bound comes from LnUlpBound and differs by
// class.
TEST_P(LnTest, AccuracyAgainstLongDouble) {
  CallsClassByName();
  // 2^24 patterns spread over every positive finite float.
  const int64_t worst = LnWorstUlp(Cls(), 1, 0x7F7FFFFFu, 0x7F7FFFFFu >> 24);
  std::printf("worst %lld ulp\n", static_cast<long long>(worst));
  EXPECT_LE(worst, LnUlpBound(Cls()));
}

// Classes 0 and 1 have no double routine.
class LnSpecialRoutineTest : public LnTest {};

TEST_P(LnSpecialRoutineTest, SpecialValueRoutineIsCorrectlyRounded) {
  CallsClassByName();
  // The routine is called directly, not through the kernel, so that it is tested on its own. The
  // null check has to stop the test before the loop calls through the pointer.
  const LnSpecialFn special = LnSpecialOfClass(Cls());
  ASSERT_NE(special, nullptr);
  std::mt19937_64 rng(0x5BE11u + Cls());
  long off = 0;
  for (int i = 0; i < 1000000; ++i) {
    // One draw serves both choices: bit 0 picks the range and the bits from 8 up pick the pattern,
    // so the two do not influence each other. The ranges are 1 to 0x007FFFFF, which is all
    // positive subnormals, and 0x3F700000 to 0x3F8FFFFF, which is 0.9375 to just under 1.125.
    const uint64_t r = rng();
    // Subnormals, and inputs near 1 (both sides of the near-one switch).
    const float x = (r & 1) ? Bits(1 + static_cast<uint32_t>((r >> 8) % 0x007FFFFFu))
                            : Bits(0x3F700000u + static_cast<uint32_t>((r >> 8) % 0x00200000u));
    float res;
    // Neither range contains zero, a negative number, an infinity or a NaN, so the status has to
    // be 0 each time.
    ASSERT_EQ(special(&x, &res), 0);
    const float ref = static_cast<float>(std::log(static_cast<long double>(x)));
    if (BitsOf(res) != BitsOf(ref)) {
      // Two limits apply together: a result that is not the rounded long double value may be off
      // by one ulp at most, and no more than 5 of the million may be off at all.
      ASSERT_LE(UlpDistance(res, ref), 1) << std::hex << BitsOf(x);
      ++off;
    }
  }
  EXPECT_LE(off, 5);
}

TEST_P(LnTest, StatusIsTheLastSpecialElement) {
  CallsClassByName();
  const UnaryFloat32Kernel stub = LnStubOfClass(Cls());
  float r[9];
  // The same two kinds of special value in both orders. {0, -1} must report the domain code and
  // {-1, 0} the singularity code, which rules out both "first one wins" and "largest code wins".
  const float zeroNeg[2] = {0.0f, -1.0f};
  EXPECT_EQ(stub(zeroNeg, r, 2), kVmathCodeDomain);
  const float negZero[2] = {-1.0f, 0.0f};
  EXPECT_EQ(stub(negZero, r, 2), kVmathCodeSingularity);
  // Nine elements are one more than a block of eight floats, so the two negative values sit at the
  // very start and in the leftover element, with ordinary data between them.
  float nine[9] = {-2.0f, 1, 2, 3, 4, 5, 6, 7, -3.0f};
  ASSERT_EQ(stub(nine, r, 9), kVmathCodeDomain);
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(BitsOf(r[i]), BitsOf(One(nine[i]))) << i;
  }
  // Only NaN-ness is checked here, since its bits depend on the class; the golden table holds the
  // exact patterns.
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_TRUE(std::isnan(r[8]));
  // A zero inside a block of ordinary data changes nothing else.
  std::vector<float> data(64), plain(64), withZero(64);
  // The values run from 0.37 to 23.68, all positive and finite, so the first run must return 0 and
  // can serve as the reference for the second.
  for (int i = 0; i < 64; ++i) data[i] = 0.37f * static_cast<float>(i + 1);
  ASSERT_EQ(stub(data.data(), plain.data(), 64), 0);
  data[21] = 0.0f;
  ASSERT_EQ(stub(data.data(), withZero.data(), 64), kVmathCodeSingularity);
  for (int i = 0; i < 64; ++i) {
    if (i != 21) {
      EXPECT_EQ(BitsOf(withZero[i]), BitsOf(plain[i])) << i;
    }
  }
  EXPECT_EQ(BitsOf(withZero[21]), 0xFF800000u);
}

// x87 exception flags raised before the call are clear after it.
TEST_P(LnTest, X87FlagsSetBeforeTheCallAreClearAfterIt) {
  CallsClassByName();
  float src[2] = {1.0f, 4.0f};
  for (bool raise : {true, false}) {
    float dst[2] = {7.0f, 7.0f};
    if (raise) {
      lv_vmath_test::RaiseX87Flags();
      // Confirms that the invalid (bit 0) and zero-divide (bit 2) flags are really up. Without
      // this the check after the call could pass with nothing to clear.
      ASSERT_EQ(lv_vmath_test::X87Status() & 0x05u, 0x05u);
    }
    EXPECT_EQ(LnStubOfClass(Cls())(src, dst, 2), 0);
    // The low eight bits hold the six exception flags, the stack fault and the error summary, so
    // all of them must be clear.
    EXPECT_EQ(lv_vmath_test::X87Status() & 0xFFu, 0u) << "raised before: " << raise;
    // The cell started at 7, so the 0 from ln 1 also shows that the kernel did its work.
    EXPECT_EQ(dst[0], 0.0f);
  }
}

TEST_P(LnTest, ArgumentChecks) {
  CallsClassByName();
  const UnaryFloat32Kernel stub = LnStubOfClass(Cls());
  float src[2] = {1, 2};
  float dst[2] = {7, 7};
  // Argument errors are negative, -6 for a count below 1 and -8 for a null pointer, and so cannot
  // be confused with the positive codes 18 and 19 for special elements.
  EXPECT_EQ(stub(src, dst, 0), -6);
  EXPECT_EQ(stub(src, dst, -3), -6);
  EXPECT_EQ(stub(nullptr, dst, 2), -8);
  EXPECT_EQ(stub(src, nullptr, 2), -8);
  // Classes 0 and 1 test the pointers first, classes 2 to 7 the count.
  EXPECT_EQ(stub(src, nullptr, 0), Cls() <= 1 ? -8 : -6);
  // No rejected call may have touched the destination.
  EXPECT_EQ(dst[0], 7.0f);
  EXPECT_EQ(dst[1], 7.0f);
}

TEST_P(LnTest, CountsAndOffsetsWriteOnlyTheirElements) {
  CallsClassByName();
  std::mt19937_64 rng(0x0FF5u);
  std::vector<float> xs(48);
  for (float& v : xs) v = PositiveInput(rng);
  // The specials make the status depend on the count. Counts 3 to 11 include the zero and give 18;
  // from 12 on the -4 comes later and gives 19. The subnormal at 19 and the quiet NaN at 33 have
  // status 0 and must not reset it.
  xs[2] = 0.0f;
  xs[11] = -4.0f;
  xs[19] = Bits(0x00000321u);
  xs[33] = Bits(0x7FC00000u);
  lv_test::SweepOffsetsAndCounts(7, 40, [&](int offset, int count) {
    alignas(64) float buf[64];
    // The offset moves only the source alignment; the data start at xs[0] each time. Offset 7 with
    // count 40 needs 47 floats, which fits the 64 of buf.
    std::memcpy(buf + offset, xs.data(), count * sizeof(float));
    // The destination holds exactly count floats, with no slack behind it.
    lv_test::GuardedBuffer out(count * sizeof(float));
    int32_t expectedStatus = 0;
    for (int i = 0; i < count; ++i) {
      int32_t s;
      One(xs[i], &s);
      // Builds the expected status from single-element calls: a later nonzero status replaces an
      // earlier one, and a zero leaves it as it is.
      if (s != 0) expectedStatus = s;
    }
    ASSERT_EQ(LnStubOfClass(Cls())(buf + offset, out.as<float>(), count), expectedStatus);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(BitsOf(out.as<float>()[i]), BitsOf(One(xs[i]))) << "offset " << offset << " count " << count;
    }
  });
}

TEST_P(LnTest, InPlace) {
  CallsClassByName();
  std::mt19937_64 rng(0x1A1Au);
  std::vector<float> x(203), expected(203);
  for (float& v : x) v = PositiveInput(rng);
  x[50] = -1.0f;
  // The run into a separate array must come first, because the in-place run overwrites the inputs.
  // The length 203 is a multiple of neither 4, 8 nor 16, so leftover elements are covered as well.
  LnStubOfClass(Cls())(x.data(), expected.data(), 203);
  LnStubOfClass(Cls())(x.data(), x.data(), 203);
  EXPECT_TRUE(lv_test::SameBits(x.data(), expected.data(), 203));
}

TEST_P(LnTest, FloatingPointEnvironment) {
  CallsClassByName();
  const unsigned saved = _mm_getcsr();
  // Zeros, negative values, a signalling NaN and a subnormal are the inputs that could raise
  // floating-point flags inside a kernel.
  float x[8] = {0.0f, -1.0f, Bits(0x7F800000u), Bits(0x7FA00000u), 1e-40f, 3.0f, -0.0f, Bits(0xFF800000u)};
  float r[8];
  // 0x1F80 masks all exceptions, rounds to nearest and has no flag set, so a flag found afterwards
  // was left by the kernel.
  _mm_setcsr(0x1F80u);
  LnStubOfClass(Cls())(x, r, 8);
  // Covers bits 0 to 4. Bit 5, inexact, is left out because ordinary rounding may set it.
  EXPECT_EQ(_mm_getcsr() & 0x1Fu, 0u) << std::hex << _mm_getcsr();
  // Clearing 0x0200 unmasks zero-divide and 0x6000 selects rounding toward zero. As x contains
  // zeros, a division by zero under the caller's settings would trap.
  const unsigned custom = (0x1F80u & ~0x0200u) | 0x6000u;
  _mm_setcsr(custom);
  LnStubOfClass(Cls())(x, r, 8);
  // With an exception unmasked, the whole register must come back unchanged, the inexact flag
  // included.
  EXPECT_EQ(_mm_getcsr(), custom);
  _mm_setcsr(saved);
}

TEST_P(LnTest, PrimitiveTranslatesTheCodes) {
  float r[2];
  const float one[1] = {1.0f};
  const float zeroNeg[2] = {0.0f, -1.0f};
  // Uses -0.0 to show that a negative zero counts as zero, not as a negative number.
  const float negZero[2] = {-1.0f, -0.0f};
  const float sub[1] = {Bits(0x00000001u)};
  const float odd[2] = {Bits(0x7F800000u), Bits(0x7FC00000u)};
  EXPECT_EQ(VectorLnFloat32(one, r, 1), StatusOk);
  EXPECT_EQ(BitsOf(r[0]), 0u);
  EXPECT_EQ(VectorLnFloat32(zeroNeg, r, 2), StatusLnOfNegative);
  EXPECT_EQ(VectorLnFloat32(negZero, r, 2), StatusLnOfZero);
  EXPECT_EQ(BitsOf(r[1]), 0xFF800000u);
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_EQ(VectorLnFloat32(sub, r, 1), StatusOk);
  // The smallest subnormal is 2^-149 and -149 * ln 2 = -103.27893. Flushing it to zero would give
  // -infinity.
  EXPECT_NEAR(r[0], -103.27893f, 1e-4f);
  EXPECT_EQ(VectorLnFloat32(odd, r, 2), StatusOk);
  EXPECT_EQ(BitsOf(r[0]), 0x7F800000u);
  EXPECT_TRUE(std::isnan(r[1]));
  float dst[1] = {5.0f};
  EXPECT_EQ(VectorLnFloat32(nullptr, dst, 1), StatusNullPointer);
  EXPECT_EQ(VectorLnFloat32(one, nullptr, 1), StatusNullPointer);
  // With both arguments bad the null pointer is reported, in every class. The kernels of classes 2
  // to 7 would answer with the count error, so this order belongs to the primitive.
  EXPECT_EQ(VectorLnFloat32(nullptr, dst, 0), StatusNullPointer);
  EXPECT_EQ(VectorLnFloat32(one, dst, 0), StatusBadCount);
  EXPECT_EQ(dst[0], 5.0f);
}

LV_INSTANTIATE_PER_CLASS(LnTest);
LV_INSTANTIATE_PER_CLASS_OF(LnSpecialRoutineTest, kClassSsse3, kClassSse42, kClassAvx, kClassAvx2,
                            kClassAvx512ManyCore, kClassAvx512);

TEST(LnTables, SpotEntries) {
  using namespace lv_vmath_ln;
  // class 0: entry 1 rcp 0.984375, entry 3 rcp 0.95703125, entry 64 (0.693115234, 3.19461833e-05, 0.5)
  EXPECT_EQ(kLnTableSse2[4 * 1 + 2], 0x3F7C0000u);
  EXPECT_EQ(kLnTableSse2[4 * 3 + 2], 0x3F750000u);
  // Entry 64 has reciprocal 0.5, so its two logarithm parts add up to ln 2: 0.693115234 +
  // 0.0000319461833 = 0.69314718.
  EXPECT_EQ(kLnTableSse2[4 * 64 + 0], 0x3F317000u);
  EXPECT_EQ(kLnTableSse2[4 * 64 + 1], 0x3805FDF4u);
  EXPECT_EQ(kLnTableSse2[4 * 64 + 2], 0x3F000000u);
  // Entry 0 stands for reciprocal 1, whose logarithm is exactly 0.
  EXPECT_EQ(kLnTableSse2[0], 0u);
  EXPECT_EQ(kLnTableSse2[2], 0x3F800000u);
  // class 1: entry 1 (0.0155029297, 1.25684846e-06, 0.984615386), entry 64 (0.693145752, 1.42860677e-06, 0.5)
  EXPECT_EQ(Bits(kLnTableSse3[4 * 1 + 0]), 0.0155029297f);
  EXPECT_EQ(Bits(kLnTableSse3[4 * 1 + 1]), 1.25684846e-06f);
  EXPECT_EQ(Bits(kLnTableSse3[4 * 1 + 2]), 0.984615386f);
  EXPECT_EQ(kLnTableSse3[4 * 64 + 0], 0x3F317200u);
  EXPECT_EQ(kLnTableSse3[4 * 64 + 1], 0x35BFBE8Eu);
  // double table: entry 1 (0.984375, 0.015748356971016619, -2.8774507469369539e-12), entry 64 (0.5, ln 2 hi, lo)
  EXPECT_EQ(std::bit_cast<double>(kLnTableDouble[3]), 0.984375);
  // Our head is the nearest multiple of 2^-42 (the listed head lies 13 such
  // units away); head + tail is the same value to double-double precision.
  const long double sum1 = static_cast<long double>(std::bit_cast<double>(kLnTableDouble[4])) +
                           std::bit_cast<double>(kLnTableDouble[5]);
  EXPECT_LT(std::fabs(sum1 - (static_cast<long double>(0.015748356971016619) + static_cast<long double>(-2.8774507469369539e-12))), 0x1p-70L);
  EXPECT_EQ(kLnTableDouble[3 * 64 + 1], 0x3FE62E42FEFA3800ull);
  EXPECT_EQ(kLnTableDouble[3 * 64 + 2], 0x3D2EF35793C76730ull);
  // Every class-0 and class-1 entry obeys its rule's exactness: hi on its grid.
  for (int j = 0; j <= 64; ++j) {
    // Scaling by 2^14 must leave a whole number. For entry 64, 0.693115234 * 16384 = 11356. The
    // class-1 heads use the finer grid 2^-16.
    EXPECT_EQ(std::fmod(Bits(kLnTableSse2[4 * j]) * 16384.0f, 1.0f), 0.0f) << j;
    EXPECT_EQ(std::fmod(Bits(kLnTableSse3[4 * j]) * 65536.0f, 1.0f), 0.0f) << j;
    const double hi = std::bit_cast<double>(kLnTableDouble[3 * j + 1]);
    EXPECT_EQ(std::fmod(hi * 0x1p42, 1.0), 0.0) << j;
    // Each row of the double table is reciprocal, head, tail, and the head approximates minus the
    // logarithm of the reciprocal. Half a grid step, 2^-43, is the most it may be off if it is the
    // nearest multiple of 2^-42.
    const long double exact = -std::log(static_cast<long double>(std::bit_cast<double>(kLnTableDouble[3 * j])));
    EXPECT_LE(std::fabs(static_cast<long double>(hi) - exact), 0x1p-43L) << j;
  }
}

TEST(LnRecords, StubsReadCellZeroOfTheirRecords) {
  const VmathRecord<UnaryFloat32Kernel>* records[8] = {
      &LnFloat32RecordSse2, &LnFloat32RecordSse3, &LnFloat32RecordSsse3, &LnFloat32RecordSse42,
      &LnFloat32RecordAvx,  &LnFloat32RecordAvx2, &LnFloat32RecordAvx512ManyCore, &LnFloat32RecordAvx512};
  // Indexed by class like records. Class 3 has its own record and stub but shares the class-2
  // kernel, so that name appears twice.
  const UnaryFloat32Kernel kernels[8] = {&LnFloat32KernelSse2,  &LnFloat32KernelSse3, &LnFloat32KernelSsse3,
                                         &LnFloat32KernelSsse3, &LnFloat32KernelAvx, &LnFloat32KernelAvx2,
                                         &LnFloat32KernelAvx512ManyCore, &LnFloat32KernelAvx512};
  // One row per class and one column per variant cell. The figures are compared exactly, so a
  // changed cost in a record must be changed here too.
  const float costs[8][3] = {{14.99f, 14.99f, 14.99f}, {14.76f, 18.64f, 9.80f}, {7.65f, 9.75f, 5.00f},
                             {7.06f, 9.48f, 4.51f},    {3.24f, 4.16f, 2.11f},   {1.50f, 1.81f, 1.00f},
                             {2, 3, 1},                {2, 3, 1}};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(records[c]->variant[0], kernels[c]) << c;
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(records[c]->cost[v], costs[c][v]);
    }
  }
}

}  // namespace
