/*
 * Sends typed get and set requests to worker threads and checks the values, error texts, call
 * stacks and message order that come back. A test asks from its own thread, from a plain
 * std::thread or, through RunOn, from a second worker. An error inside a request travels back to
 * the requester, while one with no requester surfaces in the worker's OnIdle and is looked up in
 * ShownErrors. Where the order of queued work matters, the test first parks the target with
 * kMsgBlock, waits for blocked, queues its messages and then sets release.
 */
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "workers/settings_file.h"
#include "workers/thread_wait.h"
#include "workers/ui_thread.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/ui_post.h"
#include "tests/support/errors.h"
#include "tests/support/temp_dir.h"

namespace {

using lv_test::ShownErrors;

// Parameter ids of the target: a value type answers and takes that type.
constexpr int32_t kIdWrongType = 90;     // get: answers an int whatever was asked
constexpr int32_t kIdInnerError = 91;    // get/set: raises an error from an inner function
constexpr int32_t kMsgBlock = 101;       // waits until the test releases it
constexpr int32_t kMsgRun = 102;         // runs the std::function<void()> in the parameter
constexpr int32_t kMsgFailSave = 103;

// Holds one value of every type and answers gets and sets of them.
class CWTestTarget : public CWUIThread {
 public:
  // The expected call stacks contain CWTestTarget::OnIdle although this class defines no OnIdle,
  // so keep this name and those strings in step.
  CWTestTarget() : CWUIThread("CWTestTarget", "test-target") {}
  // The thread has to end here and not in the base destructor: by then the members below would be
  // gone and virtual calls would no longer reach these overrides.
  ~CWTestTarget() override { StopAndJoin(); }

  // Set by the target's thread once it is inside the kMsgBlock handler. A test waits for it before
  // queueing more, so that what follows really meets a busy target.
  lv::PlatformEvent blocked;
  // The handler waits on this without a limit, so a test that posts kMsgBlock has to set it before
  // it expects an answer or a stop.
  lv::PlatformEvent release;
  // Address of the error thrown for a get of kIdInnerError. It serves for comparison and must not
  // be dereferenced, as the error may already be freed.
  std::atomic<const CQError*> raised{nullptr};
  // Counts quit messages over the object's whole life; a restart of the thread does not reset it.
  std::atomic<int> quitSeen{0};
  // Written by the worker before it sets started, so read it after waiting for that event.
  clockid_t cpuClock{};
  lv::PlatformEvent started;

  // Values (touched only on the target's thread, or while it is stopped).
  bool b = false;
  int32_t i = 0;
  float f = 0;
  double d = 0;
  std::wstring s;
  void* p = nullptr;
  CWRect r;
  CQCArrayTD* a = nullptr;
  CQFileInfo* fi = nullptr;
  CQFileDataBlock* db = nullptr;

 protected:
  // pthread_self() has to be evaluated on the worker's own thread, or the clock would measure the
  // wrong one. The clock is stored before the event is set because the idle test reads it right
  // after its wait.
  bool InitInstance() override {
    pthread_getcpuclockid(pthread_self(), &cpuClock);
    started.Set();
    return true;
  }

  void OnMessage(const CWThreadMessage& msg) override {
    if (msg.id == kMsgBlock) {
      blocked.Set();
      release.Wait();
      return;
    }
    if (msg.id == kMsgRun) {
      // Ownership is taken before the call, so the closure is freed even if it throws.
      std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(msg.parameter));
      (*fn)();
      return;
    }
    if (msg.id == kMsgQuit) {
      // Counted but not consumed: the message still goes to the base class below, which has to see
      // it for the worker to stop.
      ++quitSeen;
    }
    CWUIThread::OnMessage(msg);
  }

  static void Inner() {
    // The second argument becomes the innermost line of the call stack. Errors are thrown as
    // pointers, so whoever catches one without rethrowing has to delete it.
    throw new CQError("Inner failure.", "CWTestTarget::Inner");
  }

  // The parameter id alone decides the type of the answer. Nothing here compares it with the type
  // the requester wants; a mismatch comes to light in GetParam.
  void OnMsgGetParam(CWGetSetData& q) override {
    switch (q.paramId) {
      case kValueBool: q.SetBool(b); return;
      case kValueInt: q.SetInt(i); return;
      case kValueFloat: q.SetFloat(f); return;
      case kValueDouble: q.SetDouble(d); return;
      case kValueString: q.SetStringCopy(s.c_str()); return;
      case kValuePointer: q.SetPointer(p); return;
      case kValueRect: q.SetRect(r); return;
      case kValueArrayTD: q.SetArrayTD(a); return;
      case kValueFileInfo: q.SetFileInfo(fi); return;
      case kValueFileDataBlock: q.SetFileDataBlock(db); return;
      case kIdWrongType: q.SetInt(7); return;
      // Echoes both parts of the request so that a mixed-up answer shows: index 5 with id 802
      // gives 5802. As these ids are below 1000, two different pairs cannot give the same number.
      case 800: case 801: case 802: case 803: q.SetInt(q.index * 1000 + q.paramId); return;
      case kIdInnerError:
        try {
          Inner();
        } catch (CQError* e) {
          // The address is noted before the rethrow, which passes on the same object.
          raised = e;
          throw;
        }
        return;
      default:
        CWUIThread::OnMsgGetParam(q);
    }
  }

  // The typed reader throws if the request carries another type, and it does so before the
  // assignment, so a refused set leaves the stored value as it was.
  void OnMsgSetParam(CWGetSetData& q) override {
    switch (q.paramId) {
      case kValueBool: b = q.GetBool(); return;
      case kValueInt: i = q.GetInt(); return;
      case kValueFloat: f = q.GetFloat(); return;
      case kValueDouble: d = q.GetDouble(); return;
      case kValueString: s = q.GetString(); return;
      case kValuePointer: p = q.GetPointer(); return;
      case kValueRect: r = q.GetRect(); return;
      case kValueArrayTD: a = q.GetArrayTD(); return;
      case kValueFileInfo: fi = q.GetFileInfo(); return;
      case kValueFileDataBlock: db = q.GetFileDataBlock(); return;
      case kIdInnerError: Inner(); return;
      default:
        CWUIThread::OnMsgSetParam(q);
    }
  }

  // Fails without touching the save, to show what the worker does about its reply when a handler
  // throws.
  void OnMsgSaveSettings(CQSettingsSave&) override {
    throw new CQError("Save failed.", "CWTestTarget::SaveKeys");
  }
};

// A worker that runs test code on its own thread (so requests go worker to worker).
class CWTestAsker : public CWUIThread {
 public:
  CWTestAsker() : CWUIThread("CWTestAsker", "test-asker") {}
  ~CWTestAsker() override { StopAndJoin(); }

 protected:
  // An error thrown by the closure is not caught here, so it leaves the handler and reaches the
  // worker's OnIdle, the last name in the stacks the tests expect.
  void OnMessage(const CWThreadMessage& msg) override {
    if (msg.id == kMsgRun) {
      std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(msg.parameter));
      (*fn)();
      return;
    }
    CWUIThread::OnMessage(msg);
  }
};

// Runs body on the worker's thread and waits until it has run (an error
// escaping body goes to the worker's OnIdle and the error presenter).
// The message owns the closure; the worker deletes it after running it, so
// the event it holds outlives the worker's Set.
void RunOn(CWUIThread& worker, std::function<void()> body) {
  auto done = std::make_shared<lv::PlatformEvent>();
  // body is captured by reference and lives until RunOn returns, while done is captured by value
  // so that the closure keeps its own share of the event.
  auto* wrapped = new std::function<void()>([&body, done] {
    // A destructor also runs while an exception unwinds, so a throwing body still wakes the
    // waiting test. The wake-up comes before the error is shown, which is why tests then call
    // errors.WaitFor.
    struct SetOnExit {
      lv::PlatformEvent& e;
      ~SetOnExit() { e.Set(); }
    } guard{*done};
    body();
  });
  // A failed ASSERT leaves RunOn but not the test that called it.
  ASSERT_TRUE(worker.PutMessage(kMsgRun, wrapped));
  ASSERT_EQ(done->Wait(10000), lv::WaitResult::Signalled);
}

// Members are destroyed in reverse order: the asker stops first, then the target it sends requests
// to, and the error collector goes last, after both threads have ended.
struct Fixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(target.StartUIThread());
    ASSERT_TRUE(asker.StartUIThread());
  }
  ShownErrors errors;
  CWTestTarget target;
  CWTestAsker asker;
};

using CWUIThreadRequests = Fixture;

TEST_F(CWUIThreadRequests, SetThenGetEveryValueTypeBetweenTwoWorkers) {
  // These addresses stand in for real objects. They are compared and passed along but must not be
  // read through or freed as the types they are cast to.
  int dummyA = 0, dummyF = 0, dummyD = 0, dummyP = 0;
  auto* arr = reinterpret_cast<CQCArrayTD*>(&dummyA);
  auto* info = reinterpret_cast<CQFileInfo*>(&dummyF);
  auto* block = reinterpret_cast<CQFileDataBlock*>(&dummyD);
  const CWRect rect{100, 10, 800, 610};
  RunOn(asker, [&] {
    // Catching inside the closure keeps a failure here, with its message and stack, instead of
    // sending it to the asker's OnIdle.
    const lv_test::CaughtError e = lv_test::Catch([&] {
      std::wstring text = L"Gr\u00fc\u00dfe \u4e2d";
      target.SetParam(true, kValueBool);
      target.SetParam(int32_t{-123456}, kValueInt);
      target.SetParam(0.1f, kValueFloat);
      // Chosen to expose a detour through a narrower type: 2412345678 is above the int32_t maximum
      // of 2147483647, and a float, with steps of 256 at this size, could not hold it exactly.
      target.SetParam(2.412345678e9, kValueDouble);
      target.SetParam(text.c_str(), kValueString);
      target.SetParam(static_cast<void*>(&dummyP), kValuePointer);
      target.SetParam(rect, kValueRect);
      target.SetParam(arr, kValueArrayTD);
      target.SetParam(info, kValueFileInfo);
      target.SetParam(block, kValueFileDataBlock);
      text.assign(L"changed");  // the target kept its own copy

      // The scalars, string and pointers start out different from what was set, so an output that
      // a get left untouched fails its check.
      bool b = false;
      int32_t i = 0;
      float f = 0;
      double d = 0;
      std::wstring s;
      void* p = nullptr;
      CWRect r;
      CQCArrayTD* a = nullptr;
      CQFileInfo* fi = nullptr;
      CQFileDataBlock* db = nullptr;
      target.GetParam(&b, kValueBool);
      target.GetParam(&i, kValueInt);
      target.GetParam(&f, kValueFloat);
      target.GetParam(&d, kValueDouble);
      target.GetParam(&s, kValueString);
      target.GetParam(&p, kValuePointer);
      target.GetParam(&r, kValueRect);
      target.GetParam(&a, kValueArrayTD);
      target.GetParam(&fi, kValueFileInfo);
      target.GetParam(&db, kValueFileDataBlock);
      EXPECT_TRUE(b);
      EXPECT_EQ(i, -123456);
      EXPECT_EQ(f, 0.1f);
      EXPECT_EQ(d, 2.412345678e9);
      EXPECT_EQ(s, L"Gr\u00fc\u00dfe \u4e2d");
      EXPECT_EQ(p, &dummyP);
      EXPECT_EQ(r, rect);
      EXPECT_EQ(a, arr);
      EXPECT_EQ(fi, info);
      EXPECT_EQ(db, block);
    });
    EXPECT_FALSE(e.thrown) << "request failed: " << e.message << "\n" << e.callStack;
  });
  EXPECT_TRUE(errors.Entries().empty());
}

TEST_F(CWUIThreadRequests, AnswersOfAnotherTypeAreRefusedWithTheirMessage) {
  // The rows up to the last ask for id 90, which answers an int. The last row wants an int itself,
  // so it has to ask for the bool parameter to get a mismatch.
  const struct {
    std::function<void()> get;
    const char* message;
  } table[] = {
      {[&] { bool v; target.GetParam(&v, kIdWrongType); }, "Returned data type was not boolean, which was expected."},
      {[&] { float v; target.GetParam(&v, kIdWrongType); }, "Returned data type was not float, which was expected."},
      {[&] { double v; target.GetParam(&v, kIdWrongType); }, "Returned data type was not double, which was expected."},
      {[&] { std::wstring v; target.GetParam(&v, kIdWrongType); },
       "Returned data type was not wide character, which was expected."},
      {[&] { void* v; target.GetParam(&v, kIdWrongType); }, "Returned data type was not void*, which was expected."},
      {[&] { CWRect v; target.GetParam(&v, kIdWrongType); },
       "Returned data type was not rectangle, which was expected."},
      {[&] { CQFileInfo* v; target.GetParam(&v, kIdWrongType); },
       "Returned data type was not the expected type of pointer."},
      {[&] { int32_t v; target.GetParam(&v, kValueBool); }, "Returned data type was not integer, which was expected."},
  };
  for (const auto& row : table) {
    // The stack holds GetParam alone: the target answered without error, and the refusal happens
    // on the requester's side.
    EXPECT_TRUE(lv_test::ThrowsError(row.get, row.message, "CWUIThread::GetParam\n"));
  }
  // A set of the wrong type is refused by the target's typed reader.
  EXPECT_TRUE(lv_test::ThrowsError([&] { target.SetParam(1.5, kValueFloat); }, "Wrong data type in set request.",
                                   "CWGetSetData::GetFloat\nCWTestTarget::OnMsgSetParam\nCWUIThread::SetParam\n"));
}

TEST_F(CWUIThreadRequests, TargetErrorArrivesAsACopyWithNamesInOrder) {
  const CQError* caught = nullptr;
  RunOn(asker, [&] {
    try {
      bool v;
      target.GetParam(&v, kIdInnerError);
    } catch (CQError* e) {
      caught = e;
      throw;  // on to the asker's OnIdle and the error dialog
    }
  });
  // RunOn may return while the error is still on its way to the dialog, hence the wait before
  // looking at the entries.
  ASSERT_TRUE(errors.WaitFor(1));
  EXPECT_NE(caught, nullptr);
  EXPECT_NE(caught, target.raised.load()) << "the requester must get a copy";
  const auto shown = errors.Entries();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "Inner failure.");
  // Innermost first, across two threads: the first two names come from the target, the last two
  // from the asker.
  EXPECT_EQ(shown[0].callStack,
            "CWTestTarget::Inner\nCWTestTarget::OnMsgGetParam\nCWUIThread::GetParam\nCWTestAsker::OnIdle\n");

  RunOn(asker, [&] { target.SetParam(true, kIdInnerError); });
  // Entries add up over the test, so the second error is awaited as number 2 and read at index 1.
  ASSERT_TRUE(errors.WaitFor(2));
  EXPECT_EQ(errors.Entries()[1].callStack,
            "CWTestTarget::Inner\nCWTestTarget::OnMsgSetParam\nCWUIThread::SetParam\nCWTestAsker::OnIdle\n");
  // Both workers go on.
  bool b = true;
  // b starts as true, so a false can only have come from the target.
  target.GetParam(&b, kValueBool);
  EXPECT_FALSE(b);
}

TEST_F(CWUIThreadRequests, UnknownParameterAndUnhandledMessage) {
  EXPECT_TRUE(lv_test::ThrowsError(
      [&] {
        double v;
        target.GetParam(&v, 4242);
      },
      "Unknown parameter type.", "CWTestTarget::OnMsgGetParam\nCWUIThread::GetParam\n"));
  // These two messages have no requester to carry an error back to, so their errors end in the
  // target's OnIdle. They are handled in the order posted, which fixes the order of the shown
  // entries.
  target.PutMessage(555);
  target.PutMessage(kMsgGetParam, nullptr);
  ASSERT_TRUE(errors.WaitFor(2));
  const auto shown = errors.Entries();
  EXPECT_EQ(shown[0].message, "Unhandled message in thread queue.");
  EXPECT_EQ(shown[0].callStack, "CWTestTarget::OnIdle\n");
  EXPECT_EQ(shown[1].message, "Null pointer to GetSet object.");
  EXPECT_EQ(shown[1].callStack, "CWTestTarget::OnMsgGetParam\nCWTestTarget::OnIdle\n");
}

TEST_F(CWUIThreadRequests, SetWithoutWaitReturnsAtOnceAndTheTargetTakesIt) {
  target.PutMessage(kMsgBlock);
  // Without this wait the sets could be handled straight away and would not show that the call
  // returns while the target is busy.
  ASSERT_EQ(target.blocked.Wait(10000), lv::WaitResult::Signalled);
  target.SetParamNoWait(CWRect{1, 2, 3, 4}, kValueRect);  // target busy: returns anyway
  target.SetParamNoWait(int32_t{77}, kValueInt, 0);
  target.SetParamNoWait(true, kIdInnerError, 0);  // fails in the target: shown there
  target.release.Set();
  CWRect r;
  int32_t i = 0;
  // This get stands behind the three sets in the queue, so its answer also means that they have
  // been handled.
  target.GetParam(&r, kValueRect);
  target.GetParam(&i, kValueInt);
  EXPECT_EQ(r, (CWRect{1, 2, 3, 4}));
  EXPECT_EQ(i, 77);
  ASSERT_TRUE(errors.WaitFor(1));
  // The override that throws is OnMsgSetParam, but on this path the stack names
  // OnMsgSetParamNoWait, and OnIdle takes the place a requester would have.
  EXPECT_EQ(errors.Entries()[0].callStack,
            "CWTestTarget::Inner\nCWTestTarget::OnMsgSetParamNoWait\nCWTestTarget::OnIdle\n");
}

TEST_F(CWUIThreadRequests, RequestToAStoppedWorkerFailsAtOnce) {
  ASSERT_TRUE(target.StopAndJoin(10000));
  EXPECT_FALSE(target.IsRunning());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(lv_test::ThrowsError(
      [&] {
        bool v;
        target.GetParam(&v, kValueBool);
      },
      "The worker thread is not running.", "CWUIThread::GetParam\n"));
  EXPECT_TRUE(lv_test::ThrowsError([&] { target.SetParamNoWait(CWRect{}, kValueRect); },
                                   "The worker thread is not running.", "CWUIThread::SetParamNoWait\n"));
  // Refused, not waited on: a request that waited for the stopped worker
  // would wait for ever (requests have no limit), so only a hang fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // A plain post reports a stopped worker by returning false, where a request throws.
  EXPECT_FALSE(target.PutMessage(kMsgQuit));

  // A worker without a thread so far refuses requests just as a stopped one does.
  CWTestTarget neverStarted;
  EXPECT_TRUE(
      lv_test::ThrowsError([&] { neverStarted.SetParam(1.0, kValueDouble); }, "The worker thread is not running."));
}

TEST_F(CWUIThreadRequests, RequestsQueuedBehindQuitAreAnsweredWithAnError) {
  target.PutMessage(kMsgBlock);
  ASSERT_EQ(target.blocked.Wait(10000), lv::WaitResult::Signalled);
  target.PutMessage(kMsgQuit);
  std::atomic<int> outcome{0};
  // The get blocks until the target is released, so it needs a thread of its own; on the test's
  // thread release would not be reached.
  std::thread requester([&] {
    const lv_test::CaughtError e = lv_test::Catch([&] {
      double v;
      target.GetParam(&v, kValueDouble);
    });
    // 1 means answered, 2 refused with the expected message, 3 failed with another one; 0 would
    // mean the requester had not finished.
    outcome = !e.thrown ? 1 : e.message == "The worker thread is not running." ? 2 : 3;
  });
  // The blocking message has already left the queue, so a count of 2 is the quit and the get
  // behind it. Releasing earlier could let the quit be handled before the get was queued.
  while (target.GetCount() < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  target.release.Set();
  requester.join();
  EXPECT_EQ(outcome.load(), 2);
  EXPECT_EQ(target.quitSeen.load(), 1);
  EXPECT_TRUE(target.Join(10000));
}

TEST_F(CWUIThreadRequests, AThreadCannotWaitForItself) {
  RunOn(target, [&] {
    EXPECT_TRUE(lv_test::ThrowsError(
        [&] {
          bool v;
          target.GetParam(&v, kValueBool);
        },
        "A thread cannot wait for an answer from itself."));
    // Posts to itself never block, even beyond the ring.
    for (int k = 0; k < 40; ++k) {
      EXPECT_TRUE(target.PutMessage(700));
    }
    // The closure that is running is no longer in the queue, so the count is exactly the 40 posts.
    EXPECT_EQ(target.GetCount(), 40);
    // With true the call has to take out the message it finds, or this loop would not end. It
    // leaves no 700 behind, an id the target does not handle and would report as an error.
    while (target.IsMessageInQueue(700, true)) {
    }
  });
}

TEST_F(CWUIThreadRequests, AbandonedRequestIsFreedByTheTarget) {
  target.PutMessage(kMsgBlock);
  ASSERT_EQ(target.blocked.Wait(10000), lv::WaitResult::Signalled);
  auto* request = new CWGetSetData;
  request->paramId = kValueInt;
  request->SetInt(5);
  ASSERT_TRUE(target.PutMessage(kMsgSetParam, request));
  // The target is still parked, so the set cannot be done within 20 ms and the wait must give up.
  const lv_test::CaughtError error = lv_test::TakeError(request->WaitForDone(20));
  ASSERT_TRUE(error.thrown);
  EXPECT_EQ(error.message, "Get or Set operation timed out.");
  EXPECT_EQ(error.callStack, "CWGetSetData::WaitForDone\n");
  // From here the record is the target's: it frees it when it gets to it.
  target.release.Set();
  int32_t i = 0;
  // Queued behind the abandoned set, so the 5 shows that giving up on the wait does not cancel the
  // set.
  target.GetParam(&i, kValueInt);
  EXPECT_EQ(i, 5);
}

TEST(CWUIThread, IdleWorkerBlocksAndAnnouncesItselfOnce) {
  lv::HeadlessUiLoop ui;
  lv::UiPostTarget* previous = lv::SetUiPostTarget(&ui);
  {
    // The inner block destroys the worker, and with it its thread, before the previous post target
    // comes back and ui goes away.
    CWTestTarget worker;
    ASSERT_TRUE(worker.StartUIThread());
    ASSERT_EQ(worker.started.Wait(10000), lv::WaitResult::Signalled);
    bool v;
    // A full round trip first, so that start-up work is over before the first clock reading.
    worker.GetParam(&v, kValueBool);
    timespec before{}, after{};
    // This is the CPU time of the worker's thread, not wall time: blocking for 300 ms adds next to
    // nothing, polling would add up.
    clock_gettime(worker.cpuClock, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clock_gettime(worker.cpuClock, &after);
    // The nanosecond part may be negative and the seconds make up for it: from 1 s 999000000 ns to
    // 2 s 1000000 ns is 1000 - 998 = 2 ms.
    const double idleMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(idleMs, 10.0) << "an idle worker must block, not poll";
    worker.GetParam(&v, kValueBool);
    ASSERT_TRUE(worker.StopAndJoin(10000));
    int ready = 0;
    // Read after the join, so no later announcement can be missed. The worker went idle more than
    // once but may have posted its ready message just once.
    ui.ProcessPending([&](const lv::UiMessage& m) {
      if (m.id == kWmWorkerReady && m.sender == &worker) {
        ++ready;
      }
    });
    EXPECT_EQ(ready, 1);
  }
  lv::SetUiPostTarget(previous);
}

TEST(CWUIThread, FailedSaveStillReplies) {
  ShownErrors errors;
  lv::HeadlessUiLoop ui;
  lv::UiPostTarget* previous = lv::SetUiPostTarget(&ui);
  {
    CWTestTarget worker;
    ASSERT_TRUE(worker.StartUIThread());
    CQAppSettings store;
    const lv_test::TempDir dir;  // the run's own: other runs go on beside it
    store.SetFileName(dir.Path() / "failed-save.config");
    const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
    worker.PutSaveSettings(save);
    // Queued behind the failing save to show that the worker goes on with its next message.
    worker.PutMessage(kMsgRecallSettings, &store);
    ASSERT_TRUE(errors.WaitFor(1));
    ASSERT_TRUE(worker.StopAndJoin(10000));
    std::vector<uint32_t> ids;
    ui.ProcessPending([&](const lv::UiMessage& m) { ids.push_back(m.id); });
    // The saved reply is expected although the handler threw, and before the recall, in the order
    // the messages were put.
    EXPECT_EQ(ids, (std::vector<uint32_t>{kWmWorkerReady, kWmWorkerSaved, kWmWorkerRecalled}));
    const auto shown = errors.Entries();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].callStack,
              "CWTestTarget::SaveKeys\nCWTestTarget::OnMsgSaveSettings\nCWTestTarget::OnIdle\n");
  }
  lv::SetUiPostTarget(previous);
}

}  // namespace

namespace {

// Several threads at once: every answer belongs to its own request.
TEST_F(CWUIThreadRequests, ConcurrentRequestersGetTheirOwnAnswers) {
  // Tied to the ids 800 to 803 in OnMsgGetParam: more threads need more cases there.
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      for (int k = 0; k < kRounds; ++k) {
        try {
          // Each thread owns one parameter: the target echoes index * 1000 + id.
          int32_t v = -1;
          target.GetParam(&v, 800 + t, k);
          // Thread 2 in round 5 expects 5802; an answer meant for another thread or round gives a
          // different number.
          if (v != k * 1000 + 800 + t) {
            ++wrong;
          }
          // Mixes refused answers in with the good ones, in rounds 0, 7, 14 and so on up to 294.
          if (k % 7 == 0) {
            bool b;
            target.GetParam(&b, kIdWrongType);
            ++wrong;  // must have thrown
          }
        } catch (CQError* e) {
          delete e;
        }
      }
    });
  }
  // Meanwhile the asker fills the target's queue beyond its ring from another worker.
  RunOn(asker, [&] {
    for (int k = 0; k < 200; ++k) {
      target.SetParamNoWait(int32_t{k}, kValueInt, 0);
    }
  });
  for (auto& th : threads) {
    th.join();
  }
  EXPECT_EQ(wrong.load(), 0);
  int32_t last = -1;
  // RunOn has returned, so all 200 sets are already queued and this get comes after the last of
  // them, k = 199.
  target.GetParam(&last, kValueInt);
  EXPECT_EQ(last, 199) << "messages from one producer keep their order";
}

// Give-ups racing with answers: whichever side sees the other's mark frees the
// record, exactly once (the sanitizer builds check for leaks and double frees).
TEST_F(CWUIThreadRequests, GiveUpsRacingWithAnswersFreeEachRecordOnce) {
  int answered = 0, abandoned = 0;
  for (int k = 0; k < 300; ++k) {
    auto* request = new CWGetSetData;
    request->paramId = kValueInt;
    request->SetInt(k);
    ASSERT_TRUE(target.PutMessage(kMsgSetParam, request));
    // A limit of 0 in every third round favours giving up, 1 ms favours an answer. A null result
    // leaves the record with this side, which deletes it; an error means only the error is ours to
    // delete.
    if (CQError* error = request->WaitForDone(k % 3 == 0 ? 0 : 1)) {
      delete error;
      ++abandoned;  // the target frees the record
    } else {
      EXPECT_FALSE(request->IsAbandoned());
      EXPECT_EQ(request->GetError(), nullptr);
      delete request;
      ++answered;
    }
  }
  int32_t v = -1;
  // Stands behind all 300 sets, so abandoned ones have been handled too by the time it returns,
  // and the last value wins.
  target.GetParam(&v, kValueInt);
  EXPECT_EQ(v, 299);
  // How the rounds split depends on timing, so only the sum is checked.
  EXPECT_EQ(answered + abandoned, 300);
}

TEST(CWThreadWait, AThreadsOwnWaitServesItsRequests) {
  CWTestTarget target;
  ASSERT_TRUE(target.StartUIThread());
  int calls = 0;
  // Counts the waits and passes the result through unchanged, since the request depends on it.
  CWSetThreadEventWait([&](const lv::PlatformEvent& e, uint32_t timeoutMs) {
    ++calls;
    return e.Wait(timeoutMs);
  });
  bool b = true;
  target.GetParam(&b, kValueBool);
  // The function refers to the local calls, so it must be taken out before this test returns.
  CWSetThreadEventWait(nullptr);
  EXPECT_FALSE(b);
  EXPECT_EQ(calls, 1);
  target.GetParam(&b, kValueBool);
  EXPECT_EQ(calls, 1) << "the plain wait is back";
}

}  // namespace

namespace {

TEST(CWUIThread, RestartAfterStopAndNoSecondThread) {
  CWTestTarget worker;
  ASSERT_TRUE(worker.StartUIThread());
  EXPECT_FALSE(worker.StartUIThread()) << "already running";
  worker.SetParam(int32_t{4}, kValueInt);
  ASSERT_TRUE(worker.StopAndJoin(10000));
  ASSERT_TRUE(worker.StartUIThread());
  int32_t v = 0;
  worker.GetParam(&v, kValueInt);
  EXPECT_EQ(v, 4) << "the object keeps its state across threads";
  // The first stop accounts for this one; the second thread is still running and gets its quit
  // from the destructor.
  EXPECT_EQ(worker.quitSeen.load(), 1);
}

}  // namespace

namespace {

class CWFailingStart : public CWUIThread {
 public:
  CWFailingStart() : CWUIThread("CWFailingStart") {}
  ~CWFailingStart() override { StopAndJoin(); }

 protected:
  bool InitInstance() override { throw new CQError("Cannot build the hosted object.", "CWHosted::CWHosted"); }
};

TEST(CWUIThread, AFailedInitInstanceIsShownAndRequestsFailAtOnce) {
  ShownErrors errors;
  CWFailingStart worker;
  // Starting succeeds even though InitInstance throws, because the failure happens later, on the
  // new thread.
  ASSERT_TRUE(worker.StartUIThread());
  ASSERT_TRUE(errors.WaitFor(1));
  // No quit was posted: the thread has to end by itself after the failed start.
  ASSERT_TRUE(worker.Join(10000));
  // The stack ends in InitInstance and not in OnIdle, as the error came before any message was
  // handled.
  EXPECT_EQ(errors.Entries()[0].callStack, "CWHosted::CWHosted\nCWFailingStart::InitInstance\n");
  EXPECT_TRUE(lv_test::ThrowsError(
      [&] {
        bool v;
        worker.GetParam(&v, 1);
      },
      "The worker thread is not running."));
}

}  // namespace
