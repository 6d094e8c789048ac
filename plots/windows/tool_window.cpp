// The plot tool window: creation, sizing, painting, mouse tools, zoom and
// the marker read-out. The pop-up menu's commands are in
// tool_window_commands.cpp.
#include "plots/windows/tool_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/error_dialog.h"
#include "core/numbers.h"
#include "platform/text.h"
#include "plots/windows/toolbar_images.h"

namespace {

std::wstring Printf(const wchar_t* format, double value) { return lv::FormatCW(format, value); }

// The buttons of toolbars 216 and 219 (0: separator).
constexpr uint32_t kToolbar216[] = {40034, 0, 40035, 40036, 40037, 40041, 40038, 40039, 0, 40047, 40048};
constexpr uint32_t kToolbar219[] = {40034, 0, 40035, 40041, 40038, 0, 40047, 40048};

const wchar_t* TooltipOf(uint32_t id) {
  switch (id) {
    case 40034: return L"Location Tool";
    case 40035: return L"Vertical Axis Zoom Tool";
    case 40036: return L"Horizontal Axis Zoom Tool";
    case 40037: return L"Both Axes Zoom Tool";
    case 40041: return L"Axes Limits...";
    case 40038: return L"Lock Vertical Axis Scale";
    case 40039: return L"Lock Horizontal Axis Scale";
    case 40047: return L"Marker On/Off";
    case 40048: return L"Place Marker";
    default: return L"";
  }
}

}  // namespace

CWPlot2DToolWndw::CWPlot2DToolWndw(int32_t plotKind) : plotKind_(plotKind) {}

// The handler set in CreateToolWindow captures this, so it is taken off before the object's
// members go away.
CWPlot2DToolWndw::~CWPlot2DToolWndw() {
  if (window_) {
    window_->SetMessageHandler(nullptr);
  }
}

// A second call returns true and changes nothing, not even the title or the position. If a step of
// the creation fails, the half-made window is dropped, so window_ is null again and a later call
// can start over.
bool CWPlot2DToolWndw::CreateToolWindow(const wchar_t* title, const lv::Rect& rect, const lv::FrameWindow& parent,
                                        const lv::Bitmap* /*icon*/) {
  if (window_) {
    return true;
  }
  const bool created = lv::NamedShown("CWPlot2DToolWndw::CreateToolWindow", [&] {
    window_ = std::make_unique<lv::ChildWindow>(parent, title != nullptr ? title : L"", rect);
    window_->SetMessageHandler([this](const lv::WindowMessage& m) { OnWindowMessage(m); });
    window_->SetCursor(lv::CursorKind::kArrow);
    window_->SetBoundingRect(boundingRect);
    // The toolbar of the plot kind, then the off-screen surface at the
    // client size (right of the toolbar).
    MakeToolbar();
    // The client size is read only after MakeToolbar, because the toolbar takes its share of the
    // window's width.
    client_ = window_->ClientSize();
    ResizeOffScreen();
    ApplyColorScheme(screenSchemeOn_);
    valueWindow_.CreateValueWindow(window_.get());
    UpdateToolbarPressed();
    Present();
  });
  if (!created) window_.reset();
  return created;
}

// Plot kinds 0 and 1 get the full set of buttons; the others get the set without the horizontal
// and both-axes zooms and without the horizontal lock. Each button stays pressed or released as
// IsButtonPressed says, except Axes Limits, which is a plain push button.
void CWPlot2DToolWndw::MakeToolbar() {
  const bool kind216 = plotKind_ == 0 || plotKind_ == 1;
  const uint32_t* ids = kind216 ? kToolbar216 : kToolbar219;
  const size_t count = kind216 ? std::size(kToolbar216) : std::size(kToolbar219);
  std::vector<lv::ToolbarButton> buttons;
  for (size_t i = 0; i < count; ++i) {
    if (ids[i] == 0) {
      buttons.push_back(lv::ToolbarButton::Separator());
      continue;
    }
    lv::ToolbarButton b = lv::ToolbarButton::Command(ids[i], ToolbarImage(ids[i]), TooltipOf(ids[i]));
    b.shortcut = ToolbarShortcut(ids[i]);
    b.checkable = ids[i] != kCmdAxesLimits;
    b.checked = IsButtonPressed(ids[i]);
    buttons.push_back(std::move(b));
  }
  window_->ShowToolbar(toolbarShown_);
  window_->SetToolbar(std::move(buttons));
}

std::vector<lv::ToolbarButton> CWPlot2DToolWndw::ToolbarButtons() const {
  return window_ ? window_->Toolbar() : std::vector<lv::ToolbarButton>{};
}

// Keeps the off-screen surface at least 1 by 1 pixel, so a window shrunk to nothing still has a
// surface to draw on. The surface comes back without the plot after a resize, so callers have to
// draw again. On failure it throws a pointer to a CQError, and drawRect keeps its old value.
void CWPlot2DToolWndw::ResizeOffScreen() {
  const int32_t w = std::max(1, client_.cx);
  const int32_t h = std::max(1, client_.cy);
  if (offDc_.Width() != w || offDc_.Height() != h) {
    if (!offDc_.Resize(w, h, offScreenBackground_)) {
      throw new CQError(1, "CWPlot2DToolWndw::ResizeOffScreen");
    }
  }
  drawRect = lv::Rect{0, 0, w, h};
}

void CWPlot2DToolWndw::ShowToolbar(bool show) {
  if (show == toolbarShown_) {
    return;
  }
  lv::NamedShown("CWPlot2DToolWndw::ShowToolbar", [&] {
    // The wish is stored even without a window; MakeToolbar applies it when the window is created.
    toolbarShown_ = show;
    if (window_) {
      window_->ShowToolbar(show);
      client_ = window_->ClientSize();
      ResizeOffScreen();
      DrawAll(offDc_, false);
      Present();
    }
  });
}

void CWPlot2DToolWndw::SetBoundingRect(const lv::Rect& bounds) {
  boundingRect = bounds;
  if (window_) {
    window_->SetBoundingRect(bounds);
  }
}

void CWPlot2DToolWndw::ClearData() {
  lv::NamedShown("CWPlot2DToolWndw::ClearData", [&] {
    // The engine's clear forgets the memories too: they are kept aside and
    // put back, so only the datasets go.
    std::vector<double> mx[kNumMemories];
    std::vector<double> my[kNumMemories];
    for (int32_t m = 0; m < kNumMemories; ++m) {
      // The memory methods count from 1 and the arrays here from 0, so mx[0] belongs to memory 1.
      // An empty memory gives empty vectors and is not written back below.
      const int32_t n = GetMemoryPointCount(m + 1);
      for (int32_t i = 0; i < n; ++i) {
        mx[m].push_back(MemoryX(m + 1, i));
        my[m].push_back(MemoryY(m + 1, i));
      }
    }
    ClearAllData();
    for (int32_t m = 0; m < kNumMemories; ++m) {
      if (!mx[m].empty()) {
        SetMemoryDatasetData(mx[m].data(), my[m].data(), static_cast<int32_t>(mx[m].size()), m + 1);
      }
    }
    hasData = false;
    Redraw();
  });
}

void CWPlot2DToolWndw::SaveMemory1() {
  lv::NamedShown("CWPlot2DToolWndw::SaveMemory1", [&] {
    SaveDatasetToMemory(1, 1);
    memoryShown[0] = true;
    Redraw();
  });
}

void CWPlot2DToolWndw::SaveMemory2() {
  lv::NamedShown("CWPlot2DToolWndw::SaveMemory2", [&] {
    SaveDatasetToMemory(1, 2);
    memoryShown[1] = true;
    Redraw();
  });
}

// Draws the plot anew into the off-screen surface and then shows it. Call this when data, limits
// or the marker change; Present alone is enough for things laid over the plot, such as the drag
// rectangle and the value window. Without a window it does nothing, so state can be set before
// creation.
void CWPlot2DToolWndw::Redraw() {
  if (!window_) {
    return;
  }
  DrawAll(offDc_, false);
  Present();
}

// Composes one frame: the finished plot from offDc_, then the drag rectangle, then the value
// window on top. offDc_ itself is not touched, so moving the rectangle during a drag needs no new
// drawing of the plot.
void CWPlot2DToolWndw::Present() {
  if (!window_) {
    return;
  }
  const int32_t w = std::max(1, client_.cx);
  const int32_t h = std::max(1, client_.cy);
  if (frameDc_.Width() != w || frameDc_.Height() != h) {
    frameDc_.Resize(w, h, lv::kWindowColor);
  }
  frameDc_.Clear(lv::kWindowColor);
  frameDc_.BitBlt(lv::Rect{0, 0, offDc_.Width(), offDc_.Height()}, offDc_.GetBitmap(), lv::Point{0, 0});
  if (ZoomActive() && !trackingRect_.IsEmpty()) {
    // The drag rectangle: 2-pixel borders in the inverse of the background.
    const lv::Color c = offScreenBackground_ ^ 0x00FFFFFFu;
    const lv::Rect& r = trackingRect_;
    // The std::min and std::max calls keep each border within the rectangle when it is less than 2
    // pixels wide or high.
    frameDc_.FillSolidRect(lv::Rect{r.left, r.top, r.right, std::min(r.top + 2, r.bottom)}, c);
    frameDc_.FillSolidRect(lv::Rect{r.left, std::max(r.bottom - 2, r.top), r.right, r.bottom}, c);
    frameDc_.FillSolidRect(lv::Rect{r.left, r.top, std::min(r.left + 2, r.right), r.bottom}, c);
    frameDc_.FillSolidRect(lv::Rect{std::max(r.right - 2, r.left), r.top, r.right, r.bottom}, c);
  }
  valueWindow_.OnPaint(frameDc_);
  lastFrame_ = frameDc_.GetBitmap();
  // The bitmap is taken out of the context to be presented and put back afterwards. Without the
  // last step frameDc_ would be left holding the empty bitmap.
  lv::Bitmap frame = frameDc_.SelectBitmap(lv::Bitmap());
  window_->PresentFrame(frame);
  frameDc_.SelectBitmap(std::move(frame));
  UpdateToolbarPressed();
}

bool CWPlot2DToolWndw::IsButtonPressed(uint32_t id) const {
  switch (id) {
    case kCmdLocationTool: return mouseMode_ == kModeLocation;
    case kCmdVerticalZoom: return mouseMode_ == kModeVerticalZoom;
    case kCmdHorizontalZoom: return mouseMode_ == kModeHorizontalZoom;
    case kCmdBothZoom: return mouseMode_ == kModeBothZoom;
    case kCmdPlaceMarker: return mouseMode_ == kModeMarker;
    // The lock buttons show the opposite of the autoscale flags: pressed means the limits stay
    // fixed. A zoom clears the flag, so its lock button appears pressed with the next frame.
    case kCmdLockVertical: return !yAutoScale;
    case kCmdLockHorizontal: return !xAutoScale;
    case kCmdMarkerOnOff: return markerOn;
    default: return false;
  }
}

void CWPlot2DToolWndw::UpdateToolbarPressed() {
  // The modes and locks change in many places (zooms lock, new data may
  // unlock): each composed frame brings the buttons up to date; only
  // changes are posted.
  if (!window_) {
    return;
  }
  for (const lv::ToolbarButton& b : window_->Toolbar()) {
    if (!b.separator && b.checkable) {
      window_->SetToolbarButtonChecked(b.id, IsButtonPressed(b.id));
    }
  }
}

// Only the toolbar buttons depend on the mode at this point, so presenting the old plot again is
// enough.
void CWPlot2DToolWndw::SetMouseMode(int32_t mode) {
  mouseMode_ = mode;
  Present();
}

// Hands window messages to the matching handler. OnCommand is virtual, so a derived window sees
// toolbar and menu commands first. For mouse buttons, m.a is 1 for the left and 2 for the right
// one; for kSize, m.a and m.b are the client width and height.
void CWPlot2DToolWndw::OnWindowMessage(const lv::WindowMessage& m) {
  using K = lv::WindowMessageKind;
  lv::NamedShown("CWPlot2DToolWndw::OnWindowMessage", [&] {
    switch (m.kind) {
      case K::kCommand:
        OnCommand(static_cast<uint32_t>(m.a));
        break;
      case K::kClose:
        OnClose();
        break;
      case K::kSize:
        OnSize(m.a, m.b);
        break;
      case K::kPaint:
        Present();
        break;
      case K::kMouseMove:
        OnMouseMove(lv::Point{m.x, m.y});
        break;
      case K::kMouseDown:
        if (m.a == 1) {
          OnLButtonDown(lv::Point{m.x, m.y});
        } else if (m.a == 2) {
          OnRButtonDown(lv::Point{m.x, m.y});
        }
        break;
      case K::kMouseUp:
        if (m.a == 1) {
          OnLButtonUp(lv::Point{m.x, m.y});
        }
        break;
      case K::kContextMenu:
        OnRButtonDown(lv::Point{m.x, m.y});
        break;
      case K::kMove:
        // Keep inside the bounding rectangle (the layer clamps the widget).
        if (!boundingRect.IsEmpty() && window_) {
          const lv::Rect g = window_->Geometry();
          const lv::Rect kept = lv::KeepInside(g, boundingRect);
          // Moving only when the position really differs leaves a window that is already inside
          // alone.
          if (!(kept == g)) {
            window_->MoveSize(kept);
          }
        }
        break;
      default:
        break;
    }
  });
}

void CWPlot2DToolWndw::OnSize(int32_t clientWidth, int32_t clientHeight) {
  client_ = lv::Size{clientWidth, clientHeight};
  ResizeOffScreen();
  DrawAll(offDc_, false);
  Present();
}

// Closing only hides the window, so its data, zoom and marker are still there when it is shown
// again. With alwaysShown set the request is ignored.
void CWPlot2DToolWndw::OnClose() {
  if (alwaysShown || !window_) {
    return;
  }
  window_->Show(false);
}

// The right and bottom edges are outside: with left 50 and right 450, x = 449 counts and x = 450
// does not.
bool CWPlot2DToolWndw::InPlotArea(lv::Point c) const {
  return c.x >= plotArea.left && c.x < plotArea.right && c.y >= plotArea.top && c.y < plotArea.bottom;
}

void CWPlot2DToolWndw::UpdateCursor(lv::Point client) {
  if (!window_) {
    return;
  }
  lv::CursorKind kind = lv::CursorKind::kArrow;
  if (InPlotArea(client)) {
    switch (mouseMode_) {
      case kModeLocation: kind = lv::CursorKind::kCross; break;
      case kModeVerticalZoom: kind = lv::CursorKind::kSizeVertical; break;
      case kModeHorizontalZoom: kind = lv::CursorKind::kSizeHorizontal; break;
      case kModeBothZoom: kind = lv::CursorKind::kSizeAll; break;
      // Asking for the current cursor makes the comparison below find no change.
      default: kind = window_->Cursor(); break;  // marker placement: unchanged
    }
  }
  if (kind != window_->Cursor()) {
    window_->SetCursor(kind);
  }
}

// Starts what the current mouse mode does, and only with data and inside the plot area. The
// location tool shows its value window until the button is released, a zoom begins a drag that
// OnMouseMove and OnLButtonUp carry on, and the marker tool places the marker at once.
void CWPlot2DToolWndw::OnLButtonDown(lv::Point c) {
  if (!hasData || !InPlotArea(c)) {
    return;
  }
  double x = 0.0;
  double y = 0.0;
  PixelToData(c.x, c.y, x, y);
  switch (mouseMode_) {
    case kModeLocation:
      valueWindow_.xValue = x;
      valueWindow_.yValue = y;
      valueWindow_.xAxisType = xAxisType;
      valueWindow_.yAxisType = yAxisType;
      valueWindow_.ShowNear(c.x, c.y);
      Present();
      break;
    case kModeVerticalZoom:
    case kModeHorizontalZoom:
    case kModeBothZoom:
      // The drag keeps its own record of the zoomed axes; OnLButtonUp picks the zoom from these
      // flags and not from mouseMode_.
      verticalZoom_ = mouseMode_ == kModeVerticalZoom;
      horizontalZoom_ = mouseMode_ == kModeHorizontalZoom;
      bothZoom_ = mouseMode_ == kModeBothZoom;
      dragStart = c;
      dragEnd = c;
      trackingRect_ = lv::Rect{c.x, c.y, c.x, c.y};
      if (window_) {
        // With the mouse captured, a release outside the window still reaches OnLButtonUp and ends
        // the drag.
        window_->SetCapture();
      }
      Present();
      break;
    case kModeMarker:
      markerX = x;
      markerOn = true;
      // This is virtual: a derived window can move the marker to the nearest sample, fill in its
      // value, or turn it off again.
      SnapMarkerToData();
      Redraw();
      break;
    default:
      break;
  }
}

void CWPlot2DToolWndw::OnMouseMove(lv::Point c) {
  mousePos = c;
  UpdateCursor(c);
  // Positions outside the plot area are skipped, so dragEnd stays at the last point inside it.
  if (!ZoomActive() || !InPlotArea(c)) {
    return;
  }
  dragEnd = c;
  const lv::Point s = dragStart;
  lv::Rect r = trackingRect_;
  // Along a zoomed axis the rectangle spans start to pointer, with an exclusive end: from 100 to
  // 140 gives 100..141, and from 100 to 60 gives 60..101. Across the other axis it is a bar 3
  // pixels thick on the pointer's side of the start: 100..103 to the right, 98..101 to the left.
  if (bothZoom_ || horizontalZoom_) {
    if (c.x != s.x) {
      r.left = std::min(c.x, s.x);
      r.right = std::max(c.x, s.x) + 1;
    }
  } else if (c.x < s.x) {
    r.left = s.x - 2;
    r.right = s.x + 1;
  } else if (c.x > s.x) {
    r.left = s.x;
    r.right = s.x + 3;
  }
  if (bothZoom_ || verticalZoom_) {
    if (c.y != s.y) {
      r.top = std::min(c.y, s.y);
      r.bottom = std::max(c.y, s.y) + 1;
    }
  } else if (c.y < s.y) {
    r.top = s.y - 2;
    r.bottom = s.y + 1;
  } else if (c.y > s.y) {
    r.top = s.y;
    r.bottom = s.y + 3;
  }
  trackingRect_ = r;
  Present();
}

// The release position is not used; the zoom ends at dragEnd, the last point inside the plot area.
void CWPlot2DToolWndw::OnLButtonUp(lv::Point /*c*/) {
  if (mouseMode_ == kModeLocation) {
    if (valueWindow_.IsVisible()) {
      valueWindow_.Hide();
      Present();
    }
    return;
  }
  if (!ZoomActive()) {
    return;
  }
  if (window_) {
    window_->ReleaseCapture();
  }
  // Both corners are turned into data values before ApplyZoom replaces the axis limits.
  PixelToData(dragStart.x, dragStart.y, zoomStartX, zoomStartY);
  PixelToData(dragEnd.x, dragEnd.y, zoomEndX, zoomEndY);
  const int32_t mode = verticalZoom_ ? kModeVerticalZoom : horizontalZoom_ ? kModeHorizontalZoom : kModeBothZoom;
  // Cleared before Redraw, so that the new frame no longer carries the drag rectangle.
  bothZoom_ = horizontalZoom_ = verticalZoom_ = false;
  trackingRect_ = lv::Rect{};
  ApplyZoom(mode, zoomStartX, zoomStartY, zoomEndX, zoomEndY);
  Redraw();
}

// Sets the limits of the zoomed axes from two corners in any order and turns their autoscaling
// off. The caller has to redraw.
void CWPlot2DToolWndw::ApplyZoom(int32_t mode, double x0, double y0, double x1, double y1) {
  auto zoomX = [&] {
    double lo = std::min(x0, x1);
    double hi = std::max(x0, x1);
    // Time (0) and frequency (2) axes keep exactly the dragged limits; others go through
    // MakeNiceLimits.
    if (xAxisType != 0 && xAxisType != 2) {
      MakeNiceLimits(lo, hi, 0.0);
    }
    xMin = lo;
    xMax = hi;
    xAutoScale = false;
  };
  auto zoomY = [&](bool both) {
    double lo = std::min(y0, y1);
    double hi = std::max(y0, y1);
    switch (yAxisType) {
      case 12:
      case 13:
        // A drag from -80 to -20 dBm spans 60 and passes 10.0; one from -50 to -20 spans 30 and
        // passes 0.0.
        MakeNiceLimits(lo, hi, hi - lo > 45.0 ? 10.0 : 0.0);
        break;
      case 14:
        MakePhaseLimits(lo, hi);
        break;
      case 18:
        // Type 18 takes the dragged limits as they are in a vertical zoom, and adjusts them only
        // when both axes are zoomed.
        if (both) {
          MakeNiceLimits(lo, hi, 0.0);
        }
        break;
      default:
        MakeNiceLimits(lo, hi, 0.0);
        break;
    }
    yMin = lo;
    yMax = hi;
    yAutoScale = false;
  };
  switch (mode) {
    case kModeHorizontalZoom:
      zoomX();
      break;
    case kModeVerticalZoom:
      zoomY(false);
      break;
    case kModeBothZoom:
      zoomX();
      zoomY(true);
      break;
    default:
      break;
  }
}

void CWPlot2DToolWndw::OnRButtonDown(lv::Point c) {
  if (!window_) {
    return;
  }
  window_->TrackPopupMenu(BuildPopupMenu(), c);
}

std::wstring CWPlot2DToolWndw::MarkerXText(int32_t type, double x) {
  wchar_t text[kTimeTextSize] = {};
  if (type == 0) {
    FormatTimeWithUnits(x, text);
    return text;
  }
  if (type == 2) {
    const double a = std::fabs(x);
    const wchar_t* unit = L"GHz";
    double div = 1e9;
    int decimals = 9;
    if (a < 1000.0) {
      unit = L"Hz", div = 1.0, decimals = 0;
    } else if (a < 1e6) {
      unit = L"kHz", div = 1e3, decimals = 3;
    } else if (a < 1e9) {
      unit = L"MHz", div = 1e6, decimals = 6;
    }
    return lv::FormatCW(L"%.*lf %ls", decimals, x / div, unit);
  }
  if (type == 19) {
    return Printf(L"%.2lf dB", x);
  }
  FormatWithSIPrefix(x, text);
  return text;
}

std::wstring CWPlot2DToolWndw::MarkerValueText(int32_t type, double v, bool complex, float re, float im) {
  wchar_t text[kTimeTextSize] = {};
  switch (type) {
    case 0:
    case 1:
      FormatTimeWithUnits(v, text);
      return text;
    case 12: return Printf(L"%.2lf dB", v);
    case 13: return Printf(L"%.2lf dBm", v);
    case 14: return Printf(L"%.2lf Deg", v);
    case 17: return Printf(L"%.2lf %%", v);
    // Below 1 % two decimals would soon show only zeros, so the text turns to exponent form: 0.05
    // reads "5.00e-02 %".
    case 18: return Printf(v >= 1.0 ? L"%.2lf %%" : L"%.2le %%", v);
    default:
      break;
  }
  // The pair is shown only when the marker carries two values; a type 10 axis with a single value
  // falls through to the SI prefix form.
  if (type == 10 && complex) {
    return lv::FormatCW(L"(%.3e, j%.3e)", static_cast<double>(re), static_cast<double>(im));
  }
  FormatWithSIPrefix(v, text);
  return text;
}

// Draws the marker and its two lines of text, and puts back the context's font, modes, colour and
// pen, which later drawing shares. The text appears even when the marker lies outside the current
// limits; only the diamond needs to be inside.
void CWPlot2DToolWndw::PaintMarkers(lv::DeviceContext& dc) {
  if (!markerOn) {
    return;
  }
  const lv::Font oldFont = dc.SelectFont(markerFont_);
  const lv::BkMode oldMode = dc.SetBkMode(lv::BkMode::kOpaque);
  const lv::TextAlign oldAlign = dc.SetTextAlign(lv::TextAlign{lv::HAlign::kLeft, lv::VAlign::kTop});
  const lv::Color oldColor = dc.SetTextColor(lv::MakeRgb(255, 0, 0));
  const int32_t tx = plotArea.left + 4;
  int32_t px = 0;
  int32_t py = 0;
  bool inside = false;
  DataToPixel(markerX, markerValue, px, py, inside);
  if (inside) {
    const lv::Pen oldPen = dc.SelectPen(lv::Pen::Solid(lv::MakeRgb(255, 0, 0), 2));
    // The first corner is repeated as the fifth point, because Polyline does not close the shape
    // itself.
    const lv::Point diamond[5] = {{px - 5, py}, {px, py - 5}, {px + 5, py}, {px, py + 5}, {px - 5, py}};
    dc.Polyline(diamond, 5);
    dc.SelectPen(oldPen);
  }
  dc.TextOut(tx, plotArea.top + 2, MarkerXText(xAxisType, markerX));
  dc.TextOut(tx, plotArea.top + 16, MarkerValueText(yAxisType, markerValue, markerComplex, markerReal, markerImag));
  dc.SelectFont(oldFont);
  dc.SetBkMode(oldMode);
  dc.SetTextAlign(oldAlign);
  dc.SetTextColor(oldColor);
}
