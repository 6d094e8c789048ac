// The main window by keyboard alone: real key presses (QTest, through Qt's
// shortcut handling and focus chain, as a keyboard gives them) start the
// fake board transmitting, stop it and arrange the plot windows, both by the
// toolbar's keys and by Tab to its buttons and Space.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/sorvek_app.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/support/gui_app.h"
#include "tests/support/tool_tip.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::ServeUntil;

class KeyboardTest : public lv_test::AppWithBoardFixture {
 protected:
  QWidget* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QStringLiteral("Lumvard Sorvek")) return w;
    }
    return nullptr;
  }
  // Makes the main window the active one, as a person's click on it or the
  // window manager would; from then on only keys are pressed.
  bool Activate() {
    QWidget* main = MainWidget();
    if (main == nullptr) return false;
    main->activateWindow();
    return ServeUntil([&] { return QApplication::activeWindow() == main; });
  }
  // A key pressed and released where the keyboard's focus is (the active
  // window when nothing in it has the focus).
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : MainWidget();
    QTest::keyClick(target, key, modifiers);
    lv::ServeGuiEvents(5);
  }
  std::string FocusName() {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr ? w->accessibleName().toStdString() : std::string("(no focus)");
  }
  // Presses Tab until the named control has the focus (at most limit times).
  bool TabTo(const std::string& name, int limit = 12) {
    for (int i = 0; i < limit; ++i) {
      Press(Qt::Key_Tab);
      if (FocusName() == name) return true;
    }
    return false;
  }
  size_t Count(const std::string& event) { return BoardEvents(event); }
  // The program with two transmitters chosen on the fake board and a shown
  // time-domain plot, its main window active.
  void StartWithTwoTransmittersAndActivate() {
    StartApp();
    ChooseTwoWaveformsOnTheBoard();
    Plot(CWPlotKind::kTimeDomain, 0)->SetShown(true);
    ASSERT_TRUE(Activate());
  }
  size_t Arranged(lv_test::FakePlotThread* p) {
    size_t n = 0;
    for (const std::string& r : p->Requests()) n += r.rfind("arrange ", 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(KeyboardTest, StartStopAndArrangeByKeysAndByTabAndSpace) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoTransmittersAndActivate());
  lv_test::FakePlotThread* td = Plot(CWPlotKind::kTimeDomain, 0);

  // F5 starts: the waveform reaches the board.
  Press(Qt::Key_F5);
  ASSERT_TRUE(ServeUntil([&] { return Count("WRITEBUF") >= 1; }, 20000)) << ::testing::PrintToString(fake_->EventStrings());
  // Shift+F5 stops: the board is let go.
  Press(Qt::Key_F5, Qt::ShiftModifier);
  ASSERT_TRUE(ServeUntil([&] { return Count("EXIT") >= 1; }, 10000)) << ::testing::PrintToString(fake_->EventStrings());
  // Ctrl+Shift+A arranges the shown plot windows.
  const size_t arranged = Arranged(td);
  Press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(ServeUntil([&] { return Arranged(td) > arranged; }));

  // Tab reaches the toolbar's buttons in order; Space presses the one that
  // has the focus.
  ASSERT_TRUE(TabTo("Start")) << FocusName();
  const size_t writes = Count("WRITEBUF");
  Press(Qt::Key_Space);
  ASSERT_TRUE(ServeUntil([&] { return Count("WRITEBUF") > writes; }, 20000));
  Press(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), "Stop");
  const size_t exits = Count("EXIT");
  Press(Qt::Key_Space);
  ASSERT_TRUE(ServeUntil([&] { return Count("EXIT") > exits; }, 10000));
  Press(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), "Arrange windows");
  const size_t arrangedNow = Arranged(td);
  Press(Qt::Key_Space);
  ASSERT_TRUE(ServeUntil([&] { return Arranged(td) > arrangedNow; }));
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];

  // The focused button's tooltip, as hovering shows it: the command and its
  // key, whole.
  bool whole = false;
  EXPECT_EQ(lv_test::ShowToolTipPng(QApplication::focusWidget(),
                                    lv_test::GalleryFolder("app") + "/main_toolbar_tooltip.png", &whole),
            "Arrange windows (Ctrl+Shift+A)");
  EXPECT_TRUE(whole);
}

// Activating the main window leaves the keyboard on the plot area, not on
// a toolbar button: a Space pressed before anything else starts nothing,
// the keys still work, and Tab then reaches Start first.
TEST_F(KeyboardTest, ActivationLeavesNoButtonInTheFocus) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoTransmittersAndActivate());
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->window(), MainWidget());
  EXPECT_EQ(focus->inherits("QAbstractButton"), false) << FocusName();
  Press(Qt::Key_Space);
  EXPECT_EQ(QApplication::focusWidget(), focus);
  // The press went to the plot area; the program is not transmitting. A
  // start would have reached the board's control connection at once.
  lv::ServeGuiEvents(200);
  EXPECT_EQ(Count("WRITEBUF"), 0u) << ::testing::PrintToString(fake_->EventStrings());
  Press(Qt::Key_F5);
  ASSERT_TRUE(ServeUntil([&] { return Count("WRITEBUF") >= 1; }, 20000)) << ::testing::PrintToString(fake_->EventStrings());
  Press(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "Start");
}

}  // namespace
