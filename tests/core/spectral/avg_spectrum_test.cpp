/*
 * Checks the averaged spectrum from the choice of its settings through to measured power.
 * ResolveSettings turns the input's length, rate and bandwidth into limits, segment length, bin
 * count, average count and hop, and Compute then fills the spectrum on that grid. The early tests
 * look at those settings and at refused input; the later ones compare levels with known tones,
 * with band and channel power measurements fed from the spectrum and its noise bandwidth, and with
 * a double precision Welch sum. The final test changes settings on one object between runs.
 */
#include "core/spectral/avg_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/arrays/farray_fd.h"
#include "core/spectral/acpr.h"
#include "core/spectral/dsp_window.h"
#include "core/spectral/power_in_band.h"
#include "core/spectral/spectrum_plan.h"
#include "tests/core/spectral/measurement_test_util.h"
#include "tests/support/errors.h"

using lv_test::Catch;

namespace {

// n samples of amplitude a at frequency f (Hz) on rate fs, or a constant for f = 0.
void MakeTone(CQCArrayTD& x, int n, double fs, double f, double a) {
  std::vector<CQComplex> v(n);
  for (int i = 0; i < n; ++i) {
    const double p = 2.0 * M_PI * f * i / fs;
    v[i] = CQComplex(static_cast<float>(a * std::cos(p)), static_cast<float>(a * std::sin(p)));
  }
  x.Set(v.data(), n, fs, 0.0);
}

struct SettingsCase {
  const char* what;
  int n;
  bool valid;
  double bandwidth;
  double start, stop;  // expected limits
  // Segment length in samples, number of frequency bins, number of averaged segments, and samples
  // between segment starts.
  int length, bins, avgs, hop;
};

// The expected hop is (n - length) / avgs rounded down, but at least 1: 9088 / 100 gives 90. With
// 950 samples only 950 - 912 + 1 = 39 segments can start at different samples, so the average
// count drops to 39 and the hop to 1. The 1601 bins are 4 * (1e6 / 2500) + 1, and the narrower 200
// kHz rows keep that same count.
TEST(AvgSpectrum, AutomaticSettingsFollowTheInput) {
  const double fs = 1e6;
  const SettingsCase cases[] = {
      {"valid, no bandwidth", 10000, true, 0.0, -500000.0, 500000.0, 912, 1601, 100, 90},
      {"not valid, no bandwidth", 10000, false, 0.0, 0.0, 500000.0, 912, 1601, 100, 90},
      {"valid, 200 kHz", 10000, true, 200000.0, -100000.0, 100000.0, 912, 1601, 100, 90},
      {"not valid, 200 kHz", 10000, false, 200000.0, 0.0, 200000.0, 912, 1601, 100, 90},
      {"shorter than the segment", 500, true, 0.0, -500000.0, 500000.0, 500, 4 * 219 + 1, 1, 1},
      {"fewer segments than asked", 950, true, 0.0, -500000.0, 500000.0, 912, 1601, 39, 1},
  };
  for (const SettingsCase& c : cases) {
    CQCArrayTD x(c.n);
    x.SetSampleRate(fs);
    // The flag decides how the limits are placed: when it is true they lie evenly around 0, so 200
    // kHz gives -100 to +100 kHz; when it is false they start at 0 and the whole bandwidth lies
    // above it.
    x.SetValid(c.valid);
    x.SetBandwidth(c.bandwidth);
    CQAvgSpectrum s;
    s.SetInputData(&x);
    // Resolves the settings without a transform, so only the length and attributes of the input
    // matter and its samples are left unfilled.
    s.ResolveSettings();
    EXPECT_EQ(s.GetStartFreq(), c.start) << c.what;
    EXPECT_EQ(s.GetStopFreq(), c.stop) << c.what;
    EXPECT_EQ(s.GetWindowLength(), c.length) << c.what;
    EXPECT_EQ(s.GetNumFreqs(), c.bins) << c.what;
    EXPECT_EQ(s.GetNumAvgs(), c.avgs) << c.what;
    EXPECT_EQ(s.GetHop(), c.hop) << c.what;
    // Both limits are bins themselves, so the span is divided by bins - 1: 1 MHz over 1600 steps
    // is 625 Hz.
    EXPECT_DOUBLE_EQ(s.GetFreqStep(), (c.stop - c.start) / (c.bins - 1)) << c.what;
    EXPECT_DOUBLE_EQ(s.GetActualRBW(), CalcRBWForWindowLength(fs, c.length, 8)) << c.what;
    if (c.length == 912) {
      EXPECT_EQ(s.GetRBW(), 2500.0) << c.what;  // requested value kept when the length was not forced
    } else {
      // When the input is too short for the requested resolution, the requested value is replaced
      // by the one actually reached.
      EXPECT_DOUBLE_EQ(s.GetRBW(), s.GetActualRBW()) << c.what;
    }
  }
}

TEST(AvgSpectrum, ManualSettingsAreCorrectedOrRefused) {
  CQCArrayTD x(10000);
  x.SetSampleRate(1e6);
  CQAvgSpectrum s;
  s.SetInputData(&x);
  s.SetAutoFreqLimits(false);
  s.SetAutoRBW(false);
  s.SetAutoNumFreqs(false);
  s.SetAutoNumAvgs(false);
  s.SetRBW(2500.0);
  s.SetNumFreqs(501);
  // Zero averages is not an error; it is raised to 1 when the settings are resolved.
  s.SetNumAvgs(0);

  // Limits beyond half the sample rate are pulled in to -500 and +500 kHz, so 501 bins are 2 kHz
  // apart.
  s.SetFreqLimits(-2e6, 2e6);
  s.ResolveSettings();
  EXPECT_EQ(s.GetStartFreq(), -500000.0);
  EXPECT_EQ(s.GetStopFreq(), 500000.0);
  EXPECT_EQ(s.GetNumAvgs(), 1);
  EXPECT_EQ(s.GetHop(), 10000 - 912);
  EXPECT_EQ(s.GetNumFreqs(), 501);
  EXPECT_EQ(s.GetFreqStep(), 2000.0);

  // An RBW so large that the segment would be shorter than 4 samples.
  s.SetRBW(7e5);
  s.ResolveSettings();
  EXPECT_EQ(s.GetWindowLength(), 4);
  EXPECT_DOUBLE_EQ(s.GetRBW(), CalcRBWForWindowLength(1e6, 4, 8));

  // An RBW so small that the segment would not fit an int: the whole input.
  s.SetRBW(1e-9);
  s.ResolveSettings();
  EXPECT_EQ(s.GetWindowLength(), 10000);
  EXPECT_EQ(s.GetNumAvgs(), 1);

  // Each row spoils one setting and keeps the others usable, so the message shows which check
  // fired. The object is shared, which is why the loop sets limits, RBW and bin count anew for
  // every row.
  struct Bad {
    const char* what;
    double start, stop, rbw;
    int bins;
    bool autoBins;
    const char* message;
  } bad[] = {
      {"empty span", 100e3, 100e3, 2500.0, 501, false, "Invalid frequency limits."},
      {"reversed span", 100e3, -100e3, 2500.0, 501, false, "Invalid frequency limits."},
      {"no RBW", -1e5, 1e5, 0.0, 501, false, "Invalid resolution bandwidth."},
      {"negative RBW", -1e5, 1e5, -5.0, 501, false, "Invalid resolution bandwidth."},
      {"one bin", -1e5, 1e5, 2500.0, 1, false, "Invalid number of frequencies."},
      {"more bins than memory allows", -1e5, 1e5, 2500.0, 300000000, false, "Invalid number of frequencies."},
  };
  for (const Bad& b : bad) {
    s.SetFreqLimits(b.start, b.stop);
    s.SetRBW(b.rbw);
    s.SetNumFreqs(b.bins);
    s.SetAutoNumFreqs(b.autoBins);
    const auto t = Catch([&] { s.Compute(); });
    EXPECT_EQ(t.message, b.message) << b.what;
    EXPECT_NE(t.callStack.find("CQAvgSpectrum::Compute"), std::string::npos) << b.what;
  }
}

TEST(AvgSpectrum, AutomaticBinCountsBeyondTheAllocatorAreRefused) {
  // An RBW that a long enough input could honour asks for more bins than a
  // buffer may hold; the count is formed without overflowing.
  EXPECT_EQ(lv_spectral::AutoNumFreqs(1e6, 2500.0), 1601);
  // An RBW of 1e-2 asks for 4e8 + 1 bins, which an int can hold but a buffer may not; 1e-3 already
  // asks for more than a 32-bit int can hold.
  for (const double rbw : {1e-2, 1e-3, 1e-12}) {
    const auto t = Catch([&] { lv_spectral::AutoNumFreqs(1e6, rbw); });
    EXPECT_EQ(t.message, "Invalid number of frequencies.") << rbw;
  }
  // The edge of the accepted range: 4 * 67108861 + 1 = 268435445 bins pass, and the next RBW step,
  // with four bins more, is refused.
  EXPECT_EQ(lv_spectral::AutoNumFreqs(1.0, 1.0 / 67108861), 268435445);
  EXPECT_EQ(Catch([&] { lv_spectral::AutoNumFreqs(1.0, 1.0 / 67108862); }).message,
            "Invalid number of frequencies.");
}

TEST(AvgSpectrum, InputIsChecked) {
  CQAvgSpectrum s;
  EXPECT_EQ(Catch([&] { s.Compute(); }).message, "Null pointer to input data.");
  // An array without samples is reported in the same way as no array at all.
  CQCArrayTD empty;
  s.SetInputData(&empty);
  EXPECT_EQ(Catch([&] { s.Compute(); }).message, "Null pointer to input data.");
  // Has samples but no sample rate set, which must be refused just like a negative one.
  CQCArrayTD x(100);
  s.SetInputData(&x);
  EXPECT_EQ(Catch([&] { s.Compute(); }).message, "Invalid sample rate.");
  x.SetSampleRate(-1.0);
  EXPECT_EQ(Catch([&] { s.Compute(); }).message, "Invalid sample rate.");
  // None of the refused runs may leave a spectrum behind.
  EXPECT_EQ(s.GetSpectrum(), nullptr);
}

TEST(AvgSpectrum, AConstantOfAmplitudeOneReadsTenMilliwattsInTheCentreBinAndPlusTenDbmInAll) {
  CQCArrayTD x;
  MakeTone(x, 10000, 1e6, 0.0, 1.0);
  x.SetCenterFreq(2.4e9);
  CQAvgSpectrum s;
  s.SetInputData(&x);
  s.Compute();
  const CQFArrayFD* r = s.GetSpectrum();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->GetNumPoints(), 1601);
  // The input's centre frequency is already added into the start frequency, so the bins carry
  // absolute frequencies and the spectrum's own centre frequency is expected to be 0.
  EXPECT_DOUBLE_EQ(r->GetStartFreq(), 2.4e9 - 500000.0);
  EXPECT_DOUBLE_EQ(r->GetFreqStep(), 625.0);
  EXPECT_EQ(r->GetCenterFreq(), 0.0);
  EXPECT_EQ(r->GetRBW(), s.GetActualRBW());
  EXPECT_EQ(r->GetNBW(), s.GetNBW());
  EXPECT_GT(s.GetNBW(), 0.0);
  const float* v = r->GetDataPtr();
  // Power is the squared amplitude over 100, so amplitude 1 gives 0.01 W or +10 dBm. Bin 800 is
  // 800 * 625 Hz = 500 kHz above the start, exactly where the constant lies.
  EXPECT_NEAR(v[800], 0.01, 0.01 * 0.01);
  int peak = 0;
  for (int i = 1; i < 1601; ++i)
    if (v[i] > v[peak]) peak = i;
  EXPECT_EQ(peak, 800);
  EXPECT_LT(v[0], 1e-9);

  // The whole spectrum integrated with the noise bandwidth: +10 dBm.
  CQPiBMeasBandList list(1);
  list.SetSize(1);
  CQPiBMeasBand all;
  all.on = true;
  // Twice the 1 MHz span, so that no bin is cut off at the edges. The result is later read from
  // the list's item, not from this variable.
  all.bandwidth = 2e6;
  list.SetItem(0, &all);
  CQPiBMeasurement m;
  m.SetNoiseBW(s.GetNBW());
  m.SetSpectrum(r);
  m.SetBandList(&list);
  m.Compute();
  EXPECT_NEAR(list.GetItem(0)->powerdBm, 10.0, 0.1);
}

TEST(AvgSpectrum, AToneAtABinIsMeasuredAtItsPowerByBandAndChannel) {
  struct ToneCase {
    double freq, amplitude;
  } cases[] = {{100000.0, 0.5}, {-237500.0, 0.01}, {0.0, 3.0}};
  for (const ToneCase& c : cases) {
    // For amplitude 0.5 this is 0.25 / 100 = 0.0025 W, about +3.98 dBm. The tone frequencies are
    // multiples of the 625 Hz step, so they fall exactly on bins.
    const double expectedDbm = 10.0 * std::log10(c.amplitude * c.amplitude / 100.0) + 30.0;
    CQCArrayTD x;
    MakeTone(x, 10000, 1e6, c.freq, c.amplitude);
    CQAvgSpectrum s;
    s.SetInputData(&x);
    s.Compute();

    CQPiBMeasBandList list(1);
    list.SetSize(1);
    CQPiBMeasBand band;
    band.on = true;
    band.freq = c.freq;
    // Twenty times the 2.5 kHz resolution bandwidth, wide enough to collect practically all the
    // power that the window spreads around the tone.
    band.bandwidth = 50000.0;
    list.SetItem(0, &band);
    CQPiBMeasurement pib;
    pib.SetNoiseBW(s.GetNBW());
    pib.SetSpectrum(s.GetSpectrum());
    pib.SetBandList(&list);
    pib.Compute();
    EXPECT_NEAR(list.GetItem(0)->powerdBm, expectedDbm, 0.1) << c.freq;

    CQACPRMeasBands bands;
    // Centres the main channel on the tone. The adjacent channels are relative to it by default,
    // so their near edges stay 75 kHz away from the tone.
    bands.centerOffset = c.freq;
    bands.centerBW = 50000.0;
    bands.adjacentOffset = 100000.0;
    bands.adjacentBW = 50000.0;
    CQACPRMeasurement acpr;
    acpr.SetNoiseBW(s.GetNBW());
    acpr.SetSpectrum(s.GetSpectrum());
    acpr.SetBands(&bands);
    acpr.Compute();
    EXPECT_NEAR(10.0 * std::log10(bands.centerPowerAvg) + 30.0, expectedDbm, 0.1) << c.freq;
    // The Gaussian window leaves the neighbouring channels > 60 dB down.
    EXPECT_LT(bands.lowerRatioAvg, 1e-6) << c.freq;
    EXPECT_LT(bands.upperRatioAvg, 1e-6) << c.freq;
  }
}

// Welch's method written out: mean over the segments of |DFT of the windowed
// segment at each bin / L|^2, divided by 100; all in double.
std::vector<double> ReferenceWelch(const std::vector<CQComplex>& x, double fs, int length, int hop, int avgs,
                                   double start, double step, int bins) {
  // The window values are taken from CQDSPWindow rather than written out; shape and length must be
  // set before Make fills the table that GetValue reads.
  CQDSPWindow w;
  w.SetShape(8);
  w.SetNumPoints(length);
  w.Make();
  std::vector<double> out(bins, 0.0);
  std::vector<std::complex<double>> seg(length);
  // Segment k starts at sample k * hop, so x must hold at least (avgs - 1) * hop + length samples.
  for (int k = 0; k < avgs; ++k) {
    for (int i = 0; i < length; ++i)
      seg[i] = std::complex<double>(x[k * hop + i].re, x[k * hop + i].im) * static_cast<double>(w.GetValue(i));
    for (int b = 0; b < bins; ++b) {
      const double f = start + b * step;
      const std::complex<double> rot = std::polar(1.0, -2.0 * M_PI * f / fs);
      std::complex<double> ph = 1.0, sum = 0.0;
      for (int i = 0; i < length; ++i) {
        // Repeated multiplication by rot would let rounding errors build up, so the phase is
        // computed afresh every 64 samples.
        if (i % 64 == 0) ph = std::polar(1.0, -2.0 * M_PI * f * i / fs);
        sum += seg[i] * ph;
        ph *= rot;
      }
      // Phases are counted from the start of each segment, not of the record; that only turns the
      // sum by a constant angle, which the squared magnitude removes.
      out[b] += std::norm(sum / static_cast<double>(length));
    }
  }
  for (double& v : out) v /= avgs * 100.0;
  return out;
}

TEST(AvgSpectrum, EqualsAPlainWelchComputationOfARandomWaveform) {
  // A fixed seed makes a failure repeatable with the same standard library. Another library may
  // draw different normal values, which does no harm because the reference works on the same
  // vector v.
  const unsigned seed = 20261211;
  std::printf("random waveform seed %u\n", seed);
  std::mt19937 gen(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  const int n = 6000;
  std::vector<CQComplex> v(n);
  for (auto& c : v) c = CQComplex(normal(gen), normal(gen));
  CQCArrayTD x;
  x.Set(v.data(), n, 2e6, 0.0);

  struct WelchCase {
    const char* what;
    bool autoLimits;
    double start, stop, rbw;
    // Zero bins means the automatic count. The zoomed case has an off-centre span and a step of
    // 380000 / 256 = 1484.375 Hz.
    int bins, avgs;
  } cases[] = {
      {"whole band", true, 0, 0, 20000.0, 0, 37},
      {"zoomed, uneven step", false, -150000.0, 230000.0, 8000.0, 257, 11},
  };
  for (const WelchCase& c : cases) {
    CQAvgSpectrum s;
    s.SetInputData(&x);
    s.SetAutoFreqLimits(c.autoLimits);
    s.SetFreqLimits(c.start, c.stop);
    s.SetAutoRBW(false);
    s.SetRBW(c.rbw);
    s.SetAutoNumFreqs(c.bins == 0);
    s.SetNumFreqs(c.bins);
    s.SetAutoNumAvgs(false);
    s.SetNumAvgs(c.avgs);
    s.Compute();
    const CQFArrayFD* r = s.GetSpectrum();
    // The reference takes over the settings that Compute resolved, so this compares the
    // arithmetic, not the choice of segment length or hop.
    const std::vector<double> ref =
        ReferenceWelch(v, 2e6, s.GetWindowLength(), s.GetHop(), s.GetNumAvgs(), s.GetStartFreq(),
                       s.GetFreqStep(), s.GetNumFreqs());
    ASSERT_EQ(r->GetNumPoints(), static_cast<int>(ref.size())) << c.what;
    double worst = 0.0;
    for (size_t b = 0; b < ref.size(); ++b) {
      // The error is taken relative to each bin's own power, which works because noise puts power
      // into the whole band; a pure tone would leave bins close to zero.
      worst = std::max(worst, std::abs(r->GetDataPtr()[b] - ref[b]) / ref[b]);
    }
    std::printf("%s: largest relative difference %.3g\n", c.what, worst);
    EXPECT_LT(worst, 1e-4) << c.what << " (segment " << s.GetWindowLength() << ", hop " << s.GetHop() << ")";
  }
}

TEST(AvgSpectrum, ASecondComputeReusesTheResultAndFollowsNewSettings) {
  CQCArrayTD x;
  MakeTone(x, 4000, 1e6, 0.0, 1.0);
  CQAvgSpectrum s;
  s.SetInputData(&x);
  s.Compute();
  CQFArrayFD* first = s.GetSpectrum();
  EXPECT_EQ(first->GetNumPoints(), 1601);
  s.SetAutoNumFreqs(false);
  s.SetNumFreqs(101);
  s.SetAutoFreqLimits(false);
  s.SetFreqLimits(-50000.0, 50000.0);
  s.Compute();
  // Compute refills the same spectrum object, so a pointer fetched earlier stays usable but shows
  // the new grid and values.
  EXPECT_EQ(s.GetSpectrum(), first);
  EXPECT_EQ(first->GetNumPoints(), 101);
  // 101 bins from -50 to +50 kHz are 1 kHz apart, so bin 50 is 0 Hz and holds the constant's 0.01
  // W.
  EXPECT_NEAR(first->GetDataPtr()[50], 0.01, 1e-4);
  // A setting refused before the transform keeps the earlier result.
  s.SetNumFreqs(1);
  EXPECT_EQ(Catch([&] { s.Compute(); }).message, "Invalid number of frequencies.");
  EXPECT_EQ(first->GetNumPoints(), 101);
}

}  // namespace
