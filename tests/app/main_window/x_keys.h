// Keys typed through a real X server (xdotool) and the program's answer
// to them, for the tests that run the program under Xvfb with a window
// manager: what Qt has taken in from the X server, and steps that go on
// inside the nested loops of modal dialogs. Everything waits on what
// happened, never on time.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QKeyEvent>
#include <QObject>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <utility>

#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/support/time_limits.h"

namespace lv_test {

// Why keys cannot be typed through a window manager here, or empty. The
// tests that type them run from the ctest entry named, which starts one.
inline std::string WhyNoWindowManager(const char* ctestEntry) {
  const char* manager = std::getenv("LV_TEST_WINDOW_MANAGER");
  if (manager == nullptr || *manager == '\0') {
    return std::string("no window manager runs here (the test ") + ctestEntry + " starts one)";
  }
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    return "xdotool is not installed (tools/install-deps installs it)";
  }
  return {};
}

// StartXdotool with Qt's strings.
inline bool StartXdotool(const QStringList& args) {
  std::vector<std::string> arguments;
  for (const QString& a : args) arguments.push_back(a.toStdString());
  return StartXdotool(arguments);
}

// The program's main window, shown; null before it is. Its title names a
// maximized plot window after the program's name.
inline QWidget* ShownMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Lumvard Sorvek")) &&
        w->inherits("QMainWindow")) {
      return w;
    }
  }
  return nullptr;
}

// Counts the key presses and releases Qt takes in from the X server (each
// X key event once; modifier keys left out). Qt hands each such event to
// one window, once, which passes it on to its widgets: it is counted
// there. (Counted by its time and key instead, two presses of one key in
// the same millisecond, as a quick typist's "0_0" under load, would be
// one.) Installed again before each typing, so that it sees the keys before
// anything else does, also those that the program holds back while it
// waits.
//
// It sits on the application object, so every event of the GUI thread
// passes it, the calls that workers post to the runtime's object among
// them. Such a call is handed over to the GUI thread only when the
// runtime's handler takes it (the sanitizer's marks are set there): the
// filter must not touch an event before it knows the event is a key's. Keys
// reach the windows and widgets only, so it decides on the receiver first
// and reads nothing of any other event.
class KeyWatch : public QObject {
 public:
  KeyWatch() { Install(); }
  ~KeyWatch() override { qApp->removeEventFilter(this); }
  void Install() { qApp->installEventFilter(this); }
  // Keys the program took at once as a command (Start, Stop) reach no
  // window: they are counted as the program counts them.
  size_t Presses() const { return presses_ + lv::test_hooks::KeysTakenAtOnce().presses; }
  size_t Releases() const { return releases_ + lv::test_hooks::KeysTakenAtOnce().releases; }
  // The releases of one key (Qt's key code): a key typed to mark a moment
  // is known by its own release, not by a count that an earlier key's
  // late release would also make up.
  size_t ReleasesOf(int key) const {
    const auto it = releasesOf_.find(key);
    return it == releasesOf_.end() ? 0 : it->second;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWindowType()) return false;
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && event->spontaneous()) {
      auto* key = static_cast<QKeyEvent*>(event);
      const int k = key->key();
      if (!key->isAutoRepeat() && k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt &&
          k != Qt::Key_Meta) {
        ++(press ? presses_ : releases_);
        if (!press) ++releasesOf_[k];
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  size_t presses_ = 0;
  size_t releases_ = 0;
  std::map<int, size_t> releasesOf_;
};

// Whether the X server gives the keyboard to the window (the one keys
// typed now go to). The query runs through popen (posix_spawn): Qt's
// QProcess::start runs its child through clone() sharing this process's
// memory until the exec, and the thread sanitizer takes that for a fork
// of this threaded process and ends the process at its next new thread
// ("starting new threads after multi-threaded fork").
inline bool XFocusIs(const QWidget* window) {
  if (window == nullptr) return false;
  FILE* query = popen("xdotool getwindowfocus 2>/dev/null", "r");
  if (query == nullptr) return false;
  char line[64] = {};
  const bool answered = std::fgets(line, sizeof line, query) != nullptr;
  pclose(query);
  return answered && std::strtoull(line, nullptr, 10) == static_cast<unsigned long long>(window->winId());
}

// Steps run from a timer, so that they go on inside the nested loop of a
// modal dialog too: each step's action runs once its condition holds.
//
// A step whose condition has not held for the limit (scaled for the build,
// as a test's TIMEOUT is) is a stall: the steps
// end, the test fails, and every pop-up menu and modal dialog open is
// closed, innermost first. The test's own waits run outside those dialogs'
// loops and could never end while one stays open. Each step's limit is a
// WaitLimit, as ServeUntil's: it counts from the end of the xdotool runs.
class Steps : public QObject {
 public:
  explicit Steps(std::chrono::milliseconds limit = std::chrono::seconds(120)) : limit_(Scaled(limit)) {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Run(); });
    timer_.start(5);
  }
  void Then(std::function<bool()> when, std::function<void()> action) {
    if (steps_.empty()) limit_.Restart();
    steps_.emplace_back(std::move(when), std::move(action));
  }
  // All steps taken; never after a stall.
  bool Done() const { return steps_.empty() && !stalled_; }
  // The steps not taken (those left at a stall).
  size_t Left() const { return stalled_ ? left_ : steps_.size(); }
  bool Stalled() const { return stalled_; }

 private:
  void Run() {
    if (stalled_) {
      CloseOneModalThing();
      return;
    }
    while (!steps_.empty() && steps_.front().first()) {
      auto action = std::move(steps_.front().second);
      steps_.pop_front();
      limit_.Restart();
      action();
    }
    if (!steps_.empty() && limit_.Over()) {
      stalled_ = true;
      left_ = steps_.size();
      steps_.clear();
      ADD_FAILURE() << "a step's condition did not hold within " << limit_.Limit().count() << " ms (" << left_
                    << " steps left); the open modal dialogs and menus are closed; " << XdotoolTrail();
    }
  }
  // One per tick: a dialog's loop ends only once control is back in it.
  static void CloseOneModalThing() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    } else {
      // A file dialog or message box over a sheet holds only the sheet:
      // Qt does not count it as modal.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (qobject_cast<QFileDialog*>(w) != nullptr || w->inherits("QMessageBox"))) {
          static_cast<QDialog*>(w)->reject();
          return;
        }
      }
    }
  }
  QTimer timer_;
  std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps_;
  WaitLimit limit_;  // the step now waited on
  bool stalled_ = false;
  size_t left_ = 0;
};

// The file dialogs shown (by title), and the text of the name box of the
// last one as it closed.
class ShownNames : public QObject {
 public:
  ShownNames() { qApp->installEventFilter(this); }
  ~ShownNames() override { qApp->removeEventFilter(this); }
  size_t Count(const char* title) const {
    return static_cast<size_t>(std::count(titles_.begin(), titles_.end(), QString::fromUtf8(title)));
  }
  QString LastName() const { return name_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only widgets' events are read (see KeyWatch).
    if (!watched->isWidgetType() || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) return false;
    auto* d = qobject_cast<QFileDialog*>(static_cast<QWidget*>(watched));
    if (d == nullptr) return false;
    if (event->type() == QEvent::Show) {
      titles_.push_back(d->windowTitle());
    } else if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name_ = edit->text();
    }
    return false;
  }

 private:
  std::vector<QString> titles_;
  QString name_;
};

// After one xdotool run that typed a name into a file dialog and its
// Return: waits until every key is taken in by Qt (keys counted up to
// pressTarget) and the dialog titled so has shown and closed, by the
// name's Return, or, where the keys did not all reach it, by the test
// after a while; then until chainEnded() (the settings chain the dialog's
// command ran has ended). The name box must have held the name typed.
inline void ExpectClosedByTheNamesReturn(const KeyWatch& keys, size_t pressTarget, const ShownNames& shown,
                                         const char* title, const std::string& name,
                                         const std::function<bool()>& chainEnded) {
  // Keys typed ahead of a dialog wait for it however long its command takes
  // to open it: the limit only ends a test that hangs.
  Steps steps(std::chrono::seconds(60));
  steps.Then([&] { return keys.Presses() >= pressTarget && shown.Count(title) > 0 && lv::OpenModalCount() == 0; },
             [] {});
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || (steps.Stalled() && lv::OpenModalCount() == 0); }, 120000));
  EXPECT_TRUE(steps.Done()) << "the dialog did not close by the name's Return; its name box last held \""
                            << shown.LastName().toStdString() << "\"; " << keys.Presses() << " of " << pressTarget
                            << " presses arrived";
  ASSERT_TRUE(chainEnded());
  EXPECT_EQ(shown.LastName().toStdString(), name) << "the name box did not hold the name typed";
}

// xdotool's arguments that type the text key by key at once ("key
// --delay 0" and a key name for each character: xdotool's "type" takes
// every word after it as text, so nothing could follow it); letters,
// digits, '_', '.', '/', '-' and ' '.
inline QStringList KeysOf(const std::string& text) {
  QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
  for (char c : text) {
    keys << (c == '_'   ? QStringLiteral("underscore")
             : c == '.' ? QStringLiteral("period")
             : c == '/' ? QStringLiteral("slash")
             : c == '-' ? QStringLiteral("minus")
             : c == ' ' ? QStringLiteral("space")
                        : QString(QChar(c)));
  }
  return keys;
}

}  // namespace lv_test
