// Recalled values the windows would not accept keep the current value. Each
// case takes a window's own saved file, spoils one or two values in it (not a
// number, infinite, a count below 1, an unknown type, a minimum above its
// maximum, an inverted rectangle) and recalls it: every other value is the
// window's own, so the window must save the very same file again.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/spectral/acpr.h"
#include "core/spectral/avg_spectrum.h"
#include "core/spectral/power_in_band.h"
#include "tests/plots/threads/plot_settings_keys/keys_fixture.h"
#include "plots/threads/plot_settings_keys.h"

namespace lv_keys_test {
namespace {

// The spectrum window appears twice because it is set up either with the ACPR bands or with the
// power-in-band list. Both use the same window class and prefix.
enum class Kind { kTD, kSpectrumACPR, kSpectrumPiB, kPers, kSpgm };

// Most cases spoil a single key. Two are given where the values are acceptable alone and wrong
// only as a pair, or where both ends are spoiled at once.
struct Case {
  Kind kind;
  // Key names (without the prefix) and the value text written in their place.
  std::vector<std::pair<std::string, std::string>> spoiled;
};

// Some values are wrong only next to what MakeAndSave stores: a start frequency of 3e6 is finite
// but above the stop of 2e6, and a persistence minimum of 20 is above the maximum of 12.25.
// Changing the stored values can therefore turn such a case into a valid one. The rectangles are
// inverted or have no extent in one direction.
const Case kCases[] = {
    // Time domain.
    {Kind::kTD, {{"Xscale min value", "nan"}}},
    {Kind::kTD, {{"Xscale max value", "inf"}}},
    {Kind::kTD, {{"Xscale min value", "-inf"}, {"Xscale max value", "inf"}}},
    {Kind::kTD, {{"Xscale min value", "5"}, {"Xscale max value", "1"}}},
    {Kind::kTD, {{"Yscale min value", "4"}, {"Yscale max value", "4"}}},
    {Kind::kTD, {{"Yscale max value", "nan"}}},
    {Kind::kTD, {{"Plot type", "9"}}},
    {Kind::kTD, {{"Plot type", "-1"}}},
    {Kind::kTD, {{"Plot type", "6"}}},
    {Kind::kTD, {{"Window rect", "300 300 100 100"}}},
    {Kind::kTD, {{"Window rect", "60 50 60 650"}}},
    // Spectrum: the averager and the y scale.
    {Kind::kSpectrumACPR, {{"Num freqs", "-5"}}},
    {Kind::kSpectrumACPR, {{"Num freqs", "1"}}},
    {Kind::kSpectrumACPR, {{"Start freq", "nan"}}},
    {Kind::kSpectrumACPR, {{"Start freq", "3e6"}}},
    {Kind::kSpectrumACPR, {{"Stop freq", "inf"}}},
    {Kind::kSpectrumACPR, {{"RBW", "0"}}},
    {Kind::kSpectrumACPR, {{"RBW", "-1000"}}},
    {Kind::kSpectrumACPR, {{"RBW", "nan"}}},
    {Kind::kSpectrumACPR, {{"RBW", "inf"}}},
    {Kind::kSpectrumACPR, {{"Num avgs", "0"}}},
    {Kind::kSpectrumACPR, {{"Num avgs", "-7"}}},
    {Kind::kSpectrumACPR, {{"Yscale min value", "20"}, {"Yscale max value", "-20"}}},
    {Kind::kSpectrumACPR, {{"Yscale min value", "-inf"}}},
    // Spectrum: the ACPR band set.
    {Kind::kSpectrumACPR, {{"ACPR center offset", "nan"}}},
    {Kind::kSpectrumACPR, {{"ACPR center BW", "0"}}},
    {Kind::kSpectrumACPR, {{"ACPR center BW", "-1e6"}}},
    {Kind::kSpectrumACPR, {{"ACPR adjacent offset", "inf"}}},
    {Kind::kSpectrumACPR, {{"ACPR adjacent BW", "nan"}}},
    {Kind::kSpectrumACPR, {{"ACPR adjacent2 offset", "-inf"}}},
    {Kind::kSpectrumACPR, {{"ACPR adjacent2 BW", "-5"}}},
    {Kind::kSpectrumACPR, {{"ACPR extra offset", "nan"}}},
    {Kind::kSpectrumACPR, {{"ACPR extra BW", "0"}}},
    {Kind::kSpectrumACPR, {{"ACPR avg factor", "0"}}},
    {Kind::kSpectrumACPR, {{"ACPR avg factor", "-3"}}},
    // Spectrum: the power-in-band list.
    {Kind::kSpectrumPiB, {{"PiB num bands", "-1"}}},
    {Kind::kSpectrumPiB, {{"PiB num bands", "0"}}},
    {Kind::kSpectrumPiB, {{"PiB band0 freq", "nan"}}},
    {Kind::kSpectrumPiB, {{"PiB band0 BW", "0"}}},
    {Kind::kSpectrumPiB, {{"PiB band0 avg factor", "-1"}}},
    {Kind::kSpectrumPiB, {{"PiB band1 freq", "inf"}}},
    {Kind::kSpectrumPiB, {{"PiB band1 BW", "-2e5"}}},
    // Persistence spectrum.
    {Kind::kPers, {{"Power scale min", "nan"}}},
    {Kind::kPers, {{"Power scale max", "-inf"}}},
    {Kind::kPers, {{"Power scale min", "10"}, {"Power scale max", "-10"}}},
    {Kind::kPers, {{"Power scale min", "20"}}},
    {Kind::kPers, {{"Freq min", "inf"}}},
    {Kind::kPers, {{"Freq min", "5e6"}, {"Freq max", "-5e6"}}},
    {Kind::kPers, {{"RBW", "-1"}}},
    {Kind::kPers, {{"RBW", "nan"}}},
    {Kind::kPers, {{"Persistence type", "4"}}},
    {Kind::kPers, {{"Persistence type", "-1"}}},
    {Kind::kPers, {{"Num spectra", "0"}}},
    {Kind::kPers, {{"Num spectra", "-3"}}},
    // Spectrogram.
    {Kind::kSpgm, {{"Power scale min", "nan"}}},
    {Kind::kSpgm, {{"Power scale min", "0"}, {"Power scale max", "-50"}}},
    {Kind::kSpgm, {{"Time range", "0"}}},
    {Kind::kSpgm, {{"Time range", "-1e-3"}}},
    {Kind::kSpgm, {{"Time range", "inf"}}},
    {Kind::kSpgm, {{"Start freq", "nan"}}},
    {Kind::kSpgm, {{"Start freq", "3e6"}}},
    {Kind::kSpgm, {{"RBW", "0"}}},
    {Kind::kSpgm, {{"RBW", "-inf"}}},
    {Kind::kSpgm, {{"DSP window", "0"}}},
    {Kind::kSpgm, {{"DSP window", "9"}}},
    {Kind::kSpgm, {{"Window rect", "10 10 10 10"}}},
};

// The colon belongs to the prefix, and the key name follows it directly.
const char* Prefix(Kind kind) {
  switch (kind) {
    case Kind::kTD: return "PlotTD1:";
    case Kind::kSpectrumACPR:
    case Kind::kSpectrumPiB: return "PlotSpectrum1:";
    case Kind::kPers: return "PlotPersSpec1:";
    case Kind::kSpgm: return "PlotSpgm1:";
  }
  return "";
}

std::wstring WidePrefix(Kind kind) {
  const std::string p = Prefix(kind);
  // Widening character by character is correct only because the prefixes are plain ASCII.
  return std::wstring(p.begin(), p.end());
}

// Replaces the value of prefix + key (the text between " = " and the line
// end); false when the file has no such line.
bool Spoil(std::string& file, const std::string& prefix, const std::string& key, const std::string& text) {
  // The leading line feed ties the match to the start of a line, and the " = " ties it to the
  // whole key, so a longer key with the same beginning is not hit. The file's first line cannot
  // match, which is fine as it is the header.
  const std::string head = "\n" + prefix + key + " = ";
  const size_t at = file.find(head);
  if (at == std::string::npos) return false;
  const size_t from = at + head.size();
  const size_t end = file.find("\r\n", from);
  // The new text may be longer or shorter than the old: only the value goes, and the line end
  // stays where it is.
  file.replace(from, end - from, text);
  return true;
}

// Holds the windows between the two steps of a test. MakeAndSave has to run first for a kind,
// because RecallAndSave uses the window it left behind and does not check for null.
class RecallRange : public PlotKeys {
 protected:
  // A shown window of the kind with valid values away from the defaults,
  // saved; the file's bytes.
  std::string MakeAndSave(Kind kind, const std::string& name) {
    const std::wstring prefix = WidePrefix(kind);
    switch (kind) {
      case Kind::kTD: {
        // A new window replaces the one from the previous case, so nothing recalled earlier can
        // leak into this one.
        td_ = MakeTD(lv::Rect{50, 60, 650, 460});
        td_->xMin = -1.0;
        td_->xMax = 2.0;
        // With auto-scaling off, the x limits just set are the ones in force when the window is
        // saved.
        td_->xAutoScale = false;
        td_->yMin = -3.0;
        td_->yMax = 4.0;
        td_->SetPlotType(1);
        // The window is shown before saving, and SetShown waits for it, so the saved state does
        // not depend on timing.
        SetShown(*td_->Window(), true);
        // The explicit window type picks the settings function that takes this window, as the same
        // name serves all four kinds.
        return SaveBytes<CWPlotCTDWndw>(SavePlotSettings, *td_, prefix, name);
      }
      case Kind::kSpectrumACPR:
      case Kind::kSpectrumPiB: {
        sa_ = MakeSA(lv::Rect{70, 80, 770, 580});
        CQAvgSpectrum& a = sa_->Model().AvgSpectrum();
        // Each automatic choice is switched off before its value is set, so the file holds these
        // figures and not derived ones.
        a.SetAutoNumFreqs(false);
        a.SetNumFreqs(501);
        a.SetAutoFreqLimits(false);
        a.SetFreqLimits(-2e6, 2e6);
        a.SetAutoRBW(false);
        a.SetRBW(1e4);
        a.SetAutoNumAvgs(false);
        a.SetNumAvgs(10);
        sa_->yMin = -100.0;
        sa_->yMax = 10.0;
        if (kind == Kind::kSpectrumACPR) {
          sa_->Model().acprOn = true;
          // This is a reference to the model's own band set, so the assignments below change the
          // window directly.
          CQACPRMeasBands& b = sa_->Model().ACPRBands();
          b.centerBW = 1.25e6;
          // The optional bands and the averaging are switched on too, since cases in the table
          // spoil their keys.
          b.adjacent2On = true;
          b.extraOn = true;
          b.avgOn = true;
          b.avgFactor = 5;
        } else {
          sa_->Model().pibOn = true;
          CQPiBMeasBandList& list = sa_->Model().PiBBands();
          // The list gets its size first and is then filled by index. The indexes match the band0
          // and band1 of the key names.
          list.SetSize(2);
          CQPiBMeasBand b0;
          b0.on = true;
          b0.freq = 1e5;
          b0.bandwidth = 2e5;
          b0.avgOn = true;
          b0.avgFactor = 3;
          CQPiBMeasBand b1;
          b1.on = true;
          b1.freq = -3e5;
          b1.bandwidth = 4e5;
          list.SetItem(0, &b0);
          list.SetItem(1, &b1);
        }
        sa_->bottomMargin = sa_->defaultBottomMargin + 36;
        SetShown(*sa_->Window(), true);
        return SaveBytes<CWPlotSAWndw>(SavePlotSettings, *sa_, prefix, name);
      }
      case Kind::kPers: {
        pers_ = MakePers(lv::Rect{20, 30, 820, 630});
        CWPersSpecSettings s;
        // Both power limits are exact in binary, so they go through single precision and text
        // without a rounding difference.
        s.minPower = -80.5f;
        s.maxPower = 12.25f;
        s.autoFreqRange = false;
        s.startFreq = -2e6;
        s.stopFreq = 3e6;
        s.autoRBW = false;
        s.rbw = 2e4;
        s.persistenceType = 2;
        s.overlayTrace = false;
        s.spectraPerInput = 24;
        pers_->StoreSettings(s);
        SetShown(*pers_->Window(), true);
        return SaveBytes<CWPlotPersSpecWndw>(SavePlotSettings, *pers_, prefix, name);
      }
      case Kind::kSpgm: {
        spgm_ = MakeSpgm(lv::Rect{100, 90, 700, 590});
        // Named initialisers must follow the order in which the members are declared, and a member
        // left out keeps its default.
        spgm_->StoreSettings({.autoTimeRange = false, .timeRange = 2e-3, .autoFreqRange = false, .startFreq = -1e6,
                              .stopFreq = 2e6, .autoRBW = false, .rbw = 3e4, .windowShape = 6, .minPower = -90.0f,
                              .maxPower = -10.0f});
        SetShown(*spgm_->Window(), true);
        return SaveBytes<CWPlotSpgmWndw>(SavePlotSettings, *spgm_, prefix, name);
      }
    }
    // Reached only for a value outside the enumeration.
    return {};
  }

  // Recalls into the window MakeAndSave left and saves it again. No new window is made, because a
  // refused value has to fall back on what this window holds. The prefix is the same both times,
  // so the two files can be compared byte for byte.
  std::string RecallAndSave(Kind kind, const std::string& from, const std::string& name) {
    const std::wstring prefix = WidePrefix(kind);
    switch (kind) {
      case Kind::kTD:
        RecallFrom<CWPlotCTDWndw>(RecallPlotSettings, *td_, prefix, from);
        return SaveBytes<CWPlotCTDWndw>(SavePlotSettings, *td_, prefix, name);
      case Kind::kSpectrumACPR:
      case Kind::kSpectrumPiB:
        RecallFrom<CWPlotSAWndw>(RecallPlotSettings, *sa_, prefix, from);
        return SaveBytes<CWPlotSAWndw>(SavePlotSettings, *sa_, prefix, name);
      case Kind::kPers:
        RecallFrom<CWPlotPersSpecWndw>(RecallPlotSettings, *pers_, prefix, from);
        return SaveBytes<CWPlotPersSpecWndw>(SavePlotSettings, *pers_, prefix, name);
      case Kind::kSpgm:
        RecallFrom<CWPlotSpgmWndw>(RecallPlotSettings, *spgm_, prefix, from);
        return SaveBytes<CWPlotSpgmWndw>(SavePlotSettings, *spgm_, prefix, name);
    }
    return {};
  }

  // The plot windows live in the base fixture's frame, so they are released before the base
  // destroys it and shuts the GUI runtime down.
  void TearDown() override {
    td_.reset();
    sa_.reset();
    pers_.reset();
    spgm_.reset();
    PlotKeys::TearDown();
  }

  // Each pointer is null until its kind is first made, and then holds the window of the latest
  // case of that kind.
  std::unique_ptr<CWPlotCTDWndw> td_;
  std::unique_ptr<CWPlotSAWndw> sa_;
  std::unique_ptr<CWPlotPersSpecWndw> pers_;
  std::unique_ptr<CWPlotSpgmWndw> spgm_;
};

// Save, spoil, recall, save again: the last file must equal the first. For an x scale of 5 to 1,
// both keys must come back as the window's own -1 and 2.
TEST_F(RecallRange, AnInvalidValueKeepsTheCurrentOne) {
  int index = 0;
  for (const Case& c : kCases) {
    std::string label = std::string(Prefix(c.kind));
    for (const auto& [key, text] : c.spoiled) label += " " + key + " = " + text + ";";
    SCOPED_TRACE(label);
    // The index gives each case its own three files, so a recall cannot pick up the file of
    // another case.
    const std::string saved = "saved" + std::to_string(index) + ".txt";
    const std::string spoiled = "spoiled" + std::to_string(index) + ".txt";
    const std::string again = "again" + std::to_string(index) + ".txt";
    ++index;

    const std::string original = MakeAndSave(c.kind, saved);
    std::string bytes = original;
    // Several replacements build up in the same text, so a pair is recalled together from one
    // file.
    for (const auto& [key, text] : c.spoiled) {
      // If a key were renamed, the file would stay unspoiled and the case would pass without
      // testing anything.
      ASSERT_TRUE(Spoil(bytes, Prefix(c.kind), key, text)) << key << " is not in the saved file";
    }
    // This catches the other way to test nothing, a spoiled text that equals the saved one.
    ASSERT_NE(bytes, original);
    {
      // Binary mode keeps the line ends as they were saved, and the block closes the file before
      // it is recalled.
      std::ofstream out(Path(spoiled), std::ios::binary);
      out << bytes;
    }
    // Comparing whole files also shows that refusing one value disturbs none of the others.
    EXPECT_EQ(RecallAndSave(c.kind, spoiled, again), original);
  }
}

// The spoiled values above are refused; the same keys with valid values are
// taken (so the refusals are not a recall that reads nothing).
TEST_F(RecallRange, TheSameKeysWithValidValuesAreTaken) {
  struct Good {
    Kind kind;
    std::string key;
    std::string text;
  };
  // Several values sit right at the edge of what is accepted: plot type 5 is taken while 6 is
  // refused above, window 8 while 9 is refused, and 2 frequencies while 1 is refused. The texts
  // are in the form the save writes, with sixteen decimals, and stand for numbers that are exact
  // in binary, so they come back character for character.
  const Good goods[] = {
      {Kind::kTD, "Plot type", "5"},
      {Kind::kTD, "Xscale min value", "-1.5000000000000000e+00"},
      {Kind::kSpectrumACPR, "Num freqs", "2"},
      {Kind::kSpectrumACPR, "RBW", "5.0000000000000000e+03"},
      {Kind::kSpectrumACPR, "Num avgs", "1"},
      {Kind::kSpectrumACPR, "ACPR avg factor", "1"},
      {Kind::kSpectrumACPR, "ACPR extra offset", "-7.5000000000000000e+06"},
      {Kind::kSpectrumPiB, "PiB band1 BW", "1.0000000000000000e+03"},
      {Kind::kPers, "Persistence type", "0"},
      {Kind::kPers, "Num spectra", "1"},
      {Kind::kSpgm, "DSP window", "8"},
      {Kind::kSpgm, "Time range", "9.7656250000000000e-04"},
  };
  int index = 0;
  for (const Good& g : goods) {
    SCOPED_TRACE(std::string(Prefix(g.kind)) + g.key + " = " + g.text);
    const std::string n = std::to_string(index++);
    std::string bytes = MakeAndSave(g.kind, "saved" + n + ".txt");
    // The good value goes in the same way as the bad ones, so the two tests differ in the value
    // alone.
    ASSERT_TRUE(Spoil(bytes, Prefix(g.kind), g.key, g.text));
    {
      std::ofstream out(Path("good" + n + ".txt"), std::ios::binary);
      out << bytes;
    }
    const std::string after = RecallAndSave(g.kind, "good" + n + ".txt", "again" + n + ".txt");
    // The line end is part of the search, because "Num avgs = 1" would otherwise also be found in
    // the old line with 10.
    EXPECT_NE(after.find(std::string(Prefix(g.kind)) + g.key + " = " + g.text + "\r\n"), std::string::npos)
        << after;
  }
}

}  // namespace
}  // namespace lv_keys_test
