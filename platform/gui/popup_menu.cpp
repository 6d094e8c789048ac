#include "platform/gui/popup_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/gui/dialog_window.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/qt_bridge.h"

namespace lv {

class DialogControlAccess {
 public:
  static gui_internal::DialogWindow* Window(Dialog& d) { return d.window_; }
};

namespace {

QWidget* ControlWidget(Dialog& dialog, int id) {
  gui_internal::DialogWindow* win = DialogControlAccess::Window(dialog);
  if (win == nullptr) {
    return nullptr;
  }
  gui_internal::Control* c = win->Find(id);
  return c != nullptr ? c->widget : nullptr;
}

// Lets the control process a left-button release first, then calls the
// handler with the release point (only when released over the control).
class ReleaseFilter : public gui_internal::GuardedEvents<QObject> {
 public:
  ReleaseFilter(QWidget* control, ControlReleaseHandler handler)
      : GuardedEvents(control), control_(control), handler_(std::move(handler)) {
    setObjectName(QStringLiteral("lv_release_filter"));
  }

  bool FilterEvent(QObject* watched, QEvent* event) override {
    if (inside_ || watched != control_) {
      return false;
    }
    QPoint p;
    bool over = false;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton) {
        return false;
      }
      p = me->position().toPoint();
      over = control_->rect().contains(p);
    } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress) {
      // The keyboard's click (Space released on the focused button, or
      // Return pressed on it, which presses the focused button) counts as a
      // release at the button's lower left corner, so what the mouse opens
      // there is reachable without one.
      auto* key = static_cast<QKeyEvent*>(event);
      const bool space = event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space &&
                         key->modifiers() == Qt::NoModifier;
      const bool enter = event->type() == QEvent::KeyPress &&
                         (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && control_->hasFocus();
      if ((!space && !enter) || key->isAutoRepeat()) {
        return false;
      }
      p = QPoint(0, control_->height());
      over = true;
    } else {
      return false;
    }
    // The control's own processing (its click) comes first.
    QPointer<QWidget> guard(control_);
    QPointer<ReleaseFilter> self(this);
    inside_ = true;
    QCoreApplication::sendEvent(control_, event);
    if (self.isNull()) {
      return true;
    }
    inside_ = false;
    if (over && !guard.isNull()) {
      ControlReleaseHandler handler = handler_;  // the handler may replace ours
      gui_internal::RunReportingFailure([&handler, p] { handler(Point{p.x(), p.y()}); });
    }
    return true;
  }

 private:
  QWidget* control_;
  ControlReleaseHandler handler_;
  bool inside_ = false;
};

// The open menu as the bridge's observer sees it (a modal thing of kind
// "QMenu" that is also a ShownPopupMenu); Finish chooses the command.
class ShownMenu : public ShownModal, public ShownPopupMenu {
 public:
  ShownMenu(QMenu* menu, QWidget* control, const std::vector<MenuItem>& items)
      : menu_(menu), control_(control), items_(items) {}
  std::wstring Title() const override { return menu_->title().toStdWString(); }
  std::string KindName() const override { return "QMenu"; }
  void* Widget() const override { return menu_; }
  void Finish(int result) override {
    chosen_ = static_cast<uint32_t>(result);
    finished_ = true;
  }
  bool Finished() const override { return finished_; }
  uint32_t Chosen() const { return chosen_; }
  const std::vector<MenuItem>& Items() const override { return items_; }
  Point Position() const override {
    const QPoint p = control_->mapFromGlobal(menu_->pos());
    return Point{p.x(), p.y()};
  }
  bool SavePng(const std::string& path) const override {
    return menu_->grab().save(QString::fromStdString(path), "PNG");
  }

 private:
  QMenu* menu_;
  QWidget* control_;
  const std::vector<MenuItem>& items_;
  uint32_t chosen_ = 0;
  bool finished_ = false;
};

bool Choosable(const std::vector<MenuItem>& items, uint32_t command) {
  for (const MenuItem& m : items) {
    if (!m.separator && !m.popup && m.enabled && m.id == command && command != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SetControlReleaseHandler(Dialog& dialog, int id, ControlReleaseHandler handler) {
  QWidget* w = ControlWidget(dialog, id);
  if (w == nullptr) {
    return false;
  }
  for (QObject* child : w->children()) {
    if (auto* old = dynamic_cast<ReleaseFilter*>(child)) {
      w->removeEventFilter(old);
      old->deleteLater();
    }
  }
  if (handler) {
    w->installEventFilter(new ReleaseFilter(w, std::move(handler)));
  }
  return true;
}

uint32_t TrackControlPopupMenu(Dialog& dialog, int id, Point controlPoint, const std::vector<MenuItem>& given) {
  // A copy: the caller's list may go while the menu waits.
  const std::vector<MenuItem> items = given;
  QWidget* w = ControlWidget(dialog, id);
  if (w == nullptr) {
    return 0;
  }
  // Parentless, so that a control deleted while the menu is open does not
  // take the menu with it.
  auto menu = std::make_unique<QMenu>();
  menu->setFont(w->font());
  for (const MenuItem& m : items) {
    if (m.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(gui_internal::ToQString(m.text));
    a->setData(static_cast<uint32_t>(m.id));
    a->setCheckable(m.checkable || m.checked);
    a->setChecked(m.checked);
    a->setEnabled(m.enabled && !m.popup);
  }
  const QPoint global = w->mapToGlobal(QPoint(controlPoint.x, controlPoint.y));
  QPointer<QWidget> guard(w);
  uint32_t command = 0;
  bool answered = false;
  // The bridge's observer (tests) sees the open menu and may choose for the
  // person; otherwise the menu waits for the person.
  if (auto observer = gui_internal::ModalObserver()) {
    menu->popup(global);
    QCoreApplication::processEvents();
    if (guard.isNull()) {
      return 0;
    }
    ShownMenu shown(menu.get(), w, items);
    try {
      observer(shown);
    } catch (...) {
      shown.Finish(0);
    }
    answered = shown.Finished();
    command = shown.Chosen();
    menu->close();
  }
  if (!answered) {
    QAction* chosen = menu->exec(global);
    command = chosen != nullptr ? chosen->data().toUInt() : 0;
  }
  if (guard.isNull()) {
    return 0;  // the control went while the menu was open
  }
  return Choosable(items, command) ? command : 0;
}

bool NotifyControlClicked(Dialog& dialog, int id) {
  gui_internal::DialogWindow* win = DialogControlAccess::Window(dialog);
  if (win == nullptr || win->Find(id) == nullptr) {
    return false;
  }
  win->Clicked(id);
  return true;
}

bool MouseClickControl(Dialog& dialog, int id, Point controlPoint) {
  gui_internal::ServeUntilBusySignEnds();
  QWidget* w = ControlWidget(dialog, id);
  if (w == nullptr || !w->isEnabled()) {
    return false;
  }
  const QPointF local(controlPoint.x, controlPoint.y);
  const QPointF global = QPointF(w->mapToGlobal(QPoint(controlPoint.x, controlPoint.y)));
  QPointer<QWidget> guard(w);
  QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  if (guard.isNull()) {
    return true;
  }
  QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
  return true;
}

}  // namespace lv
