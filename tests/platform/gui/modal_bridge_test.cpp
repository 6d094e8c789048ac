// The GUI runtime and the modal bridge with real Qt widgets (offscreen) and
// real worker threads: results handed back exactly once, shut-down with
// dialogs open, and the hazards of a GUI thread that waits on workers while
// they wait on it.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

#include "core/on_exit.h"
#include "platform/gui/command_ids.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/window.h"
#include "platform/thread_sanitizer.h"
#include "tests/platform/gui/serve_until.h"
#include "tests/support/gui_app.h"
#include "workers/thread_wait.h"
#include "workers/ui_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCancel = -7;
constexpr int32_t kMsgAsk = 100;    // the worker runs a message box through the bridge
constexpr int32_t kMsgNoop = 101;   // does nothing (fills the queue)
constexpr int32_t kMsgSlow = 102;   // sleeps a while

// Opens a message box non-blocking; its finished signal calls done.
lv::ModalOpen MessageBoxOpen(const QString& title) {
  return [title](lv::ModalDone done) {
    auto* box = new QMessageBox(QMessageBox::Information, title, QStringLiteral("Proceed?"),
                                QMessageBox::Ok | QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, [done](int result) { done(result); });
    box->open();
    return box;
  };
}

std::vector<QMessageBox*> VisibleMessageBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
      boxes.push_back(box);
    }
  }
  return boxes;
}

// Presses OK on every visible message box after delayMs, from the GUI loop.
void AnswerBoxesLater(int delayMs, int result = QMessageBox::Ok) {
  QTimer::singleShot(delayMs, [result] {
    for (QMessageBox* box : VisibleMessageBoxes()) {
      box->done(result);
    }
  });
}

// A user's click on the button: a press and a release at its centre, through
// the application as the window system's events go.
void UserClick(QAbstractButton* button) {
  const QPointF at(button->width() / 2.0, button->height() / 2.0);
  const QPointF global(button->mapToGlobal(at.toPoint()));
  QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &release);
}

// Calls done(kIdCancel-like 2) once when the watched window is closed.
class CloseReporter : public QObject {
 public:
  CloseReporter(QObject* parent, lv::ModalDone done) : QObject(parent), done_(std::move(done)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close && done_) {
      lv::ModalDone done = std::move(done_);
      done_ = nullptr;
      done(2);
    }
    return false;
  }

 private:
  lv::ModalDone done_;
};

using lv_test_gui::ServeUntil;

class ModalWorker : public CWUIThread {
 public:
  explicit ModalWorker(const char* name) : CWUIThread(name), title_(QString::fromLatin1(name)) {}
  ~ModalWorker() override { StopAndJoin(2000); }

  std::atomic<int> result{0};
  std::atomic<int> answered{0};
  std::atomic<int> noops{0};

 protected:
  void OnMessage(const CWThreadMessage& m) override {
    switch (m.id) {
      case kMsgAsk:
        result = lv::RunModal(MessageBoxOpen(title_), kCancel);
        ++answered;
        return;
      case kMsgNoop:
        ++noops;
        return;
      case kMsgSlow:
        lv::SleepMs(100);
        return;
      default:
        CWUIThread::OnMessage(m);
    }
  }
  void OnMsgGetParam(CWGetSetData& request) override { request.SetInt(42 + noops.load()); }

 private:
  QString title_;
};

class ModalBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
    start_ = Clock::now();
  }
  void TearDown() override {
    if (lv::IsGuiRuntimeStarted()) {
      lv::ShutDownGuiRuntime();
    }
    lv::test_hooks::ClearAnswers();
    lv::test_hooks::SetModalShownObserver(nullptr);
    for (QMessageBox* box : VisibleMessageBoxes()) {
      box->close();
    }
    // A hazard case held up somewhere none of its own waits looks (each
    // gives up after 10 s at most) fails here, before the suite's time-out
    // would end the program; a loaded machine stays far inside this.
    EXPECT_LT(Clock::now() - start_, std::chrono::seconds(100));
  }
  Clock::time_point start_;
};

TEST_F(ModalBridge, ResultReachesAWorkerFromTheScriptedAnswer) {
  ModalWorker worker("AskWorker");
  ASSERT_TRUE(worker.StartUIThread());
  std::wstring seenTitle;
  std::string seenKind;
  lv::test_hooks::SetModalShownObserver([&](lv::test_hooks::ShownModal& shown) {
    seenTitle = shown.Title();
    seenKind = shown.KindName();
  });
  lv::test_hooks::PushResult(QMessageBox::Ok);
  worker.PutMessage(kMsgAsk);
  ASSERT_TRUE(ServeUntil([&] { return worker.answered.load() == 1; }));
  EXPECT_EQ(worker.result.load(), QMessageBox::Ok);
  EXPECT_EQ(seenTitle, L"AskWorker");
  EXPECT_EQ(seenKind, "QMessageBox");
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u);
  EXPECT_EQ(lv::OpenModalCount(), 0);
}

TEST_F(ModalBridge, GuiThreadCallServesUntilDoneAndScriptsApplyInOrder) {
  lv::test_hooks::PushResult(QMessageBox::Cancel);
  lv::test_hooks::PushResult(QMessageBox::Ok);
  EXPECT_EQ(lv::RunModal(MessageBoxOpen("first"), kCancel), QMessageBox::Cancel);
  EXPECT_EQ(lv::RunModal(MessageBoxOpen("second"), kCancel), QMessageBox::Ok);
  EXPECT_FALSE(lv::IsModalActive());
}

TEST_F(ModalBridge, ResultIsHandedBackExactlyOnce) {
  // Table of ways open() may misbehave.
  struct Case {
    const char* name;
    lv::ModalOpen open;
    int expected;
  };
  const std::vector<Case> cases = {
      {"done twice at once", [](lv::ModalDone done) -> QWidget* { done(3); done(4); return nullptr; }, 3},
      {"done later twice",
       [](lv::ModalDone done) -> QWidget* {
         QTimer::singleShot(5, [done] { done(5); });
         QTimer::singleShot(10, [done] { done(6); });
         return nullptr;
       },
       5},
      {"open throws", [](lv::ModalDone) -> QWidget* { throw 1; }, kCancel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lv::RunModal(c.open, kCancel), c.expected) << c.name;
    EXPECT_EQ(lv::OpenModalCount(), 0) << c.name;
  }
  lv::ServeGuiEvents(20);  // the late second calls arrive and are ignored
}

TEST_F(ModalBridge, TheWidgetOpenReturnsIsTheOneSeenAndClosedWhateverElseAppeared) {
  // open() shows its own window (not a dialog) while, in the same pass, a
  // dialog and a tool-tip-like window appear that are not the modal thing.
  // The bridge takes the widget open() returns, not whatever is new.
  for (const bool closeByShutDown : {false, true}) {
    QPointer<QWidget> real;
    QPointer<QDialog> decoy;
    QPointer<QWidget> tip;
    auto open = [&](lv::ModalDone done) -> QWidget* {
      decoy = new QDialog;
      decoy->setAttribute(Qt::WA_DeleteOnClose);
      decoy->setWindowTitle(QStringLiteral("decoy"));
      decoy->show();
      tip = new QWidget(nullptr, Qt::ToolTip);
      tip->setAttribute(Qt::WA_DeleteOnClose);
      tip->show();
      real = new QWidget(nullptr, Qt::Window);
      real->setAttribute(Qt::WA_DeleteOnClose);
      real->setWindowTitle(QStringLiteral("the modal thing"));
      real->setWindowModality(Qt::ApplicationModal);
      // A plain window finishes through the bridge's done when it closes.
      real->installEventFilter(new CloseReporter(real, done));
      real->show();
      return real;
    };
    std::wstring seen;
    lv::test_hooks::SetModalShownObserver([&](lv::test_hooks::ShownModal& shown) { seen = shown.Title(); });
    if (!closeByShutDown) {
      lv::test_hooks::PushAnswer([](lv::test_hooks::ShownModal& shown) { shown.Finish(4); });
      EXPECT_EQ(lv::RunModal(open, kCancel), 4);
      EXPECT_EQ(seen, L"the modal thing");
    } else {
      // A worker's call, pending when shut-down closes the bridge: the window
      // open() returned is the one closed; the decoy stays.
      std::atomic<int> result{0};
      std::thread worker([&] { result = lv::RunModal(open, kCancel); });
      ASSERT_TRUE(ServeUntil([&] { return !real.isNull() && real->isVisible(); }));
      lv::ServeGuiEvents(20);
      EXPECT_EQ(seen, L"the modal thing");
      lv::ShutDownGuiRuntime();
      worker.join();
      EXPECT_EQ(result.load(), kCancel);
      EXPECT_TRUE(real.isNull() || !real->isVisible());
      EXPECT_TRUE(!decoy.isNull() && decoy->isVisible());
    }
    lv::test_hooks::SetModalShownObserver(nullptr);
    delete decoy.data();
    delete tip.data();
    delete real.data();
  }
}

TEST_F(ModalBridge, ASecondClickWhileTheHandlerWaitsOnABusyWorkerIsNotDelivered) {
  // A modeless window's OK whose handler makes a blocking request to a
  // worker that takes its time (a network connect): the user clicks OK again
  // (and presses Return) while the first click's request waits. The handler
  // must not run again inside itself.
  QWidget sheet;
  sheet.setWindowTitle(QStringLiteral("sheet"));
  auto* ok = new QPushButton(QStringLiteral("OK"), &sheet);
  ok->setDefault(true);
  sheet.show();
  int entries = 0;
  int depth = 0;
  int deepest = 0;
  lv::WaitResult waited = lv::WaitResult::Failed;
  QObject::connect(ok, &QPushButton::clicked, [&] {
    ++entries;
    deepest = std::max(deepest, ++depth);
    // The worker is busy until the user has clicked again, however late the
    // GUI thread gets to its wait.
    lv::PlatformEvent clickedAgain(entries != 1);
    lv::PlatformEvent busy;
    std::thread worker([&] {
      clickedAgain.Wait(5000);
      busy.Set();
    });
    if (entries == 1) {
      QTimer::singleShot(50, ok, [ok, &clickedAgain] {
        UserClick(ok);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(ok, &enter);
        clickedAgain.Set();
      });
    }
    waited = lv::GuiWait(busy, 5000);
    worker.join();
    --depth;
  });
  UserClick(ok);
  lv::ServeGuiEvents(100);
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(deepest, 1);
  // Once the wait is over, clicks arrive again.
  UserClick(ok);
  ASSERT_TRUE(ServeUntil([&] { return entries == 2 && depth == 0; }));
}

TEST_F(ModalBridge, TheCloseBoxOfAWindowWhoseHandlerWaitsIsRefused) {
  // The window system's close request (the close box) while the window's
  // OK handler waits on a busy worker: the window stays where it is (an
  // accepted close would hide it behind the handler's back).
  QWidget sheet;
  sheet.setWindowTitle(QStringLiteral("sheet"));
  auto* ok = new QPushButton(QStringLiteral("OK"), &sheet);
  sheet.show();
  bool shownInside = false;
  QObject::connect(ok, &QPushButton::clicked, [&] {
    // The worker is busy until the test has looked, however late the GUI
    // thread gets to its wait.
    lv::PlatformEvent looked;
    lv::PlatformEvent busy;
    std::thread worker([&] {
      looked.Wait(5000);
      busy.Set();
    });
    QTimer::singleShot(50, &sheet, [&sheet] { lv::test_hooks::PressCloseBox(&sheet); });
    QTimer::singleShot(150, &sheet, [&] {
      shownInside = sheet.isVisible();
      looked.Set();
    });
    EXPECT_EQ(lv::GuiWait(busy, 5000), lv::WaitResult::Signalled);
    worker.join();
  });
  UserClick(ok);
  EXPECT_TRUE(shownInside);
  EXPECT_TRUE(sheet.isVisible());
  // Once the wait is over the close box closes again.
  lv::test_hooks::PressCloseBox(&sheet);
  EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ModalBridge, ALongWaitShowsItsSignUntilItEndsAndAQuestionInsideItIsFreeOfIt) {
  // The user clicks OK; its handler waits on a worker, which asks the user (a
  // message box through the bridge) and then takes its time. The worker asks
  // at once, or only once the sign shows (a slow worker, or a loaded machine):
  // either way the question never shows under the busy cursor, not even in
  // the turn of the event loop that opens it. The steps wait for what the
  // program shows, not for amounts of time.
  for (const bool askOnceTheSignShows : {false, true}) {
    SCOPED_TRACE(askOnceTheSignShows ? "asked once the sign shows" : "asked at once");
    QWidget sheet;
    sheet.setWindowTitle(QStringLiteral("sheet"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &sheet);
    auto* other = new QPushButton(QStringLiteral("Other"), &sheet);
    auto* off = new QPushButton(QStringLiteral("Off"), &sheet);
    off->setEnabled(false);
    sheet.show();
    auto busyCursor = [] {
      const QCursor* c = QApplication::overrideCursor();
      return c != nullptr && c->shape() == Qt::WaitCursor;
    };
    struct Seen {
      bool cursor = false;
      bool okEnabled = true;
      bool otherEnabled = true;
    };
    bool cursorBeforeTheQuestion = false;
    Seen whileAsked;  // the message box open
    Seen whileBusy;   // the worker busy after the answer
    lv::PlatformEvent ask(!askOnceTheSignShows);
    lv::PlatformEvent answered;
    lv::PlatformEvent seen;
    lv::PlatformEvent asking;
    QObject::connect(ok, &QPushButton::clicked, [&] {
      lv::PlatformEvent finished;
      std::thread worker([&] {
        ask.Wait(5000);
        asking.Set();
        lv::RunModal(MessageBoxOpen(QStringLiteral("asked inside the wait")), kCancel);
        answered.Set();
        seen.Wait(5000);  // busy until the test has looked
        finished.Set();
      });
      EXPECT_EQ(lv::GuiWait(finished, 10000), lv::WaitResult::Signalled);
      worker.join();
    });
    // The user, looking every 10 ms: the sign (the waiting window's buttons
    // held) comes after its delay; the question is answered once the sign
    // has come, so that the cursor is judged where it would otherwise show.
    QTimer user;
    int phase = 0;
    int looks = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
      const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
      const bool signShown = !ok->isEnabled();
      if (phase == 0 && signShown && !ask.IsSet()) {
        cursorBeforeTheQuestion = busyCursor();
        ask.Set();
        // The GUI thread busy a while once the worker asks, as on a loaded
        // machine: the question and the next look, overdue by then, are
        // served in the same turn of the event loop.
        asking.Wait(5000);
        lv::SleepMs(50);
      } else if (phase == 0 && signShown && boxes.size() == 1) {
        whileAsked = Seen{busyCursor(), ok->isEnabled(), other->isEnabled()};
        EXPECT_TRUE(boxes[0]->button(QMessageBox::Ok)->isEnabled());
        UserClick(boxes[0]->button(QMessageBox::Ok));
        phase = 1;
      } else if (phase == 1 && answered.IsSet() && busyCursor()) {
        whileBusy = Seen{true, ok->isEnabled(), other->isEnabled()};
        phase = 2;
        seen.Set();
      } else if (phase < 2 && ++looks > 1000) {
        ask.Set();  // the sign or the question never came: fail, do not hang
        seen.Set();
      }
    });
    user.start(10);
    UserClick(ok);
    user.stop();
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(cursorBeforeTheQuestion, askOnceTheSignShows);
    EXPECT_FALSE(whileAsked.cursor) << "the busy cursor over the question the user must answer";
    EXPECT_FALSE(whileAsked.okEnabled);
    EXPECT_FALSE(whileAsked.otherEnabled);
    EXPECT_TRUE(whileBusy.cursor) << "no busy cursor while the worker is busy";
    EXPECT_FALSE(whileBusy.okEnabled);
    EXPECT_FALSE(whileBusy.otherEnabled);
    // Over once the GUI thread is idle again; a button that was off stays off.
    ASSERT_TRUE(ServeUntil([&] { return QApplication::overrideCursor() == nullptr; }));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(off->isEnabled());
  }
}

TEST_F(ModalBridge, ADialogOpenedInsideABlockingWaitStillTakesInput) {
  // The GUI thread waits on a worker; the worker asks the user first (a
  // message box through the bridge). The user answers it with a click while
  // the window that started the wait stays deaf.
  QPushButton start(QStringLiteral("Start"));
  start.show();
  int starts = 0;
  std::atomic<int> answer{0};
  lv::WaitResult waited = lv::WaitResult::Failed;
  QObject::connect(&start, &QPushButton::clicked, [&] {
    ++starts;
    lv::PlatformEvent finished;
    std::thread worker([&] {
      answer = lv::RunModal(MessageBoxOpen(QStringLiteral("asked inside the wait")), kCancel);
      finished.Set();
    });
    waited = lv::GuiWait(finished, 5000);
    worker.join();
  });
  // Inside the wait (served by it): once the box shows, the user clicks
  // Start again and then the box's OK.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
    if (boxes.size() == 1) {
      user.stop();
      UserClick(&start);
      UserClick(boxes[0]->button(QMessageBox::Ok));
    }
  });
  user.start(10);
  UserClick(&start);
  ASSERT_TRUE(ServeUntil([&] { return answer.load() != 0; }));
  lv::ServeGuiEvents(50);
  EXPECT_EQ(answer.load(), QMessageBox::Ok);
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  EXPECT_EQ(starts, 1);
}

// Keys as the window system reports them (Qt's platform queue, as the X11
// plugin puts a typed key there), a press and a release each.
void TypeIntoWindow(QWindow* window, const QString& text) {
  for (QChar c : text) {
    const int key = Qt::Key_A + (c.toLower().unicode() - 'a');
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
  }
}

// A window with a text field that has the keyboard.
struct Typed {
  Typed() {
    window.setWindowTitle(QStringLiteral("typed into"));
    field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    field->setFocus();
  }
  bool HasKeyboard() const { return QGuiApplication::focusWindow() == window.windowHandle() && field->hasFocus(); }
  QWidget window;
  QLineEdit* field = nullptr;
};

// A quick user types while a handler waits on a worker: the keys are not
// delivered during the wait (no handler runs inside it), and come once it is
// over, whole and in the order typed, also behind them those typed just
// after the wait while they were still on their way.
TEST_F(ModalBridge, KeysTypedWhileTheGuiThreadWaitsComeAfterTheWaitInOrder) {
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  QString duringTheWait = QStringLiteral("unread");
  lv::WaitResult waited = lv::WaitResult::Failed;
  QTimer::singleShot(0, &typed.window, [&] {
    lv::PlatformEvent typedAll;
    lv::PlatformEvent busy;
    std::thread worker([&] {
      typedAll.Wait(5000);
      busy.Set();
    });
    // Typed inside the wait (a timer it serves), then a pass of the loop
    // that would deliver them before the worker is done.
    QTimer::singleShot(20, &typed.window, [&] {
      TypeIntoWindow(typed.window.windowHandle(), QStringLiteral("ab"));
      QTimer::singleShot(30, &typed.window, [&] {
        duringTheWait = typed.field->text();
        typedAll.Set();
      });
    });
    waited = lv::GuiWait(busy, 5000);
    worker.join();
    TypeIntoWindow(typed.window.windowHandle(), QStringLiteral("c"));
  });
  ASSERT_TRUE(ServeUntil([&] { return typed.field->text().size() >= 3; }))
      << "the field holds \"" << typed.field->text().toStdString() << "\"";
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  EXPECT_EQ(duringTheWait.toStdString(), "");
  EXPECT_EQ(typed.field->text().toStdString(), "abc");
}

// Keys are kept for the window whose handler waits, and then the worker asks
// a question inside the wait: the question takes the keys typed into it at
// once (Return answers it, and the wait can end), and the kept keys come
// once the wait is over.
TEST_F(ModalBridge, AQuestionOpenedInsideAWaitTakesKeysWhileOthersAreKept) {
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  std::atomic<int> answer{0};
  lv::WaitResult waited = lv::WaitResult::Failed;
  QTimer::singleShot(0, &typed.window, [&] {
    lv::PlatformEvent typedFirst;
    lv::PlatformEvent finished;
    std::thread worker([&] {
      typedFirst.Wait(5000);
      answer = lv::RunModal(MessageBoxOpen(QStringLiteral("asked inside the wait")), kCancel);
      finished.Set();
    });
    QTimer::singleShot(20, &typed.window, [&] {
      TypeIntoWindow(typed.window.windowHandle(), QStringLiteral("a"));
      typedFirst.Set();
    });
    waited = lv::GuiWait(finished, 5000);
    worker.join();
  });
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
    if (boxes.size() == 1 && QGuiApplication::focusWindow() == boxes[0]->windowHandle()) {
      user.stop();
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          boxes[0]->windowHandle(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          boxes[0]->windowHandle(), QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
  });
  user.start(10);
  ASSERT_TRUE(ServeUntil([&] { return answer.load() != 0; })) << "the question took no key";
  EXPECT_EQ(answer.load(), QMessageBox::Ok);
  EXPECT_EQ(typed.field->text().toStdString(), "") << "a kept key went to the question";
  // The window manager gives the window the keyboard back.
  typed.window.activateWindow();
  ASSERT_TRUE(ServeUntil([&] { return !typed.field->text().isEmpty(); })) << "the kept key never came";
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  EXPECT_EQ(typed.field->text().toStdString(), "a");
}

// A worker's question over the window the GUI thread's wait holds: the
// question is the window's (a child of it, as every message box the layer
// shows over the active window), and it takes Return and Escape while the
// wait's sign holds the window's own buttons. The worker asks inside the
// wait, before the sign's delay is over (the sign then comes while the
// question is open), or its question is already open when the GUI thread
// starts to wait on that same worker (which waits for the answer). The
// steps wait for what the program shows; the wait's limit only bounds a
// question that takes no key.
TEST_F(ModalBridge, AWorkersQuestionOverAWaitingWindowAnswersReturnAndEscape) {
  struct Case {
    const char* name;
    bool openBeforeTheWait;
    Qt::Key key;
    int answer;
  };
  const Case cases[] = {
      {"asked inside the wait, Return", false, Qt::Key_Return, lv::kIdOk},
      {"asked inside the wait, Escape", false, Qt::Key_Escape, lv::kIdCancel},
      {"open before the wait, Return", true, Qt::Key_Return, lv::kIdOk},
      {"open before the wait, Escape", true, Qt::Key_Escape, lv::kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget sheet;
    sheet.setWindowTitle(QStringLiteral("sheet"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &sheet);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == sheet.windowHandle(); }));
    std::atomic<int> answer{0};
    lv::PlatformEvent ask;
    lv::PlatformEvent asking;
    lv::PlatformEvent answered;
    std::thread worker([&] {
      ask.Wait(10000);
      asking.Set();
      answer = lv::ShowMessageBox(L"Proceed?", L"asked over the sheet", lv::MessageSeverity::kQuestion,
                                  lv::MessageButtons::kOkCancel);
      answered.Set();
    });
    lv::WaitResult waited = lv::WaitResult::Failed;
    bool openedWithinTheDelay = false;
    auto wait = [&] { waited = lv::GuiWait(answered, 5000); };
    // The user, looking every 10 ms, types the key into the question once
    // it has the keyboard and the sign holds the sheet's buttons.
    QPointer<QMessageBox> box;
    bool typed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
      if (box == nullptr && boxes.size() == 1) {
        box = boxes[0];
        openedWithinTheDelay = ok->isEnabled();
      }
      if (!typed && box != nullptr && QGuiApplication::focusWindow() == box->windowHandle() && !ok->isEnabled()) {
        typed = true;
        const QString text = c.key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\x1b");
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            box->windowHandle(), QEvent::KeyPress, c.key, Qt::NoModifier, text);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            box->windowHandle(), QEvent::KeyRelease, c.key, Qt::NoModifier, text);
      }
    });
    user.start(10);
    if (c.openBeforeTheWait) {
      // The user clicks in the sheet, the worker asks, and then a timer
      // makes a request to the worker: the wait is the sheet's.
      UserClick(ok);
      ask.Set();
      ASSERT_TRUE(ServeUntil([&] { return box != nullptr && QGuiApplication::focusWindow() == box->windowHandle(); }));
      QTimer::singleShot(0, &sheet, wait);
    } else {
      QObject::connect(ok, &QPushButton::clicked, [&] {
        ask.Set();
        // The worker has come to its question (however loaded the machine)
        // before the wait begins, so that the question opens in the wait's
        // first turn, long before its sign.
        asking.Wait(10000);
        lv::SleepMs(20);
        wait();
      });
      UserClick(ok);
    }
    ASSERT_TRUE(ServeUntil([&] { return waited != lv::WaitResult::Failed; }, 20000));
    user.stop();
    const bool open = box != nullptr && box->isVisible();
    if (open) box->done(QMessageBox::Cancel);  // the worker must not wait for ever
    worker.join();
    EXPECT_TRUE(typed) << "the question never had the keyboard under the sign";
    if (!c.openBeforeTheWait) {
      EXPECT_TRUE(openedWithinTheDelay) << "the question came after the sign: the case was not made";
    }
    EXPECT_EQ(waited, lv::WaitResult::Signalled) << "the question took no key";
    EXPECT_FALSE(open);
    EXPECT_EQ(answer.load(), c.answer);
    ASSERT_TRUE(ServeUntil([&] { return QApplication::overrideCursor() == nullptr; }));
    EXPECT_TRUE(ok->isEnabled());
  }
}

// Keys typed as a dialog closes reach the dialog's window after it is gone,
// before the window manager gives the next window the keyboard: they go to
// the window that takes the keyboard next, in order, together with those
// typed into it meanwhile. With no window to take them they are dropped,
// and do not come when a window takes the keyboard much later.
TEST_F(ModalBridge, KeysTypedAsADialogClosesGoWhereTheKeyboardGoesNext) {
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  {
    QDialog question;
    question.setWindowTitle(QStringLiteral("question"));
    question.show();
    question.activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == question.windowHandle(); }));
    // Answered: the question hides, and the keys typed right after it are
    // still addressed to it; the window manager activates the window below a
    // moment later.
    question.hide();
    TypeIntoWindow(question.windowHandle(), QStringLiteral("xy"));
    lv::ServeGuiEvents(50);
    EXPECT_EQ(typed.field->text().toStdString(), "") << "delivered before the window had the keyboard";
    TypeIntoWindow(nullptr, QStringLiteral("z"));  // to whatever has the keyboard
    typed.window.activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return typed.field->text().size() >= 3; }))
        << "the field holds \"" << typed.field->text().toStdString() << "\"";
    EXPECT_EQ(typed.field->text().toStdString(), "xyz");
  }
  // Keys for a gone window while no window of the program takes the keyboard.
  typed.field->clear();
  {
    QDialog question;
    question.show();
    question.activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == question.windowHandle(); }));
    typed.window.hide();
    question.hide();
    TypeIntoWindow(question.windowHandle(), QStringLiteral("q"));
    lv::ServeGuiEvents(3500);
  }
  typed.window.show();
  typed.window.activateWindow();
  typed.field->setFocus();
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  lv::ServeGuiEvents(100);
  EXPECT_EQ(typed.field->text().toStdString(), "") << "kept keys came long after they were typed";
}

// A pop-up menu's keys go with it, as before: a key that reaches a menu
// just closed (an Escape typed again, a Tab) does not act on the window
// beneath, while a key typed there after it does.
TEST_F(ModalBridge, KeysForAPopUpMenuThatHasClosedGoWithIt) {
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  QMenu menu(&typed.window);
  menu.addAction(QStringLiteral("One"));
  menu.popup(typed.window.mapToGlobal(QPoint(5, 5)));
  ASSERT_TRUE(ServeUntil([&] { return menu.isVisible() && menu.windowHandle() != nullptr; }));
  menu.hide();
  TypeIntoWindow(menu.windowHandle(), QStringLiteral("m"));
  TypeIntoWindow(typed.window.windowHandle(), QStringLiteral("w"));
  ASSERT_TRUE(ServeUntil([&] { return !typed.field->text().isEmpty(); }));
  lv::ServeGuiEvents(50);
  EXPECT_EQ(typed.field->text().toStdString(), "w");
}

// The X key code that types the key symbol (0 when none does).
xcb_keycode_t KeyCodeOf(xcb_connection_t* c, xcb_keysym_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
  if (mapping == nullptr) return 0;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
  const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
  const int per = std::max<int>(mapping->keysyms_per_keycode, 1);
  xcb_keycode_t found = 0;
  for (int i = 0; i < length && found == 0; i += per) {
    if (symbols[i] == symbol) found = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
  }
  std::free(mapping);
  return found;
}

// The X server sends the window a key press and its release, addressed to it.
void SendXKey(xcb_connection_t* c, xcb_window_t to, xcb_keycode_t code) {
  for (const uint8_t kind : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
    xcb_key_press_event_t key{};
    key.response_type = kind;
    key.detail = code;
    key.time = XCB_CURRENT_TIME;
    key.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    key.event = to;
    key.child = XCB_NONE;
    key.same_screen = 1;
    xcb_send_event(c, 0, to, kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&key));
  }
}

// Under X: keys the X server addressed to a pop-up menu that Qt deleted
// before it read them go with the menu; they are not given to the window
// beneath, while a key typed there after them is.
TEST_F(ModalBridge, KeysForADeletedPopUpMenuGoWithItUnderX) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) {
    GTEST_SKIP() << "needs an X server (the test platform_gui_under_xvfb runs it on one)";
  }
  xcb_connection_t* c = x11->connection();
  const xcb_keycode_t x = KeyCodeOf(c, 0x78);  // "x"
  const xcb_keycode_t w = KeyCodeOf(c, 0x77);  // "w"
  ASSERT_TRUE(x != 0 && w != 0);
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  auto* menu = new QMenu(&typed.window);
  menu->addAction(QStringLiteral("One"));
  menu->popup(typed.window.mapToGlobal(QPoint(5, 5)));
  ASSERT_TRUE(ServeUntil([&] { return menu->isVisible() && menu->windowHandle() != nullptr; }));
  lv::ServeGuiEvents(50);
  SendXKey(c, static_cast<xcb_window_t>(menu->winId()), x);
  SendXKey(c, static_cast<xcb_window_t>(typed.window.winId()), w);
  xcb_flush(c);
  delete menu;  // before Qt reads the keys
  ASSERT_TRUE(ServeUntil([&] { return typed.field->text().contains(QLatin1Char('w')); }))
      << "the field holds \"" << typed.field->text().toStdString() << "\"";
  EXPECT_EQ(typed.field->text().toStdString(), "w");
}

// Holds back the X server's focus events from Qt while on: Qt hears of an
// activation only once it is off (as on a loaded machine, where it comes
// seconds after the X server made it).
class FocusEventsHeld : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!on || type != QByteArrayLiteral("xcb_generic_event_t")) return false;
    xcb_generic_event_t event;  // the X11 plugin's reader thread made it
    lv::CopyHandedOver(&event, message, sizeof event);
    const uint8_t kind = event.response_type & 0x7f;
    return kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT;
  }
  bool on = true;
};

// Under X: a key typed as a window closed waits for the window the X server
// has given the keyboard to while Qt has yet to take in that activation,
// however long that takes (here five seconds, longer than kept keys wait
// when no window of the program has the keyboard): the user has not gone
// to another program. Then it reaches that window.
TEST_F(ModalBridge, TypeAheadWaitsForAnActivationQtHearsOfLateUnderX) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) {
    GTEST_SKIP() << "needs an X server (the test platform_gui_under_xvfb runs it on one)";
  }
  xcb_connection_t* c = x11->connection();
  const xcb_keycode_t w = KeyCodeOf(c, 0x77);  // "w"
  ASSERT_NE(w, 0);
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  QWidget closing;
  closing.setWindowTitle(QStringLiteral("closing"));
  closing.show();
  closing.activateWindow();
  ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == closing.windowHandle(); }));
  FocusEventsHeld held;
  qApp->installNativeEventFilter(&held);
  // The key, typed into the window as it closes; the X server gives the
  // keyboard back to the window beneath at once.
  SendXKey(c, static_cast<xcb_window_t>(closing.winId()), w);
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(typed.window.winId()), XCB_CURRENT_TIME);
  xcb_flush(c);
  closing.hide();  // before Qt reads the key
  const auto heard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ServeUntil([&] { return std::chrono::steady_clock::now() >= heard; }, 60000);
  EXPECT_EQ(typed.field->text().toStdString(), "") << "the key came before Qt heard of the activation";
  held.on = false;
  qApp->removeNativeEventFilter(&held);
  QWindowSystemInterface::handleWindowActivated(typed.window.windowHandle());
  EXPECT_TRUE(ServeUntil([&] { return typed.field->text().contains(QLatin1Char('w')); }, 10000))
      << "the key was dropped; the field holds \"" << typed.field->text().toStdString() << "\"";
}

// Under X: a window manager that shows a new window without the keyboard
// leaves it on the window the user's modal dialog blocks, for the X server
// and for Qt (here Qt's own request for the keyboard is undone, and Qt
// hears of nothing). A key typed there after the command is the dialog's:
// it goes into it once it has waited its patience, not dropped after the
// longest one. Keys typed after that one, which the X server still gives
// to the window the dialog blocks, go into the dialog too, in the order
// typed, and never into the blocked window.
TEST_F(ModalBridge, TypeAheadGoesIntoTheUsersDialogShownWithoutTheKeyboardUnderX) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) {
    GTEST_SKIP() << "needs an X server (the test platform_gui_under_xvfb runs it on one)";
  }
  xcb_connection_t* c = x11->connection();
  const xcb_keycode_t w = KeyCodeOf(c, 0x77);  // "w"
  const xcb_keycode_t x = KeyCodeOf(c, 0x78);  // "x"
  ASSERT_NE(w, 0);
  ASSERT_NE(x, 0);
  Typed typed;
  ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("opened by the user"));
  auto* name = new QLineEdit(&dialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  FocusEventsHeld held;
  qApp->installNativeEventFilter(&held);
  lv::gui_internal::RunUsersCommand(typed.window.windowHandle(), [&] {
    dialog.show();
    name->setFocus();
  });
  ASSERT_TRUE(ServeUntil([&] { return dialog.isVisible() && dialog.windowHandle()->isExposed(); }));
  // The keyboard stays on the window beneath.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(typed.window.winId()), XCB_CURRENT_TIME);
  xcb_flush(c);
  lv::ServeGuiEvents(200);
  held.on = false;
  qApp->removeNativeEventFilter(&held);
  ASSERT_EQ(QGuiApplication::focusWindow(), typed.window.windowHandle());
  SendXKey(c, static_cast<xcb_window_t>(typed.window.winId()), w);
  xcb_flush(c);
  // Dropped, it never comes; the limit is far past the longest patience.
  EXPECT_TRUE(ServeUntil([&] { return name->text() == QStringLiteral("w"); }, 60000))
      << "the dialog's field holds \"" << name->text().toStdString() << "\"";
  SendXKey(c, static_cast<xcb_window_t>(typed.window.winId()), x);
  SendXKey(c, static_cast<xcb_window_t>(typed.window.winId()), w);
  xcb_flush(c);
  EXPECT_TRUE(ServeUntil([&] { return name->text().size() >= 3; }, 60000))
      << "a later key was dropped; the dialog's field holds \"" << name->text().toStdString() << "\"";
  ASSERT_TRUE(ServeUntil([&] { return lv::gui_internal::PendingKeptKeys() == 0; }, 60000));
  EXPECT_EQ(name->text().toStdString(), "wxw");
  EXPECT_EQ(typed.field->text().toStdString(), "");
  dialog.hide();
}

// The X server's keyboard focus now.
xcb_window_t XFocus(xcb_connection_t* c) {
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  return focus;
}

// A main window as the program's: Start (601, F5) and Stop (602,
// Shift+F5) taken at once; the commands it is given are counted.
struct StartStopMain {
  explicit StartStopMain(const std::wstring& title) : frame(title, lv::Rect{0, 0, 500, 400}) {
    frame.SetMessageHandler([this](const lv::WindowMessage& m) {
      if (m.kind == lv::WindowMessageKind::kCommand) commands.push_back(m.a);
    });
    lv::Bitmap glyph(24, 24, lv::MakeRgb(240, 240, 240));
    lv::ToolbarButton start = lv::ToolbarButton::Command(601, glyph, L"Start");
    start.shortcut = L"F5";
    start.takenAtOnce = true;
    lv::ToolbarButton stop = lv::ToolbarButton::Command(602, glyph, L"Stop");
    stop.shortcut = L"Shift+F5";
    stop.takenAtOnce = true;
    stop.overtakesCommands = true;
    frame.SetToolbar({start, stop});
    frame.Show(true);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == QString::fromStdWString(title)) widget = w;
    }
  }
  bool HasKeyboard() const { return widget && QGuiApplication::focusWindow() == widget->windowHandle(); }
  lv::FrameWindow frame;
  QPointer<QWidget> widget;
  std::vector<int32_t> commands;
};

// Under X: the user's command in the main window opens a window of its
// own (a board's sheet), which the window manager shows without the
// keyboard: the user went back to the main window as it opened (Qt hears
// of nothing here). F5 typed there then is Start, taken in the main window
// once the command is handled, not kept for the sheet until it gets the
// keyboard, which it may never do (it waited the longest patience, and was
// dropped). Keys typed ahead for the sheet before it still go first: the
// F5 waits behind them, as a Return that stores the sheet's values comes
// before the Start that transmits them. A modal dialog the command opened
// takes the F5 as its own key: no Start while it is open.
TEST_F(ModalBridge, StartsKeyTypedIntoTheMainWindowAsASheetOpensIsTakenThereUnderX) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) {
    GTEST_SKIP() << "needs an X server (the test platform_gui_under_xvfb runs it on one)";
  }
  xcb_connection_t* c = x11->connection();
  const xcb_keycode_t f5 = KeyCodeOf(c, 0xffc2);  // F5
  const xcb_keycode_t x = KeyCodeOf(c, 0x78);     // "x"
  ASSERT_NE(f5, 0);
  ASSERT_NE(x, 0);
  struct Case {
    const char* name;
    bool modal;      // the command opens a modal dialog instead of a sheet
    bool letter;     // "x" typed ahead for it before the F5
    std::vector<int32_t> handled;
  };
  const Case cases[] = {
      {"F5 alone", false, false, {601}},
      {"x, then F5", false, true, {601}},
      {"F5 for a modal dialog", true, false, {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    StartStopMain main(L"main - " + std::to_wstring(&row - cases));
    ASSERT_NE(main.widget, nullptr);
    // Settled: no news of an earlier row's windows comes later.
    ASSERT_TRUE(ServeUntil([&] {
      lv::ServeGuiEvents(100);
      if (main.HasKeyboard() && XFocus(c) == static_cast<xcb_window_t>(main.widget->winId())) return true;
      if (main.widget->windowHandle()->isExposed()) main.widget->activateWindow();
      return false;
    }));
    QWindow* const mainWindow = main.widget->windowHandle();
    QDialog sheet;
    sheet.setWindowTitle(QStringLiteral("opened by the user"));
    auto* field = new QLineEdit(&sheet);
    if (row.modal) sheet.setWindowModality(Qt::ApplicationModal);
    FocusEventsHeld held;
    qApp->installNativeEventFilter(&held);
    lv::gui_internal::RunUsersCommand(mainWindow, [&] {
      sheet.show();
      field->setFocus();
    });
    ASSERT_TRUE(ServeUntil([&] { return sheet.isVisible() && sheet.windowHandle()->isExposed(); }));
    // The keyboard stays on the main window.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(main.widget->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
    lv::ServeGuiEvents(200);
    ASSERT_EQ(QGuiApplication::focusWindow(), mainWindow);
    if (row.letter) SendXKey(c, static_cast<xcb_window_t>(main.widget->winId()), x);
    SendXKey(c, static_cast<xcb_window_t>(main.widget->winId()), f5);
    xcb_flush(c);
    // Read by Qt: taken, or kept.
    ASSERT_TRUE(ServeUntil([&] { return !main.commands.empty() || lv::gui_internal::PendingKeptKeys() > 0; }));
    if (row.letter) {
      // Behind the letter that waits for the sheet, until the sheet has the
      // keyboard.
      lv::ServeGuiEvents(200);
      EXPECT_EQ(main.commands, std::vector<int32_t>{}) << "the F5 overtook the key typed before it";
      QWindowSystemInterface::handleWindowActivated(sheet.windowHandle());
    }
    // Left waiting for the sheet, the F5 would be dropped after the
    // longest patience; the limit is far past it.
    EXPECT_TRUE(ServeUntil([&] { return lv::gui_internal::PendingKeptKeys() == 0; }, 60000));
    lv::ServeGuiEvents(50);
    EXPECT_EQ(main.commands, row.handled);
    EXPECT_EQ(field->text().toStdString(), row.letter ? "x" : "");
    held.on = false;
    qApp->removeNativeEventFilter(&held);
    sheet.hide();
    ASSERT_TRUE(ServeUntil([&] { return lv::gui_internal::PendingKeptKeys() == 0; }));
    lv::ServeGuiEvents(100);
  }
}

// Under X: Qt's X11 plugin takes a window's loss of the keyboard as the
// program's being left when it does not hear within 400 ms which window got
// it, and then closes every pop-up menu. On a loaded machine the menu's own
// news of the keyboard comes later than that. A pop-up menu the user opened
// stays open while the X server still gives the keyboard to a window of the
// program; it closes when the keyboard has gone to another program.
TEST_F(ModalBridge, APopUpMenuStaysOpenUnlessTheKeyboardLeftTheProgramUnderX) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) {
    GTEST_SKIP() << "needs an X server (the test platform_gui_under_xvfb runs it on one)";
  }
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  struct Case {
    const char* name;
    bool left;  // the keyboard went to another program (the root window)
  };
  for (const Case& row : {Case{"the keyboard still in the program", false}, Case{"the keyboard left it", true}}) {
    SCOPED_TRACE(row.name);
    Typed typed;
    ASSERT_TRUE(ServeUntil([&] { return typed.HasKeyboard(); }));
    QPointer<QMenu> menu = new QMenu(&typed.window);
    menu->addAction(QStringLiteral("One"));
    // From here Qt hears of no focus change (late, as on a loaded machine).
    FocusEventsHeld held;
    qApp->installNativeEventFilter(&held);
    menu->popup(typed.window.mapToGlobal(QPoint(5, 5)));
    const xcb_window_t ours[] = {static_cast<xcb_window_t>(menu->winId()),
                                 static_cast<xcb_window_t>(typed.window.winId())};
    ASSERT_TRUE(ServeUntil([&] {
      const xcb_window_t f = XFocus(c);
      return menu && menu->isVisible() && (f == ours[0] || f == ours[1]);
    })) << "the X server never gave the menu or its window the keyboard";
    if (row.left) {
      xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
      xcb_flush(c);
      ASSERT_TRUE(ServeUntil([&] { return XFocus(c) == root; }));
    }
    // What the plugin reports once its 400 ms are up without news.
    QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
    lv::ServeGuiEvents(200);
    EXPECT_EQ(menu && menu->isVisible(), !row.left)
        << (row.left ? "the menu stayed open in a program the user left" : "the menu closed under the user");
    qApp->removeNativeEventFilter(&held);
    delete menu.data();
  }
}

// A key pressed and released in the window, as the window system reports it.
void PressKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyPress, key,
                                                                                      modifiers, text);
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                      key, modifiers, text);
}

// A main window as the program has one: Start holds the keyboard, F5 and
// Ctrl+Tab are the window's shortcuts; each counts what it did.
struct MainLike {
  MainLike() {
    window.setWindowTitle(QStringLiteral("main"));
    start = new QPushButton(QStringLiteral("Start"), &window);
    field = new QLineEdit(&window);
    field->move(0, 40);
    QObject::connect(start, &QPushButton::clicked, [this] { ++starts; });
    auto* f5 = new QAction(&window);
    f5->setShortcut(QKeySequence(Qt::Key_F5));
    QObject::connect(f5, &QAction::triggered, [this] { ++f5s; });
    auto* next = new QAction(&window);
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    QObject::connect(next, &QAction::triggered, [this] { ++nexts; });
    window.addAction(f5);
    window.addAction(next);
    window.show();
    window.activateWindow();
    start->setFocus();
  }
  bool HasKeyboard() const { return QGuiApplication::focusWindow() == window.windowHandle() && start->hasFocus(); }
  QWindow* Handle() const { return window.windowHandle(); }
  QWidget window;
  QPushButton* start = nullptr;
  QLineEdit* field = nullptr;
  int starts = 0;
  int f5s = 0;
  int nexts = 0;
};

// A sheet whose OK waits on a worker until the test has typed (and until()
// holds, when given); then runs after() (closing the sheet, say).
struct WaitingSheet {
  explicit WaitingSheet(std::function<void()> typeInTheWait, std::function<void()> after = {},
                        std::function<bool()> until = {}) {
    window.setWindowTitle(QStringLiteral("sheet"));
    ok = new QPushButton(QStringLiteral("OK"), &window);
    QObject::connect(ok, &QPushButton::clicked, [this, typeInTheWait, after, until] {
      ++oks;
      lv::PlatformEvent typed;
      lv::PlatformEvent busy;
      std::thread worker([&] {
        typed.Wait(10000);
        busy.Set();
      });
      QTimer look;
      QTimer::singleShot(20, &window, [&] {
        typeInTheWait();
        // At least one more pass of the loop that would deliver them before
        // the worker is done.
        QObject::connect(&look, &QTimer::timeout, [&] {
          if (!until || until()) typed.Set();
        });
        look.start(30);
      });
      waited = lv::GuiWait(busy, 10000);
      worker.join();
      look.stop();
      if (after) after();
    });
    window.show();
    window.activateWindow();
    ok->setFocus();
  }
  QWindow* Handle() const { return window.windowHandle(); }
  QWidget window;
  QPushButton* ok = nullptr;
  int oks = 0;
  lv::WaitResult waited = lv::WaitResult::Failed;
};

// Space, Space and F5 typed into a sheet whose OK waits (nothing reacts, so
// the user presses again) are meant for the sheet: when the wait is over
// they go nowhere if the sheet closed or the main window took the keyboard
// meanwhile, and never press the main window's Start or its F5. A key typed
// there later acts (Ctrl+Tab, which also shows nothing kept came first).
TEST_F(ModalBridge, KeysTypedIntoAWindowAWaitFrozeGoToItOrNowhere) {
  struct Case {
    const char* name;
    bool sheetCloses;  // else the main window takes the keyboard inside the wait
  };
  for (const Case& c : {Case{"the sheet closes after its wait", true},
                        Case{"the main window took the keyboard during the wait", false}}) {
    SCOPED_TRACE(c.name);
    MainLike main;
    ASSERT_TRUE(ServeUntil([&] { return main.HasKeyboard(); }));
    std::unique_ptr<WaitingSheet> sheet;
    sheet = std::make_unique<WaitingSheet>(
        [&] {
          PressKey(sheet->Handle(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
          PressKey(sheet->Handle(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
          PressKey(sheet->Handle(), Qt::Key_F5);
          if (!c.sheetCloses) main.window.activateWindow();
        },
        [&] {
          if (c.sheetCloses) {
            sheet->window.hide();
            main.window.activateWindow();
          }
        });
    ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == sheet->Handle(); }));
    UserClick(sheet->ok);
    EXPECT_EQ(sheet->waited, lv::WaitResult::Signalled);
    ASSERT_TRUE(ServeUntil([&] { return main.HasKeyboard(); }));
    PressKey(main.Handle(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(ServeUntil([&] { return main.nexts == 1; })) << "Ctrl+Tab typed into the main window did nothing";
    EXPECT_EQ(main.starts, 0) << "a key typed into the sheet pressed Start";
    EXPECT_EQ(main.f5s, 0) << "F5 typed into the sheet acted in the main window";
    EXPECT_EQ(sheet->oks, 1);
  }
}

// Keys typed into the main window while its handler waits are its own: they
// act there once the wait is over, in order, each once, its shortcut
// checked where it is delivered (F5 starts once, Ctrl+Tab moves once; a
// Start button with the keyboard is not pressed by F5).
TEST_F(ModalBridge, AKeptShortcutActsOnceWhereItWasTyped) {
  MainLike main;
  ASSERT_TRUE(ServeUntil([&] { return main.HasKeyboard(); }));
  int duringTheWait = -1;
  lv::WaitResult waited = lv::WaitResult::Failed;
  QTimer::singleShot(0, &main.window, [&] {
    lv::PlatformEvent typed;
    lv::PlatformEvent busy;
    std::thread worker([&] {
      typed.Wait(5000);
      busy.Set();
    });
    QTimer::singleShot(20, &main.window, [&] {
      PressKey(main.Handle(), Qt::Key_F5);
      PressKey(main.Handle(), Qt::Key_Tab, Qt::ControlModifier);
      QTimer::singleShot(30, &main.window, [&] {
        duringTheWait = main.f5s + main.nexts;
        typed.Set();
      });
    });
    waited = lv::GuiWait(busy, 5000);
    worker.join();
  });
  ASSERT_TRUE(ServeUntil([&] { return main.f5s >= 1 && main.nexts >= 1; }))
      << "kept keys did nothing: F5 " << main.f5s << " times, Ctrl+Tab " << main.nexts << " times";
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  EXPECT_EQ(duringTheWait, 0) << "a shortcut acted inside the wait";
  // One more Ctrl+Tab, typed now: once it has acted, anything kept came.
  PressKey(main.Handle(), Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_TRUE(ServeUntil([&] { return main.nexts >= 2; }));
  EXPECT_EQ(main.f5s, 1);
  EXPECT_EQ(main.nexts, 2);
  EXPECT_EQ(main.starts, 0);
}

// A kept key never answers a window that opened after it was typed: a
// Return typed into the waiting sheet, or typed as a dialog closed, before
// a worker's error opened inside the wait, leaves the error shown. A key
// typed into the error itself then reaches it.
TEST_F(ModalBridge, AKeptKeyNeverAnswersAWindowOpenedAfterIt) {
  for (const bool typeAhead : {false, true}) {
    SCOPED_TRACE(typeAhead ? "Return typed as a dialog closed" : "Return typed into the waiting sheet");
    MainLike main;
    ASSERT_TRUE(ServeUntil([&] { return main.HasKeyboard(); }));
    std::atomic<int> answer{0};
    std::thread engine;
    // Should a check fail, the worker's question is answered and the worker
    // joined before the test goes on.
    lv::OnExit joinEngine([&] {
      if (engine.joinable()) {
        ServeUntil([&] {
          for (QMessageBox* box : VisibleMessageBoxes()) box->done(QMessageBox::Cancel);
          return answer.load() != 0;
        });
        engine.join();
      }
    });
    QPointer<QMessageBox> error;
    QDialog closing;
    closing.setWindowTitle(QStringLiteral("closing"));
    std::unique_ptr<WaitingSheet> sheet;
    lv::PlatformEvent errorShown;
    sheet = std::make_unique<WaitingSheet>(
        [&] {
          if (typeAhead) {
            closing.show();
            closing.hide();
            PressKey(closing.windowHandle(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
          } else {
            PressKey(sheet->Handle(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
          }
          // The engine's Start fails meanwhile: its error opens inside
          // the wait, after the key.
          engine = std::thread([&] { answer = lv::RunModal(MessageBoxOpen(QStringLiteral("Start failed")), kCancel); });
          // Let the worker ask for its error while the key still waits in
          // Qt's queue: Qt then shows the error before it hands the key to
          // the program (seen on a loaded machine).
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        },
        [&] { sheet->window.hide(); }, [&] { return error != nullptr; });
    // The sheet's wait ends once the error is shown with the keyboard (given
    // to it, as a window manager does, should a late activation of the
    // closed dialog have taken the keyboard elsewhere meanwhile).
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      const std::vector<QMessageBox*> boxes = VisibleMessageBoxes();
      if (boxes.empty()) return;
      if (QGuiApplication::focusWindow() == boxes[0]->windowHandle()) {
        error = boxes[0];
      } else {
        boxes[0]->activateWindow();
      }
    });
    look.start(5);
    ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == sheet->Handle(); }));
    QTimer::singleShot(0, sheet->ok, [&] { UserClick(sheet->ok); });
    ASSERT_TRUE(ServeUntil([&] { return error != nullptr && !sheet->window.isVisible(); }))
        << "the error was never shown with the keyboard, or answered first (" << answer.load() << ")";
    // A letter typed into the error now: once it arrived, every key kept
    // before it had its turn.
    bool letterArrived = false;
    struct LetterWatch : QObject {
      bool* arrived;
      explicit LetterWatch(bool* a) : arrived(a) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Q) *arrived = true;
        return false;
      }
    } letterWatch(&letterArrived);
    error->installEventFilter(&letterWatch);
    PressKey(error->windowHandle(), Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    ASSERT_TRUE(ServeUntil([&] { return letterArrived || answer.load() != 0; }));
    EXPECT_EQ(answer.load(), 0) << "the kept Return answered the error";
    EXPECT_TRUE(error != nullptr && error->isVisible());
    EXPECT_EQ(sheet->oks, 1);
    if (error != nullptr) error->done(QMessageBox::Ok);
    ASSERT_TRUE(ServeUntil([&] { return answer.load() != 0; }));
    engine.join();
  }
}

// A window opened inside a wait (a worker's dialog) whose own handler then
// waits: keys typed into it meanwhile come once ITS wait is over, while the
// outer wait still runs, not only after the outer one.
TEST_F(ModalBridge, KeysForAWindowOpenedInsideAWaitComeOnceItsOwnWaitEnds) {
  MainLike main;
  ASSERT_TRUE(ServeUntil([&] { return main.HasKeyboard(); }));
  QPointer<QDialog> asked;
  QPointer<QLineEdit> field;
  QPointer<QPushButton> check;
  lv::WaitResult inner = lv::WaitResult::Failed;
  auto open = [&](lv::ModalDone done) -> QWidget* {
    asked = new QDialog;
    asked->setAttribute(Qt::WA_DeleteOnClose);
    asked->setWindowTitle(QStringLiteral("asked inside the wait"));
    field = new QLineEdit(asked);
    check = new QPushButton(QStringLiteral("Check"), asked);
    check->move(0, 40);
    QObject::connect(asked.data(), &QDialog::finished, [done](int r) { done(r); });
    QObject::connect(check.data(), &QPushButton::clicked, [&] {
      lv::PlatformEvent typed;
      lv::PlatformEvent busy;
      std::thread worker([&] {
        typed.Wait(5000);
        busy.Set();
      });
      QTimer::singleShot(20, asked.data(), [&] {
        TypeIntoWindow(asked->windowHandle(), QStringLiteral("ab"));
        QTimer::singleShot(30, [&typed] { typed.Set(); });
      });
      inner = lv::GuiWait(busy, 5000);
      worker.join();
    });
    asked->show();
    asked->activateWindow();
    field->setFocus();
    return asked;
  };
  std::atomic<int> answer{0};
  QString duringTheOuterWait;
  lv::WaitResult outer = lv::WaitResult::Failed;
  QTimer::singleShot(0, &main.window, [&] {
    lv::PlatformEvent finished;
    std::thread worker([&] {
      answer = lv::RunModal(open, kCancel);
      finished.Set();
    });
    // Inside the outer wait: once the dialog has the keyboard its Check is
    // clicked; once its wait is over and the keys are in, it is closed.
    QTimer user;
    int step = 0;
    const auto since = Clock::now();
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (step == 0 && asked != nullptr && QGuiApplication::focusWindow() == asked->windowHandle()) {
        step = 1;
        UserClick(check);  // its wait runs inside this call
        step = 2;
      } else if (step == 2 && (field->text().size() >= 2 || Clock::now() - since > std::chrono::seconds(10))) {
        step = 3;
        duringTheOuterWait = field->text();
        asked->done(QDialog::Accepted);
      }
    });
    user.start(5);
    outer = lv::GuiWait(finished, 20000);
    worker.join();
  });
  ASSERT_TRUE(ServeUntil([&] { return answer.load() != 0; }, 30000));
  EXPECT_EQ(inner, lv::WaitResult::Signalled);
  EXPECT_EQ(outer, lv::WaitResult::Signalled);
  EXPECT_EQ(duringTheOuterWait.toStdString(), "ab");
  EXPECT_EQ(main.field->text().toStdString(), "") << "keys typed into the dialog reached the main window";
}

// The keyboard's context-menu event (the Menu key; the X11 plugin reports
// it just before the key) is kept with its key: typed while a handler
// waits, it opens the window's context menu once the wait is over, once.
TEST_F(ModalBridge, AKeptMenuKeyOpensTheContextMenuWhereItWasTyped) {
  struct MenuWindow : QWidget {
    int keyboardMenus = 0;
    void contextMenuEvent(QContextMenuEvent* e) override {
      if (e->reason() == QContextMenuEvent::Keyboard) ++keyboardMenus;
      e->accept();
    }
  } window;
  window.setFocusPolicy(Qt::StrongFocus);
  window.show();
  window.activateWindow();
  window.setFocus();
  ASSERT_TRUE(ServeUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
  int duringTheWait = -1;
  QTimer::singleShot(0, &window, [&] {
    lv::PlatformEvent typed;
    lv::PlatformEvent busy;
    std::thread worker([&] {
      typed.Wait(5000);
      busy.Set();
    });
    QTimer::singleShot(20, &window, [&] {
      const QPoint at(5, 5);
      QWindowSystemInterface::handleContextMenuEvent(window.windowHandle(), false, at, window.mapToGlobal(at),
                                                     Qt::NoModifier);
      PressKey(window.windowHandle(), Qt::Key_Menu);
      QTimer::singleShot(30, &window, [&] {
        duringTheWait = window.keyboardMenus;
        typed.Set();
      });
    });
    EXPECT_EQ(lv::GuiWait(busy, 5000), lv::WaitResult::Signalled);
    worker.join();
  });
  ASSERT_TRUE(ServeUntil([&] { return window.keyboardMenus >= 1; })) << "the kept Menu key opened nothing";
  EXPECT_EQ(duringTheWait, 0);
  // A second Menu key typed now: once it has come, nothing kept is left.
  QWindowSystemInterface::handleContextMenuEvent(window.windowHandle(), false, QPoint(5, 5),
                                                 window.mapToGlobal(QPoint(5, 5)), Qt::NoModifier);
  PressKey(window.windowHandle(), Qt::Key_Menu);
  ASSERT_TRUE(ServeUntil([&] { return window.keyboardMenus >= 2; }));
  EXPECT_EQ(window.keyboardMenus, 2);
}

// A dialog shown over a window that is deleted while the dialog is open (the
// window's owner lets it go, or it was a finished dialog waiting for its
// deferred deletion) goes with it, without its finished signal: the call
// returns cancel instead of waiting for ever, from the GUI thread and from a
// worker.
TEST_F(ModalBridge, ADialogDeletedWithItsParentReturnsCancel) {
  constexpr int kStillWaiting = 99;
  for (const bool fromWorker : {false, true}) {
    QObject guard;  // the timers go with the case
    auto open = [&guard](lv::ModalDone done) -> QWidget* {
      auto* owner = new QWidget;
      owner->setWindowTitle(QStringLiteral("Owner"));
      owner->show();
      auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Over the owner"),
                                  QStringLiteral("Proceed?"), QMessageBox::Ok | QMessageBox::Cancel, owner);
      box->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(box, &QDialog::finished, [done](int result) { done(result); });
      box->open();
      QTimer::singleShot(20, owner, [owner] { delete owner; });
      // Only so that the case ends when the call would wait for ever.
      QTimer::singleShot(3000, &guard, [done] { done(kStillWaiting); });
      return box;
    };
    std::atomic<int> result{0};
    if (fromWorker) {
      std::atomic<bool> ended{false};
      std::thread worker([&] {
        result = lv::RunModal(open, kCancel);
        ended = true;
      });
      EXPECT_TRUE(ServeUntil([&] { return ended.load(); }));
      worker.join();
    } else {
      result = lv::RunModal(open, kCancel);
    }
    EXPECT_EQ(result.load(), kCancel) << (fromWorker ? "from a worker" : "from the GUI thread");
    EXPECT_EQ(lv::OpenModalCount(), 0);
    EXPECT_FALSE(lv::IsModalActive());
  }
}

TEST_F(ModalBridge, ClosedBridgeReturnsCancelWithoutOpening) {
  lv::ShutDownGuiRuntime();
  bool opened = false;
  auto open = [&](lv::ModalDone done) -> QWidget* {
    opened = true;
    done(1);
    return nullptr;
  };
  EXPECT_EQ(lv::RunModal(open, kCancel), kCancel);
  std::thread worker([&] {
    EXPECT_EQ(lv::RunModal(open, kCancel), kCancel);
  });
  worker.join();
  EXPECT_FALSE(opened);
}

TEST_F(ModalBridge, BlockingRequestToAWorkerInsideAModalCall) {
  ModalWorker worker("BusyWorker");
  ASSERT_TRUE(worker.StartUIThread());
  worker.PutMessage(kMsgAsk);
  ASSERT_TRUE(ServeUntil([] { return lv::OpenModalCount() == 1; }));
  // The worker waits on the dialog; the GUI thread now waits on the worker.
  // The GUI wait keeps serving, so the dialog can be answered meanwhile.
  AnswerBoxesLater(50);
  int32_t value = 0;
  worker.GetParam(&value, 1);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(worker.result.load(), QMessageBox::Ok);
}

TEST_F(ModalBridge, CommandDuringADialogIsDeferredThenRun) {
  ModalWorker worker("DialogWorker");
  ASSERT_TRUE(worker.StartUIThread());
  worker.PutMessage(kMsgAsk);
  ASSERT_TRUE(ServeUntil([] { return lv::OpenModalCount() == 1; }));
  EXPECT_TRUE(lv::IsModalActive());
  // A timer that would start a blocking request while the dialog is open.
  std::vector<std::string> order;
  QTimer::singleShot(0, [&] {
    lv::DeferWhileModal([&] {
      int32_t value = 0;
      worker.GetParam(&value, 1);
      order.push_back("request " + std::to_string(value));
    });
  });
  lv::ServeGuiEvents(50);
  EXPECT_TRUE(order.empty());
  order.push_back("dialog answered");
  for (QMessageBox* box : VisibleMessageBoxes()) {
    box->done(QMessageBox::Ok);
  }
  ASSERT_TRUE(ServeUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order[1], "request 42");
}

TEST_F(ModalBridge, WorkDeferredInsideNestedWaitsRunsAfterTheOutermostReturns) {
  ModalWorker slow("SlowWorker");
  ASSERT_TRUE(slow.StartUIThread());
  std::vector<std::string> order;
  // Inside the outer wait a handler runs a second (nested) wait and defers
  // work; the outer wait's event comes once the handler is done.
  lv::PlatformEvent innerDone;
  QTimer::singleShot(10, [&] {
    lv::DeferWhileModal([&] { order.push_back("deferred"); });
    slow.PutMessage(kMsgSlow);
    int32_t value = 0;
    slow.GetParam(&value, 1);
    order.push_back("inner returned");
    innerDone.Set();
  });
  lv::PlatformEvent outer;
  std::thread setter([&] {
    innerDone.Wait(5000);
    outer.Set();
  });
  EXPECT_EQ(lv::GuiWait(outer, 5000), lv::WaitResult::Signalled);
  order.push_back("outer returned");
  setter.join();
  ASSERT_TRUE(ServeUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"inner returned", "outer returned", "deferred"}));
}

TEST_F(ModalBridge, TwoWorkersInModalCallsAtOnce) {
  ModalWorker first("FirstWorker");
  ModalWorker second("SecondWorker");
  ASSERT_TRUE(first.StartUIThread());
  ASSERT_TRUE(second.StartUIThread());
  first.PutMessage(kMsgAsk);
  second.PutMessage(kMsgAsk);
  ASSERT_TRUE(ServeUntil([] { return lv::OpenModalCount() == 2; }));
  EXPECT_EQ(VisibleMessageBoxes().size(), 2u);
  for (QMessageBox* box : VisibleMessageBoxes()) {
    box->done(box->windowTitle() == "FirstWorker" ? QMessageBox::Ok : QMessageBox::Cancel);
  }
  ASSERT_TRUE(ServeUntil([&] { return first.answered.load() == 1 && second.answered.load() == 1; }));
  EXPECT_EQ(first.result.load(), QMessageBox::Ok);
  EXPECT_EQ(second.result.load(), QMessageBox::Cancel);
}

TEST_F(ModalBridge, FullQueueOfAWorkerInAModalCall) {
  ModalWorker worker("FullWorker");
  ASSERT_TRUE(worker.StartUIThread());
  worker.PutMessage(kMsgAsk);
  ASSERT_TRUE(ServeUntil([] { return lv::OpenModalCount() == 1; }));
  AnswerBoxesLater(50);
  // Thirty fill the ring; the next put waits for space in the GUI wait,
  // which keeps serving until the dialog is answered and the worker drains.
  for (int i = 0; i < CWThreadQueue::kCapacity + 5; ++i) {
    ASSERT_TRUE(worker.PutMessage(kMsgNoop));
  }
  int32_t value = 0;
  worker.GetParam(&value, 1);
  EXPECT_EQ(value, 42 + CWThreadQueue::kCapacity + 5);
}

TEST_F(ModalBridge, ShutDownWithAWorkersDialogOpen) {
  ModalWorker asking("OpenWorker");
  ModalWorker idle("IdleWorker");
  ASSERT_TRUE(asking.StartUIThread());
  ASSERT_TRUE(idle.StartUIThread());
  asking.PutMessage(kMsgAsk);
  ASSERT_TRUE(ServeUntil([] { return lv::OpenModalCount() == 1; }));
  bool joined = false;
  lv::ShutDownGuiRuntime([&] { joined = asking.StopAndJoin(5000) && idle.StopAndJoin(5000); });
  EXPECT_TRUE(joined);
  EXPECT_EQ(asking.result.load(), kCancel);
  EXPECT_EQ(lv::OpenModalCount(), 0);
  EXPECT_TRUE(VisibleMessageBoxes().empty());
}

TEST_F(ModalBridge, GuiWaitReportsSignalledTimedOutAndShutDown) {
  lv::PlatformEvent never;
  const auto before = Clock::now();
  EXPECT_EQ(lv::GuiWait(never, 30), lv::WaitResult::TimedOut);
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(25));
  lv::PlatformEvent set(true);
  EXPECT_EQ(lv::GuiWait(set, 0), lv::WaitResult::Signalled);
  // The thread framework's waits on the GUI thread go through it.
  // The event comes only once the wait has served a timer of the GUI thread.
  bool served = false;
  lv::PlatformEvent servedEvent;
  QTimer::singleShot(5, [&] {
    served = true;
    servedEvent.Set();
  });
  lv::PlatformEvent later;
  std::thread setter([&] {
    servedEvent.Wait(4000);  // inside the wait's own limit
    later.Set();
  });
  EXPECT_EQ(CWWaitForEvent(later, 5000), lv::WaitResult::Signalled);
  EXPECT_TRUE(served);
  setter.join();
  // A wait in progress when the layer shuts down returns ShutDown: not a
  // failure, the waiter only unwinds.
  lv::WaitResult nested = lv::WaitResult::Signalled;
  QTimer::singleShot(5, [&] { lv::ShutDownGuiRuntime(); });
  nested = lv::GuiWait(never, 5000);
  EXPECT_EQ(nested, lv::WaitResult::ShutDown);
}

TEST_F(ModalBridge, PostedUiMessagesArriveInOrderOnTheGuiThread) {
  lv::ShutDownGuiRuntime();
  std::vector<uint64_t> seen;
  bool onGui = true;
  lv::GuiRuntimeOptions options;
  options.uiMessageHandler = [&](const lv::UiMessage& m) {
    onGui = onGui && lv::IsGuiThread();
    seen.push_back(m.wParam);
  };
  ASSERT_TRUE(lv::StartGuiRuntime(options));
  std::thread poster([] {
    for (uint64_t i = 0; i < 100; ++i) {
      lv::PostToUi(1026, nullptr, i);
    }
  });
  poster.join();
  ASSERT_TRUE(ServeUntil([&] { return seen.size() == 100; }));
  for (uint64_t i = 0; i < 100; ++i) {
    EXPECT_EQ(seen[i], i);
  }
  EXPECT_TRUE(onGui);
}

TEST_F(ModalBridge, EventLoopQuitsWhenToldFromAWorker) {
  std::thread quitter([] {
    lv::SleepMs(20);
    lv::QuitGuiEventLoop(5);
  });
  EXPECT_EQ(lv::RunGuiEventLoop(), 5);
  quitter.join();
}

}  // namespace
