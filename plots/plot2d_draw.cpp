// Drawing of the plot engine: background, blocks, grid, axes, legend,
// notations, data and frame. Pens and brushes are selected per step and the
// previous ones restored before the step returns, on every path.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <new>
#include <algorithm>
#include <climits>

#include "core/call_stack.h"
#include "core/error.h"
#include "platform/gui/fonts.h"
#include "plots/axis_scale.h"
#include "plots/colors.h"
#include "plots/plot2d.h"

namespace {

using lv::Named;

lv::Color Rgb(int32_t index) { return CWColors::GetRGBColor(index); }

// Restores the pen that was selected before, on every path.
class PenScope {
 public:
  // The old pen is caught in the same step that selects the new one. Scopes nest, so they have to
  // end in reverse order of creation, and the device context must outlive them.
  PenScope(lv::DeviceContext& dc, const lv::Pen& pen) : dc_(dc), old_(dc.SelectPen(pen)) {}
  ~PenScope() { dc_.SelectPen(old_); }
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

 private:
  lv::DeviceContext& dc_;
  lv::Pen old_;
};

// Formats with "%.*f" in the C locale without allocating; the result is
// widened into out (a fixed buffer).
std::wstring_view FormatFixed(double v, int decimals, wchar_t (&out)[64]) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf) - 1, v, std::chars_format::fixed, decimals);
  // A number that does not fit, such as 1e70 written out in full, gives an empty view instead of a
  // cut one. The view points into the caller's buffer and holds until that buffer is formatted
  // into again.
  size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(buf[i]);
  return std::wstring_view(out, n);
}

// Puts the prefix before the integer, so "1e" and -3 give "1e-3". The prefix is copied without a
// length check; a long long takes up to 20 characters, which leaves 44 for it.
std::wstring_view FormatInt(const char* prefix, long long v, wchar_t (&out)[64]) {
  char buf[64];
  size_t n = 0;
  for (const char* p = prefix; *p; ++p) buf[n++] = *p;
  auto r = std::to_chars(buf + n, buf + sizeof(buf), v);
  n = static_cast<size_t>(r.ptr - buf);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(buf[i]);
  return std::wstring_view(out, n);
}

// The decades c with c/min >= 0.9 and c/max < 1.1 of a logarithmic axis.
double FirstDecade(double minimum) {
  double l = std::log10(minimum);
  // The nudge away from zero keeps an exact decade whole when log10 comes out a hair short:
  // 2.9999999 becomes 3.0009999 and truncates to 3, not 2. The minimum must be positive.
  l = l < 0.0 ? l - 0.001 : l + 0.001;
  double c = std::pow(10.0, std::trunc(l));
  // Truncation goes toward zero, so a minimum above 1 may start a decade low: 20 gives 10, and 10
  // / 20 = 0.5 moves on to 100. For 0.05 the start is already 0.1 and stays.
  for (int i = 0; i < 400 && c / minimum < 0.9; ++i) c *= 10.0;
  return c;
}

}  // namespace

// Later steps paint over earlier ones: the background wipes the area, blocks lie under the grid,
// and data covers legend and notations. The frame follows the data so that curves running along
// the edge do not hide it. widePens reaches only the line curves.
void CWPlot2D::DrawAll(lv::DeviceContext& dc, bool widePens) {
  Named("CWPlot2D::DrawAll", [&] {
    AutoScale();
    if (!hasData) {
      // Before its first data the plot shows what it will show: its axes
      // with their titles at the current limits, the grid and the frame.
      PaintBackground(dc);
      if (gridOn) PaintGrid(dc);
      PaintAxes(dc);
      if (gridOn) PaintFrame(dc);
      return;
    }
    PaintBackground(dc);
    PaintBackgroundBlocks(dc);
    if (gridOn) PaintGrid(dc);
    PaintAxes(dc);
    PaintLegend(dc);
    PaintNotations(dc);
    PlotData(dc, widePens);
    if (gridOn) PaintFrame(dc);
    PaintMarkers(dc);
    PaintOverlay(dc);
  });
}

void CWPlot2D::PaintBackground(lv::DeviceContext& dc) {
  Named("CWPlot2D::PaintBackground", [&] { dc.FillRect(drawRect, lv::Brush::Solid(Rgb(backgroundColor))); });
}

void CWPlot2D::PaintBackgroundBlocks(lv::DeviceContext& dc) {
  Named("CWPlot2D::PaintBackgroundBlocks", [&] {
    for (int32_t i = 0; i < backgroundBlocks_.GetCount(); ++i) {
      const CWBackgroundBlock* b = backgroundBlocks_.GetItem(i);
      if (!b->on) continue;
      const auto hatch = CWBackgroundBlock::HatchOf(b->pattern);
      if (!hatch) continue;
      const lv::Color c = Rgb(b->color);
      PenScope pen(dc, lv::Pen::Solid(c, 0));
      int32_t x0, y0, x1, y1;
      // The first corner is bottom left and the second top right, and pixel rows grow downward, so
      // the fill below takes y1 as its top and y0 as its bottom.
      ClampToPixel(b->xStart, yMin, x0, y0);
      ClampToPixel(b->xEnd, yMax, x1, y1);
      const lv::BkMode oldMode = dc.SetBkMode(lv::BkMode::kTransparent);
      const lv::Color oldBk = dc.SetBkColor(Rgb(backgroundColor));
      dc.FillRect(lv::Rect{x0, y1, x1, y0}, lv::Brush::Hatch(*hatch, c));
      for (int32_t x : {x0, x1}) {
        dc.MoveTo(lv::Point{x, plotArea.top});
        dc.LineTo(lv::Point{x, plotArea.bottom});
      }
      dc.SetBkColor(oldBk);
      dc.SetBkMode(oldMode);
    }
  });
}

void CWPlot2D::PaintGrid(lv::DeviceContext& dc) {
  Named("CWPlot2D::PaintGrid", [&] {
    const lv::Rect& a = plotArea;
    PenScope pen(dc, lv::Pen::Solid(Rgb(gridColor), 0));
    if (xLog) {
      const double l0 = std::log10(xMin), l1 = std::log10(xMax);
      // The upper limit has 10 % of slack, so a decade slightly past the end still gets its line:
      // with xMax = 950, 1000 / 950 = 1.05 passes.
      for (double c = FirstDecade(xMin); c / xMax < 1.1 && std::isfinite(c); c *= 10.0) {
        // Spreading over width - 1 puts xMin on the first column and xMax on the last one inside.
        // On a 301-pixel axis from 1 to 1000, the line for 10 stands 1 / 3 * 300 = 100 pixels from
        // the left. PaintAxes repeats the formula for its ticks, so both have to change together.
        const int32_t x = a.left + static_cast<int32_t>(std::round((std::log10(c) - l0) / (l1 - l0) * (a.right - a.left - 1)));
        dc.MoveTo(lv::Point{x, a.bottom});
        dc.LineTo(lv::Point{x, a.top});
      }
    } else {
      for (int32_t i = 1; i <= xGridLines; ++i) {
        // n lines cut the width into n + 1 equal parts and leave both edges to the frame: 4 lines
        // on 500 pixels stand 100, 200, 300 and 400 from the left. Adding 0.5 before the cast
        // rounds to the nearest pixel.
        const int32_t x = static_cast<int32_t>(a.left + static_cast<double>(i) * (a.right - a.left) / (xGridLines + 1) + 0.5);
        dc.MoveTo(lv::Point{x, a.bottom});
        dc.LineTo(lv::Point{x, a.top});
      }
    }
    if (yLog) {
      const double l0 = std::log10(yMin), l1 = std::log10(yMax);
      for (double c = FirstDecade(yMin); c / yMax < 1.1 && std::isfinite(c); c *= 10.0) {
        const int32_t y = (a.bottom - 1) - static_cast<int32_t>(std::round((std::log10(c) - l0) / (l1 - l0) * (a.bottom - a.top - 1)));
        dc.MoveTo(lv::Point{a.left, y});
        dc.LineTo(lv::Point{a.right, y});
      }
    } else {
      for (int32_t i = 1; i <= yGridLines; ++i) {
        const int32_t y = static_cast<int32_t>(a.bottom - static_cast<double>(i) * (a.bottom - a.top) / (yGridLines + 1) + 0.5);
        dc.MoveTo(lv::Point{a.left, y});
        dc.LineTo(lv::Point{a.right, y});
      }
    }
  });
}

// The x title relies on the centred alignment set for the x labels, so it has to come before the y
// labels change it. The font is put back at the end; text colour, alignment and background mode
// stay as last set.
void CWPlot2D::PaintAxes(lv::DeviceContext& dc) {
  Named("CWPlot2D::PaintAxes", [&] {
    const lv::Rect& a = plotArea;
    const int32_t width = a.right - a.left;
    const int32_t height = a.bottom - a.top;
    const lv::Font oldFont = dc.SelectFont(normalFont_);
    dc.SetTextColor(Rgb(axesLabelColor));
    dc.SetBkMode(lv::BkMode::kTransparent);
    wchar_t buf[64];
    // x labels
    dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
    if (!xAxisRowShown_) {
      // No room below the data for the x axis's row.
    } else if (xLog) {
      const double l0 = std::log10(xMin), l1 = std::log10(xMax);
      PenScope pen(dc, lv::Pen::Solid(Rgb(axesLabelColor), 0));
      for (double c = FirstDecade(xMin); c / xMax < 1.1 && std::isfinite(c); c *= 10.0) {
        const int32_t x = a.left + static_cast<int32_t>(std::round((std::log10(c) - l0) / (l1 - l0) * (width - 1)));
        dc.MoveTo(lv::Point{x, a.bottom});
        dc.LineTo(lv::Point{x, a.bottom + 3});
        // c has been multiplied up step by step and may be slightly off a power of ten; rounding
        // its logarithm gives a whole exponent, as in "1e3".
        dc.TextOut(x, a.bottom + 6, FormatInt("1e", std::lround(std::log10(c)), buf));
      }
    } else {
      // Labels sit at tenths of the axis, and s is how many tenths to move on: 400 pixels give s =
      // 2 and six labels, while 100 pixels give just the two ends.
      const int32_t s = width <= 100 ? 10 : width <= 300 ? 5 : width <= 500 ? 2 : 1;
      // The limits are divided first, as the labels are, and the last argument is the number of
      // labels, 10 / 2 + 1 = 6 for s = 2. Axis type 19 gets two decimals whatever the range.
      int32_t decimals = xAxisType == 19 ? 2 : CQAxisScale::CountDecimals(xMin / xLabelDivisor, xMax / xLabelDivisor, 10 / s + 1);
      if (decimals > 4) decimals = 4;
      // A label that would run into the one before it (a very narrow plot)
      // or into a bottom-left read-out beside the labels' row is left out.
      int32_t previousRight = INT32_MIN / 2;
      if (BottomLeftNotationShown()) {
        int32_t lines = 1;
        for (wchar_t ch : bottomLeftNotation_) lines += ch == L'|' ? 1 : 0;
        // Compares the top of the read-out with the bottom of the label row. With drawRect.bottom
        // = 300, two lines start at 274; labels ending at 281 would overlap them and have to keep
        // to their right.
        if (drawRect.bottom - 12 * lines - 2 < a.bottom + 6 + dc.GetTextMetrics().height) {
          previousRight = BottomLeftNotationRight(dc);
        }
      }
      for (int32_t k = 0; k <= 10; k += s) {
        const double v = ((xMax - xMin) * k / 10.0 + xMin) / xLabelDivisor;
        const float fx = static_cast<float>(a.left) + static_cast<float>(k) * static_cast<float>(width - 1) / 10.0f;
        const std::wstring_view label = FormatFixed(v, decimals, buf);
        const int32_t x = static_cast<int32_t>(std::round(fx));
        const int32_t w = dc.GetTextExtent(label).cx;
        // A skipped label leaves previousRight alone, so the next one is measured against the last
        // label really drawn, with at least 4 pixels between them.
        if (x - w / 2 < previousRight + 4) continue;
        dc.TextOut(x, a.bottom + 6, label);
        previousRight = x - w / 2 + w;
      }
    }
    if (xAxisRowShown_ && !xAxisTitle_.empty()) {
      // Centred under the plot, moved (and shortened with an ellipsis) so
      // that it stays inside the drawing, right of the y title's column and
      // of the bottom-left read-out.
      std::wstring title = xAxisTitle_;
      int32_t leftEdge = drawRect.left + 2;
      // The 44 matches the column where the y title is drawn at the end of this method; moving one
      // means moving the other.
      if (!yAxisTitle_.empty()) leftEdge = std::max(leftEdge, a.left - 44 + 2);
      if (BottomLeftNotationShown()) {
        leftEdge = std::max(leftEdge, BottomLeftNotationRight(dc) + 4);
      }
      const int32_t room = drawRect.right - 2 - leftEdge;
      // The first pass trades the last two letters for the ellipsis, each later one drops the
      // ellipsis and one more letter: "Power" becomes "Pow…", then "Po…". It stops at one letter
      // and the ellipsis.
      while (title.size() > 2 && dc.GetTextExtent(title).cx > room) {
        title.erase(title.size() - 2);
        title += L'\u2026';
      }
      const int32_t w = dc.GetTextExtent(title).cx;
      // A title that is still too wide is left out. The test also protects std::clamp, whose lower
      // bound must not exceed the upper one; their distance here is room - w.
      if (w <= room) {
        const int32_t centre = std::clamp((a.left + a.right) / 2, leftEdge + w / 2, drawRect.right - 2 - (w + 1) / 2);
        dc.TextOut(centre, a.bottom + 20, title);
      }
    }
    // y labels
    dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kBaseline});
    const int32_t halfAscent = dc.GetTextMetrics().ascent / 2;
    if (yLog) {
      const double l0 = std::log10(yMin), l1 = std::log10(yMax);
      for (double c = FirstDecade(yMin); c / yMax < 1.1 && std::isfinite(c); c *= 10.0) {
        const int32_t y = (a.bottom - 1) - static_cast<int32_t>(std::round((std::log10(c) - l0) / (l1 - l0) * (height - 1)));
        const long e = std::lround(std::log10(c));
        dc.TextOut(a.left - 3, y + halfAscent, e < 0 ? FormatInt("1e", e, buf) : FormatInt("", std::llround(c), buf));
      }
    } else {
      // A plot shorter than two labels' height shows only its lower label.
      const int32_t s = height < 2 * halfAscent + 6 ? 11 : height <= 80 ? 10 : height <= 130 ? 5 : height <= 230 ? 2 : 1;
      int32_t decimals = CQAxisScale::CountDecimals(yMin / yLabelDivisor, yMax / yLabelDivisor, 10 / std::min(s, 10) + 1);
      if (decimals > 3) decimals = 3;
      for (int32_t k = 0; k <= 10; k += s) {
        const double v = ((yMax - yMin) * k / 10.0 + yMin) / yLabelDivisor;
        const int32_t y = a.bottom - k * (height - 1) / 10;
        dc.TextOut(a.left - 3, y + halfAscent, FormatFixed(v, decimals, buf));
      }
    }
    if (!yAxisTitle_.empty()) {
      // The title shares the left margin with the read-outs in its top and
      // bottom corners: it is centred on the plot's height within the band
      // between them, and shortened with an ellipsis where the band is
      // shorter than the title.
      const auto lines = [](const std::wstring& t) {
        return 1 + static_cast<int32_t>(std::count(t.begin(), t.end(), L'|'));
      };
      int32_t bandTop = drawRect.top;
      int32_t bandBottom = drawRect.bottom;
      if (TopLeftNotationShown()) {
        bandTop = std::max(bandTop, 2 + 12 * lines(topLeftNotation_) + 2);
      }
      if (BottomLeftNotationShown()) {
        bandBottom = std::min(bandBottom, drawRect.bottom - 12 * lines(bottomLeftNotation_) - 4);
      }
      const int32_t room = bandBottom - bandTop;
      std::wstring title = yAxisTitle_;
      while (title.size() > 2 && dc.GetTextExtent(title).cx > room) {
        title.erase(title.size() - 2);
        title += L'\u2026';
      }
      // Measured with the horizontal font still selected, the width stands for the title's height
      // once it is turned. The fit holds as long as both fonts have the same character widths.
      const int32_t length = dc.GetTextExtent(title).cx;
      if (length <= room) {
        const int32_t centre = std::clamp((a.top + a.bottom) / 2, bandTop + length / 2, bandBottom - (length + 1) / 2);
        dc.SelectFont(verticalFont_);
        dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kBottom});
        dc.TextOut(a.left - 44, centre, title);
      }
    }
    dc.SelectFont(oldFont);
  });
}

void CWPlot2D::PaintLegend(lv::DeviceContext& dc) {
  if (!legendOn) return;
  Named("CWPlot2D::PaintLegend", [&] {
    if (numDatasets < 1 || numDatasets > kMaxDatasets) throw new CQError("Invalid number of data sets.");
    const lv::Font oldFont = dc.SelectFont(normalFont_);
    dc.SetBkMode(lv::BkMode::kTransparent);
    dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kBaseline});
    int32_t x = plotArea.right - 1;
    const int32_t y = plotArea.top + 10;
    // Runs from the last data set to the first because the text is right-aligned: the last label
    // takes the right edge and each earlier one goes left by the width just drawn plus 5. Empty
    // labels take no space.
    for (int32_t d = numDatasets - 1; d >= 0; --d) {
      if (labels_[d].empty()) continue;
      dc.SetTextColor(Rgb(datasetColor[d]));
      dc.TextOut(x, y, labels_[d]);
      x -= dc.GetTextExtent(labels_[d]).cx + 5;
    }
    dc.SelectFont(oldFont);
  });
}

// Cuts the text at each "|" and moves down 12 pixels per piece, empty ones included: "A||B" from y
// = 2 puts A at 2 and B at 26. The caller sets font, colour and a left, top alignment first.
void CWPlot2D::DrawTextLines(lv::DeviceContext& dc, const std::wstring& text, int32_t y) {
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find(L'|', start);
    const size_t end = bar == std::wstring::npos ? text.size() : bar;
    if (end > start) dc.TextOut(2, y, std::wstring_view(text).substr(start, end - start));
    y += 12;
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
}

namespace {

// The right edge of a read-out whose lines ("|" between them) start at x = 2.
template <typename Measure>
int32_t ReadOutRight(const std::wstring& text, Measure measure) {
  // Splits the text as DrawTextLines does, and the 2 added at the end is that method's x; both
  // have to change together.
  int32_t widest = 0;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find(L'|', start);
    const size_t end = bar == std::wstring::npos ? text.size() : bar;
    widest = std::max(widest, measure(std::wstring_view(text).substr(start, end - start)));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  return 2 + widest;
}

}  // namespace

namespace {

int32_t LineCount(const std::wstring& text) { return 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), L'|')); }

}  // namespace

// PaintNotations, the y title's band and BottomLeftNotationShown all ask this one test, so they
// agree on whether the corner is taken.
bool CWPlot2D::TopLeftNotationShown() const {
  if (!topLeftNotationOn || topLeftNotation_.empty()) {
    return false;
  }
  // Its lines stand 12 pixels apart from y = 2 (DrawTextLines).
  const int32_t lineHeight = lv::MeasureText(normalFont_, L"0").cy;
  return 2 + 12 * (LineCount(topLeftNotation_) - 1) + lineHeight <= drawRect.bottom;
}

// The top-left read-out has priority: when both do not fit above each other, the bottom-left one
// is hidden. PaintAxes relies on the answer to keep labels and titles clear of it.
bool CWPlot2D::BottomLeftNotationShown() const {
  if (!bottomLeftNotationOn || bottomLeftNotation_.empty()) {
    return false;
  }
  const int32_t top = drawRect.bottom - 12 * LineCount(bottomLeftNotation_) - 2;
  if (top < drawRect.top) {
    return false;
  }
  if (!TopLeftNotationShown()) {
    return true;
  }
  const int32_t lineHeight = lv::MeasureText(normalFont_, L"0").cy;
  return top >= 2 + 12 * (LineCount(topLeftNotation_) - 1) + lineHeight;
}

// Measures with the font selected in dc, so normalFont_ has to be selected for the result to match
// the overload without a device context. A hidden read-out gives the drawing's left edge, which
// reserves no space.
int32_t CWPlot2D::BottomLeftNotationRight(lv::DeviceContext& dc) const {
  if (!BottomLeftNotationShown()) {
    return drawRect.left;
  }
  return ReadOutRight(bottomLeftNotation_, [&](std::wstring_view t) { return dc.GetTextExtent(t).cx; });
}

int32_t CWPlot2D::BottomLeftNotationRight() const {
  if (!BottomLeftNotationShown()) {
    return drawRect.left;
  }
  return ReadOutRight(bottomLeftNotation_, [&](std::wstring_view t) { return lv::MeasureText(normalFont_, t).cx; });
}

void CWPlot2D::PaintNotations(lv::DeviceContext& dc) {
  if (!topRightNotationOn && !topLeftNotationOn && !bottomLeftNotationOn && !memoryShown[0] && !memoryShown[1]) return;
  Named("CWPlot2D::PaintNotations", [&] {
    const lv::Font oldFont = dc.SelectFont(normalFont_);
    dc.SetBkMode(lv::BkMode::kTransparent);
    dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kBaseline});
    if (!topRightNotation.empty()) {
      dc.SetTextColor(Rgb(notationColor));
      dc.TextOut(plotArea.right, plotArea.top - 4, topRightNotation);
    }
    if (TopLeftNotationShown()) {
      dc.SetTextAlign(lv::TextAlign{lv::HAlign::kLeft, lv::VAlign::kTop});
      DrawTextLines(dc, topLeftNotation_, 2);
    }
    if (BottomLeftNotationShown()) {
      dc.SetTextAlign(lv::TextAlign{lv::HAlign::kLeft, lv::VAlign::kTop});
      int32_t lines = 1;
      for (wchar_t ch : bottomLeftNotation_) lines += ch == L'|' ? 1 : 0;
      DrawTextLines(dc, bottomLeftNotation_, drawRect.bottom - 12 * lines - 2);
    }
    int32_t y = plotArea.top;
    wchar_t buf[64];
    for (int32_t m = 0; m < kNumMemories; ++m) {
      if (!memoryShown[m]) continue;
      dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kTop});
      dc.SetTextColor(Rgb(memoryColor[m]));
      dc.TextOut(drawRect.right - 2, y, FormatInt("M", m + 1, buf));
      y += 12;
    }
    dc.SelectFont(oldFont);
  });
}

// Bars go down first because they are filled; lines and then symbols stay visible on top of them.
void CWPlot2D::PlotData(lv::DeviceContext& dc, bool widePens) {
  PlotDataWithBars(dc);
  PlotDataWithLines(dc, widePens);
  PlotDataWithSymbols(dc);
}

void CWPlot2D::CheckDataset(int32_t d) const {
  const Series& s = data_[d];
  if (s.xDouble ? !s.xd : !s.xf) throw new CQError("Null pointer to x data.");
  if (s.yDouble ? !s.yd : !s.yf) throw new CQError("Null pointer to y data.");
  if (s.count <= 0) throw new CQError("Invalid number of input points.");
}

// Keeps the arrays while the capacity lies between n and 2n, so similar series reuse them and a
// much shorter one gives memory back: 1000 entries serve n from 500 to 1000. The widening to 64
// bits stops 2n from overflowing. Old contents are not carried over.
void CWPlot2D::EnsurePointArrays(int32_t n) {
  if (points_ && n <= pointCapacity_ && pointCapacity_ <= 2 * static_cast<int64_t>(n)) return;
  FreePointArrays();
  xPixels_ = new (std::nothrow) int32_t[n];
  yPixels_ = new (std::nothrow) int32_t[n];
  points_ = new (std::nothrow) lv::Point[n];
  // The three arrays exist together or not at all, which is why testing points_ alone is enough
  // above.
  if (!xPixels_ || !yPixels_ || !points_) {
    FreePointArrays();
    throw new CQError("Error alloating memory.");
  }
  pointCapacity_ = n;
}

void CWPlot2D::FreePointArrays() {
  delete[] xPixels_;
  delete[] yPixels_;
  delete[] points_;
  xPixels_ = nullptr;
  yPixels_ = nullptr;
  points_ = nullptr;
  pointCapacity_ = 0;
}

// Picks one of four MapToPoints calls by the stored types of x and y. Both outputs need room for
// s.count entries, so EnsurePointArrays has to run before.
void CWPlot2D::MapSeries(const Series& s, int32_t* xp, int32_t* yp) {
  if (s.xDouble) {
    if (s.yDouble) MapToPoints(s.xd, s.yd, xp, yp, s.count); else MapToPoints(s.xd, s.yf, xp, yp, s.count);
  } else {
    if (s.yDouble) MapToPoints(s.xf, s.yd, xp, yp, s.count); else MapToPoints(s.xf, s.yf, xp, yp, s.count);
  }
}

void CWPlot2D::DrawSeriesLines(lv::DeviceContext& dc, const Series& s, int32_t color, bool widePens) {
  if (color < 0 || color > 17) throw new CQError("Invalid color for plotting data.");
  PenScope pen(dc, lv::Pen::Solid(Rgb(color), widePens ? 1 : 0));
  EnsurePointArrays(s.count);
  MapSeries(s, xPixels_, yPixels_);
  for (int32_t i = 0; i < s.count; ++i) points_[i] = lv::Point{xPixels_[i], yPixels_[i]};
  // Consecutive chunks share one point so the curve has no gap.
  if (!dc.PolylineInRuns(points_, s.count, kMaxPolylinePoints)) throw new CQError("Too many points to plot.");
}

void CWPlot2D::PlotDataWithLines(lv::DeviceContext& dc, bool widePens) {
  if (!hasData) return;
  Named("CWPlot2D::PlotDataWithLines", [&] {
    if (numDatasets < 1 || numDatasets > kMaxDatasets) throw new CQError("Invalid number of data sets.");
    for (int32_t m = 0; m < kNumMemories; ++m) {
      const Series& s = memory_[m];
      // Memory m shares the line switch of data set m and is drawn first, so the data sets lie
      // over it. A memory without arrays is passed over in silence, whereas a switched-on data set
      // without data makes CheckDataset throw.
      if (memoryShown[m] && linesOn[m] && s.HasArrays() && s.count >= 1) DrawSeriesLines(dc, s, memoryColor[m], widePens);
    }
    for (int32_t d = 0; d < numDatasets; ++d) {
      if (!linesOn[d]) continue;
      CheckDataset(d);
      DrawSeriesLines(dc, data_[d], datasetColor[d], widePens);
    }
  });
}

void CWPlot2D::DrawSeriesSymbols(lv::DeviceContext& dc, const Series& s, int32_t color) {
  if (color < 0 || color > 17) throw new CQError("Invalid color for plotting data.");
  PenScope pen(dc, lv::Pen::Solid(Rgb(color), 0));
  EnsurePointArrays(s.count);
  MapSeries(s, xPixels_, yPixels_);
  const int32_t h = symbolHalfSize;
  // Points are clamped to the plot area, so their centres fit one bit each;
  // a centre drawn before in this colour would light the same pixels again
  // (a long constellation piles thousands of samples onto each pixel).
  const int64_t cols = static_cast<int64_t>(plotArea.right) - plotArea.left + 1;
  const int64_t rows = static_cast<int64_t>(plotArea.bottom) - plotArea.top + 1;
  // Rounds up to whole 64-bit words: 101 by 51 points are 5151 bits, which need 81 words.
  const int64_t words = cols > 0 && rows > 0 ? (cols * rows + 63) / 64 : 0;
  if (words > symbolSeenWords_) {
    // If the allocation fails, the old buffer stays, and where that is too small the symbols are
    // drawn without skipping repeats.
    uint64_t* fresh = new (std::nothrow) uint64_t[words];
    if (fresh) {
      delete[] symbolSeen_;
      symbolSeen_ = fresh;
      symbolSeenWords_ = words;
    }
  }
  const bool track = words > 0 && words <= symbolSeenWords_;
  // Cleared for each series, because another colour has to be drawn over pixels already used.
  if (track) std::fill(symbolSeen_, symbolSeen_ + words, uint64_t{0});
  for (int32_t i = 0; i < s.count; ++i) {
    const int32_t x = xPixels_[i], y = yPixels_[i];
    if (track) {
      const int64_t cx = static_cast<int64_t>(x) - plotArea.left, cy = static_cast<int64_t>(y) - plotArea.top;
      if (cx >= 0 && cx < cols && cy >= 0 && cy < rows) {
        // Bits are numbered row by row: column 3 in row 2 of a 101-column area is bit 205, which
        // is word 3, bit 13.
        const int64_t bit = cy * cols + cx;
        const uint64_t mask = uint64_t{1} << (bit & 63);
        if (symbolSeen_[bit >> 6] & mask) continue;
        symbolSeen_[bit >> 6] |= mask;
      }
    }
    dc.MoveTo(lv::Point{x - h, y});
    dc.LineTo(lv::Point{x + h, y});
    dc.MoveTo(lv::Point{x, y - h});
    dc.LineTo(lv::Point{x, y + h});
  }
}

void CWPlot2D::PlotDataWithSymbols(lv::DeviceContext& dc) {
  if (!hasData) return;
  Named("CWPlot2D::PlotDataWithSymbols", [&] {
    if (numDatasets < 1 || numDatasets > kMaxDatasets) throw new CQError("Invalid number of data sets.");
    for (int32_t m = 0; m < kNumMemories; ++m) {
      const Series& s = memory_[m];
      if (memoryShown[m] && symbolsOn[m] && s.HasArrays() && s.count >= 1) DrawSeriesSymbols(dc, s, memoryColor[m]);
    }
    for (int32_t d = 0; d < numDatasets; ++d) {
      if (!symbolsOn[d]) continue;
      CheckDataset(d);
      DrawSeriesSymbols(dc, data_[d], datasetColor[d]);
    }
  });
}

void CWPlot2D::DrawSeriesBars(lv::DeviceContext& dc, const Series& s, int32_t color) {
  if (color < 0 || color > 17) throw new CQError("Invalid color for plotting data.");
  const lv::Brush brush = lv::Brush::Solid(Rgb(color));
  const int32_t n = s.count;
  const double range = yMax - yMin;
  auto xAt = [&](int32_t i) { return s.xDouble ? s.xd[i] : static_cast<double>(s.xf[i]); };
  auto yAt = [&](int32_t i) { return s.yDouble ? s.yd[i] : static_cast<double>(s.yf[i]); };
  if (xLog && n < 2) return;  // contiguous bars need a neighbour
  for (int32_t k = 0; k < n; ++k) {
    const double y = yAt(k);
    double x0, x1;
    const bool always = xLog && (k == 0 || k == n - 1);
    // Drops values within 0.1 % of the range from zero: with a range of 100, a y of 0.1 or less in
    // magnitude gets no bar. The first and last bars of a logarithmic axis are exempt.
    if (!always && std::fabs(y / range) <= 0.001) continue;
    if (xLog) {
      // Neighbours meet halfway, and the outer bars end at their own x: points at 10, 20 and 40
      // give 10 to 15, 15 to 30 and 30 to 40.
      x0 = k == 0 ? xAt(0) : (xAt(k - 1) + xAt(k)) / 2.0;
      x1 = k == n - 1 ? xAt(n - 1) : (xAt(k) + xAt(k + 1)) / 2.0;
    } else {
      x0 = xAt(k) - barWidth / 2.0;
      x1 = xAt(k) + barWidth / 2.0;
    }
    int32_t px0, py0, px1, py1;
    ClampToPixel(x0, y, px0, py0);
    ClampToPixel(x1, yMin, px1, py1);
    dc.FillRect(lv::Rect{px0, py0, px1, py1}, brush);
  }
}

void CWPlot2D::PlotDataWithBars(lv::DeviceContext& dc) {
  if (!hasData) return;
  Named("CWPlot2D::PlotDataWithBars", [&] {
    if (numDatasets < 1 || numDatasets > kMaxDatasets) throw new CQError("Invalid number of data sets.");
    for (int32_t d = 0; d < numDatasets; ++d) {
      if (!barsOn[d]) continue;
      CheckDataset(d);
      DrawSeriesBars(dc, data_[d], datasetColor[d]);
    }
  });
}

void CWPlot2D::PaintFrame(lv::DeviceContext& dc) {
  Named("CWPlot2D::PaintFrame", [&] {
    const lv::Rect& a = plotArea;
    PenScope pen(dc, lv::Pen::Solid(Rgb(gridColor), 0));
    dc.MoveTo(lv::Point{a.left, a.bottom});
    dc.LineTo(lv::Point{a.right, a.bottom});
    dc.LineTo(lv::Point{a.right, a.top});
    dc.LineTo(lv::Point{a.left, a.top});
    dc.LineTo(lv::Point{a.left, a.bottom});
  });
}
