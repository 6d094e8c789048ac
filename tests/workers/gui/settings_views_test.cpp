// The notice that stored settings changed, with views that count their
// readings: who reads, and when.
#include "workers/gui/settings_views.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/gui/gui_runtime.h"
#include "platform/sync.h"
#include "tests/support/gui_app.h"

namespace {

class CountingView : public CWSettingsView {
 public:
  explicit CountingView(bool shown) : shown_(shown) {}
  bool IsSettingsViewShown() const override { return shown_; }
  void ReadSettingsAgain() override {
    ++reads;
    if (onRead) onRead();
  }
  int reads = 0;
  std::function<void()> onRead;

 private:
  bool shown_;
};

// Serves the GUI thread's events until the condition holds (false after
// ten seconds).
bool ServeUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000 && !condition(); ++i) lv::ServeGuiEvents(2);
  return condition();
}

class SettingsViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
  }
  void TearDown() override {
    if (lv::IsGuiRuntimeStarted()) lv::ShutDownGuiRuntime();
  }
};

// Every shown view reads once the notice's handler has returned; the one
// that stored does not, nor a hidden one (it reads when shown).
TEST_F(SettingsViewsTest, EveryShownViewButTheOneThatStoredReadsOnceTheHandlerHasReturned) {
  CountingView a(true);
  CountingView b(true);
  CountingView hidden(false);
  SettingsChanged(&a);
  EXPECT_EQ(b.reads, 0) << "read inside the handler that stored";
  ASSERT_TRUE(ServeUntil([&] { return b.reads == 1; }));
  EXPECT_EQ(a.reads, 0);
  EXPECT_EQ(hidden.reads, 0);
  SettingsChanged();
  ASSERT_TRUE(ServeUntil([&] { return a.reads == 1 && b.reads == 2; }));
  EXPECT_EQ(hidden.reads, 0);
}

// A notice that comes while the GUI thread waits on a worker is read once
// the wait has returned, never inside it.
TEST_F(SettingsViewsTest, ANoticeDuringAWaitIsReadAfterIt) {
  CountingView view(true);
  lv::PlatformEvent done;
  int readsInTheWait = -1;
  lv::RunAfter(0, [&] {
    SettingsChanged();
    lv::RunAfter(0, [&] {
      readsInTheWait = view.reads;
      done.Set();
    });
  });
  ASSERT_EQ(lv::GuiWait(done, 10000), lv::WaitResult::Signalled);
  EXPECT_EQ(readsInTheWait, 0);
  EXPECT_EQ(view.reads, 0);
  EXPECT_TRUE(ServeUntil([&] { return view.reads == 1; }));
}

// A view gone before the notice is read (a window deleted, or deleted by
// another view's reading) is not asked.
TEST_F(SettingsViewsTest, AViewGoneBeforeItsTurnIsNotAsked) {
  auto first = std::make_unique<CountingView>(true);
  auto second = std::make_unique<CountingView>(true);
  auto third = std::make_unique<CountingView>(true);
  int secondReads = 0;
  second->onRead = [&] { ++secondReads; };
  first->onRead = [&] { second.reset(); };
  SettingsChanged();
  third.reset();
  ASSERT_TRUE(ServeUntil([&] { return first->reads == 1; }));
  lv::ServeGuiEvents(20);
  EXPECT_EQ(secondReads, 0);
}

}  // namespace
