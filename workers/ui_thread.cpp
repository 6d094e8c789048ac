#include "workers/ui_thread.h"

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/ui_post.h"
#include "platform/window_messages.h"
#include "workers/settings_file.h"
#include "workers/thread_wait.h"

namespace {

constexpr const char* kNotRunning = "The worker thread is not running.";

// What message 5 carries: its own reference to the save, freed by the
// handler, or with the messages a worker never handled.
using SaveReference = std::shared_ptr<CQSettingsSave>;

// Runs f; any exception that is not a CQError becomes one, so that workers
// report every failure the same way.
template <typename F>
void AsCQError(F&& f) {
  try {
    f();
  } catch (CQError*) {
    throw;
  } catch (const std::bad_alloc&) {
    throw new CQError(1);
  } catch (const std::exception& ex) {
    throw new CQError(ex.what());
  }
}

}  // namespace

CWUIThread::CWUIThread(const char* className, const char* threadName)
    : className_(className != nullptr ? className : "CWUIThread"),
      threadName_(threadName != nullptr ? threadName : className_) {}

CWUIThread::~CWUIThread() { StopAndJoin(); }

std::string CWUIThread::NameOf(const char* method) const { return className_ + "::" + method; }

bool CWUIThread::StartUIThread() {
  if (thread_.WasStarted()) {
    if (thread_.IsRunning()) {
      return false;  // one thread per worker object
    }
    thread_.Join();  // an ended thread may be started again
  }
  if (!lv::Swallowed("a worker that did not start answers every request with its own error", [&] { Initialize(); })) {
    return false;
  }
  if (!thread_.Start([this] { Run(); }, threadName_)) {
    Close();
    return false;
  }
  return true;
}

bool CWUIThread::Join(uint32_t timeoutMs) { return thread_.Join(timeoutMs); }

bool CWUIThread::StopAndJoin(uint32_t timeoutMs) {
  if (!thread_.WasStarted()) {
    return true;
  }
  if (IsOwnerThread() && thread_.IsRunning()) {
    RequestQuit();  // a thread cannot wait for its own end
    return false;
  }
  if (thread_.IsRunning() && GetCapacity() != 0) {
    lv::Swallowed("a quit that cannot be queued is waited for all the same", [&] { PutMessage(kMsgQuit); });
  }
  return thread_.Join(timeoutMs);
}

void CWUIThread::Run() {
  SetOwnerThread(std::this_thread::get_id());
  quit_ = false;
  readyPosted_ = false;
  bool initialised = false;
  lv::NamedShown(NameOf("InitInstance"), [&] {
    AsCQError([&] { initialised = InitInstance(); });
  });
  if (initialised) {
    long count = 0;
    while (!quit_) {
      if (OnIdle(count)) {
        ++count;
      } else if (!quit_) {
        count = 0;
        WaitForWork();
      }
    }
  }
  lv::NamedShown(NameOf("ExitInstance"), [&] {
    AsCQError([&] { ExitInstance(); });
  });
  FailHeldMessages();
  if (!readyPosted_) {
    // It never announced itself (its start failed): whoever waits for
    // that hears it will not come.
    lv::PostToUi(kWmWorkerEnded, this);
  }
}

void CWUIThread::FailHeldMessages() {
  for (const CWThreadMessage& msg : Close()) {
    auto* request = static_cast<CWGetSetData*>(msg.parameter);
    if (request == nullptr) {
      continue;
    }
    if (msg.id == kMsgGetParam || msg.id == kMsgSetParam) {
      request->Fail(new CQError(kNotRunning),
                    NameOf(msg.id == kMsgGetParam ? "OnMsgGetParam" : "OnMsgSetParam").c_str());
    } else if (msg.id == kMsgSetParamNoWait) {
      delete request;
    } else if (msg.id == kMsgSaveSettings) {
      delete static_cast<SaveReference*>(msg.parameter);
    }
  }
}

bool CWUIThread::InitInstance() { return true; }

void CWUIThread::ExitInstance() {}

bool CWUIThread::OnIdle(long /*count*/) {
  if (!readyPosted_) {
    lv::PostToUi(kWmWorkerReady, this);
    readyPosted_ = true;
  }
  bool retrieved = true;
  lv::NamedShown(NameOf("OnIdle"), [&] {
    // Window messages of the thread's own windows come before queue messages.
    bool handledWindowMessage = false;
    AsCQError([&] { handledWindowMessage = lv::DispatchOneWindowMessage(); });
    if (handledWindowMessage) {
      return;
    }
    CWThreadMessage msg;
    if (!RetrieveMessage(&msg)) {
      retrieved = false;
      return;
    }
    // What sets answered during the message stored is applied after it,
    // whatever became of it; only then is the message's generation let go
    // (what it stored is in the worker's log by then).
    struct After {
      CWUIThread* thread;
      const CWThreadMessage& msg;
      ~After() {
        lv::NamedShown(thread->NameOf("AfterMessage"), [&] {
          AsCQError([&] { thread->AfterMessage(); });
        });
        thread->Finished(msg);
      }
    } after{this, msg};
    messageStamp_ = msg.stamp;
    AsCQError([&] { OnMessage(msg); });
  });
  return retrieved;
}

void CWUIThread::WaitForWork() { lv::WaitForQueueOrWindowMessages(MessagesPresentEvent()); }

void CWUIThread::OnMessage(const CWThreadMessage& msg) {
  switch (msg.id) {
    case kMsgQuit:
      RequestQuit();
      return;
    case kMsgGetParam:
      OnMsgGetParam(msg.parameter);
      return;
    case kMsgSetParam:
      OnMsgSetParam(msg.parameter);
      return;
    case kMsgSetParamNoWait:
      OnMsgSetParamNoWait(msg.parameter);
      return;
    case kMsgSaveSettings:
      OnMsgSaveSettings(msg.parameter);
      return;
    case kMsgRecallSettings:
      OnMsgRecallSettings(msg.parameter);
      return;
    default:
      throw new CQError("Unhandled message in thread queue.");
  }
}

void CWUIThread::OnMsgGetParam(CWGetSetData& /*request*/) { throw new CQError("Unknown parameter type."); }

void CWUIThread::OnMsgSetParam(CWGetSetData& /*request*/) { throw new CQError("Unknown parameter type."); }

void CWUIThread::OnMsgSetParamNoWait(CWGetSetData& request) { OnMsgSetParam(request); }

void CWUIThread::OnMsgSaveSettings(CQSettingsSave& /*save*/) {}

void CWUIThread::OnMsgRecallSettings(CQAppSettings& /*settings*/) {}

template <typename Handler>
bool CWUIThread::HandleRequest(Handler handler, CWGetSetData* request, const char* name) {
  afterAnswer_ = nullptr;
  inRequestHandler_ = true;
  try {
    AsCQError(handler);
  } catch (CQError* e) {
    inRequestHandler_ = false;
    afterAnswer_ = nullptr;
    request->Fail(e, NameOf(name).c_str());
    return false;
  }
  inRequestHandler_ = false;
  return true;
}

void CWUIThread::OnMsgGetParam(void* parameter) {
  auto* request = static_cast<CWGetSetData*>(parameter);
  if (request == nullptr) {
    throw new CQError("Null pointer to GetSet object.", NameOf("OnMsgGetParam").c_str());
  }
  if (!HandleRequest([&] { OnMsgGetParam(*request); }, request, "OnMsgGetParam")) {
    return;
  }
  request->Complete();
  RunAnswerWork("OnMsgGetParam");
}

void CWUIThread::OnMsgSetParam(void* parameter) {
  auto* request = static_cast<CWGetSetData*>(parameter);
  if (request == nullptr) {
    throw new CQError("Null pointer to GetSet object.", NameOf("OnMsgSetParam").c_str());
  }
  if (!HandleRequest([&] { OnMsgSetParam(*request); }, request, "OnMsgSetParam")) {
    return;
  }
  request->Complete();
  RunAnswerWork("OnMsgSetParam");
}

void CWUIThread::OnMsgSetParamNoWait(void* parameter) {
  auto* request = static_cast<CWGetSetData*>(parameter);
  if (request == nullptr) {
    throw new CQError("Null pointer to GetSet object.", NameOf("OnMsgSetParamNoWait").c_str());
  }
  // Nobody waits: the request is freed here and a failure goes to OnIdle.
  std::unique_ptr<CWGetSetData> owned(request);
  afterAnswer_ = nullptr;
  inRequestHandler_ = true;
  try {
    AsCQError([&] { OnMsgSetParamNoWait(*owned); });
  } catch (CQError* e) {
    inRequestHandler_ = false;
    afterAnswer_ = nullptr;
    e->AddToCallStack(NameOf("OnMsgSetParamNoWait").c_str());
    throw;
  }
  inRequestHandler_ = false;
  owned.reset();
  RunAnswerWork("OnMsgSetParamNoWait");
}

bool CWUIThread::AnswersWhileBusy(int32_t /*message*/, const CWGetSetData* /*request*/) const { return false; }

bool CWUIThread::MayBeOvertaken(int32_t /*message*/) const { return false; }

bool CWUIThread::AnswersWhileBusy(const CWThreadMessage& m) const {
  switch (m.id) {
    case kMsgGetParam:
    case kMsgSetParam:
      return m.parameter != nullptr && AnswersWhileBusy(m.id, static_cast<const CWGetSetData*>(m.parameter));
    case kMsgSaveSettings:
    case kMsgRecallSettings:
      return AnswersWhileBusy(m.id, nullptr);
    default:
      return false;
  }
}

void CWUIThread::AfterMessage() {}

void CWUIThread::ServeWhileBusy() { ServeAndLook(); }

bool CWUIThread::ServeAndLook() {
  if (servingWhileBusy_) {
    // A handler served here is waiting itself: nothing more is served until
    // it returns, and whatever may not be overtaken waits for it.
    bool stopped = false;
    CWThreadMessage none;
    RetrieveMessageIf([](const CWThreadMessage&) { return false; }, &none, [&](const CWThreadMessage& m) {
      stopped = !MayBeOvertaken(m.id);
      return !stopped;
    });
    return stopped;
  }
  servingWhileBusy_ = true;
  // The job may be a request handler itself: its own state comes back after.
  const bool jobInHandler = inRequestHandler_;
  std::function<void()> jobWork = std::move(afterAnswer_);
  afterAnswer_ = nullptr;
  const CWStamp jobStamp = messageStamp_;
  CWThreadMessage msg;
  // The look that ends the serving says where it stopped: at a message it
  // may not pass, or at the end of the queue. Both are decided in the one
  // look under the queue's lock, so a request put after it is a message put
  // after the look, never one taken for other work.
  bool stopped = false;
  auto pass = [&](const CWThreadMessage& m) {
    stopped = !MayBeOvertaken(m.id);
    return !stopped;
  };
  for (;;) {
    stopped = false;
    if (!RetrieveMessageIf([this](const CWThreadMessage& m) { return AnswersWhileBusy(m); }, &msg, pass)) break;
    // The handler in turn; each answers or replies and shows its own error.
    messageStamp_ = msg.stamp;
    lv::NamedShown(NameOf("OnIdle"), [&] { AsCQError([&] { CWUIThread::OnMessage(msg); }); });
    Finished(msg);
    afterAnswer_ = nullptr;
  }
  inRequestHandler_ = jobInHandler;
  afterAnswer_ = std::move(jobWork);
  messageStamp_ = jobStamp;
  servingWhileBusy_ = false;
  return stopped;
}

void CWUIThread::ServeWhileWaiting() {
  CWSetThreadEventWait([this](const lv::PlatformEvent& event, uint32_t timeoutMs) {
    return WaitServing(event, timeoutMs);
  });
}

lv::WaitResult CWUIThread::WaitServing(const lv::PlatformEvent& event, uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto left = [&]() -> uint32_t {
    if (timeoutMs == lv::kWaitForever) {
      return lv::kWaitForever;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<uint32_t>(timeoutMs - spent);
  };
  for (;;) {
    if (event.IsSet()) {
      return lv::WaitResult::Signalled;
    }
    // Reset before the look: a message put after it wakes the wait below.
    ResetMessagePut();
    if (ServeAndLook()) {
      // The oldest message that may not be overtaken is other work: it waits
      // for the job, and so does everything behind it.
      return lv::WaitOnThisThread(event, left());
    }
    const lv::PlatformEvent* events[] = {&event, &MessagePutEvent()};
    const int which = lv::WaitForAny(events, 2, left());
    if (which < 0) {
      return lv::WaitResult::TimedOut;
    }
    if (which == 0) {
      return lv::WaitResult::Signalled;
    }
  }
}

void CWUIThread::RunAfterAnswer(std::function<void()> work) {
  if (!work) {
    return;
  }
  if (!inRequestHandler_) {
    work();
    return;
  }
  if (afterAnswer_) {
    // Two pieces of work from one handler run in the order given.
    afterAnswer_ = [first = std::move(afterAnswer_), second = std::move(work)] {
      first();
      second();
    };
  } else {
    afterAnswer_ = std::move(work);
  }
}

void CWUIThread::RunAnswerWork(const char* handler) {
  std::function<void()> work = std::move(afterAnswer_);
  afterAnswer_ = nullptr;
  if (!work) {
    return;
  }
  lv::Named(NameOf(handler), [&] {
    AsCQError([&] { work(); });
  });
}

bool CWUIThread::PutSaveSettings(const std::shared_ptr<CQSettingsSave>& save) {
  auto reference = std::make_unique<SaveReference>(save);
  if (!PutMessage(kMsgSaveSettings, reference.get())) {
    return false;
  }
  reference.release();  // the message holds it now
  return true;
}

void CWUIThread::OnMsgSaveSettings(void* parameter) {
  const std::unique_ptr<SaveReference> reference(static_cast<SaveReference*>(parameter));
  CQSettingsSave* save = reference ? reference->get() : nullptr;
  // The reply goes out whatever happened, so that the save chain goes on;
  // lParam 1 tells the main window this link's keys were not written. The
  // link's own error is shown first (with the lines the message loop would
  // add), so that it always comes before what the main window says when the
  // chain ends, however fast the other links answer. A save abandoned
  // meanwhile (the program is ending) refuses what the link writes: that is
  // the abandonment doing its work, not an error to show.
  const bool failed = !lv::NamedShown(NameOf("OnIdle"), [&] {
    lv::Named(NameOf("OnMsgSaveSettings"), [&] {
      if (save == nullptr) {
        throw new CQError("Null pointer to settings object.");
      }
      if (save->IsAbandoned()) {
        return;
      }
      try {
        AsCQError([&] { OnMsgSaveSettings(*save); });
      } catch (CQError* e) {
        if (!save->IsAbandoned()) throw;
        delete e;
      }
    });
  });
  lv::PostToUi(kWmWorkerSaved, this, 0, failed ? 1 : 0);
}

void CWUIThread::OnMsgRecallSettings(void* parameter) {
  // As for a save: the link's error is shown before its reply goes out.
  lv::NamedShown(NameOf("OnIdle"), [&] {
    lv::Named(NameOf("OnMsgRecallSettings"), [&] {
      if (parameter == nullptr) {
        throw new CQError("Null pointer to settings object.");
      }
      AsCQError([&] { OnMsgRecallSettings(*static_cast<CQAppSettings*>(parameter)); });
    });
  });
  lv::PostToUi(kWmWorkerRecalled, this);
}

// ---------------------------------------------------------------------------
// Requests

template <typename Fill, typename Read>
void CWUIThread::Request(int32_t message, const char* name, int32_t id, int32_t index, Fill fill, Read read) {
  lv::Named(name, [&] {
    if (GetCapacity() == 0 || IsClosed()) {
      throw new CQError(kNotRunning);
    }
    if (IsOwnerThread()) {
      throw new CQError("A thread cannot wait for an answer from itself.");
    }
    // Freed here when it was not queued or has been answered.
    std::unique_ptr<CWGetSetData> request(new CWGetSetData);
    request->paramId = id;
    request->index = index;
    fill(*request);
    if (!PutMessage(message, request.get())) {
      throw new CQError(kNotRunning);
    }
    if (CQError* waitError = request->WaitForDone()) {
      static_cast<void>(request.release());  // abandoned: the target frees it
      throw waitError;
    }
    if (request->GetError() != nullptr) {
      throw request->GetError()->MakeCopy();
    }
    read(*request);
  });
}

template <typename Fill>
void CWUIThread::RequestNoWait(int32_t id, int32_t index, Fill fill) {
  lv::Named("CWUIThread::SetParamNoWait", [&] {
    if (GetCapacity() == 0 || IsClosed()) {
      throw new CQError(kNotRunning);
    }
    // Freed here unless queued: the queue's reader frees it then.
    std::unique_ptr<CWGetSetData> request(new CWGetSetData);
    request->paramId = id;
    request->index = index;
    fill(*request);
    if (!PutMessage(kMsgSetParamNoWait, request.get())) {
      throw new CQError(kNotRunning);
    }
    static_cast<void>(request.release());
  });
}

namespace {
constexpr const char* kSetName = "CWUIThread::SetParam";
constexpr const char* kGetName = "CWUIThread::GetParam";
auto NoRead = [](CWGetSetData&) {};

template <typename T>
void CheckOut(T* out) {
  if (out == nullptr) {
    throw new CQError("Null pointer to output data.", kGetName);
  }
}

void ExpectType(const CWGetSetData& r, int32_t type, const char* message) {
  if (r.valueType != type) {
    throw new CQError(message);
  }
}
}  // namespace

void CWUIThread::SetParam(bool value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetBool(value); }, NoRead);
}
void CWUIThread::SetParam(int32_t value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetInt(value); }, NoRead);
}
void CWUIThread::SetParam(float value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetFloat(value); }, NoRead);
}
void CWUIThread::SetParam(double value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetDouble(value); }, NoRead);
}
void CWUIThread::SetParam(const wchar_t* value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetStringRef(value); }, NoRead);
}
void CWUIThread::SetParam(void* value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetPointer(value); }, NoRead);
}
void CWUIThread::SetParam(const CWRect& value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetRect(value); }, NoRead);
}
void CWUIThread::SetParam(CQCArrayTD* value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetArrayTD(value); }, NoRead);
}
void CWUIThread::SetParam(CQFileInfo* value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetFileInfo(value); }, NoRead);
}
void CWUIThread::SetParam(CQFileDataBlock* value, int32_t id, int32_t index) {
  Request(kMsgSetParam, kSetName, id, index, [&](CWGetSetData& r) { r.SetFileDataBlock(value); }, NoRead);
}

void CWUIThread::SetParamNoWait(const CWRect& value, int32_t id) {
  RequestNoWait(id, 0, [&](CWGetSetData& r) { r.SetRect(value); });
}
void CWUIThread::SetParamNoWait(bool value, int32_t id, int32_t index) {
  RequestNoWait(id, index, [&](CWGetSetData& r) { r.SetBool(value); });
}
void CWUIThread::SetParamNoWait(int32_t value, int32_t id, int32_t index) {
  RequestNoWait(id, index, [&](CWGetSetData& r) { r.SetInt(value); });
}
void CWUIThread::SetParamNoWait(double value, int32_t id, int32_t index) {
  RequestNoWait(id, index, [&](CWGetSetData& r) { r.SetDouble(value); });
}

void CWUIThread::GetParam(bool* out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueBool, "Returned data type was not boolean, which was expected.");
    *out = r.boolValue;
  });
}
void CWUIThread::GetParam(int32_t* out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueInt, "Returned data type was not integer, which was expected.");
    *out = r.intValue;
  });
}
void CWUIThread::GetParam(float* out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueFloat, "Returned data type was not float, which was expected.");
    *out = r.floatValue;
  });
}
void CWUIThread::GetParam(double* out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueDouble, "Returned data type was not double, which was expected.");
    *out = r.doubleValue;
  });
}
void CWUIThread::GetParam(std::wstring* out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueString, "Returned data type was not wide character, which was expected.");
    if (r.stringValue != nullptr) {
      out->assign(r.stringValue);
    } else {
      out->clear();
    }
  });
}
void CWUIThread::GetParam(void** out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValuePointer, "Returned data type was not void*, which was expected.");
    *out = r.pointerValue;
  });
}
void CWUIThread::GetParam(CWRect* out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueRect, "Returned data type was not rectangle, which was expected.");
    *out = r.rectValue;
  });
}
void CWUIThread::GetParam(CQCArrayTD** out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueArrayTD, "Returned data type was not the expected type of pointer.");
    *out = static_cast<CQCArrayTD*>(r.pointerValue);
  });
}
void CWUIThread::GetParam(CQFileInfo** out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueFileInfo, "Returned data type was not the expected type of pointer.");
    *out = static_cast<CQFileInfo*>(r.pointerValue);
  });
}
void CWUIThread::GetParam(CQFileDataBlock** out, int32_t id, int32_t index) {
  CheckOut(out);
  Request(kMsgGetParam, kGetName, id, index, [](CWGetSetData&) {}, [&](CWGetSetData& r) {
    ExpectType(r, kValueFileDataBlock, "Returned data type was not the expected type of pointer.");
    *out = static_cast<CQFileDataBlock*>(r.pointerValue);
  });
}
