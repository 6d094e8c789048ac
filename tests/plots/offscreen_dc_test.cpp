// The off-screen surface of the image plots: size checks, a resize that keeps
// or clears the picture, fills, and a copy of the finished picture.
#include <gtest/gtest.h>

#include "tests/support/errors.h"
#include "plots/colors.h"
#include "plots/offscreen_dc.h"
#include "tests/support/gui_app.h"

namespace {

using lv::MakeRgb;

// Exercises CWOffScreenDC, a drawing surface that owns its bitmap, from creation to copying the
// result elsewhere. Each test calls Initialize first, then fills or draws through GetDC and reads
// pixels back from GetBitmap. SetSize with the current size leaves the picture alone, while a new
// size gives one cleared to the window colour. Calls with a bad size or colour throw and leave the
// surface as it was. The fixture ensures the GUI application before each test.
class OffScreen : public ::testing::Test {
 protected:
  void SetUp() override { lv_test::EnsureGuiApplication(); }
};

TEST_F(OffScreen, InitializeMakesAClearedSurface) {
  CWOffScreenDC off;
  off.Initialize(30, 20);
  EXPECT_EQ(off.GetWidth(), 30);
  EXPECT_EQ(off.GetHeight(), 20);
  EXPECT_EQ(off.GetBitmap().Width(), 30);
  EXPECT_EQ(off.GetBitmap().Pixel(29, 19), lv::kWindowColor);
  // A bad width and a bad height give the same message here, whereas SetSize tells them apart.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, -1}}) {
    const lv_test::CaughtError r = lv_test::Catch([&off, w = w, h = h] { off.Initialize(w, h); });
    EXPECT_EQ(r.message, "Invalid number of rows.") << w << "x" << h;
    EXPECT_NE(r.callStack.find("CWOffScreenDC::Initialize"), std::string::npos);
  }
  EXPECT_EQ(off.GetWidth(), 30);
}

TEST_F(OffScreen, SetSizeKeepsThePictureOnlyAtTheSameSize) {
  CWOffScreenDC off;
  off.Initialize(40, 30);
  off.FillWithColor(CWColors::kGreen);
  // Set before the resize to show that drawing settings survive it even though the picture does
  // not.
  off.GetDC().SetTextColor(MakeRgb(1, 2, 3));
  off.SetSize(40, 30);
  EXPECT_EQ(off.GetBitmap().Pixel(5, 5), MakeRgb(0, 160, 50));
  // One pixel wider is enough to lose the green fill.
  off.SetSize(41, 30);
  EXPECT_EQ(off.GetWidth(), 41);
  EXPECT_EQ(off.GetBitmap().Width(), 41);
  EXPECT_EQ(off.GetBitmap().Pixel(5, 5), lv::kWindowColor);
  EXPECT_EQ(off.GetDC().GetTextColor(), MakeRgb(1, 2, 3));

  EXPECT_EQ(lv_test::Catch([&off] { off.SetSize(0, 30); }).message, "Invalid width.");
  EXPECT_EQ(lv_test::Catch([&off] { off.SetSize(10, 0); }).message, "Invalid height.");
  // With both sizes bad the width is reported, so it is checked first.
  EXPECT_EQ(lv_test::Catch([&off] { off.SetSize(-1, -1); }).message, "Invalid width.");
  EXPECT_EQ(off.GetWidth(), 41);
}

TEST_F(OffScreen, FillsAndTheFinishedPictureCopiedToAWindowSurface) {
  CWOffScreenDC off;
  off.Initialize(16, 12);
  off.FillWithColor(CWColors::kOrange);
  EXPECT_EQ(off.GetBitmap().Pixel(15, 11), MakeRgb(254, 100, 0));
  const lv_test::CaughtError r = lv_test::Catch([&off] { off.FillWithColor(18); });
  EXPECT_EQ(r.message, "Invalid color.");
  EXPECT_NE(r.callStack.find("CWColors::GetRGBColor"), std::string::npos);
  // The stack names both functions: the palette lookup raises the error, and FillWithColor adds
  // its own name as it passes through.
  EXPECT_NE(r.callStack.find("CWOffScreenDC::FillWithColor"), std::string::npos);
  // The colour is looked up before anything is painted, so the orange is still there.
  EXPECT_EQ(off.GetBitmap().Pixel(0, 0), MakeRgb(254, 100, 0));

  off.GetDC().FillSolidRect(lv::Rect{4, 4, 8, 8}, MakeRgb(0, 0, 255));
  lv::ImageDc window(40, 40);
  // The target is 16 x 12, the size of the surface, so the copy is one to one and the blue
  // square's corner moves from (4, 4) to (14, 14).
  window.BitBlt(lv::Rect{10, 10, 26, 22}, off.GetBitmap(), lv::Point{0, 0});
  EXPECT_EQ(window.GetBitmap().Pixel(10, 10), MakeRgb(254, 100, 0));
  EXPECT_EQ(window.GetBitmap().Pixel(14, 14), MakeRgb(0, 0, 255));
  // Right and bottom are exclusive, so (26, 22) lies just outside the copy and keeps the window's
  // initial 0.
  EXPECT_EQ(window.GetBitmap().Pixel(26, 22), 0u);

  off.ClearToWindowColor();
  EXPECT_EQ(off.GetBitmap().Pixel(5, 5), lv::kWindowColor);
}

}  // namespace
