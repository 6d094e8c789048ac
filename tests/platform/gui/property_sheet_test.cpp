// Property sheets: pages from tables in tabs, OK, Cancel and Apply, page
// activation, modal and modeless runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <thread>

#include "tests/platform/gui/dialog_fixture.h"
#include "tests/platform/gui/serve_until.h"
#include "tests/support/dialog_invariants.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/popup_menu.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/test_hooks.h"
#include "platform/sync.h"

namespace {

using lv::ControlKind;
using lv::DialogStep;

lv::DialogTemplate PageTemplate(const std::wstring& caption, int height, bool lists = false) {
  lv::DialogTemplate t;
  t.name = "126";
  t.caption = caption;
  t.width = 189;
  t.height = height;
  t.controls = {
      {1248, ControlKind::kCheckBox, L"Interpolate", 10, 10, 80, 10, lv::kStyleTabStop},
      {1249, ControlKind::kEdit, L"", 100, 8, 60, 12, lv::kStyleTabStop},
      {1247, ControlKind::kFrame, L"", 164, 8, 20, 12, lv::kStyleHidden},
  };
  if (lists) {
    t.controls.push_back(
        {1260, ControlKind::kDropDownList, L"", 10, 30, 80, 60, lv::kStyleVScroll | lv::kStyleTabStop});
    t.controls.push_back({1261, ControlKind::kListBox, L"", 100, 30, 80, 40, lv::kStyleVScroll | lv::kStyleTabStop});
  }
  return t;
}

// Records its handlers; an edit marks it modified, as the pages do.
class Page : public lv::PropertyPage {
 public:
  // lists: a drop-down list and a list, each of three entries, the second
  // chosen.
  Page(const std::wstring& caption, int height = 120, bool lists = false)
      : lv::PropertyPage(PageTemplate(caption, height, lists)), lists_(lists) {}
  std::vector<std::string> events;
  bool allowLeave = true;
  bool allowApply = true;
  std::wstring applied;

  bool OnSetActive() override {
    events.push_back("active");
    return true;
  }
  bool OnKillActive() override {
    events.push_back("leave");
    return allowLeave;
  }
  bool OnApply() override {
    events.push_back("apply");
    if (!allowApply) {
      return false;
    }
    applied = GetItemText(1249);
    return lv::PropertyPage::OnApply();
  }
  void OnReset() override {
    events.push_back("reset");
    lv::PropertyPage::OnReset();
  }

 protected:
  bool OnInitDialog() override {
    events.push_back("init");
    SetItemText(1249, L"1");
    if (lists_) {
      for (int id : {1260, 1261}) {
        for (const wchar_t* entry : {L"2 Msps", L"5 Msps", L"20 Msps"}) AddString(id, entry);
        SetCurSel(id, 1);
      }
    }
    SetModified(false);
    return true;
  }
  void OnEditChanged(int id) override {
    if (id == 1249) {
      SetCheck(1248, lv::kChecked);
      SetModified(true);
    }
  }

 private:
  bool lists_;
};

class Sheet : public lv::PropertySheet {
 public:
  using lv::PropertySheet::PropertySheet;
  int oks = 0;
  int cancels = 0;
  int applies = 0;

 protected:
  bool OnInitDialog() override {
    for (int i = 0; i < GetPageCount(); ++i) {
      SetTabText(i, L"Xmtr " + std::to_wstring(i + 1));
    }
    return true;
  }
  void OnOK() override {
    ++oks;
    lv::PropertySheet::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    lv::PropertySheet::OnCancel();
  }
  void OnApplied() override { ++applies; }
};

class PropertySheets : public lv_test::DialogTest {};

// A page with a push button of its own, which counts its clicks; an edit
// marks it modified.
class PressPage : public lv::PropertyPage {
 public:
  PressPage() : lv::PropertyPage(Template()) {}
  int clicks = 0;

 protected:
  static lv::DialogTemplate Template() {
    lv::DialogTemplate t = PageTemplate(L"Press", 120);
    t.controls.push_back({1250, ControlKind::kPushButton, L"Browse...", 10, 40, 50, 14, lv::kStyleTabStop});
    return t;
  }
  void OnButtonClicked(int id) override {
    if (id == 1250) ++clicks;
    lv::PropertyPage::OnButtonClicked(id);
  }
  void OnEditChanged(int id) override {
    if (id == 1249) SetModified(true);
  }
};

// Adds the pages to the sheet, creates it and shows it; false when it cannot
// be created.
bool CreateShown(Sheet& sheet, std::initializer_list<Page*> pages) {
  for (Page* page : pages) sheet.AddPage(page);
  if (!sheet.Create()) return false;
  sheet.Show(true);
  return true;
}

TEST_F(PropertySheets, PagesSitInTabsSizedToTheLargestPage) {
  Page a(L"Transmitter", 100);
  Page b(L"Transmitter", 140);
  Sheet sheet(L"Transmitter Processing");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&a);  // once only
  ASSERT_EQ(sheet.GetPageCount(), 2);
  ASSERT_TRUE(sheet.Create());
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_EQ(a.events, (std::vector<std::string>{"init", "active"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"init"}));
  EXPECT_EQ(sheet.GetTabText(0), L"Xmtr 1");
  EXPECT_EQ(sheet.GetTabText(1), L"Xmtr 2");
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  // Every page's controls exist at once, at their dialog-unit places.
  const lv::Size base = b.BaseUnits();
  EXPECT_EQ(b.GetItemRect(1249), lv::DialogRectToPixels(100, 8, 60, 12, base));
  EXPECT_EQ(b.GetItemText(1249), L"1");
  // The sheet holds the largest page and the buttons below it, inside.
  const lv::Size client = sheet.ClientSize();
  EXPECT_GE(client.cy, lv::DialogYToPixels(140, base));
  EXPECT_GE(client.cx, lv::DialogXToPixels(189, base));
  lv::Rect previous{};
  for (int id : {lv::kIdOk, lv::kIdCancel, lv::kIdApply}) {
    const lv::Rect r = sheet.GetButtonRect(id);
    EXPECT_FALSE(r.IsEmpty()) << id;
    EXPECT_LE(r.right, client.cx) << id;
    EXPECT_LE(r.bottom, client.cy) << id;
    if (!previous.IsEmpty()) {
      EXPECT_GT(r.left, previous.left) << "OK, Cancel, Apply from left to right";
      EXPECT_EQ(r.top, previous.top);
    }
    previous = r;
  }
  EXPECT_FALSE(sheet.IsApplyEnabled());
}

TEST_F(PropertySheets, ApplyFollowsTheModifiedPagesAndTransfersThroughThePages) {
  Page a(L"A");
  Page b(L"B");
  Sheet sheet(L"Sheet");
  ASSERT_TRUE(CreateShown(sheet, {&a, &b}));
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Type(1249, L"4")));  // on the active page A
  EXPECT_TRUE(a.IsModified());
  EXPECT_EQ(a.GetCheck(1248), lv::kChecked);
  EXPECT_TRUE(sheet.IsApplyEnabled());
  a.events.clear();
  b.events.clear();
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdApply)));
  EXPECT_EQ(a.events, (std::vector<std::string>{"leave", "apply"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"apply"}));
  EXPECT_EQ(a.applied, L"4");
  EXPECT_FALSE(a.IsModified());
  EXPECT_FALSE(sheet.IsApplyEnabled());
  EXPECT_EQ(sheet.applies, 1);
  EXPECT_TRUE(sheet.IsVisible()) << "Apply keeps the sheet open";
  EXPECT_FALSE(lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdApply))) << "a disabled Apply takes no click";
  // Cancel resets every page and hides a modeless sheet.
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Type(1249, L"5")));
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdCancel)));
  EXPECT_FALSE(a.IsModified());
  EXPECT_EQ(sheet.cancels, 1);
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_EQ(sheet.Result(), lv::kIdCancel);
  EXPECT_EQ(a.applied, L"4") << "Cancel transfers nothing";
  // OK applies every page, then the sheet's OK hides it.
  sheet.Show(true);
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Pick(0, 1)));
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Type(1249, L"9")));  // now on page B
  EXPECT_TRUE(b.IsModified());
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdOk)));
  EXPECT_EQ(b.applied, L"9");
  EXPECT_EQ(sheet.oks, 1);
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_EQ(sheet.Result(), lv::kIdOk);
}

TEST_F(PropertySheets, PagesCanRefuseToBeLeftOrApplied) {
  Page a(L"A");
  Page b(L"B");
  Sheet sheet(L"Sheet");
  ASSERT_TRUE(CreateShown(sheet, {&a, &b}));
  a.allowLeave = false;
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Pick(0, 1)));
  EXPECT_EQ(sheet.GetActiveIndex(), 0) << "a click on the tab is refused too";
  a.allowLeave = true;
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(b.events.back(), "active");
  // A page that refuses to apply keeps the sheet open on that page.
  a.allowApply = false;
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdOk)));
  EXPECT_EQ(sheet.oks, 0);
  EXPECT_TRUE(sheet.IsVisible());
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  // Apply stops at the same page and reports nothing applied.
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Type(1249, L"5")));
  ASSERT_TRUE(sheet.IsApplyEnabled());
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdApply)));
  EXPECT_EQ(sheet.applies, 0);
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
}

TEST_F(PropertySheets, ModalSheetEndCodes) {
  struct Case {
    const char* name;
    lv::DialogScript script;
    int result;
    int resets;
  };
  const Case cases[] = {
      {"OK", {DialogStep::Type(1249, L"2"), DialogStep::Click(lv::kIdOk)}, lv::kIdOk, 0},
      {"Cancel", {DialogStep::Click(lv::kIdCancel)}, lv::kIdCancel, 1},
      {"Escape", {DialogStep::Type(1249, L"2"), DialogStep::Escape()}, lv::kIdCancel, 1},
      {"close box", {DialogStep::CloseBox()}, lv::kIdCancel, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page a(L"A");
    Sheet sheet(L"Modal Sheet");
    sheet.AddPage(&a);
    lv::AnswerNextDialog(c.script);
    EXPECT_EQ(sheet.DoModal(), c.result);
    EXPECT_FALSE(sheet.HasWindow());
    EXPECT_FALSE(a.HasWindow());
    EXPECT_EQ(static_cast<int>(std::count(a.events.begin(), a.events.end(), "reset")), c.resets);
    if (c.result == lv::kIdOk) {
      EXPECT_EQ(a.applied, L"2");
    } else {
      EXPECT_EQ(a.applied, L"") << "Escape and the close box apply nothing";
    }
  }
}

TEST_F(PropertySheets, ModalSheetFromAWorker) {
  Page a(L"A");
  Sheet sheet(L"Worker Sheet");
  sheet.AddPage(&a);
  lv::AnswerNextDialog({DialogStep::Type(1249, L"12"), DialogStep::Click(lv::kIdOk)});
  std::atomic<bool> done{false};
  int result = -1;
  std::thread worker([&] {
    result = sheet.DoModal();
    done = true;
  });
  lv_test_gui::ServeUntil([&] { return done.load(); }, 10000);
  worker.join();
  EXPECT_EQ(result, lv::kIdOk);
  EXPECT_EQ(a.applied, L"12");
}

TEST_F(PropertySheets, ShutDownWithAModalSheetOpenCancelsIt) {
  Page a(L"A");
  Sheet sheet(L"Left Open");
  sheet.AddPage(&a);
  std::atomic<bool> done{false};
  int result = -1;
  std::thread worker([&] {
    result = sheet.DoModal();
    done = true;
  });
  lv_test_gui::ServeUntil([&] { return lv::OpenModalCount() != 0; }, 10000);
  ASSERT_EQ(lv::OpenModalCount(), 1);
  lv::ShutDownGuiRuntime();
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(result, lv::kIdCancel);
}

// A modeless sheet destroyed on a worker hands its widgets and pages to the
// GUI thread, which destroys them there (under the thread sanitizer, with
// the hand-over visible to it).
// The sheet's widgets, its page's among them, leave the accessibility cache
// with the sheet (a dead entry would be handed to a later widget).
TEST_F(PropertySheets, ScreenReadersForgetTheWidgetsOfADestroyedSheet) {
  Page page(L"Transmitter", 100);
  Sheet sheet(L"Sheet Forgotten By Screen Readers");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.Show(true);
  QWidget* top = lv_test::TopLevelByTitle(L"Sheet Forgotten By Screen Readers");
  ASSERT_NE(top, nullptr);
  const std::vector<QAccessible::Id> ids = lv_test::AccessibleIdsOf(top);
  ASSERT_GT(ids.size(), 10u);
  sheet.Destroy();
  EXPECT_EQ(lv_test::HeldAccessibleIds(ids), 0);
}

TEST_F(PropertySheets, AModelessSheetDestroyedOnAWorkerLeavesItsWidgetsToTheGuiThread) {
  Page a(L"Transmitter");
  Page b(L"Transmitter", 140);
  auto* sheet = new Sheet(L"Sheet Destroyed On A Worker");
  sheet->AddPage(&a);
  sheet->AddPage(&b);
  ASSERT_TRUE(sheet->Create());
  sheet->Show(true);
  ASSERT_NE(lv_test::TopLevelByTitle(L"Sheet Destroyed On A Worker"), nullptr);
  std::thread worker([sheet] { delete sheet; });
  // The GUI thread serves the hand-over before it joins the worker: the
  // join orders nothing that the handler reads.
  for (int i = 0; i < 500 && lv_test::TopLevelByTitle(L"Sheet Destroyed On A Worker") != nullptr; ++i) {
    lv::ServeGuiEvents(10);
  }
  EXPECT_EQ(lv_test::TopLevelByTitle(L"Sheet Destroyed On A Worker"), nullptr);
  worker.join();
}

}  // namespace

namespace {

// A request to a worker that outlasts the busy sign's delay holds the
// window's push buttons until the GUI thread serves again (in the program,
// once the handler that waited returns). A person's press comes through the
// event loop after that: every helper that presses a button finds it
// usable right after such a wait. A press given inside a wait still meets
// the held button, as a person's click does.
TEST_F(PropertySheets, APressRightAfterALongWaitFindsTheButtonUsable) {
  PressPage page;
  Sheet sheet(L"Presses");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.Show(true);
  ASSERT_TRUE(lv_test_gui::ServeUntil([] { return QApplication::activeWindow() != nullptr; }));
  // Apply usable from the start: a page has changed.
  ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Type(1249, L"4")));
  ASSERT_TRUE(sheet.IsApplyEnabled());
  const lv::PlatformEvent never;
  // A wait that outlasts the sign's delay, as a slow worker's answer does.
  auto longWait = [&] {
    EXPECT_EQ(lv::GuiWait(never, 600), lv::WaitResult::TimedOut);
    return lv::test_hooks::BusySignHeld();
  };
  // Inside a wait (which ends once the press has been tried) the held
  // button takes no press: nothing is served for it.
  bool pressed = true;
  lv::PlatformEvent tried;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (tried.IsSet() || !lv::test_hooks::BusySignHeld()) return;
    pressed = lv::ClickControl(page, 1250);
    tried.Set();
  });
  look.start(10);
  EXPECT_EQ(lv::GuiWait(tried, 60000), lv::WaitResult::Signalled);
  look.stop();
  EXPECT_FALSE(pressed) << "a press inside the wait went through a held button";
  EXPECT_EQ(page.clicks, 0);

  struct Case {
    const char* press;
    std::function<bool()> run;
    std::function<bool()> took;
  };
  const Case cases[] = {
      {"a page's button, as a script clicks it",
       [&] { return lv::RunSheetStep(sheet, DialogStep::Click(1250)); }, [&] { return page.clicks == 1; }},
      {"a page's button, through ClickControl", [&] { return lv::ClickControl(page, 1250); },
       [&] { return page.clicks == 2; }},
      {"a page's button, by the mouse",
       [&] {
         const lv::Rect r = page.GetItemRect(1250);
         return lv::MouseClickControl(page, 1250, lv::Point{r.Width() / 2, r.Height() / 2});
       },
       [&] { return page.clicks == 3; }},
      {"the sheet's Apply", [&] { return lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdApply)); },
       [&] { return sheet.applies == 1; }},
      {"the sheet's OK", [&] { return lv::RunSheetStep(sheet, DialogStep::Click(lv::kIdOk)); },
       [&] { return sheet.oks == 1 && !sheet.IsVisible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    ASSERT_TRUE(longWait()) << "the wait did not outlast the busy sign's delay";
    EXPECT_TRUE(c.run());
    EXPECT_TRUE(c.took());
  }
}

// The sheet's own button with this text (OK, Cancel, "&Apply").
QPushButton* SheetButton(const std::wstring& caption, const char* text) {
  QWidget* top = lv_test::TopLevelByTitle(caption);
  if (top == nullptr) return nullptr;
  for (QPushButton* b : top->findChildren<QPushButton*>()) {
    if (b->text() == QLatin1String(text)) return b;
  }
  return nullptr;
}

// A key with its modifiers pressed and released where the keyboard is, as
// the window system gives it to Qt (its shortcut check first).
void PressWhereTheKeyboardIs(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QWindow* window = focus->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    const QString text = key == Qt::Key_Tab ? QStringLiteral("\t") : QString();
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, type, key, modifiers,
                                                                                          text);
  }
}

// The control of this kind on the sheet's shown page.
template <typename Control>
Control* OnShownPage(Sheet& sheet) {
  QWidget* top = lv_test::FieldEditOf(*sheet.GetPage(sheet.GetActiveIndex()), 1249);
  auto* tabs = top != nullptr ? top->window()->findChild<QTabWidget*>() : nullptr;
  return tabs != nullptr && tabs->currentWidget() != nullptr ? tabs->currentWidget()->findChild<Control*>() : nullptr;
}

// Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp
// to the previous one, round the pages, wherever the keyboard is in the
// sheet: in a page (a field, a drop-down list and a list, which keep their
// choice), and on OK, Cancel and Apply, which keep the keyboard.
TEST_F(PropertySheets, PageKeysChangeThePageWhereverTheKeyboardIsInTheSheet) {
  Page a(L"A", 120, true);
  Page b(L"B", 120, true);
  Page c(L"C", 120, true);
  Sheet sheet(L"Page Keys");
  ASSERT_TRUE(CreateShown(sheet, {&a, &b, &c}));
  b.SetModified(true);  // Apply enabled, so that it can take the keyboard
  QWidget* top = lv_test::TopLevelByTitle(L"Page Keys");
  ASSERT_NE(top, nullptr);
  QApplication::setActiveWindow(top);  // as the window manager does (offscreen: no one else)
  ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; }));
  struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int step;
  };
  const Key keys[] = {
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
      {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
      {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, 1},
      {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
  };
  struct Place {
    const char* name;
    std::function<QWidget*()> widget;
  };
  const Place places[] = {
      {"OK", [&] { return SheetButton(L"Page Keys", "OK"); }},
      {"Cancel", [&] { return SheetButton(L"Page Keys", "Cancel"); }},
      {"Apply", [&] { return SheetButton(L"Page Keys", "&Apply"); }},
      {"a page's field", [&]() -> QWidget* { return lv_test::FieldEditOf(*sheet.GetPage(sheet.GetActiveIndex()), 1249); }},
      {"a page's drop-down list", [&]() -> QWidget* { return OnShownPage<QComboBox>(sheet); }},
      {"a page's list", [&]() -> QWidget* { return OnShownPage<QListWidget>(sheet); }},
  };
  for (const Place& place : places) {
    for (const Key& key : keys) {
      for (int from = 0; from < 3; ++from) {
        SCOPED_TRACE(std::string(key.name) + " on " + place.name + " from page " + std::to_string(from));
        ASSERT_TRUE(sheet.SetActivePage(from));
        QWidget* w = place.widget();
        ASSERT_NE(w, nullptr);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w);
        lv::PropertyPage& page = *sheet.GetPage(from);
        ASSERT_NO_FATAL_FAILURE(PressWhereTheKeyboardIs(key.key, key.modifiers));
        EXPECT_EQ(sheet.GetActiveIndex(), (from + key.step + 3) % 3);
        if (qobject_cast<QPushButton*>(w) != nullptr) {
          EXPECT_EQ(QApplication::focusWidget(), w) << "the button keeps the keyboard";
        }
        EXPECT_EQ(page.GetCurSel(1260), 1) << "the drop-down list's choice moved";
        EXPECT_EQ(page.GetCurSel(1261), 1) << "the list's choice moved";
      }
    }
  }
  sheet.Destroy();
}

// A button's key gives its command at the key, before the next key is
// read: Alt+A for "&Apply" (Qt's own handling clicks a tenth of a second
// later), Space on a focused button at its press (Qt's at its release),
// Return on a focused button and Return in a field (the default button,
// OK). Each key comes as the window system gives it, through the kept keys'
// handler and Qt's shortcut check; what it gives is looked at the moment it
// has been handled, with nothing else served. Space's repeats and release
// press nothing more.
TEST_F(PropertySheets, AButtonsKeyGivesItsCommandAtTheKey) {
  PressPage page;
  Sheet sheet(L"Keys At Once");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.Show(true);
  QWidget* top = lv_test::TopLevelByTitle(L"Keys At Once");
  ASSERT_NE(top, nullptr);
  QApplication::setActiveWindow(top);  // as the window manager does (offscreen: no one else)
  ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; }));
  QWindow* window = top->windowHandle();
  ASSERT_NE(window, nullptr);
  const auto give = [window](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                             bool repeat = false) {
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, type, key, modifiers,
                                                                                          text, repeat);
  };
  struct Way {
    const char* what;
    std::function<QWidget*()> focus;  // where the keyboard is
    std::function<void()> press;      // the key's press (and any repeats)
    std::function<void()> release;
    std::function<bool()> given;
  };
  const Way ways[] = {
      {"Alt+A in a page's field", [&]() -> QWidget* { return lv_test::FieldEditOf(page, 1249); },
       [&] { give(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, QStringLiteral("a")); },
       [&] { give(QEvent::KeyRelease, Qt::Key_A, Qt::AltModifier, QStringLiteral("a")); },
       [&] { return sheet.applies == 1; }},
      {"Space on the focused Apply", [] { return SheetButton(L"Keys At Once", "&Apply"); },
       [&] { give(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); },
       [&] { give(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); },
       [&] { return sheet.applies == 2; }},
      {"Return on the focused Apply", [] { return SheetButton(L"Keys At Once", "&Apply"); },
       [&] { give(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
       [&] { give(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
       [&] { return sheet.applies == 3; }},
      {"Space held on a page's button", [] { return SheetButton(L"Keys At Once", "Browse..."); },
       [&] {
         give(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
         give(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
         give(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
       },
       [&] { give(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); },
       [&] { return page.clicks == 1; }},
      {"Return in a page's field", [&]() -> QWidget* { return lv_test::FieldEditOf(page, 1249); },
       [&] { give(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
       [&] { give(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); },
       [&] { return sheet.oks == 1 && !sheet.IsVisible(); }},
  };
  int typed = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Something to store, so that Apply can be pressed.
    ASSERT_TRUE(lv::RunSheetStep(sheet, DialogStep::Type(1249, std::to_wstring(++typed))));
    ASSERT_TRUE(sheet.IsApplyEnabled());
    QWidget* focus = way.focus();
    ASSERT_NE(focus, nullptr);
    focus->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), focus);
    way.press();
    EXPECT_TRUE(way.given()) << "not given at the key's press: applies " << sheet.applies << ", OKs " << sheet.oks
                             << ", the page's button " << page.clicks;
    way.release();
    lv::ServeGuiEvents(300);  // past Qt's animated click
    EXPECT_TRUE(way.given()) << "given again: applies " << sheet.applies << ", OKs " << sheet.oks
                             << ", the page's button " << page.clicks;
  }
  sheet.Destroy();
}

// Alt with a letter is a button's key: where no enabled button answers it
// (Apply greyed while nothing is to store, a letter no button has) it types
// nothing into the field that has the keyboard, which keeps the user's
// text, so no letter the user never typed is stored or refused.
TEST_F(PropertySheets, AnAltKeyNoButtonAnswersTypesNothing) {
  PressPage page;
  Sheet sheet(L"Alt Keys");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.Show(true);
  QWidget* top = lv_test::TopLevelByTitle(L"Alt Keys");
  ASSERT_NE(top, nullptr);
  QApplication::setActiveWindow(top);
  ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; }));
  QWindow* window = top->windowHandle();
  ASSERT_NE(window, nullptr);
  auto* field = qobject_cast<QLineEdit*>(lv_test::FieldEditOf(page, 1249));
  ASSERT_NE(field, nullptr);
  const auto give = [window](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, type, key, modifiers,
                                                                                            text);
    }
  };
  ASSERT_FALSE(sheet.IsApplyEnabled());
  field->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), field);
  const QString shown = field->text();
  give(Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));  // Apply greyed
  give(Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));  // no button's letter
  lv::ServeGuiEvents(300);
  EXPECT_EQ(field->text(), shown);
  EXPECT_FALSE(sheet.IsApplyEnabled());
  EXPECT_EQ(sheet.applies, 0);
  // Typed plainly, the same letter goes into the field (over its text,
  // selected whole as the keyboard came by Tab).
  give(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
  EXPECT_EQ(field->text(), QStringLiteral("q"));
  sheet.Destroy();
}

// The sheet shown the first time, and shown again after Cancel hid it,
// starts with the keyboard on its page's first control: never on the tab
// row nor on the button that hid it; a field that had the keyboard keeps it.
TEST_F(PropertySheets, ASheetShownAgainStartsOnItsPagesFirstControl) {
  Page a(L"A");
  Page b(L"B");
  Sheet sheet(L"Shown Again");
  QWidget* top = nullptr;
  const auto startsOnFirstControl = [&](int page) {
    top = lv_test::TopLevelByTitle(L"Shown Again");
    if (!lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; })) {
      return std::string("not active: ") +
             (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                      : std::string("none")) +
             (top != nullptr && top->isVisible() ? " (shown)" : " (hidden)");
    }
    auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
    if (box == nullptr || box->text() != QStringLiteral("Interpolate")) {
      return std::string("the keyboard is on ") +
             (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className()
                                                     : "nothing");
    }
    if (sheet.GetActiveIndex() != page) return std::string("another page");
    // Drawn with its focus frame, as a control Tab reached is.
    QStyleOption drawn;
    drawn.initFrom(box);
    if ((drawn.state & QStyle::State_KeyboardFocusChange) == 0) return std::string("no focus frame");
    return std::string("page's first control");
  };
  ASSERT_TRUE(CreateShown(sheet, {&a, &b}));
  top = lv_test::TopLevelByTitle(L"Shown Again");
  QApplication::setActiveWindow(top);  // as the window manager does (offscreen: no one else)
  EXPECT_EQ(startsOnFirstControl(0), "page's first control") << "shown the first time";
  for (int page : {0, 1}) {
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_TRUE(sheet.SetActivePage(page));
    QPushButton* cancel = SheetButton(L"Shown Again", "Cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->setFocus(Qt::TabFocusReason);
    lv_test::PressKey(Qt::Key_Space);  // Cancel hides the modeless sheet
    ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return !sheet.IsVisible(); }));
    sheet.Show(true);
    QApplication::setActiveWindow(top);  // as the window manager does (offscreen: no one else)
    EXPECT_EQ(startsOnFirstControl(page), "page's first control") << "shown again";
  }
  // Hidden with the keyboard in a field, it comes back to that field.
  QLineEdit* field = lv_test::FieldEditOf(b, 1249);
  ASSERT_NE(field, nullptr);
  field->setFocus(Qt::TabFocusReason);
  sheet.Show(false);
  QApplication::setActiveWindow(nullptr);
  sheet.Show(true);
  QApplication::setActiveWindow(top);
  ASSERT_TRUE(lv_test_gui::ServeUntil([&] { return QApplication::activeWindow() == top; }));
  EXPECT_EQ(QApplication::focusWidget(), field);
  sheet.Destroy();
}

}  // namespace
