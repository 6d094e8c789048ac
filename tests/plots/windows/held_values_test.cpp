// The five settings dialogs holding values that their fields' fixed
// decimals would round: each field shows its value, and Accept without an
// edit, after Tab has been into every field and out, keeps every value bit
// for bit.
#include <cfloat>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/spectral/acpr.h"
#include "core/spectral/power_in_band.h"
#include "platform/text.h"
#include "plots/windows/acpr_dialog.h"
#include "plots/windows/persistence_dialog.h"
#include "plots/windows/pib_dialog.h"
#include "plots/windows/spectrum_dialog.h"
#include "plots/windows/spgm_dialog.h"
#include "tests/plots/windows/dialog_fixture.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/field_values.h"

namespace {

using lv::DialogStep;

// Feeds each dialog from shared lists of awkward values and checks it in the same three steps. A
// test fills the dialog's members for case i, then calls Run with steps that compare the shown
// text, Tab through the fields and click Accept, and last compares the members bit for bit with
// values worked out again from i. The frequency list sets the number of cases. Field k of case i
// takes entry i + k, wrapping at the end, so over the cases each frequency passes through each
// frequency field.
class HeldValuesTest : public lv_test::SettingsDialogTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first. Each list is then assigned whole before its extreme value
    // is appended, since the assignment replaces what the vector held.
    SettingsDialogTest::SetUp();
    hertz_ = lv_test::kOffGridHertz;
    hertz_.push_back(lv_test::LargestTyped(1e9));
    seconds_ = lv_test::kOffGridSeconds;
    seconds_.push_back(lv_test::LargestTyped(1.0));
    levels_ = lv_test::kOffGridLevels;
    levels_.push_back(FLT_MAX);
  }
  // The value for field k of case i.
  double Hertz(size_t i, size_t k) const { return hertz_[(i + k) % hertz_.size()]; }
  // The tests count i over hertz_, not over this list, so the index wraps where this list is the
  // shorter one. The same holds for Level.
  double Seconds(size_t i) const { return seconds_[i % seconds_.size()]; }
  float Level(size_t i) const { return levels_[i % levels_.size()]; }

  // A step that expects each field's text to read back to its value in the
  // unit its button shows.
  struct Shown {
    int edit;
    CWUnitsButton* units;  // null: no unit
    double value;
    double resolution;
    // The value is kept as a double and cast back to float for the comparison. Float to double to
    // float is exact, so nothing is lost on the way.
    bool single = false;  // a field of a single-precision value
  };
  // The fields are captured by value because the step runs later, inside Run, when the caller's
  // braced list is gone. The units pointers must stay valid until then, so they point into a
  // dialog that outlives the Run call.
  static DialogStep ExpectShown(std::vector<Shown> fields) {
    return Read([fields](lv::Dialog& dlg) {
      for (const Shown& f : fields) {
        const std::wstring text = dlg.GetItemText(f.edit);
        // The multiplier is read while the dialog is open, so the text is judged in the unit shown
        // at that moment. Single-precision fields are compared without a unit.
        EXPECT_TRUE(f.single ? lv_test::ReadsBackFloat(text, static_cast<float>(f.value), f.resolution)
                             : lv_test::ReadsBack(text, f.units != nullptr ? f.units->GetMultiplier() : 1.0, f.value,
                                                  f.resolution))
            << "field " << f.edit;
      }
    });
  }
  // A step that Tabs into every field and out again (the shared dialog
  // check), which changes no value.
  static DialogStep TabThroughEveryField() {
    return Read([](lv::Dialog& dlg) { lv_test::ExpectBuiltGeometryMatches(dlg); });
  }
  template <typename T>
  static ::testing::AssertionResult Same(const T& got, const T& want) {
    // Comparing bits is stricter than ==, which takes -0.0 and 0.0 as equal. A level of 0 negated
    // for a minimum power is -0.0f, and its sign has to survive too.
    return lv_test::SameBits(&got, &want, 1);
  }
  // The manual span of case i in a dialog with a span (start, stop, RBW).
  template <typename Dialog>
  void FillSpan(Dialog& d, size_t i) const {
    // Start and stop are taken in list order without sorting, so start may lie above stop. The
    // spectrogram test needs them ordered and therefore fills its own fields.
    d.autoFreqRange = false;
    d.autoRBW = false;
    d.startFreq = Hertz(i, 0);
    d.stopFreq = Hertz(i, 1);
    d.rbw = Hertz(i, 2);
  }
  template <typename Dialog>
  void ExpectSpanKept(const Dialog& d, size_t i) const {
    EXPECT_TRUE(Same(d.startFreq, Hertz(i, 0)));
    EXPECT_TRUE(Same(d.stopFreq, Hertz(i, 1)));
    EXPECT_TRUE(Same(d.rbw, Hertz(i, 2)));
  }

  std::vector<double> hertz_;
  std::vector<double> seconds_;
  std::vector<float> levels_;
};

// These two are passed as the resolution when a field's text is read back, kHz for frequencies and
// kDb for levels. Neither one scales a value.
constexpr double kHz = lv_fields::kHertzResolution;
constexpr double kDb = lv_fields::kLevelResolution;

TEST_F(HeldValuesTest, SpectrumAnalyzer) {
  for (size_t i = 0; i < hertz_.size(); ++i) {
    SCOPED_TRACE(i);
    CWPlotSADlg d;
    FillSpan(d, i);
    d.numFreqs = 1001;
    d.numAvgs = 3;
    // Run gives 1 when the dialog is closed by Accept. The ASSERT ends the test at the first case
    // that closes otherwise, as the members would then say nothing about Accept.
    ASSERT_EQ(Run(d, {ExpectShown({{kIdcSAStart, &d.StartUnits(), Hertz(i, 0), kHz},
                                   {kIdcSAStop, &d.StopUnits(), Hertz(i, 1), kHz},
                                   {kIdcSARBW, &d.RBWUnits(), Hertz(i, 2), kHz}}),
                      TabThroughEveryField(), DialogStep::Click(kIdcSAAccept)}),
              1);
    ExpectSpanKept(d, i);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(HeldValuesTest, PersistenceSpectrum) {
  for (size_t i = 0; i < hertz_.size(); ++i) {
    SCOPED_TRACE(i);
    CWPlotPersSpecDlg d;
    FillSpan(d, i);
    // The two powers come from neighbouring entries, so a mix-up of the two fields shows up
    // wherever those entries differ in size.
    d.minPower = -Level(i);
    d.maxPower = Level(i + 1);
    ASSERT_EQ(Run(d, {ExpectShown({{kIdcPersStart, &d.StartUnits(), Hertz(i, 0), kHz},
                                   {kIdcPersStop, &d.StopUnits(), Hertz(i, 1), kHz},
                                   {kIdcPersRBW, &d.RBWUnits(), Hertz(i, 2), kHz},
                                   {kIdcPersMinPower, nullptr, -Level(i), kDb, true},
                                   {kIdcPersMaxPower, nullptr, Level(i + 1), kDb, true}}),
                      TabThroughEveryField(), DialogStep::Click(kIdcPersAccept)}),
              1);
    ExpectSpanKept(d, i);
    EXPECT_TRUE(Same(d.minPower, -Level(i)));
    EXPECT_TRUE(Same(d.maxPower, Level(i + 1)));
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(HeldValuesTest, Spectrogram) {
  for (size_t i = 0; i < hertz_.size(); ++i) {
    SCOPED_TRACE(i);
    // Its checks: a range and a bandwidth above zero, start below stop,
    // minimum power below maximum.
    const double a = Hertz(i, 0);
    const double b = Hertz(i, 1);
    const double start = std::min(a, b);
    const double stop = std::max(a, b);
    const double rbw = std::fabs(Hertz(i, 2));
    const float low = -Level(i);
    // A level of 0 would make both ends of the range equal, so 1 stands in for it.
    const float high = Level(i) == 0.0f ? 1.0f : std::fabs(Level(i));
    CWPlotSpgmDlg d;
    d.autoTimeRange = false;
    d.autoFreqRange = false;
    d.autoRBW = false;
    d.timeRange = Seconds(i);
    d.startFreq = start;
    d.stopFreq = stop;
    d.rbw = rbw;
    // This comes out as -high whatever the sign of the level. Level -2.5 gives low 2.5 and high
    // 2.5, and the smaller of 2.5 and -2.5 is -2.5; level 0 gives -1 to 1.
    d.minPower = std::min(low, -high);
    d.maxPower = high;
    // Copied before Run, because Accept may write to d.minPower and the later check would then
    // compare the member with itself.
    const float minPower = d.minPower;
    ASSERT_EQ(Run(d, {ExpectShown({{kIdcSpgmTimeRange, &d.TimeRangeUnits(), Seconds(i), lv_fields::kSecondsResolution},
                                   {kIdcSpgmStart, &d.StartUnits(), start, kHz},
                                   {kIdcSpgmStop, &d.StopUnits(), stop, kHz},
                                   {kIdcSpgmRBW, &d.RBWUnits(), rbw, kHz},
                                   {kIdcSpgmMinPower, nullptr, minPower, kDb, true},
                                   {kIdcSpgmMaxPower, nullptr, high, kDb, true}}),
                      TabThroughEveryField(), DialogStep::Click(kIdcSpgmAccept)}),
              1);
    EXPECT_TRUE(Same(d.timeRange, Seconds(i)));
    EXPECT_TRUE(Same(d.startFreq, start));
    EXPECT_TRUE(Same(d.stopFreq, stop));
    EXPECT_TRUE(Same(d.rbw, rbw));
    EXPECT_TRUE(Same(d.minPower, minPower));
    EXPECT_TRUE(Same(d.maxPower, high));
  }
  EXPECT_TRUE(messages_.empty()) << lv::WideToUtf8(messages_.empty() ? L"" : messages_[0]);
}

TEST_F(HeldValuesTest, AdjacentChannelPower) {
  // The order must match the values array below: index k ties an edit control to its member and to
  // Hertz(i, k).
  const int edits[8] = {kIdcACPRCenterOffset,  kIdcACPRCenterBW,  kIdcACPRAdjOffset,   kIdcACPRAdjBW,
                        kIdcACPRAdj2Offset,    kIdcACPRAdj2BW,    kIdcACPRExtraOffset, kIdcACPRExtraBW};
  for (size_t i = 0; i < hertz_.size(); ++i) {
    SCOPED_TRACE(i);
    CWACPRDlg d;
    CQACPRMeasBands& b = d.Bands();
    b.adjacent2On = true;
    b.extraOn = true;
    // These point into the dialog's own bands, so reading through them after Run gives what Accept
    // left there.
    double* const values[8] = {&b.centerOffset,    &b.centerBW,    &b.adjacentOffset, &b.adjacentBW,
                               &b.adjacent2Offset, &b.adjacent2BW, &b.extraOffset,    &b.extraBW};
    std::vector<Shown> shown;
    for (size_t k = 0; k < 8; ++k) {
      *values[k] = Hertz(i, k);
      shown.push_back({edits[k], d.UnitsOf(edits[k]), Hertz(i, k), kHz});
    }
    d.measOn = true;
    ASSERT_EQ(Run(d, {ExpectShown(shown), TabThroughEveryField(), DialogStep::Click(kIdcACPRAccept)}), 1);
    for (size_t k = 0; k < 8; ++k) {
      EXPECT_TRUE(Same(*values[k], Hertz(i, k))) << "field " << k;
    }
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(HeldValuesTest, PowerInBand) {
  // Offset and bandwidth alternate, so band b uses entries 2b and 2b + 1. The second band (b = 1)
  // takes entries 2 and 3, which the loops below rely on.
  const int edits[4] = {kIdcPiBBand1Offset, kIdcPiBBand1BW, kIdcPiBBand2Offset, kIdcPiBBand2BW};
  for (size_t i = 0; i < hertz_.size(); ++i) {
    SCOPED_TRACE(i);
    CWPiBDlg d;
    CQPiBMeasBandList list(2);
    list.SetSize(2);
    for (int band = 0; band < 2; ++band) {
      CQPiBMeasBand b;
      b.on = true;
      b.freq = Hertz(i, 2 * static_cast<size_t>(band));
      b.bandwidth = Hertz(i, 2 * static_cast<size_t>(band) + 1);
      list.SetItem(band, &b);
    }
    d.BandList().Set(&list);
    d.measOn = true;
    std::vector<Shown> shown;
    for (size_t k = 0; k < 4; ++k) {
      shown.push_back({edits[k], d.UnitsOf(edits[k]), Hertz(i, k), kHz});
    }
    ASSERT_EQ(Run(d, {ExpectShown(shown), TabThroughEveryField(), DialogStep::Click(kIdcPiBAccept)}), 1);
    for (int band = 0; band < 2; ++band) {
      // Read from the dialog's list again after Run, not from the local list that filled it.
      const CQPiBMeasBand& b = *d.BandList().GetItem(band);
      EXPECT_TRUE(Same(b.freq, Hertz(i, 2 * static_cast<size_t>(band)))) << "band " << band;
      EXPECT_TRUE(Same(b.bandwidth, Hertz(i, 2 * static_cast<size_t>(band) + 1))) << "band " << band;
    }
  }
  EXPECT_TRUE(errors_.empty());
}

// A manual span off the MHz grid, a bandwidth with Hz digits: every digit
// shown in its field.
TEST_F(HeldValuesTest, GallerySpectrumAnalyzer) {
  CWPlotSADlg d;
  d.autoFreqRange = false;
  d.autoRBW = false;
  d.autoNumAvgs = false;
  d.startFreq = 2412345600.0;
  d.stopFreq = 2412500000.0;
  d.rbw = 1234.5;
  d.numFreqs = 1024;
  d.numAvgs = 10;
  EXPECT_EQ(Run(d, {Read([](lv::Dialog& dlg) {
                      // The expected texts depend on the unit chosen for each value: 2412345600 Hz
                      // reads 2.4123456 in GHz, 2412500000 Hz reads 2.4125 without trailing zeros,
                      // and 1234.5 Hz reads 1.2345 in kHz. The picture is saved after these
                      // checks, and Escape then closes the dialog, for which Run gives 0.
                      EXPECT_EQ(dlg.GetItemText(kIdcSAStart), L"2.4123456");
                      EXPECT_EQ(dlg.GetItemText(kIdcSAStop), L"2.4125");
                      EXPECT_EQ(dlg.GetItemText(kIdcSARBW), L"1.2345");
                    }),
                    DialogStep::SavePng(lv_test::DialogPngPath("spectrum_dialog_off_grid")), DialogStep::Escape()}),
            0);
}

}  // namespace
