#include "platform/gui/modal_bridge.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace lv {

namespace {

// One modal call. Shared between the caller, the GUI-thread side and the
// done callbacks handed to open(); answered exactly once.
struct ModalRequest {
  ModalOpen open;
  int cancelResult = 0;
  int result = 0;
  bool answered = false;       // guarded by g_mutex
  bool counted = false;        // GUI thread: EnterModal was called for it
  QPointer<QWidget> widget;    // GUI thread: the top-level widget open() returned
  uint64_t serial = 0;         // GUI thread: when it was opened (counts openings)
  bool forWorker = false;      // a worker asked for it (and waits for the answer)
  // The user's command the worker handles as it asks (null: none): what it
  // opens is the user's, and takes the keys typed after that command. Let
  // go once opened.
  std::shared_ptr<const void> usersCommand;
  PlatformEvent finished;
};
using RequestPtr = std::shared_ptr<ModalRequest>;

std::mutex g_mutex;
bool g_closed = true;                 // guarded by g_mutex
std::vector<RequestPtr> g_pending;    // guarded by g_mutex
std::atomic<int> g_openCount{0};

// GUI thread only.
int g_modalDepth = 0;
uint64_t g_openings = 0;  // modal things opened so far
std::function<void()> g_afterModals;  // CloseModalsThen's work, waiting for depth 0
std::deque<std::function<void()>> g_deferred;
bool g_deferredScheduled = false;

void RunDeferred();

void ScheduleDeferred() {
  if (g_deferredScheduled || (g_deferred.empty() && !g_afterModals)) {
    return;
  }
  g_deferredScheduled = true;
  QTimer::singleShot(0, gui_internal::RuntimeObject(), gui_internal::Guard(LoopEntry::kTimer, [] {
    g_deferredScheduled = false;
    RunDeferred();
  }));
}

// Deferred work runs from the event loop: an error it lets escape is
// reported by the loop guard, and the rest of the work still runs.
void RunWork(const std::function<void()>& work) { gui_internal::Guarded(LoopEntry::kDeferred, work); }

void RunDeferred() {
  if (g_modalDepth == 0 && g_afterModals) {
    std::function<void()> work = std::move(g_afterModals);
    g_afterModals = nullptr;
    RunWork(work);
  }
  while (g_modalDepth == 0 && !g_deferred.empty()) {
    std::function<void()> work = std::move(g_deferred.front());
    g_deferred.pop_front();
    RunWork(work);
  }
}

// Hands the result back (the first time only).
void Answer(const RequestPtr& request, int result) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (request->answered) {
      return;
    }
    request->answered = true;
    // Once the bridge is closed every call returns its cancel result.
    request->result = g_closed ? request->cancelResult : result;
    for (size_t i = 0; i < g_pending.size(); ++i) {
      if (g_pending[i] == request) {
        g_pending.erase(g_pending.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  if (request->counted) {
    request->counted = false;
    g_openCount.fetch_sub(1);
    gui_internal::LeaveModal();
  }
  request->finished.Set();
}

bool IsAnswered(const RequestPtr& request) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return request->answered;
}

std::mutex g_observerMutex;
std::function<void(ShownModal&)> g_observer;  // guarded by g_observerMutex

std::function<void(ShownModal&)> Observer() {
  std::lock_guard<std::mutex> lock(g_observerMutex);
  return g_observer;
}

// What the observer sees.
class ShownRequest : public ShownModal {
 public:
  explicit ShownRequest(RequestPtr request) : request_(std::move(request)) {}
  std::wstring Title() const override {
    QWidget* w = request_->widget.data();
    return w != nullptr ? w->windowTitle().toStdWString() : std::wstring();
  }
  std::string KindName() const override {
    QWidget* w = request_->widget.data();
    return w != nullptr ? std::string(w->metaObject()->className()) : std::string();
  }
  void* Widget() const override { return request_->widget.data(); }
  void Finish(int result) override {
    if (auto* dialog = qobject_cast<QDialog*>(request_->widget.data())) {
      dialog->done(result);
    }
    Answer(request_, result);  // no-op when the dialog's own done answered
  }
  bool Finished() const override { return IsAnswered(request_); }

 private:
  RequestPtr request_;
};

// The observer sees the thing once its show events have been served.
void ShowToObserver(const RequestPtr& request) {
  QTimer::singleShot(0, gui_internal::RuntimeObject(), gui_internal::Guard(LoopEntry::kTimer, [request] {
    if (IsAnswered(request)) {
      return;
    }
    if (auto observer = Observer()) {
      ShownRequest shown(request);
      observer(shown);
    }
  }));
}

// GUI thread: opens the request's modal thing.
void StartRequest(const RequestPtr& request) {
  if (IsAnswered(request)) {
    return;  // closed (or cancelled) before it got here
  }
  request->counted = true;
  request->serial = ++g_openings;
  g_openCount.fetch_add(1);
  gui_internal::EnterModal();
  ModalDone done = [request](int result) {
    if (IsGuiThread()) {
      Answer(request, result);
    } else {
      gui_internal::PostToGuiThread([request, result] { Answer(request, result); });
    }
  };
  QWidget* shown = nullptr;
  try {
    const std::shared_ptr<const void> command = std::move(request->usersCommand);
    gui_internal::RunForUsersCommand(command, [&] { shown = request->open(done); });
  } catch (...) {
    Answer(request, request->cancelResult);
    return;
  }
  request->widget = shown;
  if (IsAnswered(request)) {
    return;
  }
  gui_internal::ModalOpened();
  if (shown != nullptr) {
    // A dialog deleted before it finished (with the window it was shown
    // over, which its owner let go meanwhile) never sends its finished
    // signal: its deletion answers cancel, or the call would wait for ever.
    // After the dialog's own answer this is ignored.
    QObject::connect(shown, &QObject::destroyed,
                     gui_internal::Guard(LoopEntry::kSlot, [request] { Answer(request, request->cancelResult); }));
  }
  ShowToObserver(request);
}

}  // namespace

namespace gui_internal {

void EnterModal() { ++g_modalDepth; }

void LeaveModal() {
  if (g_modalDepth > 0) {
    --g_modalDepth;
  }
  if (g_modalDepth == 0) {
    ScheduleDeferred();
  }
}

void OpenModalBridge() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_closed = false;
  g_afterModals = nullptr;
  g_deferred.clear();
  g_deferredScheduled = false;
}

void CloseModalBridge() {
  std::vector<RequestPtr> pending;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_closed = true;
    pending.swap(g_pending);
    // Put them back so Answer finds and removes each one.
    g_pending = pending;
  }
  // Each window is closed before its caller is released: closing runs the
  // dialog's own cancel handlers, which may still use the caller's objects,
  // so the caller must not return (and perhaps destroy them) before they have
  // run. The answer is the cancel result whatever those handlers chose.
  for (const RequestPtr& request : pending) {
    QPointer<QWidget> widget = request->widget;
    if (widget) {
      if (auto* dialog = qobject_cast<QDialog*>(widget.data())) {
        dialog->reject();
      } else {
        widget->close();
      }
    }
    Answer(request, request->cancelResult);
  }
  g_deferred.clear();
}

void ShowAgainToObserver(const QWidget* widget) {
  RequestPtr found;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const RequestPtr& request : g_pending) {
      if (request->widget.data() == widget) {
        found = request;
      }
    }
  }
  if (found) {
    ShowToObserver(found);
  }
}

uint64_t ModalOpenings() { return g_openings; }

bool IsOpenedSince(const QWidget* window, uint64_t openings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const RequestPtr& request : g_pending) {
    if (request->serial > openings && request->widget.data() == window) {
      return true;
    }
  }
  return false;
}

bool IsOpenedForWorker(const QWidget* window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const RequestPtr& request : g_pending) {
    if (request->forWorker && request->widget && request->widget.data() == window) {
      return true;
    }
  }
  return false;
}

bool AnyOpenedForWorker() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const RequestPtr& request : g_pending) {
    if (request->forWorker && request->widget) {
      return true;
    }
  }
  return false;
}

bool AnyOpenedSince(uint64_t openings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const RequestPtr& request : g_pending) {
    if (request->serial > openings && request->widget) {
      return true;
    }
  }
  return false;
}

bool IsModalBridgeClosed() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_closed;
}

}  // namespace gui_internal

int RunModal(ModalOpen open, int cancelResult) {
  auto request = std::make_shared<ModalRequest>();
  request->open = std::move(open);
  request->cancelResult = cancelResult;
  request->result = cancelResult;
  request->forWorker = !IsGuiThread();
  if (request->forWorker) {
    request->usersCommand = UsersCommandInHand();
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_closed || !IsGuiRuntimeStarted()) {
      return cancelResult;
    }
    g_pending.push_back(request);
  }
  if (IsGuiThread()) {
    // However the wait ends (also by an error unwinding through it), the
    // request is answered and its dialog closed: nothing stays counted as
    // open.
    struct Finish {
      const RequestPtr& request;
      ~Finish() {
        if (!IsAnswered(request)) {
          QPointer<QWidget> widget = request->widget;
          if (auto* dialog = qobject_cast<QDialog*>(widget.data())) {
            dialog->reject();
          } else if (widget) {
            widget->close();
          }
          Answer(request, request->cancelResult);
        }
      }
    } finish{request};
    StartRequest(request);
    if (gui_internal::GuiWaitFor(request->finished, kWaitForever, false) != WaitResult::Signalled) {
      Answer(request, cancelResult);
    }
  } else {
    if (!gui_internal::PostToGuiThread([request] { StartRequest(request); })) {
      Answer(request, cancelResult);
    }
    request->finished.Wait();
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  return request->result;
}

void DeferWhileModal(std::function<void()> work) {
  if (!IsGuiThread()) {
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    gui_internal::PostToGuiThread([shared] { DeferWhileModal(std::move(*shared)); });
    return;
  }
  if (gui_internal::IsModalBridgeClosed()) {
    return;
  }
  if (g_modalDepth == 0 && g_deferred.empty()) {
    RunWork(work);
    return;
  }
  // Deferred, a user's command keeps the keys typed after it waiting for
  // it, and a dialog it opens then takes them.
  if (std::shared_ptr<const void> command = PutOffUsersCommand()) {
    work = [command, later = std::move(work)] { RunPutOffCommand(command, later); };
  }
  g_deferred.push_back(std::move(work));
  if (g_modalDepth == 0) {
    ScheduleDeferred();
  }
}

std::function<void(ShownModal&)> gui_internal::ModalObserver() { return Observer(); }

void SetModalShownObserver(std::function<void(ShownModal&)> observer) {
  std::lock_guard<std::mutex> lock(g_observerMutex);
  g_observer = std::move(observer);
}

void CloseModalsThen(std::function<void()> work) {
  if (!IsGuiThread()) {
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    gui_internal::PostToGuiThread([shared] { CloseModalsThen(std::move(*shared)); });
    return;
  }
  gui_internal::CloseModalBridge();
  gui_internal::AbortWaits();
  g_afterModals = std::move(work);
  // Run from the event loop, not from inside the caller (which may itself be
  // a handler inside a dialog's wait): once the waits have unwound.
  ScheduleDeferred();
}

bool IsModalActive() { return IsGuiThread() && g_modalDepth > 0; }

int OpenModalCount() { return g_openCount.load(); }

}  // namespace lv
