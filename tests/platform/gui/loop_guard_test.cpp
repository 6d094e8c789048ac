// The loop guard: an error thrown where Qt's event loop enters the program
// (a queued call, a timer, a dialog handler, a window's event handler, a
// paint event, a slot, an event filter, deferred work) is shown in the error
// dialog and the program goes on; the application object's last line never
// catches it. An error inside a nested wait leaves the wait's state behind:
// the busy cursor, the held input and the modal depth are given back.
#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/error_dialog.h"
#include "core/gui/error_window.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/loop_guard.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/window.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/ui_post.h"
#include "tests/platform/gui/dialog_fixture.h"
#include "tests/platform/gui/serve_until.h"

namespace {

using lv::DialogStep;
using lv::LoopEntry;
namespace hooks = lv::test_hooks;

constexpr uint32_t kThingCommand = 4711;

// Serves until done holds, for at most 30 s (the error dialog's window may
// take a while on a loaded machine).
bool ServeUntil(const std::function<bool()>& done, int limitMs = 30000) {
  return lv_test_gui::ServeUntil(done, limitMs);
}

lv::DialogTemplate SmallDialog() {
  lv::DialogTemplate t;
  t.name = "GuardedDialog";
  t.caption = L"Guarded dialog";
  t.width = 120;
  t.height = 60;
  t.controls = {{lv::kIdOk, lv::ControlKind::kDefPushButton, L"OK", 30, 30, 60, 14, lv::kStyleTabStop}};
  return t;
}

class LoopGuard : public lv_test::DialogTest {
 protected:
  void SetUp() override {
    lv_test::DialogTest::SetUp();
    ASSERT_TRUE(InstallErrorDialogWindow());
    lastLine_ = hooks::LastLineCatches();
  }
  void TearDown() override {
    hooks::SetEntryFault(nullptr);
    EXPECT_EQ(hooks::LastLineCatches(), lastLine_) << "an error reached the last line";
    UninstallErrorDialogWindow();
    lv_test::DialogTest::TearDown();
  }
  // The next error dialog: what its list shows is recorded, then OK.
  void AnswerErrorDialog() {
    lv::AnswerNextDialog({DialogStep::Inspect([this](lv::Dialog* d) {
                            std::vector<std::wstring> lines;
                            for (int i = 0; d != nullptr && i < d->GetCount(kErrorListId); ++i) {
                              lines.push_back(d->GetListText(kErrorListId, i));
                            }
                            errors_.push_back(lines);
                          }),
                          DialogStep::Click(kErrorOkId)});
  }
  // The next entry of the kind throws the program's error, once.
  static void ThrowAtNext(LoopEntry kind, const std::string& message) {
    auto armed = std::make_shared<std::atomic<bool>>(true);
    hooks::SetEntryFault([kind, message, armed](LoopEntry entry) {
      if (entry == kind && armed->exchange(false)) {
        throw new CQError(message.c_str());
      }
    });
  }
  // The program still serves: a timer's call runs.
  static bool GoesOn() {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    lv::RunAfter(0, [ran] { *ran = true; });
    return ServeUntil([ran] { return ran->load(); });
  }

  std::vector<std::vector<std::wstring>> errors_;
  uint64_t lastLine_ = 0;
};

TEST_F(LoopGuard, AnErrorAtEachKindOfEntryIsShownAndTheProgramGoesOn) {
  lv::FrameWindow frame(L"Guarded frame", lv::Rect{40, 40, 640, 480});
  frame.SetMenu({lv::MenuItem::Popup(L"File", {lv::MenuItem::Command(kThingCommand, L"Thing")})});
  lv::ChildWindow child(frame, L"Guarded child", lv::Rect{10, 10, 310, 210});
  std::vector<lv::WindowMessage> received;
  frame.SetMessageHandler([&](const lv::WindowMessage& m) { received.push_back(m); });
  frame.Show(true);
  child.Show(true);
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(frame.Id()) && hooks::IsShown(child.Id()); }));

  struct Case {
    LoopEntry kind;
    const char* what;
    std::function<void()> trigger;
    bool scriptsItself = false;  // queues the error dialog's answer after its own
  };
  const lv::DialogTemplate small = SmallDialog();
  const Case cases[] = {
      {LoopEntry::kQueuedCall, "a queued call", [] { lv::PostToUi(1, nullptr); }},
      {LoopEntry::kTimer, "a timer", [] { lv::RunAfter(1, [] {}); }},
      {LoopEntry::kDialogCallback, "a dialog handler",
       [&] {
         // The first click's handler fails; the dialog stays and a second
         // click ends it.
         lv::AnswerNextDialog({DialogStep::Inspect([](lv::Dialog*) {
                                 ThrowAtNext(LoopEntry::kDialogCallback, "Failed in a dialog handler.");
                               }),
                               DialogStep::Click(lv::kIdOk), DialogStep::Click(lv::kIdOk)});
         AnswerErrorDialog();
         lv::Dialog dialog(small);
         EXPECT_EQ(dialog.DoModal(), lv::kIdOk);
       },
       true},
      {LoopEntry::kEventHandler, "an event handler",
       [&] {
         hooks::SendKeyToFrame(frame.Id(), hooks::FramePart::kFrame, true, 'A', 0);
         hooks::SendKeyToFrame(frame.Id(), hooks::FramePart::kFrame, false, 'A', 0);
       }},
      {LoopEntry::kPaint, "a paint event", [&] { EXPECT_TRUE(hooks::RepaintNow(child.Id())); }},
      {LoopEntry::kSlot, "a slot", [&] { EXPECT_TRUE(hooks::SendCommand(frame.Id(), kThingCommand)); }},
      {LoopEntry::kEventFilter, "an event filter",
       [&] { hooks::SendKeyToFrame(frame.Id(), hooks::FramePart::kFrame, true, 'B', 0); }},
      {LoopEntry::kDeferred, "deferred work", [] { lv::DeferWhileModal([] {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = std::string("Failed in ") + c.what + ".";
    const size_t before = errors_.size();
    const uint64_t caught = hooks::GuardedCatches(c.kind);
    if (!c.scriptsItself) {
      AnswerErrorDialog();
      ThrowAtNext(c.kind, message);
    }
    c.trigger();
    ASSERT_TRUE(ServeUntil([&] { return errors_.size() > before; })) << "no error dialog";
    const std::wstring expected(c.scriptsItself ? L"Failed in a dialog handler." : lv::Utf8ToWide(message));
    EXPECT_EQ(errors_.back(), std::vector<std::wstring>{expected});
    EXPECT_EQ(hooks::GuardedCatches(c.kind), caught + 1) << "caught where Qt entered";
    hooks::SetEntryFault(nullptr);
    EXPECT_TRUE(GoesOn());
    EXPECT_TRUE(hooks::IsShown(frame.Id()));
    EXPECT_EQ(lv::OpenModalCount(), 0);
  }
  EXPECT_EQ(errors_.size(), std::size(cases));
  // The windows still take what comes: a key reaches the frame's owner.
  received.clear();
  hooks::SendKeyToFrame(frame.Id(), hooks::FramePart::kFrame, true, 'C', 0);
  EXPECT_TRUE(ServeUntil([&] {
    for (const lv::WindowMessage& m : received) {
      if (m.kind == lv::WindowMessageKind::kKeyDown && m.a == 'C') return true;
    }
    return false;
  }));
}

// Code that Qt calls outside every guard (here the test's own timer, not the
// program's) meets the last line: the error is shown, standard error says a
// guard is missing, and the program goes on.
TEST_F(LoopGuard, WhatNoGuardCatchesMeetsTheLastLineAndTheProgramGoesOn) {
  AnswerErrorDialog();
  testing::internal::CaptureStderr();
  QTimer::singleShot(0, [] { throw new CQError("Escaped every guard."); });
  const bool shown = ServeUntil([&] { return !errors_.empty(); });
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(shown);
  EXPECT_EQ(errors_[0], std::vector<std::wstring>{L"Escaped every guard."});
  EXPECT_NE(said.find("an error reached the event loop unguarded"), std::string::npos) << said;
  EXPECT_EQ(hooks::LastLineCatches(), lastLine_ + 1);
  lastLine_ = hooks::LastLineCatches();  // expected here
  EXPECT_TRUE(GoesOn());
}

// A timer's call fails while the GUI thread waits for a worker with the
// busy sign shown: the error is shown inside the wait, the wait goes on to
// its end, and afterwards nothing of it is left: the cursor is the normal
// one, keys reach the window again, and a modal dialog opens and closes as
// usual.
TEST_F(LoopGuard, AnErrorInsideANestedWaitLeavesNoStateBehind) {
  lv::FrameWindow frame(L"Waiting frame", lv::Rect{40, 40, 640, 480});
  std::vector<lv::WindowMessage> received;
  frame.SetMessageHandler([&](const lv::WindowMessage& m) { received.push_back(m); });
  frame.Show(true);
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(frame.Id()); }));

  lv::PlatformEvent finished;
  std::atomic<bool> answered{false};
  std::atomic<bool> busyBefore{false};
  lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog* d) {
                          errors_.push_back({d != nullptr ? d->GetListText(kErrorListId, 0) : L""});
                          answered = true;
                        }),
                        DialogStep::Click(kErrorOkId)});
  // Thrown once the busy sign has shown (it waits 200 ms).
  lv::RunAfter(400, [&] {
    busyBefore = QApplication::overrideCursor() != nullptr;
    throw new CQError("Failed inside the wait.");
  });
  std::thread worker([&] {
    while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    finished.Set();
  });
  bool escaped = false;
  lv::WaitResult result = lv::WaitResult::Failed;
  try {
    result = lv::GuiWait(finished);
  } catch (CQError* e) {
    escaped = true;
    delete e;
    answered = true;
  }
  worker.join();
  EXPECT_FALSE(escaped) << "the error unwound through the wait";
  EXPECT_EQ(result, lv::WaitResult::Signalled);
  EXPECT_TRUE(busyBefore) << "the busy sign was not shown when the error came";
  EXPECT_EQ(errors_, std::vector<std::vector<std::wstring>>{{L"Failed inside the wait."}});

  // The cursor is the normal one once the GUI thread serves again.
  EXPECT_TRUE(ServeUntil([] { return QApplication::overrideCursor() == nullptr; }, 5000))
      << "the busy cursor stayed";
  EXPECT_FALSE(lv::IsModalActive());
  // Keys reach the window.
  hooks::SendKeyToFrame(frame.Id(), hooks::FramePart::kFrame, true, 'K', 0);
  EXPECT_TRUE(ServeUntil(
      [&] {
        for (const lv::WindowMessage& m : received) {
          if (m.kind == lv::WindowMessageKind::kKeyDown && m.a == 'K') return true;
        }
        return false;
      },
      5000))
      << "the key was held back";
  // A modal dialog opens and closes normally, and deferred work runs after it.
  bool deferredRan = false;
  lv::AnswerNextDialog({DialogStep::Inspect([&](lv::Dialog*) { lv::DeferWhileModal([&] { deferredRan = true; }); }),
                        DialogStep::Click(lv::kIdOk)});
  lv::Dialog dialog(SmallDialog());
  EXPECT_EQ(dialog.DoModal(), lv::kIdOk);
  EXPECT_TRUE(ServeUntil([&] { return deferredRan; }, 5000)) << "the modal depth stayed raised";
  EXPECT_EQ(lv::OpenModalCount(), 0);
}

}  // namespace
