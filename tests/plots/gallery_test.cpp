// Pictures of the plots for a person to look at, written to
// <build>/gallery/plots (ctest -L gallery runs these alone), with a few checks
// that the pictures hold what they show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gui/image_dc.h"
#include "platform/gui/recording_dc.h"
#include "plots/color_map.h"
#include "plots/colors.h"
#include "plots/plot2d.h"
#include "tests/support/gui_app.h"
#include "tests/support/text_layout.h"

namespace {

using lv::MakeRgb;

// Draws colour maps, the palette and several CWPlot2D set-ups into in-memory pictures and saves
// them as PNG files. The first test paints its bars and swatches directly and then reads pixels
// back. The second configures one plot per block and hands it to SavePlot, which sets the drawing
// rectangle, draws through a recorder, checks the recorded texts for layout faults and saves the
// picture. The GUI application has to exist before any of this, so the fixture ensures it before
// each test.
class PlotsGallery : public ::testing::Test {
 protected:
  void SetUp() override { lv_test::EnsureGuiApplication(); }
};

TEST_F(PlotsGallery, ColourMapsAndThePalette) {
  lv::ImageDc dc(560, 330, MakeRgb(32, 32, 32));
  dc.SetBkMode(lv::BkMode::kTransparent);
  dc.SetTextColor(MakeRgb(255, 255, 255));
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
  CWColorMap map;
  for (int t = 0; t < CWColorMap::kNumTypes; ++t) {
    map.SetType(t);
    // A height of 256 gives each map value its own row. The width of 40 is a multiple of 4, so the
    // bar is not widened and matches the 40-pixel target below.
    const lv::Bitmap bar = map.MakeColorScale(&dc, 40, 256);
    const int x = 20 + t * 70;
    dc.BitBlt(lv::Rect{x, 20, x + 40, 276}, bar, lv::Point{0, 0});
    dc.TextOut(x + 20, 282, L"Type " + std::to_wstring(t));
  }
  for (int i = 0; i < CWColors::kNumColors; ++i) {
    // Swatches fill three columns, row by row: colour 17 goes to column 2, row 5, at x = 518 and y
    // = 220, and ends at 546 of the 560 pixels.
    const int x = 450 + (i % 3) * 34;
    const int y = 20 + (i / 3) * 40;
    dc.FillSolidRect(lv::Rect{x, y, x + 28, y + 24}, CWColors::GetRGBColor(i));
    dc.TextOut(x + 14, y + 24, std::to_wstring(i));
  }
  const std::string path = lv_test::GalleryFolder("plots") + "/colour_maps.png";
  ASSERT_TRUE(dc.GetBitmap().Save(path));
  // The bars were copied without change: the bottom of type 3 is black, its
  // top 251,255,255.
  EXPECT_EQ(dc.GetBitmap().Pixel(20 + 3 * 70 + 5, 275), MakeRgb(0, 0, 0));
  // The bar of type 3 starts at x = 230, and 5 more lands inside it. Row 20 is its first; its last
  // is 275, because the rectangle's bottom, 276, is exclusive.
  EXPECT_EQ(dc.GetBitmap().Pixel(20 + 3 * 70 + 5, 20), MakeRgb(251, 255, 255));
}

// Saves the plot drawn at w x h; every text of it (axis labels, legend,
// notations) is whole inside the picture and clear of the others.
void SavePlot(CWPlot2D& p, int w, int h, const std::string& name, lv::Color clear) {
  SCOPED_TRACE(name);
  lv::ImageDc dc(w, h, clear);
  // The recorder passes the drawing on to dc, so one DrawAll yields both the list of texts and the
  // picture to save.
  lv::RecordingDc recorded(lv::Size{w, h}, &dc);
  p.drawRect = lv::Rect{0, 0, w, h};
  p.DrawAll(recorded, false);
  const std::vector<lv_test::DrawnText> texts = lv_test::DrawnTexts(recorded);
  // Without any text the layout check below would pass without having tested anything.
  EXPECT_FALSE(texts.empty());
  EXPECT_EQ(lv_test::TextLayoutFaults(texts, p.drawRect), "");
  // A failed ASSERT leaves only this helper, so the caller still goes on to its next plot.
  ASSERT_TRUE(dc.GetBitmap().Save(lv_test::GalleryFolder("plots") + "/" + name));
}

TEST_F(PlotsGallery, Plot2DScreens) {
  // Declared outside the blocks so that the raw pointers given to SetDatasetData stay valid until
  // the plots are drawn. The samples are 1 microsecond apart, 2 ms in all, and y makes about four
  // periods (2000 * 0.0125 = 25 radians).
  std::vector<float> x(2000), y(2000), y2(2000);
  for (int i = 0; i < 2000; ++i) {
    x[i] = i * 1e-6f;
    y[i] = 0.8f * std::sin(i * 0.0125f);
    y2[i] = 0.5f * std::cos(i * 0.02f);
  }
  {
    CWPlot2D p;
    p.xAxisType = 0;
    p.yAxisType = 6;
    p.SetDatasetData(x.data(), y.data(), 2000, 1);
    SavePlot(p, 800, 450, "plot2d_screen_sine.png", 0);
  }
  {
    CWPlot2D p;
    const CWColorScheme s = CWColorScheme::Paper();
    p.SetNumDatasets(2);
    p.SetColors(s.axesLabel, s.notation, 0, s.background);
    p.gridColor = s.grid;
    // Colours are indexed from 0, but SetDatasetData and SetDatasetLabel number the datasets from
    // 1: datasetColor[1] belongs to dataset 2.
    p.datasetColor[0] = s.dataset[0];
    p.datasetColor[1] = s.dataset[1];
    p.xAxisType = 0;
    p.yAxisType = 8;
    p.SetDatasetData(x.data(), y.data(), 2000, 1);
    p.SetDatasetData(x.data(), y2.data(), 2000, 2);
    p.SetDatasetLabel(L"Transmitter 1", 1);
    p.SetDatasetLabel(L"Transmitter 2", 2);
    p.legendOn = true;
    p.bottomLeftNotationOn = true;
    p.SetBottomLeftNotation(L"Paper scheme|two datasets");
    SavePlot(p, 800, 450, "plot2d_paper_legend.png", lv::MakeRgb(255, 255, 255));
  }
  {
    CWPlot2D p;
    std::vector<float> fx(40), fy(40);
    for (int i = 0; i < 40; ++i) {
      // Ten points per decade, from 10 to about 79,400, are evenly spaced on the log axis; they
      // are all positive, as a logarithm requires.
      fx[i] = 10.0f * std::pow(10.0f, i * 0.1f);
      fy[i] = 20.0f + 10.0f * std::sin(i * 0.3f);
    }
    p.xLog = true;
    p.xAxisType = 2;
    p.yAxisType = 12;
    p.barsOn[0] = true;
    p.linesOn[0] = false;
    p.datasetColor[0] = CWColors::kMossGreen;
    p.SetDatasetData(fx.data(), fy.data(), 40, 1);
    SavePlot(p, 800, 450, "plot2d_log_bars.png", 0);
  }
  {
    CWPlot2D p;
    // Two points are enough to span x from 0 to 100, where the blocks lie at 5-20, 30-45, 55-70
    // and 80-95, one for each pattern code.
    const float bx[] = {0, 100}, by[] = {0, 1};
    p.SetDatasetData(bx, by, 2, 1);
    for (int pat = 0; pat < 4; ++pat) {
      CWBackgroundBlock b;
      // A block is off by default and has to be switched on.
      b.on = true;
      b.xStart = 5 + pat * 25;
      b.xEnd = 20 + pat * 25;
      b.pattern = pat;
      b.color = 3 + pat;
      p.BackgroundBlocks().AddItem(&b);
    }
    SavePlot(p, 800, 450, "plot2d_block_patterns.png", 0);
  }
}

}  // namespace
