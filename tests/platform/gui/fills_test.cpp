// Fills of the image device context: rectangles exclusive of their right and
// bottom edges, Rectangle's outline and interior, and the four hatch masks in
// transparent and opaque background mode.
#include <string>

#include "tests/platform/gui/dc_fixture.h"

namespace {

using lv::BkMode;
using lv::Brush;
using lv::HatchStyle;
using lv::ImageDc;
using lv::MakeRgb;
using lv::Pen;
using lv::Rect;
using lv_test::LitPixels;
using lv_test::PixelSet;

// Each case draws on small surfaces that live in memory and compares them with a result worked out
// in the test itself. Where only the shape matters, LitPixels gives the set of drawn pixels and
// Block builds the set a filled rectangle should leave. Where colours matter, the pixels are read
// one by one against an expected colour. A surface starts black unless a colour is given, so lit
// pixels are the ones the fill has touched.
const lv::Color kWhite = MakeRgb(255, 255, 255);
const lv::Color kBlue = MakeRgb(0, 0, 255);

// Right and bottom are left out: Block(2, 3, 5, 7) holds columns 2 to 4 and rows 3 to 6, 12
// pixels. Equal edges give an empty set.
PixelSet Block(int left, int top, int right, int bottom) {
  PixelSet s;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) s.insert({x, y});
  return s;
}

class Fills : public lv_test::GuiTest {};

TEST_F(Fills, RectanglesLeaveOutTheirRightAndBottomEdges) {
  // The last two rectangles reach beyond the 10 x 10 surface and must be clipped: from -5,-5 to
  // 2,1 leaves the pixels 0,0 and 1,0, and from 8,8 to 100,100 leaves the four in the bottom right
  // corner.
  const struct {
    Rect r;
    PixelSet expected;
  } cases[] = {
      {{2, 3, 5, 7}, Block(2, 3, 5, 7)},
      {{5, 7, 2, 3}, Block(2, 3, 5, 7)},  // corners swapped
      {{4, 4, 4, 9}, {}},                 // no width
      {{-5, -5, 2, 1}, Block(0, 0, 2, 1)},
      {{8, 8, 100, 100}, Block(8, 8, 10, 10)},
  };
  for (const auto& c : cases) {
    ImageDc dc(10, 10);
    dc.FillSolidRect(c.r, kWhite);
    EXPECT_EQ(LitPixels(dc), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
  }
}

TEST_F(Fills, RectangleOutlinesWithThePenAndFillsTheInsideWithTheBrush) {
  ImageDc dc(12, 12);
  // A pen of width 0 still draws a line one pixel wide.
  dc.SelectPen(Pen::Solid(kWhite, 0));
  dc.SelectBrush(Brush::Solid(kBlue));
  dc.Rectangle(Rect{2, 3, 8, 9});
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 8 && y >= 3 && y < 9;
      const bool edge = inside && (x == 2 || x == 7 || y == 3 || y == 8);
      // The shape covers 6 x 6 pixels: an outline of 20 in the pen's colour around 4 x 4 in the
      // brush's. Anything outside must still be black.
      const lv::Color expected = edge ? kWhite : inside ? kBlue : 0;
      ASSERT_EQ(dc.GetBitmap().Pixel(x, y), expected) << x << "," << y;
    }
  }
  // Without a pen the fill stops one pixel short on the right and bottom.
  ImageDc bare(12, 12);
  bare.SelectPen(Pen::Null());
  bare.SelectBrush(Brush::Solid(kBlue));
  bare.Rectangle(Rect{2, 3, 8, 9});
  EXPECT_EQ(LitPixels(bare), Block(2, 3, 7, 8));
}

// The 8 x 8 hatch cells, row by row from the surface's top-left corner.
struct HatchCase {
  HatchStyle style;
  // A '#' is a pixel of the hatch line and a '.' a gap.
  const char* rows[8];
};

// Rows run downwards, so the forward diagonal falls to the right. The cross is the two diagonals
// laid over each other: its row 1 has column 1 from one and column 7 from the other.
const HatchCase kHatches[] = {
    {HatchStyle::kHorizontal,
     {"########", "........", "........", "........", "........", "........", "........", "........"}},
    {HatchStyle::kForwardDiagonal,
     {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
    {HatchStyle::kBackwardDiagonal,
     {"#.......", ".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......"}},
    {HatchStyle::kDiagonalCross,
     {"#.......", ".#.....#", "..#...#.", "...#.#..", "....#...", "...#.#..", "..#...#.", ".#.....#"}},
};

TEST_F(Fills, HatchMasksRepeatEveryEightPixelsFromTheCorner) {
  for (const HatchCase& h : kHatches) {
    for (BkMode mode : {BkMode::kTransparent, BkMode::kOpaque}) {
      // Differs from both the line and the background colour, so a gap left alone can be told from
      // a gap painted over.
      const lv::Color under = MakeRgb(10, 20, 30);
      ImageDc dc(24, 20, under);
      dc.SetBkMode(mode);
      dc.SetBkColor(MakeRgb(48, 48, 128));
      // The rectangle starts off the 8-pixel grid and spans more than two cells each way, so a
      // pattern counted from its own corner would not match.
      dc.FillRect(Rect{3, 2, 21, 19}, Brush::Hatch(h.style, kWhite));
      for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 24; ++x) {
          const bool inside = x >= 3 && x < 21 && y >= 2 && y < 19;
          // The cell is indexed by surface coordinates. For the forward diagonal the rectangle's
          // first pixel, 3,2, is row 2, column 3, a gap; counted from the rectangle's corner it
          // would be a line.
          const bool line = h.rows[y % 8][x % 8] == '#';
          lv::Color expected = under;
          if (inside) {
            // Opaque mode paints the gaps in the background colour, transparent mode keeps what
            // was there; outside the rectangle neither mode changes anything.
            expected = line ? kWhite : (mode == BkMode::kOpaque ? MakeRgb(48, 48, 128) : under);
          }
          ASSERT_EQ(dc.GetBitmap().Pixel(x, y), expected)
              << static_cast<int>(h.style) << " mode " << static_cast<int>(mode) << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(Fills, NullBrushFillsNothing) {
  ImageDc dc(8, 8);
  dc.FillRect(Rect{0, 0, 8, 8}, Brush::Null());
  EXPECT_TRUE(LitPixels(dc).empty());
}

}  // namespace
