// Every key of every kind of plot window: non-default values set on real
// windows, saved (the four kinds into one file, as the save chain does),
// recalled into fresh windows, every value restored, and a second save that
// equals the first byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/spectral/acpr.h"
#include "core/spectral/avg_spectrum.h"
#include "core/spectral/power_in_band.h"
#include "tests/plots/threads/plot_settings_keys/keys_fixture.h"
#include "platform/gui/test_hooks.h"
#include "plots/threads/plot_settings_keys.h"
#include "plots/windows/spectrum_model.h"

namespace lv_keys_test {
namespace {

using Names = std::vector<std::string>;

// The time-domain window with every saved value away from its default.
void ConfigureTD(CWPlotCTDWndw& w) {
  // The expectations below compare with EXPECT_EQ, which allows no tolerance. A value such as
  // -1.25e-3 has no exact binary form, so the saved text must carry enough digits to read back as
  // the very same number.
  w.xMin = -1.25e-3;
  w.xMax = 2.5e-3;
  w.xAutoScale = false;
  w.yMin = -0.75;
  w.yMax = 1.5;
  w.yAutoScale = false;
  w.SetPlotType(3);
}
void ExpectTD(CWPlotCTDWndw& w) {
  EXPECT_EQ(w.xMin, -1.25e-3);
  EXPECT_EQ(w.xMax, 2.5e-3);
  EXPECT_FALSE(w.xAutoScale);
  EXPECT_EQ(w.yMin, -0.75);
  EXPECT_EQ(w.yMax, 1.5);
  EXPECT_FALSE(w.yAutoScale);
  EXPECT_EQ(w.GetPlotType(), 3);
}
// Compared as a whole vector with what KeyNames finds under the prefix, so a missing, extra or
// reordered key fails the test. A new saved value needs its name here at the place where it is
// written.
const Names kTDKeys = {"Visible",         "Window rect", "Xscale min value", "Xscale max value", "Xscale auto",
                       "Yscale min value", "Yscale max value", "Yscale auto", "Plot type"};

// The averager's settings and the y scale of the spectrum.
void ConfigureAveraging(CWPlotSAWndw& w) {
  // A reference, not a copy: the setters below change the averager inside the window's model,
  // which is what gets saved.
  CQAvgSpectrum& a = w.Model().AvgSpectrum();
  a.SetAutoNumFreqs(false);
  a.SetNumFreqs(801);
  a.SetAutoFreqLimits(false);
  // The limits differ in size as well as sign, so swapped ends or a span centred on zero would
  // show up as a wrong start or stop in ExpectAveraging.
  a.SetFreqLimits(-3e6, 2.5e6);
  a.SetAutoRBW(false);
  a.SetRBW(12345.678);
  a.SetAutoNumAvgs(false);
  a.SetNumAvgs(7);
  w.yMin = -120.5;
  w.yMax = 15.25;
  // Flipped rather than set, so the value differs from the window's default whichever that is. The
  // test has to read the result back and hand it to ExpectAveraging. Calling this function twice
  // on one window would restore the default.
  w.yAutoScale = !w.yAutoScale;
}
// yAuto is the flag as it stood after ConfigureAveraging flipped it. The other values are repeated
// here as literals and must be changed together with those set there.
void ExpectAveraging(CWPlotSAWndw& w, bool yAuto) {
  CQAvgSpectrum& a = w.Model().AvgSpectrum();
  EXPECT_FALSE(a.GetAutoNumFreqs());
  EXPECT_EQ(a.GetNumFreqs(), 801);
  EXPECT_FALSE(a.GetAutoFreqLimits());
  EXPECT_EQ(a.GetStartFreq(), -3e6);
  EXPECT_EQ(a.GetStopFreq(), 2.5e6);
  EXPECT_FALSE(a.GetAutoRBW());
  EXPECT_EQ(a.GetRBW(), 12345.678);
  EXPECT_FALSE(a.GetAutoNumAvgs());
  EXPECT_EQ(a.GetNumAvgs(), 7);
  EXPECT_EQ(w.yMin, -120.5);
  EXPECT_EQ(w.yMax, 15.25);
  EXPECT_EQ(w.yAutoScale, yAuto);
}

// ACPR on with every optional channel and averaging on.
void ConfigureACPR(CWPlotSAWndw& w) {
  w.Model().acprOn = true;
  // No key holds the margin. It is set here by hand to match a window with a measurement on, and
  // ExpectACPR then requires the recall to arrive at the same margin in a window that started
  // without it.
  w.bottomMargin = w.defaultBottomMargin + CWSpectrumModel::kMeasurementMargin;
  CQACPRMeasBands& b = w.Model().ACPRBands();
  b.centerOffset = 1e5;
  b.centerBW = 2.5e6;
  b.adjacentOffset = 3e6;
  b.adjacentBW = 2e6;
  // Both optional channels are switched on so that their offset and bandwidth keys are part of the
  // round trip too.
  b.adjacent2On = true;
  b.adjacent2Offset = 6e6;
  b.adjacent2BW = 1.5e6;
  b.extraOn = true;
  b.extraOffset = -4.5e6;
  b.extraBW = 3e5;
  b.adjRelToCenter = false;
  b.avgOn = true;
  b.avgFactor = 12;
}
void ExpectACPR(CWPlotSAWndw& w) {
  EXPECT_TRUE(w.Model().acprOn);
  // The two measurements are checked against each other: recalling one must not leave the other
  // on.
  EXPECT_FALSE(w.Model().pibOn);
  EXPECT_EQ(w.bottomMargin, w.defaultBottomMargin + CWSpectrumModel::kMeasurementMargin);
  const CQACPRMeasBands& b = w.Model().ACPRBands();
  EXPECT_EQ(b.centerOffset, 1e5);
  EXPECT_EQ(b.centerBW, 2.5e6);
  EXPECT_EQ(b.adjacentOffset, 3e6);
  EXPECT_EQ(b.adjacentBW, 2e6);
  EXPECT_TRUE(b.adjacent2On);
  EXPECT_EQ(b.adjacent2Offset, 6e6);
  EXPECT_EQ(b.adjacent2BW, 1.5e6);
  EXPECT_TRUE(b.extraOn);
  EXPECT_EQ(b.extraOffset, -4.5e6);
  EXPECT_EQ(b.extraBW, 3e5);
  EXPECT_FALSE(b.adjRelToCenter);
  EXPECT_TRUE(b.avgOn);
  EXPECT_EQ(b.avgFactor, 12);
}
// Fourteen general keys, then "ACPR on" with its thirteen details, then "PiB on". That measurement
// is off here, so no band count and no band keys follow it.
const Names kSpectrumACPRKeys = {
    "Visible",           "Window rect",         "Auto num freqs on",
    "Num freqs",         "Auto freq limits on", "Start freq",
    "Stop freq",         "Auto RBW on",         "RBW",
    "Auto num avgs on",  "Num avgs",            "Yscale min value",
    "Yscale max value",  "Yscale auto",         "ACPR on",
    "ACPR center offset", "ACPR center BW",     "ACPR adjacent offset",
    "ACPR adjacent BW",  "ACPR adjacent2 on",   "ACPR adjacent2 offset",
    "ACPR adjacent2 BW", "ACPR extra on",       "ACPR extra offset",
    "ACPR extra BW",     "ACPR adj rel to center on", "ACPR avg on",
    "ACPR avg factor",   "PiB on"};

// Power in a band on with three bands: one averaged, one off, one plain.
void ConfigurePiB(CWPlotSAWndw& w) {
  w.Model().pibOn = true;
  w.bottomMargin = w.defaultBottomMargin + CWSpectrumModel::kMeasurementMargin;
  CQPiBMeasBandList& list = w.Model().PiBBands();
  // The list is given its length first, since the SetItem calls below fill positions 0 to 2.
  list.SetSize(3);
  CQPiBMeasBand b0;
  b0.on = true;
  b0.freq = -1e6;
  b0.bandwidth = 5e5;
  b0.avgOn = true;
  b0.avgFactor = 4;
  // The band that is off. Its frequency is set to a value that must not reach the file: the
  // expected keys for this band are "PiB band1 on" and nothing more.
  CQPiBMeasBand b1;
  b1.on = false;
  b1.freq = 7e5;
  CQPiBMeasBand b2;
  b2.on = true;
  b2.freq = 2e6;
  b2.bandwidth = 1e5;
  // With averaging off the band saves no factor, so band 2 has four keys where band 0 has five.
  b2.avgOn = false;
  list.SetItem(0, &b0);
  list.SetItem(1, &b1);
  list.SetItem(2, &b2);
}
void ExpectPiB(CWPlotSAWndw& w) {
  EXPECT_TRUE(w.Model().pibOn);
  EXPECT_FALSE(w.Model().acprOn);
  EXPECT_EQ(w.bottomMargin, w.defaultBottomMargin + CWSpectrumModel::kMeasurementMargin);
  CQPiBMeasBandList& list = w.Model().PiBBands();
  // ASSERT leaves just this helper, not the calling test. It keeps the GetItem calls below from
  // reaching past the end of a list that came back too short.
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_TRUE(list.GetItem(0)->on);
  EXPECT_EQ(list.GetItem(0)->freq, -1e6);
  EXPECT_EQ(list.GetItem(0)->bandwidth, 5e5);
  EXPECT_TRUE(list.GetItem(0)->avgOn);
  EXPECT_EQ(list.GetItem(0)->avgFactor, 4);
  // Nothing but the switch is checked for band 1, because its frequency of 7e5 is not among the
  // saved keys and so cannot come back.
  EXPECT_FALSE(list.GetItem(1)->on);
  EXPECT_TRUE(list.GetItem(2)->on);
  EXPECT_EQ(list.GetItem(2)->freq, 2e6);
  EXPECT_EQ(list.GetItem(2)->bandwidth, 1e5);
  EXPECT_FALSE(list.GetItem(2)->avgOn);
}
// The same fourteen general keys as in the other list. "ACPR on" stands alone because that
// measurement is off, and after the band count come five keys for band 0, one for band 1 and four
// for band 2.
const Names kSpectrumPiBKeys = {
    "Visible",          "Window rect",         "Auto num freqs on", "Num freqs",           "Auto freq limits on",
    "Start freq",       "Stop freq",           "Auto RBW on",       "RBW",                 "Auto num avgs on",
    "Num avgs",         "Yscale min value",    "Yscale max value",  "Yscale auto",         "ACPR on",
    "PiB on",           "PiB num bands",       "PiB band0 on",      "PiB band0 freq",      "PiB band0 BW",
    "PiB band0 avg on", "PiB band0 avg factor", "PiB band1 on",     "PiB band2 on",        "PiB band2 freq",
    "PiB band2 BW",     "PiB band2 avg on"};

// Serves as both the input and the expected result: the test stores these settings and ExpectPers
// compares against a fresh call. A value changed here therefore changes both sides, but it must
// stay different from the default or its key is no longer tested.
CWPersSpecSettings PersValues() {
  CWPersSpecSettings s;
  s.minPower = -90.5f;
  s.maxPower = 12.25f;
  s.autoFreqRange = false;
  s.startFreq = -2.5e6;
  s.stopFreq = 3e6;
  s.autoRBW = false;
  s.rbw = 25e3;
  s.persistenceType = 3;
  s.overlayTrace = false;
  s.spectraPerInput = 40;
  return s;
}
void ExpectPers(const CWPlotPersSpecWndw& w) {
  const CWPersSpecSettings s = w.GetSettings();
  const CWPersSpecSettings want = PersValues();
  EXPECT_EQ(s.minPower, want.minPower);
  EXPECT_EQ(s.maxPower, want.maxPower);
  EXPECT_EQ(s.autoFreqRange, want.autoFreqRange);
  EXPECT_EQ(s.startFreq, want.startFreq);
  EXPECT_EQ(s.stopFreq, want.stopFreq);
  EXPECT_EQ(s.autoRBW, want.autoRBW);
  EXPECT_EQ(s.rbw, want.rbw);
  EXPECT_EQ(s.persistenceType, want.persistenceType);
  EXPECT_EQ(s.overlayTrace, want.overlayTrace);
  EXPECT_EQ(s.spectraPerInput, want.spectraPerInput);
}
// Two window keys and one key for each of the ten settings in PersValues.
const Names kPersKeys = {"Visible", "Window rect", "Power scale min", "Power scale max", "Auto freq limits",
                         "Freq min", "Freq max",   "Auto RBW",        "RBW",             "Persistence type",
                         "Overlay spectrum", "Num spectra"};

// Designated initializers must follow the order in which the struct declares its members, so new
// ones cannot simply be appended. ExpectSpgm repeats the values as literals, and both places have
// to change together.
const CWPlotSpgmSettings kSpgmValues{.autoTimeRange = false, .timeRange = 2.5e-3, .autoFreqRange = false,
                                     .startFreq = -1.5e6, .stopFreq = 2e6, .autoRBW = false, .rbw = 50e3,
                                     .windowShape = 1, .minPower = -110.25f, .maxPower = -5.5f};
void ConfigureSpgm(CWPlotSpgmWndw& w) { w.StoreSettings(kSpgmValues); }
void ExpectSpgm(const CWPlotSpgmWndw& w) {
  const CWPlotSpgmSettings s = w.GetSettings();
  EXPECT_EQ(s.minPower, -110.25f);
  EXPECT_EQ(s.maxPower, -5.5f);
  EXPECT_FALSE(s.autoTimeRange);
  EXPECT_EQ(s.timeRange, 2.5e-3);
  EXPECT_FALSE(s.autoFreqRange);
  EXPECT_EQ(s.startFreq, -1.5e6);
  EXPECT_EQ(s.stopFreq, 2e6);
  EXPECT_FALSE(s.autoRBW);
  EXPECT_EQ(s.rbw, 50e3);
  EXPECT_EQ(s.windowShape, 1);
}
// The order is that of the file, not of the struct: the power scale comes before the time range
// here, while kSpgmValues gives it last.
const Names kSpgmKeys = {"Visible",  "Window rect", "Power scale min", "Power scale max", "Auto time range",
                         "Time range", "Auto freq", "Start freq",      "Stop freq",       "Auto RBW",
                         "RBW",      "DSP window"};

// Left, top, right, bottom: this one is 700 wide and 500 high. The five rectangles all differ, so
// a window that picked up another one's rectangle would be noticed.
const lv::Rect kTDRect{55, 66, 755, 566};
const lv::Rect kSARect{105, 95, 905, 655};
const lv::Rect kSA2Rect{215, 5, 815, 405};
const lv::Rect kPersRect{75, 125, 875, 725};
const lv::Rect kSpgmRect{310, 220, 910, 720};

// Saves every window into one file, as the save chain does, in a fixed order.
struct Set {
  // Plain pointers that own nothing. The test's own handles must outlive the set.
  CWPlotCTDWndw* td;
  CWPlotSAWndw* sa;   // ACPR, shown
  CWPlotSAWndw* sa2;  // power in a band, hidden
  CWPlotPersSpecWndw* pers;
  CWPlotSpgmWndw* spgm;
};
// The prefix is joined to each key name, as in "PlotTD1:Visible", and is all that keeps the two
// spectrum windows apart in the file. The order of the calls fixes the order of the blocks, so the
// files can be compared byte for byte.
void SaveAll(CQSettingsSave& s, const Set& w) {
  SavePlotSettings(*w.td, L"PlotTD1:", s, "CWUIPlotIQ::SaveSettings");
  SavePlotSettings(*w.sa, L"PlotSpectrum1:", s, "CWUIPlotSpectrum::SaveSettings");
  SavePlotSettings(*w.sa2, L"PlotSpectrum2:", s, "CWUIPlotSpectrum::SaveSettings");
  SavePlotSettings(*w.pers, L"PlotPersSpec1:", s, "CWUIPlotPersSpec::SaveSettings");
  SavePlotSettings(*w.spgm, L"PlotSpgm3:", s, "CWUIPlotSpgm::SaveSettings");
}
// The prefixes must match those in SaveAll exactly, or a window would find none of its keys.
void RecallAll(CQAppSettings& s, const Set& w) {
  RecallPlotSettings(*w.td, L"PlotTD1:", s, "CWUIPlotIQ::RecallSettings");
  RecallPlotSettings(*w.sa, L"PlotSpectrum1:", s, "CWUIPlotSpectrum::RecallSettings");
  RecallPlotSettings(*w.sa2, L"PlotSpectrum2:", s, "CWUIPlotSpectrum::RecallSettings");
  RecallPlotSettings(*w.pers, L"PlotPersSpec1:", s, "CWUIPlotPersSpec::RecallSettings");
  RecallPlotSettings(*w.spgm, L"PlotSpgm3:", s, "CWUIPlotSpgm::RecallSettings");
}

TEST_F(PlotKeys, EveryKeyOfEveryKindIsRestoredAndSavesTheSameBytes) {
  auto td = MakeTD(kTDRect);
  auto sa = MakeSA(kSARect);
  auto sa2 = MakeSA(kSA2Rect);
  auto pers = MakePers(kPersRect);
  auto spgm = MakeSpgm(kSpgmRect);
  ConfigureTD(*td);
  ConfigureAveraging(*sa);
  ConfigureACPR(*sa);
  ConfigureAveraging(*sa2);
  ConfigurePiB(*sa2);
  pers->StoreSettings(PersValues());
  ConfigureSpgm(*spgm);
  // Read after ConfigureAveraging has flipped it. It also stands for sa2, which was flipped once
  // from the same default.
  const bool saYAuto = sa->yAutoScale;
  // sa2 is left out on purpose and stays hidden, which gives the "Visible = 0" line checked below.
  SetShown(*td->Window(), true);
  SetShown(*sa->Window(), true);
  SetShown(*pers->Window(), true);
  SetShown(*spgm->Window(), true);

  {
    // The inner block destroys the writer before the file's bytes are read.
    lv_test::SettingsWriter s = Fresh("first.txt");
    SaveAll(s.Save(), {td.get(), sa.get(), sa2.get(), pers.get(), spgm.get()});
  }
  const std::string first = Bytes("first.txt");

  // Every key, in the order of its kind's table.
  EXPECT_EQ(KeyNames("first.txt", "PlotTD1:"), kTDKeys);
  EXPECT_EQ(KeyNames("first.txt", "PlotSpectrum1:"), kSpectrumACPRKeys);
  EXPECT_EQ(KeyNames("first.txt", "PlotSpectrum2:"), kSpectrumPiBKeys);
  EXPECT_EQ(KeyNames("first.txt", "PlotPersSpec1:"), kPersKeys);
  EXPECT_EQ(KeyNames("first.txt", "PlotSpgm3:"), kSpgmKeys);
  // Window rect in plot-area coordinates, Visible as shown.
  EXPECT_NE(first.find("PlotTD1:Visible = 1\r\n"), std::string::npos);
  EXPECT_NE(first.find("PlotSpectrum2:Visible = 0\r\n"), std::string::npos);

  // Fresh windows elsewhere, with their defaults, hidden (the file shows
  // them); the power-in-band one shown (the file hides it) and where the
  // saved one was, since a hidden window's rectangle is not applied.
  auto td2 = MakeTD();
  auto saB = MakeSA();
  auto sa2B = MakeSA(kSA2Rect);
  auto pers2 = MakePers();
  auto spgm2 = MakeSpgm();
  SetShown(*sa2B->Window(), true);
  const Set fresh{td2.get(), saB.get(), sa2B.get(), pers2.get(), spgm2.get()};
  {
    {
      lv_test::SettingsWriter before = Fresh("before.txt");
      SaveAll(before.Save(), fresh);
    }
    // Guards against an empty success: if fresh windows already saved the same bytes, the
    // comparison at the end would pass even with a recall that did nothing.
    ASSERT_NE(Bytes("before.txt"), first) << "the fresh windows must differ from the saved ones";
  }

  CQAppSettings r;
  r.SetFileName(Path("first.txt"));
  RecallAll(r, fresh);
  EXPECT_EQ(r.GetUseSection(), 0);

  ExpectTD(*td2);
  ExpectAveraging(*saB, saYAuto);
  ExpectACPR(*saB);
  ExpectAveraging(*sa2B, saYAuto);
  ExpectPiB(*sa2B);
  ExpectPers(*pers2);
  ExpectSpgm(*spgm2);
  // sa2B has no check here, because it was created at kSA2Rect and a match would say nothing about
  // the recall.
  EXPECT_EQ(td2->Window()->Geometry(), kTDRect);
  EXPECT_EQ(saB->Window()->Geometry(), kSARect);
  EXPECT_EQ(pers2->Window()->Geometry(), kPersRect);
  EXPECT_EQ(spgm2->Window()->Geometry(), kSpgmRect);
  EXPECT_TRUE(td2->Window()->IsVisible());
  EXPECT_TRUE(saB->Window()->IsVisible());
  EXPECT_FALSE(sa2B->Window()->IsVisible());
  EXPECT_TRUE(pers2->Window()->IsVisible());
  EXPECT_TRUE(spgm2->Window()->IsVisible());

  // The widgets follow.
  Pump(20);
  // IsVisible above is the window's own answer, while this asks about the widget on the GUI side,
  // which needs the Pump before it to catch up.
  EXPECT_TRUE(lv::test_hooks::IsShown(td2->Window()->Id()));
  EXPECT_FALSE(lv::test_hooks::IsShown(sa2B->Window()->Id()));
  EXPECT_TRUE(lv::test_hooks::IsShown(spgm2->Window()->Id()));

  {
    lv_test::SettingsWriter second = Fresh("second.txt");
    SaveAll(second.Save(), fresh);
  }
  // Equal bytes cover more than the checks above: number formatting, key order and line ends must
  // also survive being read and written again.
  EXPECT_EQ(Bytes("second.txt"), first);
}

TEST_F(PlotKeys, AlwaysShownSpectrumSavesNoVisibleAndIsShownAfterRecall) {
  auto sa = MakeSA(kSARect);
  sa->alwaysShown = true;
  ConfigureAveraging(*sa);
  // The bytes are taken now, before the extra line is appended to a.txt below, so they can serve
  // as the expected result of the second save.
  const std::string first = SaveBytes<CWPlotSAWndw>(SavePlotSettings, *sa, L"PlotSpectrum1:", "a.txt");
  const Names keys = KeyNames("a.txt", "PlotSpectrum1:");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), "Window rect");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Visible"), 0);

  // A hidden always-shown window: moved and shown. Even a Visible = 0 line
  // written by hand is not read.
  std::ofstream(Path("a.txt"), std::ios::binary | std::ios::app) << "PlotSpectrum1:Visible = 0\r\n";
  auto fresh = MakeSA();
  // Set before the recall, since the flag is not among the saved keys and decides whether Visible
  // is read at all.
  fresh->alwaysShown = true;
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *fresh, L"PlotSpectrum1:", "a.txt");
  EXPECT_TRUE(fresh->Window()->IsVisible());
  // The window began at MakeSA's default place, so a match with kSARect shows that the rectangle
  // was applied although the window was hidden at the start.
  EXPECT_EQ(fresh->Window()->Geometry(), kSARect);
  Pump(20);
  EXPECT_TRUE(lv::test_hooks::IsShown(fresh->Window()->Id()));
  EXPECT_EQ(SaveBytes<CWPlotSAWndw>(SavePlotSettings, *fresh, L"PlotSpectrum1:", "b.txt"), first);

  // Without any key it is still shown, and stays where it is.
  auto bare = MakeSA();
  bare->alwaysShown = true;
  { lv_test::SettingsWriter empty = Fresh("empty.txt"); }
  RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *bare, L"PlotSpectrum1:", "empty.txt");
  EXPECT_TRUE(bare->Window()->IsVisible());
  // MakeSA's default rectangle, 600 by 400 at (20, 20): with no "Window rect" key the recall must
  // leave it untouched.
  EXPECT_EQ(bare->Window()->Geometry(), lv::Rect({20, 20, 620, 420}));
}

}  // namespace
}  // namespace lv_keys_test
