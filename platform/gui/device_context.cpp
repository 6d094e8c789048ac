/*
 * Holds the drawing state of a device context and does the arithmetic that needs no surface. A
 * setter hands back the value it replaces, so a caller restores the state by passing that value in
 * again. SetIsotropicMapping stores the factors and origin that ToDevice applies, and
 * PolylineInRuns feeds a long curve piecewise to the derived class's Polyline.
 */
#include "platform/gui/device_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lv {

namespace {

int32_t RoundToInt32(double v) {
  // Only NaN differs from itself; it becomes 0, since converting it to an integer is undefined.
  if (!(v == v)) {
    return 0;
  }
  if (v >= 2147483647.0) {
    return INT32_MAX;
  }
  if (v <= -2147483648.0) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(std::lround(v));
}

}  // namespace

Pen DeviceContext::SelectPen(const Pen& pen) {
  Pen old = pen_;
  pen_ = pen;
  return old;
}

Brush DeviceContext::SelectBrush(const Brush& brush) {
  Brush old = brush_;
  brush_ = brush;
  return old;
}

Font DeviceContext::SelectFont(const Font& font) {
  Font old = font_;
  font_ = font;
  return old;
}

Color DeviceContext::SetTextColor(Color c) {
  Color old = textColor_;
  textColor_ = c;
  return old;
}

Color DeviceContext::SetBkColor(Color c) {
  Color old = bkColor_;
  bkColor_ = c;
  return old;
}

BkMode DeviceContext::SetBkMode(BkMode mode) {
  BkMode old = bkMode_;
  bkMode_ = mode;
  return old;
}

TextAlign DeviceContext::SetTextAlign(TextAlign align) {
  TextAlign old = textAlign_;
  textAlign_ = align;
  return old;
}

void DeviceContext::SetIsotropicMapping(Size windowExt, Size viewportExt, Point viewportOrg) {
  // A zero viewport extent is refused too, as it would scale everything to nothing.
  if (windowExt.cx == 0 || windowExt.cy == 0 || viewportExt.cx == 0 || viewportExt.cy == 0) {
    return;
  }
  const double rx = static_cast<double>(viewportExt.cx) / windowExt.cx;
  const double ry = static_cast<double>(viewportExt.cy) / windowExt.cy;
  // Window 100 x 100 onto viewport 200 x -50 gives ratios 2 and -0.5, so the scales are 0.5 and
  // -0.5.
  const double s = std::min(std::fabs(rx), std::fabs(ry));
  scaleAbs_ = s;
  scaleX_ = rx < 0 ? -s : s;
  scaleY_ = ry < 0 ? -s : s;
  viewportOrg_ = viewportOrg;
  mapped_ = true;
}

void DeviceContext::ResetMapping() {
  mapped_ = false;
  scaleX_ = scaleY_ = scaleAbs_ = 1.0;
  viewportOrg_ = Point{};
}

void DeviceContext::MoveTo(Point p) { current_ = p; }

bool DeviceContext::PolylineInRuns(const Point* points, int32_t count, int32_t maxPoints) {
  if (points == nullptr || count < 0 || maxPoints < 2) {
    return false;
  }
  // With 0 or 1 points nothing is drawn and the answer is still true.
  for (int32_t start = 0; count - start >= 2;) {
    const int32_t n = std::min(maxPoints, count - start);
    if (!Polyline(points + start, n)) {
      return false;
    }
    // Steps back onto the run's last point: 5 points with maxPoints 3 go as 0..2 and 2..4. As n is
    // at least 2, start advances.
    start += n - 1;
  }
  return true;
}

Point DeviceContext::ToDevice(Point p) const {
  if (!mapped_) {
    return p;
  }
  return Point{RoundToInt32(p.x * scaleX_ + viewportOrg_.x), RoundToInt32(p.y * scaleY_ + viewportOrg_.y)};
}

}  // namespace lv
