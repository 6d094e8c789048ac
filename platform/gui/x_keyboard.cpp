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

// The window kept hidden for keys of windows gone, which also receives the
// marks of waits' ends, and the type of those marks.
QPointer<QWindow> g_postBox;
xcb_atom_t g_waitEndAtom = XCB_NONE;

// The most marks of waits' ends awaited at once (an X server that never
// sends them back costs nothing more).
constexpr size_t kMarksAwaited = 64;

xcb_connection_t* XConnection() {
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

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
    bool ours = false;
    if (type == QByteArrayLiteral("xcb_generic_event_t")) {
      Guarded(LoopEntry::kEventFilter, [&] { ours = Readdress(message); });
    }
    return ours;  // else Qt goes on with it, readdressed or not
  }

 private:
  // Notes a key and readdresses it where needed; true for the mark of a
  // wait's end, which is the program's own and goes no further.
  bool Readdress(void* message) {
    using Key = xcb_key_press_event_t;  // a release has the same layout
    static_assert(sizeof(Key) == 32, "an X event is 32 bytes");
    Key key;  // every X event is at least 32 bytes
    CopyHandedOver(&key, message, sizeof key);
    const uint8_t kind = key.response_type & 0x7f;
    if (kind == XCB_CLIENT_MESSAGE) {
      xcb_client_message_event_t mark;
      static_assert(sizeof mark == sizeof key, "a client message is an X event of 32 bytes");
      CopyHandedOver(&mark, message, sizeof mark);
      if (g_waitEndAtom != XCB_NONE && mark.type == g_waitEndAtom && mark.format == 32 && postBox_ &&
          postBox_->handle() != nullptr && mark.window == static_cast<xcb_window_t>(postBox_->winId())) {
        log_->MarkSeen(mark.data.data32[0]);
        return true;
      }
      return false;
    }
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) {
      return false;
    }
    log_->Note(key.event, key.time, key.detail, kind == XCB_KEY_PRESS);
    if (!postBox_ || postBox_->handle() == nullptr) {
      return false;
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
        return false;  // a window Qt knows
      }
    }
    if (!closedList && WasPopup(key.event) && !typingAhead_()) {
      return false;  // a pop-up menu's: Qt drops them with it
    }
    const auto to = static_cast<xcb_window_t>(postBox_->winId());
    CopyHandedOver(static_cast<char*>(message) + offsetof(Key, event), &to, sizeof to);
    return false;
  }

  QPointer<QWindow> postBox_;
  XKeyLog* log_;
  std::function<bool()> typingAhead_;
};

}  // namespace

QWindow* XKeyboardWindow() {
  xcb_connection_t* c = XConnection();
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

QWindow* ActiveForTheXServer(const Wsi::ActivatedWindowEvent& event) {
  QWindow* active = nullptr;
  Guarded(LoopEntry::kEventFilter, [&] {
    if (!event.activated.isNull()) {
      return;
    }
    QWindow* x = TopOf(XKeyboardWindow());
    if (x != nullptr && x->type() != Qt::Popup && !Blocked(x)) {
      active = x;
    }
  });
  return active;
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
  // Ahead of a wait's mark: typed before that wait ended.
  const bool frozen = std::any_of(marks_.begin(), marks_.end(), [xWindow](const Mark& m) {
    return std::find(m.held.begin(), m.held.end(), xWindow) != m.held.end();
  });
  keys_.push_back(XKey{xWindow, time, code, press, frozen});
  if (keys_.size() > kXKeysNoted) {
    keys_.pop_front();
  }
}

std::optional<XKeyLog::Source> XKeyLog::TypedInto(const Wsi::KeyEvent& key) {
  const bool press = key.keyType == QEvent::KeyPress;
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (it->time == key.timestamp && it->code == key.nativeScanCode && it->press == press) {
      const uint32_t xWindow = it->window;
      Source source;
      source.frozen = it->frozen;
      keys_.erase(keys_.begin(), it + 1);  // the earlier ones Qt let go
      for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() != nullptr && static_cast<uint32_t>(w->winId()) == xWindow) {
          source.window = w;
          break;
        }
      }
      return source;
    }
  }
  return std::nullopt;
}

void XKeyLog::NoteWaitEnding(std::vector<uint32_t> heldWindows) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || heldWindows.empty() || g_waitEndAtom == XCB_NONE || !g_postBox ||
      g_postBox->handle() == nullptr) {
    return;
  }
  const uint32_t id = ++lastMark_;
  marks_.push_back(Mark{id, std::move(heldWindows)});
  if (marks_.size() > kMarksAwaited) {
    marks_.pop_front();
  }
  // Sent to the window's own client (an empty event mask): the X server
  // queues it behind every key it has given the program so far.
  xcb_client_message_event_t mark{};
  mark.response_type = XCB_CLIENT_MESSAGE;
  mark.format = 32;
  mark.window = static_cast<xcb_window_t>(g_postBox->winId());
  mark.type = g_waitEndAtom;
  mark.data.data32[0] = id;
  xcb_send_event(c, 0, mark.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
  xcb_flush(c);
}

void XKeyLog::MarkSeen(uint32_t mark) {
  while (!marks_.empty() && marks_.front().id <= mark) {
    marks_.pop_front();
  }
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
  g_postBox = postBox;
  if (xcb_connection_t* c = XConnection()) {
    static const char kName[] = "_LV_KEYS_WAIT_END";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (atom != nullptr) {
      g_waitEndAtom = atom->atom;
      std::free(atom);
    }
  }
  QCoreApplication::instance()->installNativeEventFilter(new KeysForGoneWindows(postBox, log, std::move(typingAhead)));
}

}  // namespace lv::gui_internal::keys
