// CWPlotSpgmDlg ("Spectrogram Settings") on real widgets: its template and
// lists, values shown with as many decimals as they need, the "Auto" boxes
// that edits clear, the checks of Accept with their messages, and what each
// end of the dialog leaves.
#include "plots/windows/spgm_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/plots/windows/dialog_fixture.h"

namespace {

using lv::DialogStep;

// Supplies the second of the two starting points used by these tests. A freshly constructed dialog
// has its three auto flags on; FillManual turns them off and gives each field it sets a value
// unlike the default, so a mix-up between the two shows in the results.
class SpgmDlgTest : public lv_test::SettingsDialogTest {
 protected:
  // Call it before Run, since the controls take their texts from these members when the dialog
  // opens. Times are in seconds and frequencies in hertz, so 2.5e-3 appears as 2.5 msec and
  // -15.36e6 as -15.36 MHz. Window shape 8 is a code, not a list position: it selects entry 3.
  static void FillManual(CWPlotSpgmDlg& d) {
    d.autoTimeRange = false;
    d.timeRange = 2.5e-3;
    d.autoFreqRange = false;
    d.startFreq = -15.36e6;
    d.stopFreq = 4e6;
    d.autoRBW = false;
    d.rbw = 12.5e3;
    d.windowShape = 8;
    d.minPower = -120.5f;
    d.maxPower = -10.0f;
    d.colorMapType = 1;
  }
};

TEST_F(SpgmDlgTest, TemplateControlsSitAtTheirRectanglesWithTheirLists) {
  CWPlotSpgmDlg d;
  EXPECT_EQ(d.Template().name, "SpgmDialog");
  // Run plays the steps in order and returns the dialog's result, which is 0 after Cancel and 1
  // after Accept. The Read callback looks at the controls while the dialog is open, so the last
  // step has to close it.
  EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                      EXPECT_EQ(dlg.GetCaption(), L"Spectrogram Settings");
                      ExpectDialogInvariants(dlg);
                      const wchar_t* rbws[] = {L"0.01", L"0.02", L"0.04", L"0.05", L"0.08", L"0.1", L"0.2", L"0.4",
                                               L"0.5",  L"0.8",  L"1",    L"2",    L"4",    L"5",   L"8",   L"10",
                                               L"20",   L"40",   L"50",   L"80",   L"100",  L"200", L"400", L"500",
                                               L"800",  L"1000", L"2000", L"4000", L"5000", L"8000"};
                      // The count is asserted first so that the loop cannot ask for entries that
                      // do not exist. A failing ASSERT leaves just this callback.
                      ASSERT_EQ(dlg.GetCount(kIdcSpgmRBW), 30);
                      for (int i = 0; i < 30; ++i) {
                        EXPECT_EQ(dlg.GetListText(kIdcSpgmRBW, i), rbws[i]);
                      }
                      // The order matters: Accept turns the position in this list into a stored
                      // code, with positions 0 to 3 standing for 1, 6, 7 and 8.
                      const wchar_t* shapes[] = {L"Rectangular", L"Gaussian -50 dB sidelobes",
                                                 L"Gaussian -70 dB sidelobes", L"Gaussian -100 dB sidelobes"};
                      ASSERT_EQ(dlg.GetCount(kIdcSpgmWindow), 4);
                      for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(dlg.GetListText(kIdcSpgmWindow, i), shapes[i]);
                      }
                      ASSERT_EQ(dlg.GetCount(kIdcSpgmColors), 2);
                      EXPECT_EQ(dlg.GetListText(kIdcSpgmColors, 0), L"Rainbow");
                      EXPECT_EQ(dlg.GetListText(kIdcSpgmColors, 1), L"Grayscale");
                    }),
                    DialogStep::Click(kIdcSpgmCancel)}),
            0);
}

TEST_F(SpgmDlgTest, ShowsValuesWithTheirUnitsAndTheDecimalsTheyNeed) {
  struct Case {
    const char* name;
    bool manual;
    const wchar_t* time;
    const wchar_t* timeUnit;
    const wchar_t* start;
    const wchar_t* stop;
    const wchar_t* rbw;
    const wchar_t* rbwUnit;
    int shape;
    const wchar_t* minPower;
    const wchar_t* maxPower;
    int colors;
    // One expected state is enough for the three auto boxes, because the defaults have them all
    // checked and FillManual clears them all.
    int boxes;
  };
  // The unit follows the size of the value: the default time range reads 100 usec while 2.5e-3 s
  // reads 2.5 msec. Decimals appear just where needed, so 12500 Hz gives 12.5 kHz but 4e6 Hz gives
  // a plain 4 in MHz.
  const Case cases[] = {
      {"defaults", false, L"100", L"usec", L"-1", L"1", L"100", L"kHz", 2, L"-100", L"0", 0, lv::kChecked},
      {"manual", true, L"2.5", L"msec", L"-15.36", L"4", L"12.5", L"kHz", 3, L"-120.5", L"-10", 1, lv::kUnchecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotSpgmDlg d;
    if (c.manual) {
      FillManual(d);
    }
    EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) {
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmTimeRange), c.time);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmTimeRangeUnits), c.timeUnit);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmStart), c.start);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmStartUnits), L"MHz");
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmStop), c.stop);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmRBW), c.rbw);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmRBWUnits), c.rbwUnit);
                        EXPECT_EQ(dlg.GetCurSel(kIdcSpgmWindow), c.shape);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmMinPower), c.minPower);
                        EXPECT_EQ(dlg.GetItemText(kIdcSpgmMaxPower), c.maxPower);
                        EXPECT_EQ(dlg.GetCurSel(kIdcSpgmColors), c.colors);
                        // The control id is added to the failure text, since the three boxes share
                        // one expectation and would otherwise look alike in the log.
                        for (int box : {kIdcSpgmAutoTimeRange, kIdcSpgmAutoFreqRange, kIdcSpgmAutoRBW}) {
                          EXPECT_EQ(dlg.GetCheck(box), c.boxes) << box;
                        }
                      }),
                      DialogStep::Escape()}),
              0);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SpgmDlgTest, WindowShapeCodesSelectTheirEntryAndUnknownCodesTheDefault) {
  // Each pair holds a stored code and the list position it must select. The codes 0, 5 and 99 have
  // no entry of their own and fall back to position 2, the one for code 7.
  const int codes[][2] = {{1, 0}, {6, 1}, {7, 2}, {8, 3}, {0, 2}, {5, 2}, {99, 2}};
  for (const auto& pair : codes) {
    SCOPED_TRACE(pair[0]);
    CWPlotSpgmDlg d;
    d.windowShape = pair[0];
    // Neither a list position nor the -1 of an empty selection, so the comparison below fails if
    // the callback never ran.
    int shown = -2;
    EXPECT_EQ(Run(d, {Read([&](lv::Dialog& dlg) { shown = dlg.GetCurSel(kIdcSpgmWindow); }),
                      DialogStep::Click(kIdcSpgmAccept)}),
              1);
    EXPECT_EQ(shown, pair[1]);
    // Accept stores the code of the entry shown.
    const int stored[4] = {1, 6, 7, 8};
    // Accepting without touching the list therefore replaces an unknown code: 99 is shown at
    // position 2 and comes back as 7.
    EXPECT_EQ(d.windowShape, stored[pair[1]]);
  }
}

TEST_F(SpgmDlgTest, WithoutASelectionTheWindowShapeStaysAndTheColourMapIsRainbow) {
  CWPlotSpgmDlg d;
  d.windowShape = 5;  // shown as the default entry, but not a code of the list
  d.colorMapType = 1;
  EXPECT_EQ(Run(d, {Read([](lv::Dialog& dlg) {
                      // Position -1 removes the selection. Accept then treats the two lists
                      // differently: the window shape keeps even its unlisted code 5, whereas the
                      // colour map goes from 1 to 0.
                      EXPECT_TRUE(dlg.SetCurSel(kIdcSpgmWindow, -1));
                      EXPECT_TRUE(dlg.SetCurSel(kIdcSpgmColors, -1));
                    }),
                    DialogStep::Click(kIdcSpgmAccept)}),
            1);
  EXPECT_EQ(d.windowShape, 5);
  EXPECT_EQ(d.colorMapType, 0);
}

// Each case performs a single action on a new dialog with all auto boxes checked, then expects
// exactly the related box to be cleared. This also shows that filling the controls at opening does
// not count as an edit.
TEST_F(SpgmDlgTest, EditsPicksAndUnitButtonsClearTheirAutoBox) {
  struct Case {
    const char* name;
    DialogStep step;
    // Id of the box that the step must clear. The power case uses 0, which stands for no box, so
    // all three must remain checked.
    int cleared;
  };
  const Case cases[] = {
      {"time range", DialogStep::Type(kIdcSpgmTimeRange, L"5"), kIdcSpgmAutoTimeRange},
      {"time unit", ChooseUnit(kIdcSpgmTimeRangeUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kMsec)),
       kIdcSpgmAutoTimeRange},
      {"start", DialogStep::Type(kIdcSpgmStart, L"-2"), kIdcSpgmAutoFreqRange},
      {"stop", DialogStep::Type(kIdcSpgmStop, L"2"), kIdcSpgmAutoFreqRange},
      {"stop unit", ChooseUnit(kIdcSpgmStopUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kGHz)),
       kIdcSpgmAutoFreqRange},
      {"rbw typed", DialogStep::Type(kIdcSpgmRBW, L"25"), kIdcSpgmAutoRBW},
      {"rbw picked", DialogStep::Pick(kIdcSpgmRBW, 23), kIdcSpgmAutoRBW},
      {"rbw unit", ChooseUnit(kIdcSpgmRBWUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kHz)), kIdcSpgmAutoRBW},
      {"power", DialogStep::Type(kIdcSpgmMinPower, L"-90"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWPlotSpgmDlg d;
    EXPECT_EQ(Run(d, {c.step, Read([&](lv::Dialog& dlg) {
                        for (int box : {kIdcSpgmAutoTimeRange, kIdcSpgmAutoFreqRange, kIdcSpgmAutoRBW}) {
                          // The other boxes are compared too, so a handler that clears more than
                          // its own box fails here.
                          EXPECT_EQ(dlg.GetCheck(box), box == c.cleared ? lv::kUnchecked : lv::kChecked) << box;
                        }
                      }),
                      DialogStep::Click(kIdcSpgmCancel)}),
              0);
  }
}

// List entries are bare numbers and take their meaning from the unit button. Position 23 is 500,
// which with the button at kHz is stored as 500 * 1000 = 500000 Hz. Picking also switches the
// automatic bandwidth off but leaves the other two flags on.
TEST_F(SpgmDlgTest, ChoosingFromTheRBWListStoresItInTheButtonsUnit) {
  CWPlotSpgmDlg d;  // 100 kHz: the unit is kHz
  EXPECT_EQ(Run(d, {DialogStep::Pick(kIdcSpgmRBW, 23), Read([](lv::Dialog& dlg) {
                      EXPECT_EQ(dlg.GetItemText(kIdcSpgmRBW), L"500");
                    }),
                    DialogStep::Click(kIdcSpgmAccept)}),
            1);
  EXPECT_FALSE(d.autoRBW);
  EXPECT_DOUBLE_EQ(d.rbw, 500000.0);
  EXPECT_TRUE(d.autoTimeRange);
  EXPECT_TRUE(d.autoFreqRange);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SpgmDlgTest, AcceptStoresEveryField) {
  CWPlotSpgmDlg d;
  // Typed numbers are read in the units the defaults show: 250 usec becomes 250e-6 s, -7.5 MHz
  // becomes -7.5e6 Hz and 0.75 kHz becomes 750 Hz. No step touches an auto box; the typing alone
  // clears them, and without that the typed values would not be stored.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcSpgmTimeRange, L"250"), DialogStep::Type(kIdcSpgmStart, L"-7.5"),
                    DialogStep::Type(kIdcSpgmStop, L"-7.5"), DialogStep::Type(kIdcSpgmRBW, L"0.75"),
                    DialogStep::Pick(kIdcSpgmWindow, 0), DialogStep::Type(kIdcSpgmMinPower, L"-140.25"),
                    DialogStep::Type(kIdcSpgmMaxPower, L"5"), DialogStep::Pick(kIdcSpgmColors, 1),
                    DialogStep::Click(kIdcSpgmAccept)}),
            1);
  EXPECT_FALSE(d.autoTimeRange);
  EXPECT_DOUBLE_EQ(d.timeRange, 250e-6);
  EXPECT_FALSE(d.autoFreqRange);
  // Equal start and stop frequencies pass.
  EXPECT_DOUBLE_EQ(d.startFreq, -7.5e6);
  EXPECT_DOUBLE_EQ(d.stopFreq, -7.5e6);
  EXPECT_FALSE(d.autoRBW);
  EXPECT_DOUBLE_EQ(d.rbw, 750.0);
  EXPECT_EQ(d.windowShape, 1);
  // Both power values have an exact binary form, so the float fields can be compared exactly. The
  // scaled values above use the tolerant double comparison because multiplying by a unit may
  // round.
  EXPECT_EQ(d.minPower, -140.25f);
  EXPECT_EQ(d.maxPower, 5.0f);
  EXPECT_EQ(d.colorMapType, 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SpgmDlgTest, AcceptRefusesBadEntriesWithTheirMessagesAndStaysOpen) {
  struct Case {
    const char* name;
    int id;
    const wchar_t* text;
    const wchar_t* message;
  };
  // Each entry spoils one field of the manual values, so the limits follow from those: a stop of
  // -20 MHz lies below the start of -15.36 MHz, and a minimum of -10 equals the maximum. Equal
  // powers are refused, although equal frequencies pass. The text nan is included because standard
  // number conversions accept it.
  const Case cases[] = {
      {"time range", kIdcSpgmTimeRange, L"abc", L"Invalid time range.\nPlease enter a valid value, or press Cancel."},
      {"time range of zero", kIdcSpgmTimeRange, L"0",
       L"Invalid time range.\nPlease enter a valid value, or press Cancel."},
      {"start", kIdcSpgmStart, L"abc", L"Invalid start frequency.\nPlease enter a valid value, or press Cancel."},
      {"stop", kIdcSpgmStop, L"", L"Invalid stop frequency.\nPlease enter a valid value, or press Cancel."},
      {"stop below start", kIdcSpgmStop, L"-20",
       L"Stop frequency is less than start frequency.\nPlease re-enter the values, or press Cancel."},
      {"rbw", kIdcSpgmRBW, L"wide", L"Invalid resolution bandwidth.\nPlease enter a valid value, or press Cancel."},
      {"negative rbw", kIdcSpgmRBW, L"-5",
       L"Invalid resolution bandwidth.\nPlease enter a valid value, or press Cancel."},
      {"minimum", kIdcSpgmMinPower, L"?", L"Invalid minimum power value.\nPlease enter a valid value, or press Cancel."},
      {"maximum", kIdcSpgmMaxPower, L"nan",
       L"Invalid maximum power value.\nPlease enter a valid value, or press Cancel."},
      {"minimum not below maximum", kIdcSpgmMinPower, L"-10", CWPlotSpgmDlg::kPowerOrderMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture object serves the whole loop. Emptying both lists here makes the later count of
    // one message apply to this case alone.
    messages_.clear();
    messageCaptions_.clear();
    CWPlotSpgmDlg d;
    FillManual(d);
    bool openAfter = false;
    // The result 0 comes from the final Cancel. It can only be reached if the refused Accept left
    // the dialog running, which openAfter confirms from inside.
    EXPECT_EQ(Run(d, {DialogStep::Type(c.id, c.text), DialogStep::Click(kIdcSpgmAccept),
                      Read([&](lv::Dialog& dlg) { openAfter = dlg.IsVisible(); }), DialogStep::Click(kIdcSpgmCancel)}),
              0);
    EXPECT_TRUE(openAfter);
    // Asserted rather than expected, because the next lines read element 0.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], c.message);
    EXPECT_EQ(messageCaptions_[0], L"Information");
  }
}

TEST_F(SpgmDlgTest, ARefusalKeepsWhatWasStoredBeforeItAndACorrectionAccepts) {
  CWPlotSpgmDlg d;
  FillManual(d);
  // The first Accept stops at the start frequency and reports once; the second finds -1 MHz, below
  // the untouched stop of 4 MHz, and succeeds. The time range typed before the refusal is read in
  // msec, so 4 becomes 4e-3 s.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcSpgmTimeRange, L"4"), DialogStep::Type(kIdcSpgmStart, L"abc"),
                    DialogStep::Click(kIdcSpgmAccept), DialogStep::Type(kIdcSpgmStart, L"-1"),
                    DialogStep::Click(kIdcSpgmAccept)}),
            1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_DOUBLE_EQ(d.timeRange, 4e-3);
  EXPECT_DOUBLE_EQ(d.startFreq, -1e6);
  EXPECT_DOUBLE_EQ(d.stopFreq, 4e6);
}

TEST_F(SpgmDlgTest, AutoBoxesSkipTheChecksOfTheirTexts) {
  CWPlotSpgmDlg d;
  FillManual(d);
  // Each box must be checked after its text is typed, since typing clears it again. In the
  // opposite order Accept would examine the bad text and refuse it.
  EXPECT_EQ(Run(d, {DialogStep::Type(kIdcSpgmTimeRange, L"x"), DialogStep::Check(kIdcSpgmAutoTimeRange, lv::kChecked),
                    DialogStep::Type(kIdcSpgmStop, L"-99"), DialogStep::Check(kIdcSpgmAutoFreqRange, lv::kChecked),
                    DialogStep::Type(kIdcSpgmRBW, L""), DialogStep::Check(kIdcSpgmAutoRBW, lv::kChecked),
                    DialogStep::Click(kIdcSpgmAccept)}),
            1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(d.autoTimeRange);
  // With the flag on, Accept ignores the text and leaves the earlier number in place, so the
  // manual value is still there if the flag is turned off later.
  EXPECT_DOUBLE_EQ(d.timeRange, 2.5e-3);
  EXPECT_TRUE(d.autoFreqRange);
  EXPECT_DOUBLE_EQ(d.stopFreq, 4e6);
  EXPECT_TRUE(d.autoRBW);
  EXPECT_DOUBLE_EQ(d.rbw, 12.5e3);
}

TEST_F(SpgmDlgTest, CancelEscapeAndCloseBoxAnswerZeroAndChangeNothing) {
  // Each way of closing gets its own dialog object, so a change leaked by one cannot be mistaken
  // for the next. Both edits differ from the manual values, 3 against -10 and position 0 against
  // 1, so storing either would be noticed.
  for (const DialogStep& end : {DialogStep::Click(kIdcSpgmCancel), DialogStep::Escape(), DialogStep::CloseBox()}) {
    CWPlotSpgmDlg d;
    FillManual(d);
    EXPECT_EQ(Run(d, {DialogStep::Type(kIdcSpgmMaxPower, L"3"), DialogStep::Pick(kIdcSpgmColors, 0), end}), 0);
    EXPECT_EQ(d.maxPower, -10.0f);
    EXPECT_EQ(d.colorMapType, 1);
  }
}

TEST_F(SpgmDlgTest, Gallery) {
  CWPlotSpgmDlg d;
  FillManual(d);
  // The picture and the accessibility check both need live controls, so they come before the
  // Escape that ends the dialog.
  EXPECT_EQ(Run(d, {DialogStep::SavePng(lv_test::DialogPngPath("spgm_dialog")), ExpectAccessible(), DialogStep::Escape()}), 0);
}

// A screen reader tells the three "Auto" boxes apart by their places, and
// Tab goes through each row in its order: field, unit button, box.
TEST_F(SpgmDlgTest, AutoBoxesAreNamedByTheirPlacesAndUnitButtonsFollowTheirFields) {
  CWPlotSpgmDlg d;
  FillManual(d);
  std::vector<std::string> order;
  // The names are collected while the dialog is open and compared after it has closed.
  EXPECT_EQ(Run(d, {ReadTabOrder(order), DialogStep::Escape()}), 0);
  // The unit names include the current unit, so this list depends on the manual values: the
  // default time range would read usec instead of msec. Start and Stop share a single box, which
  // comes after both rows, and Max is reached before Min.
  EXPECT_EQ(order, (std::vector<std::string>{"Desired range", "Desired range unit: msec", "Time Range: Auto", "Start",
                                             "Start unit: MHz", "Stop", "Stop unit: MHz", "Frequencies: Auto", "RBW",
                                             "RBW unit: kHz", "RBW: Auto", "DSP window", "Max", "Min", "Colors",
                                             "Accept", "Cancel"}));
}

}  // namespace
