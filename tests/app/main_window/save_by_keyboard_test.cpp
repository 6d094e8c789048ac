// Save Settings over an existing file, by keyboard alone, in the program
// under a real X server with a window manager (the test
// app_main_window_save_by_keyboard starts Xvfb and openbox): the name is
// typed through the X server (xdotool) until the name box's list of
// completions shows the file, and Return saves. The question before the
// file is replaced must then wait for the user's own answer: Return on it
// (No, its default) brings the dialog back with the name and keeps the file
// byte for byte; "y" (Yes) replaces it. A folder that is refused is said
// over the dialog too, which comes back with the path typed. Every step
// waits on what the X server and Qt have done, never on time.
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

#include "app/main_window.h"
#include "platform/gui/modal_bridge.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/app/main_window/fake_plot_thread.h"
#include "tests/app/main_window/x_keys.h"
#include "tests/support/gui_app.h"
#include "tests/support/long_suite.h"
#include "workers/app_identity.h"
#include "workers/settings_file.h"

namespace {

namespace fs = std::filesystem;
using lv_test::ServeUntil;
using lv_test::XFocusIs;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveSettingsUnderAWindowManager : public lv_test::AppFixture {
 protected:
  void SetUp() override {
    const std::string why = lv_test::WhyNoWindowManager("app_main_window_save_by_keyboard");
    if (!why.empty()) GTEST_SKIP() << why;
    lv_test::AppFixture::SetUp();
    keys_ = std::make_unique<lv_test::KeyWatch>();
  }
  void TearDown() override {
    if (!keys_) return;  // skipped before the fixture was set up
    keys_.reset();
    lv_test::AppFixture::TearDown();
  }

  // Types through the X server: xdotool's command and its arguments
  // ("key", "Return"; "type", "kept"), keys the number of keys that makes.
  // Arrived() says when Qt has taken in the press of the last one, Typed()
  // its release. (A Return that closes the list of completions it was
  // pressed in may lose its release with the list.)
  void Type(const QStringList& command, size_t keys = 1) {
    keys_->Install();
    pressTarget_ = keys_->Presses() + keys;
    releaseTarget_ = keys_->Releases() + keys;
    ASSERT_TRUE(lv_test::StartXdotool(command));
  }
  bool Arrived() const { return keys_->Presses() >= pressTarget_; }
  bool Typed() const { return keys_->Releases() >= releaseTarget_; }
  static QFileDialog* SaveDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (d != nullptr && d->isVisible() && d->windowTitle() == QStringLiteral("Save Settings")) return d;
    }
    return nullptr;
  }
  static QMessageBox* Question() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
  }
  static QLineEdit* NameBox(QFileDialog* d) {
    return d != nullptr ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
  }
  // The dialog holds the keyboard, as the window manager gave it.
  static bool Holds(QWidget* window) {
    return window != nullptr && window->isVisible() && QApplication::activeWindow() == window && XFocusIs(window);
  }

  std::unique_ptr<lv_test::KeyWatch> keys_;
  size_t pressTarget_ = 0;
  size_t releaseTarget_ = 0;
};

TEST_F(SaveSettingsUnderAWindowManager, ReturnInTheCompletionsAsksAndTheQuestionWaitsForItsAnswer) {
  StartApp();
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  const fs::path kept = folder / "kept.config";
  bool pictured = false;
  struct Case {
    const char* typed;
    bool yes;  // answered "y"; otherwise Return, whose default is No
  };
  for (const Case& c : {Case{"kept", false}, Case{"kept.config", false}, Case{"kept", true}}) {
    SCOPED_TRACE(std::string(c.typed) + (c.yes ? ", yes" : ", no"));
    const std::string old = std::string("Settings File v1\r\nPlotTD1:Shown = 1\r\n# ") + c.typed + "\r\n";
    std::ofstream(kept, std::ios::binary) << old;
    const QString typed = QString::fromUtf8(c.typed);
    lv_test::Steps steps;
    QPointer<QFileDialog> dialog;
    QPointer<QMessageBox> box;
    bool stayed = false;
    bool nameKept = false;
    std::string unchangedWhileOpen;
    // The dialog has the keyboard: the name typed over the one given.
    steps.Then([&] { return (dialog = SaveDialog()) != nullptr && Holds(dialog); },
               [&] { Type({"key", "ctrl+a", "type", typed}, 1 + static_cast<size_t>(typed.size())); });
    // The completions list the file: Return.
    steps.Then(
        [&] {
          QLineEdit* edit = NameBox(dialog);
          return Typed() && edit != nullptr && edit->text() == typed && edit->completer() != nullptr &&
                 edit->completer()->popup()->isVisible();
        },
        [&] { Type({"key", "Return"}); });
    // The question, once Qt has taken in the Return and the window manager
    // has given the question the keyboard; then one key more that nothing
    // uses, so that every event before it has been served.
    size_t f12 = 0;  // F12's releases before it was typed (it is known by its own)
    steps.Then([&] { return Arrived() && (box = Question()) != nullptr && Holds(box); },
               [&] {
                 f12 = keys_->ReleasesOf(Qt::Key_F12);
                 Type({"key", "F12"});
               });
    steps.Then([&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; },
               [&] {
                 stayed = box != nullptr && box->isVisible() &&
                          box->text() == QStringLiteral("kept.config already exists.\nDo you want to replace it?") &&
                          box->parentWidget() == dialog.data() && dialog->isVisible();
                 if (!pictured) {  // the question over the dialog, for a person to look at
                   pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(
                       lv_test::GalleryFolder("app") + "/save_settings_question_over_the_dialog.png"));
                 }
                 Type({"key", c.yes ? "y" : "Return"});
               });
    if (!c.yes) {
      // No: the dialog is back with the name typed, in its folder; Escape
      // ends the save.
      steps.Then([&] { return Arrived() && Question() == nullptr && dialog != nullptr && Holds(dialog); },
                 [&] {
                   nameKept = NameBox(dialog)->text() == typed &&
                              fs::path(dialog->directory().absolutePath().toStdString()) == folder;
                   unchangedWhileOpen = Bytes(kept);
                   Type({"key", "Escape"});
                 });
    }
    ASSERT_TRUE(Command(kCmdSaveSettings));
    ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 120000))
        << "the dialog or its question was not shown, or not closed by its key";
    EXPECT_TRUE(stayed) << "the question did not wait for its answer over the dialog";
    if (c.yes) {
      // The save begins once the command has returned.
      ASSERT_TRUE(ServeUntil([&] { return Bytes(kept) != old; }, 60000));
    }
    ASSERT_TRUE(WaitChainEnd(60000));
    if (c.yes) {
      EXPECT_EQ(Bytes(kept).rfind("Settings File v1\r\nMainWindow:Rect = ", 0), 0u) << "Yes replaces the file";
    } else {
      EXPECT_TRUE(nameKept) << "No brings the dialog back with the name typed";
      EXPECT_EQ(unchangedWhileOpen, old);
      EXPECT_EQ(Bytes(kept), old) << "No keeps the file byte for byte";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "nothing else is written";
  }
  EXPECT_TRUE(pictured);
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// A path typed into a folder that does not exist, or through a file: the
// refusal is said over the dialog, names the folder and waits for its
// answer; Return on it brings the dialog back with the path typed.
TEST_F(SaveSettingsUnderAWindowManager, ARefusedFolderIsSaidOverTheDialogWhichKeepsThePath) {
  StartApp();
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  std::ofstream(folder / "plain", std::ios::binary) << "a file, not a folder";
  struct Case {
    const char* typed;
    std::string message;
  };
  const std::string tail = "\nCheck the path and try again.";
  const Case cases[] = {
      {"no such folder/x", "The folder \"" + (folder / "no such folder").string() + "\" does not exist." + tail},
      {"plain/sub/x", "The folder \"" + (folder / "plain/sub").string() + "\" cannot be opened: Not a directory." + tail},
  };
  bool pictured = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString typed = QString::fromUtf8(c.typed);
    lv_test::Steps steps;
    QPointer<QFileDialog> dialog;
    QPointer<QMessageBox> box;
    QString said;
    QString back;
    steps.Then([&] { return (dialog = SaveDialog()) != nullptr && Holds(dialog); },
               [&] { Type({"key", "ctrl+a", "type", typed}, 1 + static_cast<size_t>(typed.size())); });
    steps.Then([&] { return Typed() && NameBox(dialog)->text() == typed; }, [&] { Type({"key", "Return"}); });
    steps.Then([&] { return Arrived() && (box = Question()) != nullptr && Holds(box); },
               [&] {
                 said = box->text();
                 if (!pictured) {  // the refusal over the dialog, for a person to look at
                   pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(
                       lv_test::GalleryFolder("app") + "/save_settings_refused_folder_over_the_dialog.png"));
                 }
                 Type({"key", "Return"});
               });
    steps.Then([&] { return Arrived() && Question() == nullptr && dialog != nullptr && Holds(dialog); },
               [&] {
                 back = NameBox(dialog)->text();
                 Type({"key", "Escape"});
               });
    ASSERT_TRUE(Command(kCmdSaveSettings));
    ASSERT_TRUE(ServeUntil([&] { return steps.Done() && lv::OpenModalCount() == 0; }, 120000))
        << "the dialog or the refusal was not shown, or not closed by its key";
    EXPECT_EQ(said.toStdString(), c.message);
    EXPECT_EQ(back, typed) << "the dialog came back without the path typed";
    ASSERT_TRUE(WaitChainEnd(60000));
  }
  EXPECT_TRUE(pictured);
  EXPECT_FALSE(fs::exists(folder / "no such folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "nothing is written";
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// With the keyboard resting on the toolbar's Start (where Space on Start
// leaves it), File > Save Settings... by keys and a name with a space,
// typed at once: every key after the menu's Return belongs to the dialog
// it opens, the Space too, which is no press of Start. The settings are
// saved under the name whole and nothing is started.
TEST_F(SaveSettingsUnderAWindowManager, ASpaceTypedAheadIntoTheDialogIsNoPressOfStart) {
  StartApp();
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  QWidget* main = lv_test::ShownMainWindow();
  ASSERT_TRUE(ServeUntil([&] { return Holds(main); }, 30000));
  QToolButton* start = nullptr;
  for (QToolButton* b : main->findChildren<QToolButton*>()) {
    if (b->accessibleName() == QStringLiteral("Start") && b->isVisible()) start = b;
  }
  ASSERT_NE(start, nullptr);
  start->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == start; }, 30000));
  const size_t f12 = keys_->ReleasesOf(Qt::Key_F12);
  ASSERT_NO_FATAL_FAILURE(Type({"key", "F12"}));
  ASSERT_TRUE(ServeUntil([&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; }, 30000));
  const size_t startsBefore = lv::test_hooks::KeysTakenAtOnce().presses;
  const std::string name = "k w0st.config";
  QStringList keys = {"key", "alt", "Down", "Return"};
  keys << lv_test::KeysOf(name) << "Return";
  lv_test::ShownNames shown;
  ASSERT_NO_FATAL_FAILURE(Type(keys, 2 + name.size() + 1));
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectClosedByTheNamesReturn(*keys_, pressTarget_, shown, "Save Settings", name,
                                                                [&] { return WaitChainEnd(60000); }));
  EXPECT_TRUE(ServeUntil([&] { return fs::exists(folder / name); }, 30000))
      << "the settings were not saved under the name typed";
  ASSERT_TRUE(WaitChainEnd(60000));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "another file was written";
  EXPECT_EQ(lv::test_hooks::KeysTakenAtOnce().presses, startsBefore) << "a key typed into the dialog pressed Start";
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// File > Recall Settings... by keys, a name, its Return and F5 at once:
// the F5, typed as the dialog closes, is the main window's Start, taken
// once no modal window is open, never dropped.
TEST_F(SaveSettingsUnderAWindowManager, F5TypedRightAfterTheRecallsReturnStarts) {
  StartApp();
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  const std::string name = "f5after.config";
  std::ofstream(folder / name, std::ios::binary) << "Settings File v1\r\n# " << name << "\r\n";
  ASSERT_TRUE(ServeUntil([&] { return Holds(lv_test::ShownMainWindow()); }, 30000));
  const size_t f12 = keys_->ReleasesOf(Qt::Key_F12);
  ASSERT_NO_FATAL_FAILURE(Type({"key", "F12"}));
  ASSERT_TRUE(ServeUntil([&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; }, 30000));
  // Every way of giving Start runs the toolbar's Start action.
  QObject watch;
  int starts = 0;
  for (QAction* a : lv_test::ShownMainWindow()->findChildren<QAction*>()) {
    if (a->data().toUInt() == kCmdStart) QObject::connect(a, &QAction::triggered, &watch, [&] { ++starts; });
  }
  QStringList keys = {"key", "alt", "Down", "Down", "Down", "Return"};
  keys << lv_test::KeysOf(name) << "Return" << "F5";
  lv_test::ShownNames shown;
  ASSERT_NO_FATAL_FAILURE(Type(keys, 4 + name.size() + 2));
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectClosedByTheNamesReturn(*keys_, pressTarget_, shown, "Recall Settings", name,
                                                                [&] { return WaitChainEnd(60000); }));
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), folder / name) << "another file was recalled";
  EXPECT_TRUE(ServeUntil([&] { return starts > 0; }, 30000)) << "the F5 typed after the Return was dropped";
  // The Start ran: with no transmitter chosen it says so.
  EXPECT_TRUE(ServeUntil([&] { return !shown_->Messages().empty(); }, 30000));
  EXPECT_EQ(shown_->Messages(), std::vector<std::string>{"No transmitters are active. At least one must be active."});
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// File > Recall Settings... by keys, then a name and Return that the X
// server gave to the main window before the window manager gave the dialog
// the keyboard, and that Qt read in one pass with the dialog's activation
// but hands on after it: the keys were typed before the dialog had the
// keyboard, so they are the dialog's, which the user asked for. The name
// and its Return are given here as such a pass gives them: the X server's
// key events go through the program's X event filter as the dialog's
// activation comes, and Qt's key events for them follow it.
TEST_F(SaveSettingsUnderAWindowManager, KeysReadWithTheDialogsActivationAreTypedBeforeIt) {
  StartApp();
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  const std::string name = "rcpass7.config";
  std::ofstream(folder / name, std::ios::binary) << "Settings File v1\r\n# " << name << "\r\n";
  QWidget* main = lv_test::ShownMainWindow();
  ASSERT_TRUE(ServeUntil([&] { return Holds(main); }, 30000));
  const size_t f12 = keys_->ReleasesOf(Qt::Key_F12);
  ASSERT_NO_FATAL_FAILURE(Type({"key", "F12"}));
  ASSERT_TRUE(ServeUntil([&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; }, 30000));

  // The name's keys and the Return: Qt's key, its text and an X key code
  // and time of their own (the time sets them apart from the real keys').
  struct Key {
    int key;
    QString text;
    uint8_t code;
    uint32_t time;
  };
  std::vector<Key> typed;
  for (char c : name + "\r") {
    Key k;
    if (c == '\r') {
      k.key = Qt::Key_Return;
    } else if (c == '.') {
      k.key = Qt::Key_Period;
    } else if (c >= '0' && c <= '9') {
      k.key = Qt::Key_0 + (c - '0');
    } else {
      k.key = Qt::Key_A + (c - 'a');
    }
    k.text = QString(QChar::fromLatin1(c));
    k.code = static_cast<uint8_t>(10 + typed.size());
    k.time = 0x7f000000u + 2u * static_cast<uint32_t>(typed.size());
    typed.push_back(k);
  }

  // As the dialog's first activation comes (its window's focus-in event,
  // sent before Qt tells anyone the keyboard has moved): the X server's
  // events for the keys, addressed to the main window, go through the X
  // event filter as Qt read them, and Qt's key events follow the
  // activation.
  class Pass : public QObject {
   public:
    Pass(QWidget* main, const std::vector<Key>& keys) : main_(main), keys_(keys) {
      qApp->installEventFilter(this);
    }
    ~Pass() override { qApp->removeEventFilter(this); }
    bool given = false;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (given || !watched->isWindowType() || event->type() != QEvent::FocusIn) return false;
      auto* window = static_cast<QWindow*>(watched);
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog->windowHandle() != window || dialog->windowTitle() != QStringLiteral("Recall Settings")) {
        return false;
      }
      given = true;
      QWindow* into = main_->windowHandle();
      for (const Key& k : keys_) {
        for (const bool press : {true, false}) {
          xcb_key_press_event_t x{};
          x.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
          x.detail = k.code;
          x.time = k.time + (press ? 0 : 1);
          x.event = static_cast<xcb_window_t>(into->winId());
          qintptr result = 0;
          QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &x,
                                                                  &result);
        }
      }
      for (const Key& k : keys_) {
        for (const bool press : {true, false}) {
          QWindowSystemInterface::handleExtendedKeyEvent(
              into, k.time + (press ? 0 : 1), press ? QEvent::KeyPress : QEvent::KeyRelease, k.key, Qt::NoModifier,
              k.code, 0, 0, k.text);
        }
      }
      return false;
    }

   private:
    QWidget* main_;
    const std::vector<Key>& keys_;
  };

  lv_test::ShownNames shown;
  ASSERT_NO_FATAL_FAILURE(Type({"key", "alt", "Down", "Down", "Down", "Return"}, 4));
  Pass pass(main, typed);
  pressTarget_ += typed.size();
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectClosedByTheNamesReturn(*keys_, pressTarget_, shown, "Recall Settings", name,
                                                                [&] { return WaitChainEnd(60000); }));
  ASSERT_TRUE(pass.given) << "the dialog was never activated";
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), folder / name) << "another file was recalled";
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// File > Save Settings... by keys (Alt, Down, Return), then a name and
// Return, typed as the main window appears while a plot window's thread
// has yet to announce itself: the program holds the command, and the keys
// typed after it with it, until every worker is ready, then gives them as
// if typed then. The dialog takes the name, the settings are saved under
// it, and no other window opens (the name's letters never reach the main
// window's own keys: its S opens the AD9081 Single File Control).
TEST_F(SaveSettingsUnderAWindowManager, AMenuCommandTypedAsTheProgramStartsTakesTheKeysAfterIt) {
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  const std::string name = "sk1.config";
  QStringList keys = {"key", "alt", "Down", "Return"};
  keys << lv_test::KeysOf(name) << "Return";
  lv_test::ShownNames shown;
  bool typedBeforeReady = false;
  // The spectrogram windows' threads start only once every key typed has
  // been read and kept (each a press and a release; Alt's are kept too):
  // the program is still starting as the keys come, however slow the
  // machine.
  lv_test::FakePlotThread::HoldStarts();
  struct Release {
    ~Release() { lv_test::FakePlotThread::ReleaseStarts(); }
  } release;
  lv_test::Steps steps(std::chrono::seconds(60));
  steps.Then(
      [&] {
        QWidget* main = lv_test::ShownMainWindow();
        return main != nullptr && Holds(main);
      },
      [&] {
        typedBeforeReady = !Main().WorkersReady();
        Type(keys, 2 + name.size() + 1);
      });
  steps.Then(
      [&] { return lv::test_hooks::PendingKeptKeys() >= 2 * (name.size() + 1) || keys_->Presses() >= pressTarget_; },
      [] { lv_test::FakePlotThread::ReleaseStarts(); });
  StartApp(true, [](CWPlotKind kind, int) { return kind == CWPlotKind::kSpectrogram ? lv_test::FakePlotThread::kUntilReleased : 0; });
  ASSERT_TRUE(ServeUntil([&] { return steps.Done(); }, 60000));
  ASSERT_TRUE(typedBeforeReady) << "the program was ready before the keys were typed: nothing was held";
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectClosedByTheNamesReturn(*keys_, pressTarget_, shown, "Save Settings", name,
                                                                [&] { return WaitChainEnd(60000); }));
  EXPECT_TRUE(ServeUntil([&] { return fs::exists(folder / name); }, 30000))
      << "the settings were not saved under the name typed";
  ASSERT_TRUE(WaitChainEnd(60000));
  std::vector<std::string> others;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w != lv_test::ShownMainWindow()) others.push_back(w->windowTitle().toStdString());
  }
  EXPECT_EQ(others, std::vector<std::string>{}) << "another window opened";
  EXPECT_EQ(shown.Count("Save Settings"), 1u);
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// A file dialog the File menu opens, with the name and Return typed by a
// quick keyboard user right after the menu's Return, in one go and without
// waiting for the program (gapMs after it): every letter reaches the
// dialog, which the user asked for, in the order typed, and the file is
// saved, or recalled, under the name typed.
struct TypedAhead {
  const char* title;  // the dialog's, and the menu item's without "..."
  int downs;          // Down keys from the File menu's first item
  int gapMs;
};
void PrintTo(const TypedAhead& t, std::ostream* os) { *os << t.title << ", typed " << t.gapMs << " ms after"; }

class TypeAheadUnderAWindowManager : public SaveSettingsUnderAWindowManager,
                                     public ::testing::WithParamInterface<TypedAhead> {};

TEST_P(TypeAheadUnderAWindowManager, ANameTypedRightAfterTheMenusReturnArrivesWhole) {
  StartApp();
  const fs::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  fs::create_directories(folder);
  const TypedAhead& t = GetParam();
  const bool save = std::string(t.title) == "Save Settings";
  const int runs = lv_test::QuickOrLong(1, 10);
  for (int run = 0; run < runs; ++run) {
    const std::string name = std::string(save ? "fs" : "rc") + std::to_string(t.gapMs) + "_" + std::to_string(run) +
                             ".config";
    SCOPED_TRACE(name);
    const std::string recalled = "Settings File v1\r\n# " + name + "\r\n";
    if (!save) std::ofstream(folder / name, std::ios::binary) << recalled;
    // The main window holds the keyboard, for Qt and for the X server.
    ASSERT_TRUE(ServeUntil([&] { return Holds(lv_test::ShownMainWindow()); }, 30000));
    // F12, known by its own release (the last run's Return may be released
    // late): once Qt has it, it has taken in every key before it.
    const size_t f12 = keys_->ReleasesOf(Qt::Key_F12);
    ASSERT_NO_FATAL_FAILURE(Type({"key", "F12"}));
    ASSERT_TRUE(ServeUntil([&] { return keys_->ReleasesOf(Qt::Key_F12) > f12; }, 30000));
    // One xdotool run: Alt, Down to the item, Return; then the name and
    // Return (Alt and Shift are not counted).
    QStringList keys = {"key", "alt", "Down"};
    for (int i = 0; i < t.downs; ++i) keys << "Down";
    keys << "Return";
    if (t.gapMs > 0) keys << "sleep" << QString::number(t.gapMs / 1000.0);
    keys << lv_test::KeysOf(name) << "Return";
    lv_test::ShownNames shown;
    ASSERT_NO_FATAL_FAILURE(Type(keys, static_cast<size_t>(2 + t.downs + name.size() + 1)));
    ASSERT_NO_FATAL_FAILURE(lv_test::ExpectClosedByTheNamesReturn(*keys_, pressTarget_, shown, t.title, name,
                                                                  [&] { return WaitChainEnd(60000); }));
    if (save) {
      // The save begins once the command has returned.
      EXPECT_TRUE(ServeUntil([&] { return fs::exists(folder / name); }, 30000))
          << "the settings were not saved under the name typed";
      ASSERT_TRUE(WaitChainEnd(60000));
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), run + 1)
          << "another file was written";
    } else {
      EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), folder / name) << "another file was recalled";
    }
  }
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// Each dialog at each gap once in the quick suite
// (app_main_window_save_by_keyboard), ten times in the long suite
// (app_main_window_type_ahead_ten_times).
INSTANTIATE_TEST_SUITE_P(File, TypeAheadUnderAWindowManager,
                         ::testing::Values(TypedAhead{"Save Settings", 0, 0}, TypedAhead{"Recall Settings", 2, 0},
                                           TypedAhead{"Save Settings", 0, 10}, TypedAhead{"Recall Settings", 2, 10},
                                           TypedAhead{"Save Settings", 0, 20}, TypedAhead{"Recall Settings", 2, 20},
                                           TypedAhead{"Save Settings", 0, 30}, TypedAhead{"Recall Settings", 2, 30}),
                         [](const auto& info) {
                           return std::string(info.param.downs == 0 ? "Save" : "Recall") +
                                  std::to_string(info.param.gapMs) + "ms";
                         });

}  // namespace
