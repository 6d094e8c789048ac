// The main window under a real X server (Xvfb, run by xvfb-run): the same
// program object as the offscreen tests, on the xcb platform, saved into the
// gallery for a person to compare with the offscreen pictures: at start-up
// with the processing sheet, with the program's sixteen plot windows shown
// and arranged after Start against the fake board, and with eight in a
// main window of 1270 x 1000 (the run at one and a half times the scale
// saves its own). Also what only a real X server shows: which window
// is active after a dialog goes, and, with a window manager running (the
// test app_main_window_window_manager starts openbox), where the window's
// frame stands.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_dialogs.h"
#include "app/main_window.h"
#include "app/xmtr_proc_sheet.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/fakes/fake_iiod.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::AppFixture;
using lv_test::ServeUntil;

QWidget* TopLevel(const QString& title, const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title && w->inherits(className)) return w;
  }
  return nullptr;
}

TEST_F(AppFixture, MainWindowUnderXvfb) {
  StartApp();
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(ServeUntil([&] { return hooks::IsShown(id); }));
  lv::ServeGuiEvents(300);
  EXPECT_EQ(hooks::WindowTitle(id), L"Lumvard Sorvek");
  EXPECT_TRUE(hooks::SaveWindowPng(id, lv_test::GalleryFolder("app") + "/main_window_xvfb.png"));
  // The processing sheet with the X server's fonts: every control at its
  // place, every label's lines whole (descenders too).
  ASSERT_TRUE(Command(kCmdTransmitterProcessing));
  CWSorvekXmtrProcSheet& sheet = *Main().ProcessingSheet();
  ASSERT_TRUE(ServeUntil([&] { return sheet.IsVisible(); }));
  lv::ServeGuiEvents(100);
  lv_test::ExpectBuiltGeometryMatches(*sheet.Page(0));
  EXPECT_TRUE(lv::SaveSheetPng(sheet, lv_test::GalleryFolder("app") + "/xmtr_proc_sheet_xvfb.png"));
  sheet.ShowWindow(false);
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// With a window manager, the main window's rectangle is its frame's: the
// title bar stands inside the screen where the rectangle says, at start-up
// and after a move made by the program once the frame is decorated. The
// whole screen is saved, decorations included.
TEST_F(AppFixture, MainWindowFrameStandsAtItsRectangleUnderAWindowManager) {
  const char* manager = std::getenv("LV_TEST_WINDOW_MANAGER");
  if (manager == nullptr || *manager == '\0') {
    GTEST_SKIP() << "no window manager runs here (the test app_main_window_window_manager starts one)";
  }
  StartApp();
  QWidget* top = TopLevel(QStringLiteral("Lumvard Sorvek"), "QMainWindow");
  ASSERT_NE(top, nullptr);
  auto frameIs = [&](const QRect& r) { return top->frameGeometry() == r; };
  // Decorated (a title bar above the client) and the frame at the rectangle.
  const QRect wanted(100, 10, 700, 600);
  EXPECT_TRUE(ServeUntil([&] { return top->geometry().top() > top->frameGeometry().top() && frameIs(wanted); }))
      << manager << ": frame at " << top->frameGeometry().x() << "," << top->frameGeometry().y() << " "
      << top->frameGeometry().width() << "x" << top->frameGeometry().height() << ", client at " << top->geometry().x()
      << "," << top->geometry().y();
  EXPECT_GE(top->frameGeometry().top(), top->screen()->availableGeometry().top());
  EXPECT_EQ(Main().Frame().Geometry(), (lv::Rect{100, 10, 800, 610}));
  lv::ServeGuiEvents(300);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString(lv_test::GalleryFolder("app") + "/main_window_window_manager_xvfb.png")));
  // Moved and sized by the program: the frame again.
  Main().Frame().MoveSize(lv::Rect{40, 0, 640, 450});
  EXPECT_TRUE(ServeUntil([&] { return frameIs(QRect(40, 0, 600, 450)); }))
      << "frame at " << top->frameGeometry().x() << "," << top->frameGeometry().y() << " "
      << top->frameGeometry().width() << "x" << top->frameGeometry().height();
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

// The program with every plot kind of the first transmitters shown and
// arranged, after Start against the fake board, its main window sized to
// frame (empty: the default size), saved as picture.
class PlotsUnderXvfb : public AppFixture {
 protected:
  void ShowArrangedPlots(int transmitters, lv::Size frame, const std::string& picture) {
    std::ofstream(work_ / "Baseband" / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
    lv_fake::FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
    fake.Start();
    std::vector<CQComplex> w0(2000);
    std::vector<CQComplex> w1(2000);
    for (int i = 0; i < 2000; ++i) {
      w0[static_cast<size_t>(i)] = CQComplex(0.5f * std::cos(0.05f * static_cast<float>(i)),
                                             0.5f * std::sin(0.05f * static_cast<float>(i)));
      w1[static_cast<size_t>(i)] = CQComplex(0.25f * std::cos(0.3f * static_cast<float>(i)), -0.125f);
    }
    const std::wstring f0 = WriteIqbin("first.iqbin", w0);
    const std::wstring f1 = WriteIqbin("second.iqbin", w1);

    StartProgramApp();
    // The program's factory always makes the plot threads: one missing is a fault.
    ASSERT_NE(app_->Threads().Plot(CWPlotKind::kTimeDomain, 0), nullptr)
        << "the program's factory made no plot threads";
    const uint32_t id = Main().WindowId();
    ChooseTwoTransmitters(f0, f1, fake.Address());

    ASSERT_NO_FATAL_FAILURE(ShowEveryPlotKind(transmitters));
    std::vector<uint32_t> plots;
    for (int x = 1; x <= transmitters; ++x) {
      for (CWPlotKind kind :
           {CWPlotKind::kTimeDomain, CWPlotKind::kSpectrum, CWPlotKind::kPersistence, CWPlotKind::kSpectrogram}) {
        uint32_t w = 0;
        ASSERT_TRUE(ServeUntil([&] { return (w = hooks::FindWindowByTitle(PlotThreadTitle(kind, x))) != 0; }));
        plots.push_back(w);
      }
    }
    ASSERT_TRUE(ServeUntil([&] { return std::all_of(plots.begin(), plots.end(), hooks::IsShown); }));
    if (frame.cx > 0) {
      const lv::Rect g = Main().Frame().Geometry();
      Main().Frame().MoveSize(lv::Rect{g.left, g.top, g.left + frame.cx, g.top + frame.cy});
      QWidget* top = TopLevel(QStringLiteral("Lumvard Sorvek"), "QMainWindow");
      ASSERT_NE(top, nullptr);
      ASSERT_TRUE(ServeUntil([&] { return top->frameGeometry().size() == QSize(frame.cx, frame.cy); }));
      ASSERT_TRUE(Command(kCmdArrangeWindows));
    }
    ASSERT_TRUE(Command(kCmdStart));
    ASSERT_TRUE(ServeUntil([&] { return fake.Pushes("cf-ad9361-dds-core-lpc").size() == 1; }, 20000));
    lv::ServeGuiEvents(1500);  // the arrangement's delay and the plots' first drawing
    for (uint32_t w : plots) hooks::RepaintNow(w);
    lv::ServeGuiEvents(100);
    EXPECT_TRUE(hooks::SaveWindowPng(id, lv_test::GalleryFolder("app") + "/" + picture));
    // The connection pane shows the address with its port whole (a shortened
    // text would have its whole value as the tooltip).
    QWidget* top = TopLevel(QStringLiteral("Lumvard Sorvek"), "QMainWindow");
    ASSERT_NE(top, nullptr);
    const QString address = QStringLiteral("LAN:") + QString::fromStdString(fake.Address());
    QLabel* pane = nullptr;
    for (QLabel* label : top->findChildren<QLabel*>()) {
      if (label->text() == address) pane = label;
    }
    ASSERT_NE(pane, nullptr) << address.toStdString();
    EXPECT_EQ(pane->toolTip().toStdString(), "");
    ASSERT_TRUE(Command(kCmdStop));
    ASSERT_TRUE(Command(kCmdExit));
    ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
    EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  }
};

TEST_F(PlotsUnderXvfb, SixteenPlotWindowsArrangedAfterStart) {
  ShowArrangedPlots(4, lv::Size{}, "main_window_sixteen_plots_xvfb.png");
}

TEST_F(PlotsUnderXvfb, EightPlotWindowsArrangedIn1270By1000) {
  ShowArrangedPlots(2, lv::Size{1270, 1000}, "main_window_eight_plots_1270x1000_xvfb.png");
}

TEST_F(PlotsUnderXvfb, EightPlotWindowsArrangedIn500By400) {
  ShowArrangedPlots(2, lv::Size{500, 400}, "main_window_eight_plots_500x400_xvfb.png");
}

TEST_F(AppFixture, ActiveWindowsCloseAndApplyBringTheMainWindowToTheFrontUnderXvfb) {
  StartApp();
  QWidget* frame = TopLevel(QStringLiteral("Lumvard Sorvek"), "QMainWindow");
  ASSERT_NE(frame, nullptr);
  CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
  for (int button : {kIdcActivePlotsClose, kIdcActivePlotsApply}) {
    ASSERT_TRUE(Command(kCmdActiveWindows));
    QWidget* shown = nullptr;
    ASSERT_TRUE(ServeUntil([&] {
      shown = TopLevel(QStringLiteral("Active Windows"), "QDialog");
      return dlg.IsVisible() && shown != nullptr && QApplication::activeWindow() == shown;
    })) << button;
    ASSERT_TRUE(lv::ClickControl(dlg, button));
    EXPECT_TRUE(ServeUntil([&] { return !dlg.IsVisible() && QApplication::activeWindow() == frame; }, 3000))
        << "after button " << button << " the active window is "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->windowTitle().toStdString()
                                                    : std::string("none"));
  }
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(ServeUntil([&] { return app_->HasShutDown(); }));
}

}  // namespace
