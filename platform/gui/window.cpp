#include "platform/gui/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QProxyStyle>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionMenuItem>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>
#include <QtGui/private/qguiapplication_p.h>
#include <QLayout>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <functional>
#include <unordered_map>
#include <utility>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/window_qt.h"

namespace lv {

void FrameSlot::Present(Bitmap& back) {
  std::lock_guard<std::mutex> lock(mutex);
  std::swap(back, pending);
  fresh = true;
  if (back.IsNull() || back.Width() != pending.Width() || back.Height() != pending.Height()) {
    back = Bitmap(pending.Width(), pending.Height());
  }
}

bool FrameSlot::TakeInto(Bitmap& front) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!fresh) {
    return false;
  }
  std::swap(front, pending);
  fresh = false;
  return true;
}

namespace gui_internal {

namespace {
std::unordered_map<uint32_t, QPointer<QWidget>> g_widgets;  // GUI thread only
// The caption and frame of a child window (outer less client size), measured
// once on the GUI thread at start-up, read by owners on any thread.
std::atomic<int32_t> g_childInsetX{0};
std::atomic<int32_t> g_childInsetY{0};
std::atomic<int32_t> g_childToolbarWidth{32};

void Register(uint32_t id, QWidget* widget) {
  g_widgets[id] = widget;
  RegisterLayerWidget(widget);
}

QString ToQ(const std::wstring& text) { return ToQString(text); }

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

uint32_t ButtonsOf(Qt::MouseButtons b) {
  return ((b & Qt::LeftButton) ? 1u : 0u) | ((b & Qt::RightButton) ? 2u : 0u) | ((b & Qt::MiddleButton) ? 4u : 0u);
}
int32_t ButtonNumber(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
  }
}

void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, const WindowLink& link);

// The checked state the owner's model gives an action. Qt flips a checkable
// action when it is triggered; the owner decides, so the model's state is put
// back at once and changes only when the owner says so.
constexpr const char* kModelChecked = "lvModelChecked";

void SetModelChecked(QAction* action, bool checkable, bool checked) {
  action->setProperty(kModelChecked, checked);
  action->setCheckable(checkable || checked);
  action->setChecked(checked);
}

// Set on a toolbar action whose command is taken at once, however given.
constexpr const char* kTakenAtOnce = "lvTakenAtOnce";
// Set on such an action whose key overtakes a command given before it.
constexpr const char* kOvertakesCommands = "lvOvertakesCommands";

void ConnectCommand(QAction* action, uint32_t id, const WindowLink& link) {
  QObject::connect(action, &QAction::triggered, action, Guard(LoopEntry::kSlot, [action, link, id] {
    if (action->isCheckable()) {
      action->setChecked(action->property(kModelChecked).toBool());
    }
    const WindowMessage command{link.id, WindowMessageKind::kCommand, static_cast<int32_t>(id)};
    if (action->property(kTakenAtOnce).toBool()) {
      StartOrStopTaken();  // however given: it decides over keys for Start or Stop given before it
      link.PostTakenAtOnce(command);
      return;
    }
    link.Post(command);
  }));
}

void ConfigureAction(QAction* action, const MenuItem& item, const WindowLink& link) {
  action->setData(item.id);
  SetModelChecked(action, item.checkable, item.checked);
  action->setEnabled(item.enabled);
  ConnectCommand(action, item.id, link);
}

// Every action with the command id in the actions and their sub-menus.
void ForEachAction(const QList<QAction*>& actions, uint32_t id, const std::function<void(QAction*)>& fn) {
  for (QAction* action : actions) {
    if (QMenu* menu = action->menu()) {
      ForEachAction(menu->actions(), id, fn);
    } else if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == id) {
      fn(action);
    }
  }
}

void AddItem(QMenu* menu, const MenuItem& item, const WindowLink& link) {
  if (item.separator) {
    menu->addSeparator();
  } else if (item.popup) {
    QMenu* sub = menu->addMenu(ToQ(item.text));
    FillMenu(sub, item.children, link);
  } else {
    ConfigureAction(menu->addAction(ToQ(item.text)), item, link);
  }
}

// Home and End in an open menu move to its first and last item that can
// be chosen, as a Windows menu does; Qt's menus take neither key, so End,
// Return in the File menu would choose its first item, not Exit.
class MenuEnds : public QObject {
 public:
  static constexpr const char* kName = "lv-menu-ends";

  explicit MenuEnds(QMenu* menu) : QObject(menu) {
    setObjectName(QLatin1String(kName));
    menu->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Home && key->key() != Qt::Key_End) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      return false;
    }
    auto* menu = static_cast<QMenu*>(watched);
    const bool disabledToo = menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu) != 0;
    QList<QAction*> actions = menu->actions();
    if (key->key() == Qt::Key_End) {
      std::reverse(actions.begin(), actions.end());
    }
    for (QAction* action : actions) {
      if (action->isVisible() && !action->isSeparator() && (action->isEnabled() || disabledToo)) {
        menu->setActiveAction(action);
        break;
      }
    }
    return true;
  }
};

void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, const WindowLink& link) {
  // Once a menu (a class without its own meta-object is found by name).
  if (menu->findChild<QObject*>(QLatin1String(MenuEnds::kName), Qt::FindDirectChildrenOnly) == nullptr) {
    new MenuEnds(menu);
  }
  for (const MenuItem& item : items) {
    AddItem(menu, item, link);
  }
}

Qt::CursorShape ShapeOf(CursorKind kind) {
  switch (kind) {
    case CursorKind::kCross: return Qt::CrossCursor;
    case CursorKind::kSizeAll: return Qt::SizeAllCursor;
    case CursorKind::kSizeHorizontal: return Qt::SizeHorCursor;
    case CursorKind::kSizeVertical: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
  }
}

FrameView* ViewOf(QWidget* w) {
  if (auto* child = dynamic_cast<ChildWidget*>(w)) {
    return child->View();
  }
  return nullptr;
}
}  // namespace

void MeasureFrameInsets() {
  QMdiArea area;
  area.resize(800, 600);
  auto* probe = new ChildWidget(WindowLink{0, std::make_shared<WindowMessageQueue>(), false, std::make_shared<FrameSlot>()},
                                nullptr);
  area.addSubWindow(probe);
  probe->resize(400, 300);
  probe->ensurePolished();
  if (probe->layout() != nullptr) {
    probe->layout()->activate();
  }
  const QSize client = probe->widget()->size();
  if (client.width() > 0 && client.width() < 400 && client.height() > 0 && client.height() < 300) {
    g_childInsetX = 400 - client.width();
    g_childInsetY = 300 - client.height();
  }
  // A vertical toolbar of 24 x 24 buttons: as wide as it wants to be with
  // one button (its extension button fits in that width too).
  QToolBar bar;
  bar.setOrientation(Qt::Vertical);
  bar.setIconSize(QSize(24, 24));
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::white);
  bar.addAction(QIcon(pixmap), QStringLiteral("Probe"));
  bar.ensurePolished();
  g_childToolbarWidth = std::max(bar.sizeHint().width(), bar.minimumSizeHint().width());
}

Size ChildFrameInsets() { return Size{g_childInsetX.load(), g_childInsetY.load()}; }

int32_t ChildToolbarWidth() { return g_childToolbarWidth.load(); }

void DrawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette) {
  painter->save();
  QPen pen(palette.color(QPalette::Active, QPalette::Highlight), 2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
  painter->restore();
}

namespace {
bool SameButtons(const QList<QAction*>& actions, const std::vector<ToolbarButton>& buttons) {
  if (actions.size() != static_cast<qsizetype>(buttons.size())) {
    return false;
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    QAction* a = actions[static_cast<qsizetype>(i)];
    if (a->isSeparator() != buttons[i].separator ||
        (!buttons[i].separator && a->data().toUInt() != buttons[i].id)) {
      return false;
    }
  }
  return true;
}

// Draws toolbar buttons as the application's style does, and a frame round
// the one that has the keyboard's focus (the styles draw none, or only a
// faint one that the icon covers), so that a person sees which button Space
// would press.
class FocusFrameStyle : public QProxyStyle {
 public:
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ToolButton || (option->state & State_HasFocus) == 0) {
      return;
    }
    DrawFocusFrame(painter, option->rect, option->palette);
  }
  // The menu bar's entry the keyboard is on (Alt or F10 pressed, the arrows
  // moving along the bar) is drawn as an open one is: the application's
  // style marks it only while its menu is open, and a person would not see
  // which menu Return or Down opens.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuBarItem && (option->state & State_Selected) != 0 && (option->state & State_Sunken) == 0 &&
        widget != nullptr && widget->hasFocus()) {
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        QStyleOptionMenuItem chosen = *item;
        chosen.state |= State_Sunken;
        QProxyStyle::drawControl(element, &chosen, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// One style for every toolbar button, made on first use and deleted with
// the application.
QStyle* ToolbarButtonStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new FocusFrameStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}
}  // namespace

QList<QWidget*> TabStopsIn(const QWidget* scope) {
  QList<QWidget*> stops;
  for (QWidget* w = scope->nextInFocusChain(); w != nullptr && w != scope; w = w->nextInFocusChain()) {
    if (scope->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisible()) {
      stops.append(w);
    }
  }
  return stops;
}

void MirrorToolbarButton(QToolBar* bar, const ToolbarButton& b) {
  for (QAction* a : bar->actions()) {
    if (a->isSeparator() || a->data().toUInt() != b.id) {
      continue;
    }
    const QString tip = ToQ(b.tooltip);
    const QString name = ToQ(b.text.empty() ? b.tooltip : b.text);
    if (a->text() != name) {
      a->setText(name);
    }
    const QKeySequence keys = QKeySequence::fromString(ToQ(b.shortcut), QKeySequence::PortableText);
    if (a->shortcut() != keys) {
      a->setShortcut(keys);
    }
    // The tooltip says the key, as desktop programs' toolbars do.
    const QString shownTip = keys.isEmpty() ? tip
                                            : (tip.isEmpty() ? name : tip) + QStringLiteral(" (") +
                                                  keys.toString(QKeySequence::NativeText) + QStringLiteral(")");
    if (a->toolTip() != shownTip) {
      a->setToolTip(shownTip);
    }
    SetModelChecked(a, b.checkable, b.checked);
    a->setEnabled(b.enabled);
    a->setProperty(kTakenAtOnce, b.takenAtOnce);
    a->setProperty(kOvertakesCommands, b.takenAtOnce && b.overtakesCommands);
    // Screen readers name the button by its tooltip without the key (the
    // button shows no text); the key is in its description (the tooltip).
    if (QWidget* button = bar->widgetForAction(a)) {
      button->setAccessibleName(tip.isEmpty() ? name : tip);
    }
  }
}

void MirrorToolbar(QToolBar* bar, const std::vector<ToolbarButton>& buttons, const WindowLink& link,
                   QWidget* keyScope, QWidget* tabNext) {
  if (!SameButtons(bar->actions(), buttons)) {
    for (QAction* old : bar->actions()) {
      bar->removeAction(old);
      if (keyScope != nullptr) {
        keyScope->removeAction(old);  // its key goes with it at once
      }
      if (old->parent() == bar) {
        old->deleteLater();  // it may be the one whose click is running now
      }
    }
    for (const ToolbarButton& b : buttons) {
      if (b.separator) {
        bar->addSeparator();
        continue;
      }
      QIcon icon;
      if (!b.image.IsNull()) {
        icon = QIcon(QPixmap::fromImage(*b.image.Image()));
      }
      QAction* action = bar->addAction(icon, ToQ(b.text.empty() ? b.tooltip : b.text));
      action->setData(b.id);
      if (keyScope != nullptr) {
        // The key works while the focus is anywhere inside the scope (a
        // child window), so that children with the same keys never clash;
        // a top-level scope's keys work while its window is active, also
        // with the toolbar hidden.
        action->setShortcutContext(keyScope->isWindow() ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
        keyScope->addAction(action);
      }
      ConnectCommand(action, b.id, link);
    }
  }
  for (const ToolbarButton& b : buttons) {
    if (!b.separator) {
      MirrorToolbarButton(bar, b);
    }
  }
  // The keyboard's way to the buttons: Tab reaches each in its order (a
  // toolbar's buttons otherwise take no focus), then what follows them.
  QWidget* previous = nullptr;
  for (QAction* a : bar->actions()) {
    QWidget* button = a->isSeparator() ? nullptr : bar->widgetForAction(a);
    if (button == nullptr) {
      continue;
    }
    button->setFocusPolicy(Qt::TabFocus);
    if (button->style() != ToolbarButtonStyle()) {
      button->setStyle(ToolbarButtonStyle());
    }
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, button);
    }
    previous = button;
  }
  if (previous != nullptr && tabNext != nullptr) {
    QWidget::setTabOrder(previous, tabNext);
  }
}

namespace {

// The command of a frame's toolbar button taken at once, shown and
// enabled; null for any other widget.
QAction* CommandTakenAtOnce(const QWidget* w) {
  const auto* button = qobject_cast<const QToolButton*>(w);
  if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
    return nullptr;
  }
  QAction* action = button->defaultAction();
  if (action == nullptr || !action->isEnabled() || !action->property(kTakenAtOnce).toBool() ||
      dynamic_cast<FrameWidget*>(button->window()) == nullptr) {
    return nullptr;
  }
  return action;
}

// Keys taken by TakeCommandKey (GUI thread).
size_t g_takenPresses = 0;
size_t g_takenReleases = 0;

// The shown frame whose window the key was typed into; null for another.
FrameWidget* FrameOf(QWindow* window) {
  FrameWidget* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window && w->isVisible()) {
      frame = dynamic_cast<FrameWidget*>(w);
    }
  }
  return frame;
}

// The program's one shown top-level frame (the main window); null when
// none or several are shown.
FrameWidget* OnlyShownFrame() {
  FrameWidget* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* f = dynamic_cast<FrameWidget*>(w);
    if (f != nullptr && f->isVisible()) {
      if (frame != nullptr) {
        return nullptr;
      }
      frame = f;
    }
  }
  return frame;
}

// The frame's command taken at once whose key is the one typed; null for
// none. The frame holds its toolbar's actions as its keys, whatever bars
// it shows.
QAction* CommandOfKey(FrameWidget* frame, int key, Qt::KeyboardModifiers modifiers) {
  if (frame == nullptr || key == 0 || key == Qt::Key_unknown) {
    return nullptr;
  }
  QAction* command = nullptr;
  const QKeySequence typed(QKeyCombination(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(key)));
  for (QAction* a : frame->actions()) {
    if (a->isEnabled() && a->property(kTakenAtOnce).toBool() && !a->shortcut().isEmpty() &&
        a->shortcut().matches(typed) == QKeySequence::ExactMatch) {
      command = a;
    }
  }
  return command;
}

}  // namespace

bool TakenAtOnce(const QWidget* receiver) { return CommandTakenAtOnce(receiver) != nullptr; }

CommandKey CommandKeyOf(QWindow* window, int key, Qt::KeyboardModifiers modifiers) {
  CommandKey found;
  FrameWidget* frame = FrameOf(window);
  found.intoFrame = frame != nullptr;
  if (!found.intoFrame) {
    frame = OnlyShownFrame();
  }
  if (frame == nullptr) {
    return found;
  }
  // A modal window over the frame (a question, an error) holds the frame's
  // clicks and keys, as Qt gives the frame none.
  found.frameBlocked = QGuiApplicationPrivate::instance()->isWindowBlocked(frame->windowHandle());
  found.command = CommandOfKey(frame, key, modifiers);
  found.overtakes = found.command != nullptr && found.command->property(kOvertakesCommands).toBool();
  if (found.command == nullptr && found.intoFrame && key == Qt::Key_Space &&
      (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier) {
    found.command = CommandTakenAtOnce(frame->focusWidget());
    found.space = found.command != nullptr;
  }
  return found;
}

void TakeCommandKey(const CommandKey& key, bool press) {
  if (key.command == nullptr) {
    return;
  }
  if (press) {
    key.command->trigger();  // posts the command to the frame's owner
  }
  ++(press ? g_takenPresses : g_takenReleases);
}

void KeysTakenAtOnce(size_t* presses, size_t* releases) {
  *presses = g_takenPresses;
  *releases = g_takenReleases;
}

QWidget* WidgetOf(uint32_t id) {
  auto it = g_widgets.find(id);
  return it == g_widgets.end() ? nullptr : it->second.data();
}

std::vector<uint32_t> WindowIds() {
  std::vector<uint32_t> ids;
  for (auto& [id, widget] : g_widgets) {
    if (widget) {
      ids.push_back(id);
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

void WindowLink::Post(const WindowMessage& msg) const {
  if (msg.kind == WindowMessageKind::kCommand && IsGuiThread()) {
    // The user's command: keys typed after it come after it, and into the
    // dialog it opens, whichever thread handles it.
    QWidget* widget = WidgetOf(id);
    QWindow* window = widget != nullptr ? widget->window()->windowHandle() : nullptr;
    if (ownerIsGui) {
      owner->Post(msg);
      RunUsersCommand(window, [] { DispatchWindowMessages(); });
    } else {
      WindowMessage marked = msg;
      marked.usersCommand = UsersCommandFor(window);
      owner->Post(marked);
    }
    return;
  }
  owner->Post(msg);
  if (ownerIsGui) {
    PostToGuiThread([] { DispatchWindowMessages(); });
  }
}

void WindowLink::PostTakenAtOnce(const WindowMessage& msg) const {
  if (ownerIsGui && IsGuiThread()) {
    // Handled here, at the click or key that gave it, also inside a wait.
    // Posted, it would run only at the event loop's next turn, which may
    // come after the wait has ended and the handler that waited has gone
    // on, while the workers go on too: a Stop clicked while a sheet waits on
    // a slow board would reach the board's thread after the samples went
    // out. Such a command only puts messages to workers.
    DeliverWindowMessage(msg);
    return;
  }
  owner->Post(msg);
  if (ownerIsGui) {
    PostToGuiThread([] { DispatchWindowMessages(); });
  }
}

FrameView::FrameView(WindowLink link, QWidget* parent) : GuardedEvents(parent), link_(std::move(link)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrameView::paintEvent(QPaintEvent*) {
  link_.slot->TakeInto(front_);
  QPainter painter(this);
  if (front_.IsNull()) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  painter.drawImage(QPoint(0, 0), *front_.Image());
  if (front_.Width() < width() || front_.Height() < height()) {
    painter.fillRect(QRect(front_.Width(), 0, width() - front_.Width(), height()), Qt::white);
    painter.fillRect(QRect(0, front_.Height(), front_.Width(), height() - front_.Height()), Qt::white);
  }
}

namespace {
struct KeyPair {
  int qt;
  int32_t layer;
};
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, kKeyBackspace}, {Qt::Key_Tab, kKeyTab},       {Qt::Key_Return, kKeyReturn},
    {Qt::Key_Enter, kKeyReturn},        {Qt::Key_Escape, kKeyEscape}, {Qt::Key_PageUp, kKeyPageUp},
    {Qt::Key_PageDown, kKeyPageDown},   {Qt::Key_End, kKeyEnd},       {Qt::Key_Home, kKeyHome},
    {Qt::Key_Left, kKeyLeft},           {Qt::Key_Up, kKeyUp},         {Qt::Key_Right, kKeyRight},
    {Qt::Key_Down, kKeyArrowDown},      {Qt::Key_Insert, kKeyInsert}, {Qt::Key_Delete, kKeyDelete},
    {Qt::Key_Space, ' '},               {Qt::Key_Menu, kKeyMenu},     {Qt::Key_F10, kKeyF10},
};
}  // namespace

int32_t LayerKeyOf(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
    return qtKey;  // Qt's codes for these are their upper-case characters
  }
  for (const KeyPair& k : kKeys) {
    if (k.qt == qtKey) {
      return k.layer;
    }
  }
  return 0;
}

int QtKeyOf(int32_t layerKey) {
  if ((layerKey >= 'A' && layerKey <= 'Z') || (layerKey >= '0' && layerKey <= '9')) {
    return layerKey;
  }
  for (const KeyPair& k : kKeys) {
    if (k.layer == layerKey) {
      return k.qt;
    }
  }
  return Qt::Key_unknown;
}

int32_t LayerModifiersOf(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? kModShift : 0) | ((m & Qt::ControlModifier) ? kModControl : 0) |
         ((m & Qt::AltModifier) ? kModAlt : 0);
}

Qt::KeyboardModifiers QtModifiersOf(int32_t m) {
  Qt::KeyboardModifiers q;
  if (m & kModShift) q |= Qt::ShiftModifier;
  if (m & kModControl) q |= Qt::ControlModifier;
  if (m & kModAlt) q |= Qt::AltModifier;
  return q;
}

void FrameView::SetCaptured(bool captured) {
  captured_ = captured;
  // A real grab needs a shown widget; one shown later grabs in showEvent.
  if (captured && isVisible()) {
    grabMouse();
  } else if (!captured && QWidget::mouseGrabber() == this) {
    releaseMouse();
  }
}

void FrameView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (captured_) {
    grabMouse();
  }
}

void FrameView::hideEvent(QHideEvent* event) {
  if (QWidget::mouseGrabber() == this) {
    releaseMouse();  // a hidden widget must not hold the mouse; the flag stays
  }
  QWidget::hideEvent(event);
}

void FrameView::SendMouse(WindowMessageKind kind, QMouseEvent* event) {
  WindowMessage msg{link_.id, kind};
  msg.a = ButtonNumber(event->button());
  msg.b = LayerModifiersOf(event->modifiers());
  msg.x = static_cast<int32_t>(event->position().x());
  msg.y = static_cast<int32_t>(event->position().y());
  msg.buttons = ButtonsOf(event->buttons());
  link_.Post(msg);
}

void FrameView::mouseMoveEvent(QMouseEvent* e) { SendMouse(WindowMessageKind::kMouseMove, e); }
void FrameView::mousePressEvent(QMouseEvent* e) { SendMouse(WindowMessageKind::kMouseDown, e); }
void FrameView::mouseReleaseEvent(QMouseEvent* e) { SendMouse(WindowMessageKind::kMouseUp, e); }
void FrameView::mouseDoubleClickEvent(QMouseEvent* e) { SendMouse(WindowMessageKind::kMouseDoubleClick, e); }
void FrameView::SendKey(WindowMessageKind kind, QKeyEvent* e) {
  const int32_t key = LayerKeyOf(e->key());
  if (key == 0) {
    e->ignore();  // not a key the layer names (a lone modifier, media keys ...)
    return;
  }
  link_.Post(WindowMessage{link_.id, kind, key, LayerModifiersOf(e->modifiers())});
}
bool IsMenuKey(const QKeyEvent* e) {
  const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  return (e->key() == Qt::Key_Menu && m == Qt::NoModifier) || (e->key() == Qt::Key_F10 && m == Qt::ShiftModifier);
}

void FrameView::AskForMenu() {
  link_.Post(WindowMessage{link_.id, WindowMessageKind::kContextMenu, 0, 0, width() / 2, height() / 2});
}

void FrameView::keyPressEvent(QKeyEvent* e) {
  // The keyboard's way to the pop-up menu a right click opens.
  if (IsMenuKey(e)) {
    AskForMenu();
    e->accept();
    return;
  }
  SendKey(WindowMessageKind::kKeyDown, e);
}
void FrameView::contextMenuEvent(QContextMenuEvent* e) {
  // A right click is a mouse message and the Menu key a key press (above);
  // the context-menu event some platforms add for either asks again.
  e->accept();
}
void FrameView::keyReleaseEvent(QKeyEvent* e) { SendKey(WindowMessageKind::kKeyUp, e); }

void NameToolbarExtension(QToolBar* bar) {
  // The button that shows the commands a short toolbar cannot: named for
  // screen readers like the commands themselves.
  if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setAccessibleName(QStringLiteral("More commands"));
    more->setToolTip(QStringLiteral("More commands"));
  }
}

PlotAreaWidget::PlotAreaWidget(QWidget* parent) : GuardedEvents(parent) {
  setBackground(QBrush(QColor(128, 128, 128)));
  // Without a name a screen reader announces only the role ("layered
  // pane") when the keyboard rests here.
  setAccessibleName(QStringLiteral("Plot windows"));
}

void PlotAreaWidget::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);  // the background, on the viewport
  if (hasFocus()) {
    // The highlight colour alone stands out little from the grey: a line in
    // the highlighted text's colour inside it gives the frame its contrast.
    QPainter painter(viewport());
    DrawFocusFrame(&painter, viewport()->rect(), palette());
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::HighlightedText), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport()->rect().adjusted(2, 2, -3, -3));
  }
}

void PlotAreaWidget::focusInEvent(QFocusEvent* event) {
  QMdiArea::focusInEvent(event);
  viewport()->update();  // the cue is drawn on the viewport, not on the area
}

void PlotAreaWidget::focusOutEvent(QFocusEvent* event) {
  QMdiArea::focusOutEvent(event);
  viewport()->update();
}

FrameWidget::FrameWidget(WindowLink link) : link_(std::move(link)) {
  plotArea_ = new PlotAreaWidget(this);
  setCentralWidget(plotArea_);
  // The plot area also changes without the frame changing size: when the
  // toolbar or status bar first appear, or show and hide. The owner learns
  // its client size from those changes too.
  plotArea_->installEventFilter(this);
  // The entry of the menu bar that the keyboard is on is drawn chosen.
  menuBar()->setStyle(ToolbarButtonStyle());
  toolbar_ = addToolBar(QStringLiteral("Toolbar"));
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setMovable(false);
  NameToolbarExtension(toolbar_);
  statusBar();
  // The keyboard's first place when the frame is activated: the plot area
  // (or, once there is one, its active plot window, which the area gives
  // the focus to), not the first toolbar button, where a stray Space would
  // start a transmission. Tab goes on from here to the buttons.
  plotArea_->setFocus(Qt::OtherFocusReason);
  // F6 (and Shift+F6) moves between the plot area and the toolbar, as it
  // moves between a window's panes and bars on the desktop.
  auto* switchPane = new QAction(this);
  switchPane->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)});
  switchPane->setShortcutContext(Qt::WindowShortcut);
  addAction(switchPane);
  QObject::connect(switchPane, &QAction::triggered, this, Guard(LoopEntry::kSlot, [this] { SwitchPane(); }));
  // The desktop's keys for the windows of a multiple-document window, from
  // anywhere in the frame: Ctrl+Tab and Ctrl+Shift+Tab (which Qt reports as
  // Ctrl+Shift+Backtab) go round the shown plot windows, Ctrl+F4 closes the
  // active one.
  auto* nextWindow = new QAction(this);
  nextWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  auto* previousWindow = new QAction(this);
  previousWindow->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
  auto* closeWindow = new QAction(this);
  closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  for (QAction* a : {nextWindow, previousWindow, closeWindow}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  QObject::connect(nextWindow, &QAction::triggered, this, Guard(LoopEntry::kSlot, [this] { CyclePlotWindows(true); }));
  QObject::connect(previousWindow, &QAction::triggered, this, Guard(LoopEntry::kSlot, [this] { CyclePlotWindows(false); }));
  QObject::connect(closeWindow, &QAction::triggered, this, Guard(LoopEntry::kSlot, [this] { CloseActivePlotWindow(); }));
}

bool FrameWidget::HandleEvent(QEvent* event) {
  // Sent before Qt gives the activated window's focus back: a focus widget
  // that was hidden meanwhile (a plot window hidden while a dialog was open,
  // or never shown) would make Qt take the first Tab stop instead, a
  // toolbar button.
  if (event->type() == QEvent::WindowActivate) {
    SettleFocus();
  }
  return QMainWindow::event(event);
}

QMdiSubWindow* FrameWidget::ShownPlotWindow() const {
  QMdiSubWindow* active = plotArea_->activeSubWindow();
  if (active != nullptr && active->isVisible()) {
    return active;
  }
  const QList<QMdiSubWindow*> used = plotArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = used.rbegin(); it != used.rend(); ++it) {
    if ((*it)->isVisible()) {
      return *it;
    }
  }
  return nullptr;
}

void FrameWidget::FocusPlotArea(bool atStop, bool first, Qt::FocusReason reason) {
  QMdiSubWindow* shown = ShownPlotWindow();
  if (shown == nullptr) {
    plotArea_->setFocus(reason);
    return;
  }
  FocusPlotWindow(shown, atStop, first, reason);
}

void FrameWidget::FocusPlotWindow(QMdiSubWindow* shown, bool atStop, bool first, Qt::FocusReason reason,
                                  bool handOnMaximized) {
  // Activating a window may restore the maximized one and maximize this
  // one; whatever hides or activates meanwhile settles nothing.
  const QScopedValueRollback<bool> settling(settling_, true);
  // Ctrl+Tab: a maximized plot window hands its state on to the window the
  // keyboard goes to. Qt's plot area does so only from the window it
  // counts as active, which it forgets while the frame is not active (a
  // dialog, a menu, the window manager's activation); the shown windows'
  // state says it whatever happened before.
  QMdiSubWindow* maximized = nullptr;
  for (QMdiSubWindow* w : plotArea_->subWindowList()) {
    if (handOnMaximized && w->isVisible() && w->isMaximized()) {
      maximized = w;
    }
  }
  if (plotArea_->activeSubWindow() != shown) {
    plotArea_->setActiveSubWindow(shown);
  }
  if (maximized != nullptr && maximized != shown) {
    if (!shown->isMaximized()) {
      shown->showMaximized();
    }
    if (maximized->isMaximized()) {
      maximized->showNormal();  // beneath the one maximized now
    }
  }
  QWidget* target = nullptr;
  if (atStop) {
    const QList<QWidget*> stops = TabStopsIn(shown);
    target = stops.isEmpty() ? nullptr : (first ? stops.first() : stops.last());
  } else if (QWidget* last = shown->focusWidget(); last != nullptr && last->isVisible()) {
    target = last;  // where the keyboard was in that window
  }
  if (target == nullptr) {
    auto* child = dynamic_cast<ChildWidget*>(shown);
    target = child != nullptr ? static_cast<QWidget*>(child->View()) : shown;
  }
  target->setFocus(reason);
}

void FrameWidget::SettleFocus(const QWidget* hiding) {
  if (settling_) {
    return;  // inside a settling or a move of the keyboard, which ends it
  }
  const QScopedValueRollback<bool> settling(settling_, true);
  QWidget* f = focusWidget();
  const bool leaving = hiding != nullptr && (f == hiding || hiding->isAncestorOf(f));
  if (f != nullptr && f->isVisible() && f->isEnabled() && !leaving) {
    return;  // where the user left it
  }
  FocusPlotArea(false, true, Qt::ActiveWindowFocusReason);
}

bool FrameWidget::FocusToolbar(bool first, Qt::FocusReason reason) {
  if (!toolbar_->isVisible()) {
    return false;
  }
  const QList<QWidget*> buttons = TabStopsIn(toolbar_);
  if (buttons.isEmpty()) {
    return false;
  }
  (first ? buttons.first() : buttons.last())->setFocus(reason);
  return true;
}

bool FrameWidget::focusNextPrevChild(bool next) {
  // Tab walks the toolbar's buttons and goes on into the plot area (the
  // active plot window's first stop, or the area itself), and from there
  // back to the toolbar; Shift+Tab the other way.
  QWidget* f = focusWidget();
  const QList<QWidget*> buttons = toolbar_->isVisible() ? TabStopsIn(toolbar_) : QList<QWidget*>();
  const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  const qsizetype at = buttons.indexOf(f);
  if (at >= 0 && (next ? at + 1 == buttons.size() : at == 0)) {
    FocusPlotArea(true, next, reason);
    return true;
  }
  if (f != nullptr && !f->isVisible()) {
    // Qt asks for the next stop when the focus widget hides (a toolbar
    // button that a narrower window moves into the toolbar's extension
    // menu): the keyboard goes where it goes when a window hides, never on
    // to a button the user did not Tab to.
    FocusPlotArea(false, true, Qt::OtherFocusReason);
    return true;
  }
  if ((f == nullptr || f == plotArea_) && FocusToolbar(next, reason)) {
    return true;
  }
  if (f == plotArea_ && ShownPlotWindow() != nullptr) {
    // The toolbar hidden: from the plot area into the plot window.
    FocusPlotArea(true, next, reason);
    return true;
  }
  return QMainWindow::focusNextPrevChild(next);
}

void FrameWidget::LeavePlotWindow(bool next, Qt::FocusReason reason) {
  if (!FocusToolbar(next, reason)) {
    plotArea_->setFocus(reason);
  }
}

void FrameWidget::SwitchPane() {
  QWidget* f = focusWidget();
  if (f != nullptr && toolbar_->isAncestorOf(f)) {
    FocusPlotArea(false, true, Qt::ShortcutFocusReason);
  } else if (!FocusToolbar(true, Qt::ShortcutFocusReason)) {
    // The toolbar hidden: between a plot window and the plot area itself.
    if (f == plotArea_) {
      FocusPlotArea(false, true, Qt::ShortcutFocusReason);
    } else {
      plotArea_->setFocus(Qt::ShortcutFocusReason);
    }
  }
}

QMdiSubWindow* FrameWidget::FocusedPlotWindow() const {
  for (QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
    if (auto* window = qobject_cast<QMdiSubWindow*>(w); window != nullptr && window->mdiArea() == plotArea_) {
      return window;
    }
  }
  return nullptr;
}

void FrameWidget::CyclePlotWindows(bool forward) {
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* w : plotArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (w->isVisible()) {
      shown.append(w);
    }
  }
  if (shown.isEmpty()) {
    return;
  }
  QMdiSubWindow* target = nullptr;
  const qsizetype at = shown.indexOf(FocusedPlotWindow());
  if (at < 0) {
    target = ShownPlotWindow();  // into the plot windows, where the keyboard was
  } else {
    const qsizetype n = shown.size();
    target = shown[(at + (forward ? 1 : n - 1)) % n];
  }
  FocusPlotWindow(target, false, true, Qt::ShortcutFocusReason, true);
}

void FrameWidget::CloseActivePlotWindow() {
  QMdiSubWindow* active = FocusedPlotWindow();
  if (active == nullptr || !active->isVisible()) {
    active = ShownPlotWindow();
  }
  if (active != nullptr) {
    // The owner is told as by the close box (and decides); when the window
    // hides, the keyboard moves on as for any window that hides.
    active->close();
  }
}

void FrameWidget::closeEvent(QCloseEvent* event) {
  // The owner decides (the main window asks before it ends the program).
  event->ignore();
  link_.Post(WindowMessage{link_.id, WindowMessageKind::kClose});
}

QRect StatusPane::TextRect() const {
  // Where a framed label puts its text: inside the frame, indented by half
  // an "x" from the side it is aligned to.
  QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  int indentation = indent();
  if (indentation < 0 && frameWidth() > 0) {
    indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  }
  if (indentation > 0) {
    r.adjust(indentation, 0, -indentation, 0);
  }
  return r;
}

QString StatusPane::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, TextRect().width()));
}

void StatusPane::UpdateToolTip() {
  const QString tip = ShownText() != text() ? text() : QString();
  if (toolTip() != tip) {
    setToolTip(tip);
  }
}

int StatusPane::WidthFor(const QString& text) const {
  int indentation = indent();
  if (indentation < 0 && frameWidth() > 0) {
    indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  }
  const QMargins m = contentsMargins();
  // The text's width rounded up (the shortening measures it unrounded).
  const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
  return textWidth + m.left() + m.right() + 2 * margin() + 2 * std::max(0, indentation);
}

void StatusPane::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

void StatusPane::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

void FrameWidget::FitStatusPanes() {
  // The last pane that stretches keeps at least this much of the bar.
  constexpr int kStretchMinimum = 60;
  QStatusBar* bar = statusBar();
  const bool stretches = std::any_of(paneEdges_.begin(), paneEdges_.end(), [](int32_t edge) { return edge < 0; });
  // What the bar takes besides the panes: its margins, the gaps between
  // panes and the size grip in the corner.
  const int spacing = bar->layout() != nullptr ? std::max(0, bar->layout()->spacing()) : 0;
  const QSizeGrip* grip = bar->findChild<QSizeGrip*>();
  const int gripWidth = grip != nullptr && grip->isVisibleTo(bar) ? grip->sizeHint().width() + spacing : 0;
  const int overhead = 2 * 4 + static_cast<int>(paneEdges_.size()) * (spacing + 2) + gripWidth;
  const int room = std::max(0, bar->width() - overhead - (stretches ? kStretchMinimum : 0));
  // The fixed panes' own widths and the least each may take.
  const size_t n = std::min(paneEdges_.size(), panes_.size());
  std::vector<int> own(n, 0);
  std::vector<int> least(n, 0);
  int previousEdge = 0;
  for (size_t i = 0; i < n; ++i) {
    if (paneEdges_[i] < 0) {
      continue;
    }
    own[i] = std::max(0, paneEdges_[i] - previousEdge);
    previousEdge = paneEdges_[i];
    auto* pane = dynamic_cast<StatusPane*>(panes_[i].data());
    if (pane != nullptr && i < paneMinimumTexts_.size() && !paneMinimumTexts_[i].isEmpty()) {
      least[i] = pane->WidthFor(paneMinimumTexts_[i]);
    }
  }
  // Too narrow: the panes shrink in proportion; one that would go below its
  // least keeps that (even where the bar is wide), and the others share
  // what is left.
  std::vector<bool> pinned(n, false);
  double scale = 1.0;
  for (bool changed = true; changed;) {
    changed = false;
    int rest = room;
    int shared = 0;
    for (size_t i = 0; i < n; ++i) {
      if (pinned[i]) {
        rest -= least[i];
      } else {
        shared += own[i];
      }
    }
    scale = shared > 0 ? std::max(0.0, static_cast<double>(rest) / shared) : 0.0;
    scale = std::min(scale, 1.0);
    for (size_t i = 0; i < n; ++i) {
      if (!pinned[i] && own[i] * scale < least[i]) {
        pinned[i] = true;
        changed = true;
      }
    }
  }
  // Ends are accumulated unrounded, so the rounding never adds up.
  double end = 0.0;
  int placedEnd = 0;
  for (size_t i = 0; i < n; ++i) {
    if (paneEdges_[i] < 0 || !panes_[i]) {
      continue;
    }
    end += pinned[i] ? least[i] : own[i] * scale;
    const int rounded = static_cast<int>(end);
    panes_[i]->setFixedWidth(std::max(0, rounded - placedEnd));
    placedEnd = rounded;
  }
  // The bar lays its panes out again at once, with the new widths.
  if (QLayout* layout = bar->layout()) {
    layout->invalidate();
    layout->activate();
  }
}

QMargins FrameWidget::FrameMargins() const {
  const QRect f = frameGeometry();
  const QRect g = geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

void FrameWidget::PlaceFrame(const QRect& frame) {
  const QMargins m = FrameMargins();
  const QSize client(std::max(1, frame.width() - m.left() - m.right()),
                     std::max(1, frame.height() - m.top() - m.bottom()));
  placedFrame_ = frame;
  placedMargins_ = m;
  lastApplied = client;
  resize(client);
  // A top-level window's position is its frame's (before it is shown too:
  // the window manager is asked to keep the frame's corner there).
  move(frame.topLeft());
}

void FrameWidget::FollowFrameMargins() {
  if (placedFrame_.isEmpty() || FrameMargins() == placedMargins_) {
    return;
  }
  PlaceFrame(placedFrame_);
}

void FrameWidget::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Some platforms know the borders at once, others report them a little
  // later with a move or resize.
  FollowFrameMargins();
}

void FrameWidget::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitStatusPanes();
  if (event->size() == lastApplied) {
    FollowFrameMargins();
    return;
  }
  // Sized by the user or the window manager: their frame from now on.
  placedFrame_ = QRect();
  ReportSize();
}

void FrameWidget::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FollowFrameMargins();
  // The owner keeps the window's current rectangle, frame included (it is
  // saved with the settings), so a move by the user or the window manager
  // is reported as a resize is; an echo of the owner's own MoveSize carries
  // what it holds.
  const QRect f = frameGeometry();
  link_.Post(WindowMessage{link_.id, WindowMessageKind::kMove, f.left(), f.top()});
}

void FrameWidget::SendKey(WindowMessageKind kind, QKeyEvent* e) {
  const int32_t key = LayerKeyOf(e->key());
  if (key == 0) {
    e->ignore();
    return;
  }
  link_.Post(WindowMessage{link_.id, kind, key, LayerModifiersOf(e->modifiers())});
}
void FrameWidget::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F10 &&
      (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier) {
    ShowBarsMenu();
    e->accept();
    return;
  }
  SendKey(WindowMessageKind::kKeyDown, e);
}

void FrameWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse) {
    QMainWindow::contextMenuEvent(event);  // over the bars only
    return;
  }
  ShowBarsMenu();
  event->accept();
}

void FrameWidget::ShowBarsMenu() {
  QMenu* popup = createPopupMenu();
  if (popup == nullptr) {
    return;
  }
  if (popup->isEmpty()) {
    delete popup;
    return;
  }
  popup->setAttribute(Qt::WA_DeleteOnClose);
  // At the keyboard's place: the focused widget, else the plot area.
  QWidget* at = focusWidget() != nullptr && focusWidget()->isVisible() ? focusWidget() : plotArea_;
  popup->popup(at->mapToGlobal(QPoint(at->width() / 2, at->height() / 2)));
}
void FrameWidget::keyReleaseEvent(QKeyEvent* e) { SendKey(WindowMessageKind::kKeyUp, e); }

bool FrameWidget::FilterEvent(QObject* watched, QEvent* event) {
  // A plot area that changed while the frame kept the owner's size (bars laid
  // out) is news to the owner, not an echo of its own MoveSize.
  if (watched == plotArea_ && event->type() == QEvent::Resize && size() == lastApplied &&
      plotArea_->size() != reportedPlotArea_) {
    ReportSize();
  }
  return QMainWindow::eventFilter(watched, event);
}

void FrameWidget::ReportSize() {
  const QSize client = plotArea_->size();
  reportedPlotArea_ = client;
  const QSize frame = frameGeometry().size();
  link_.Post(
      WindowMessage{link_.id, WindowMessageKind::kSize, client.width(), client.height(), frame.width(), frame.height()});
}

ChildWidget::ChildWidget(WindowLink link, QWidget* parent) : GuardedEvents(parent), link_(link) {
  auto* client = new QWidget(this);
  auto* row = new QHBoxLayout(client);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), client);
  toolbar_->setOrientation(Qt::Vertical);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setFixedWidth(ChildToolbarWidth());
  NameToolbarExtension(toolbar_);
  // Short windows: the toolbar may shrink to its extension button, which
  // offers the buttons that do not fit.
  toolbar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  toolbar_->hide();  // shown once it has buttons
  view_ = new FrameView(link, client);
  // The plot takes its new size after the window's own resize when the
  // window was hidden meanwhile (Qt's plot area maximizes and restores a
  // window hidden): the owner learns it from the plot.
  view_->installEventFilter(this);
  row->addWidget(toolbar_);
  row->addWidget(view_, 1);
  setWidget(client);
  // Activating the window puts the keyboard on the plot (its keys, and no
  // button a stray Space would press); Tab goes on to the buttons.
  view_->setFocus(Qt::OtherFocusReason);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setOption(QMdiSubWindow::RubberBandResize, false);
}

void ChildWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    // Qt's plot area maximizes or restores the window here (also while it
    // moves the maximized state from the active window to the next), hiding
    // it for the moment it lays it out again.
    const QScopedValueRollback<bool> changing(changingState_, true);
    QMdiSubWindow::changeEvent(event);
    return;
  }
  QMdiSubWindow::changeEvent(event);
  if (event->type() == QEvent::WindowTitleChange) {
    // The plot takes the keyboard when the window is activated; a screen
    // reader names it as the window is named.
    view_->setAccessibleName(windowTitle());
  }
}

QList<QWidget*> ChildWidget::TabStops() const { return TabStopsIn(this); }

void ChildWidget::hideEvent(QHideEvent* event) {
  QMdiSubWindow::hideEvent(event);
  if (changingState_) {
    return;  // hidden for the moment Qt maximizes or restores it: it stays
  }
  // A hidden window keeps no keyboard: it goes to another shown plot window
  // or to the plot area (Qt would only look inside this window, where
  // nothing is shown any more).
  auto* frame = dynamic_cast<FrameWidget*>(window());
  if (frame == nullptr) {
    return;
  }
  frame->SettleFocus(this);
}

bool ChildWidget::focusNextPrevChild(bool next) {
  if (changingState_) {
    // Qt asks for the next stop when the window it maximizes or restores
    // hides for that moment: the keyboard stays where it is.
    return true;
  }
  // Tab from the window's last stop (Shift+Tab from its first) goes on to
  // the main window's toolbar, so that the keyboard reaches Start, Stop and
  // Arrange windows from every plot window.
  const QList<QWidget*> stops = TabStops();
  auto* frame = dynamic_cast<FrameWidget*>(window());
  if (frame != nullptr && !stops.isEmpty() && QApplication::focusWidget() == (next ? stops.last() : stops.first())) {
    frame->LeavePlotWindow(next, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return QMdiSubWindow::focusNextPrevChild(next);
}

void ChildWidget::keyPressEvent(QKeyEvent* event) {
  // What the toolbar and its buttons leave of the Menu key (or Shift+F10)
  // comes here: the plot's menu, as on the plot itself.
  if (IsMenuKey(event)) {
    view_->AskForMenu();
    event->accept();
    return;
  }
  QMdiSubWindow::keyPressEvent(event);
}

void ChildWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Mouse) {
    // The Menu key's own press asked for the plot's menu already.
    event->accept();
    return;
  }
  QMdiSubWindow::contextMenuEvent(event);  // the title bar's system menu
}

void ChildWidget::SetToolbarShown(bool shown) {
  toolbarShown_ = shown;
  toolbar_->setVisible(shown && !toolbar_->actions().isEmpty());
}

void ChildWidget::closeEvent(QCloseEvent* event) {
  // The close box only tells the owner; the owner hides or destroys.
  event->ignore();
  link_.Post(WindowMessage{link_.id, WindowMessageKind::kClose});
}

bool ChildWidget::KeepInBounds() {
  if (clamping_ || bounds.isEmpty() || isMaximized()) {
    return false;
  }
  const Rect wanted = KeepInside(FromQRect(geometry()), FromQRect(bounds));
  if (ToQRect(wanted) == geometry()) {
    return false;
  }
  clamping_ = true;
  setGeometry(ToQRect(wanted));
  clamping_ = false;
  return true;
}

void ChildWidget::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  if (clamping_) {
    return;
  }
  KeepInBounds();
  if (placing_ || geometry() == lastApplied) {
    return;  // the owner's own size: no echo (the plot's own resize is followed)
  }
  ReportSize();
}

void ChildWidget::ReportSize() {
  const QSize client = view_->size();
  ownerView_ = client;
  const Rect g = FromQRect(geometry());
  WindowMessage size{link_.id, WindowMessageKind::kSize, client.width(), client.height(), g.Width(), g.Height()};
  size.placement = placement_;
  link_.Post(size);
  WindowMessage move{link_.id, WindowMessageKind::kMove, g.left, g.top, g.Width(), g.Height()};
  move.placement = placement_;
  link_.Post(move);
  link_.Post(WindowMessage{link_.id, WindowMessageKind::kPaint});
}

void ChildWidget::FollowView() {
  // Inside Place the plot may pass through the size of a step on the way;
  // its size at the owner's place is followed once it has it.
  if (!clamping_ && !placing_ && view_->size() != ownerView_) {
    ReportSize();
  }
}

void ChildWidget::Place(const QRect& wanted, const QSize& ownerView, bool restoreMaximized, uint32_t placement) {
  placement_ = placement;
  OwnerPlaced(wanted, ownerView);
  if (isMaximized() && !restoreMaximized) {
    return;  // a maximized one keeps filling the plot area
  }
  {
    // Qt restores a maximized window to where it was before it was
    // maximized, and only then does the window take the owner's place: that
    // step is no move of the window's, and an owner told of it would take
    // it for where its window is (and act on it, keeping it inside its
    // bounds, long after the window has taken the place it asked for).
    const QScopedValueRollback<bool> placing(placing_, true);
    if (isMaximized()) {
      showNormal();
    }
    setGeometry(wanted);
  }
  if (geometry() != lastApplied) {
    ReportSize();  // kept inside its bounds: not where the owner asked
  }
}

void ChildWidget::OwnerPlaced(const QRect& geometry, const QSize& ownerView) {
  lastApplied = geometry;
  ownerView_ = ownerView;
  // Once the window is laid out at its new place (the plot's resize, when
  // it has one, comes first): a plot whose size did not change may still
  // not be the size the owner now counts with.
  QPointer<ChildWidget> self(this);
  QMetaObject::invokeMethod(
      this,
      Guard(LoopEntry::kQueuedCall,
            [self] {
              if (self && self->isVisible() && self->View()->isVisible()) {
                self->FollowView();
              }
            }),
      Qt::QueuedConnection);
}

bool ChildWidget::FilterEvent(QObject* watched, QEvent* event) {
  // The plot may take its size after the window's own resize (the window
  // was hidden while Qt maximized or restored it): news to the owner when
  // it is not the size the owner counts with.
  if (watched == view_ && event->type() == QEvent::Resize) {
    FollowView();
  }
  return GuardedEvents::FilterEvent(watched, event);
}

void ChildWidget::moveEvent(QMoveEvent* event) {
  QMdiSubWindow::moveEvent(event);
  if (clamping_) {
    return;
  }
  KeepInBounds();
  if (placing_ || geometry() == lastApplied) {
    return;
  }
  // With the size the window has now: Qt moves a window before it resizes
  // it (a restore from maximized does both), and the owner must never put
  // the new place together with the old size.
  const QRect g = geometry();
  WindowMessage move{link_.id, WindowMessageKind::kMove, g.left(), g.top(), g.width(), g.height()};
  move.placement = placement_;
  link_.Post(move);
}

}  // namespace gui_internal

using gui_internal::ChildWidget;
using gui_internal::FrameWidget;
using gui_internal::WidgetOf;

Rect KeepInside(const Rect& r, const Rect& bounds) {
  if (bounds.IsEmpty()) {
    return r;
  }
  const int32_t w = std::min(r.Width(), bounds.Width());
  const int32_t h = std::min(r.Height(), bounds.Height());
  const int32_t left = std::clamp(r.left, bounds.left, bounds.right - w);
  const int32_t top = std::clamp(r.top, bounds.top, bounds.bottom - h);
  return Rect{left, top, left + w, top + h};
}

template <typename Fn>
void LayerWindow::Mirror(Fn fn) {
  const uint32_t id = id_;
  auto run = [id, fn = std::move(fn)]() mutable {
    if (QWidget* w = WidgetOf(id)) {
      fn(w);
    }
  };
  if (IsGuiThread()) {
    run();
  } else {
    gui_internal::PostToGuiThread(std::move(run));
  }
}

LayerWindow::LayerWindow(std::wstring title, const Rect& geometry)
    : id_(NewWindowId()),
      title_(std::move(title)),
      geometry_(geometry),
      ownerQueue_(ThisThreadWindowQueue()),
      slot_(std::make_shared<FrameSlot>()) {}

LayerWindow::~LayerWindow() {
  SetWindowMessageHandler(id_, nullptr);
  Mirror([](QWidget* w) { w->deleteLater(); });
}

void LayerWindow::SetMessageHandler(WindowMessageHandler handler) {
  if (!handler) {
    SetWindowMessageHandler(id_, nullptr);
    return;
  }
  SetWindowMessageHandler(id_, [this, handler = std::move(handler)](const WindowMessage& m) {
    if ((m.kind == WindowMessageKind::kSize || m.kind == WindowMessageKind::kMove) && m.placement < placements_) {
      // The window's own news overtakes the owner's thread messages, and the
      // owner's placements take their time to reach the window: a report of
      // where the window was before it took the owner's last placement is
      // the past. Taken, it would be the place the owner's next bounds put
      // the window back to; the window reports again if that placement does
      // not end where the owner asked.
      return;
    }
    if (m.kind == WindowMessageKind::kSize) {
      // The client is right of the toolbar: the frame's insets are what is
      // left besides the toolbar's strip.
      insets_ = Size{m.x - m.a - ToolbarWidth(), m.y - m.b};
      geometry_.right = geometry_.left + m.x;
      geometry_.bottom = geometry_.top + m.y;
    } else if (m.kind == WindowMessageKind::kMove) {
      // A child's move carries its size (a frame's does not).
      const int32_t w = m.x > 0 && m.y > 0 ? m.x : geometry_.Width();
      const int32_t h = m.x > 0 && m.y > 0 ? m.y : geometry_.Height();
      geometry_ = Rect{m.a, m.b, m.a + w, m.b + h};
    } else if (m.kind == WindowMessageKind::kShow) {
      visible_ = m.a != 0;
    }
    handler(m);
  });
}

Size LayerWindow::ClientSize() const {
  return Size{std::max(0, geometry_.Width() - insets_.cx - ToolbarWidth()),
              std::max(0, geometry_.Height() - insets_.cy)};
}

int32_t LayerWindow::ToolbarWidth() const {
  if (dynamic_cast<const ChildWindow*>(this) == nullptr || !toolbarShown_) {
    return 0;
  }
  for (const ToolbarButton& b : toolbar_) {
    if (!b.separator) {
      return gui_internal::ChildToolbarWidth();
    }
  }
  return 0;
}

namespace {
// The toolbar of a frame or a child widget.
QToolBar* ToolbarOf(QWidget* w) {
  if (auto* frame = dynamic_cast<FrameWidget*>(w)) {
    return frame->Toolbar();
  }
  if (auto* child = dynamic_cast<ChildWidget*>(w)) {
    return child->Toolbar();
  }
  return nullptr;
}
}  // namespace

void LayerWindow::SetToolbar(std::vector<ToolbarButton> buttons) {
  toolbar_ = std::move(buttons);
  gui_internal::WindowLink link{id_, ownerQueue_, false, slot_};
  Mirror([buttons = toolbar_, link, shown = toolbarShown_](QWidget* w) mutable {
    link.ownerIsGui = IsGuiThread() && link.owner == ThisThreadWindowQueue();
    if (auto* frame = dynamic_cast<FrameWidget*>(w)) {
      link = frame->Link();
    } else if (auto* child = dynamic_cast<ChildWidget*>(w)) {
      link = child->Link();
    }
    if (QToolBar* bar = ToolbarOf(w)) {
      // A child's keys belong to the child (its client area and toolbar),
      // and Tab goes from its buttons to its client area.
      // A frame's keys belong to the whole frame, whatever bars it shows.
      auto* child = dynamic_cast<ChildWidget*>(w);
      gui_internal::MirrorToolbar(bar, buttons, link, child != nullptr ? child->widget() : w,
                                  child != nullptr ? child->View() : nullptr);
    }
    if (auto* child = dynamic_cast<ChildWidget*>(w)) {
      child->SetToolbarShown(shown);
    }
  });
}

const ToolbarButton* LayerWindow::FindToolbarButton(uint32_t id) const {
  for (const ToolbarButton& b : toolbar_) {
    if (!b.separator && b.id == id) {
      return &b;
    }
  }
  return nullptr;
}

bool LayerWindow::SetToolbarButtonChecked(uint32_t id, bool checked) {
  auto* b = const_cast<ToolbarButton*>(FindToolbarButton(id));
  if (b == nullptr) {
    return false;
  }
  if (b->checked == checked && (b->checkable || !checked)) {
    return true;
  }
  b->checked = checked;
  b->checkable = b->checkable || checked;
  Mirror([copy = *b](QWidget* w) {
    if (QToolBar* bar = ToolbarOf(w)) {
      gui_internal::MirrorToolbarButton(bar, copy);
    }
  });
  return true;
}

bool LayerWindow::SetToolbarButtonEnabled(uint32_t id, bool enabled) {
  auto* b = const_cast<ToolbarButton*>(FindToolbarButton(id));
  if (b == nullptr) {
    return false;
  }
  if (b->enabled == enabled) {
    return true;
  }
  b->enabled = enabled;
  Mirror([copy = *b](QWidget* w) {
    if (QToolBar* bar = ToolbarOf(w)) {
      gui_internal::MirrorToolbarButton(bar, copy);
    }
  });
  return true;
}

void LayerWindow::ShowToolbar(bool shown) {
  if (shown == toolbarShown_) {
    return;
  }
  toolbarShown_ = shown;
  Mirror([shown](QWidget* w) {
    if (auto* child = dynamic_cast<ChildWidget*>(w)) {
      child->SetToolbarShown(shown);
    } else if (auto* frame = dynamic_cast<FrameWidget*>(w)) {
      frame->Toolbar()->setVisible(shown);
    }
  });
}

void LayerWindow::SetTitle(const std::wstring& title) {
  title_ = title;
  Mirror([title](QWidget* w) { w->setWindowTitle(gui_internal::ToQString(title)); });
}

void LayerWindow::Show(bool visible) {
  visible_ = visible;
  if (visible) {
    Invalidate();
  }
  Mirror([visible](QWidget* w) { w->setVisible(visible); });
}

void LayerWindow::BringToFront() {
  Show(true);
  Mirror([](QWidget* w) {
    // The offscreen platform has no stacking order (and says so on raise()).
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      w->raise();
      w->activateWindow();
    }
    gui_internal::KeepModalInFront(w);
  });
}

void LayerWindow::MoveSize(const Rect& geometry) {
  geometry_ = Clamp(geometry);
  const Rect g = geometry_;
  const Size client = ClientSize();  // what the owner draws at from now on
  const uint32_t placement = dynamic_cast<const ChildWindow*>(this) != nullptr ? ++placements_ : 0;
  Mirror([g, client, placement](QWidget* w) {
    const QRect r(g.left, g.top, g.Width(), g.Height());
    if (auto* frame = dynamic_cast<FrameWidget*>(w)) {
      frame->PlaceFrame(r);
      return;
    }
    if (auto* child = dynamic_cast<ChildWidget*>(w)) {
      // A window the owner places (Arrange windows) shows at that place: a
      // maximized one is restored first.
      child->Place(r, QSize(client.cx, client.cy), true, placement);
      return;
    }
    w->setGeometry(r);
  });
}

void LayerWindow::SetCursor(CursorKind cursor) {
  cursor_ = cursor;
  Mirror([cursor](QWidget* w) {
    if (QWidget* view = gui_internal::ViewOf(w)) {
      view->setCursor(gui_internal::ShapeOf(cursor));
    } else {
      w->setCursor(gui_internal::ShapeOf(cursor));
    }
  });
}

namespace {
void MirrorCapture(QWidget* w, bool captured) {
  if (auto* view = dynamic_cast<gui_internal::FrameView*>(gui_internal::ViewOf(w))) {
    view->SetCaptured(captured);
  }
}
}  // namespace

void LayerWindow::SetCapture() {
  captured_ = true;
  Mirror([](QWidget* w) { MirrorCapture(w, true); });
}

void LayerWindow::ReleaseCapture() {
  captured_ = false;
  Mirror([](QWidget* w) { MirrorCapture(w, false); });
}

void LayerWindow::Invalidate() { ownerQueue_->Post(WindowMessage{id_, WindowMessageKind::kPaint}); }

void LayerWindow::PresentFrame(Bitmap& frame) {
  slot_->Present(frame);
  Mirror([](QWidget* w) {
    if (QWidget* view = gui_internal::ViewOf(w)) {
      view->update();
    }
  });
}

void LayerWindow::TrackPopupMenu(const std::vector<MenuItem>& items, Point clientPoint) {
  gui_internal::WindowLink link{id_, ownerQueue_, false, slot_};
  Mirror([items, clientPoint, link](QWidget* w) mutable {
    link.ownerIsGui = IsGuiThread() && link.owner == ThisThreadWindowQueue();
    QWidget* view = gui_internal::ViewOf(w);
    QWidget* anchor = view != nullptr ? view : w;
    auto* menu = new QMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    gui_internal::FillMenu(menu, items, link);
    menu->popup(anchor->mapToGlobal(QPoint(clientPoint.x, clientPoint.y)));
  });
}

namespace {
gui_internal::WindowLink LinkFor(uint32_t id, const std::shared_ptr<WindowMessageQueue>& owner,
                                 const std::shared_ptr<FrameSlot>& slot) {
  return gui_internal::WindowLink{id, owner, IsGuiThread(), slot};
}
}  // namespace

FrameWindow::FrameWindow(std::wstring title, const Rect& geometry) : LayerWindow(std::move(title), geometry) {
  gui_internal::WindowLink link = LinkFor(id_, ownerQueue_, slot_);
  const std::wstring t = title_;
  const Rect g = geometry_;
  auto make = [link, t, g]() {
    auto* w = new FrameWidget(link);
    w->setWindowTitle(gui_internal::ToQString(t));
    w->PlaceFrame(QRect(g.left, g.top, g.Width(), g.Height()));
    gui_internal::Register(link.id, w);
  };
  if (IsGuiThread()) {
    make();
  } else {
    gui_internal::PostToGuiThread(make);
  }
}

FrameWindow::~FrameWindow() = default;

namespace {
MenuItem* FindIn(std::vector<MenuItem>& items, uint32_t id) {
  for (MenuItem& item : items) {
    if (!item.popup && !item.separator && item.id == id) {
      return &item;
    }
    if (MenuItem* found = FindIn(item.children, id)) {
      return found;
    }
  }
  return nullptr;
}
}  // namespace

void FrameWindow::SetMenu(std::vector<MenuItem> popups) {
  menu_ = std::move(popups);
  MirrorMenu();
}

const MenuItem* FrameWindow::FindMenuItem(uint32_t id) const {
  return FindIn(const_cast<std::vector<MenuItem>&>(menu_), id);
}

bool FrameWindow::SetMenuItemText(uint32_t id, const std::wstring& text) {
  MenuItem* item = FindIn(menu_, id);
  if (item == nullptr) {
    return false;
  }
  if (item->text != text) {
    item->text = text;
    MirrorMenuItem(*item);
  }
  return true;
}

bool FrameWindow::SetMenuItemChecked(uint32_t id, bool checked) {
  MenuItem* item = FindIn(menu_, id);
  if (item == nullptr) {
    return false;
  }
  if (item->checkable && item->checked == checked) {
    return true;
  }
  item->checkable = true;
  item->checked = checked;
  MirrorMenuItem(*item);
  return true;
}

bool FrameWindow::SetMenuItemEnabled(uint32_t id, bool enabled) {
  MenuItem* item = FindIn(menu_, id);
  if (item == nullptr) {
    return false;
  }
  if (item->enabled != enabled) {
    item->enabled = enabled;
    MirrorMenuItem(*item);
  }
  return true;
}

bool FrameWindow::AppendMenuItem(size_t popupIndex, MenuItem item) {
  if (popupIndex >= menu_.size() || !menu_[popupIndex].popup) {
    return false;
  }
  menu_[popupIndex].children.push_back(item);
  // Only the new item is added to the pop-up already there.
  Mirror([popupIndex, item](QWidget* w) {
    auto* frame = dynamic_cast<FrameWidget*>(w);
    if (frame == nullptr) {
      return;
    }
    const QList<QAction*> bar = frame->menuBar()->actions();
    if (popupIndex < static_cast<size_t>(bar.size())) {
      if (QMenu* menu = bar[static_cast<qsizetype>(popupIndex)]->menu()) {
        gui_internal::AddItem(menu, item, frame->Link());
      }
    }
  });
  return true;
}

void FrameWindow::MirrorMenu() {
  // The bar is built whole only when the menu is replaced whole; the menus of
  // the previous bar are deleted with it. Every later change goes to its one
  // action (MirrorMenuItem).
  std::vector<MenuItem> copy = menu_;
  Mirror([copy](QWidget* w) {
    auto* frame = dynamic_cast<FrameWidget*>(w);
    if (frame == nullptr) {
      return;
    }
    QMenuBar* bar = frame->menuBar();
    const QList<QAction*> old = bar->actions();
    bar->clear();
    for (QAction* a : old) {
      if (QMenu* menu = a->menu()) {
        menu->deleteLater();  // deletes its actions and sub-menus too
      } else if (a->parent() == bar) {
        a->deleteLater();
      }
    }
    for (const MenuItem& popup : copy) {
      if (popup.popup) {
        auto* menu = new QMenu(gui_internal::ToQString(popup.text), bar);
        gui_internal::FillMenu(menu, popup.children, frame->Link());
        bar->addMenu(menu);
      } else if (popup.separator) {
        bar->addSeparator();  // keeps the bar's entries at the model's indices
      } else {
        // A command right on the bar.
        gui_internal::ConfigureAction(bar->addAction(gui_internal::ToQString(popup.text)), popup, frame->Link());
      }
    }
  });
}

void FrameWindow::MirrorMenuItem(const MenuItem& item) {
  Mirror([item](QWidget* w) {
    auto* frame = dynamic_cast<FrameWidget*>(w);
    if (frame == nullptr) {
      return;
    }
    gui_internal::ForEachAction(frame->menuBar()->actions(), item.id, [&item](QAction* a) {
      const QString text = gui_internal::ToQString(item.text);
      if (a->text() != text) {
        a->setText(text);
      }
      gui_internal::SetModelChecked(a, item.checkable, item.checked);
      a->setEnabled(item.enabled);
    });
  });
}

void FrameWindow::SetStatusPanes(const std::vector<int32_t>& rightEdges) {
  Mirror([rightEdges](QWidget* w) {
    auto* frame = dynamic_cast<FrameWidget*>(w);
    if (frame == nullptr) {
      return;
    }
    for (QPointer<QLabel>& pane : frame->Panes()) {
      delete pane.data();
    }
    frame->Panes().clear();
    frame->PaneEdges() = rightEdges;
    for (int32_t edge : rightEdges) {
      auto* label = new gui_internal::StatusPane(frame->statusBar());
      label->setFrameShape(QFrame::Panel);
      label->setFrameShadow(QFrame::Sunken);
      // A text longer than its pane never widens the pane (and so the bar).
      label->setMinimumWidth(0);
      label->setSizePolicy(edge < 0 ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
      frame->statusBar()->addWidget(label, edge < 0 ? 1 : 0);
      frame->Panes().emplace_back(label);
    }
    frame->FitStatusPanes();
  });
}

void FrameWindow::SetStatusPaneMinimumText(int pane, const std::wstring& text) {
  const QString q = gui_internal::ToQString(text);
  Mirror([pane, q](QWidget* w) {
    auto* frame = dynamic_cast<FrameWidget*>(w);
    if (frame == nullptr || pane < 0) {
      return;
    }
    std::vector<QString>& texts = frame->PaneMinimumTexts();
    if (texts.size() <= static_cast<size_t>(pane)) {
      texts.resize(static_cast<size_t>(pane) + 1);
    }
    texts[static_cast<size_t>(pane)] = q;
    frame->FitStatusPanes();
  });
}

void FrameWindow::SetPaneText(int pane, const wchar_t* text) {
  const std::wstring copy = text != nullptr ? text : L"";
  const uint32_t id = id_;
  // Always posted, from any thread: the caller never waits for the GUI.
  gui_internal::PostToGuiThread([id, pane, copy] {
    if (auto* frame = dynamic_cast<FrameWidget*>(WidgetOf(id))) {
      if (pane >= 0 && static_cast<size_t>(pane) < frame->Panes().size() && frame->Panes()[pane]) {
        frame->Panes()[pane]->setText(gui_internal::ToQString(copy));
        if (auto* shortened = dynamic_cast<gui_internal::StatusPane*>(frame->Panes()[pane].data())) {
          shortened->UpdateToolTip();
        }
      }
    }
  });
}

ChildWindow::ChildWindow(const FrameWindow& parent, std::wstring title, const Rect& geometry)
    : LayerWindow(std::move(title), geometry), parentId_(parent.Id()) {
  insets_ = gui_internal::ChildFrameInsets();
  gui_internal::WindowLink link = LinkFor(id_, ownerQueue_, slot_);
  const std::wstring t = title_;
  const Rect g = geometry_;
  const Size client = ClientSize();
  const uint32_t parentId = parentId_;
  auto make = [link, t, g, client, parentId]() {
    auto* frame = dynamic_cast<FrameWidget*>(WidgetOf(parentId));
    if (frame == nullptr) {
      return;
    }
    auto* w = new ChildWidget(link, nullptr);
    w->setWindowTitle(gui_internal::ToQString(t));
    // Qt gives the added window's focus widget (its plot) the keyboard,
    // which a hidden window must not hold: it goes back where it was.
    frame->PlotArea()->addSubWindow(w);
    w->hide();  // hidden at creation; the owner shows it
    frame->SettleFocus();
    w->Place(QRect(g.left, g.top, g.Width(), g.Height()), QSize(client.cx, client.cy), false, 0);
    gui_internal::Register(link.id, w);
  };
  if (IsGuiThread()) {
    make();
  } else {
    gui_internal::PostToGuiThread(make);
  }
}

ChildWindow::~ChildWindow() = default;

void ChildWindow::SetBoundingRect(const Rect& bounds) {
  bounds_ = bounds;
  geometry_ = Clamp(geometry_);
  const Rect g = geometry_;
  const Size client = ClientSize();
  const uint32_t placement = ++placements_;
  Mirror([bounds, g, client, placement](QWidget* w) {
    if (auto* child = dynamic_cast<ChildWidget*>(w)) {
      child->bounds = QRect(bounds.left, bounds.top, bounds.Width(), bounds.Height());
      child->Place(QRect(g.left, g.top, g.Width(), g.Height()), QSize(client.cx, client.cy), false, placement);
    }
  });
}

Rect ChildWindow::Clamp(const Rect& geometry) const { return KeepInside(geometry, bounds_); }

}  // namespace lv
