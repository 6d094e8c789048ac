// The plot engine's data model, limits, auto-scaling and data export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/errors.h"
#include "platform/file_names.h"
#include "platform/gui/recording_dc.h"
#include "platform/text.h"
#include "plots/plot2d.h"
#include "tests/support/gui_app.h"

namespace {

// One range before and after rounding. A step of -1.0 asks for an automatic step, a positive one
// is used as given.
struct NiceCase {
  double lo, hi, step, wantLo, wantHi;
};

// The fourth case shows that a round input still moves: 0 to 360 gets multiples of 40, and the
// lower end goes one step further down to -40 although 0 is itself such a multiple.
TEST(Plot2DLimits, NiceLimitsTable) {
  const NiceCase cases[] = {
      {0.13, 0.87, -1.0, 0.08, 0.88},  // first automatic step that holds the range: 0.08
      {2.0, 19.0, -1.0, 0.0, 20.0},    // step 2
      {-73.0, -12.0, 10.0, -100.0, 0.0},  // -110/-10, then one shift up
      {0.0, 360.0, -1.0, -40.0, 360.0},
  };
  for (const NiceCase& c : cases) {
    double lo = c.lo, hi = c.hi;
    // The limits are changed in place, so the call works on copies and the failure message can
    // still print the range that went in.
    CWPlot2D::MakeNiceLimits(lo, hi, c.step);
    EXPECT_NEAR(lo, c.wantLo, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(hi, c.wantHi, 1e-9) << c.lo << " " << c.hi;
  }
}

// Data inside -180 to 180 get exactly that range, so -170 to 175 opens to it and is compared
// without a tolerance. Data from 10 to 350 do not fit and get -40 to 360, the same pair that the
// nice limits give for 0 to 360.
TEST(Plot2DLimits, PhaseLimits) {
  double lo = -170, hi = 175;
  CWPlot2D::MakePhaseLimits(lo, hi);
  EXPECT_EQ(lo, -180.0);
  EXPECT_EQ(hi, 180.0);
  lo = 10;
  hi = 350;
  CWPlot2D::MakePhaseLimits(lo, hi);
  EXPECT_NEAR(lo, -40.0, 1e-9);
  EXPECT_NEAR(hi, 360.0, 1e-9);
}

// Non-finite limits, a zero span and a span near the largest double end
// without division by zero or endless loops: the helpers return, make no
// value non-finite that was finite, give finite limits in order for finite
// ones, and leave the nice limits of non-finite ones alone.
TEST(Plot2DLimits, NonFiniteLimitsEndWithoutHang) {
  const double bad[][2] = {{NAN, 1.0}, {0.0, INFINITY}, {-INFINITY, INFINITY}, {5.0, 5.0}, {1e300, 1.7e308}};
  // NaN is unequal even to itself, so a plain comparison would report an untouched NaN limit as
  // changed.
  auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  for (auto& b : bad) {
    SCOPED_TRACE(testing::Message() << b[0] << " " << b[1]);
    const bool finite = std::isfinite(b[0]) && std::isfinite(b[1]);
    // Both ways of stepping are tried. Near 1e300 a step of 10 is lost in rounding, as 1e300 + 10
    // is 1e300 again, so a loop that advances by the step would not move at all.
    for (double step : {-1.0, 10.0}) {
      double lo = b[0], hi = b[1];
      CWPlot2D::MakeNiceLimits(lo, hi, step);
      if (finite) {
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << step << ": " << lo << " " << hi;
        EXPECT_LE(lo, hi) << step;
      } else {
        EXPECT_TRUE(same(lo, b[0]) && same(hi, b[1])) << step << ": " << lo << " " << hi;
      }
    }
    double lo = b[0], hi = b[1];
    CWPlot2D::MakePhaseLimits(lo, hi);
    // Limits are compared one by one and for finiteness alone: a finite limit may get a new value
    // here, but it may not become infinite or NaN because the other one is.
    EXPECT_EQ(std::isfinite(lo), std::isfinite(b[0])) << lo;
    EXPECT_EQ(std::isfinite(hi), std::isfinite(b[1])) << hi;
    if (finite) {
      EXPECT_LE(lo, hi);
    }
  }
  // A zero span opens around its value.
  double lo = 5.0, hi = 5.0;
  // The loop above accepts equal limits as being in order. Here 5 to 5 must open strictly on both
  // sides, since a span of zero would later be a divisor.
  CWPlot2D::MakeNiceLimits(lo, hi, -1.0);
  EXPECT_LT(lo, 5.0);
  EXPECT_GT(hi, 5.0);
}

// EnsureGuiApplication runs before the body of each test, so the plots and recording contexts are
// made after it.
class Plot2DModel : public ::testing::Test {
 protected:
  void SetUp() override { lv_test::EnsureGuiApplication(); }
};

// The data go down to -2, yet this axis type must put the lower limit at exactly 0. The upper
// limit opens from the largest value, 3, to 5, while the x limits stay on the first and last
// sample, 0 and 5.
TEST_F(Plot2DModel, EvmAxisStartsAtZero) {
  CWPlot2D p;
  p.drawRect = lv::Rect{0, 0, 640, 480};
  p.yAxisType = 17;
  const float x[] = {0, 1, 2, 3, 4, 5};
  const float y[] = {-2, 3, 0, 1, 2, -1};
  p.SetDatasetData(x, y, 6, 1);
  p.AutoScale();
  EXPECT_DOUBLE_EQ(p.yMin, 0.0);
  EXPECT_DOUBLE_EQ(p.yMax, 5.0);
  EXPECT_NEAR(p.xMin, 0.0, 1e-12);
  EXPECT_NEAR(p.xMax, 5.0, 1e-12);
}

// Each case draws once and then looks at the scales left behind. AutoScale is not called here, so
// the limits checked are the ones DrawAll settles on.
TEST_F(Plot2DModel, DegenerateDataGiveFiniteScales) {
  struct Case {
    std::vector<float> y;
    bool yLog;
    lv::Rect rect;
    int yType;
  };
  const Case cases[] = {
      {{3, 3, 3}, false, {0, 0, 640, 480}, 11},              // zero span, no nice limits
      {{0, -1, 0}, true, {0, 0, 640, 480}, 11},              // non-positive on a log axis
      {{NAN, NAN, NAN}, false, {0, 0, 640, 480}, 7},         // undefined values
      {{INFINITY, 1, -INFINITY}, false, {0, 0, 640, 480}, 7},
      {{1, 2, 3}, false, {0, 0, 20, 10}, 7},                 // smaller than the margins
  };
  for (const Case& c : cases) {
    CWPlot2D p;
    p.drawRect = c.rect;
    p.yLog = c.yLog;
    p.yAxisType = c.yType;
    const float x[] = {1, 2, 3};
    p.SetDatasetData(x, c.y.data(), 3, 1);
    lv::RecordingDc dc(lv::Size{640, 480});
    // Symbols and bars are switched on as well, so the code that places them also meets the NaN,
    // infinite and non-positive values.
    p.symbolsOn[0] = true;
    p.barsOn[0] = true;
    p.DrawAll(dc, false);
    EXPECT_TRUE(std::isfinite(p.yPixelsPerUnit));
    EXPECT_TRUE(std::isfinite(p.xPixelsPerUnit));
    // The comparison is strict because the pixels per unit come from dividing by this span.
    EXPECT_LT(p.yMin, p.yMax);
    if (c.yLog) {
      // None of the values 0, -1, 0 can be placed on a log axis, so the limits cannot come from
      // the data. They must still be positive, as the logarithm of zero or less is not finite.
      EXPECT_GT(p.yMin, 0.0);
    }
  }
}

// A constant envelope with rounding noise: the auto-scaled axis opens until
// its labels, at the decimals they are written with, read differently.
TEST_F(Plot2DModel, AlmostConstantDataGetDistinctAxisLabels) {
  struct Case {
    std::vector<float> y;
    int yType;
  };
  const Case cases[] = {
      {{8.0620f, 8.06205f, 8.0621f}, 10},
      {{8.0620f, 8.0620f, 8.0620f}, 10},
      {{-0.0125f, -0.01249f, -0.0125f}, 7},
      {{1500.25f, 1500.2501f, 1500.25f}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y[0]);
    CWPlot2D p;
    p.drawRect = lv::Rect{0, 0, 640, 480};
    p.yAxisType = c.yType;
    const float x[] = {0, 1, 2};
    p.SetDatasetData(x, c.y.data(), 3, 1);
    lv::RecordingDc dc(lv::Size{640, 480});
    p.DrawAll(dc, false);
    std::vector<std::wstring> labels;
    for (const lv::DcRecord& r : dc.Records()) {
      // The y labels are recognised by position alone, as text placed 3 pixels left of the plot
      // area. If the plot moves its labels, nothing is collected and the count check below fails.
      if (r.op == lv::DcOp::kTextOut && r.point.x == p.plotArea.left - 3) labels.push_back(r.text);
    }
    // With no label or just one, the comparison for distinct texts would pass without showing
    // anything.
    ASSERT_GE(labels.size(), 3u);
    std::vector<std::wstring> distinct = labels;
    // Sorting comes first because unique removes only neighbouring duplicates.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::wstring all;
    for (const std::wstring& l : labels) all += l + L" ";
    // Two labels that read alike shrink the distinct list. With three decimals, for example,
    // 8.0620 and 8.0621 would both be written 8.062.
    EXPECT_EQ(distinct.size(), labels.size()) << lv::WideToUtf8(all);
    // The data stay inside the axis.
    EXPECT_LE(p.yMin, *std::min_element(c.y.begin(), c.y.end()));
    EXPECT_GE(p.yMax, *std::max_element(c.y.begin(), c.y.end()));
  }
}

// Set numbers count from 1, so with two sets both 0 and 3 lie just outside. Points count from 0.
TEST_F(Plot2DModel, SetterChecks) {
  CWPlot2D p;
  const float x[] = {1, 2}, y[] = {3, 4};
  p.SetNumDatasets(2);
  auto r = lv_test::Catch([&] { p.SetDatasetData(x, y, 2, 3); });
  EXPECT_EQ(r.message, "Invalid data set number.");
  EXPECT_NE(r.callStack.find("CWPlot2D::SetDatasetData"), std::string::npos);
  r = lv_test::Catch([&] { p.SetDatasetData(x, y, 2, 0); });
  EXPECT_EQ(r.message, "Invalid data set number.");
  r = lv_test::Catch([&] { p.SetNumDatasets(9); });
  EXPECT_EQ(r.message, "Invalid number of data sets.");
  // The cast gives the null pointer the same type as the other calls, so the same setter is
  // tested.
  r = lv_test::Catch([&] { p.SetDatasetData(static_cast<const float*>(nullptr), y, 2, 1); });
  EXPECT_EQ(r.message, "Null pointer to input data.");
  p.SetDatasetData(x, y, 2, 1);
  // A refused call must leave the earlier data in place: the set still has 2 points, and point 1
  // is still y[1], which is 4.
  r = lv_test::Catch([&] { p.SetDatasetData(x, y, 0, 1); });
  EXPECT_EQ(r.message, "Invalid number of input points.");
  EXPECT_EQ(p.GetPointCount(1), 2);
  EXPECT_EQ(p.DatasetY(1, 1), 4.0);
  r = lv_test::Catch([&] { p.SetMemoryDatasetData(x, y, 2, 3); });
  EXPECT_TRUE(r.thrown);
  // Set 1 is copied into memory set 2, so point 1 there is x[1], which is 2.
  p.SaveDatasetToMemory(1, 2);
  EXPECT_EQ(p.GetMemoryPointCount(2), 2);
  EXPECT_EQ(p.MemoryX(2, 1), 2.0);
  // Notation colour 18: the axes label colour is kept, the rest unchanged.
  r = lv_test::Catch([&] { p.SetColors(3, 18, 0, 4); });
  EXPECT_EQ(r.message, "Invalid notation color.");
  EXPECT_EQ(p.axesLabelColor, 3);
  EXPECT_EQ(p.notationColor, 1);
  EXPECT_EQ(p.gridColor, 2);
  EXPECT_EQ(p.backgroundColor, 0);
}

TEST_F(Plot2DModel, ExportWritesHeaderAndCrLfLines) {
  // The process number keeps test runs that share the temporary folder apart.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lv_plot2d_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  CWPlot2D p;
  p.drawRect = lv::Rect{0, 0, 640, 480};
  p.SetNumDatasets(2);
  std::vector<float> x(1000), y1(1000), y2(1000);
  for (int i = 0; i < 1000; ++i) {
    // Halves are exact in single precision, so the last x is written as precisely 499.500000,
    // which is searched for below.
    x[i] = i * 0.5f;
    y1[i] = std::sin(i * 0.01f);
    // The minus sign applies to the integer, so the first value is plain 0 and not negative zero,
    // which would be written -0.000000.
    y2[i] = -i;
  }
  p.SetDatasetData(x.data(), y1.data(), 1000, 1);
  p.SetDatasetData(x.data(), y2.data(), 1000, 2);
  p.SetDatasetLabel(L"Tx1", 1);
  p.AutoScale();
  const std::filesystem::path file = dir / "data.txt";
  p.SaveDataToFile(file.wstring().c_str());
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      // Without this check a line feed at position 0 would make i - 1 wrap round to a huge index.
      ASSERT_GT(i, 0u);
      ASSERT_EQ(text[i - 1], '\r');
    }
  }
  // One header line and 1000 rows.
  EXPECT_EQ(lines, 1001u);
  const std::string header = text.substr(0, text.find('\r'));
  // Two tabs separate three columns: x and the two data sets.
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 2);
  EXPECT_NE(header.find("\tTx1 "), std::string::npos);
  const size_t second = text.find('\n') + 1;
  const std::string row = text.substr(second, text.find('\r', second) - second);
  EXPECT_EQ(row, "0.000000\t0.000000\t0.000000");
  EXPECT_NE(text.find("\r\n499.500000\t"), std::string::npos);

  // Differing lengths: an error and no file.
  p.SetDatasetData(x.data(), y2.data(), 999, 2);
  const std::filesystem::path file2 = dir / "bad.txt";
  auto r = lv_test::Catch([&] { p.SaveDataToFile(file2.wstring().c_str()); });
  EXPECT_EQ(r.message, "Attempt to write a file with differing number of points in the data sets.");
  EXPECT_NE(r.callStack.find("CWPlot2D::SaveDataToFile"), std::string::npos);
  // The lengths must be compared before the file is opened, or an empty file would be left behind.
  EXPECT_FALSE(std::filesystem::exists(file2));
  std::filesystem::remove_all(dir);
}

// The export opens the name's own bytes: folders named in UTF-8 and in
// bytes that are not UTF-8 (a Latin-1 "Données", as an older system or a
// copied disk leaves them) alike.
TEST_F(Plot2DModel, ExportGoesIntoFoldersWhoseNamesAreAnyBytes) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("lv_plot2d_names_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  CWPlot2D p;
  p.drawRect = lv::Rect{0, 0, 640, 480};
  p.SetNumDatasets(1);
  std::vector<float> x{0.0f, 1.0f, 2.0f}, y{1.0f, 2.0f, 3.0f};
  p.SetDatasetData(x.data(), y.data(), 3, 1);
  p.AutoScale();
  // The first literal is split after \xe9 because the e that follows is itself a hexadecimal digit
  // and would be read as part of the escape.
  for (const std::string& folder : {std::string("Donn\xe9" "es"), std::string("Im\xc3\xa1genes"),
                                   std::string("\xe7\x94\xbb\xe5\x83\x8f"), std::string("a\xff\xfe b")}) {
    SCOPED_TRACE(folder);
    const std::filesystem::path dir = root / folder;
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "data.txt";
    // The name is widened by FileNameToWide and not by the path's own conversion, as some of these
    // bytes are not valid text in UTF-8.
    const auto r = lv_test::Catch([&] { p.SaveDataToFile(lv::FileNameToWide(file.string()).c_str()); });
    EXPECT_EQ(r.message, "");
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("\r\n2.000000\t3.000000\r\n"), std::string::npos) << ss.str();
  }
  // A name no file can have (a lone surrogate that is not an escaped byte).
  const std::wstring impossible = lv::FileNameToWide(root.string()) + L"/x" + wchar_t(0xD800) + L".txt";
  // The root folder exists by now, so it is the name itself that makes the opening fail.
  const auto r = lv_test::Catch([&] { p.SaveDataToFile(impossible.c_str()); });
  EXPECT_NE(r.message.find("Error creating output file"), std::string::npos) << r.message;
  std::filesystem::remove_all(root);
}

}  // namespace
