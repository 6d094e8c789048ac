// Scaled conversions (float -> int16, float -> int32, double -> int32) in
// every processor class: the rounding-mode, saturation, scale-factor and NaN
// tables, every class against its scalar model, offsets and counts, and the
// caller's SSE control and status register.
#include <xmmintrin.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "primitives/convert/convert.h"
#include "primitives/convert/convert_classes.h"
#include "tests/primitives/convert/convert_model.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"

namespace {

namespace cm = lv_test::convert_model;
using cm::Member;

using F32I16Fn = int32_t (*)(const float*, int16_t*, int32_t, int32_t, int32_t);
using F32I32Fn = int32_t (*)(const float*, int32_t*, int32_t, int32_t, int32_t);
using F64I32Fn = int32_t (*)(const double*, int32_t*, int32_t, int32_t, int32_t);

// The position of a name here is its class number, because Run and the tests index the tables with
// the class directly. Sse2 is 0, Ssse3 is 2, Avx2 is 5 and Avx512 is 7. Reordering the names would
// pair an implementation with another class's model and NaN table.
#define LV_CLASS_TABLE(Fn)                                                                              \
  {                                                                                                     \
    &Fn##Sse2, &Fn##Sse3, &Fn##Ssse3, &Fn##Sse42, &Fn##Avx, &Fn##Avx2, &Fn##Avx512ManyCore, &Fn##Avx512 \
  }
// The last three arguments of each table entry are the count, the rounding mode and the scale
// factor. They are all int32_t, so a call that swaps them still compiles. The tests keep the order
// n, mode, sf throughout.
const lv_test::ClassTable<F32I16Fn> kF32I16 = LV_CLASS_TABLE(VectorConvertScaledFloat32ToInt16);
const lv_test::ClassTable<F32I32Fn> kF32I32 = LV_CLASS_TABLE(VectorConvertScaledFloat32ToInt32);
const lv_test::ClassTable<F64I32Fn> kF64I32 = LV_CLASS_TABLE(VectorConvertScaledFloat64ToInt32);
#undef LV_CLASS_TABLE

// Every exception masked, rounding to nearest even, no flags raised, and both denormals-are-zero
// and flush-to-zero off. Because the low six bits are clear, a flag seen after a call made under
// this value was raised by that call.
constexpr uint32_t kDefaultMxcsr = 0x1F80;

// The three members behind one interface: source type, result type, class
// implementation and model.
struct F32ToI16 {
  using Src = float;
  using Dst = int16_t;
  // Tells the model which conversion is meant when a test asks whether the invalid flag is
  // expected to stay raised.
  static constexpr Member kMember = Member::kF32ToI16;
  // Goes straight to the implementation of the given class through the table, without the
  // dispatching entry point, so `cls` must be a valid table index from 0 to 7.
  static int32_t Run(int cls, const Src* s, Dst* d, int32_t n, int32_t mode, int32_t sf) {
    return kF32I16[cls](s, d, n, mode, sf);
  }
  // Gives the expected result for one element. The road carries the class, mode, scale factor and
  // caller's rounding control, so expectations may differ between classes for the same input.
  static Dst Model(const cm::Road& r, Src x) { return cm::ModelF32ToI16(r, x); }
};
struct F32ToI32 {
  using Src = float;
  using Dst = int32_t;
  static constexpr Member kMember = Member::kF32ToI32;
  static int32_t Run(int cls, const Src* s, Dst* d, int32_t n, int32_t mode, int32_t sf) {
    return kF32I32[cls](s, d, n, mode, sf);
  }
  static Dst Model(const cm::Road& r, Src x) { return cm::ModelF32ToI32(r, x); }
};
struct F64ToI32 {
  using Src = double;
  using Dst = int32_t;
  static constexpr Member kMember = Member::kF64ToI32;
  static int32_t Run(int cls, const Src* s, Dst* d, int32_t n, int32_t mode, int32_t sf) {
    return kF64I32[cls](s, d, n, mode, sf);
  }
  static Dst Model(const cm::Road& r, Src x) { return cm::ModelF64ToI32(r, x); }
};

// Runs one call under the given caller register and reports the register after it.
template <class M>
uint32_t RunUnder(uint32_t callerMxcsr, int cls, const typename M::Src* s, typename M::Dst* d, int32_t n,
                  int32_t mode, int32_t sf, int32_t* status) {
  // The order matters. The caller register is installed just before the call, read back before
  // anything else can raise a flag, and the earlier register is put back last. Without that
  // restore, the model and the test's own floating-point arithmetic would run under the tested
  // rounding control or denormal handling.
  const uint32_t before = _mm_getcsr();
  _mm_setcsr(callerMxcsr);
  *status = M::Run(cls, s, d, n, mode, sf);
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(before);
  return after;
}

// Converts `values` (each repeated so that it lands in vector blocks, block
// tails and single elements) and returns the result of each value, failing
// when the copies of a value disagree.
template <class M>
std::vector<int64_t> ConvertEach(int cls, const std::vector<typename M::Src>& values, int32_t mode, int32_t sf) {
  // Each repetition starts one value later, so a value moves through the positions. With three
  // values, value 0 sits at elements 0, 5 and 7 in the first three repetitions. Without the
  // rotation, a list of four values would keep each one in the same lane of a four-lane vector in
  // every repetition.
  const int reps = 41;
  std::vector<typename M::Src> src;
  for (int r = 0; r < reps; ++r) {
    for (size_t k = 0; k < values.size(); ++k) src.push_back(values[(k + r) % values.size()]);
  }
  // The fill is 23130, which fits both result types. An element the call skipped keeps it and then
  // disagrees with the expected result or with the other copies of its value.
  std::vector<typename M::Dst> dst(src.size(), typename M::Dst{0x5A5A});
  int32_t status = -1;
  RunUnder<M>(kDefaultMxcsr, cls, src.data(), dst.data(), int32_t(src.size()), mode, sf, &status);
  EXPECT_EQ(status, StatusOk);
  // Results are widened to int64_t so that 16-bit and 32-bit members share one return type and
  // compare directly with the expected values in the tables.
  std::vector<int64_t> out(values.size());
  for (int r = 0; r < reps; ++r) {
    for (size_t k = 0; k < values.size(); ++k) {
      // Repeats the index formula used to build the source, so each result is traced back to the
      // value it came from. The two formulas must change together.
      const size_t v = (k + r) % values.size();
      const int64_t got = dst[r * values.size() + k];
      // In the first repetition v equals k, so this pass fills every entry of `out` before a later
      // repetition compares against it.
      if (r == 0) {
        out[v] = got;
      } else {
        EXPECT_EQ(got, out[v]) << "value index " << v << " differs between positions";
      }
    }
  }
  return out;
}

// A test body runs for one processor class at a time. Cls() is that class, used both as the index
// into the tables above and in the class-specific expectations below.
class ScaledConvertTest : public lv_test::PerClassTest {};

// ----- Tables of results ------------------------------------------------------

// Expected results for RoundNearestEven / RoundTowardZero / RoundHalfAwayFromZero.
template <typename Src>
struct ModeRow {
  Src in;
  // The type is wider than either result so that the int16 and int32 limits can be written in the
  // same row type.
  int64_t nearest, towardZero, halfAway;
};

template <class M>
void CheckModeRows(int cls, const std::vector<ModeRow<typename M::Src>>& rows, int32_t sf) {
  // Row k, value k and result k stay aligned, because ConvertEach returns its results in the order
  // of its input. The list must not be empty: a count of 0 returns StatusBadCount, which fails the
  // status check in ConvertEach.
  std::vector<typename M::Src> values;
  for (const auto& r : rows) values.push_back(r.in);
  const auto nearest = ConvertEach<M>(cls, values, RoundNearestEven, sf);
  const auto towardZero = ConvertEach<M>(cls, values, RoundTowardZero, sf);
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(nearest[k], rows[k].nearest) << "nearest, input " << rows[k].in << ", scale " << sf;
    EXPECT_EQ(towardZero[k], rows[k].towardZero) << "toward zero, input " << rows[k].in << ", scale " << sf;
  }
  // Every mode outside 0 and 1 rounds half away from zero (also in the double member, classes 5-7).
  for (int32_t mode : {2, 3, 7, -1, INT32_MIN}) {
    // All five modes are held to the same halfAway column, so a mode that was wrongly treated as 0
    // or 1 shows up at the first exact half.
    const auto halfAway = ConvertEach<M>(cls, values, mode, sf);
    for (size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(halfAway[k], rows[k].halfAway) << "mode " << mode << ", input " << rows[k].in << ", scale " << sf;
    }
  }
}

TEST_P(ScaledConvertTest, RoundingModeTables) {
  CallsClassByName();
  // The exact halves separate the three modes: 2.5 gives 2, 2 and 3, while -3.5 gives -4, -3 and
  // -4. The value 0.49999997f is the largest float below one half. Adding 0.5 to it in single
  // precision rounds to 1.0, so a half-away road built as "add one half and truncate" would return
  // 1 where the table demands 0.
  CheckModeRows<F32ToI16>(Cls(),
                          {{2.5f, 2, 2, 3},
                           {-2.5f, -2, -2, -3},
                           {3.5f, 4, 3, 4},
                           {0.5f, 0, 0, 1},
                           {0.49999997f, 0, 0, 0},
                           {-0.49999997f, 0, 0, 0},
                           {-0.0f, 0, 0, 0},
                           {1.5f, 2, 1, 2},
                           {-3.5f, -4, -3, -4},
                           {2.7f, 3, 2, 3},
                           {-2.7f, -3, -2, -3}},
                          0);
  // From 2^23 on, a float has no fraction bits. 8388609 must come back unchanged, although 8388609
  // + 0.5 is a tie in single precision and rounds up to 8388610. 8388607.5 is the largest float
  // that still has a half, so it gives 8388608 when rounded and 8388607 when truncated.
  CheckModeRows<F32ToI32>(Cls(),
                          {{0.5f, 0, 0, 1},
                           {1.5f, 2, 1, 2},
                           {2.5f, 2, 2, 3},
                           {-0.5f, 0, 0, -1},
                           {-1.5f, -2, -1, -2},
                           {1.9f, 2, 1, 2},
                           {-1.9f, -2, -1, -2},
                           {-0.0f, 0, 0, 0},
                           {0.49999997f, 0, 0, 0},
                           {8388609.0f, 8388609, 8388609, 8388609},
                           {8388607.5f, 8388608, 8388607, 8388608}},
                          0);
  // Half away from zero never rounds the largest double below one half up to 1.
  CheckModeRows<F64ToI32>(Cls(),
                          {{0.5, 0, 0, 1},
                           {1.5, 2, 1, 2},
                           {2.5, 2, 2, 3},
                           {-2.5, -2, -2, -3},
                           {3.5, 4, 3, 4},
                           {-0.0, 0, 0, 0},
                           {0.49999999999999994, 0, 0, 0},
                           {-0.49999999999999994, 0, 0, 0},
                           {1.4999999999999998, 1, 1, 1},
                           {4503599627370495.5, 2147483647, 2147483647, 2147483647},
                           {-1000000.5, -1000000, -1000000, -1000001}},
                          0);
}

// The processor's own float-to-integer conversions return INT32_MIN for a value that does not fit,
// whatever its sign. The positive rows therefore fail if an implementation hands that result on
// without repairing or clamping it.
TEST_P(ScaledConvertTest, SaturationInEveryMode) {
  CallsClassByName();
  const int64_t kMax16 = 32767, kMin16 = -32768, kMax32 = INT32_MAX, kMin32 = INT32_MIN;
  // 3.0e9f and FLT_MAX lie beyond the int32 range as well. A road through int32 that packed the
  // processor's out-of-range result would give -32768 for them instead of 32767. The last two rows
  // lie just inside the bounds, where the mode still decides: 32766.5 gives 32766, 32766 and
  // 32767.
  CheckModeRows<F32ToI16>(Cls(),
                          {{32767.4f, kMax16, kMax16, kMax16},
                           {32767.5f, kMax16, kMax16, kMax16},
                           {40000.0f, kMax16, kMax16, kMax16},
                           {INFINITY, kMax16, kMax16, kMax16},
                           {FLT_MAX, kMax16, kMax16, kMax16},
                           {3.0e9f, kMax16, kMax16, kMax16},
                           {-32768.5f, kMin16, kMin16, kMin16},
                           {-40000.0f, kMin16, kMin16, kMin16},
                           {-1.0e10f, kMin16, kMin16, kMin16},
                           {-INFINITY, kMin16, kMin16, kMin16},
                           {-32767.5f, -32768, -32767, -32768},
                           {32766.5f, 32766, 32766, 32767}},
                          0);
  // 2147483520 is 2^31 - 128, the largest float below 2^31, so the next float up already has to
  // saturate. -2147483648 is itself a valid result and needs no clamping.
  CheckModeRows<F32ToI32>(Cls(),
                          {{2147483520.0f, 2147483520, 2147483520, 2147483520},
                           {2147483648.0f, kMax32, kMax32, kMax32},
                           {3.0e9f, kMax32, kMax32, kMax32},
                           {INFINITY, kMax32, kMax32, kMax32},
                           {FLT_MAX, kMax32, kMax32, kMax32},
                           {-2147483648.0f, kMin32, kMin32, kMin32},
                           {-3.0e9f, kMin32, kMin32, kMin32},
                           {-INFINITY, kMin32, kMin32, kMin32},
                           {-2147483520.0f, -2147483520, -2147483520, -2147483520}},
                          0);
  // Doubles can lie between INT32_MAX and 2^31. 2147483647.5 truncates to INT32_MAX but rounds to
  // 2147483648, which does not fit, so it has to saturate in the rounding modes. On the negative
  // side, -2147483647.5 rounds to INT32_MIN and truncates to -2147483647.
  CheckModeRows<F64ToI32>(Cls(),
                          {{2147483647.4, kMax32, kMax32, kMax32},
                           {2147483647.5, kMax32, kMax32, kMax32},
                           {3.0e9, kMax32, kMax32, kMax32},
                           {1.0e300, kMax32, kMax32, kMax32},
                           {INFINITY, kMax32, kMax32, kMax32},
                           {-2147483648.0, kMin32, kMin32, kMin32},
                           {-2147483648.5, kMin32, kMin32, kMin32},
                           {-3.0e9, kMin32, kMin32, kMin32},
                           {-INFINITY, kMin32, kMin32, kMin32},
                           {2147483646.5, 2147483646, 2147483646, 2147483647},
                           {-2147483647.5, kMin32, -2147483647, kMin32}},
                          0);
}

// A positive scale factor divides and a negative one multiplies: each element is multiplied by
// 2^-sf before it is rounded and saturated.
TEST_P(ScaledConvertTest, ScaleFactorTables) {
  CallsClassByName();
  const int64_t kMax16 = 32767, kMin16 = -32768, kMax32 = INT32_MAX, kMin32 = INT32_MIN;
  // 2^-1 halves: 3.0 -> 1.5, 5.0 -> 2.5.
  CheckModeRows<F32ToI16>(Cls(), {{3.0f, 2, 1, 2}, {5.0f, 2, 2, 3}, {-3.0f, -2, -1, -2}}, 1);
  // Scaling comes before saturation. -16384 * 2 is exactly -32768, the lowest int16, so it is an
  // ordinary result at the edge of the range.
  CheckModeRows<F32ToI16>(Cls(), {{3.0f, 6, 6, 6}, {-16384.0f, kMin16, kMin16, kMin16}}, -1);
  // The range is not symmetric. 1 * 2^15 = 32768 is one too large and clamps to 32767, while -1 *
  // 2^15 = -32768 fits.
  CheckModeRows<F32ToI16>(Cls(), {{1.0f, kMax16, kMax16, kMax16}, {-1.0f, kMin16, kMin16, kMin16}}, -15);
  CheckModeRows<F32ToI32>(Cls(), {{3.0f, 2, 1, 2}, {5.0f, 2, 2, 3}}, 1);
  // 1610612736 fits int32 before scaling, but its double, 3221225472, does not. A range check on
  // the unscaled input would miss it.
  CheckModeRows<F32ToI32>(Cls(), {{1610612736.0f, kMax32, kMax32, kMax32}, {-1610612736.0f, kMin32, kMin32, kMin32}},
                          -1);
  // The factor here is 2^-31. 2147483648 becomes 1, and 3221225472 becomes 1.5, which still shows
  // the rounding mode. Both inputs are beyond int32 before scaling, so the source must not be
  // clamped first.
  CheckModeRows<F32ToI32>(Cls(), {{2147483648.0f, 1, 1, 1}, {3221225472.0f, 2, 1, 2}}, 31);
  CheckModeRows<F64ToI32>(Cls(), {{3.0, 2, 1, 2}, {5.0, 2, 2, 3}}, 1);
  CheckModeRows<F64ToI32>(Cls(), {{3.0, 6, 6, 6}}, -1);
  CheckModeRows<F64ToI32>(Cls(), {{2147483648.0, 1, 1, 1}}, 31);
  // 1.0 * 2^31 is one past INT32_MAX and clamps, while -1.0 * 2^31 is exactly INT32_MIN.
  CheckModeRows<F64ToI32>(Cls(), {{1.0, kMax32, kMax32, kMax32}, {-1.0, kMin32, kMin32, kMin32}}, -31);

  // Factors too small for single precision: every finite element gives 0.
  for (int32_t sf : {150, 151, 200, 1000, INT32_MAX}) {
    // The smallest single-precision subnormal is 2^-149, so 2^-150 cannot be held as a nonzero
    // float. The expected 0 is also what exact arithmetic gives: even FLT_MAX * 2^-150 is only
    // about 2^-22.
    CheckModeRows<F32ToI16>(Cls(), {{FLT_MAX, 0, 0, 0}, {-FLT_MAX, 0, 0, 0}, {12345.0f, 0, 0, 0}, {1.0f, 0, 0, 0}},
                            sf);
    CheckModeRows<F32ToI32>(Cls(), {{FLT_MAX, 0, 0, 0}, {-FLT_MAX, 0, 0, 0}, {-1.0e30f, 0, 0, 0}}, sf);
  }
  // Factors too large: every finite element of magnitude 1 or more saturates by its sign.
  for (int32_t sf : {-128, -129, -200, -1000, INT32_MIN}) {
    // 2^128 is just past the largest float, so a single-precision factor becomes infinite from sf
    // = -128 on. INT32_MIN is in the list because its negation does not fit int32_t.
    CheckModeRows<F32ToI16>(Cls(), {{1.0f, kMax16, kMax16, kMax16}, {-1.0f, kMin16, kMin16, kMin16},
                                    {FLT_MAX, kMax16, kMax16, kMax16}, {-3.5f, kMin16, kMin16, kMin16}},
                            sf);
    // The rows with 1.0e-30f show that the factor really counts as infinite. At sf = -128 the
    // exact product would be about 3.4 * 10^8, which fits int32, yet the expected result is
    // saturated by sign.
    CheckModeRows<F32ToI32>(Cls(), {{1.0f, kMax32, kMax32, kMax32}, {-1.0f, kMin32, kMin32, kMin32},
                                    {1.0e-30f, kMax32, kMax32, kMax32}, {-1.0e-30f, kMin32, kMin32, kMin32}},
                            sf);
  }
  // s = 200 for doubles: the single-precision factor is 0, the double-precision one is exact.
  const bool doubleFactor = Cls() == 2 || Cls() >= 5;
  // 1.0e300 * 2^-200 is about 6 * 10^239, so a class with a double-precision factor saturates,
  // while one with a zero factor gives 0. The half-away column is 0 for every class: in that mode
  // the result follows the single-precision factor even where the other modes use a double one.
  CheckModeRows<F64ToI32>(Cls(), {{1.0e300, doubleFactor ? kMax32 : 0, doubleFactor ? kMax32 : 0, 0},
                                  {-1.0e300, doubleFactor ? kMin32 : 0, doubleFactor ? kMin32 : 0, 0}},
                          200);
}

// What a NaN element gives, per class, mode and sign of the NaN.
TEST_P(ScaledConvertTest, NaNTablesPerClass) {
  CallsClassByName();
  struct Expect {
    // The two `nearest` fields also serve RoundTowardZero, since the loop below checks both modes
    // against them. Positive and negative refer to the sign bit of the NaN.
    int64_t nearestPositive, nearestNegative, halfAwayPositive, halfAwayNegative;
  };
  const int c = Cls();
  const bool c134 = c == 1 || c == 3 || c == 4;
  // Classes 5 to 7 fall through to the last entry. Class 2 is the only one here whose int16 result
  // depends on the NaN's sign, and only outside the half-away mode.
  const Expect i16 = c == 0   ? Expect{0, 0, 0, 0}
                     : c134   ? Expect{0, 0, 32767, 32767}
                     : c == 2 ? Expect{0, -32768, 32767, 32767}
                              : Expect{-32768, -32768, -32768, -32768};
  const Expect i32 = c == 0   ? Expect{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}
                     : c134   ? Expect{0, 0, INT32_MAX, INT32_MIN}
                     : c == 2 ? Expect{0, INT32_MIN, INT32_MAX, INT32_MIN}
                              : Expect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  // The grouping differs from the float members. Class 4 does not join classes 1 and 3 here but
  // shares the last entry with classes 5 to 7, which is why this chain does not use c134.
  const Expect f64 = c == 0                   ? Expect{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}
                     : (c == 1 || c == 3)     ? Expect{0, 0, INT32_MAX, INT32_MAX}
                     : c == 2                 ? Expect{0, INT32_MIN, INT32_MAX, INT32_MAX}
                                              : Expect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  const float qnan = std::bit_cast<float>(0x7FC00000u), nqnan = std::bit_cast<float>(0xFFC00000u);
  // Both patterns have the quiet bit clear, so they are signaling NaNs, one of each sign. They
  // must give the same results as the quiet NaNs of their sign.
  const float snan = std::bit_cast<float>(0x7F800001u), nsnan = std::bit_cast<float>(0xFFA00001u);
  const double dq = std::bit_cast<double>(0x7FF8000000000000ull), ndq = std::bit_cast<double>(0xFFF8000000000000ull);
  // A NaN whose payload lies only in the low 32 bits.
  const double dlow = std::bit_cast<double>(0x7FF0000000000001ull), ndlow = std::bit_cast<double>(0xFFF0000000000001ull);
  // Scale 0 is joined by one dividing and one multiplying factor, because the NaN result must not
  // depend on whether or how the element is scaled.
  for (int32_t sf : {0, 3, -5}) {
    for (int32_t mode : {RoundNearestEven, RoundTowardZero}) {
      // The NaNs sit at indexes 0, 2, 4 and 5, with ordinary values at 1 and 3. ConvertEach
      // rotates the list, so NaNs and ordinary numbers share vectors in changing arrangements.
      const auto r16 = ConvertEach<F32ToI16>(c, {qnan, 1.0f, nqnan, -2.0f, snan, nsnan}, mode, sf);
      EXPECT_EQ(r16[0], i16.nearestPositive) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r16[2], i16.nearestNegative) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r16[4], i16.nearestPositive) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r16[5], i16.nearestNegative) << "mode " << mode << " scale " << sf;
      const auto r32 = ConvertEach<F32ToI32>(c, {qnan, 1.0f, nqnan, -2.0f, snan, nsnan}, mode, sf);
      EXPECT_EQ(r32[0], i32.nearestPositive) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r32[2], i32.nearestNegative) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r32[4], i32.nearestPositive) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r32[5], i32.nearestNegative) << "mode " << mode << " scale " << sf;
      const auto r64 = ConvertEach<F64ToI32>(c, {dq, 1.0, ndq, -2.0, dlow, ndlow}, mode, sf);
      EXPECT_EQ(r64[0], f64.nearestPositive) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r64[2], f64.nearestNegative) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r64[4], f64.nearestPositive) << "mode " << mode << " scale " << sf;
      EXPECT_EQ(r64[5], f64.nearestNegative) << "mode " << mode << " scale " << sf;
      // Neighbours of NaNs are converted as usual.
      const double two = sf == 0 ? 1 : std::ldexp(1.0, -sf);
      // One expression serves both modes because the products are 1, 0.125 and 32 for the three
      // scale factors, and rounding and truncating agree on each of them.
      EXPECT_EQ(r16[1], int64_t(std::nearbyint(1.0 * two)));
      EXPECT_EQ(r32[3], mode == RoundNearestEven ? int64_t(std::nearbyint(-2.0 * two)) : int64_t(std::trunc(-2.0 * two)));
    }
    const auto h16 = ConvertEach<F32ToI16>(c, {qnan, 7.5f, nqnan}, RoundHalfAwayFromZero, sf);
    EXPECT_EQ(h16[0], i16.halfAwayPositive) << "scale " << sf;
    EXPECT_EQ(h16[2], i16.halfAwayNegative) << "scale " << sf;
    const auto h32 = ConvertEach<F32ToI32>(c, {qnan, 7.5f, nqnan}, RoundHalfAwayFromZero, sf);
    EXPECT_EQ(h32[0], i32.halfAwayPositive) << "scale " << sf;
    EXPECT_EQ(h32[2], i32.halfAwayNegative) << "scale " << sf;
    const auto h64 = ConvertEach<F64ToI32>(c, {dq, 7.5, ndq}, RoundHalfAwayFromZero, sf);
    EXPECT_EQ(h64[0], f64.halfAwayPositive) << "scale " << sf;
    EXPECT_EQ(h64[2], f64.halfAwayNegative) << "scale " << sf;
    // 7.5 is checked only at scale 0, where it rounds away to 8. The other factors turn it into
    // 0.9375 and 240.
    if (sf == 0) {
      EXPECT_EQ(h16[1], 8);
      EXPECT_EQ(h32[1], 8);
      EXPECT_EQ(h64[1], 8);
    }
  }
}

// ----- Every class against its model -------------------------------------------

template <typename Src>
Src InterestingValue(std::mt19937& rng, int32_t sf) {
  // Kinds 0 to 6 take one sixteenth of the draws each, and the remaining nine sixteenths fall to
  // the wide-range default. Special values are thus frequent, but they mostly sit among ordinary
  // ones.
  const uint32_t kind = rng() % 16;
  double v;
  switch (kind) {
    case 0: {  // any bit pattern: NaNs of both signs, infinities, subnormals
      // Only sizeof(Src) bytes are copied, so a float takes half of the drawn bits. The value is
      // returned at once, without the scale adjustment at the end, so that the bit pattern stays
      // as drawn.
      uint64_t bits = (uint64_t{rng()} << 32) | rng();
      Src x;
      std::memcpy(&x, &bits, sizeof(x));
      return x;
    }
    case 1:
      // copysign sets the sign bit even on a NaN, which matters because several classes give
      // different results for the two signs.
      return std::copysign(std::numeric_limits<Src>::quiet_NaN(), Src((rng() & 1) ? -1 : 1));
    case 2:
      v = (rng() & 1 ? 1.0 : -1.0) * INFINITY;
      break;
    case 3:  // halves and quarters near zero
      // Covers -500 to 500 in steps of a quarter, so exact halves of both signs and even and odd
      // neighbours come up often.
      v = (int32_t(rng() % 4001) - 2000) / 4.0;
      break;
    case 4:  // around the 16-bit bounds
      // Covers 32765 to 32769 in steps of one half. The next line mirrors it as -v - 1, which
      // gives -32766 to -32770, because the lower int16 bound is one further from zero than the
      // upper one.
      v = 32767.0 + (int32_t(rng() % 9) - 4) * 0.5;
      v = (rng() & 1) ? v : -v - 1.0;
      break;
    case 5:  // around the 32-bit bounds
      // Covers 2^31 - 512 to 2^31 + 512 in steps of one half. Doubles keep every step. Floats are
      // spaced 128 apart below 2^31 and 256 above it, so for them many draws land on the same few
      // values around the bound.
      v = 2147483648.0 + (int32_t(rng() % 2049) - 1024) * 0.5;
      v = (rng() & 1) ? v : -v;
      break;
    case 6:  // just below one half
      // nextafter works in the source type, so this is the nearest neighbour of one half for that
      // type. That neighbour is what exposes a road that adds one half before truncating.
      v = std::nextafter(Src(0.5), Src(0)) * ((rng() & 1) ? 1 : -1);
      break;
    default:  // a wide range of magnitudes
      // A fraction in [0, 1) times a power from 2^-20 to 2^49, so the results run from values that
      // round to 0 to values far past the int32 range.
      v = std::ldexp(double(rng()) / 4294967296.0, int(rng() % 70) - 20) * ((rng() & 1) ? 1 : -1);
      break;
  }
  // Move the value so that the scale factor brings it back into the interesting range.
  if (sf != 0 && sf > -120 && sf < 120) v = std::ldexp(v, sf);
  // The value is built in double and narrowed last, so a float source may differ from the value
  // computed above: 2147483647.5 becomes 2147483648. This does no harm, because the callers
  // compute expectations from the stored element.
  return Src(v);
}

template <class M>
void CompareWithModel(int cls, uint32_t seed, const std::vector<int32_t>& scales) {
  // The fixed seed makes the inputs the same on every run, so a reported element can be
  // reproduced.
  std::mt19937 rng(seed);
  // 333 is not a multiple of any vector width, so the end of the array is converted along with the
  // full blocks in every call.
  const int32_t n = 333;
  std::vector<typename M::Src> src(n);
  std::vector<typename M::Dst> dst(n);
  long compared = 0;
  for (int32_t sf : scales) {
    for (int32_t mode : {int32_t{RoundNearestEven}, int32_t{RoundTowardZero}, int32_t{RoundHalfAwayFromZero}, 5}) {
      // The source is drawn anew for each pair of scale and mode, with the scale passed in so that
      // the products, rather than the inputs, land near the rounding and saturation edges.
      for (auto& x : src) x = InterestingValue<typename M::Src>(rng, sf);
      int32_t status = -1;
      RunUnder<M>(kDefaultMxcsr, cls, src.data(), dst.data(), n, mode, sf, &status);
      ASSERT_EQ(status, StatusOk);
      // kRcNearest must match the rounding control in kDefaultMxcsr, under which the call above
      // ran.
      const cm::Road road{cls, mode, sf, cm::kRcNearest};
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(int64_t(dst[i]), int64_t(M::Model(road, src[i])))
            << "element " << i << " = " << src[i] << " (bits " << std::hex
            << (sizeof(src[i]) == 4 ? uint64_t(std::bit_cast<uint32_t>(float(src[i])))
                                    : std::bit_cast<uint64_t>(double(src[i])))
            << std::dec << "), mode " << mode << ", scale " << sf;
        ++compared;
      }
    }
  }
  // Guards against a pass that compared nothing, for example with an empty list of scales.
  ASSERT_GT(compared, 0);
}

// The list clusters around the points where 2^-sf changes its nature. In single precision it is
// subnormal from 127 to 149, zero from 150 and infinite from -128. In double precision it is
// subnormal from 1023 and infinite from -1024. The int32 extremes check that negating or biasing
// the factor does not wrap.
const std::vector<int32_t> kScales = {0,   1,   -1,  2,    5,    -7,    -15,  -31,  31,   60,   100,   126,  127,
                                      128, 140, 149, 150,  151,  200,   -126, -127, -128, -129, -157,  -158, -200,
                                      -1022, -1023, -1024, 1022, 1023, 1024, 2000, INT32_MAX, INT32_MIN, -60};

TEST_P(ScaledConvertTest, Float32ToInt16MatchesItsModel) {
  CallsClassByName(); CompareWithModel<F32ToI16>(Cls(), 11u, kScales); }
TEST_P(ScaledConvertTest, Float32ToInt32MatchesItsModel) {
  CallsClassByName(); CompareWithModel<F32ToI32>(Cls(), 22u, kScales); }
TEST_P(ScaledConvertTest, Float64ToInt32MatchesItsModel) {
  CallsClassByName(); CompareWithModel<F64ToI32>(Cls(), 33u, kScales); }

// For scale factors that every class builds exactly, non-NaN elements agree in every class.
TEST_P(ScaledConvertTest, NonNaNResultsAgreeWithClassZeroForCommonScaleFactors) {
  CallsClassByName();
  std::mt19937 rng(44u);
  // The range ends at 126 and -127 because 2^-126 and 2^127 are the smallest and largest normal
  // single-precision powers of two, so each factor in the list is exact as a float.
  for (int32_t sf : {0, 1, -3, 17, -100, 126, -127}) {
    for (int32_t mode : {RoundNearestEven, RoundTowardZero, RoundHalfAwayFromZero}) {
      std::vector<float> src(200);
      for (auto& x : src) {
        // NaNs are drawn again because their results differ by class, as NaNTablesPerClass lays
        // down. Infinities stay in, since they saturate by sign everywhere.
        do x = InterestingValue<float>(rng, sf);
        while (std::isnan(x));
      }
      std::vector<int16_t> a(src.size()), b(src.size());
      std::vector<int32_t> c(src.size()), d(src.size());
      // These calls run under the thread's current register rather than through RunUnder, and a
      // class may leave flags raised in it.
      ASSERT_EQ(kF32I16[Cls()](src.data(), a.data(), int32_t(src.size()), mode, sf), StatusOk);
      ASSERT_EQ(kF32I16[0](src.data(), b.data(), int32_t(src.size()), mode, sf), StatusOk);
      ASSERT_EQ(kF32I32[Cls()](src.data(), c.data(), int32_t(src.size()), mode, sf), StatusOk);
      ASSERT_EQ(kF32I32[0](src.data(), d.data(), int32_t(src.size()), mode, sf), StatusOk);
      EXPECT_EQ(a, b) << "float -> int16, mode " << mode << ", scale " << sf;
      EXPECT_EQ(c, d) << "float -> int32, mode " << mode << ", scale " << sf;
    }
  }
  // Puts the register back to its default state, so that flags raised by the direct calls above do
  // not stay behind on this thread.
  _mm_setcsr(kDefaultMxcsr);
}

// Offsets of source and destination from a 16-byte boundary and every count up
// to 70 (plus long arrays that reach the prefetching and block loops).
template <class M>
void SweepOffsets(int cls, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> counts;
  for (int32_t n = 1; n <= 70; ++n) counts.push_back(n);
  for (int32_t n : {2049, 2050, 2051, 4100}) counts.push_back(n);
  // Offsets advance by whole elements, so every pointer keeps the natural alignment of its type
  // while its position within 16 bytes changes.
  const size_t se = sizeof(typename M::Src), de = sizeof(typename M::Dst);
  long visited = 0;
  for (int32_t n : counts) {
    // The 16 spare elements leave room to move the array back from the end of the buffer until it
    // has the wanted offset.
    lv_test::GuardedBuffer srcBuf((size_t(n) + 16) * se, se);
    for (size_t so = 0; so < 16; so += (se == 8 ? 8 : 4)) {
      // The array sits near the guard page, `so` bytes past a 16-byte boundary.
      typename M::Src* s = nullptr;
      // Searches downward for the highest start that still fits n elements and has the wanted
      // offset. Offsets recur every 16 bytes, so the array ends fewer than 16 bytes before the end
      // of the buffer, and a read running well past the last element leaves the buffer.
      for (size_t k = srcBuf.size() - size_t(n) * se + se; k-- > 0;) {
        if (k % se == 0 && reinterpret_cast<uintptr_t>(srcBuf.data() + k) % 16 == so) {
          s = reinterpret_cast<typename M::Src*>(srcBuf.data() + k);
          break;
        }
      }
      ASSERT_NE(s, nullptr);
      // One source serves both scale factors below, so it is drawn for scale 0.
      for (int32_t i = 0; i < n; ++i) s[i] = InterestingValue<typename M::Src>(rng, 0);
      for (size_t dof = 0; dof < 16; dof += de) {
        for (int32_t mode : {RoundNearestEven, RoundTowardZero, RoundHalfAwayFromZero}) {
          for (int32_t sf : {0, 2}) {
            // A new destination for each call, so results of an earlier call cannot pass for
            // results of this one.
            lv_test::CanaryBuffer dst(size_t(n) * de, dof);
            auto* d = reinterpret_cast<typename M::Dst*>(dst.region());
            int32_t status = -1;
            RunUnder<M>(kDefaultMxcsr, cls, s, d, n, mode, sf, &status);
            ASSERT_EQ(status, StatusOk);
            const cm::Road road{cls, mode, sf, cm::kRcNearest};
            for (int32_t i = 0; i < n; ++i) {
              ASSERT_EQ(int64_t(d[i]), int64_t(M::Model(road, s[i])))
                  << "count " << n << " element " << i << " source offset " << so << " destination offset " << dof
                  << " mode " << mode << " scale " << sf;
            }
            // Correct elements are not enough: this catches a vector store that reached outside
            // the n results.
            ASSERT_TRUE(dst.CanariesIntact()) << "count " << n;
            ++visited;
          }
        }
      }
    }
  }
  // The smallest case is double to int32: 74 counts, 2 source offsets, 4 destination offsets, 3
  // modes and 2 scales make 3552 calls.
  ASSERT_GT(visited, 1000);
}

TEST_P(ScaledConvertTest, Float32ToInt16AtEveryOffsetAndCount) {
  CallsClassByName(); SweepOffsets<F32ToI16>(Cls(), 55u); }
TEST_P(ScaledConvertTest, Float32ToInt32AtEveryOffsetAndCount) {
  CallsClassByName(); SweepOffsets<F32ToI32>(Cls(), 66u); }
TEST_P(ScaledConvertTest, Float64ToInt32AtEveryOffsetAndCount) {
  CallsClassByName(); SweepOffsets<F64ToI32>(Cls(), 77u); }

// Every position of the source within a 64-byte line, with counts around
// the vector and block sizes: the wide roads (classes 5-7) load the source
// from its first 64-byte boundary on (the first vector converted where it
// lies), the 512-bit roads of classes 6 and 7 in rounds of four vectors (the
// float -> int16 road with one pair after), then a last pair or vector
// ending at the last element; once with ordinary values only, once with
// products past the int32 range (the repair pass or the saturation mask) and
// a NaN placed among them.
template <class M>
void CheckEverySourceLineOffset(int cls) {
  using Src = typename M::Src;
  using Dst = typename M::Dst;
  const int32_t counts[] = {1,  7,   8,   9,   15,  16,  17,  31,  32,  33,  39,  40,   41,  47,  48,
                            63, 64,  65,  79,  80,  81,  95,  96,  97,  111, 127, 128,  129, 159, 191,
                            192, 193, 255, 1024, 1039};
  long visited = 0;
  for (int32_t n : counts) {
    // Walks one 64-byte line element by element, which gives 16 offsets for float and 8 for
    // double.
    for (size_t so = 0; so < 64 / sizeof(Src); ++so) {
      for (bool withEdges : {false, true}) {
        lv_test::CanaryBuffer srcBuf(size_t(n) * sizeof(Src), so * sizeof(Src));
        auto* s = reinterpret_cast<Src*>(srcBuf.region());
        // The first part runs from -37.5 to 37.5 in steps of 0.75 and the second adds up to 24000.
        // The values therefore stay inside the int16 range, and saturation appears only when the
        // edge values are placed.
        for (int32_t i = 0; i < n; ++i) s[i] = Src((i * 37) % 101 - 50) * Src(0.75) + Src(i % 7) * Src(4000.0);
        if (withEdges) {
          // 3.0e9 passes the int32 range at scale 0. At scale 2 it becomes 750000000, which fits
          // int32 but still saturates int16. The three positions move with the offset and count
          // and may coincide. The NaN is written last, so it survives: with n = 1 it is the only
          // element.
          s[(int32_t(so) * 5 + n / 3) % n] = Src(3.0e9);
          s[(int32_t(so) * 7 + n / 2) % n] = Src(-3.0e9);
          s[(int32_t(so) * 11 + n - 1) % n] = std::numeric_limits<Src>::quiet_NaN();
        }
        // Destination offsets are counted in elements: 31 means 62 bytes for int16 and 124 bytes
        // for int32.
        for (size_t dof : {size_t{0}, size_t{1}, size_t{6}, size_t{31}}) {
          for (int32_t mode : {RoundNearestEven, RoundTowardZero, RoundHalfAwayFromZero}) {
            for (int32_t sf : {0, 2}) {
              lv_test::CanaryBuffer dst(size_t(n) * sizeof(Dst), dof * sizeof(Dst));
              auto* d = reinterpret_cast<Dst*>(dst.region());
              int32_t status = -1;
              const uint32_t after = RunUnder<M>(kDefaultMxcsr, cls, s, d, n, mode, sf, &status);
              ASSERT_EQ(status, StatusOk);
              // The mask drops the six exception flags in bits 0 to 5. What remains, namely
              // denormals-are-zero, the exception masks, the rounding control and flush-to-zero,
              // must come back exactly as the caller had it.
              ASSERT_EQ(after & 0xFFC0u, kDefaultMxcsr & 0xFFC0u);
              const cm::Road road{cls, mode, sf, cm::kRcNearest};
              for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(int64_t(d[i]), int64_t(M::Model(road, s[i])))
                    << "count " << n << " element " << i << " source offset " << so << " destination offset " << dof
                    << " mode " << mode << " scale " << sf;
              }
              ASSERT_TRUE(dst.CanariesIntact()) << "count " << n << " source offset " << so;
              ++visited;
            }
          }
        }
        // The source margins are checked once for all the calls that shared this source, since a
        // conversion must not write there either.
        ASSERT_TRUE(srcBuf.CanariesIntact());
      }
    }
  }
  // The smallest case is double: 35 counts, 8 offsets, 2 value sets, 4 destination offsets, 3
  // modes and 2 scales make 13440 calls.
  ASSERT_GT(visited, 10000);
}

TEST_P(ScaledConvertTest, Float32ToInt16AtEverySourceLineOffset) {
  CallsClassByName(); CheckEverySourceLineOffset<F32ToI16>(Cls()); }
TEST_P(ScaledConvertTest, Float32ToInt32AtEverySourceLineOffset) {
  CallsClassByName(); CheckEverySourceLineOffset<F32ToI32>(Cls()); }
TEST_P(ScaledConvertTest, Float64ToInt32AtEverySourceLineOffset) {
  CallsClassByName(); CheckEverySourceLineOffset<F64ToI32>(Cls()); }

// ----- The caller's control and status register ---------------------------------

// The caller's registers: default, each rounding control, denormals-are-zero,
// flush-to-zero, all three together, and flags already raised.
const uint32_t kCallerRegisters[] = {0x1F80, 0x3F80, 0x5F80, 0x7F80, 0x1FC0, 0x9F80,
                                     0xDFC0, 0xFFC0, 0x1F81, 0x1FA0, 0x7FA1};

template <class M>
void CheckRegisterAndResults(int cls, uint32_t seed) {
  std::mt19937 rng(seed);
  const int32_t n = 75;
  for (bool withNaN : {false, true}) {
    std::vector<typename M::Src> src(n);
    for (auto& x : src) {
      // Values well away from the subnormal range, so that denormals-are-zero
      // and flush-to-zero cannot change a product.
      const double v = (int32_t(rng() % 200001) - 100000) / 8.0;
      x = typename M::Src(v);
    }
    // These two leave the int32 range at scales 0 and -2 but not at scale 3, where they become
    // 375000000 in magnitude. The same data therefore covers calls with and without an overflowing
    // product.
    src[7] = typename M::Src(3.0e9);
    src[8] = typename M::Src(-3.0e9);
    if (withNaN) {
      src[3] = std::numeric_limits<typename M::Src>::quiet_NaN();
      src[60] = -std::numeric_limits<typename M::Src>::quiet_NaN();
    }
    for (uint32_t caller : kCallerRegisters) {
      for (int32_t mode : {int32_t{RoundNearestEven}, int32_t{RoundTowardZero}, int32_t{RoundHalfAwayFromZero}, 9}) {
        for (int32_t sf : {0, 3, -2}) {
          std::vector<typename M::Dst> dst(n);
          int32_t status = -1;
          const uint32_t after = RunUnder<M>(caller, cls, src.data(), dst.data(), n, mode, sf, &status);
          ASSERT_EQ(status, StatusOk);
          EXPECT_EQ(after & 0xFFC0u, caller & 0xFFC0u)
              << std::hex << "caller register " << caller << " became " << after << std::dec << ", mode " << mode;
          bool beyondInt32 = false;  // a product (exact in double) at or beyond 2^31 in magnitude
          for (const auto x : src) {
            // Follows the data and scale instead of assuming an overflow. A NaN compares false
            // here, so it is accounted for only by the NaN term below.
            beyondInt32 = beyondInt32 || std::fabs(double(x) * std::ldexp(1.0, -sf)) >= 2147483648.0;
          }
          // Exception flags are sticky, so an invalid flag the caller already had must still be
          // there. Otherwise it may be raised only where the model says that this member, class
          // and mode leaves it so after a NaN or an overflowing product.
          const bool raised = (caller & 1u) || (withNaN && cm::LeavesInvalidRaised(M::kMember, cls, mode)) ||
                              (beyondInt32 && cm::BeyondInt32LeavesInvalidRaised(M::kMember, cls, mode));
          // The comparison works both ways: a flag left raised without cause fails, and so does an
          // expected flag that was cleared.
          EXPECT_EQ((after & 1u) != 0, raised) << std::hex << "invalid flag, caller register " << caller << std::dec
                                               << ", mode " << mode << (withNaN ? ", with NaNs" : "");
          // Bits 13 and 14 hold the rounding control: 0x1F80 gives 0 for nearest, 0x3F80 gives 1
          // for down, 0x5F80 gives 2 for up and 0x7F80 gives 3 for toward zero. The model is told
          // the caller's setting and not a fixed one.
          const cm::Road road{cls, mode, sf, cm::Rc((caller >> 13) & 3u)};
          for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(int64_t(dst[i]), int64_t(M::Model(road, src[i])))
                << std::hex << "caller register " << caller << std::dec << ", element " << i << " = " << src[i]
                << ", mode " << mode << ", scale " << sf;
          }
        }
      }
    }
  }
}

TEST_P(ScaledConvertTest, Float32ToInt16RestoresCallersRegister) {
  CallsClassByName(); CheckRegisterAndResults<F32ToI16>(Cls(), 1u); }
TEST_P(ScaledConvertTest, Float32ToInt32RestoresCallersRegister) {
  CallsClassByName(); CheckRegisterAndResults<F32ToI32>(Cls(), 2u); }
TEST_P(ScaledConvertTest, Float64ToInt32RestoresCallersRegister) {
  CallsClassByName(); CheckRegisterAndResults<F64ToI32>(Cls(), 3u); }

// One edge value among ordinary ones, at every position of a call long
// enough for the widest blocks: the roads that convert without clamps learn
// from the lanes of each block whether a repair pass and the caller's
// register are due, so a single NaN, infinity or out-of-range element must
// be found wherever it sits; values that raise nothing (-0.0, exact halves,
// the bounds) must leave the invalid flag as the caller had it.
template <class M>
void CheckOneEdgeAtEveryPosition(int cls) {
  using Src = typename M::Src;
  const Src nan = std::numeric_limits<Src>::quiet_NaN();
  const Src inf = std::numeric_limits<Src>::infinity();
  // The first half of the list holds NaNs, infinities and large magnitudes. The second half holds
  // the int16 bounds, values just past them, exact halves and -0.0, none of which leaves the int32
  // range.
  const std::vector<Src> edges = {nan,          -nan,          inf,           -inf,          Src(3.0e9),
                                  Src(-3.0e9),  Src(2147483648.0), Src(-2147483648.0), Src(40000.0), Src(-40000.0),
                                  Src(32767.5), Src(-32768.5), Src(-0.0),    Src(0.5),      Src(-0.5),
                                  Src(2.5),     Src(-2.5),     Src(1.5),     Src(32767.0),  Src(-32768.0)};
  const int32_t n = 131;  // four blocks of 32 and a tail of 3
  std::vector<Src> src(n);
  std::vector<typename M::Dst> dst(n);
  for (const Src edge : edges) {
    for (int32_t mode : {int32_t{RoundNearestEven}, int32_t{RoundTowardZero}}) {
      for (int32_t sf : {0, 2}) {
        const cm::Road road{cls, mode, sf, cm::kRcNearest};
        const double product = std::ldexp(double(edge), -sf);  // exact
        // Unlike a plain magnitude test, this treats the two bounds differently: at scale 0,
        // 2147483648 is beyond the range while -2147483648 is a valid result. A NaN makes both
        // comparisons false.
        const bool beyond = product > 2147483647.0 || product < -2147483648.0;
        for (int32_t at = 0; at < n; ++at) {
          // Refills the whole array so that the edge from the previous position is gone and
          // exactly one element is special. The ordinary values stay between -37.5 and 37.5.
          for (int32_t i = 0; i < n; ++i) src[i] = Src((i * 37) % 101 - 50) * Src(0.75);
          src[at] = edge;
          int32_t status = -1;
          const uint32_t after = RunUnder<M>(kDefaultMxcsr, cls, src.data(), dst.data(), n, mode, sf, &status);
          ASSERT_EQ(status, StatusOk);
          ASSERT_EQ(after & 0xFFC0u, kDefaultMxcsr & 0xFFC0u) << "edge " << edge << " at " << at;
          // Only the roads that keep the flag (see the model) may leave it raised.
          const bool left = std::isnan(edge) ? cm::LeavesInvalidRaised(M::kMember, cls, mode)
                                             : beyond && cm::BeyondInt32LeavesInvalidRaised(M::kMember, cls, mode);
          // RunUnder installs a register with clear flags for each call, so a flag raised at one
          // position cannot hide a miss at the next.
          ASSERT_EQ((after & 1u) != 0, left) << "invalid flag, edge " << edge << " at " << at << ", mode " << mode;
          for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(int64_t(dst[i]), int64_t(M::Model(road, src[i])))
                << "element " << i << " = " << src[i] << ", edge at " << at << ", mode " << mode << ", scale " << sf;
          }
        }
      }
    }
  }
}

TEST_P(ScaledConvertTest, Float32ToInt16FindsOneEdgeAtEveryPosition) {
  CallsClassByName(); CheckOneEdgeAtEveryPosition<F32ToI16>(Cls()); }
TEST_P(ScaledConvertTest, Float32ToInt32FindsOneEdgeAtEveryPosition) {
  CallsClassByName(); CheckOneEdgeAtEveryPosition<F32ToI32>(Cls()); }
TEST_P(ScaledConvertTest, Float64ToInt32FindsOneEdgeAtEveryPosition) {
  CallsClassByName(); CheckOneEdgeAtEveryPosition<F64ToI32>(Cls()); }

// Arrays long enough (16 MiB read and written) that the wider classes write
// them with non-temporal stores from the destination's first aligned block
// on, converting the first and last whole stores where they lie: every
// destination offset, edge values among the first elements, around the
// first aligned block, in the middle and among the last, and an odd count.
template <class M>
void CheckLongArray(int cls) {
  using Src = typename M::Src;
  using Dst = typename M::Dst;
  // 16 MiB is divided by the bytes read and written per element. This gives 2796202 elements for
  // float to int16, 2097152 for float to int32 and 1398101 for double to int32, each with 77 more
  // added so that the size is not a round one.
  const int32_t n = int32_t((int64_t{16} << 20) / int64_t(sizeof(Src) + sizeof(Dst))) + 77;
  std::vector<Src> src(n);
  // The product is formed in 64 bits because i * 7919 passes INT32_MAX from i = 271182 on, well
  // within these arrays. The elements reach about 40000 in magnitude, so the int16 conversion also
  // saturates among ordinary values.
  for (int32_t i = 0; i < n; ++i) src[i] = Src((int64_t{i} * 7919) % 80001 - 40000) / Src(i % 4 + 1) + Src(0.5);
  const Src nan = std::numeric_limits<Src>::quiet_NaN();
  const Src inf = std::numeric_limits<Src>::infinity();
  const Src edges[] = {nan, Src(3.0e9), -inf, Src(-3.0e9), Src(40000.0), -nan, inf, Src(-40000.5)};
  std::vector<int32_t> at;
  for (int32_t k = 0; k < 80; k += 3) at.push_back(k);
  for (int32_t k = n / 2; k < n / 2 + 40; k += 7) at.push_back(k);
  for (int32_t k = n - 80; k < n; k += 5) at.push_back(k);
  // The loop above ends at n - 5, so the last element is added by hand.
  at.push_back(n - 1);
  // Cycles through the eight edge values, so that neighbouring positions in `at` hold different
  // kinds of edge.
  for (size_t k = 0; k < at.size(); ++k) src[at[k]] = edges[k % std::size(edges)];
  // The 64 spare elements form the margins around the result. With the largest offset, 13, there
  // are 51 left after the array.
  std::vector<Dst> buffer(size_t(n) + 64);
  const struct {
    int32_t offset, mode;
  } runs[] = {{0, RoundNearestEven}, {1, RoundTowardZero}, {5, RoundHalfAwayFromZero}, {13, RoundNearestEven}};
  for (const auto& run : runs) {
    {
      const int32_t offset = run.offset, mode = run.mode;
      // Toward zero is the one run that scales, so both the scaled and the unscaled road are used
      // without lengthening the test.
      const int32_t sf = mode == RoundTowardZero ? 1 : 0;
      // The margins must be filled again before each run, since the offset changes and earlier
      // results would otherwise lie in them.
      std::fill(buffer.begin(), buffer.end(), Dst(0x5A5A));
      Dst* dst = buffer.data() + offset;
      int32_t status = -1;
      const uint32_t after = RunUnder<M>(kDefaultMxcsr, cls, src.data(), dst, n, mode, sf, &status);
      ASSERT_EQ(status, StatusOk);
      ASSERT_EQ(after & 0xFFC0u, kDefaultMxcsr & 0xFFC0u);
      const cm::Road road{cls, mode, sf, cm::kRcNearest};
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(int64_t(dst[i]), int64_t(M::Model(road, src[i])))
            << "element " << i << " = " << src[i] << ", offset " << offset << ", mode " << mode;
      }
      // Both margins are checked element by element. A conversion that writes whole aligned blocks
      // must neither round its start down nor its end up past the array.
      for (int32_t k = 0; k < offset; ++k) ASSERT_EQ(buffer[k], Dst(0x5A5A)) << "before the array";
      for (size_t k = size_t(offset) + size_t(n); k < buffer.size(); ++k) {
        ASSERT_EQ(buffer[k], Dst(0x5A5A)) << "after the array";
      }
    }
  }
}

TEST_P(ScaledConvertTest, EveryConversionOnALongArray) {
  CallsClassByName();
  CheckLongArray<F32ToI16>(Cls());
  CheckLongArray<F32ToI32>(Cls());
  CheckLongArray<F64ToI32>(Cls());
}

// Classes 5-7 mask the invalid-operation exception for their work: a caller
// that unmasked it meets no trap on NaNs and gets its mask back. (Only those
// classes mask it themselves.)
class ScaledConvertMaskingTest : public ScaledConvertTest {};

TEST_P(ScaledConvertMaskingTest, AvxClassesMaskInvalidForTheWorkAndRestoreTheMask) {
  CallsClassByName();
  // Clears bit 7, the mask of the invalid-operation exception, which gives 0x1F00. Under this
  // register an invalid operation in a conversion would trap unless the conversion masks it first.
  const uint32_t unmasked = kDefaultMxcsr & ~0x80u;
  const float fs[5] = {1.5f, NAN, -NAN, 3.0e10f, -2.5f};
  const double ds[5] = {1.5, NAN, -NAN, 3.0e10, -2.5};
  int16_t d16[5];
  int32_t d32[5];
  int32_t status = -1;
  // Flags other than invalid-operation (precision here) may stay raised by the work.
  const uint32_t kIgnore = ~0x3Eu;
  for (int32_t mode : {RoundNearestEven, RoundTowardZero, RoundHalfAwayFromZero}) {
    // kIgnore drops flag bits 1 to 5 but keeps bit 0. The comparison thus demands both that the
    // exception is unmasked again and that the invalid flag is clear on return, although the input
    // holds NaNs and a value past int32.
    EXPECT_EQ(RunUnder<F32ToI16>(unmasked, Cls(), fs, d16, 5, mode, 0, &status) & kIgnore, unmasked);
    EXPECT_EQ(d16[4], mode == RoundHalfAwayFromZero ? -3 : -2);
    EXPECT_EQ(RunUnder<F32ToI32>(unmasked, Cls(), fs, d32, 5, mode, 0, &status) & kIgnore, unmasked);
    EXPECT_EQ(d32[3], INT32_MAX);
  }
  // The double member is held to the same rule here in modes 0 and 1.
  for (int32_t mode : {RoundNearestEven, RoundTowardZero}) {
    EXPECT_EQ(RunUnder<F64ToI32>(unmasked, Cls(), ds, d32, 5, mode, 0, &status) & kIgnore, unmasked);
    EXPECT_EQ(d32[3], INT32_MAX);
  }
}

// ----- Checks and dispatch -------------------------------------------------------

TEST_P(ScaledConvertTest, ChecksComeFirstAndWriteNothing) {
  CallsClassByName();
  const float fs[4] = {1, 2, 3, 4};
  const double ds[4] = {1, 2, 3, 4};
  int16_t d16[4] = {7, 7, 7, 7};
  int32_t d32[4] = {7, 7, 7, 7};
  struct Case {
    bool nullSrc, nullDst;
    int32_t n;
    int32_t status;
  };
  // The cases fix the order of the checks as well as their results. A null pointer is reported
  // even when the count is 0 or negative, so the pointers are tested before the count.
  const Case cases[] = {{true, false, 4, StatusNullPointer}, {false, true, 4, StatusNullPointer},
                        {false, true, 0, StatusNullPointer}, {true, true, -5, StatusNullPointer},
                        {false, false, 0, StatusBadCount},   {false, false, -5, StatusBadCount}};
  for (const Case& c : cases) {
    for (int32_t mode : {0, 1, 2, 77}) {
      EXPECT_EQ(kF32I16[Cls()](c.nullSrc ? nullptr : fs, c.nullDst ? nullptr : d16, c.n, mode, 0), c.status);
      EXPECT_EQ(kF32I32[Cls()](c.nullSrc ? nullptr : fs, c.nullDst ? nullptr : d32, c.n, mode, 0), c.status);
      EXPECT_EQ(kF64I32[Cls()](c.nullSrc ? nullptr : ds, c.nullDst ? nullptr : d32, c.n, mode, 0), c.status);
    }
  }
  // The arrays still hold their initial 7s, because each call above was to be refused before it
  // stored anything.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d16[i], 7);
    EXPECT_EQ(d32[i], 7);
  }
  // Any rounding mode and scale factor is accepted.
  EXPECT_EQ(kF32I16[Cls()](fs, d16, 4, INT32_MIN, INT32_MIN), StatusOk);
  EXPECT_EQ(kF64I32[Cls()](ds, d32, 4, INT32_MAX, INT32_MAX), StatusOk);
}

// The entry points reach the forced class: its own NaN result comes back.
TEST_P(ScaledConvertTest, EntryPointsDispatchToTheForcedClass) {
  // Unlike the tests above, this one goes through the public entry points, so the class they pick
  // must be the one under test before any result means something.
  ASSERT_EQ(CurrentProcessorClass(), Cls());
  // A NaN is used because its result depends on the class, so reaching a class with a different
  // NaN result shows up. The 2.5 beside it confirms that the mode is passed on.
  const float fs[2] = {std::bit_cast<float>(0xFFC00000u), 2.5f};
  const double ds[2] = {std::bit_cast<double>(0xFFF8000000000000ull), 2.5};
  int16_t d16[2];
  int32_t d32[2];
  const cm::Road nearest{Cls(), RoundNearestEven, 0, cm::kRcNearest};
  const cm::Road halfAway{Cls(), RoundHalfAwayFromZero, 0, cm::kRcNearest};
  ASSERT_EQ(VectorConvertScaledFloat32ToInt16(fs, d16, 2, RoundNearestEven, 0), StatusOk);
  EXPECT_EQ(d16[0], cm::ModelF32ToI16(nearest, fs[0]));
  EXPECT_EQ(d16[1], 2);
  ASSERT_EQ(VectorConvertScaledFloat32ToInt32(fs, d32, 2, RoundNearestEven, 0), StatusOk);
  EXPECT_EQ(d32[0], cm::ModelF32ToI32(nearest, fs[0]));
  // The double call uses the half-away mode, so 2.5 gives 3 here where the int16 call with
  // RoundNearestEven gives 2.
  ASSERT_EQ(VectorConvertScaledFloat64ToInt32(ds, d32, 2, RoundHalfAwayFromZero, 0), StatusOk);
  EXPECT_EQ(d32[0], cm::ModelF64ToI32(halfAway, ds[0]));
  EXPECT_EQ(d32[1], 3);
}

LV_INSTANTIATE_PER_CLASS(ScaledConvertTest);
LV_INSTANTIATE_PER_CLASS_OF(ScaledConvertMaskingTest, kClassAvx2, kClassAvx512ManyCore, kClassAvx512);

}  // namespace
