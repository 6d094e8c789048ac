// The axis limits dialogs in both modes, answered through the dialog test
// hooks as a person would, and the tool window's "Axes Limits..." command
// that divides by the label divisors and multiplies back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "core/error_dialog.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/text.h"
#include "tests/support/accessibility.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/field_values.h"
#include "plots/windows/limits_dialogs.h"
#include "tests/plots/windows/tool_window/tool_fixture.h"

namespace {

using namespace tool_test;
using namespace limits_dlg;
using Step = lv::DialogStep;
using W = CWPlot2DToolWndw;

class LimitsDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The GUI application has to exist before the runtime that is started on the next line.
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
    // Errors are collected in errors_ in place of the presenter that was set before. The lambda
    // holds this, so TearDown must put the old presenter back before the fixture is destroyed.
    previousPresenter_ = SetErrorPresenter([this](CQErrorDlg& dlg) {
      // A null message is stored as an empty string, because a std::wstring cannot be built from a
      // null pointer.
      errors_.push_back(dlg.Error().GetMessage() != nullptr ? dlg.Error().GetMessage() : L"");
    });
  }
  void TearDown() override {
    SetErrorPresenter(previousPresenter_);
    // Answers left over from a test that ended early must not reach the dialogs of the next one.
    lv::ClearDialogAnswers();
    lv::ShutDownGuiRuntime();
  }
  // The messages of the errors shown.
  std::vector<std::wstring> errors_;

 private:
  CQErrorPresenter previousPresenter_;
};

// What the dialog shows, read in an Inspect step.
struct Shown {
  // The check states start at -1 and the texts empty, so a Read step that did not run shows up as
  // a failed comparison.
  std::wstring yMax, yMin, yStep, xMin, xMax, yTitle, xTitle;
  bool minVisible = false, stepVisible = false, minLabel = false, divLabel = false;
  int yAuto = -1, yManual = -1, xAuto = -1, xManual = -1;
};

// The step keeps a reference to s and runs inside DoModal, so s must outlive that call. It serves
// both dialogs: in the vertical one, which has no x fields, the x texts come back empty.
Step Read(Shown& s) {
  return Step::Inspect([&s](lv::Dialog* d) {
    s.yMax = d->GetItemText(kYMax);
    s.yMin = d->GetItemText(kYMin);
    s.yStep = d->GetItemText(kYStep);
    s.xMin = d->GetItemText(kXMin);
    s.xMax = d->GetItemText(kXMax);
    s.yTitle = d->GetItemText(kYTitle);
    s.xTitle = d->GetItemText(kXTitle);
    s.minVisible = d->IsItemVisible(kYMin);
    s.stepVisible = d->IsItemVisible(kYStep);
    s.minLabel = d->IsItemVisible(kMinLabel);
    s.divLabel = d->IsItemVisible(kDivLabel);
    s.yAuto = d->GetCheck(kYAuto);
    s.yManual = d->GetCheck(kYManual);
    s.xAuto = d->GetCheck(kXAuto);
    s.xManual = d->GetCheck(kXManual);
  });
}

// Limits with more digits than six decimals show, noise from the label
// divisors and the largest values: each field shows its value to a
// millionth, and Accept without an edit keeps every value bit for bit, in
// both dialogs and modes.
TEST_F(LimitsDialogs, AcceptWithoutAnEditKeepsEveryValueBitForBit) {
  const double values[] = {2412.5000001, 1.2345678e-7, 0.1 + 0.2, -1234567.89012345, 1575.42 / 3.0,
                           -DBL_MAX,     DBL_MAX};
  const size_t n = std::size(values);
  for (size_t i = 0; i < n; ++i) {
    const double lo = std::min(values[i], values[(i + 1) % n]);
    // Each value is paired with its neighbour, the last with the first, and sorted so that the
    // minimum is below the maximum. For i = 0 the pair is 1.2345678e-7 and 2412.5000001; the
    // smaller has no digits left in a six-decimal field and must still come back whole.
    const double hi = std::max(values[i], values[(i + 1) % n]);
    // The step must be positive, since Accept turns a step of 0 or less into 1.
    const double step = std::fabs(values[(i + 2) % n]);
    for (int mode : {0, 1}) {
      SCOPED_TRACE(lv::FormatC("%.17g, mode %d", lo, mode));
      // One constructor argument serves both modes: the y minimum in mode 0, the step per division
      // in mode 1.
      const double second = mode == 0 ? lo : step;
      const auto expectShown = [&](lv::Dialog* d) {
        EXPECT_TRUE(lv_test::ReadsBack(d->GetItemText(kYMax), 1.0, hi, 1e-6));
        EXPECT_TRUE(lv_test::ReadsBack(d->GetItemText(mode == 0 ? kYMin : kYStep), 1.0, second, 1e-6));
      };
      CWPlot2DVertLimitsDlg vert(mode, hi, second, false, L"Y");
      lv::AnswerNextDialog({Step::Inspect(expectShown), Step::Click(kAccept)});
      ASSERT_EQ(vert.DoModal(), 1);
      // The bits are compared because the field texts are rounded: a value read back from its text
      // would be close but not the same.
      EXPECT_TRUE(lv_test::SameBits(&vert.maximum, &hi, 1));
      EXPECT_TRUE(lv_test::SameBits(&vert.secondValue, &second, 1));

      // The argument order differs between the dialogs: this one takes the second y value before
      // the maximum, the vertical one takes the maximum first.
      CWPlot2DLimitsDlg both(mode, lo, hi, false, L"X", second, hi, false, L"Y");
      lv::AnswerNextDialog({Step::Inspect(expectShown), Step::Inspect([&](lv::Dialog* d) {
                              EXPECT_TRUE(lv_test::ReadsBack(d->GetItemText(kXMin), 1.0, lo, 1e-6));
                              EXPECT_TRUE(lv_test::ReadsBack(d->GetItemText(kXMax), 1.0, hi, 1e-6));
                            }),
                            Step::Click(kAccept)});
      ASSERT_EQ(both.DoModal(), 1);
      EXPECT_TRUE(lv_test::SameBits(&both.xMinimum, &lo, 1));
      EXPECT_TRUE(lv_test::SameBits(&both.xMaximum, &hi, 1));
      EXPECT_TRUE(lv_test::SameBits(&both.yMaximum, &hi, 1));
      EXPECT_TRUE(lv_test::SameBits(&both.ySecondValue, &second, 1));
    }
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(LimitsDialogs, VerticalDialogModeZeroShowsMaxAndMinAndStoresThem) {
  CWPlot2DVertLimitsDlg dlg(0, 10.0, -70.5, true, L"Magnitude (dBm)");
  EXPECT_EQ(dlg.GetCaption(), L"Y Axis Limits");
  EXPECT_EQ(dlg.Template().name, "AxesVertLimitsDialog");
  Shown s, after;
  // The second Read stands between the two Type steps, so the switch to manual it sees comes from
  // typing the maximum alone.
  lv::AnswerNextDialog({Read(s), Step::Type(kYMax, L"20"), Read(after), Step::Type(kYMin, L"-40.25"),
                        Step::Click(kAccept)});
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(s.yMax, L"10.000000");
  EXPECT_EQ(s.yMin, L"-70.500000");
  EXPECT_TRUE(s.minVisible);
  EXPECT_TRUE(s.minLabel);
  EXPECT_FALSE(s.stepVisible);
  EXPECT_FALSE(s.divLabel);
  EXPECT_EQ(s.yAuto, lv::kChecked);
  EXPECT_EQ(s.yManual, lv::kUnchecked);
  EXPECT_EQ(s.yTitle, L"Magnitude (dBm)");
  // Typing into "Max" selects "Manual Scale".
  EXPECT_EQ(after.yManual, lv::kChecked);
  EXPECT_EQ(after.yAuto, lv::kUnchecked);
  EXPECT_FALSE(dlg.automaticScale);
  EXPECT_EQ(dlg.maximum, 20.0);
  EXPECT_EQ(dlg.secondValue, -40.25);
}

TEST_F(LimitsDialogs, VerticalDialogModeOneShowsStepAndStoresTheTypedStep) {
  struct Case {
    const wchar_t* typed;
    double expected;
  };
  // A step of 0 or less becomes 1.
  const Case cases[] = {{L"5", 5.0}, {L"0", 1.0}, {L"-3", 1.0}, {L" 7.5 ", 7.5}};
  // The last case has spaces around the number: they are accepted, unlike the trailing letters in
  // the refusal test further down.
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.typed));
    // A null title is allowed and shows as an empty text.
    CWPlot2DVertLimitsDlg dlg(1, 0.0, 2.5, false, nullptr);
    Shown s;
    lv::AnswerNextDialog({Read(s), Step::Type(kYStep, c.typed), Step::Click(kAccept)});
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(s.stepVisible);
    EXPECT_TRUE(s.divLabel);
    EXPECT_FALSE(s.minVisible);
    EXPECT_FALSE(s.minLabel);
    EXPECT_EQ(s.yStep, L"2.500000");
    EXPECT_EQ(s.yManual, lv::kChecked);
    EXPECT_EQ(s.yTitle, L"");
    EXPECT_EQ(dlg.secondValue, c.expected);
    // The maximum was not typed, so it comes back as given while the step changes.
    EXPECT_EQ(dlg.maximum, 0.0);
  }
}

TEST_F(LimitsDialogs, CancelEscapeAndCloseBoxReturnTheGivenValues) {
  // The three ways out without Accept must behave alike: DoModal returns 0 and the dialog's
  // members keep the values from the constructor.
  const Step ends[] = {Step::Click(kCancel), Step::Escape(), Step::CloseBox()};
  for (const Step& end : ends) {
    CWPlot2DLimitsDlg dlg(0, 1.0, 2.0, true, L"Time", -1.0, 1.0, false, L"I");
    // The edits come before the way out, so there is something to discard: x minimum -5 and y
    // maximum 9 must not reach the members.
    lv::AnswerNextDialog({Step::Type(kXMin, L"-5"), Step::Type(kYMax, L"9"), Step::Click(kXAuto), end});
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(dlg.xMinimum, 1.0);
    EXPECT_EQ(dlg.xMaximum, 2.0);
    EXPECT_TRUE(dlg.xAutomaticScale);
    EXPECT_EQ(dlg.ySecondValue, -1.0);
    EXPECT_EQ(dlg.yMaximum, 1.0);
    EXPECT_FALSE(dlg.yAutomaticScale);
  }
  CWPlot2DVertLimitsDlg v(0, 3.0, 1.0, true, nullptr);
  lv::AnswerNextDialog({Step::Type(kYMax, L"30"), Step::Click(kCancel)});
  EXPECT_EQ(v.DoModal(), 0);
  EXPECT_EQ(v.maximum, 3.0);
  // Typing 30 selected the manual scale in the open dialog, and Cancel drops that choice along
  // with the number.
  EXPECT_TRUE(v.automaticScale);
}

TEST_F(LimitsDialogs, FullDialogChecksBothPairsAndKeepsTheRest) {
  struct Case {
    const wchar_t *xMin, *xMax, *yMax, *yMin;
    double eXMin, eXMax, eYMax, eYMin;
  };
  const Case cases[] = {
      // Both pairs valid.
      {L"0.5", L"8", L"2", L"-2", 0.5, 8.0, 2.0, -2.0},
      // x minimum above the maximum: the x limits stay, the rest is stored.
      {L"9", L"8", L"2", L"-2", 1.0, 5.0, 2.0, -2.0},
      // y minimum above the maximum: the y limits stay.
      {L"0.5", L"8", L"-3", L"-2", 0.5, 8.0, 1.0, -1.0},
      // Equal values are no range either.
      {L"4", L"4", L"0", L"0", 1.0, 5.0, 1.0, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(std::wstring(c.xMin) + L" " + c.xMax + L" " + c.yMax + L" " + c.yMin));
    // Both axes start on automatic scale, so the manual state seen in the second Read comes from
    // the typing.
    CWPlot2DLimitsDlg dlg(0, 1.0, 5.0, true, L"Time (microsec)", -1.0, 1.0, true, L"I");
    Shown s, after;
    lv::AnswerNextDialog({Read(s), Step::Type(kXMin, c.xMin), Step::Type(kXMax, c.xMax), Step::Type(kYMax, c.yMax),
                          Step::Type(kYMin, c.yMin), Read(after), Step::Click(kAccept)});
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(s.xMin, L"1.000000");
    EXPECT_EQ(s.xMax, L"5.000000");
    EXPECT_EQ(s.yMin, L"-1.000000");
    EXPECT_EQ(s.yMax, L"1.000000");
    EXPECT_EQ(s.xAuto, lv::kChecked);
    EXPECT_EQ(s.yAuto, lv::kChecked);
    EXPECT_EQ(s.xTitle, L"Time (microsec)");
    EXPECT_EQ(s.yTitle, L"I");
    EXPECT_FALSE(s.stepVisible);
    EXPECT_EQ(after.xManual, lv::kChecked);
    EXPECT_EQ(after.yManual, lv::kChecked);
    // The scale choice is stored even where a pair of limits is turned down. With 9 and 8 typed
    // for x, the limits stay 1 and 5 but the x axis still becomes manual, and DoModal returns 1.
    EXPECT_FALSE(dlg.xAutomaticScale);
    EXPECT_FALSE(dlg.yAutomaticScale);
    EXPECT_EQ(dlg.xMinimum, c.eXMin);
    EXPECT_EQ(dlg.xMaximum, c.eXMax);
    EXPECT_EQ(dlg.yMaximum, c.eYMax);
    EXPECT_EQ(dlg.ySecondValue, c.eYMin);
  }
}

// A field whose text is not wholly a number refuses Accept, naming the field
// as a screen reader names it; the dialog stays open and every value stays.
// The field the mode hides (left empty) is not read.
TEST_F(LimitsDialogs, TextsThatAreNotWhollyANumberAreRefusedNamingTheirField) {
  // The flag full picks the dialog, mode picks the y fields it shows, and id is the field that
  // gets the text.
  struct Case {
    bool full;
    int mode;
    int id;
    const wchar_t* text;
    const wchar_t* message;
  };
  const Case cases[] = {
      {false, 0, kYMax, L"2,5", L"Y Axis Limits: the field \"Y max\" does not hold a number."},
      {false, 0, kYMin, L"abc", L"Y Axis Limits: the field \"Y min\" does not hold a number."},
      {false, 1, kYStep, L"7.5 dB", L"Y Axis Limits: the field \"Y per division\" does not hold a number."},
      {true, 0, kXMin, L"x", L"Axes Limits: the field \"X min\" does not hold a number."},
      {true, 0, kXMax, L"8,5", L"Axes Limits: the field \"X max\" does not hold a number."},
      {true, 1, kYStep, L"", L"Axes Limits: the field \"Y per division\" does not hold a number."},
  };
  // The whole text must parse: a comma as the decimal sign, a unit after the number and an empty
  // visible field are each refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.message));
    // The fixture gathers errors over the whole test, so the list is emptied to count those of one
    // case.
    errors_.clear();
    // The refused Accept leaves the dialog open and the Cancel after it ends DoModal with 0. Had
    // Accept gone through, the result would be 1.
    const lv::DialogScript steps = {Step::Type(c.id, c.text), Step::Click(kAccept), Step::Click(kCancel)};
    if (c.full) {
      CWPlot2DLimitsDlg dlg(c.mode, 1.0, 5.0, true, nullptr, -1.0, 1.0, true, nullptr);
      lv::AnswerNextDialog(steps);
      EXPECT_EQ(dlg.DoModal(), 0);
      EXPECT_EQ(dlg.xMinimum, 1.0);
      EXPECT_EQ(dlg.xMaximum, 5.0);
      EXPECT_EQ(dlg.ySecondValue, -1.0);
      EXPECT_EQ(dlg.yMaximum, 1.0);
      EXPECT_TRUE(dlg.xAutomaticScale);
    } else {
      CWPlot2DVertLimitsDlg dlg(c.mode, 3.0, 1.0, true, nullptr);
      lv::AnswerNextDialog(steps);
      EXPECT_EQ(dlg.DoModal(), 0);
      EXPECT_EQ(dlg.maximum, 3.0);
      EXPECT_EQ(dlg.secondValue, 1.0);
      EXPECT_TRUE(dlg.automaticScale);
    }
    // Exactly one error also shows that Cancel does not check the fields again.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], c.message);
  }
}

TEST_F(LimitsDialogs, FullDialogModeOneAndAutoScaleChoices) {
  CWPlot2DLimitsDlg dlg(1, 0.0, 10.0, false, nullptr, 2.0, 4.0, false, nullptr);
  Shown s;
  // The auto buttons are clicked after the typing, because typing into a limit field selects the
  // manual scale.
  lv::AnswerNextDialog({Read(s), Step::Type(kYStep, L"0.25"), Step::Click(kXAuto), Step::Click(kYAuto),
                        Step::Click(kAccept)});
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_TRUE(s.stepVisible);
  EXPECT_FALSE(s.minVisible);
  EXPECT_EQ(s.yStep, L"2.000000");
  EXPECT_EQ(s.xManual, lv::kChecked);
  EXPECT_TRUE(dlg.xAutomaticScale);
  EXPECT_TRUE(dlg.yAutomaticScale);
  // The typed step is stored although automatic scale was chosen, so the number is kept next to
  // the flag.
  EXPECT_EQ(dlg.ySecondValue, 0.25);
  EXPECT_EQ(dlg.yMaximum, 4.0);
}

TEST_F(LimitsDialogs, BothTemplatesHoldTheDialogInvariants) {
  // Mode 0 shows the minimum, mode 1 the step per division, at one place.
  const std::vector<lv_test::AllowedOverlap> allowed = {
      {kYMin, kYStep, "the minimum or the step shows, by mode"},
      {kMinLabel, kDivLabel, "the label of the field shown"},
  };
  CWPlot2DVertLimitsDlg vert(0, 10.0, -70.5, true, L"Magnitude (dBm)");
  CWPlot2DLimitsDlg full(0, 0.0, 10.0, false, L"Time (microsec)", -1.0, 1.0, true, L"I");
  for (lv::Dialog* d : std::initializer_list<lv::Dialog*>{&vert, &full}) {
    SCOPED_TRACE(d->Template().name);
    // The template is checked first, without a window. The Inspect step then compares the geometry
    // of the dialog actually shown, and Cancel ends the modal loop.
    lv_test::ExpectTemplateInvariants(d->Template(), allowed);
    lv::AnswerNextDialog(
        {Step::Inspect([](lv::Dialog* shown) { lv_test::ExpectBuiltGeometryMatches(*shown); }), Step::Click(kCancel)});
    EXPECT_EQ(d->DoModal(), 0);
  }
}

TEST_F(LimitsDialogs, GalleryOfBothDialogs) {
  const std::string folder = lv_test::GalleryFolder("plots_windows");
  // What a screen reader finds: each field named by its axis and the label
  // written for it ("Min" and "/Div" share one place, one of them hidden).
  std::vector<std::string> faults;
  std::vector<lv_test::AccessibleNode> tree;
  // This must run while the dialog is open, as it looks for a visible top-level window with the
  // dialog's caption. The results go to faults and tree by reference, and the second dialog
  // overwrites those of the first.
  const auto inspect = [&](lv::Dialog* d) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QString::fromStdWString(d->GetCaption())) {
        faults = lv_test::AccessibilityFaults(w);
        tree = lv_test::AccessibleTree(w);
      }
    }
  };
  // Counting instead of searching lets the checks ask for exactly 1, so a missing name and a name
  // used twice both fail. An empty tree, when no window was found, gives 0.
  const auto named = [&tree](const std::string& name) {
    return std::count_if(tree.begin(), tree.end(),
                         [&](const lv_test::AccessibleNode& n) { return n.role == "EditableText" && n.name == name; });
  };
  CWPlot2DLimitsDlg full(0, 0.0, 10.0, false, L"Time (microsec)", -1.0, 1.0, true, L"I");
  lv::AnswerNextDialog({Step::SavePng(lv::Utf8ToWide(folder + "/axes_limits_dialog.png")), Step::Inspect(inspect),
                        Step::Click(kCancel)});
  EXPECT_EQ(full.DoModal(), 0);
  EXPECT_EQ(faults, std::vector<std::string>{});
  // "Min" and "Max" stand beside both axes' fields: each field says its axis.
  EXPECT_EQ(named("X min"), 1);
  EXPECT_EQ(named("X max"), 1);
  EXPECT_EQ(named("Y min"), 1);
  EXPECT_EQ(named("Y max"), 1);
  // The scale buttons are radio buttons to a reader too, each with its axis.
  const auto radio = [&tree](const std::string& name) {
    return std::count_if(tree.begin(), tree.end(),
                         [&](const lv_test::AccessibleNode& n) { return n.role == "RadioButton" && n.name == name; });
  };
  EXPECT_EQ(radio("X Auto Scale"), 1);
  EXPECT_EQ(radio("X Manual Scale"), 1);
  EXPECT_EQ(radio("Y Auto Scale"), 1);
  EXPECT_EQ(radio("Y Manual Scale"), 1);
  // Mode 1 brings up the step field, whose spoken name the mode 0 dialog above could not show.
  CWPlot2DVertLimitsDlg vert(1, 0.0, 10.0, false, L"Magnitude (dBm)");
  lv::AnswerNextDialog({Step::SavePng(lv::Utf8ToWide(folder + "/y_axis_limits_dialog.png")), Step::Inspect(inspect),
                        Step::Click(kCancel)});
  EXPECT_EQ(vert.DoModal(), 0);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(named("Y per division"), 1);  // the step field shown in mode 1
  EXPECT_EQ(named("Y max"), 1);
  EXPECT_EQ(radio("Y Auto Scale"), 1);
}

// ---- the tool window's command ---------------------------------------------

TEST_F(ToolWindowTest, AxesLimitsOfTheTimeDomainKindInLabelUnits) {
  Make(0);
  const double xd = window_->xLabelDivisor;
  // With a divisor of 1 the test could not tell whether the command converts between label units
  // and stored values.
  ASSERT_NE(xd, 1.0);  // microseconds
  Shown s;
  lv::AnswerNextDialog({Read(s), Step::Type(kXMin, L"2"), Step::Type(kXMax, L"4"), Step::Type(kYMax, L"0.5"),
                        Step::Type(kYMin, L"-0.5"), Step::Click(kAccept)});
  Command(W::kCmdAxesLimits);
  // A count of 0 means no answer is left waiting, so the command did open its dialog and use the
  // script.
  EXPECT_EQ(lv::ClearDialogAnswers(), 0);
  // The automatic maximum is 1000 * 1e-8 = 1e-5 before division; a divisor of 1e-6 would show it
  // as 10.000000.
  EXPECT_EQ(s.xMax, lv::FormatCW(L"%.6lf", 1000 * 1e-8 / xd));
  EXPECT_FALSE(window_->xAutoScale);
  EXPECT_FALSE(window_->yAutoScale);
  // The typed 2 is in label units and is multiplied by the divisor before it is stored.
  EXPECT_DOUBLE_EQ(window_->xMin, 2.0 * xd);
  EXPECT_DOUBLE_EQ(window_->xMax, 4.0 * xd);
  EXPECT_DOUBLE_EQ(window_->yMax, 0.5 * window_->yLabelDivisor);
  EXPECT_DOUBLE_EQ(window_->yMin, -0.5 * window_->yLabelDivisor);
}

TEST_F(ToolWindowTest, AxesLimitsOfTheSpectrumKindUseTopAndStep) {
  Make(3);
  // The limits are noted before the first command, both to compare after Cancel and to work out
  // the step the dialog should show.
  const double yMin = window_->yMin, yMax = window_->yMax;
  // Cancel: the values come back as given.
  lv::AnswerNextDialog({Step::Type(kYMax, L"5"), Step::Click(kCancel)});
  Command(W::kCmdAxesLimits);
  // Typing 5 had selected the manual scale in the dialog, yet the window stays on automatic scale
  // after Cancel.
  EXPECT_TRUE(window_->yAutoScale);
  EXPECT_DOUBLE_EQ(window_->yMin, yMin);
  EXPECT_DOUBLE_EQ(window_->yMax, yMax);
  // Top and step: minimum = top - 10 step.
  Shown s;
  lv::AnswerNextDialog({Read(s), Step::Type(kYMax, L"10"), Step::Type(kYStep, L"5"), Step::Click(kAccept)});
  Command(W::kCmdAxesLimits);
  // The window stores a minimum and a maximum; the step shown is their distance split into ten
  // divisions.
  EXPECT_EQ(s.yStep, lv::FormatCW(L"%.6lf", (yMax - yMin) / 10.0));
  EXPECT_FALSE(s.xMin.size());  // the vertical dialog has no x fields
  EXPECT_FALSE(window_->yAutoScale);
  EXPECT_EQ(window_->yMax, 10.0);
  // 10 - 10 * 5 = -40.
  EXPECT_EQ(window_->yMin, -40.0);
  // A step of 0 becomes 1.
  lv::AnswerNextDialog({Step::Type(kYMax, L"0"), Step::Type(kYStep, L"0"), Step::Click(kAccept)});
  Command(W::kCmdAxesLimits);
  // The dialog replaces the step of 0 by 1 and the window then works out 0 - 10 * 1 = -10, so the
  // axis keeps a range.
  EXPECT_EQ(window_->yMin, -10.0);
  // Auto scale chosen: on again.
  lv::AnswerNextDialog({Step::Click(kYAuto), Step::Click(kAccept)});
  Command(W::kCmdAxesLimits);
  // The Accept before this one had left the window on manual scale, so the change comes from the
  // click on the auto button.
  EXPECT_TRUE(window_->yAutoScale);
}

TEST_F(ToolWindowTest, AxesLimitsOfKindsOneAndTwo) {
  Make(1);
  // Kind 1 takes top and step too: 1 - 10 * 0.1 = 0. In doubles 10 * 0.1 rounds to exactly 1, so
  // the minimum can be compared with 0 almost without tolerance.
  lv::AnswerNextDialog({Step::Type(kYMax, L"1"), Step::Type(kYStep, L"0.1"), Step::Click(kAccept)});
  Command(W::kCmdAxesLimits);
  const double yd = window_->yLabelDivisor;
  EXPECT_DOUBLE_EQ(window_->yMax, 1.0 * yd);
  EXPECT_DOUBLE_EQ(window_->yMin, 0.0 * yd);
  // The fixture holds one window at a time, so the window of kind 1 goes before that of kind 2 is
  // made.
  window_.reset();
  Pump();
  Make(2);
  // Kind 2 asks for a minimum instead of a step, and the window's limits are expected to equal the
  // typed numbers with no divisor applied.
  lv::AnswerNextDialog({Step::Type(kYMax, L"-10"), Step::Type(kYMin, L"-60"), Step::Click(kAccept)});
  Command(W::kCmdAxesLimits);
  EXPECT_FALSE(window_->yAutoScale);
  EXPECT_DOUBLE_EQ(window_->yMax, -10.0);
  EXPECT_DOUBLE_EQ(window_->yMin, -60.0);
}

}  // namespace
