/*
 * Composes the client area of an image plot window and sends its picture to the clipboard, a file
 * or a printer. On screen, a finished surface is copied into a reused frame, the overlay and the
 * value window are drawn over it, and the result goes to the child window. The other outputs call
 * the derived window's DrawPicture again on a fresh device context, so overlay and value window
 * stay out of them. CreatePlotWindow has to run before a frame can be presented.
 */
#include "plots/windows/image_plot_window.h"

#include <algorithm>

#include "core/error.h"
#include "platform/gui/image_dc.h"
#include "platform/gui/printing.h"
#include "platform/gui/recording_dc.h"
#include "platform/gui/svg_dc.h"
#include "platform/text.h"
#include "plots/windows/image_file_name.h"
#include "plots/windows/toolbar_images.h"
#include "plots/windows/value_window.h"

void DrawFrequencyAxisTitle(lv::DeviceContext& dc, std::wstring title, bool narrow, const lv::Rect& box) {
  const lv::TextMetrics tm = dc.GetTextMetrics();
  if (narrow) {
    // The first pass trades two characters for the ellipsis, later ones trade the ellipsis and the
    // character before it, so the title shrinks by one each time: "Frequency", "Frequen…",
    // "Freque…". It stops at two characters even if those are still too wide.
    while (title.size() > 2 && dc.GetTextExtent(title).cx > box.Width() - 4) {
      title.erase(title.size() - 2);
      title += L'\u2026';
    }
  }
  dc.TextOut((box.left + box.right) / 2, box.bottom - (tm.height + tm.descent), title);
}

void DrawFrequencyAxisLabel(lv::DeviceContext& dc, int32_t x, int32_t y, const std::wstring& label, bool narrow,
                            const lv::Rect& box, int32_t& labelsRight) {
  if (!narrow) {
    dc.TextOut(x, y, label);
    return;
  }
  const int32_t width = dc.GetTextExtent(label).cx;
  // Keeps the whole label inside the box: with a width of 41 and a box from 100 to 500, the centre
  // stays within 121 to 478.
  const int32_t centre = std::clamp(x, box.left + width / 2 + 1, box.right - (width + 1) / 2 - 1);
  // Needs more than 3 units of space after the last label drawn, so labels must come in from left
  // to right. A skipped label leaves labelsRight alone.
  if (centre - width / 2 > labelsRight + 3) {
    dc.TextOut(centre, y, label);
    labelsRight = centre + (width + 1) / 2;
  }
}

CWImagePlotWndw::CWImagePlotWndw() : valueWindow_(std::make_unique<CWPlot2DValueWndw>()) {}

CWImagePlotWndw::~CWImagePlotWndw() {
  // The handler captures this, so it is detached before the members it may use are destroyed.
  if (window_) {
    window_->SetMessageHandler(nullptr);
  }
}

void CWImagePlotWndw::CreatePlotWindow(const lv::FrameWindow& parent, const std::wstring& title,
                                       const lv::Rect& geometry, const std::vector<ToolEntry>& tools) {
  window_ = std::make_unique<lv::ChildWindow>(parent, title, geometry);
  window_->SetMessageHandler([this](const lv::WindowMessage& m) { HandleMessage(m); });
  window_->SetCursor(lv::CursorKind::kArrow);
  std::vector<lv::ToolbarButton> buttons;
  for (const ToolEntry& t : tools) {
    if (t.id == 0) {
      buttons.push_back(lv::ToolbarButton::Separator());
    } else {
      lv::ToolbarButton b = lv::ToolbarButton::Command(t.id, ToolbarImage(t.id), t.name);
      b.shortcut = ToolbarShortcut(t.id);
      b.checkable = t.kind == ToolKind::kMode;
      b.checked = b.checkable && IsToolPressed(t.id);
      buttons.push_back(std::move(b));
    }
  }
  // SetToolbarShown may have been called before the window existed; its remembered choice takes
  // effect here.
  window_->ShowToolbar(toolbarShown_);
  window_->SetToolbar(std::move(buttons));
  valueWindow_->CreateValueWindow(window_.get());
}

std::vector<lv::ToolbarButton> CWImagePlotWndw::ToolbarButtons() const {
  return window_ ? window_->Toolbar() : std::vector<lv::ToolbarButton>{};
}

bool CWImagePlotWndw::SetToolbarShown(bool shown) {
  if (shown == toolbarShown_) {
    return false;
  }
  toolbarShown_ = shown;
  if (window_) {
    window_->ShowToolbar(shown);
  }
  return true;
}

void CWImagePlotWndw::UpdateToolbar() {
  if (!window_) {
    return;
  }
  for (const lv::ToolbarButton& b : window_->Toolbar()) {
    if (!b.separator && b.checkable) {
      window_->SetToolbarButtonChecked(b.id, IsToolPressed(b.id));
    }
  }
}

void CWImagePlotWndw::PresentFrame(const lv::Bitmap& surface,
                                   const std::function<void(lv::DeviceContext&)>& overlay) {
  if (!window_) {
    return;
  }
  const lv::Size c = window_->ClientSize();
  if (c.cx <= 0 || c.cy <= 0) {
    return;
  }
  if (frame_.Width() != c.cx || frame_.Height() != c.cy) {
    frame_ = lv::Bitmap(c.cx, c.cy);
  }
  // The frame's bitmap is lent to the device context and taken back after drawing, which saves an
  // allocation while the client size stays the same.
  lv::ImageDc dc(std::move(frame_));
  // A surface smaller than the client area leaves a margin, which would otherwise keep pixels of
  // the previous frame.
  dc.Clear(BackgroundRgb());
  dc.BitBlt(lv::Rect{0, 0, surface.Width(), surface.Height()}, surface, lv::Point{0, 0});
  if (overlay) {
    overlay(dc);
  }
  if (valueWindow_->IsVisible()) {
    valueWindow_->OnPaint(dc);
  }
  frame_ = dc.SelectBitmap(lv::Bitmap());
  lastFrame_ = frame_;
  window_->PresentFrame(frame_);
}

lv::Bitmap CWImagePlotWndw::RenderPicture() {
  const lv::Size s = PictureSize();
  lv::ImageDc dc(std::max(1, s.cx), std::max(1, s.cy), BackgroundRgb());
  DrawPicture(dc);
  return dc.SelectBitmap(lv::Bitmap());
}

void CWImagePlotWndw::CopyPicture(lv::Size size) {
  const lv::Size s{std::max(1, size.cx), std::max(1, size.cy)};
  const lv::Color background = BackgroundRgb();
  // Drawn once: the recording replays into the SVG document, the image
  // receives the same drawing as it is recorded.
  lv::ImageDc image(s.cx, s.cy, background);
  lv::RecordingDc recording(s, &image);
  // The image already has this background; the fill is recorded so that the SVG replay gets it
  // too.
  recording.FillSolidRect(lv::Rect{0, 0, s.cx, s.cy}, background);
  DrawPicture(recording);
  lv::SvgDc svg(s);
  recording.Replay(svg);
  lv::CopyPictureToClipboard(svg.Document(), image.GetBitmap());
}

void CWImagePlotWndw::SavePicture(const std::wstring& initialName, ImageFileType preselected) {
  const ImageFileChoice choice = AskImageFile(initialName, preselected);
  if (choice.path.empty()) {
    return;
  }
  WriteImageFile(RenderPicture(), choice.path, choice.type, "Error writing the image file.");
}

namespace {
// Puts the window's colour scheme back however printing ends.
class SchemeBack {
 public:
  SchemeBack(std::function<void(bool)> set, bool screen) : set_(std::move(set)), screen_(screen) {}
  ~SchemeBack() { set_(screen_); }
  SchemeBack(const SchemeBack&) = delete;
  SchemeBack& operator=(const SchemeBack&) = delete;

 private:
  std::function<void(bool)> set_;
  bool screen_;
};
}  // namespace

void CWImagePlotWndw::PrintPicture(const wchar_t* jobName) {
  lv::PrintJob job;
  if (!job.ShowPrintDialog(jobName)) {
    return;
  }
  lv::Bitmap picture;
  {
    // ScreenScheme() is read before the switch to paper colours, so the guard restores the scheme
    // that was active, also when rendering throws. The block ends before printing starts, and the
    // finished bitmap keeps its paper colours.
    SchemeBack back([this](bool screen) { SetScheme(screen); }, ScreenScheme());
    SetScheme(false);
    picture = RenderPicture();
  }
  if (!job.PrintBitmap(picture)) {
    throw new CQError("Error starting the print job.");
  }
}
