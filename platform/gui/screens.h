// The monitors of the window system, as rectangles in screen coordinates.
#pragma once

#include <vector>

#include "platform/gui/drawing.h"

namespace lv {

// Every monitor's rectangle (empty without a window system). GUI thread.
std::vector<Rect> ScreenRects();
// True when the rectangle overlaps at least one monitor.
bool IsOnAnyScreen(const Rect& r);
// The rectangle moved, and shrunk where it is larger, into the area that
// the window system leaves for windows (panels excluded) on the monitor it
// overlaps most, or on the primary monitor when it overlaps none. Unchanged
// without a window system.
Rect FitOnScreen(const Rect& r);

}  // namespace lv
