// The recall rules on hand-written settings files: missing keys, lone halves
// of pairs, the two measurements, the power-in-band count, visibility and
// position, no drawing, and the failures (no prefix, no file).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/spectral/acpr.h"
#include "core/spectral/power_in_band.h"
#include "tests/plots/threads/plot_settings_keys/keys_fixture.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "plots/background_blocks.h"
#include "plots/threads/plot_settings_keys.h"
#include "plots/windows/spectrum_model.h"
#include "tests/support/errors.h"

namespace lv_keys_test {
namespace {

namespace hooks = lv::test_hooks;

// Builds n samples of a complex exponential with amplitude 0.5 at f, taking 10e6 samples per
// second. At f = 1e6 the phase grows by a tenth of a turn per sample, so one cycle takes 10
// samples and 4096 samples hold about 410 cycles.
std::unique_ptr<CQCArrayTD> Tone(int n, double f) {
  std::vector<CQComplex> v(n);
  for (int k = 0; k < n; ++k) {
    const double ph = 2.0 * M_PI * f * k / 10e6;
    v[k] = CQComplex(static_cast<float>(0.5 * std::cos(ph)), static_cast<float>(0.5 * std::sin(ph)));
  }
  auto a = std::make_unique<CQCArrayTD>();
  // The rate given here has to match the divisor in the phase above, or the tone would no longer
  // lie at f.
  a->Set(v.data(), n, 10e6, 0.0);
  return a;
}

// Exact comparison with no tolerance. The sizes are compared first, so the loops, which run over
// a's size, stay inside b as well. Two bitmaps without pixels count as the same.
bool SamePixels(const lv::Bitmap& a, const lv::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y) {
    for (int32_t x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

// A block the measurement would have drawn.
void AddBlock(CWPlot2D& plot) {
  // Gives the list a block before a recall, so that a count of 0 afterwards shows that the recall
  // cleared it and not that it was empty from the start.
  CWBackgroundBlock block;
  plot.BackgroundBlocks().AddItem(&block);
}

TEST_F(PlotKeys, AFileWithoutTheWindowsKeysChangesNothing) {
  // Only another transmitter's keys (and a longer prefix that contains
  // neither "PlotTD1:" nor the others as a part).
  {
    // The writer lives in a block of its own because its save is committed when it goes out of
    // scope. The recalls below need the finished file.
    lv_test::SettingsWriter s = Fresh("other.txt");
    s.SetValue(L"PlotTD2:Visible", false);
    s.SetValue(L"PlotTD2:Plot type", 4);
    s.SetValue(L"PlotTD12:Visible", true);
    s.SetValue(L"PlotSpectrum3:Visible", false);
    s.SetValue(L"PlotSpectrum3:ACPR on", true);
    s.SetValue(L"PlotPersSpec2:Visible", true);
    s.SetValue(L"PlotSpgm2:Visible", true);
    s.SetValue(L"PlotSpgm2:Window rect", CWRect{1, 2, 300, 400});
  }
  auto td = MakeTD();
  auto sa = MakeSA();
  auto pers = MakePers();
  auto spgm = MakeSpgm();
  // State is set by hand before the baselines are saved, so a recall that reset a window to its
  // starting state would show up as a difference.
  td->SetPlotType(2);
  sa->Model().pibOn = true;
  SetShown(*td->Window(), true);
  SetShown(*pers->Window(), true);

  // The baseline is the complete saved text of each window, which covers every setting a save
  // writes without naming them one by one. The prefix must be the same in the second save, as it
  // is part of each key. The td0.txt made here also serves as the second input of the loop below.
  const std::string tdBefore = SaveBytes<CWPlotCTDWndw>(SavePlotSettings, *td, L"PlotTD1:", "td0.txt");
  const std::string saBefore = SaveBytes<CWPlotSAWndw>(SavePlotSettings, *sa, L"PlotSpectrum1:", "sa0.txt");
  const std::string persBefore =
      SaveBytes<CWPlotPersSpecWndw>(SavePlotSettings, *pers, L"PlotPersSpec1:", "p0.txt");
  const std::string spgmBefore = SaveBytes<CWPlotSpgmWndw>(SavePlotSettings, *spgm, L"PlotSpgm1:", "g0.txt");
  // Creating and showing the windows may already have queued messages, so the later check compares
  // with this count instead of expecting an empty queue.
  const size_t pending = lv::ThisThreadWindowQueue()->Size();

  for (const char* file : {"other.txt", "td0.txt"}) {
    SCOPED_TRACE(file);
    // td0.txt holds the time-domain window's own keys only: the others find
    // none of theirs there.
    if (std::string(file) == "other.txt") {
      RecallFrom<CWPlotCTDWndw>(RecallPlotSettings, *td, L"PlotTD1:", file);
    }
    RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", file);
    RecallFrom<CWPlotPersSpecWndw>(RecallPlotSettings, *pers, L"PlotPersSpec1:", file);
    RecallFrom<CWPlotSpgmWndw>(RecallPlotSettings, *spgm, L"PlotSpgm1:", file);
  }
  // This has to come before Pump, which processes the queue and would make the count meaningless.
  EXPECT_EQ(lv::ThisThreadWindowQueue()->Size(), pending) << "nothing posted";
  EXPECT_TRUE(td->Window()->IsVisible());
  EXPECT_FALSE(sa->Window()->IsVisible());
  EXPECT_TRUE(pers->Window()->IsVisible());
  EXPECT_FALSE(spgm->Window()->IsVisible());
  // other.txt holds a rectangle of 1, 2, 300, 400 for PlotSpgm2, so the starting geometry
  // surviving here shows that the key of the other transmitter was not taken.
  EXPECT_EQ(spgm->Window()->Geometry(), lv::Rect({40, 40, 640, 440}));
  EXPECT_EQ(SaveBytes<CWPlotCTDWndw>(SavePlotSettings, *td, L"PlotTD1:", "td1.txt"), tdBefore);
  EXPECT_EQ(SaveBytes<CWPlotSAWndw>(SavePlotSettings, *sa, L"PlotSpectrum1:", "sa1.txt"), saBefore);
  EXPECT_EQ(SaveBytes<CWPlotPersSpecWndw>(SavePlotSettings, *pers, L"PlotPersSpec1:", "p1.txt"), persBefore);
  EXPECT_EQ(SaveBytes<CWPlotSpgmWndw>(SavePlotSettings, *spgm, L"PlotSpgm1:", "g1.txt"), spgmBefore);
  EXPECT_TRUE(sa->Model().pibOn);
  // The window's own visible flag was checked straight after the recalls. What the platform shows
  // is checked once the messages have been processed.
  Pump(20);
  EXPECT_TRUE(hooks::IsShown(td->Window()->Id()));
  EXPECT_FALSE(hooks::IsShown(sa->Window()->Id()));
  EXPECT_FALSE(hooks::IsShown(spgm->Window()->Id()));
}

TEST_F(PlotKeys, AHalfOfALimitPairChangesNeitherLimit) {
  struct Case {
    const wchar_t* key;
    double value;
  };
  // Each case writes a single key, so its partner is missing from the file.
  const Case cases[] = {{L"PlotTD1:Xscale min value", -5.0}, {L"PlotTD1:Xscale max value", 5.0},
                        {L"PlotTD1:Yscale min value", -5.0}, {L"PlotTD1:Yscale max value", 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.key));
    {
      lv_test::SettingsWriter s = Fresh("half.txt");
      s.SetValue(c.key, c.value);
    }
    auto td = MakeTD();
    // Each half in the file would form a valid range with the limit already set: -5 with 2 or 5
    // with 1 for x, -5 with 4 or 5 with 3 for y. The half is therefore ignored because it is
    // alone, not because the range would be reversed. Four different values also reveal limits
    // that were mixed up.
    td->xMin = 1.0;
    td->xMax = 2.0;
    td->yMin = 3.0;
    td->yMax = 4.0;
    RecallFrom<CWPlotCTDWndw>(RecallPlotSettings, *td, L"PlotTD1:", "half.txt");
    EXPECT_EQ(td->xMin, 1.0);
    EXPECT_EQ(td->xMax, 2.0);
    EXPECT_EQ(td->yMin, 3.0);
    EXPECT_EQ(td->yMax, 4.0);
  }
  // The spectrum's y pair and its frequency pair likewise.
  {
    lv_test::SettingsWriter s = Fresh("half.txt");
    // Start -4e6 would fit the stop of 1e6 set below, so again only the missing partner keeps it
    // out. One file tests both pairs, each with a different half present.
    s.SetValue(L"PlotSpectrum1:Start freq", -4e6);
    s.SetValue(L"PlotSpectrum1:Yscale max value", 30.0);
  }
  auto sa = MakeSA();
  sa->Model().AvgSpectrum().SetFreqLimits(-1e6, 1e6);
  // Read from the window after it is built, so the test does not depend on which y limits it
  // starts with.
  const double yMin = sa->yMin;
  const double yMax = sa->yMax;
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "half.txt");
  EXPECT_EQ(sa->Model().AvgSpectrum().GetStartFreq(), -1e6);
  EXPECT_EQ(sa->Model().AvgSpectrum().GetStopFreq(), 1e6);
  EXPECT_EQ(sa->yMin, yMin);
  EXPECT_EQ(sa->yMax, yMax);
}

TEST_F(PlotKeys, PersistenceAndSpectrogramApplyEachLimitWhenPresent) {
  {
    // Each window gets one half of its power pair and one half of its frequency pair, the opposite
    // halves for the two windows. Unlike the time-domain and spectrum windows, these two take a
    // half by itself.
    lv_test::SettingsWriter s = Fresh("one.txt");
    s.SetValue(L"PlotPersSpec1:Power scale max", 5.5f);
    s.SetValue(L"PlotPersSpec1:Freq min", -3e6);
    s.SetValue(L"PlotSpgm1:Power scale min", -120.0f);
    s.SetValue(L"PlotSpgm1:Stop freq", 4e6);
  }
  auto pers = MakePers();
  auto spgm = MakeSpgm();
  RecallFrom<CWPlotPersSpecWndw>(RecallPlotSettings, *pers, L"PlotPersSpec1:", "one.txt");
  RecallFrom<CWPlotSpgmWndw>(RecallPlotSettings, *spgm, L"PlotSpgm1:", "one.txt");
  // The limit without a key keeps its earlier value while its partner changes: power becomes -100
  // to 5.5 and frequency -3e6 to 1e6.
  EXPECT_EQ(pers->MinPower(), -100.0f);
  EXPECT_EQ(pers->MaxPower(), 5.5f);
  EXPECT_EQ(pers->StartFreq(), -3e6);
  EXPECT_EQ(pers->StopFreq(), 1e6);
  EXPECT_EQ(spgm->GetSettings().minPower, -120.0f);
  EXPECT_EQ(spgm->GetSettings().maxPower, 0.0f);
  EXPECT_EQ(spgm->GetSettings().startFreq, -1e6);
  EXPECT_EQ(spgm->GetSettings().stopFreq, 4e6);
}

TEST_F(PlotKeys, BothMeasurementsOnInAFileRecallsACPROnly) {
  {
    lv_test::SettingsWriter s = Fresh("both.txt");
    s.SetValue(L"PlotSpectrum1:ACPR on", true);
    s.SetValue(L"PlotSpectrum1:ACPR center BW", 3e6);
    s.SetValue(L"PlotSpectrum1:PiB on", true);
    // The count is 2 but keys follow for band 0 alone. The list still gets two entries, so its
    // size comes from the count and not from the keys found.
    s.SetValue(L"PlotSpectrum1:PiB num bands", 2);
    s.SetValue(L"PlotSpectrum1:PiB band0 on", true);
    s.SetValue(L"PlotSpectrum1:PiB band0 BW", 7e5);
  }
  auto sa = MakeSA();
  AddBlock(*sa);
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "both.txt");
  EXPECT_TRUE(sa->Model().acprOn);
  // The file says true for both switches. ACPR wins, so the two measurements are never left on
  // together after this recall.
  EXPECT_FALSE(sa->Model().pibOn);
  EXPECT_EQ(sa->Model().ACPRBands().centerBW, 3e6);
  // The bottom margin is the default one plus the room for the measurement's text, added once
  // although the file switches on both measurements.
  EXPECT_EQ(sa->bottomMargin, sa->defaultBottomMargin + CWSpectrumModel::kMeasurementMargin);
  EXPECT_EQ(sa->BackgroundBlocks().GetCount(), 0);
  // The band list is still read (it waits for power-in-band to be turned on).
  ASSERT_EQ(sa->Model().PiBBands().GetSize(), 2);
  EXPECT_EQ(sa->Model().PiBBands().GetItem(0)->bandwidth, 7e5);
}

TEST_F(PlotKeys, MeasurementTurnedOnHereYieldsToTheFilesState) {
  // ACPR on here, the file: ACPR off, power in a band on.
  {
    lv_test::SettingsWriter s = Fresh("pib.txt");
    s.SetValue(L"PlotSpectrum1:ACPR on", false);
    s.SetValue(L"PlotSpectrum1:PiB on", true);
    s.SetValue(L"PlotSpectrum1:PiB num bands", 1);
    s.SetValue(L"PlotSpectrum1:PiB band0 on", true);
    s.SetValue(L"PlotSpectrum1:PiB band0 freq", 1.5e6);
  }
  auto sa = MakeSA();
  // Set directly in the model, so this window starts with the measurement that the file turns off.
  sa->Model().acprOn = true;
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "pib.txt");
  EXPECT_FALSE(sa->Model().acprOn);
  EXPECT_TRUE(sa->Model().pibOn);
  ASSERT_EQ(sa->Model().PiBBands().GetSize(), 1);
  EXPECT_EQ(sa->Model().PiBBands().GetItem(0)->freq, 1.5e6);
  EXPECT_EQ(sa->bottomMargin, sa->defaultBottomMargin + CWSpectrumModel::kMeasurementMargin);

  // Power in a band on here, the file: ACPR on, power in a band off. The
  // file's state is restored rather than both ending off.
  {
    lv_test::SettingsWriter s = Fresh("acpr.txt");
    s.SetValue(L"PlotSpectrum1:ACPR on", true);
    s.SetValue(L"PlotSpectrum1:PiB on", false);
  }
  // The same window is used again: power in a band is on because the recall above turned it on.
  // The three parts of this test therefore depend on their order.
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "acpr.txt");
  EXPECT_TRUE(sa->Model().acprOn);
  EXPECT_FALSE(sa->Model().pibOn);
  EXPECT_EQ(sa->bottomMargin, sa->defaultBottomMargin + CWSpectrumModel::kMeasurementMargin);

  // Both off: blocks cleared, the automatic margin.
  {
    lv_test::SettingsWriter s = Fresh("off.txt");
    s.SetValue(L"PlotSpectrum1:ACPR on", false);
    s.SetValue(L"PlotSpectrum1:PiB on", false);
  }
  // Added right before the last recall, because the earlier ones with a measurement on could clear
  // the list too.
  AddBlock(*sa);
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "off.txt");
  EXPECT_FALSE(sa->Model().acprOn);
  EXPECT_FALSE(sa->Model().pibOn);
  EXPECT_EQ(sa->bottomMargin, -1);
  EXPECT_EQ(sa->BackgroundBlocks().GetCount(), 0);
}

TEST_F(PlotKeys, OptionalACPRChannelsAreReadOnlyWhenTheirSwitchReadsTrue) {
  {
    lv_test::SettingsWriter s = Fresh("acpr.txt");
    s.SetValue(L"PlotSpectrum1:ACPR on", true);
    s.SetValue(L"PlotSpectrum1:ACPR adjacent2 on", false);
    s.SetValue(L"PlotSpectrum1:ACPR adjacent2 offset", 9e6);
    s.SetValue(L"PlotSpectrum1:ACPR adjacent2 BW", 9e5);
    s.SetValue(L"PlotSpectrum1:ACPR extra offset", 8e6);  // no "ACPR extra on"
    s.SetValue(L"PlotSpectrum1:ACPR avg on", false);
    s.SetValue(L"PlotSpectrum1:ACPR avg factor", 33);
  }
  auto sa = MakeSA();
  // A reference into the model, so what the recall changes can be read through b afterwards.
  CQACPRMeasBands& b = sa->Model().ACPRBands();
  // The switches start as true, the opposite of the file, so finding them false proves that the
  // file's value was applied. The results flag and the average count are likewise set to values
  // that the recall has to drop.
  b.adjacent2On = true;
  b.avgOn = true;
  b.resultsValid = true;
  b.numAvgs = 5;
  // The expected values come from a fresh object, so the test keeps working when a default
  // changes.
  const CQACPRMeasBands defaults;
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "acpr.txt");
  EXPECT_FALSE(b.adjacent2On);
  // The file holds 9e6 and 9e5 for this channel, but its switch reads false, so both values stay
  // as they were.
  EXPECT_EQ(b.adjacent2Offset, defaults.adjacent2Offset);
  EXPECT_EQ(b.adjacent2BW, defaults.adjacent2BW);
  EXPECT_EQ(b.extraOffset, defaults.extraOffset);
  EXPECT_FALSE(b.avgOn);
  EXPECT_EQ(b.avgFactor, defaults.avgFactor);
  // Results gathered with the old layout are dropped.
  EXPECT_FALSE(b.resultsValid);
  EXPECT_EQ(b.numAvgs, 0);

  // A file with ACPR off reads none of the band values.
  {
    lv_test::SettingsWriter s = Fresh("off.txt");
    s.SetValue(L"PlotSpectrum1:ACPR on", false);
    s.SetValue(L"PlotSpectrum1:ACPR center BW", 4e6);
  }
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "off.txt");
  // The first file had no center BW key, so the value was still the default before this recall.
  // The 4e6 in the second file must not replace it while ACPR is off.
  EXPECT_EQ(b.centerBW, defaults.centerBW);
}

TEST_F(PlotKeys, APowerInBandCountBelowOneOrMissingKeepsTheList) {
  struct Case {
    const char* name;
    // Tells a missing count from a count of 0, as both cases carry 0 in the count field.
    bool write;
    int32_t count;
  };
  // The last count is 1073741824, which fits in int32_t but is far beyond a usable list. It has
  // the same outcome as the counts below one: the two entries stay.
  const Case cases[] = {{"zero", true, 0}, {"negative", true, -2}, {"missing", false, 0}, {"huge", true, 1 << 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      lv_test::SettingsWriter s = Fresh("pib.txt");
      s.SetValue(L"PlotSpectrum1:PiB on", true);
      if (c.write) s.SetValue(L"PlotSpectrum1:PiB num bands", c.count);
      // Contradicts the band set up below. If the bands were read in spite of the count, entry 0
      // would turn off and the check on it would fail.
      s.SetValue(L"PlotSpectrum1:PiB band0 on", false);
    }
    auto sa = MakeSA();
    CQPiBMeasBandList& list = sa->Model().PiBBands();
    // The list needs its size before SetItem can fill entry 0. A size of 2 differs from each count
    // written, so a resize to the file's count would be noticed.
    list.SetSize(2);
    CQPiBMeasBand band;
    band.on = true;
    band.freq = 3e5;
    list.SetItem(0, &band);
    RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "pib.txt");
    // A count that cannot be used does not stop the recall: the switch itself is still applied.
    EXPECT_TRUE(sa->Model().pibOn);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_TRUE(list.GetItem(0)->on);
    EXPECT_EQ(list.GetItem(0)->freq, 3e5);
  }
}

// One working band passes through the whole list. It starts with the defaults, band 0 makes it on,
// -2e6, averaging on, factor 6, band 1 has no keys and is stored unchanged, and band 2 only turns
// it off. Reading the bands in another order or resetting between them would change the results.
TEST_F(PlotKeys, PowerInBandBandsStartFromTheDefaultsAndCarryOver) {
  {
    lv_test::SettingsWriter s = Fresh("pib.txt");
    s.SetValue(L"PlotSpectrum1:PiB on", true);
    s.SetValue(L"PlotSpectrum1:PiB num bands", 3);
    s.SetValue(L"PlotSpectrum1:PiB band0 on", true);
    s.SetValue(L"PlotSpectrum1:PiB band0 freq", -2e6);  // no BW: the default
    s.SetValue(L"PlotSpectrum1:PiB band0 avg on", true);
    s.SetValue(L"PlotSpectrum1:PiB band0 avg factor", 6);
    // band1: no keys at all; band2 off with values that are not read.
    s.SetValue(L"PlotSpectrum1:PiB band2 on", false);
    s.SetValue(L"PlotSpectrum1:PiB band2 freq", 9e6);
  }
  auto sa = MakeSA();
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa, L"PlotSpectrum1:", "pib.txt");
  CQPiBMeasBandList& list = sa->Model().PiBBands();
  const CQPiBMeasBand defaults;
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_TRUE(list.GetItem(0)->on);
  EXPECT_EQ(list.GetItem(0)->freq, -2e6);
  // There is no BW key for band 0 and nothing came before it, so the default bandwidth is what
  // remains.
  EXPECT_EQ(list.GetItem(0)->bandwidth, defaults.bandwidth);
  EXPECT_TRUE(list.GetItem(0)->avgOn);
  EXPECT_EQ(list.GetItem(0)->avgFactor, 6);
  // Band 1 keeps what band 0 left in the working band.
  EXPECT_TRUE(list.GetItem(1)->on);
  EXPECT_EQ(list.GetItem(1)->freq, -2e6);
  EXPECT_EQ(list.GetItem(1)->avgFactor, 6);
  // The false switch is applied, but it also stops the other values of band 2 from being read. The
  // frequency is therefore the -2e6 carried over from band 0, not the 9e6 in the file.
  EXPECT_FALSE(list.GetItem(2)->on);
  EXPECT_EQ(list.GetItem(2)->freq, -2e6);
}

TEST_F(PlotKeys, PlotTypeIsRestoredWithoutDrawing) {
  auto td = MakeTD();
  SetShown(*td->Window(), true);
  // Held until the end of the test, so the samples still exist at the second DrawPlot.
  const auto wave = Tone(4096, 1e6);
  td->SetData(wave.get());
  td->DrawPlot();
  Pump(10);
  // Both images are taken after the messages have been processed, so drawing left over from the
  // setup cannot be mistaken for drawing by the recall.
  const lv::Bitmap before = td->OffScreenBitmap();
  const lv::Bitmap frameBefore = td->LastFrame();
  {
    lv_test::SettingsWriter s = Fresh("type.txt");
    s.SetValue(L"PlotTD1:Plot type", 2);
  }
  RecallFrom<CWPlotCTDWndw>(RecallPlotSettings, *td, L"PlotTD1:", "type.txt");
  // The type changes at once while both images stay the same, which means the picture shows the
  // old type for a while.
  EXPECT_EQ(td->GetPlotType(), 2);
  EXPECT_TRUE(SamePixels(td->OffScreenBitmap(), before));
  EXPECT_TRUE(SamePixels(td->LastFrame(), frameBefore));
  // A recall could also queue a redraw instead of drawing directly. Processing the messages before
  // comparing again rules that out.
  Pump(10);
  EXPECT_TRUE(SamePixels(td->OffScreenBitmap(), before)) << "nothing drawn until the next data";
  // The next drawing shows the recalled type.
  td->DrawPlot();
  // This gives the equal comparisons above their meaning: type 2 does look different for this
  // tone, so drawing it earlier would have been noticed.
  EXPECT_FALSE(SamePixels(td->OffScreenBitmap(), before));
}

TEST_F(PlotKeys, VisibleHidesShowsAndMovesOnlyAShownWindow) {
  struct Case {
    const char* name;
    bool shownBefore;
    int visible;  // -1: no Visible key
    bool withRect;
    bool shownAfter;
    bool moved;
  };
  // The rows follow two rules. The window ends up shown when Visible is true, hidden when it is
  // false, and as it was when the key is missing. It moves just when Visible is true and a
  // rectangle is present, whether or not it was shown before.
  const Case cases[] = {
      {"show and move", false, 1, true, true, true},
      {"move a shown one", true, 1, true, true, true},
      {"show in place", false, 1, false, true, false},
      {"hide, rect ignored", true, 0, true, false, false},
      {"stay hidden", false, 0, true, false, false},
      {"no Visible: rect ignored", true, -1, true, true, false},
      {"no Visible, hidden", false, -1, true, false, false},
  };
  // Differs from the starting rectangle of 40, 40, 640, 440 in all four edges, so a move that
  // applied only the position or only the size would fail.
  const CWRect target{120, 80, 700, 460};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      lv_test::SettingsWriter s = Fresh("vis.txt");
      // With -1 the key is left out entirely, which is a different case from writing false.
      if (c.visible >= 0) s.SetValue(L"PlotSpgm1:Visible", c.visible == 1);
      if (c.withRect) s.SetValue(L"PlotSpgm1:Window rect", target);
    }
    auto spgm = MakeSpgm();
    if (c.shownBefore) SetShown(*spgm->Window(), true);
    // Read after the window may have been shown, so any effect of showing it is already part of
    // the expected place.
    const lv::Rect start = spgm->Window()->Geometry();
    RecallFrom<CWPlotSpgmWndw>(RecallPlotSettings, *spgm, L"PlotSpgm1:", "vis.txt");
    EXPECT_EQ(spgm->Window()->IsVisible(), c.shownAfter);
    const lv::Rect want = c.moved ? lv::Rect{target.left, target.top, target.right, target.bottom} : start;
    EXPECT_EQ(spgm->Window()->Geometry(), want);
    Pump(20);
    EXPECT_EQ(hooks::IsShown(spgm->Window()->Id()), c.shownAfter);
    // The platform's widget is compared just for rows that move. For the others the window's own
    // geometry has been checked above.
    if (c.moved) {
      EXPECT_EQ(hooks::WidgetGeometry(spgm->Window()->Id()), want);
    }
  }
}

TEST_F(PlotKeys, AMoveLaysTheWindowOutForItsNewSizeAtItsNextMessages) {
  auto td = MakeTD(lv::Rect{10, 10, 610, 410});
  SetShown(*td->Window(), true);
  // The window is 600 wide here and the file asks for 900, so a layout during the recall would
  // change this width.
  const int32_t oldWidth = td->OffScreenBitmap().Width();
  {
    lv_test::SettingsWriter s = Fresh("move.txt");
    s.SetValue(L"PlotTD1:Visible", true);
    s.SetValue(L"PlotTD1:Window rect", CWRect{30, 40, 930, 540});
  }
  RecallFrom<CWPlotCTDWndw>(RecallPlotSettings, *td, L"PlotTD1:", "move.txt");
  EXPECT_EQ(td->OffScreenBitmap().Width(), oldWidth) << "nothing laid out during the recall";
  Pump(20);
  // The expected size is asked from the window after the move instead of being worked out from the
  // outer rectangle, as a frame may take part of it.
  const lv::Size client = td->Window()->ClientSize();
  EXPECT_EQ(td->OffScreenBitmap().Width(), client.cx);
  EXPECT_EQ(td->OffScreenBitmap().Height(), client.cy);
  // Guards against passing when nothing happened: the two checks above would also hold if the
  // window had kept its old size.
  EXPECT_GT(td->OffScreenBitmap().Width(), oldWidth);

  // The persistence window too: its image takes the new size.
  auto pers = MakePers(lv::Rect{0, 0, 700, 500});
  SetShown(*pers->Window(), true);
  const int32_t oldImage = pers->ImageRect().right - pers->ImageRect().left;
  {
    lv_test::SettingsWriter s = Fresh("move2.txt");
    s.SetValue(L"PlotPersSpec1:Visible", true);
    s.SetValue(L"PlotPersSpec1:Window rect", CWRect{0, 0, 900, 600});
  }
  RecallFrom<CWPlotPersSpecWndw>(RecallPlotSettings, *pers, L"PlotPersSpec1:", "move2.txt");
  Pump(20);
  // The window grows from 700 to 900 wide and the image gains the same 200, so the space beside
  // the image keeps its width.
  EXPECT_EQ(pers->ImageRect().right - pers->ImageRect().left, oldImage + 200);
}

TEST_F(PlotKeys, AnEmptyPrefixFailsWithTheCallersName) {
  auto td = MakeTD();
  auto sa = MakeSA();
  auto pers = MakePers();
  auto spgm = MakeSpgm();
  { lv_test::SettingsWriter empty(Path("p.txt")); }
  // What a save without any keys leaves in the file. It is the reference for showing that the
  // failed calls added nothing.
  const std::string header = Bytes("p.txt");
  // Saves go into a save of their own (committed at the end, empty); recalls read the file.
  lv_test::SettingsWriter w = Fresh("p.txt");
  CQAppSettings s;
  s.SetFileName(Path("p.txt"));
  struct Case {
    // Used both as the trace text and as the start of the expected call stack, so it must be the
    // same name that the call passes.
    const char* caller;
    std::function<void()> call;
  };
  // A save and a recall for each of the four windows. The lambdas capture by reference, so the
  // windows, w and s have to outlive this list, as they do by being declared before it.
  const std::vector<Case> cases = {
      {"CWUIPlotIQ::SaveSettings", [&] { SavePlotSettings(*td, L"", w.Save(), "CWUIPlotIQ::SaveSettings"); }},
      {"CWUIPlotIQ::RecallSettings", [&] { RecallPlotSettings(*td, L"", s, "CWUIPlotIQ::RecallSettings"); }},
      {"CWUIPlotSpectrum::SaveSettings",
       [&] { SavePlotSettings(*sa, L"", w.Save(), "CWUIPlotSpectrum::SaveSettings"); }},
      {"CWUIPlotSpectrum::RecallSettings",
       [&] { RecallPlotSettings(*sa, L"", s, "CWUIPlotSpectrum::RecallSettings"); }},
      {"CWUIPlotPersSpec::SaveSettings",
       [&] { SavePlotSettings(*pers, L"", w.Save(), "CWUIPlotPersSpec::SaveSettings"); }},
      {"CWUIPlotPersSpec::RecallSettings",
       [&] { RecallPlotSettings(*pers, L"", s, "CWUIPlotPersSpec::RecallSettings"); }},
      {"CWUIPlotSpgm::SaveSettings", [&] { SavePlotSettings(*spgm, L"", w.Save(), "CWUIPlotSpgm::SaveSettings"); }},
      {"CWUIPlotSpgm::RecallSettings",
       [&] { RecallPlotSettings(*spgm, L"", s, "CWUIPlotSpgm::RecallSettings"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    // The call stack has to be exactly the caller's name and a line end, with no inner function
    // listed. The temporary string behind c_str lives until the end of this statement, long enough
    // for the comparison.
    EXPECT_TRUE(lv_test::ThrowsError(c.call, "Programming error: Settings prefix string not set.",
                                     (std::string(c.caller) + "\n").c_str()));
    // Checked after every failure, since s is shared by the recalls and a section mode left on
    // would carry over into the next one.
    EXPECT_EQ(s.GetUseSection(), 0);
  }
  EXPECT_EQ(Bytes("p.txt"), header) << "nothing written";
  // Without a caller's name the call stack stays empty.
  const lv_test::CaughtError e = lv_test::Catch([&] { SavePlotSettings(*td, L"", w.Save()); });
  EXPECT_EQ(e.message, "Programming error: Settings prefix string not set.");
  EXPECT_EQ(e.callStack, "");
}

TEST_F(PlotKeys, AMissingFileFailsAndLeavesSectionModeOff) {
  auto spgm = MakeSpgm();
  // Shown beforehand so that a recall which hid the window before failing would be noticed at the
  // end.
  SetShown(*spgm->Window(), true);
  CQAppSettings s;
  s.SetFileName(Path("absent.txt"));
  const lv_test::CaughtError e =
      lv_test::Catch([&] { RecallPlotSettings(*spgm, L"PlotSpgm1:", s, "CWUIPlotSpgm::RecallSettings"); });
  EXPECT_TRUE(e.thrown);
  // The file name is taken from the settings object, as that is the form the message uses. The
  // ending is the system's text for a file that does not exist.
  EXPECT_EQ(e.message, "Error opening settings file. The file \"" + s.GetFileName().string() +
                           "\" cannot be opened: No such file or directory.");
  // Must come before the substr below. With a shorter call stack the unsigned subtraction would
  // wrap round and substr would throw, so the test stops here instead.
  ASSERT_GE(e.callStack.size(), std::string("CWUIPlotSpgm::RecallSettings\n").size());
  // Compares just the end of the call stack. Functions further in are listed before the caller,
  // and the test does not fix their names.
  EXPECT_EQ(e.callStack.substr(e.callStack.size() - std::string("CWUIPlotSpgm::RecallSettings\n").size()),
            "CWUIPlotSpgm::RecallSettings\n");
  EXPECT_EQ(s.GetUseSection(), 0);
  EXPECT_TRUE(spgm->Window()->IsVisible());

  // A save into a folder that does not exist fails as it begins, naming the file.
  CQAppSettings w;
  w.SetFileName(Path("no/such/folder/s.txt"));
  // No key is written at all, so the error comes from beginning the save and not from a later
  // write or the commit.
  const lv_test::CaughtError e2 = lv_test::Catch([&] { w.BeginSave(); });
  EXPECT_TRUE(e2.thrown);
  // Looks for the file name anywhere in the message and leaves the rest of the wording open,
  // unlike the exact text expected for the recall.
  EXPECT_NE(e2.message.find(w.GetFileName().string()), std::string::npos);
  EXPECT_NE(e2.callStack.find("CQAppSettings::BeginSave\n"), std::string::npos);
}

}  // namespace
}  // namespace lv_keys_test
