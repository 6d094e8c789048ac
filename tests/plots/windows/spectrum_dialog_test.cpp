// CWPlotSADlg ("Spectrum Analyzer") on real widgets: its template, the values
// shown with their units, the boxes that edits clear, and what each way of
// ending the dialog leaves in its fields.
#include "plots/windows/spectrum_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/plots/windows/dialog_fixture.h"
#include "platform/text.h"

namespace {

using lv::DialogStep;

// Each test sets the dialog's fields, lets Run open it and play the steps, and then looks at the
// fields again. Accept answers 1 and copies the controls into them; the other ends answer 0 and
// leave them alone.
class SpectrumDlgTest : public lv_test::SettingsDialogTest {
 protected:
  // A dialog filled as a spectrum window with manual settings fills it.
  static void FillManual(CWPlotSADlg& d) {
    // The automatic boxes are ticked by default, so clearing them here lets a test tell stored
    // settings from defaults.
    d.autoFreqRange = false;
    d.autoRBW = false;
    d.autoNumAvgs = false;
    d.startFreq = -2.5e6;
    d.stopFreq = 12.25e6;
    d.numFreqs = 1024;
    d.rbw = 30e3;
    d.numAvgs = 10;
  }
};

TEST_F(SpectrumDlgTest, TemplateControlsSitAtTheirRectangles) {
  CWPlotSADlg d;
  EXPECT_EQ(d.Template().name, "SpectrumDialog");
  // The caption is copied out while the window is open and compared after it has closed.
  std::wstring caption;
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      caption = dlg.GetCaption();
                      ExpectDialogInvariants(dlg);
                    }),
                    DialogStep::Click(kIdcSACancel)}),
            0);
  EXPECT_EQ(caption, L"Spectrum Analyzer");
}

TEST_F(SpectrumDlgTest, ShowsValuesInTheirUnitsAndKeepsTheStoredBoxes) {
  struct Case {
    const char* name;
    bool manual;
    const wchar_t* start;
    const wchar_t* startUnit;
    const wchar_t* stop;
    const wchar_t* stopUnit;
    const wchar_t* rbw;
    const wchar_t* rbwUnit;
    int box;
  };
  // Frequencies show three decimals in a unit that fits their size: 12.25e6 as 12.250 MHz, 30e3 as
  // 30.000 kHz, zero as 0.000 Hz.
  const Case cases[] = {
      {"defaults", false, L"0.000", L"Hz", L"0.000", L"Hz", L"0.000", L"Hz", lv::kChecked},
      {"manual", true, L"-2.500", L"MHz", L"12.250", L"MHz", L"30.000", L"kHz", lv::kUnchecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotSADlg d;
    if (c.manual) {
      FillManual(d);
    }
    EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                        EXPECT_EQ(dlg.GetItemText(kIdcSAStart), c.start);
                        EXPECT_EQ(dlg.GetItemText(kIdcSAStartUnits), c.startUnit);
                        EXPECT_EQ(dlg.GetItemText(kIdcSAStop), c.stop);
                        EXPECT_EQ(dlg.GetItemText(kIdcSAStopUnits), c.stopUnit);
                        EXPECT_EQ(dlg.GetItemText(kIdcSARBW), c.rbw);
                        EXPECT_EQ(dlg.GetItemText(kIdcSARBWUnits), c.rbwUnit);
                        // The two counts are plain whole numbers, with neither decimals nor a
                        // unit.
                        EXPECT_EQ(dlg.GetItemText(kIdcSANumFreqs), c.manual ? L"1024" : L"0");
                        EXPECT_EQ(dlg.GetItemText(kIdcSANumAvgs), c.manual ? L"10" : L"0");
                        // Writing the texts did not clear the stored boxes.
                        EXPECT_EQ(dlg.GetCheck(kIdcSAAutoFreqRange), c.box);
                        EXPECT_EQ(dlg.GetCheck(kIdcSAAutoRBW), c.box);
                        EXPECT_EQ(dlg.GetCheck(kIdcSAAutoNumAvgs), c.box);
                      }),
                      DialogStep::Escape()}),
              0);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SpectrumDlgTest, EditsAndUnitButtonsClearTheirAutomaticBox) {
  struct Case {
    const char* name;
    DialogStep step;
    int cleared;  // the box that goes; the other two stay ticked
  };
  // Start and stop, by text or by unit, share one box. The number of frequencies has no automatic
  // box, so its row names none.
  const Case cases[] = {
      {"start", DialogStep::Type(kIdcSAStart, L"1"), kIdcSAAutoFreqRange},
      {"stop", DialogStep::Type(kIdcSAStop, L"2"), kIdcSAAutoFreqRange},
      {"start unit", ChooseUnit(kIdcSAStartUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kKHz)),
       kIdcSAAutoFreqRange},
      {"stop unit", ChooseUnit(kIdcSAStopUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kGHz)), kIdcSAAutoFreqRange},
      {"rbw", DialogStep::Type(kIdcSARBW, L"3"), kIdcSAAutoRBW},
      {"rbw unit", ChooseUnit(kIdcSARBWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kHz)), kIdcSAAutoRBW},
      {"averages", DialogStep::Type(kIdcSANumAvgs, L"4"), kIdcSAAutoNumAvgs},
      {"frequencies count", DialogStep::Type(kIdcSANumFreqs, L"512"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotSADlg d;
    EXPECT_EQ(Run(d, {c.step, Read([&](lv::Dialog& dlg) {
                        for (int box : {kIdcSAAutoFreqRange, kIdcSAAutoRBW, kIdcSAAutoNumAvgs}) {
                          // A box must be clear exactly when it is the row's own: "averages"
                          // clears its box and leaves the other two ticked. For the row with 0 no
                          // box matches, so the three stay ticked.
                          EXPECT_EQ(dlg.GetCheck(box), box == c.cleared ? lv::kUnchecked : lv::kChecked) << box;
                        }
                      }),
                      DialogStep::Click(kIdcSAAccept)}),
              1);
    // After Accept the same rule is checked on the stored switches, so a box cleared on screen but
    // not stored would be caught.
    EXPECT_EQ(d.autoFreqRange, c.cleared != kIdcSAAutoFreqRange);
    EXPECT_EQ(d.autoRBW, c.cleared != kIdcSAAutoRBW);
    EXPECT_EQ(d.autoNumAvgs, c.cleared != kIdcSAAutoNumAvgs);
  }
}

TEST_F(SpectrumDlgTest, AcceptStoresEveryFieldTimesItsUnit) {
  CWPlotSADlg d;
  FillManual(d);
  // The order matters twice. The stop unit becomes kHz before 750 is typed, giving 750e3. The RBW
  // box is ticked after 12.5 is typed, because typing into that field clears the box again.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcSAStart, L"-1.5"),
                    ChooseUnit(kIdcSAStopUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kKHz)),
                    DialogStep::Type(kIdcSAStop, L"750"), DialogStep::Type(kIdcSANumFreqs, L"2048"),
                    DialogStep::Type(kIdcSARBW, L"12.5"), DialogStep::Check(kIdcSAAutoRBW, lv::kChecked),
                    DialogStep::Type(kIdcSANumAvgs, L"25"), DialogStep::Click(kIdcSAAccept)}),
            1);
  EXPECT_FALSE(d.autoFreqRange);
  EXPECT_DOUBLE_EQ(d.startFreq, -1.5e6);
  EXPECT_DOUBLE_EQ(d.stopFreq, 750e3);
  EXPECT_EQ(d.numFreqs, 2048);
  EXPECT_TRUE(d.autoRBW);
  // The typed width is stored although the automatic box is on: 12.5 in the shown kHz gives
  // 12.5e3.
  EXPECT_DOUBLE_EQ(d.rbw, 12.5e3);
  EXPECT_FALSE(d.autoNumAvgs);
  EXPECT_EQ(d.numAvgs, 25);
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SpectrumDlgTest, CancelEscapeAndCloseBoxAnswerZeroAndChangeNothing) {
  struct Case {
    const char* name;
    DialogStep end;
  };
  const Case cases[] = {
      {"Cancel", DialogStep::Click(kIdcSACancel)},
      {"Escape", DialogStep::Escape()},
      {"close box", DialogStep::CloseBox()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotSADlg d;
    FillManual(d);
    // The steps change a frequency, a box and a count, each to something other than its filled
    // value, so any of them being stored would show below.
    EXPECT_EQ(Run(d, {DialogStep::Type(kIdcSAStart, L"7"), DialogStep::Check(kIdcSAAutoNumAvgs, lv::kChecked),
                      DialogStep::Type(kIdcSANumFreqs, L"9"), c.end}),
              0);
    // The window must be gone after each way out, while the object and its fields live on.
    EXPECT_FALSE(d.HasWindow());
    EXPECT_FALSE(d.autoFreqRange);
    EXPECT_FALSE(d.autoNumAvgs);
    EXPECT_DOUBLE_EQ(d.startFreq, -2.5e6);
    EXPECT_EQ(d.numFreqs, 1024);
  }
}

// A text that is not wholly a number (a comma for the point, a unit after
// the number, nothing) refuses Accept naming its field; the dialog stays
// open and every value stays as shown, whatever the locale.
TEST_F(SpectrumDlgTest, TextsThatAreNotWhollyANumberAreRefusedNamingTheirField) {
  // Texts that a lenient parser would let through are refused too: "1,5" and "12 averages" begin
  // with a number, and "nan" is a word that C's strtod accepts. 99999999999 is all digits but lies
  // beyond the largest 32-bit int, 2147483647.
  const FieldText cases[] = {
      {kIdcSAStart, L"1,5", L"Start"},
      {kIdcSAStart, L"abc", L"Start"},
      {kIdcSAStop, L"", L"Stop"},
      {kIdcSANumFreqs, L"99999999999", L"Number of frequencies"},
      {kIdcSARBW, L"nan", L"RBW"},
      {kIdcSANumAvgs, L"12 averages", L"Number of averages"},
  };
  for (const FieldText& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    CWPlotSADlg d;
    FillManual(d);
    // The extra step types a valid 2048. On a refusal numFreqs must still be 1024, which shows
    // that the good fields are not stored ahead of the bad one.
    ExpectRefused(d, c, kIdcSAAccept, kIdcSACancel, {DialogStep::Type(kIdcSANumFreqs, L"2048")});
    EXPECT_DOUBLE_EQ(d.startFreq, -2.5e6);
    EXPECT_DOUBLE_EQ(d.stopFreq, 12.25e6);
    EXPECT_EQ(d.numFreqs, 1024);
    EXPECT_DOUBLE_EQ(d.rbw, 30e3);
    EXPECT_EQ(d.numAvgs, 10);
  }
}

TEST_F(SpectrumDlgTest, Gallery) {
  CWPlotSADlg d;
  FillManual(d);
  // The picture and the accessibility check both need the open window, so Escape comes last.
  EXPECT_EQ(Run(d, {DialogStep::SavePng(lv_test::DialogPngPath("spectrum_dialog")), ExpectAccessible(), DialogStep::Escape()}), 0);
}

}  // namespace
