// CWPlotPersSpecDlg ("Persistence Spectrum") on real widgets: its template and
// lists, values shown with their units and decimals, the boxes edits clear,
// the persistence types and what each end of the dialog leaves.
#include "plots/windows/persistence_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/plots/windows/dialog_fixture.h"

namespace {

using lv::DialogStep;

// Run plays the listed steps on an open dialog and gives its answer: 1 after Accept, 0 after
// Cancel, Escape or the close box. Checks of the controls go inside a Read step, while the window
// exists; checks of the stored fields come after Run.
class PersSpecDlgTest : public lv_test::SettingsDialogTest {
 protected:
  // The three switches are the reverse of the dialog's defaults, so a test can tell a kept value
  // from an untouched one. The two powers, -87.25 and 12.5, are exact in binary, which lets the
  // float fields be compared with EXPECT_EQ.
  static void FillManual(CWPlotPersSpecDlg& d) {
    d.autoFreqRange = false;
    d.autoRBW = false;
    d.overlayTrace = false;
    d.spectraPerInput = 16;
    d.minPower = -87.25f;
    d.maxPower = 12.5f;
    d.startFreq = -20e6;
    d.stopFreq = 20e6;
    d.rbw = 2.5e3;
    d.persistenceType = 2;
  }
};

TEST_F(PersSpecDlgTest, TemplateControlsSitAtTheirRectanglesAndThePersistenceList) {
  CWPlotPersSpecDlg d;
  EXPECT_EQ(d.Template().name, "PersSpecDialog");
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      EXPECT_EQ(dlg.GetCaption(), L"Persistence Spectrum");
                      ExpectDialogInvariants(dlg);
                      // A failed ASSERT leaves just this lambda; it is here so that the loop below
                      // does not ask for entries a shorter list lacks.
                      ASSERT_EQ(dlg.GetCount(kIdcPersPersistence), 4);
                      const wchar_t* entries[] = {L"Infinite", L"Slow decay", L"Medium decay", L"Fast decay"};
                      for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(dlg.GetListText(kIdcPersPersistence, i), entries[i]);
                      }
                    }),
                    DialogStep::Click(kIdcPersCancel)}),
            0);
  // The style is read from the template, not from a live control, so this needs no open dialog.
  // The ASSERT that follows protects the dereference.
  const lv::ControlTemplate* overlay = lv::FindControl(d.Template(), kIdcPersOverlay);
  ASSERT_NE(overlay, nullptr);
  EXPECT_NE(overlay->style & lv::kStyleLeftText, 0u) << "the text stands left of the box";
}

TEST_F(PersSpecDlgTest, ShowsValuesWithTheirUnitsAndDecimals) {
  struct Case {
    const char* name;
    bool manual;
    const wchar_t* start;
    const wchar_t* startUnit;
    const wchar_t* rbw;
    const wchar_t* rbwUnit;
    const wchar_t* minPower;
    const wchar_t* maxPower;
    int persistence;
    const wchar_t* spectra;
    // One expected state serves the three boxes, since the defaults have them all ticked and
    // FillManual clears them all.
    int boxes;
  };
  // Frequencies get three decimals and a unit that fits their size: -20e6 shows as -20.000 MHz,
  // 2.5e3 as 2.500 kHz and zero as 0.000 Hz. Powers get two decimals. The default persistence is
  // entry 1, "Slow decay".
  const Case cases[] = {
      {"defaults", false, L"0.000", L"Hz", L"0.000", L"Hz", L"-100.00", L"0.00", 1, L"0", lv::kChecked},
      {"manual", true, L"-20.000", L"MHz", L"2.500", L"kHz", L"-87.25", L"12.50", 2, L"16", lv::kUnchecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotPersSpecDlg d;
    if (c.manual) {
      FillManual(d);
    }
    EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                        EXPECT_EQ(dlg.GetItemText(kIdcPersStart), c.start);
                        EXPECT_EQ(dlg.GetItemText(kIdcPersStartUnits), c.startUnit);
                        EXPECT_EQ(dlg.GetItemText(kIdcPersRBW), c.rbw);
                        EXPECT_EQ(dlg.GetItemText(kIdcPersRBWUnits), c.rbwUnit);
                        EXPECT_EQ(dlg.GetItemText(kIdcPersMinPower), c.minPower);
                        EXPECT_EQ(dlg.GetItemText(kIdcPersMaxPower), c.maxPower);
                        EXPECT_EQ(dlg.GetCurSel(kIdcPersPersistence), c.persistence);
                        EXPECT_EQ(dlg.GetItemText(kIdcPersNumSpectra), c.spectra);
                        EXPECT_EQ(dlg.GetCheck(kIdcPersAutoFreqRange), c.boxes);
                        EXPECT_EQ(dlg.GetCheck(kIdcPersAutoRBW), c.boxes);
                        EXPECT_EQ(dlg.GetCheck(kIdcPersOverlay), c.boxes);
                      }),
                      DialogStep::Escape()}),
              0);
  }
}

TEST_F(PersSpecDlgTest, PersistenceTypesOutsideTheListShowInfinite) {
  // The list has entries 0 to 3, so 4 is the first value past its end and -1 lies before its
  // start; 0 is the valid entry that the others fall back to.
  for (int type : {0, 4, -1, 1000}) {
    SCOPED_TRACE(type);
    CWPlotPersSpecDlg d;
    d.persistenceType = type;
    // -2 is neither an entry nor the -1 of an empty selection, so the check below also fails if
    // the Read step did not run.
    int shown = -2;
    EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) { shown = dlg.GetCurSel(kIdcPersPersistence); }),
                      DialogStep::Click(kIdcPersAccept)}),
              1);
    EXPECT_EQ(shown, 0);
    // Accept stores the entry that was shown, so an unknown type such as 1000 does not survive an
    // opening: it comes back as 0.
    EXPECT_EQ(d.persistenceType, 0);
  }
}

TEST_F(PersSpecDlgTest, NoPersistenceSelectionStoresInfinite) {
  CWPlotPersSpecDlg d;
  // Starting from 3 makes the final 0 a value that Accept wrote, not one left from the start.
  d.persistenceType = 3;
  EXPECT_EQ(Run(d, {Read([](lv::Dialog& dlg) { EXPECT_TRUE(dlg.SetCurSel(kIdcPersPersistence, -1)); }),
                    DialogStep::Click(kIdcPersAccept)}),
            1);
  EXPECT_EQ(d.persistenceType, 0);
}

TEST_F(PersSpecDlgTest, EditsAndUnitButtonsClearTheirAutomaticBox) {
  struct Case {
    const char* name;
    DialogStep step;
    // The box that must be off afterwards; 0 means that the edit belongs to no automatic box.
    int cleared;
  };
  const Case cases[] = {
      {"start", DialogStep::Type(kIdcPersStart, L"1"), kIdcPersAutoFreqRange},
      {"stop unit", ChooseUnit(kIdcPersStopUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kKHz)),
       kIdcPersAutoFreqRange},
      {"rbw", DialogStep::Type(kIdcPersRBW, L"3"), kIdcPersAutoRBW},
      {"rbw unit", ChooseUnit(kIdcPersRBWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kMHz)), kIdcPersAutoRBW},
      {"max power", DialogStep::Type(kIdcPersMaxPower, L"-10"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotPersSpecDlg d;
    // The dialog starts from its defaults with its boxes ticked, so a box found off after Accept
    // was cleared by this one step.
    EXPECT_EQ(Run(d, {c.step, DialogStep::Click(kIdcPersAccept)}), 1);
    // For "rbw" this expects autoFreqRange true and autoRBW false; for "max power" both stay true.
    EXPECT_EQ(d.autoFreqRange, c.cleared != kIdcPersAutoFreqRange);
    EXPECT_EQ(d.autoRBW, c.cleared != kIdcPersAutoRBW);
    EXPECT_TRUE(d.overlayTrace);
  }
}

TEST_F(PersSpecDlgTest, AcceptStoresEveryField) {
  CWPlotPersSpecDlg d;
  FillManual(d);
  // Start and Stop keep the MHz they were shown in, so -5.5 becomes -5.5e6. The RBW unit is
  // changed to Hz before 750 is typed, so the result does not depend on what a unit change does to
  // a text already there.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcPersStart, L"-5.5"), DialogStep::Type(kIdcPersStop, L"7"),
                    ChooseUnit(kIdcPersRBWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kHz)),
                    DialogStep::Type(kIdcPersRBW, L"750"), DialogStep::Type(kIdcPersMinPower, L"-120.5"),
                    DialogStep::Type(kIdcPersMaxPower, L"-3"), DialogStep::Pick(kIdcPersPersistence, 3),
                    DialogStep::Type(kIdcPersNumSpectra, L"64"), DialogStep::Check(kIdcPersOverlay, lv::kChecked),
                    DialogStep::Click(kIdcPersAccept)}),
            1);
  EXPECT_FALSE(d.autoFreqRange);
  EXPECT_DOUBLE_EQ(d.startFreq, -5.5e6);
  EXPECT_DOUBLE_EQ(d.stopFreq, 7e6);
  EXPECT_FALSE(d.autoRBW);
  EXPECT_DOUBLE_EQ(d.rbw, 750.0);
  EXPECT_EQ(d.minPower, -120.5f);
  EXPECT_EQ(d.maxPower, -3.0f);
  EXPECT_EQ(d.persistenceType, 3);  // "Fast decay"
  EXPECT_EQ(d.spectraPerInput, 64);
  EXPECT_TRUE(d.overlayTrace);
  EXPECT_TRUE(messages_.empty());
}

// A text that is not wholly a number refuses Accept naming its field; the
// dialog stays open and every value stays as shown.
TEST_F(PersSpecDlgTest, TextsThatAreNotWhollyANumberAreRefusedNamingTheirField) {
  // Each row gives the field, the text typed into it and the field name expected in the refusal.
  // The number of spectra is a whole number, so 8.5 is refused there, and so is an empty text.
  const FieldText cases[] = {
      {kIdcPersStop, L"--", L"Stop"},
      {kIdcPersStart, L"-1,25", L"Start"},
      {kIdcPersMinPower, L"low", L"Min power"},
      {kIdcPersMaxPower, L"1e99", L"Max power"},  // beyond a float
      {kIdcPersNumSpectra, L"", L"Number of spectra per input"},
      {kIdcPersNumSpectra, L"8.5", L"Number of spectra per input"},
  };
  for (const FieldText& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    CWPlotPersSpecDlg d;
    FillManual(d);
    // The extra step makes a valid edit of Min power. If a refused Accept stored the good fields
    // before it met the bad one, minPower would become -100 instead of staying at -87.25.
    ExpectRefused(d, c, kIdcPersAccept, kIdcPersCancel, {DialogStep::Type(kIdcPersMinPower, L"-100")});
    EXPECT_DOUBLE_EQ(d.stopFreq, 20e6);
    EXPECT_EQ(d.minPower, -87.25f);
    EXPECT_EQ(d.maxPower, 12.5f);
    EXPECT_EQ(d.spectraPerInput, 16);
  }
}

TEST_F(PersSpecDlgTest, CancelEscapeAndCloseBoxAnswerZeroAndChangeNothing) {
  for (const DialogStep& end : {DialogStep::Click(kIdcPersCancel), DialogStep::Escape(), DialogStep::CloseBox()}) {
    CWPlotPersSpecDlg d;
    FillManual(d);
    // Both edits differ from the filled values (entry 0 against 2, 1 MHz against -20 MHz), so a
    // field stored by mistake would show.
    EXPECT_EQ(Run(d, {DialogStep::Pick(kIdcPersPersistence, 0), DialogStep::Type(kIdcPersStart, L"1"), end}), 0);
    EXPECT_EQ(d.persistenceType, 2);
    EXPECT_DOUBLE_EQ(d.startFreq, -20e6);
  }
}

TEST_F(PersSpecDlgTest, Gallery) {
  CWPlotPersSpecDlg d;
  FillManual(d);
  // With the overlay on, the picture shows a ticked box next to cleared ones. The accessibility
  // check needs the open window, so it stands before Escape.
  d.overlayTrace = true;
  EXPECT_EQ(Run(d, {DialogStep::SavePng(lv_test::DialogPngPath("pers_spec_dialog")), ExpectAccessible(), DialogStep::Escape()}), 0);
}

}  // namespace
