/*
 * Exercises events, locks, worker threads, UI posting and per-thread window message queues by
 * having real threads block on, wake and post to each other. The tests mostly avoid depending on
 * scheduling: a thread is held at an event, or joined, before the state it affects is checked, and
 * short time-outs are used where a wait is expected to fail. Handlers and post targets installed
 * by a test refer to its locals, so they are taken out again before the test returns.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/ui_post.h"
#include "platform/window_messages.h"

namespace {

using namespace std::chrono_literals;

TEST(PlatformEvent, ManualResetStaysSetForEveryWaiterUntilReset) {
  lv::PlatformEvent ev;
  EXPECT_EQ(ev.Wait(10), lv::WaitResult::TimedOut);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    // A waiter may reach its wait before or after the event is set. Both orders count, because
    // nothing resets the event until the four threads are joined.
    waiters.emplace_back([&] {
      if (ev.Wait() == lv::WaitResult::Signalled) {
        ++released;
      }
    });
  }
  ev.Set();
  for (auto& t : waiters) {
    t.join();
  }
  EXPECT_EQ(released.load(), 4);
  EXPECT_EQ(ev.Wait(0), lv::WaitResult::Signalled);  // still set
  ev.Reset();
  EXPECT_EQ(ev.Wait(0), lv::WaitResult::TimedOut);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  lv::CriticalSection cs;
  // A plain long on purpose: if the lock let both threads in at once, increments could be lost and
  // the total would fall short of 2 * 20000 = 40000.
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      lv::CriticalSectionLock outer(cs);
      lv::CriticalSectionLock inner(cs);  // re-entry by the owner
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
}

TEST(PlatformMutex, TimedLockTimesOutWhileHeldElsewhere) {
  lv::PlatformMutex m;
  m.Lock();
  std::thread other([&] { EXPECT_FALSE(m.Lock(20)); });
  other.join();
  m.Unlock();
  // Succeeds only if the attempt that timed out left no claim on the mutex behind.
  EXPECT_TRUE(m.Lock(20));
  m.Unlock();
}

TEST(WorkerThread, StartsJoinsAndReportsTimeOut) {
  lv::WorkerThread t;
  // Holds the body back until the test sets it, so the refused second start, the running state and
  // the 20 ms join that fails are all checked while the thread is certainly alive.
  lv::PlatformEvent go;
  std::atomic<bool> ran{false};
  ASSERT_TRUE(t.Start([&] {
    go.Wait();
    ran = true;
  }, "test worker"));
  EXPECT_FALSE(t.Start([] {}));  // already running
  EXPECT_TRUE(t.IsRunning());
  EXPECT_FALSE(t.Join(20));  // body still blocked
  go.Set();
  EXPECT_TRUE(t.Join(5000));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_TRUE(t.Join(0));  // joining twice is harmless
}

TEST(HeadlessUiLoop, DeliversPostsInOrderFromManyThreads) {
  lv::HeadlessUiLoop loop;
  lv::UiPostTarget* previous = lv::SetUiPostTarget(&loop);
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> posters;
  // Only the addresses matter; the values are never read. A message sent with &senders[2] gives
  // back thread index 2 when the array's start is subtracted.
  int senders[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(lv::PostToUi(1026, &senders[t], static_cast<uint64_t>(i)));
      }
    });
  }
  std::vector<uint64_t> last(kThreads, 0);
  std::vector<int> seen(kThreads, 0);
  int total = 0;
  while (total < kThreads * kEach) {
    ASSERT_TRUE(loop.RunOne(
        [&](const lv::UiMessage& m) {
          const int t = static_cast<int>(static_cast<const int*>(m.sender) - senders);
          ASSERT_GE(t, 0);
          ASSERT_LT(t, kThreads);
          EXPECT_EQ(m.id, 1026u);
          // Posts from different threads may interleave freely, so order is checked per sender.
          // The first message of a sender has no predecessor to compare with.
          if (seen[t] > 0) {
            EXPECT_EQ(m.wParam, last[t] + 1);  // each sender's posts in order
          }
          last[t] = m.wParam;
          ++seen[t];
          ++total;
        },
        5000));
  }
  for (auto& p : posters) {
    p.join();
  }
  EXPECT_EQ(loop.ProcessPending([](const lv::UiMessage&) {}), 0);
  lv::SetUiPostTarget(previous);
}

TEST(HeadlessUiLoop, PostWithoutTargetIsDroppedAndQuitEndsRun) {
  lv::UiPostTarget* previous = lv::SetUiPostTarget(nullptr);
  EXPECT_FALSE(lv::PostToUi(1, nullptr));
  lv::HeadlessUiLoop loop;
  lv::SetUiPostTarget(&loop);
  // The post comes before the quit on the same thread, so the single handled message shows that
  // the loop delivers what was queued ahead of the quit before it returns.
  std::thread quitter([&] {
    lv::PostToUi(7, nullptr);
    loop.Quit();
  });
  int handled = 0;
  loop.Run([&](const lv::UiMessage& m) {
    EXPECT_EQ(m.id, 7u);
    ++handled;
  });
  quitter.join();
  EXPECT_EQ(handled, 1);
  lv::SetUiPostTarget(previous);
}

}  // namespace

TEST(WaitForAny, ReturnsTheSetEventOrTimesOut) {
  lv::PlatformEvent a;
  lv::PlatformEvent b;
  const lv::PlatformEvent* events[] = {&a, &b};
  EXPECT_EQ(lv::WaitForAny(events, 2, 10), -1);
  b.Set();
  EXPECT_EQ(lv::WaitForAny(events, 2, 0), 1);
  a.Set();
  EXPECT_EQ(lv::WaitForAny(events, 2, 0), 0);  // the lowest set one
  // Events stay set until reset, so both must be cleared or the next wait would return at once
  // instead of being woken by the setter.
  a.Reset();
  b.Reset();
  // Woken by a set from another thread, with no time-out.
  std::thread setter([&] {
    lv::SleepMs(20);
    a.Set();
  });
  EXPECT_EQ(lv::WaitForAny(events, 2), 0);
  setter.join();
}

TEST(WaitForAny, ManyRoundsAgainstASetterLoseNoWakeUp) {
  lv::PlatformEvent work;
  lv::PlatformEvent other;
  const lv::PlatformEvent* events[] = {&other, &work};
  lv::PlatformEvent taken;
  constexpr int kRounds = 2000;
  std::thread setter([&] {
    for (int i = 0; i < kRounds; ++i) {
      work.Set();
      taken.Wait();
      taken.Reset();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_EQ(lv::WaitForAny(events, 2, 5000), 1) << "round " << i;
    // The reset must come before the acknowledgement. The other way round, the setter could
    // already have set the event for the next round, this reset would wipe that out, and the next
    // wait would time out.
    work.Reset();
    taken.Set();
  }
  setter.join();
}

TEST(ThisThreadEventWait, InstalledWaitIsUsedOnItsThreadOnly) {
  // Starts set, so waits of 0 ms succeed and only the call count tells whether the installed wait
  // was used.
  lv::PlatformEvent event(true);
  int calls = 0;
  lv::ThreadEventWait previous = lv::SetThisThreadEventWait([&calls](const lv::PlatformEvent& e, uint32_t ms) {
    ++calls;
    return e.Wait(ms);
  });
  EXPECT_FALSE(previous);
  EXPECT_EQ(lv::WaitOnThisThread(event, 0), lv::WaitResult::Signalled);
  std::thread other([&] { EXPECT_EQ(lv::WaitOnThisThread(event, 0), lv::WaitResult::Signalled); });
  other.join();
  EXPECT_EQ(calls, 1);
  lv::SetThisThreadEventWait(nullptr);
  EXPECT_EQ(lv::WaitOnThisThread(event, 0), lv::WaitResult::Signalled);
  EXPECT_EQ(calls, 1);
}

#include "platform/window_messages.h"

TEST(WindowMessageQueue, CoalescesMovesSizesAndPaintsPerWindowInPlace) {
  using K = lv::WindowMessageKind;
  lv::WindowMessageQueue queue;
  EXPECT_FALSE(queue.MessagesPresentEvent().IsSet());
  struct Step {
    uint32_t window;
    K kind;
    int32_t a;
  };
  // The eleven posts come out as eight. Window 1's move to 2 replaces its move to 1 in the earlier
  // place, so it is taken before command 7 although it was posted after it. Size 11 replaces size
  // 10 likewise. Commands and the two equal mouse presses are kept apart, and window 2's move does
  // not merge with window 1's.
  const Step posts[] = {
      {1, K::kMouseMove, 1}, {1, K::kCommand, 7}, {1, K::kMouseMove, 2}, {2, K::kMouseMove, 3},
      {1, K::kSize, 10},     {1, K::kPaint, 0},   {1, K::kSize, 11},     {1, K::kCommand, 8},
      {1, K::kPaint, 0},     {1, K::kMouseDown, 1}, {1, K::kMouseDown, 1},
  };
  for (const Step& p : posts) {
    queue.Post(lv::WindowMessage{p.window, p.kind, p.a});
  }
  const Step expected[] = {
      {1, K::kMouseMove, 2}, {1, K::kCommand, 7}, {2, K::kMouseMove, 3}, {1, K::kSize, 11},
      {1, K::kPaint, 0},     {1, K::kCommand, 8}, {1, K::kMouseDown, 1}, {1, K::kMouseDown, 1},
  };
  EXPECT_TRUE(queue.MessagesPresentEvent().IsSet());
  for (const Step& e : expected) {
    lv::WindowMessage m;
    ASSERT_TRUE(queue.Take(m));
    EXPECT_EQ(m.window, e.window);
    EXPECT_EQ(m.kind, e.kind);
    EXPECT_EQ(m.a, e.a);
  }
  lv::WindowMessage m;
  EXPECT_FALSE(queue.Take(m));
  EXPECT_FALSE(queue.MessagesPresentEvent().IsSet());
}

// The user's command a message carries is in hand on the owning thread
// exactly while its handler runs, and is let go however the message ends:
// handled, failed, dropped for want of a handler (its window gone), or
// still queued when the thread ends. Its last holder's release is what
// lets keys typed after the command go on.
TEST(WindowMessageQueue, AUsersCommandIsInHandWhileHandledAndLetGoHoweverItEnds) {
  enum class End { kHandled, kThrows, kNoHandler, kThreadEnds };
  for (End end : {End::kHandled, End::kThrows, End::kNoHandler, End::kThreadEnds}) {
    SCOPED_TRACE(static_cast<int>(end));
    std::atomic<bool> released{false};
    bool inHandWhileHandled = false;
    // Starts at the failing value, so the check passes only if the owner thread really got as far
    // as looking.
    bool inHandAfter = true;
    {
      lv::WindowMessage msg{lv::NewWindowId(), lv::WindowMessageKind::kCommand, 7};
      // The deleter runs when the last shared holder goes, which makes the moment of release
      // visible to the test.
      msg.usersCommand = std::shared_ptr<const int>(new int(7), [&released](const int* p) {
        delete p;
        released = true;
      });
      const void* const mark = msg.usersCommand.get();
      std::thread owner([&, msg = std::move(msg)]() mutable {
        auto queue = lv::ThisThreadWindowQueue();
        if (end != End::kNoHandler) {
          lv::SetWindowMessageHandler(msg.window, [&](const lv::WindowMessage&) {
            inHandWhileHandled = lv::UsersCommandInHand().get() == mark;
            if (end == End::kThrows) throw 1;
          });
        }
        const uint32_t window = msg.window;
        queue->Post(msg);
        // Drops the closure's own reference, leaving the posted message to keep the command alive.
        // The window number was saved first because this clears it too.
        msg = lv::WindowMessage{};
        if (end != End::kThreadEnds) {
          // The handler's exception must be caught here: one that left the thread's function would
          // terminate the process.
          try {
            lv::DispatchWindowMessages();
          } catch (int) {
          }
        }
        inHandAfter = lv::UsersCommandInHand() != nullptr;
        lv::SetWindowMessageHandler(window, nullptr);
        queue.reset();
      });
      owner.join();
    }
    EXPECT_TRUE(released) << "the command was never let go";
    // The handler runs in just two cases: with no handler installed there is nothing to call, and
    // when the thread ends early nothing is dispatched.
    EXPECT_EQ(inHandWhileHandled, end == End::kHandled || end == End::kThrows);
    EXPECT_FALSE(inHandAfter);
  }
}

TEST(WindowMessageQueue, DispatchReachesTheHandlerOfItsWindowOnTheOwningThread) {
  std::vector<int32_t> seen;
  const uint32_t window = lv::NewWindowId();
  lv::SetWindowMessageHandler(window, [&](const lv::WindowMessage& m) { seen.push_back(m.a); });
  // Fetched on this thread and captured by the poster; asking for it inside the poster would name
  // that thread's queue instead.
  auto queue = lv::ThisThreadWindowQueue();
  std::thread poster([&] {
    for (int32_t i = 0; i < 3; ++i) {
      queue->Post(lv::WindowMessage{window, lv::WindowMessageKind::kCommand, i});
    }
    queue->Post(lv::WindowMessage{window + 1000, lv::WindowMessageKind::kCommand, 99});  // nobody's
  });
  poster.join();
  lv::PlatformEvent neverSet;
  lv::WaitForQueueOrWindowMessages(neverSet);  // returns: window messages are there
  // The count includes the message for the window without a handler, so four are dispatched while
  // only 0, 1 and 2 are seen.
  EXPECT_EQ(lv::DispatchWindowMessages(), 4);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
  lv::SetWindowMessageHandler(window, nullptr);
}
