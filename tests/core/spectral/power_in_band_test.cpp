/*
 * Sums spectrum bins over frequency bands and checks the powers, the averaging and the list that
 * holds the bands. A test fills a band list, gives the measurement a noise bandwidth, a spectrum
 * and that list, and calls Compute, which writes power, validity and the spectrum's middle back
 * into the caller's list. Band frequencies are offsets from that middle. The averages live in the
 * list items, so they carry over from one Compute to the next until ResetAveraging clears them.
 */
#include "core/spectral/power_in_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/arrays/farray_fd.h"
#include "tests/core/spectral/measurement_test_util.h"
#include "tests/support/errors.h"

using lv_test::Catch;
using lv_test_spectral::MakeSpectrum;
using lv_test_spectral::Ramp;
using lv_test_spectral::SumBins;

namespace {

// Builds a band that is switched on; the other fields keep the constructor's defaults, with
// averaging off and a factor of 1.
CQPiBMeasBand Band(double freq, double bw) {
  CQPiBMeasBand b;
  b.on = true;
  b.freq = freq;
  b.bandwidth = bw;
  return b;
}

// The expected bins first and last are both included in the sum.
struct BandCase {
  const char* what;
  double freq;
  double bw;
  int first;
  int last;
};

// -500 kHz .. +500 kHz with a step of 625 Hz (1601 bins), NBW 10 kHz.
TEST(PowerInBand, BandEdgesRoundToBinsAndClipToTheSpectrum) {
  // An edge f maps to bin round((f + 500000) / 625), so edges at -50 and 50 kHz give 720 and 880.
  // The half-bin case gives 10.5 and 31.5, hence 11 and 32, where rounding to even would give 10.
  // If the last bin falls below the clipped first one, it becomes first + 1: the band entirely
  // below gives 0 and 1, the negative width 808 and 809.
  const BandCase cases[] = {
      {"centred 100 kHz", 0.0, 100000.0, 720, 880},
      {"entirely below", -2000000.0, 100000.0, 0, 1},
      {"entirely above", 2000000.0, 100000.0, 1600, 1600},
      {"overlapping the low edge", -480000.0, 100000.0, 0, 112},
      {"edges at half bins round away from zero", -486875.0, 13125.0, 11, 32},
      {"narrower than a bin", 625.0 * 3.2, 1.0, 803, 803},
      {"negative width: last bin follows the first", 0.0, -10000.0, 808, 809},
  };
  const std::vector<float> v = Ramp(1601);
  CQFArrayFD spectrum;
  MakeSpectrum(spectrum, v, -500000.0, 625.0);
  for (const BandCase& c : cases) {
    CQPiBMeasBandList list(1);
    // The constructor argument is only a capacity, so the size must be set before an item can be
    // stored.
    list.SetSize(1);
    const CQPiBMeasBand b = Band(c.freq, c.bw);
    list.SetItem(0, &b);
    CQPiBMeasurement m;
    m.SetNoiseBW(10000.0);
    m.SetSpectrum(&spectrum);
    m.SetBandList(&list);
    m.Compute();
    const CQPiBMeasBand* r = list.GetItem(0);
    // The sum of the bins is scaled by step / noise bandwidth, here 625 / 10000 = 0.0625.
    const double expected = SumBins(v, c.first, c.last) * 0.0625;
    EXPECT_TRUE(r->valid) << c.what;
    EXPECT_FLOAT_EQ(r->power, static_cast<float>(expected)) << c.what;
    EXPECT_EQ(r->spectrumMiddle, 0.0) << c.what;
  }
}

TEST(PowerInBand, BandsSitAroundTheMiddleOfTheSpectrumAndEachIsMeasured) {
  // 0 .. 1 MHz: the middle is 500 kHz; a band at offset -250 kHz covers bins
  // around 250 kHz, a second one that is off keeps valid false.
  const std::vector<float> v = Ramp(1601);
  CQFArrayFD spectrum;
  MakeSpectrum(spectrum, v, 0.0, 625.0);
  CQPiBMeasBandList list(2);
  list.SetSize(2);
  const CQPiBMeasBand a = Band(-250000.0, 50000.0);
  CQPiBMeasBand b = Band(0.0, 1000.0);
  b.on = false;
  // Set beforehand to show that Compute clears it for a band that is off.
  b.valid = true;
  list.SetItem(0, &a);
  list.SetItem(1, &b);
  CQPiBMeasurement m;
  // A noise bandwidth equal to the bin step makes the scale 1, so the power is the plain sum.
  m.SetNoiseBW(625.0);
  m.SetSpectrum(&spectrum);
  m.SetBandList(&list);
  m.Compute();
  // 225 kHz .. 275 kHz: bins 360 .. 440.
  EXPECT_FLOAT_EQ(list.GetItem(0)->power, static_cast<float>(SumBins(v, 360, 440)));
  EXPECT_EQ(list.GetItem(0)->spectrumMiddle, 500000.0);
  EXPECT_FALSE(list.GetItem(1)->valid);
  EXPECT_EQ(list.GetItem(1)->spectrumMiddle, 500000.0);
}

// A flat spectrum of level p, 11 bins of 1 Hz, and a 3-bin band with NBW 3:
// the band power equals p exactly.
float MeasureFlat(CQPiBMeasurement& m, CQPiBMeasBandList& list, float p) {
  CQFArrayFD spectrum;
  MakeSpectrum(spectrum, std::vector<float>(11, p), -5.0, 1.0);
  // The local spectrum ends with this function while m lives on, so each measurement has to set a
  // new one first.
  m.SetSpectrum(&spectrum);
  m.Compute();
  return list.GetItem(0)->power;
}

// One band, measured with a noise bandwidth of 3 Hz on flat spectra.
struct FlatBand {
  explicit FlatBand(const CQPiBMeasBand& b) {
    list.SetSize(1);
    list.SetItem(0, &b);
    m.SetNoiseBW(3.0);
    m.SetBandList(&list);
  }
  // The band's power on a flat spectrum of p per bin.
  float Measure(float p) { return MeasureFlat(m, list, p); }
  const CQPiBMeasBand& Result() { return *list.GetItem(0); }

  // Declared before m and so destroyed after it, which matters because m works on this list. A
  // copied FlatBand would measure into the original's list.
  CQPiBMeasBandList list{1};
  CQPiBMeasurement m;
};

TEST(PowerInBand, AveragingIsAMeanUpToTheFactorThenExponential) {
  CQPiBMeasBand b = Band(0.0, 2.0);
  b.avgOn = true;
  b.avgFactor = 4;
  FlatBand f(b);
  // The fifth input exceeds the factor of 4, so it moves the average by a quarter of the
  // difference: 2.5 + (5 - 2.5) / 4 = 3.125, where a plain mean would give 3. The count stays at
  // 4.
  const float expected[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.125f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(f.Measure(static_cast<float>(i + 1)), expected[i]) << "input " << i + 1;
  }
  EXPECT_EQ(f.Result().numAvgs, 4);
  // A reset starts a new mean.
  f.list.ResetAveraging();
  EXPECT_FALSE(f.Result().valid);
  EXPECT_EQ(f.Result().power, 0.0f);
  EXPECT_FLOAT_EQ(f.Measure(8.0f), 8.0f);
  EXPECT_FLOAT_EQ(f.Measure(4.0f), 6.0f);
}

TEST(PowerInBand, WithoutAveragingEachMeasurementStandsAloneAndAFactorBelowOneBecomesOne) {
  CQPiBMeasBand b = Band(0.0, 2.0);
  FlatBand f(b);
  EXPECT_FLOAT_EQ(f.Measure(2.0f), 2.0f);
  EXPECT_FLOAT_EQ(f.Measure(7.0f), 7.0f);
  // Power is in watts: 10 * log10(7) is 8.45 dBW, and adding 30 makes it 38.45 dBm.
  EXPECT_NEAR(f.Result().powerdBm, 10.0f * std::log10(7.0f) + 30.0f, 1e-4);

  b.avgOn = true;
  b.avgFactor = 0;
  f.list.SetItem(0, &b);
  EXPECT_FLOAT_EQ(f.Measure(3.0f), 3.0f);
  EXPECT_FLOAT_EQ(f.Measure(5.0f), 5.0f);
  // The corrected factor is written back to the list. With 1, each input replaces the average
  // entirely.
  EXPECT_EQ(f.Result().avgFactor, 1);
}

TEST(PowerInBand, ZeroPowerReadsMinus200dBm) {
  FlatBand f(Band(0.0, 2.0));
  EXPECT_EQ(f.Measure(0.0f), 0.0f);
  // A fixed floor stands in for the logarithm of zero, and the result still counts as valid.
  EXPECT_EQ(f.Result().powerdBm, -200.0f);
  EXPECT_TRUE(f.Result().valid);
}

TEST(PowerInBand, MisuseFailsWithItsMessageAndAnEmptyListIsLeftAlone) {
  // No list, and a list of size 0: nothing happens even without a spectrum.
  {
    CQPiBMeasurement m;
    // A missing or empty list ends Compute before the spectrum and the noise bandwidth are
    // checked.
    EXPECT_FALSE(Catch([&] { m.Compute(); }).thrown);
    CQPiBMeasBandList empty(2);
    m.SetBandList(&empty);
    EXPECT_FALSE(Catch([&] { m.Compute(); }).thrown);
  }
  CQPiBMeasBandList list(1);
  list.SetSize(1);
  CQPiBMeasBand b = Band(0.0, 2.0);
  list.SetItem(0, &b);
  {
    CQPiBMeasurement m;
    m.SetNoiseBW(1.0);
    m.SetBandList(&list);
    const auto t = Catch([&] { m.Compute(); });
    EXPECT_EQ(t.message, "Null pointer to input data.");
    EXPECT_NE(t.callStack.find("CQPiBMeasurement::Compute"), std::string::npos);
    m.SetSpectrum(nullptr);  // creates an empty copy
    EXPECT_EQ(Catch([&] { m.Compute(); }).message, "Null pointer to input data.");
  }
  {
    CQPiBMeasurement m;
    CQFArrayFD spectrum;
    MakeSpectrum(spectrum, std::vector<float>(11, 1.0f), -5.0, 1.0);
    m.SetSpectrum(&spectrum);
    m.SetBandList(&list);
    EXPECT_EQ(Catch([&] { m.Compute(); }).message,
              "Programming error: SetNoiseBW() must be called before Compute().");
    EXPECT_FALSE(list.GetItem(0)->valid);
  }
}

TEST(PowerInBandList, NewAndResizedListsHoldZeroBandsAndIndexesAreChecked) {
  CQPiBMeasBandList list(2);
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_EQ(list.GetCapacity(), 2);
  EXPECT_EQ(Catch([&] { list.GetItem(0); }).message, "Empty list.");

  list.SetSize(2);
  EXPECT_EQ(list.GetSize(), 2);
  // SetSize yields zeroed bands, not default-constructed ones, whose bandwidth would be 1 MHz and
  // factor 1.
  for (int i = 0; i < 2; ++i) {
    const CQPiBMeasBand* b = list.GetItem(i);
    EXPECT_FALSE(b->on);
    EXPECT_EQ(b->bandwidth, 0.0);
    EXPECT_EQ(b->avgFactor, 0);
    EXPECT_EQ(b->freq, 0.0);
  }
  const CQPiBMeasBand band = Band(5.0, 7.0);
  const auto bad = Catch([&] { list.SetItem(2, &band); });
  EXPECT_EQ(bad.message, "Invalid item index.");
  // SetItem reaches its slot through GetItem, so both names are in the call stack.
  EXPECT_NE(bad.callStack.find("CQPiBMeasBandList::GetItem"), std::string::npos);
  EXPECT_NE(bad.callStack.find("CQPiBMeasBandList::SetItem"), std::string::npos);
  EXPECT_EQ(Catch([&] { list.GetItem(-1); }).message, "Invalid item index.");
  EXPECT_EQ(Catch([&] { list.SetItem(0, nullptr); }).message, "NULL pointer to item to set in list.");
  // Index 7 is out of range too, so the null check has to come before the index check.
  EXPECT_EQ(Catch([&] { list.SetItem(7, nullptr); }).message, "NULL pointer to item to set in list.");
}

TEST(PowerInBandList, SetCopiesBandsAndSizeGrowingWhenNeeded) {
  CQPiBMeasBandList source(3);
  source.SetSize(3);
  for (int i = 0; i < 3; ++i) {
    CQPiBMeasBand b = Band(i * 10.0, i + 1.0);
    b.avgOn = i == 1;
    b.avgFactor = i + 2;
    // Non-zero results give ResetAveraging below something to clear.
    b.numAvgs = 1;
    b.power = 2.0f;
    b.valid = true;
    source.SetItem(i, &b);
  }
  CQPiBMeasBandList target(1);
  target.Set(&source);
  EXPECT_EQ(target.GetSize(), 3);
  EXPECT_GE(target.GetCapacity(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(target.GetItem(i)->freq, i * 10.0);
    EXPECT_EQ(target.GetItem(i)->bandwidth, i + 1.0);
    EXPECT_EQ(target.GetItem(i)->avgOn, i == 1);
    EXPECT_EQ(target.GetItem(i)->avgFactor, i + 2);
  }
  // A smaller list keeps the capacity and takes the smaller size.
  CQPiBMeasBandList one(1);
  one.SetSize(1);
  target.Set(&one);
  EXPECT_EQ(target.GetSize(), 1);
  EXPECT_EQ(target.GetCapacity(), 3);
  target.Set(nullptr);
  EXPECT_EQ(target.GetSize(), 1);

  // Resetting keeps the definitions.
  source.ResetAveraging();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(source.GetItem(i)->numAvgs, 0);
    EXPECT_FALSE(source.GetItem(i)->valid);
    EXPECT_EQ(source.GetItem(i)->power, 0.0f);
    EXPECT_EQ(source.GetItem(i)->freq, i * 10.0);
  }
}

TEST(PowerInBandBand, DefaultsAndCopy) {
  CQPiBMeasBand b;
  EXPECT_FALSE(b.on);
  EXPECT_EQ(b.bandwidth, 1000000.0);
  EXPECT_EQ(b.avgFactor, 1);
  EXPECT_FALSE(b.avgOn);
  CQPiBMeasBand c = Band(3.0, 4.0);
  // A null source is ignored and the band keeps its values.
  c.Set(nullptr);
  EXPECT_EQ(c.freq, 3.0);
  c.Set(&b);
  EXPECT_FALSE(c.on);
  EXPECT_EQ(c.bandwidth, 1000000.0);
}

}  // namespace
