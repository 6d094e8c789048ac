// The dialog invariants fail where they should: each broken copy of a sound
// template shows its one fault, and a built control or label moved off its
// template rectangle is found.
#include "tests/support/dialog_invariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/property_sheet.h"
#include "platform/sync.h"
#include "platform/gui/test_hooks.h"
#include "tests/support/gui_app.h"

namespace {

using lv::ControlKind;
using lv_test::AllowedOverlap;

// A small dialog: a group box framing a label and a field, a drop-down list
// whose open list runs over the button row and past the bottom, two buttons.
lv::DialogTemplate Sound() {
  lv::DialogTemplate t;
  t.name = "Sound";
  t.caption = L"Sound";
  t.width = 160;
  t.height = 80;
  t.controls = {
      {-1, ControlKind::kGroupBox, L"Values", 6, 6, 148, 30},
      {-1, ControlKind::kStaticText, L"Value", 12, 18, 40, 8},
      {101, ControlKind::kEdit, L"", 60, 16, 60, 12},
      {102, ControlKind::kDropDownList, L"", 6, 42, 80, 60},
      {103, ControlKind::kDefPushButton, L"OK", 20, 60, 50, 14},
      {104, ControlKind::kPushButton, L"Cancel", 90, 60, 50, 14},
  };
  return t;
}

lv::ControlTemplate& Control(lv::DialogTemplate& t, int id) {
  for (lv::ControlTemplate& c : t.controls) {
    if (c.id == id) return c;
  }
  throw std::runtime_error("no control " + std::to_string(id));
}

TEST(DialogInvariants, ASoundTemplateHasNoFault) {
  EXPECT_EQ(lv_test::TemplateFaults(Sound()), std::vector<std::string>{});
}

TEST(DialogInvariants, EachBrokenCopyShowsItsFault) {
  struct Case {
    const char* name;
    std::function<void(lv::DialogTemplate&)> breakIt;
    std::vector<AllowedOverlap> allowed;
    std::string fault;
  };
  const Case cases[] = {
      {"moved past the right edge", [](lv::DialogTemplate& t) { Control(t, 104).x = 120; }, {},
       "control 104 (120,60 50x14) is not inside the dialog (0,0 160x80)"},
      {"moved past the left edge", [](lv::DialogTemplate& t) { Control(t, 103).x = -2; }, {},
       "control 103 (-2,60 50x14) is not inside the dialog (0,0 160x80)"},
      {"moved past the bottom", [](lv::DialogTemplate& t) { Control(t, 104).y = 70; }, {},
       "control 104 (90,70 50x14) is not inside the dialog (0,0 160x80)"},
      {"a closed list past the right edge", [](lv::DialogTemplate& t) { Control(t, 102).x = 100; }, {},
       "control 102 (100,42 80x15) is not inside the dialog (0,0 160x80)"},
      {"no size", [](lv::DialogTemplate& t) { Control(t, 103).w = 0; }, {}, "control 103 has no size (20,60 0x14)"},
      {"moved onto its neighbour", [](lv::DialogTemplate& t) { Control(t, 104).x = 60; }, {},
       "controls 103 (20,60 50x14) and 104 (60,60 50x14) overlap"},
      {"a label onto a field", [](lv::DialogTemplate& t) { t.controls[1].w = 50; }, {},
       "controls 'Value' (12,18 50x8) and 101 (60,16 60x12) overlap"},
      {"half out of its group box", [](lv::DialogTemplate& t) { Control(t, 101).y = 30; }, {},
       "controls 'Values' (6,6 148x30) and 101 (60,30 60x12) overlap"},
      {"a closed list onto a button", [](lv::DialogTemplate& t) { Control(t, 103).y = 50; }, {},
       "controls 102 (6,42 80x15) and 103 (20,50 50x14) overlap"},
      {"an id used twice", [](lv::DialogTemplate& t) { Control(t, 104).id = 103; }, {}, "id 103 is used twice"},
      {"an allowed overlap that does not happen", [](lv::DialogTemplate&) {}, {{103, 104, "shown one at a time"}},
       "the overlap of 103 and 104 listed as allowed (shown one at a time) does not happen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lv::DialogTemplate t = Sound();
    c.breakIt(t);
    EXPECT_EQ(lv_test::TemplateFaults(t, c.allowed), std::vector<std::string>{c.fault});
  }
}

TEST(DialogInvariants, AListedOverlapIsAllowedByIdOrByText) {
  lv::DialogTemplate t = Sound();
  Control(t, 104).x = 60;
  t.controls[1].w = 50;
  EXPECT_EQ(lv_test::TemplateFaults(t, {{104, 103, "shown one at a time"}, {L"Value", 101, "a test"}}),
            std::vector<std::string>{});
}

class DialogInvariantsBuilt : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
  }
  void TearDown() override {
    if (lv::IsGuiRuntimeStarted()) lv::ShutDownGuiRuntime();
  }
};

TEST_F(DialogInvariantsBuilt, ABuiltDialogMatchesUntilAControlMoves) {
  lv::Dialog d(Sound());
  EXPECT_EQ(lv_test::BuiltGeometryFaults(d), std::vector<std::string>{"the dialog has no window"});
  ASSERT_TRUE(d.Create());
  d.Show(true);
  EXPECT_EQ(lv_test::BuiltGeometryFaults(d), std::vector<std::string>{});
  lv::Rect r = d.GetItemRect(104);
  ++r.left;
  ++r.right;
  ASSERT_TRUE(d.MoveItem(104, r));
  const std::vector<std::string> faults = lv_test::BuiltGeometryFaults(d);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rfind("control 104 stands at", 0), 0u) << faults[0];
  // A list opened to its template height is a fault too.
  const lv::Rect list = d.GetItemRect(102);
  ASSERT_TRUE(d.MoveItem(102, d.MapDialogRect(6, 42, 80, 60)));
  EXPECT_EQ(lv_test::BuiltGeometryFaults(d).size(), 2u);
  ASSERT_TRUE(d.MoveItem(102, list));
  EXPECT_EQ(lv_test::BuiltGeometryFaults(d).size(), 1u);
  // A label, which has no id, moved by a pixel.
  QLabel* label = nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && l->text() == "Value") label = l;
  }
  ASSERT_NE(label, nullptr);
  label->move(label->x(), label->y() + 1);
  const std::vector<std::string> moved = lv_test::BuiltGeometryFaults(d);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[1].rfind("control 'Value' is not shown at its template rectangle", 0), 0u) << moved[1];
  d.Destroy();
}

// A label whose text wraps to more lines than its height holds is a fault;
// one line of a font's height is not, nor two lines with room for both.
TEST_F(DialogInvariantsBuilt, ALabelTooShortForItsWrappedLinesIsAFault) {
  const std::wstring text = L"The processing steps go in the order of the parameters, from top to bottom.";
  for (const auto& [height, faulty] : {std::pair{8, true}, std::pair{16, true}, std::pair{20, false}}) {
    SCOPED_TRACE(height);
    lv::DialogTemplate t = Sound();
    t.width = 190;
    t.height = 110;
    t.controls.push_back({-1, ControlKind::kStaticText, text, 6, 80, 175, height});
    lv::Dialog d(t);
    ASSERT_TRUE(d.Create());
    d.Show(true);
    const std::vector<std::string> faults = lv_test::BuiltGeometryFaults(d);
    ASSERT_EQ(faults.size(), faulty ? 1u : 0u);
    if (faulty) {
      EXPECT_EQ(faults[0].rfind("label 'The processing steps", 0), 0u) << faults[0];
    }
    d.Destroy();
  }
}

// A shown dialog with a number field and a path field, each holding a text
// wider than itself: sound, the walk finds nothing and gives every text
// back; each way a field can show the wrong part is found, by name.
TEST_F(DialogInvariantsBuilt, FieldsShowTheirPartAlsoAfterTab) {
  lv::DialogTemplate t = Sound();
  t.width = 200;
  t.controls.push_back({-1, ControlKind::kStaticText, L"File", 6, 82, 20, 8});
  t.controls.push_back({105, ControlKind::kEdit, L"", 30, 80, 60, 12, lv::kStyleTabStop | lv::kStylePath});
  t.controls.push_back({106, ControlKind::kEdit, L"", 100, 80, 60, 12, lv::kStyleTabStop});
  t.height = 100;
  Control(t, 101).style = lv::kStyleTabStop;
  const QString number = QStringLiteral("-2412.345678901234");
  const QString path = QString::fromWCharArray(lv_test::kLongPathText);
  struct Case {
    const char* name;
    std::function<void(QLineEdit* number, QLineEdit* path)> breakIt;
    const char* fault;  // the start of the first fault, or null: none
  };
  // Swallows the field's focus-out: Qt's scroll to the end of the text
  // selected by Tab stays, as it did before fields showed their part.
  struct KeepsTheEnd : QObject {
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::FocusOut; }
  } keepsTheEnd;
  const Case cases[] = {
      {"sound", [](QLineEdit*, QLineEdit*) {}, nullptr},
      {"number shows its end", [](QLineEdit* n, QLineEdit*) { n->end(false); },
       "field 101 '-2412.345678901234' shows its text from character"},
      {"path shows its start", [](QLineEdit*, QLineEdit* p) { p->home(false); },
       "field 105 '/home/operator/Waveforms"},
      {"path without its tooltip", [](QLineEdit*, QLineEdit* p) { p->setToolTip(QString()); },
       "field 105 '/home/operator/Waveforms/Field trials 2026/Site 4 north/Sector 2 uplink/LTE 20 MHz TM3.1 band 7 "
       "245.76 Msps cyclic.iqbin' has the tooltip '', not its whole path"},
      {"number keeps its end after Tab", [&](QLineEdit* n, QLineEdit*) { n->installEventFilter(&keepsTheEnd); },
       "field 101 '-2412.345678901234' shows its text from character"},
      {"named by its text", [&](QLineEdit* n, QLineEdit*) { n->setAccessibleName(n->text()); },
       "field 101 is named '-2412.345678901234' for screen readers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lv::Dialog d(t);
    ASSERT_TRUE(d.Create());
    d.Show(true);
    ASSERT_TRUE(d.SetItemText(101, number.toStdWString()));
    ASSERT_TRUE(d.SetItemText(105, path.toStdWString()));
    QLineEdit* n = lv_test::FieldEditOf(d, 101);
    QLineEdit* p = lv_test::FieldEditOf(d, 105);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(lv_test::FieldEditOf(d, 104), nullptr);  // a button
    c.breakIt(n, p);
    const std::vector<std::string> faults = lv_test::BuiltGeometryFaults(d);
    if (c.fault == nullptr) {
      EXPECT_EQ(faults, std::vector<std::string>{});
    } else {
      ASSERT_FALSE(faults.empty());
      EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << ::testing::PrintToString(faults);
    }
    // The walk put its long texts in and took them out again.
    EXPECT_EQ(n->text(), number);
    EXPECT_EQ(p->text(), path);
    EXPECT_EQ(d.GetItemText(106), L"");
    n->removeEventFilter(&keepsTheEnd);
    d.Destroy();
  }
}

// Sound, with every field, list and button a Tab stop.
lv::DialogTemplate SoundWithTabStops() {
  lv::DialogTemplate t = Sound();
  for (int id : {101, 102, 103, 104}) Control(t, id).style = lv::kStyleTabStop;
  return t;
}

// Counts its handlers' calls: a walk that let a button's action run would
// show here.
class Counting : public lv::Dialog {
 public:
  explicit Counting(lv::DialogTemplate t) : lv::Dialog(std::move(t)) {}
  std::vector<int> clicked;
  int cancels = 0;
  std::function<void()> init;

 protected:
  bool OnInitDialog() override {
    if (init) init();
    return true;
  }
  void OnButtonClicked(int id) override { clicked.push_back(id); }
  void OnCancel() override { ++cancels; }
};

QPushButton* ButtonOf(const lv::Dialog& d, int id) {
  const lv::Rect r = d.GetItemRect(id);
  for (QWidget* w : QApplication::allWidgets()) {
    auto* b = qobject_cast<QPushButton*>(w);
    if (b != nullptr && b->isVisible() && b->geometry() == QRect(r.left, r.top, r.Width(), r.Height())) return b;
  }
  return nullptr;
}

bool HasFaultStarting(const std::vector<std::string>& faults, const std::string& start) {
  return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.rfind(start, 0) == 0; });
}

// The check says what it went through, counted against the template, and
// fails on a dialog not shown and on a field or button it cannot find
// where the template puts it (a layout change that made it check nothing
// there would pass otherwise).
TEST_F(DialogInvariantsBuilt, TheCheckCountsWhatItReachedAndFailsOnWhatItCouldNotFind) {
  {
    Counting d(SoundWithTabStops());
    ASSERT_TRUE(d.Create());
    lv_test::CheckedControls checked;
    EXPECT_EQ(lv_test::BuiltGeometryFaults(d, &checked),
              std::vector<std::string>{"the dialog is not shown: the keyboard reached none of its controls"});
    EXPECT_EQ(checked.fields, 1);
    EXPECT_EQ(checked.fieldsWalked, 0);
    EXPECT_EQ(checked.buttonsPressed, 0);
    d.Show(true);
    EXPECT_EQ(lv_test::BuiltGeometryFaults(d, &checked), std::vector<std::string>{});
    EXPECT_EQ(checked.fields, 1);
    EXPECT_EQ(checked.fieldsFound, 1);
    EXPECT_EQ(checked.fieldsWalked, 1);
    EXPECT_EQ(checked.buttons, 2);
    EXPECT_EQ(checked.buttonsFound, 2);
    EXPECT_EQ(checked.buttonsPressed, 2);
    EXPECT_EQ(checked.othersPressed, 1);  // the drop-down list
    // Nothing the walk pressed ran: no handler, the dialog open.
    EXPECT_EQ(d.clicked, std::vector<int>{});
    EXPECT_EQ(d.cancels, 0);
    EXPECT_TRUE(d.IsVisible());
    d.Destroy();
  }
  struct Case {
    const char* name;
    lv::ControlTemplate replacement;  // takes the place and id of a template control
    const char* fault;
  };
  const Case cases[] = {
      {"a field become a check box", {101, ControlKind::kCheckBox, L"Value", 0, 0, 0, 0, lv::kStyleTabStop},
       "field 101 was not found among the dialog's widgets"},
      {"a button become a field", {104, ControlKind::kEdit, L"", 0, 0, 0, 0, lv::kStyleTabStop},
       "button 104 'Cancel' was not found among the dialog's widgets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counting d(SoundWithTabStops());
    d.init = [&d, &c] { ASSERT_TRUE(d.CreateControl(c.replacement, d.GetItemRect(c.replacement.id))); };
    ASSERT_TRUE(d.Create());
    d.Show(true);
    lv_test::CheckedControls checked;
    const std::vector<std::string> faults = lv_test::BuiltGeometryFaults(d, &checked);
    EXPECT_TRUE(HasFaultStarting(faults, c.fault)) << ::testing::PrintToString(faults);
    EXPECT_EQ(checked.fieldsFound + checked.buttonsFound, 2);
    d.Destroy();
  }
}

// Return on a push button Tab reached presses that button, in a field or
// on another control the default button; each way a dialog can break that
// is found, by name, without any button's action running.
TEST_F(DialogInvariantsBuilt, ReturnPressesTheFocusedButtonElseTheDefault) {
  const lv::DialogTemplate t = SoundWithTabStops();
  // Swallows Return, as a field that took the key for itself would.
  struct TakesReturn : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return;
    }
  } takesReturn;
  struct Case {
    const char* name;
    std::function<void(Counting&)> breakIt;
    std::vector<std::string> faults;  // the start of each
  };
  const Case cases[] = {
      {"sound", [](Counting&) {}, {}},
      {"a button that is not the default while it has the keyboard",
       [](Counting& d) { ButtonOf(d, 104)->setAutoDefault(false); },
       {"while button 104 'Cancel' has the keyboard, 'OK' is drawn as the default button",
        "while button 104 'Cancel' has the keyboard, 'Cancel' is not drawn as the default button",
        "Return on button 104 'Cancel' pressed 'OK', not itself"}},
      {"no default button", [](Counting& d) { ButtonOf(d, 103)->setDefault(false); },
       {"while control 101 has the keyboard, 'OK' is not drawn as the default button",
        "Return on control 101 pressed nothing, not the default button 'OK'",
        "while control 102 has the keyboard, 'OK' is not drawn as the default button",
        "Return on control 102 pressed nothing, not the default button 'OK'"}},
      {"a field that keeps Return", [&](Counting& d) { lv_test::FieldEditOf(d, 101)->installEventFilter(&takesReturn); },
       {"Return on control 101 pressed nothing, not the default button 'OK'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counting d(t);
    ASSERT_TRUE(d.Create());
    d.Show(true);
    c.breakIt(d);
    const std::vector<std::string> faults = lv_test::BuiltGeometryFaults(d);
    ASSERT_EQ(faults.size(), c.faults.size()) << ::testing::PrintToString(faults);
    for (size_t i = 0; i < faults.size(); ++i) {
      EXPECT_EQ(faults[i].rfind(c.faults[i], 0), 0u) << faults[i];
    }
    EXPECT_EQ(d.clicked, std::vector<int>{});
    EXPECT_EQ(d.cancels, 0);
    EXPECT_TRUE(d.IsVisible());
    d.Destroy();
  }
}

// A property page's push button presses itself on Return, as a dialog's
// does; in the page's field Return presses the sheet's OK, and the sheet's
// own buttons press themselves.
TEST_F(DialogInvariantsBuilt, OnAPropertyPageReturnPressesTheFocusedButtonElseTheSheetsOk) {
  lv::DialogTemplate t;
  t.name = "Page";
  t.caption = L"Transmitter 1";
  t.width = 200;
  t.height = 60;
  t.controls = {
      {-1, ControlKind::kStaticText, L"File Name", 6, 8, 40, 8},
      {201, ControlKind::kEdit, L"", 50, 6, 90, 12, lv::kStyleTabStop | lv::kStylePath},
      {202, ControlKind::kPushButton, L"Browse", 146, 5, 48, 14, lv::kStyleTabStop},
      {203, ControlKind::kCheckBox, L"Use", 6, 30, 60, 10, lv::kStyleTabStop},
  };
  lv::PropertyPage page(t);
  lv::PropertySheet sheet(L"Board");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.Show(true);
  lv_test::CheckedControls checked;
  EXPECT_EQ(lv_test::BuiltGeometryFaults(page, &checked), std::vector<std::string>{});
  EXPECT_EQ(checked.buttonsPressed, 1);
  EXPECT_EQ(checked.fieldsWalked, 1);
  EXPECT_EQ(checked.othersPressed, 3);  // the check box, OK and Cancel (Apply is disabled)
  EXPECT_TRUE(sheet.IsVisible());
  sheet.Destroy();
}

}  // namespace

// A request that outlasts the busy sign's delay holds the window's buttons
// until the GUI thread serves again (in the program, once the handler
// returns): a walk right after it finds every button usable.
TEST_F(DialogInvariantsBuilt, AWalkRightAfterALongWaitFindsTheButtonsUsable) {
  lv::Dialog d(Sound());
  ASSERT_TRUE(d.Create());
  d.Show(true);
  for (int i = 0; i < 2000 && QApplication::activeWindow() == nullptr; ++i) lv::ServeGuiEvents(5);
  QPushButton* ok = ButtonOf(d, 103);
  QPushButton* cancel = ButtonOf(d, 104);
  ASSERT_TRUE(ok != nullptr && cancel != nullptr);
  ASSERT_EQ(QApplication::activeWindow(), ok->window());
  const lv::PlatformEvent never;
  EXPECT_EQ(lv::GuiWait(never, 600), lv::WaitResult::TimedOut);
  ASSERT_TRUE(lv::test_hooks::BusySignHeld()) << "the wait did not outlast the busy sign's delay";
  EXPECT_EQ(lv_test::ReturnKeyFaults(ok->window(), {{ok, "OK"}, {cancel, "Cancel"}}, ok), std::vector<std::string>{});
}
