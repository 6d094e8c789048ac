/*
 * Reads the monitor layout from Qt, afresh on each call, and tests or fits rectangles against it.
 * IsOnAnyScreen goes by whole monitors, FitOnScreen by the area free of panels, so a rectangle
 * behind a panel counts as on screen yet may still be moved.
 */
#include "platform/gui/screens.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <algorithm>

namespace lv {

std::vector<Rect> ScreenRects() {
  std::vector<Rect> rects;
  if (QGuiApplication::instance() == nullptr) return rects;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    // Right and bottom are exclusive, unlike QRect::right(): a monitor at 0, 1920 wide, ends at
    // 1920.
    rects.push_back(Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  }
  return rects;
}

bool IsOnAnyScreen(const Rect& r) {
  if (r.IsEmpty()) return false;
  for (const Rect& s : ScreenRects()) {
    if (r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom) return true;
  }
  return false;
}

Rect FitOnScreen(const Rect& r) {
  if (QGuiApplication::instance() == nullptr) return r;
  const QRect wanted(r.left, r.top, r.Width(), r.Height());
  QScreen* best = QGuiApplication::primaryScreen();
  long long bestOverlap = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect overlap = screen->availableGeometry().intersected(wanted);
    const long long area = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
    if (area > bestOverlap) {
      bestOverlap = area;
      best = screen;
    }
  }
  if (best == nullptr) return r;
  const QRect a = best->availableGeometry();
  const int w = std::min(std::max(r.Width(), 1), a.width());
  const int h = std::min(std::max(r.Height(), 1), a.height());
  // The size is cut first, so the upper bound never falls below the lower. In an area from 0 to
  // 1000, left 900 with width 300 becomes 700.
  const int left = std::clamp(r.left, a.left(), a.left() + a.width() - w);
  const int top = std::clamp(r.top, a.top(), a.top() + a.height() - h);
  return Rect{left, top, left + w, top + h};
}

}  // namespace lv
