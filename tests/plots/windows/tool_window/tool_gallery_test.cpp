// Pictures of the plot tool window for a person to look at: a time-domain
// kind and a spectrum kind, each with toolbar, marker and a memory trace;
// eight plot windows arranged in a large main window.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plots/windows/persistence_window.h"
#include "plots/windows/spgm_window.h"
#include "tests/support/child_toolbar.h"
#include "tests/plots/windows/tool_window/tool_fixture.h"

namespace {

using namespace tool_test;
using W = CWPlot2DToolWndw;

TEST_F(ToolWindowTest, GalleryTimeDomainAndSpectrumWindows) {
  const std::string folder = lv_test::GalleryFolder("plots_windows");
  struct Shot {
    int32_t kind;
    double memoryShift;
    double markerX;
    const char* file;
  };
  const Shot shots[] = {{0, 1.2, 2.3e-6, "tool_window_time_domain.png"},
                        {3, -12.0, 2.5e6, "tool_window_spectrum.png"}};
  for (const Shot& s : shots) {
    Make(s.kind, lv::Rect{10, 10, 760, 480});
    // Memory 1 holds the waveform shifted; dataset 1 the waveform itself.
    FillWaveform(s.kind, s.memoryShift);
    Command(W::kCmdSaveMemory1);
    FillWaveform(s.kind, 0.0);
    window_->markerOn = true;
    window_->markerX = s.markerX;
    window_->markerValue = s.kind == 0 ? 0.8 * std::sin(2.0 * M_PI * 1e6 * s.markerX) : -10.0;
    Command(s.kind == 0 ? W::kCmdBothZoom : W::kCmdPlaceMarker);
    window_->Redraw();
    Pump();
    ASSERT_TRUE(hooks::RepaintNow(Id()));
    EXPECT_TRUE(hooks::SaveWindowPng(frame_->Id(), folder + "/" + s.file));
    window_.reset();
    Pump();
  }
}

}  // namespace

namespace {

// Every command of a sub-window's toolbar is either shown whole or offered
// by the toolbar's extension menu.
void ExpectEveryToolReachable(const std::wstring& title) {
  SCOPED_TRACE(lv::WideToUtf8(title));
  QToolBar* bar = lv_test::ChildToolbar(title);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  std::vector<QAction*> offered;
  if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
      more != nullptr && more->isVisible() && more->menu() != nullptr) {
    EXPECT_TRUE(bar->rect().contains(more->geometry()));
    const QList<QAction*> listed = more->menu()->actions();
    offered.assign(listed.begin(), listed.end());
  }
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    QWidget* button = bar->widgetForAction(a);
    const bool whole = button != nullptr && button->isVisible() && bar->rect().contains(button->geometry());
    EXPECT_TRUE(whole || std::find(offered.begin(), offered.end(), a) != offered.end())
        << a->toolTip().toStdString() << " cannot be reached";
  }
}

}  // namespace

// Eight plot windows of two transmitters arranged in a 1270 x 1000 main
// window (a column per transmitter, a row per kind): short windows whose
// toolbars keep every command reachable. Also the picture of it (run with
// QT_SCALE_FACTOR=1.5 to see the larger scale).
TEST_F(ToolWindowTest, GalleryEightArrangedWindowsKeepEveryToolReachable) {
  frame_->MoveSize(lv::Rect{0, 0, 1270, 1000});
  Pump();
  const lv::Size area = frame_->ClientSize();
  const int32_t w = area.cx / 2;
  const int32_t h = area.cy / 4;
  auto cell = [&](int column, int row) { return lv::Rect{column * w, row * h, (column + 1) * w, (row + 1) * h}; };
  std::vector<std::unique_ptr<CWPlot2DToolWndw>> tools;
  std::vector<std::unique_ptr<CWPlotPersSpecWndw>> pers;
  std::vector<std::unique_ptr<CWPlotSpgmWndw>> spgms;
  std::vector<std::wstring> titles;
  for (int x = 0; x < 2; ++x) {
    const std::wstring n = std::to_wstring(x + 1);
    for (int32_t kind : {0, 3}) {
      auto t = std::make_unique<CWPlot2DToolWndw>(kind);
      const std::wstring title = (kind == 0 ? L"Time Domain " : L"Spectrum ") + n;
      ASSERT_TRUE(t->CreateToolWindow(title.c_str(), cell(x, kind == 0 ? 0 : 1), *frame_));
      t->Window()->Show(true);
      titles.push_back(title);
      tools.push_back(std::move(t));
    }
    auto p = std::make_unique<CWPlotPersSpecWndw>();
    p->Create(*frame_, L"Persistence Spectrum " + n, cell(x, 2));
    p->Window()->Show(true);
    titles.push_back(L"Persistence Spectrum " + n);
    pers.push_back(std::move(p));
    auto s = std::make_unique<CWPlotSpgmWndw>();
    s->Create(*frame_, L"Spectrogram " + n, cell(x, 3));
    s->Window()->Show(true);
    titles.push_back(L"Spectrogram " + n);
    spgms.push_back(std::move(s));
  }
  Pump(30);
  for (const std::wstring& title : titles) ExpectEveryToolReachable(title);
  EXPECT_TRUE(hooks::SaveWindowPng(frame_->Id(), lv_test::GalleryFolder("plots_windows") + "/eight_windows_1270x1000.png"));
  tools.clear();
  pers.clear();
  spgms.clear();
  Pump();
}
