// The menu bar and toolbars of the layer's windows as widgets: one action per
// command, changed in place (the objects stay the same however often items
// are enabled or checked, and an open menu stays open); child windows' real
// vertical toolbars with their commands, pressed states from the owner,
// names for screen readers and every button reachable in a short window.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/window.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "tests/platform/gui/serve_until.h"
#include "tests/support/gui_app.h"

namespace {

using lv::WindowMessage;
using lv::WindowMessageKind;

using lv_test_gui::ServeUntil;

// Serves what is posted, deferred deletions included.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    lv::ServeGuiEvents(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

lv::Bitmap Glyph(lv::Color c) {
  lv::Bitmap b(24, 24, lv::MakeRgb(240, 240, 240));
  for (int i = 4; i < 20; ++i) {
    b.SetPixel(i, i, c);
    b.SetPixel(i, 23 - i, c);
  }
  return b;
}

QWidget* WidgetTitled(const QString& title) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->windowTitle() == title && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w) != nullptr)) {
      return w;
    }
  }
  return nullptr;
}

QAction* ActionOf(const QList<QAction*>& actions, uint32_t id) {
  for (QAction* a : actions) {
    if (QMenu* m = a->menu()) {
      if (QAction* found = ActionOf(m->actions(), id)) return found;
    } else if (!a->isSeparator() && a->data().isValid() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

// The names of every button found by walking the accessibility tree.
void CollectButtonNames(QAccessibleInterface* node, std::vector<std::wstring>& names, int depth = 0) {
  if (node == nullptr || depth > 12) return;
  const QAccessible::Role role = node->role();
  if (role == QAccessible::Button || role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown ||
      role == QAccessible::CheckBox) {
    names.push_back(node->text(QAccessible::Name).toStdWString());
  }
  for (int i = 0; i < node->childCount(); ++i) {
    CollectButtonNames(node->child(i), names, depth + 1);
  }
}

// The eleven buttons (two separators) of a plot window's longest toolbar.
const uint32_t kIds[] = {1, 0, 2, 3, 4, 5, 6, 7, 0, 8, 9};
std::wstring NameOf(uint32_t id) { return L"Tool number " + std::to_wstring(id) + L"..."; }

std::vector<lv::ToolbarButton> LongToolbar() {
  std::vector<lv::ToolbarButton> buttons;
  for (uint32_t id : kIds) {
    buttons.push_back(id == 0 ? lv::ToolbarButton::Separator()
                              : lv::ToolbarButton::Command(id, Glyph(lv::MakeRgb(0, 0, 40 * id % 256)), NameOf(id)));
  }
  return buttons;
}

class WindowBars : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
  }
  void TearDown() override {
    if (lv::IsGuiRuntimeStarted()) {
      lv::ShutDownGuiRuntime();
    }
  }
};

TEST_F(WindowBars, MenuAndToolbarObjectsStayTheSameOverAThousandChanges) {
  lv::FrameWindow frame(L"Bars - frame", lv::Rect{0, 0, 700, 600});
  frame.SetMenu({
      lv::MenuItem::Popup(L"File", {lv::MenuItem::Command(101, L"Save"), lv::MenuItem::Separator(),
                                    lv::MenuItem::Command(102, L"Exit")}),
      lv::MenuItem::Popup(L"Instrument", {lv::MenuItem::Command(201, L"Connect...")}),
      lv::MenuItem::Popup(L"Windows", {lv::MenuItem::Command(301, L"Show Plot Toolbars")}),
      lv::MenuItem::Popup(L"Processing", {lv::MenuItem::Command(401, L"Transmitter Processing...")}),
      lv::MenuItem::Popup(L"Help", {lv::MenuItem::Command(501, L"About...")}),
  });
  frame.AppendMenuItem(1, lv::MenuItem::Command(202, L"AD9081 Control..."));
  frame.SetToolbar({lv::ToolbarButton::Command(601, Glyph(lv::MakeRgb(0, 160, 0)), L"Start"),
                    lv::ToolbarButton::Command(602, Glyph(lv::MakeRgb(160, 0, 0)), L"Stop"),
                    lv::ToolbarButton::Separator(),
                    lv::ToolbarButton::Command(603, Glyph(lv::MakeRgb(0, 0, 160)), L"Arrange windows")});
  frame.Show(true);
  Settle();
  QWidget* widget = WidgetTitled("Bars - frame");
  ASSERT_NE(widget, nullptr);
  auto* bar = widget->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  const qsizetype menus = widget->findChildren<QMenu*>().size();
  const qsizetype actions = widget->findChildren<QAction*>().size();
  auto barMenus = [&] {
    const QList<QAction*> entries = bar->actions();
    return std::count_if(entries.begin(), entries.end(), [](QAction* a) { return a->menu() != nullptr; });
  };
  EXPECT_EQ(barMenus(), 5);
  QPointer<QAction> connect = ActionOf(bar->actions(), 201);
  QPointer<QAction> appended = ActionOf(bar->actions(), 202);
  QPointer<QAction> start = ActionOf(widget->findChild<QToolBar*>()->actions(), 601);
  ASSERT_TRUE(connect && appended && start);

  // The user has the Instrument menu open while the owner changes items.
  QPointer<QMenu> open = bar->actions()[1]->menu();
  bar->setActiveAction(bar->actions()[1]);
  Settle();
  ASSERT_TRUE(open && open->isVisible());

  for (int i = 0; i < 1000; ++i) {
    const bool on = i % 2 == 1;
    frame.SetMenuItemEnabled(201, on);
    frame.SetMenuItemEnabled(202, !on);
    frame.SetMenuItemChecked(301, on);
    frame.SetToolbarButtonEnabled(602, on);
    frame.SetToolbarButtonChecked(601, on);
    if (i % 100 == 99) {
      frame.SetMenuItemText(501, on ? L"About Sorvek..." : L"About...");
      Settle();
    }
  }
  Settle();
  EXPECT_EQ(widget->findChildren<QMenu*>().size(), menus);
  EXPECT_EQ(widget->findChildren<QAction*>().size(), actions);
  ASSERT_TRUE(connect && appended && start) << "an item's action was replaced";
  EXPECT_EQ(ActionOf(bar->actions(), 201), connect.data());
  EXPECT_EQ(ActionOf(widget->findChild<QToolBar*>()->actions(), 601), start.data());
  // The last state of each, in place.
  EXPECT_TRUE(connect->isEnabled());
  EXPECT_FALSE(appended->isEnabled());
  EXPECT_TRUE(ActionOf(bar->actions(), 301)->isChecked());
  EXPECT_TRUE(start->isChecked());
  EXPECT_TRUE(ActionOf(widget->findChild<QToolBar*>()->actions(), 602)->isEnabled());
  EXPECT_EQ(ActionOf(bar->actions(), 501)->text(), QStringLiteral("About Sorvek..."));
  // The open menu was never taken from under the user.
  ASSERT_TRUE(open);
  EXPECT_EQ(bar->actions()[1]->menu(), open.data());
  EXPECT_TRUE(open->isVisible());
  open->hide();

  // Replacing the menu whole deletes the old menus.
  frame.SetMenu({lv::MenuItem::Popup(L"File", {lv::MenuItem::Command(102, L"Exit")})});
  Settle();
  EXPECT_EQ(barMenus(), 1);
  EXPECT_EQ(widget->findChildren<QMenu*>().size(), menus - 4);
  EXPECT_FALSE(connect);
}

// Home and End in an open menu go to its first and last item that can be
// chosen (past separators, and past greyed items where the style does not
// highlight them), and Return then chooses that item.
TEST_F(WindowBars, HomeAndEndInAnOpenMenuGoToItsFirstAndLastItem) {
  lv::FrameWindow frame(L"Bars - ends", lv::Rect{0, 0, 700, 600});
  auto greyed = [](lv::MenuItem item) {
    item.enabled = false;
    return item;
  };
  frame.SetMenu({
      lv::MenuItem::Popup(L"File", {lv::MenuItem::Command(101, L"Save Settings..."),
                                    lv::MenuItem::Command(102, L"Recall Settings..."), lv::MenuItem::Separator(),
                                    lv::MenuItem::Command(103, L"Exit")}),
      lv::MenuItem::Popup(L"Instrument", {greyed(lv::MenuItem::Command(201, L"Connect...")), lv::MenuItem::Separator(),
                                          lv::MenuItem::Command(202, L"AD9361 Control..."),
                                          greyed(lv::MenuItem::Command(203, L"AD9081 Control..."))}),
  });
  frame.Show(true);
  Settle();
  QWidget* widget = WidgetTitled("Bars - ends");
  ASSERT_NE(widget, nullptr);
  auto* bar = widget->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  auto press = [](QMenu* menu, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(menu, &event);
    return menu->activeAction() != nullptr ? menu->activeAction()->text().toStdString() : std::string("none");
  };
  QPointer<QMenu> file = bar->actions()[0]->menu();
  bar->setActiveAction(bar->actions()[0]);
  Settle();
  ASSERT_TRUE(file && file->isVisible());
  EXPECT_EQ(press(file, Qt::Key_End), "Exit");
  EXPECT_EQ(press(file, Qt::Key_Home), "Save Settings...");
  EXPECT_EQ(press(file, Qt::Key_End, Qt::KeypadModifier), "Exit");
  int exits = 0;
  QObject::connect(ActionOf(bar->actions(), 103), &QAction::triggered, [&] { ++exits; });
  press(file, Qt::Key_Return);
  Settle();
  EXPECT_EQ(exits, 1) << "Return chose another item";
  EXPECT_FALSE(file->isVisible());

  QPointer<QMenu> instrument = bar->actions()[1]->menu();
  bar->setActiveAction(bar->actions()[1]);
  Settle();
  ASSERT_TRUE(instrument && instrument->isVisible());
  const bool greyedToo = instrument->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, instrument);
  EXPECT_EQ(press(instrument, Qt::Key_Home), greyedToo ? "Connect..." : "AD9361 Control...");
  EXPECT_EQ(press(instrument, Qt::Key_End), greyedToo ? "AD9081 Control..." : "AD9361 Control...");
  instrument->hide();
  Settle();
}

TEST_F(WindowBars, ChildToolbarSendsCommandsShowsTheOwnersStateAndIsNamedForScreenReaders) {
  lv::FrameWindow frame(L"Bars - parent", lv::Rect{0, 0, 900, 700});
  frame.Show(true);
  lv::ChildWindow child(frame, L"Bars - child", lv::Rect{10, 10, 410, 410});
  std::vector<int32_t> commands;
  child.SetMessageHandler([&](const WindowMessage& m) {
    if (m.kind == WindowMessageKind::kCommand) commands.push_back(m.a);
  });
  const lv::Size before = child.ClientSize();
  child.SetToolbar(LongToolbar());
  child.SetToolbarButtonChecked(1, true);
  child.Show(true);
  // The owner knows its client at once: right of the toolbar.
  EXPECT_GT(child.ToolbarWidth(), 24);
  EXPECT_EQ(child.ClientSize().cx, before.cx - child.ToolbarWidth());
  Settle();
  auto* sub = qobject_cast<QMdiSubWindow*>(WidgetTitled("Bars - child"));
  ASSERT_NE(sub, nullptr);
  auto* bar = sub->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->orientation(), Qt::Vertical);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->width(), child.ToolbarWidth());
  // The client the owner draws for is the widget's client area.
  QWidget* view = nullptr;
  for (QWidget* w : sub->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w != bar) view = w;
  }
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->width(), child.ClientSize().cx);
  EXPECT_EQ(view->height(), child.ClientSize().cy);

  // Every button is in the accessibility tree by its tooltip name.
  std::vector<std::wstring> names;
  CollectButtonNames(QAccessible::queryAccessibleInterface(sub), names);
  for (uint32_t id : kIds) {
    if (id != 0) {
      EXPECT_NE(std::find(names.begin(), names.end(), NameOf(id)), names.end()) << lv::WideToUtf8(NameOf(id));
    }
  }

  // A click is a command for the owner; the pressed state stays the owner's.
  QAction* first = ActionOf(bar->actions(), 1);
  QAction* second = ActionOf(bar->actions(), 2);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->isChecked());
  first->trigger();
  second->trigger();
  ASSERT_TRUE(ServeUntil([&] { return commands.size() == 2; }));
  EXPECT_EQ(commands, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(first->isChecked());
  EXPECT_FALSE(second->isChecked());
  child.SetToolbarButtonChecked(1, false);
  child.SetToolbarButtonChecked(2, true);
  child.SetToolbarButtonEnabled(9, false);
  Settle();
  EXPECT_FALSE(first->isChecked());
  EXPECT_TRUE(second->isChecked());
  EXPECT_FALSE(ActionOf(bar->actions(), 9)->isEnabled());
  EXPECT_FALSE(child.SetToolbarButtonChecked(77, true));

  // Hidden: the client widens by the strip, in the model and the widget.
  child.ShowToolbar(false);
  EXPECT_EQ(child.ToolbarWidth(), 0);
  EXPECT_EQ(child.ClientSize().cx, before.cx);
  Settle();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(view->width(), before.cx);
  child.ShowToolbar(true);
  Settle();
  EXPECT_TRUE(bar->isVisible());
  // A user's resize reports the client right of the toolbar.
  commands.clear();
  lv::Size reported{};
  child.SetMessageHandler([&](const WindowMessage& m) {
    if (m.kind == WindowMessageKind::kSize) reported = lv::Size{m.a, m.b};
  });
  sub->resize(300, 250);
  ASSERT_TRUE(ServeUntil([&] { return reported.cx > 0; }));
  Settle();
  EXPECT_EQ(reported.cx, view->width());
  EXPECT_EQ(reported.cy, view->height());
  EXPECT_EQ(child.ClientSize().cx, view->width());
}

TEST_F(WindowBars, EveryToolbarCommandIsReachableInAShortWindow) {
  lv::FrameWindow frame(L"Bars - short parent", lv::Rect{0, 0, 900, 700});
  frame.Show(true);
  for (int height : {400, 160, 90}) {
    SCOPED_TRACE(height);
    lv::ChildWindow child(frame, L"Bars - short", lv::Rect{0, 0, 400, height});
    std::vector<int32_t> commands;
    child.SetMessageHandler([&](const WindowMessage& m) {
      if (m.kind == WindowMessageKind::kCommand) commands.push_back(m.a);
    });
    child.SetToolbar(LongToolbar());
    child.Show(true);
    Settle();
    auto* sub = qobject_cast<QMdiSubWindow*>(WidgetTitled("Bars - short"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->height(), height) << "the toolbar must not hold the window taller";
    auto* bar = sub->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const QRect shown = bar->rect();
    // Buttons that fit are shown whole inside the toolbar; the rest are
    // offered by its extension button.
    QToolButton* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QSet<uint32_t> offered;
    if (extension != nullptr && extension->isVisible()) {
      EXPECT_TRUE(shown.contains(extension->geometry()));
      // The extension button is named for screen readers, and its menu (as
      // a click opens it) offers the rest.
      std::vector<std::wstring> names;
      CollectButtonNames(QAccessible::queryAccessibleInterface(sub), names);
      QMenu* more = extension->menu();
      ASSERT_NE(more, nullptr);
      more->popup(extension->mapToGlobal(QPoint(extension->width(), 0)));
      Settle();
      EXPECT_TRUE(more->isVisible());
      for (QAction* a : more->actions()) {
        if (a->data().isValid()) offered.insert(a->data().toUInt());
      }
      more->hide();
    }
    int visibleButtons = 0;
    for (uint32_t id : kIds) {
      if (id == 0) continue;
      QAction* a = ActionOf(bar->actions(), id);
      ASSERT_NE(a, nullptr);
      QWidget* button = bar->widgetForAction(a);
      const bool whole = button != nullptr && button->isVisible() && shown.contains(button->geometry());
      visibleButtons += whole ? 1 : 0;
      EXPECT_TRUE(whole || offered.contains(id)) << "command " << id << " cannot be reached";
    }
    if (height >= 400) {
      EXPECT_EQ(visibleButtons, 9);
    } else {
      EXPECT_GT(offered.size(), 0);
    }
    // A command offered by the extension still reaches the owner.
    if (!offered.isEmpty()) {
      const uint32_t id = *offered.begin();
      ActionOf(bar->actions(), id)->trigger();
      ASSERT_TRUE(ServeUntil([&] { return !commands.empty(); }));
      EXPECT_EQ(commands.back(), static_cast<int32_t>(id));
    }
    child.Show(false);
    Settle();
  }
}

// A frame with the main window's Start (601, F5) and Stop (602, Shift+F5),
// taken at once, shown; the commands it is given are counted.
struct StartStopFrame {
  explicit StartStopFrame(const wchar_t* title) : frame(title, lv::Rect{0, 0, 500, 400}) {
    frame.SetMessageHandler([this](const WindowMessage& m) {
      if (m.kind == WindowMessageKind::kCommand) commands.push_back(m.a);
    });
    lv::ToolbarButton start = lv::ToolbarButton::Command(601, Glyph(lv::MakeRgb(0, 160, 0)), L"Start");
    start.shortcut = L"F5";
    start.takenAtOnce = true;
    lv::ToolbarButton stop = lv::ToolbarButton::Command(602, Glyph(lv::MakeRgb(160, 0, 0)), L"Stop");
    stop.shortcut = L"Shift+F5";
    stop.takenAtOnce = true;
    stop.overtakesCommands = true;
    frame.SetToolbar({start, stop});
    frame.Show(true);
    Settle();
  }
  lv::FrameWindow frame;
  std::vector<int32_t> commands;
};

// A command taken at once (Start, Stop) is handled at the click or key that
// gives it, before anything else runs: also when it is given inside a wait
// that ends in the same turn of the event loop (the worker answers just as
// the user clicks), so that the handler that waited never goes on, and no
// worker moves on, before the command has been handled.
TEST_F(WindowBars, ACommandTakenAtOnceIsHandledAtItsTriggerAlsoInAWait) {
  StartStopFrame bars(L"Bars - at once");
  std::vector<int32_t>& commands = bars.commands;
  QWidget* widget = WidgetTitled("Bars - at once");
  ASSERT_NE(widget, nullptr);
  QPointer<QAction> startAction = ActionOf(widget->findChild<QToolBar*>()->actions(), 601);
  QPointer<QAction> stopAction = ActionOf(widget->findChild<QToolBar*>()->actions(), 602);
  ASSERT_TRUE(startAction && stopAction);

  startAction->trigger();
  EXPECT_EQ(commands, std::vector<int32_t>{601}) << "not handled at its trigger";

  // The wait's event is set by the same turn of the loop that clicks Stop.
  lv::PlatformEvent answered;
  QTimer::singleShot(0, widget, [&] {
    stopAction->trigger();
    answered.Set();
  });
  EXPECT_EQ(lv::GuiWait(answered, 60000), lv::WaitResult::Signalled);
  EXPECT_EQ(commands, (std::vector<int32_t>{601, 602})) << "the Stop was not handled when the wait ended";

  // Start then Stop inside one turn: handled in the order given.
  commands.clear();
  lv::PlatformEvent both;
  QTimer::singleShot(0, widget, [&] {
    startAction->trigger();
    stopAction->trigger();
    both.Set();
  });
  EXPECT_EQ(lv::GuiWait(both, 60000), lv::WaitResult::Signalled);
  EXPECT_EQ(commands, (std::vector<int32_t>{601, 602}));
  Settle();
  EXPECT_EQ(commands, (std::vector<int32_t>{601, 602})) << "handled twice";
}

}  // namespace

namespace {

// A key pressed and released in the window, as the window system reports
// it (through the program's key handling and Qt's shortcut check).
void TypeInto(QWindow* window, int key, Qt::KeyboardModifiers modifiers) {
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyPress, key,
                                                                                      modifiers);
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                      key, modifiers);
  QWindowSystemInterface::flushWindowSystemEvents();
}

}  // namespace

// Start's and Stop's keys typed into another window's open drop-down list
// act as typed into that window: they start and stop, and the list stays
// open with its choice. An open pop-up menu keeps its keys.
TEST_F(WindowBars, StartAndStopKeysActFromAnOpenDropDownListButNotFromAMenu) {
  StartStopFrame bars(L"Bars - keys");
  std::vector<int32_t>& commands = bars.commands;

  QWidget sheet;  // another window of the program, as a board's sheet
  sheet.setWindowTitle(QStringLiteral("sheet"));
  auto* list = new QComboBox(&sheet);
  list->addItems({QStringLiteral("2 Msps"), QStringLiteral("5 Msps"), QStringLiteral("10 Msps")});
  auto* units = new QPushButton(QStringLiteral("Hz"), &sheet);
  units->move(0, 40);
  sheet.show();
  sheet.activateWindow();
  ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == &sheet; }));

  struct Case {
    const char* name;
    bool menu;  // a pop-up menu open instead of the list
    int key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int32_t> handled;
  };
  const Case cases[] = {
      {"Shift+F5 into the list", false, Qt::Key_F5, Qt::ShiftModifier, {602}},
      {"F5 into the list", false, Qt::Key_F5, Qt::NoModifier, {601}},
      {"Shift+F5 into a menu", true, Qt::Key_F5, Qt::ShiftModifier, {}},
      {"F5 into a menu", true, Qt::Key_F5, Qt::NoModifier, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    list->setCurrentIndex(1);
    QMenu menu(units);
    menu.addAction(QStringLiteral("kHz"));
    menu.addAction(QStringLiteral("MHz"));
    if (c.menu) {
      menu.popup(units->mapToGlobal(QPoint(0, units->height())));
    } else {
      list->showPopup();
    }
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup->windowHandle(), nullptr);
    TypeInto(popup->windowHandle(), c.key, c.modifiers);
    Settle();
    EXPECT_EQ(commands, c.handled);
    EXPECT_EQ(QApplication::activePopupWidget(), popup) << "the pop-up closed";
    EXPECT_EQ(list->currentIndex(), 1) << "the list's choice changed";
    popup->close();
    Settle();
  }
}
