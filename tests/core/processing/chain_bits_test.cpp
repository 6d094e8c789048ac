// The filter blocks of the chain against a direct re-statement of their
// arithmetic, bit for bit, in every processor class: the circular FIR (ends
// wrapped in a float loop, the middle through the array multiply and sum of
// the class), interpolation as zero stuffing with gain then that filter per
// stage, decimation as the decimating filter per stage. Buffers reused between
// calls and stages must not change a single bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/array_math.h"
#include "core/error.h"
#include "core/processing/decimate.h"
#include "core/processing/fir.h"
#include "core/processing/fir_tables.h"
#include "core/processing/interpolate.h"
#include "tests/core/processing/random_samples.h"
#include "tests/support/class_fixture.h"

namespace {

using Samples = std::vector<CQComplex>;

Samples Random(int n, uint32_t seed) { return lv_test::RandomSamples(n, seed); }

// out[j] = sum_k h[k] x[(r*j - m/2 + k) mod n], j = 0..n/r-1.
Samples ReferenceFir(const float* h, int m, const Samples& x, int r) {
  // The division drops a remainder, so 7 samples with r = 2 give 3 outputs, and an input shorter
  // than r gives an empty result. The loop below then never runs, which also keeps an empty x away
  // from the modulo by n.
  const int n = static_cast<int>(x.size()), c = m / 2, f = n / r;
  Samples out(f);
  Samples ch(m), prod(m);
  // The taps are widened to complex values with a zero imaginary part because the array multiply
  // takes two complex arrays.
  for (int k = 0; k < m; ++k) ch[k] = CQComplex(h[k], 0.0f);
  for (int j = 0; j < f; ++j) {
    // First input index under the taps, negative near the beginning. With n = 10, m = 5 and r = 1
    // it is j - 2, so outputs 2 to 7 take the array path and 0, 1, 8 and 9 take the wrapped loop.
    // The split matters because the two paths may round differently.
    const int64_t start = static_cast<int64_t>(r) * j - c;
    if (start >= 0 && start + m <= n) {
      CQArrayMath::ArrayMult(x.data() + start, ch.data(), prod.data(), m);
      out[j] = CQArrayMath::Sum(prod.data(), m);
    } else {
      // The % operator keeps the sign of its left side, so n is added before a second modulo: for
      // start = -2 and n = 10 this gives -2, then 8, then 8. It also holds when start lies several
      // whole lengths below zero, as happens when x is much shorter than the taps.
      int idx = static_cast<int>(((start % n) + n) % n);
      float re = 0.0f, im = 0.0f;
      for (int k = 0; k < m; ++k) {
        re += h[k] * x[idx].re;
        im += h[k] * x[idx].im;
        // Wrapping at each step lets the taps run round a short input as often as needed; with n =
        // 1 every tap meets the same sample.
        if (++idx == n) idx = 0;
      }
      out[j] = CQComplex(re, im);
    }
  }
  return out;
}

template <size_t M>
int Len(const float (&)[M]) { return static_cast<int>(M); }

// Takes x by value and uses it as the working signal that each stage replaces. The rate must be at
// least 1, since 0 would pass the divisibility test for ever; a rate of 1 runs no stage and
// returns the input.
Samples ReferenceInterpolate(Samples x, int rate) {
  struct Stage { int l; const float* h; int m; };
  const Stage all[] = {{2, kInterpolateBy2Taps, Len(kInterpolateBy2Taps)},
                       {3, kInterpolateBy3Taps, Len(kInterpolateBy3Taps)},
                       {5, kInterpolateBy5Taps, Len(kInterpolateBy5Taps)},
                       {7, kInterpolateBy7Taps, Len(kInterpolateBy7Taps)}};
  for (const Stage& s : all) {
    // A factor is used up before the next larger one is tried, so 12 runs as 2, 2, 3 and 70 as 2,
    // 5, 7. The order is part of the expected bits, because each stage rounds.
    while (rate % s.l == 0) {
      rate /= s.l;
      Samples stuffed(x.size() * s.l, CQComplex(0.0f, 0.0f));
      const float gain = static_cast<float>(s.l);
      // The gain makes up for the level lost by spreading each sample over s.l positions. It is
      // applied before the filter, as scaling afterwards could round differently.
      for (size_t i = 0; i < x.size(); ++i) stuffed[i * s.l] = CQComplex(x[i].re * gain, x[i].im * gain);
      x = ReferenceFir(s.h, s.m, stuffed, 1);
    }
  }
  return x;
}

// Works from the largest factor down, the reverse of interpolation: 12 runs as 3, 2, 2. Each stage
// drops its own remainder, yet the final length is still n / rate rounded down: 35 samples by 12
// go to 11, 5 and then 2.
Samples ReferenceDecimate(Samples x, int rate) {
  struct Stage { int r; const float* h; int m; };
  const Stage all[] = {{7, kDecimateBy7Taps, Len(kDecimateBy7Taps)},
                       {5, kDecimateBy5Taps, Len(kDecimateBy5Taps)},
                       {3, kDecimateBy3Taps, Len(kDecimateBy3Taps)},
                       {2, kDecimateBy2Taps, Len(kDecimateBy2Taps)}};
  for (const Stage& s : all) {
    while (rate % s.r == 0) {
      rate /= s.r;
      x = ReferenceFir(s.h, s.m, x, s.r);
    }
  }
  return x;
}

::testing::AssertionResult SameBits(const CQComplex* got, int n, const Samples& want) {
  // Checked first so that the loop can't read past the end of either array. Two empty results
  // match without got being read.
  if (n != static_cast<int>(want.size()))
    return ::testing::AssertionFailure() << "length " << n << ", expected " << want.size();
  for (int i = 0; i < n; ++i) {
    // Comparing bytes tells 0.0 from -0.0, which == would accept, and lets identical NaNs match.
    if (std::memcmp(&got[i], &want[i], sizeof(CQComplex)) != 0)
      return ::testing::AssertionFailure() << "sample " << i << " of " << n << ": (" << got[i].re << ", "
                                           << got[i].im << ") expected (" << want[i].re << ", " << want[i].im
                                           << ")";
  }
  return ::testing::AssertionSuccess();
}

// Lengths shorter than, equal to and around the tap counts, odd and even.
const int kLengths[] = {1, 2, 3, 7, 46, 47, 48, 119, 238, 239, 240, 241, 1000, 1001, 4099};

class ChainBitsTest : public lv_test::PerClassTest {};

TEST_P(ChainBitsTest, FirIntoCallerArrayAndOwnArrayMatchTheReference) {
  struct Table { const float* h; int m; int r; };
  // Low-pass and interpolation taps run at r = 1, since stuffing has already raised the rate;
  // decimation taps run at their own factor.
  const Table tables[] = {{kLowPassTaps[0], CQCLowPassFIR::kNumTaps, 1},
                          {kLowPassTaps[28], CQCLowPassFIR::kNumTaps, 1},
                          {kInterpolateBy2Taps, Len(kInterpolateBy2Taps), 1},
                          {kInterpolateBy7Taps, Len(kInterpolateBy7Taps), 1},
                          {kDecimateBy2Taps, Len(kDecimateBy2Taps), 2},
                          {kDecimateBy3Taps, Len(kDecimateBy3Taps), 3},
                          {kDecimateBy5Taps, Len(kDecimateBy5Taps), 5},
                          {kDecimateBy7Taps, Len(kDecimateBy7Taps), 7}};
  // One filter object serves all tables and lengths, so it goes from 4099 samples back to 1
  // whenever the table changes and stale buffer contents would show.
  CQCFIR fir;
  for (const Table& t : tables) {
    fir.SetTaps(t.h, t.m);
    for (int n : kLengths) {
      const Samples x = Random(n, static_cast<uint32_t>(n * 31 + t.m));
      const Samples want = ReferenceFir(t.h, t.m, x, t.r);
      fir.Apply(x.data(), n, t.r);
      EXPECT_TRUE(SameBits(fir.GetOutput(), fir.GetNumOutputPoints(), want)) << "taps " << t.m << " n " << n;
      // Into the caller's array: the guard samples after it stay untouched.
      Samples out(want.size() + 2, CQComplex(7.0f, 7.0f));
      fir.ApplyInto(x.data(), n, t.r, out.data());
      EXPECT_TRUE(SameBits(out.data(), static_cast<int>(want.size()), want)) << "taps " << t.m << " n " << n;
      EXPECT_EQ(out[want.size()].re, 7.0f);
      EXPECT_EQ(out[want.size() + 1].im, 7.0f);
    }
  }
}

TEST_P(ChainBitsTest, LowPassMatchesTheReferenceAlsoOnItsOwnOutput) {
  CQCLowPassFIR lp;
  for (int type : {2, 17, 40}) {
    lp.SetFilterType(type);
    // Types 2 to 20 map to rows 0 to 18 one by one, then even types from 22 to rows 19 onwards: 17
    // gives row 15 and 40 gives row 28.
    const int row = type <= 20 ? type - 2 : 19 + (type - 22) / 2;
    for (int n : {7, 239, 1001, 1001}) {  // the same length twice: the output block is reused
      const Samples x = Random(n, static_cast<uint32_t>(type * 1000 + n));
      CQCArrayTD in;
      in.Set(x.data(), n, 2e6, 0.25);
      lp.SetInput(&in);
      lp.Compute();
      const Samples want = ReferenceFir(kLowPassTaps[row], CQCLowPassFIR::kNumTaps, x, 1);
      EXPECT_TRUE(SameBits(lp.GetOutput()->GetDataPtr(), lp.GetOutput()->GetNumPoints(), want));
      EXPECT_EQ(lp.GetOutput()->GetSampleRate(), 2e6);
      EXPECT_EQ(lp.GetOutput()->GetTimeOrigin(), 0.25);
      // Filtering its own output again.
      lp.SetInput(lp.GetOutput());
      lp.Compute();
      // The reference starts from want, which stands for the first output because the check above
      // compares the two bit for bit.
      const Samples twice = ReferenceFir(kLowPassTaps[row], CQCLowPassFIR::kNumTaps, want, 1);
      EXPECT_TRUE(SameBits(lp.GetOutput()->GetDataPtr(), lp.GetOutput()->GetNumPoints(), twice));
    }
  }
}

TEST_P(ChainBitsTest, InterpolationMatchesStuffingAndFilteringEveryStage) {
  CQCInterpolate ip;
  // Covers no stage (1), single stages, one factor repeated (4, 8, 16) and mixed factors (6, 12,
  // 35, 70).
  for (int rate : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 35, 70}) {
    ASSERT_TRUE(ip.SetInterpolationRate(rate));
    for (int n : {1, 2, 7, 60, 241, 1001, 1001}) {
      const Samples x = Random(n, static_cast<uint32_t>(rate * 7919 + n));
      ip.Compute(x.data(), n, 1e6);
      const CQCArrayTD* out = ip.GetOutput();
      EXPECT_TRUE(SameBits(out->GetDataPtr(), out->GetNumPoints(), ReferenceInterpolate(x, rate)))
          << "rate " << rate << " n " << n;
      EXPECT_EQ(out->GetSampleRate(), 1e6 * rate);
    }
  }
}

TEST_P(ChainBitsTest, DecimationMatchesTheDecimatingFilterEveryStage) {
  CQCDecimate dec;
  for (int rate : {1, 2, 3, 4, 5, 6, 7, 12, 35}) {
    ASSERT_TRUE(dec.SetDecimationRate(rate));
    // The shortest length equals the largest rate, so each case leaves at least one sample: 35 by
    // 35 goes to 5 and then 1.
    for (int n : {35, 240, 1001, 4099, 4099}) {
      const Samples x = Random(n, static_cast<uint32_t>(rate * 104729 + n));
      dec.Decimate(x.data(), n, 1e6);
      const CQCArrayTD* out = dec.GetOutput();
      EXPECT_TRUE(SameBits(out->GetDataPtr(), out->GetNumPoints(), ReferenceDecimate(x, rate)))
          << "rate " << rate << " n " << n;
    }
  }
}

// Both blocks may be handed their own output as input, with one stage (the
// last stage's source is the output array itself) and with several (long
// enough that decimation runs its stages at once on its own output too).
TEST_P(ChainBitsTest, BlocksTakeTheirOwnOutputAsInput) {
  const Samples x = Random(2000, 5);
  CQCArrayTD in;
  in.Set(x.data(), 2000, 1e6, 0.0);
  for (int rate : {2, 6}) {
    CQCDecimate dec;
    ASSERT_TRUE(dec.SetDecimationRate(rate));
    dec.Decimate(&in);
    // Computed from x rather than read from the block, whose output array is about to be both
    // source and destination.
    const Samples once = ReferenceDecimate(x, rate);
    dec.Decimate(dec.GetOutput());
    EXPECT_TRUE(SameBits(dec.GetOutput()->GetDataPtr(), dec.GetOutput()->GetNumPoints(),
                         ReferenceDecimate(once, rate))) << rate;
    EXPECT_EQ(dec.GetOutput()->GetSampleRate(), 1e6 / (rate * rate));

    CQCInterpolate ip;
    ASSERT_TRUE(ip.SetInterpolationRate(rate));
    ip.Compute(&in);
    const Samples up = ReferenceInterpolate(x, rate);
    ip.Compute(ip.GetOutput());
    EXPECT_TRUE(SameBits(ip.GetOutput()->GetDataPtr(), ip.GetOutput()->GetNumPoints(),
                         ReferenceInterpolate(up, rate))) << rate;
    EXPECT_EQ(ip.GetOutput()->GetSampleRate(), 1e6 * rate * rate);
  }
}

// A TEST_P body runs only for parameters supplied by an instantiation, so the tests above depend
// on this line.
LV_INSTANTIATE_PER_CLASS(ChainBitsTest);

}  // namespace
