// The heap high-water mark of one transmitter's chain, in every processor
// class: the heaviest kind of pass the step checks accept (interpolation by
// 8, frequency shift, time shift, low pass, noise, sample limit), scaled
// down, and one with resampling before the time shift. The chirp-z step is
// the peak of such a pass: its input and output, its filter spectrum and
// work area (twice the waveform's length each) and its FFT's tables. It
// used to hold both transforms' filter spectra and a block of coefficients
// as well, and the resampler kept its tables while the time shift ran.
//
// This program replaces malloc and its relatives with counting wrappers
// around glibc's own entry points, so every heap byte (ours, the standard
// library's, the FFT plans') is in the count.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LV_COUNTED_HEAP 0
#else
#define LV_COUNTED_HEAP 1
#endif

#if LV_COUNTED_HEAP
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}
#endif

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

[[maybe_unused]] void Grew(void* p) {
  if (p == nullptr) return;
  const auto size = static_cast<int64_t>(malloc_usable_size(p));
  const int64_t now = g_live.fetch_add(size) + size;
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

[[maybe_unused]] void Shrank(void* p) {
  if (p != nullptr) g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

}  // namespace

#if LV_COUNTED_HEAP
extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Grew(p);
  return p;
}
void* calloc(size_t n, size_t s) {
  void* p = __libc_calloc(n, s);
  Grew(p);
  return p;
}
void* realloc(void* old, size_t n) {
  Shrank(old);
  void* p = __libc_realloc(old, n);
  if (p != nullptr) {
    Grew(p);
  } else if (n != 0) {
    Grew(old);  // the old block stays
  }
  return p;
}
void free(void* p) {
  Shrank(p);
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  Grew(p);
  return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  void* p = memalign(a, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

namespace {

// The heap an FFT of 2^order points holds once built (its plan's tables and
// work buffers), counted.
[[maybe_unused]] int64_t FFTHeldBytes(int order) {
  const int n = 1 << order;
  CQComplex* data = CQArrayMath::AllocComplex(n);
  CQArrayMath::ZeroFill(data, n);
  const int64_t before = g_live.load();
  int64_t held = 0;
  {
    CQFFT fft;
    fft.ComputeInPlace(data, n, CQFFT::kForward);
    held = g_live.load() - before;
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
#if !LV_COUNTED_HEAP
  GTEST_SKIP() << "the sanitizers' allocators keep their own accounts";
#else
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
    const int64_t base = g_live.load();
    g_peak.store(base);
    mgr.SetInput(&in);
    mgr.ComputeAll();
    const int64_t peak = g_peak.load() - base;
    ASSERT_EQ(mgr.GetOutput()->GetNumPoints(), kIn) << c.name;
    EXPECT_LE(peak, bound) << c.name << ": " << peak << " bytes at the peak";
    EXPECT_LE(peak, estimate) << c.name << ": " << peak << " bytes at the peak";
  }
#endif
}

LV_INSTANTIATE_PER_CLASS(ChainPeakTest);

}  // namespace
