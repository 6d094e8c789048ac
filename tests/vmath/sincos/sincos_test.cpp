// Sine and cosine kernels of every processor class: golden values, bit-for-bit
// agreement with the scalar model of the class's rule (and, for classes 1 to 4,
// with class 0), accuracy against long double, special values and their
// callbacks, blocking and memory bounds, the floating-point environment, and
// the records and stubs.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include "tests/vmath/x87_flags.h"

#include "tests/support/bits.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"
#include "vmath/sincos/sincos_tables.h"
#include "tests/vmath/sincos/sincos_test_support.h"
#include "tests/vmath/sincos/sincos_model.h"

using sincos_model::Bits;
using sincos_model::Float;
using namespace sincos_test;

namespace {

// The code of an infinite argument is a fixed number of the kernel contract.
static_assert(kVmathCodeDomain == 19);

// ---------------------------------------------------------------------------
// Tables

TEST(SinCosTables, InvTwoPiSpotRows) {
  // The row number is the biased exponent of the argument. In these rows 1/(2*pi) lies wholly
  // below the 96 bits kept, so they are zero.
  for (int e = 0; e <= 56; ++e) {
    for (int w = 0; w < 3; ++w) {
      EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[e][w], 0u) << "row " << e;
    }
  }
  EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[57][0], 0u);
  EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[57][1], 0u);
  // Word 0 is the most significant. Row 57 is the first to show a bit, the leading one of
  // 1/(2*pi). Seventy doublings later, in row 127, that bit is bit 70, which is bit 6 of word 0
  // and the top bit of 0x51.
  EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[57][2], 1u);
  EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[127][0], 0x00000051u);
  EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[127][1], 0x7CC1B727u);
  EXPECT_EQ(lv_sincos_tables::kInvTwoPiTable[127][2], 0x220A94FEu);
}

TEST(SinCosTables, InvTwoPiRowsAreShiftsOfOneAnother) {
  // Row e+1 is twice row e plus the next bit of 1/(2*pi), modulo 2^96.
  for (int e = 57; e < 255; ++e) {
    const uint32_t* a = lv_sincos_tables::kInvTwoPiTable[e];
    const uint32_t* b = lv_sincos_tables::kInvTwoPiTable[e + 1];
    // The top bit of each word moves into the word above it; the one leaving word 0 is dropped,
    // which is the reduction modulo 2^96.
    EXPECT_EQ(b[0], (a[0] << 1) | (a[1] >> 31)) << "row " << e;
    EXPECT_EQ(b[1], (a[1] << 1) | (a[2] >> 31)) << "row " << e;
    // The lowest bit of the new row is a fresh digit that the old row does not contain, so it is
    // shifted out before comparing.
    EXPECT_EQ(b[2] >> 1, a[2] & 0x7FFFFFFFu) << "row " << e;
  }
}

TEST(SinCosTables, SinTurnSpotEntries) {
  struct Entry {
    int j;
    float t0, t1, t2, t3;
  };
  // T1 + T2 is the sine of the entry's angle and T0 + T3 the cosine. In entry 63, 0.03125 -
  // 0.00670877146 = 0.02454122854, which matches the sine in entry 1, as it should one step short
  // of a quarter turn.
  const Entry entries[] = {
      {0, 0.0f, 0.0f, 0.0f, 1.0f},
      {1, -0.00030118131f, 0.024541229f, -4.86716001e-10f, 1.0f},
      {63, -0.00670877146f, 0.999698818f, 9.66254299e-10f, 0.03125f},
      {64, 0.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const Entry& e : entries) {
    const uint32_t* row = lv_sincos_tables::kSinTurnTableBits[e.j];
    EXPECT_EQ(row[0], Bits(e.t0)) << "entry " << e.j;
    EXPECT_EQ(row[1], Bits(e.t1)) << "entry " << e.j;
    EXPECT_EQ(row[2], Bits(e.t2)) << "entry " << e.j;
    EXPECT_EQ(row[3], Bits(e.t3)) << "entry " << e.j;
  }
  // The quarter-turn entries with cos = 0 carry T3 = 0.
  EXPECT_EQ(lv_sincos_tables::kSinTurnTableBits[192][3], 0u);
  EXPECT_EQ(lv_sincos_tables::kSinTurnTableBits[192][1], Bits(-1.0f));
}

TEST(SinCosTables, TurnEntriesSumToSineAndCosine) {
  for (int j = 0; j < 256; ++j) {
    // Entry j stands for j/256 of a turn, so j = 64 is pi/2.
    const long double theta = 2.0L * 3.141592653589793238462643383279502884L * j / 256.0L;
    const uint32_t* s = lv_sincos_tables::kSinTurnTableBits[j];
    const long double sine = static_cast<long double>(Float(s[1])) + Float(s[2]);
    const long double cosine = static_cast<long double>(Float(s[0])) + Float(s[3]);
    // The sine is split over two floats and must agree to 1e-15. The cosine parts T0 + T3 are held
    // to the looser limit of 1e-7.
    EXPECT_NEAR(static_cast<double>(sine - sinl(theta)), 0.0, 1e-15) << "entry " << j;
    EXPECT_NEAR(static_cast<double>(cosine - cosl(theta)), 0.0, 1e-7) << "entry " << j;
    // T1 is sin rounded to float; T3 a power of two (or 0) with the sign of cos.
    if (j % 128 != 0) {  // long double pi is not exact: sinl(pi) is not 0
      EXPECT_EQ(Float(s[1]), static_cast<float>(sinl(theta))) << "entry " << j;
    }
    const float t3 = Float(s[3]);
    if (t3 != 0.0f) {
      int exp = 0;
      // frexp returns a fraction in [0.5, 1), and it is exactly 0.5 just for powers of two:
      // 0.03125 is 0.5 * 2^-4.
      EXPECT_EQ(std::frexp(std::fabs(t3), &exp), 0.5f) << "entry " << j;
      EXPECT_EQ(std::signbit(t3), cosl(theta) < 0) << "entry " << j;
    }
    // The cosine table is the sine table a quarter turn on.
    for (int w = 0; w < 4; ++w) {
      // Uses cos(a) = sin(a + pi/2), with 64 entries to a quarter turn. The index wraps, so cosine
      // entry 200 is sine entry 8.
      EXPECT_EQ(lv_sincos_tables::kCosTurnTableBits[j][w], lv_sincos_tables::kSinTurnTableBits[(j + 64) % 256][w]);
    }
  }
}

// ---------------------------------------------------------------------------
// Golden values

enum Applies { kAll, kUnfusedOnly, kFusedOnly };

// Values are bit patterns, so signed zeros and NaN payloads are compared exactly. The last field
// limits a row to the classes of one rule.
struct Golden {
  uint32_t x;
  uint32_t sine;
  uint32_t cosine;  // 0x00000001 = not given
  Applies applies;
};

constexpr uint32_t kNotGiven = 1u;

// Where the rules round differently, an input has two rows whose results are one unit in the last
// place apart. Pairs such as 0x461C4001 and 0xC61C4001 show that the sine changes sign with the
// argument while the cosine does not.
const Golden kGolden[] = {
    {0x00000000u, 0x00000000u, 0x3F800000u, kAll},         // +0
    {0x80000000u, 0x80000000u, 0x3F800000u, kAll},         // -0
    {0x00000001u, 0x00000001u, 0x3F800000u, kAll},         // smallest subnormal
    {0x807FFFFFu, 0x807FFFFFu, 0x3F800000u, kAll},         // largest negative subnormal
    {0x3F800000u, 0x3F576AA4u, 0x3F0A5141u, kAll},         // 1.0
    {0x3F000000u, 0x3EF57744u, 0x3F60A940u, kAll},         // 0.5
    {0x40490FDBu, 0xB3BBBD2Eu, 0xBF800000u, kAll},         // pi
    {0x3F490FDBu, 0x3F3504F3u, 0x3F3504F3u, kUnfusedOnly},  // pi/4
    {0x3FC90FDBu, 0x3F800000u, 0xB33BBD2Eu, kFusedOnly},   // pi/2
    {0x461C4000u, 0xBE9C797Du, 0xBF73C074u, kAll},         // 10000, fast path
    {0x461C4001u, 0xBE9CF359u, 0xBF73ACDDu, kAll},         // next float, large path
    {0xC61C4001u, 0x3E9CF359u, 0xBF73ACDDu, kAll},
    {0x4640E6B6u, 0xBF344B08u, 0x3F35BE20u, kAll},         // 12345.6777
    {0x49742400u, 0xBEB33259u, 0x3F6FCEFDu, kAll},         // 1.0e6
    {0x7F7FFFFFu, 0xBF0599B3u, 0x3F5A5F96u, kAll},         // largest float
    {0xFF7FFFFFu, 0x3F0599B3u, 0x3F5A5F96u, kAll},
    // Where the fused rule changes the rounding.
    {0xCB334E83u, 0x3EF679CDu, kNotGiven, kUnfusedOnly},  // -11751043
    {0xCB334E83u, 0x3EF679CEu, kNotGiven, kFusedOnly},
    {0xC9437D6Bu, 0x3F23A70Eu, kNotGiven, kUnfusedOnly},  // -800726.688
    {0xC9437D6Bu, 0x3F23A70Du, kNotGiven, kFusedOnly},
    {0xC6CCB383u, kNotGiven, 0x3F247671u, kUnfusedOnly},  // -26201.7559
    {0xC6CCB383u, kNotGiven, 0x3F247670u, kFusedOnly},
    {0xE11F7644u, kNotGiven, 0xBF01C4CBu, kUnfusedOnly},  // -1.8384714e20
    {0xE11F7644u, kNotGiven, 0xBF01C4CCu, kFusedOnly},
    // Special values.
    {0x7F800000u, 0xFFC00000u, 0xFFC00000u, kAll},  // +inf
    {0xFF800000u, 0xFFC00000u, 0xFFC00000u, kAll},  // -inf
    {0x7FA00000u, 0x7FE00000u, 0x7FE00000u, kAll},  // signalling NaN made quiet
    {0x7FC12345u, 0x7FC12345u, 0x7FC12345u, kAll},  // quiet NaN unchanged
    {0xFFA00001u, 0xFFE00001u, 0xFFE00001u, kAll},  // negative signalling NaN
};

bool GoldenApplies(const Golden& g, int cls) {
  const bool fused = sincos_model::RuleOfClass(cls) == sincos_model::Rule::kFused;
  // For the restricted rows the equality covers both cases. Class 5 with kFusedOnly compares true
  // with true; class 3 with kUnfusedOnly compares false with false. Both rows apply.
  return g.applies == kAll || (g.applies == kFusedOnly) == fused;
}

class SinCosTest : public lv_test::PerClassByNameTest {};

TEST_P(SinCosTest, GoldenValuesOneByOneAndAsOneArray) {
  // Three parallel lists: entry i of each belongs to the same check. They keep the cases used here
  // for the block run further down.
  std::vector<float> xs;
  std::vector<uint32_t> expected;
  std::vector<bool> cosine;
  for (const Golden& g : kGolden) {
    if (!GoldenApplies(g, Cls())) {
      continue;
    }
    for (int c = 0; c < 2; ++c) {
      const uint32_t want = c == 0 ? g.sine : g.cosine;
      if (want == kNotGiven) {
        continue;
      }
      const float x = Float(g.x);
      const KernelFn fn = Stub(Cls(), c == 1);
      float r = 0.0f;
      // A count of 1 exercises the path for leftover elements; the block run below covers full
      // vectors.
      fn(&x, &r, 1);
      EXPECT_EQ(Bits(r), want) << (c ? "cos" : "sin") << "(0x" << std::hex << g.x << ") in class "
                               << ProcessorClassSuffix(Cls());
      // The model of the class's rule gives the same value.
      EXPECT_EQ(Bits(sincos_model::Eval(x, c == 1, sincos_model::RuleOfClass(Cls()))), want)
          << "model " << (c ? "cos" : "sin") << "(0x" << std::hex << g.x << ")";
      xs.push_back(x);
      expected.push_back(want);
      cosine.push_back(c == 1);
    }
  }
  // An empty list would make the block comparison below pass without testing anything.
  ASSERT_FALSE(xs.empty());
  // The same values inside blocks: each function over the whole list at once,
  // repeated so that every value is seen in several lanes.
  for (int c = 0; c < 2; ++c) {
    std::vector<float> in;
    std::vector<uint32_t> want;
    for (int rep = 0; rep < 5; ++rep) {
      for (size_t i = 0; i < xs.size(); ++i) {
        // Sine and cosine cases share the lists, so each pass picks out its own function's cases.
        if (cosine[i] == (c == 1)) {
          in.push_back(xs[i]);
          want.push_back(expected[i]);
        }
      }
    }
    std::vector<float> out(in.size());
    Stub(Cls(), c == 1)(in.data(), out.data(), static_cast<int32_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(Bits(out[i]), want[i]) << (c ? "cos" : "sin") << " element " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Agreement with the model and with class 0

TEST_P(SinCosTest, MatchesModelOnRandomAndEdgeInputs) {
  // The class number is part of the seed, so the classes together cover more inputs than one
  // shared set would.
  const std::vector<float> in = MixedInputs(1u << 17, 20240611u + static_cast<unsigned>(Cls()));
  std::vector<float> out(in.size());
  std::vector<float> ref(in.size());
  for (int c = 0; c < 2; ++c) {
    const bool cosine = c == 1;
    Stub(Cls(), cosine)(in.data(), out.data(), static_cast<int32_t>(in.size()));
    long mismatches = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      const float want = sincos_model::Eval(in[i], cosine, sincos_model::RuleOfClass(Cls()));
      // Counts all mismatches but prints the first five; the count is then checked once.
      if (Bits(out[i]) != Bits(want) && ++mismatches <= 5) {
        ADD_FAILURE() << (cosine ? "cos" : "sin") << "(0x" << std::hex << Bits(in[i]) << ") = 0x" << Bits(out[i])
                      << ", model 0x" << Bits(want);
      }
    }
    EXPECT_EQ(mismatches, 0);
    // Class 0 and classes 1 to 4 share the unfused rule, so their results must agree bit for bit.
    // Classes 5 to 7 fuse and may differ in the last bit, so they are held to the model alone.
    if (Cls() >= 1 && Cls() <= 4) {
      Stub(0, cosine)(in.data(), ref.data(), static_cast<int32_t>(in.size()));
      EXPECT_TRUE(lv_test::SameBits(out, ref))
          << (cosine ? "cos" : "sin") << " differs from class 0";
    }
  }
}

TEST_P(SinCosTest, MatchesModelOnAStrideThroughTheFirstOctant) {
  // Every 257th float of [0, pi/4]: the angles of the FFT's sine tables.
  std::vector<float> in;
  // 257 is 1 more than 256, so the low byte moves on by one at each step and all its values come
  // up. The range yields about 4.1 million inputs.
  for (uint32_t u = 0; u <= 0x3F490FDBu; u += 257) {
    in.push_back(Float(u));
  }
  // The bit pattern of pi/4 is not a multiple of 257, so the stride passes over it and the end
  // point has to be added.
  in.push_back(Float(0x3F490FDBu));
  ExpectMatchesModel(Cls(), in);
}

TEST_P(SinCosTest, WithinOneUlpOfLongDouble) {
  std::vector<float> in = MixedInputs(1u << 15, 77u + static_cast<unsigned>(Cls()));
  // Adds about 16200 inputs spread over [0, pi/4] to the mixed set.
  for (uint32_t u = 0; u <= 0x3F490FDBu; u += 65537) {
    in.push_back(Float(u));
  }
  std::vector<float> out(in.size());
  for (int c = 0; c < 2; ++c) {
    const bool cosine = c == 1;
    Stub(Cls(), cosine)(in.data(), out.data(), static_cast<int32_t>(in.size()));
    double worst = 0.0;
    float worstX = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) {
      if (!std::isfinite(in[i])) {
        continue;
      }
      const double err = UlpError(out[i], in[i], cosine);
      if (err > worst) {
        // Keeps the input behind the largest error, since the bound alone would not show where to
        // look.
        worst = err;
        worstX = in[i];
      }
    }
    EXPECT_LT(worst, kSinCosUlpBound) << (cosine ? "cos" : "sin") << " worst at 0x" << std::hex << Bits(worstX);
  }
}

// ---------------------------------------------------------------------------
// Special values and MathErrorCallback

TEST_P(SinCosTest, InfinitiesReportOneCallbackPerElementInIndexOrder) {
  for (int c = 0; c < 2; ++c) {
    const bool cosine = c == 1;
    // Infinities in whole blocks and among the remaining elements, with NaNs.
    const int n = 75;
    std::vector<float> in(n);
    for (int i = 0; i < n; ++i) {
      // Ordinary values from 0 to 0.74, so any status or callback must come from the elements
      // planted below.
      in[i] = 0.01f * static_cast<float>(i);
    }
    // With n = 75, index 74 is a leftover element for vectors of 4, 8 or 16 floats, while 31 and
    // 32 lie on either side of a block boundary. Index 0 and the last index are both included.
    const std::vector<int> infAt = {0, 5, 17, 31, 32, 40, 63, 70, 74};
    for (int i : infAt) {
      // The sign follows the parity of the index, so both infinities occur; they must be reported
      // alike.
      in[i] = (i % 2) ? -INFINITY : INFINITY;
    }
    in[3] = Float(0x7FA00000u);
    in[72] = Float(0xFFC00000u);
    std::vector<float> out(n);
    // Must exist before the kernel runs so that it catches the calls. A new one for each function
    // starts with an empty list.
    CallbackLog log;
    const int32_t status = Stub(Cls(), cosine)(in.data(), out.data(), n);
    EXPECT_EQ(status, kVmathCodeDomain);
    // Has to stop the test on a wrong size, because the loop below indexes both lists together.
    ASSERT_EQ(log.calls.size(), infAt.size());
    for (size_t k = 0; k < infAt.size(); ++k) {
      const CallbackCall& call = log.calls[k];
      EXPECT_EQ(call.code, kVmathCodeDomain);
      // The index counts from the start of the whole array, not from the start of the block
      // holding the element.
      EXPECT_EQ(call.index, infAt[k]);
      // Both argument fields hold the source array and both result fields the destination,
      // although the function has one operand and one result. They are the array starts, so the
      // index is needed to find the element.
      EXPECT_EQ(call.argument1, in.data());
      EXPECT_EQ(call.argument2, in.data());
      EXPECT_EQ(call.result1, out.data());
      EXPECT_EQ(call.result2, out.data());
      EXPECT_NE(call.statusCell, nullptr);
      EXPECT_EQ(call.storedResult, 0xFFC00000u) << "the result is stored before the call";
    }
    for (int i = 0; i < n; ++i) {
      // This callback replaces nothing, so even the infinite elements must still match the model.
      const float want = sincos_model::Eval(in[i], cosine, sincos_model::RuleOfClass(Cls()));
      EXPECT_EQ(Bits(out[i]), Bits(want)) << "element " << i;
    }
    // The signalling NaN 0x7FA00000 gets its quiet bit, 0x00400000, and keeps the rest. The NaN at
    // 72 is already quiet and comes back unchanged.
    EXPECT_EQ(Bits(out[3]), 0x7FE00000u);
    EXPECT_EQ(Bits(out[72]), 0xFFC00000u);
  }
}

TEST_P(SinCosTest, NaNsGiveNoCallbackAndLeaveTheStatusAlone) {
  // Signalling and quiet NaNs stand among a small value and one above 10000, so both paths run
  // beside them.
  const float in[] = {Float(0x7FA00000u), Float(0x7FC00000u), 1.0f, Float(0xFF800001u), 2e6f};
  float out[5];
  for (int c = 0; c < 2; ++c) {
    CallbackLog log;
    EXPECT_EQ(Stub(Cls(), c == 1)(in, out, 5), 0);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(Bits(out[0]), 0x7FE00000u);
    EXPECT_EQ(Bits(out[1]), 0x7FC00000u);
    // 0xFF800001 with the quiet bit added is 0xFFC00001; the sign and the low payload bit survive.
    EXPECT_EQ(Bits(out[3]), 0xFFC00001u);
  }
}

TEST_P(SinCosTest, TheCallbackHasTheLastWordOnTheResult) {
  float in[40];
  for (int i = 0; i < 40; ++i) {
    in[i] = static_cast<float>(i);
  }
  in[9] = INFINITY;
  in[37] = -INFINITY;
  float out[40];
  for (int c = 0; c < 2; ++c) {
    CallbackLog log;
    // Makes the logged callback put 42.5 in place of the stored NaN.
    log.replacement = 42.5f;
    // Replacing the result does not withdraw the error: the status is still the domain code.
    EXPECT_EQ(Stub(Cls(), c == 1)(in, out, 40), kVmathCodeDomain);
    EXPECT_EQ(out[9], 42.5f);
    EXPECT_EQ(out[37], 42.5f);
    EXPECT_EQ(log.calls.size(), 2u);
  }
}

TEST(SinCosSpecialValues, EveryRoutineTreatsOnlyAllOnesExponents) {
  struct Case {
    uint32_t in;
    uint32_t out;  // the written value, or kUntouched
    int32_t code;
  };
  // A pattern that matches none of the expected results, so a cell still holding it was not
  // written.
  constexpr uint32_t kUntouched = 0x12345678u;
  // The routine acts only on inputs whose exponent bits are all ones. The largest finite float,
  // 0x7F7FFFFF, is just below that limit and must leave the cell alone with code 0.
  const Case cases[] = {
      {0x7F800000u, 0xFFC00000u, kVmathCodeDomain}, {0xFF800000u, 0xFFC00000u, kVmathCodeDomain}, {0x7FA00000u, 0x7FE00000u, 0},
      {0xFFA00001u, 0xFFE00001u, 0},  {0x7FC00000u, 0x7FC00000u, 0},  {0x3F800000u, kUntouched, 0},
      {0x7F7FFFFFu, kUntouched, 0},   {0x00000000u, kUntouched, 0},
  };
  // Classes 0, 1-3 and 4-5 have a routine each; 6 and 7 handle the values inside the kernels.
  for (int cls : {0, 1, 4}) {
    const SpecialFn fn = SpecialRoutine(cls);
    ASSERT_NE(fn, nullptr);
    for (const Case& c : cases) {
      const float x = Float(c.in);
      // Filled anew for each case so that one case's output cannot pass for the next one's.
      float r = Float(kUntouched);
      EXPECT_EQ(fn(&x, &r), c.code) << "class " << cls << " input " << std::hex << c.in;
      EXPECT_EQ(Bits(r), c.out) << "class " << cls << " input " << std::hex << c.in;
    }
  }
}

// ---------------------------------------------------------------------------
// Blocking, memory bounds, in place

TEST_P(SinCosTest, EveryCountAndOffsetWritesOnlyItsElements) {
  const std::vector<float> pool = MixedInputs(256, 5u);
  for (int c = 0; c < 2; ++c) {
    const bool cosine = c == 1;
    const KernelFn fn = Stub(Cls(), cosine);
    lv_test::SweepOffsetsAndCounts(15, 70, [&](int offset, int count) {
      // The source ends at a guard page; the destination sits between canaries.
      lv_test::GuardedBuffer src(count * sizeof(float), sizeof(float));
      // The offset also selects the part of the pool that is copied, so the data change along with
      // the destination's alignment. Offset 15 with count 70 reaches element 85 of 256.
      std::memcpy(src.data(), pool.data() + offset, count * sizeof(float));
      lv_test::CanaryBuffer dst(count * sizeof(float), offset * sizeof(float));
      float* d = reinterpret_cast<float*>(dst.region());
      fn(src.as<float>(), d, count);
      // Checked before the values, since a write outside the region matters more than a wrong
      // result.
      ASSERT_TRUE(dst.CanariesIntact()) << "count " << count << " offset " << offset;
      for (int i = 0; i < count; ++i) {
        float one = 0.0f;
        // Recomputes each element alone. Equal bits show that a result depends neither on its lane
        // nor on whether it fell in a full block or among the leftovers.
        fn(src.as<float>() + i, &one, 1);
        ASSERT_EQ(Bits(d[i]), Bits(one)) << "count " << count << " offset " << offset << " element " << i;
      }
    });
  }
}

TEST_P(SinCosTest, InPlaceEqualsSeparateArrays) {
  std::vector<float> in = MixedInputs(1000, 11u);
  // One infinity near each end, so the callbacks of the in-place run are tested along with the
  // values.
  in[3] = INFINITY;
  in[998] = -INFINITY;
  for (int c = 0; c < 2; ++c) {
    const KernelFn fn = Stub(Cls(), c == 1);
    std::vector<float> out(in.size());
    CallbackLog separate;
    const int32_t s1 = fn(in.data(), out.data(), static_cast<int32_t>(in.size()));
    // The same log receives the second run, so the first run's calls must be copied out before it
    // is cleared.
    const std::vector<CallbackCall> separateCalls = separate.calls;
    separate.calls.clear();
    std::vector<float> inPlace = in;
    const int32_t s2 = fn(inPlace.data(), inPlace.data(), static_cast<int32_t>(in.size()));
    EXPECT_EQ(s1, s2);
    EXPECT_TRUE(lv_test::SameBits(out, inPlace));
    ASSERT_EQ(separate.calls.size(), separateCalls.size());
    for (size_t k = 0; k < separateCalls.size(); ++k) {
      // Only the indices are compared, because the two runs work on different arrays and their
      // pointers differ by design.
      EXPECT_EQ(separate.calls[k].index, separateCalls[k].index);
    }
  }
}

TEST_P(SinCosTest, ALargeLaneLeavesItsSmallNeighboursAlone) {
  std::vector<float> small(64);
  for (int i = 0; i < 64; ++i) {
    // Values from -0.3 to about 0.475, all well inside the fast path.
    small[i] = 0.0123f * static_cast<float>(i) - 0.3f;
  }
  for (int c = 0; c < 2; ++c) {
    const KernelFn fn = Stub(Cls(), c == 1);
    std::vector<float> plain(64);
    fn(small.data(), plain.data(), 64);
    for (int at : {0, 7, 13, 31, 40, 63}) {
      std::vector<float> mixed = small;
      // 123456 is above 10000 and needs the large path. If a kernel switched the whole block to
      // that path, the neighbours could change in the last bit.
      mixed[at] = 123456.0f;
      std::vector<float> out(64);
      fn(mixed.data(), out.data(), 64);
      for (int i = 0; i < 64; ++i) {
        // The large element is skipped, since its input differs between the two runs.
        if (i != at) {
          ASSERT_EQ(Bits(out[i]), Bits(plain[i])) << "large lane " << at << ", lane " << i;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Arguments and floating-point environment

TEST_P(SinCosTest, ArgumentChecksComeFirstAndWriteNothing) {
  float in[4] = {1, 2, 3, 4};
  float out[4] = {7, 7, 7, 7};
  for (int c = 0; c < 2; ++c) {
    const KernelFn fn = Stub(Cls(), c == 1);
    EXPECT_EQ(fn(in, out, 0), -6);
    EXPECT_EQ(fn(in, out, -5), -6);
    // With null pointers and a zero count together the answer is -6, so the count is tested first
    // in every class. The logarithm kernels of classes 0 and 1 do it the other way round.
    EXPECT_EQ(fn(nullptr, nullptr, 0), -6);
    EXPECT_EQ(fn(nullptr, out, 4), -8);
    EXPECT_EQ(fn(in, nullptr, 4), -8);
    for (float v : out) {
      // All cells must still hold 7 after the five rejected calls.
      EXPECT_EQ(v, 7.0f);
    }
  }
}

TEST_P(SinCosTest, FloatingPointEnvironmentIsKept) {
  // One input for each way a kernel could disturb the flags: an infinity, a signalling NaN, a
  // subnormal, a zero, a large-path value and an ordinary one.
  const float in[6] = {INFINITY, Float(0x7FA00000u), 1e-40f, 0.0f, 3e38f, 1.0f};
  float out[6];
  const unsigned saved = _mm_getcsr();
  for (int c = 0; c < 2; ++c) {
    const KernelFn fn = Stub(Cls(), c == 1);
    // All masks set, flags raised before the call: bits 0-4 are cleared, bit 5 is kept.
    for (unsigned precision : {0u, 0x20u}) {
      // 0x1F raises the five flags from invalid to underflow in advance, so the test can tell
      // cleared flags from flags that were never set.
      _mm_setcsr(0x1F80u | 0x1Fu | precision);
      fn(in, out, 6);
      const unsigned after = _mm_getcsr();
      // The saved register goes back before the expectations, so they run in the normal
      // environment.
      _mm_setcsr(saved);
      EXPECT_EQ(after & 0x1Fu, 0u);
      // 0xFFC0 takes in the exception masks, rounding mode, FTZ and DAZ; none of them may change.
      EXPECT_EQ(after & 0xFFC0u, 0x1F80u);
      // Inexact is tested only if it was set before the call. Otherwise the calculation itself may
      // raise it, and either value is right.
      if (precision != 0) {
        EXPECT_EQ(after & 0x20u, 0x20u);
      }
    }
    // Exceptions unmasked: no trap, register exactly as before. Masked with another
    // rounding mode, FTZ and DAZ: only the flags in bits 0-4 are cleared.
    for (unsigned csr : {0x1F80u & ~0x0200u, 0x0000u, 0x6000u | 0x1F80u | 0x8040u | 0x0002u}) {
      _mm_setcsr(csr);
      fn(in, out, 6);
      const unsigned after = _mm_getcsr();
      _mm_setcsr(saved);
      // With any exception unmasked the register must be identical. With all masked, 0xFFC2 should
      // become 0xFFC0: the denormal flag in bit 1 goes, while rounding toward zero, FTZ and DAZ
      // stay.
      if ((csr & 0x1F80u) != 0x1F80u) {
        EXPECT_EQ(after, csr) << std::hex << csr;
      } else {
        EXPECT_EQ(after & ~0x20u, csr & ~0x3Fu) << std::hex << csr;  // the run may raise inexact
      }
    }
  }
  // The x87 exception flags are cleared on return.
  unsigned short sw = 0;
  __asm__ __volatile__("fnstsw %0" : "=m"(sw));
  // 0x3F covers the six x87 exception flags after all the calls above.
  EXPECT_EQ(sw & 0x3Fu, 0u);
}

// x87 exception flags raised before the call (no kernel uses the x87 unit,
// but every kernel leaves its flags clear), and none raised: clear after
// the call either way, and an ordinary input's result unchanged.
TEST_P(SinCosTest, X87FlagsSetBeforeTheCallAreClearAfterIt) {
  const float in[3] = {1.0f, 0.5f, -2.0f};
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 1 ? "cos" : "sin");
    for (bool raise : {true, false}) {
      float out[3] = {};
      if (raise) {
        lv_vmath_test::RaiseX87Flags();
        // Makes sure the invalid and zero-divide flags are up, so that the check after the call
        // has something to prove.
        ASSERT_EQ(lv_vmath_test::X87Status() & 0x05u, 0x05u);
      }
      EXPECT_EQ(Stub(Cls(), c == 1)(in, out, 3), 0);
      EXPECT_EQ(lv_vmath_test::X87Status() & 0xFFu, 0u) << "raised before: " << raise;
      // The expected bits are the sine and cosine of 1.0 from the golden table.
      EXPECT_EQ(Bits(out[0]), c == 1 ? 0x3F0A5141u : 0x3F576AA4u);
    }
  }
}

// ---------------------------------------------------------------------------
// Records and stubs

TEST_P(SinCosTest, RecordsHoldTheClassKernelInEveryCellAndTheCostFigures) {
  const VmathRecord<UnaryFloat32Kernel>& sin = SinRecord(Cls());
  const VmathRecord<UnaryFloat32Kernel>& cos = CosRecord(Cls());
  for (int cell = 0; cell < 3; ++cell) {
    // All three cells point to the same kernel; the cells differ only in their cost figures.
    EXPECT_EQ(sin.variant[cell], SinKernel(Cls())) << "cell " << cell;
    EXPECT_EQ(cos.variant[cell], CosKernel(Cls())) << "cell " << cell;
    EXPECT_EQ(sin.cost[cell], kSinCost[Cls()][cell]) << "cell " << cell;
    EXPECT_EQ(cos.cost[cell], kCosCost[Cls()][cell]) << "cell " << cell;
  }
  // In classes 1 to 5 cell 1 is the dearest and cell 2 the cheapest. Classes 0, 6 and 7 are not
  // held to this order.
  if (Cls() >= 1 && Cls() <= 5) {
    EXPECT_GT(sin.cost[1], sin.cost[0]);
    EXPECT_LT(sin.cost[2], sin.cost[0]);
    EXPECT_GT(cos.cost[1], cos.cost[0]);
    EXPECT_LT(cos.cost[2], cos.cost[0]);
  }
  // The stub passes the arguments and the status through.
  const float in[3] = {0.25f, INFINITY, 0.5f};
  float a[3];
  float b[3];
  EXPECT_EQ(Stub(Cls(), false)(in, a, 3), SinKernel(Cls())(in, b, 3));
  EXPECT_TRUE(lv_test::SameBits(a, b, 3));
  EXPECT_EQ(Stub(Cls(), true)(in, a, 3), CosKernel(Cls())(in, b, 3));
  EXPECT_TRUE(lv_test::SameBits(a, b, 3));
}

LV_INSTANTIATE_PER_CLASS(SinCosTest);

}  // namespace
