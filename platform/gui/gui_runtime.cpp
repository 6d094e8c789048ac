#include "platform/gui/gui_runtime.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/x_keyboard_qt.h"
#include "platform/thread_sanitizer.h"

namespace lv {

namespace {

// Runtime state. The atomics may be read from any thread; the rest belongs to
// the GUI thread.
std::atomic<bool> g_started{false};
std::atomic<uint64_t> g_generation{0};   // counts starts; queued calls carry it
std::atomic<uint64_t> g_closedCount{0};  // counts shut-downs; GUI waits watch it
std::thread::id g_guiThread;
std::function<void(const UiMessage&)> g_uiHandler;
UiPostTarget* g_previousTarget = nullptr;
ThreadEventWait g_previousWait;
QEventLoop* g_mainLoop = nullptr;
std::atomic<bool> g_quitRequested{false};
std::atomic<int> g_quitCode{0};
std::vector<QPointer<QWidget>> g_layerWidgets;

QObject* g_runtimeObject = nullptr;  // created once, never deleted

// The GUI thread's blocking waits that hold user input back, innermost last:
// each holds the bridge's count of openings when it began, so the modal
// things opened inside it (a worker's message box, a file dialog) still take
// input while everything that was open before does not.
std::vector<uint64_t> g_inputHolds;

// The top-level window that last took a click or a key: the window whose
// handler a wait beginning now most likely serves.
QPointer<QWidget> g_lastInputWindow;

void NoteInput(QObject* watched, const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
      g_lastInputWindow = static_cast<QWidget*>(watched)->window();
      return;
    default:
      return;
  }
}

// The sign of a wait a user can see. A wait on a worker that takes longer
// than a moment shows it: the busy cursor over the program's windows and the
// waiting window's push buttons disabled. It belongs to a busy period that
// begins with a blocking wait and ends once the GUI thread serves its events
// with no blocking wait running (so a handler's requests one after another
// keep one sign, without flicker between them). A modal thing the bridge
// opens during the period, and any a worker has open (a worker's question),
// takes input, so the busy cursor gives way while it is open; the sign never
// disables a worker's question, also one shown over the waiting window.
constexpr int kBusySignDelayMs = 200;

struct HeldButton {
  QPointer<QPushButton> button;
  bool wanted = true;  // what the program asked for while the sign held it
};

struct BusySign {
  int waits = 0;           // blocking waits running now
  bool period = false;     // a busy period runs
  uint64_t serial = 0;     // counts periods (the delay's timer carries it)
  bool due = false;        // the period has lasted past the delay
  bool shown = false;      // the buttons are held
  bool cursorSet = false;  // the busy cursor is the override cursor
  uint64_t openings = 0;   // the bridge's openings when the period began
  QPointer<QWidget> window;
  std::vector<HeldButton> held;
};
BusySign g_busy;

QWidget* WaitingWindow() {
  if (g_lastInputWindow && g_lastInputWindow->isVisible()) {
    return g_lastInputWindow.data();
  }
  return QApplication::activeWindow();
}

void SetBusyCursor(bool on) {
  if (on == g_busy.cursorSet) {
    return;
  }
  g_busy.cursorSet = on;
  if (on) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// Shows, keeps or lifts the sign as the period's state says (GUI thread).
void UpdateBusySign() {
  if (g_busy.period && g_busy.due && g_busy.waits > 0 && !g_busy.shown) {
    g_busy.shown = true;
    QWidget* w = g_busy.window.data();
    if (w != nullptr && !gui_internal::IsOpenedForWorker(w)) {
      for (QPushButton* b : w->findChildren<QPushButton*>()) {
        // The window's own buttons only: a question a worker asks over it
        // is a child of it too, and must stay answerable.
        if (b->window() == w && !b->testAttribute(Qt::WA_Disabled)) {
          g_busy.held.push_back(HeldButton{b, true});
          if (b == w->focusWidget()) {
            // The button with the keyboard keeps it: setEnabled(false) would
            // make Qt hand the keyboard to the next control (a field whose
            // text a kept key would then replace). Disabled as it is drawn
            // and as clicks see it, and enabled again by setEnabled.
            b->setAttribute(Qt::WA_Disabled, true);
            QEvent changed(QEvent::EnabledChange);
            QCoreApplication::sendEvent(b, &changed);
          } else {
            b->setEnabled(false);
          }
        }
      }
    }
  }
  SetBusyCursor(g_busy.shown && !gui_internal::AnyOpenedSince(g_busy.openings) &&
                !gui_internal::AnyOpenedForWorker());
}

}  // namespace

namespace gui_internal {
bool BusySignHeld() { return g_busy.shown; }
void ServeUntilBusySignEnds() {
  // The period's end is queued once its last wait is over; inside a wait
  // the sign holds the buttons as it does against a person's press.
  for (int i = 0; i < 2000 && g_busy.shown && g_busy.waits == 0; ++i) {
    ServeGuiEvents(5);
  }
}
}  // namespace gui_internal

namespace {

void EndBusyPeriod() {
  if (!g_busy.period) {
    return;
  }
  g_busy.period = false;
  g_busy.due = false;
  g_busy.shown = false;
  SetBusyCursor(false);
  std::vector<HeldButton> held = std::move(g_busy.held);
  g_busy.held.clear();
  for (const HeldButton& h : held) {
    if (h.button) {
      h.button->setEnabled(h.wanted);
    }
  }
  g_busy.window = nullptr;
}

void BeginBlockingWait() {
  ++g_busy.waits;
  if (g_busy.period) {
    return;
  }
  g_busy.period = true;
  g_busy.due = false;
  const uint64_t serial = ++g_busy.serial;
  g_busy.openings = gui_internal::ModalOpenings();
  g_busy.window = WaitingWindow();
  QTimer::singleShot(kBusySignDelayMs, g_runtimeObject, gui_internal::Guard(LoopEntry::kTimer, [serial] {
    if (g_busy.period && g_busy.serial == serial) {
      g_busy.due = true;
      UpdateBusySign();
    }
  }));
}

void EndBlockingWait() {
  if (g_busy.waits > 0) {
    --g_busy.waits;
  }
  if (g_busy.waits == 0) {
    // The period ends when the GUI thread next serves with no blocking wait
    // running: not between two requests of one handler.
    QTimer::singleShot(0, g_runtimeObject, gui_internal::Guard(LoopEntry::kTimer, [] {
      if (g_busy.waits == 0) {
        EndBusyPeriod();
      }
    }));
  }
}

bool IsUserInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    case QEvent::Close:
      return event->spontaneous();  // the close box, not a close() of ours
    default:
      return false;
  }
}

// Holds user input back from the program's windows while a blocking wait
// runs, so that no handler runs again inside itself (a second click on OK
// while the first one's request to a busy worker waits). Windows the bridge
// opened inside the innermost wait, windows it opened for a worker (which
// waits for their answer: the wait may be on that worker), and the windows
// they own (a combo box's list, a question a file dialog asks), still take
// input. What is held back here is dropped; keys the window system reports
// are kept instead and go where they were typed once the wait is over
// (kept_keys.cpp), so this sees only keys sent to a widget directly.
class InputHold : public gui_internal::GuardedEvents<QObject> {
 public:
  bool FilterEvent(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType() || !IsUserInput(event)) {
      return false;
    }
    if (gui_internal::HeldByItsDialog(static_cast<QWidget*>(watched)->window())) {
      // A window a dialog shown over it holds (a sheet under its file
      // dialog or error): as a window Qt's modality blocks, it takes no
      // click, key or close box. The key's shortcut is overridden too.
      if (event->type() == QEvent::Close) {
        event->ignore();
      } else {
        event->accept();
      }
      return true;
    }
    if (!gui_internal::InputHeldBack(static_cast<QWidget*>(watched)->window())) {
      NoteInput(watched, event);
      return false;
    }
    const bool click = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseButtonDblClick;
    if (click && gui_internal::TakenAtOnce(static_cast<QWidget*>(watched))) {
      // A command that only puts its message (the main window's Start and
      // Stop): its click is taken now, as the close box below is (its
      // context menu and wheel are not; its keys are taken where the window
      // system reports them, kept_keys.cpp).
      return false;
    }
    if (event->type() == QEvent::Close) {
      // The close box. A frame window's close only tells its owner, who
      // decides later (the main window ends the program once the wait has
      // returned): it may go through. Any other window refuses it and stays
      // where it is: an accepted close event would hide it.
      if (dynamic_cast<gui_internal::FrameWidget*>(watched) != nullptr) {
        return false;
      }
      event->ignore();
      return true;
    }
    event->accept();  // swallowed: it does not travel on to the parent
    return true;
  }
};
InputHold* g_inputHold = nullptr;  // created once, installed on the application object

// A call posted to the GUI thread. It is built whole before it is posted, so
// the sanitizer's mark at the post covers every byte the handler will touch
// (a queued invokeMethod builds its call object inside Qt's posting, after
// any mark the caller could set). Calls carry the runtime's generation:
// those still queued from an earlier start are dropped.
class PostedCall : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  PostedCall(std::function<void()> fn, uint64_t generation, bool always = false)
      : QEvent(Kind()), fn_(std::move(fn)), generation_(generation), always_(always) {}

  // Called after HandOverReceived(this).
  void Run() {
    if (always_ || (g_started.load(std::memory_order_acquire) && g_generation.load() == generation_)) {
      gui_internal::Guarded(LoopEntry::kQueuedCall, fn_);
    }
  }

 private:
  std::function<void()> fn_;
  uint64_t generation_;
  bool always_;  // runs whether or not the runtime is (still) started
};

// The runtime's object on the GUI thread: runs the posted calls.
class RuntimeQObject : public QObject {
 public:
  bool event(QEvent* e) override {
    // Before anything reads the event: a posted call was written on the
    // posting thread (for other events the mark has no partner and does
    // nothing).
    HandOverReceived(e);
    if (e->type() == PostedCall::Kind()) {
      static_cast<PostedCall*>(e)->Run();
      return true;
    }
    return QObject::event(e);
  }
};

// PostToUi's target while the runtime runs: each message becomes a queued
// call on the GUI thread, so messages are handled in posting order.
class GuiPostTarget : public UiPostTarget {
 public:
  void Post(const UiMessage& msg) override {
    gui_internal::PostToGuiThread([msg] {
      if (g_uiHandler) {
        g_uiHandler(msg);
      }
    });
  }
};
GuiPostTarget g_postTarget;

// Wakes the GUI thread's serving wait when the awaited event is set.
class GuiWaker : public EventObserver {
 public:
  explicit GuiWaker(QAbstractEventDispatcher* dispatcher) : dispatcher_(dispatcher) {}
  void OnEventSet() override {
    fired_.store(true, std::memory_order_release);
    if (dispatcher_ != nullptr) {
      dispatcher_->wakeUp();
    }
  }
  bool Fired() const { return fired_.load(std::memory_order_acquire); }

 private:
  QAbstractEventDispatcher* dispatcher_;
  std::atomic<bool> fired_{false};
};

// The longest ServeGuiEvents sleeps before looking at its deadline again.
constexpr uint32_t kServeTickMs = 50;

// The GUI thread's nested waits (GuiWait, ServeGuiEvents) process events
// inside whatever processing called them. Qt's dispatcher has one "return
// now" flag, set by a loop's quit and cleared by every processing pass, so a
// quit given to a surrounding loop while the nested wait ran (its start-up
// pause ending, QuitGuiEventLoop from a handler) is taken by the nested pass:
// the surrounding processing would then block in the dispatcher's sleep
// until some unrelated event came (none may come: a hang). Leaving a nested
// wait therefore makes the surrounding processing return, so its loop looks
// at its exit flag again; a loop that was not told to end simply goes on.
void ResumeSurroundingLoop() {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->interrupt();
  }
}

void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // Qt's own event dispatcher instead of GLib's: a worker's wake-up of the
  // GUI thread's serving wait costs about half as much (measured in
  // bench/gui). Only when nobody has chosen otherwise.
  setenv("QT_NO_GLIB", "1", 0);
  CreateGuiApplication("lumvard-sorvek");
}

}  // namespace

namespace gui_internal {

QObject* RuntimeObject() { return g_runtimeObject; }

bool InputHeldBack(const QWidget* window) {
  if (g_inputHolds.empty()) {
    return false;
  }
  const uint64_t since = g_inputHolds.back();
  for (const QWidget* w = window; w != nullptr;
       w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr) {
    // A worker's question waits for its answer, and the wait may be on that
    // worker: held, it could end only by the wait's time limit.
    if (IsOpenedSince(w, since) || IsOpenedForWorker(w)) {
      return false;
    }
  }
  return true;
}

bool PostToGuiThread(std::function<void()> fn) {
  if (!g_started.load(std::memory_order_acquire) || g_runtimeObject == nullptr) {
    return false;
  }
  auto* call = new PostedCall(std::move(fn), g_generation.load(std::memory_order_acquire));
  HandOverPosted(call);
  QCoreApplication::postEvent(g_runtimeObject, call);  // takes the call; Qt deletes it after delivery
  return true;
}

void PostToAppThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    return;
  }
  // The runtime's object is made before the first start is published, and
  // kept to the end: reading the flag orders the read of the pointer.
  (void)g_started.load(std::memory_order_acquire);
  if (g_runtimeObject != nullptr) {
    auto* call = new PostedCall(std::move(fn), 0, /*always=*/true);
    HandOverPosted(call);
    QCoreApplication::postEvent(g_runtimeObject, call);
    return;
  }
  // No runtime was ever started (an application object of a test's own):
  // nothing of the runtime's lives on the application's thread to take a
  // marked call, so Qt's queued call carries it.
  QMetaObject::invokeMethod(app, gui_internal::Guard(LoopEntry::kQueuedCall, std::move(fn)), Qt::QueuedConnection);
}

void RegisterLayerWidget(QWidget* widget) { g_layerWidgets.emplace_back(widget); }

void SetControlEnabled(QWidget* control, bool enable) {
  for (HeldButton& h : g_busy.held) {
    if (h.button.data() == control) {
      h.wanted = enable;  // applied when the sign lifts
      return;
    }
  }
  control->setEnabled(enable);
}

bool IsControlEnabled(const QWidget* control) {
  for (const HeldButton& h : g_busy.held) {
    if (h.button.data() == control) {
      return h.wanted;
    }
  }
  return control->isEnabled();
}

QWidget* ModalOwnerFor(const QWidget* dialog) {
  // A pop-up (a name box's list of completions, a combo box's list, a menu)
  // is never an owner: it closes with the next click and goes with the
  // window it belongs to, and a dialog shown over it would go with it. That
  // window stands for it, when it is shown: a list that took the Return
  // which closed its dialog still shows for a moment after its dialog went.
  auto owner = [](QWidget* w) {
    while (w != nullptr && (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)) {
      w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr;
    }
    return w;
  };
  auto fits = [dialog](QWidget* w) { return w != nullptr && w != dialog && w->isVisible() && w->isWindow(); };
  if (QWidget* active = owner(QApplication::activeWindow()); fits(active)) {
    return active;
  }
  if (QWidget* last = owner(g_lastInputWindow.data()); fits(last)) {
    return last;
  }
  for (QPointer<QWidget>& w : g_layerWidgets) {
    if (fits(w.data()) && dynamic_cast<FrameWidget*>(w.data()) != nullptr) {
      return w.data();
    }
  }
  return nullptr;
}

QWidget* ModelessOwner() {
  for (QPointer<QWidget>& w : g_layerWidgets) {
    if (w != nullptr && dynamic_cast<FrameWidget*>(w.data()) != nullptr) {
      return w.data();
    }
  }
  return nullptr;
}

void KeepModalInFront(const QWidget* raised) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || modal == raised || !modal->isVisible() ||
      QGuiApplication::platformName() == QLatin1String("offscreen")) {
    return;
  }
  modal->raise();
  modal->activateWindow();
}

namespace {

// What a dialog shown over a window the frame owns holds: the windows it
// was shown over, up to that owned one. Lives as the dialog's child, from
// before it is shown until it hides or goes (GUI thread).
class OwnersHold;
std::vector<OwnersHold*> g_ownersHolds;

class OwnersHold : public GuardedEvents<QObject> {
 public:
  OwnersHold(QWidget* dialog, std::vector<QPointer<QWidget>> held)
      : GuardedEvents(dialog), dialog_(dialog), held_(std::move(held)) {
    g_ownersHolds.push_back(this);
    dialog->installEventFilter(this);
    for (const QPointer<QWidget>& w : held_) {
      w->installEventFilter(this);
    }
  }
  ~OwnersHold() override { End(); }

  bool Holds(const QWidget* window) const {
    return std::any_of(held_.begin(), held_.end(), [window](const QPointer<QWidget>& w) { return w.data() == window; });
  }

 protected:
  bool FilterEvent(QObject* watched, QEvent* event) override {
    if (watched == dialog_.data()) {
      if (event->type() == QEvent::Hide) {
        End();
      }
      return false;
    }
    if (event->type() == QEvent::WindowActivate && dialog_ != nullptr && dialog_->isVisible()) {
      // A held window activated (a click on it, the window manager's
      // choice): the keyboard goes on to the dialog that holds it, as Qt
      // hands it to a modal window, once the activation has been handled.
      QPointer<QWidget> dialog = dialog_;
      QPointer<QWidget> held = static_cast<QWidget*>(watched);
      QTimer::singleShot(0, dialog_.data(), Guard(LoopEntry::kTimer, [dialog, held] {
        if (!dialog || !dialog->isVisible() || !held || QApplication::activeWindow() != held.data() ||
            !HeldByItsDialog(held.data())) {
          return;
        }
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
          dialog->raise();
        }
        dialog->activateWindow();
      }));
    }
    return false;
  }

 private:
  void End() {
    g_ownersHolds.erase(std::remove(g_ownersHolds.begin(), g_ownersHolds.end(), this), g_ownersHolds.end());
    for (const QPointer<QWidget>& w : held_) {
      if (w) {
        w->removeEventFilter(this);
      }
    }
    held_.clear();
  }

  QPointer<QWidget> dialog_;
  std::vector<QPointer<QWidget>> held_;
};

QWidget* TopLevelWidgetOf(const QWindow* window) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) {
      return w;
    }
  }
  return nullptr;
}

}  // namespace

bool HoldOnlyItsOwners(QWidget* dialog, QWidget* owner) {
  QWidget* const frame = ModelessOwner();
  if (dialog == nullptr || frame == nullptr || frame->windowHandle() == nullptr) {
    return false;
  }
  // Up the owners: each one non-modal (a modal one holds the frame
  // already), until one the frame owns.
  std::vector<QPointer<QWidget>> held;
  for (QWidget* w = owner; w != nullptr && held.size() < 8;) {
    if (w == frame || w == dialog || !w->isWindow() || w->windowModality() != Qt::NonModal ||
        dynamic_cast<FrameWidget*>(w) != nullptr) {
      return false;
    }
    held.emplace_back(w);
    QWindow* const up = w->windowHandle() != nullptr ? w->windowHandle()->transientParent() : nullptr;
    if (up == frame->windowHandle()) {
      dialog->setWindowModality(Qt::NonModal);
      new OwnersHold(dialog, std::move(held));
      return true;
    }
    w = up != nullptr                      ? TopLevelWidgetOf(up)
        : w->parentWidget() != nullptr     ? w->parentWidget()->window()
                                           : nullptr;
  }
  return false;
}

bool HeldByItsDialog(const QWidget* window) {
  return window != nullptr && std::any_of(g_ownersHolds.begin(), g_ownersHolds.end(),
                                          [window](const OwnersHold* h) { return h->Holds(window); });
}

bool AnyHeldByItsDialog() { return !g_ownersHolds.empty(); }

}  // namespace gui_internal

namespace {

// The keyboard never stays in a hidden window. Qt may make a window that is
// already hidden the active one: a window asked to be activated before the
// window manager had mapped it (a dialog shown and closed again at once, its
// buttons pressed before it appeared) is activated when its map is reported,
// which may come after it was hidden again. The window manager has meanwhile
// given the keyboard to the window beneath, but Qt keeps it in the hidden
// window, and no key reaches anything. The window the hidden one belongs to
// (else the one a dialog would be shown over now) is activated again, from
// the event loop once Qt's own activation has been handled.
bool g_returnScheduled = false;  // GUI thread
QPointer<QGuiApplication> g_activationWatched;

QWidget* WidgetOf(const QWindow* window) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) {
      return w;
    }
  }
  return nullptr;
}

void ReturnKeyboardFromHidden() {
  g_returnScheduled = false;
  QWindow* focus = QGuiApplication::focusWindow();
  if (focus == nullptr || focus->isVisible()) {
    return;
  }
  QWidget* target = QApplication::activeModalWidget();
  if (target == nullptr || !target->isVisible()) {
    target = nullptr;
    if (QWindow* parent = focus->transientParent(); parent != nullptr && parent->isVisible()) {
      target = WidgetOf(parent);
    }
    if (target == nullptr || !target->isVisible()) {
      target = gui_internal::ModalOwnerFor(WidgetOf(focus));
    }
  }
  if (target == nullptr || !target->isVisible()) {
    return;
  }
  // The window manager may already have given the X keyboard back to that
  // window as the hidden one went (its owner, for a window transient for
  // it): asked to activate the window that has the keyboard, it does
  // nothing, and Qt, which heard of the hidden window's activation last,
  // would never hear of that window's. Qt is told what the X server says.
  if (QWindow* xFocus = gui_internal::keys::XKeyboardWindow(); xFocus != nullptr && xFocus == target->windowHandle()) {
    QWindowSystemInterface::handleWindowActivated(xFocus, Qt::ActiveWindowFocusReason);
    return;
  }
  target->activateWindow();
}

void WatchActivation() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || g_activationWatched == app) {
    return;
  }
  g_activationWatched = app;
  QObject::connect(app, &QGuiApplication::focusWindowChanged, g_runtimeObject,
                   gui_internal::Guard(LoopEntry::kSlot, [](QWindow* window) {
                     // The offscreen platform activates at once and has no
                     // window manager to race with.
                     if (window == nullptr || window->isVisible() || g_returnScheduled ||
                         QGuiApplication::platformName() == QLatin1String("offscreen")) {
                       return;
                     }
                     g_returnScheduled = true;
                     QTimer::singleShot(0, g_runtimeObject,
                                        gui_internal::Guard(LoopEntry::kTimer, [] { ReturnKeyboardFromHidden(); }));
                   }));
}

}  // namespace

bool StartGuiRuntime(const GuiRuntimeOptions& options) {
  if (g_started.load()) {
    return false;
  }
  EnsureApplication();
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || app->thread() != QThread::currentThread()) {
    return false;
  }
  if (g_runtimeObject == nullptr) {
    g_runtimeObject = new RuntimeQObject();
    g_runtimeObject->setObjectName(QStringLiteral("lv-gui-runtime"));
  }
  if (g_inputHold == nullptr) {
    g_inputHold = new InputHold();
    app->installEventFilter(g_inputHold);
  }
  WatchActivation();
  gui_internal::KeepKeysAcrossWaits();
  g_inputHolds.clear();
  g_guiThread = std::this_thread::get_id();
  g_uiHandler = options.uiMessageHandler;
  g_quitRequested.store(false);
  g_quitCode.store(0);
  g_generation.fetch_add(1);
  gui_internal::OpenModalBridge();
  gui_internal::MeasureFrameInsets();
  g_started.store(true, std::memory_order_release);
  g_previousTarget = SetUiPostTarget(&g_postTarget);
  g_previousWait = SetThisThreadEventWait(
      [](const PlatformEvent& event, uint32_t timeoutMs) { return GuiWait(event, timeoutMs); });
  return true;
}

bool IsGuiRuntimeStarted() { return g_started.load(std::memory_order_acquire); }

bool IsGuiThread() { return g_started.load(std::memory_order_acquire) && std::this_thread::get_id() == g_guiThread; }

int RunGuiEventLoop() {
  if (!IsGuiThread()) {
    return -1;
  }
  if (g_quitRequested.load()) {
    return g_quitCode.load();
  }
  QEventLoop loop;
  QEventLoop* outer = g_mainLoop;
  g_mainLoop = &loop;
  const int code = loop.exec();
  g_mainLoop = outer;
  return code;
}

void QuitGuiEventLoop(int exitCode) {
  g_quitCode.store(exitCode);
  g_quitRequested.store(true);
  if (IsGuiThread()) {
    if (g_mainLoop != nullptr) {
      g_mainLoop->exit(exitCode);
    }
    return;
  }
  gui_internal::PostToGuiThread([exitCode] {
    if (g_mainLoop != nullptr) {
      g_mainLoop->exit(exitCode);
    }
  });
}

void ServeGuiEvents(uint32_t ms) {
  if (!IsGuiThread()) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  QEventLoop loop;
  // A repeating timer, not a single shot: when its quit falls inside a
  // nested wait (a blocking request to a worker made while serving, a
  // dialog), the nested processing takes the dispatcher's wake-up, and this
  // loop would then sleep until some unrelated event. The next tick ends it.
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, &loop, gui_internal::Guard(LoopEntry::kTimer, [&loop, deadline] {
    if (std::chrono::steady_clock::now() >= deadline) {
      loop.quit();
    }
  }));
  tick.start(static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(ms, 1), kServeTickMs)));
  struct Resume {
    ~Resume() { ResumeSurroundingLoop(); }
  } resume;
  loop.exec();
}

void RunAfter(uint32_t ms, std::function<void()> fn) {
  if (!IsGuiThread()) {
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    gui_internal::PostToGuiThread([ms, shared] { RunAfter(ms, std::move(*shared)); });
    return;
  }
  const uint64_t generation = g_generation.load();
  QTimer::singleShot(static_cast<int>(std::min<uint32_t>(ms, 0x7FFFFFFF)), g_runtimeObject,
                     gui_internal::Guard(LoopEntry::kTimer, [fn = std::move(fn), generation] {
                       if (g_started.load(std::memory_order_acquire) && g_generation.load() == generation) {
                         fn();
                       }
                     }));
}

WaitResult GuiWait(const PlatformEvent& event, uint32_t timeoutMs) {
  return gui_internal::GuiWaitFor(event, timeoutMs, true);
}

WaitResult gui_internal::GuiWaitFor(const PlatformEvent& event, uint32_t timeoutMs, bool blockInput) {
  if (!IsGuiThread() || gui_internal::IsModalBridgeClosed()) {
    // Other threads, and the GUI thread once shut-down has begun (no worker
    // depends on the GUI any more: every modal call returns cancel).
    return event.Wait(timeoutMs);
  }
  if (event.IsSet()) {
    return WaitResult::Signalled;
  }
  const uint64_t closedAtStart = g_closedCount.load();
  GuiWaker waker(QAbstractEventDispatcher::instance());
  event.AddObserver(&waker);
  bool timedOut = false;
  QTimer timer;
  if (timeoutMs != kWaitForever) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&timedOut] { timedOut = true; });
    timer.start(static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF)));
  }
  // What the wait holds is given back however it ends: also when an error
  // unwinds through it, the modal depth, the held input and the busy sign
  // are as they were before.
  struct Held {
    const PlatformEvent& event;
    GuiWaker& waker;
    bool blockInput;
    size_t holds;
    ~Held() {
      event.RemoveObserver(&waker);
      if (blockInput) {
        gui_internal::NoteWaitEnding();
        g_inputHolds.resize(std::min(g_inputHolds.size(), holds));
        EndBlockingWait();
        gui_internal::HandBackKeptKeys();  // those typed meanwhile, once the loop runs again
      }
      gui_internal::LeaveModal();
      ResumeSurroundingLoop();
    }
  };
  gui_internal::EnterModal();
  const size_t holdsBefore = g_inputHolds.size();
  if (blockInput) {
    g_inputHolds.push_back(gui_internal::ModalOpenings());
    BeginBlockingWait();
  }
  Held held{event, waker, blockInput, holdsBefore};
  WaitResult result = WaitResult::Failed;
  for (;;) {
    UpdateBusySign();
    if (event.IsSet()) {
      result = WaitResult::Signalled;
      break;
    }
    if (g_closedCount.load() != closedAtStart) {
      result = WaitResult::ShutDown;
      break;
    }
    if (timedOut) {
      result = WaitResult::TimedOut;
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return result;
}

void gui_internal::ModalOpened() {
  // Not left to the wait's next turn: the event loop may serve other work in
  // the same turn (a late question and an overdue timer together, on a
  // loaded machine), all of it under a cursor that says nothing takes input.
  UpdateBusySign();
}

void gui_internal::AbortWaits() {
  g_closedCount.fetch_add(1);
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->wakeUp();
  }
}

void ShutDownGuiRuntime(const std::function<void()>& stopWorkers) {
  if (!IsGuiThread()) {
    return;
  }
  // 1. The bridge: pending and later modal calls return cancel.
  gui_internal::CloseModalBridge();
  gui_internal::AbortWaits();
  gui_internal::DropKeptKeys();
  // 2. The event loop, explicitly.
  QuitGuiEventLoop(0);
  EndBusyPeriod();
  // 3. The windows go from the screen, then the workers (the caller's step:
  //    quit messages, joins with a limit).
  for (QPointer<QWidget>& widget : g_layerWidgets) {
    if (widget && widget->isWindow()) {
      widget->hide();
    }
  }
  if (stopWorkers) {
    stopWorkers();
  }
  // 4. The layer's widgets.
  for (QPointer<QWidget>& widget : g_layerWidgets) {
    delete widget.data();
  }
  g_layerWidgets.clear();
  SetUiPostTarget(g_previousTarget);
  g_previousTarget = nullptr;
  SetThisThreadEventWait(std::move(g_previousWait));
  g_previousWait = nullptr;
  g_uiHandler = nullptr;
  EndBusyPeriod();
  g_busy.waits = 0;
  g_started.store(false, std::memory_order_release);
}

}  // namespace lv
