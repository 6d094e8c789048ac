// The program's GUI thread keeps its discipline (offscreen, fake plot
// threads): no handler runs again inside itself while it waits on a busy
// worker, delays are timers, the GUI thread never sleeps, shut-down hides
// the windows before it waits on workers, a worker that will not end is
// left with everything it can reach, and a request to end the process from
// outside cancels an open dialog. A long wait shows itself and keeps the
// windows where they are; one cut short by the program's end says nothing;
// one that ends with an error shows the error over the window in front.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QWindow>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_dialogs.h"
#include "app/main_window.h"
#include "app/sorvek_app.h"
#include "core/error_dialog.h"
#include "core/gui/error_window.h"
#include "tests/app/main_window/app_fixture.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/popup_menu.h"
#include "platform/gui/test_hooks.h"
#include "platform/ui_post.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::AppFixture;
using lv_test::FakePlotThread;
using lv_test::ServeUntil;
using Clock = std::chrono::steady_clock;

constexpr CWPlotKind kTd = CWPlotKind::kTimeDomain;
constexpr CWPlotKind kSp = CWPlotKind::kSpectrum;

using GuiThreadTest = AppFixture;

int Count(const std::vector<std::string>& v, const std::string& prefix) {
  int n = 0;
  for (const std::string& s : v) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

QWidget* MainFrameWidget() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Lumvard Sorvek") && w->inherits("QMainWindow")) return w;
  }
  return nullptr;
}

// Logs "frame hidden" when the watched widget is hidden.
class HideLogger : public QObject {
 public:
  explicit HideLogger(lv_test::EventLog& log) : log_(log) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) log_.Add("frame hidden");
    return false;
  }

 private:
  lv_test::EventLog& log_;
};

QWidget* TopLevel(const QString& title, const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title && w->inherits(className)) return w;
  }
  return nullptr;
}

// Opens the Active Windows dialog, with the time-domain thread of
// transmitter 1 holding its next "shown" request until its gate opens.
class WaitFixture : public AppFixture {
 protected:
  void OpenActiveWindows() {
    ASSERT_TRUE(Command(kCmdActiveWindows));
    dlg_ = Main().ActivePlotsDialog();
    ASSERT_TRUE(ServeUntil([&] { return dlg_->IsVisible(); }));
    lv::ServeGuiEvents(30);
    dialog_ = TopLevel(QStringLiteral("Active Windows"), "QDialog");
    ASSERT_NE(dialog_, nullptr);
    frame_ = MainFrameWidget();
    ASSERT_NE(frame_, nullptr);
    busy_ = Plot(kTd, 0);
    busy_->setGate.Reset();
  }
  // Clicks Apply; returns once its handler has.
  void ClickApply() { ASSERT_TRUE(lv::MouseClickControl(*dlg_, kIdcActivePlotsApply, lv::Point{5, 5})); }
  // Clicks Apply and, every 10 ms of the wait that follows, runs look until
  // it says it is done; then the busy thread gets on.
  void ClickApplyLookingDuringTheWait(const std::function<bool()>& look) {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!look()) return;
      watch.stop();
      busy_->setGate.Set();
    });
    watch.start(10);
    ClickApply();
  }
  std::vector<QPushButton*> Buttons() const {
    const QList<QPushButton*> list = dialog_->findChildren<QPushButton*>();
    return std::vector<QPushButton*>(list.begin(), list.end());
  }

  CWSorvekActivePlotsDlg* dlg_ = nullptr;
  QWidget* dialog_ = nullptr;
  QWidget* frame_ = nullptr;
  FakePlotThread* busy_ = nullptr;
};

TEST_F(WaitFixture, TheCloseBoxDuringAWaitHidesNothingAndTheProgramEndsOnceTheWaitIsOver) {
  StartApp();
  OpenActiveWindows();
  bool frameShown = false;
  bool dialogShown = false;
  bool endedInside = true;
  // While Apply waits on the busy thread, the user presses the close box of
  // the main window and that of the dialog; a while later the thread gets on.
  int pressedAt = -1;
  int ticks = 0;
  ClickApplyLookingDuringTheWait([&] {
    ++ticks;
    if (pressedAt < 0 && lv::IsModalActive()) {
      EXPECT_TRUE(hooks::UserClose(Main().WindowId()));
      EXPECT_TRUE(hooks::PressCloseBox(dialog_));
      pressedAt = ticks;
    } else if (pressedAt >= 0 && ticks >= pressedAt + 25) {
      frameShown = frame_->isVisible();
      dialogShown = dialog_->isVisible();
      endedInside = app_->HasShutDown();
      return true;
    }
    return false;
  });
  EXPECT_TRUE(frameShown) << "the main window went from the screen during the wait";
  EXPECT_TRUE(dialogShown) << "the dialog went from the screen during the wait";
  EXPECT_FALSE(endedInside);
  // The close of the main window was not lost: the program ends now.
  ASSERT_TRUE(WaitForShutDown());
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  EXPECT_TRUE(shown_->Messages().empty());
}

TEST_F(WaitFixture, AnEndRequestDuringAWaitEndsTheProgramWithoutAnError) {
  // SIGTERM arrives (the signal watcher posts the end request) while Apply
  // waits on a busy worker: the wait is cut short, which is no error.
  StartApp();
  OpenActiveWindows();
  std::thread gate;
  QTimer::singleShot(50, [&] {
    std::thread watcher([] { lv::PostToUi(kWmEndRequest, nullptr); });
    watcher.join();
    // The busy worker gets on a little later, as a board answers at last.
    gate = std::thread([this] {
      lv::SleepMs(300);
      busy_->setGate.Set();
    });
  });
  ClickApply();
  EXPECT_TRUE(WaitForShutDown());
  if (gate.joinable()) gate.join();
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages().front();
}

TEST_F(WaitFixture, ALongWaitShowsTheBusyCursorAndHoldsTheDialogsButtonsUntilItEnds) {
  StartApp();
  OpenActiveWindows();
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  const std::vector<QPushButton*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 2u);  // Apply and Close
  for (QPushButton* b : buttons) ASSERT_TRUE(b->isEnabled());
  // Inside the wait: once the sign shows, what it shows; then the worker
  // gets on (after 5 s at the latest, so a missing sign fails, not hangs).
  bool signShown = false;
  bool buttonsHeld = false;
  bool programSees = false;  // what the dialog's own code reads meanwhile
  const auto began = Clock::now();
  ClickApplyLookingDuringTheWait([&] {
    const QCursor* c = QApplication::overrideCursor();
    if (c != nullptr && c->shape() == Qt::WaitCursor) {
      signShown = true;
      buttonsHeld = std::none_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isEnabled(); });
      programSees = dlg_->IsItemEnabled(kIdcActivePlotsApply);
    }
    return signShown || Clock::now() - began > std::chrono::seconds(5);
  });
  EXPECT_TRUE(signShown) << "no busy cursor during the wait";
  EXPECT_TRUE(buttonsHeld) << "the dialog's buttons took clicks during the wait";
  EXPECT_TRUE(programSees) << "the dialog's code saw its own state changed";
  // Over once the GUI thread is idle again.
  EXPECT_TRUE(ServeUntil([&] { return QApplication::overrideCursor() == nullptr; }, 10000));
  for (QPushButton* b : buttons) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  // A wait that ends at once shows nothing.
  ASSERT_TRUE(Command(kCmdActiveWindows));
  ASSERT_TRUE(ServeUntil([&] { return dlg_->IsVisible(); }));
  bool cursorOnQuickApply = false;
  QTimer::singleShot(0, [&] { cursorOnQuickApply = QApplication::overrideCursor() != nullptr; });
  ClickApply();
  lv::ServeGuiEvents(20);
  EXPECT_FALSE(cursorOnQuickApply);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WaitFixture, AnErrorAfterAWaitIsShownOverTheWindowInFront) {
  // The real error dialog, not the fixture's record of it.
  StartApp();
  const CQErrorPresenter recorder = SetErrorPresenter(nullptr);
  ASSERT_TRUE(InstallErrorDialogWindow());
  OpenActiveWindows();
  busy_->failShown = true;
  // During the wait the user clicks the main window, which a window
  // manager brings to the front.
  QTimer::singleShot(50, [&] {
    frame_->raise();
    frame_->activateWindow();
  });
  QTimer::singleShot(300, [&] { busy_->setGate.Set(); });
  QWindow* owner = nullptr;
  std::wstring title;
  hooks::PushAnswer([&](hooks::ShownModal& shown) {
    title = shown.Title();
    auto* w = static_cast<QWidget*>(shown.Widget());
    owner = w != nullptr && w->windowHandle() != nullptr ? w->windowHandle()->transientParent() : nullptr;
    shown.Finish(lv::kIdOk);
  });
  ClickApply();
  UninstallErrorDialogWindow();
  SetErrorPresenter(recorder);
  EXPECT_EQ(title, L"An Error Occurred");
  EXPECT_EQ(owner, frame_->windowHandle()) << "the error dialog does not stand over the main window";
}

TEST_F(GuiThreadTest, ASecondApplyWhileAPlotThreadIsBusyIsNotDeliveredAndExitWaitsForTheWait) {
  StartApp();
  ASSERT_TRUE(Command(kCmdActiveWindows));
  CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
  ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
  lv::ServeGuiEvents(30);
  for (int i = 0; i < 4; ++i)
    for (CWPlotKind k : {kTd, kSp}) Plot(k, i)->ClearRequests();
  FakePlotThread* busy = Plot(kTd, 0);
  busy->setGate.Reset();
  // While the first Apply waits on the busy thread: the user clicks Apply
  // again and chooses Exit; then the thread gets on.
  bool shutDownInsideTheWait = false;
  QTimer::singleShot(50, [&] {
    lv::MouseClickControl(dlg, kIdcActivePlotsApply, lv::Point{5, 5});
    Command(kCmdExit);
  });
  QTimer::singleShot(300, [&] {
    shutDownInsideTheWait = app_->HasShutDown();
    busy->setGate.Set();
  });
  ASSERT_TRUE(lv::MouseClickControl(dlg, kIdcActivePlotsApply, lv::Point{5, 5}));
  EXPECT_FALSE(shutDownInsideTheWait);
  // Exit, chosen during the wait, runs once the wait is over.
  ASSERT_TRUE(WaitForShutDown());
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  // Apply ran once: every plot thread was told once whether it is shown.
  for (int i = 0; i < 4; ++i) {
    for (CWPlotKind k : {kTd, kSp}) {
      EXPECT_EQ(Count(Plot(k, i)->Requests(), "shown "), 1) << Plot(k, i)->Title();
    }
  }
  EXPECT_TRUE(shown_->Messages().empty());
}

TEST_F(GuiThreadTest, WorkDeferredDuringTheArrangeDelayDoesNotRunInsideIt) {
  timings_.arrangeDelayMs = 200;
  StartApp();
  Plot(kTd, 0)->SetShown(true);
  // Where deferred work runs when nothing else is going on.
  int plainLevel = -1;
  QMetaObject::invokeMethod(
      qApp, [&] { lv::DeferWhileModal([&] { plainLevel = static_cast<int>(QThread::currentThread()->loopLevel()); }); },
      Qt::QueuedConnection);
  ASSERT_TRUE(ServeUntil([&] { return plainLevel >= 0; }));
  // The same, posted just after the request to arrange (which waits its
  // delay before arranging).
  int level = -1;
  ASSERT_TRUE(lv::PostToUi(kWmArrangeWindows, nullptr));
  QMetaObject::invokeMethod(
      qApp, [&] { lv::DeferWhileModal([&] { level = static_cast<int>(QThread::currentThread()->loopLevel()); }); },
      Qt::QueuedConnection);
  ASSERT_TRUE(ServeUntil([&] { return level >= 0; }));
  EXPECT_EQ(level, plainLevel);
  // And the arrangement still comes.
  ASSERT_TRUE(ServeUntil([&] { return Count(Plot(kTd, 0)->Requests(), "arrange ") == 1; }));
}

TEST_F(GuiThreadTest, ApplyReturnsBeforeItsPauseAndTheArrangementFollows) {
  // Apply asks for the arrangement after a pause that the GUI thread serves
  // through (a timer), never one it sleeps or waits out: with a pause of a
  // minute Apply still returns long before it and nothing is arranged
  // meanwhile; with the program's own pause the arrangement follows.
  struct Case {
    uint32_t pauseMs;
    bool arrangementFollows;
  };
  for (const Case c : {Case{60000, false}, Case{CWSorvekTimings{}.applyPauseMs, true}}) {
    SCOPED_TRACE(c.pauseMs);
    timings_.applyPauseMs = c.pauseMs;
    StartApp();
    ASSERT_TRUE(Command(kCmdActiveWindows));
    CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
    ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
    dlg.SetCheck(kIdcActivePlotsShowIq, lv::kChecked);
    const auto before = Clock::now();
    dlg.OnApplyButton();
    if (!c.arrangementFollows) {
      EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(c.pauseMs));
    }
    EXPECT_TRUE(Plot(kTd, 0)->Shown());
    EXPECT_EQ(Count(Plot(kTd, 0)->Requests(), "arrange "), 0);
    if (c.arrangementFollows) {
      ASSERT_TRUE(ServeUntil([&] { return Count(Plot(kTd, 0)->Requests(), "arrange ") == 1; }));
    } else {
      lv::ServeGuiEvents(200);
      EXPECT_EQ(Count(Plot(kTd, 0)->Requests(), "arrange "), 0);
    }
    app_.reset();
  }
}

TEST_F(GuiThreadTest, ShutDownHidesTheMainWindowBeforeAnyWorkerIsToldToQuit) {
  StartApp();
  QWidget* frame = MainFrameWidget();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->isVisible());
  HideLogger logger(log_);
  frame->installEventFilter(&logger);
  log_.Clear();
  app_->ShutDown();
  const std::vector<std::string> events = log_.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "frame hidden");
  EXPECT_EQ(Count(events, "quit "), 16);
}

TEST_F(GuiThreadTest, AWorkerThatWillNotQuitIsLeftWithWhatItReachesAndTheExitIsNotHeldUp) {
  timings_ = CWSorvekTimings{};  // the program's own pauses and join limit
  StartApp();
  FakePlotThread* stuck = Plot(kTd, 0);
  stuck->refuseQuit = true;
  stuck->keep = Main().StatusBar();  // as the engine holds it
  ASSERT_TRUE(Command(kCmdExit));
  // The exit gives up on the stuck worker after its own join limit, as the
  // program measures it: it ends while that worker is still stuck, having
  // joined every other one. How long the exit took is the scheduler's
  // business; only a hang fails here.
  ASSERT_TRUE(WaitForShutDown());
  EXPECT_EQ(app_->UnjoinedWorkers(), 1);
  app_.reset();
  // The worker gets on after the application object is gone and writes to
  // the status bar it holds: it must still be there.
  stuck->quitGate.Set();
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (stuck->lateWrites.load() == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(stuck->lateWrites.load(), 1);
  stuck->Join(5000);
}

TEST_F(GuiThreadTest, AnEndRequestWhileADialogIsOpenCancelsItAndTheProgramEnds) {
  // SIGTERM or Ctrl+C arrives (the signal watcher posts the end request)
  // while a dialog or a message box waits for a person.
  struct Case {
    const char* name;
    std::function<void()> openAndWait;  // returns once the thing is closed
  };
  int boxResult = 0;
  const std::vector<Case> cases = {
      {"About dialog", [&] { Command(kCmdAbout); }},
      {"message box",
       [&] {
         boxResult = lv::ShowMessageBox(L"Keep this?", L"Lumvard Sorvek", lv::MessageSeverity::kQuestion,
                                        lv::MessageButtons::kYesNo);
       }},
  };
  for (const Case& c : cases) {
    StartApp();
    bool closedByHand = false;
    QTimer::singleShot(100, [] {
      std::thread watcher([] { lv::PostToUi(kWmEndRequest, nullptr); });
      watcher.join();
    });
    // Only so that a failure does not hang the test: closes what is still
    // open long after the request.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->isVisible()) {
          closedByHand = true;
          d->reject();
        }
      }
    });
    fallback.start(5000);
    c.openAndWait();
    EXPECT_TRUE(WaitForShutDown()) << c.name;
    EXPECT_FALSE(closedByHand) << c.name;
    EXPECT_EQ(app_->UnjoinedWorkers(), 0) << c.name;
    app_.reset();
    lv::ServeGuiEvents(10);
  }
  EXPECT_EQ(boxResult, lv::kIdNo);
}

}  // namespace
