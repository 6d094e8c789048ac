// Windows opened while a Start works with a slow board, under a real X
// server with a window manager (the test app_main_window_windows_during_start
// starts Xvfb and openbox): every key is typed through the X server
// (xdotool). The board answers every request late.
//  - A board sheet, the Connect dialog, Transmitter Processing and the
//    AD9081 Single File Control, opened once the Start writes to the board,
//    show their settings and take OK (or Apply) before the board gets the
//    samples: the board's push waits in the fake for the window to be gone
//    (the limit only bounds the hang where the window waited for the whole
//    transmission), and until the window's key has come, each request of
//    the pass is answered later still, so that a key slow to come (a loaded
//    machine) still comes before the push. A value typed into the sheet as
//    it opens is what OK stores; the pass under way keeps the attenuation
//    it started with, also when its read-back after the push times out and
//    it configures the board again (a loaded machine; one case holds that
//    read back).
//  - A wait on the board that outlasts the busy sign leaves the keyboard on
//    the button pressed and every field as it was; a key typed meanwhile
//    acts there.
//  - Picked from the menus by keys: Transmitter Processing, opened with
//    every processing field away from its default, shows the stored values
//    and its unchanged OK leaves the next pass's samples as they were; a
//    Recall Settings served during the Start stays under a board sheet's OK
//    that changes one transmitter.
// Each case prints how long the window took to open and to close after its
// key (LV_SLOW_BOARD_MS sets the board's lateness, 100 ms unless given;
// LV_MEASURE_ONLY=1 lets the pass go at once, for timing the old way).
// Every step waits on what happened, never on time alone.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include "app/engine.h"
#include "app/main_window.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "workers/app_identity.h"
#include "workers/settings_file.h"
#include "xcvr/instr_settings.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/app/main_window/x_keys.h"
#include "tests/support/long_suite.h"
#include "tests/support/time_limits.h"
#include "xcvr/instr_thread.h"
#include "xcvr/multi_xcvr.h"

namespace {

using lv_test::KeyWatch;
using lv_test::ServeUntil;
using lv_test::XFocusIs;
using Clock = std::chrono::steady_clock;

int SlowBoardMs() {
  const char* v = std::getenv("LV_SLOW_BOARD_MS");
  return v != nullptr && *v != '\0' ? std::atoi(v) : 100;
}

bool MeasureOnly() {
  const char* v = std::getenv("LV_MEASURE_ONLY");
  return v != nullptr && std::string(v) == "1";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

QWidget* ShownTopLevel(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == title) return w;
  }
  return nullptr;
}

QLineEdit* FieldNamed(QWidget* window, const QString& name) {
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (e->accessibleName() == name && e->isVisible()) return e;
  }
  return nullptr;
}

QPushButton* ButtonNamed(QWidget* window, const QString& text) {
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (QString(b->text()).remove(QLatin1Char('&')) == text && b->isVisible() && b->window() == window) return b;
  }
  return nullptr;
}

// What the user does in the window: the page and field typed into (none:
// nothing typed), and the key that takes it, on the button named (none:
// Return, the default button).
struct Case {
  const char* name;
  uint32_t command;
  const char* title;
  const char* page;
  const char* field;
  const char* typed;
  const char* button;
  const char* key;
  // The board holds the first read-back after the push past the program's
  // limit for an answer: the pass takes the board for changed, connects
  // afresh and configures it again before the samples go out again.
  bool lateReadBack = false;
};

class WindowsDuringAStartUnderAWindowManager : public lv_test::AppWithBoardFixture {
 protected:
  void SetUp() override {
    const std::string why = lv_test::WhyNoWindowManager("app_main_window_windows_during_start");
    if (!why.empty()) GTEST_SKIP() << why;
    lv_test::AppWithBoardFixture::SetUp();
    // The board is slow and the tests hold its answers on purpose, but it
    // stays in touch: however long a hold and however starved the fake's
    // thread on a loaded machine, no request outlasts the program's own
    // limit for an answer unless a case means it to.
    fake_->SetKeepAlive(true);
    keys_ = std::make_unique<KeyWatch>();
  }
  void TearDown() override {
    if (!keys_) return;  // skipped before the fixture was set up
    if (fake_) fake_->SetWatcher({});
    keys_.reset();
    lv_test::AppWithBoardFixture::TearDown();
  }

  // Types keys through the X server (xdotool's arguments); Arrived() says
  // when Qt has delivered the presses.
  void Type(const QStringList& args, size_t presses) {
    keys_->Install();
    pressTarget_ = keys_->Presses() + presses;
    lv_test::StartXdotool(args);
  }
  bool Arrived() const { return keys_->Presses() >= pressTarget_; }
  bool Released() const { return keys_->Releases() >= pressTarget_; }

  // The program with two transmitters on the fake board, transmitter 1 at
  // 10 dB, the main window holding the keyboard.
  void StartOnTheBoard() {
    StartApp();
    ChooseTwoWaveformsOnTheBoard();
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.xmtrsSet = true;
    void* p = nullptr;
    app_->Threads().instrumentManager->GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    record->Xmtr(0).attenuation = 10;
    app_->Threads().instrumentManager->SetParam(static_cast<void*>(record.get()), kInstrSetSettings);
    ASSERT_TRUE(ServeUntil([&] { return XFocusIs(lv_test::ShownMainWindow()); }, 30000))
        << "the window manager never gave the main window the keyboard";
  }

  // The n-th push made and "Transmitting" shown; with connected, the
  // connection named too (the pass has ended).
  bool OnTheAir(size_t pushes, bool connected = true) {
    const auto panes = lv::test_hooks::StatusPaneTexts(Main().WindowId());
    return BoardEvents("WRITEBUF") >= pushes && panes.size() > 2 && panes[2] == L"Transmitting" &&
           (!connected || panes[1].rfind(L"LAN:", 0) == 0);
  }

  int32_t StoredAttenuation() {
    void* p = nullptr;
    app_->Threads().instrumentManager->GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    return record ? record->Xmtr(0).attenuation : -1;
  }

  // The transmit attenuations the board was given, in order.
  std::vector<std::string> AttenuationWrites() const {
    std::vector<std::string> out;
    for (const std::string& e : fake_->EventStrings({"WRITE", "WRITEBUF"})) {
      if (e.rfind("WRITEBUF", 0) == 0) {
        out.push_back("push");
      } else if (e.find("OUTPUT voltage0 hardwaregain") != std::string::npos) {
        out.push_back(e.substr(e.rfind(' ') + 1));
      }
    }
    return out;
  }

  // Adds the steps of a menu item picked as a user picks it by keys: the
  // keys that open its menu (Alt and the arrows), Down until the item is the
  // active one, Return.
  void PickFromMenu(lv_test::Steps& steps, const QStringList& openKeys, const QString& item) {
    steps.Then([] { return true; },
               [this, openKeys] {
                 MovePointerAway();
                 QStringList keys{QStringLiteral("key")};
                 keys << openKeys;
                 // Alt is not counted as a press.
                 Type(keys, static_cast<size_t>(openKeys.size() - 1));
               });
    steps.Then(
        [this, item] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          // Qt closes a pop-up menu it does not hear has the keyboard.
          if (!Arrived() || menu == nullptr || !menu->isVisible() ||
              QGuiApplication::focusWindow() != menu->windowHandle()) {
            return false;
          }
          menuSeen_.clear();
          for (QAction* a : menu->actions()) {
            menuSeen_ += (a == menu->activeAction() ? " [" : " \"") + a->text().toStdString() +
                         (a == menu->activeAction() ? "]" : "\"") + (a->isEnabled() ? "" : "(off)");
          }
          if (menu->activeAction() != nullptr && menu->activeAction()->text() == item) return true;
          Type({QStringLiteral("key"), QStringLiteral("Down")}, 1);
          return false;
        },
        [this] { Type({QStringLiteral("key"), QStringLiteral("Return")}, 1); });
  }
  // Adds the steps of File > Recall Settings... picked by keys, the file's
  // name typed into the dialog (found as recall) and Return.
  void RecallByKeys(lv_test::Steps& steps, const std::string& name, QPointer<QFileDialog>& recall) {
    PickFromMenu(steps, {QStringLiteral("alt"), QStringLiteral("Down")}, QStringLiteral("Recall Settings..."));
    steps.Then(
        [&recall] {
          for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d != nullptr && d->isVisible() && d->windowTitle() == QStringLiteral("Recall Settings")) recall = d;
          }
          return recall && recall->isActiveWindow() && XFocusIs(recall);
        },
        [this, name] {
          QStringList keys{QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
                           QString::fromStdString(name)};
          Type(keys, 1 + name.size());
        });
    steps.Then(
        [this, name, &recall] {
          auto* edit = recall ? recall->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
          return Arrived() && edit != nullptr && edit->text() == QString::fromStdString(name);
        },
        [this] { Type({QStringLiteral("key"), QStringLiteral("Return")}, 1); });
  }
  // The pointer in the screen's corner, away from where a menu opens (a
  // menu opened under it takes the item beneath as its active one).
  static void MovePointerAway() {
    if (FILE* move = popen("xdotool mousemove 0 0 2>/dev/null", "r")) pclose(move);
  }
  // The line edit named, on the page of the window's tabs named.
  static QLineEdit* FieldOnPage(QWidget* window, const QString& page, const QString& name) {
    auto* tabs = window != nullptr ? window->findChild<QTabWidget*>() : nullptr;
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
      if (tabs->tabText(i) != page) continue;
      for (QLineEdit* e : tabs->widget(i)->findChildren<QLineEdit*>()) {
        if (e->accessibleName() == name) return e;
      }
    }
    return nullptr;
  }
  static QCheckBox* BoxOnPage(QWidget* window, const QString& page, const QString& text) {
    auto* tabs = window != nullptr ? window->findChild<QTabWidget*>() : nullptr;
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
      if (tabs->tabText(i) != page) continue;
      for (QCheckBox* b : tabs->widget(i)->findChildren<QCheckBox*>()) {
        if (QString(b->text()).remove(QLatin1Char('&')) == text) return b;
      }
    }
    return nullptr;
  }

  std::unique_ptr<KeyWatch> keys_;
  size_t pressTarget_ = 0;
  std::string menuSeen_;  // the items of the last menu a pick saw, the active one in brackets
};

class WindowsOpenedDuringAStartUnderAWindowManager : public WindowsDuringAStartUnderAWindowManager,
                            public ::testing::WithParamInterface<Case> {};

TEST_P(WindowsOpenedDuringAStartUnderAWindowManager, OpenAndTakeTheirKeyBeforeTheBoardGetsTheSamples) {
  const Case c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  fake_->SetStallAll(SlowBoardMs());
  // The board below answers up to 700 ms late while the window takes its
  // key, against the program's one second for an answer: too close on a
  // loaded machine, closer still under a sanitizer (the program then gave
  // up on the board mid-pass, and the pass never reached the air). The
  // program gives this board two seconds, scaled; the case that makes it
  // give up holds an answer three times that long.
  const int boardTimeoutMs = MeasureOnly() ? 0 : lv_test::ScaledMs(2000);
  CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(boardTimeoutMs);
  struct TimeoutBack {
    ~TimeoutBack() { CQInstrIIOMultiXcvr::SetBoardTimeoutMsForTesting(0); }
  } timeoutBack;
  // The first push waits until the window has gone (or the limit).
  std::mutex mutex;
  std::condition_variable changed;
  bool windowGone = false;
  bool pushSeen = false;
  bool goneBeforePush = false;
  bool readBackHeld = false;
  bool windowCommanded = false;
  bool keyIn = false;
  const bool measureOnly = MeasureOnly();
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    if (!measureOnly && (e.kind == "WRITE" || e.kind == "READ")) {
      // From the window's command until its key has come up in the program,
      // each request is answered up to 600 ms later still (the board stays
      // in touch meanwhile): the window takes its key between two
      // requests, and the push, which
      // waits for the window, comes after the key unless that is some ten
      // seconds late (300 ms was too little for a window shown 5 s late
      // under the thread sanitizer at load 38).
      std::unique_lock<std::mutex> lock(mutex);
      if (windowCommanded && !pushSeen) {
        changed.wait_for(lock, std::chrono::milliseconds(600), [&] { return keyIn; });
      }
    }
    if (c.lateReadBack && e.kind == "READ") {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!pushSeen || readBackHeld) return;
        readBackHeld = true;
      }
      // Well past the time the program gives the board to answer, and
      // without a sign of life meanwhile.
      lv_fake::FakeIiod::HoldThisAnswerSilently();
      std::this_thread::sleep_for(std::chrono::milliseconds(3 * (boardTimeoutMs > 0 ? boardTimeoutMs : 1000)));
      return;
    }
    if (e.kind != "WRITEBUF") return;
    std::unique_lock<std::mutex> lock(mutex);
    if (pushSeen) return;
    pushSeen = true;
    if (!measureOnly) changed.wait_for(lock, lv_test::Scaled(std::chrono::seconds(30)), [&] { return windowGone; });
    goneBeforePush = windowGone;
  });

  lv_test::Steps steps(std::chrono::seconds(120));
  QPointer<QWidget> window;
  QPointer<QLineEdit> field;
  Clock::time_point commanded;
  Clock::time_point opened;
  Clock::time_point filled;
  Clock::time_point keyed;
  Clock::time_point gone;
  QString shownBeforeTyping;
  // When the window is on screen holding its values (the sheet: transmitter
  // 1's attenuation).
  bool isFilled = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* w = ShownTopLevel(QString::fromUtf8(c.title));
    if (isFilled || w == nullptr || commanded == Clock::time_point{}) return;
    bool holds = c.field == nullptr;
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
      if (c.field != nullptr && e->accessibleName() == QString::fromUtf8(c.field) && e->text() == "10") holds = true;
    }
    if (holds) {
      isFilled = true;
      filled = Clock::now();
    }
  });
  QTimer keyLook;
  QObject::connect(&keyLook, &QTimer::timeout, [&] {
    // Released: Space clicks its button as it comes up.
    if (keyed == Clock::time_point{} || !Released()) return;
    std::lock_guard<std::mutex> lock(mutex);
    keyIn = true;
    changed.notify_all();
  });
  keyLook.start(2);
  look.start(2);
  steps.Then([] { return true; }, [&] { Command(kCmdStart); });
  // Once the Start writes to the board: the window's command.
  steps.Then([&] { return BoardEvents("WRITE") > 0; },
             [&] {
               commanded = Clock::now();
               {
                 std::lock_guard<std::mutex> lock(mutex);
                 windowCommanded = true;
               }
               Command(c.command);
             });
  // Shown with the keyboard: what the user types, then the key that takes it.
  steps.Then([&] {
               return (window = ShownTopLevel(QString::fromUtf8(c.title))) != nullptr && window->isActiveWindow() &&
                      XFocusIs(window);
             },
             [&] {
               opened = Clock::now();
               if (c.page != nullptr) {
                 auto* tabs = window->findChild<QTabWidget*>();
                 for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
                   if (tabs->tabText(i) == QString::fromUtf8(c.page)) tabs->setCurrentIndex(i);
                 }
               }
               QStringList keys{QStringLiteral("key")};
               size_t presses = 0;
               if (c.field != nullptr) {
                 field = FieldNamed(window, QString::fromUtf8(c.field));
                 if (field) {
                   // As Tab brings the keyboard into it: its text selected.
                   field->setFocus(Qt::TabFocusReason);
                   shownBeforeTyping = field->text();
                 }
                 for (const char* d = c.typed; *d != '\0'; ++d) keys << QString(QLatin1Char(*d));
                 presses += std::string(c.typed).size();
               }
               if (c.button != nullptr) {
                 if (QPushButton* b = ButtonNamed(window, QString::fromUtf8(c.button))) b->setFocus(Qt::TabFocusReason);
               }
               keys << QString::fromUtf8(c.key);
               presses += 1;
               keyed = Clock::now();
               Type(keys, presses);
             });
  steps.Then([&] { return Arrived() && window && !window->isVisible(); },
             [&] {
               gone = Clock::now();
               {
                 std::lock_guard<std::mutex> lock(mutex);
                 windowGone = true;
               }
               changed.notify_all();
             });
  // The pass ends with the samples on the air.
  steps.Then([&] { return OnTheAir(1); }, [] {});
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  fake_->SetWatcher({});
  keyLook.stop();
  EXPECT_TRUE(steps.Done()) << steps.Left() << " steps left; keys taken " << keys_->Presses() << " of "
                            << pressTarget_ << "; the window " << (window && window->isVisible() ? "shown" : "gone")
                            << "; the field holds \"" << (field ? field->text().toStdString() : std::string("-"))
                            << "\"; the keyboard on "
                            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString()
                                                            : std::string("nothing"));
  std::printf("[ %s ] board %d ms late: shown and filled %.0f ms after its command, gone %.0f ms after its key\n", c.name,
              SlowBoardMs(), Ms(std::max(opened, filled) - commanded), Ms(gone - keyed));
  EXPECT_TRUE(goneBeforePush) << "the window waited for the transmission";
  if (c.field != nullptr) {
    EXPECT_EQ(shownBeforeTyping.toStdString(), "10") << "the sheet was shown before it held its values";
    EXPECT_EQ(StoredAttenuation(), std::atoi(c.typed)) << "what was typed is not what OK stored";
    // The pass under way kept its 10 dB, each time it configured the board
    // (more than once where its read-back found the board changed: on a
    // loaded machine too); it has ended. The next Start writes what was
    // stored before its first push.
    const std::vector<std::string> firstPass = AttenuationWrites();
    const size_t firstPushes = static_cast<size_t>(std::count(firstPass.begin(), firstPass.end(), "push"));
    EXPECT_TRUE(firstPushes > 0 && firstPass.size() == 2 * firstPushes) << ::testing::PrintToString(firstPass);
    for (size_t i = 0; i < firstPass.size(); ++i) {
      EXPECT_EQ(firstPass[i], i % 2 == 0 ? "-10.000000" : "push") << "write " << i + 1 << " of the pass under way";
    }
    if (c.lateReadBack) {
      EXPECT_EQ(firstPushes, 2u) << "the pass did not configure the board again: the case was not made";
    }
    fake_->SetStallAll(0);
    ASSERT_TRUE(Command(kCmdStart));
    ASSERT_TRUE(ServeUntil([&] { return OnTheAir(firstPushes + 1, false); }, 120000));
    const std::vector<std::string> writes = AttenuationWrites();
    // Its writes up to its first push.
    const auto from = writes.begin() + static_cast<std::ptrdiff_t>(std::min(firstPass.size(), writes.size()));
    const auto push = std::find(from, writes.end(), "push");
    const std::vector<std::string> next(from, push == writes.end() ? push : push + 1);
    const std::vector<std::string> expected{"-" + std::string(c.typed) + ".000000", "push"};
    EXPECT_EQ(next, expected) << "all the writes: " << ::testing::PrintToString(writes);
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsOpenedDuringAStartUnderAWindowManager,
    ::testing::Values(
        Case{"Ad9361Sheet", kCmdAd9361Control, "AD9361 (and PLUTO) Control", "Xmtr 1", "Attenuation (dB)", "17",
             nullptr, "Return"},
        Case{"Ad9361SheetBoardReadBackLate", kCmdAd9361Control, "AD9361 (and PLUTO) Control", "Xmtr 1",
             "Attenuation (dB)", "23", nullptr, "Return", true},
        Case{"ConnectDialog", kCmdConnect, "Instrument Connection", nullptr, nullptr, nullptr, nullptr, "Return"},
        Case{"TransmitterProcessing", kCmdTransmitterProcessing, "Transmitter Processing", nullptr, nullptr, nullptr,
             nullptr, "Return"},
        Case{"Ad9081SingleFile", kCmdAd9081SingleFile, "AD9081 Single File", nullptr, nullptr, nullptr,
             "Apply and Close", "space"}),
    [](const auto& info) { return std::string(info.param.name); });

// What each transmitter's chain holds before the Start: every field away
// from its default, the groups Transmitter Processing does not show
// included. Transmitter 1 adds no noise (its level is set all the same), so
// its samples are the same bits in every pass.
CQSampleRateMgrSettings ProcessingUnlikeTheDefaults(int i) {
  CQSampleRateMgrSettings s;
  s.interpolationOn = true;
  s.interpolationRate = 4;
  s.decimationOn = true;
  s.decimationRate = 2;
  s.arbResampleOn = true;
  s.outputSampleRate = 2e6;
  s.freqShiftOn = true;
  s.freqShift = i == 0 ? 125e3 : -250e3;
  s.timeShiftOn = true;
  s.timeDelay = i == 0 ? 1.5e-6 : 2.5e-6;
  s.phaseAdjustOn = true;
  s.phaseDeg = i == 0 ? 12.5f : 30.12f;
  s.filterOn = true;
  s.filterType = i == 0 ? 8 : 12;
  s.gainAdjustOn = true;
  s.gainDb = i == 0 ? -6.12f : -1.5f;
  s.noiseOn = i != 0;
  s.noiseLevel = i == 0 ? -41.25f : -150.0f;
  s.samplesLimitOn = true;
  s.maxSamples = 1500;
  return s;
}

// Transmitter 1's samples (the first two of the four 16-bit channels of
// each frame) of a pushed block.
std::vector<uint8_t> FirstTransmitterSamples(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k + 8 <= block.size(); k += 8) out.insert(out.end(), block.begin() + k, block.begin() + k + 4);
  return out;
}

// Processing > Transmitter Processing... picked by keys while a Start works
// with a slow board: the sheet shows what each transmitter holds (not the
// defaults, not a record of the pass), and its OK with nothing changed,
// typed before the board gets the samples, stores nothing: every field
// stays as it was, bit for bit, and the next pass pushes the same samples.
TEST_F(WindowsDuringAStartUnderAWindowManager, ProcessingOpenedDuringAStartKeepsEveryValueOnAnUnchangedOk) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  CWUIThread& engine = *app_->Threads().engine;
  auto stored = [&](int i) {
    void* p = nullptr;
    engine.GetParam(&p, kEngineParamProcessing, i);
    return std::unique_ptr<CQSampleRateMgrSettings>(static_cast<CQSampleRateMgrSettings*>(p));
  };
  for (int i = 0; i < 2; ++i) {
    CQSampleRateMgrSettings s = ProcessingUnlikeTheDefaults(i);
    engine.SetParam(static_cast<void*>(&s), kEngineParamProcessing, i);
  }
  fake_->SetStallAll(SlowBoardMs());
  // The first push comes after the sheet has gone (see the watcher).
  std::mutex mutex;
  std::condition_variable changed;
  bool sheetGone = false;
  bool pushSeen = false;
  bool goneBeforePush = false;
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    std::unique_lock<std::mutex> lock(mutex);
    if (pushSeen) return;
    if (e.kind == "WRITE" || e.kind == "READ") {
      // Until the sheet has gone each request is answered up to 500 ms
      // later still (the board stays in touch meanwhile): the push comes
      // after the sheet unless that is some ten seconds late.
      changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return sheetGone; });
      return;
    }
    if (e.kind != "WRITEBUF") return;
    pushSeen = true;
    goneBeforePush = sheetGone;
  });

  const QString title = QStringLiteral("Transmitter Processing");
  lv_test::Steps steps(std::chrono::seconds(120));
  QPointer<QWidget> sheet;
  std::map<std::string, std::string> shown;
  steps.Then([] { return true; }, [&] { Type({QStringLiteral("key"), QStringLiteral("F5")}, 1); });
  // Once the Start writes to the board: Processing > Transmitter Processing...
  steps.Then([&] { return BoardEvents("WRITE") > 0; }, [] {});
  PickFromMenu(steps, {QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Down")},
               QStringLiteral("Transmitter Processing..."));
  // Shown with the keyboard: what it shows, then Return (OK).
  steps.Then([&] { return (sheet = ShownTopLevel(title)) != nullptr && sheet->isActiveWindow() && XFocusIs(sheet); },
             [&] {
               for (const char* page : {"Xmtr 1", "Xmtr 2"}) {
                 for (const char* field : {"Interpolation rate", "Decimation rate", "Frequency", "Time delay",
                                           "Phase (Deg)", "Gain (dB)"}) {
                   QLineEdit* e = FieldOnPage(sheet, page, field);
                   shown[std::string(page) + " " + field] = e != nullptr ? e->text().toStdString() : "(none)";
                 }
                 for (const char* box : {"Interpolate", "Decimate", "Shift Frequency", "Shift Time", "Rotate Phase",
                                         "Apply Gain"}) {
                   QCheckBox* b = BoxOnPage(sheet, page, box);
                   shown[std::string(page) + " " + box] = b == nullptr ? "(none)" : b->isChecked() ? "on" : "off";
                 }
               }
               Type({QStringLiteral("key"), QStringLiteral("Return")}, 1);
             });
  steps.Then([&] { return Arrived() && sheet && !sheet->isVisible(); },
             [&] {
               {
                 std::lock_guard<std::mutex> lock(mutex);
                 sheetGone = true;
               }
               changed.notify_all();
             });
  steps.Then([&] { return OnTheAir(1); }, [] {});
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  fake_->SetWatcher({});
  ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left; the last menu:" << menuSeen_;
  EXPECT_TRUE(goneBeforePush) << "the sheet waited for the transmission";
  const std::map<std::string, std::string> expected{
      {"Xmtr 1 Interpolation rate", "4"},  {"Xmtr 1 Decimation rate", "2"}, {"Xmtr 1 Frequency", "125.000"},
      {"Xmtr 1 Time delay", "1.50000"},    {"Xmtr 1 Phase (Deg)", "12.500"}, {"Xmtr 1 Gain (dB)", "-6.120"},
      {"Xmtr 2 Interpolation rate", "4"},  {"Xmtr 2 Decimation rate", "2"}, {"Xmtr 2 Frequency", "-250.000"},
      {"Xmtr 2 Time delay", "2.50000"},    {"Xmtr 2 Phase (Deg)", "30.120"}, {"Xmtr 2 Gain (dB)", "-1.500"},
  };
  for (const auto& [key, text] : expected) EXPECT_EQ(shown[key], text) << key;
  for (const auto& [key, state] : shown) {
    if (state == "on" || state == "off") {
      EXPECT_EQ(state, "on") << key;
    }
  }
  // Every field as it was, bit for bit.
  for (int i = 0; i < 2; ++i) {
    const auto record = stored(i);
    ASSERT_TRUE(record);
    EXPECT_TRUE(*record == ProcessingUnlikeTheDefaults(i)) << "transmitter " << i + 1 << "'s processing changed";
  }
  // The next pass pushes the same samples.
  fake_->SetStallAll(0);
  Type({QStringLiteral("key"), QStringLiteral("F5")}, 1);
  ASSERT_TRUE(ServeUntil([&] { return OnTheAir(2, false); }, 120000));
  const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(pushes[0].size(), pushes[1].size());
  EXPECT_TRUE(FirstTransmitterSamples(pushes[0]) == FirstTransmitterSamples(pushes[1]))
      << "the pass after the OK pushed other samples";
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// File > Recall Settings... picked by keys while a Start works with a slow
// board, recalling a file that holds transmitter 1 at 33 dB and
// transmitter 2 at 20 dB; once the pass has pushed its samples, Instrument >
// AD9361 (and PLUTO) Control... picked by keys, transmitter 2's attenuation
// typed as 25 and Return. The sheet stores the one field changed over the
// recall: the next Start writes 33 dB and 25 dB.
TEST_F(WindowsDuringAStartUnderAWindowManager, ARecallDuringAStartStaysUnderASheetsOk) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  CWUIThread& instrument = *app_->Threads().instrumentManager;
  auto setAttenuations = [&](int32_t first, int32_t second) {
    void* p = nullptr;
    instrument.GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    record->Xmtr(0).attenuation = first;
    record->Xmtr(1).attenuation = second;
    instrument.SetParam(static_cast<void*>(record.get()), kInstrSetSettings);
  };
  // The file to recall: these settings at 33 and 20 dB, saved; then the
  // program back at 10 and 5 dB.
  const std::filesystem::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  ASSERT_NO_FATAL_FAILURE(setAttenuations(33, 20));
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }, 30000));
  ASSERT_TRUE(WaitChainEnd(60000));
  std::filesystem::copy_file(StartupFile(), folder / "atten.config");
  ASSERT_NO_FATAL_FAILURE(setAttenuations(10, 5));
  fake_->SetStallAll(SlowBoardMs());
  // The first push comes after the recall has been served (see the watcher).
  std::mutex mutex;
  std::condition_variable changed;
  bool recalled = false;
  bool pushSeen = false;
  bool recalledBeforePush = false;
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    std::unique_lock<std::mutex> lock(mutex);
    if (pushSeen) return;
    if (e.kind == "WRITE" || e.kind == "READ") {
      // Until the recall has been served each request is answered up to
      // 500 ms later still (the board stays in touch meanwhile): the push
      // comes after the recall unless that is some ten seconds late.
      changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return recalled; });
      return;
    }
    if (e.kind != "WRITEBUF") return;
    pushSeen = true;
    recalledBeforePush = recalled;
  });

  const std::string name = "atten.config";
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  lv_test::Steps steps(std::chrono::seconds(120));
  QPointer<QFileDialog> recall;
  QPointer<QWidget> sheet;
  QPointer<QLineEdit> field;
  QString shownFirst;
  QString shownSecond;
  // The board holds the Start's connection until the recall has been
  // given: however slow the machine, the recall then waits in the queue of
  // a worker busy with the Start, and is served between its requests.
  fake_->HoldNextPrint(50);
  steps.Then([] { return true; }, [&] { Type({QStringLiteral("key"), QStringLiteral("F5")}, 1); });
  // Once the Start asks the board: File > Recall Settings..., the name, Return.
  steps.Then([&] { return fake_->Holding(); }, [] {});
  RecallByKeys(steps, name, recall);
  // The recall given: the Start goes on. The recall served during the
  // pass; then the pass pushes its samples.
  steps.Then([&] { return Arrived() && !recall; }, [&] { fake_->ReleaseHold(); });
  steps.Then([&] { return Arrived() && !recall && !Main().IsSettingsChainRunning(); },
             [&] {
               {
                 std::lock_guard<std::mutex> lock(mutex);
                 recalled = true;
               }
               changed.notify_all();
             });
  steps.Then([&] { return OnTheAir(1); }, [] {});
  // Instrument > AD9361 (and PLUTO) Control...: transmitter 2's
  // attenuation typed over, then Return.
  PickFromMenu(steps, {QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Down")},
               QStringLiteral("AD9361 (and PLUTO) Control..."));
  steps.Then([&] { return (sheet = ShownTopLevel(title)) != nullptr && sheet->isActiveWindow() && XFocusIs(sheet); },
             [&] {
               if (QLineEdit* e = FieldOnPage(sheet, QStringLiteral("Xmtr 1"), QStringLiteral("Attenuation (dB)"))) {
                 shownFirst = e->text();
               }
               auto* tabs = sheet->findChild<QTabWidget*>();
               for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
                 if (tabs->tabText(i) == QStringLiteral("Xmtr 2")) tabs->setCurrentIndex(i);
               }
               field = FieldOnPage(sheet, QStringLiteral("Xmtr 2"), QStringLiteral("Attenuation (dB)"));
               if (field) {
                 shownSecond = field->text();
                 // As Tab brings the keyboard into it: its text selected.
                 field->setFocus(Qt::TabFocusReason);
               }
               Type({QStringLiteral("key"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("Return")}, 3);
             });
  steps.Then([&] { return Arrived() && sheet && !sheet->isVisible(); }, [] {});
  const bool done = ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000);
  fake_->ReleaseHold();
  ASSERT_TRUE(done);
  ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left; the last menu:" << menuSeen_ << "; the field holds \""
                            << (field ? field->text().toStdString() : std::string("-")) << "\"";
  fake_->SetWatcher({});
  EXPECT_TRUE(recalledBeforePush) << "the recall waited for the transmission";
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), folder / name) << "another file was recalled";
  EXPECT_EQ(shownFirst.toStdString(), "33") << "the sheet did not show the recalled value";
  EXPECT_EQ(shownSecond.toStdString(), "20") << "the sheet did not show the recalled value";

  // The next Start writes the recalled value for transmitter 1 and the
  // typed one for transmitter 2.
  fake_->SetStallAll(0);
  Type({QStringLiteral("key"), QStringLiteral("F5")}, 1);
  ASSERT_TRUE(ServeUntil([&] { return OnTheAir(2, false); }, 120000));
  EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain"), "-33.000000");
  EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "voltage1", "hardwaregain"), "-25.000000");
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// F5, then File > Recall Settings... picked by keys while the Start reads
// its text waveform (some 8.5 MiB: the data manager is held at the first
// block of the read until the recall has reached it). Settings a: a
// waveform at 10 dB, 2.4 GHz, no processing; the file recalled, b: another
// waveform at 17 dB, 2.45 GHz, transmitter 2 on, a 50 kHz frequency shift.
// The running pass is a whole: a's waveform, attenuation and centre, the
// samples of a Start of a given alone; the next Start is b whole, the
// samples of a Start of b given alone.
TEST_F(WindowsDuringAStartUnderAWindowManager, ARecallDuringTheReadIsForTheNextStartWhole) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  CWSorvekThreads& t = app_->Threads();
  auto* data = static_cast<CWMultiDataMgrThread*>(t.dataManager.get());
  auto writeText = [&](const char* name, int seed) {
    std::FILE* out = std::fopen((work_ / name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < 500000; ++i) {
      const double x = static_cast<double>(i % 5000) / 5000.0;
      std::fprintf(out, "%.5f %.5f\n", 0.5 * x * seed / 3.0, -0.25 + 0.1 * seed * (1 - x));
    }
    std::fclose(out);
  };
  ASSERT_NO_FATAL_FAILURE(writeText("a.txt", 1));
  ASSERT_NO_FATAL_FAILURE(writeText("b.txt", 2));
  auto choose = [&](const char* file0, int32_t atten0, bool on1, double centre, bool shift) {
    for (int i = 0; i < 2; ++i) {
      data->SetParam(9, CWMultiDataMgrThread::kParamTxtType, i);
      data->SetParam(2e6, CWMultiDataMgrThread::kParamTxtSampleRate, i);
      data->SetParam(2.4e9, CWMultiDataMgrThread::kParamTxtCenterFreq, i);
      data->SetParam(lv::Utf8ToWide((work_ / (i == 0 ? file0 : "b.txt")).string()).c_str(),
                     CWMultiDataMgrThread::kParamFileName, i);
    }
    void* p = nullptr;
    t.instrumentManager->GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    record->xmtrCenterFreq = centre;
    record->Xmtr(0).attenuation = atten0;
    record->Xmtr(1).on = on1;
    record->Xmtr(1).attenuation = 12;
    t.instrumentManager->SetParam(static_cast<void*>(record.get()), kInstrSetSettings);
    CQSampleRateMgrSettings processing;
    processing.freqShiftOn = shift;
    processing.freqShift = 5e4;
    t.engine->SetParam(static_cast<void*>(&processing), kEngineParamProcessing, 0);
  };
  const std::filesystem::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  ASSERT_NO_FATAL_FAILURE(choose("b.txt", 17, true, 2.45e9, true));
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }, 30000));
  ASSERT_TRUE(WaitChainEnd(60000));
  std::filesystem::copy_file(StartupFile(), folder / "b.config");
  ASSERT_NO_FATAL_FAILURE(choose("a.txt", 10, false, 2.4e9, false));

  const char* kTx = "cf-ad9361-dds-core-lpc";
  auto lastPush = [&] { return fake_->Pushes(kTx).back(); };
  auto gain = [&](const char* channel) { return fake_->Value("ad9361-phy", "OUTPUT", channel, "hardwaregain"); };
  auto centre = [&] { return fake_->Value("ad9361-phy", "OUTPUT", "altvoltage1", "frequency"); };
  // A Start of a alone.
  Type({QStringLiteral("key"), QStringLiteral("F5")}, 1);
  ASSERT_TRUE(ServeUntil([&] { return OnTheAir(1); }, 120000));
  const std::vector<uint8_t> aSamples = lastPush();

  // The data manager held at the first block of the next pass's read (the
  // description takes two calls of its work between blocks) until the
  // recall is in its queue; a bound only against a hang.
  std::atomic<int> calls{0};
  std::atomic<bool> held{false};
  std::atomic<bool> heldRecall{false};
  data->SetBetweenBlocksWork([&] {
    if (++calls != 3) return;
    held = true;
    for (int i = 0; i < lv_test::ScaledMs(120000) && !data->IsMessageInQueue(kMsgRecallSettings, false); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    heldRecall = data->IsMessageInQueue(kMsgRecallSettings, false);
  });
  const std::string name = "b.config";
  lv_test::Steps steps(std::chrono::seconds(120));
  QPointer<QFileDialog> recall;
  steps.Then([] { return true; }, [&] { Type({QStringLiteral("key"), QStringLiteral("F5")}, 1); });
  steps.Then([&] { return held.load(); }, [] {});
  RecallByKeys(steps, name, recall);
  steps.Then([&] { return Arrived() && !recall && !Main().IsSettingsChainRunning(); }, [] {});
  steps.Then([&] { return OnTheAir(2); }, [] {});
  const bool done = ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000);
  ASSERT_TRUE(done);
  ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left; the last menu:" << menuSeen_
                            << "; errors shown: " << ::testing::PrintToString(shown_->Messages());
  data->SetBetweenBlocksWork({});
  EXPECT_TRUE(heldRecall) << "the recall did not come during the read";
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), folder / name) << "another file was recalled";
  // The running pass: a whole.
  EXPECT_TRUE(lastPush() == aSamples) << "the running pass pushed other samples than a Start of a";
  EXPECT_EQ(gain("voltage0"), "-10.000000");
  EXPECT_EQ(centre(), "2400000000");
  EXPECT_EQ(fake_->EventStrings({"OPEN"}).back(), fake_->EventStrings({"OPEN"}).front())
      << "the running pass opened another buffer (another transmitter on)";

  // The next Start: b whole, the samples of a Start of b given alone.
  Type({QStringLiteral("key"), QStringLiteral("F5")}, 1);
  ASSERT_TRUE(ServeUntil([&] { return OnTheAir(3); }, 120000));
  const std::vector<uint8_t> next = lastPush();
  EXPECT_EQ(gain("voltage0"), "-17.000000");
  EXPECT_EQ(gain("voltage1"), "-12.000000");
  EXPECT_EQ(centre(), "2450000000");
  Type({QStringLiteral("key"), QStringLiteral("F5")}, 1);
  ASSERT_TRUE(ServeUntil([&] { return OnTheAir(4); }, 120000));
  EXPECT_TRUE(next == lastPush()) << "the next Start pushed other samples than a Start of b";
  EXPECT_FALSE(next == aSamples);
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// A wait on the board past the busy sign: Space on the AD9081 Single File
// Control's Apply while the board holds a request long, then "x". The
// keyboard stays on Apply, and no field changes (File Name keeps its text).
TEST_F(WindowsDuringAStartUnderAWindowManager, ABusySignLeavesTheKeyboardOnThePressedButton) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const QString title = QStringLiteral("AD9081 Single File");
  ASSERT_TRUE(Command(kCmdAd9081SingleFile));
  QPointer<QWidget> dialog;
  ASSERT_TRUE(ServeUntil(
      [&] { return (dialog = ShownTopLevel(title)) != nullptr && dialog->isActiveWindow() && XFocusIs(dialog); },
      30000));
  QPointer<QPushButton> apply = ButtonNamed(dialog, QStringLiteral("Apply"));
  ASSERT_TRUE(apply);
  apply->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ServeUntil([&] { return apply->hasFocus(); }, 10000));
  std::map<QLineEdit*, QString> before;
  for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) before[e] = e->text();

  // The board holds the Start's connection at its first request (the
  // context's description, asked before the program shortens the time it
  // gives the board to answer to one second) until the busy sign shows and
  // the "x" typed after Space is kept by the wait, at most 4 s: the wait
  // lasts until the keys have come, however late.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool made = false;
  fake_->SetWatcher([&](const lv_fake::FakeEvent& e) {
    if (e.kind != "PRINT") return;
    std::unique_lock<std::mutex> lock(mutex);
    if (held) return;
    held = true;
    changed.wait_for(lock, std::chrono::seconds(4), [&] { return made; });
  });
  const size_t connections = BoardEvents("PRINT");
  lv_test::Steps steps(std::chrono::seconds(120));
  bool busyCursorSeen = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    busyCursorSeen |= QApplication::overrideCursor() != nullptr;
    if (busyCursorSeen && lv::test_hooks::PendingKeptKeys() > 0) {
      std::lock_guard<std::mutex> lock(mutex);
      made = true;
      changed.notify_all();
    }
  });
  look.start(5);
  steps.Then([] { return true; }, [&] { Command(kCmdStart); });
  steps.Then([&] { return BoardEvents("PRINT") > connections; },
             [&] { Type({QStringLiteral("key"), QStringLiteral("space"), QStringLiteral("x")}, 2); });
  // Both keys taken, the wait over.
  steps.Then(
      [&] {
        return Arrived() && QApplication::overrideCursor() == nullptr && lv::test_hooks::PendingKeptKeys() == 0;
      },
      [] {});
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  fake_->SetWatcher({});
  look.stop();
  EXPECT_TRUE(steps.Done()) << steps.Left() << " steps left";
  EXPECT_TRUE(busyCursorSeen) << "the wait ended before the busy sign: the case was not made";
  ASSERT_TRUE(dialog && apply);
  QWidget* focus = QApplication::focusWidget();
  EXPECT_EQ(focus, apply.data()) << "the keyboard is on "
                                 << (focus != nullptr ? (focus->accessibleName().isEmpty()
                                                             ? std::string(focus->metaObject()->className())
                                                             : focus->accessibleName().toStdString())
                                                      : std::string("nothing"));
  for (const auto& [e, text] : before) {
    EXPECT_EQ(e->text().toStdString(), text.toStdString()) << e->accessibleName().toStdString();
  }
  EXPECT_TRUE(dialog->isVisible()) << "a kept key closed the dialog";
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}


// Keys a quick user types right after a command's Return, on the fake
// board with the real workers. The command is given at its Return: a key
// typed after it acts on what the command left.
class KeysRightAfterACommandUnderAWindowManager : public WindowsDuringAStartUnderAWindowManager {
 protected:
  void SetAttenuations(int32_t first, int32_t second) {
    void* p = nullptr;
    app_->Threads().instrumentManager->GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    ASSERT_TRUE(record);
    record->Xmtr(0).attenuation = first;
    record->Xmtr(1).attenuation = second;
    app_->Threads().instrumentManager->SetParam(static_cast<void*>(record.get()), kInstrSetSettings);
  }
  // Saves the settings with transmitter 1 at 33 dB (transmitter 2 at 20
  // dB) as the settings file with the name, in the settings folder, and
  // gives back its path.
  void SaveAt33(const std::string& name, std::filesystem::path* saved) {
    ASSERT_NO_FATAL_FAILURE(SetAttenuations(33, 20));
    ASSERT_TRUE(Command(kCmdSaveStartupSettings));
    ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }, 30000));
    ASSERT_TRUE(WaitChainEnd(60000));
    *saved = config_ / "Lumvard Systems" / "Lumvard Sorvek" / name;
    std::filesystem::copy_file(StartupFile(), *saved);
  }
  // The file saved by SaveAt33 was recalled, and one Start since the
  // board had pushes transmitted it, with no message shown.
  void ExpectOneStartOfTheRecalled(const std::filesystem::path& saved, size_t pushes) {
    EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), saved) << "another file was recalled";
    EXPECT_EQ(AttenuationOfTheLastPush(), "-33.000000") << "the Start did not transmit the recalled settings";
    EXPECT_EQ(BoardEvents("WRITEBUF"), pushes + 1) << "more than one Start";
    EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  }
  // Stops a transmission and waits until the board has let its buffer go
  // and "Transmitting" has gone.
  void StopAndWait() {
    const size_t exits = BoardEvents("EXIT");
    ASSERT_TRUE(Command(kCmdStop));
    ASSERT_TRUE(ServeUntil(
        [&] {
          const auto panes = lv::test_hooks::StatusPaneTexts(Main().WindowId());
          return panes.size() > 2 && panes[2] != L"Transmitting" && BoardEvents("EXIT") > exits;
        },
        60000))
        << "the Stop did not let the board go";
  }
  // Until the pass has ended (the connection named) and the board has
  // heard nothing for a second: a further pass would have begun by then.
  void WaitBoardQuiet() {
    size_t seen = 0;
    Clock::time_point since = Clock::now();
    ASSERT_TRUE(ServeUntil(
        [&] {
          const size_t now = fake_->EventStrings().size();
          if (now != seen) {
            seen = now;
            since = Clock::now();
          }
          const auto panes = lv::test_hooks::StatusPaneTexts(Main().WindowId());
          return Clock::now() - since > std::chrono::seconds(1) && panes.size() > 1 &&
                 panes[1].rfind(L"LAN:", 0) == 0;
        },
        120000));
  }
  // The transmit attenuations the board was given before its last push.
  std::string AttenuationOfTheLastPush() const {
    std::string last = "none";
    std::string pushed = "no push";
    for (const std::string& a : AttenuationWrites()) {
      if (a == "push") {
        pushed = last;
      } else {
        last = a;
      }
    }
    return pushed;
  }
};

// File > Recall Settings... by keys, the name, its Return and F5 0, 2 or
// 5 ms after it (as a quick user types): the Recall is given at its
// Return, so the Start transmits the recalled settings (transmitter 1 at
// 33 dB where the program held 10 dB), every time.
TEST_F(KeysRightAfterACommandUnderAWindowManager, F5RightAfterARecallsReturnTransmitsTheRecalledSettings) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const std::string name = "atten33.config";
  std::filesystem::path saved;
  ASSERT_NO_FATAL_FAILURE(SaveAt33(name, &saved));
  const int runs = lv_test::QuickOrLong(1, 5);
  for (int run = 0; run < runs; ++run) {
    for (const int gapMs : {0, 2, 5}) {
      SCOPED_TRACE("F5 " + std::to_string(gapMs) + " ms after the Return, run " + std::to_string(run));
      ASSERT_NO_FATAL_FAILURE(SetAttenuations(10, 5));
      const size_t pushes = BoardEvents("WRITEBUF");
      lv_test::Steps steps(std::chrono::seconds(120));
      QPointer<QFileDialog> recall;
      PickFromMenu(steps, {QStringLiteral("alt"), QStringLiteral("Down")}, QStringLiteral("Recall Settings..."));
      steps.Then(
          [&recall] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
              auto* d = qobject_cast<QFileDialog*>(w);
              if (d != nullptr && d->isVisible() && d->windowTitle() == QStringLiteral("Recall Settings")) recall = d;
            }
            return recall && recall->isActiveWindow() && XFocusIs(recall);
          },
          [&] { Type({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), QString::fromStdString(name)}, 1 + name.size()); });
      steps.Then(
          [&] {
            auto* edit = recall ? recall->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            return Arrived() && edit != nullptr && edit->text() == QString::fromStdString(name);
          },
          [&] {
            QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"),
                             QStringLiteral("Return")};
            if (gapMs > 0) keys << QStringLiteral("sleep") << QString::number(gapMs / 1000.0);
            keys << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("0") << QStringLiteral("F5");
            Type(keys, 1);
          });
      steps.Then([&] { return Arrived() && !recall; }, [] {});
      ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
      ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left; the last menu:" << menuSeen_;
      EXPECT_TRUE(ServeUntil([&] { return OnTheAir(pushes + 1); }, 60000)) << "the F5 after the Return was lost";
      ASSERT_TRUE(WaitChainEnd(60000));
      ExpectOneStartOfTheRecalled(saved, pushes);
      ASSERT_NO_FATAL_FAILURE(StopAndWait());
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// File > Recall Settings... by keys, and the name, its Return and F5 typed
// at once behind the menu's Return, read before the program has handled
// the command (its dialog not yet on screen), as a quick user's keys are
// on a busy machine: the keys go into the dialog the command opens, in
// order, so the F5 acts after the Recall's Return and transmits the
// recalled settings (33 dB where the program held 10 dB); it is never
// taken ahead of the command. The keys are given to Qt, addressed to the
// main window, as the command is triggered.
TEST_F(KeysRightAfterACommandUnderAWindowManager, F5TypedBeforeTheRecallsDialogShowsActsAfterItsReturn) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const std::string name = "early33.config";
  std::filesystem::path saved;
  ASSERT_NO_FATAL_FAILURE(SaveAt33(name, &saved));
  ASSERT_NO_FATAL_FAILURE(SetAttenuations(10, 5));
  const size_t pushes = BoardEvents("WRITEBUF");
  QWidget* main = lv_test::ShownMainWindow();
  ASSERT_NE(main, nullptr);
  QAction* recallItem = nullptr;
  for (QAction* a : main->findChildren<QAction*>()) {
    if (a->text() == QStringLiteral("Recall Settings...")) recallItem = a;
  }
  ASSERT_NE(recallItem, nullptr);
  // Connected after the program's own handler: the command is given (and
  // its message posted) when the keys come.
  QObject watch;
  bool given = false;
  bool dialogShownFirst = false;
  QObject::connect(recallItem, &QAction::triggered, &watch, [&] {
    if (given) return;
    given = true;
    dialogShownFirst = QGuiApplication::modalWindow() != nullptr;
    QWindow* into = main->windowHandle();
    auto key = [into](int k, const QString& text) {
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          into, QEvent::KeyPress, k, Qt::NoModifier, text);
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          into, QEvent::KeyRelease, k, Qt::NoModifier, text);
    };
    for (char c : name) {
      const int k = c == '.' ? Qt::Key_Period : (c >= '0' && c <= '9') ? Qt::Key_0 + (c - '0') : Qt::Key_A + (c - 'a');
      key(k, QString(QChar::fromLatin1(c)));
    }
    key(Qt::Key_Return, QStringLiteral("\r"));
    key(Qt::Key_F5, QString());
    QWindowSystemInterface::flushWindowSystemEvents();
  });
  lv_test::Steps steps(std::chrono::seconds(120));
  PickFromMenu(steps, {QStringLiteral("alt"), QStringLiteral("Down")}, QStringLiteral("Recall Settings..."));
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left; the last menu:" << menuSeen_;
  ASSERT_TRUE(ServeUntil([&] { return given; }, 60000));
  EXPECT_FALSE(dialogShownFirst) << "the dialog was on screen before the keys came: the case was not made";
  EXPECT_TRUE(ServeUntil([&] { return OnTheAir(pushes + 1); }, 60000)) << "the F5 was lost";
  ASSERT_TRUE(WaitChainEnd(60000));
  ASSERT_NO_FATAL_FAILURE(WaitBoardQuiet());
  ExpectOneStartOfTheRecalled(saved, pushes);
  ASSERT_NO_FATAL_FAILURE(StopAndWait());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// Transmitting; File > Save Settings... by keys, and Shift+F5 typed 0, 50
// or 300 ms after the menu's Return, then a name and its Return, in one go,
// while the dialog is not yet on screen: the test holds the program in a
// wait (as a busy worker does) from the command until xdotool has typed
// every key. The Stop is never handed to the dialog: it is taken at once,
// the board lets the buffer go before the dialog shows, and the dialog
// takes the name typed after the Shift+F5 and saves under it.
class AStopRightAfterACommandUnderAWindowManager : public KeysRightAfterACommandUnderAWindowManager,
                                                   public ::testing::WithParamInterface<int> {};

TEST_P(AStopRightAfterACommandUnderAWindowManager, StopsAtOnceAndTheDialogTakesTheNameTypedAfterIt) {
  const int gapMs = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const size_t pushes = BoardEvents("WRITEBUF");
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil([&] { return OnTheAir(pushes + 1); }, 60000)) << "the Start did not transmit";
  const size_t exits = BoardEvents("EXIT");
  const std::filesystem::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  std::filesystem::create_directories(folder);
  const std::string name = "stop" + std::to_string(gapMs) + ".config";
  QWidget* main = lv_test::ShownMainWindow();
  ASSERT_NE(main, nullptr);
  QAction* saveItem = nullptr;
  QAction* stopAction = nullptr;
  for (QAction* a : main->findChildren<QAction*>()) {
    if (a->text() == QStringLiteral("Save Settings...")) saveItem = a;
    if (a->data().toUInt() == kCmdStop) stopAction = a;
  }
  ASSERT_NE(saveItem, nullptr);
  ASSERT_NE(stopAction, nullptr);

  // xdotool typing on a thread of its own: once it has ended, every key is
  // in the X server. The hold ends once the program has also taken the
  // Stop (which it does inside the wait), or 30 s (scaled) after xdotool
  // ended: whether the program has read the Shift+F5 from the X server by
  // the moment xdotool ends is the scheduler's affair, not the program's.
  lv::PlatformEvent typed;
  lv::PlatformEvent stopSeen;
  std::thread typist;
  struct Join {
    std::thread& t;
    ~Join() {
      if (t.joinable()) t.join();
    }
  } join{typist};
  QObject watch;
  bool held = false;
  lv::WaitResult waited = lv::WaitResult::Failed;
  QObject::connect(saveItem, &QAction::triggered, &watch, [&] {
    if (held) return;
    held = true;
    // The command's message is posted and will wait for the program: its
    // dialog cannot come on screen before every key has been typed.
    waited = lv::GuiWait(typed, static_cast<uint32_t>(lv_test::ScaledMs(60000)));
  });
  bool stopTaken = false;
  bool dialogShownAtTheStop = false;
  QObject::connect(stopAction, &QAction::triggered, &watch, [&] {
    if (stopTaken) return;
    stopTaken = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QStringLiteral("Save Settings")) dialogShownAtTheStop = true;
    }
    stopSeen.Set();
  });

  lv_test::Steps steps(std::chrono::seconds(120));
  // The File menu by keys, its first item, Save Settings..., the active one.
  steps.Then([] { return true; },
             [this] {
               MovePointerAway();
               Type({QStringLiteral("key"), QStringLiteral("alt"), QStringLiteral("Down")}, 1);
             });
  steps.Then(
      [this] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!Arrived() || menu == nullptr || !menu->isVisible() ||
            QGuiApplication::focusWindow() != menu->windowHandle()) {
          return false;
        }
        if (menu->activeAction() != nullptr && menu->activeAction()->text() == QStringLiteral("Save Settings...")) {
          return true;
        }
        Type({QStringLiteral("key"), QStringLiteral("Down")}, 1);
        return false;
      },
      [&] {
        // Its Return, the Shift+F5 after the gap, the name and Return.
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("Return")};
        if (gapMs > 0) keys << QStringLiteral("sleep") << QString::number(gapMs / 1000.0);
        keys << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("0") << QStringLiteral("shift+F5");
        keys << lv_test::KeysOf(name) << QStringLiteral("Return");
        std::string line = "xdotool";
        for (const QString& k : keys) line += " '" + k.toStdString() + "'";
        line += " 2>/dev/null";
        typist = std::thread([line, &typed, &stopSeen] {
          {
            const lv_test::XdotoolRunning running;
            if (FILE* run = popen(line.c_str(), "r")) pclose(run);
          }
          stopSeen.Wait(static_cast<uint32_t>(lv_test::ScaledMs(30000)));
          typed.Set();
        });
      });
  lv_test::ShownNames shown;
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left";
  // The dialog took the name typed after the Shift+F5 and its Return: the
  // settings are saved under that name.
  EXPECT_TRUE(ServeUntil(
      [&] {
        return shown.Count("Save Settings") > 0 && lv::OpenModalCount() == 0 &&
               std::filesystem::exists(folder / name);
      },
      60000))
      << "the dialog did not save under the name typed after the Shift+F5; its name box last held \""
      << shown.LastName().toStdString() << "\"";
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) d->reject();
  }
  ASSERT_TRUE(WaitChainEnd(60000));
  EXPECT_EQ(shown.LastName().toStdString(), name);
  EXPECT_TRUE(held) << "the command was not given";
  EXPECT_EQ(waited, lv::WaitResult::Signalled);
  EXPECT_TRUE(stopTaken) << "the Shift+F5 was handed to the dialog";
  EXPECT_FALSE(dialogShownAtTheStop) << "the Stop waited for the dialog";
  EXPECT_TRUE(ServeUntil(
      [&] {
        const auto panes = lv::test_hooks::StatusPaneTexts(Main().WindowId());
        return panes.size() > 2 && panes[2] != L"Transmitting" && BoardEvents("EXIT") > exits;
      },
      60000))
      << "the board still holds the buffer";
  EXPECT_EQ(BoardEvents("WRITEBUF"), pushes + 1) << "a Start ran again";
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

INSTANTIATE_TEST_SUITE_P(Gap, AStopRightAfterACommandUnderAWindowManager, ::testing::Values(0, 50, 300),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// While a Start writes to a slow board (transmitter 1 at 10 dB), the
// AD9361 sheet: 17 typed over transmitter 1's attenuation, Return (its
// OK), and F5 0 to 150 ms after it, a quick user's pace, at three moments
// of the running pass: as it writes to the board; as its read-back after
// its push waits on a board that has stopped answering (held past the
// program's limit for an answer, so that the pass takes the board for
// changed); and as that pass then connects afresh to configure the board
// again. The OK is given at its Return and the F5 after it: from the F5 on
// no pass writes 10 dB or pushes its samples, and one restart transmits
// 17 dB. Only the running pass's read-back is held: the restart's own is
// answered, so that the restart pushes once.
enum class PassMoment { kWriting, kReadBackHeld, kConnectingAfresh };

// Runs xdotool from a shell started before the program opens any
// connection to the board. A process that the test itself forks holds a
// copy of every socket open at that moment until it execs xdotool, and on a
// loaded machine that may take a second or more: a buffer the program has
// let go meanwhile stays open on the board, which then refuses the next
// buffer as busy.
class Typist {
 public:
  Typist() : shell_(popen("sh -c 'while IFS= read -r line; do eval \"xdotool $line\"; done'", "we")) {}
  ~Typist() {
    if (shell_ != nullptr) pclose(shell_);
  }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;
  // xdotool's arguments, run in order; false when the shell is gone.
  bool Type(const QStringList& args) {
    std::string line;
    for (const QString& a : args) {
      line += " '";
      for (const char c : a.toStdString()) {
        if (c == '\'') {
          line += "'\\''";
        } else {
          line += c;
        }
      }
      line += "'";
    }
    line += "\n";
    return shell_ != nullptr && std::fputs(line.c_str(), shell_) >= 0 && std::fflush(shell_) == 0;
  }

 private:
  FILE* shell_;
};

class SheetOkAndF5UnderAWindowManager : public KeysRightAfterACommandUnderAWindowManager {
 protected:
  void SetUp() override {
    KeysRightAfterACommandUnderAWindowManager::SetUp();
    if (IsSkipped()) return;
    typist_ = std::make_unique<Typist>();
    ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
    // Every way of giving Start runs the toolbar's Start action.
    for (QAction* a : lv_test::ShownMainWindow()->findChildren<QAction*>()) {
      if (a->data().toUInt() == kCmdStart) {
        QObject::connect(a, &QAction::triggered, &watch_, [this] {
          ++starts_;
          writesAtStart_ = AttenuationWrites().size();
          traceAtStart_ = Trace().size();
        });
      }
    }
  }

  // The AD9361 sheet on transmitter 1's page, the keyboard in its
  // attenuation (its text selected, as Tab leaves it), which shows 10.
  void OpenTheSheetOnTheAttenuation() {
    traceAtCase_ = Trace().size();
    eventsAtCase_ = fake_->Events().size();
    messagesAtCase_ = shown_->Messages().size();
    failedAtCase_ = ::testing::Test::HasFailure();
    ASSERT_TRUE(Command(kCmdAd9361Control));
    ASSERT_TRUE(ServeUntil(
        [&] { return (sheet_ = ShownTopLevel(kTitle)) != nullptr && sheet_->isActiveWindow() && XFocusIs(sheet_); },
        60000));
    auto* tabs = sheet_->findChild<QTabWidget*>();
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
      if (tabs->tabText(i) == QStringLiteral("Xmtr 1")) tabs->setCurrentIndex(i);
    }
    QPointer<QLineEdit> field = FieldOnPage(sheet_, QStringLiteral("Xmtr 1"), QStringLiteral("Attenuation (dB)"));
    ASSERT_TRUE(field);
    ASSERT_EQ(field->text().toStdString(), "10");
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == field.data(); }, 30000));
  }

  // Types the keys (xdotool's arguments; presses counted) and waits until
  // the sheet has gone with its OK and one Start more has been given.
  void TypeOkAndF5(const QStringList& keys, size_t presses) {
    startsBefore_ = starts_;
    keys_->Install();
    pressTarget_ = keys_->Presses() + presses;
    ASSERT_TRUE(typist_->Type(keys)) << "xdotool could not be run";
    ASSERT_TRUE(ServeUntil([&] { return Arrived() && sheet_ && !sheet_->isVisible(); }, 60000))
        << "the sheet's OK was not taken: " << (keys_->Presses() + presses - pressTarget_) << " of " << presses
        << " presses came, the sheet " << (!sheet_ ? "gone" : sheet_->isVisible() ? "shown" : "hidden")
        << (sheet_ && sheet_->isActiveWindow() ? " and active" : "");
    ASSERT_TRUE(ServeUntil([&] { return starts_ > startsBefore_; }, 60000)) << "the F5 was not taken";
  }

  // What the board was given, in order: "connect" (a context made), the
  // transmit attenuations, "open" (a buffer), "push", and "read" for each
  // run of reads.
  std::vector<std::string> Trace() const {
    std::vector<std::string> out;
    for (const std::string& e : fake_->EventStrings({"PRINT", "WRITE", "OPEN", "WRITEBUF", "READ"})) {
      if (e.rfind("PRINT", 0) == 0) {
        out.push_back("connect");
      } else if (e.rfind("WRITEBUF", 0) == 0) {
        out.push_back("push");
      } else if (e.rfind("OPEN", 0) == 0) {
        out.push_back("open");
      } else if (e.rfind("READ", 0) == 0) {
        if (out.empty() || out.back() != "read") out.push_back("read");
      } else if (e.find("OUTPUT voltage0 hardwaregain") != std::string::npos) {
        out.push_back(e.substr(e.rfind(' ') + 1));
      }
    }
    return out;
  }

  // One restart with the OK's attenuation: once the F5's Start was given
  // no pass wrote the old attenuation or pushed before writing the new one,
  // and one push followed the new one; the OK stored, nothing shown.
  void ExpectOneRestartWithTheOk() {
    EXPECT_TRUE(ServeUntil([&] { return OnTheAir(1) && AttenuationOfTheLastPush() == "-17.000000"; }, 60000))
        << "the OK's attenuation never went on the air";
    ASSERT_NO_FATAL_FAILURE(WaitBoardQuiet());
    const auto writes = AttenuationWrites();
    const std::vector<std::string> afterF5(
        writes.begin() + static_cast<std::ptrdiff_t>(std::min(writesAtStart_, writes.size())), writes.end());
    // What the board was given since the case began, the F5 marked.
    const auto trace = Trace();
    const auto at = [&](size_t i) { return trace.begin() + static_cast<std::ptrdiff_t>(std::min(i, trace.size())); };
    const std::string seen = ::testing::PrintToString(std::vector<std::string>(at(traceAtCase_), at(traceAtStart_))) +
                             " F5 " + ::testing::PrintToString(std::vector<std::string>(at(traceAtStart_), trace.end()));
    EXPECT_EQ(std::count(afterF5.begin(), afterF5.end(), "-10.000000"), 0)
        << "a pass wrote the old attenuation after the F5: " << seen;
    const auto firstNew = std::find(afterF5.begin(), afterF5.end(), "-17.000000");
    EXPECT_EQ(std::count(afterF5.begin(), firstNew, "push"), 0)
        << "the old samples were pushed after the F5: " << seen;
    EXPECT_EQ(std::count(firstNew, afterF5.end(), "push"), 1) << "not one restart with the OK's settings: " << seen;
    EXPECT_EQ(starts_ - startsBefore_, 1) << "the F5 gave " << (starts_ - startsBefore_) << " Starts";
    EXPECT_EQ(StoredAttenuation(), 17);
    const auto messages = shown_->Messages();
    EXPECT_EQ(messages.size(), messagesAtCase_) << ::testing::PrintToString(messages);
    if (::testing::Test::HasFailure() && !failedAtCase_) {
      // Every request since the case began, with the connection it came on.
      const auto events = fake_->Events();
      std::string all;
      for (size_t i = std::min(eventsAtCase_, events.size()); i < events.size(); ++i) {
        all += " " + std::to_string(events[i].connection) + ":" + events[i].kind;
        if (events[i].attr == "hardwaregain" && events[i].channel == "voltage0") all += "(" + events[i].value + ")";
      }
      std::printf("The board's requests since the case began:%s\n", all.c_str());
    }
  }

  static inline const QString kTitle = QStringLiteral("AD9361 (and PLUTO) Control");
  std::unique_ptr<Typist> typist_;
  QObject watch_;
  int starts_ = 0;
  int startsBefore_ = 0;
  size_t writesAtStart_ = 0;  // the attenuation writes when the last Start was given
  size_t traceAtStart_ = 0;   // the trace's length then
  size_t traceAtCase_ = 0;    // and when the case began
  size_t eventsAtCase_ = 0;   // the board's events when the case began
  size_t messagesAtCase_ = 0; // the errors shown by then
  bool failedAtCase_ = false; // the test had failed by then
  QPointer<QWidget> sheet_;
};

TEST_F(SheetOkAndF5UnderAWindowManager, RightAfterItDuringAStartRestartsOnceWithTheOk) {
  // The running pass's first read after its push (its read-back) is held
  // silently past the program's limit for an answer, at the moments that
  // ask for it; the watcher says when that hold began and when the pass
  // then made a new context.
  struct Watch {
    std::mutex mutex;
    bool holdReadBack = false;
    bool pushed = false;
    bool held = false;
    bool afresh = false;
  } w;
  fake_->SetWatcher([&w](const lv_fake::FakeEvent& e) {
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      if (e.kind == "WRITEBUF") w.pushed = true;
      if (e.kind == "PRINT" && w.held) w.afresh = true;
      if (e.kind != "READ" || !w.holdReadBack || !w.pushed || w.held) return;
      w.held = true;
    }
    lv_fake::FakeIiod::HoldThisAnswerSilently();
    std::this_thread::sleep_for(std::chrono::seconds(3));
  });
  // No call of it outlives what it uses, however the test ends.
  struct Unwatch {
    lv_fake::FakeIiod* fake;
    ~Unwatch() { fake->SetWatcher({}); }
  } unwatch{fake_.get()};
  const struct {
    PassMoment moment;
    const char* what;
  } moments[] = {
      {PassMoment::kWriting, "as the pass writes to the board"},
      {PassMoment::kReadBackHeld, "as the pass's read-back waits on a board that stopped answering"},
      {PassMoment::kConnectingAfresh, "as the pass connects afresh after its read-back failed"},
  };
  const int runs = lv_test::QuickOrLong(1, 5);
  for (int run = 0; run < runs; ++run) {
    for (const auto& m : moments) {
      for (const int gapMs : {0, 40, 90, 150}) {
        SCOPED_TRACE(std::string(m.what) + ", F5 " + std::to_string(gapMs) + " ms after the Return, run " +
                     std::to_string(run));
        ASSERT_NO_FATAL_FAILURE(SetAttenuations(10, 5));
        fake_->SetStallAll(0);
        ASSERT_NO_FATAL_FAILURE(OpenTheSheetOnTheAttenuation());
        {
          std::lock_guard<std::mutex> lock(w.mutex);
          w.holdReadBack = m.moment != PassMoment::kWriting;
          w.pushed = w.held = w.afresh = false;
        }
        // A slow Start; the keys at the moment.
        fake_->SetStallAll(SlowBoardMs());
        const size_t writesBefore = AttenuationWrites().size();
        ASSERT_TRUE(Command(kCmdStart));
        ASSERT_TRUE(ServeUntil(
            [&] {
              if (m.moment == PassMoment::kWriting) {
                const auto writes = AttenuationWrites();
                return std::find(writes.begin() + static_cast<std::ptrdiff_t>(std::min(writesBefore, writes.size())),
                                 writes.end(), "-10.000000") != writes.end();
              }
              std::lock_guard<std::mutex> lock(w.mutex);
              return m.moment == PassMoment::kReadBackHeld ? w.held : w.afresh;
            },
            60000))
            << "the moment never came: " << ::testing::PrintToString(Trace());
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1"),
                         QStringLiteral("7"), QStringLiteral("Return")};
        if (gapMs > 0) keys << QStringLiteral("sleep") << QString::number(gapMs / 1000.0);
        keys << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("0") << QStringLiteral("F5");
        ASSERT_NO_FATAL_FAILURE(TypeOkAndF5(keys, 3));
        fake_->SetStallAll(0);
        ExpectOneRestartWithTheOk();
        {
          std::lock_guard<std::mutex> lock(w.mutex);
          w.holdReadBack = false;
        }
        ASSERT_NO_FATAL_FAILURE(StopAndWait());
      }
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// While transmitting (the Start's pass over, transmitter 1 at 10 dB on the
// air), the AD9361 sheet: 17 typed over transmitter 1's attenuation, then
// Return and F5 pressed together: one right after the other, and F5 pressed
// while Return is still down. The OK is given at its Return and the F5
// after it: exactly one restart, which transmits 17 dB.
TEST_F(SheetOkAndF5UnderAWindowManager, PressedTogetherWhileTransmittingRestartsOnceWithTheOk) {
  const struct {
    const char* what;
    QStringList keys;
    size_t presses;
  } ways[] = {
      {"Return then F5 at once",
       {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("7"),
        QStringLiteral("Return"), QStringLiteral("F5")},
       4},
      {"F5 pressed while Return is down",
       {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("7"),
        QStringLiteral("keydown"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("Return"), QStringLiteral("F5"),
        QStringLiteral("keyup"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("F5"),
        QStringLiteral("Return")},
       4},
  };
  const int runs = lv_test::QuickOrLong(1, 5);
  for (int run = 0; run < runs; ++run) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(way.what) + ", run " + std::to_string(run));
      ASSERT_NO_FATAL_FAILURE(SetAttenuations(10, 5));
      fake_->SetStallAll(0);
      const size_t pushes = BoardEvents("WRITEBUF");
      ASSERT_TRUE(Command(kCmdStart));
      ASSERT_TRUE(ServeUntil([&] { return OnTheAir(pushes + 1); }, 60000)) << "the first Start never went on the air";
      ASSERT_NO_FATAL_FAILURE(WaitBoardQuiet());
      ASSERT_EQ(AttenuationOfTheLastPush(), "-10.000000");
      ASSERT_NO_FATAL_FAILURE(OpenTheSheetOnTheAttenuation());
      ASSERT_NO_FATAL_FAILURE(TypeOkAndF5(way.keys, way.presses));
      ExpectOneRestartWithTheOk();
      ASSERT_NO_FATAL_FAILURE(StopAndWait());
    }
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// A settings window's button given by its key, and F5 0, 30 or 60 ms after
// it, as a quick user types them (every key through the X server): the
// command is given at its key, so the pass the F5 starts transmits what the
// command stored. Each way: the AD9361 sheet's Apply by Alt+A (17 dB typed
// over transmitter 1's 10) and its OK by Return, Apply by Space with F5
// pressed while Space is still down, and Transmitter Processing's Apply by
// Alt+A and OK by Return (transmitter 1's frequency shift typed as 250 kHz
// over 125 kHz). What the pass carries (the attenuation written before its
// push, transmitter 1's samples) is compared with a Start given once
// everything has settled, and differs from a pass before the change.
class ButtonKeyAndF5UnderAWindowManager : public SheetOkAndF5UnderAWindowManager {
 protected:
  struct Way {
    const char* what;
    uint32_t command;
    const char* title;
    const char* field;  // on the page "Xmtr 1"
    QStringList typed;  // xdotool key's arguments that type the value
    const char* button; // given the keyboard before the keys (null: none)
    // xdotool's arguments of the button's key before and after the gap
    // (F5 comes in between).
    QStringList before;
    QStringList after;
    bool closes;        // the key closes the window (its OK)
  };
  // What a pass transmitted: the attenuation written before its push and
  // transmitter 1's samples.
  struct Sent {
    std::string attenuation;
    std::vector<uint8_t> samples;
  };

  void StoreTheOldSettings() {
    ASSERT_NO_FATAL_FAILURE(SetAttenuations(10, 5));
    CWUIThread& engine = *app_->Threads().engine;
    for (int i = 0; i < 2; ++i) {
      CQSampleRateMgrSettings s = ProcessingUnlikeTheDefaults(i);
      engine.SetParam(static_cast<void*>(&s), kEngineParamProcessing, i);
    }
  }
  Sent LastSent() const {
    const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
    return Sent{AttenuationOfTheLastPush(),
                pushes.empty() ? std::vector<uint8_t>{} : FirstTransmitterSamples(pushes.back())};
  }
  // Waits until the pass the last Start began is on the air and the board
  // is quiet; what it sent.
  void WaitForThePass(size_t pushes, Sent* sent) {
    ASSERT_TRUE(ServeUntil([&] { return OnTheAir(pushes + 1); }, 120000)) << "the pass never went on the air";
    ASSERT_TRUE(WaitChainEnd(60000));
    ASSERT_NO_FATAL_FAILURE(WaitBoardQuiet());
    *sent = LastSent();
  }
  // A Start given by the program's command once the settings are stored.
  void StartAndWait(Sent* sent) {
    const size_t pushes = BoardEvents("WRITEBUF");
    ASSERT_TRUE(Command(kCmdStart));
    ASSERT_NO_FATAL_FAILURE(WaitForThePass(pushes, sent));
    ASSERT_NO_FATAL_FAILURE(StopAndWait());
  }

  // Opens the way's window on the page "Xmtr 1", types the value into the
  // field, then the button's key with F5 gapMs after it; what the F5's pass
  // sent.
  void KeyAndF5(const Way& way, int gapMs, Sent* sent) {
    ASSERT_TRUE(Command(way.command));
    QPointer<QWidget> window;
    ASSERT_TRUE(ServeUntil(
        [&] {
          return (window = ShownTopLevel(QString::fromUtf8(way.title))) != nullptr && window->isActiveWindow() &&
                 XFocusIs(window);
        },
        60000))
        << "the window never had the keyboard";
    auto* tabs = window->findChild<QTabWidget*>();
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
      if (tabs->tabText(i) == QStringLiteral("Xmtr 1")) tabs->setCurrentIndex(i);
    }
    QPointer<QLineEdit> field = FieldOnPage(window, QStringLiteral("Xmtr 1"), QString::fromUtf8(way.field));
    ASSERT_TRUE(field);
    const QString shown = field->text();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == field.data(); }, 30000));
    QStringList typing{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
    typing << way.typed;
    ASSERT_TRUE(typist_->Type(typing)) << "xdotool could not be run";
    ASSERT_TRUE(ServeUntil([&] { return field && field->text() != shown && field->text().size() == way.typed.size(); },
                           30000))
        << "the value was not typed: " << (field ? field->text().toStdString() : "the field is gone");
    QPointer<QPushButton> apply = ButtonNamed(window, QStringLiteral("Apply"));
    ASSERT_TRUE(apply);
    ASSERT_TRUE(apply->isEnabled()) << "the typed value did not mark the window changed";
    if (way.button != nullptr) {
      QPushButton* button = ButtonNamed(window, QString::fromUtf8(way.button));
      ASSERT_NE(button, nullptr);
      button->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(ServeUntil([&] { return QApplication::focusWidget() == button; }, 30000));
    }
    QStringList keys = way.before;
    if (gapMs > 0) keys << QStringLiteral("sleep") << QString::number(gapMs / 1000.0);
    keys << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("0") << QStringLiteral("F5");
    keys << way.after;
    startsBefore_ = starts_;
    const size_t pushes = BoardEvents("WRITEBUF");
    ASSERT_TRUE(typist_->Type(keys)) << "xdotool could not be run";
    // The command has acted (the window closed, or its Apply greyed out as
    // nothing is left to store) and the F5 has been taken.
    ASSERT_TRUE(ServeUntil(
        [&] {
          return starts_ > startsBefore_ && window && (way.closes ? !window->isVisible() : apply && !apply->isEnabled());
        },
        60000))
        << "the key or the F5 was not taken: " << (starts_ - startsBefore_) << " Starts, the window "
        << (!window ? "gone" : window->isVisible() ? "shown" : "hidden") << ", errors "
        << ::testing::PrintToString(shown_->Messages());
    ASSERT_NO_FATAL_FAILURE(WaitForThePass(pushes, sent));
    EXPECT_EQ(starts_ - startsBefore_, 1) << "the F5 gave " << (starts_ - startsBefore_) << " Starts";
    ASSERT_NO_FATAL_FAILURE(StopAndWait());
    if (window && window->isVisible()) {
      // Left open by its Apply, with nothing more to store: Escape.
      ASSERT_TRUE(ServeUntil([&] { return window->isActiveWindow() && XFocusIs(window); }, 30000));
      ASSERT_TRUE(typist_->Type({QStringLiteral("key"), QStringLiteral("Escape")}));
      ASSERT_TRUE(ServeUntil([&] { return !window || !window->isVisible(); }, 30000)) << "Escape left it open";
    }
    ASSERT_TRUE(ServeUntil([&] { return XFocusIs(lv_test::ShownMainWindow()); }, 30000));
  }
};

TEST_F(ButtonKeyAndF5UnderAWindowManager, F5RightAfterTheKeyTransmitsWhatItsCommandStored) {
  const QStringList seventeen{QStringLiteral("1"), QStringLiteral("7")};
  const QStringList twoFifty{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("0")};
  const QStringList key{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
  const Way ways[] = {
      {"the sheet's Apply by Alt+A", kCmdAd9361Control, "AD9361 (and PLUTO) Control", "Attenuation (dB)", seventeen,
       nullptr, key + QStringList{QStringLiteral("alt+a")}, {}, false},
      {"the sheet's OK by Return", kCmdAd9361Control, "AD9361 (and PLUTO) Control", "Attenuation (dB)", seventeen,
       nullptr, key + QStringList{QStringLiteral("Return")}, {}, true},
      {"the sheet's Apply by Space, F5 while Space is down", kCmdAd9361Control, "AD9361 (and PLUTO) Control",
       "Attenuation (dB)", seventeen, "Apply",
       {QStringLiteral("keydown"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("space")},
       {QStringLiteral("keyup"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("space")}, false},
      {"Transmitter Processing's Apply by Alt+A", kCmdTransmitterProcessing, "Transmitter Processing", "Frequency",
       twoFifty, nullptr, key + QStringList{QStringLiteral("alt+a")}, {}, false},
      {"Transmitter Processing's OK by Return", kCmdTransmitterProcessing, "Transmitter Processing", "Frequency",
       twoFifty, nullptr, key + QStringList{QStringLiteral("Return")}, {}, true},
  };
  const int gaps[] = {0, 30, 60};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ASSERT_NO_FATAL_FAILURE(StoreTheOldSettings());
    Sent before;
    ASSERT_NO_FATAL_FAILURE(StartAndWait(&before));
    Sent keyed[std::size(gaps)];
    for (size_t g = 0; g < std::size(gaps); ++g) {
      SCOPED_TRACE("F5 " + std::to_string(gaps[g]) + " ms after the key");
      ASSERT_NO_FATAL_FAILURE(StoreTheOldSettings());
      ASSERT_NO_FATAL_FAILURE(KeyAndF5(way, gaps[g], &keyed[g]));
    }
    // The settings stored by then are the command's: a Start given now
    // transmits them.
    Sent settled;
    ASSERT_NO_FATAL_FAILURE(StartAndWait(&settled));
    ASSERT_FALSE(settled.samples.empty());
    EXPECT_TRUE(settled.attenuation != before.attenuation || settled.samples != before.samples)
        << "the value typed changed nothing the board was given: the case was not made";
    if (way.command == kCmdAd9361Control) {
      EXPECT_EQ(settled.attenuation, "-17.000000");
    }
    for (size_t g = 0; g < std::size(gaps); ++g) {
      EXPECT_EQ(keyed[g].attenuation, settled.attenuation) << "F5 " << gaps[g] << " ms after the key";
      EXPECT_TRUE(keyed[g].samples == settled.samples)
          << "F5 " << gaps[g] << " ms after the key: transmitter 1's samples are not those of the stored settings"
          << (keyed[g].samples == before.samples ? " (they are those from before)" : "");
    }
    EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

}  // namespace

namespace {

// What the user changed in a board sheet stays across another window's OK,
// under openbox with every key typed through the X server, against the fake
// board: the sheet's OK then stores it, and F5 transmits it.
class UserChangesUnderAWindowManager : public WindowsDuringAStartUnderAWindowManager {
 protected:
  // Opens the window by its command and waits until it has the keyboard.
  QWidget* Open(uint32_t command, const QString& title) {
    EXPECT_TRUE(Command(command));
    QWidget* window = nullptr;
    EXPECT_TRUE(ServeUntil([&] { return (window = ShownTopLevel(title)) != nullptr && window->isActiveWindow() && XFocusIs(window); }, 30000))
        << "the window manager never gave " << title.toStdString() << " the keyboard";
    return window;
  }
  // Makes the window active again, as a click on its frame does.
  static bool Activate(QWidget* window) {
    window->raise();
    window->activateWindow();
    return ServeUntil([&] { return window->isActiveWindow() && XFocusIs(window); }, 30000);
  }
  // Types the keys (xdotool key's arguments) and waits until their presses
  // have come (a key that closes its window has its release go elsewhere).
  bool Keys(const QStringList& keys) {
    QStringList args{QStringLiteral("key")};
    args << keys;
    Type(args, static_cast<size_t>(keys.size()));
    return ServeUntil([&] { return Arrived(); }, 30000);
  }
  // Transmitter Processing opened and OK'd with nothing changed (Return).
  bool ProcessingOkUnchanged() {
    QWidget* processing = Open(kCmdTransmitterProcessing, QStringLiteral("Transmitter Processing"));
    if (processing == nullptr) return false;
    const bool keyed = Keys({QStringLiteral("Return")});
    const bool gone = ServeUntil([&] { return !processing->isVisible(); }, 30000);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(keyed && gone) << "Return " << (keyed ? "came" : "never came") << "; the keyboard on "
                               << (focus != nullptr ? focus->metaObject()->className() : "nothing") << " "
                               << (focus != nullptr ? focus->accessibleName().toStdString() : std::string())
                               << "; errors: " << ::testing::PrintToString(shown_->Messages());
    return keyed && gone;
  }
  // Serves until every read again posted so far has been done.
  static bool Settled() {
    bool done = false;
    lv::RunAfter(0, [&done] { lv::DeferWhileModal([&done] { done = true; }); });
    return ServeUntil([&] { return done; }, 30000);
  }
  // F5 from the main window, and the pass on the air.
  bool StartByF5() {
    if (!Activate(lv_test::ShownMainWindow()) || !Keys({QStringLiteral("F5")})) return false;
    return ServeUntil([&] { return OnTheAir(1); }, 120000);
  }
};

// Xmtr 2's "Use this transmitter" unticked (Space), Transmitter Processing
// opened and OK'd unchanged, the sheet's OK (Return), F5: the board's buffer
// holds Xmtr 1 alone, and Xmtr 2's attenuation is never written.
TEST_F(UserChangesUnderAWindowManager, ATransmitterSwitchedOffStaysOffAcrossAnotherWindowsOk) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  QPointer<QWidget> sheet = Open(kCmdAd9361Control, title);
  ASSERT_TRUE(sheet);
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(2);
  QPointer<QCheckBox> use = BoxOnPage(sheet, QStringLiteral("Xmtr 2"), QStringLiteral("Use this transmitter"));
  ASSERT_TRUE(use);
  ASSERT_TRUE(use->isChecked());
  use->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("space")}));
  ASSERT_TRUE(ServeUntil([&] { return !use->isChecked(); })) << "Space did not untick the box";

  ASSERT_TRUE(ProcessingOkUnchanged());
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(use->isChecked()) << "the sheet ticked the box the user unticked";
  ASSERT_TRUE(Activate(sheet));
  use->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("Return")}));
  ASSERT_TRUE(ServeUntil([&] { return !sheet->isVisible(); }, 30000));

  const size_t opens = BoardEvents("OPEN");
  ASSERT_TRUE(StartByF5());
  const std::vector<std::string> open = fake_->EventStrings({"OPEN"});
  ASSERT_GT(open.size(), opens);
  // "OPEN <device> <samples> <channel mask> ...": Xmtr 1's two channels.
  const QStringList words = QString::fromStdString(open.back()).split(QLatin1Char(' '));
  ASSERT_GE(words.size(), 4) << open.back();
  EXPECT_EQ(words[3].toStdString(), "00000003") << "Xmtr 2 opened too: " << open.back();
  for (const std::string& e : fake_->EventStrings({"WRITE"})) {
    EXPECT_EQ(e.find("OUTPUT voltage1 hardwaregain"), std::string::npos) << "Xmtr 2's attenuation written: " << e;
  }
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// 17 typed as Xmtr 1's attenuation, Xmtr 2's page shown,
// Transmitter Processing opened and OK'd unchanged, the sheet's OK (Return),
// F5: -17 is written to the board.
TEST_F(UserChangesUnderAWindowManager, AValueTypedOnAPageSinceLeftStaysAcrossAnotherWindowsOk) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  QPointer<QWidget> sheet = Open(kCmdAd9361Control, title);
  ASSERT_TRUE(sheet);
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  QPointer<QLineEdit> atten = FieldOnPage(sheet, QStringLiteral("Xmtr 1"), QStringLiteral("Attenuation (dB)"));
  ASSERT_TRUE(atten);
  ASSERT_EQ(atten->text().toStdString(), "10");
  // As Tab brings the keyboard into it: its text selected.
  atten->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("1"), QStringLiteral("7")}));
  ASSERT_EQ(atten->text().toStdString(), "17");
  // Xmtr 2's page shown, as a click on its tab shows it.
  tabs->setCurrentIndex(2);

  ASSERT_TRUE(ProcessingOkUnchanged());
  ASSERT_TRUE(Settled());
  EXPECT_EQ(atten->text().toStdString(), "17") << "the sheet put back the value the user replaced";
  ASSERT_TRUE(Activate(sheet));
  QPointer<QLineEdit> other = FieldOnPage(sheet, QStringLiteral("Xmtr 2"), QStringLiteral("Attenuation (dB)"));
  ASSERT_TRUE(other);
  other->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("Return")}));
  ASSERT_TRUE(ServeUntil([&] { return !sheet->isVisible(); }, 30000));
  EXPECT_EQ(StoredAttenuation(), 17);

  ASSERT_TRUE(StartByF5());
  EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain"), "-17.000000");
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// The transmit frequency "2.400" typed over as 2.45 and applied (Alt+A),
// then taken back by Ctrl+Z in the field to the 2.400 the sheet showed, OK
// (Return), F5: the transmit LO is written at the 2.4 GHz the sheet showed
// at its OK, and the sheet opened again shows it.
TEST_F(UserChangesUnderAWindowManager, AFrequencyAppliedAndTakenBackByCtrlZGoesOnTheAirAsShown) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const auto storedCentre = [&] {
    void* p = nullptr;
    app_->Threads().instrumentManager->GetParam(&p, kInstrGetSettings);
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
    return record ? record->xmtrCenterFreq : -1.0;
  };
  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  QPointer<QWidget> sheet = Open(kCmdAd9361Control, title);
  ASSERT_TRUE(sheet);
  QPointer<QLineEdit> freq = FieldOnPage(sheet, QStringLiteral("Common"), QStringLiteral("Transmit frequency"));
  ASSERT_TRUE(freq);
  ASSERT_EQ(freq->text().toStdString(), "2.400");
  // As Tab brings the keyboard into it: its text selected.
  freq->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("2"), QStringLiteral("period"), QStringLiteral("4"), QStringLiteral("5")}));
  ASSERT_EQ(freq->text().toStdString(), "2.45");
  // Alt+A: Apply's mnemonic, which Qt takes as a shortcut (no key press
  // reaches a window): its effect is what is waited for.
  Type({QStringLiteral("key"), QStringLiteral("alt+a")}, 0);
  ASSERT_TRUE(ServeUntil([&] { return storedCentre() == 2.45e9; }, 30000)) << "the Apply did not store 2.45 GHz";
  // Back into the field as a click puts the keyboard there, and Ctrl+Z
  // until it holds what the sheet showed.
  ASSERT_TRUE(Activate(sheet));
  freq->setFocus(Qt::MouseFocusReason);
  for (int i = 0; i < 8 && freq->text() != QStringLiteral("2.400"); ++i) ASSERT_TRUE(Keys({QStringLiteral("ctrl+z")}));
  ASSERT_EQ(freq->text().toStdString(), "2.400") << "Ctrl+Z did not take the typing back";
  ASSERT_TRUE(Keys({QStringLiteral("Return")}));
  ASSERT_TRUE(ServeUntil([&] { return !sheet->isVisible(); }, 30000));
  EXPECT_EQ(storedCentre(), 2.4e9) << "the OK stored another frequency than the sheet showed";

  ASSERT_TRUE(StartByF5());
  EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "altvoltage1", "frequency"), "2400000000");
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  sheet = Open(kCmdAd9361Control, title);
  ASSERT_TRUE(sheet);
  freq = FieldOnPage(sheet, QStringLiteral("Common"), QStringLiteral("Transmit frequency"));
  ASSERT_TRUE(freq);
  EXPECT_EQ(freq->text().toStdString(), "2.400");
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

// Xmtr 1's attenuation 17 typed over the 10 shown and applied (Alt+A);
// then File > Recall Settings... by keys of the file the 10 came from, with
// the sheet open; F5: -10 is written, and the sheet shows 10 (the Apply's
// 17 no longer), its Apply greyed; its OK with nothing touched stores
// nothing new.
TEST_F(UserChangesUnderAWindowManager, AnAppliedValueARecallBringsBackIsShownAndTransmitted) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheBoard());
  const std::filesystem::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }, 30000));
  ASSERT_TRUE(WaitChainEnd(60000));
  const std::string name = "ten.config";
  std::filesystem::copy_file(StartupFile(), folder / name);

  const QString title = QStringLiteral("AD9361 (and PLUTO) Control");
  QPointer<QWidget> sheet = Open(kCmdAd9361Control, title);
  ASSERT_TRUE(sheet);
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  QPointer<QLineEdit> atten = FieldOnPage(sheet, QStringLiteral("Xmtr 1"), QStringLiteral("Attenuation (dB)"));
  ASSERT_TRUE(atten);
  ASSERT_EQ(atten->text().toStdString(), "10");
  atten->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("1"), QStringLiteral("7")}));
  ASSERT_EQ(atten->text().toStdString(), "17");
  // Alt+A: Apply's mnemonic, which Qt takes as a shortcut (no key press
  // reaches a window): its effect is what is waited for.
  Type({QStringLiteral("key"), QStringLiteral("alt+a")}, 0);
  ASSERT_TRUE(ServeUntil([&] { return StoredAttenuation() == 17; }, 30000)) << "the Apply did not store 17";

  // File > Recall Settings... from the main window, the sheet left open.
  ASSERT_TRUE(Activate(lv_test::ShownMainWindow()));
  lv_test::Steps steps(std::chrono::seconds(120));
  QPointer<QFileDialog> recall;
  RecallByKeys(steps, name, recall);
  steps.Then([&] { return Arrived() && !recall && !Main().IsSettingsChainRunning(); }, [] {});
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  ASSERT_TRUE(steps.Done()) << steps.Left() << " steps left; the last menu:" << menuSeen_;
  ASSERT_EQ(StoredAttenuation(), 10) << "the Recall did not bring 10 back";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(atten->text().toStdString(), "10") << "the sheet goes on showing what its Apply stored";
  EXPECT_TRUE(sheet->isVisible());

  ASSERT_TRUE(StartByF5());
  EXPECT_EQ(fake_->Value("ad9361-phy", "OUTPUT", "voltage0", "hardwaregain"), "-10.000000");
  EXPECT_EQ(atten->text().toStdString(), "10");
  QPushButton* apply = nullptr;
  for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("&Apply")) apply = b;
  }
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->isEnabled()) << "the sheet holds a change nobody made";

  // Its OK with nothing touched stores nothing new.
  ASSERT_TRUE(Activate(sheet));
  atten->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Keys({QStringLiteral("Return")}));
  ASSERT_TRUE(ServeUntil([&] { return !sheet->isVisible(); }, 30000));
  EXPECT_EQ(StoredAttenuation(), 10) << "the OK stored the applied value over the Recall";
  EXPECT_TRUE(shown_->Messages().empty()) << ::testing::PrintToString(shown_->Messages());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 60000));
}

}  // namespace
