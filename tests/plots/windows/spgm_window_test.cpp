// The spectrogram window on the offscreen platform: layout, the automatic
// and manual ranges of a computation, the chirp diagonal in the frame shown,
// zoom drags, automatic limits, settings, the value read-out, image save,
// print and copy, and the gallery picture.
#include <QFileDialog>
#include <QImageReader>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QStringList>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/error_dialog.h"
#include "core/numbers.h"
#include "core/spectral/dsp_window.h"
#include "core/spectral/spectrogram.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/save_dialog.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/window.h"
#include "platform/text.h"
#include "tests/support/folder_names.h"
#include "tests/support/temp_dir.h"
#include "plots/color_map.h"
#include "plots/plot_spgm.h"
#include "tests/support/chirp.h"
#include "plots/windows/spgm_dialog.h"
#include "plots/windows/spgm_window.h"
#include "plots/windows/value_window.h"
#include "tests/support/accessibility.h"
#include "tests/support/errors.h"
#include "tests/support/child_toolbar.h"
#include "tests/support/gui_app.h"

namespace {

namespace hooks = lv::test_hooks;
using W = CWPlotSpgmWndw;

// Changes stored settings of the window, as a recall does.
void Store(W& w, const std::function<void(CWPlotSpgmSettings&)>& edit) {
  CWPlotSpgmSettings s = w.GetSettings();
  edit(s);
  w.StoreSettings(s);
}

// Lets a finished modal dialog go away before the next one.
void Settle() {
  for (int i = 0; i < 10; ++i) lv::ServeGuiEvents(2);
}

class SpgmWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
    frame_ = std::make_unique<lv::FrameWindow>(L"Lumvard Sorvek", lv::Rect{0, 0, 1400, 1000});
    frame_->Show(true);
    errors_.clear();
    previous_ = SetErrorPresenter([this](CQErrorDlg& dlg) { (void)dlg;
      errors_.push_back(true);
    });
    tmp_ = std::filesystem::temp_directory_path() /
           ("spgm_window_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(tmp_);
  }
  void TearDown() override {
    SetErrorPresenter(previous_);
    hooks::ClearAnswers();
    lv::ClearDialogAnswers();
    window_.reset();
    frame_.reset();
    if (lv::IsGuiRuntimeStarted()) lv::ShutDownGuiRuntime();
    std::filesystem::remove_all(tmp_);
  }

  // A window whose client area is exactly width x height.
  W& Make(int width, int height, int mapType = 0) {
    window_ = std::make_unique<W>();
    Store(*window_, [mapType](CWPlotSpgmSettings& s) { s.colorMapType = mapType; });
    window_->Create(*frame_, L"Spectrogram 1", lv::Rect{150, 150, 550, 550});
    const lv::Size c = window_->Window()->ClientSize();
    window_->Window()->MoveSize(lv::Rect{0, 0, 400 + width - c.cx, 400 + height - c.cy});
    EXPECT_EQ(window_->Window()->ClientSize(), (lv::Size{width, height}));
    window_->OnSize(width, height);
    return *window_;
  }

  // New data as the plot thread hands it over: copy, compute, draw, paint.
  void Feed(const CQCArrayTD& data) {
    window_->SetInputData(&data);
    window_->Compute();
    window_->Engine().DrawSpgm();
    window_->OnPaint();
  }

  std::unique_ptr<lv::FrameWindow> frame_;
  std::unique_ptr<W> window_;
  std::vector<bool> errors_;
  CQErrorPresenter previous_;
  std::filesystem::path tmp_;
};

TEST_F(SpgmWindow, CreationLaysOutTheImageAndMenus) {
  W& w = Make(700, 500);
  EXPECT_GT(w.Window()->ToolbarWidth(), 0);
  EXPECT_EQ(w.ImageRect().left, 129);
  EXPECT_EQ(w.ImageRect().top, 10);
  EXPECT_EQ(w.ImageRect().right, 700 - 30);
  EXPECT_EQ(w.ImageRect().bottom, 500 - 40);
  EXPECT_EQ(w.Engine().rows, w.ImageRect().Height());
  EXPECT_EQ(w.Engine().columns, w.ImageRect().Width());
  EXPECT_EQ(w.FreqAxisBox(), (lv::Rect{129 - 50, w.ImageRect().bottom, w.ImageRect().right + 50, w.ImageRect().bottom + 40}));
  EXPECT_EQ(w.TimeAxisBox(), (lv::Rect{129 - 61, 10, 128, w.ImageRect().bottom}));
  EXPECT_EQ(w.ColorScaleRect(), (lv::Rect{48, 10, 63, 130}));
  EXPECT_EQ(w.PictureSize(), (lv::Size{w.FreqAxisBox().right, w.FreqAxisBox().bottom + 1}));
  EXPECT_FALSE(w.Window()->IsVisible()) << "created hidden";

  std::vector<std::wstring> texts;
  for (const lv::MenuItem& m : w.PopupMenuItems()) {
    texts.push_back(m.separator ? L"-" : (m.checked ? L"[x] " : L"") + m.text);
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Copy Image", L"Save Image...", L"Print Image...", L"-",
                                              L"Settings...", L"[x] Grid On", L"-", L"[x] Screen Color Scheme",
                                              L"Paper Color Scheme", L"Show/Hide Toolbar"}));
  w.OnCommand(W::kCmdPaperScheme);
  w.OnCommand(W::kCmdGridOn);
  EXPECT_EQ(w.TextColor(), 0);
  EXPECT_EQ(w.BackgroundColor(), 1);
  EXPECT_FALSE(w.GridOn());
  EXPECT_FALSE(w.PopupMenuItems()[5].checked);
  EXPECT_TRUE(w.PopupMenuItems()[8].checked);
  EXPECT_FALSE(w.PopupMenuItems()[7].checked);

  // Hiding the toolbar gives its width to the client area and the image.
  const int32_t strip = w.Window()->ToolbarWidth();
  w.OnCommand(W::kCmdShowHideToolbar);
  EXPECT_FALSE(w.ToolbarShown());
  EXPECT_EQ(w.Window()->ToolbarWidth(), 0);
  EXPECT_EQ(w.ImageRect().right, 700 + strip - 30);
  // Closing only hides.
  w.Window()->Show(true);
  w.HandleMessage(lv::WindowMessage{w.Window()->Id(), lv::WindowMessageKind::kClose});
  EXPECT_FALSE(w.Window()->IsVisible());
}

TEST_F(SpgmWindow, ToolbarIsARealToolbarWithNamedButtonsAndTheWindowsMode) {
  W& w = Make(700, 500);
  w.Window()->Show(true);
  lv::ServeGuiEvents(20);
  const std::vector<std::wstring> names{L"Value Tool", L"Time Axis Zoom Tool", L"Frequency Axis Zoom Tool",
                                        L"Both Axes Zoom Tool", L"Auto Limits"};
  EXPECT_EQ(lv_test::ChildToolNames(L"Spectrogram 1"), names);
  EXPECT_EQ(lv_test::ChildToolTips(L"Spectrogram 1"),
            (std::vector<std::wstring>{L"Value Tool (Ctrl+1)", L"Time Axis Zoom Tool (Ctrl+2)",
                                       L"Frequency Axis Zoom Tool (Ctrl+3)", L"Both Axes Zoom Tool (Ctrl+4)",
                                       L"Auto Limits (Ctrl+0)"}));
  // A screen reader finds every button by its name.
  const std::vector<std::wstring> found = lv_test::AccessibleButtonNames(lv_test::SubWindowTitled(L"Spectrogram 1"));
  for (const std::wstring& name : names) {
    EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << lv::WideToUtf8(name);
  }
  // A click is a command to the window; the pressed button is the mode's.
  const std::pair<uint32_t, int32_t> modes[] = {{W::kCmdTimeZoomTool, W::kModeTimeZoom},
                                                {W::kCmdFreqZoomTool, W::kModeFreqZoom},
                                                {W::kCmdBothZoomTool, W::kModeBothZoom},
                                                {W::kCmdValueTool, W::kModeValue}};
  for (auto [id, mode] : modes) {
    ASSERT_TRUE(lv_test::ClickChildToolButton(L"Spectrogram 1", id));
    for (int i = 0; i < 10; ++i) {
      lv::ServeGuiEvents(2);
      lv::DispatchWindowMessages();
    }
    EXPECT_EQ(w.MouseMode(), mode);
    for (auto [other, unused] : modes) EXPECT_EQ(lv_test::ChildToolChecked(L"Spectrogram 1", other), other == id);
  }
  EXPECT_FALSE(lv_test::ChildToolChecked(L"Spectrogram 1", W::kCmdAutoLimits));
  // To a screen reader the mode buttons are toggles, "Auto Limits" a push
  // button (its action runs the command, it ticks nothing), and the button
  // that offers what a short toolbar cannot show is named.
  const std::vector<lv_test::AccessibleNode> tree = lv_test::AccessibleTree(lv_test::SubWindowTitled(L"Spectrogram 1"));
  const auto roleOf = [&tree](const std::string& name) {
    for (const lv_test::AccessibleNode& n : tree) {
      if (n.name == name) return n.role;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(roleOf("Auto Limits"), "Button");
  EXPECT_EQ(roleOf("Value Tool"), "CheckBox");
  EXPECT_EQ(roleOf("Both Axes Zoom Tool"), "CheckBox");
  auto* more = lv_test::ChildToolbar(L"Spectrogram 1")->findChild<QToolButton*>("qt_toolbar_ext_button");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->accessibleName(), "More commands");
  EXPECT_EQ(more->toolTip(), "More commands");
  // Hidden with the window's switch.
  w.OnCommand(W::kCmdShowHideToolbar);
  lv::ServeGuiEvents(20);
  EXPECT_FALSE(lv_test::ChildToolbar(L"Spectrogram 1")->isVisible());
}

// The pop-up menu a right click opens, from the keyboard: the Menu key and
// Shift+F10 on the focused window open it at the centre of the plot.
TEST_F(SpgmWindow, TheMenuKeyAndShiftF10OpenThePopupMenu) {
  W& w = Make(600, 400);
  w.Window()->Show(true);
  lv::ServeGuiEvents(20);
  const uint32_t id = w.Window()->Id();
  for (const int32_t modifiers : {0, int32_t{lv::kModShift}}) {
    SCOPED_TRACE(modifiers);
    ASSERT_TRUE(hooks::SendKey(id, true, modifiers == 0 ? lv::kKeyMenu : lv::kKeyF10, modifiers));
    QMenu* menu = nullptr;
    for (int i = 0; i < 50 && menu == nullptr; ++i) {
      lv::ServeGuiEvents(2);
      lv::DispatchWindowMessages();
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
      }
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions()[0]->text(), "Copy Image");
    // Its corner at the plot's centre.
    QMdiSubWindow* sub = lv_test::SubWindowTitled(L"Spectrogram 1");
    ASSERT_NE(sub, nullptr);
    QToolBar* bar = lv_test::ChildToolbar(L"Spectrogram 1");
    QWidget* view = nullptr;
    for (QWidget* c : sub->findChildren<QWidget*>()) {
      if (c->size() == QSize(600, 400) && c != bar) view = c;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(menu->pos(), view->mapToGlobal(QPoint(300, 200)));
    menu->close();
    lv::ServeGuiEvents(10);
  }
}

TEST_F(SpgmWindow, AutomaticSettingsOnTenThousandSamples) {
  W& w = Make(600, 400);
  CQCArrayTD data(10000);
  data.SetSampleRate(1e6);
  data.SetTimeOrigin(0.25);
  Feed(data);
  EXPECT_EQ(w.EffectiveRBW(), 2500.0);
  EXPECT_EQ(w.GetSettings().rbw, 2500.0) << "the automatic value is kept as the user's";
  EXPECT_DOUBLE_EQ(w.GetSettings().timeRange, 0.01);
  EXPECT_EQ(w.GetSettings().startFreq, -5e5);
  EXPECT_EQ(w.GetSettings().stopFreq, 5e5);
  // The lowest row is centred on the first sample: time counts from it.
  EXPECT_NEAR(w.Engine().startTime, 0.0, 1e-12);
  EXPECT_EQ(w.Input()->GetTimeOrigin(), 0.0);
  EXPECT_EQ(w.Engine().GetSpectrogram().GetNumRows(), w.ImageRect().Height());
  EXPECT_TRUE(w.Engine().drawn);
}

// The rows analyse the samples around the time start, zeros outside the
// waveform, exactly as a subset copy of the waveform gives them.
TEST_F(SpgmWindow, AnalysedSamplesAreTheSubsetAroundTheTimeStart) {
  W& w = Make(500, 300);
  auto chirp = spgm_test::MakeChirp(30000, 1e6, -4e5, 4e5);
  w.SetInputData(chirp.get());
  Store(w, [](CWPlotSpgmSettings& s) { s.autoTimeRange = false; });
  for (double start : {0.0, 0.004, 0.0285, 0.05}) {
    SCOPED_TRACE(start);
    w.SetTimeStart(start);
    Store(w, [](CWPlotSpgmSettings& s) { s.timeRange = 0.002; });
    w.Compute();
    int h = 0, n = 0;
    W::CalcInputDataPoints(1e6, w.EffectiveRBW(), w.GetSettings().timeRange, w.GetSettings().windowShape, w.Engine().rows, &h, &n);
    std::unique_ptr<CQCArrayTD> want(chirp->MakeCopyOfSubset(static_cast<int>(std::lround(start * 1e6)) - h, n));
    const CQCArrayTD* got = w.Engine().GetInput();
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->GetNumPoints(), want->GetNumPoints());
    EXPECT_DOUBLE_EQ(got->GetTimeOrigin(), want->GetTimeOrigin());
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(got->GetDataPtr()[i].re, want->GetDataPtr()[i].re) << i;
      ASSERT_EQ(got->GetDataPtr()[i].im, want->GetDataPtr()[i].im) << i;
    }
    // The lowest row is centred on the time start.
    EXPECT_NEAR(w.Engine().startTime, start, 1e-9);
  }
}

TEST_F(SpgmWindow, CalcInputDataPoints) {
  struct Case {
    double rate, rbw, range;
    int shape, rows;
    int half, points;
  };
  // Gaussian 7 at fs/400: a window of ~ 400 * k samples; rectangular: fs / rbw.
  const int gaussLength = CalcWindowLengthForRBW(1e6, 2500.0, 7);
  const int rectHalf = CalcWindowLengthForRBW(1e6, 1e4, 1) / 2;
  const Case cases[] = {
      // 1000 samples over 100 rows: 1000/99 = 10.1 -> 10, and 0.001 > 99 * 10 / 1e6: step 11.
      {1e6, 1e4, 0.001, 1, 100, rectHalf, 99 * 11 + 2 * rectHalf + 1},
      // A range that the rounded step covers exactly keeps the step.
      {1e6, 1e4, 99e-5, 1, 100, rectHalf, 99 * 10 + 2 * rectHalf + 1},
      {1e6, 2500.0, 0.01, 7, 300, gaussLength / 2, 299 * (RoundToInt(1e4 / 299) + 1) + 2 * (gaussLength / 2) + 1},
      // A window shorter than two samples.
      {1e6, 1e6, 0.01, 1, 100, 0, 0},
  };
  for (const Case& c : cases) {
    int h = -1, n = -1;
    W::CalcInputDataPoints(c.rate, c.rbw, c.range, c.shape, c.rows, &h, &n);
    EXPECT_EQ(h, c.half) << c.rbw << " " << c.range;
    EXPECT_EQ(n, c.points) << c.rbw << " " << c.range;
  }
}

TEST_F(SpgmWindow, UnusableManualValuesAreReplaced) {
  W& w = Make(600, 400);
  CQCArrayTD data(20000);
  data.SetSampleRate(1e6);
  w.SetInputData(&data);
  const int rows = w.ImageRect().Height();

  struct Case {
    const char* what;
    double rbw;
    double range;
    float lo, hi;
    double wantRbw, wantRange;
  };
  const Case cases[] = {
      {"RBW at sample rate / points", 1e6 / 20000, 0.005, -80, -10, 2500.0, 0.005},
      {"range shorter than rows / rate", 1e4, (rows - 1) / 1e6, -80, -10, 1e4, 0.02},
      {"range longer than the waveform", 1e4, 0.05, -80, -10, 1e4, 0.02},
      {"power range of 1 dB", 1e4, 0.005, -20, -19, 1e4, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(w, [&c](CWPlotSpgmSettings& s) {
      s.autoRBW = false;
      s.autoTimeRange = false;
      s.rbw = c.rbw;
      s.timeRange = c.range;
      s.minPower = c.lo;
      s.maxPower = c.hi;
    });
    w.Compute();
    EXPECT_DOUBLE_EQ(w.GetSettings().rbw, c.wantRbw);
    EXPECT_DOUBLE_EQ(w.GetSettings().timeRange, c.wantRange);
    if (c.hi - c.lo <= 1.0f) {
      EXPECT_EQ(w.GetSettings().minPower, -100.0f);
      EXPECT_EQ(w.GetSettings().maxPower, 0.0f);
    }
  }
  // A manual start at or above the stop becomes the whole band.
  Store(w, [](CWPlotSpgmSettings& s) {
    s.autoFreqRange = false;
    s.startFreq = 1e5;
    s.stopFreq = 1e5;
  });
  w.Compute();
  EXPECT_EQ(w.GetSettings().startFreq, -5e5);
  EXPECT_EQ(w.GetSettings().stopFreq, 5e5);
  // An analysis window shorter than two samples is refused.
  Store(w, [](CWPlotSpgmSettings& s) {
    s.rbw = 9e5;
    s.windowShape = 1;
  });
  ASSERT_LT(CalcWindowLengthForRBW(1e6, 9e5, 1), 2);
  EXPECT_TRUE(lv_test::ThrowsError([&] { w.Compute(); }, "RBW too large. Please select a smaller value.",
                                   "CWPlotSpgmWndw::Compute\n"));
  // A window shape without an analysis window takes the default.
  Store(w, [](CWPlotSpgmSettings& s) {
    s.rbw = 1e4;
    s.windowShape = 42;
  });
  EXPECT_NO_THROW(w.Compute());
  EXPECT_EQ(w.GetSettings().windowShape, 7);
}

// The column of the brightest pixel of a frame row inside the image.
int BrightestColumn(const lv::Bitmap& frame, const lv::Rect& image, int xOffset, int y) {
  int best = image.left;
  int bestLevel = -1;
  for (int x = image.left; x < image.right; ++x) {
    const int level = lv::RedOf(frame.Pixel(x + xOffset, y));
    if (level > bestLevel) {
      bestLevel = level;
      best = x;
    }
  }
  return best;
}

TEST_F(SpgmWindow, ChirpSweepingTheBandDrawsTheDiagonal) {
  W& w = Make(800, 560, 1);  // grey scale: the red level is the colour entry
  const int n = 1 << 18;
  const double rate = 1e6, f0 = -4.5e5, f1 = 4.5e5;
  auto chirp = spgm_test::MakeChirp(n, rate, f0, f1, 2.4e9);
  Store(w, [](CWPlotSpgmSettings& s) {
    s.minPower = -120.0f;
    s.maxPower = 60.0f;
  });
  Feed(*chirp);
  const lv::Bitmap& frame = w.LastFrame();
  const lv::Rect img = w.ImageRect();
  const int rows = img.Height();
  const int columns = img.Width();
  const CWPlotSpgm& e = w.Engine();
  // (Rows between the grid lines, which lie at tenths of the height.)
  for (double fraction : {0.13, 0.47, 0.86}) {
    const int row = static_cast<int>(fraction * (rows - 1));
    const int y = img.bottom - 1 - row;  // time runs upward
    const double t = e.startTime + row * (e.stopTime - e.startTime) / (rows - 1);
    const double f = spgm_test::ChirpFreqAt(t, n, rate, f0, f1);
    const int want = img.left + static_cast<int>(std::lround((f - e.startFreq) * (columns - 1) / (e.stopFreq - e.startFreq)));
    const int got = BrightestColumn(frame, img, 0, y);
    EXPECT_NEAR(got, want, 2) << "at " << t << " s (" << f << " Hz)";
    EXPECT_GT(lv::RedOf(frame.Pixel(got, y)), 150);
    // Far from the chirp the image is dark.
    const int far = got < img.left + columns / 2 ? img.right - 5 : img.left + 5;
    EXPECT_LT(lv::RedOf(frame.Pixel(far, y)), 60);
  }
  lv_test::GalleryFolder("plots");
  ASSERT_TRUE(frame.Save(lv_test::GalleryFolder("plots") + "/spectrogram_window_grey.png"));
  // The whole window with its frame, in the default rainbow map.
  CWPlotSpgmSettings s = w.GetSettings();
  s.colorMapType = 0;
  w.ApplySettings(s);
  EXPECT_TRUE(errors_.empty());
  w.Window()->Show(true);
  w.OnPaint();
  for (int i = 0; i < 20 && !hooks::IsShown(w.Window()->Id()); ++i) lv::ServeGuiEvents(5);
  for (int i = 0; i < 10; ++i) lv::ServeGuiEvents(5);
  EXPECT_TRUE(hooks::SaveWindowPng(w.Window()->Id(), lv_test::GalleryFolder("plots") + "/spectrogram_window.png"));
}

TEST_F(SpgmWindow, TimeZoomDragTakesTheNearestRows) {
  W& w = Make(600, 400);
  auto chirp = spgm_test::MakeChirp(40000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  const double f0 = w.GetSettings().startFreq, f1 = w.GetSettings().stopFreq;
  const CQAltTDSpgm& a = w.Engine().GetSpectrogram();
  const int rows = a.GetNumRows();
  const double t0 = a.GetStartTime(), t1 = a.GetStopTime();
  const lv::Rect img = w.ImageRect();

  w.OnCommand(W::kCmdTimeZoomTool);
  EXPECT_EQ(w.MouseMode(), W::kModeTimeZoom);
  const int x = img.left + 50;
  const int yStart = img.bottom - 1 - 200;  // row 200
  const int yEnd = img.bottom - 1 - 60;     // row 60
  w.OnLButtonDown(x, yStart);
  EXPECT_TRUE(w.Dragging());
  w.OnMouseMove(x + 10, yEnd);
  // A time drag is a strip three pixels wide at the start column.
  EXPECT_EQ(w.DragRect(), (lv::Rect{x, yStart, x + 3, yEnd + 1}));
  w.OnLButtonUp(x + 10, yEnd);
  EXPECT_FALSE(w.Dragging());
  EXPECT_FALSE(w.GetSettings().autoTimeRange);
  const double step = (t1 - t0) / (rows - 1);
  EXPECT_NEAR(w.TimeStart(), t0 + 60 * step, 1e-12);
  // The range is the distance of the two snapped rows (the computation then
  // keeps it, being at least rows / rate).
  EXPECT_NEAR(w.Engine().startTime, t0 + 60 * step, step);
  EXPECT_EQ(w.GetSettings().startFreq, f0) << "a time zoom leaves the frequency range";
  EXPECT_EQ(w.GetSettings().stopFreq, f1);
  EXPECT_TRUE(w.GetSettings().autoFreqRange);

  // A frequency drag: the columns nearest the ends; the time stays.
  const double keptStart = w.TimeStart();
  w.OnCommand(W::kCmdFreqZoomTool);
  w.OnLButtonDown(img.left + 100, img.top + 50);
  w.OnMouseMove(img.left + 40, img.top + 60);
  EXPECT_EQ(w.DragRect(), (lv::Rect{img.left + 40, img.top + 50, img.left + 101, img.top + 53}));
  const double c0 = w.Engine().startFreq, c1 = w.Engine().stopFreq;
  const int columns = w.Engine().columns;
  w.OnLButtonUp(img.left + 40, img.top + 60);
  EXPECT_FALSE(w.GetSettings().autoFreqRange);
  EXPECT_NEAR(w.GetSettings().startFreq, c0 + 40 * (c1 - c0) / (columns - 1), 1e-6);
  EXPECT_NEAR(w.GetSettings().stopFreq, c0 + 100 * (c1 - c0) / (columns - 1), 1e-6);
  EXPECT_EQ(w.TimeStart(), keptStart);

  // Auto Limits: the whole waveform and band again, a manual RBW kept.
  Store(w, [](CWPlotSpgmSettings& s) {
    s.autoRBW = false;
    s.rbw = 5000.0;
  });
  w.OnCommand(W::kCmdAutoLimits);
  EXPECT_TRUE(w.GetSettings().autoTimeRange);
  EXPECT_TRUE(w.GetSettings().autoFreqRange);
  EXPECT_EQ(w.TimeStart(), 0.0);
  EXPECT_DOUBLE_EQ(w.GetSettings().timeRange, 0.04);
  EXPECT_EQ(w.GetSettings().startFreq, -5e5);
  EXPECT_EQ(w.GetSettings().rbw, 5000.0);
  EXPECT_FALSE(w.GetSettings().autoRBW);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SpgmWindow, BothAxesDragOutsideTheImageIsClamped) {
  W& w = Make(500, 360);
  auto chirp = spgm_test::MakeChirp(30000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  const lv::Rect img = w.ImageRect();
  const double t1 = w.Engine().stopTime;
  w.OnCommand(W::kCmdBothZoomTool);
  w.OnLButtonDown(img.left + 10, img.top + 10);
  w.OnMouseMove(img.left + 30, img.top + 40);
  EXPECT_EQ(w.DragRect(), (lv::Rect{img.left + 10, img.top + 10, img.left + 31, img.top + 41}));
  const CQAltTDSpgm& a = w.Engine().GetSpectrogram();
  const int rows = a.GetNumRows(), columns = a.GetNumColumns();
  const double t0 = a.GetStartTime(), f0 = a.GetStartFreq(), f1 = a.GetStopFreq();
  const double startRowTime = t0 + (img.bottom - (img.top + 10) - 1) * (t1 - t0) / (rows - 1);
  // Released beyond the top-right corner: the last row and column.
  w.OnLButtonUp(img.right + 40, img.top - 8);
  EXPECT_FALSE(w.GetSettings().autoTimeRange);
  EXPECT_FALSE(w.GetSettings().autoFreqRange);
  EXPECT_NEAR(w.GetSettings().startFreq, f0 + 10 * (f1 - f0) / (columns - 1), 1e-6);
  EXPECT_NEAR(w.GetSettings().stopFreq, f1, 1e-6);
  EXPECT_NEAR(w.TimeStart(), startRowTime, 1e-9);
  EXPECT_NEAR(w.GetSettings().timeRange, t1 - startRowTime, 1e-9);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SpgmWindow, ValueReadOutShowsFrequencyAndTime) {
  W& w = Make(600, 400);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5, 2.45e9);
  Feed(*chirp);
  const lv::Rect img = w.ImageRect();
  // Outside the image nothing happens.
  w.OnLButtonDown(5, 5);
  EXPECT_FALSE(w.ValueWindow().IsVisible());
  const int x = img.left + 77, y = img.bottom - 1 - 33;
  w.OnLButtonDown(x, y);
  ASSERT_TRUE(w.ValueWindow().IsVisible());
  const CQAltTDSpgm& a = w.Engine().GetSpectrogram();
  const double f = a.GetStartFreq() + 77 * (a.GetStopFreq() - a.GetStartFreq()) / (a.GetNumColumns() - 1);
  const double t = a.GetStartTime() + 33 * (a.GetStopTime() - a.GetStartTime()) / (a.GetNumRows() - 1);
  EXPECT_DOUBLE_EQ(w.ValueWindow().xValue, 2.45e9 + f);
  EXPECT_EQ(w.ValueWindow().xAxisType, 2);
  EXPECT_DOUBLE_EQ(w.ValueWindow().yValue, t);
  EXPECT_EQ(w.ValueWindow().yAxisType, 0);
  w.OnPaint();
  // The read-out sits left of the mouse, drawn over the frame.
  const lv::Rect g = w.ValueWindow().Geometry();
  EXPECT_EQ(g.right, x - 12);
  EXPECT_NE(w.LastFrame().Pixel(g.left + 40, g.top + 10), lv::MakeRgb(0, 0, 0));
  w.OnLButtonUp(x, y);
  EXPECT_FALSE(w.ValueWindow().IsVisible());
}

TEST_F(SpgmWindow, SettingsAndColourMapRecolour) {
  W& w = Make(600, 400);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  const lv::RgbQuad before = w.Engine().GetBitmap().GetPixel(10, 10);
  const lv::Bitmap scaleBefore = w.LastFrame();
  CWPlotSpgmSettings s = w.GetSettings();
  s.colorMapType = 1;
  w.ApplySettings(s);
  EXPECT_EQ(w.GetSettings().colorMapType, 1);
  EXPECT_EQ(w.Engine().GetColorMap().GetType(), 1);
  const lv::RgbQuad after = w.Engine().GetBitmap().GetPixel(10, 10);
  EXPECT_NE(before, after);
  EXPECT_EQ(after.red, after.blue);
  w.OnPaint();
  // The colour scale is grey now: its middle row has equal channels.
  const lv::Color mid = w.LastFrame().Pixel(w.ColorScaleRect().left + 5, 70);
  EXPECT_EQ(lv::RedOf(mid), lv::BlueOf(mid));
  EXPECT_NE(scaleBefore.Pixel(w.ColorScaleRect().left + 5, 70), mid);

  // Manual values are stored when they differ enough; tiny differences are not changes.
  s = w.GetSettings();
  s.autoRBW = false;
  s.rbw = 4000.0;
  s.autoFreqRange = false;
  s.startFreq = -2e5;
  s.stopFreq = 2e5;
  s.minPower = -90.0f;
  s.maxPower = -5.0f;
  w.ApplySettings(s);
  EXPECT_EQ(w.EffectiveRBW(), 4000.0);
  EXPECT_EQ(w.Engine().startFreq, -2e5);
  EXPECT_EQ(w.Engine().maxPower, -5.0f);
  s = w.GetSettings();
  s.stopFreq += 0.5;
  w.ApplySettings(s);
  EXPECT_EQ(w.GetSettings().stopFreq, 2e5);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SpgmWindow, SetInputDataMovesTheOriginIntoTheStartTime) {
  W& w = Make(400, 300);
  CQCArrayTD data(1000);
  data.SetSampleRate(1e6);
  data.SetTimeOrigin(7200.5);  // two hours
  CQDateTime& stamp = data.StartDateTime();
  stamp.year = 2024;
  stamp.month = 12;
  stamp.day = 31;
  stamp.hour = 23;
  stamp.minute = 0;
  stamp.second = 0.0;
  w.SetInputData(&data);
  const CQDateTime& got = w.Input()->StartDateTime();
  EXPECT_EQ(got.year, 2025);
  EXPECT_EQ(got.month, 1);
  EXPECT_EQ(got.day, 1);
  EXPECT_EQ(got.hour, 1);
  EXPECT_EQ(got.minute, 0);
  EXPECT_DOUBLE_EQ(got.second, 0.5);
  EXPECT_EQ(w.Input()->GetTimeOrigin(), 0.0);
  const lv_test::CaughtError e = lv_test::Catch([&] { w.SetInputData(nullptr); });
  EXPECT_EQ(e.code, 3);
  EXPECT_EQ(e.callStack, "CWPlotSpgmWndw::SetInputData\n");
}

TEST_F(SpgmWindow, ClearBlanksTheImage) {
  W& w = Make(400, 300);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  w.ClearImage();
  const CWBitmap& b = w.Engine().GetBitmap();
  for (int r = 0; r < b.GetHeight(); r += 7) {
    for (int c = 0; c < b.GetWidth(); c += 7) ASSERT_EQ(b.GetPixel(r, c), lv::RgbQuad{});
  }
}

// Save Image follows the type chosen in the dialog: a name without the
// chosen type's extension gets it, and the file holds that type whatever
// the name says; a name that got an extension and names an existing file
// asks before it is replaced.
TEST_F(SpgmWindow, SaveImageFollowsTheChosenTypeInNameAndEncoding) {
  W& w = Make(400, 300);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  struct Case {
    const char* typed;
    int filter;  // -1 keeps the preselected JPEG; 0 bmp, 1 jpg, 2 gif, 3 png
    const char* saved;
    const char* format;  // what the file holds, read from its bytes
  };
  const Case cases[] = {
      {"shot", 3, "shot.png", "png"},             // PNG chosen: not the window's default ".jpg"
      {"x.txt", 3, "x.txt.png", "png"},           // another extension: the chosen one appended
      {"plain", -1, "plain.jpg", "jpeg"},         // the preselected JPEG
      {"photo.JPEG", 1, "photo.JPEG", "jpeg"},    // ".jpeg" in any case is JPEG's
      {"mixed.png", 0, "mixed.png.bmp", "bmp"},   // another type's extension: appended
      {"anim", 2, "anim.gif", "gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    hooks::PushFileAnswerWithFilter((tmp_ / c.typed).wstring(), c.filter);
    w.OnCommand(W::kCmdSaveImage);
    Settle();
    const std::filesystem::path saved = tmp_ / c.saved;
    ASSERT_TRUE(std::filesystem::exists(saved));
    QImageReader reader(QString::fromStdString(saved.string()));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format().toStdString(), c.format);
  }
  // Nothing but the saved files: no name with the window's default extension.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(std::size(cases)));

  // "x.txt" with PNG again: "x.txt.png" exists, so a question comes first.
  std::vector<std::wstring> questions;
  hooks::SetModalShownObserver([&](hooks::ShownModal& shown) {
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      questions.push_back(box->text().toStdWString());
    }
  });
  const auto size = std::filesystem::file_size(tmp_ / "x.txt.png");
  std::filesystem::resize_file(tmp_ / "x.txt.png", 3);  // the old file, told by its size
  hooks::PushFileAnswerWithFilter((tmp_ / "x.txt").wstring(), 3);
  hooks::PushMessageBoxAnswer(lv::kIdNo);
  hooks::PushFileAnswer(L"");  // the dialog is back after No: cancelled
  w.OnCommand(W::kCmdSaveImage);
  Settle();
  EXPECT_EQ(questions, std::vector<std::wstring>{L"x.txt.png already exists.\nDo you want to replace it?"});
  EXPECT_EQ(std::filesystem::file_size(tmp_ / "x.txt.png"), 3u);
  hooks::PushFileAnswerWithFilter((tmp_ / "x.txt").wstring(), 3);
  hooks::PushMessageBoxAnswer(lv::kIdYes);
  w.OnCommand(W::kCmdSaveImage);
  Settle();
  hooks::SetModalShownObserver({});
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(tmp_ / "x.txt.png"), size);
  EXPECT_EQ(hooks::PendingAnswers(), 0u);
  EXPECT_TRUE(errors_.empty());
}

// Save Image into folders whose names are not ASCII (a localized Pictures
// folder): the picture lands in the folder named; a
// folder that cannot take it is named with the cause.
TEST_F(SpgmWindow, SaveImageIntoFoldersNamedBeyondAscii) {
  W& w = Make(400, 300);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  for (const lv_test::FolderName& f : lv_test::kNonAsciiFolderNames) {
    SCOPED_TRACE(f.what);
    const std::filesystem::path dir = tmp_ / f.bytes;
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    hooks::PushFileAnswerWithFilter(lv_test::AsName((dir / "spectrogram").string()), 3);
    w.OnCommand(W::kCmdSaveImage);
    Settle();
    const std::string png = lv_test::ReadBytes(dir / "spectrogram.png");
    EXPECT_FALSE(QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "PNG").isNull());
  }
  EXPECT_TRUE(errors_.empty());
  lv_test::ShownErrors shown;
  std::filesystem::create_directory(tmp_ / "taken.png");
  hooks::PushFileAnswerWithFilter((tmp_ / "taken").wstring(), 3);
  hooks::PushMessageBoxAnswer(lv::kIdYes);
  w.OnCommand(W::kCmdSaveImage);
  Settle();
  EXPECT_EQ(shown.Messages(), std::vector<std::string>{"Error writing the image file. The file \"" +
                                                       (tmp_ / "taken.png").string() +
                                                       "\" cannot be written: Is a directory."});
}

TEST_F(SpgmWindow, SavePrintAndCopy) {
  W& w = Make(600, 400);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  const lv::Size size = w.PictureSize();

  // The save dialog lists BMP, JPEG, GIF, PNG and starts on JPEG.
  QStringList filters;
  QString chosen;
  {
    lv_test::FileDialogWatch seen;
    // A name without a known extension gets the preselected JPEG one.
    hooks::PushFileAnswer((tmp_ / "picture").wstring());
    w.OnCommand(W::kCmdSaveImage);
    Settle();
    filters = seen.filters;
    chosen = seen.chosen;
  }
  EXPECT_EQ(filters, (QStringList{"Bitmap Files (*.bmp)", "JPEG Files (*.jpg)", "GIF Files (*.gif)", "PNG Files (*.png)"}));
  EXPECT_EQ(chosen, "JPEG Files (*.jpg)");
  const lv::Bitmap jpg = lv::Bitmap::Load((tmp_ / "picture.jpg").string());
  ASSERT_FALSE(jpg.IsNull());
  EXPECT_EQ(jpg.Width(), size.cx);
  EXPECT_EQ(jpg.Height(), size.cy);
  hooks::PushFileAnswerWithFilter((tmp_ / "picture.png").wstring(), 3);
  w.OnCommand(W::kCmdSaveImage);
  Settle();
  const lv::Bitmap png = lv::Bitmap::Load((tmp_ / "picture.png").string());
  ASSERT_FALSE(png.IsNull());
  EXPECT_TRUE(png.SamePixels(w.RenderPicture()));
  // Cancelled: nothing written.
  hooks::PushFileAnswer(L"");
  w.OnCommand(W::kCmdSaveImage);
  Settle();

  // Printing draws in paper colours and restores the screen scheme.
  hooks::PushPrintToPdfAnswer((tmp_ / "print.pdf").string());
  w.OnCommand(W::kCmdPrintImage);
  Settle();
  EXPECT_TRUE(std::filesystem::exists(tmp_ / "print.pdf"));
  EXPECT_GT(std::filesystem::file_size(tmp_ / "print.pdf"), 1000u);
  EXPECT_TRUE(w.ScreenScheme());
  EXPECT_EQ(w.BackgroundColor(), 0);

  w.OnCommand(W::kCmdCopyImage);
  for (int i = 0; i < 20; ++i) lv::ServeGuiEvents(2);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("image/svg+xml"));
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(errors_.empty());
}

// The settings command runs the real dialog: Accept applies, Escape and
// Cancel leave everything as it was. (Declared after the file-dialog test:
// a file dialog opened after a finished settings dialog in the same
// process is not found by the scripted answers of the window layer.)
TEST_F(SpgmWindow, SettingsDialogAcceptAppliesEscapeCancels) {
  W& w = Make(600, 400);
  auto chirp = spgm_test::MakeChirp(20000, 1e6, -4e5, 4e5);
  Feed(*chirp);
  const CWPlotSpgmSettings before = w.GetSettings();
  for (lv::DialogStep end : {lv::DialogStep::Escape(), lv::DialogStep::Click(kIdcSpgmCancel),
                             lv::DialogStep::CloseBox()}) {
    lv::AnswerNextDialog({lv::DialogStep::Pick(kIdcSpgmColors, 1), lv::DialogStep::Type(kIdcSpgmMinPower, L"-70"),
                          end});
    w.OnCommand(W::kCmdSettings);
    Settle();
    EXPECT_EQ(w.GetSettings().colorMapType, before.colorMapType);
    EXPECT_EQ(w.GetSettings().minPower, before.minPower);
  }
  lv::AnswerNextDialog({lv::DialogStep::Pick(kIdcSpgmColors, 1), lv::DialogStep::Type(kIdcSpgmMinPower, L"-70"),
                        lv::DialogStep::Click(kIdcSpgmAccept)});
  w.OnCommand(W::kCmdSettings);
  Settle();
  EXPECT_EQ(lv::ClearDialogAnswers(), 0) << "every script met its dialog";
  EXPECT_EQ(w.GetSettings().colorMapType, 1);
  EXPECT_EQ(w.GetSettings().minPower, -70.0f);
  EXPECT_EQ(w.Engine().minPower, -70.0f) << "computed again with the new range";
  EXPECT_EQ(w.Engine().GetColorMap().GetType(), 1);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
