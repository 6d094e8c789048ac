// The persistence-spectrum and spectrogram windows at the sizes a user gives
// them (alone, one of eight and one of sixteen arranged in a 700 x 600 main
// window): the image lies inside the window and no text overlaps another or
// reaches past the window's edges. Writes each size into the gallery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/image_dc.h"
#include "platform/gui/recording_dc.h"
#include "platform/gui/window.h"
#include "plots/plot_spgm.h"
#include "plots/windows/persistence_window.h"
#include "plots/windows/spgm_window.h"
#include "tests/support/chirp.h"
#include "tests/support/gui_app.h"
#include "tests/support/text_layout.h"

namespace {

// Client areas (right of the toolbar): a window alone, one of eight in a
// 1270 x 1000 and in a 700 x 600 main window, one of sixteen in a 700 x 600
// one and a little narrower, and two widths between where the margins narrow.
constexpr lv::Size kSizes[] = {{800, 450}, {560, 190}, {300, 100}, {230, 150}, {200, 150}, {130, 95}, {110, 95}, {125, 100}};

std::unique_ptr<CQCArrayTD> TwoTones(double centre) {
  const int n = 1 << 14;
  const double rate = 10e6;
  auto w = std::make_unique<CQCArrayTD>(n);
  CQComplex* d = w->GetDataPtr();
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * -2e6 * i / rate;
    const double b = 2.0 * M_PI * 1.5e6 * i / rate;
    d[i].re = static_cast<float>(0.1 * std::cos(a) + 0.05 * std::cos(b));
    d[i].im = static_cast<float>(0.1 * std::sin(a) + 0.05 * std::sin(b));
  }
  w->SetSampleRate(rate);
  w->SetCenterFreq(centre);
  w->SetBandwidth(8e6);
  w->SetValid(true);
  return w;
}

class ImageWindowsLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(lv::StartGuiRuntime());
    frame_ = std::make_unique<lv::FrameWindow>(L"Lumvard Sorvek", lv::Rect{0, 0, 1100, 760});
  }
  void TearDown() override {
    frame_.reset();
    if (lv::IsGuiRuntimeStarted()) lv::ShutDownGuiRuntime();
  }

  // Resizes the window so that its client area is size, as the main
  // window's arrangement does.
  static void Fit(lv::ChildWindow& w, lv::Size size) {
    const lv::Size c = w.ClientSize();
    const lv::Rect g = w.Geometry();
    w.MoveSize(lv::Rect{0, 0, g.Width() + size.cx - c.cx, g.Height() + size.cy - c.cy});
    ASSERT_EQ(w.ClientSize(), size);
  }

  // The checks of one drawing: the image inside the window, no text fault,
  // the texts that must be there present; and the picture for the gallery.
  static void Check(CWImagePlotWndw& w, lv::Size size, const lv::Rect& image, const std::string& name,
                    const std::vector<std::wstring>& required) {
    SCOPED_TRACE(name);
    const lv::Rect bounds{0, 0, size.cx, size.cy};
    EXPECT_GE(image.left, 0);
    EXPECT_GE(image.top, 0);
    EXPECT_LE(image.right, size.cx);
    EXPECT_LE(image.bottom, size.cy);
    EXPECT_GE(image.Width(), 20);
    lv::RecordingDc dc(size);
    w.DrawPicture(dc);
    const std::vector<lv_test::DrawnText> texts = lv_test::DrawnTexts(dc);
    EXPECT_EQ(lv_test::TextLayoutFaults(texts, bounds), "");
    for (const std::wstring& r : required) {
      bool found = false;
      for (const lv_test::DrawnText& t : texts) found = found || t.text == r;
      std::string drawn;
      for (const lv_test::DrawnText& t : texts) drawn += " [" + std::string(t.text.begin(), t.text.end()) + "]";
      EXPECT_TRUE(found) << std::string(r.begin(), r.end()) << " among" << drawn;
    }
    lv::ImageDc image_dc(size.cx, size.cy, lv::MakeRgb(0, 0, 0));
    w.DrawPicture(image_dc);
    ASSERT_TRUE(image_dc.GetBitmap().Save(lv_test::GalleryFolder("plots_windows") + "/" + name + ".png"));
  }

  static std::string SizeName(lv::Size s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }

  std::unique_ptr<lv::FrameWindow> frame_;
};

TEST_F(ImageWindowsLayout, PersistenceSpectrumAtEverySize) {
  for (const lv::Size size : kSizes) {
    for (const double centre : {0.0, 2.4e9}) {
      CWPlotPersSpecWndw w;
      w.Create(*frame_, L"Persistence Spectrum 1", lv::Rect{0, 0, 600, 400});
      Fit(*w.Window(), size);
      w.OnSize(size.cx, size.cy);
      const std::unique_ptr<CQCArrayTD> wave = TwoTones(centre);
      w.SetInputData(wave.get());
      w.Compute();
      w.OnPaint();
      const std::string name = "window_pers_" + SizeName(size) + (centre > 0 ? "_2g4" : "");
      // The power axis's end labels are there at every size.
      Check(w, size, w.ImageRect(), name, {L"-100.00", L"0.00"});
    }
  }
}

// Before its first data the persistence window draws its power axis with
// the range it will use (not the plot's own starting range, which would
// jump at the first data).
TEST_F(ImageWindowsLayout, APersistenceWindowWithoutDataShowsItsPowerRange) {
  CWPlotPersSpecWndw w;
  w.Create(*frame_, L"Persistence Spectrum 1", lv::Rect{0, 0, 600, 400});
  const lv::Size size = w.Window()->ClientSize();
  lv::RecordingDc dc(size);
  w.DrawPicture(dc);
  std::vector<std::wstring> texts;
  for (const lv_test::DrawnText& t : lv_test::DrawnTexts(dc)) texts.push_back(t.text);
  for (const wchar_t* label : {L"-100.00", L"0.00"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << std::string(label, label + wcslen(label));
  }
  EXPECT_EQ(std::find(texts.begin(), texts.end(), L"-130.00"), texts.end());
}

// Before its first data the spectrogram labels its axes as the other empty
// plots do: frequencies over the persistence spectrum's starting 2 MHz about
// the centre, times over one second, at the window's default size and as one
// of eight arranged plots.
TEST_F(ImageWindowsLayout, ASpectrogramWithoutDataLabelsItsAxes) {
  for (const lv::Size size : {lv::Size{0, 0}, lv::Size{560, 190}}) {
    CWPlotSpgmWndw w;
    w.Create(*frame_, L"Spectrogram 1", lv::Rect{0, 0, 600, 400});
    if (size.cx > 0) {
      Fit(*w.Window(), size);
      w.OnSize(size.cx, size.cy);
    }
    const lv::Size client = w.Window()->ClientSize();
    w.OnPaint();
    const std::string name = "window_spgm_empty_" + SizeName(client);
    Check(w, client, w.ImageRect(), name, {L"Frequency (MHz)", L"-1.0", L"1.0", L"0.000", L"1.000"});
  }
}

TEST_F(ImageWindowsLayout, SpectrogramAtEverySize) {
  for (const lv::Size size : kSizes) {
    for (const double centre : {0.0, 2.4e9}) {
      CWPlotSpgmWndw w;
      w.Create(*frame_, L"Spectrogram 1", lv::Rect{0, 0, 600, 400});
      Fit(*w.Window(), size);
      w.OnSize(size.cx, size.cy);
      const std::unique_ptr<CQCArrayTD> chirp = spgm_test::MakeChirp(20000, 10e6, -3e6, 3e6, centre);
      w.SetInputData(chirp.get());
      w.Compute();
      w.Engine().DrawSpgm();
      w.OnPaint();
      const std::string name = "window_spgm_" + SizeName(size) + (centre > 0 ? "_2g4" : "");
      Check(w, size, w.ImageRect(), name, {});
    }
  }
}

}  // namespace
