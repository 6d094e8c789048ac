// A Start that fails on a slow board while the user presses a board sheet's
// OK, under a real X server with a window manager (the test
// app_main_window_failed_start starts Xvfb and openbox): every key is typed
// through the X server (xdotool). The board answers each request late and
// refuses the transmit buffer. The user opens the AD9361 sheet, before the
// Start or during it, and presses its OK by Return (which acts on its
// press) or by Space on the OK button (which acts on its release). The
// instrument thread answers the sheet's reads as it opens, and the stores
// of its OK, between two of the Start's board requests, so the sheet waits
// at most for the request under way, never for the whole Start.
// The Start's error is shown, takes the keyboard and stays until
// the user answers it: a key typed before it opened never answers it.
// Every step waits on what happened, never on time alone; the limits only
// bound a hang.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <xcb/xcb.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core/error_dialog.h"
#include "core/gui/error_window.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/thread_sanitizer.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/app/main_window/x_keys.h"

namespace {

using lv_test::KeyWatch;
using lv_test::ServeUntil;
using lv_test::XFocusIs;

const QString kSheetTitle = QStringLiteral("AD9361 (and PLUTO) Control");

QWidget* ShownTopLevel(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == title) return w;
  }
  return nullptr;
}

QWidget* ErrorWindow() { return ShownTopLevel(QString::fromWCharArray(CQErrorDlg::kCaption)); }

std::string Windows() {
  std::string out = "shown:";
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) out += " \"" + w->windowTitle().toStdString() + "\"" + (XFocusIs(w) ? " (keyboard)" : "");
  }
  return out;
}

// Whether the program had shown no error yet when it read the first key
// press from the X server (before anything of the program saw the key,
// which may hold it back).
class FirstPressLook : public QAbstractNativeEventFilter {
 public:
  FirstPressLook() { qApp->installNativeEventFilter(this); }
  ~FirstPressLook() override { qApp->removeNativeEventFilter(this); }
  bool Seen() const { return seen_; }
  bool BeforeTheError() const { return beforeTheError_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (seen_ || type != QByteArrayLiteral("xcb_generic_event_t")) return false;
    uint8_t kind = 0;
    lv::CopyHandedOver(&kind, message, 1);
    if ((kind & 0x7f) == XCB_KEY_PRESS) {
      seen_ = true;
      beforeTheError_ = ErrorWindow() == nullptr && lv::OpenModalCount() == 0;
    }
    return false;
  }

 private:
  bool seen_ = false;
  bool beforeTheError_ = false;
};

struct Case {
  const char* key;    // xdotool's name of the key that presses OK
  bool sheetDuring;   // the sheet opened during the Start (else before it)
};

class FailedStartUnderAWindowManager : public lv_test::AppWithBoardFixture,
                                       public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    const std::string why = lv_test::WhyNoWindowManager("app_main_window_failed_start");
    if (!why.empty()) GTEST_SKIP() << why;
    lv_test::AppWithBoardFixture::SetUp();
    keys_ = std::make_unique<KeyWatch>();
  }
  void TearDown() override {
    if (!keys_) return;  // skipped before the fixture was set up
    UninstallErrorDialogWindow();
    keys_.reset();
    lv_test::AppWithBoardFixture::TearDown();
  }

  static QWidget* MainWidget() { return lv_test::ShownMainWindow(); }
  // Types the key (xdotool's name) through the X server; Arrived() says
  // when Qt has delivered its press. (Where its release goes, typed as the
  // error closes, is not this test's matter.)
  void Type(const std::string& key) {
    keys_->Install();
    pressTarget_ = keys_->Presses() + 1;
    lv_test::StartXdotool({QStringLiteral("key"), QString::fromStdString(key)});
  }
  bool Arrived() const { return keys_->Presses() >= pressTarget_; }

  std::unique_ptr<KeyWatch> keys_;
  size_t pressTarget_ = 0;
};

TEST_P(FailedStartUnderAWindowManager, TheStartsErrorIsShownAndStaysUntilAnswered) {
  const Case c = GetParam();
  const std::string key = c.key;
  StartApp();
  ChooseTwoWaveformsOnTheBoard();
  ASSERT_TRUE(InstallErrorDialogWindow());
  ASSERT_TRUE(ServeUntil([&] { return XFocusIs(MainWidget()); }, 30000))
      << "the window manager never gave the main window the keyboard";
  // A slow link: each request answered late; the transmit buffer refused
  // after a while (which leaves time to type before the Start fails).
  for (const char* command : {"PRINT", "READ", "WRITE"}) fake_->SetStall(command, 100);
  fake_->SetStall("OPEN", 2000);
  fake_->SetOpenError(-5);

  // The steps run from a timer, so they go on inside the program's waits
  // (the sheet's OK waiting, the sheet waiting while it opens).
  lv_test::Steps steps(std::chrono::seconds(40));
  QPointer<QWidget> sheet;
  auto sheetHasKeyboard = [&] { return (sheet = ShownTopLevel(kSheetTitle)) != nullptr && XFocusIs(sheet); };
  std::unique_ptr<FirstPressLook> look;
  auto pressOk = [&] {
    if (key == "space") {
      // Space presses the focused button: the keyboard on OK first.
      for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("OK")) b->setFocus(Qt::TabFocusReason);
      }
    }
    look = std::make_unique<FirstPressLook>();
    Type(key);
  };
  if (c.sheetDuring) {
    steps.Then([] { return true; }, [&] { Command(kCmdStart); });
    steps.Then([&] { return BoardEvents("CONNECT") > 0; }, [&] { Command(kCmdAd9361Control); });
    steps.Then(sheetHasKeyboard, pressOk);
  } else {
    steps.Then([] { return true; }, [&] { Command(kCmdAd9361Control); });
    steps.Then(sheetHasKeyboard, [&] { Command(kCmdStart); });
    steps.Then([&] { return BoardEvents("CONNECT") > 0; }, pressOk);
  }
  // The error comes and takes the keyboard once the key has gone where it
  // belongs (into the sheet, or nowhere: a key kept for the frozen sheet is
  // dropped when the error takes the keyboard from it); a while later the
  // error is still there, and Return answers it.
  QPointer<QWidget> error;
  std::chrono::steady_clock::time_point shownAt;
  steps.Then(
      [&] {
        return look && look->Seen() && lv::test_hooks::PendingKeptKeys() == 0 &&
               (error = ErrorWindow()) != nullptr && XFocusIs(error);
      },
      [&] { shownAt = std::chrono::steady_clock::now(); });
  bool stayed = false;
  steps.Then([&] { return !error || std::chrono::steady_clock::now() - shownAt > std::chrono::milliseconds(300); },
             [&] {
               stayed = error && error->isVisible();
               Type("Return");
             });
  steps.Then([&] { return Arrived() && (!error || !error->isVisible()); }, [] {});
  ASSERT_TRUE(ServeUntil([&] { return steps.Done() || steps.Stalled(); }, 300000));
  EXPECT_TRUE(steps.Done()) << steps.Left() << " steps left (the error shown, waited on, answered); " << Windows()
                            << "; open modal things: " << lv::OpenModalCount();
  EXPECT_TRUE(stayed) << "the error went without an answer";
  ASSERT_TRUE(look != nullptr && look->Seen());
  EXPECT_TRUE(look->BeforeTheError()) << "the Start failed before " << key << " was typed: the case was not made";
  EXPECT_TRUE(ServeUntil([&] { return lv::OpenModalCount() == 0; }, 30000));
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Keys, FailedStartUnderAWindowManager,
                         ::testing::Values(Case{"Return", false}, Case{"space", false}, Case{"Return", true},
                                           Case{"space", true}),
                         [](const auto& info) {
                           return std::string(info.param.key == std::string("Return") ? "Return" : "Space") +
                                  (info.param.sheetDuring ? "IntoASheetOpenedDuringTheStart"
                                                          : "OnASheetOpenedBeforeTheStart");
                         });

}  // namespace
