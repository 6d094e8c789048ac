// The location tool's value window and the severity message box.
#include "plots/windows/value_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/error_dialog.h"
#include "core/numbers.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/window.h"
#include "platform/text.h"
#include "plots/axis_scale.h"

namespace {

// The format must take a wide string first and a double second, in the order of the arguments.
std::wstring Format(const wchar_t* format, const std::wstring& name, double value) {
  return lv::FormatCW(format, name.c_str(), value);
}

// Frame colours of a dialog frame: light outer edge, dark inner edge.
constexpr lv::Color kFrameLight = lv::MakeRgb(227, 227, 227);
constexpr lv::Color kFrameFace = lv::MakeRgb(240, 240, 240);
constexpr lv::Color kFrameShadow = lv::MakeRgb(160, 160, 160);
constexpr lv::Color kFrameDark = lv::MakeRgb(105, 105, 105);

}  // namespace

lv::Font CWPlot2DValueWndw::ValueFont() {
  // 7 points at 96 dots per inch: an em of 9.3 pixels, a cell of 11.
  return lv::Font{lv::FontFace::kSans, 11, 0, false};
}

// Only sets up state; the box appears once ShowNear makes it visible and OnPaint is called. The
// parent pointer is kept and read again by ShowNear, so the parent must live as long as the box is
// being placed; null is allowed.
void CWPlot2DValueWndw::CreateValueWindow(const lv::LayerWindow* parent) {
  parent_ = parent;
  font_ = ValueFont();
  geometry_ = kInitialRect;
  visible_ = false;
  created_ = true;
}

void CWPlot2DValueWndw::ShowNear(int32_t x, int32_t y) {
  const int32_t height = parent_ != nullptr ? parent_->ClientSize().cy : geometry_.bottom + 1;
  ShowNearInHeight(x, y, height);
}

// Keeps the size and moves the box: left of the mouse if it fits, otherwise right of it. With a
// width of 150, x = 200 gives left = 38, while x = 100 would give -62 and so becomes 113.
void CWPlot2DValueWndw::ShowNearInHeight(int32_t x, int32_t y, int32_t parentHeight) {
  mouseX = x;
  mouseY = y;
  const int32_t w = geometry_.Width();
  const int32_t h = geometry_.Height();
  int32_t left = x - w - 12;
  if (left < 0) {
    left = x + 13;
  }
  // Centred on the mouse, then held inside the parent. With a height of 40 in a parent of 300, y =
  // 10 gives -10 and is raised to 1; y = 290 gives 270, whose bottom of 310 is too low, so top
  // becomes 259.
  int32_t top = y - h / 2;
  if (top < 1) {
    top = 1;
  }
  if (top + h > parentHeight) {
    top = parentHeight - h - 1;
  }
  geometry_ = lv::Rect{left, top, left + w, top + h};
  visible_ = true;
}

// MakeLabel supplies the name and the divisor for each value, and the value is divided before
// printing, so the decimals count in the label's unit.
void CWPlot2DValueWndw::MakeLines(std::wstring& yLine, std::wstring& xLine) const {
  std::wstring name;
  double divisor = 1.0;
  CQAxisScale::MakeLabel(yAxisType, yValue, name, divisor);
  const wchar_t* yFormat = yAxisType == 13 ? L"%ls = %.2lf" : yAxisType == 0 ? L"%ls = %.9lf" : L"%ls = %.3lf";
  yLine = Format(yFormat, name, yValue / divisor);

  CQAxisScale::MakeLabel(xAxisType, xValue, name, divisor);
  const wchar_t* xFormat = L"%ls = %.3lf";
  if (xAxisType == 0) {
    xFormat = L"%ls = %.9lf";
  } else if (xAxisType == 2) {
    // Large values get more decimals because their divisor may be large: with a divisor of 1e9,
    // three decimals would resolve only steps of 1e6, six resolve 1e3. Exactly 1e9 still gets
    // three.
    xFormat = std::fabs(xValue) > 1e9 ? L"%ls = %.6lf" : L"%ls = %.3lf";
  } else if (xAxisType == 13) {
    xFormat = L"%ls = %.2lf";
  }
  xLine = Format(xFormat, name, xValue / divisor);
}

// Draws straight into the caller's context at geometry_, in the coordinates ShowNear worked with.
void CWPlot2DValueWndw::OnPaint(lv::DeviceContext& dc) {
  if (!visible_) {
    return;
  }
  lv::NamedShown("CWPlot2DValueWndw::OnPaint", [&] {
    const lv::Rect& g = geometry_;
    // The dialog frame: a raised edge around the face.
    dc.FillSolidRect(g, kFrameDark);
    // Each fill covers the one before except for a strip one pixel wide: dark stays at the right
    // and bottom, light at the left and top, shadow just inside the dark edge. The order of the
    // fills therefore makes the frame.
    dc.FillSolidRect(lv::Rect{g.left, g.top, g.right - 1, g.bottom - 1}, kFrameLight);
    dc.FillSolidRect(lv::Rect{g.left + 1, g.top + 1, g.right - 1, g.bottom - 1}, kFrameShadow);
    dc.FillSolidRect(lv::Rect{g.left + 1, g.top + 1, g.right - 2, g.bottom - 2}, kFrameFace);
    const lv::Rect client{g.left + kFrameWidth, g.top + kFrameWidth, g.right - kFrameWidth, g.bottom - kFrameWidth};
    dc.FillSolidRect(client, lv::kWindowColor);

    const lv::Font oldFont = dc.SelectFont(font_);
    const lv::TextAlign oldAlign = dc.SetTextAlign(lv::TextAlign{lv::HAlign::kLeft, lv::VAlign::kTop});
    const lv::BkMode oldMode = dc.SetBkMode(lv::BkMode::kTransparent);
    const lv::Color oldColor = dc.SetTextColor(lv::MakeRgb(0, 0, 0));
    std::wstring yLine;
    std::wstring xLine;
    try {
      MakeLines(yLine, xLine);
      // Measured after font_ is selected, since the second line's place depends on it: an ascent
      // of 9 puts it 16 pixels below the client top.
      const int32_t ascent = dc.GetTextMetrics().ascent;
      dc.TextOut(client.left + 10, client.top + 4, yLine);
      dc.TextOut(client.left + 10, client.top + ascent + 7, xLine);
    } catch (...) {
      // The context is the caller's, so its font, alignment, mode and colour are put back on the
      // error path as well.
      dc.SelectFont(oldFont);
      dc.SetTextAlign(oldAlign);
      dc.SetBkMode(oldMode);
      dc.SetTextColor(oldColor);
      throw;
    }
    dc.SelectFont(oldFont);
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
  });
}

// A null text is remembered in hasText_, because a std::string cannot be built from null and an
// empty text must stay distinct from none.
CQMessageBox::CQMessageBox(int32_t severity, const char* text)
    : severity_(severity), hasText_(text != nullptr), text_(text != nullptr ? text : "") {}

// Values other than 1 and 2 count as information; Show picks the message kind by the same rule,
// and the two must stay in step.
const wchar_t* CQMessageBox::CaptionFor(int32_t severity) {
  switch (severity) {
    case 1:
      return L"Warning";
    case 2:
      return L"Error";
    default:
      return L"Information";
  }
}

// Shows nothing for a null text, but does show a box for an empty one.
void CQMessageBox::Show(const lv::LayerWindow* /*owner*/) const {
  if (!hasText_) {
    return;
  }
  // The text is in the system's 8-bit code page.
  std::vector<wchar_t> wide(text_.size() + 1, L'\0');
  if (AnsiToWide(text_.c_str(), wide.data(), static_cast<int>(wide.size())) == 0) {
    for (size_t i = 0; i < text_.size(); ++i) {
      // Fallback when the conversion returns 0: each byte becomes one character. Going through
      // unsigned char keeps 0xE9 at 0x00E9, where a signed char would be sign-extended. The
      // buffer's extra element remains the terminating zero.
      wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text_[i]));
    }
  }
  const lv::MessageSeverity kind = severity_ == 1   ? lv::MessageSeverity::kWarning
                                   : severity_ == 2 ? lv::MessageSeverity::kError
                                                    : lv::MessageSeverity::kInformation;
  lv::ShowMessageBox(std::wstring(wide.data()), CaptionFor(severity_), kind, lv::MessageButtons::kOk);
}
