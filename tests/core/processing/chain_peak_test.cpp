// The heap high-water mark of one transmitter's chain, in every processor
// class: the heaviest kind of pass the step checks accept (interpolation by
// 8, frequency shift, time shift, low pass, noise, sample limit), scaled
// down, and one with resampling before the time shift. The chirp-z step is
// the peak of such a pass: its input and output, its filter spectrum and
// work area (twice the waveform's length each) and its FFT's tables. It
// used to hold both transforms' filter spectra and a block of coefficients
// as well, and the resampler kept its tables while the time shift ran.
//
// This program counts every heap byte (tests/support/counted_heap.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/processing/sample_rate_mgr.h"
#include "core/spectral/fft_wrapper.h"
#include "platform/random.h"
#include "tests/core/processing/random_samples.h"
#include "tests/support/class_fixture.h"
#include "tests/support/counted_heap.h"

namespace {

// The heap an FFT of 2^order points holds once built (its plan's tables and
// work buffers), counted.
int64_t FFTHeldBytes(int order) {
  const int n = 1 << order;
  CQComplex* data = CQArrayMath::AllocComplex(n);
  CQArrayMath::ZeroFill(data, n);
  const int64_t before = lv_test::LiveHeapBytes();
  int64_t held = 0;
  {
    CQFFT fft;
    fft.ComputeInPlace(data, n, CQFFT::kForward);
    held = lv_test::LiveHeapBytes() - before;
  }
  CQArrayMath::Free(data);
  return held;
}

struct PeakCase {
  const char* name;
  bool resample;  // resampling to 1.25 times the interpolated rate before the time shift
};

const PeakCase kPeakCases[] = {{"interpolate, shift, time shift, low pass", false},
                               {"interpolate, resample, shift, time shift, low pass", true}};

class ChainPeakTest : public lv_test::PerClassTest {};

// The chain's peak is its chirp-z step's: input and output (the longest
// waveform at most each), one filter spectrum and one work area (the FFT's
// length each) and one FFT plan, with a sixteenth more for everything else;
// and it stays within the chain's own estimate, which the engine adds up to
// decide how many chains run side by side.
TEST_P(ChainPeakTest, IsOneSpectrumOneWorkAreaAndOneFFT) {
  if (!lv_test::kHeapCounted) {
    GTEST_SKIP() << "the sanitizers' allocators keep their own accounts";
  }
  constexpr int kIn = 1 << 15;
  constexpr double kRate = 1e6;
  for (const PeakCase& c : kPeakCases) {
    CQCArrayTD in;
    {
      const std::vector<CQComplex> x = lv_test::RandomSamples(kIn, 5u);
      in.Set(x.data(), kIn, kRate, 0.0);
    }
    in.SetCenterFreq(1e9);
    CQSampleRateMgrSettings s;
    s.interpolationOn = true;
    s.interpolationRate = 8;
    s.arbResampleOn = c.resample;
    s.outputSampleRate = 10e6;
    s.freqShiftOn = true;
    s.freqShift = 1e5;
    s.timeShiftOn = true;
    s.timeDelay = 1.5e-8;
    s.filterOn = true;
    s.filterType = 10;
    s.noiseOn = true;
    s.noiseLevel = -150.0f;
    s.samplesLimitOn = true;
    s.maxSamples = kIn;
    // The longest waveform and the longest FFT of the chain (at least the
    // sum of a transform's input and output lengths).
    const int longest = c.resample ? kIn * 10 : kIn * 8;
    int order = 0;
    while ((1 << order) < 2 * longest) ++order;
    const int64_t waveform = int64_t{longest} * static_cast<int64_t>(sizeof(CQComplex));
    const int64_t fftArray = (int64_t{1} << order) * static_cast<int64_t>(sizeof(CQComplex));
    const int64_t bound = (2 * waveform + 2 * fftArray + FFTHeldBytes(order)) * 17 / 16;
    lv::SeedRand(1);
    CQSampleRateMgr mgr;
    mgr.SetSettings(s);
    const int64_t estimate = mgr.EstimatePeakBytes(kIn, kRate);
    const int64_t base = lv_test::LiveHeapBytes();
    lv_test::ResetHeapPeak();
    mgr.SetInput(&in);
    mgr.ComputeAll();
    const int64_t peak = lv_test::PeakHeapBytes() - base;
    ASSERT_EQ(mgr.GetOutput()->GetNumPoints(), kIn) << c.name;
    EXPECT_LE(peak, bound) << c.name << ": " << peak << " bytes at the peak";
    EXPECT_LE(peak, estimate) << c.name << ": " << peak << " bytes at the peak";
  }
}

LV_INSTANTIATE_PER_CLASS(ChainPeakTest);

}  // namespace
