// Type-ahead for keys the window system reports.
//
// Two things would lose a key a quick user types:
//  - a blocking wait on a worker holds user input back from the program's
//    windows (so that no handler runs again inside itself);
//  - a key typed as a dialog closes is addressed to the dialog: the window
//    system moves the keyboard on only a moment later, and Qt gives the key
//    to the hidden window, which drops it, or, once the dialog's window is
//    destroyed, drops it itself (those are readdressed first, under X).
// Such keys are kept here, as Qt's platform layer reported them (already
// translated with the keyboard's state of that moment), and are delivered
// again, in the order typed, once the program's focus window can take them:
// a shown window that no wait holds and no modal window blocks. Each is then
// processed whole, as if typed then, where the keyboard is now: its shortcut
// check, a menu bar's Alt, a pop-up menu's keys. Keys typed while kept ones
// are waiting or on their way are kept behind them. Keys into a window the
// bridge opened inside the wait (its question) go there at once.
//
// Everything here runs on the GUI thread: Qt hands window-system events to
// the handler from its event processing there.
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <xcb/xcb.h>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_set>

#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/thread_sanitizer.h"

namespace lv::gui_internal {

namespace {

using Wsi = QWindowSystemInterfacePrivate;
using Clock = std::chrono::steady_clock;

// How long kept keys wait for a window to take them once no wait holds them
// (the window manager activating the next window, slowly on a loaded
// machine). Past it they are dropped: the user has gone to another program,
// and keys delivered on return would surprise.
constexpr auto kPatience = std::chrono::seconds(3);
// How often a delivery is tried again while kept keys wait for a window.
constexpr int kRetryMs = 20;
// Keys kept at most (a key held down through a long wait repeats); later
// ones are dropped.
constexpr size_t kMostKept = 1024;

QWidget* TopWidgetOf(QWindow* window) {
  if (window == nullptr) {
    return nullptr;
  }
  while (window->parent() != nullptr) {
    window = window->parent();
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) {
      return w;
    }
  }
  return nullptr;
}

class KeptKeys : public QWindowSystemEventHandler {
 public:
  bool sendEvent(Wsi::WindowSystemEvent* event) override {
    if (event->type != Wsi::Key) {
      return QWindowSystemEventHandler::sendEvent(event);
    }
    bool taken = false;
    Guarded(LoopEntry::kEventFilter, [&] { taken = Take(static_cast<Wsi::KeyEvent*>(event)); });
    // Qt deletes the event it handed over in any case: a kept one is a copy.
    return taken || QWindowSystemEventHandler::sendEvent(event);
  }

  // Delivers the kept keys once the event loop runs again.
  void Schedule() {
    if (scheduled_ || kept_.empty()) {
      return;
    }
    scheduled_ = true;
    QTimer::singleShot(0, RuntimeObjectOrApp(), Guard(LoopEntry::kTimer, [this] { Deliver(); }));
  }

  // A wait has ended: the keys it held wait for a window from now on.
  void WaitEnded() {
    if (!kept_.empty()) {
      waitingSince_ = Clock::now();
    }
    Schedule();
  }

  // The program's windows are going: kept keys have nowhere to go.
  void Drop() {
    kept_.clear();
    returned_ = 0;
  }

 private:
  // Whether the key is kept (true) or goes on to Qt now (false).
  bool Take(Wsi::KeyEvent* key) {
    const bool ours = ours_.erase(key) > 0;
    if (ours) {
      --onTheirWay_;
      QWindow* to = Receiver();
      if (returned_ > 0 || to == nullptr || InputHeldBack(nullptr)) {
        // Kept again (a key before it began a wait, or opened a dialog the
        // window manager has not yet given the keyboard), before the keys
        // typed since and behind those kept again already.
        if (returned_ == 0) {
          waitingSince_ = Clock::now();
        }
        if (Keep(*key, returned_)) {
          ++returned_;
        }
        Schedule();
        return true;
      }
      // The keyboard is where it is now: a key Qt read for one window goes
      // to the window that has the keyboard when it is delivered.
      key->window = to;
      key->flags &= ~Wsi::WindowSystemEvent::NullWindow;
      if (onTheirWay_ == 0) {
        Schedule();  // those kept again, or typed while these were on their way
      }
      return false;
    }
    QWindow* window = key->window.data();
    // A pop-up menu's keys go with it, as Qt has them: an Escape typed
    // again for a menu that has just closed, or a Tab that would have
    // moved in it, must not act on the window beneath.
    const bool gone = window != nullptr && !window->isVisible() && window->type() != Qt::Popup;
    // A key with no window goes to Qt's focus window.
    QWidget* typedIn = TopWidgetOf(window != nullptr ? window : QGuiApplication::focusWindow());
    if (gone || InputHeldBack(typedIn)) {
      Keep(*key, kept_.size());
      waitingSince_ = Clock::now();
      Schedule();
      return true;
    }
    // Behind the keys kept or on their way, so that all come in the order
    // typed; but a key into a window the bridge opened inside a wait (a
    // worker's question) goes there now: the keys kept can come only once
    // the wait is over, and the wait may need the answer.
    if ((!kept_.empty() || onTheirWay_ > 0) && !InputHeldBack(nullptr)) {
      Keep(*key, kept_.size());
      Schedule();
      return true;
    }
    return false;
  }

  // Keeps a copy at the place; false when too many are kept already.
  bool Keep(const Wsi::KeyEvent& key, size_t at) {
    if (kept_.size() >= kMostKept) {
      return false;
    }
    kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(std::min(at, kept_.size())),
                 std::make_unique<Wsi::KeyEvent>(key));
    return true;
  }

  // The window kept keys go to now: Qt's focus window when it is shown, no
  // wait holds it back and no modal window blocks it; else null.
  static QWindow* Receiver() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr || !focus->isVisible() || InputHeldBack(TopWidgetOf(focus))) {
      return nullptr;
    }
    if (QGuiApplicationPrivate::instance()->isWindowBlocked(focus)) {
      return nullptr;
    }
    return focus;
  }

  void Deliver() {
    scheduled_ = false;
    if (kept_.empty()) {
      return;
    }
    if (onTheirWay_ > 0) {
      if (Clock::now() - sentAt_ <= kPatience) {
        RetryLater();  // the last one on its way schedules the next delivery too
        return;
      }
      // Qt let them go without delivering them: none is waited for.
      ours_.clear();
      onTheirWay_ = 0;
    }
    if (InputHeldBack(nullptr)) {
      // Not even to a window opened inside the wait (a worker's question):
      // the keys were typed for what the wait holds. Its end schedules the
      // delivery.
      return;
    }
    if (Receiver() == nullptr) {
      if (Clock::now() - waitingSince_ > kPatience) {
        kept_.clear();  // no window of the program took the keyboard
        returned_ = 0;
        return;
      }
      RetryLater();
      return;
    }
    // Into Qt's queue of window-system events, behind what it holds now
    // (keys read meanwhile are kept when they come, as these are on their
    // way); each is given its window as it is delivered.
    returned_ = 0;
    sentAt_ = Clock::now();
    for (std::unique_ptr<Wsi::KeyEvent>& key : kept_) {
      ours_.insert(key.get());
      ++onTheirWay_;
      Wsi::windowSystemEventQueue.append(key.release());
    }
    kept_.clear();
    if (QAbstractEventDispatcher* dispatcher = QGuiApplicationPrivate::qt_qpa_core_dispatcher()) {
      dispatcher->wakeUp();
    }
  }

  void RetryLater() {
    scheduled_ = true;
    QTimer::singleShot(kRetryMs, RuntimeObjectOrApp(), Guard(LoopEntry::kTimer, [this] { Deliver(); }));
  }

  static QObject* RuntimeObjectOrApp() {
    QObject* runtime = RuntimeObject();
    return runtime != nullptr ? runtime : QCoreApplication::instance();
  }

  std::deque<std::unique_ptr<Wsi::KeyEvent>> kept_;  // oldest first
  size_t returned_ = 0;     // kept_'s first ones: delivered and kept again
  // Keys handed to Qt's queue and not yet come back to the handler. An
  // address is taken out when its key comes, before Qt deletes it, so a
  // later event at the same address is never taken for one of ours.
  std::unordered_set<const void*> ours_;
  size_t onTheirWay_ = 0;
  bool scheduled_ = false;
  Clock::time_point waitingSince_{};  // since when the kept keys wait for a window
  Clock::time_point sentAt_{};        // when the last ones were handed to Qt
};

// Keys the X server addressed to a window of the program that is gone
// already (a question deleted as soon as it was answered, before the window
// manager moved the keyboard on): Qt finds no window for them and drops
// them unseen. They are readdressed to a window kept hidden for this alone,
// so that Qt reports them as keys for a window that is not shown, and the
// handler above keeps them for the window that takes the keyboard next.
class KeysForGoneWindows : public QAbstractNativeEventFilter {
 public:
  explicit KeysForGoneWindows(QWindow* postBox) : postBox_(postBox) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == QByteArrayLiteral("xcb_generic_event_t")) {
      Guarded(LoopEntry::kEventFilter, [&] { Readdress(message); });
    }
    return false;  // Qt goes on with it, readdressed or not
  }

 private:
  void Readdress(void* message) {
    using Key = xcb_key_press_event_t;  // a release has the same layout
    static_assert(sizeof(Key) == 32, "an X event is 32 bytes");
    Key key;  // every X event is at least 32 bytes
    CopyHandedOver(&key, message, sizeof key);
    const uint8_t kind = key.response_type & 0x7f;
    if ((kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) || !postBox_ || postBox_->handle() == nullptr) {
      return;
    }
    for (QWindow* w : QGuiApplication::allWindows()) {
      if (w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == key.event) {
        return;  // a window Qt knows
      }
    }
    const auto to = static_cast<xcb_window_t>(postBox_->winId());
    CopyHandedOver(static_cast<char*>(message) + offsetof(Key, event), &to, sizeof to);
  }

  QPointer<QWindow> postBox_;
};

KeptKeys* g_kept = nullptr;  // created once, installed for the process's life

}  // namespace

void KeepKeysAcrossWaits() {
  if (g_kept != nullptr) {
    return;
  }
  g_kept = new KeptKeys();
  Wsi::installWindowSystemEventHandler(g_kept);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* postBox = new QWindow();
    postBox->setObjectName(QStringLiteral("lv-kept-keys"));
    postBox->create();  // an X window, never shown
    QCoreApplication::instance()->installNativeEventFilter(new KeysForGoneWindows(postBox));
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The window manager gives the next window the keyboard.
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                     Guard(LoopEntry::kSlot, [](QWindow*) { g_kept->Schedule(); }));
  }
}

void DropKeptKeys() {
  if (g_kept != nullptr) {
    g_kept->Drop();
  }
}

void HandBackKeptKeys() {
  if (g_kept != nullptr) {
    g_kept->WaitEnded();
  }
}

}  // namespace lv::gui_internal
