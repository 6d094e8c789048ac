// The fused FIR sums of every processor class against their reference, the
// class's own array multiply and sum over a 64-byte-aligned buffer of the m
// products (what the filters ran before), bit for bit: every tap count
// residue, subsets of taps (the interpolation phases, whose other products
// are zero), strided outputs, output counts around the group sizes. The
// samples span a wide dynamic range with huge opposite pairs, so that any
// other order of additions shows. Then the filters on waveforms long enough
// to be split into many blocks on the block threads, and the road taken for
// non-finite samples, against the same reference; and the block threads
// themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/array_math.h"
#include "core/parallel_blocks.h"
#include "core/processing/decimate.h"
#include "core/processing/fir.h"
#include "core/processing/fir_dots.h"
#include "core/processing/fir_dots_classes.h"
#include "core/processing/fir_tables.h"
#include "core/processing/interpolate.h"
#include "tests/support/class_fixture.h"

namespace {

using Samples = std::vector<CQComplex>;

// Wide dynamic range, with huge opposite pairs a few samples apart.
Samples Hard(int n, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-40, 20);
  Samples v(n);
  for (auto& c : v) c = CQComplex(std::ldexp(u(g), e(g)), std::ldexp(u(g), e(g)));
  for (int i = 3, d = 2; i + d < n; i += 37, d = d % 30 + 1) {
    const float h = std::ldexp(1.0f + 0.5f * u(g), 80 + i % 11);
    v[i] = CQComplex(h, 0.25f * h);
    v[i + d] = CQComplex(-h, -0.25f * h);
  }
  return v;
}

std::vector<float> SymmetricTaps(int m, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  std::vector<float> t(m);
  for (int k = 0; k <= (m - 1) / 2; ++k) t[k] = t[m - 1 - k] = std::ldexp(u(g), -(k % 9));
  return t;
}

// The sum the filters used to take: the m products (zeros where a tap is
// left out) into an aligned buffer, then the class's accurate sum.
CQComplex Reference(int m, const std::vector<int32_t>& ks, const std::vector<float>& taps,
                    const std::vector<const CQComplex*>& src, int o) {
  CQComplex* x = CQArrayMath::AllocComplex(m);
  CQComplex* h = CQArrayMath::AllocComplex(m);
  CQComplex* p = CQArrayMath::AllocComplex(m);
  for (int k = 0; k < m; ++k) {
    x[k] = CQComplex(0.0f, 0.0f);
    h[k] = CQComplex(0.5f, 0.0f);
  }
  for (size_t e = 0; e < ks.size(); ++e) {
    x[ks[e]] = src[e][o];
    h[ks[e]] = CQComplex(taps[e], 0.0f);
  }
  CQArrayMath::ArrayMult(x, h, p, m);
  const CQComplex s = CQArrayMath::Sum(p, m);
  CQArrayMath::Free(x);
  CQArrayMath::Free(h);
  CQArrayMath::Free(p);
  return s;
}

bool SameBits(const CQComplex& a, const CQComplex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult SameBits(const CQComplex* got, const Samples& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (!SameBits(got[i], want[i]))
      return ::testing::AssertionFailure() << "sample " << i << " of " << want.size() << ": (" << got[i].re << ", "
                                           << got[i].im << ") expected (" << want[i].re << ", " << want[i].im << ")";
  }
  return ::testing::AssertionSuccess();
}

class FirDotsTest : public lv_test::PerClassTest {};

using DotsFn = void (*)(const FirDots&);
const lv_test::ClassTable<DotsFn> kClassDots = {LV_CLASS_NAMES(FirDotsComplexFloat32)};

TEST_P(FirDotsTest, EveryTapCountSubsetAndStrideMatchesTheArraySum) {
  CallsClassByName();
  int checked = 0;
  for (int m : {16, 17, 18, 19, 20, 21, 22, 23, 24, 47, 51, 73, 77, 121, 129, 169, 181, 239, 240, 512}) {
    const std::vector<float> all = SymmetricTaps(m, static_cast<uint32_t>(m));
    // Every tap; every l-th from a phase (interpolation by l).
    for (int l : {1, 2, 3, 5, 7}) {
      for (int phase = 0; phase < l; ++phase) {
        std::vector<int32_t> ks;
        std::vector<float> taps;
        for (int k = phase; k < m; k += l) {
          ks.push_back(k);
          taps.push_back(all[k]);
        }
        for (int count : {1, 3, 8, 17, 33, 70}) {
          const ptrdiff_t stride = l;
          const Samples x = Hard(count + m + 8, static_cast<uint32_t>(m * 131 + l * 17 + phase + count));
          std::vector<const CQComplex*> src;
          for (size_t e = 0; e < ks.size(); ++e) src.push_back(x.data() + e + (phase % 3));
          Samples out(static_cast<size_t>(count) * stride + 1, CQComplex(9.0f, 9.0f));
          FirDots d;
          d.m = m;
          d.numEntries = static_cast<int32_t>(ks.size());
          d.k = ks.data();
          d.taps = taps.data();
          d.src = src.data();
          d.count = count;
          d.out = out.data();
          d.outStride = stride;
          kClassDots[Cls()](d);
          for (int o = 0; o < count; ++o) {
            const CQComplex want = Reference(m, ks, taps, src, o);
            ASSERT_TRUE(SameBits(out[o * stride], want))
                << "m " << m << " l " << l << " phase " << phase << " count " << count << " output " << o << ": ("
                << out[o * stride].re << ", " << out[o * stride].im << ") expected (" << want.re << ", " << want.im
                << ")";
            ++checked;
            // The places between strided outputs stay untouched.
            if (stride > 1) {
              ASSERT_EQ(out[o * stride + 1].re, 9.0f);
            }
          }
          ASSERT_EQ(out[static_cast<size_t>(count) * stride].re, 9.0f);
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

// The per-class reference of a whole circular filter: ends wrapped in a
// float loop, the middle through the aligned array multiply and sum.
Samples ReferenceFir(const float* h, int m, const Samples& x, int r) {
  const int n = static_cast<int>(x.size()), c = m / 2, f = n / r;
  Samples out(f);
  CQComplex* ch = CQArrayMath::AllocComplex(m);
  CQComplex* prod = CQArrayMath::AllocComplex(m);
  for (int k = 0; k < m; ++k) ch[k] = CQComplex(h[k], 0.0f);
  for (int j = 0; j < f; ++j) {
    const int64_t start = static_cast<int64_t>(r) * j - c;
    if (start >= 0 && start + m <= n) {
      CQArrayMath::ArrayMult(x.data() + start, ch, prod, m);
      out[j] = CQArrayMath::Sum(prod, m);
    } else {
      int idx = static_cast<int>(((start % n) + n) % n);
      float re = 0.0f, im = 0.0f;
      for (int k = 0; k < m; ++k) {
        re += h[k] * x[idx].re;
        im += h[k] * x[idx].im;
        if (++idx == n) idx = 0;
      }
      out[j] = CQComplex(re, im);
    }
  }
  CQArrayMath::Free(ch);
  CQArrayMath::Free(prod);
  return out;
}

template <size_t M>
int Len(const float (&)[M]) {
  return static_cast<int>(M);
}

// Long enough for many blocks on the block threads.
TEST_P(FirDotsTest, LongFiltersInBlocksMatchTheReference) {
  const Samples x = Hard(150001, 5);
  CQCFIR fir;
  fir.SetTaps(kLowPassTaps[12], CQCLowPassFIR::kNumTaps);
  fir.Apply(x.data(), static_cast<int>(x.size()));
  EXPECT_TRUE(SameBits(fir.GetOutput(), ReferenceFir(kLowPassTaps[12], CQCLowPassFIR::kNumTaps, x, 1)));
  fir.SetTaps(kDecimateBy3Taps, Len(kDecimateBy3Taps));
  fir.Apply(x.data(), static_cast<int>(x.size()), 3);
  EXPECT_TRUE(SameBits(fir.GetOutput(), ReferenceFir(kDecimateBy3Taps, Len(kDecimateBy3Taps), x, 3)));

  // Interpolation by 3: the stuffed stream through the reference filter.
  const Samples y = Hard(60001, 6);
  Samples stuffed(y.size() * 3, CQComplex(0.0f, 0.0f));
  for (size_t i = 0; i < y.size(); ++i) stuffed[3 * i] = CQComplex(y[i].re * 3.0f, y[i].im * 3.0f);
  CQCInterpolate ip;
  ASSERT_TRUE(ip.SetInterpolationRate(3));
  ip.Compute(y.data(), static_cast<int>(y.size()), 1e6);
  EXPECT_TRUE(SameBits(ip.GetOutput()->GetDataPtr(), ReferenceFir(kInterpolateBy3Taps, Len(kInterpolateBy3Taps),
                                                                    stuffed, 1)));
}

// A non-finite sample or tap takes the array multiply and sum, whose complex
// products differ from the real ones in the other part.
TEST_P(FirDotsTest, NonFiniteSamplesAndTapsKeepTheArraySum) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  Samples x = Hard(3000, 7);
  x[1500] = CQComplex(0.5f, inf);
  x[2100] = CQComplex(nan, 0.25f);
  CQCFIR fir;
  fir.SetTaps(kDecimateBy2Taps, Len(kDecimateBy2Taps));
  for (int r : {1, 2}) {
    fir.Apply(x.data(), 3000, r);
    EXPECT_TRUE(SameBits(fir.GetOutput(), ReferenceFir(kDecimateBy2Taps, Len(kDecimateBy2Taps), x, r))) << r;
  }
  // Long enough that the filter reads its input in many chunks: those with a
  // non-finite sample in reach take the array road, the others the fused
  // sums, a chunk boundary falling between the two samples of a pair that
  // both hit the NaN.
  Samples w = Hard(90001, 10);
  w[777] = CQComplex(inf, 0.5f);
  w[41000] = CQComplex(0.25f, -inf);
  w[41001] = CQComplex(nan, nan);
  w[90000] = CQComplex(nan, 1.0f);  // reached by the wrapped ends only
  for (const auto& [h, m] : {std::pair{kDecimateBy2Taps, Len(kDecimateBy2Taps)},
                             std::pair{kDecimateBy7Taps, Len(kDecimateBy7Taps)}}) {
    fir.SetTaps(h, m);
    for (int r : {1, 2, 3, 7}) {
      fir.Apply(w.data(), static_cast<int>(w.size()), r);
      EXPECT_TRUE(SameBits(fir.GetOutput(), ReferenceFir(h, m, w, r))) << "m " << m << " r " << r;
    }
  }
  // Decimation by 4 and by 35 (stages run at once, whose samples between the
  // stages are non-finite too) against the filters one stage after the other.
  struct Stage {
    const float* h;
    int m, r;
  };
  const std::vector<std::pair<int, std::vector<Stage>>> rows = {
      {4, {{kDecimateBy2Taps, Len(kDecimateBy2Taps), 2}, {kDecimateBy2Taps, Len(kDecimateBy2Taps), 2}}},
      {35, {{kDecimateBy7Taps, Len(kDecimateBy7Taps), 7}, {kDecimateBy5Taps, Len(kDecimateBy5Taps), 5}}}};
  for (const auto& [rate, stages] : rows) {
    Samples want = w;
    for (const Stage& st : stages) want = ReferenceFir(st.h, st.m, want, st.r);
    CQCDecimate dec;
    ASSERT_TRUE(dec.SetDecimationRate(rate));
    dec.Decimate(w.data(), static_cast<int>(w.size()), 1e6);
    ASSERT_EQ(dec.GetOutput()->GetNumPoints(), static_cast<int>(want.size()));
    EXPECT_TRUE(SameBits(dec.GetOutput()->GetDataPtr(), want)) << "rate " << rate;
  }
  std::vector<float> taps(kDecimateBy2Taps, kDecimateBy2Taps + Len(kDecimateBy2Taps));
  taps[3] = inf;
  fir.SetTaps(taps.data(), static_cast<int>(taps.size()));
  const Samples y = Hard(3000, 8);
  fir.Apply(y.data(), 3000);
  EXPECT_TRUE(SameBits(fir.GetOutput(), ReferenceFir(taps.data(), static_cast<int>(taps.size()), y, 1)));
  // Interpolation whose gain overflows a sample to infinity.
  Samples z = Hard(500, 9);
  z[250] = CQComplex(std::numeric_limits<float>::max(), 1.0f);
  Samples stuffed(z.size() * 5, CQComplex(0.0f, 0.0f));
  for (size_t i = 0; i < z.size(); ++i) stuffed[5 * i] = CQComplex(z[i].re * 5.0f, z[i].im * 5.0f);
  CQCInterpolate ip;
  ASSERT_TRUE(ip.SetInterpolationRate(5));
  ip.Compute(z.data(), static_cast<int>(z.size()), 1e6);
  EXPECT_TRUE(SameBits(ip.GetOutput()->GetDataPtr(),
                       ReferenceFir(kInterpolateBy5Taps, Len(kInterpolateBy5Taps), stuffed, 1)));
}

LV_INSTANTIATE_PER_CLASS(FirDotsTest);

TEST(ParallelBlocks, EveryBlockRunsOnceAlsoNestedAndFromSeveralCallers) {
  std::vector<std::atomic<int>> runs(1000);
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&, t] {
      lv_parallel::RunBlocks(100, [&](int i) {
        lv_parallel::RunBlocks(3, [&](int j) { runs[t * 300 + i * 3 + j].fetch_add(1); });
      });
    });
  }
  for (auto& c : callers) c.join();
  for (int i = 0; i < 900; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  for (int i = 900; i < 1000; ++i) EXPECT_EQ(runs[i].load(), 0) << i;
  EXPECT_GE(lv_parallel::BlockThreads(), 1);
}

TEST(ParallelBlocks, AnExceptionReachesTheCallerAfterEveryBlockHasRun) {
  std::atomic<int> ran{0};
  EXPECT_THROW(lv_parallel::RunBlocks(40,
                                      [&](int i) {
                                        ran.fetch_add(1);
                                        if (i == 7) throw std::runtime_error("block 7");
                                      }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 40);
  // The blocks still run afterwards.
  ran = 0;
  lv_parallel::RunBlocks(10, [&](int) { ran.fetch_add(1); });
  EXPECT_EQ(ran.load(), 10);
}

TEST(ParallelBlocks, SplitCountKeepsBlocksLargeAndFew) {
  EXPECT_EQ(lv_parallel::SplitCount(0, 10), 0);
  EXPECT_EQ(lv_parallel::SplitCount(5, 10), 1);
  EXPECT_EQ(lv_parallel::SplitCount(35, 10), std::min(3, 4 * lv_parallel::BlockThreads()));
  EXPECT_LE(lv_parallel::SplitCount(1LL << 40, 10), 4 * lv_parallel::BlockThreads());
}

}  // namespace
