// The dialog invariants fail where they should: each broken copy of a sound
// template shows its one fault, and a built control or label moved off its
// template rectangle is found.
#include "tests/support/dialog_invariants.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "platform/gui/gui_runtime.h"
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

}  // namespace
