// Where the keyboard's focus goes in the program with its real plot
// windows, under a real X server with a window manager (the test
// app_main_window_keyboard_focus starts Xvfb and openbox): every key is
// typed through the X server (xdotool), so that the window manager's
// activation after a dialog closes happens as on a desktop. The test waits
// on what Qt has taken in from the X server and on where the X server puts
// the keyboard, never on time.
#include <QAbstractEventDispatcher>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QCursor>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <map>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

#include "app/engine_thread.h"
#include "app/main_dialogs.h"
#include "app/main_window.h"
#include "app/sorvek_threads.h"
#include "app/xmtr_proc_sheet.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "core/gui/error_window.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/status_sink.h"
#include "platform/text.h"
#include "plots/threads/plot_kind.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/app/main_window/x_keys.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/accessibility.h"
#include "tests/support/gui_app.h"
#include "tests/support/long_suite.h"
#include "tests/support/time_limits.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::KeyWatch;
using lv_test::ServeUntil;
using lv_test::Steps;
using lv_test::XFocusIs;

// Whether a widget received a key press (after everything that may hold it
// back). A lone modifier does not count: the Ctrl of "ctrl+F4" may get
// through just before the program starts a wait that holds the F4 back.
class PressWatch : public QObject {
 public:
  explicit PressWatch(QWidget* receiver) : receiver_(receiver) {
    if (receiver_ != nullptr) receiver_->installEventFilter(this);
  }
  ~PressWatch() override {
    if (receiver_ != nullptr) receiver_->removeEventFilter(this);
  }
  bool Pressed() const { return pressed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      if (k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Meta) pressed_ = true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> receiver_;
  bool pressed_ = false;
};

// What became of a Menu key typed for a pop-up menu, each with the
// milliseconds since the watch began: where Qt delivered it and the keys
// that move through the menu (and the context-menu event), pop-up menus
// shown and hidden, windows activated and deactivated. Said when the menu
// is not seen or closes under the test.
class MenuTrail : public QObject {
 public:
  MenuTrail() : since_(std::chrono::steady_clock::now()) { qApp->installEventFilter(this); }
  ~MenuTrail() override { qApp->removeEventFilter(this); }
  std::string Said() const {
    std::string s;
    for (const std::string& w : trail_) s += (s.empty() ? "" : "; ") + w;
    return s.empty() ? "nothing" : s;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only widgets' events are read (see KeyWatch).
    if (!watched->isWidgetType()) return false;
    const QEvent::Type t = event->type();
    auto* w = static_cast<QWidget*>(watched);
    if (t == QEvent::WindowActivate || t == QEvent::WindowDeactivate) {
      if (w->isWindow()) {
        Note(std::string(t == QEvent::WindowActivate ? "activated " : "deactivated ") + w->metaObject()->className() +
             " \"" + w->windowTitle().toStdString() + "\"");
      }
    } else if ((t == QEvent::Show || t == QEvent::Hide) && qobject_cast<QMenu*>(w) != nullptr) {
      Note(std::string(t == QEvent::Show ? "menu shown" : "menu hidden"));
    } else if (t == QEvent::KeyPress && event->spontaneous()) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      const char* name = k == Qt::Key_Menu ? "Menu" : k == Qt::Key_Down ? "Down" : k == Qt::Key_Up ? "Up" : nullptr;
      if (name != nullptr) Note(std::string(name) + " key to " + w->metaObject()->className());
    } else if (t == QEvent::ContextMenu) {
      Note(std::string("context menu event to ") + w->metaObject()->className());
    }
    return false;
  }

 private:
  void Note(const std::string& what) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since_);
    trail_.push_back(std::to_string(ms.count()) + " ms " + what);
  }
  std::chrono::steady_clock::time_point since_;
  std::vector<std::string> trail_;
};

class KeyboardUnderAWindowManager : public lv_test::AppWithBoardFixture {
 protected:
  void SetUp() override {
    const std::string why = lv_test::WhyNoWindowManager("app_main_window_keyboard_focus");
    if (!why.empty()) GTEST_SKIP() << why;
    lv_test::AppWithBoardFixture::SetUp();
    keys_ = std::make_unique<KeyWatch>();
  }
  void TearDown() override {
    if (!keys_) return;  // skipped before the fixture was set up
    keys_.reset();
    lv_test::AppWithBoardFixture::TearDown();
  }

  // A fresh profile's program with its real plot windows (all hidden), the
  // fake board chosen with two transmitters, its main window active.
  void StartFresh() {
    StartProgramApp();
    ChooseTwoWaveformsOnTheBoard();
    ASSERT_TRUE(ServeUntil([&] { return MainWidget() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  static QWidget* MainWidget() { return lv_test::ShownMainWindow(); }
  // The window titled so is the active one, with the X server's keyboard.
  static bool ActiveWithKeyboard(const QString& title) {
    QWidget* w = QApplication::activeWindow();
    return w != nullptr && w->windowTitle() == title && XFocusIs(w);
  }
  // The keyboard is on the push button labelled so (its mnemonic left out).
  static bool KeyboardOnButton(const QString& label) {
    auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    return b != nullptr && b->text().remove('&') == label;
  }
  // A condition: the widget with the keyboard passes pred.
  template <typename Pred>
  static auto FocusIs(Pred pred) {
    return [pred] {
      QWidget* w = QApplication::focusWidget();
      return w != nullptr && pred(w);
    };
  }
  // Types the key (xdotool's name, "shift+Tab" for two) through the X
  // server; Arrived() and Typed() say when Qt has taken in its press and its
  // release.
  void Type(const std::string& key) {
    keys_->Install();
    pressTarget_ = keys_->Presses() + 1;
    releaseTarget_ = keys_->Releases() + 1;
    ASSERT_TRUE(lv_test::StartXdotool({QStringLiteral("key"), QString::fromStdString(key)}));
  }
  bool Arrived() const { return keys_->Presses() >= pressTarget_; }
  bool Typed() const { return keys_->Releases() >= releaseTarget_; }
  // Types through the X server: xdotool's command and its arguments
  // ("key", "Down", "Down"; "type", "name"), keys the number of keys that
  // makes; Arrived() and Typed() say when Qt has taken in the last one.
  void TypeKeys(const QStringList& command, size_t keys) {
    keys_->Install();
    pressTarget_ = keys_->Presses() + keys;
    releaseTarget_ = keys_->Releases() + keys;
    ASSERT_TRUE(lv_test::StartXdotool(command));
  }
  // The file dialog shown (null: none).
  static QFileDialog* ShownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) return d;
    }
    return nullptr;
  }
  // A window that is shown and active for Qt and for the X server.
  static bool Holds(QWidget* w) {
    return w != nullptr && w->isVisible() && QApplication::activeWindow() == w && XFocusIs(w);
  }
  // What the steps of a save's dialog and question found (the steps run
  // while the test serves, so their state lives with the test).
  struct SaveAnswer {
    QPointer<QFileDialog> dialog;
    QPointer<QMessageBox> box;
    bool tabbing = false;
  };
  // The steps of a save as a person takes them through the X server: once
  // the dialog titled title holds the keyboard, the path typed over its
  // name (again where keys were held back while the program waited), then
  // Return.
  void TypeTheSavesName(lv_test::Steps& steps, SaveAnswer& save, const QString& title, const QString& path) {
    steps.Then(
        [&save, title] {
          for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d != nullptr && d->isVisible() && d->windowTitle() == title) save.dialog = d;
          }
          return Holds(save.dialog);
        },
        [this, path] {
          TypeKeys({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), path},
                   1 + static_cast<size_t>(path.size()));
        });
    steps.Then(
        [this, &save, path] {
          auto* edit = save.dialog != nullptr ? save.dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                                              : nullptr;
          if (!Typed() || edit == nullptr) return false;
          if (edit->text() == path) return true;
          TypeKeys({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), path},
                   1 + static_cast<size_t>(path.size()));
          return false;
        },
        [this] { TypeKeys({QStringLiteral("key"), QStringLiteral("Return")}, 1); });
  }
  // True once the save's question holds the keyboard ready for the answer:
  // for Space and Return, which press the focused button, with Yes focused
  // (by Tab: No, the default, has it first). The Return's release may go
  // with the list of completions it closed.
  bool QuestionReadyFor(SaveAnswer& save, const std::string& answer) {
    save.box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible()) save.box = b;
    }
    if (!Arrived() || !Holds(save.box)) return false;
    if (answer != "space" && answer != "Return") return true;
    if (save.box->button(QMessageBox::Yes)->hasFocus()) return true;
    if (!save.tabbing || Typed()) {
      save.tabbing = true;
      TypeKeys({QStringLiteral("key"), QStringLiteral("Tab")}, 1);
    }
    return false;
  }
  // Moves the mouse pointer into the screen's corner, away from where a
  // pop-up menu opens, and waits until the X server has moved it: a menu
  // opened by keyboard under the pointer takes the item beneath it as its
  // active one when Qt reports the pointer's moves, and the Return meant
  // for the item Down reached would choose that one (the click on Yes of
  // an earlier save leaves it over the plot windows).
  static void MovePointerAway() {
    FILE* move = popen("xdotool mousemove 0 0 2>/dev/null", "r");
    ASSERT_NE(move, nullptr);
    pclose(move);
  }
  // The pop-up menu shown now (null when none is).
  static QMenu* PopupMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  // Types the text over a field's text through the X server until the field
  // shows it (keys that arrive while the program waits on a worker are held
  // back, as a person's are).
  void TypeIntoField(QLineEdit* field, const QString& text) {
    QStringList seen;  // the field's text after each try
    for (int attempt = 0; attempt < 20 && field->text() != text; ++attempt) {
      // "--": a text such as "-12.5" is not one of xdotool's options.
      ASSERT_NO_FATAL_FAILURE(TypeKeys(
          {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), QStringLiteral("--"), text},
          1 + static_cast<size_t>(text.size())));
      ASSERT_TRUE(ServeUntil([&] { return Typed(); }, 30000));
      lv::ServeGuiEvents(20);
      seen << field->text();
    }
    QWidget* active = QApplication::activeWindow();
    ASSERT_EQ(field->text(), text) << "the text never reached the field; it held \"" << seen.join("\", \"").toStdString()
                                   << "\" after each try; the keyboard on " << FocusName() << " in "
                                   << (active != nullptr ? active->windowTitle().toStdString() : "no window")
                                   << (XFocusIs(field->window()) ? ", which has" : ", which has not")
                                   << " the X keyboard; kept keys " << hooks::PendingKeptKeys() << "; "
                                   << lv_test::XdotoolTrail();
  }
  static std::string Trail(const MenuTrail* trail) {
    return "since the key was typed: " + (trail != nullptr ? trail->Said() : std::string("(not watched)"));
  }
  // Picks the item of the pop-up menu the keys opened by keyboard: Down
  // until it is the active one, then Return; serves until the menu has
  // closed.
  void PickFromPopup(const QString& item, const MenuTrail* trail = nullptr) {
    QPointer<QMenu> menu;
    ASSERT_NO_FATAL_FAILURE(ReachInPopup(item, trail, &menu));
    ASSERT_NO_FATAL_FAILURE(TypeKeys({QStringLiteral("key"), QStringLiteral("Return")}, 1));
    ASSERT_TRUE(ServeUntil([&] { return Arrived() && (!menu || !menu->isVisible()); }, 30000));
  }
  // Down or Up in the pop-up menu the keys opened by keyboard until the
  // item is the active one; *shown is the menu. lead: xdotool's arguments
  // typed in the same run ahead of the first Down or Up (the release of a
  // key held down to open the menu).
  void ReachInPopup(const QString& item, const MenuTrail* trail, QPointer<QMenu>* shown,
                    const QStringList& lead = {}) {
    ASSERT_TRUE(ServeUntil([&] { return PopupMenu() != nullptr && PopupMenu()->isVisible(); }, 30000))
        << "no pop-up menu was shown; the key " << (Arrived() ? "arrived" : "never arrived") << "; "
        << Trail(trail) << "; the keyboard on " << FocusName()
        << ", kept keys " << hooks::PendingKeptKeys() << ", open modal things " << lv::OpenModalCount();
    QPointer<QMenu> menu = PopupMenu();
    // The menu holds the keyboard for Qt before any key is typed: Qt takes
    // the main window's loss of the keyboard to the menu as the program's
    // being left unless it hears within 400 ms that the menu has it, and
    // then closes every pop-up menu. This test's own waits (starting
    // xdotool, asking the X server) keep events from Qt for longer than
    // that on a loaded machine.
    ASSERT_TRUE(ServeUntil([&] { return !menu || QGuiApplication::focusWindow() == menu->windowHandle(); }, 30000))
        << "the pop-up menu never had the keyboard; " << Trail(trail);
    ASSERT_TRUE(menu) << "the pop-up menu closed before a key was typed; the keyboard on " << FocusName() << "; "
                      << Trail(trail);
    // Down or Up towards the item, checked after each key (a key that
    // arrives while the program waits is held back). A key is known to
    // have reached the menu by its own release, counted among the Downs
    // and Ups typed here: a count of every release is made up by a release
    // that comes late, such as that of the Menu key that opened the menu,
    // which xdotool may type only after the menu is up; the active item
    // would then be read while a Down is still on its way, and that Down
    // would move on past the item once the walk had ended there.
    auto indexOf = [&](QAction* a) { return a == nullptr ? -1 : static_cast<int>(menu->actions().indexOf(a)); };
    QAction* target = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->text() == item) target = a;
    }
    const size_t downsBefore = keys_->ReleasesOf(Qt::Key_Down);
    const size_t upsBefore = keys_->ReleasesOf(Qt::Key_Up);
    size_t downs = 0;
    size_t ups = 0;
    auto reached = [&] {
      return keys_->ReleasesOf(Qt::Key_Down) >= downsBefore + downs && keys_->ReleasesOf(Qt::Key_Up) >= upsBefore + ups;
    };
    for (int i = 0; i < 60 && menu && target != nullptr && menu->activeAction() != target; ++i) {
      const bool down = indexOf(menu->activeAction()) < indexOf(target);
      ++(down ? downs : ups);
      QStringList keys = i == 0 ? lead : QStringList();
      keys << QStringLiteral("key") << (down ? QStringLiteral("Down") : QStringLiteral("Up"));
      ASSERT_NO_FATAL_FAILURE(TypeKeys(keys, 1));
      ASSERT_TRUE(ServeUntil(reached, 30000))
          << downs << " Downs and " << ups << " Ups typed, " << keys_->ReleasesOf(Qt::Key_Down) - downsBefore
          << " and " << keys_->ReleasesOf(Qt::Key_Up) - upsBefore << " arrived; " << Trail(trail);
      lv::ServeGuiEvents(10);
    }
    std::string items;
    if (menu) {
      for (QAction* a : menu->actions()) items += " \"" + a->text().toStdString() + "\"";
    }
    ASSERT_TRUE(menu && menu->activeAction() != nullptr && menu->activeAction()->text() == item)
        << "the menu has no item " << item.toStdString() << (menu ? "; its items:" + items : "; it closed")
        << "; the keyboard on " << FocusName() << "; " << Trail(trail);
    *shown = menu;
  }
  // Types the key where the focus is and serves until it has been
  // delivered. A key that arrives while the program waits on a worker is
  // held back (as a person's would be): it is typed again.
  void TypeAndWait(const std::string& key) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      PressWatch receiver(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : MainWidget());
      const size_t taken = hooks::KeysTakenAtOnce().presses;  // a Start or Stop reaches no widget
      ASSERT_NO_FATAL_FAILURE(Type(key));
      ASSERT_TRUE(ServeUntil([&] { return Typed(); }, 30000))
          << key << " never arrived; kept keys " << hooks::PendingKeptKeys() << "; the keyboard on " << FocusName()
          << "; " << lv_test::XdotoolTrail();
      if (receiver.Pressed() || hooks::KeysTakenAtOnce().presses > taken) return;
    }
    FAIL() << key << " was held back every time";
  }
  // Waits until the X server has given the main window the keyboard (the
  // window manager activates it after a dialog or a plot window goes) and
  // Qt has taken in every event up to then.
  void SettleOnMainWindow() {
    ASSERT_TRUE(ServeUntil([&] { return XFocusIs(MainWidget()); }, 30000))
        << "the window manager never gave the main window the keyboard; active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                    : std::string("none"))
        << ", open modal things: " << lv::OpenModalCount();
    // F12, which nothing in the program uses: once Qt has it, it has taken
    // in every event before it. Known by its own release: a key typed
    // before it whose release comes late (a Return that closed a sheet)
    // would make up the count, and the F12 would then come into the next
    // window and be taken for that window's first key.
    const size_t f12 = keys_->ReleasesOf(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(Type("F12"));
    auto typed = [&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; };
    ASSERT_TRUE(ServeUntil([&] { return typed() && QApplication::activeWindow() == MainWidget(); }, 30000))
        << (typed() ? "F12 was typed" : "F12 never arrived") << "; active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                    : std::string("none"))
        << (MainWidget() == nullptr ? "; no main window" : "") << "; kept keys " << hooks::PendingKeptKeys()
        << "; the X keyboard " << (XFocusIs(MainWidget()) ? "on" : "not on") << " the main window; "
        << lv_test::XdotoolTrail();
  }
  static std::string FocusName() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return "(no focus)";
    std::string name = w->accessibleName().isEmpty() ? std::string(w->metaObject()->className())
                                                      : w->accessibleName().toStdString();
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
      if (p->inherits("QMdiSubWindow")) return name + " in " + p->windowTitle().toStdString();
    }
    return name;
  }
  // Where the focus is must be somewhere a person sees it, and not a button
  // the user did not put it on.
  static std::string FocusFault() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return "";
    if (!w->isVisible()) return "the focus is on a hidden " + FocusName();
    if (qobject_cast<QAbstractButton*>(w) != nullptr) return "the focus is on the button " + FocusName();
    return "";
  }
  // Shows the plot windows of the kinds for the first transmitters through
  // Active Windows (closed again by the program's own Close).
  void ShowPlots(const std::vector<int>& boxes, int transmitters = 1) {
    ASSERT_TRUE(Command(kCmdActiveWindows));
    CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
    ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
    for (int box : boxes) dlg.SetCheck(box, lv::kChecked);
    dlg.SetCurSel(kIdcActivePlotsNumber, transmitters - 1);
    ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsApply));
    ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsClose));
    ASSERT_TRUE(ServeUntil([&] { return !dlg.IsVisible(); }));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  uint32_t PlotWindow(CWPlotKind kind) {
    uint32_t w = 0;
    EXPECT_TRUE(ServeUntil([&] { return (w = hooks::FindWindowByTitle(PlotThreadTitle(kind, 1))) != 0; }));
    return w;
  }

  // Tab (or the keys given) until the named control has the focus.
  bool KeysTo(const std::string& name, const std::string& key = "Tab", int limit = 20) {
    for (int i = 0; i < limit && FocusName() != name; ++i) {
      TypeAndWait(key);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return FocusName() == name;
  }
  // The plot window the focus is in (null when it is in none).
  static QWidget* FocusedPlotWindow() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (w->inherits("QMdiSubWindow")) return w;
    }
    return nullptr;
  }
  static bool FocusOnPlotArea() {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr && w->inherits("QMdiArea");
  }

  // The AD9361 sheet active with the keyboard on its OK, while a Start (as
  // the toolbar's button) on a slow board keeps the instrument thread busy
  // writing its settings, one write at a time, each answered late, for far
  // longer than a test needs: the sheet's OK waits for it. Counts the Start
  // action's triggers from then on (every way of giving Start runs it).
  struct FrozenSheet {
    QPointer<QWidget> sheet;
    QObject watch;
    int startsTaken = 0;
    int given = 0;      // the triggers up to the slow Start's, its own included
    size_t prints = 0;  // the board's PRINTs then (each Start reads its description first)
  };
  void OpenTheSheetBehindASlowStart(FrozenSheet& f) {
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    ASSERT_TRUE(KeysTo("Start")) << FocusName();
    auto sheetActive = [] { return ActiveWithKeyboard(QStringLiteral("AD9361 (and PLUTO) Control")); };
    ASSERT_TRUE(Command(kCmdAd9361Control));
    ASSERT_TRUE(ServeUntil(sheetActive, 30000));
    f.sheet = QApplication::activeWindow();
    auto onOk = [] { return KeyboardOnButton(QStringLiteral("OK")); };
    for (int i = 0; i < 40 && !onOk(); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
    ASSERT_TRUE(onOk()) << FocusName();
    for (QAction* a : MainToolbar()->actions()) {
      if (a->data().toUInt() == kCmdStart) QObject::connect(a, &QAction::triggered, &f.watch, [&f] { ++f.startsTaken; });
    }
    fake_->SetStall("WRITE", 500);
    const size_t writes = BoardEvents("WRITE");
    ASSERT_TRUE(Command(kCmdStart));
    ASSERT_TRUE(ServeUntil([&] { return BoardEvents("WRITE") > writes; }, 20000));
    f.prints = BoardEvents("PRINT");
    f.given = f.startsTaken;
  }
  QToolBar* MainToolbar() {
    auto* main = qobject_cast<QMainWindow*>(MainWidget());
    if (main == nullptr) return nullptr;
    const QList<QToolBar*> bars = main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    return bars.isEmpty() ? nullptr : bars.first();
  }

  std::unique_ptr<KeyWatch> keys_;  // made once the application exists
  size_t pressTarget_ = 0;
  size_t releaseTarget_ = 0;
};

// The share of the pixels just inside the widget's edge that have the
// highlight colour: a frame round the widget draws nearly all of them.
double FrameShare(QWidget* w) {
  const QImage image = w->grab().toImage();
  const QColor frame = w->palette().color(QPalette::Active, QPalette::Highlight);
  auto near = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - frame.red()) + std::abs(c.green() - frame.green()) + std::abs(c.blue() - frame.blue()) <
           60;
  };
  int hits = 0;
  int all = 0;
  for (int x = 3; x < image.width() - 3; ++x) {
    for (int y : {1, image.height() - 2}) {
      hits += near(x, y) ? 1 : 0;
      ++all;
    }
  }
  for (int y = 3; y < image.height() - 3; ++y) {
    for (int x : {1, image.width() - 2}) {
      hits += near(x, y) ? 1 : 0;
      ++all;
    }
  }
  return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

// What xprop says of a window property (its whole line, "" when it could
// not be asked). Asked through popen, as XFocusIs asks xdotool.
std::string XProp(const std::string& args) {
  FILE* query = popen(("xprop " + args + " 2>/dev/null").c_str(), "r");
  if (query == nullptr) return {};
  std::string out;
  char line[4096];
  while (std::fgets(line, sizeof line, query) != nullptr) out += line;
  pclose(query);
  return out;
}

// The top-level window (a window manager's frame, or a window it left
// unframed) the X server has the pointer over once it is moved to the
// point (global), as xdotool reports it (0: xdotool could not tell). The
// query follows the move on the one connection, so the server answers it
// after the move (--sync would wait for a motion that never comes when the
// pointer is there already). Asked through popen, as XFocusIs asks xdotool.
unsigned long XTopLevelUnderPointerAt(const QPoint& at) {
  const lv_test::XdotoolRunning running;
  FILE* query = popen(("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                       " getmouselocation --shell 2>/dev/null")
                          .c_str(),
                      "r");
  if (query == nullptr) return 0;
  unsigned long window = 0;
  char line[256];
  while (std::fgets(line, sizeof line, query) != nullptr) {
    if (std::strncmp(line, "WINDOW=", 7) == 0) window = std::strtoul(line + 7, nullptr, 10);
  }
  pclose(query);
  return window;
}

// The top-level window that holds the window: the frame the window manager
// put it in, or the window itself (0: xwininfo could not tell).
unsigned long XTopLevelOf(unsigned long window) {
  for (int depth = 0; depth < 4 && window != 0; ++depth) {
    FILE* query = popen(("xwininfo -tree -id " + std::to_string(window) + " 2>/dev/null").c_str(), "r");
    if (query == nullptr) return 0;
    unsigned long root = 0;
    unsigned long parent = 0;
    char line[512];
    while (std::fgets(line, sizeof line, query) != nullptr) {
      if (const char* at = std::strstr(line, "Root window id: ")) root = std::strtoul(at + 16, nullptr, 16);
      if (const char* at = std::strstr(line, "Parent window id: ")) parent = std::strtoul(at + 18, nullptr, 16);
    }
    pclose(query);
    if (root == 0 || parent == 0) return 0;
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

// The window ids the window manager stacks, bottom to top.
std::vector<unsigned long> Stacking() {
  const std::string line = XProp("-root _NET_CLIENT_LIST_STACKING");
  std::vector<unsigned long> ids;
  for (size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2)) {
    ids.push_back(std::strtoul(line.c_str() + at, nullptr, 16));
  }
  return ids;
}

// Every modeless window the main window shows (a board sheet, Transmitter
// Processing, Connect, the AD9081 Single File Control, Active Windows) is a
// window of the main window for the window manager (transient for it, as a
// window owned by it), so that the main window activated (clicked) keeps it
// above itself, where the keyboard can reach it again.
TEST_F(KeyboardUnderAWindowManager, OwnedWindowsStayAboveTheMainWindowWhenItIsActivated) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  QWidget* main = MainWidget();
  ASSERT_NE(main, nullptr);
  const unsigned long mainId = static_cast<unsigned long>(main->winId());
  struct Case {
    uint32_t command;
    const char* title;
  };
  const Case cases[] = {
      {kCmdAd9361Control, "AD9361 (and PLUTO) Control"}, {kCmdTransmitterProcessing, "Transmitter Processing"},
      {kCmdConnect, "Instrument Connection"},           {kCmdAd9081SingleFile, "AD9081 Single File"},
      {kCmdActiveWindows, "Active Windows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const QString title = QString::fromUtf8(c.title);
    ASSERT_TRUE(Command(c.command));
    ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 20000)) << "not shown with the keyboard";
    QWidget* owned = QApplication::activeWindow();
    const unsigned long ownedId = static_cast<unsigned long>(owned->winId());
    char want[64];
    std::snprintf(want, sizeof want, "window id # 0x%lx", mainId);
    EXPECT_NE(XProp("-id " + std::to_string(ownedId) + " WM_TRANSIENT_FOR").find(want), std::string::npos)
        << XProp("-id " + std::to_string(ownedId) + " WM_TRANSIENT_FOR") << " (the main window is " << want << ")";
    // The main window activated, as a click on it does: it takes the
    // keyboard and stays beneath the window it owns.
    ASSERT_EQ(std::system(("xdotool windowactivate " + std::to_string(mainId)).c_str()), 0);
    ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(QStringLiteral("Lumvard Sorvek")); }, 20000));
    std::vector<unsigned long> order;
    ASSERT_TRUE(ServeUntil(
        [&] {
          order = Stacking();
          const auto m = std::find(order.begin(), order.end(), mainId);
          const auto o = std::find(order.begin(), order.end(), ownedId);
          return m != order.end() && o != order.end() && o > m;
        },
        5000))
        << "the window is beneath the main window: " << ::testing::PrintToString(order) << " main " << mainId
        << ", window " << ownedId;
    // Back to it, and closed.
    ASSERT_EQ(std::system(("xdotool windowactivate " + std::to_string(ownedId)).c_str()), 0);
    ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 20000));
    ASSERT_NO_FATAL_FAILURE(Type("Escape"));
    ASSERT_TRUE(ServeUntil([&] { return !owned->isVisible(); }, 20000)) << "Escape did not close it";
  }
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
}

// The menu bar's entry the keyboard is on (Alt pressed and released, then
// the arrows) is drawn in the highlight colour before its menu opens, so
// that a person sees which menu Return or Down opens.
TEST_F(KeyboardUnderAWindowManager, TheMenuBarShowsTheEntryTheKeyboardIsOn) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  auto* main = qobject_cast<QMainWindow*>(MainWidget());
  ASSERT_NE(main, nullptr);
  QMenuBar* bar = main->menuBar();
  const QList<QAction*> entries = bar->actions();
  ASSERT_GE(entries.size(), 2);
  // How much of an entry's place is in the highlight colour.
  const auto highlighted = [&](QAction* entry) {
    const QImage image = bar->grab().toImage();
    const QRect place = bar->actionGeometry(entry);
    const QRgb mark = bar->palette().color(QPalette::Highlight).rgb();
    int n = 0;
    for (int y = place.top(); y <= place.bottom(); ++y) {
      for (int x = place.left(); x <= place.right(); ++x) n += (image.pixel(x, y) & 0xffffffu) == (mark & 0xffffffu) ? 1 : 0;
    }
    return n * 4 >= place.width() * place.height();  // a quarter of it at least
  };
  ASSERT_NO_FATAL_FAILURE(Type("alt"));
  // (Alt alone is a modifier, which the key count leaves out.)
  ASSERT_TRUE(ServeUntil([&] { return bar->hasFocus(); }, 20000)) << "Alt did not reach the menu bar";
  EXPECT_TRUE(highlighted(entries[0])) << "File is not drawn chosen";
  EXPECT_FALSE(highlighted(entries[1]));
  ASSERT_NO_FATAL_FAILURE(Type("Right"));
  ASSERT_TRUE(ServeUntil([&] { return Typed() && highlighted(entries[1]); }, 20000)) << "Processing is not drawn chosen";
  EXPECT_FALSE(highlighted(entries[0]));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
  EXPECT_TRUE(bar->grab().save(QString::fromStdString(lv_test::GalleryFolder("app") + "/menu_bar_by_keyboard.png")));
  ASSERT_NO_FATAL_FAILURE(Type("Escape"));
  ASSERT_TRUE(ServeUntil([&] { return Typed() && !bar->hasFocus(); }, 20000));
  EXPECT_FALSE(highlighted(entries[1])) << "the mark stays after Escape";
}

// Each dialog of the main window, closed by its key; then Space. The main
// window, activated again by the window manager, gives the keyboard back to
// where it was (the plot area: no plot window is shown), so the Space
// starts nothing.
TEST_F(KeyboardUnderAWindowManager, ASpaceAfterADialogClosesStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(InstallErrorDialogWindow());
  struct Case {
    const char* name;
    std::function<void()> open;                 // shows the dialog
    std::function<bool()> shown;                // it is the active window
    const char* key;                            // the key that closes it
  };
  auto activeTitled = [](const char* title) {
    return [title] {
      QWidget* w = QApplication::activeWindow();
      return w != nullptr && w->windowTitle() == QString::fromUtf8(title);
    };
  };
  std::thread worker;
  const std::vector<Case> cases = {
      {"About, Return", [&] { ASSERT_TRUE(Command(kCmdAbout)); }, activeTitled("About Lumvard Sorvek"), "Return"},
      {"Active Windows, Escape", [&] { ASSERT_TRUE(Command(kCmdActiveWindows)); }, activeTitled("Active Windows"),
       "Escape"},
      {"Transmitter Processing, Escape", [&] { ASSERT_TRUE(Command(kCmdTransmitterProcessing)); },
       activeTitled("Transmitter Processing"), "Escape"},
      {"Transmitter Processing, Return (OK)", [&] { ASSERT_TRUE(Command(kCmdTransmitterProcessing)); },
       activeTitled("Transmitter Processing"), "Return"},
      {"a board sheet, Escape", [&] { ASSERT_TRUE(Command(kCmdAd9361Control)); },
       activeTitled("AD9361 (and PLUTO) Control"), "Escape"},
      {"Instrument Connection, Escape", [&] { ASSERT_TRUE(Command(kCmdConnect)); },
       activeTitled("Instrument Connection"), "Escape"},
      {"Save Settings, Escape", [&] { ASSERT_TRUE(Command(kCmdSaveSettings)); },
       [] { return QApplication::activeModalWidget() != nullptr && QApplication::activeWindow() != nullptr; },
       "Escape"},
      {"the error dialog, Return (OK)",
       [&] { worker = std::thread([] { ShowErrorDialog(new CQError("The board did not answer.")); }); },
       activeTitled("An Error Occurred"), "Return"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steps steps;
    bool closed = false;
    // Once the dialog has the keyboard its key closes it; once the main
    // window has it again, Space is typed where the focus then is.
    QPointer<QWidget> dialog;
    int typings = 0;
    auto typeKey = [&] {
      ++typings;
      dialog = QApplication::activeWindow();
      Type(c.key);
    };
    steps.Then([&] { return c.shown() && XFocusIs(QApplication::activeWindow()); }, typeKey);
    bool arrived = false;  // the first key's press reached the program
    steps.Then(
        [&] {
          arrived = arrived || Arrived();
          // A key held back while the program waited, or taken while the
          // dialog's buttons were disabled for a wait, left it open: again.
          // (A key typed again into the dialog while its wait runs is kept
          // for it and goes nowhere if the dialog closes meanwhile: only the
          // first one's arrival counts.)
          if (Arrived() && dialog != nullptr && dialog->isVisible() && XFocusIs(dialog)) typeKey();
          return arrived && (dialog == nullptr || !dialog->isVisible()) &&
                 QApplication::activeWindow() == MainWidget();
        },
        [&] { closed = true; });
    c.open();
    ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 30000))
        << "the dialog was not shown or not closed; active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                     : std::string("none"))
        << ", the focus on " << FocusName() << "; the key typed " << typings << " times";
    if (worker.joinable()) worker.join();
    EXPECT_TRUE(closed);
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_EQ(FocusFault(), "");
    const std::string focus = FocusName();
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
    lv::ServeGuiEvents(50);  // the command a pressed button would have posted
    EXPECT_EQ(BoardEvents("CONNECT"), 0u) << "Space with the focus on " << focus << " opened the board";
    if (BoardEvents("CONNECT") != 0) {
      TypeAndWait("shift+F5");
      ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") >= BoardEvents("CONNECT"); }));
      fake_->ClearEvents();
    }
  }
  UninstallErrorDialogWindow();
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The main toolbar by keyboard alone, from a fresh start: Tab from the plot
// area walks Start, Stop and Arrange windows and comes back; F6 goes from
// the plot area (or a plot window) to the toolbar and back; with a plot
// window shown, Tab goes on from its last stop to the toolbar. The focused
// button is drawn with a frame, and Space on Start transmits.
TEST_F(KeyboardUnderAWindowManager, TabAndF6ReachTheMainToolbarInEveryState) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  // No plot window shown: Tab walks the buttons and comes back.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_EQ(FocusName(), "Start");
  QWidget* start = QApplication::focusWidget();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_EQ(FocusName(), "Stop");
  QWidget* stop = QApplication::focusWidget();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Arrange windows");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  EXPECT_EQ(FocusName(), "Arrange windows");
  // F6 from the toolbar to the plot area, and from there to Start.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  ASSERT_EQ(FocusName(), "Start");

  // The focused button has a frame, the others none; the screen as X
  // shows it, for a person to look at.
  lv::ServeGuiEvents(50);
  EXPECT_GT(FrameShare(start), 0.8);
  EXPECT_LT(FrameShare(stop), 0.2);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/main_toolbar_focus_frame_window_manager.png")));

  // Space presses the focused Start: the fake board receives the waveform.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("WRITEBUF") >= 1; }, 20000))
      << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") >= 1; }, 10000));

  // A plot window shown: the keyboard is in it; Tab goes on from its last
  // stop to Start, from Arrange windows back into it; F6 between the two.
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  QWidget* plot = FocusedPlotWindow();
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(KeysTo("Start")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Stop");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Arrange windows");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusedPlotWindow(), plot) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_EQ(FocusName(), "Start");
  // Back where the keyboard was in the plot window (its first button,
  // where the Tab above left it).
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_EQ(FocusedPlotWindow(), plot) << FocusName();
  EXPECT_TRUE(QApplication::focusWidget()->isVisible());

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A plot window closed with its close box gives the keyboard to the other
// shown plot window, where Tab moves on; the last one closed gives it to
// the plot area, from where Tab reaches Start.
TEST_F(KeyboardUnderAWindowManager, AfterAPlotWindowsCloseBoxTabMovesOnInAShownWindow) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}));
  const uint32_t td = PlotWindow(CWPlotKind::kTimeDomain);
  const uint32_t sp = PlotWindow(CWPlotKind::kSpectrum);
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const std::wstring first = FocusedPlotWindow()->windowTitle().toStdWString();
  const uint32_t closed = hooks::FindWindowByTitle(first);
  const uint32_t other = closed == td ? sp : td;
  ASSERT_TRUE(closed == td || closed == sp);

  ASSERT_TRUE(hooks::UserClose(closed));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(closed); }));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NE(FocusedPlotWindow(), nullptr) << FocusName();
  EXPECT_EQ(FocusedPlotWindow()->windowTitle().toStdWString(), hooks::WindowTitle(other));
  QWidget* before = QApplication::focusWidget();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  QWidget* after = QApplication::focusWidget();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "Tab did not move: " << FocusName() << "; active "
                           << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
  EXPECT_TRUE(after->isVisible()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  EXPECT_EQ(QApplication::focusWidget(), before) << FocusName();

  ASSERT_TRUE(hooks::UserClose(other));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(other); }));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Start");

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Counts the presses of every button in the window (toolbar buttons and the
// toolbar's extension button among them) while it lives.
class ButtonPresses {
 public:
  explicit ButtonPresses(QWidget* window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      connections_.push_back(QObject::connect(b, &QAbstractButton::pressed, [this, b] {
        pressed_.push_back(b->accessibleName().isEmpty() ? b->text().toStdString() : b->accessibleName().toStdString());
      }));
    }
  }
  ~ButtonPresses() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  }
  const std::vector<std::string>& Pressed() const { return pressed_; }

 private:
  std::vector<QMetaObject::Connection> connections_;
  std::vector<std::string> pressed_;
};

// With no plot window shown the keyboard rests on the plot area: a screen
// reader announces it by its name, and it is framed while it holds the
// keyboard (and only then), as a focused toolbar button is.
TEST_F(KeyboardUnderAWindowManager, ThePlotAreaIsNamedAndFramedWhileItHasTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(FocusOnPlotArea()) << FocusName();
  auto* area = static_cast<QMdiArea*>(QApplication::focusWidget());

  std::vector<lv_test::AccessibleNode> panes;
  for (const lv_test::AccessibleNode& n : lv_test::AccessibleTree(MainWidget())) {
    if (n.widgetClass == "QMdiArea") panes.push_back(n);
  }
  ASSERT_EQ(panes.size(), 1u) << "the plot area is not in the accessibility tree once";
  EXPECT_EQ(panes[0].role, "LayeredPane");
  EXPECT_EQ(panes[0].name, "Plot windows");

  // The frame round the plot area's inside; the whole screen as X shows it
  // goes to the gallery for a person to look at.
  ASSERT_TRUE(ServeUntil([&] { return FrameShare(area->viewport()) > 0.8; }, 30000))
      << "no focus frame round the plot area: " << FrameShare(area->viewport());
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/plot_area_focus_frame_window_manager.png")));
  // Gone once the keyboard is on Start, back when it returns.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_EQ(FocusName(), "Start");
  EXPECT_TRUE(ServeUntil([&] { return FrameShare(area->viewport()) < 0.2; }, 30000))
      << "the plot area stays framed with the keyboard on Start: " << FrameShare(area->viewport());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  ASSERT_TRUE(FocusOnPlotArea()) << FocusName();
  EXPECT_TRUE(ServeUntil([&] { return FrameShare(area->viewport()) > 0.8; }, 30000));

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Tab to Arrange windows, then the main window is narrowed (through the X
// server and the window manager, as a person's drag of its border) until
// the toolbar moves that button into its extension menu: the keyboard goes
// to the plot area, not on to a button, and Space presses nothing.
TEST_F(KeyboardUnderAWindowManager, AFocusedToolbarButtonTheLayoutHidesGivesTheKeyboardToThePlotArea) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(KeysTo("Arrange windows")) << FocusName();
  QPointer<QWidget> arrange = QApplication::focusWidget();
  auto* main = static_cast<QMainWindow*>(MainWidget());
  // The plot area asks for room for one minimised plot window, which with
  // this style keeps the window wider than its toolbar; a plot area that
  // asks for less (as under styles with narrower minimised windows) lets
  // the window narrow until the toolbar has no room for Arrange windows.
  main->centralWidget()->setMinimumWidth(1);
  const int narrow = arrange->mapTo(main, QPoint(arrange->width() / 2, 0)).x();
  ASSERT_TRUE(ServeUntil([&] { return main->minimumWidth() <= narrow; }, 30000)) << main->minimumWidth();
  ASSERT_TRUE(lv_test::StartXdotool(
                                      {QStringLiteral("windowsize"), QString::number(main->winId()),
                                       QString::number(narrow), QString::number(main->height())}));
  ASSERT_TRUE(ServeUntil([&] { return arrange == nullptr || !arrange->isVisible(); }, 30000))
      << "the window was never narrow enough to hide Arrange windows: " << main->width() << " pixels";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/narrow_main_window_focus_window_manager.png")));

  const ButtonPresses presses(main);
  const std::string focus = FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
  EXPECT_EQ(presses.Pressed(), std::vector<std::string>()) << "Space with the focus on " << focus;
  lv::ServeGuiEvents(50);  // the command a pressed button would have posted
  EXPECT_EQ(BoardEvents("CONNECT"), 0u) << "Space with the focus on " << focus << " opened the board";

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Ctrl+Tab and Ctrl+Shift+Tab go round the shown plot windows from
// anywhere in the main window: from the toolbar into the plot window used
// last, from a plot window to the next (previous) one.
TEST_F(KeyboardUnderAWindowManager, CtrlTabGoesRoundThePlotWindowsFromAnywhereInTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  // No plot window shown: nothing to go to, the keyboard stays.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  QWidget* first = FocusedPlotWindow();
  ASSERT_TRUE(KeysTo("Start")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  ASSERT_EQ(FocusedPlotWindow(), first) << "Ctrl+Tab from Start: " << FocusName();
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  QWidget* second = FocusedPlotWindow();
  ASSERT_NE(second, nullptr) << FocusName();
  EXPECT_NE(second, first) << FocusName();
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  EXPECT_EQ(FocusedPlotWindow(), first) << "Ctrl+Tab goes round: " << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+Tab"));
  EXPECT_EQ(FocusedPlotWindow(), second) << "Ctrl+Shift+Tab goes back: " << FocusName();
  // From Stop, Shift+Ctrl+Tab too goes into the plot window used last.
  ASSERT_TRUE(KeysTo("Stop")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+Tab"));
  EXPECT_EQ(FocusedPlotWindow(), second) << "Ctrl+Shift+Tab from Stop: " << FocusName();
  EXPECT_EQ(FocusFault(), "");

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Ctrl+F4 closes the active plot window as its close box does: the owner is
// told and hides it, and the keyboard moves on to the other shown plot
// window, then to the plot area. From the toolbar it closes the active one
// and the keyboard stays where the user put it.
TEST_F(KeyboardUnderAWindowManager, CtrlF4ClosesTheActivePlotWindow) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const uint32_t td = PlotWindow(CWPlotKind::kTimeDomain);
  const uint32_t sp = PlotWindow(CWPlotKind::kSpectrum);
  const uint32_t active = hooks::FindWindowByTitle(FocusedPlotWindow()->windowTitle().toStdWString());
  ASSERT_TRUE(active == td || active == sp);
  const uint32_t other = active == td ? sp : td;

  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(active); }, 30000))
      << "Ctrl+F4 did not close " << lv::WideToUtf8(hooks::WindowTitle(active)) << "; "
      << lv::WideToUtf8(hooks::WindowTitle(other)) << (hooks::IsShown(other) ? " shown" : " hidden")
      << ", the focus on " << FocusName();
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  ASSERT_NE(FocusedPlotWindow(), nullptr) << FocusName();
  EXPECT_EQ(FocusedPlotWindow()->windowTitle().toStdWString(), hooks::WindowTitle(other));

  // From Start: the other one (now the active one) hides, the keyboard
  // stays on Start, and Tab goes on from there.
  ASSERT_TRUE(KeysTo("Start", "F6")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(other); }, 30000)) << "Ctrl+F4 from Start closed nothing";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusName(), "Start");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  EXPECT_EQ(FocusName(), "Stop");

  // The last one shown, closed from inside it: the keyboard goes to the
  // plot area.
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const uint32_t last = hooks::FindWindowByTitle(FocusedPlotWindow()->windowTitle().toStdWString());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
  ASSERT_TRUE(ServeUntil([&] { return !hooks::IsShown(last); }, 30000));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Records, in order, the menus and dialogs the program shows ("menu File",
// "dialog Save Settings", "question") and counts the mouse presses Qt takes
// in from the X server: what a failed wait says it saw.
class ShownWatch : public QObject {
 public:
  ShownWatch() { qApp->installEventFilter(this); }
  ~ShownWatch() override { qApp->removeEventFilter(this); }
  const std::vector<std::string>& Shown() const { return shown_; }
  size_t Count(const std::string& what) const { return static_cast<size_t>(std::count(shown_.begin(), shown_.end(), what)); }
  size_t MousePresses() const { return presses_; }
  size_t DoubleClicks() const { return doubleClicks_; }
  std::string Said() const {
    std::string s;
    for (const std::string& w : shown_) s += (s.empty() ? "" : ", ") + w;
    return s.empty() ? "nothing" : s;
  }
  void Clear() {
    shown_.clear();
    presses_ = 0;
    doubleClicks_ = 0;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only widgets' events are read (see KeyWatch).
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::Show) {
      auto* w = static_cast<QWidget*>(watched);
      if (auto* menu = qobject_cast<QMenu*>(w)) {
        shown_.push_back("menu " + (menu->title().isEmpty() ? std::string("(pop-up)") : menu->title().toStdString()));
      } else if (qobject_cast<QMessageBox*>(w) != nullptr) {
        shown_.push_back("question");
      } else if (w->isWindow() && qobject_cast<QDialog*>(w) != nullptr) {
        shown_.push_back("dialog " + w->windowTitle().toStdString());
      }
    } else if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
               event->spontaneous()) {
      ++presses_;
      if (event->type() == QEvent::MouseButtonDblClick) ++doubleClicks_;
    }
    return false;
  }

 private:
  std::vector<std::string> shown_;
  size_t presses_ = 0;
  size_t doubleClicks_ = 0;
};

// Double-clicks the left button at the point through the X server, as a
// person does, and serves until Qt has taken both clicks in. The X server
// stamps each click when xdotool sends it: on a loaded machine xdotool may
// be held between the two for longer than the double-click time, and Qt
// then rightly sees two single clicks. Such a pair is clicked again: it is
// no double click the program could have missed.
void DoubleClickThroughX(const QPoint& at, ShownWatch& watch) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    watch.Clear();
    ASSERT_TRUE(lv_test::StartXdotool(
                                        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                         QStringLiteral("1")}));
    ASSERT_TRUE(ServeUntil([&] { return watch.MousePresses() >= 2; }, 30000))
        << "the double click never reached Qt (" << watch.MousePresses() << " presses)";
    if (watch.DoubleClicks() > 0) return;
  }
  FAIL() << "xdotool's two clicks never came within the double-click time";
}

// The tiles Arrange windows gives the shown plot windows, worked out as
// the program lays out the plot area: a column per transmitter with a
// window shown, a row per kind shown (in the order time domain, spectrum,
// persistence, spectrogram), a pixel's gap on every side.
std::map<QMdiSubWindow*, QRect> PlotTiles(const QMdiArea* area, const QList<QMdiSubWindow*>& shown) {
  const CWPlotKind kinds[] = {CWPlotKind::kTimeDomain, CWPlotKind::kSpectrum, CWPlotKind::kPersistence,
                              CWPlotKind::kSpectrogram};
  std::vector<std::vector<QMdiSubWindow*>> columns;
  std::set<int> rowsShown;
  for (int x = 1; x <= 4; ++x) {
    std::vector<QMdiSubWindow*> column;
    for (int k = 0; k < 4; ++k) {
      for (QMdiSubWindow* w : shown) {
        if (w->windowTitle().toStdWString() == PlotThreadTitle(kinds[k], x)) {
          column.push_back(w);
          rowsShown.insert(k);
        }
      }
    }
    if (!column.empty()) columns.push_back(column);
  }
  std::map<QMdiSubWindow*, QRect> tiles;
  if (columns.empty()) return tiles;
  const int wide = area->width() / static_cast<int>(columns.size());
  const int high = area->height() / static_cast<int>(rowsShown.size());
  for (size_t col = 0; col < columns.size(); ++col) {
    for (size_t row = 0; row < columns[col].size(); ++row) {
      tiles[columns[col][row]] =
          QRect(static_cast<int>(col) * wide + 1, static_cast<int>(row) * high + 1, wide - 2, high - 2);
    }
  }
  return tiles;
}

// Where a person clicks on a plot window's title bar: its maximize button,
// or the middle of the bar (in screen coordinates).
QPoint TitleBarPoint(QMdiSubWindow* w, bool maximizeButton) {
  QStyleOptionTitleBar o;
  o.initFrom(w);
  o.text = w->windowTitle();
  o.subControls = QStyle::SC_All;
  o.titleBarFlags = w->windowFlags();
  o.titleBarState = w->windowState();
  const int border = w->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &o, w)
                         ? 0
                         : w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
  const int height = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, w);
  o.rect = QRect(border, border, w->width() - 2 * border, height - border);
  const QRect r = maximizeButton ? w->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarMaxButton, w)
                                 : o.rect;
  return w->mapToGlobal(r.center());
}

// A plot window maximized (by its maximize button or a double click on its
// title bar) while the board transmits; then Ctrl+Tab and Ctrl+Shift+Tab
// twice round the shown plot windows: each key shows the next (previous)
// window maximized, with the keyboard in it and drawn at its new size; then
// Ctrl+F4, Arrange windows and Stop, by their keys. The transmission goes
// on until Stop. With one, two and eight plot windows.
TEST_F(KeyboardUnderAWindowManager, CtrlTabWithAMaximizedPlotWindowShowsTheNextOneMaximized) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  struct Case {
    const char* name;
    std::vector<int> boxes;
    int transmitters;
    qsizetype windows;
    bool button;  // maximized by its button, else by a double click on its title bar
  };
  const std::vector<int> every = {kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum, kIdcActivePlotsShowPersistence,
                                  kIdcActivePlotsShowSpectrogram};
  const Case cases[] = {
      {"one window", {kIdcActivePlotsShowIq}, 1, 1, true},
      {"two windows", {kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum}, 1, 2, false},
      {"eight windows", every, 2, 8, false},
  };
  bool pictured = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ShowPlots(c.boxes, c.transmitters));
    auto* area = MainWidget()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
      if (w->isVisible()) shown.append(w);
    }
    ASSERT_EQ(shown.size(), c.windows);
    // Showing them arranges them (a window hidden while maximized shows
    // maximized until then): the test goes on from the arranged windows.
    // First the test's own wait, for the program to ask for the tiles (its
    // owners placing their windows, after the dialog's pause); then the
    // program's, for the windows to be where their owners asked.
    auto tileOf = [&](QMdiSubWindow* w) { return PlotTiles(area, shown).at(w); };
    auto asked = [](QMdiSubWindow* w) {
      const lv::Rect r = hooks::OwnerPlacedGeometry(hooks::FindWindowByTitle(w->windowTitle().toStdWString()));
      return QRect(r.left, r.top, r.Width(), r.Height());
    };
    auto placesSaid = [&] {
      auto said = [](const QRect& g) {
        return "(" + std::to_string(g.left()) + ", " + std::to_string(g.top()) + ") " + std::to_string(g.width()) +
               " x " + std::to_string(g.height());
      };
      std::string d;
      for (QMdiSubWindow* w : shown) {
        d += " " + w->windowTitle().toStdString() + (w->isMaximized() ? " maximized" : "") + " at " +
             said(w->geometry()) + ", its owner asked for " + said(asked(w)) + ", its tile " + said(tileOf(w)) + ";";
      }
      return d;
    };
    ASSERT_TRUE(ServeUntil(
        [&] { return std::all_of(shown.begin(), shown.end(), [&](QMdiSubWindow* w) { return asked(w) == tileOf(w); }); },
        30000))
        << "the program never asked for the tiles:" << placesSaid();
    ASSERT_TRUE(ServeUntil(
        [&] {
          return std::all_of(shown.begin(), shown.end(),
                             [&](QMdiSubWindow* w) { return !w->isMaximized() && w->geometry() == tileOf(w); });
        },
        30000))
        << "the windows are not where their owners asked:" << placesSaid();
    auto idOf = [](QWidget* w) { return hooks::FindWindowByTitle(w->windowTitle().toStdWString()); };
    // Drawn at the window's size (the owner drew it again when it grew).
    auto drawnWhole = [&](QWidget* w) {
      const uint32_t id = idOf(w);
      const lv::Size client = hooks::ClientAreaSize(id);
      return client.cx > 0 && hooks::ShownPictureSize(id) == client;
    };

    const size_t writes = BoardEvents("WRITEBUF");
    const size_t exits = BoardEvents("EXIT");
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
    ASSERT_TRUE(ServeUntil([&] { return BoardEvents("WRITEBUF") > writes; }, 20000))
        << ::testing::PrintToString(fake_->EventStrings());
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; }, 30000)) << FocusName();
    auto* first = static_cast<QMdiSubWindow*>(FocusedPlotWindow());
    const lv::Size before = hooks::ClientAreaSize(idOf(first));

    // Maximized through the X server as a person's click does it.
    const QPoint at = TitleBarPoint(first, c.button);
    ShownWatch watch;
    // The test's own wait (the click taken in by Qt), then the program's.
    if (c.button) {
      ASSERT_TRUE(lv_test::StartXdotool(
                                          {QStringLiteral("mousemove"), QString::number(at.x()),
                                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
      ASSERT_TRUE(ServeUntil([&] { return watch.MousePresses() >= 1; }, 30000)) << "the click never reached Qt";
    } else {
      ASSERT_NO_FATAL_FAILURE(DoubleClickThroughX(at, watch));
    }
    ASSERT_TRUE(ServeUntil([&] { return first->isMaximized(); }, 30000))
        << "the click reached Qt but the window was not maximized";
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_EQ(FocusedPlotWindow(), first) << FocusName();
    EXPECT_TRUE(ServeUntil([&] { return drawnWhole(first); }, 30000))
        << "the maximized window is not drawn at its size: the picture " << hooks::ShownPictureSize(idOf(first)).cx
        << " x " << hooks::ShownPictureSize(idOf(first)).cy << ", the plot " << hooks::ClientAreaSize(idOf(first)).cx
        << " x " << hooks::ClientAreaSize(idOf(first)).cy;
    EXPECT_GT(hooks::ClientAreaSize(idOf(first)).cx, before.cx);

    qsizetype index = shown.indexOf(first);
    for (const char* key : {"ctrl+Tab", "ctrl+shift+Tab"}) {
      const bool forward = std::string(key) == "ctrl+Tab";
      for (qsizetype step = 0; step < 2 * c.windows; ++step) {
        SCOPED_TRACE(std::string(key) + " " + std::to_string(step + 1));
        ASSERT_NO_FATAL_FAILURE(TypeAndWait(key));
        index = (index + (forward ? 1 : c.windows - 1)) % c.windows;
        QMdiSubWindow* next = shown[index];
        ASSERT_TRUE(ServeUntil(
            [&] { return FocusedPlotWindow() == next && area->activeSubWindow() == next && next->isMaximized(); },
            30000))
            << "expected " << next->windowTitle().toStdString() << " maximized with the keyboard; the focus on "
            << FocusName() << "; the active window "
            << (area->activeSubWindow() != nullptr ? area->activeSubWindow()->windowTitle().toStdString()
                                                   : std::string("none"))
            << "; maximized: " << [&] {
                 std::string m;
                 for (QMdiSubWindow* w : shown) {
                   if (w->isMaximized()) m += " " + w->windowTitle().toStdString();
                 }
                 return m.empty() ? std::string(" none") : m;
               }();
        EXPECT_EQ(FocusFault(), "");
        EXPECT_TRUE(ServeUntil([&] { return drawnWhole(next); }, 30000)) << next->windowTitle().toStdString();
      }
    }
    if (c.windows == 8 && !pictured) {
      lv::ServeGuiEvents(50);
      pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(
          lv_test::GalleryFolder("app") + "/maximized_plot_window_after_ctrl_tab_window_manager.png"));
    }
    EXPECT_EQ(BoardEvents("EXIT"), exits) << "the transmission stopped";

    // Ctrl+F4 closes the maximized window; the keyboard goes on to a shown
    // plot window (or the plot area when none is left).
    QWidget* closing = FocusedPlotWindow();
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+F4"));
    ASSERT_TRUE(ServeUntil([&] { return !closing->isVisible(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_EQ(FocusFault(), "");
    if (c.windows > 1) {
      EXPECT_NE(FocusedPlotWindow(), nullptr) << FocusName();
    } else {
      EXPECT_TRUE(FocusOnPlotArea()) << FocusName();
    }
    // Arrange windows lays the others out; Stop ends the transmission.
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+a"));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_EQ(FocusFault(), "");
    for (QMdiSubWindow* w : shown) {
      EXPECT_FALSE(w->isVisible() && w->isMaximized()) << "Arrange windows left " << w->windowTitle().toStdString()
                                                       << " maximized";
    }
    EXPECT_EQ(BoardEvents("EXIT"), exits) << "the transmission stopped";
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
    ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") > exits; }, 20000)) << "Stop did not stop";
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  EXPECT_TRUE(pictured);
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The main toolbar hidden by keyboard (the Menu key on Start, "Toolbar"):
// F5, Shift+F5 and Ctrl+Shift+A still work, and the keyboard shows the
// toolbar again from a plot window (F6 to the plot area, the Menu key).
TEST_F(KeyboardUnderAWindowManager, TheMainWindowsKeysWorkWithTheToolbarHiddenAndTheKeyboardShowsItAgain) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  QToolBar* bar = MainToolbar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(KeysTo("Start")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(Type("Menu"));
  ASSERT_NO_FATAL_FAILURE(PickFromPopup(QStringLiteral("Toolbar")));
  ASSERT_TRUE(ServeUntil([&] { return !bar->isVisible(); }, 30000)) << "the toolbar was not hidden";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  EXPECT_TRUE(FocusOnPlotArea()) << FocusName();

  // F5 and Shift+F5 start and stop at the fake board.
  const size_t writes = BoardEvents("WRITEBUF");
  const size_t exits = BoardEvents("EXIT");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("WRITEBUF") > writes; }, 20000))
      << "F5 started nothing with the toolbar hidden";
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") > exits; }, 20000))
      << "Shift+F5 stopped nothing with the toolbar hidden";

  // Ctrl+Shift+A lays out a plot window moved aside.
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  const uint32_t td = PlotWindow(CWPlotKind::kTimeDomain);
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  const lv::Rect aside{37, 41, 37 + 300, 41 + 250};
  ASSERT_TRUE(hooks::UserMoveSize(td, aside));
  ASSERT_TRUE(ServeUntil([&] { return hooks::WidgetGeometry(td) == aside; }));
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+a"));
  EXPECT_TRUE(ServeUntil([&] { return !(hooks::WidgetGeometry(td) == aside); }, 30000))
      << "Ctrl+Shift+A arranged nothing with the toolbar hidden";

  // From the plot window F6 reaches the plot area, where the Menu key
  // offers the toolbar again.
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  ASSERT_TRUE(FocusOnPlotArea()) << "F6 from the plot window: " << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  EXPECT_NE(FocusedPlotWindow(), nullptr) << "F6 back: " << FocusName();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F6"));
  ASSERT_TRUE(FocusOnPlotArea()) << FocusName();
  ASSERT_NO_FATAL_FAILURE(Type("Menu"));
  ASSERT_NO_FATAL_FAILURE(PickFromPopup(QStringLiteral("Toolbar")));
  ASSERT_TRUE(ServeUntil([&] { return bar->isVisible(); }, 30000)) << "the toolbar did not come back";
  // Its buttons are shown once the main window has laid it out again.
  ASSERT_TRUE(ServeUntil([&] {
    for (QWidget* w : bar->findChildren<QWidget*>()) {
      if (w->accessibleName() == QStringLiteral("Start") && w->isVisible()) return true;
    }
    return false;
  }, 30000));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusFault(), "");
  // F6 reaches its buttons again (the keyboard's way is said if it does not).
  std::string moves;
  const QMetaObject::Connection watch =
      QObject::connect(qApp, &QApplication::focusChanged, [&moves](QWidget*, QWidget*) { moves += " > " + FocusName(); });
  const bool reached = KeysTo("Start", "F6", 3);
  QObject::disconnect(watch);
  EXPECT_TRUE(reached) << FocusName() << "; the keyboard went" << moves << "; the toolbar "
                       << (bar->isVisible() ? "shown" : "hidden")
                                        << ", its buttons:" << [&] {
                                             std::string b;
                                             for (QWidget* w : bar->findChildren<QWidget*>()) {
                                               if (w->accessibleName().isEmpty()) continue;
                                               b += " " + w->accessibleName().toStdString() +
                                                    (w->isVisible() ? "" : " (hidden)") +
                                                    ((w->focusPolicy() & Qt::TabFocus) != 0 ? "" : " (no Tab)");
                                             }
                                             return b;
                                           }();

  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Save Settings (from the main window) and Save Image (from a plot window's
// pop-up menu, by keyboard) over an existing file, the question answered
// Yes by Space or Return on its button, by Alt+Y and by a click, once each
// (ten times each in the long suite, which hunts a race): the file is
// written, and every time the main window is active again with the
// keyboard where it was, and F5 typed through the X server starts the
// transmission at the fake board.
TEST_F(KeyboardUnderAWindowManager, AfterASaveOverAFileTheMainWindowHasTheKeyboardAgain) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  struct Kind {
    const char* title;
    fs::path file;
    bool fromPlot;  // started from the plot window's pop-up menu, else from the main window's menu
  };
  const Kind kinds[] = {{"Save Settings", work_ / "kept.config", false}, {"Save Image", work_ / "plot.png", true}};
  const char* answers[] = {"space", "Return", "alt+y", "click"};
  const int kRepeats = lv_test::QuickOrLong(1, 10);
  for (const Kind& kind : kinds) {
    const QString title = QString::fromUtf8(kind.title);
    const QString path = QString::fromStdString(kind.file.string());
    for (const char* answer : answers) {
      for (int repeat = 0; repeat < kRepeats; ++repeat) {
        SCOPED_TRACE(std::string(kind.title) + ", Yes by " + answer + ", time " + std::to_string(repeat + 1));
        const std::string old = "an old file " + std::to_string(repeat) + answer;
        {
          std::ofstream(kind.file, std::ios::binary) << old;
        }
        QPointer<QWidget> before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        lv_test::Steps steps;
        SaveAnswer save;
        TypeTheSavesName(steps, save, title, path);
        // The question holds the keyboard: Yes gets it.
        steps.Then([&] { return QuestionReadyFor(save, answer); },
            [&] {
              const std::string a = answer;
              if (a == "click") {
                QAbstractButton* yes = save.box->button(QMessageBox::Yes);
                const QPoint at = yes->mapToGlobal(yes->rect().center());
                lv_test::StartXdotool(
                                        {QStringLiteral("mousemove"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
              } else {
                TypeKeys({QStringLiteral("key"), QString::fromUtf8(answer)}, 1);
              }
            });
        if (kind.fromPlot) {
          // The plot's pop-up menu by the Menu key, "Save Image...".
          ASSERT_NE(FocusedPlotWindow(), nullptr) << FocusName();
          ASSERT_NO_FATAL_FAILURE(MovePointerAway());
          MenuTrail trail;
          ASSERT_NO_FATAL_FAILURE(Type("Menu"));
          ASSERT_NO_FATAL_FAILURE(PickFromPopup(QStringLiteral("Save Image..."), &trail));
        } else {
          ASSERT_TRUE(Command(kCmdSaveSettings));
        }
        ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 60000))
            << "the dialog or its question was not shown, or not answered: " << steps.Left()
            << " steps left; the question " << (save.box ? save.box->text().toStdString() : std::string("not shown"))
            << "; active: "
            << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                        : std::string("none"))
            << (save.box && XFocusIs(save.box) ? ", the question holds the X focus" : "");
        ASSERT_TRUE(ServeUntil([&] { return FileBytes(kind.file) != old; }, 60000)) << "the file was not replaced";
        ASSERT_TRUE(WaitChainEnd(60000));
        ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == MainWidget() && XFocusIs(MainWidget()); },
                               20000))
            << "the main window is not active after the save; active: "
            << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                        : std::string("none"));
        EXPECT_EQ(QApplication::focusWidget(), before.data()) << "the keyboard is on " << FocusName();
        // F5 typed through the X server starts the transmission.
        const size_t writes = BoardEvents("WRITEBUF");
        const size_t exits = BoardEvents("EXIT");
        ASSERT_NO_FATAL_FAILURE(Type("F5"));
        ASSERT_TRUE(ServeUntil([&] { return BoardEvents("WRITEBUF") > writes; }, 20000))
            << "a typed F5 started nothing";
        ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
        ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EXIT") > exits; }, 20000));
      }
    }
  }
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A save over a file answered Yes, and the window manager takes the
// keyboard away from the main window that Yes handed it to (here: the X
// focus is put on no window right after the hand-over): the main window is
// activated again, since the keyboard never arrived there.
TEST_F(KeyboardUnderAWindowManager, AfterYesAKeyboardTakenBackIsGivenToTheMainWindowAgain) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_TRUE(x11 != nullptr && x11->connection() != nullptr);
  xcb_connection_t* c = x11->connection();
  const fs::path file = work_ / "kept.config";
  std::ofstream(file, std::ios::binary) << "an old file";
  lv_test::Steps steps;
  SaveAnswer save;
  TypeTheSavesName(steps, save, QStringLiteral("Save Settings"), QString::fromStdString(file.string()));
  bool reverted = false;
  steps.Then([&] { return QuestionReadyFor(save, "alt+y"); },
             [&] {
               save.box->button(QMessageBox::Yes)->click();
               xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
               xcb_flush(c);
               reverted = true;
             });
  ASSERT_TRUE(Command(kCmdSaveSettings));
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 60000))
      << steps.Left() << " steps left";
  ASSERT_TRUE(reverted);
  ASSERT_TRUE(ServeUntil([&] { return FileBytes(file) != "an old file"; }, 60000)) << "the file was not replaced";
  ASSERT_TRUE(WaitChainEnd(60000));
  EXPECT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == MainWidget() && XFocusIs(MainWidget()); },
                         20000))
      << "no window is active after the save; active: "
      << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                  : std::string("none"));
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// A board sheet whose OK waits on the instrument thread, busy with a Start
// on a board that answers each write late (a slow link): Space and Space
// typed into the frozen sheet (as a person presses again when nothing
// reacts) are meant for the sheet, which closes once the wait is over; they
// go nowhere. The Start is stopped inside that wait, before the keys could
// reach anything, so a Space that reached the main window (its keyboard is
// on Start) would start a transmission after the Stop; F5 typed there
// afterwards starts. The Stop is put only once the OK waits: put before the
// OK, it ends the Start at its next write, and an OK pressed after that on
// a loaded machine would not wait at all. (F5 typed into the frozen sheet is the main window's Start, taken
// at once: StartStopGivenAtOnceUnderAWindowManager.)
TEST_F(KeyboardUnderAWindowManager, KeysTypedIntoASheetFrozenByItsOkStartNothingAfterItCloses) {
  FrozenSheet frozen;
  ASSERT_NO_FATAL_FAILURE(OpenTheSheetBehindASlowStart(frozen));
  QPointer<QWidget>& sheet = frozen.sheet;
  // Space on OK (pressed at the key's press: its wait begins before the
  // release is read); inside its wait, Space and Space, typed into the X server
  // before the wait is over (xdotool ends once it has typed them, and the
  // wait cannot end while this thread waits for xdotool), then the Stop.
  bool typedInTheWait = false;
  Steps steps;
  steps.Then([&] { return Arrived() && lv::IsModalActive(); },
             [&] {
               FILE* typing = popen("xdotool key space space 2>/dev/null", "r");
               if (typing != nullptr) pclose(typing);
               typedInTheWait = lv::IsModalActive() && sheet != nullptr && sheet->isVisible();
               PutStopCommand(app_->Threads().engine.get(), app_->Threads().instrumentManager.get());
             });
  ASSERT_NO_FATAL_FAILURE(Type("space"));
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() && (sheet == nullptr || !sheet->isVisible()); }, 60000))
      << "OK did not close the sheet; " << steps.Left() << " steps left";
  EXPECT_TRUE(typedInTheWait) << "the keys were typed after the OK's wait";
  fake_->SetStall("WRITE", 0);
  // Once the main window has the keyboard again and Qt has read every key
  // typed up to then (SettleOnMainWindow's own F12 comes after them).
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusName(), "Start");
  // The Stop has run; then the Start a pressed button or F5 would have begun.
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EOF") >= BoardEvents("CONNECT"); }, 30000))
      << BoardEvents("EOF") << " of " << BoardEvents("CONNECT") << " connections closed";
  lv::ServeGuiEvents(1000);
  EXPECT_EQ(frozen.startsTaken, frozen.given) << "keys typed into the sheet started a transmission";
  EXPECT_EQ(BoardEvents("PRINT"), frozen.prints) << ::testing::PrintToString(fake_->EventStrings());
  // The main window's own F5 starts.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
  EXPECT_TRUE(ServeUntil([&] { return BoardEvents("PRINT") > frozen.prints; }, 20000));
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// The same keys, typed into the sheet while its OK waits but read by Qt
// only once the wait has ended and the sheet has closed (a loaded machine:
// Qt's reader had not yet passed them on). They were typed into a frozen
// window, so they go nowhere, never on to where the keyboard went next:
// Space would press the main window's Start. They are given here as such
// a late pass gives them: as the sheet hides, the X server's events for
// them, addressed to the sheet, go through the program's X event filter,
// and Qt's key events for them follow.
TEST_F(KeyboardUnderAWindowManager, KeysTypedIntoAFrozenSheetAndReadAfterItClosedGoNowhere) {
  FrozenSheet frozen;
  ASSERT_NO_FATAL_FAILURE(OpenTheSheetBehindASlowStart(frozen));
  QPointer<QWidget>& sheet = frozen.sheet;

  // Space and Space for the sheet's window, given as it hides.
  class LatePass : public QObject {
   public:
    explicit LatePass(QWidget* sheet) : sheet_(sheet), window_(sheet->windowHandle()) { sheet->installEventFilter(this); }
    bool given = false;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (given || watched != sheet_ || event->type() != QEvent::Hide || window_ == nullptr) return false;
      given = true;
      const uint8_t code = 65;  // the space bar's X key code
      for (uint32_t i = 0; i < 4; ++i) {
        xcb_key_press_event_t x{};
        x.response_type = i % 2 == 0 ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        x.detail = code;
        x.time = 0x7f100000u + i;  // sets them apart from the real keys
        x.event = static_cast<xcb_window_t>(window_->winId());
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &x, &result);
      }
      for (uint32_t i = 0; i < 4; ++i) {
        QWindowSystemInterface::handleExtendedKeyEvent(window_, 0x7f100000u + i,
                                                        i % 2 == 0 ? QEvent::KeyPress : QEvent::KeyRelease,
                                                        Qt::Key_Space, Qt::NoModifier, code, 0, 0, QStringLiteral(" "));
      }
      return false;
    }

   private:
    QWidget* sheet_;
    QPointer<QWindow> window_;
  };
  LatePass pass(sheet);
  // Space on OK (its wait begins at the key's press); inside its wait, the
  // Stop (the pass ends at its next
  // write, and nothing else is on its way to the board).
  Steps steps;
  steps.Then([&] { return Arrived() && lv::IsModalActive(); },
             [&] { PutStopCommand(app_->Threads().engine.get(), app_->Threads().instrumentManager.get()); });
  ASSERT_NO_FATAL_FAILURE(Type("space"));
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() && (sheet == nullptr || !sheet->isVisible()); }, 60000))
      << "OK did not close the sheet; " << steps.Left() << " steps left";
  fake_->SetStall("WRITE", 0);
  ASSERT_TRUE(pass.given) << "the sheet never hid";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_EQ(FocusName(), "Start");
  ASSERT_TRUE(ServeUntil([&] { return BoardEvents("EOF") >= BoardEvents("CONNECT"); }, 30000))
      << BoardEvents("EOF") << " of " << BoardEvents("CONNECT") << " connections closed";
  lv::ServeGuiEvents(500);
  EXPECT_EQ(frozen.startsTaken, frozen.given) << "keys typed into the frozen sheet started a transmission";
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// A Start that fails on a slow board (its transmit frequency refused with
// EIO, late) while a board sheet's OK waits on the instrument thread
// behind it: a Return typed into the waiting sheet before the error existed
// does not answer the error, which stays until the user answers it.
TEST_F(KeyboardUnderAWindowManager, AReturnTypedIntoAWaitingSheetLeavesALaterErrorShown) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(InstallErrorDialogWindow());
  auto activeTitled = [](const char* title) { return ActiveWithKeyboard(QString::fromUtf8(title)); };
  auto errorShown = [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QStringLiteral("An Error Occurred")) return true;
    }
    return false;
  };
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([&] { return activeTitled("AD9361 (and PLUTO) Control"); }, 30000));
  QPointer<QWidget> sheet = QApplication::activeWindow();
  auto onOk = [] { return KeyboardOnButton(QStringLiteral("OK")); };
  for (int i = 0; i < 40 && !onOk(); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(onOk()) << FocusName();
  // The board refuses the transmit frequency, but answers its write only
  // once the test lets it go: after the Return has been typed into the
  // waiting sheet and taken in, however slowly the machine types (a fixed
  // delay let the error come first under load). It stays in touch meanwhile.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool letGo = false;
  auto letGoOfTheBoard = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      letGo = true;
    }
    changed.notify_all();
  };
  fake_->SetKeepAlive(true);
  fake_->SetWriteError("frequency", -EIO);
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    if (e.kind != "WRITE" || e.attr != "frequency") return;
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::milliseconds(lv_test::ScaledMs(120000)), [&] { return letGo; });
  });
  // Whatever happens below, the board's thread is let go before what its
  // watcher uses goes.
  struct LetGoAtTheEnd {
    std::function<void()> letGo;
    lv_fake::FakeIiod* fake;
    ~LetGoAtTheEnd() {
      letGo();
      fake->SetWatcher({});
    }
  } atTheEnd{letGoOfTheBoard, fake_.get()};
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
      },
      30000))
      << "the Start never wrote the transmit frequency";
  // Space on OK (its wait begins at the key's press); inside its wait,
  // before the error exists, Return; once Qt has taken the Return in, the
  // board answers and the error comes.
  bool typedBeforeTheError = false;
  size_t keptBefore = 0;
  size_t returnsBefore = 0;
  Steps steps;
  steps.Then([&] { return Arrived() && lv::IsModalActive(); },
             [&] {
               typedBeforeTheError = !errorShown();
               keptBefore = hooks::PendingKeptKeys();
               returnsBefore = keys_->ReleasesOf(Qt::Key_Return);
               FILE* typing = popen("xdotool key Return 2>/dev/null", "r");
               if (typing != nullptr) pclose(typing);
             });
  steps.Then([&] { return hooks::PendingKeptKeys() >= keptBefore + 2 || keys_->ReleasesOf(Qt::Key_Return) > returnsBefore; },
             [&] { letGoOfTheBoard(); });
  ASSERT_NO_FATAL_FAILURE(Type("space"));
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() && errorShown() && (sheet == nullptr || !sheet->isVisible()); },
                         60000))
      << "the error was not shown or the sheet did not close; " << steps.Left() << " steps left";
  EXPECT_TRUE(typedBeforeTheError);
  fake_->SetWriteError("frequency", 0);
  // The error has the keyboard; the kept Return would have come by now.
  ASSERT_TRUE(ServeUntil([&] { return activeTitled("An Error Occurred"); }, 30000));
  lv::ServeGuiEvents(1000);
  EXPECT_TRUE(errorShown()) << "the Return typed into the sheet answered the error";
  // The user's own Return answers it.
  if (errorShown()) {
    ASSERT_NO_FATAL_FAILURE(Type("Return"));
    EXPECT_TRUE(ServeUntil([&] { return !errorShown(); }, 30000));
  }
  UninstallErrorDialogWindow();
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// A backoff that is not a number ("10,5") refused by a board sheet's OK,
// pressed by Return in the field or by Space on OK: once the message is
// answered the keyboard is in the refused field, where a correction and
// Return apply.
TEST_F(KeyboardUnderAWindowManager, ARefusedNumberInABoardSheetGivesTheKeyboardToItsField) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(InstallErrorDialogWindow());
  auto active = [](const char* title) { return ActiveWithKeyboard(QString::fromUtf8(title)); };
  auto onBackoff = FocusIs(
      [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr && w->accessibleName() == "Backoff"; });
  for (const char* press : {"Return in the field", "Space on OK"}) {
    SCOPED_TRACE(press);
    ASSERT_TRUE(Command(kCmdAd9361Control));
    ASSERT_TRUE(ServeUntil([&] { return active("AD9361 (and PLUTO) Control"); }, 30000));
    // The automatic backoff off, by keyboard.
    for (int i = 0; i < 40 && !FocusIs([](QWidget* w) {
                                  auto* box = qobject_cast<QCheckBox*>(w);
                                  return box != nullptr && box->text() == "Automatically set the backoff";
                                })();
         ++i) {
      ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
    }
    auto* box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr) << FocusName();
    if (box->isChecked()) {
      ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
    }
    ASSERT_FALSE(box->isChecked());
    for (int i = 0; i < 10 && !onBackoff(); ++i) {
      ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
    }
    ASSERT_TRUE(onBackoff()) << FocusName();
    QPointer<QWidget> field = QApplication::focusWidget();
    ASSERT_NO_FATAL_FAILURE(TypeIntoField(static_cast<QLineEdit*>(field.data()), QStringLiteral("10,5")));
    // The message waits in its own loop inside the press: answered from
    // there by Return.
    lv_test::Steps steps;
    steps.Then([&] { return active("An Error Occurred"); }, [&] { Type("Return"); });
    if (std::string(press) == "Space on OK") {
      auto onOk = [] { return KeyboardOnButton(QStringLiteral("OK")); };
      for (int i = 0; i < 40 && !onOk(); ++i) {
        ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
      }
      ASSERT_TRUE(onOk()) << FocusName();
      ASSERT_NO_FATAL_FAILURE(Type("space"));
    } else {
      ASSERT_NO_FATAL_FAILURE(Type("Return"));
    }
    ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 30000)) << "OK was not refused";
    ASSERT_TRUE(ServeUntil([&] { return active("AD9361 (and PLUTO) Control"); }, 30000));
    EXPECT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == field.data(); }, 10000))
        << "the keyboard is on " << FocusName() << ", not in the refused field";
    // The correction where the keyboard is, and Return: applied.
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(TypeIntoField(static_cast<QLineEdit*>(field.data()), QStringLiteral("10.5")));
    ASSERT_NO_FATAL_FAILURE(Type("Return"));
    EXPECT_TRUE(ServeUntil([&] { return active("Lumvard Sorvek"); }, 30000))
        << "the corrected sheet did not close; active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A backoff typed through the X server, "-12.345678", wider than its field:
// while the field has the keyboard its end shows; once Tab has gone on, its
// sign and first digits show again.
TEST_F(KeyboardUnderAWindowManager, ATypedNumberShowsItsSignOnceTabHasGoneOn) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([] { return ActiveWithKeyboard(QStringLiteral("AD9361 (and PLUTO) Control")); }, 30000));
  // The automatic backoff off, by keyboard, then on to the backoff.
  auto onAutoBox = FocusIs([](QWidget* w) {
    auto* box = qobject_cast<QCheckBox*>(w);
    return box != nullptr && box->text() == "Automatically set the backoff";
  });
  for (int i = 0; i < 40 && !onAutoBox(); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(onAutoBox()) << FocusName();
  if (static_cast<QCheckBox*>(QApplication::focusWidget())->isChecked()) {
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("space"));
  }
  auto onBackoff = FocusIs(
      [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr && w->accessibleName() == "Backoff"; });
  for (int i = 0; i < 10 && !onBackoff(); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(onBackoff()) << FocusName();
  QPointer<QLineEdit> field = static_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NO_FATAL_FAILURE(TypeIntoField(field, QStringLiteral("-12.345678")));
  const lv_test::InView typing = lv_test::CharactersInView(field);
  EXPECT_GT(typing.first, 0) << "the typed backoff is not wider than its field";
  EXPECT_EQ(typing.last, field->text().size());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(ServeUntil([&] { return field && !field->hasFocus(); }, 10000)) << FocusName();
  const lv_test::InView left = lv_test::CharactersInView(field);
  EXPECT_EQ(left.first, 0) << "the field shows \"" << field->text().mid(left.first).toStdString() << "\"";
  EXPECT_LE(left.firstHidden, 1);
  EXPECT_TRUE(field->window()->grab().save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/typed_backoff_after_tab_window_manager.png")));
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("Escape"));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Start (F5) and Stop (Shift+F5) typed through the X server while a Start
// works with a slow board (every request answered late), each key after the
// board's next request or a moment of quiet: the board and the status bar
// end as the last key asks, and nothing goes on the air after a final Stop.
// (Each key goes to the back of the engine's queue in place of a Start or
// Stop still waiting there; the Stop's disconnect cuts the Start short.)
class StartStopUnderAWindowManager : public KeyboardUnderAWindowManager {
 protected:
  // The board holds pushed samples: a buffer connection that received
  // WRITEBUF and has not ended.
  bool OnAir() const {
    std::set<int> pushed;
    for (const lv_fake::FakeEvent& e : fake_->Events()) {
      if (e.kind == "WRITEBUF") pushed.insert(e.connection);
      if (e.kind == "CLOSE" || e.kind == "EOF") pushed.erase(e.connection);
    }
    return !pushed.empty();
  }
  // The connections to the board whose end the fake has not heard.
  std::set<int> NotEnded() const {
    std::set<int> open;
    for (const lv_fake::FakeEvent& e : fake_->Events()) {
      if (e.kind == "CONNECT") open.insert(e.connection);
      if (e.kind == "EOF") open.erase(e.connection);
    }
    return open;
  }
  // Every connection to the board has ended, as the fake heard it: once
  // this holds, the fake records nothing more of them.
  bool LetGo() const { return NotEnded().empty(); }
  // The program has closed every connection it made to the board, by the
  // client's socket where the fake has not heard the end yet: its thread
  // may hear it after the program has gone on (ended, say).
  bool ClosedByTheProgram() const {
    for (const int connection : NotEnded()) {
      if (!fake_->ClientClosed(connection)) return false;
    }
    return true;
  }
  size_t Requests() const {
    size_t n = 0;
    for (const lv_fake::FakeEvent& e : fake_->Events()) {
      n += e.kind != "CONNECT" && e.kind != "EOF" && e.kind != "EXIT" ? 1 : 0;
    }
    return n;
  }
  bool QueuesEmpty() {
    return app_->Threads().engine->GetCount() == 0 && app_->Threads().instrumentManager->GetCount() == 0;
  }
  // The board and panes 1 and 2 as the last key asked.
  bool EndedAs(bool transmitting) {
    const auto panes = hooks::StatusPaneTexts(Main().WindowId());
    if (panes.size() != 5 || !QueuesEmpty()) return false;
    const std::wstring lan = L"LAN:" + lv::Utf8ToWide(fake_->Address());
    return transmitting ? OnAir() && panes[2] == L"Transmitting" && panes[1] == lan
                        : !OnAir() && LetGo() && panes[2] == L" " && panes[1] == L" ";
  }
};

TEST_F(StartStopUnderAWindowManager, KeysTypedDuringASlowStartEndAsTheLastKeyAsks) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  const int stallMs = lv_test::QuickOrLong(60, 400);
  fake_->SetStallAll(stallMs);
  struct Case {
    std::vector<std::string> keys;
    bool transmitting;  // as the last key asks
  };
  const Case cases[] = {
      {{"F5", "shift+F5", "F5", "shift+F5"}, false},
      {{"F5", "shift+F5", "F5"}, true},
      {{"F5", "shift+F5", "F5", "shift+F5", "F5", "shift+F5", "F5", "shift+F5", "F5", "shift+F5"}, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& k : c.keys) name += k + " ";
    SCOPED_TRACE(name);
    fake_->ClearEvents();
    ASSERT_NO_FATAL_FAILURE(TypeAndWait(c.keys[0]));
    // The Start waits on the board: the keys come while it works.
    ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("PRINT", 0); }, 30000))
        << ::testing::PrintToString(fake_->EventStrings());
    for (size_t i = 1; i < c.keys.size(); ++i) {
      const size_t before = Requests();
      const auto since = std::chrono::steady_clock::now();
      ServeUntil([&] {
        return Requests() > before || std::chrono::steady_clock::now() - since > std::chrono::milliseconds(2 * stallMs);
      });
      ASSERT_NO_FATAL_FAILURE(TypeAndWait(c.keys[i]));
    }
    // Events recorded from here on came after the last key was taken.
    const size_t lastKeyAt = fake_->Events().size();
    ASSERT_TRUE(ServeUntil([&] { return EndedAs(c.transmitting); }, 120000))
        << ::testing::PrintToString(fake_->EventStrings()) << "; pane 2 \""
        << lv::WideToUtf8(hooks::StatusPaneTexts(Main().WindowId()).at(2)) << "\"";
    // And it stays so: no pass still on its way changes it.
    const size_t settled = fake_->Events().size();
    lv::ServeGuiEvents(10 * stallMs);
    EXPECT_TRUE(EndedAs(c.transmitting)) << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_EQ(fake_->Events().size(), settled) << ::testing::PrintToString(fake_->EventStrings());
    if (!c.transmitting) {
      const auto events = fake_->Events();
      for (size_t k = lastKeyAt; k < events.size(); ++k) {
        EXPECT_TRUE(events[k].kind != "OPEN" && events[k].kind != "WRITEBUF")
            << "after the final Stop: " << events[k].ToString();
      }
    } else {
      ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
      ASSERT_TRUE(ServeUntil([&] { return EndedAs(false); }, 60000)) << ::testing::PrintToString(fake_->EventStrings());
    }
    EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Pane 2's texts as the instrument thread gives them, each with the board
// as it is at that moment: whether it holds pushed samples, read on that
// thread, which is the one that pushes and closes the buffer. The texts go
// on to the status bar. (The pane the user sees shows them a moment later,
// once the GUI thread has served their posts; by then the board may have
// moved on, so the pane and the board read side by side from the GUI
// thread do not show one moment.)
class PaneTwoAtEachChange : public lv::StatusSink {
 public:
  PaneTwoAtEachChange(lv::StatusSink& shown, const lv_fake::FakeIiod& fake, std::string device)
      : shown_(shown), fake_(fake), device_(std::move(device)) {}
  void SetPaneText(int pane, const wchar_t* text) override {
    if (pane == 2 && text != nullptr) {
      const bool holds = fake_.HoldsSamples(device_);
      std::lock_guard<std::mutex> lock(mutex_);
      changes_.push_back({lv::WideToUtf8(text), holds});
    }
    shown_.SetPaneText(pane, text);
  }
  struct Change {
    std::string text;
    bool boardHoldsSamples;
  };
  std::vector<Change> Changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
  }

 private:
  lv::StatusSink& shown_;
  const lv_fake::FakeIiod& fake_;
  const std::string device_;
  mutable std::mutex mutex_;
  std::vector<Change> changes_;
};

// Shift+F5 typed after the samples went out to a slow board: pane 2 keeps
// saying "Transmitting" until the board has let the buffer go (the Stop used
// to blank it at once while the Start went on reading the board back for
// seconds with the samples on the air). Pane 2 and the board are compared
// at each of pane 2's changes: "Transmitting" exactly while the board
// holds the samples.
TEST_F(StartStopUnderAWindowManager, AStopAfterThePushShowsTransmittingUntilTheBufferIsClosed) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  CWUIThread& instrument = *app_->Threads().instrumentManager;
  PaneTwoAtEachChange watch(*Main().StatusBar(), *fake_, "cf-ad9361-dds-core-lpc");
  instrument.SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(&watch)), kInstrSetStatusSink);
  // The status bar again before the program ends, also after a failure.
  auto restore = [this] {
    if (app_ && !app_->HasShutDown()) {
      app_->Threads().instrumentManager->SetParam(static_cast<void*>(static_cast<lv::StatusSink*>(Main().StatusBar())),
                                                  kInstrSetStatusSink);
    }
  };
  struct AtExit {
    std::function<void()> run;
    ~AtExit() { run(); }
  } restoreAtExit{restore};
  fake_->SetStallAll(lv_test::QuickOrLong(200, 400));
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITEBUF", 0); }, 60000))
      << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
  ASSERT_TRUE(ServeUntil([&] { return EndedAs(false); }, 60000)) << ::testing::PrintToString(fake_->EventStrings());
  std::vector<std::string> faults;
  bool transmittingShown = false;
  for (const PaneTwoAtEachChange::Change& c : watch.Changes()) {
    transmittingShown |= c.text == "Transmitting";
    if ((c.text == "Transmitting") != c.boardHoldsSamples) {
      faults.push_back("pane 2 says \"" + c.text + "\" while the board holds " +
                       (c.boardHoldsSamples ? "the samples" : "none"));
    }
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_TRUE(transmittingShown) << "the samples went out without \"Transmitting\"";
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
  restore();
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A Stop given while the program waits (its input held back): the
// toolbar's Stop clicked, Shift+F5 typed into the main window, or Space on
// the focused Stop button, through the X server while a slow Start works.
// Stop only puts messages, so it is taken the moment it is given, neither
// kept until the wait ends nor dropped: the Start is cut short, nothing is
// pushed after the press, the board is let go and pane 2 ends blank.
class StopDuringAWaitUnderAWindowManager : public StartStopUnderAWindowManager {
 protected:
  using Clock = std::chrono::steady_clock;
  void SetUp() override {
    StartStopUnderAWindowManager::SetUp();
    // A slow board that stays in touch: on a loaded machine no stalled
    // answer outlasts the program's limit for one.
    if (fake_) fake_->SetKeepAlive(true);
  }
  QToolButton* ButtonNamed(const QString& name) {
    for (QToolButton* b : MainWidget()->findChildren<QToolButton*>()) {
      if (b->accessibleName() == name && b->isVisible()) return b;
    }
    return nullptr;
  }
  QToolButton* StopButton() { return ButtonNamed(QStringLiteral("Stop")); }
  // xdotool run with the arguments on a thread of its own, so that the GUI
  // thread goes on serving meanwhile. Once it has ended, the input it gave
  // exists in the X server: the number of board events recorded by then is
  // noted. (Starting a process takes long on a loaded machine, and longer
  // still under the thread sanitizer: the input does not exist when the
  // process is asked for.)
  class XInput {
   public:
    XInput(const lv_fake::FakeIiod& fake, const std::string& arguments)
        : asked_(Clock::now()), thread_([this, &fake, arguments] {
            {
              const lv_test::XdotoolRunning running;
              FILE* run = popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r");
              if (run != nullptr) pclose(run);
            }
            given_ = Clock::now();
            at_ = fake.Events().size();
            done_ = true;
          }) {}
    ~XInput() { thread_.join(); }
    bool Done() const { return done_.load(); }
    size_t At() const { return at_.load(); }
    Clock::time_point Asked() const { return asked_; }
    Clock::time_point Given() const { return given_; }  // once Done()

   private:
    const Clock::time_point asked_;
    Clock::time_point given_{};
    std::atomic<bool> done_{false};
    std::atomic<size_t> at_{0};
    std::thread thread_;  // last: it starts once the rest is made
  };
  // A Start or a Stop the main window took (its command run), with the
  // number of board events recorded then, whether a wait held the
  // program's input back then, and when.
  struct Taken {
    bool start;
    size_t at;
    bool inAWait;
    Clock::time_point when;
  };
  // Watches the toolbar's Start and Stop commands: every way of giving one
  // runs its action.
  void WatchCommands() {
    for (QAction* a : MainToolbar()->actions()) {
      const uint32_t id = a->data().toUInt();
      if (id != kCmdStart && id != kCmdStop) continue;
      QObject::connect(a, &QAction::triggered, &watch_, [this, id] {
        taken_.push_back(Taken{id == kCmdStart, fake_->Events().size(), lv::IsModalActive(), Clock::now()});
      });
    }
  }
  // The xdotool arguments that click the toolbar button named.
  std::string ClickOn(const QString& name) {
    QToolButton* b = ButtonNamed(name);
    if (b == nullptr) {
      ADD_FAILURE() << "no button " << name.toStdString();
      return "";
    }
    const QPoint at = b->mapToGlobal(b->rect().center());
    return "mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1";
  }
  // Gives the Stop through the X server, the way named; returns at once
  // (the X server delivers it while the program waits).
  void GiveStop(const std::string& way) {
    stopGiven_ = std::make_unique<XInput>(*fake_, way == "click" ? ClickOn(QStringLiteral("Stop")) : "key " + way);
  }
  // For the record, not a bound: how long the Stop took to exist after
  // xdotool was asked for, and to be taken after it existed (negative:
  // taken before xdotool had ended).
  void PrintTheStopsTimes(const std::string& what) {
    if (!stopGiven_ || !stopGiven_->Done()) return;
    auto ms = [](Clock::duration d) {
      return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    long long taken = -1;
    for (const Taken& t : taken_) {
      if (!t.start && t.when >= stopGiven_->Asked()) {
        taken = ms(t.when - stopGiven_->Given());
        break;
      }
    }
    std::printf("%s: the Stop existed %lld ms after xdotool was asked for; taken %lld ms after that\n", what.c_str(),
                ms(stopGiven_->Given() - stopGiven_->Asked()), taken);
  }
  // The board event from which on a Stop given by an input counts as given:
  // when the input existed in the X server or when the program took the
  // Stop, whichever came first (both come after the input was made).
  size_t StopGivenAt(const XInput& input) {
    EXPECT_TRUE(ServeUntil([&] { return input.Done(); }, 60000)) << "xdotool did not end";
    size_t from = input.At();
    for (const Taken& t : taken_) {
      if (!t.start && t.when >= input.Asked()) from = std::min(from, t.at);
    }
    return from;
  }
  // Prepares the way: Space needs the keyboard on the Stop button (by Tab,
  // as a user puts it there).
  void Prepare(const std::string& way) {
    if (way != "space") return;
    QToolButton* stop = StopButton();
    ASSERT_NE(stop, nullptr);
    for (int i = 0; i < 30 && QApplication::focusWidget() != stop; ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), stop) << FocusName();
  }
  // The F5 of a slow Start, served until the board has received `requests`
  // requests.
  void StartSlowly(size_t requests) {
    fake_->ClearEvents();
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
    ASSERT_TRUE(ServeUntil([&] { return Requests() >= requests; }, 60000))
        << ::testing::PrintToString(fake_->EventStrings());
    ASSERT_FALSE(fake_->WaitForEvent("OPEN", 0))
        << "the Start went faster than the moment chosen; the board's events: " << [&] {
             std::string all;
             for (const std::string& e : fake_->EventStrings()) all += "[" + e + "] ";
             return all;
           }();
  }
  // Runs give (the user's input through the X server), then holds the GUI
  // thread in a wait, as on a busy worker, until the Start has ended one
  // way or the other: pushed, or the board let go.
  template <typename Give>
  lv::WaitResult WaitWhileTheStartEnds(Give give) {
    lv::PlatformEvent over;
    std::atomic<bool> done{false};
    std::thread watch([&] {
      while (!done.load()) {
        if (fake_->WaitForEvent("WRITEBUF", 0) || LetGo()) {
          over.Set();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    give();
    const lv::WaitResult waited = lv::GuiWait(over, 120000);
    done = true;
    watch.join();
    return waited;
  }
  // The Start has ended as a Stop ends it: the board let go, panes 1 and 2
  // blank, no error shown.
  void ExpectEndedStopped() {
    ASSERT_TRUE(ServeUntil([&] { return EndedAs(false); }, 60000))
        << ::testing::PrintToString(fake_->EventStrings()) << "; pane 2 \""
        << lv::WideToUtf8(hooks::StatusPaneTexts(Main().WindowId()).at(2)) << "\"";
    EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
  }
  // Nothing opened or pushed on the board from the event numbered from on,
  // apart from one request already on its way then (the board records a
  // request as it arrives, and the program sends the next only once it is
  // answered).
  void ExpectNothingOnTheAirSince(size_t from) {
    const auto events = fake_->Events();
    bool onItsWay = true;
    for (size_t k = from; k < events.size(); ++k) {
      const std::string& kind = events[k].kind;
      if (kind == "CONNECT" || kind == "EOF" || kind == "EXIT") continue;
      if (!onItsWay) {
        EXPECT_TRUE(kind != "OPEN" && kind != "WRITEBUF")
            << "after the Stop: " << events[k].ToString() << "; the board's events from the Stop on: " << [&] {
                 std::string all;
                 for (size_t j = from; j < events.size(); ++j) all += "[" + events[j].ToString() + "] ";
                 return all;
               }();
      }
      onItsWay = false;
    }
  }

  QObject watch_;
  std::vector<Taken> taken_;
  std::unique_ptr<XInput> stopGiven_;
};

// The GUI thread waits (as it does on a busy worker) until the Start has
// ended one way or the other: pushed, or the board let go.
TEST_F(StopDuringAWaitUnderAWindowManager, AStopGivenWhileTheProgramWaitsIsTakenAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(WatchCommands());
  fake_->SetStallAll(lv_test::QuickOrLong(60, 300));
  for (const std::string way : {"shift+F5", "click", "space"}) {
    for (const size_t moment : {size_t{1}, size_t{15}}) {
      SCOPED_TRACE(way + " after request " + std::to_string(moment));
      ASSERT_NO_FATAL_FAILURE(Prepare(way));
      ASSERT_NO_FATAL_FAILURE(StartSlowly(moment));
      const lv::WaitResult waited = WaitWhileTheStartEnds([&] { GiveStop(way); });
      // A figure for the record, not a bound: from the Stop's existence to
      // the board let go (one request of the slow board, cut short,
      // included).
      const auto over = Clock::now();
      const size_t pressAt = StopGivenAt(*stopGiven_);
      std::printf("%s after request %zu: the board let go %lld ms after the Stop existed\n", way.c_str(), moment,
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(over - stopGiven_->Given()).count()));
      PrintTheStopsTimes(way + " after request " + std::to_string(moment));
      EXPECT_EQ(waited, lv::WaitResult::Signalled);
      ExpectNothingOnTheAirSince(pressAt);
      // Qt has taken in every X event up to here (a key the program took
      // during the wait reaches no widget, so it is not counted as typed).
      ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
      ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
      MovePointerAway();
      if (::testing::Test::HasFailure()) break;
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// F5 typed during a wait, then Shift+F5: both are taken at once, in the
// order typed, and the last decides, so after the wait no Start runs and
// the board stays let go.
TEST_F(StopDuringAWaitUnderAWindowManager, AStartKeptBeforeAStopTakenDuringAWaitGivesWay) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  fake_->SetStallAll(lv_test::QuickOrLong(60, 300));
  ASSERT_NO_FATAL_FAILURE(StartSlowly(1));
  const size_t pressAt = fake_->Events().size();
  const lv::WaitResult waited = WaitWhileTheStartEnds([&] {
    ASSERT_TRUE(lv_test::StartXdotool(
                                        {QStringLiteral("key"), QStringLiteral("F5"), QStringLiteral("shift+F5")}));
  });
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  // Every key reported has been taken, delivered or dropped, and what the
  // program did with a delivered one has been put to its workers.
  ASSERT_TRUE(ServeUntil([&] { return lv::test_hooks::PendingKeptKeys() == 0; }, 60000)) << "keys still kept";
  ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
  // A Start the F5 had put would connect to the board again within moments;
  // none does (on a loaded machine such a Start may come later than this
  // looks: the check can then miss the fault, never invent one).
  auto connectedAgain = [&] {
    const auto events = fake_->Events();
    for (size_t k = pressAt; k < events.size(); ++k) {
      if (events[k].kind == "CONNECT") return true;
    }
    return false;
  };
  EXPECT_FALSE(ServeUntil(connectedAgain, 3000)) << "a Start ran after the Stop: "
                                                 << ::testing::PrintToString(fake_->EventStrings());
  ExpectNothingOnTheAirSince(pressAt);
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The AD9361 sheet opened while a slow Start works: where opening it waits
// on the instrument thread (the sheet on screen, frozen until the thread
// answers), the toolbar's Stop clicked or Shift+F5 typed into the main
// window meanwhile is taken at once: the Start is cut short, nothing is
// pushed after it and the board is let go. Where the sheet does not wait,
// it opens and the Stop is given after it closes.
TEST_F(StopDuringAWaitUnderAWindowManager, AStopGivenWhileABoardSheetOpensIsTakenAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(WatchCommands());
  fake_->SetStallAll(lv_test::QuickOrLong(60, 300));
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  auto sheet = [&]() -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == title) return w;
    }
    return nullptr;
  };
  for (const std::string way : {"shift+F5", "click"}) {
    for (const size_t moment : {size_t{1}, size_t{15}}) {
      SCOPED_TRACE(way + " after request " + std::to_string(moment));
      ASSERT_NO_FATAL_FAILURE(StartSlowly(moment));
      bool given = false;
      stopGiven_.reset();
      Steps steps;
      steps.Then([&] { return lv::IsModalActive() || (sheet() != nullptr && !lv::IsModalActive()); },
                 [&] {
                   if (!lv::IsModalActive()) return;  // the sheet opened without a wait
                   given = true;
                   if (way == "click") {
                     GiveStop(way);
                     return;
                   }
                   // Typed into the main window, made active as by a click on its title.
                   stopGiven_ = std::make_unique<XInput>(
                       *fake_, "windowactivate --sync " + std::to_string(MainWidget()->winId()) + " key " + way);
                 });
      ASSERT_TRUE(Command(kCmdAd9361Control));
      ASSERT_TRUE(ServeUntil([&] { return steps.Done() && sheet() != nullptr && !lv::IsModalActive(); }, 120000))
          << ::testing::PrintToString(fake_->EventStrings());
      if (given) {
        // Counted from the Stop's existence: xdotool, asked for within the
        // sheet's wait, may give it after the Start's last requests.
        const size_t pressAt = StopGivenAt(*stopGiven_);
        PrintTheStopsTimes(way + " after request " + std::to_string(moment));
        ServeUntil([&] { return EndedAs(false); }, 60000);
        ExpectNothingOnTheAirSince(pressAt);
      }
      // The sheet closed by its close box (the keys are this test's Stop's).
      QPointer<QWidget> open = sheet();
      ASSERT_TRUE(hooks::PressCloseBox(open.data()));
      ASSERT_TRUE(ServeUntil([&] { return !open || !open->isVisible(); }, 30000));
      ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
      if (!given) {
        ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
      }
      ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
      MovePointerAway();
      if (::testing::Test::HasFailure()) break;
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A board sheet's file dialog (Browse) or its error box (a refused number)
// holds only that sheet, never the main window: transmitting, with either
// open over the AD9361 sheet and holding the keyboard, a click on the
// toolbar's Stop lets the board's buffer go at once, the dialog still
// open; the main window's close box, or File > Exit by keys in the main
// window the user activates, puts the Stop at once as well, and the
// program then ends, with nothing on the air, as soon as the dialog is
// closed.
struct OverASheetsDialog {
  const char* dialog;  // "Browse" or "error"
  const char* give;    // "Stop clicked", "close box" or "File > Exit"
};
void PrintTo(const OverASheetsDialog& c, std::ostream* os) { *os << c.give << " over the sheet's " << c.dialog; }

class StopOverASheetsDialogUnderAWindowManager : public StopDuringAWaitUnderAWindowManager,
                                                 public ::testing::WithParamInterface<OverASheetsDialog> {
 protected:
  // The sheet's dialog shown (null: none).
  static QWidget* SheetsDialog(bool browse) {
    if (browse) return ShownFileDialog();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QStringLiteral("An Error Occurred")) return w;
    }
    return nullptr;
  }
  // Moves the window below the main toolbar's Stop when it covers it (as a
  // user would move a dialog out of the way); true once it does not, as far
  // as Qt knows.
  bool ClearOfStop(QWidget* w) {
    QToolButton* stop = StopButton();
    if (w == nullptr || stop == nullptr) return false;
    const QRect button(stop->mapToGlobal(QPoint(0, 0)), stop->size());
    if (!w->frameGeometry().intersects(button)) return true;
    w->move(w->x(), button.bottom() + 60);
    return false;
  }
  // True once the X server has the pointer (moved there now) over the Stop
  // in the main window's own frame, so that a click there reaches it: Qt's
  // geometry alone once let a click fall outside the program's windows (no
  // press reached Qt). A window of ours X finds there is moved further
  // down, and what X found is printed, once each. Asked at most every
  // quarter second.
  bool PointerOnStop(std::initializer_list<QWidget*> ours) {
    QToolButton* stop = StopButton();
    if (stop == nullptr) return false;
    const Clock::time_point now = Clock::now();
    if (now - lastPointerQuery_ < std::chrono::milliseconds(250)) return false;
    lastPointerQuery_ = now;
    const QPoint at = stop->mapToGlobal(stop->rect().center());
    const unsigned long under = XTopLevelUnderPointerAt(at);
    const unsigned long main = XTopLevelOf(MainWidget()->winId());
    if (under != 0 && under == main) return true;
    if (under != lastUnderStop_) {
      lastUnderStop_ = under;
      std::printf("over the Stop at (%d, %d) the X server has window 0x%lx, not the main window's 0x%lx\n", at.x(),
                  at.y(), under, main);
    }
    for (QWidget* w : ours) {
      if (w != nullptr && under != 0 && under == XTopLevelOf(w->winId())) w->move(w->x(), w->y() + 80);
    }
    return false;
  }

 private:
  Clock::time_point lastPointerQuery_{};
  unsigned long lastUnderStop_ = 0;
};

TEST_P(StopOverASheetsDialogUnderAWindowManager, ActsAtOnceAndTheProgramEndsWithNothingOnTheAir) {
  const OverASheetsDialog& c = GetParam();
  const bool browse = std::string(c.dialog) == "Browse";
  const std::string give = c.give;
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  if (!browse) {
    ASSERT_TRUE(InstallErrorDialogWindow());
  }
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
  ASSERT_TRUE(ServeUntil([&] { return EndedAs(true); }, 60000)) << ::testing::PrintToString(fake_->EventStrings());

  // The AD9361 sheet on its Xmtr 1 page: Browse, or OK with an attenuation
  // it refuses.
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
  QPointer<QWidget> sheet = QApplication::activeWindow();
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->tabText(i) == QStringLiteral("Xmtr 1")) tabs->setCurrentIndex(i);
  }
  ASSERT_TRUE(ServeUntil([&] { return tabs->tabText(tabs->currentIndex()) == QStringLiteral("Xmtr 1"); }, 30000));
  QPointer<QPushButton> press;
  for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
    if (b->isVisible() && b->window() == sheet && b->text().remove('&') == (browse ? "Browse" : "OK")) press = b;
  }
  ASSERT_TRUE(press);
  if (!browse) {
    QLineEdit* attenuation = nullptr;
    for (QLineEdit* e : tabs->currentWidget()->findChildren<QLineEdit*>()) {
      if (e->accessibleName() == QStringLiteral("Attenuation (dB)")) attenuation = e;
    }
    ASSERT_NE(attenuation, nullptr);
    attenuation->setText(QStringLiteral("10,5"));
  }

  // The dialog's loop runs inside the press: the steps go on from a timer
  // there.
  QPointer<QWidget> open;
  bool letGoWhileOpen = false;
  bool endedWhileOpen = false;
  lv_test::Steps steps(std::chrono::seconds(60));
  steps.Then([&] { return Holds(open = SheetsDialog(browse)); }, [] {});
  steps.Then([&] {
               return ClearOfStop(sheet) && ClearOfStop(open) &&
                      (give != "Stop clicked" || PointerOnStop({sheet.data(), open.data()}));
             },
             [&] {
               if (give == "Stop clicked") {
                 GiveStop("click");
               } else if (give == "close box") {
                 ASSERT_TRUE(hooks::PressCloseBox(MainWidget()));
               } else {
                 // The user activates the main window (a click on its
                 // title) and opens its File menu by keys.
                 stopGiven_ = std::make_unique<XInput>(
                     *fake_, "windowactivate --sync " + std::to_string(MainWidget()->winId()) + " key alt Down");
               }
             });
  bool dialogAboveMain = false;
  bool typing = false;  // lives as long as the steps that read it
  if (give == "File > Exit") {
    steps.Then(
        [&] {
          QMenu* menu = PopupMenu();
          if (!stopGiven_->Done() || menu == nullptr || !menu->isVisible() ||
              QGuiApplication::focusWindow() != menu->windowHandle() || (typing && !Typed())) {
            return false;
          }
          if (menu->activeAction() != nullptr && menu->activeAction()->text() == QStringLiteral("Exit")) {
            // The main window has the keyboard; the sheet and its dialog
            // stay above it, where the user sees what holds the sheet.
            const std::vector<unsigned long> stack = Stacking();
            auto at = [&](QWidget* w) {
              return std::find(stack.begin(), stack.end(), static_cast<unsigned long>(w->winId())) - stack.begin();
            };
            dialogAboveMain = open && at(open) < static_cast<long>(stack.size()) && at(open) > at(MainWidget()) &&
                              at(sheet) > at(MainWidget());
            return true;
          }
          typing = true;
          TypeKeys({QStringLiteral("key"), QStringLiteral("Down")}, 1);
          return false;
        },
        [&] { TypeKeys({QStringLiteral("key"), QStringLiteral("Return")}, 1); });
  }
  // At once: the board lets the buffer go while the dialog is still open.
  steps.Then([&] { return !OnAir() && LetGo(); },
             [&] {
               letGoWhileOpen = open && open->isVisible();
               endedWhileOpen = app_->HasShutDown();
               if (auto* d = qobject_cast<QDialog*>(open.data())) {
                 d->reject();
               } else if (open) {
                 open->close();
               }
             });
  QTimer::singleShot(0, press, [press] { press->click(); });
  ASSERT_TRUE(ServeUntil([&] { return (steps.Done() || steps.Stalled()) && lv::OpenModalCount() == 0; }, 300000));
  EXPECT_TRUE(steps.Done()) << steps.Left() << " steps left; " << ::testing::PrintToString(fake_->EventStrings());
  EXPECT_TRUE(letGoWhileOpen) << "the buffer was not let go while the dialog was open";
  EXPECT_FALSE(endedWhileOpen);
  if (give == "File > Exit") {
    EXPECT_TRUE(dialogAboveMain) << "the main window activated covered the sheet or its dialog";
  }
  if (give == "Stop clicked") {
    ASSERT_TRUE(ServeUntil([&] { return sheet && sheet->isVisible() && !lv::IsModalActive(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
    ASSERT_TRUE(hooks::PressCloseBox(sheet.data()));
    ASSERT_TRUE(ServeUntil([&] { return !sheet || !sheet->isVisible(); }, 30000));
    ASSERT_TRUE(Command(kCmdExit));
  }
  // The end asked for is never forgotten: it comes once the dialog has
  // closed.
  EXPECT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000)) << give << " was forgotten";
  EXPECT_FALSE(OnAir()) << ::testing::PrintToString(fake_->EventStrings());
  EXPECT_TRUE(ServeUntil([&] { return ClosedByTheProgram(); }, 30000)) << "a connection to the board is left open";
}

INSTANTIATE_TEST_SUITE_P(
    Given, StopOverASheetsDialogUnderAWindowManager,
    ::testing::Values(OverASheetsDialog{"Browse", "Stop clicked"}, OverASheetsDialog{"Browse", "close box"},
                      OverASheetsDialog{"Browse", "File > Exit"}, OverASheetsDialog{"error", "Stop clicked"},
                      OverASheetsDialog{"error", "close box"}, OverASheetsDialog{"error", "File > Exit"}),
    [](const auto& info) {
      std::string name = std::string(info.param.dialog) + "_" + info.param.give;
      std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

// Start and Stop, each given one of three ways through the X server (its
// key, a click on its toolbar button, Space on that button with the
// keyboard on it), one after the other while a slow Start works, at three
// moments: while the GUI thread waits (as on a busy worker), as a board
// sheet opens (in its wait on the instrument thread, or as it maps; the
// keys typed into the main window made active again) and while a board
// sheet's OK waits on the instrument thread (the keys typed into the sheet,
// which has the keyboard; Space into the main window made active again).
// The board holds the Start's connection during the GUI wait and while a
// sheet waits, until both commands have been taken, so that they come
// while the Start works whatever the machine's speed; where the sheet
// opens as the Start works, only until the Start is under way. Each is
// taken the moment it is given, in the order given, and the last decides:
// a final Stop leaves nothing opened or pushed after it and the board let
// go; a final Start transmits, pane 2 saying "Transmitting".
// Every cell once, in one program run: each ends with the board let go.
class StartStopGivenAtOnceUnderAWindowManager : public StopDuringAWaitUnderAWindowManager {
 protected:
  enum class Moment { kGuiWait, kSheetOpens, kSheetOkWaits };
  static const char* Name(Moment m) {
    return m == Moment::kGuiWait ? "during a GUI wait"
           : m == Moment::kSheetOpens ? "as a board sheet opens"
                                      : "while a board sheet's OK waits";
  }
  // Adds the steps that give the command (Start or Stop) the way named
  // ("key", "click", "space") once `when` holds, its input kept in
  // given_[slot]; a key typed into the main window made active first where
  // `activate`, else where the keyboard is.
  void AddGive(Steps& steps, std::function<bool()> when, bool start, const std::string& way, bool activate,
               int slot) {
    const std::string main = std::to_string(MainWidget()->winId());
    const QString name = start ? QStringLiteral("Start") : QStringLiteral("Stop");
    auto give = [this, slot](const std::string& arguments) {
      given_[slot] = std::make_unique<XInput>(*fake_, arguments);
    };
    if (way == "click") {
      steps.Then(when, [this, give, name] { give(ClickOn(name)); });
      return;
    }
    if (way == "key") {
      const std::string key = start ? "F5" : "shift+F5";
      steps.Then(when, [give, main, key, activate] {
        give(activate ? "windowactivate --sync " + main + " key " + key : "key " + key);
      });
      return;
    }
    // Space: the main window active, the keyboard put on the button (as Tab
    // puts it; Tab itself would be held back by a wait), then Space typed
    // into the main window made active again. A window manager gives a
    // window the keyboard as it maps, and the program a sheet as it opens:
    // each step is taken again until the Space is taken, and a Space that
    // reached a widget instead was typed into another window, not onto the
    // button, and is typed again.
    steps.Then(when, [] {});
    steps.Then(
        [this, give, main, name, slot] {
          if (given_[slot] && !given_[slot]->Done()) return false;  // xdotool still works
          if (spaceTyped_) {
            if (hooks::KeysTakenAtOnce().presses > spaceCounts_.second) return true;
            if (keys_->Presses() == spaceCounts_.first) return false;  // not yet read
            spaceTyped_ = false;  // it reached a widget: again
          }
          if (!spaceMayGo_()) return false;
          if (QApplication::activeWindow() != MainWidget()) {
            give("windowactivate --sync " + main);
            return false;
          }
          QToolButton* b = ButtonNamed(name);
          if (b == nullptr) return false;
          if (QApplication::focusWidget() != b) {
            b->setFocus(Qt::TabFocusReason);
            return false;
          }
          spaceCounts_ = {keys_->Presses(), hooks::KeysTakenAtOnce().presses};
          spaceTyped_ = true;
          give("windowactivate --sync " + main + " key space");
          return false;
        },
        [this] { spaceTyped_ = false; });
  }
  // The steps of one cell: the first command, and once it is taken and
  // its xdotool has let go of every key and button, the second, as a
  // person's hand would. (A press is taken at once, and xdotool lets go a
  // little later: an F5 pressed by a second xdotool while the first still
  // holds Shift+F5 down is dropped by the X server, as a press of a key
  // already down.) Returns the number of commands taken before.
  size_t AddCell(Steps& steps, std::function<bool()> ready, bool startFirst, const std::string& startWay,
                 const std::string& stopWay, bool activate) {
    const size_t before = taken_.size();
    given_[0].reset();
    given_[1].reset();
    AddGive(steps, std::move(ready), startFirst, startFirst ? startWay : stopWay, activate, 0);
    AddGive(
        steps, [this, before] { return taken_.size() > before && given_[0] && given_[0]->Done(); }, !startFirst,
        startFirst ? stopWay : startWay, activate, 1);
    steps.Then([this, before] { return taken_.size() > before + 1; }, [] {});
    return before;
  }
  // The two commands were taken in the order given, both while `during`
  // held (it says where they were not).
  void ExpectTakenInOrder(size_t before, bool startFirst, const std::string& during) {
    ASSERT_EQ(taken_.size(), before + 2) << "commands taken";
    EXPECT_EQ(taken_[before].start, startFirst);
    EXPECT_EQ(taken_[before + 1].start, !startFirst);
    if (!during.empty()) {
      EXPECT_TRUE(taken_[before].inAWait && taken_[before + 1].inAWait) << "not both taken " << during;
    }
  }
  // The last command decided: a Start transmits (and is stopped again for
  // the next cell); after a Stop nothing was opened or pushed and the board
  // is let go.
  void ExpectTheLastDecided(bool startLast) {
    if (startLast) {
      EXPECT_TRUE(ServeUntil([&] { return EndedAs(true); }, 120000))
          << "the final Start does not transmit: " << ::testing::PrintToString(fake_->EventStrings())
          << "; pane 2 \"" << lv::WideToUtf8(hooks::StatusPaneTexts(Main().WindowId()).at(2)) << "\"";
      ASSERT_TRUE(Command(kCmdStop));
    } else {
      ASSERT_TRUE(given_[1]);
      const size_t from = StopGivenAt(*given_[1]);
      ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
      ExpectNothingOnTheAirSince(from);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
  }

  std::unique_ptr<XInput> given_[2];
  // Space goes once this holds.
  std::function<bool()> spaceMayGo_ = [] { return true; };
  // Keys that reached a widget and keys taken at once, before a Space.
  std::pair<size_t, size_t> spaceCounts_;
  bool spaceTyped_ = false;
};

TEST_F(StartStopGivenAtOnceUnderAWindowManager, TheLastGivenDecidesWhateverTheProgramWaitsOn) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(WatchCommands());
  const int stallMs = 60;
  fake_->SetStallAll(stallMs);
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  auto sheet = [&]() -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == title) return w;
    }
    return nullptr;
  };
  int cell = 0;
  for (const Moment moment : {Moment::kGuiWait, Moment::kSheetOpens, Moment::kSheetOkWaits}) {
    for (const bool startFirst : {true, false}) {
      for (const std::string startWay : {"key", "click", "space"}) {
        for (const std::string stopWay : {"key", "click", "space"}) {
          const std::string name = std::string(startFirst ? "Start by " : "Stop by ") +
                                   (startFirst ? startWay : stopWay) + (startFirst ? ", Stop by " : ", Start by ") +
                                   (startFirst ? stopWay : startWay) + " " + Name(moment);
          SCOPED_TRACE(name);
          Steps steps(std::chrono::seconds(30));
          if (moment == Moment::kGuiWait) {
            // The board holds the Start's connection (its answer to PRINT)
            // until both commands have been taken, so that they come while
            // it works however long they take to come.
            fake_->HoldNextPrint(50);
            ASSERT_NO_FATAL_FAILURE(StartSlowly(1));
            ASSERT_TRUE(ServeUntil([&] { return fake_->Holding(); }, 60000));
            lv::PlatformEvent over;
            const size_t before = AddCell(steps, [] { return true; }, startFirst, startWay, stopWay, false);
            steps.Then([] { return true; },
                       [&] {
                         fake_->ReleaseHold();
                         over.Set();
                       });
            EXPECT_EQ(lv::GuiWait(over, 60000), lv::WaitResult::Signalled);
            fake_->ReleaseHold();
            ASSERT_NO_FATAL_FAILURE(ExpectTakenInOrder(before, startFirst, "in the wait"));
          } else if (moment == Moment::kSheetOpens) {
            // Every other cell, the board holds the Start's connection (its
            // answer to PRINT), so the sheet, filled before it is shown,
            // waits on the instrument thread until both commands have been
            // taken, however long they take to come: the first is given once
            // the program waits. In the others the first is given as the
            // sheet maps, once it is shown.
            const bool inTheWait = cell % 2 == 0;
            fake_->HoldNextPrint(50);
            ASSERT_NO_FATAL_FAILURE(StartSlowly(1));
            ASSERT_TRUE(ServeUntil([&] { return fake_->Holding(); }, 60000));
            if (!inTheWait) fake_->ReleaseHold();  // the Start goes on as the sheet opens
            // Space onto a button of the main window once the sheet is on
            // screen (the window manager then no longer gives it the
            // keyboard): the board lets the Start go on first.
            spaceMayGo_ = [&] {
              fake_->ReleaseHold();
              return sheet() != nullptr && sheet()->windowHandle()->isExposed();
            };
            auto first = [&, inTheWait] { return inTheWait ? lv::IsModalActive() : sheet() != nullptr; };
            const size_t before = AddCell(steps, first, startFirst, startWay, stopWay, true);
            steps.Then([] { return true; }, [&] { fake_->ReleaseHold(); });
            ASSERT_TRUE(Command(kCmdAd9361Control));
            const bool done =
                ServeUntil([&] { return steps.Done() && sheet() != nullptr && !lv::IsModalActive(); }, 120000);
            fake_->ReleaseHold();
            ASSERT_TRUE(done) << steps.Left() << " steps left; " << ::testing::PrintToString(fake_->EventStrings());
            const bool spaceGiven = startWay == "space" || stopWay == "space";
            ASSERT_NO_FATAL_FAILURE(
                ExpectTakenInOrder(before, startFirst, inTheWait && !spaceGiven ? "as the sheet's opening waited" : ""));
            QPointer<QWidget> open = sheet();
            ASSERT_TRUE(hooks::PressCloseBox(open.data()));
            ASSERT_TRUE(ServeUntil([&] { return !open || !open->isVisible(); }, 30000));
            spaceMayGo_ = [] { return true; };
          } else {
            // The sheet opened with the board idle, a Start begun whose
            // connection the board holds (its answer to PRINT), then OK by
            // Return in the sheet: the OK waits on the instrument thread
            // until the board lets the Start go on, which it does once both
            // commands have been taken, however long they take to come.
            ASSERT_TRUE(Command(kCmdAd9361Control));
            ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
            QPointer<QWidget> open = sheet();
            fake_->ClearEvents();
            fake_->HoldNextPrint(50);
            ASSERT_TRUE(Command(kCmdStart));
            ASSERT_TRUE(ServeUntil([&] { return fake_->Holding(); }, 60000));
            auto okWaits = [&] { return lv::IsModalActive() && open && open->isVisible(); };
            const size_t before = AddCell(steps, okWaits, startFirst, startWay, stopWay, false);
            steps.Then([] { return true; }, [&] { fake_->ReleaseHold(); });
            ASSERT_NO_FATAL_FAILURE(Type("Return"));
            ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 120000));
            fake_->ReleaseHold();
            ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left";
            ASSERT_TRUE(ServeUntil([&] { return !open || !open->isVisible(); }, 60000)) << "OK did not close the sheet";
            ASSERT_NO_FATAL_FAILURE(ExpectTakenInOrder(before, startFirst, "while the OK waited"));
          }
          ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
          ASSERT_NO_FATAL_FAILURE(ExpectTheLastDecided(!startFirst));
          MovePointerAway();
          ++cell;
          if (::testing::Test::HasFailure()) break;
        }
        if (::testing::Test::HasFailure()) break;
      }
      if (::testing::Test::HasFailure()) break;
    }
    if (::testing::Test::HasFailure()) break;
  }
  if (::testing::Test::HasFailure()) {
    ASSERT_TRUE(Command(kCmdExit));
    ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
    return;
  }
  // Last, F5 and then the main window's close box in one GUI wait: the
  // Start is taken at once, the close box's Stop after it decides, and the
  // program ends with nothing opened or pushed after the close box.
  SCOPED_TRACE("F5, then the close box, during a GUI wait");
  fake_->HoldNextPrint(50);  // until the close box has been pressed
  ASSERT_NO_FATAL_FAILURE(StartSlowly(1));
  ASSERT_TRUE(ServeUntil([&] { return fake_->Holding(); }, 60000));
  lv::PlatformEvent over;
  size_t closedAt = 0;
  Steps steps(std::chrono::seconds(30));
  const size_t before = taken_.size();
  AddGive(steps, [] { return true; }, true, "key", false, 0);
  steps.Then([&] { return taken_.size() > before; },
             [&] {
               closedAt = fake_->Events().size();
               EXPECT_TRUE(hooks::PressCloseBox(MainWidget()));
               fake_->ReleaseHold();
               over.Set();
             });
  EXPECT_EQ(lv::GuiWait(over, 60000), lv::WaitResult::Signalled) << "F5 was not taken in the wait";
  fake_->ReleaseHold();
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000)) << "the close box did not end the program";
  EXPECT_TRUE(ClosedByTheProgram()) << ::testing::PrintToString(fake_->EventStrings());
  ExpectNothingOnTheAirSince(closedAt);
}

// F5 and Shift+F5 typed into the file dialog a board sheet's Browse opens
// (modal to the sheet only: the main window is not blocked) start and stop
// nothing, as in every modal window of the program: there F5 is the file
// dialog's own key. Known by F12 typed after them, which nothing uses.
TEST_F(KeyboardUnderAWindowManager, F5InASheetsBrowseDialogStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
  QPointer<QWidget> sheet = QApplication::activeWindow();
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->tabText(i) == QStringLiteral("Xmtr 1")) tabs->setCurrentIndex(i);
  }
  ASSERT_TRUE(ServeUntil([&] { return tabs->tabText(tabs->currentIndex()) == QStringLiteral("Xmtr 1"); }, 30000));
  QPointer<QPushButton> browse;
  for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("Browse") && b->isVisible()) browse = b;
  }
  ASSERT_TRUE(browse);
  fake_->ClearEvents();
  const size_t taken = hooks::KeysTakenAtOnce().presses;
  for (const char* key : {"F5", "shift+F5"}) {
    SCOPED_TRACE(key);
    QPointer<QFileDialog> dialog;
    size_t f12 = 0;
    lv_test::Steps steps;
    // The dialog's loop runs inside the click: the steps go on from a
    // timer there.
    steps.Then([&] { return Holds(dialog = ShownFileDialog()); },
               [&] {
                 f12 = keys_->ReleasesOf(Qt::Key_F12);
                 TypeKeys({QStringLiteral("key"), QString::fromUtf8(key), QStringLiteral("F12")}, 2);
               });
    steps.Then([&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; }, [&] { dialog->reject(); });
    QTimer::singleShot(0, browse, [browse] { browse->click(); });
    ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 60000))
        << steps.Left() << " steps left";
    EXPECT_EQ(hooks::KeysTakenAtOnce().presses, taken) << key << " in the file dialog was taken as Start or Stop";
    ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
  }
  EXPECT_FALSE(fake_->WaitForEvent("CONNECT", 0)) << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_TRUE(hooks::PressCloseBox(sheet.data()));
  ASSERT_TRUE(ServeUntil([&] { return !sheet || !sheet->isVisible(); }, 30000));
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Keys typed while the program waits whose meaning depends on the keys
// before them, through the X server while a Start waits on the board's
// connection set-up (the board holds it until the keys are in): with the
// keyboard on the plot area, F6 (to the toolbar's Start) and Space (press
// it), then Shift+F5 or a click on Stop; and with the keyboard on Start,
// Space, Tab, Space. A key kept in the wait acts at its turn, once those
// before it have acted, and a Start given before the last Stop taken never
// acts after it: each ends stopped, the Stop the last command taken.
class KeysInOrderDuringAWaitUnderAWindowManager : public StopDuringAWaitUnderAWindowManager {
 protected:
  // Puts the keyboard on the plot area (empty name) or the toolbar button
  // named, as F6 and Tab put it.
  void PutKeyboardOn(const QString& button) {
    QWidget* target = nullptr;
    if (button.isEmpty()) {
      for (QWidget* w : MainWidget()->findChildren<QWidget*>()) {
        if (w->inherits("QMdiArea") && w->isVisible()) target = w;
      }
    } else {
      target = ButtonNamed(button);
    }
    ASSERT_NE(target, nullptr);
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == target; }, 30000)) << FocusName();
  }
};

TEST_F(KeysInOrderDuringAWaitUnderAWindowManager, AKeyKeptInAWaitActsAtItsTurnAndNeverAfterALaterStop) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(WatchCommands());
  fake_->SetStallAll(60);
  struct Case {
    const char* name;
    QString keyboardOn;  // empty: the plot area
    std::string keys;    // typed in one xdotool run
    bool clickStop;      // then a click on Stop, once the keys are kept
  };
  const Case cases[] = {
      {"F6, Space, Shift+F5", QString(), "F6 space shift+F5", false},
      {"F6, Space, a click on Stop", QString(), "F6 space", true},
      {"Space, Tab, Space on Start", QStringLiteral("Start"), "space Tab space", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    ASSERT_NO_FATAL_FAILURE(PutKeyboardOn(c.keyboardOn));
    fake_->ClearEvents();
    fake_->HoldNextPrint(50);
    ASSERT_TRUE(Command(kCmdStart));
    ASSERT_TRUE(ServeUntil([&] { return fake_->Holding(); }, 60000));
    const size_t before = taken_.size();
    auto stopTaken = [&] {
      for (size_t k = before; k < taken_.size(); ++k) {
        if (!taken_[k].start) return true;
      }
      return false;
    };
    // Every key typed has been read: taken at once, or kept (a press and a
    // release each).
    const size_t typedKeys = c.clickStop ? 2 : 3;
    auto allRead = [&] {
      const size_t keptAndTaken = lv::test_hooks::PendingKeptKeys() / 2 + (taken_.size() - before);
      return keptAndTaken >= typedKeys || stopTaken();
    };
    lv::PlatformEvent over;
    std::unique_ptr<XInput> typed;
    std::unique_ptr<XInput> click;
    Steps steps(std::chrono::seconds(30));
    steps.Then([] { return true; }, [&] { typed = std::make_unique<XInput>(*fake_, "key " + c.keys); });
    if (c.clickStop) {
      steps.Then([&] { return typed->Done() && allRead(); },
                 [&] { click = std::make_unique<XInput>(*fake_, ClickOn(QStringLiteral("Stop"))); });
      steps.Then([&] { return click->Done() && stopTaken(); }, [&] { over.Set(); });
    } else {
      steps.Then([&] { return typed->Done() && allRead(); }, [&] { over.Set(); });
    }
    EXPECT_EQ(lv::GuiWait(over, 60000), lv::WaitResult::Signalled);
    fake_->ReleaseHold();
    ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left";
    // The keys kept in the wait have acted (F12, typed after them, comes
    // behind them).
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    ASSERT_TRUE(ServeUntil([&] { return lv::test_hooks::PendingKeptKeys() == 0; }, 60000)) << "keys still kept";
    std::string order;
    for (size_t k = before; k < taken_.size(); ++k) order += taken_[k].start ? "Start " : "Stop ";
    const bool endsStopped = taken_.size() > before && !taken_.back().start;
    EXPECT_TRUE(endsStopped) << "commands taken: " << order;
    if (!endsStopped) {
      ASSERT_TRUE(Command(kCmdStop));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectEndedStopped());
    MovePointerAway();
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The AD9361 sheet by keyboard, keys typed through the X server: on its
// "Xmtr 1" page, an attenuation half typed, Tab from File Name to Browse and
// Return opens the file dialog over the sheet, not the sheet's OK. A path
// typed there and Return, Return at once: the first opens the file; the
// second lands where the keyboard comes back, on Browse, and opens the file
// dialog again (or nowhere, where the keyboard came back only after the key
// was typed). The sheet stays open with what was typed; Escape closes the
// second dialog, and Return in File Name then presses OK, which applies the
// file and the attenuation.
TEST_F(KeyboardUnderAWindowManager, ReturnOnAFocusedBrowseOpensTheFileDialogNotTheSheetsOk) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  const std::wstring file = WriteIqbin("browsed.iqbin", std::vector<CQComplex>(500, CQComplex(0.25f, -0.25f)));
  const QString path = QString::fromStdWString(file);
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  auto active = [](const QString& t) { return ActiveWithKeyboard(t); };
  auto focusNamed = [](const char* name) {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr && w->accessibleName() == QString::fromUtf8(name);
  };
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([&] { return active(title); }, 30000));
  QPointer<QWidget> sheet = QApplication::activeWindow();
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < 5 && tabs->tabText(tabs->currentIndex()) != "Xmtr 1"; ++i) {
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  }
  ASSERT_EQ(tabs->tabText(tabs->currentIndex()), "Xmtr 1");
  for (int i = 0; i < 20 && !focusNamed("Attenuation (dB)"); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(focusNamed("Attenuation (dB)")) << FocusName();
  QPointer<QLineEdit> attenuation = static_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NO_FATAL_FAILURE(TypeIntoField(attenuation, QStringLiteral("23")));
  for (int i = 0; i < 20 && !focusNamed("File Name"); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(focusNamed("File Name")) << FocusName();
  QPointer<QLineEdit> fileName = static_cast<QLineEdit*>(QApplication::focusWidget());
  auto onBrowse = [] {
    auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget());
    return b != nullptr && b->text() == "Browse";
  };
  for (int i = 0; i < 20 && !onBrowse(); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  QPointer<QPushButton> browse = qobject_cast<QPushButton*>(QApplication::focusWidget());
  ASSERT_TRUE(browse && browse->text() == "Browse") << FocusName();
  EXPECT_TRUE(browse->isDefault()) << "the focused Browse is not drawn as the button Return presses";
  EXPECT_TRUE(sheet->grab().save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/ad9361_focused_browse_window_manager.png")));

  // Return on Browse: the file dialog, over the sheet that stays open. The
  // dialogs' own loops run inside the presses, so the steps go on from a
  // timer there.
  QPointer<QFileDialog> first;
  QPointer<QFileDialog> second;
  bool retyping = false;
  bool escaping = false;
  bool sheetOpenAtSecond = false;
  QString nameAtSecond;
  QString attenuationAtSecond;
  lv_test::Steps steps;
  // The path typed into its name box, once the Return's release too has
  // been taken in (typed as the dialog opened, it is the dialog's): the
  // keys typed next are counted from there, so that an earlier key's
  // release coming late is never taken for theirs (an Escape typed again
  // while the first one is still on its way closes the dialog).
  bool firstOpened = false;
  steps.Then([&] { return (firstOpened = Holds(first = ShownFileDialog())) && Typed(); },
             [&] {
               TypeKeys({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), path},
                        1 + static_cast<size_t>(path.size()));
             });
  // Once it shows the path, with no list of completions open to take the
  // first Return (Escape closes the list alone), Return, Return at once.
  steps.Then(
      [&] {
        auto* box = first ? first->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!Typed() || box == nullptr) return false;
        if (box->text() != path) {
          if (!retyping) {
            retyping = true;
            TypeKeys({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), path},
                     1 + static_cast<size_t>(path.size()));
          } else {
            retyping = false;
          }
          return false;
        }
        if (QApplication::activePopupWidget() != nullptr) {
          if (!escaping) {
            escaping = true;
            TypeKeys({QStringLiteral("key"), QStringLiteral("Escape")}, 1);
          } else {
            escaping = false;
          }
          return false;
        }
        return first && first->isVisible();
      },
      [&] { TypeKeys({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("Return")}, 2); });
  // The second Return, typed as the first dialog closed, goes where the
  // keyboard comes back, to Browse, which opens a second file dialog over
  // the sheet (Escape closes it); or, where the keyboard came back only
  // after the key's time, nowhere. Either way the sheet stays open with
  // what was typed. Settled without a second dialog means: the sheet has
  // held the keyboard on Browse, with no file dialog, for two seconds (a
  // kept key goes or is dropped well within that).
  std::chrono::steady_clock::time_point settledSince{};
  bool settled = false;
  steps.Then(
      [&] {
        if (first && first->isVisible()) return false;
        QFileDialog* now = ShownFileDialog();
        if (now != nullptr && now != first.data() && Holds(now)) {
          second = now;
          return true;
        }
        const bool still = now == nullptr && Holds(sheet) && browse && browse->hasFocus();
        if (!still) {
          settledSince = {};
          return false;
        }
        const auto clock = std::chrono::steady_clock::now();
        if (settledSince == std::chrono::steady_clock::time_point{}) settledSince = clock;
        settled = clock - settledSince >= std::chrono::seconds(2);
        return settled;
      },
      [&] {
        sheetOpenAtSecond = sheet && sheet->isVisible();
        nameAtSecond = fileName ? fileName->text() : QString();
        attenuationAtSecond = attenuation ? attenuation->text() : QString();
        if (second) Type("Escape");
      });
  ASSERT_NO_FATAL_FAILURE(Type("Return"));
  EXPECT_TRUE(ServeUntil([&] { return (steps.Done() || steps.Stalled()) && lv::OpenModalCount() == 0; }, 300000))
      << steps.Left() << " steps left";
  ASSERT_TRUE(steps.Done()) << "the keyboard on " << FocusName()
                            << (firstOpened ? "" : "; Return on Browse opened no file dialog")
                            << (sheet && sheet->isVisible() ? "" : "; the sheet closed");
  EXPECT_TRUE(sheetOpenAtSecond) << "the second Return closed the half-typed sheet";
  EXPECT_EQ(nameAtSecond, path);
  EXPECT_EQ(attenuationAtSecond, "23");
  ASSERT_TRUE(sheet && sheet->isVisible());
  // After the Escape: back on the sheet, on Browse, nothing lost.
  ASSERT_TRUE(ServeUntil([&] { return ShownFileDialog() == nullptr && active(title); }, 30000));
  EXPECT_TRUE(ServeUntil([&] { return browse && browse->hasFocus(); }, 10000)) << FocusName();
  EXPECT_EQ(fileName->text(), path);
  // Back into File Name, and Return: OK, which applies.
  for (int i = 0; i < 20 && !focusNamed("File Name"); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
  ASSERT_TRUE(focusNamed("File Name")) << FocusName();
  ASSERT_NO_FATAL_FAILURE(Type("Return"));
  EXPECT_TRUE(ServeUntil([&] { return sheet && !sheet->isVisible(); }, 30000)) << "Return in File Name did not press OK";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  std::wstring chosen;
  app_->Threads().dataManager->GetParam(&chosen, CWMultiDataMgrThread::kParamFileName, 0);
  EXPECT_EQ(chosen, file);
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// A value typed over a reopened sheet's field replaces it. Xmtr 1's
// attenuation set to 2 by keys and Return (the sheet closes); the sheet
// opened again comes back on Xmtr 1 with the keyboard in Attenuation, its
// whole text selected: "5" typed there and Return leave 5, not 52, and the
// next Start writes the board's gain as -5 dB.
TEST_F(KeyboardUnderAWindowManager, AValueTypedInAReopenedSheetsFieldReplacesItsValue) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  auto focusNamed = [](const char* name) {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr && w->accessibleName() == QString::fromUtf8(name);
  };
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
  QPointer<QWidget> sheet = QApplication::activeWindow();
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < 5 && tabs->tabText(tabs->currentIndex()) != "Xmtr 1"; ++i) {
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
  }
  ASSERT_EQ(tabs->tabText(tabs->currentIndex()), "Xmtr 1");
  for (int i = 0; i < 20 && !focusNamed("Attenuation (dB)"); ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
  ASSERT_TRUE(focusNamed("Attenuation (dB)")) << FocusName();
  QPointer<QLineEdit> attenuation = static_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NO_FATAL_FAILURE(TypeIntoField(attenuation, QStringLiteral("2")));
  ASSERT_NO_FATAL_FAILURE(Type("Return"));
  ASSERT_TRUE(ServeUntil([&] { return sheet && !sheet->isVisible(); }, 30000)) << "Return did not press OK";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());

  // Opened again: on Xmtr 1, the keyboard in Attenuation.
  ASSERT_TRUE(Command(kCmdAd9361Control));
  ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
  ASSERT_TRUE(ServeUntil([&] { return attenuation && attenuation->hasFocus(); }, 10000)) << FocusName();
  ASSERT_EQ(attenuation->text(), QStringLiteral("2"));
  ASSERT_NO_FATAL_FAILURE(TypeKeys({QStringLiteral("type"), QStringLiteral("5")}, 1));
  ASSERT_TRUE(ServeUntil([&] { return Typed() && attenuation && attenuation->text() != QStringLiteral("2"); }, 30000));
  EXPECT_EQ(attenuation->text(), QStringLiteral("5"));
  ASSERT_NO_FATAL_FAILURE(Type("Return"));
  ASSERT_TRUE(ServeUntil([&] { return sheet && !sheet->isVisible(); }, 30000)) << "Return did not press OK";
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());

  // Start: the board's transmitter 1 gain is written as typed.
  fake_->ClearEvents();
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("F5"));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITEBUF", 0); }, 60000))
      << ::testing::PrintToString(fake_->EventStrings());
  std::vector<std::string> gains;
  for (const std::string& w : fake_->EventStrings({"WRITE"})) {
    if (w.find("ad9361-phy OUTPUT voltage0 hardwaregain") != std::string::npos) gains.push_back(w);
  }
  ASSERT_FALSE(gains.empty()) << ::testing::PrintToString(fake_->EventStrings());
  EXPECT_EQ(gains.back(), "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -5.000000") << ::testing::PrintToString(gains);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+F5"));
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The board's address in Instrument Connection, typed through the X server
// and applied by Return, then typed again as a user retypes it: with the
// dialog reopened (its keyboard back in the address's last part). Each time the whole address typed is the address stored, also when
// it is the one shown.
TEST_F(KeyboardUnderAWindowManager, AnAddressTypedOverTheAddressReplacesIt) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  const QString title = QStringLiteral("Instrument Connection");
  auto stored = [&] {
    void* p = nullptr;
    app_->Threads().instrumentManager->GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> s(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    return s && s->GetIPAddress() != nullptr ? lv::WideToUtf8(s->GetIPAddress()) : std::string();
  };
  auto inAddress = [] {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr && w->accessibleName().contains(QStringLiteral("octet"));
  };
  enum class Way { kFirst, kReopened };
  const std::pair<Way, const char*> ways[] = {{Way::kFirst, "first typed"},
                                              {Way::kReopened, "reopened"},
                                              {Way::kReopened, "reopened, the same address"}};
  const char* typed[] = {"127.0.0.1", "10.20.30.40", "10.20.30.40"};
  for (size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(std::string(ways[i].second) + ": " + typed[i]);
    ASSERT_TRUE(Command(kCmdConnect));
    ASSERT_TRUE(ServeUntil([&] { return ActiveWithKeyboard(title); }, 30000));
    QPointer<QWidget> dialog = QApplication::activeWindow();
    // F12, which nothing uses: once Qt has it, it has taken in every event
    // of the dialog's opening before it.
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("F12"));
    switch (ways[i].first) {
      case Way::kFirst:
        for (int k = 0; k < 20 && !inAddress(); ++k) ASSERT_NO_FATAL_FAILURE(TypeAndWait("Tab"));
        break;
      case Way::kReopened:
        break;
    }
    ASSERT_TRUE(ServeUntil([&] { return inAddress(); }, 10000)) << FocusName();
    const QString address = QString::fromUtf8(typed[i]);
    QStringList keys{QStringLiteral("key")};
    for (QChar c : address) keys << (c == QLatin1Char('.') ? QStringLiteral("period") : QString(c));
    keys << QStringLiteral("Return");
    ASSERT_NO_FATAL_FAILURE(TypeKeys(keys, static_cast<size_t>(address.size()) + 1));
    ASSERT_TRUE(ServeUntil([&] { return Arrived() && dialog && !dialog->isVisible(); }, 30000))
        << "Return did not apply the address; " << keys_->Presses() << " presses of " << pressTarget_ << "; "
        << lv_test::XdotoolTrail();
    EXPECT_EQ(stored().rfind(typed[i], 0), 0u) << stored();
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

}  // namespace


// Active Windows closed by its own buttons as soon as the program shows it,
// before the window manager has put it on the screen (as the fixture's
// steps do, and a loaded machine does to a quick user): Qt activates it late, once the window manager
// reports it mapped, when it is already hidden. Each time, in turn showing
// and hiding a plot window, the main window is active again in Qt as in the
// X server and its keyboard is where a person sees it.
TEST_F(KeyboardUnderAWindowManager, ActiveWindowsClosedAtOnceLeavesTheMainWindowActive) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("round " + std::to_string(i + 1));
    const bool show = i % 2 == 0;
    ASSERT_TRUE(Command(kCmdActiveWindows));
    CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
    ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
    dlg.SetCheck(kIdcActivePlotsShowIq, show ? lv::kChecked : lv::kUnchecked);
    ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsApply));
    ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsClose));
    ASSERT_TRUE(ServeUntil([&] { return !dlg.IsVisible(); }));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_EQ(FocusFault(), "");
    // The plot window shows or hides as its plot thread gets to it.
    if (show) {
      EXPECT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
    } else {
      EXPECT_TRUE(ServeUntil([&] { return FocusOnPlotArea(); })) << FocusName();
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Qt's X11 plugin says that no window of the program is active when, 400 ms
// after one lost the keyboard, it has not heard which window got it. On a
// loaded machine that comes when the window manager has already given the
// keyboard to the main window (a dialog closed), and Qt hears of no
// activation after it. F12 typed into the main window then, while a wait
// holds it (the start-up's hold here) or not: the main window is active for
// Qt again (its shortcuts work) and the F12 reaches it, never kept until it
// is dropped. Qt left without an active window both ways: by that report,
// through Qt's queue of window-system events, and by one processed at once,
// past the program's handler (then keys kept for the window the X server
// gives the keyboard to find no window active for Qt).
TEST_F(KeyboardUnderAWindowManager, KeysWhileQtNamesNoActiveWindowGoWhereTheXServerHasTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  QWidget* main = MainWidget();
  struct Way {
    const char* name;
    bool atOnce;  // the report processed at once, past the program's handler
    bool held;    // the F12 typed while a wait holds the main window
  };
  const Way ways[] = {{"reported, no wait", false, false},
                      {"reported, the key kept in a wait", false, true},
                      {"processed at once, the key kept in a wait", true, true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (QApplication::activeWindow() == nullptr && XFocusIs(main)) {
      // Left so by the way before (which has failed): each way on its own.
      QWindowSystemInterface::handleWindowActivated(main->windowHandle(), Qt::ActiveWindowFocusReason);
    }
    ASSERT_TRUE(ServeUntil([&] { return Holds(main); }, 30000)) << "the main window is not active";
    const size_t f12 = keys_->ReleasesOf(Qt::Key_F12);
    const size_t kept = hooks::PendingKeptKeys();
    auto reportNoneActive = [&] {
      if (way.atOnce) {
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            nullptr, Qt::ActiveWindowFocusReason);
      } else {
        QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
        QWindowSystemInterface::flushWindowSystemEvents();
      }
    };
    bool bothKept = true;
    if (way.held) {
      lv::HoldMainWindowKeys(true);
      ASSERT_NO_FATAL_FAILURE(Type("F12"));
      bothKept = ServeUntil([&] { return hooks::PendingKeptKeys() >= kept + 2; }, 30000);
      reportNoneActive();
      lv::HoldMainWindowKeys(false);
    } else {
      reportNoneActive();
      ASSERT_NO_FATAL_FAILURE(Type("F12"));
    }
    ASSERT_TRUE(bothKept) << "the F12 was not kept; kept keys " << hooks::PendingKeptKeys();
    EXPECT_TRUE(XFocusIs(main)) << "the X server no longer gives the main window the keyboard";
    auto typed = [&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; };
    EXPECT_TRUE(ServeUntil([&] { return typed() && QApplication::activeWindow() == main; }, 30000))
        << (typed() ? "F12 was typed" : "F12 never arrived") << "; active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                    : std::string("none"))
        << "; kept keys " << hooks::PendingKeptKeys();
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

namespace {

// How Yes is answered ("Return" on Yes, "alt+y") and how long after the
// answer (and apart) the next keys are typed.
struct QuickKeys {
  const char* answer;
  std::vector<int> gapsMs;
};
void PrintTo(const QuickKeys& k, std::ostream* os) {
  *os << "Yes by " << k.answer << ", the keys " << ::testing::PrintToString(k.gapsMs) << " ms after";
}

class KeysAfterASaveUnderAWindowManager : public KeyboardUnderAWindowManager,
                                          public ::testing::WithParamInterface<QuickKeys> {
 protected:
  static std::string ActiveName() {
    return QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                   : std::string("none");
  }
};

// A quick keyboard user saves again at once: after a save over an existing
// file is answered Yes (by Return on Yes, or by Alt+Y), Alt, Down and
// Return are typed in one go, 0, 100 or 300 ms after the answer and as far
// apart, without waiting for the program. The main window keeps them: its
// File menu opens and its first item, Save Settings, answers every time.
// Save Settings (from the main window's menu) and Save Image (from a plot
// window's pop-up menu). Right after the first save the program runs the
// arrangement the plot windows asked for (put off while the dialog was
// open), whose waits on the plot threads hold the keys back: they come
// once it is over. After Save Image the answer is the Save Settings dialog;
// after Save Settings it may also be the refusal of a second save while the
// first one's chain still runs (the keys come as the chain goes on). Nothing
// else will do: no menu, a menu and nothing chosen, or both answers. The long
// suite runs it ten times.
TEST_P(KeysAfterASaveUnderAWindowManager, AltDownReturnTypedRightAfterYesOpenTheFileMenusFirstItem) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
  struct Kind {
    const char* title;
    fs::path file;
    bool fromPlot;  // started from the plot window's pop-up menu, else from the main window's menu
  };
  const Kind kinds[] = {{"Save Settings", work_ / "kept.config", false}, {"Save Image", work_ / "plot.png", true}};
  const char* answers[] = {GetParam().answer};
  const std::vector<int>& gapsMs = GetParam().gapsMs;
  const QString again = QStringLiteral("Save Settings");
  const std::string kChainRuns = "Settings are being saved or recalled. Try again when that has finished.";
  size_t refusals = 0;  // the second saves refused while the first one's chain ran
  ShownWatch watch;
  for (const Kind& kind : kinds) {
    const QString title = QString::fromUtf8(kind.title);
    const QString path = QString::fromStdString(kind.file.string());
    for (const char* answer : answers) {
      for (int gap : gapsMs) {
        const std::string trace = std::string(kind.title) + ", Yes by " + answer + ", then Alt, Down, Return " +
                                  std::to_string(gap) + " ms apart";
        SCOPED_TRACE(trace);
        const std::string old = "an old file " + std::to_string(gap) + answer;
        {
          std::ofstream(kind.file, std::ios::binary) << old;
        }
        lv_test::Steps steps;
        SaveAnswer save;
        TypeTheSavesName(steps, save, title, path);
        // The question holds the keyboard; for Return, with Yes focused.
        steps.Then([&] { return QuestionReadyFor(save, answer); },
            [&] {
              // One xdotool run: the answer, then the three keys, none
              // waiting for the program.
              QStringList keys = {QStringLiteral("key"), QString::fromUtf8(answer)};
              if (gap > 0) keys << QStringLiteral("sleep") << QString::number(gap / 1000.0);
              keys << QStringLiteral("key");
              if (gap > 0) keys << QStringLiteral("--delay") << QString::number(gap);
              keys << QStringLiteral("alt") << QStringLiteral("Down") << QStringLiteral("Return");
              watch.Clear();
              // Down and Return, and the answer's Return (Alt alone is not
              // counted, and Alt+Y's Y goes to the button as its key).
              TypeKeys(keys, std::string(answer) == "Return" ? 3 : 2);
            });
        // The program's answer to the keys: the Save Settings dialog again
        // (shown after the question), holding the keyboard, which Escape
        // closes; or, after Save Settings, the refusal of a second save.
        // (A step: the dialog's wait runs inside this test's.)
        QPointer<QFileDialog> next;
        bool escaped = false;
        const size_t errorsBefore = shown_->Messages().size();
        auto refused = [&] { return shown_->Messages().size() > errorsBefore; };
        steps.Then(
            [&] {
              if (!Arrived()) return false;
              if (refused()) return true;
              if (watch.Count("dialog " + again.toStdString()) == 0) return false;
              for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QFileDialog*>(w);
                if (d != nullptr && d->isVisible() && d->windowTitle() == again) next = d;
              }
              return Holds(next);
            },
            [&] {
              if (refused()) return;
              escaped = true;
              TypeKeys({QStringLiteral("key"), QStringLiteral("Escape")}, 1);
            });
        if (kind.fromPlot) {
          ASSERT_NE(FocusedPlotWindow(), nullptr) << FocusName();
          ASSERT_NO_FATAL_FAILURE(MovePointerAway());
          MenuTrail trail;
          ASSERT_NO_FATAL_FAILURE(Type("Menu"));
          ASSERT_NO_FATAL_FAILURE(PickFromPopup(QStringLiteral("Save Image..."), &trail));
        } else {
          ASSERT_TRUE(Command(kCmdSaveSettings));
        }
        // The test's own wait: the answer and the keys typed, every key
        // taken in by Qt (their presses: a Return's release may go to the
        // menu it closed).
        ASSERT_TRUE(ServeUntil([&] { return steps.Left() <= 1 && Arrived(); }, 60000))
            << "the dialog or its question was not shown, or the keys never reached Qt: " << steps.Left()
            << " steps left; active: " << ActiveName();
        ASSERT_TRUE(ServeUntil([&] { return FileBytes(kind.file) != old; }, 60000)) << "the file was not replaced";
        // The program's: the dialog opened (then closed by the Escape), or
        // the second save was refused; either from the File menu.
        const bool opened = ServeUntil([&] { return steps.Done(); }, 30000);
        EXPECT_TRUE(opened) << "Alt, Down, Return typed after Yes did not open Save Settings; shown after the answer: "
                            << watch.Said() << "; active: " << ActiveName() << ", the keyboard on " << FocusName()
                            << ", open modal things: " << lv::OpenModalCount();
        EXPECT_EQ(watch.Count("menu File"), 1u) << "shown after the answer: " << watch.Said();
        if (refused()) {
          const std::vector<std::string> said = shown_->Messages();
          EXPECT_FALSE(kind.fromPlot) << "no settings chain ran, yet the keys' Save Settings said " << said.back();
          EXPECT_EQ(std::vector<std::string>(said.begin() + static_cast<std::ptrdiff_t>(errorsBefore), said.end()),
                    std::vector<std::string>{kChainRuns})
              << "shown after the answer: " << watch.Said();
          EXPECT_EQ(watch.Count("dialog " + again.toStdString()), 0u) << "shown after the answer: " << watch.Said();
          ++refusals;
        }
        if (!opened) {
          // Whatever the keys left open is closed, so that the next round
          // starts from the main window.
          while (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
        }
        ASSERT_TRUE(ServeUntil([&] { return (!escaped || Arrived()) && lv::OpenModalCount() == 0; }, 30000))
            << "the dialog did not close";
        ASSERT_TRUE(WaitChainEnd(60000));
        ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
        if (kind.fromPlot && FocusedPlotWindow() == nullptr) {
          // Save Image starts from the plot: the keyboard goes back into it.
          ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
          ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; })) << FocusName();
        }
      }
    }
  }
  // Nothing else was said: only the refusals counted above.
  EXPECT_EQ(shown_->Messages(), std::vector<std::string>(refusals, kChainRuns));
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Keys typed while the program waits on a worker are kept and come, whole
// and in order, once the wait is over: the quick suite runs each way once
// (app_main_window_keyboard_after_save), the long suite ten times.
INSTANTIATE_TEST_SUITE_P(Yes, KeysAfterASaveUnderAWindowManager,
                         ::testing::Values(QuickKeys{"Return", {0, 100, 300}}, QuickKeys{"alt+y", {0, 100, 300}}),
                         [](const auto& info) {
                           return std::string(std::string(info.param.answer) == "Return" ? "ByReturn" : "ByAltY");
                         });

}  // namespace

namespace {

// Save Image from a plot window's pop-up menu (the Menu key on its plot,
// Down to the item), with Return, the file's name and Return typed by a
// quick keyboard user in one go, gapMs after the menu's Return and without
// waiting for the program: the plot's thread handles the command and asks
// the GUI thread for the dialog, yet every letter reaches that dialog, in
// the order typed, and the picture is written under the name typed.
class PlotSaveImageUnderAWindowManager : public KeyboardUnderAWindowManager {
 protected:
  // With Save Image the active item of the plot's open menu: the menu's
  // Return, then (gapMs after it) the name and Return, in one xdotool run;
  // the dialog closes by the name's Return and the picture is written
  // under the name.
  void SaveImageTypedAhead(const std::string& name, int gapMs) {
    QStringList keys = {QStringLiteral("key"), QStringLiteral("Return")};
    if (gapMs > 0) keys << QStringLiteral("sleep") << QString::number(gapMs / 1000.0);
    keys << lv_test::KeysOf(name) << QStringLiteral("Return");
    lv_test::ShownNames shown;
    ASSERT_NO_FATAL_FAILURE(TypeKeys(keys, 1 + name.size() + 1));
    ASSERT_NO_FATAL_FAILURE(lv_test::ExpectClosedByTheNamesReturn(*keys_, pressTarget_, shown, "Save Image", name,
                                                                  [&] { return WaitChainEnd(60000); }));
    EXPECT_TRUE(ServeUntil([&] { return std::filesystem::exists(work_ / name); }, 30000))
        << "the picture was not written under the name typed";
  }
};

class PlotTypeAheadUnderAWindowManager : public PlotSaveImageUnderAWindowManager,
                                         public ::testing::WithParamInterface<int> {};

TEST_P(PlotTypeAheadUnderAWindowManager, ANameTypedRightAfterThePlotMenusReturnArrivesWhole) {
  const int gapMs = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  const int runs = lv_test::QuickOrLong(1, 10);
  for (int run = 0; run < runs; ++run) {
    const std::string name = "plot" + std::to_string(gapMs) + "_" + std::to_string(run) + ".png";
    SCOPED_TRACE(name);
    ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; }, 30000)) << FocusName();
    ASSERT_NO_FATAL_FAILURE(MovePointerAway());
    MenuTrail trail;
    ASSERT_NO_FATAL_FAILURE(Type("Menu"));
    QPointer<QMenu> menu;
    ASSERT_NO_FATAL_FAILURE(ReachInPopup(QStringLiteral("Save Image..."), &trail, &menu));
    ASSERT_NO_FATAL_FAILURE(SaveImageTypedAhead(name, gapMs));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  }
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Each gap once in the quick suite (app_main_window_plot_type_ahead), ten
// times in the long suite (app_main_window_plot_type_ahead_ten_times).
INSTANTIATE_TEST_SUITE_P(Gap, PlotTypeAheadUnderAWindowManager, ::testing::Values(0, 10, 30),
                         [](const auto& info) { return "SaveImage" + std::to_string(info.param) + "ms"; });

// The Menu key's release typed late, after the plot's menu is up and half
// a second ahead of the first Down (xdotool, on a loaded machine, may be
// left without a processor between a key's press and its release): the
// Downs still end on Save Image, the item stays the active one once every
// key typed has reached the menu, and the menu's Return opens Save Image,
// not the item below it (Print Image..., whose dialog would then take the
// name typed ahead).
class PlotMenuKeyReleasedLateUnderAWindowManager : public PlotSaveImageUnderAWindowManager {};

TEST_F(PlotMenuKeyReleasedLateUnderAWindowManager, TheDownsEndOnSaveImage) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq}));
  ASSERT_TRUE(ServeUntil([&] { return FocusedPlotWindow() != nullptr; }, 30000)) << FocusName();
  ASSERT_NO_FATAL_FAILURE(MovePointerAway());
  MenuTrail trail;
  ASSERT_NO_FATAL_FAILURE(TypeKeys({QStringLiteral("keydown"), QStringLiteral("Menu")}, 1));
  QPointer<QMenu> menu;
  ASSERT_NO_FATAL_FAILURE(ReachInPopup(QStringLiteral("Save Image..."), &trail, &menu,
                                       {QStringLiteral("keyup"), QStringLiteral("Menu"), QStringLiteral("sleep"),
                                        QStringLiteral("0.5")}));
  // Every key typed has reached the menu (xdotool's runs have ended and Qt
  // has served what the X server sent).
  ASSERT_TRUE(ServeUntil([] { return !lv_test::XdotoolTyping(); }, 30000));
  lv::ServeGuiEvents(500);
  ASSERT_TRUE(menu) << "the menu closed; " << trail.Said();
  ASSERT_NE(menu->activeAction(), nullptr) << trail.Said();
  ASSERT_EQ(menu->activeAction()->text().toStdString(), "Save Image...")
      << "a Down reached the menu after the walk had ended on the item; " << trail.Said();
  ASSERT_NO_FATAL_FAILURE(SaveImageTypedAhead("late_release.png", 0));
  ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

class PlotWindowsUnderAWindowManager : public KeyboardUnderAWindowManager {
 protected:
  // The shown plot windows, in the order they were made.
  QList<QMdiSubWindow*> ShownPlotWindows() {
    QList<QMdiSubWindow*> shown;
    if (auto* area = MainWidget()->findChild<QMdiArea*>()) {
      for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isVisible()) shown.append(w);
      }
    }
    return shown;
  }
  static uint32_t IdOf(const QWidget* w) { return hooks::FindWindowByTitle(w->windowTitle().toStdWString()); }
  // Drawn at the window's size: the owner's last picture is as large as
  // the plot.
  static bool DrawnWhole(const QWidget* w) {
    const uint32_t id = IdOf(w);
    const lv::Size client = hooks::ClientAreaSize(id);
    return client.cx > 0 && hooks::ShownPictureSize(id) == client;
  }
  static std::string Describe(const QMdiSubWindow* w) {
    const uint32_t id = IdOf(w);
    const QRect g = w->geometry();
    const lv::Size picture = hooks::ShownPictureSize(id);
    const lv::Size plot = hooks::ClientAreaSize(id);
    // Where its owner asked it to be tells a window not yet placed (the
    // test's wait) from one placed wrong (the program's fault).
    const lv::Rect asked = hooks::OwnerPlacedGeometry(id);
    return w->windowTitle().toStdString() + " at (" + std::to_string(g.left()) + ", " + std::to_string(g.top()) +
           ") " + std::to_string(g.width()) + " x " + std::to_string(g.height()) +
           (w->isMaximized() ? " maximized" : "") + ", its owner asked for (" + std::to_string(asked.left) + ", " +
           std::to_string(asked.top) + ") " + std::to_string(asked.Width()) + " x " + std::to_string(asked.Height()) +
           ", picture " + std::to_string(picture.cx) + " x " + std::to_string(picture.cy) + ", plot " +
           std::to_string(plot.cx) + " x " + std::to_string(plot.cy);
  }
  // Maximizes the window by a double click on its title bar, through the X
  // server as a person's click.
  void MaximizeByTitleBar(QMdiSubWindow* w, ShownWatch& watch) {
    const QPoint at = TitleBarPoint(w, false) * w->devicePixelRatioF();
    // The test's wait: a double click taken in by Qt; then the program's.
    ASSERT_NO_FATAL_FAILURE(DoubleClickThroughX(at, watch));
    ASSERT_TRUE(ServeUntil([&] { return w->isMaximized(); }, 30000))
        << "the double click on its title bar reached Qt but did not maximize " << Describe(w);
  }
};

// The Menu key and Shift+F10 in a plot window, on its plot and on a button
// of its toolbar (reached by Shift+Tab from the plot): the plot's own
// pop-up menu opens ("Save Image..." among its items, no "Toolbar"), and
// Escape gives the keyboard back to where it was. A time-domain and a
// persistence window (the two kinds of plot window).
TEST_F(PlotWindowsUnderAWindowManager, TheMenuKeyOnAPlotWindowsPlotOrToolbarOpensThePlotsMenu) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  ASSERT_NO_FATAL_FAILURE(ShowPlots({kIdcActivePlotsShowIq, kIdcActivePlotsShowPersistence}));
  ASSERT_TRUE(ServeUntil([&] { return ShownPlotWindows().size() == 2 && FocusedPlotWindow() != nullptr; }))
      << FocusName();
  for (QMdiSubWindow* window : ShownPlotWindows()) {
    const std::string title = window->windowTitle().toStdString();
    SCOPED_TRACE(title);
    for (int i = 0; i < 4 && FocusedPlotWindow() != window; ++i) ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+Tab"));
    ASSERT_EQ(FocusedPlotWindow(), window) << FocusName();
    for (bool onButton : {false, true}) {
      for (const char* key : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(std::string(key) + (onButton ? " on a toolbar button" : " on the plot"));
        // On the plot (named as its window): Tab goes round the window's
        // buttons and plot and the main toolbar.
        ASSERT_TRUE(KeysTo(title + " in " + title, "Tab", 30)) << FocusName();
        if (onButton) {
          ASSERT_NO_FATAL_FAILURE(TypeAndWait("shift+Tab"));
          ASSERT_EQ(FocusedPlotWindow(), window) << FocusName();
          ASSERT_NE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr) << FocusName();
        }
        QPointer<QWidget> before = QApplication::focusWidget();
        const std::string where = FocusName();
        ASSERT_NO_FATAL_FAILURE(Type(key));
        ASSERT_TRUE(ServeUntil([&] { return Typed(); }, 30000)) << key << " never reached Qt";
        ASSERT_TRUE(ServeUntil([&] { return PopupMenu() != nullptr && PopupMenu()->isVisible(); }, 30000))
            << key << " on " << where << " opened no menu";
        std::string items;
        bool plotMenu = false;
        bool barsMenu = false;
        for (QAction* a : PopupMenu()->actions()) {
          items += " \"" + a->text().toStdString() + "\"";
          plotMenu |= a->text() == QStringLiteral("Save Image...");
          barsMenu |= a->text() == QStringLiteral("Toolbar");
        }
        EXPECT_TRUE(plotMenu && !barsMenu) << key << " on " << where << " opened the menu" << items;
        // An Escape that comes before the menu has taken the keyboard from
        // the X server goes to the window beneath: typed again. (Its
        // release may go to the menu it closed, which Qt drops with it.)
        for (int attempt = 0; attempt < 20 && PopupMenu() != nullptr; ++attempt) {
          ASSERT_NO_FATAL_FAILURE(TypeKeys({QStringLiteral("key"), QStringLiteral("Escape")}, 1));
          ASSERT_TRUE(ServeUntil([&] { return Arrived(); }, 30000)) << "Escape never reached Qt";
          lv::ServeGuiEvents(20);
        }
        ASSERT_EQ(PopupMenu(), nullptr) << "Escape left the menu";
        ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == before.data(); }, 30000))
            << "after the menu the keyboard is on " << FocusName() << ", not on " << where;
      }
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// Arrange windows (Ctrl+Shift+A) with one plot window maximized (a double
// click on its title bar), of two, three and eight: in one press every
// shown window takes its tile (one column per transmitter, one row per
// kind shown, as the program lays them out), none stays maximized, and each
// is drawn at its tile's size; a second press changes nothing. The screen
// after the eight windows' press goes into the gallery.
TEST_F(PlotWindowsUnderAWindowManager, ArrangeWindowsTilesAMaximizedPlotWindowInOnePress) {
  ASSERT_NO_FATAL_FAILURE(StartFresh());
  struct Case {
    const char* name;
    std::vector<int> boxes;  // each case shows what the one before showed, and more or fewer transmitters
    int transmitters;
    qsizetype windows;
    qsizetype maximized;  // the index in creation order of the window maximized
  };
  const std::vector<int> every = {kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum, kIdcActivePlotsShowPersistence,
                                  kIdcActivePlotsShowSpectrogram};
  const Case cases[] = {
      {"two windows, the first maximized", {kIdcActivePlotsShowIq}, 2, 2, 0},
      {"two windows, the second maximized", {kIdcActivePlotsShowIq}, 2, 2, 1},
      {"three windows, the third maximized",
       {kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum, kIdcActivePlotsShowPersistence}, 1, 3, 2},
      {"eight windows, the sixth maximized", every, 2, 8, 5},
  };
  ShownWatch watch;
  bool pictured = false;
  const Case* before = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Showing arranges the windows: a case that shows what the one before
    // showed does not show them again (that arrangement could come after
    // the maximize and restore the window itself).
    if (before == nullptr || before->boxes != c.boxes || before->transmitters != c.transmitters) {
      ASSERT_NO_FATAL_FAILURE(ShowPlots(c.boxes, c.transmitters));
    }
    before = &c;
    ASSERT_TRUE(ServeUntil([&] { return ShownPlotWindows().size() == c.windows; }, 30000))
        << ShownPlotWindows().size() << " plot windows shown";
    const QList<QMdiSubWindow*> shown = ShownPlotWindows();
    // The tiles: the program's layout of the plot area, worked out here.
    auto* area = MainWidget()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    std::map<QMdiSubWindow*, QRect> tiles;
    auto workOutTiles = [&] { tiles = PlotTiles(area, shown); };
    // Every window at its tile, none maximized (and each drawn at its size).
    auto atTiles = [&](bool drawn) {
      workOutTiles();
      for (QMdiSubWindow* w : shown) {
        if (w->isMaximized() || w->geometry() != tiles[w] || (drawn && !DrawnWhole(w))) return false;
      }
      return true;
    };
    auto arranged = [&] { return atTiles(true); };
    auto describeAll = [&] {
      std::string s;
      for (QMdiSubWindow* w : shown) {
        const QRect t = tiles[w];
        s += "\n  " + Describe(w) + "; its tile (" + std::to_string(t.left()) + ", " + std::to_string(t.top()) + ") " +
             std::to_string(t.width()) + " x " + std::to_string(t.height());
      }
      return s;
    };
    // Showing them arranged them (the dialog's "Automatically arrange").
    ASSERT_TRUE(ServeUntil([&] { return atTiles(false); }, 30000))
        << "the shown windows are not at their tiles:" << describeAll();

    ASSERT_NO_FATAL_FAILURE(MaximizeByTitleBar(shown[c.maximized], watch));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+a"));
    EXPECT_TRUE(ServeUntil(arranged, 30000)) << "one Arrange windows left:" << describeAll();
    if (c.windows == 8 && !pictured) {
      ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
      pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(
          QString::fromStdString(lv_test::GalleryFolder("app") + "/arrange_after_maximized_window_manager.png"));
    }
    ASSERT_NO_FATAL_FAILURE(TypeAndWait("ctrl+shift+a"));
    ASSERT_NO_FATAL_FAILURE(SettleOnMainWindow());
    EXPECT_TRUE(ServeUntil(arranged, 30000)) << "a second Arrange windows left:" << describeAll();
    EXPECT_EQ(FocusFault(), "");
  }
  EXPECT_TRUE(pictured);
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

}  // namespace

namespace {

// A step whose condition never holds, while the steps run inside a modal
// dialog's loop with a menu popped up over it: the steps end with a failure
// and close the menu and the dialog, so the wait outside the dialog ends
// instead of hanging until the test's time limit.
TEST(KeySteps, AStalledStepFailsAndClosesTheDialogItRunsIn) {
  lv_test::EnsureGuiApplication();
  QDialog dialog;
  dialog.resize(200, 100);
  QMenu menu(&dialog);
  menu.addAction(QStringLiteral("One"));
  int result = -1;
  lv_test::Steps steps(std::chrono::milliseconds(300));
  steps.Then([&] { return dialog.isVisible(); }, [&] { menu.popup(dialog.mapToGlobal(QPoint(10, 10))); });
  steps.Then([] { return false; }, [] {});
  // The dialog's loop runs inside the wait, as a dialog the program opens
  // does inside a test's.
  QTimer::singleShot(0, &dialog, [&] { result = dialog.exec(); });
  const std::string failure =
      "did not hold within " + std::to_string(lv_test::ScaledMs(300)) + " ms (1 steps left)";
  EXPECT_NONFATAL_FAILURE(
      {
        const auto end = std::chrono::steady_clock::now() + lv_test::Scaled(std::chrono::seconds(60));
        while (result == -1 && std::chrono::steady_clock::now() < end) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
      },
      failure);
  EXPECT_EQ(result, QDialog::Rejected) << "the dialog's loop did not end";
  EXPECT_FALSE(menu.isVisible());
  EXPECT_TRUE(steps.Stalled());
  EXPECT_FALSE(steps.Done());
  EXPECT_EQ(steps.Left(), 1u);
}

// A step whose condition does not hold while an xdotool run is under way
// (its process may wait long for a processor on a loaded machine) is not
// late: its limit counts from the run's end, and then it stalls as before.
TEST(KeySteps, AStepsLimitCountsFromTheEndOfTheXdotoolRunUnderWay) {
  lv_test::EnsureGuiApplication();
  const auto serveFor = [](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  lv_test::Steps steps(std::chrono::milliseconds(100));
  auto running = std::make_unique<lv_test::XdotoolRunning>();
  bool holds = false;
  steps.Then([&] { return holds; }, [] {});
  steps.Then([] { return false; }, [] {});
  // Ten times the limit with the run under way: neither step stalls, and
  // the first is taken when its condition comes to hold.
  serveFor(lv_test::Scaled(std::chrono::milliseconds(1000)));
  EXPECT_FALSE(steps.Stalled());
  holds = true;
  serveFor(lv_test::Scaled(std::chrono::milliseconds(500)));
  EXPECT_FALSE(steps.Stalled());
  EXPECT_EQ(steps.Left(), 1u);
  running.reset();
  EXPECT_NONFATAL_FAILURE(
      {
        const auto end = std::chrono::steady_clock::now() + lv_test::Scaled(std::chrono::seconds(60));
        while (!steps.Stalled() && std::chrono::steady_clock::now() < end) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
      },
      "did not hold within");
  EXPECT_TRUE(steps.Stalled());
  EXPECT_EQ(steps.Left(), 1u);
}

// A line edit shown on the X server the tests type into, for the session's
// own properties (skipped without the X server or xdotool).
class XSession : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs the X server and xdotool";
    }
    edit_ = std::make_unique<QLineEdit>();
    edit_->resize(300, 40);
    edit_->show();
    ASSERT_TRUE(ServeUntil([&] { return edit_->windowHandle() != nullptr && edit_->windowHandle()->isExposed(); },
                           std::chrono::seconds(30)));
  }
  static bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    lv_test::WaitLimit wait(lv_test::Scaled(limit));
    while (!done() && !wait.Over()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // Serves until every xdotool run has ended, then half a second more: the
  // last release, and any repeat before it, reach Qt soon after.
  static void ServeUntilTyped() {
    ASSERT_TRUE(ServeUntil([] { return !lv_test::XdotoolTyping(); }, std::chrono::seconds(30)))
        << lv_test::XdotoolTrail();
    ServeUntil([] { return false; }, std::chrono::milliseconds(500));
  }
  std::string Id() const { return std::to_string(static_cast<unsigned long long>(edit_->winId())); }
  std::unique_ptr<QLineEdit> edit_;
};

// The X session the tests type into never repeats a key: xdotool presses
// and releases each key, and on a loaded machine it can be held up between
// the two for longer than the repeat delay ("skkkkkkkkkk1" came of "sk1").
TEST_F(XSession, AKeyHeldPastTheRepeatDelayIsTypedOnce) {
  ASSERT_TRUE(lv_test::StartXdotool({"windowfocus", "--sync", Id(), "keydown", "a", "sleep", "1.5", "keyup", "a"}));
  ASSERT_NO_FATAL_FAILURE(ServeUntilTyped());
  EXPECT_EQ(edit_->text().toStdString(), "a");
}

// Keys started while an earlier run still holds a key are typed after it,
// whole: the X server, its repeats off, would drop the press of a key that
// is still down and then its release as one of a key already up (on a
// loaded machine an Escape reached the window it was to close only as a
// release). The first run holds "a" a second; the second types "a" "b".
TEST_F(XSession, KeysStartedWhileARunHoldsAKeyAreTypedAfterIt) {
  ASSERT_TRUE(lv_test::StartXdotool({"windowfocus", "--sync", Id()}));
  ASSERT_NO_FATAL_FAILURE(ServeUntilTyped());
  ASSERT_TRUE(lv_test::StartXdotool(std::vector<std::string>{"keydown", "a", "sleep", "1", "keyup", "a"}));
  ASSERT_TRUE(lv_test::StartXdotool(std::vector<std::string>{"key", "a", "b"}));
  ASSERT_NO_FATAL_FAILURE(ServeUntilTyped());
  EXPECT_EQ(edit_->text().toStdString(), "aab") << lv_test::XdotoolTrail();
}

}  // namespace
