// Dialogs built from control tables: units, every control kind on its Qt
// widget, the control accessors, notifications, modal and modeless runs.
#include <QCheckBox>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <qpa/qwindowsysteminterface.h>

#include "tests/platform/gui/dialog_fixture.h"
#include "tests/platform/gui/serve_until.h"
#include "tests/support/dialog_invariants.h"
#include "platform/gui/dialog_template.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/ip_address.h"
#include "platform/gui/loop_guard.h"
#include "platform/gui/test_hooks.h"

namespace {

using lv::ControlKind;
using lv::DialogScript;
using lv::DialogStep;
using lv_test::RecordingDialog;

class Dialogs : public lv_test::DialogTest {};

// ---- dialog units -----------------------------------------------------

TEST(DialogUnits, ConvertEachValueRoundedToNearest) {
  struct Case {
    int dlu;
    int base;
    bool vertical;
    int pixels;
  };
  const Case cases[] = {
      {0, 6, false, 0},    {4, 6, false, 6},    {6, 6, false, 9},     {1, 6, false, 2},  // 1.5 -> 2
      {300, 6, false, 450}, {316, 7, false, 553}, {8, 13, true, 13},  {6, 13, true, 10},  // 9.75
      {114, 13, true, 185},  // 185.25
      {165, 13, true, 268},  // 268.125
      {-4, 6, false, -6},   {-1, 6, false, -2},
  };
  for (const Case& c : cases) {
    const lv::Size base{c.vertical ? 0 : c.base, c.vertical ? c.base : 0};
    const int got = c.vertical ? lv::DialogYToPixels(c.dlu, base) : lv::DialogXToPixels(c.dlu, base);
    EXPECT_EQ(got, c.pixels) << c.dlu << " units at base " << c.base;
  }
  // A rectangle converts its origin and its size on their own.
  EXPECT_EQ(lv::DialogRectToPixels(1, 1, 1, 1, lv::Size{6, 13}), (lv::Rect{2, 2, 4, 4}));
}

TEST_F(Dialogs, BaseUnitsAreTheFontsAverageLetterWidthAndCellHeight) {
  const lv::DialogFont font;  // 8 points
  const lv::Size base = lv::DialogBaseUnits(font);
  QFont q(QString::fromLatin1("Liberation Sans"));
  q.setPixelSize(11);
  const QFontMetrics m(q);
  const int letters = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(base.cx, (letters / 26 + 1) / 2);
  EXPECT_EQ(base.cy, m.height());
  // The classic dialog font measured about 6 x 13 pixels.
  EXPECT_GE(base.cx, 5);
  EXPECT_LE(base.cx, 7);
  EXPECT_GE(base.cy, 12);
  EXPECT_LE(base.cy, 14);
  // A larger font gives larger units.
  const lv::Size big = lv::DialogBaseUnits(lv::DialogFont{lv::FontFace::kSans, 12, false});
  EXPECT_GT(big.cx, base.cx);
  EXPECT_GT(big.cy, base.cy);
}

// ---- every control kind ----------------------------------------------------

lv::DialogTemplate EveryKind() {
  lv::DialogTemplate t;
  t.name = "EveryKind";
  t.caption = L"Every Kind";
  t.width = 260;
  t.height = 200;
  t.controls = {
      {10, ControlKind::kGroupBox, L"Group", 4, 4, 120, 60, 0},
      {11, ControlKind::kStaticText, L"Label", 10, 16, 50, 8, 0},
      {12, ControlKind::kEdit, L"3.5", 64, 14, 50, 12, lv::kStyleTabStop},
      {13, ControlKind::kFrame, L"", 10, 32, 30, 12, lv::kStyleHidden},
      {14, ControlKind::kCheckBox, L"Check", 10, 48, 60, 10, lv::kStyleTabStop},
      {15, ControlKind::kRadioButton, L"One", 130, 10, 50, 10, lv::kStyleGroup | lv::kStyleTabStop},
      {16, ControlKind::kRadioButton, L"Two", 130, 22, 50, 10, 0},
      {17, ControlKind::kRadioButton, L"Other group", 130, 40, 60, 10, lv::kStyleGroup},
      {18, ControlKind::kDropDownList, L"", 130, 56, 80, 72, lv::kStyleVScroll | lv::kStyleTabStop},
      {19, ControlKind::kListBox, L"", 4, 70, 120, 60,
       lv::kStyleBorder | lv::kStyleVScroll | lv::kStyleHScroll | lv::kStyleNotify | lv::kStyleNoIntegralHeight},
      {20, ControlKind::kTabControl, L"", 130, 74, 120, 56, 0},
      {21, ControlKind::kPushButton, L"Push", 130, 140, 50, 14, lv::kStyleTabStop},
      {lv::kIdOk, ControlKind::kDefPushButton, L"OK", 80, 178, 50, 14, lv::kStyleTabStop},
      {lv::kIdCancel, ControlKind::kPushButton, L"Cancel", 140, 178, 50, 14, lv::kStyleTabStop},
  };
  return t;
}

TEST_F(Dialogs, EveryKindIsItsQtWidgetAtItsTemplateRectangle) {
  RecordingDialog d(EveryKind());
  ASSERT_TRUE(d.Create());
  QWidget* top = lv_test::TopLevelByTitle(L"Every Kind");
  ASSERT_NE(top, nullptr);
  const lv::Size base = d.BaseUnits();
  EXPECT_EQ(d.ClientSize(), (lv::Size{lv::DialogXToPixels(260, base), lv::DialogYToPixels(200, base)}));
  EXPECT_EQ(top->width(), d.ClientSize().cx);
  EXPECT_EQ(top->height(), d.ClientSize().cy);

  struct Case {
    int id;
    const char* qtClass;
  };
  const Case cases[] = {
      {10, "QGroupBox"},    {11, "QLabel"},    {12, "QLineEdit"},  {13, "QFrame"},
      {14, "QCheckBox"},    {15, "QRadioButton"}, {18, "QComboBox"}, {19, "QListWidget"},
      {20, "QTabWidget"},   {21, "QPushButton"}, {lv::kIdOk, "QPushButton"},
  };
  for (const Case& c : cases) {
    const lv::ControlTemplate* t = lv::FindControl(d.Template(), c.id);
    ASSERT_NE(t, nullptr);
    const lv::Rect expected = lv::DialogRectToPixels(t->x, t->y, t->w, t->h, base);
    const lv::Rect got = d.GetItemRect(c.id);
    QWidget* w = lv_test::ChildAtRect(top, got);
    ASSERT_NE(w, nullptr) << c.id;
    EXPECT_TRUE(w->inherits(c.qtClass)) << c.id << " is " << w->metaObject()->className();
    EXPECT_EQ(got.left, expected.left) << c.id;
    EXPECT_EQ(got.top, expected.top) << c.id;
    EXPECT_EQ(got.Width(), expected.Width()) << c.id;
    if (t->kind == ControlKind::kDropDownList) {
      // Closed, a drop-down list is as high as its font needs.
      EXPECT_LT(got.Height(), expected.Height());
      EXPECT_GE(got.Height(), base.cy);
    } else {
      EXPECT_EQ(got.Height(), expected.Height()) << c.id;
    }
  }
  // Texts and styles.
  EXPECT_TRUE(static_cast<QPushButton*>(lv_test::ChildAtRect(top, d.GetItemRect(lv::kIdOk)))->isDefault());
  EXPECT_FALSE(static_cast<QPushButton*>(lv_test::ChildAtRect(top, d.GetItemRect(21)))->isDefault());
  EXPECT_FALSE(d.IsItemVisible(13));
  EXPECT_TRUE(d.IsItemVisible(12));
  EXPECT_EQ(d.GetItemText(10), L"Group");
  EXPECT_EQ(d.GetItemText(11), L"Label");
  EXPECT_EQ(d.GetItemText(12), L"3.5");
  EXPECT_EQ(d.GetItemText(14), L"Check");
  EXPECT_EQ(d.GetCaption(), L"Every Kind");
  EXPECT_EQ(d.events, (std::vector<std::string>{"init"}));
  EXPECT_FALSE(d.IsVisible()) << "a modeless dialog is created hidden";
  d.Destroy();
  EXPECT_FALSE(d.HasWindow());
}

TEST_F(Dialogs, ControlAccessorsByKind) {
  RecordingDialog d(EveryKind());
  ASSERT_TRUE(d.Create());
  // Texts.
  EXPECT_TRUE(d.SetItemText(11, L"New label"));
  EXPECT_EQ(d.GetItemText(11), L"New label");
  EXPECT_TRUE(d.SetItemText(21, L"Pressed"));
  EXPECT_EQ(d.GetItemText(21), L"Pressed");
  EXPECT_TRUE(d.SetItemText(10, L"Frame title"));
  EXPECT_EQ(d.GetItemText(10), L"Frame title");
  // Check boxes and radio buttons; a radio run is one group.
  EXPECT_EQ(d.GetCheck(14), lv::kUnchecked);
  EXPECT_TRUE(d.SetCheck(14, lv::kChecked));
  EXPECT_EQ(d.GetCheck(14), lv::kChecked);
  EXPECT_TRUE(d.SetCheck(15, lv::kChecked));
  EXPECT_TRUE(d.SetCheck(17, lv::kChecked));
  EXPECT_TRUE(d.SetCheck(16, lv::kChecked));
  EXPECT_EQ(d.GetCheck(15), lv::kUnchecked) << "two is in one's group";
  EXPECT_EQ(d.GetCheck(16), lv::kChecked);
  EXPECT_EQ(d.GetCheck(17), lv::kChecked) << "a new group starts at kStyleGroup";
  EXPECT_TRUE(d.SetCheck(16, lv::kUnchecked));
  EXPECT_EQ(d.GetCheck(16), lv::kUnchecked);
  EXPECT_FALSE(d.SetCheck(12, lv::kChecked)) << "an edit has no check";
  // Lists: drop-down, list box, tabs.
  for (int id : {18, 19, 20}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(d.GetCount(id), 0);
    EXPECT_EQ(d.AddString(id, L"alpha"), 0);
    EXPECT_EQ(d.AddString(id, L"beta"), 1);
    EXPECT_EQ(d.GetCount(id), 2);
    EXPECT_EQ(d.GetListText(id, 1), L"beta");
    EXPECT_EQ(d.GetListText(id, 2), L"");
    EXPECT_TRUE(d.SetCurSel(id, 1));
    EXPECT_EQ(d.GetCurSel(id), 1);
    EXPECT_FALSE(d.SetCurSel(id, 2)) << "past the end";
    EXPECT_EQ(d.GetCurSel(id), 1);
    EXPECT_TRUE(d.ResetContent(id));
    EXPECT_EQ(d.GetCount(id), 0);
  }
  EXPECT_EQ(d.AddString(12, L"x"), -1) << "an edit has no entries";
  EXPECT_TRUE(d.SetHorizontalExtent(19, 800));
  EXPECT_EQ(d.GetHorizontalExtent(19), 800);
  // Enable, show, move, font.
  EXPECT_TRUE(d.EnableItem(12, false));
  EXPECT_FALSE(d.IsItemEnabled(12));
  EXPECT_TRUE(d.ShowItem(13, true));
  EXPECT_TRUE(d.IsItemVisible(13));
  EXPECT_TRUE(d.MoveItem(13, lv::Rect{5, 6, 25, 16}));
  EXPECT_EQ(d.GetItemRect(13), (lv::Rect{5, 6, 25, 16}));
  const lv::DialogFont bold{lv::FontFace::kSans, 10, true};
  EXPECT_TRUE(d.SetItemFont(11, bold));
  EXPECT_EQ(d.GetItemFont(11), bold);
  EXPECT_EQ(d.GetItemFont(12), d.GetFont());
  // Unknown ids: nothing happens, empty answers.
  EXPECT_FALSE(d.HasControl(999));
  EXPECT_FALSE(d.SetItemText(999, L"x"));
  EXPECT_EQ(d.GetItemText(999), L"");
  EXPECT_EQ(d.GetCheck(999), lv::kUnchecked);
  EXPECT_EQ(d.GetCurSel(999), -1);
  EXPECT_EQ(d.GetItemRect(999), lv::Rect{});
  EXPECT_FALSE(d.EnableItem(999, true));
  // Programmatic changes report only an edit's text.
  EXPECT_EQ(d.events, (std::vector<std::string>{"init"}));
  d.SetItemText(12, L"7");
  EXPECT_EQ(d.events.back(), "edit 12");
}

// A field shows its part whenever the keyboard is elsewhere: a number
// from its first character, a path its end with the whole path as its
// tooltip. Left by Tab, written while it has the keyboard or while it
// has not; an edit under way comes back with its window; the field's own
// pop-up leaves it as it was; an editable combo box's edit does the same.
TEST_F(Dialogs, AFieldShowsItsPartWheneverTheKeyboardIsElsewhere) {
  lv::DialogTemplate t;
  t.name = "Parts";
  t.caption = L"Parts";
  t.width = 200;
  t.height = 60;
  const uint32_t tab = lv::kStyleTabStop;
  t.controls = {
      {-1, ControlKind::kStaticText, L"Delay", 4, 6, 30, 8},
      {1, ControlKind::kEdit, L"-123.456789012345", 40, 4, 40, 12, tab},
      {-1, ControlKind::kStaticText, L"File", 4, 22, 30, 8},
      {2, ControlKind::kEdit, L"/home/operator/a folder of captures/tone.iqbin", 40, 20, 60, 12, tab | lv::kStylePath},
      {-1, ControlKind::kStaticText, L"Span", 4, 38, 30, 8},
      {3, ControlKind::kComboBox, L"", 40, 36, 40, 60, tab},
      {4, ControlKind::kDefPushButton, L"OK", 150, 4, 40, 14, tab},
  };
  RecordingDialog d(t);
  ASSERT_TRUE(d.Create());
  d.Show(true);
  QLineEdit* number = lv_test::FieldEditOf(d, 1);
  QLineEdit* path = lv_test::FieldEditOf(d, 2);
  QLineEdit* combo = lv_test::FieldEditOf(d, 3);
  ASSERT_TRUE(number != nullptr && path != nullptr && combo != nullptr);
  ASSERT_TRUE(d.SetItemText(3, L"-1234.5678901234 kHz"));
  const auto expectParts = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int id : {1, 2, 3}) EXPECT_EQ(lv_test::FieldPartFault(d, id), "") << id;
    EXPECT_GT(lv_test::CharactersInView(number).last, 0);
    EXPECT_LT(lv_test::CharactersInView(number).last, number->text().size()) << "the number fits its field";
    EXPECT_GT(lv_test::CharactersInView(path).first, 0) << "the path fits its field";
  };
  expectParts("built");
  EXPECT_EQ(path->toolTip(), path->text());
  EXPECT_EQ(number->toolTip(), QString());
  // Tab in shows the end of the selected text; Tab out, each its part.
  for (QLineEdit* edit : {number, path, combo}) {
    ASSERT_TRUE(lv_test::TabInto(edit == combo ? edit->parentWidget() : edit));  // the combo box takes Tab
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(lv_test::CharactersInView(edit).last, edit->text().size());
    lv_test::PressTab();
  }
  expectParts("after Tab");
  // Written while the keyboard is elsewhere (Qt leaves its cursor at the
  // end) and while it has it.
  ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Type(1, L"-9876.543210987654")));
  ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Type(2, L"/srv/waveforms/a much longer folder name/burst.wv")));
  EXPECT_EQ(path->toolTip(), path->text());
  expectParts("written");
  ASSERT_TRUE(lv_test::TabInto(number));
  ASSERT_TRUE(d.SetItemText(1, L"-2412.345678901234"));
  EXPECT_EQ(number->cursorPosition(), 0);
  ASSERT_TRUE(lv_test::TabInto(path));
  ASSERT_TRUE(d.SetItemText(2, L"/home/operator/a folder of captures/two tones.iqbin"));
  EXPECT_EQ(path->cursorPosition(), path->text().size());
  EXPECT_EQ(path->toolTip(), path->text());
  // An edit under way: the window goes inactive, the field shows its part;
  // the window comes back, and so does the selection.
  lv_test::PressKey(Qt::Key_Home);
  for (int i = 0; i < 5; ++i) lv_test::PressKey(Qt::Key_Right);
  lv_test::TypeKeys(QStringLiteral("x"));  // typed: the edit is under way
  path->setSelection(5, 9);
  QWidget* top = path->window();
  QApplication::setActiveWindow(nullptr);
  EXPECT_FALSE(path->hasFocus());
  EXPECT_EQ(lv_test::FieldPartFault(d, 2), "");
  QApplication::setActiveWindow(top);
  ASSERT_TRUE(path->hasFocus());
  EXPECT_EQ(path->selectionStart(), 5);
  EXPECT_EQ(path->selectionLength(), 9);
  EXPECT_EQ(path->cursorPosition(), 14);
  // Its own pop-up (its context menu) leaves it as it was.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(path, &popup);
  EXPECT_EQ(path->cursorPosition(), 14);
  lv_test::PressTab();  // into the combo box
  lv_test::PressTab();  // on to OK
  expectParts("left again");
  // Screen readers name each field by its label, not by what it holds.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(number)->text(QAccessible::Name), QStringLiteral("Delay"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(path)->text(QAccessible::Name), QStringLiteral("File"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(path)->text(QAccessible::Description), path->text());
  d.Destroy();
}

// A value typed over a field replaces it: whenever the keyboard comes to a
// field other than by a click its whole text is selected. Each kind of field
// (a number with its unit button, a plain number, a path, the IP address)
// holds a value the program wrote; the keyboard leaves it and comes back in
// each of the ways a user meets; "5" typed then is the field's whole text.
// A click places the caret where clicked.
namespace retype {

constexpr int kGain = 1, kUnit = 2, kCount = 3, kFile = 4, kAddress = 5;

lv::DialogTemplate RetypeTemplate() {
  lv::DialogTemplate t;
  t.name = "Retype";
  t.caption = L"Retype";
  t.width = 200;
  t.height = 76;
  const uint32_t tab = lv::kStyleTabStop;
  t.controls = {
      {-1, ControlKind::kStaticText, L"&Gain", 4, 6, 36, 8},
      {kGain, ControlKind::kEdit, L"", 44, 4, 40, 12, tab},
      {kUnit, ControlKind::kPushButton, L"dB", 88, 4, 20, 12, tab},
      {-1, ControlKind::kStaticText, L"&Count", 4, 22, 36, 8},
      {kCount, ControlKind::kEdit, L"", 44, 20, 40, 12, tab | lv::kStyleNumber},
      {-1, ControlKind::kStaticText, L"&File", 4, 38, 36, 8},
      {kFile, ControlKind::kEdit, L"", 44, 36, 100, 12, tab | lv::kStylePath},
      {-1, ControlKind::kStaticText, L"&Address", 4, 54, 36, 8},
      {kAddress, ControlKind::kIpAddress, L"", 44, 52, 78, 12, tab},
      {lv::kIdOk, ControlKind::kDefPushButton, L"OK", 154, 4, 40, 14, tab},
      {lv::kIdCancel, ControlKind::kPushButton, L"Cancel", 154, 22, 40, 14, tab},
  };
  return t;
}

// OK refuses while `refuse` is set: the keyboard goes back into the field
// and an error says why, as the program's dialogs refuse a value.
class Dialog : public RecordingDialog {
 public:
  Dialog() : RecordingDialog(RetypeTemplate()) {}
  int refuse = 0;

 protected:
  void OnButtonClicked(int id) override {
    if (id == lv::kIdOk && refuse != 0) {
      SetFocusTo(refuse);
      lv::test_hooks::PushAnswer([](lv::ShownModal& shown) {
        // The box takes the activation, as a window manager gives it.
        QApplication::setActiveWindow(static_cast<QWidget*>(shown.Widget()));
        shown.Finish(lv::kIdOk);
      });
      lv::ShowMessageBox(L"The value is refused.", L"Retype", lv::MessageSeverity::kError);
      return;
    }
    RecordingDialog::OnButtonClicked(id);
  }
};

// The field of a kind that holds (or would take) the keyboard: the edit, or
// the address's field with the input.
QLineEdit* KeyboardField(const lv::Dialog& d, int id) {
  if (id != kAddress) return lv_test::FieldEditOf(d, id);
  QWidget* top = lv_test::TopLevelByTitle(L"Retype");
  if (top == nullptr) return nullptr;
  QLineEdit* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (focused != nullptr && focused->window() == top && lv_test::FieldEditOf(d, kGain) != focused &&
      lv_test::FieldEditOf(d, kCount) != focused && lv_test::FieldEditOf(d, kFile) != focused) {
    return focused;
  }
  return nullptr;
}

// Written by the program, as a page fills its fields: every octet "2" for
// the address.
void Fill(lv::Dialog& d, int id) {
  switch (id) {
    case kGain: d.SetItemText(kGain, L"2"); break;
    case kCount: d.SetItemText(kCount, L"2"); break;
    case kFile: d.SetItemText(kFile, L"/srv/waveforms/2.iqbin"); break;
    default: d.SetItemText(kAddress, L"2.2.2.2"); break;
  }
}

// Presses a key with modifiers into the window, through the window system
// (shortcuts and mnemonics included).
void PressInWindow(QWidget* top, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(top->windowHandle(), type, key,
                                                                                      modifiers, text);
  }
  QCoreApplication::processEvents();
}

void Activate(QWidget* top) {
  QApplication::setActiveWindow(top);
  QCoreApplication::processEvents();
}

// Builds and shows the dialog as the active window: its top-level widget
// (null when it could not be made).
QWidget* ShowActive(lv::Dialog& d) {
  if (!d.Create()) return nullptr;
  d.Show(true);
  QWidget* top = lv_test::TopLevelByTitle(L"Retype");
  if (top != nullptr) Activate(top);
  return top;
}

}  // namespace retype

// Whether an edit of the user's is under way, in each kind of field: not
// when the program wrote the text, once the user has typed, and no longer
// once the program writes it again, a button hands it over or the window
// closes.
TEST_F(Dialogs, AnEditUnderWayIsTypedAndEndsWhenWrittenHandedOverOrClosed) {
  using namespace retype;
  struct Kind {
    int id;
    const char* name;
    QString typed;
  };
  const Kind kinds[] = {{kGain, "number", QStringLiteral("5")},
                        {kFile, "path", QStringLiteral("/tmp/x.iqbin")},
                        {kAddress, "IP address", QStringLiteral("10")}};
  enum class End { kWritten, kOk, kClosed };
  for (const Kind& kind : kinds) {
    for (const End end : {End::kWritten, End::kOk, End::kClosed}) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(static_cast<int>(end)));
      retype::Dialog d;
      QWidget* top = ShowActive(d);
      ASSERT_NE(top, nullptr);
      Fill(d, kind.id);
      EXPECT_FALSE(d.IsItemEdited(kind.id)) << "written by the program";
      ASSERT_TRUE(d.SetFocusTo(kind.id));
      lv_test::TypeKeys(kind.typed);
      EXPECT_TRUE(d.IsItemEdited(kind.id)) << "typed";
      EXPECT_FALSE(d.IsItemEdited(kind.id == kGain ? kCount : kGain)) << "another field";
      switch (end) {
        case End::kWritten:
          Fill(d, kind.id);
          break;
        case End::kOk:
          // Return presses OK, which refuses another field's value: the
          // dialog stays open, and what every field held was handed over.
          d.refuse = kCount;
          PressInWindow(top, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
          ASSERT_TRUE(d.IsVisible());
          break;
        case End::kClosed:
          d.Show(false);
          QCoreApplication::processEvents();
          d.Show(true);
          break;
      }
      EXPECT_FALSE(d.IsItemEdited(kind.id));
    }
  }
}

// What the user changed is what a control holds against what the window
// showed in it, for every kind of control whose value the user sets, however
// it changed (typed, clicked, picked, written by a handler or Browse outside
// a fill): not before, and still after the page or field is left and another
// button is pressed; no longer once typed back. A fill while the window is
// shown keeps the change counting (the fill writes only the controls not
// changed, and those then show the new value unchanged); handing the values
// over or a fill while the window is hidden (about to be shown) starts
// afresh. A read-only field is never the user's.
TEST_F(Dialogs, WhatTheUserChangedIsWhatAControlHoldsAgainstWhatTheWindowShowed) {
  // Ids clear of OK's and Cancel's.
  enum : int { kEdit = 101, kCheck, kRadio1, kRadio2, kDrop, kList, kCombo, kUnitButton, kAddress, kReadOnly, kOther };
  lv::DialogTemplate t;
  t.name = "Changes";
  t.caption = L"Changes";
  t.width = 220;
  t.height = 150;
  const uint32_t tab = lv::kStyleTabStop;
  t.controls = {
      {kEdit, ControlKind::kEdit, L"", 4, 4, 60, 12, tab},
      {kUnitButton, ControlKind::kPushButton, L"MHz", 68, 4, 24, 12, tab},
      {kCheck, ControlKind::kCheckBox, L"Use", 4, 20, 60, 10, tab},
      {kRadio1, ControlKind::kRadioButton, L"One", 4, 34, 60, 10, tab | lv::kStyleGroup},
      {kRadio2, ControlKind::kRadioButton, L"Two", 70, 34, 60, 10, tab},
      {kDrop, ControlKind::kDropDownList, L"", 4, 48, 80, 60, tab},
      {kList, ControlKind::kListBox, L"", 100, 48, 80, 40, tab | lv::kStyleBorder},
      {kCombo, ControlKind::kComboBox, L"", 4, 92, 80, 60, tab},
      {kAddress, ControlKind::kIpAddress, L"", 4, 110, 80, 12, tab},
      {kReadOnly, ControlKind::kEdit, L"", 100, 110, 60, 12, lv::kStyleReadOnly},
      {kOther, ControlKind::kPushButton, L"Other", 160, 4, 50, 14, tab},
  };
  RecordingDialog d(t);
  d.onInit = [](RecordingDialog& dialog) {
    for (const wchar_t* entry : {L"a", L"b", L"c"}) {
      dialog.AddString(kDrop, entry);
      dialog.AddString(kList, entry);
      dialog.AddString(kCombo, entry);
    }
  };
  ASSERT_TRUE(d.Create());
  // The program's fill: a set of values (v 0, 1 or 2) in every control.
  const auto fill = [&d](int v) {
    const lv::ShowingValues filling(d);
    const std::wstring n = std::to_wstring(v);
    const auto write = [&](int id, const std::function<void()>& f) {
      if (!d.IsItemChanged(id)) f();
    };
    write(kEdit, [&] { d.SetItemText(kEdit, n); });
    write(kUnitButton, [&] { d.SetItemText(kUnitButton, v == 1 ? L"kHz" : L"MHz"); });
    write(kCheck, [&] { d.SetCheck(kCheck, v % 2); });
    write(kRadio1, [&] {
      d.SetCheck(kRadio1, v % 2 == 0 ? lv::kChecked : lv::kUnchecked);
      d.SetCheck(kRadio2, v % 2 == 0 ? lv::kUnchecked : lv::kChecked);
    });
    write(kDrop, [&] { d.SetCurSel(kDrop, v); });
    write(kList, [&] { d.SetCurSel(kList, v); });
    write(kCombo, [&] { d.SetItemText(kCombo, L"x" + n); });
    write(kAddress, [&] { d.SetItemText(kAddress, L"10.0.0." + n); });
    d.SetItemText(kReadOnly, L"r" + n);
  };
  QWidget* top = lv_test::TopLevelByTitle(L"Changes");
  ASSERT_NE(top, nullptr);
  fill(0);
  d.Show(true);
  QApplication::setActiveWindow(top);
  QCoreApplication::processEvents();

  struct Way {
    const char* name;
    int id;
    std::function<void()> change;
    std::function<void()> back;  // to what the window showed
  };
  const auto typeInto = [&d](int id, const QString& text) {
    ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(d, id)));
    lv_test::TypeKeys(text);
  };
  const Way ways[] = {
      {"a number typed", kEdit, [&] { typeInto(kEdit, QStringLiteral("7")); }, [&] { typeInto(kEdit, QStringLiteral("0")); }},
      {"a box clicked", kCheck, [&] { ASSERT_TRUE(lv::ClickControl(d, kCheck)); },
       [&] { ASSERT_TRUE(lv::ClickControl(d, kCheck)); }},
      {"another radio button clicked", kRadio1, [&] { ASSERT_TRUE(lv::ClickControl(d, kRadio2)); },
       [&] { ASSERT_TRUE(lv::ClickControl(d, kRadio1)); }},
      {"a drop-down entry picked", kDrop, [&] { ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(kDrop, 2))); },
       [&] { ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(kDrop, 0))); }},
      {"a list entry picked", kList, [&] { ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(kList, 2))); },
       [&] { ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(kList, 0))); }},
      {"a combo box's text typed", kCombo, [&] { typeInto(kCombo, QStringLiteral("y")); },
       [&] { typeInto(kCombo, QStringLiteral("x0")); }},
      {"a unit chosen (the caption a handler writes)", kUnitButton, [&] { d.SetItemText(kUnitButton, L"GHz"); },
       [&] { d.SetItemText(kUnitButton, L"MHz"); }},
      {"an address typed", kAddress,
       [&] {
         ASSERT_TRUE(d.SetFocusTo(kAddress));
         ASSERT_TRUE(lv::TypeIntoIpAddress(d, kAddress, L"10.0.0.9"));
       },
       [&] { d.SetItemText(kAddress, L"10.0.0.0"); }},
  };
  const int all[] = {kEdit, kCheck, kRadio1, kDrop, kList, kCombo, kUnitButton, kAddress, kReadOnly};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    for (int id : all) ASSERT_FALSE(d.IsItemChanged(id)) << "control " << id << " before the change";
    ASSERT_FALSE(d.HasChangedItems());
    way.change();
    const std::wstring changed = d.GetItemText(way.id);
    const int changedCheck = d.GetCheck(way.id);
    const int changedSel = d.GetCurSel(way.id);
    EXPECT_TRUE(d.IsItemChanged(way.id));
    EXPECT_TRUE(d.HasChangedItems());
    // Another button pressed: its text handed over, and still the user's.
    ASSERT_TRUE(lv::ClickControl(d, kOther));
    EXPECT_TRUE(d.IsItemChanged(way.id)) << "after another button";
    for (int id : all) {
      if (id != way.id) {
        EXPECT_FALSE(d.IsItemChanged(id)) << "control " << id;
      }
    }
    // Read again while shown: the change stays, every other control shows
    // the new value and counts as unchanged.
    fill(1);
    EXPECT_TRUE(d.IsItemChanged(way.id)) << "after a fill";
    EXPECT_EQ(d.GetItemText(way.id), changed);
    EXPECT_EQ(d.GetCheck(way.id), changedCheck);
    EXPECT_EQ(d.GetCurSel(way.id), changedSel);
    EXPECT_EQ(d.GetItemText(way.id == kEdit ? kCombo : kEdit), way.id == kEdit ? L"x1" : L"1");
    for (int id : all) {
      if (id != way.id) {
        EXPECT_FALSE(d.IsItemChanged(id)) << "control " << id << " after a fill";
      }
    }
    // Typed back to what the window showed: no change.
    way.back();
    EXPECT_FALSE(d.IsItemChanged(way.id)) << "back to what it showed";
    way.change();
    EXPECT_TRUE(d.IsItemChanged(way.id));
    // Handed over (an Apply that stored it): no change any more.
    d.TakeValuesAsShown();
    EXPECT_FALSE(d.HasChangedItems()) << "after the values were handed over";
    way.change();
    // Closed and shown again: a fill while hidden starts afresh.
    d.Show(false);
    QCoreApplication::processEvents();
    fill(0);
    EXPECT_FALSE(d.HasChangedItems()) << "after a fill while hidden";
    d.Show(true);
    QApplication::setActiveWindow(top);
    QCoreApplication::processEvents();
    // Each way begins from the values of fill 0.
    fill(0);
    ASSERT_FALSE(d.HasChangedItems());
  }
  // A read-only field written outside a fill is not the user's.
  d.SetItemText(kReadOnly, L"other");
  EXPECT_FALSE(d.IsItemChanged(kReadOnly));
}

// A fill of the shown window that writes every control: a control the user
// changed keeps the user's value, and what the fill wrote into it becomes
// what the window shows there. Taken back to the value shown before the
// fill, it is a change (the settings moved); given the value the fill
// wrote, it is none. A control the program keeps whole with another
// (KeepUsersValue: a number and its unit) keeps its value too and is told
// against what the fill wrote.
TEST_F(Dialogs, AFillRenewsWhatTheWindowShowsInAControlTheUserChanged) {
  enum : int { kEdit = 101, kCheck, kDrop, kList, kUnitButton, kAddress, kKept };
  lv::DialogTemplate t;
  t.name = "Renewed";
  t.caption = L"Renewed";
  t.width = 220;
  t.height = 120;
  const uint32_t tab = lv::kStyleTabStop;
  t.controls = {
      {kEdit, ControlKind::kEdit, L"", 4, 4, 60, 12, tab},
      {kUnitButton, ControlKind::kPushButton, L"MHz", 68, 4, 24, 12, tab},
      {kCheck, ControlKind::kCheckBox, L"Use", 4, 20, 60, 10, tab},
      {kDrop, ControlKind::kDropDownList, L"", 4, 34, 80, 60, tab},
      {kList, ControlKind::kListBox, L"", 100, 34, 80, 40, tab | lv::kStyleBorder},
      {kAddress, ControlKind::kIpAddress, L"", 4, 80, 80, 12, tab},
      {kKept, ControlKind::kEdit, L"", 100, 80, 60, 12, tab},
  };
  RecordingDialog d(t);
  d.onInit = [](RecordingDialog& dialog) {
    for (const wchar_t* entry : {L"a", L"b", L"c"}) {
      dialog.AddString(kDrop, entry);
      dialog.AddString(kList, entry);
    }
  };
  ASSERT_TRUE(d.Create());
  // One control: the program's write of value v, the user's giving it v,
  // and the value it holds.
  struct Control {
    const char* name;
    int id;
    std::function<void(int)> write;
    std::function<void(int)> give;
  };
  const auto typeInto = [&d](int id, const std::wstring& text) {
    ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(d, id)));
    lv_test::TypeKeys(QString::fromStdWString(text));
  };
  const auto address = [](int v) { return (10u << 24) | static_cast<uint32_t>(v + 1); };
  const Control controls[] = {
      {"an edit", kEdit, [&](int v) { d.SetItemText(kEdit, std::to_wstring(v)); },
       [&](int v) { typeInto(kEdit, std::to_wstring(v)); }},
      {"a unit button", kUnitButton, [&](int v) { d.SetItemText(kUnitButton, v == 1 ? L"kHz" : v == 2 ? L"GHz" : L"MHz"); },
       [&](int v) { d.SetItemText(kUnitButton, v == 1 ? L"kHz" : v == 2 ? L"GHz" : L"MHz"); }},
      {"a drop-down list", kDrop, [&](int v) { d.SetCurSel(kDrop, v); },
       [&](int v) { ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(kDrop, v))); }},
      {"a list box", kList, [&](int v) { d.SetCurSel(kList, v); },
       [&](int v) { ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(kList, v))); }},
      {"an address", kAddress, [&](int v) { lv::SetIpAddress(d, kAddress, address(v)); },
       [&](int v) {
         ASSERT_TRUE(d.SetFocusTo(kAddress));
         ASSERT_TRUE(lv::TypeIntoIpAddress(d, kAddress, L"10.0.0." + std::to_wstring(v + 1)));
       }},
  };
  const auto fill = [&](int v) {
    const lv::ShowingValues filling(d);
    for (const Control& c : controls) c.write(v);
    d.SetCheck(kCheck, v == 2 ? lv::kUnchecked : lv::kChecked);
    d.SetItemText(kKept, std::to_wstring(v));
  };
  QWidget* top = lv_test::TopLevelByTitle(L"Renewed");
  ASSERT_NE(top, nullptr);
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    d.Show(false);
    fill(0);
    d.Show(true);
    QApplication::setActiveWindow(top);
    QCoreApplication::processEvents();
    ASSERT_FALSE(d.HasChangedItems());
    c.give(1);
    const std::wstring users = d.GetItemText(c.id);
    const int usersSel = d.GetCurSel(c.id);
    ASSERT_TRUE(d.IsItemChanged(c.id));
    // Read again while shown: every control written with value 2.
    fill(2);
    EXPECT_EQ(d.GetItemText(c.id), users) << "the fill wrote over the user's value";
    EXPECT_EQ(d.GetCurSel(c.id), usersSel);
    EXPECT_TRUE(d.IsItemChanged(c.id));
    EXPECT_EQ(d.GetItemText(kEdit == c.id ? kKept : kEdit), L"2");
    // Taken back to what the window showed before the fill: a change now.
    c.give(0);
    EXPECT_TRUE(d.IsItemChanged(c.id)) << "taken back to a value the settings no longer hold";
    // Given what the window shows now: no change.
    c.give(2);
    EXPECT_FALSE(d.IsItemChanged(c.id)) << "given the value the window shows for the settings";
  }
  // A box the user changed: the fill's write is what it is told against.
  d.Show(false);
  fill(0);
  d.Show(true);
  QApplication::setActiveWindow(top);
  QCoreApplication::processEvents();
  ASSERT_TRUE(lv::ClickControl(d, kCheck));
  ASSERT_EQ(d.GetCheck(kCheck), lv::kUnchecked);
  fill(1);
  EXPECT_EQ(d.GetCheck(kCheck), lv::kUnchecked);
  EXPECT_TRUE(d.IsItemChanged(kCheck));
  fill(2);  // the settings now hold the box unticked, as the user has it
  EXPECT_FALSE(d.IsItemChanged(kCheck));
  ASSERT_TRUE(lv::ClickControl(d, kCheck));
  EXPECT_TRUE(d.IsItemChanged(kCheck)) << "ticked again, against settings that hold it unticked";

  // Kept whole with a control the user changed: the field the user left
  // alone keeps its text and counts as changed against the fill's.
  ASSERT_NO_FATAL_FAILURE(typeInto(kEdit, L"7"));
  {
    const lv::ShowingValues filling(d);
    if (d.IsItemChanged(kEdit)) d.KeepUsersValue(kKept);
    EXPECT_TRUE(d.IsKeptByFill(kKept));
    d.SetItemText(kKept, L"5");
  }
  EXPECT_EQ(d.GetItemText(kKept), L"2");
  EXPECT_TRUE(d.IsItemChanged(kKept));
  ASSERT_NO_FATAL_FAILURE(typeInto(kKept, L"5"));
  EXPECT_FALSE(d.IsItemChanged(kKept));
}

TEST_F(Dialogs, AValueTypedOverAFieldReplacesItWhereverTheKeyboardComesFrom) {
  using namespace retype;
  struct Kind {
    int id;
    const char* name;
    wchar_t mnemonic;
  };
  const Kind kinds[] = {{kGain, "number with its unit button", L'g'},
                        {kCount, "plain number", L'c'},
                        {kFile, "path", L'f'},
                        {kAddress, "IP address", L'a'}};
  enum class Way { kReopened, kMessageBox, kDialogClosed, kTab, kShiftTab, kMnemonic, kRefused };
  const std::pair<Way, const char*> ways[] = {
      {Way::kReopened, "its window shown again after it closed"},
      {Way::kMessageBox, "its window active again after a message box"},
      {Way::kDialogClosed, "a dialog over it closed"},
      {Way::kTab, "Tab"},
      {Way::kShiftTab, "Shift+Tab"},
      {Way::kMnemonic, "its label's mnemonic"},
      {Way::kRefused, "a refused value sent back to it"},
  };
  for (const Kind& kind : kinds) {
    // The address is one field: a whole address typed over it is that
    // address, also when it is the one shown.
    const std::vector<QString> typedValues = kind.id == kAddress
                                                 ? std::vector<QString>{QStringLiteral("10.20.30.40"), QStringLiteral("2.2.2.2")}
                                                 : std::vector<QString>{QStringLiteral("5")};
    for (const auto& [way, wayName] : ways) {
     for (const QString& typed : typedValues) {
      SCOPED_TRACE(std::string(kind.name) + ", " + wayName + ", " + typed.toStdString());
      retype::Dialog d;
      QWidget* top = ShowActive(d);
      ASSERT_NE(top, nullptr);
      // The keyboard in the field, its value written by the program.
      QWidget* entry = kind.id == kAddress ? lv_test::FieldEditOf(d, kGain) : lv_test::FieldEditOf(d, kind.id);
      if (kind.id == kAddress) {
        ASSERT_TRUE(d.SetFocusTo(kAddress));
      } else {
        ASSERT_TRUE(lv_test::TabInto(entry));
      }
      Fill(d, kind.id);
      if (kind.id == kAddress) {
        // The input in its last part, where typing an address ends.
        lv_test::PressKey(Qt::Key_End);
        ASSERT_EQ(lv::IpAddressInputField(d, kAddress), 3);
      }
      ASSERT_NE(KeyboardField(d, kind.id), nullptr);
      switch (way) {
        case Way::kReopened:
          d.Show(false);
          QCoreApplication::processEvents();
          if (QApplication::activeWindow() == top) QApplication::setActiveWindow(nullptr);
          d.Show(true);
          Activate(top);
          break;
        case Way::kMessageBox: {
          lv::test_hooks::PushAnswer([](lv::ShownModal& shown) {
            QApplication::setActiveWindow(static_cast<QWidget*>(shown.Widget()));
            shown.Finish(lv::kIdOk);
          });
          lv::ShowMessageBox(L"Something to say.", L"Retype", lv::MessageSeverity::kInformation);
          Activate(top);
          break;
        }
        case Way::kDialogClosed: {
          lv::DialogTemplate t;
          t.name = "Over";
          t.caption = L"Over";
          t.width = 80;
          t.height = 30;
          t.controls = {{lv::kIdOk, ControlKind::kDefPushButton, L"OK", 20, 8, 40, 14, lv::kStyleTabStop}};
          RecordingDialog over(t);
          ASSERT_TRUE(over.Create());
          over.Show(true);
          Activate(lv_test::TopLevelByTitle(L"Over"));
          ASSERT_FALSE(KeyboardField(d, kind.id) != nullptr && KeyboardField(d, kind.id)->hasFocus());
          over.Destroy();
          lv_test::DeliverPostedEventsAndDeletions();
          Activate(top);
          break;
        }
        case Way::kTab:
          PressInWindow(top, Qt::Key_Backtab, Qt::ShiftModifier, QString());
          PressInWindow(top, Qt::Key_Tab, Qt::NoModifier, QString());
          break;
        case Way::kShiftTab:
          PressInWindow(top, Qt::Key_Tab, Qt::NoModifier, QString());
          PressInWindow(top, Qt::Key_Backtab, Qt::ShiftModifier, QString());
          break;
        case Way::kMnemonic:
          ASSERT_TRUE(d.SetFocusTo(lv::kIdCancel));
          PressInWindow(top, static_cast<Qt::Key>(QChar(kind.mnemonic).toUpper().unicode()), Qt::AltModifier,
                        QString(QChar(kind.mnemonic)));
          break;
        case Way::kRefused:
          // The user has typed a value OK refuses: Return presses OK, and the
          // keyboard comes back to the field after the error.
          lv_test::TypeKeys(QStringLiteral("2"));
          d.refuse = kind.id;
          lv_test::PressKey(Qt::Key_Return);
          Activate(top);
          break;
      }
      QLineEdit* field = KeyboardField(d, kind.id);
      ASSERT_NE(field, nullptr) << "the keyboard is back in the field";
      ASSERT_TRUE(field->hasFocus());
      lv_test::TypeKeys(typed);
      EXPECT_EQ((kind.id == kAddress ? QString::fromStdWString(d.GetItemText(kAddress)) : field->text()).toStdString(),
                typed.toStdString());
      d.Destroy();
      lv_test::DeliverPostedEventsAndDeletions();
     }
    }
  }
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);

  // A click places the caret where it was clicked, and an edit under way
  // (typed since the field was filled) comes back as it was with its
  // still-open window.
  retype::Dialog d;
  ASSERT_TRUE(d.Create());
  d.Show(true);
  QWidget* top = lv_test::TopLevelByTitle(L"Retype");
  ASSERT_NE(top, nullptr);
  Activate(top);
  QLineEdit* gain = lv_test::FieldEditOf(d, kGain);
  ASSERT_TRUE(d.SetFocusTo(kCount));
  ASSERT_TRUE(d.SetItemText(kGain, L"123"));
  // A click between "1" and "2".
  const QRect area = gain->rect();
  int x = area.left();
  while (x < area.right() && gain->cursorPositionAt(QPoint(x, area.center().y())) < 1) ++x;
  // Through the window system, as a click comes (it gives the keyboard).
  const QPointF at = gain->mapTo(top, QPointF(x, area.center().y()));
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        top->windowHandle(), at, top->mapToGlobal(at), type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
        Qt::LeftButton, type);
  }
  QCoreApplication::processEvents();
  ASSERT_TRUE(gain->hasFocus());
  EXPECT_FALSE(gain->hasSelectedText());
  lv_test::TypeKeys(QStringLiteral("5"));
  EXPECT_EQ(gain->text(), QStringLiteral("1523"));
  // Typed: the window goes inactive and comes back; the edit goes on.
  QApplication::setActiveWindow(nullptr);
  Activate(top);
  ASSERT_TRUE(gain->hasFocus());
  lv_test::TypeKeys(QStringLiteral("4"));
  EXPECT_EQ(gain->text(), QStringLiteral("15423"));
  // A click in the address's third part, right of its number, places the
  // caret there: a digit typed then goes on that part alone.
  ASSERT_TRUE(d.SetItemText(kAddress, L"2.2.2.2"));
  QLineEdit* third = nullptr;
  for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
    if (e->accessibleName().endsWith(QStringLiteral("octet 3"))) third = e;
  }
  ASSERT_NE(third, nullptr);
  const QPointF inThird = third->mapTo(top, QPointF(third->width() - 2, third->height() / 2));
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        top->windowHandle(), inThird, top->mapToGlobal(inThird),
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type);
  }
  QCoreApplication::processEvents();
  ASSERT_TRUE(third->hasFocus());
  lv_test::TypeKeys(QStringLiteral("7"));
  EXPECT_EQ(d.GetItemText(kAddress), L"2.2.27.2");
  d.Destroy();
}

TEST_F(Dialogs, AccessorsWithoutAWindowAnswerEmpty) {
  RecordingDialog d(EveryKind());
  EXPECT_FALSE(d.HasWindow());
  EXPECT_FALSE(d.SetItemText(12, L"x"));
  EXPECT_EQ(d.GetItemText(12), L"");
  EXPECT_EQ(d.AddString(18, L"x"), -1);
  EXPECT_EQ(d.GetItemRect(12), lv::Rect{});
  d.EndDialog(lv::kIdOk);  // nothing to end
  EXPECT_EQ(d.Result(), lv::kIdOk);
  d.Show(true);
  EXPECT_FALSE(d.IsVisible());
  // The template's size converts without a window.
  const lv::Size base = d.BaseUnits();
  EXPECT_EQ(d.ClientSize().cx, lv::DialogXToPixels(260, base));
}

TEST_F(Dialogs, UserActionsReachTheHandlers) {
  RecordingDialog d(EveryKind());
  ASSERT_TRUE(d.Create());
  d.AddString(18, L"a");
  d.AddString(18, L"b");
  d.AddString(19, L"x");
  d.AddString(19, L"y");
  d.AddString(20, L"Tab 1");
  d.AddString(20, L"Tab 2");
  d.events.clear();
  struct Case {
    DialogStep step;
    std::string event;
  };
  const Case cases[] = {
      {DialogStep::Click(21), "click 21"},
      {DialogStep::Check(14, lv::kChecked), "click 14"},
      {DialogStep::Click(15), "click 15"},
      {DialogStep::Type(12, L"42"), "edit 12"},
      {DialogStep::Pick(18, 1), "select 18"},
      {DialogStep::Pick(19, 1), "select 19"},
      {DialogStep::Pick(20, 1), "select 20"},
  };
  for (const Case& c : cases) {
    d.events.clear();
    EXPECT_TRUE(lv::RunDialogStep(d, c.step)) << c.event;
    EXPECT_EQ(d.events, (std::vector<std::string>{c.event}));
  }
  EXPECT_EQ(d.GetCheck(14), lv::kChecked);
  EXPECT_EQ(d.GetCheck(15), lv::kChecked);
  EXPECT_EQ(d.GetItemText(12), L"42");
  EXPECT_EQ(d.GetCurSel(18), 1);
  EXPECT_EQ(d.GetItemText(18), L"b");
  EXPECT_EQ(d.GetCurSel(20), 1);
  // A box already in the asked state is not clicked.
  d.events.clear();
  EXPECT_TRUE(lv::RunDialogStep(d, DialogStep::Check(14, lv::kChecked)));
  EXPECT_TRUE(d.events.empty());
  // Disabled and hidden controls take no clicks; a static has none.
  d.EnableItem(21, false);
  EXPECT_FALSE(lv::ClickControl(d, 21));
  EXPECT_FALSE(lv::ClickControl(d, 11));
  EXPECT_FALSE(lv::ClickControl(d, 999));
  EXPECT_TRUE(d.events.empty());
  // Pick outside the list does nothing.
  EXPECT_FALSE(lv::RunDialogStep(d, DialogStep::Pick(18, 5)));
  EXPECT_EQ(d.GetCurSel(18), 1);
}

TEST_F(Dialogs, ModelessDialogShowsHidesAndEndsByHiding) {
  RecordingDialog d(EveryKind());
  ASSERT_TRUE(d.Create());
  EXPECT_FALSE(d.Create()) << "one window at a time";
  d.Show(true);
  EXPECT_TRUE(d.IsVisible());
  ASSERT_TRUE(lv::ClickControl(d, lv::kIdOk));
  EXPECT_FALSE(d.IsVisible()) << "OK hides a modeless dialog";
  EXPECT_TRUE(d.HasWindow());
  EXPECT_EQ(d.Result(), lv::kIdOk);
  d.Show(true);
  ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::Escape()));
  EXPECT_FALSE(d.IsVisible());
  EXPECT_EQ(d.Result(), lv::kIdCancel);
  d.Show(true);
  ASSERT_TRUE(lv::RunDialogStep(d, DialogStep::CloseBox()));
  EXPECT_FALSE(d.IsVisible());
  EXPECT_TRUE(d.HasWindow()) << "closing only hides";
  EXPECT_EQ(d.Result(), lv::kIdCancel);
}

// Ends with its own codes: "Accept" 1, "Cancel" 0 (as settings dialogs do).
class CodesDialog : public RecordingDialog {
 public:
  using RecordingDialog::RecordingDialog;
  int cancels = 0;

 protected:
  void OnButtonClicked(int id) override {
    events.push_back("click " + std::to_string(id));
    if (id == lv::kIdOk) {
      EndDialog(1);
    } else if (id == lv::kIdCancel) {
      EndDialog(0);
    } else if (id == 21) {
      EndDialog(77);
    }
  }
  void OnCancel() override {
    ++cancels;
    RecordingDialog::OnCancel();
  }
};

TEST_F(Dialogs, ModalEndCodesOnTheGuiThread) {
  struct Case {
    const char* name;
    DialogScript script;
    int result;
    int cancels;
  };
  const Case cases[] = {
      {"OK", {DialogStep::Click(lv::kIdOk)}, 1, 0},
      {"Cancel button", {DialogStep::Click(lv::kIdCancel)}, 0, 0},
      {"own code", {DialogStep::Type(12, L"5"), DialogStep::Click(21)}, 77, 0},
      {"Escape", {DialogStep::Escape()}, lv::kIdCancel, 1},
      {"close box", {DialogStep::CloseBox()}, lv::kIdCancel, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodesDialog d(EveryKind());
    lv::AnswerNextDialog(c.script);
    EXPECT_EQ(d.DoModal(), c.result);
    EXPECT_EQ(d.Result(), c.result);
    EXPECT_EQ(d.cancels, c.cancels);
    EXPECT_FALSE(d.HasWindow()) << "the window goes when the modal run ends";
    EXPECT_EQ(d.events.front(), "init");
  }
}

TEST_F(Dialogs, ModalScriptSeesTheInitialisedDialog) {
  RecordingDialog d(EveryKind());
  d.onInit = [](RecordingDialog& self) {
    self.SetItemText(12, L"from init");
    self.AddString(19, L"entry");
  };
  std::wstring seen;
  int entries = -1;
  bool visible = false;
  lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog* dlg) {
                          seen = dlg->GetItemText(12);
                          entries = dlg->GetCount(19);
                          visible = dlg->IsVisible();
                        }),
                        DialogStep::Click(lv::kIdOk)});
  EXPECT_EQ(d.DoModal(), lv::kIdOk);
  EXPECT_EQ(seen, L"from init");
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(visible);
}

TEST_F(Dialogs, ModalFromAWorkerWaitsForTheGuiThread) {
  RecordingDialog d(EveryKind());
  std::atomic<bool> workerDone{false};
  std::atomic<bool> ranOnGui{false};
  int result = -1;
  d.onInit = [&](RecordingDialog&) { ranOnGui = lv::OnGuiThread(); };
  lv::AnswerNextDialog({DialogStep::Type(12, L"9"), DialogStep::Click(lv::kIdOk)});
  std::thread worker([&] {
    result = d.DoModal();
    workerDone = true;
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!workerDone && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  worker.join();
  EXPECT_EQ(result, lv::kIdOk);
  EXPECT_TRUE(ranOnGui);
  EXPECT_EQ(d.events, (std::vector<std::string>{"init", "edit 12", "click 1"}));
}

TEST_F(Dialogs, AHandlerThatThrowsReachesTheFailureHook) {
  class Throwing : public lv::Dialog {
   public:
    using lv::Dialog::Dialog;

   protected:
    void OnButtonClicked(int id) override {
      if (id == 21) {
        throw std::runtime_error("handler failed");
      }
      lv::Dialog::OnButtonClicked(id);
    }
  };
  std::string caught;
  lv::LoopErrorReporter previous = lv::SetLoopErrorReporter([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      caught = ex.what();
    }
  });
  Throwing d(EveryKind());
  lv::AnswerNextDialog({DialogStep::Click(21), DialogStep::Click(lv::kIdOk)});
  EXPECT_EQ(d.DoModal(), lv::kIdOk) << "the dialog goes on after a failed handler";
  EXPECT_EQ(caught, "handler failed");
  lv::SetLoopErrorReporter(previous);
}

TEST_F(Dialogs, AControlTakesAPlaceholdersPlaceAndId) {
  RecordingDialog d(EveryKind());
  ASSERT_TRUE(d.Create());
  const lv::Rect place = d.GetItemRect(13);  // a hidden frame
  ASSERT_TRUE(d.CreateControl({13, ControlKind::kPushButton, L"MHz", 0, 0, 0, 0, 0}, place));
  EXPECT_EQ(d.GetItemRect(13), place);
  EXPECT_EQ(d.GetItemText(13), L"MHz");
  EXPECT_TRUE(d.IsItemVisible(13));
  EXPECT_EQ(d.GetItemFont(13), d.GetFont());
  d.events.clear();
  ASSERT_TRUE(lv::ClickControl(d, 13));
  EXPECT_EQ(d.events, (std::vector<std::string>{"click 13"}));
  QWidget* top = lv_test::TopLevelByTitle(L"Every Kind");
  ASSERT_NE(top, nullptr);
  int atPlace = 0;
  for (QWidget* w : top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    atPlace += w->geometry() == QRect(place.left, place.top, place.Width(), place.Height()) ? 1 : 0;
  }
  EXPECT_EQ(atPlace, 1) << "the placeholder is gone";
}

// A square picture of one colour as PNG bytes, for icons made in the test.
QByteArray SquarePng(int side, QColor colour) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(Dialogs, AnIconControlShowsThePictureThatFitsItsPlace) {
  lv::DialogTemplate t;
  t.caption = L"Icons";
  t.width = 120;
  t.height = 60;
  // 21 x 20 units: 32 pixels square at the 8-point font; 8 x 8 units: 12 x 13.
  t.controls = {
      {1, ControlKind::kIcon, L"", 4, 4, 21, 20, 0},
      {2, ControlKind::kIcon, L"", 40, 4, 8, 8, 0},
      {3, ControlKind::kIcon, L"", 60, 4, 50, 50, 0},
      {4, ControlKind::kStaticText, L"text", 4, 40, 40, 8, 0},
  };
  lv::WindowIcon icon;
  for (int side : {16, 32, 48}) {
    const QByteArray png = SquarePng(side, side == 32 ? QColor(200, 0, 0) : QColor(0, 0, 200));
    ASSERT_TRUE(icon.AddPng(png.constData(), static_cast<size_t>(png.size())));
  }
  RecordingDialog d(t);
  ASSERT_TRUE(d.Create());
  const lv::Size base = d.BaseUnits();
  ASSERT_EQ(d.GetItemRect(1).Width(), lv::DialogXToPixels(21, base));
  EXPECT_EQ(d.GetItemIconWidth(1), 0) << "empty until an icon is set";
  for (int id : {1, 2, 3}) ASSERT_TRUE(d.SetItemIcon(id, icon));
  const lv::Rect r1 = d.GetItemRect(1);
  const lv::Rect r2 = d.GetItemRect(2);
  // The size held that fills the smaller side, the next larger one drawn
  // down, and never a picture blown up past the largest size held.
  const int side1 = std::min(r1.Width(), r1.Height());
  const int side2 = std::min(r2.Width(), r2.Height());
  EXPECT_EQ(d.GetItemIconWidth(1), side1);
  EXPECT_EQ(d.GetItemIconWidth(2), side2);
  EXPECT_EQ(d.GetItemIconWidth(3), 48);
  QWidget* top = lv_test::TopLevelByTitle(L"Icons");
  ASSERT_NE(top, nullptr);
  auto* picture = qobject_cast<QLabel*>(lv_test::ChildAtRect(top, r1));
  ASSERT_NE(picture, nullptr);
  if (side1 == 32) {
    EXPECT_EQ(picture->pixmap().toImage().pixelColor(16, 16), QColor(200, 0, 0)) << "the 32-pixel picture itself";
  }
  EXPECT_EQ(picture->focusPolicy(), Qt::NoFocus);
  // A null icon empties the control; other kinds and unknown ids refuse.
  EXPECT_TRUE(d.SetItemIcon(2, lv::WindowIcon()));
  EXPECT_EQ(d.GetItemIconWidth(2), 0);
  EXPECT_FALSE(d.SetItemIcon(4, icon));
  EXPECT_FALSE(d.SetItemIcon(99, icon));
  EXPECT_EQ(d.GetItemIconWidth(4), 0);
}

TEST_F(Dialogs, AFrameWithABorderIsABlackLineAndWithoutOneAnEtchedBox) {
  lv::DialogTemplate t;
  t.caption = L"Frames";
  t.width = 120;
  t.height = 60;
  t.controls = {
      {1, ControlKind::kFrame, L"", 4, 4, 50, 40, lv::kStyleBorder},
      {2, ControlKind::kFrame, L"", 60, 4, 50, 40, 0},
  };
  RecordingDialog d(t);
  ASSERT_TRUE(d.Create());
  QWidget* top = lv_test::TopLevelByTitle(L"Frames");
  ASSERT_NE(top, nullptr);
  auto edgeOf = [&](int id) {
    QWidget* w = lv_test::ChildAtRect(top, d.GetItemRect(id));
    EXPECT_NE(w, nullptr) << id;
    if (w == nullptr) return QColor();
    const QImage picture = w->grab().toImage();
    return picture.pixelColor(picture.width() / 2, 0);
  };
  EXPECT_EQ(edgeOf(1), QColor(Qt::black));
  const QColor etched = edgeOf(2);
  EXPECT_GT(etched.red() + etched.green() + etched.blue(), 3 * 64) << "an etched box is drawn in greys";
}

TEST_F(Dialogs, ListBoxWithoutNotifyReportsNothingAndNoSelectionPicksNothing) {
  lv::DialogTemplate t;
  t.caption = L"Lists";
  t.width = 100;
  t.height = 100;
  t.controls = {{1, ControlKind::kListBox, L"", 4, 4, 80, 40, lv::kStyleBorder},
                {2, ControlKind::kListBox, L"", 4, 50, 80, 40, lv::kStyleNoSelection | lv::kStyleNotify},
                {3, ControlKind::kListBox, L"", 4, 4, 80, 41, lv::kStyleSort}};
  RecordingDialog d(t);
  ASSERT_TRUE(d.Create());
  for (int id : {1, 2}) {
    d.AddString(id, L"a");
    d.AddString(id, L"b");
  }
  d.events.clear();
  EXPECT_TRUE(lv::RunDialogStep(d, DialogStep::Pick(1, 1)));
  EXPECT_EQ(d.GetCurSel(1), 1);
  EXPECT_FALSE(lv::RunDialogStep(d, DialogStep::Pick(2, 1)));
  EXPECT_FALSE(d.SetCurSel(2, 0));
  EXPECT_EQ(d.GetCurSel(2), -1);
  EXPECT_TRUE(d.events.empty());
  // Sorted entries; an integral-height list box shows whole entries only.
  d.AddString(3, L"delta");
  d.AddString(3, L"Alpha");
  d.AddString(3, L"charlie");
  EXPECT_EQ(d.GetListText(3, 0), L"Alpha");
  EXPECT_EQ(d.GetListText(3, 2), L"delta");
  EXPECT_LE(d.GetItemRect(3).Height(), d.MapDialogRect(0, 0, 0, 41).Height());
}

TEST_F(Dialogs, AModelessDialogDestroyedOnAWorkerLeavesItsWidgetsToTheGuiThread) {
  lv::DialogTemplate t = EveryKind();
  t.caption = L"Destroyed on a worker";
  auto* d = new RecordingDialog(t);
  ASSERT_TRUE(d->Create());
  d->Show(true);
  ASSERT_NE(lv_test::TopLevelByTitle(t.caption), nullptr);
  std::thread worker([d] { delete d; });
  // The GUI thread serves the hand-over before it joins the worker: the
  // join orders nothing that the handler reads.
  for (int i = 0; i < 500 && lv_test::TopLevelByTitle(t.caption) != nullptr; ++i) {
    lv::ServeGuiEvents(10);
  }
  EXPECT_EQ(lv_test::TopLevelByTitle(t.caption), nullptr);
  worker.join();
}

// A dialog's widgets leave the accessibility cache when they go, a replaced
// control at once and the rest with the window: a dead entry left behind is
// handed to the next widget at the same address, and a screen reader then
// finds that widget without its label.
TEST_F(Dialogs, ScreenReadersForgetTheWidgetsOfADestroyedDialog) {
  lv::DialogTemplate t = EveryKind();
  t.caption = L"Forgotten by screen readers";
  RecordingDialog d(t);
  ASSERT_TRUE(d.Create());
  d.Show(true);
  QWidget* top = lv_test::TopLevelByTitle(t.caption);
  ASSERT_NE(top, nullptr);
  QWidget* placeholder = lv_test::ChildAtRect(top, d.GetItemRect(13));
  ASSERT_NE(placeholder, nullptr);
  const std::vector<QAccessible::Id> replaced = lv_test::AccessibleIdsOf(placeholder);
  const std::vector<QAccessible::Id> ids = lv_test::AccessibleIdsOf(top);
  ASSERT_GT(ids.size(), 10u);
  ASSERT_TRUE(d.CreateControl({13, ControlKind::kPushButton, L"MHz", 0, 0, 0, 0, 0}, d.GetItemRect(13)));
  EXPECT_EQ(lv_test::HeldAccessibleIds(replaced), 0);
  d.Destroy();
  EXPECT_EQ(lv_test::HeldAccessibleIds(ids), 0);
}

TEST_F(Dialogs, DoModalAfterShutDownReturnsCancelWithoutAWindow) {
  lv::ShutDownGuiRuntime();
  RecordingDialog d(EveryKind());
  EXPECT_EQ(d.DoModal(), lv::kIdCancel);
  EXPECT_TRUE(d.events.empty()) << "nothing was initialised";
  EXPECT_FALSE(d.HasWindow());
}

// A modeless dialog shown again after it was hidden starts with the
// keyboard where it started when it was first shown, not on the button
// that last had it (Cancel, which hid it); each time that control is drawn
// with its focus frame, so that the user sees where the keyboard is.
TEST_F(Dialogs, AModelessDialogShownAgainStartsWhereItFirstStarted) {
  RecordingDialog d(EveryKind());
  ASSERT_TRUE(d.Create());
  QWidget* top = lv_test::TopLevelByTitle(L"Every Kind");
  ASSERT_NE(top, nullptr);
  d.Show(true);
  QApplication::setActiveWindow(top);
  ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; }));
  QWidget* first = QApplication::focusWidget();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(top->isAncestorOf(first));
  const auto framed = [](QWidget* w) {
    QStyleOption drawn;
    drawn.initFrom(w);
    return (drawn.state & QStyle::State_KeyboardFocusChange) != 0;
  };
  EXPECT_TRUE(framed(first)) << "shown the first time";
  for (int id : {lv::kIdCancel, 21, lv::kIdOk}) {
    SCOPED_TRACE("the keyboard on control " + std::to_string(id) + " when hidden");
    QWidget* button = lv_test::ChildAtRect(top, d.GetItemRect(id));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);
    d.Show(false);
    QApplication::setActiveWindow(nullptr);
    d.Show(true);
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; }));
    EXPECT_EQ(QApplication::focusWidget(), first)
        << "on " << (QApplication::focusWidget() != nullptr
                         ? QApplication::focusWidget()->metaObject()->className()
                         : "nothing");
    EXPECT_TRUE(framed(first)) << "shown again";
  }
  d.Destroy();
}

}  // namespace
