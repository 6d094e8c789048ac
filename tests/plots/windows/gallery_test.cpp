// Pictures of the time-domain plot types (a tone and a chirp) and of the
// spectrum with its measurements, for a person to look at:
// <build>/gallery/plots_windows (ctest -L gallery runs these alone).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "platform/gui/image_dc.h"
#include "platform/gui/recording_dc.h"
#include "platform/text.h"
#include "plots/colors.h"
#include "plots/plot2d.h"
#include "plots/windows/spectrum_model.h"
#include "plots/windows/time_domain_model.h"
#include "tests/support/gui_app.h"
#include "tests/support/text_layout.h"

namespace {

constexpr double kRate = 10e6;

std::unique_ptr<CQCArrayTD> Signal(bool chirp, int n) {
  std::vector<CQComplex> v(n);
  for (int k = 0; k < n; ++k) {
    const double t = k / kRate;
    // The chirp sweeps -2 .. +2 MHz over the record.
    const double ph = chirp ? 2.0 * M_PI * (-2e6 * t + 0.5 * (4e6 / (n / kRate)) * t * t) : 2.0 * M_PI * 1e6 * t;
    const double a = chirp ? 0.7 : 0.5;
    v[k] = CQComplex(static_cast<float>(a * std::cos(ph)), static_cast<float>(a * std::sin(ph)));
  }
  auto w = std::make_unique<CQCArrayTD>();
  w->Set(v.data(), n, kRate, 0.0);
  w->SetCenterFreq(2.4e9);
  return w;
}

class SpectrumPlot : public CWPlot2D {
 public:
  CWSpectrumModel model;

 protected:
  void PaintOverlay(lv::DeviceContext& dc) override {
    model.PaintACPR(dc, *this);
    model.PaintPiB(dc, *this);
  }
  int32_t SpareBottomMargin() const override { return model.SpareMeasurementMargin(*this); }
};

class WindowsGallery : public ::testing::Test {
 protected:
  void SetUp() override { lv_test::EnsureGuiApplication(); }
  // In the windows' screen colours; every text of the picture whole inside
  // it and clear of the others.
  static void Save(CWPlot2D& p, const std::string& name, int32_t width = 800, int32_t height = 450) {
    SCOPED_TRACE(name);
    const CWColorScheme s = CWColorScheme::Screen();
    p.SetColors(s.axesLabel, s.notation, 0, s.background);
    p.gridColor = s.grid;
    for (int i = 0; i < CWPlot2D::kMaxDatasets; ++i) p.datasetColor[i] = s.dataset[i];
    p.memoryColor[0] = s.memory[0];
    p.memoryColor[1] = s.memory[1];
    lv::ImageDc dc(width, height, s.offScreenBackground);
    lv::RecordingDc recorded(lv::Size{width, height}, &dc);
    p.drawRect = lv::Rect{0, 0, width, height};
    p.DrawAll(recorded, false);
    const std::vector<lv_test::DrawnText> texts = lv_test::DrawnTexts(recorded);
    EXPECT_FALSE(texts.empty());
    EXPECT_EQ(lv_test::TextLayoutFaults(texts, p.drawRect), "");
    ASSERT_TRUE(dc.GetBitmap().Save(lv_test::GalleryFolder("plots_windows") + "/" + name));
  }
};

TEST_F(WindowsGallery, TimeDomainPlotTypes) {
  for (bool chirp : {false, true}) {
    auto w = Signal(chirp, chirp ? 2000 : 200);
    for (int type = 0; type < CWTimeDomainModel::kNumPlotTypes; ++type) {
      CWPlot2D p;
      CWTimeDomainModel m;
      m.iqNaming = true;
      m.plotType = type;
      m.SetData(w.get());
      ASSERT_TRUE(m.BuildDatasets(p));
      Save(p, std::string("td_") + (chirp ? "chirp" : "tone") + "_type" + std::to_string(type) + ".png");
    }
  }
}

std::unique_ptr<CQCArrayTD> ThreeTones() {
  const int n = 1 << 16;
  std::vector<CQComplex> v(n);
  for (int k = 0; k < n; ++k) {
    double re = 0.0, im = 0.0;
    for (auto [f, a] : {std::pair{100e3, 0.5}, std::pair{1.3e6, 0.05}, std::pair{-1.1e6, 0.02}}) {
      re += a * std::cos(2.0 * M_PI * f * k / kRate);
      im += a * std::sin(2.0 * M_PI * f * k / kRate);
    }
    v[k] = CQComplex(static_cast<float>(re), static_cast<float>(im));
  }
  auto w = std::make_unique<CQCArrayTD>();
  w->Set(v.data(), n, kRate, 0.0);
  w->SetCenterFreq(2.4e9);
  return w;
}

// The spectrum: 0 plain, 1 ACPR with the second pair, 2 power in two bands,
// 3 ACPR without the second pair.
void BuildSpectrum(SpectrumPlot& p, const CQCArrayTD& w, int which) {
  CWSpectrumModel::ConfigurePlot(p);
  p.model.SetData(&w);
  if (which == 1 || which == 3) {
    CQACPRMeasBands b;
    b.adjacent2On = which == 1;
    p.model.ApplyACPR(p, true, b);
  } else if (which == 2) {
    CQPiBMeasBandList bands(2);
    bands.SetSize(2);
    bands.GetItem(0)->on = true;
    bands.GetItem(0)->freq = 100e3;
    bands.GetItem(0)->bandwidth = 500e3;
    bands.GetItem(0)->avgFactor = 1;
    bands.GetItem(1)->on = true;
    bands.GetItem(1)->freq = 1.3e6;
    bands.GetItem(1)->bandwidth = 300e3;
    bands.GetItem(1)->avgFactor = 1;
    p.model.ApplyPiB(p, true, bands);
  }
  ASSERT_TRUE(p.model.ComputeSpectrum(p, L"Spectrum 1", nullptr));
  ASSERT_TRUE(p.model.BuildPlot(p));
}

// The drawing sizes: a window alone, one of eight arranged in a 1270 x 1000
// and in a 700 x 600 main window, one of sixteen in a 700 x 600 one (and a
// little narrower), and one of eight in a 500 x 400 one.
constexpr lv::Size kSizes[] = {{800, 450}, {560, 190}, {300, 100}, {130, 95}, {110, 95}, {200, 50}};

TEST_F(WindowsGallery, SpectrumAndMeasurements) {
  const std::unique_ptr<CQCArrayTD> w = ThreeTones();
  static const char* const kNames[] = {"sa_spectrum", "sa_acpr", "sa_pib", "sa_acpr_one_pair"};
  for (int which = 0; which < 4; ++which) {
    for (const lv::Size size : kSizes) {
      SpectrumPlot p;
      BuildSpectrum(p, *w, which);
      const bool large = size.cx == 800;
      Save(p, std::string(kNames[which]) + (large ? "" : "_" + std::to_string(size.cx) + "x" + std::to_string(size.cy)) +
                  ".png", size.cx, size.cy);
    }
  }
}

// No read-out of the time-domain and spectrum plots overlaps another or
// reaches past the drawing, at any of the sizes: where the room runs short,
// lower-priority texts are shortened or left out.
TEST_F(WindowsGallery, NoTextOverlapsOrIsClippedAtAnySize) {
  const std::unique_ptr<CQCArrayTD> w = ThreeTones();
  auto tone = Signal(false, 200);
  for (const lv::Size size : kSizes) {
    for (int which = -1; which < 4; ++which) {
      SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy) + " plot " + std::to_string(which));
      SpectrumPlot p;
      CWTimeDomainModel td;
      if (which < 0) {
        td.iqNaming = true;
        td.SetData(tone.get());
        ASSERT_TRUE(td.BuildDatasets(p));
      } else {
        BuildSpectrum(p, *w, which);
      }
      p.drawRect = lv::Rect{0, 0, size.cx, size.cy};
      lv::RecordingDc dc(size);
      p.DrawAll(dc, false);
      const std::vector<lv_test::DrawnText> texts = lv_test::DrawnTexts(dc);
      EXPECT_EQ(lv_test::TextLayoutFaults(texts, p.drawRect), "");
      if (which == 1 || which == 3) {
        // The ACPR texts are there, in full at the larger sizes (a plot of
        // 50 pixels keeps its room for the data).
        bool centre = false;
        for (const lv_test::DrawnText& t : texts) centre = centre || t.text.find(L"Center") != std::wstring::npos;
        EXPECT_TRUE(centre || size.cx < 200 || size.cy < 95);
        if (size.cy >= 190) {
          for (const wchar_t* label : {L"Lower", L"Upper"}) {
            bool found = false;
            for (const lv_test::DrawnText& t : texts) found = found || t.text.find(label) != std::wstring::npos;
            EXPECT_TRUE(found) << lv::WideToUtf8(label);
          }
        }
      }
      // The plot keeps at least a third of the drawing's height at the two
      // larger sizes, and 30 pixels where the drawing has them.
      if (size.cy >= 190) {
        EXPECT_GE(p.plotArea.bottom - p.plotArea.top, size.cy / 3);
      } else if (size.cy >= 100) {
        EXPECT_GE(p.plotArea.bottom - p.plotArea.top, 30);
      } else {
        EXPECT_GE(p.plotArea.bottom - p.plotArea.top, CWPlot2D::kMinDataHeight);
      }
    }
  }
}

// One of eight plots in a 500 x 400 main window: the time-domain and
// spectrum plots keep a data area (the x axis's row gives way), the
// spectrum's RBW read-out stays and its Span read-out, which would be drawn
// over it, is left out.
TEST_F(WindowsGallery, OneOfEightPlotsInA500By400MainWindowKeepsItsDataArea) {
  constexpr lv::Size kSize{200, 50};
  auto tone = Signal(false, 200);
  CWPlot2D td;
  CWTimeDomainModel m;
  m.iqNaming = true;
  m.SetData(tone.get());
  ASSERT_TRUE(m.BuildDatasets(td));
  Save(td, "td_tone_200x50.png", kSize.cx, kSize.cy);
  EXPECT_GE(td.plotArea.bottom - td.plotArea.top, CWPlot2D::kMinDataHeight);
  EXPECT_FALSE(td.XAxisRowShown());

  const std::unique_ptr<CQCArrayTD> w = ThreeTones();
  SpectrumPlot sa;
  BuildSpectrum(sa, *w, 0);
  Save(sa, "sa_spectrum_200x50.png", kSize.cx, kSize.cy);
  EXPECT_GE(sa.plotArea.bottom - sa.plotArea.top, CWPlot2D::kMinDataHeight);
  EXPECT_TRUE(sa.TopLeftNotationShown());
  EXPECT_FALSE(sa.BottomLeftNotationShown());
  // At the larger sizes both read-outs and the x axis's row stay.
  Save(sa, "sa_spectrum.png");
  EXPECT_TRUE(sa.TopLeftNotationShown());
  EXPECT_TRUE(sa.BottomLeftNotationShown());
  EXPECT_TRUE(sa.XAxisRowShown());
}

}  // namespace
