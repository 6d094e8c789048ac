// Thin polylines walked in parts: every case is drawn three ways on the same
// background, segment by segment with LineTo, as one Polyline on the serial
// walk, and as one Polyline forced onto the parallel walk with 2 to 8 parts
// (more parts than cores works the same, so the cases run on a 2-core machine
// too), and the pictures must agree pixel for pixel.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/gui/dc_fixture.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/recording_dc.h"

namespace {

using lv::ImageDc;
using lv::MakeRgb;
using lv::Pen;
using lv::Point;

const lv::Color kBackground = MakeRgb(10, 20, 30);
const lv::Color kPenColor = MakeRgb(255, 255, 0);

// Puts back the default split after each test.
class LineWalk : public lv_test::GuiTest {
 protected:
  void TearDown() override { ImageDc::SetLineWalkThreads(0, 0); }
};

// A surface with something already on it that the polyline must leave alone
// where it does not pass.
void Prepare(ImageDc& dc) {
  dc.Clear(kBackground);
  dc.FillRect(lv::Rect{dc.Width() / 4, dc.Height() / 4, dc.Width() / 2, dc.Height() / 2},
              lv::Brush::Solid(MakeRgb(0, 128, 0)));
  dc.SelectPen(Pen::Solid(kPenColor, 0));
}

lv::Bitmap BySegments(int w, int h, const std::vector<Point>& pts) {
  ImageDc dc(w, h);
  Prepare(dc);
  if (!pts.empty()) dc.MoveTo(pts[0]);
  for (size_t k = 1; k < pts.size(); ++k) dc.LineTo(pts[k]);
  return dc.GetBitmap();
}

lv::Bitmap ByPolyline(int w, int h, const std::vector<Point>& pts, int parts) {
  ImageDc::SetLineWalkThreads(parts, 2);
  ImageDc dc(w, h);
  Prepare(dc);
  EXPECT_TRUE(dc.Polyline(pts.data(), static_cast<int32_t>(pts.size())));
  return dc.GetBitmap();
}

// A tone round the origin in 36-degree steps with noise: every segment a
// long chord, none repeated exactly (the Q vs I picture).
std::vector<Point> NoisyCircle(int n, int cx, int cy, double r, double noise, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(0.0, noise);
  std::vector<Point> pts(n);
  for (int k = 0; k < n; ++k) {
    const double ph = 2.0 * M_PI * 0.1 * k;
    pts[k] = Point{static_cast<int32_t>(std::lround(cx + r * std::cos(ph) + d(rng))),
                   static_cast<int32_t>(std::lround(cy + r * std::sin(ph) + d(rng)))};
  }
  return pts;
}

std::vector<Point> RandomWalk(int n, int w, int h, int step, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-step, step);
  std::vector<Point> pts(n);
  Point p{w / 2, h / 2};
  for (int k = 0; k < n; ++k) {
    p.x = std::clamp(p.x + d(rng), -w / 2, w + w / 2);  // wanders off the surface and back
    p.y = std::clamp(p.y + d(rng), -h / 2, h + h / 2);
    pts[k] = p;
  }
  return pts;
}

// Points scattered far beyond the surface in every direction, some at the
// ends of the 32-bit range, so that most segments only cross it.
std::vector<Point> FarOff(int n, int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> near(-3 * w, 4 * w);
  std::vector<Point> pts(n);
  for (int k = 0; k < n; ++k) {
    const int c = pick(rng);
    if (c == 0) {
      pts[k] = Point{INT32_MIN, INT32_MAX};
    } else if (c == 1) {
      pts[k] = Point{INT32_MAX, near(rng) % (3 * h)};
    } else {
      pts[k] = Point{near(rng), near(rng) % (4 * h)};
    }
  }
  return pts;
}

// A dense time trace: many points per pixel column, so that the split
// between parts falls inside a column's run of points.
std::vector<Point> DenseColumns(int n, int perColumn, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, h - 1);
  std::vector<Point> pts(n);
  for (int k = 0; k < n; ++k) pts[k] = Point{k / perColumn, d(rng)};
  return pts;
}

struct Case {
  std::string name;
  int w, h;
  std::vector<Point> pts;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"noisy circle", 1600, 900, NoisyCircle(20000, 800, 450, 420.0, 4.0, 1)});
  c.push_back({"noisy circle past the edges", 640, 360, NoisyCircle(6000, 320, 180, 300.0, 6.0, 2)});
  c.push_back({"random walk", 777, 555, RandomWalk(30000, 777, 555, 9, 3)});
  c.push_back({"far-off segments", 500, 300, FarOff(3000, 500, 300, 4)});
  c.push_back({"dense columns", 300, 200, DenseColumns(30001, 100, 200, 5)});
  c.push_back({"one column", 64, 400, DenseColumns(5000, 5000, 400, 6)});
  c.push_back({"narrow surface", 7, 5, RandomWalk(2000, 7, 5, 3, 7)});
  c.push_back({"two points", 100, 100, {{3, 4}, {90, 60}}});
  c.push_back({"three points", 100, 100, {{3, 4}, {90, 60}, {10, 95}}});
  c.push_back({"a point repeated", 100, 100, std::vector<Point>(50, Point{20, 30})});
  return c;
}

TEST_F(LineWalk, PartsDrawWhatTheSegmentsDraw) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const lv::Bitmap reference = BySegments(c.w, c.h, c.pts);
    EXPECT_TRUE(ByPolyline(c.w, c.h, c.pts, 1).SamePixels(reference)) << "serial";
    for (int parts : {2, 3, 5, 8}) {
      EXPECT_TRUE(ByPolyline(c.w, c.h, c.pts, parts).SamePixels(reference)) << parts << " parts";
    }
  }
}

TEST_F(LineWalk, SplitsInsideOneColumnAtEveryOffset) {
  // Every split position inside a column run of 7 points: the run's folding
  // restarts in the next part without changing a pixel.
  std::vector<Point> pts;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(0, 49);
  for (int col = 0; col < 6; ++col) {
    for (int k = 0; k < 7; ++k) pts.push_back(Point{col * 3, d(rng)});
  }
  const lv::Bitmap reference = BySegments(20, 50, pts);
  for (size_t n = 2; n <= pts.size(); ++n) {
    const std::vector<Point> head(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(n));
    const lv::Bitmap want = BySegments(20, 50, head);
    for (int parts : {2, 3, 4, 6, 7, 8}) {
      EXPECT_TRUE(ByPolyline(20, 50, head, parts).SamePixels(want)) << n << " points, " << parts << " parts";
    }
  }
  EXPECT_TRUE(ByPolyline(20, 50, pts, 8).SamePixels(reference));
}

TEST_F(LineWalk, UnderAMappingTheThinPenStillMatches) {
  const std::vector<Point> pts = NoisyCircle(9000, 0, 0, 2000.0, 30.0, 12);
  const auto draw = [&](bool segments, int parts) {
    ImageDc::SetLineWalkThreads(parts, 2);
    ImageDc dc(400, 300);
    Prepare(dc);
    dc.SetIsotropicMapping(lv::Size{5000, 5000}, lv::Size{300, -300}, Point{200, 150});
    if (segments) {
      dc.MoveTo(pts[0]);
      for (size_t k = 1; k < pts.size(); ++k) dc.LineTo(pts[k]);
    } else {
      dc.Polyline(pts.data(), static_cast<int32_t>(pts.size()));
    }
    return dc.GetBitmap();
  };
  const lv::Bitmap reference = draw(true, 1);
  EXPECT_TRUE(draw(false, 1).SamePixels(reference));
  EXPECT_TRUE(draw(false, 4).SamePixels(reference));
}

TEST_F(LineWalk, SurfacesOfOtherSizesAfterALargeOne) {
  // The masks are kept between draws and must come back clear, whatever the
  // next surface's width (and so its row layout in the masks).
  const std::vector<Point> big = NoisyCircle(8000, 800, 450, 440.0, 3.0, 21);
  const std::vector<Point> small = RandomWalk(4000, 130, 70, 6, 22);
  const std::vector<Point> wide = NoisyCircle(4000, 1000, 40, 900.0, 3.0, 23);
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(ByPolyline(1600, 900, big, 4).SamePixels(BySegments(1600, 900, big)));
    EXPECT_TRUE(ByPolyline(130, 70, small, 4).SamePixels(BySegments(130, 70, small)));
    EXPECT_TRUE(ByPolyline(2000, 80, wide, 4).SamePixels(BySegments(2000, 80, wide)));
  }
}

TEST_F(LineWalk, RunsOfPolylinesDrawLikeTheirPolylineCalls) {
  // A chain of calls of at most 16000 points sharing their ends: on the image
  // in one pass, on a recording as the separate calls.
  const std::vector<Point> pts = NoisyCircle(40000, 800, 450, 400.0, 5.0, 31);
  ImageDc::SetLineWalkThreads(4, 2);
  ImageDc chained(1600, 900);
  Prepare(chained);
  ASSERT_TRUE(chained.PolylineInRuns(pts.data(), static_cast<int32_t>(pts.size()), 16000));
  ImageDc calls(1600, 900);
  Prepare(calls);
  for (int32_t start = 0; static_cast<int32_t>(pts.size()) - start >= 2;) {
    const int32_t n = std::min<int32_t>(16000, static_cast<int32_t>(pts.size()) - start);
    calls.Polyline(pts.data() + start, n);
    start += n - 1;
  }
  EXPECT_TRUE(chained.GetBitmap().SamePixels(calls.GetBitmap()));
  EXPECT_TRUE(chained.GetBitmap().SamePixels(BySegments(1600, 900, pts)));

  lv::RecordingDc recording(lv::Size{1600, 900});
  ASSERT_TRUE(recording.PolylineInRuns(pts.data(), 40000, 16000));
  ASSERT_EQ(recording.Records().size(), 3u);

  EXPECT_FALSE(chained.PolylineInRuns(nullptr, 5, 16000));
  EXPECT_FALSE(chained.PolylineInRuns(pts.data(), -1, 16000));
  EXPECT_FALSE(chained.PolylineInRuns(pts.data(), 5, 1));
  EXPECT_TRUE(chained.PolylineInRuns(pts.data(), 1, 16000));
}

TEST_F(LineWalk, WidePensKeepTheirCallBoundaries) {
  // A two-pixel pen is not walked in parts; its runs are the separate calls.
  const std::vector<Point> pts = NoisyCircle(5000, 200, 150, 120.0, 3.0, 41);
  ImageDc::SetLineWalkThreads(4, 2);
  ImageDc chained(400, 300), calls(400, 300);
  for (ImageDc* dc : {&chained, &calls}) {
    dc->Clear(kBackground);
    dc->SelectPen(Pen::Solid(kPenColor, 2));
  }
  ASSERT_TRUE(chained.PolylineInRuns(pts.data(), 5000, 1000));
  for (int32_t start = 0; 5000 - start >= 2;) {
    const int32_t n = std::min<int32_t>(1000, 5000 - start);
    calls.Polyline(pts.data() + start, n);
    start += n - 1;
  }
  EXPECT_TRUE(chained.GetBitmap().SamePixels(calls.GetBitmap()));
}

TEST_F(LineWalk, SurfacesOnSeveralThreadsAtOnce) {
  // Plot threads draw at the same time: one of them gets the helper threads,
  // the others walk serially; every picture is right.
  ImageDc::SetLineWalkThreads(4, 2);
  constexpr int kThreads = 4;
  std::vector<std::vector<Point>> inputs;
  std::vector<lv::Bitmap> references;
  for (int t = 0; t < kThreads; ++t) {
    inputs.push_back(NoisyCircle(30000, 300, 200, 180.0, 4.0, 50 + t));
    references.push_back(BySegments(600, 400, inputs.back()));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        ImageDc dc(600, 400);
        Prepare(dc);
        dc.Polyline(inputs[t].data(), static_cast<int32_t>(inputs[t].size()));
        if (!dc.GetBitmap().SamePixels(references[t])) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(LineWalk, ThresholdKeepsShortPolylinesSerialWithTheSamePicture) {
  // Below the step threshold the serial walk draws, from it on the parts do;
  // the default threshold is the surface's pixel count.
  const std::vector<Point> pts = NoisyCircle(3000, 200, 150, 140.0, 2.0, 61);
  int64_t steps = 0;
  for (size_t k = 1; k < pts.size(); ++k) {
    steps += std::max(std::abs(pts[k].x - pts[k - 1].x), std::abs(pts[k].y - pts[k - 1].y));
  }
  const lv::Bitmap reference = BySegments(400, 300, pts);
  for (int64_t threshold : {int64_t{0}, int64_t{1}, steps - 1, steps, steps + 1, int64_t{1} << 40}) {
    ImageDc::SetLineWalkThreads(3, threshold);
    ImageDc dc(400, 300);
    Prepare(dc);
    dc.Polyline(pts.data(), 3000);
    EXPECT_TRUE(dc.GetBitmap().SamePixels(reference)) << threshold;
  }
}

}  // namespace
