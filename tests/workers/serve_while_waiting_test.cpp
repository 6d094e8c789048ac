// A worker whose job waits on another worker answers the requests that only
// read or store its settings while it waits (ServeWhileWaiting), whenever
// they arrive: the one answered last never leaves the next one, put a moment
// later, waiting for the whole job. What may not be overtaken still is: a
// request behind other work waits for that work, so the answers keep the
// order the messages were given in.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "workers/ui_thread.h"
#include "platform/sync.h"
#include "tests/support/errors.h"
#include "tests/support/long_suite.h"
#include "tests/support/time_limits.h"

namespace {

constexpr int32_t kIdSetting = 7;    // get and set (int): a setting, answered while the job waits
constexpr int32_t kIdHeld = 8;       // get (int) on the held worker: answered once the test lets it go
constexpr int32_t kMsgJob = 120;     // the busy worker's job: one request to the held worker
constexpr int32_t kMsgNudge = 121;   // other work that settings requests may overtake
constexpr int32_t kMsgOrdered = 122;  // other work that they may not overtake

// A board that takes its time: its one request is answered when the test
// says so.
class CWHeldWorker : public CWUIThread {
 public:
  CWHeldWorker() : CWUIThread("CWHeldWorker", "held") {}
  ~CWHeldWorker() override { StopAndJoin(); }

  lv::PlatformEvent holding;
  lv::PlatformEvent release;

 protected:
  void OnMsgGetParam(CWGetSetData& r) override {
    if (r.paramId != kIdHeld) return CWUIThread::OnMsgGetParam(r);
    holding.Set();
    release.Wait();
    r.SetInt(1);
  }
};

// A worker whose job waits on the held worker, as the engine's transmit
// request waits on the board's; it holds one setting.
class CWBusyWorker : public CWUIThread {
 public:
  explicit CWBusyWorker(CWUIThread* held) : CWUIThread("CWBusyWorker", "busy"), held_(held) {}
  ~CWBusyWorker() override { StopAndJoin(); }

  std::atomic<bool> jobEnded{false};
  std::atomic<int> nudges{0};
  // The setting as the ordered work found it (-1: not yet handled).
  std::atomic<int32_t> settingAtOrdered{-1};

 protected:
  bool InitInstance() override {
    ServeWhileWaiting();
    return true;
  }
  void OnMessage(const CWThreadMessage& msg) override {
    switch (msg.id) {
      case kMsgJob: {
        int32_t answer = 0;
        held_->GetParam(&answer, kIdHeld);
        jobEnded = true;
        return;
      }
      case kMsgNudge:
        ++nudges;
        return;
      case kMsgOrdered:
        settingAtOrdered = setting_;
        return;
      default:
        CWUIThread::OnMessage(msg);
    }
  }
  void OnMsgGetParam(CWGetSetData& r) override {
    if (r.paramId != kIdSetting) return CWUIThread::OnMsgGetParam(r);
    r.SetInt(setting_);
  }
  void OnMsgSetParam(CWGetSetData& r) override {
    if (r.paramId != kIdSetting) return CWUIThread::OnMsgSetParam(r);
    setting_ = r.GetInt();
  }
  bool AnswersWhileBusy(int32_t message, const CWGetSetData* r) const override {
    return (message == kMsgGetParam || message == kMsgSetParam) && r != nullptr && r->paramId == kIdSetting;
  }
  bool MayBeOvertaken(int32_t message) const override { return message == kMsgNudge; }

 private:
  CWUIThread* held_;
  int32_t setting_ = 0;  // the worker's own thread only
};

class ServeWhileWaiting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(held_.StartUIThread());
    ASSERT_TRUE(busy_.StartUIThread());
    // The job is under way and waits on the held worker.
    ASSERT_TRUE(busy_.PutMessage(kMsgJob));
    ASSERT_EQ(held_.holding.Wait(static_cast<uint32_t>(lv_test::ScaledMs(30000))), lv::WaitResult::Signalled);
  }
  void TearDown() override {
    held_.release.Set();
    busy_.StopAndJoin(static_cast<uint32_t>(lv_test::ScaledMs(30000)));
    held_.StopAndJoin(static_cast<uint32_t>(lv_test::ScaledMs(30000)));
  }

  lv_test::ShownErrors errors_;
  CWHeldWorker held_;
  CWBusyWorker busy_{&held_};
};

// Several windows ask, one request right after another: each answer is
// followed at once by the next request, from the same asker or another, at
// every moment of the worker's serving. All are answered while the job
// still waits; the values each asker stored come back to it in order.
TEST_F(ServeWhileWaiting, RequestsPutAtEveryMomentAreAnsweredWhileTheJobWaits) {
  constexpr int kAskers = 4;
  const int rounds = lv_test::QuickOrLong(3000, 30000);
  std::mutex mutex;
  std::condition_variable changed;
  int askersDone = 0;
  std::vector<int> wrongAnswers(kAskers, 0);
  std::vector<std::thread> askers;
  for (int a = 0; a < kAskers; ++a) {
    askers.emplace_back([&, a] {
      for (int i = 0; i < rounds; ++i) {
        // Other work that may be overtaken stands between some of them.
        if (i % 7 == 0) busy_.PutMessageIfAbsent(kMsgNudge);
        const int32_t value = a * 1000000 + i;
        busy_.SetParam(value, kIdSetting);
        int32_t read = -1;
        busy_.GetParam(&read, kIdSetting);
        // Another asker may have stored in between; never an older value of
        // this one.
        if (read / 1000000 == a && read < value) ++wrongAnswers[static_cast<size_t>(a)];
      }
      std::lock_guard<std::mutex> lock(mutex);
      ++askersDone;
      changed.notify_all();
    });
  }
  int answeredWhileItRan = 0;
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Only a hang's bound: each request takes microseconds.
    changed.wait_for(lock, lv_test::Scaled(std::chrono::seconds(60)), [&] { return askersDone == kAskers; });
    answeredWhileItRan = askersDone;
  }
  const bool jobEndedFirst = busy_.jobEnded;
  held_.release.Set();
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(answeredWhileItRan, kAskers) << "a request waited for the job: only " << answeredWhileItRan << " of "
                                         << kAskers << " askers had all their answers while it ran";
  EXPECT_FALSE(jobEndedFirst);
  for (int a = 0; a < kAskers; ++a) EXPECT_EQ(wrongAnswers[static_cast<size_t>(a)], 0) << "asker " << a;
}

// A request behind work that may not be overtaken is answered after that
// work, once the job has ended; one that may overtake the work ahead of it
// (a nudge) is answered while the job waits.
TEST_F(ServeWhileWaiting, ARequestBehindWorkThatMayNotBeOvertakenWaitsForIt) {
  busy_.SetParam(int32_t{5}, kIdSetting);
  ASSERT_TRUE(busy_.PutMessage(kMsgNudge));
  busy_.SetParam(int32_t{6}, kIdSetting);
  ASSERT_TRUE(busy_.PutMessage(kMsgOrdered));
  // The queue holds the nudge and the ordered work.
  ASSERT_EQ(busy_.GetCount(), 2);
  std::atomic<bool> stored{false};
  std::atomic<bool> looked{false};
  int32_t seen = 0;
  std::thread asker([&] {
    busy_.SetParam(int32_t{7}, kIdSetting);
    stored = true;
  });
  std::thread looker([&] {
    busy_.GetParam(&seen, kIdSetting);
    looked = true;
  });
  // Both requests stand behind the ordered work before the job is let go
  // (only a hang's bound).
  const auto until = std::chrono::steady_clock::now() + lv_test::Scaled(std::chrono::seconds(30));
  while (busy_.GetCount() != 4 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool queued = busy_.GetCount() == 4;
  // The worker has been woken by them; a moment for it to serve them, as it
  // must not.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(queued);
  EXPECT_FALSE(stored.load());
  EXPECT_FALSE(looked.load());
  EXPECT_FALSE(busy_.jobEnded.load());
  held_.release.Set();
  asker.join();
  looker.join();
  EXPECT_TRUE(busy_.jobEnded.load());
  EXPECT_EQ(busy_.nudges.load(), 1);
  // The ordered work found the value stored before it, not the one after.
  EXPECT_EQ(busy_.settingAtOrdered.load(), 6);
  int32_t last = 0;
  busy_.GetParam(&last, kIdSetting);
  EXPECT_EQ(last, 7);
}

}  // namespace
