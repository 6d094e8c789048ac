/*
 * Checks the adjacent channel power measurement on synthetic spectra whose channel sums can be
 * worked out by hand. A test gives the measurement a noise bandwidth, a spectrum and a band
 * record, runs Compute, and reads powers, averaged ratios and the valid flag back from that same
 * record. Because the record also carries the running averages, repeated measurements into it
 * build on each other until ResetResults. The last test covers the record alone: its defaults,
 * name handling and copying.
 */
#include "core/spectral/acpr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arrays/farray_fd.h"
#include "tests/core/spectral/measurement_test_util.h"
#include "tests/support/errors.h"

using lv_test::Catch;
using lv_test_spectral::MakeSpectrum;
using lv_test_spectral::Ramp;
using lv_test_spectral::SumBins;

namespace {

// -5 MHz .. +5 MHz with a step of 5 kHz (2001 bins); NBW = step, so every
// channel power is the plain sum of its bins.
struct Layout {
  // Declared first so that the values exist when the constructor body builds the spectrum from
  // them; Bins later sums the same values.
  std::vector<float> v = Ramp(2001);
  CQFArrayFD spectrum;
  CQACPRMeasurement m;
  Layout() {
    MakeSpectrum(spectrum, v, -5000000.0, 5000.0);
    m.SetNoiseBW(5000.0);
    // The measurement is pointed at this object's own spectrum member, so a Layout should be used
    // where it was constructed and not copied.
    m.SetSpectrum(&spectrum);
  }
  // Both ends are included. Bin i lies at -5 MHz + i * 5 kHz, which puts 0 Hz at bin 1000.
  float Bins(int first, int last) const { return static_cast<float>(SumBins(v, first, last)); }
};

TEST(Acpr, DefaultChannelsLandOnTheirBins) {
  Layout t;
  CQACPRMeasBands bands;
  bands.adjacent2On = true;
  bands.extraOn = true;
  t.m.SetBands(&bands);
  t.m.Compute();
  EXPECT_TRUE(bands.resultsValid);
  // The default 1 MHz width is 200 steps, and bins on both edges count, so a channel has 201 bins.
  // The lower channel at -1.2 MHz is centred on bin 760 and runs from 660 to 860.
  EXPECT_FLOAT_EQ(bands.centerPower, t.Bins(900, 1100));
  EXPECT_FLOAT_EQ(bands.lowerPower, t.Bins(660, 860));
  EXPECT_FLOAT_EQ(bands.upperPower, t.Bins(1140, 1340));
  EXPECT_FLOAT_EQ(bands.lower2Power, t.Bins(420, 620));    // -2.4 MHz
  EXPECT_FLOAT_EQ(bands.upper2Power, t.Bins(1380, 1580));  // +2.4 MHz
  EXPECT_FLOAT_EQ(bands.extraPower, t.Bins(1390, 1410));   // +2 MHz, 100 kHz wide
  // First measurement: the averages are the values; ratios against the centre.
  EXPECT_FLOAT_EQ(bands.centerPowerAvg, bands.centerPower);
  EXPECT_FLOAT_EQ(bands.lowerRatioAvg, bands.lowerPower / bands.centerPower);
  EXPECT_FLOAT_EQ(bands.upperRatioAvg, bands.upperPower / bands.centerPower);
  EXPECT_FLOAT_EQ(bands.lower2RatioAvg, bands.lower2Power / bands.centerPower);
  EXPECT_FLOAT_EQ(bands.extraRatioAvg, bands.extraPower / bands.centerPower);
}

struct OffsetCase {
  const char* what;
  bool relative;
  double extraOffset;
  // First bin expected in each channel; the adjacent channels extend 200 bins further and the
  // extra channel 20.
  int lowerFirst, upperFirst, extraFirst;
};

// The 100 kHz centre offset equals 20 bins. A relative lower channel therefore starts at 660 + 20
// = 680, and a relative extra channel at -2 MHz is centred on bin 620 and starts at 610.
TEST(Acpr, ACentreOffsetMovesTheOtherChannelsOnlyWhenTheyAreRelative) {
  const OffsetCase cases[] = {
      {"relative", true, 2000000.0, 680, 1160, 1410},
      {"from the middle", false, 2000000.0, 660, 1140, 1390},
      {"negative extra offset, relative", true, -2000000.0, 680, 1160, 610},
  };
  for (const OffsetCase& c : cases) {
    Layout t;
    CQACPRMeasBands bands;
    bands.centerOffset = 100000.0;
    bands.adjRelToCenter = c.relative;
    bands.extraOn = true;
    bands.extraOffset = c.extraOffset;
    t.m.SetBands(&bands);
    t.m.Compute();
    EXPECT_FLOAT_EQ(bands.centerPower, t.Bins(920, 1120)) << c.what;
    EXPECT_FLOAT_EQ(bands.lowerPower, t.Bins(c.lowerFirst, c.lowerFirst + 200)) << c.what;
    EXPECT_FLOAT_EQ(bands.upperPower, t.Bins(c.upperFirst, c.upperFirst + 200)) << c.what;
    EXPECT_FLOAT_EQ(bands.extraPower, t.Bins(c.extraFirst, c.extraFirst + 20)) << c.what;
  }
}

// A flat spectrum of level p with NBW = step x bins of the default centre
// channel: the centre power is p.
void MeasureFlat(CQACPRMeasurement& m, float p) {
  CQFArrayFD spectrum;
  MakeSpectrum(spectrum, std::vector<float>(2001, p), -5000000.0, 5000.0);
  // The spectrum is local to this call, so another Compute on m needs a new SetSpectrum first.
  m.SetSpectrum(&spectrum);
  m.Compute();
}

TEST(Acpr, AllResultsAverageWithTheSameCountAndRatiosAverageAsRatios) {
  CQACPRMeasBands bands;
  bands.avgFactor = 3;
  bands.adjacent2On = true;
  CQACPRMeasurement m;
  // The main and adjacent channels all hold 201 bins, so each sum of 201 * p is scaled by 5000 /
  // (5000 * 201) and comes out as p. Equal powers also make the ratios 1.
  m.SetNoiseBW(5000.0 * 201);
  m.SetBands(&bands);
  // The inputs are 3, 6, 9 and 12. The first three results are plain means; from then on the count
  // stays at 3 and a new value enters with weight 1/3: 6 + (12 - 6) / 3 = 8, not the 9 that a
  // sliding mean of the last three would give.
  const float expected[] = {3.0f, 4.5f, 6.0f, 8.0f};
  for (int i = 0; i < 4; ++i) {
    MeasureFlat(m, 3.0f * (i + 1));
    EXPECT_FLOAT_EQ(bands.centerPowerAvg, expected[i]) << i;
    EXPECT_FLOAT_EQ(bands.lowerPowerAvg, expected[i]) << i;
    EXPECT_FLOAT_EQ(bands.upper2PowerAvg, expected[i]) << i;
    EXPECT_FLOAT_EQ(bands.centerPower, 3.0f * (i + 1)) << i;
    EXPECT_FLOAT_EQ(bands.lowerRatioAvg, 1.0f) << i;
  }
  EXPECT_EQ(bands.numAvgs, 3);
  // Averaging runs whatever the flag says; a reset starts again.
  EXPECT_FALSE(bands.avgOn);
  // Clears results and the count but keeps settings such as avgFactor. The next measurement
  // therefore reads 1 exactly instead of being blended with the old average of 8.
  bands.ResetResults();
  EXPECT_FALSE(bands.resultsValid);
  EXPECT_EQ(bands.centerPowerAvg, 0.0f);
  EXPECT_EQ(bands.numAvgs, 0);
  EXPECT_EQ(bands.avgFactor, 3);
  MeasureFlat(m, 1.0f);
  EXPECT_FLOAT_EQ(bands.centerPowerAvg, 1.0f);
}

TEST(Acpr, ZeroCentrePowerGivesZeroRatiosAndChannelsThatAreOffKeepTheirValues) {
  // Power only in the upper adjacent channel.
  std::vector<float> v(2001, 0.0f);
  for (int i = 1140; i <= 1340; ++i) v[i] = 1.0f;
  CQFArrayFD spectrum;
  MakeSpectrum(spectrum, v, -5000000.0, 5000.0);
  CQACPRMeasBands bands;
  // Marker values in channels that are off by default; Compute must leave them untouched.
  bands.extraPower = 42.0f;
  bands.lower2RatioAvg = 7.0f;
  CQACPRMeasurement m;
  m.SetNoiseBW(5000.0);
  m.SetSpectrum(&spectrum);
  m.SetBands(&bands);
  m.Compute();
  EXPECT_EQ(bands.centerPower, 0.0f);
  EXPECT_FLOAT_EQ(bands.upperPower, 201.0f);
  // The upper channel holds 201 against a centre of 0, and the lower one would be 0 / 0; both
  // ratios must be 0 rather than infinity or NaN.
  EXPECT_EQ(bands.upperRatioAvg, 0.0f);
  EXPECT_EQ(bands.lowerRatioAvg, 0.0f);
  EXPECT_EQ(bands.extraPower, 42.0f);
  EXPECT_EQ(bands.lower2RatioAvg, 7.0f);
  EXPECT_TRUE(bands.resultsValid);
}

TEST(Acpr, FailuresCarryTheirMessageAndLeaveResultsInvalid) {
  CQACPRMeasBands bands;
  EXPECT_FALSE(bands.resultsValid);
  {
    CQACPRMeasurement m;
    EXPECT_FALSE(Catch([&] { m.Compute(); }).thrown);  // no record: nothing to do
    m.SetBands(&bands);
    // With the noise bandwidth set, the absent spectrum is the only thing left to complain about.
    m.SetNoiseBW(1.0);
    const auto t = Catch([&] { m.Compute(); });
    EXPECT_EQ(t.message, "Null pointer to input data.");
    EXPECT_NE(t.callStack.find("CQACPRMeasurement::Compute"), std::string::npos);
  }
  {
    Layout t;
    t.m.SetBands(&bands);
    t.m.Compute();
    EXPECT_TRUE(bands.resultsValid);
    // A refused Compute must also withdraw the valid flag left by the successful run before it, so
    // old results are not taken for new ones.
    t.m.SetNoiseBW(0.0);
    EXPECT_EQ(Catch([&] { t.m.Compute(); }).message,
              "Programming error: SetNoiseBW() must be called before Compute().");
    EXPECT_FALSE(bands.resultsValid);
  }
}

TEST(AcprBands, DefaultsCopyAndName) {
  CQACPRMeasBands a;
  EXPECT_EQ(a.centerBW, 1000000.0);
  EXPECT_TRUE(a.adjRelToCenter);
  EXPECT_EQ(a.adjacentOffset, 1200000.0);
  EXPECT_EQ(a.adjacent2Offset, 2400000.0);
  EXPECT_EQ(a.extraOffset, 2000000.0);
  EXPECT_EQ(a.extraBW, 100000.0);
  EXPECT_EQ(a.avgFactor, 1);
  EXPECT_EQ(std::wstring(a.GetName()), L"");

  // Names are cut to 63 characters, and a null name empties the field.
  const std::wstring longName(80, L'x');
  a.SetName(longName.c_str());
  EXPECT_EQ(std::wstring(a.GetName()), std::wstring(63, L'x'));
  a.SetName(L"Spectrum 2");
  EXPECT_EQ(std::wstring(a.GetName()), L"Spectrum 2");
  a.SetName(nullptr);
  EXPECT_EQ(std::wstring(a.GetName()), L"");

  CQACPRMeasBands b;
  b.SetName(L"Spectrum 3");
  b.centerOffset = 5.0;
  b.numAvgs = 2;
  b.centerPowerAvg = 1.5f;
  b.resultsValid = true;
  // Set takes over the name, settings, running averages and valid flag together, while a null
  // source changes nothing.
  a.Set(&b);
  EXPECT_EQ(std::wstring(a.GetName()), L"Spectrum 3");
  EXPECT_EQ(a.centerOffset, 5.0);
  EXPECT_EQ(a.numAvgs, 2);
  EXPECT_EQ(a.centerPowerAvg, 1.5f);
  EXPECT_TRUE(a.resultsValid);
  a.Set(nullptr);
  EXPECT_EQ(a.centerOffset, 5.0);
}

}  // namespace
