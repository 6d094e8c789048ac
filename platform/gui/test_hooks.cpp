/*
 * Lets test code answer modal dialogs and menus, and read and operate the layer's windows through
 * their Qt widgets. Queued closures wait in two lists, one for pop-up menus and one for everything
 * else. OnShown, set as the modal bridge's observer whenever an answer or a test's observer is
 * registered, takes the oldest fitting closure when something is shown. It looks only at that
 * moment, so an answer has to be queued before its dialog opens. The window functions turn an id
 * into a widget on every call and report an unknown id as false, empty or zero.
 */
#include "platform/gui/test_hooks.h"

#include <deque>
#include <mutex>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QMenu>
#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <cstdio>

#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/loop_guard_qt.h"

#include "platform/gui/popup_menu.h"
#include "platform/gui/test_hooks_qt.h"
#include "platform/gui/window_qt.h"

namespace lv::test_hooks {

namespace {
// Guards both answer queues and the observer. It is held only while a closure is moved or copied
// in or out, not while one runs, so an answer or observer may itself queue further answers without
// deadlocking on this non-recursive mutex.
std::mutex g_mutex;
std::deque<ScriptedAnswer> g_answers;
std::function<void(ShownModal&)> g_observer;

// Leaves answer untouched and returns false when nothing is queued. The closure leaves the queue
// before it runs, so an answer that opens another dialog cannot be taken twice.
bool TakeScriptedAnswer(ScriptedAnswer& answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_answers.empty()) {
    return false;
  }
  answer = std::move(g_answers.front());
  g_answers.pop_front();
  return true;
}

// Kept apart from g_answers so that a menu cannot use up an answer meant for a dialog, or the
// other way round. Also guarded by g_mutex.
std::deque<PopupMenuAnswer> g_menuAnswers;

// A pop-up menu of a dialog control: the oldest menu answer chooses.
void OnMenuShown(ShownModal& shown, const ShownPopupMenu& menu) {
  PopupMenuAnswer answer;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_menuAnswers.empty()) {
      return;  // a person chooses
    }
    answer = std::move(g_menuAnswers.front());
    g_menuAnswers.pop_front();
  }
  uint32_t command = 0;
  // An answer that throws, or an empty function, counts as command 0. Finish below is reached
  // either way, so the menu is not left open by a failing answer.
  try {
    command = answer(menu);
  } catch (...) {
    command = 0;
  }
  shown.Finish(static_cast<int>(command));
}

// The bridge's observer while the hooks are in use: the test's own observer
// first, then the oldest scripted answer (pop-up menus have their own).
void OnShown(ShownModal& shown) {
  // Menus leave here, so they take nothing from g_answers.
  if (auto* menu = dynamic_cast<const ShownPopupMenu*>(&shown)) {
    OnMenuShown(shown, *menu);
    return;
  }
  std::function<void(ShownModal&)> observer;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copied rather than called in place: the observer then runs without the lock and may replace
    // itself through SetModalShownObserver.
    observer = g_observer;
  }
  if (observer) {
    observer(shown);
  }
  ScriptedAnswer answer;
  // The order of the two tests matters. If the observer has already finished the dialog, nothing
  // is popped and the queued answer stays for the next one.
  if (!shown.Finished() && TakeScriptedAnswer(answer)) {
    answer(shown);
  }
}

// The lv:: is needed, because this namespace has its own SetModalShownObserver, which calls back
// into InstallObserver.
void InstallObserver() { lv::SetModalShownObserver(OnShown); }
}  // namespace

void InstallObserverForMenus() { InstallObserver(); }

void PushAnswer(ScriptedAnswer answer) {
  // Done before the lock is taken, so the bridge is not called with g_mutex held.
  InstallObserver();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(std::move(answer));
}

void PushResult(int result) {
  PushAnswer([result](ShownModal& shown) { shown.Finish(result); });
}

// Clicks the real button, so the box closes along its normal path. For example, id 6 clicks Yes in
// a Yes/No box, while id 2 in a box with only OK finds no button, falls out of the loop and
// rejects the box. A modal thing that is not a QMessageBox is finished with the id itself as its
// result.
void PushMessageBoxAnswer(int buttonId) {
  PushAnswer([buttonId](ShownModal& shown) {
    auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()));
    if (box == nullptr) {
      shown.Finish(buttonId);
      return;
    }
    static constexpr struct {
      int id;
      QMessageBox::StandardButton button;
    } kMap[] = {{1, QMessageBox::Ok}, {2, QMessageBox::Cancel}, {3, QMessageBox::Abort}, {4, QMessageBox::Retry},
                {5, QMessageBox::Ignore}, {6, QMessageBox::Yes}, {7, QMessageBox::No}};
    for (const auto& e : kMap) {
      if (e.id == buttonId) {
        // button() returns null when the box does not have that standard button, even though the
        // id is in the table.
        if (QAbstractButton* b = box->button(e.button)) {
          b->click();  // as a person would: the box finishes with that button
          return;
        }
      }
    }
    box->reject();  // no such button: as Escape
  });
}

// Works in a fixed order: filter, folder, name, then accept. The folder must be settled before the
// name is typed, because the name alone goes into the field and is resolved against that folder.
void AnswerFileDialog(QFileDialog* dialog, const std::wstring& path, int filterIndex) {
  const QStringList filters = dialog->nameFilters();
  // With three filters, 2 selects the last one; -1 or 3 keeps the dialog's current filter.
  if (filterIndex >= 0 && filterIndex < filters.size()) {
    dialog->selectNameFilter(filters[filterIndex]);
  }
  // Typed into the name field, as a person would: the dialog's own checks
  // (existing file, default extension, replace question) then apply. The
  // dialog resolves a typed name against the folder its file model lists,
  // which a thread of its own fills: wait (briefly) until the folder is
  // listed, so that neither a half-listed folder nor an entry selected on
  // the way stands for the typed name.
  const QFileInfo info(QString::fromStdWString(path));
  const QString folder = info.absolutePath();
  auto* model = dialog->findChild<QFileSystemModel*>();
  // Listed means the model is rooted at the target folder and has at least one row. An empty
  // folder therefore counts as not listed, and takes the waiting path below.
  const bool listed = model != nullptr && QFileInfo(model->rootPath()) == QFileInfo(folder) &&
                      model->rowCount(model->index(folder)) > 0;
  if (model != nullptr && !listed) {
    QEventLoop loop;
    QTimer cap;
    // Bounds the wait to one second, for a folder that is missing or whose loaded signal does not
    // come. The name is then typed all the same.
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Connected before setDirectory starts the listing, so the signal cannot be missed. The signal
    // can also report other folders, hence the comparison. With loop as the context object, the
    // connection ends when this block does.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop, [&loop, folder](const QString& loaded) {
      if (QFileInfo(loaded) == QFileInfo(folder)) {
        loop.quit();
      }
    });
    dialog->setDirectory(folder);
    cap.start(1000);
    loop.exec();
  } else {
    dialog->setDirectory(folder);
  }
  if (auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
    view->clearSelection();
  }
  // Looked up by object name inside the dialog. If the dialog has no such field, selectFile gets
  // the full path instead.
  if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    edit->setText(info.fileName());
  } else {
    dialog->selectFile(info.absoluteFilePath());
  }
  // A check that refuses the name opens a message box inside accept(); no
  // script answers it, so it is closed, reported and the dialog cancelled
  // rather than left waiting for a person.
  QPointer<QFileDialog> guarded(dialog);
  // Has to be armed before accept(): a message box opened there blocks in its own event loop, and
  // this timer fires inside that loop. If accept() succeeds, the callback finds no box and does
  // nothing.
  QTimer::singleShot(0, dialog, [guarded] {
    if (!guarded) {
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // The parent test keeps message boxes that belong to other windows open.
      if (box != nullptr && box->isVisible() && box->parentWidget() == guarded.data()) {
        std::fprintf(stderr, "file dialog refused the scripted name: %s\n", qPrintable(box->text()));
        box->reject();
        // Queued so that the message box can close and accept() can unwind before the dialog
        // itself is rejected.
        QMetaObject::invokeMethod(guarded.data(), "reject", Qt::QueuedConnection);
      }
    }
  });
  // Called by name because accept() is protected in QFileDialog. The direct connection runs it
  // before this function returns.
  QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);  // as the Open/Save button
}

void PushFileAnswer(const std::wstring& path) {
  PushAnswer([path](ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    // An empty path, or a modal thing that is not a QFileDialog, ends with result 2, the id that
    // stands for Cancel in the message-box table above.
    if (dialog == nullptr || path.empty()) {
      shown.Finish(2);
      return;
    }
    AnswerFileDialog(dialog, path, -1);
  });
}

void PushPrintToPdfAnswer(const std::string& utf8Path) {
  PushAnswer([utf8Path](ShownModal& shown) {
    auto* dialog = qobject_cast<QPrintDialog*>(static_cast<QWidget*>(shown.Widget()));
    if (dialog == nullptr) {
      shown.Finish(0);
      return;
    }
    // Setting the format explicitly means the path needs no .pdf ending. Both settings must be
    // made before done(), which ends the dialog.
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(QString::fromStdString(utf8Path));
    dialog->done(QDialog::Accepted);  // the printer keeps the PDF output set here
  });
}

}  // namespace lv::test_hooks

namespace lv {

// Answers are used in the order queued, one for each menu shown.
void AnswerNextPopupMenu(PopupMenuAnswer answer) {
  test_hooks::InstallObserverForMenus();
  std::lock_guard<std::mutex> lock(test_hooks::g_mutex);
  test_hooks::g_menuAnswers.push_back(std::move(answer));
}

// Returns how many answers were dropped, so a test can notice menus that did not appear: with
// three queued and one menu shown, the result is 2. ClearAnswers does not touch this queue.
int ClearPopupMenuAnswers() {
  std::lock_guard<std::mutex> lock(test_hooks::g_mutex);
  const int n = static_cast<int>(test_hooks::g_menuAnswers.size());
  test_hooks::g_menuAnswers.clear();
  return n;
}

}  // namespace lv

namespace lv::test_hooks {

size_t PendingAnswers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_answers.size();
}

void ClearAnswers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.clear();
}

size_t PendingKeptKeys() { return gui_internal::PendingKeptKeys(); }

bool BusySignHeld() { return gui_internal::BusySignHeld(); }

void ServeUntilBusySignEnds() { gui_internal::ServeUntilBusySignEnds(); }

TakenKeys KeysTakenAtOnce() {
  TakenKeys taken;
  gui_internal::KeysTakenAtOnce(&taken.presses, &taken.releases);
  return taken;
}

// There is one slot, so a new observer replaces the last. With an empty function OnShown skips the
// call, while queued answers go on working.
void SetModalShownObserver(std::function<void(ShownModal&)> observer) {
  InstallObserver();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_observer = std::move(observer);
}

namespace {

QString Q(const std::wstring& text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Searches depth first and returns the first match in menu order. An action that opens a submenu
// is searched through but is not itself a candidate. The isValid() test matters for command 0: an
// action without data would convert to 0 and match wrongly.
QAction* FindAction(const QList<QAction*>& actions, uint32_t command) {
  for (QAction* action : actions) {
    if (QMenu* menu = action->menu()) {
      if (QAction* found = FindAction(menu->actions(), command)) {
        return found;
      }
    } else if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == command) {
      return action;
    }
  }
  return nullptr;
}

// Builds one path per leaf. A menu File with Save and a separator gives "File/Save" and "File/-";
// a checked Grid under View gives "View/[x] Grid". A submenu adds no line of its own, so an empty
// one leaves no trace.
void CollectMenu(const QList<QAction*>& actions, const QString& prefix, std::vector<std::wstring>& out) {
  for (QAction* action : actions) {
    if (action->isSeparator()) {
      out.push_back((prefix + QStringLiteral("-")).toStdWString());
    } else if (QMenu* menu = action->menu()) {
      CollectMenu(menu->actions(), prefix + action->text() + QStringLiteral("/"), out);
    } else {
      const QString mark = action->isChecked() ? QStringLiteral("[x] ") : QString();
      out.push_back((prefix + mark + action->text()).toStdWString());
    }
  }
}

}  // namespace

// Compares the whole title exactly. When several windows share it, the first in the order of
// WindowIds wins.
uint32_t FindWindowByTitle(const std::wstring& title) {
  for (uint32_t id : gui_internal::WindowIds()) {
    if (gui_internal::WidgetOf(id)->windowTitle() == Q(title)) {
      return id;
    }
  }
  return 0;
}

std::vector<uint32_t> WindowIds() { return gui_internal::WindowIds(); }

bool SendCommand(uint32_t window, uint32_t command) {
  auto* frame = dynamic_cast<gui_internal::FrameWidget*>(gui_internal::WidgetOf(window));
  if (frame == nullptr) {
    return false;
  }
  // The menu bar is searched before the toolbar. If the menu's action is found but disabled, the
  // result is false and the toolbar is not tried. The cast above also gives null for an unknown
  // id, so that case ends as false too.
  QAction* action = FindAction(frame->menuBar()->actions(), command);
  if (action == nullptr) {
    action = FindAction(frame->Toolbar()->actions(), command);
  }
  if (action == nullptr || !action->isEnabled()) {
    return false;
  }
  action->trigger();
  return true;
}

std::wstring WindowTitle(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  return w != nullptr ? w->windowTitle().toStdWString() : std::wstring();
}

std::wstring WindowToolTip(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  if (w == nullptr) {
    return std::wstring();
  }
  auto* child = dynamic_cast<gui_internal::ChildWidget*>(w);
  // A child window's tooltip sits on its view, not on the surrounding widget; other windows carry
  // it themselves.
  QWidget* view = child != nullptr ? child->View() : nullptr;
  return (view != nullptr ? view : w)->toolTip().toStdWString();
}

std::vector<std::wstring> StatusPaneTexts(uint32_t frame) {
  std::vector<std::wstring> texts;
  if (auto* f = dynamic_cast<gui_internal::FrameWidget*>(gui_internal::WidgetOf(frame))) {
    for (auto& pane : f->Panes()) {
      // A missing pane yields an empty string rather than being skipped, so positions in the
      // result match pane numbers.
      texts.push_back(pane ? pane->text().toStdWString() : std::wstring());
    }
  }
  return texts;
}

std::vector<std::wstring> MenuTexts(uint32_t frame) {
  std::vector<std::wstring> texts;
  if (auto* f = dynamic_cast<gui_internal::FrameWidget*>(gui_internal::WidgetOf(frame))) {
    CollectMenu(f->menuBar()->actions(), QString(), texts);
  }
  return texts;
}

std::vector<std::wstring> ToolbarTooltips(uint32_t frame) {
  std::vector<std::wstring> texts;
  if (auto* f = dynamic_cast<gui_internal::FrameWidget*>(gui_internal::WidgetOf(frame))) {
    for (QAction* a : f->Toolbar()->actions()) {
      // Separators are left out, so an index into the result counts buttons, not toolbar actions.
      if (!a->isSeparator()) {
        texts.push_back(a->toolTip().toStdWString());
      }
    }
  }
  return texts;
}

bool IsShown(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  return w != nullptr && w->isVisible();
}

Rect WidgetGeometry(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  if (w == nullptr) {
    return Rect{};
  }
  // A top-level window's rectangle is its frame's.
  const QRect g = w->isWindow() ? w->frameGeometry() : w->geometry();
  // Right and bottom are exclusive here, while QRect::right() is inclusive. Left 10 and width 100
  // give 110, where QRect::right() would give 109.
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Rect OwnerPlacedGeometry(uint32_t window) {
  auto* child = dynamic_cast<gui_internal::ChildWidget*>(gui_internal::WidgetOf(window));
  if (child == nullptr) {
    return Rect{};
  }
  const QRect g = child->lastApplied;
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

bool UserMoveSize(uint32_t window, const Rect& geometry) {
  QWidget* w = gui_internal::WidgetOf(window);
  if (w == nullptr) {
    return false;
  }
  if (w->isWindow()) {
    // The user drags the frame: the client keeps what the borders leave.
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    // resize() sets the client size but move() places the frame, so only the size needs the
    // borders taken off. With a frame of 816 x 639 around a client of 800 x 600, a drag to 1016 x
    // 839 resizes the client to 1000 x 800.
    w->resize(geometry.Width() - (f.width() - g.width()), geometry.Height() - (f.height() - g.height()));
    w->move(geometry.left, geometry.top);
    return true;
  }
  w->setGeometry(geometry.left, geometry.top, geometry.Width(), geometry.Height());
  return true;
}

// True means the close was requested, not that the window is gone: its close handler may refuse.
bool UserClose(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  if (w == nullptr) {
    return false;
  }
  if (!PressCloseBox(w)) {
    w->close();  // a child window's close box is its own button
  }
  return true;
}

bool PressCloseBox(void* topLevelWidget) {
  auto* w = static_cast<QWidget*>(topLevelWidget);
  // windowHandle() stays null until the widget has a native window, and without one there is
  // nothing to deliver the request to.
  if (w == nullptr || !w->isWindow() || w->windowHandle() == nullptr) {
    return false;
  }
  // Synchronous delivery means the close event has been handled by the time this returns.
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w->windowHandle());
  return true;
}

bool SaveWindowPng(uint32_t window, const std::string& utf8Path) {
  QWidget* w = gui_internal::WidgetOf(window);
  if (w == nullptr) {
    return false;
  }
  return w->grab().save(QString::fromStdString(utf8Path), "PNG");
}

bool RepaintNow(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  if (w == nullptr) {
    return false;
  }
  if (auto* child = dynamic_cast<gui_internal::ChildWidget*>(w)) {
    // The plot is drawn by the view, so the view is what must be repainted. repaint() paints
    // before returning, whereas update() would only schedule it.
    child->View()->repaint();
  } else {
    w->repaint();
  }
  return true;
}

Size ClientAreaSize(uint32_t window) {
  auto* child = dynamic_cast<gui_internal::ChildWidget*>(gui_internal::WidgetOf(window));
  return child == nullptr ? Size{} : Size{child->View()->width(), child->View()->height()};
}

Size ShownPictureSize(uint32_t window) {
  auto* child = dynamic_cast<gui_internal::ChildWidget*>(gui_internal::WidgetOf(window));
  if (child == nullptr || child->View()->Front().IsNull()) {
    return Size{};
  }
  return Size{child->View()->Front().Width(), child->View()->Front().Height()};
}

namespace {
// A single button number, not a mask: 3 is the middle button here, while in QtButtonsOf 3 means
// left and right together.
Qt::MouseButton QtButtonOf(int button) {
  switch (button) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::RightButton;
    case 3: return Qt::MiddleButton;
    default: return Qt::NoButton;
  }
}
// Adds up the held buttons bit by bit; 5, for example, gives left and middle.
Qt::MouseButtons QtButtonsOf(uint32_t buttons) {
  Qt::MouseButtons b;
  if (buttons & 1u) b |= Qt::LeftButton;
  if (buttons & 2u) b |= Qt::RightButton;
  if (buttons & 4u) b |= Qt::MiddleButton;
  return b;
}
gui_internal::FrameView* ChildView(uint32_t window) {
  auto* child = dynamic_cast<gui_internal::ChildWidget*>(gui_internal::WidgetOf(window));
  return child != nullptr ? child->View() : nullptr;
}
}  // namespace

bool SendMouse(uint32_t window, MouseAction action, Point clientPoint, int button, uint32_t buttons,
               int32_t modifiers) {
  gui_internal::FrameView* view = ChildView(window);
  if (view == nullptr) {
    return false;
  }
  const QPoint local(clientPoint.x, clientPoint.y);
  // Capture may be known to the view itself or be Qt's own mouse grab; either one lets points
  // outside the view through, as in a drag that leaves the window.
  const bool captured = view->Captured() || QWidget::mouseGrabber() == view;
  if (!captured && !view->rect().contains(local)) {
    return false;  // another widget's event
  }
  QEvent::Type type = QEvent::MouseMove;
  switch (action) {
    case MouseAction::kMove: type = QEvent::MouseMove; break;
    case MouseAction::kPress: type = QEvent::MouseButtonPress; break;
    case MouseAction::kRelease: type = QEvent::MouseButtonRelease; break;
    case MouseAction::kDoubleClick: type = QEvent::MouseButtonDblClick; break;
  }
  const QPointF localF(local);
  // A move is sent with no button whatever the caller passed, since Qt reports held buttons only
  // in the mask.
  QMouseEvent event(type, localF, localF, QPointF(view->mapToGlobal(local)),
                    action == MouseAction::kMove ? Qt::NoButton : QtButtonOf(button), QtButtonsOf(buttons),
                    gui_internal::QtModifiersOf(modifiers));
  // Runs the handlers before returning, so the event can live on the stack. The true below means
  // it was delivered, not that the view accepted it.
  QApplication::sendEvent(view, &event);
  return true;
}

bool SendKey(uint32_t window, bool press, int32_t key, int32_t modifiers) {
  gui_internal::FrameView* view = ChildView(window);
  const int qtKey = gui_internal::QtKeyOf(key);
  if (view == nullptr || qtKey == Qt::Key_unknown) {
    return false;
  }
  QString text;
  // Letters also carry the text they would type: 'C' gives "C" with Shift and "c" without (67 - 65
  // + 97 = 99). Other keys are sent with empty text.
  if (key >= 'A' && key <= 'Z') {
    text = QChar((modifiers & kModShift) ? key : key - 'A' + 'a');
  }
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, gui_internal::QtModifiersOf(modifiers), text);
  QApplication::sendEvent(view, &event);
  return true;
}

bool SendKeyToFrame(uint32_t frame, FramePart part, bool press, int32_t key, int32_t modifiers) {
  auto* f = dynamic_cast<gui_internal::FrameWidget*>(gui_internal::WidgetOf(frame));
  const int qtKey = gui_internal::QtKeyOf(key);
  if (f == nullptr || qtKey == Qt::Key_unknown) {
    return false;
  }
  // The event goes straight to the chosen part, whether or not it has the focus.
  QWidget* target = f;
  switch (part) {
    case FramePart::kFrame: target = f; break;
    case FramePart::kPlotArea: target = f->PlotArea(); break;
    case FramePart::kToolbar: target = f->Toolbar(); break;
    case FramePart::kMenuBar: target = f->menuBar(); break;
    case FramePart::kStatusBar: target = f->statusBar(); break;
  }
  QString text;
  if (key >= 'A' && key <= 'Z') {
    text = QChar((modifiers & kModShift) ? key : key - 'A' + 'a');
  }
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, gui_internal::QtModifiersOf(modifiers), text);
  QApplication::sendEvent(target, &event);
  return true;
}

void SetEntryFault(std::function<void(LoopEntry entry)> fault) { gui_internal::SetEntryFault(std::move(fault)); }

// Nothing here resets the count, so a test compares two readings: 4 before and 5 after means one
// error was caught in between.
uint64_t GuardedCatches(LoopEntry entry) { return gui_internal::GuardedCatches(entry); }

uint64_t LastLineCatches() { return gui_internal::LastLineCatches(); }

}  // namespace lv::test_hooks
