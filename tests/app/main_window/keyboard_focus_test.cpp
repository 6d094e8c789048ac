// Where the keyboard's focus goes in the program with its real plot
// windows, under a real X server with a window manager (the test
// app_main_window_keyboard_focus starts Xvfb and openbox): every key is
// typed through the X server (xdotool), so that the window manager's
// activation after a dialog closes happens as on a desktop. The test waits
// on what Qt has taken in from the X server and on where the X server puts
// the keyboard, never on time.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_dialogs.h"
#include "app/main_window.h"
#include "app/xmtr_proc_sheet.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "core/gui/error_window.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "plots/threads/plot_kind.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/app/main_window/x_keys.h"
#include "tests/support/accessibility.h"
#include "tests/support/gui_app.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::KeyWatch;
using lv_test::ServeUntil;
using lv_test::Steps;
using lv_test::XFocusIs;

// Whether a widget received a key press (after everything that may hold it
// back). A lone modifier does not count: the Ctrl of "ctrl+F4" may get
// through just before the program starts a wait that holds the F4 back.
class PressWatch : public QObject {
 public:
  explicit PressWatch(QWidget* receiver) : receiver_(receiver) {
    if (receiver_ != nullptr) receiver_->installEventFilter(this);
  }
  ~PressWatch() override {
    if (receiver_ != nullptr) receiver_->removeEventFilter(this);
  }
  bool Pressed() const { return pressed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      if (k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Meta) pressed_ = true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> receiver_;
  bool pressed_ = false;
};

class KeyboardUnderAWindowManager : public lv_test::AppWithBoardFixture {
 protected:
  void SetUp() override {
    const char* manager = std::getenv("LV_TEST_WINDOW_MANAGER");
    if (manager == nullptr || *manager == '\0') {
      GTEST_SKIP() << "no window manager runs here (the test app_main_window_keyboard_focus starts one)";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
      GTEST_SKIP() << "xdotool is not installed (tools/install-deps installs it)";
    }
    lv_test::AppWithBoardFixture::SetUp();
    keys_ = std::make_unique<KeyWatch>();
  }
  void TearDown() override {
    if (!keys_) return;  // skipped before the fixture was set up
    keys_.reset();
    lv_test::AppWithBoardFixture::TearDown();
  }

  // A fresh profile's program with its real plot windows (all hidden), the
  // fake board chosen with two transmitters, its main window active.
  void StartFresh() {
    StartProgramApp();
    ChooseTwoWaveformsOnTheBoard();
    ASSERT_TRUE(ServeUntil([&] { return MainWidget() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  QWidget* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QStringLiteral("Lumvard Sorvek") && w->inherits("QMainWindow")) {
        return w;
      }
    }
    return nullptr;
  }
  // Types the key (xdotool's name, "shift+Tab" for two) through the X
  // server; Arrived() and Typed() say when Qt has taken in its press and its
  // release.
  void Type(const std::string& key) {
    keys_->Install();
    pressTarget_ = keys_->Presses() + 1;
    releaseTarget_ = keys_->Releases() + 1;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromStdString(key)}));
  }
  bool Arrived() const { return keys_->Presses() >= pressTarget_; }
  bool Typed() const { return keys_->Releases() >= releaseTarget_; }
  // Types the key where the focus is and serves until it has been
  // delivered. A key that arrives while the program waits on a worker is
  // held back (as a person's would be): it is typed again.
  void TypeAndWait(const std::string& key) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      PressWatch receiver(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : MainWidget());
      ASSERT_NO_FATAL_FAILURE(Type(key));
      ASSERT_TRUE(ServeUntil([&] { return Typed(); }, 30000)) << key << " never arrived";
      if (receiver.Pressed()) return;
    }
    FAIL() << key << " was held back every time";
  }
  // Waits until the X server has given the main window the keyboard (the
  // window manager activates it after a dialog or a plot window goes) and
  // Qt has taken in every event up to then.
  void SettleOnMainWindow() {
    ASSERT_TRUE(ServeUntil([&] { return XFocusIs(MainWidget()); }, 30000))
        << "the window manager never gave the main window the keyboard";
    // F12, which nothing in the program uses: once Qt has it, it has taken
    // in every event before it.
    ASSERT_NO_FATAL_FAILURE(Type("F12"));
    ASSERT_TRUE(ServeUntil([&] { return Typed() && QApplication::activeWindow() == MainWidget(); }, 30000));
  }
  static std::string FocusName() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return "(no focus)";
    std::string name = w->accessibleName().isEmpty() ? std::string(w->metaObject()->className())
                                                      : w->accessibleName().toStdString();
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
      if (p->inherits("QMdiSubWindow")) return name + " in " + p->windowTitle().toStdString();
    }
    return name;
  }
  // Where the focus is must be somewhere a person sees it, and not a button
  // the user did not put it on.
  static std::string FocusFault() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return "";
    if (!w->isVisible()) return "the focus is on a hidden " + FocusName();
    if (qobject_cast<QAbstractButton*>(w) != nullptr) return "the focus is on the button " + FocusName();
    return "";
  }
  // Shows the plot windows of the kinds for transmitter 1 through Active
  // Windows (closed again by the program's own Close).
  void ShowPlots(const std::vector<int>& boxes) {
    ASSERT_TRUE(Command(kCmdActiveWindows));
    CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
    ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
    for (int box : boxes) dlg.SetCheck(box, lv::kChecked);
    dlg.SetCurSel(kIdcActivePlotsNumber, 0);
    ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsApply));
    ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsClose));
    ASSERT_TRUE(ServeUntil([&] { return !dlg.IsVisible(); }));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  uint32_t PlotWindow(CWPlotKind kind) {
    uint32_t w = 0;
    EXPECT_TRUE(ServeUntil([&] { return (w = hooks::FindWindowByTitle(PlotThreadTitle(kind, 1))) != 0; }));
    return w;
  }

  // Tab (or the keys given) until the named control has the focus.
  bool KeysTo(const std::string& name, const std::string& key = "Tab", int limit = 20) {
    for (int i = 0; i < limit && FocusName() != name; ++i) {
      TypeAndWait(key);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return FocusName() == name;
  }
  // The plot window the focus is in (null when it is in none).
  static QWidget* FocusedPlotWindow() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (w->inherits("QMdiSubWindow")) return w;
    }
    return nullptr;
  }
  static bool FocusOnPlotArea() {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr && w->inherits("QMdiArea");
  }

  std::unique_ptr<KeyWatch> keys_;  // made once the application exists
  size_t pressTarget_ = 0;
  size_t releaseTarget_ = 0;
};

// The share of the pixels just inside the widget's edge that have the
// highlight colour: a frame round the widget draws nearly all of them.
double FrameShare(QWidget* w) {
  const QImage image = w->grab().toImage();
  const QColor frame = w->palette().color(QPalette::Active, QPalette::Highlight);
  auto near = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - frame.red()) + std::abs(c.green() - frame.green()) + std::abs(c.blue() - frame.blue()) <
           60;
  };
  int hits = 0;
  int all = 0;
  for (int x = 3; x < image.width() - 3; ++x) {
    for (int y : {1, image.height() - 2}) {
      hits += near(x, y) ? 1 : 0;
      ++all;
    }
  }
  for (int y = 3; y < image.height() - 3; ++y) {
    for (int x : {1, image.width() - 2}) {
      hits += near(x, y) ? 1 : 0;
      ++all;
    }
  }
  return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

// Each dialog of the main window, closed by its key; then Space. The main
// window, activated again by the window manager, gives the keyboard back to
// where it was (the plot area: no plot window is shown), so the Space
// starts nothing.
TEST_F(KeyboardUnderAWindowManager, ASpaceAfterADialogClosesStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(InstallErrorDialogWindow());
  struct Case {
    const char* name;
    std::function<void()> open;                 // shows the dialog
    std::function<bool()> shown;                // it is the active window
    const char* key;                            // the key that closes it
  };
  auto activeTitled = [](const char* title) {
    return [title] {
      QWidget* w = QApplication::activeWindow();
      return w != nullptr && w->windowTitle() == QString::fromUtf8(title);
    };
  };
  std::thread worker;
  const std::vector<Case> cases = {
      {"About, Return", [&] { ASSERT_TRUE(Command(kCmdAbout)); }, activeTitled("About Lumvard Sorvek"), "Return"},
      {"Active Windows, Escape", [&] { ASSERT_TRUE(Command(kCmdActiveWindows)); }, activeTitled("Active Windows"),
       "Escape"},
      {"Transmitter Processing, Escape", [&] { ASSERT_TRUE(Command(kCmdTransmitterProcessing)); },
       activeTitled("Transmitter Processing"), "Escape"},
      {"Transmitter Processing, Return (OK)", [&] { ASSERT_TRUE(Command(kCmdTransmitterProcessing)); },
       activeTitled("Transmitter Processing"), "Return"},
      {"a board sheet, Escape", [&] { ASSERT_TRUE(Command(kCmdAd9361Control)); },
       activeTitled("AD9361 (and PLUTO) Control"), "Escape"},
      {"Instrument Connection, Escape", [&] { ASSERT_TRUE(Command(kCmdConnect)); },
       activeTitled("Instrument Connection"), "Escape"},
      {"Save Settings, Escape", [&] { ASSERT_TRUE(Command(kCmdSaveSettings)); },
       [] { return QApplication::activeModalWidget() != nullptr && QApplication::activeWindow() != nullptr; },
       "Escape"},
      {"the error dialog, Return (OK)",
       [&] { worker = std::thread([] { ShowErrorDialog(new CQError("The board did not answer.")); }); },
       activeTitled("An Error Occurred"), "Return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steps steps;
    bool closed = false;
    // Once the dialog has the keyboard its key closes it; once the main
    // window has it again, Space is typed where the focus then is.
    QPointer<QWidget> dialog;
    int typings = 0;
    auto typeKey = [&] {
      ++typings;
      dialog = QApplication::activeWindow();
      Type(c.key);
    };
    steps.Then([&] { return c.shown() && XFocusIs(QApplication::activeWindow()); }, typeKey);
    steps.Then(
        [&] {
          // A key held back while the program waited, or taken while the
          // dialog's buttons were disabled for a wait, left it open: again.
          if (Arrived() && dialog != nullptr && dialog->isVisible() && XFocusIs(dialog)) typeKey();
          return Arrived() && (dialog == nullptr || !dialog->isVisible()) &&
                 QApplication::activeWindow() == MainWidget();
        },
        [&] { closed = true; });
    c.open();
    ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 30000))
        << "the dialog was not shown or not closed; active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                     : std::string("none"))
        << ", the focus on " << FocusName() << "; the key typed " << typings << " times";
    if (worker.joinable()) worker.join();
    EXPECT_TRUE(closed);
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_EQ(FocusFault(), "");
    const std::string focus = FocusName();
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
    lv::ServeGuiEvents(50);  // the command a pressed button would have posted
    EXPECT_EQ(BoardEvents("CONNECT"), 0u) << "Space with the focus on " << focus << " opened the board";
    if (BoardEvents("CONNECT") != 0) {
      TypeAndWait("shift+F5");
      ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") >= BoardEvents("CONNECT"); }));
      fake_->ClearEvents();
    }
  }
  UninstallErrorDialogWindow();
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The main toolbar by keyboard alone, from a fresh start: Tab from the plot
// area walks Start, Stop and Arrange windows and comes back; F6 goes from
// the plot area (or a plot window) to the toolbar and back; with a plot
// window shown, Tab goes on from its last stop to the toolbar. The focused
// button is drawn with a frame, and Space on Start transmits.
TEST_F(KeyboardUnderAWindowManager, TabAndF6ReachTheMainToolbarInEveryState) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  // No plot window shown: Tab walks the buttons and comes back.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_EQ(FocusName(), "Start");
  QWidget* start = QApplication::focusWidget();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_EQ(FocusName(), "Stop");
  QWidget* stop = QApplication::focusWidget();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Arrange windows");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  EXPECT_EQ(FocusName(), "Arrange windows");
  // F6 from the toolbar to the plot area, and from there to Start.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  ASSERT_EQ(FocusName(), "Start");

  // The focused button has a frame, the others none; the screen as X
  // shows it, for a person to look at.
  lv::ServeGuiEvents(50);
  EXPECT_GT(FrameShare(start), 0.8);
  EXPECT_LT(FrameShare(stop), 0.2);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/main_toolbar_focus_frame_window_manager.png")));

  // Space presses the focused Start: the fake board receives the waveform.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("WRITEBUF") >= 1; }, 20000))
      << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") >= 1; }, 10000));

  // A plot window shown: the keyboard is in it; Tab goes on from its last
  // stop to Start, from Arrange windows back into it; F6 between the two.
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  QWidget* plot = FocusedPlotWindow();
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(KeysTo("Start")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Stop");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Arrange windows");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusedPlotWindow(), plot) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_EQ(FocusName(), "Start");
  // Back where the keyboard was in the plot window (its first button,
  // where the Tab above left it).
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_EQ(FocusedPlotWindow(), plot) << FocusName();
  EXPECT_TRUE(QApplication::focusWidget()->isVisible());

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A plot window closed with its close box gives the keyboard to the other
// shown plot window, where Tab moves on; the last one closed gives it to
// the plot area, from where Tab reaches Start.
TEST_F(KeyboardUnderAWindowManager, AfterAPlotWindowsCloseBoxTabMovesOnInAShownWindow) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}));
  const uint32_t td = PlotWindow(CWPlotKind::kTimeDomain);
  const uint32_t sp = PlotWindow(CWPlotKind::kSpectrum);
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const std::wstring first = FocusedPlotWindow()->windowTitle().toStdWString();
  const uint32_t closed = hooks::FindWindowByTitle(first);
  const uint32_t other = closed == td ? sp : td;
  ASSERT_TRUE(closed == td || closed == sp);

  ASSERT_TRUE(hooks::UserClose(closed));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(closed); }));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NE(FocusedPlotWindow(), nullptr) << FocusName();
  EXPECT_EQ(FocusedPlotWindow()->windowTitle().toStdWString(), hooks::WindowTitle(other));
  QWidget* before = QApplication::focusWidget();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  QWidget* after = QApplication::focusWidget();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "Tab did not move: " << FocusName() << "; active "
                           << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
  EXPECT_TRUE(after->isVisible()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  EXPECT_EQ(QApplication::focusWidget(), before) << FocusName();

  ASSERT_TRUE(hooks::UserClose(other));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(other); }));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Start");

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Counts the presses of every button in the window (toolbar buttons and the
// toolbar's extension button among them) while it lives.
class ButtonPresses {
 public:
  explicit ButtonPresses(QWidget* window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      connections_.push_back(QObject::connect(b, &QAbstractButton::pressed, [this, b] {
        pressed_.push_back(b->accessibleName().isEmpty() ? b->text().toStdString() : b->accessibleName().toStdString());
      }));
    }
  }
  ~ButtonPresses() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  }
  const std::vector<std::string>& Pressed() const { return pressed_; }

 private:
  std::vector<QMetaObject::Connection> connections_;
  std::vector<std::string> pressed_;
};

// With no plot window shown the keyboard rests on the plot area: a screen
// reader announces it by its name, and it is framed while it holds the
// keyboard (and only then), as a focused toolbar button is.
TEST_F(KeyboardUnderAWindowManager, ThePlotAreaIsNamedAndFramedWhileItHasTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(FocusOnPlotArea()) << FocusName();
  auto* area = static_cast<QMdiArea*>(QApplication::focusWidget());

  std::vector<lv_test::AccessibleNode> panes;
  for (const lv_test::AccessibleNode& n : lv_test::AccessibleTree(MainWidget())) {
    if (n.widgetClass == "QMdiArea") panes.push_back(n);
  }
  ASSERT_EQ(panes.size(), 1u) << "the plot area is not in the accessibility tree once";
  EXPECT_EQ(panes[0].role, "LayeredPane");
  EXPECT_EQ(panes[0].name, "Plot windows");

  // The frame round the plot area's inside; the whole screen as X shows it
  // goes to the gallery for a person to look at.
  ASSERT_TRUE(ServeUntil([&] { return FrameShare(area->viewport()) > 0.8; }, 30000))
      << "no focus frame round the plot area: " << FrameShare(area->viewport());
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/plot_area_focus_frame_window_manager.png")));
  // Gone once the keyboard is on Start, back when it returns.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_EQ(FocusName(), "Start");
  EXPECT_TRUE(ServeUntil([&] { return FrameShare(area->viewport()) < 0.2; }, 30000))
      << "the plot area stays framed with the keyboard on Start: " << FrameShare(area->viewport());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  ASSERT_TRUE(FocusOnPlotArea()) << FocusName();
  EXPECT_TRUE(ServeUntil([&] { return FrameShare(area->viewport()) > 0.8; }, 30000));

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Tab to Arrange windows, then the main window is narrowed (through the X
// server and the window manager, as a person's drag of its border) until
// the toolbar moves that button into its extension menu: the keyboard goes
// to the plot area, not on to a button, and Space presses nothing.
TEST_F(KeyboardUnderAWindowManager, AFocusedToolbarButtonTheLayoutHidesGivesTheKeyboardToThePlotArea) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(KeysTo("Arrange windows")) << FocusName();
  QPointer<QWidget> arrange = QApplication::focusWidget();
  auto* main = static_cast<QMainWindow*>(MainWidget());
  // The plot area asks for room for one minimised plot window, which with
  // this style keeps the window wider than its toolbar; a plot area that
  // asks for less (as under styles with narrower minimised windows) lets
  // the window narrow until the toolbar has no room for Arrange windows.
  main->centralWidget()->setMinimumWidth(1);
  const int narrow = arrange->mapTo(main, QPoint(arrange->width() / 2, 0)).x();
  ASSERT_TRUE(ServeUntil([&] { return main->minimumWidth() <= narrow; }, 30000)) << main->minimumWidth();
  ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"),
                                      {QStringLiteral("windowsize"), QString::number(main->winId()),
                                       QString::number(narrow), QString::number(main->height())}));
  ASSERT_TRUE(ServeUntil([&] { return arrange == nullptr || !arrange->isVisible(); }, 30000))
      << "the window was never narrow enough to hide Arrange windows: " << main->width() << " pixels";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/narrow_main_window_focus_window_manager.png")));

  const ButtonPresses presses(main);
  const std::string focus = FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
  EXPECT_EQ(presses.Pressed(), std::vector<std::string>()) << "Space with the focus on " << focus;
  lv::ServeGuiEvents(50);  // the command a pressed button would have posted
  EXPECT_EQ(BoardEvents("CONNECT"), 0u) << "Space with the focus on " << focus << " opened the board";

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Ctrl+Tab and Ctrl+Shift+Tab go round the shown plot windows from
// anywhere in the main window: from the toolbar into the plot window used
// last, from a plot window to the next (previous) one.
TEST_F(KeyboardUnderAWindowManager, CtrlTabGoesRoundThePlotWindowsFromAnywhereInTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  // No plot window shown: nothing to go to, the keyboard stays.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  QWidget* first = FocusedPlotWindow();
  ASSERT_TRUE(KeysTo("Start")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  ASSERT_EQ(FocusedPlotWindow(), first) << "Ctrl+Tab from Start: " << FocusName();
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  QWidget* second = FocusedPlotWindow();
  ASSERT_NE(second, nullptr) << FocusName();
  EXPECT_NE(second, first) << FocusName();
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  EXPECT_EQ(FocusedPlotWindow(), first) << "Ctrl+Tab goes round: " << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+Tab"));
  EXPECT_EQ(FocusedPlotWindow(), second) << "Ctrl+Shift+Tab goes back: " << FocusName();
  // From Stop, Shift+Ctrl+Tab too goes into the plot window used last.
  ASSERT_TRUE(KeysTo("Stop")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+Tab"));
  EXPECT_EQ(FocusedPlotWindow(), second) << "Ctrl+Shift+Tab from Stop: " << FocusName();
  EXPECT_EQ(FocusFault(), "");

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Ctrl+F4 closes the active plot window as its close box does: the owner is
// told and hides it, and the keyboard moves on to the other shown plot
// window, then to the plot area. From the toolbar it closes the active one
// and the keyboard stays where the user put it.
TEST_F(KeyboardUnderAWindowManager, CtrlF4ClosesTheActivePlotWindow) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const uint32_t td = PlotWindow(CWPlotKind::kTimeDomain);
  const uint32_t sp = PlotWindow(CWPlotKind::kSpectrum);
  const uint32_t active = hooks::FindWindowByTitle(FocusedPlotWindow()->windowTitle().toStdWString());
  ASSERT_TRUE(active == td || active == sp);
  const uint32_t other = active == td ? sp : td;

  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(active); }, 30000))
      << "Ctrl+F4 did not close " << lv::WideToUtf8(hooks::WindowTitle(active)) << "; "
      << lv::WideToUtf8(hooks::WindowTitle(other)) << (hooks::IsShown(other) ? " shown" : " hidden")
      << ", the focus on " << FocusName();
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NE(FocusedPlotWindow(), nullptr) << FocusName();
  EXPECT_EQ(FocusedPlotWindow()->windowTitle().toStdWString(), hooks::WindowTitle(other));

  // From Start: the other one (now the active one) hides, the keyboard
  // stays on Start, and Tab goes on from there.
  ASSERT_TRUE(KeysTo("Start", "F6")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(other); }, 30000)) << "Ctrl+F4 from Start closed nothing";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusName(), "Start");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Stop");

  // The last one shown, closed from inside it: the keyboard goes to the
  // plot area.
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const uint32_t last = hooks::FindWindowByTitle(FocusedPlotWindow()->windowTitle().toStdWString());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(last); }, 30000));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

}  // namespace
