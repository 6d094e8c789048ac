/*
 * Draws the toolbar pictures from lines, rectangles and text, and gives the shortcut texts that go
 * with the commands. ToolbarImage looks an id up in a map of the calling thread and runs Draw only
 * when the id is missing. Draw and ToolbarShortcut both send the id through SameImageAs first, so
 * tools of different windows that do the same job share one drawing and one key. The ids are
 * written as plain numbers here and must agree with the command constants of the windows.
 */
#include "plots/windows/toolbar_images.h"

#include <map>

#include "platform/gui/image_dc.h"

namespace {

constexpr lv::Color kFace = lv::MakeRgb(240, 240, 240);
constexpr lv::Color kInk = lv::MakeRgb(32, 32, 32);
constexpr lv::Color kBlue = lv::MakeRgb(0, 90, 180);
constexpr lv::Color kRed = lv::MakeRgb(220, 0, 0);
constexpr lv::Color kGold = lv::MakeRgb(190, 140, 20);

// Uses whichever pen is selected, so callers choose the colour before the call.
void Line(lv::ImageDc& dc, int x0, int y0, int x1, int y1) {
  dc.MoveTo(lv::Point{x0, y0});
  dc.LineTo(lv::Point{x1, y1});
}

// Expects a vertical or horizontal line with the smaller coordinate first; swapped ends would turn
// the heads the wrong way. Arrow(12, 5, 12, 19) draws its upper head from (9, 8) and (15, 8) to
// (12, 5), the lower one from (9, 16) and (15, 16) to (12, 19).
void Arrow(lv::ImageDc& dc, int x0, int y0, int x1, int y1) {
  Line(dc, x0, y0, x1, y1);
  // Heads at both ends.
  if (x0 == x1) {
    Line(dc, x0 - 3, y0 + 3, x0, y0);
    Line(dc, x0 + 3, y0 + 3, x0, y0);
    Line(dc, x1 - 3, y1 - 3, x1, y1);
    Line(dc, x1 + 3, y1 - 3, x1, y1);
  } else {
    Line(dc, x0 + 3, y0 - 3, x0, y0);
    Line(dc, x0 + 3, y0 + 3, x0, y0);
    Line(dc, x1 - 3, y1 - 3, x1, y1);
    Line(dc, x1 - 3, y1 + 3, x1, y1);
  }
}

// (x, y) is the upper left corner of a space 10 wide and 13 high: the filled body takes the lower
// 8 rows, the shackle stands above it. The gold pen stays selected afterwards, so whatever is
// drawn next needs its own pen.
void Padlock(lv::ImageDc& dc, int x, int y) {
  dc.SelectPen(lv::Pen::Solid(kGold, 0));
  dc.SelectBrush(lv::Brush::Solid(kGold));
  dc.Rectangle(lv::Rect{x, y + 5, x + 10, y + 13});
  dc.SelectBrush(lv::Brush::Null());
  Line(dc, x + 2, y + 5, x + 2, y + 1);
  Line(dc, x + 2, y + 1, x + 8, y + 1);
  Line(dc, x + 7, y + 1, x + 7, y + 5);
}

// The persistence-spectrum and spectrogram windows' tools that look like
// the plot tool window's.
uint32_t SameImageAs(uint32_t id) {
  switch (id) {
    case 40049:  // persistence: location tool
    case 40052:  // spectrogram: value tool
      return 40034;
    case 40050:  // persistence: power-axis zoom
    case 40043:  // spectrogram: time-axis zoom
      return 40035;
    case 40044:  // spectrogram: frequency-axis zoom
      return 40036;
    case 40045:  // spectrogram: both axes
      return 40037;
    case 40051:  // persistence: axes limits (the settings)
      return 40041;
    default:
      return id;
  }
}

// The selected pen carries over from one step to the next, so in each case the ink parts come
// before the switch to a colour. The null brush keeps the face colour visible inside the
// rectangles. An id without a case leaves the plain face.
lv::Bitmap Draw(uint32_t id) {
  lv::ImageDc dc(24, 24, kFace);
  dc.SelectPen(lv::Pen::Solid(kInk, 0));
  dc.SelectBrush(lv::Brush::Null());
  switch (SameImageAs(id)) {
    case 40034:  // location: cross hairs
      Line(dc, 12, 2, 12, 9);
      Line(dc, 12, 15, 12, 22);
      Line(dc, 2, 12, 9, 12);
      Line(dc, 15, 12, 22, 12);
      dc.SelectPen(lv::Pen::Solid(kRed, 0));
      dc.Rectangle(lv::Rect{10, 10, 15, 15});
      break;
    case 40035:  // vertical zoom
      Line(dc, 6, 3, 19, 3);
      Line(dc, 6, 20, 19, 20);
      dc.SelectPen(lv::Pen::Solid(kBlue, 0));
      Arrow(dc, 12, 5, 12, 19);
      break;
    case 40036:  // horizontal zoom
      Line(dc, 3, 6, 3, 19);
      Line(dc, 20, 6, 20, 19);
      dc.SelectPen(lv::Pen::Solid(kBlue, 0));
      Arrow(dc, 5, 12, 19, 12);
      break;
    case 40037:  // both axes: a drag rectangle
      dc.Rectangle(lv::Rect{3, 5, 21, 19});
      dc.SelectPen(lv::Pen::Solid(kBlue, 0));
      Arrow(dc, 12, 7, 12, 17);
      Arrow(dc, 5, 12, 19, 12);
      break;
    case 40041:  // axes limits: axes with ticks
      Line(dc, 5, 3, 5, 19);
      Line(dc, 5, 19, 22, 19);
      // Ticks at y = 5, 9, 13 and 17 on the vertical axis, then at x = 9, 13, 17 and 21 on the
      // horizontal one, all pointing outwards.
      for (int t = 5; t <= 17; t += 4) {
        Line(dc, 3, t, 5, t);
      }
      for (int t = 9; t <= 21; t += 4) {
        Line(dc, t, 19, t, 22);
      }
      dc.SelectPen(lv::Pen::Solid(kBlue, 0));
      Line(dc, 7, 15, 12, 8);
      Line(dc, 12, 8, 16, 12);
      Line(dc, 16, 12, 21, 5);
      break;
    case 40038:  // lock the vertical scale
      dc.SelectPen(lv::Pen::Solid(kBlue, 0));
      Arrow(dc, 5, 3, 5, 21);
      Padlock(dc, 10, 6);
      break;
    case 40039:  // lock the horizontal scale
      dc.SelectPen(lv::Pen::Solid(kBlue, 0));
      Arrow(dc, 3, 20, 21, 20);
      Padlock(dc, 7, 2);
      break;
    case 40047: {  // marker on/off: a diamond
      dc.SelectPen(lv::Pen::Solid(kRed, 2));
      // Five points for four corners: the first is repeated to bring the outline back to its
      // start.
      const lv::Point d[5] = {{6, 12}, {12, 6}, {18, 12}, {12, 18}, {6, 12}};
      dc.Polyline(d, 5);
      break;
    }
    case 40048: {  // place marker: a diamond with a pointer
      dc.SelectPen(lv::Pen::Solid(kRed, 2));
      const lv::Point d[5] = {{8, 15}, {12, 11}, {16, 15}, {12, 19}, {8, 15}};
      dc.Polyline(d, 5);
      dc.SelectPen(lv::Pen::Solid(kInk, 0));
      // The lower tip ends at y = 9, just above the diamond's top corner at y = 11.
      Arrow(dc, 12, 2, 12, 9);
      break;
    }
    case 40046:  // spectrogram: automatic limits, an "A" in a frame
      dc.Rectangle(lv::Rect{3, 3, 21, 21});
      dc.SelectFont(lv::Font{lv::FontFace::kSans, 13, 0, true});
      dc.SetTextColor(kBlue);
      dc.SetBkMode(lv::BkMode::kTransparent);
      dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
      // With centred alignment x is the middle of the text, here the middle of the 24 pixel image.
      dc.TextOut(12, 4, L"A");
      break;
    default:
      break;
  }
  return dc.GetBitmap();
}

}  // namespace

// Entries are never removed and a std::map does not move them when others are added, so the
// reference stays good until the calling thread ends. The key is the id as given: 40034 and 40049
// get an entry each, with equal pictures.
const lv::Bitmap& ToolbarImage(uint32_t commandId) {
  thread_local std::map<uint32_t, lv::Bitmap> images;
  auto it = images.find(commandId);
  if (it == images.end()) {
    it = images.emplace(commandId, Draw(commandId)).first;
  }
  return it->second;
}

// Returns string literals, never null, so the caller frees nothing. For example 40052 is mapped to
// 40034 and gives Ctrl+1.
const wchar_t* ToolbarShortcut(uint32_t commandId) {
  switch (SameImageAs(commandId)) {
    case 40034: return L"Ctrl+1";
    case 40035: return L"Ctrl+2";
    case 40036: return L"Ctrl+3";
    case 40037: return L"Ctrl+4";
    case 40041: return L"Ctrl+L";
    case 40046: return L"Ctrl+0";
    case 40038: return L"Ctrl+Shift+V";
    case 40039: return L"Ctrl+Shift+H";
    case 40047: return L"Ctrl+M";
    case 40048: return L"Ctrl+Shift+M";
    default: return L"";
  }
}
