// The GUI thread's waits nest: a handler run while the start-up pause serves
// events may make a blocking request to a worker (GuiWait) or pause again,
// and Qt's own dialogs and menus run loops of their own. A loop told to end
// while such a nested wait runs (its pause over, QuitGuiEventLoop called by a
// handler) must still end once the nested wait returns, although nothing else
// happens on the GUI thread: with every worker idle no further event comes.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/gui/gui_runtime.h"
#include "tests/support/gui_app.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long each nested wait lasts.
constexpr int kNestedMs = 150;
// A loop that missed its end blocks until an event comes from outside: it is
// woken after this long (over a hundred times the nested wait), so the fault
// shows as a rescued loop instead of a test that never ends. How long a
// prompt end took is the scheduler's business and is not judged here.
constexpr int kRescueMs = 20000;

// What runs nested, on the GUI thread, from a handler of the outer loop.
enum class Nested { GuiWaitOnAWorker, ServeAgain, QtLocalLoop };

std::string NameOf(Nested n) {
  switch (n) {
    case Nested::GuiWaitOnAWorker:
      return "GuiWaitOnAWorker";
    case Nested::ServeAgain:
      return "ServeAgain";
    case Nested::QtLocalLoop:
      return "QtLocalLoop";
  }
  return "?";
}

// Runs the nested wait for about kNestedMs. A GUI wait's event is set by a
// worker thread, as a worker answers a blocking request.
void RunNested(Nested n) {
  switch (n) {
    case Nested::GuiWaitOnAWorker: {
      lv::PlatformEvent answered;
      std::thread worker([&] {
        lv::SleepMs(kNestedMs);
        answered.Set();
      });
      EXPECT_EQ(lv::GuiWait(answered, 10000), lv::WaitResult::Signalled);
      worker.join();
      return;
    }
    case Nested::ServeAgain:
      lv::ServeGuiEvents(kNestedMs);
      return;
    case Nested::QtLocalLoop: {
      // As a modal dialog's exec or a popup menu runs its own loop.
      QEventLoop local;
      QTimer::singleShot(kNestedMs, &local, &QEventLoop::quit);
      local.exec();
      return;
    }
  }
}

// What running a body on the GUI thread came to: how long it took, and
// whether it ended only because a helper thread woke the GUI thread after
// kRescueMs with an empty posted call.
struct TimedRun {
  Clock::duration took{};
  bool rescued = false;
};

TimedRun Timed(const std::function<void()>& body) {
  std::atomic<bool> done{false};
  std::atomic<bool> rescued{false};
  std::thread rescuer([&] {
    for (int waited = 0; waited < kRescueMs && !done.load(); waited += 10) {
      lv::SleepMs(10);
    }
    if (!done.load()) {
      rescued.store(true);
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }
  });
  const auto start = Clock::now();
  body();
  const auto took = Clock::now() - start;
  done.store(true);
  rescuer.join();
  return TimedRun{took, rescued.load()};
}

std::string Ms(Clock::duration d) {
  return std::to_string(std::chrono::duration_cast<milliseconds>(d).count()) + " ms";
}

class NestedWaits : public ::testing::TestWithParam<Nested> {
 protected:
  void SetUp() override {
    // The program's event dispatcher (Qt's own; the runtime asks for it when
    // it makes the application object), not GLib's.
    setenv("QT_NO_GLIB", "1", 1);
    lv_test::EnsureGuiApplication();
    ASSERT_EQ(std::string(QAbstractEventDispatcher::instance()->metaObject()->className()).find("Glib"),
              std::string::npos);
    ASSERT_TRUE(lv::StartGuiRuntime());
    // Nothing left over from the start-up: from here on the GUI thread gets
    // only what the case itself does.
    lv::ServeGuiEvents(20);
  }
  void TearDown() override {
    if (lv::IsGuiRuntimeStarted()) {
      lv::ShutDownGuiRuntime();
    }
  }
};

// The start-up pause (a short ServeGuiEvents) whose end falls inside a
// nested wait started by a handler: it ends when the nested wait does.
TEST_P(NestedWaits, APauseEndingInsideANestedWaitEndsWithIt) {
  bool nestedRan = false;
  QTimer::singleShot(0, QCoreApplication::instance(), [&] {
    RunNested(GetParam());
    nestedRan = true;
  });
  const TimedRun run = Timed([] { lv::ServeGuiEvents(20); });
  EXPECT_TRUE(nestedRan);
  EXPECT_GE(run.took, milliseconds(kNestedMs - 20));
  EXPECT_FALSE(run.rescued) << "the pause ended only when woken from outside, after " << Ms(run.took);
}

// The event loop told to quit by a handler that then waits (the Exit
// command handled while a request to a worker is still answered): the loop
// returns the code as soon as the handler has.
TEST_P(NestedWaits, TheEventLoopToldToQuitBeforeANestedWaitReturnsAfterIt) {
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    lv::QuitGuiEventLoop(3);
    RunNested(GetParam());
  });
  int code = -1;
  const TimedRun run = Timed([&] { code = lv::RunGuiEventLoop(); });
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(run.rescued) << "the loop returned only when woken from outside, after " << Ms(run.took);
}

// A pause with nothing nested lasts its time, no less, and ends by itself.
TEST_F(NestedWaits, APauseAloneLastsItsTime) {
  for (uint32_t ms : {0u, 1u, 25u, 120u}) {
    const TimedRun run = Timed([ms] { lv::ServeGuiEvents(ms); });
    EXPECT_GE(run.took, milliseconds(ms)) << ms;
    EXPECT_FALSE(run.rescued) << ms << ": ended only when woken from outside, after " << Ms(run.took);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NestedWaits,
                         ::testing::Values(Nested::GuiWaitOnAWorker, Nested::ServeAgain, Nested::QtLocalLoop),
                         [](const ::testing::TestParamInfo<Nested>& info) { return NameOf(info.param); });

}  // namespace
