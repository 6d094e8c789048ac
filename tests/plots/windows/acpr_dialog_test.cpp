// CWACPRDlg ("Adjacent Channel Power Ratio") on real widgets: its template,
// the band set shown with units, the boxes that edits tick, and what Accept
// stores (switched-off bands keep their values, averaging rules, results
// untouched).
#include "plots/windows/acpr_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/plots/windows/dialog_fixture.h"

namespace {

using lv::DialogStep;

// Stored is the reference set that later checks compare against, and Fill loads a dialog with it.
// Tests that start from a bare CWACPRDlg instead see the defaults.
class ACPRDlgTest : public lv_test::SettingsDialogTest {
 protected:
  // A band set away from the defaults, with results.
  static CQACPRMeasBands Stored() {
    CQACPRMeasBands b;
    b.centerOffset = 250e3;
    b.centerBW = 3.84e6;
    // With the default, relative offsets are on, so false here shows that the dialog loads this
    // switch rather than keeping its default.
    b.adjRelToCenter = false;
    b.adjacentOffset = 5e6;
    b.adjacentBW = 3.84e6;
    b.adjacent2On = false;
    b.adjacent2Offset = 10e6;
    b.adjacent2BW = 1.5e6;
    b.extraOn = true;
    b.extraOffset = -750.0;
    b.extraBW = 200e3;
    b.avgOn = true;
    b.avgFactor = 8;
    // From here on, apart from the name, the fields are measurement state that no control edits.
    // They are nonzero so that a reset or a swap with avgFactor (8 against 3) would show after
    // Accept.
    b.numAvgs = 3;
    b.resultsValid = true;
    b.centerPower = 0.25f;
    b.lowerRatioAvg = 0.001f;
    b.SetName(L"LTE");
    return b;
  }
  // The measurement switch is a member of the dialog, not of the band set, so it is set
  // separately. Tests pass false when they need to see that ticks made by edits do not reach it.
  static void Fill(CWACPRDlg& d, bool on = true) {
    const CQACPRMeasBands b = Stored();
    d.Bands().Set(&b);
    d.measOn = on;
  }
};

TEST_F(ACPRDlgTest, TemplateControlsSitAtTheirRectangles) {
  CWACPRDlg d;
  EXPECT_EQ(d.Template().name, "ACPRDialog");
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      EXPECT_EQ(dlg.GetCaption(), L"Adjacent Channel Power Ratio");
                      ExpectDialogInvariants(dlg);
                    }),
                    DialogStep::Click(kIdcACPRCancel)}),
            0);
}

TEST_F(ACPRDlgTest, ShowsTheBandSetInItsUnitsWithTheStoredSwitches) {
  CWACPRDlg d;
  // The switch starts off so that a tick left behind by filling the text fields would be noticed.
  Fill(d, false);
  struct Field {
    int id;
    const wchar_t* text;
    const wchar_t* unit;
  };
  // The unit follows the magnitude and the text has three decimals: 250e3 reads 250.000 kHz and
  // 3.84e6 reads 3.840 MHz. For -750.0 the sign plays no part in the choice, so it stays in Hz.
  const Field fields[] = {
      {kIdcACPRCenterOffset, L"250.000", L"kHz"}, {kIdcACPRCenterBW, L"3.840", L"MHz"},
      {kIdcACPRAdjOffset, L"5.000", L"MHz"},      {kIdcACPRAdjBW, L"3.840", L"MHz"},
      {kIdcACPRAdj2Offset, L"10.000", L"MHz"},    {kIdcACPRAdj2BW, L"1.500", L"MHz"},
      {kIdcACPRExtraOffset, L"-750.000", L"Hz"},  {kIdcACPRExtraBW, L"200.000", L"kHz"},
  };
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      for (const Field& f : fields) {
                        EXPECT_EQ(dlg.GetItemText(f.id), f.text) << f.id;
                        // The control showing the unit has the id right after its field's id.
                        // Renumbering the dialog's ids must keep each pair adjacent or this lookup
                        // reads another control.
                        EXPECT_EQ(dlg.GetItemText(f.id + 1), f.unit) << f.id;
                      }
                      // This is avgFactor, the requested count, and not numAvgs, which is 3 in the
                      // stored set.
                      EXPECT_EQ(dlg.GetItemText(kIdcACPRNumAvgs), L"8");
                      // The texts ticked every box; the stored switches win.
                      EXPECT_EQ(dlg.GetCheck(kIdcACPROn), lv::kUnchecked);
                      // The band is off, yet its offset and bandwidth are expected above:
                      // switching a band off does not blank its fields.
                      EXPECT_EQ(dlg.GetCheck(kIdcACPRAdj2On), lv::kUnchecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcACPRExtraOn), lv::kChecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcACPRRelToCenter), lv::kUnchecked);
                      EXPECT_EQ(dlg.GetCheck(kIdcACPRAvgOn), lv::kChecked);
                    }),
                    DialogStep::Escape()}),
            0);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ACPRDlgTest, EditsTickTheMeasurementAndTheirBandSwitch) {
  struct Case {
    const char* name;
    DialogStep step;
    // Zero equals none of the box ids compared below, so such a row expects all three band and
    // averaging boxes to stay clear.
    int alsoTicked;  // besides "ACPR measurement on"; 0 for none
  };
  // Both text edits and unit choices are covered, since either counts as an edit. The centre and
  // first adjacent band have no switch of their own, so their rows tick only the measurement.
  const Case cases[] = {
      {"centre offset", DialogStep::Type(kIdcACPRCenterOffset, L"1"), 0},
      {"centre bandwidth unit", ChooseUnit(kIdcACPRCenterBWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kKHz)), 0},
      {"adjacent bandwidth", DialogStep::Type(kIdcACPRAdjBW, L"2"), 0},
      {"adjacent 2 offset", DialogStep::Type(kIdcACPRAdj2Offset, L"12"), kIdcACPRAdj2On},
      {"adjacent 2 bandwidth unit", ChooseUnit(kIdcACPRAdj2BWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kHz)),
       kIdcACPRAdj2On},
      {"extra bandwidth", DialogStep::Type(kIdcACPRExtraBW, L"3"), kIdcACPRExtraOn},
      {"number of averages", DialogStep::Type(kIdcACPRNumAvgs, L"4"), kIdcACPRAvgOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWACPRDlg d;  // defaults: every switch off but the relative offsets
    EXPECT_EQ(Run(d, {c.step, Read([&](lv::Dialog& dlg) {
                        EXPECT_EQ(dlg.GetCheck(kIdcACPROn), lv::kChecked);
                        // At most one of the three boxes may be ticked. After typing the adjacent
                        // 2 offset, for instance, the extra and averaging boxes must still be
                        // clear.
                        for (int box : {kIdcACPRAdj2On, kIdcACPRExtraOn, kIdcACPRAvgOn}) {
                          EXPECT_EQ(dlg.GetCheck(box), box == c.alsoTicked ? lv::kChecked : lv::kUnchecked) << box;
                        }
                        EXPECT_EQ(dlg.GetCheck(kIdcACPRRelToCenter), lv::kChecked);
                      }),
                      DialogStep::Click(kIdcACPRAccept)}),
              1);
    // Accept has to carry the ticks into the members, so the same expectations are repeated on the
    // stored values.
    EXPECT_TRUE(d.measOn);
    EXPECT_EQ(d.Bands().adjacent2On, c.alsoTicked == kIdcACPRAdj2On);
    EXPECT_EQ(d.Bands().extraOn, c.alsoTicked == kIdcACPRExtraOn);
    EXPECT_EQ(d.Bands().avgOn, c.alsoTicked == kIdcACPRAvgOn);
  }
}

TEST_F(ACPRDlgTest, AcceptStoresTheLayoutAndKeepsTheResults) {
  CWACPRDlg d;
  Fill(d);
  // GHz is chosen before 0.5 is typed, so the text is read in the new unit: 0.5 * 1e9 = 0.5e9. The
  // other edits keep the unit shown, as with -125 in kHz, which gives -125e3.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcACPRCenterOffset, L"-125"),
                    ChooseUnit(kIdcACPRAdjOffsetUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kGHz)),
                    DialogStep::Type(kIdcACPRAdjOffset, L"0.5"), DialogStep::Type(kIdcACPRAdj2Offset, L"20"),
                    DialogStep::Type(kIdcACPRExtraBW, L"50"), DialogStep::Check(kIdcACPRRelToCenter, lv::kChecked),
                    DialogStep::Type(kIdcACPRNumAvgs, L"16"), DialogStep::Click(kIdcACPRAccept)}),
            1);
  const CQACPRMeasBands want = Stored();
  const CQACPRMeasBands& b = d.Bands();
  EXPECT_TRUE(d.measOn);
  EXPECT_DOUBLE_EQ(b.centerOffset, -125e3);
  // Nobody typed here; the value went out as 3.840 MHz and has to come back as the same number.
  EXPECT_DOUBLE_EQ(b.centerBW, 3.84e6);
  EXPECT_DOUBLE_EQ(b.adjacentOffset, 0.5e9);
  EXPECT_DOUBLE_EQ(b.adjacentBW, 3.84e6);
  EXPECT_TRUE(b.adjacent2On);  // typing ticked it
  EXPECT_DOUBLE_EQ(b.adjacent2Offset, 20e6);
  // Only the offset of this band was edited. Its bandwidth is now read as well, because the band
  // is on, and must still match the stored 1.5 MHz.
  EXPECT_DOUBLE_EQ(b.adjacent2BW, 1.5e6);
  EXPECT_TRUE(b.extraOn);
  EXPECT_DOUBLE_EQ(b.extraOffset, -750.0);
  EXPECT_DOUBLE_EQ(b.extraBW, 50e3);
  EXPECT_TRUE(b.adjRelToCenter);
  EXPECT_TRUE(b.avgOn);
  EXPECT_EQ(b.avgFactor, 16);
  // The measured results and the running average are not the dialog's.
  EXPECT_EQ(b.numAvgs, want.numAvgs);
  EXPECT_EQ(b.resultsValid, want.resultsValid);
  // Exact float equality is intended: Accept must leave these values alone, so no rounding is
  // allowed for.
  EXPECT_EQ(b.centerPower, want.centerPower);
  EXPECT_EQ(b.lowerRatioAvg, want.lowerRatioAvg);
  EXPECT_EQ(std::wstring(b.GetName()), L"LTE");
}

TEST_F(ACPRDlgTest, BandsSwitchedOffKeepTheValuesThatWereShown) {
  CWACPRDlg d;
  // Adjacent 2 starts off and extra starts on, so the two bands reach the cleared state from
  // opposite sides. Each box is cleared after the typing, because typing would tick it again.
  Fill(d);
  // Typing ticks the switches; clearing them again drops the typed values.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcACPRAdj2Offset, L"99"), DialogStep::Type(kIdcACPRAdj2BW, L"98"),
                    DialogStep::Check(kIdcACPRAdj2On, lv::kUnchecked), DialogStep::Type(kIdcACPRExtraOffset, L"97"),
                    DialogStep::Check(kIdcACPRExtraOn, lv::kUnchecked), DialogStep::Click(kIdcACPRAccept)}),
            1);
  EXPECT_FALSE(d.Bands().adjacent2On);
  // Had the typed 99 been taken despite the cleared box, this would be 99e6.
  EXPECT_DOUBLE_EQ(d.Bands().adjacent2Offset, 10e6);
  EXPECT_DOUBLE_EQ(d.Bands().adjacent2BW, 1.5e6);
  EXPECT_FALSE(d.Bands().extraOn);
  EXPECT_DOUBLE_EQ(d.Bands().extraOffset, -750.0);
}

TEST_F(ACPRDlgTest, AveragingFollowsTheBoxAndTheCount) {
  struct Case {
    const char* name;
    const wchar_t* text;
    // The box state is applied after the count is typed, since typing alone ticks the box.
    int box;
    bool on;
    int factor;
  };
  // Counts below one are raised to one. Clearing the box stores 1, neither the typed 12 nor the
  // earlier 8, unlike a switched-off band, which keeps its old values.
  const Case cases[] = {
      {"count", L"12", lv::kChecked, true, 12},
      {"zero becomes one", L"0", lv::kChecked, true, 1},
      {"negative becomes one", L"-5", lv::kChecked, true, 1},
      {"box cleared", L"12", lv::kUnchecked, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWACPRDlg d;
    Fill(d);
    EXPECT_EQ(Run(d, {DialogStep::Type(kIdcACPRNumAvgs, c.text), DialogStep::Check(kIdcACPRAvgOn, c.box),
                      DialogStep::Click(kIdcACPRAccept)}),
              1);
    EXPECT_EQ(d.Bands().avgOn, c.on);
    EXPECT_EQ(d.Bands().avgFactor, c.factor);
  }
}

TEST_F(ACPRDlgTest, CancelEscapeAndCloseBoxAnswerZeroAndChangeNothing) {
  for (const DialogStep& end : {DialogStep::Click(kIdcACPRCancel), DialogStep::Escape(), DialogStep::CloseBox()}) {
    CWACPRDlg d;
    // Both edits tick the measurement box, so starting from false shows that the tick is dropped
    // along with the typed values.
    Fill(d, false);
    EXPECT_EQ(Run(d, {DialogStep::Type(kIdcACPRCenterBW, L"1"), DialogStep::Type(kIdcACPRNumAvgs, L"2"), end}), 0);
    EXPECT_FALSE(d.measOn);
    EXPECT_DOUBLE_EQ(d.Bands().centerBW, 3.84e6);
    EXPECT_EQ(d.Bands().avgFactor, 8);
  }
}

// A field that Accept reads whose text is not wholly a number refuses
// Accept naming it; the dialog stays open and the band set stays as it was.
// A switched-off band's fields are not read.
TEST_F(ACPRDlgTest, TextsThatAreNotWhollyANumberAreRefusedNamingTheirField) {
  // A prefix that parses is not enough: "5,5" and " 75 kHz" begin with digits and are still
  // refused, as are "inf" and empty text. The extra band and averaging rows rely on Stored having
  // those switches on, otherwise their fields would not be read.
  const FieldText cases[] = {
      {kIdcACPRCenterOffset, L"x", L"Center offset frequency"},
      {kIdcACPRCenterBW, L"inf", L"Center bandwidth"},
      {kIdcACPRAdjOffset, L"5,5", L"Adjacent offset frequency"},
      {kIdcACPRExtraBW, L" 75 kHz", L"Extra bandwidth"},
      {kIdcACPRNumAvgs, L"many", L"Number of averages"},
      {kIdcACPRNumAvgs, L"", L"Number of averages"},
  };
  for (const FieldText& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    CWACPRDlg d;
    Fill(d, false);
    // The 1 is a valid edit that must not be stored when another field is refused. The "?" sits in
    // a band switched off afterwards, so it must not be the field named. In the centre bandwidth
    // row, "inf" is typed later and replaces the 1.
    ExpectRefused(d, c, kIdcACPRAccept, kIdcACPRCancel,
                  {DialogStep::Type(kIdcACPRCenterBW, L"1"), DialogStep::Type(kIdcACPRAdj2BW, L"?"),
                   DialogStep::Check(kIdcACPRAdj2On, lv::kUnchecked)});
    EXPECT_FALSE(d.measOn);
    EXPECT_DOUBLE_EQ(d.Bands().centerOffset, 250e3);
    // A partial store would leave 1e6 here, from the valid edit made before the refusal.
    EXPECT_DOUBLE_EQ(d.Bands().centerBW, 3.84e6);
    EXPECT_DOUBLE_EQ(d.Bands().adjacentOffset, 5e6);
    EXPECT_DOUBLE_EQ(d.Bands().extraBW, 200e3);
    EXPECT_EQ(d.Bands().avgFactor, 8);
  }
}

TEST_F(ACPRDlgTest, Gallery) {
  CWACPRDlg d;
  // The stored set fills the fields with varied values and units, so the picture and the
  // accessibility check cover a populated dialog.
  Fill(d);
  EXPECT_EQ(Run(d, {DialogStep::SavePng(lv_test::DialogPngPath("acpr_dialog")), ExpectAccessible(), DialogStep::Escape()}), 0);
}

}  // namespace
