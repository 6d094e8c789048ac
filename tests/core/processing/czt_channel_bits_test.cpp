// The reconstruction channel against a direct re-statement of its arithmetic,
// bit for bit, in every processor class: forward transform, inverse transform
// of the inner bins, then for an even length the half-rate coefficient times
// cos(pi fs t) added over the whole output in one array multiply and one array
// add. Output lengths around the channel's internal piece size and offsets of
// the output instants are covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/array_math.h"
#include "core/processing/czt_channel.h"
#include "core/spectral/czt.h"
#include "tests/core/processing/random_samples.h"
#include "tests/support/class_fixture.h"

namespace {

using Samples = std::vector<CQComplex>;

Samples Random(int n, uint32_t seed) { return lv_test::RandomSamples(n, seed); }

// The channel's result restated with whole-array steps.
Samples Reference(const Samples& in, double fs, double outStart, double outStep, int m) {
  const int n = static_cast<int>(in.size());
  const double df = fs / n;
  const bool even = n % 2 == 0;
  const int lowest = even ? -(n / 2) : -((n - 1) / 2);
  CQCZT forward, inverse;
  forward.SetTimeParameters(0.0, 1.0 / fs, n);
  forward.SetFreqParameters(lowest * df, df, n);
  inverse.SetTimeParameters(outStart, outStep, m);
  inverse.SetFreqParameters((even ? lowest + 1 : lowest) * df, df, even ? n - 1 : n);
  forward.Initialize(CQCZT::kForward);
  inverse.Initialize(CQCZT::kInverse);
  Samples coefficients(n), out(m);
  forward.Compute(in.data(), coefficients.data());
  if (!even) {
    inverse.Compute(coefficients.data(), out.data());
    return out;
  }
  inverse.Compute(coefficients.data() + 1, out.data());
  CQComplex* cosine = CQArrayMath::AllocComplex(m);
  const double start = fs * outStart, step = fs * outStep;
  for (int i = 0; i < m; ++i) {
    const double x = std::fmod(start, 2.0) + std::fmod(step * i, 2.0);
    cosine[i].Set(std::cos(M_PI * std::fmod(x, 2.0)), 0.0);
  }
  CQArrayMath::ArrayScalarMult(cosine, coefficients[0], m);
  CQArrayMath::ArrayAdd(reinterpret_cast<const float*>(out.data()), reinterpret_cast<const float*>(cosine),
                        reinterpret_cast<float*>(out.data()), 2 * m);
  CQArrayMath::Free(cosine);
  return out;
}

struct ChannelCase {
  int n;
  int m;
  double outStartSamples;  // in input samples
};

// Outputs shorter than, at and around one, two and three pieces of the
// cosine term, and odd lengths (no half-rate bin).
const ChannelCase kCases[] = {
    {64, 2, 0.0},       {64, 17, 0.25},     {100, 4095, 0.0},    {100, 4096, 0.5},   {100, 4097, -0.3},
    {256, 8191, 0.0},   {256, 8192, 0.1},   {256, 8193, 0.0},    {512, 12287, 0.7},  {512, 12288, 0.0},
    {512, 12289, 0.0},  {1000, 20003, 0.3}, {1001, 16000, 0.0},  {33, 9000, 0.2},
};

// A case's sample rate and output grid: m outputs over the input's period.
struct Grid {
  double fs;
  double outStep;
  double outStart;
};
Grid GridOf(const ChannelCase& c) {
  constexpr double kFs = 1e6;
  return {kFs, c.n / kFs / c.m, c.outStartSamples / kFs};
}

class CZTChannelBitsTest : public lv_test::PerClassTest {};

TEST_P(CZTChannelBitsTest, MatchesWholeArraySteps) {
  for (const ChannelCase& c : kCases) {
    const Samples in = Random(c.n, 17u + static_cast<uint32_t>(c.m));
    const auto [fs, outStep, outStart] = GridOf(c);
    CQCZTChannel channel;
    channel.Initialize(c.n, fs, outStart, outStep, c.m);
    Samples got(c.m);
    channel.Compute(in.data(), got.data());
    const Samples want = Reference(in, fs, outStart, outStep, c.m);
    int firstBad = -1;
    for (int i = 0; i < c.m && firstBad < 0; ++i)
      if (std::memcmp(&got[i], &want[i], sizeof(CQComplex)) != 0) firstBad = i;
    EXPECT_EQ(firstBad, -1) << "n " << c.n << " m " << c.m << ": sample " << firstBad << " differs";
  }
}

// A channel that holds one filter spectrum at a time (as the chain's blocks
// do) gives the bits of one that keeps both, on the first Compute and on a
// repeated one, also computed in place; it holds the forward spectrum only
// after Initialize and neither after Compute.
TEST_P(CZTChannelBitsTest, OneSpectrumAtATimeGivesTheSameBits) {
  for (const ChannelCase& c : kCases) {
    const Samples in = Random(c.n, 29u + static_cast<uint32_t>(c.m));
    const auto [fs, outStep, outStart] = GridOf(c);
    CQCZTChannel kept, single;
    single.SetSpectraKept(false);
    kept.Initialize(c.n, fs, outStart, outStep, c.m);
    single.Initialize(c.n, fs, outStart, outStep, c.m);
    EXPECT_TRUE(kept.HoldsForwardSpectrum() && kept.HoldsInverseSpectrum());
    EXPECT_TRUE(single.HoldsForwardSpectrum()) << c.n << " " << c.m;
    EXPECT_FALSE(single.HoldsInverseSpectrum()) << c.n << " " << c.m;
    Samples want(c.m), first(c.m), again(std::max(c.n, c.m));
    kept.Compute(in.data(), want.data());
    single.Compute(in.data(), first.data());
    EXPECT_FALSE(single.HoldsForwardSpectrum() || single.HoldsInverseSpectrum()) << c.n << " " << c.m;
    std::copy(in.begin(), in.end(), again.begin());
    single.Compute(again.data(), again.data());
    EXPECT_EQ(std::memcmp(first.data(), want.data(), c.m * sizeof(CQComplex)), 0) << "n " << c.n << " m " << c.m;
    EXPECT_EQ(std::memcmp(again.data(), want.data(), c.m * sizeof(CQComplex)), 0)
        << "n " << c.n << " m " << c.m << ", again in place";
  }
}

LV_INSTANTIATE_PER_CLASS(CZTChannelBitsTest);

}  // namespace
