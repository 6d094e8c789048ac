#include "platform/gui/x_keyboard_qt.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <xcb/xcb.h>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "platform/gui/loop_guard_qt.h"
#include "platform/thread_sanitizer.h"

namespace lv::gui_internal::keys {

namespace {

// The X server's keys noted at most before Qt reads them (Qt reads each
// within its pass over the X events).
constexpr size_t kXKeysNoted = 256;

std::deque<uint32_t> g_popups;  // X windows of the last pop-ups shown

QWidget* WidgetOfWindow(QWindow* window) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) {
      return w;
    }
  }
  return nullptr;
}

bool WasPopup(uint32_t id) { return std::find(g_popups.begin(), g_popups.end(), id) != g_popups.end(); }

class KeysForGoneWindows : public QAbstractNativeEventFilter {
 public:
  KeysForGoneWindows(QWindow* postBox, XKeyLog* log, std::function<bool()> typingAhead)
      : postBox_(postBox), log_(log), typingAhead_(std::move(typingAhead)) {}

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
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) {
      return;
    }
    log_->Note(key.event, key.time, key.detail, kind == XCB_KEY_PRESS);
    if (!postBox_ || postBox_->handle() == nullptr) {
      return;
    }
    bool closedList = false;
    for (QWindow* w : QGuiApplication::allWindows()) {
      if (w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == key.event) {
        if (w->type() == Qt::Popup && !w->isVisible() && qobject_cast<QMenu*>(WidgetOfWindow(w)) == nullptr) {
          // A list of completions that closed with its dialog, the X
          // server's keyboard still on it: Qt drops keys for a hidden
          // list, and these were typed after the key that closed it.
          closedList = true;
          break;
        }
        return;  // a window Qt knows
      }
    }
    if (!closedList && WasPopup(key.event) && !typingAhead_()) {
      return;  // a pop-up menu's: Qt drops them with it
    }
    const auto to = static_cast<xcb_window_t>(postBox_->winId());
    CopyHandedOver(static_cast<char*>(message) + offsetof(Key, event), &to, sizeof to);
  }

  QPointer<QWindow> postBox_;
  XKeyLog* log_;
  std::function<bool()> typingAhead_;
};

}  // namespace

QWindow* XKeyboardWindow() {
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) {
    return nullptr;
  }
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (reply == nullptr) {
    return nullptr;
  }
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  const QWindowList windows = QGuiApplication::allWindows();
  const auto it = std::find_if(windows.begin(), windows.end(), [focus](const QWindow* w) {
    return w->isVisible() && w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == focus;
  });
  return it != windows.end() ? *it : nullptr;
}

bool XKeyboardOnOurs() { return XKeyboardWindow() != nullptr; }

bool LeftByMistake(const Wsi::ActivatedWindowEvent& event) {
  bool mistaken = false;
  Guarded(LoopEntry::kEventFilter, [&] {
    mistaken = event.activated.isNull() && QApplication::activePopupWidget() != nullptr && XKeyboardOnOurs();
  });
  return mistaken;
}

void NotePopupShown(QWindow* window) {
  // Only menus: keys for a list of completions that has gone were typed
  // after the key that closed it, and go where the keyboard goes next.
  if (window->type() != Qt::Popup || window->handle() == nullptr ||
      qobject_cast<QMenu*>(WidgetOfWindow(window)) == nullptr) {
    return;
  }
  const auto id = static_cast<uint32_t>(window->winId());
  if (WasPopup(id)) {
    return;
  }
  g_popups.push_back(id);
  if (g_popups.size() > 64) {
    g_popups.pop_front();
  }
}

void XKeyLog::Note(uint32_t xWindow, uint32_t time, uint32_t code, bool press) {
  keys_.push_back(XKey{xWindow, time, code, press});
  if (keys_.size() > kXKeysNoted) {
    keys_.pop_front();
  }
}

std::optional<QWindow*> XKeyLog::TypedInto(const Wsi::KeyEvent& key) {
  const bool press = key.keyType == QEvent::KeyPress;
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (it->time == key.timestamp && it->code == key.nativeScanCode && it->press == press) {
      const uint32_t xWindow = it->window;
      keys_.erase(keys_.begin(), it + 1);  // the earlier ones Qt let go
      for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() != nullptr && static_cast<uint32_t>(w->winId()) == xWindow) {
          return w;
        }
      }
      return nullptr;
    }
  }
  return std::nullopt;
}

size_t XKeyLog::UnreportedBesides(const QWindow* window) const {
  const bool known = window != nullptr && window->handle() != nullptr;
  const auto id = known ? static_cast<uint32_t>(window->winId()) : 0u;
  return static_cast<size_t>(
      std::count_if(keys_.begin(), keys_.end(), [&](const XKey& k) { return !known || k.window != id; }));
}

void WatchXKeys(XKeyLog* log, std::function<bool()> typingAhead) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return;
  }
  auto* postBox = new QWindow();
  postBox->setObjectName(QStringLiteral("lv-kept-keys"));
  postBox->create();  // an X window, never shown
  QCoreApplication::instance()->installNativeEventFilter(new KeysForGoneWindows(postBox, log, std::move(typingAhead)));
}

}  // namespace lv::gui_internal::keys
