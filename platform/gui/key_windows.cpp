#include "platform/gui/key_windows_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QVariant>
#include <QtGui/private/qguiapplication_p.h>

#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/x_keyboard_qt.h"

namespace lv::gui_internal {

namespace {

// The number of keys reported when a window was last shown.
constexpr char kShownAtKey[] = "lv-kept-keys-shown-at";
// Set while a window shown is not yet exposed (not yet on screen).
constexpr char kComingKey[] = "lv-kept-keys-coming";
// Set on a window that shows a message (an error): it takes only keys typed
// into it.
constexpr char kMessageKey[] = "lv-kept-keys-message";

}  // namespace

void MarkAsMessage(QWidget* window) { window->setProperty(kMessageKey, true); }

namespace keys {

QWindow* TopOf(QWindow* window) {
  while (window != nullptr && window->parent() != nullptr) {
    window = window->parent();
  }
  return window;
}

QWidget* WidgetOf(QWindow* window) {
  if (window == nullptr) {
    return nullptr;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) {
      return w;
    }
  }
  return nullptr;
}

bool IsMessage(QWindow* window) {
  QWidget* widget = WidgetOf(window);
  return widget != nullptr && (qobject_cast<QMessageBox*>(widget) != nullptr || widget->property(kMessageKey).toBool());
}

bool OpenedByTheUser(QWindow* window) {
  const Qt::WindowType type = window->type();
  if (type != Qt::Dialog && type != Qt::Window) {
    return false;
  }
  QWidget* widget = WidgetOf(window);
  return widget != nullptr && !IsMessage(window) && !IsOpenedForWorker(widget);
}

namespace {
bool g_startingHold = false;  // GUI thread
}  // namespace

void SetStartingHold(bool hold) { g_startingHold = hold; }

bool Held(QWindow* window) {
  QWidget* widget = WidgetOf(window);
  return InputHeldBack(widget) || (g_startingHold && dynamic_cast<FrameWidget*>(widget) != nullptr);
}

bool Blocked(QWindow* window) {
  return QGuiApplicationPrivate::instance()->isWindowBlocked(window) || HeldByItsDialog(WidgetOf(window));
}

uint64_t ShownAt(const QWindow* window) { return window->property(kShownAtKey).toULongLong(); }

bool Coming(const QWindow* window) { return window->property(kComingKey).toBool(); }

void NoteShownAt(QWindow* window, uint64_t reported, bool coming) {
  window->setProperty(kShownAtKey, QVariant::fromValue<qulonglong>(reported));
  window->setProperty(kComingKey, coming);
}

QWindow* Holder(QWindow* window) {
  window = TopOf(window);
  for (int depth = 0; window != nullptr && window->type() == Qt::Popup && depth < 8; ++depth) {
    QWindow* up = window->transientParent();
    if (up == nullptr) {
      QWidget* widget = WidgetOf(window);
      if (widget != nullptr && widget->parentWidget() != nullptr) {
        up = widget->parentWidget()->window()->windowHandle();
      }
    }
    if (up == nullptr) {
      break;
    }
    window = TopOf(up);
  }
  return window;
}

QWindow* Ready() {
  QWindow* focus = Holder(QGuiApplication::focusWindow());
  if (focus == nullptr) {
    // No window is active for Qt. Under X the X server's word decides: the
    // window it gives the keyboard to takes the keys (Qt may never hear
    // that it has it).
    focus = Holder(XKeyboardWindow());
  }
  if (focus == nullptr || !focus->isVisible() || Held(focus) || Blocked(focus)) {
    return nullptr;
  }
  return focus;
}

}  // namespace keys

}  // namespace lv::gui_internal
