/*
 * Accumulates short spectra of a held waveform into a persistence image and shows it in a child
 * window with axes, read-outs and mouse tools. Data goes from SetInputData through Compute into
 * persPlot_; the picture is then drawn into an off-screen surface and composed into the frame in
 * OnPaint. Compute adds to what the image already holds, so code that changes a scale resets the
 * image first and then computes again. pictureDirty_ links the two halves: whatever changes the
 * picture sets it, and OnPaint redraws the surface only while it is set. Create has to come before
 * painting and mouse handling, as it provides the window, the fonts, the menu and the surface.
 */
#include "plots/windows/persistence_window.h"

#include <algorithm>
#include <cmath>

#include "core/arrays/carray.h"
#include "core/arrays/farray_fd.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "core/numbers.h"
#include "core/spectral/multi_spectrum.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/image_dc.h"
#include "platform/gui/printing.h"
#include "platform/gui/recording_dc.h"
#include "platform/gui/svg_dc.h"
#include "platform/text.h"
#include "plots/axis_scale.h"
#include "plots/colors.h"
#include "plots/offscreen_dc.h"
#include "plots/plot2d.h"
#include "plots/plot_persistence.h"
#include "plots/windows/image_file_name.h"
#include "plots/windows/persistence_dialog.h"
#include "plots/windows/settings_change.h"
#include "plots/windows/value_window.h"

namespace {

using lv::MenuItem;

// Decay per added spectrum of the persistence types 0 ("Infinite") to 3
// ("Fast decay").
constexpr int32_t kNumPersistenceTypes = 4;

// Colours of the three schemes' indices: text, grid, background.
constexpr int32_t kScreenText = 10, kScreenGrid = 2, kScreenBackground = 0;
constexpr int32_t kPaperText = 0, kPaperGrid = 2, kPaperBackground = 1;

// The axis pen.
constexpr lv::Color kAxisGrey = lv::MakeRgb(128, 128, 128);

int32_t RoundHalfAway(double v) { return RoundToInt(v); }

// The tick lives in the menu item itself. The menu is built once, in Create, and CheckItem changes
// the ticks afterwards.
MenuItem Checkable(uint32_t id, const wchar_t* text, bool checked) {
  MenuItem m = MenuItem::Command(id, text);
  m.checkable = true;
  m.checked = checked;
  return m;
}

}  // namespace

CWPlotPersSpecWndw::CWPlotPersSpecWndw()
    : offScreen_(std::make_unique<CWOffScreenDC>()),
      persPlot_(std::make_unique<CWPlotPersSpec>()),
      multiSpectrum_(std::make_unique<CQMultiSpectrum>()) {
  // A provisional size: Compute takes its number of frequencies from the bitmap's columns, so the
  // image needs a size before the first layout gives it the real one.
  persPlot_->SetSize(201, 201);
  persPlot_->GetBitmap().SetConnectPoints(true);
}

CWPlotPersSpecWndw::~CWPlotPersSpecWndw() {
  if (window_) {
    window_->SetMessageHandler(nullptr);  // before the members go
  }
}

void CWPlotPersSpecWndw::Create(const lv::FrameWindow& parent, const std::wstring& title,
                                const lv::Rect& geometry) {
  lv::Named("CWPlotPersSpecWndw::Create", [&] {
    CreatePlotWindow(parent, title, geometry,
                     {{kCmdLocationTool, L"Location Tool"},
                      {0, nullptr},
                      {kCmdZoomTool, L"Vertical Axis Zoom Tool"},
                      {kCmdAxesLimits, L"Axes Limits...", ToolKind::kCommand}});
    // The fonts have to be there before PlaceImage below, which measures label texts with
    // normalFont_ when the window is narrow.
    normalFont_ = lv::NormalFont();
    verticalFont_ = lv::VerticalFont();
    // The empty plot before the first data shows the window's power range.
    persPlot_->SetBottom(minPower_);
    // PlaceImage also reads these two limits back from the plot to find the width of the power
    // labels, so they are set before it runs.
    persPlot_->SetTop(maxPower_);
    popup_ = {MenuItem::Command(kCmdCopyImage, L"Copy Image"),
              MenuItem::Command(kCmdSaveImage, L"Save Image..."),
              MenuItem::Command(kCmdPrintImage, L"Print Image..."),
              MenuItem::Separator(),
              MenuItem::Command(kCmdSettings, L"Settings..."),
              Checkable(kCmdGridOn, L"Grid On", gridOn_),
              MenuItem::Command(kCmdResetPersistence, L"Reset Persistence"),
              MenuItem::Separator(),
              Checkable(kCmdScreenScheme, L"Screen Color Scheme", screenScheme_),
              Checkable(kCmdPaperScheme, L"Paper Color Scheme", !screenScheme_),
              MenuItem::Command(kCmdShowHideToolbar, L"Show/Hide Toolbar"),
              MenuItem::Separator()};
    const lv::Size c = window_->ClientSize();
    PlaceImage(c.cx, c.cy);
    // The client area may be empty here, so the surface is at least 1 by 1 pixel. OnSize compares
    // with this size, so a first size message with the same dimensions does nothing.
    offScreen_->Initialize(std::max(1, c.cx), std::max(1, c.cy));
    offScreen_->GetDC().SetBkMode(lv::BkMode::kTransparent);
  });
}

// ---- Data and computation ------------------------------------------------------

void CWPlotPersSpecWndw::SetInputData(const CQCArrayTD* input) {
  // A null pointer is refused before the held waveform is touched, so the earlier one stays
  // usable. Nothing is computed or redrawn here; the new data shows only after Compute.
  lv::Named("CWPlotPersSpecWndw::SetInputData", [&] {
    if (input == nullptr) {
      throw new CQError(3, CQMessage{"Null pointer to input data."});
    }
    if (!input_) {
      input_ = std::make_unique<CQCArrayTD>();
    }
    input_->Set(input);
  });
}

// Each call adds spectraPerInput_ further spectra, so calling it twice for one waveform counts
// that waveform twice. Without data it returns and leaves the image as it is. It corrects unusable
// settings in the members themselves, so the settings dialog later shows the values really used.
// It marks the picture for redrawing but does not ask for a paint; callers follow it with
// InvalidateWindow.
void CWPlotPersSpecWndw::Compute() {
  lv::Named("CWPlotPersSpecWndw::Compute", [&] {
    if (!input_ || input_->GetDataPtr() == nullptr || input_->GetNumPoints() <= 0) {
      return;
    }
    const double b = input_->GetBandwidth();
    const double r = input_->GetSampleRate();
    double start = startFreq_;
    double stop = stopFreq_;
    if (autoFreqRange_) {
      // IsValid picks a range on both sides of zero, otherwise one that starts at zero. A
      // bandwidth of 20 MHz gives -10 to 10 MHz or 0 to 20 MHz. With no bandwidth, a sample rate
      // of 30 MHz gives -15 to 15 MHz or 0 to 15 MHz.
      if (input_->IsValid()) {
        start = b > 0.0 ? -b / 2.0 : -r / 2.0;
        stop = b > 0.0 ? b / 2.0 : r / 2.0;
      } else {
        start = 0.0;
        stop = b > 0.0 ? b : r / 2.0;
      }
    } else if (start >= stop) {
      startFreq_ = start = -r / 2.0;
      stopFreq_ = stop = r / 2.0;
    }
    // A manual resolution bandwidth of zero or less cannot be used, so the setting goes back to
    // automatic and stays there.
    if (!autoRBW_ && rbw_ <= 0.0) {
      autoRBW_ = true;
    }
    if (spectraPerInput_ < 1) {
      spectraPerInput_ = 1;
    }
    CQMultiSpectrum& ms = *multiSpectrum_;
    ms.SetAutoFreqLimits(false);
    ms.SetFreqLimits(start, stop);
    ms.SetAutoRBW(autoRBW_);
    if (!autoRBW_) {
      ms.SetRBW(rbw_);
    }
    ms.SetNumSpectra(spectraPerInput_);
    ms.SetAutoNumFreqs(false);
    // One frequency per image column. This ties the spectra to the image width, which is why
    // OnSize computes again after a new layout.
    ms.SetNumFreqs(persPlot_->GetBitmap().GetColumns());
    ms.SetInputData(input_.get());
    ms.Compute();

    effectiveRBW_ = ms.GetActualRBW();
    // In automatic mode rbw_ follows the computed value, so switching to manual starts from it. In
    // manual mode rbw_ keeps the requested value, while the read-out shows effectiveRBW_.
    if (autoRBW_) {
      rbw_ = effectiveRBW_;
    }
    // Read back from the calculator, so GetSettings returns the limits that were computed rather
    // than those asked for.
    startFreq_ = ms.GetStartFreq();
    stopFreq_ = ms.GetStopFreq();

    CQFArrayFDList* list = ms.GetSpectra();
    if (list == nullptr) {
      return;
    }
    // The power range has to be wider than 1 dB. From -50 to -49 is replaced by -100 to 0, while
    // -50 to -48.5 is kept. This also catches values that StoreSettings took over unchecked.
    if (maxPower_ <= minPower_ + 1.0f) {
      minPower_ = -100.0f;
      maxPower_ = 0.0f;
    }
    persPlot_->SetBottom(minPower_);
    persPlot_->SetTop(maxPower_);
    CWPersBitmap& bitmap = persPlot_->GetBitmap();
    bitmap.SetPersistenceType(persistenceType_);
    // Recolor runs only when the flag really differs, not for each new waveform.
    if (bitmap.GetOverlayTrace() != overlayTrace_) {
      bitmap.SetOverlayTrace(overlayTrace_);
      bitmap.Recolor();
    }
    for (int i = 0; i < list->GetNumItems(); ++i) {
      persPlot_->AddASpectrum(list->GetItem(i));
    }
    persPlot_->DrawNow();
    // Taken over here and not in SetInputData, so the axis labels move to a new centre frequency
    // together with the image computed for it.
    centerFreq_ = input_->GetCenterFreq();
    hasImage_ = true;
    pictureDirty_ = true;
  });
}

CWPersSpecSettings CWPlotPersSpecWndw::GetSettings() const {
  CWPersSpecSettings s;
  s.autoFreqRange = autoFreqRange_;
  s.autoRBW = autoRBW_;
  s.overlayTrace = overlayTrace_;
  s.spectraPerInput = spectraPerInput_;
  s.minPower = minPower_;
  s.maxPower = maxPower_;
  s.startFreq = startFreq_;
  s.stopFreq = stopFreq_;
  s.rbw = rbw_;
  s.persistenceType = persistenceType_;
  return s;
}

void CWPlotPersSpecWndw::DoSettingsDialog() {
  // The dialog works on copies. The window's own members change only in ApplySettings, so a
  // cancelled dialog leaves them as they were.
  CWPersSpecSettings s = GetSettings();
  CWPlotPersSpecDlg dlg;
  dlg.autoFreqRange = s.autoFreqRange;
  dlg.autoRBW = s.autoRBW;
  dlg.overlayTrace = s.overlayTrace;
  dlg.spectraPerInput = s.spectraPerInput;
  dlg.minPower = s.minPower;
  dlg.maxPower = s.maxPower;
  dlg.startFreq = s.startFreq;
  dlg.stopFreq = s.stopFreq;
  dlg.rbw = s.rbw;
  dlg.persistenceType = s.persistenceType;
  if (dlg.DoModal() == 0) {
    return;  // Cancel, Escape and the close box apply nothing
  }
  s.autoFreqRange = dlg.autoFreqRange;
  s.autoRBW = dlg.autoRBW;
  s.overlayTrace = dlg.overlayTrace;
  s.spectraPerInput = dlg.spectraPerInput;
  s.minPower = dlg.minPower;
  s.maxPower = dlg.maxPower;
  s.startFreq = dlg.startFreq;
  s.stopFreq = dlg.stopFreq;
  s.rbw = dlg.rbw;
  s.persistenceType = dlg.persistenceType;
  ApplySettings(s);
}

void CWPlotPersSpecWndw::ApplySettings(const CWPersSpecSettings& s) {
  lv::NamedShown("CWPlotPersSpecWndw::DoSettingsDialog", [&] {
    // Collects whether the scale of the image changed. The number of spectra, the persistence type
    // and the overlay are stored without counting as a change, since what is already accumulated
    // still lies at the right frequency and power.
    bool changed = StoreIfChanged(autoFreqRange_, s.autoFreqRange);
    // In automatic mode the dialog's limits are ignored, because Compute derives them from the
    // waveform and overwrites both members.
    if (!autoFreqRange_) {
      // The |= is needed here: unlike ||, it runs the store on its right even when an earlier
      // value has already changed.
      changed |= StoreIfApart(startFreq_, s.startFreq, 1.0);
      changed |= StoreIfApart(stopFreq_, s.stopFreq, 1.0);
    }
    changed |= StoreIfChanged(autoRBW_, s.autoRBW);
    if (!autoRBW_) changed |= StoreIfApart(rbw_, s.rbw, 1.0);
    changed |= StoreIfApart(minPower_, s.minPower, 0.01f);
    spectraPerInput_ = s.spectraPerInput;
    // A type outside 0 to 3 becomes 0, so both -1 and 4 select the first type.
    persistenceType_ = (s.persistenceType >= 0 && s.persistenceType < kNumPersistenceTypes) ? s.persistenceType : 0;
    overlayTrace_ = s.overlayTrace;
    changed |= StoreIfApart(maxPower_, s.maxPower, 0.01f);
    // Spectra gathered at the old scale would lie at wrong frequencies or powers among the new
    // ones. The reset has to come before Compute, or it would drop the spectra just added.
    if (changed) persPlot_->ResetPlot();
    Compute();
    InvalidateWindow();
  });
}

void CWPlotPersSpecWndw::StoreSettings(const CWPersSpecSettings& s) {
  // Unlike ApplySettings, this takes the frequencies and the bandwidth even in automatic mode.
  // Compute later corrects a reversed manual frequency range, a manual bandwidth of zero or less,
  // a count below 1 and a power range that is too small. The persistence type has to be within 0
  // to 3 already.
  autoFreqRange_ = s.autoFreqRange;
  autoRBW_ = s.autoRBW;
  overlayTrace_ = s.overlayTrace;
  spectraPerInput_ = s.spectraPerInput;
  minPower_ = s.minPower;
  maxPower_ = s.maxPower;
  startFreq_ = s.startFreq;
  stopFreq_ = s.stopFreq;
  rbw_ = s.rbw;
  persistenceType_ = s.persistenceType;
}

// ---- Layout and size -------------------------------------------------------------

void CWPlotPersSpecWndw::PlaceImage(int32_t cx, int32_t cy) {
  surfaceWidth_ = cx;
  int32_t left = kImageLeft;
  int32_t right = kImageRightGap;
  // The limit is 128 + 30 + 100 = 258 pixels. At 258 the image is exactly 100 wide between full
  // margins; below that the margins are worked out anew.
  if (cx < kImageLeft + kImageRightGap + kMinImageSize) {
    // A narrow window (one of sixteen arranged) gives up the right gap
    // first, then image width, then the left margin down to the power
    // axis's title and labels; the read-outs are left out where they no
    // longer fit.
    lv::ImageDc measure(1, 1, lv::MakeRgb(0, 0, 0));
    // A throwaway 1 by 1 surface serves for measuring, because Create calls this before the
    // off-screen surface is initialised.
    measure.SelectFont(normalFont_);
    const lv::TextMetrics tm = measure.GetTextMetrics();
    int32_t labels = 0;
    for (const float v : {persPlot_->GetBottom(), persPlot_->GetTop()}) {
      labels = std::max(labels, measure.GetTextExtent(lv::FormatCW(L"%.2f", v)).cx);
    }
    // From left to right: 2 pixels at the edge, the height of the upright title, a gap of 2, the
    // widest label and the 4 pixels between label and image. A text height of 16 and labels 46
    // wide give 70.
    const int32_t narrowest = 2 + tm.height + 2 + labels + 4;
    // With a narrowest left margin of 70: a width of 240 gives right 12, left 128 and an image of
    // 100; 200 gives right 6, left 128 and an image of 66; 150 gives right 6, left 84 and an image
    // of 60.
    right = std::clamp(cx - kImageLeft - kMinImageSize, kNarrowRightGap, kImageRightGap);
    left = std::clamp(cx - right - kNarrowMinImage, narrowest, kImageLeft);
  }
  // Has to be set before Layout, which chooses the frequency axis's box by it.
  narrow_ = left < kImageLeft || right < kImageRightGap;
  imageRect_.left = left;
  imageRect_.top = kImageTop;
  // Layout takes the height first, then the width. A client height of 300 leaves 300 - 10 - 40 =
  // 250 for the image.
  Layout(std::max(kMinImageHeight, cy - kImageTop - kImageBottomGap),
         narrow_ ? std::max(kNarrowImageWidth, cx - left - right) : std::max(kMinImageSize, cx - left - right));
}

void CWPlotPersSpecWndw::Layout(int32_t h, int32_t w) {
  // A size that is not positive keeps the previous layout. The left and top edges of imageRect_
  // have to be set by the caller before this.
  if (h <= 0 || w <= 0) {
    return;
  }
  imageRect_.right = imageRect_.left + w;
  imageRect_.bottom = imageRect_.top + h;
  // The image has to be exactly as large as imageRect_: Compute counts the bitmap's columns, while
  // the axes and PixelToValues work from the rectangle.
  persPlot_->SetSize(w, h);
  // Narrowed, the frequency axis's texts keep inside the window.
  freqAxisBox_ = narrow_ ? lv::Rect{0, imageRect_.bottom, std::max(imageRect_.right, surfaceWidth_), imageRect_.bottom + 40}
                         : lv::Rect{imageRect_.left - 50, imageRect_.bottom, imageRect_.right + 50, imageRect_.bottom + 40};
  // With the full left margin of 128 the box runs from 57 to 127. In a narrow window its left edge
  // stops at 2.
  powerAxisBox_ = lv::Rect{std::max(2, imageRect_.left - 71), imageRect_.top, imageRect_.left - 1, imageRect_.bottom};
  InvalidateWindow();
}

void CWPlotPersSpecWndw::OnSize(int32_t cx, int32_t cy) {
  if (cx <= 0 || cy <= 0) {
    return;
  }
  lv::NamedShown("CWPlotPersSpecWndw::OnSize", [&] {
    const int32_t surfaceWidth = std::max(1, cx);
    // An unchanged size has to end here. Compute would otherwise add the held waveform to the
    // image once more for each repeated size message.
    if (offScreen_->GetWidth() == surfaceWidth && offScreen_->GetHeight() == cy) {
      return;
    }
    offScreen_->SetSize(surfaceWidth, cy);
    PlaceImage(surfaceWidth, cy);
    Compute();
    InvalidateWindow();
  });
}

void CWPlotPersSpecWndw::MoveSize(const lv::Rect& geometry) {
  if (!window_) {
    return;
  }
  window_->MoveSize(geometry);
  const lv::Size c = window_->ClientSize();
  // Should a size message for the same client size arrive as well, OnSize finds the surface
  // already that large and returns.
  OnSize(c.cx, c.cy);
}

void CWPlotPersSpecWndw::SetBoundingRect(const lv::Rect& bounds) {
  if (window_) {
    window_->SetBoundingRect(bounds);
  }
}

void CWPlotPersSpecWndw::ShowToolbar(bool shown) {
  if (!SetToolbarShown(shown)) {
    return;
  }
  // The toolbar takes its width from the client area, so the picture is laid out again for the
  // width that is left.
  if (window_) {
    const lv::Size c = window_->ClientSize();
    OnSize(c.cx, c.cy);
  }
  InvalidateWindow();
}

// ---- Messages ----------------------------------------------------------------------

void CWPlotPersSpecWndw::HandleMessage(const lv::WindowMessage& m) {
  using K = lv::WindowMessageKind;
  // The meaning of a and b depends on the kind: a command's id, a client width and height, or a
  // mouse button, where 1 is the left and 2 the right one.
  switch (m.kind) {
    case K::kCommand: OnCommand(static_cast<uint32_t>(m.a)); break;
    case K::kClose: OnClose(); break;
    case K::kSize: OnSize(m.a, m.b); break;
    case K::kPaint: OnPaint(); break;
    case K::kMouseMove: OnMouseMove(m.x, m.y); break;
    case K::kMouseDown:
      if (m.a == 1) {
        OnLButtonDown(m.x, m.y);
      } else if (m.a == 2) {
        OnRButtonDown(m.x, m.y);
      }
      break;
    case K::kMouseUp:
      if (m.a == 1) {
        OnLButtonUp(m.x, m.y);
      }
      break;
    case K::kContextMenu: OnRButtonDown(m.x, m.y); break;
    default: break;
  }
}

void CWPlotPersSpecWndw::OnClose() {
  // Closing only hides the window. The image, the settings and the held waveform stay, so it can
  // be shown again as it was.
  valueWindow_->Hide();
  if (window_) {
    window_->Show(false);
  }
}

void CWPlotPersSpecWndw::CheckItem(uint32_t id, bool checked) {
  for (MenuItem& m : popup_) {
    if (m.id == id) {
      m.checked = checked;
    }
  }
}

void CWPlotPersSpecWndw::SetColors(bool screen) {
  // Sets only the colour indices. The chosen scheme, the menu ticks and pictureDirty_ are left
  // alone, so a caller that wants the change on screen has to redraw.
  textColor_ = screen ? kScreenText : kPaperText;
  gridColor_ = screen ? kScreenGrid : kPaperGrid;
  backgroundColor_ = screen ? kScreenBackground : kPaperBackground;
}

void CWPlotPersSpecWndw::OnCommand(uint32_t id) {
  switch (id) {
    case kCmdCopyImage: lv::NamedShown("CWPlotPersSpecWndw::OnCopyImage", [this] { CopyImage(); }); break;
    case kCmdSaveImage: lv::NamedShown("CWPlotPersSpecWndw::OnSaveImage", [this] { SaveImage(); }); break;
    case kCmdPrintImage: lv::NamedShown("CWPlotPersSpecWndw::OnPrintImage", [this] { PrintImage(); }); break;
    case kCmdSettings:
    case kCmdAxesLimits: DoSettingsDialog(); break;
    case kCmdGridOn: {
      // The tick in the menu is the state that is toggled, and gridOn_ follows it, so the two
      // cannot drift apart here.
      bool ticked = false;
      for (const MenuItem& m : popup_) {
        if (m.id == kCmdGridOn) ticked = m.checked;
      }
      gridOn_ = !ticked;
      CheckItem(kCmdGridOn, gridOn_);
      InvalidateWindow();
      break;
    }
    case kCmdResetPersistence:
      lv::NamedShown("CWPlotPersSpecWndw::OnResetPersistence", [&] {
        // The held waveform is not added again, so the image stays cleared until the next Compute.
        persPlot_->ResetPlot();
      });
      InvalidateWindow();
      break;
    case kCmdScreenScheme:
    case kCmdPaperScheme:
      screenScheme_ = id == kCmdScreenScheme;
      SetColors(screenScheme_);
      CheckItem(kCmdScreenScheme, screenScheme_);
      CheckItem(kCmdPaperScheme, !screenScheme_);
      InvalidateWindow();
      break;
    case kCmdShowHideToolbar: ShowToolbar(!toolbarShown_); break;
    case kCmdLocationTool:
      // A tool change needs no redrawing of the picture. UpdateToolbar shows the pressed tool, and
      // the cursor follows with the next mouse move.
      mouseMode_ = 1;
      UpdateToolbar();
      break;
    case kCmdZoomTool:
      mouseMode_ = 2;
      UpdateToolbar();
      break;
    default: break;
  }
}

// ---- Mouse -----------------------------------------------------------------------------

bool CWPlotPersSpecWndw::PixelToValues(int32_t x, int32_t y, double& freq, double& power) const {
  const lv::Rect& r = imageRect_;
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
    return false;
  }
  // At least 2, so that the divisions by w - 1 and h - 1 below never divide by zero.
  const int32_t w = std::max(2, r.Width());
  const int32_t h = std::max(2, r.Height());
  // Dividing by w - 1 puts the first column exactly on the start and the last on the stop
  // frequency. For 201 columns from -1 to 1 MHz, each column is 10 kHz and column 100 is 0 Hz.
  freq = (x - r.left) * (persPlot_->GetStopFreq() - persPlot_->GetStartFreq()) / (w - 1) + persPlot_->GetStartFreq();
  // Pixel rows count downwards and power upwards, so the distance is taken from the lowest row,
  // bottom - 1. With 101 rows from -100 to 0 dBm each row is 1 dB.
  power = (r.bottom - y - 1) * static_cast<double>(persPlot_->GetTop() - persPlot_->GetBottom()) / (h - 1) +
          persPlot_->GetBottom();
  return true;
}

bool CWPlotPersSpecWndw::IsToolPressed(uint32_t id) const {
  // mouseMode_ is 1 for the location read-out and 2 for the power-axis zoom.
  return (id == kCmdLocationTool && mouseMode_ == 1) || (id == kCmdZoomTool && mouseMode_ == 2);
}

lv::Color CWPlotPersSpecWndw::BackgroundRgb() const { return CWColors::GetRGBColor(backgroundColor_); }

void CWPlotPersSpecWndw::OnLButtonDown(int32_t x, int32_t y) {
  lv::NamedShown("CWPlotPersSpecWndw::OnLButtonDown", [&] {
    const int32_t xs = x;
    double freq = 0.0, power = 0.0;
    if (!persPlot_->IsReady() || !PixelToValues(xs, y, freq, power)) {
      return;
    }
    if (mouseMode_ == 1) {
      // PixelToValues returns an offset from the centre, while the read-out shows the absolute
      // frequency.
      valueWindow_->xValue = freq + centerFreq_;
      // The axis types 2 and 13 are the ones the frequency and power axes pass to MakeAxisLabel.
      valueWindow_->xAxisType = 2;
      valueWindow_->yValue = power;
      valueWindow_->yAxisType = 13;
      valueWindow_->ShowNear(x, y);
      if (window_) window_->Invalidate();
    } else if (mouseMode_ == 2) {
      dragActive_ = true;
      dragStart_ = lv::Point{xs, y};
      // Starts out empty, so OnPaint draws no strip until the mouse has moved vertically.
      dragRect_ = lv::Rect{xs, y, xs, y};
      if (window_) {
        // With the mouse captured, the release also arrives when it happens outside the window;
        // without it the drag could stay active.
        window_->SetCapture();
        window_->Invalidate();
      }
    }
  });
}

void CWPlotPersSpecWndw::OnMouseMove(int32_t x, int32_t y) {
  lastMouse_ = lv::Point{x, y};
  UpdateCursor(x, y);
  if (!dragActive_) {
    return;
  }
  const int32_t xs = x;
  const lv::Rect& r = imageRect_;
  // Outside the image the strip keeps its last shape, although the release position still counts
  // in OnLButtonUp.
  if (xs < r.left || xs >= r.right || y < r.top || y >= r.bottom) {
    return;
  }
  const int32_t sx = dragStart_.x;
  // The strip is 3 pixels wide and lies on the pointer's side of the starting column. Horizontal
  // movement does nothing more, since only the power axis is zoomed.
  if (xs < sx) {
    dragRect_ = lv::Rect{sx - 2, std::min(dragStart_.y, y), sx + 1, std::max(dragStart_.y, y)};
  } else {
    dragRect_ = lv::Rect{sx, std::min(dragStart_.y, y), sx + 3, std::max(dragStart_.y, y)};
  }
  if (window_) window_->Invalidate();
}

void CWPlotPersSpecWndw::OnLButtonUp(int32_t x, int32_t y) {
  // The read-out stands only while the button is held down.
  if (mouseMode_ == 1) {
    valueWindow_->Hide();
    if (window_) window_->Invalidate();
  }
  if (!dragActive_) {
    return;
  }
  lv::NamedShown("CWPlotPersSpecWndw::OnLButtonUp", [&] {
    const lv::Rect& r = imageRect_;
    const double span = static_cast<double>(persPlot_->GetTop() - persPlot_->GetBottom());
    const int32_t h = std::max(2, r.Height());
    // The formula of PixelToValues without its bounds check, so a release above or below the image
    // widens the range. With 101 rows from -100 to 0 dBm, releasing 20 pixels above the image
    // gives 120 * 100 / 100 - 100 = 20 dBm.
    auto powerAt = [&](int32_t py) { return (r.bottom - py - 1) * span / (h - 1) + persPlot_->GetBottom(); };
    const double p0 = powerAt(dragStart_.y);
    const double p1 = powerAt(y);
    (void)x;
    // The drag is ended before anything is computed, so an error further down does not leave it
    // active.
    dragActive_ = false;
    dragRect_ = lv::Rect{};
    if (window_) window_->ReleaseCapture();
    double lo = std::min(p0, p1);
    double hi = std::max(p0, p1);
    // The drag may go up or down, hence the sorting above. If the limits are still no more than 1
    // dB apart after this, Compute goes back to -100 to 0.
    CWPlot2D::MakeNiceLimits(lo, hi, hi - lo > 80.0 ? 10.0 : -1.0);
    minPower_ = static_cast<float>(lo);
    maxPower_ = static_cast<float>(hi);
    persPlot_->ResetPlot();
    Compute();
    InvalidateWindow();
  });
}

void CWPlotPersSpecWndw::OnRButtonDown(int32_t x, int32_t y) {
  if (window_) {
    window_->TrackPopupMenu(popup_, lv::Point{x, y});
  }
}

void CWPlotPersSpecWndw::UpdateCursor(int32_t x, int32_t y) {
  if (!window_) {
    return;
  }
  const lv::Rect& r = imageRect_;
  const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  lv::CursorKind want = window_->Cursor();
  if (inside) {
    if (mouseMode_ == 1) {
      want = lv::CursorKind::kCross;
    } else if (mouseMode_ == 2) {
      want = lv::CursorKind::kSizeVertical;
    }
  } else {
    // Once the pointer has left the image, the read-out no longer belongs to its position and is
    // hidden.
    if (valueWindow_->IsVisible() && !dragActive_) {
      valueWindow_->Hide();
      window_->Invalidate();
    }
    want = lv::CursorKind::kArrow;
  }
  // Mouse moves come in quick succession, so the cursor is set only when it differs.
  if (want != window_->Cursor()) {
    window_->SetCursor(want);
  }
}

// ---- Drawing -----------------------------------------------------------------------------

void CWPlotPersSpecWndw::InvalidateWindow() {
  // For changes to the picture itself. Where only the drag strip or the read-out changed, the
  // callers invalidate window_ directly and the finished surface is used again.
  pictureDirty_ = true;
  if (window_) {
    window_->Invalidate();
  }
}

void CWPlotPersSpecWndw::OnPaint() {
  if (!window_) {
    return;
  }
  const lv::Size c = window_->ClientSize();
  if (c.cx <= 0 || c.cy <= 0) {
    return;
  }
  lv::NamedShown("CWPlotPersSpecWndw::OnPaint", [&] {
    if (pictureDirty_) {
      offScreen_->FillWithColor(backgroundColor_);
      DrawPicture(offScreen_->GetDC());
      // Cleared only after the drawing has succeeded; if DrawPicture throws, the next paint tries
      // again.
      pictureDirty_ = false;
    }
    PresentFrame(offScreen_->GetBitmap(), [this](lv::DeviceContext& dc) {
      // The strip goes into the composed frame and not into the surface, so it vanishes with the
      // next paint and dragging needs no redrawing of the picture.
      if (dragActive_ && !dragRect_.IsEmpty()) {
        dc.SelectPen(lv::Pen::Solid(CWColors::GetRGBColor(textColor_)));
        dc.SelectBrush(lv::Brush::Null());
        dc.Rectangle(dragRect_);
      }
    });
  });
}

void CWPlotPersSpecWndw::DrawPicture(lv::DeviceContext& dc) {
  // Before the first data the axes, grid and titles are drawn alone.
  if (hasImage_ && persPlot_->IsReady()) {
    // Painted first, so that the grid lines and texts lie on top of it.
    persPlot_->Paint(&dc, imageRect_.left, imageRect_.top);
  }
  const lv::Pen oldPen = dc.SelectPen(lv::Pen::Solid(kAxisGrey));
  const lv::Font oldFont = dc.GetFont();
  const lv::Color oldColor = dc.SetTextColor(CWColors::GetRGBColor(textColor_));
  const lv::BkMode oldMode = dc.SetBkMode(lv::BkMode::kTransparent);
  const lv::TextAlign oldAlign = dc.GetTextAlign();
  // Each axis is guarded separately, so one that fails does not take the other with it, and the
  // caller's drawing state below is still restored.
  lv::Swallowed("an axis that cannot be labelled is left out", [&] { DrawFrequencyAxis(dc); });
  lv::Swallowed("an axis that cannot be labelled is left out", [&] { DrawPowerAxis(dc); });
  if (hasImage_ && NotationsFit(dc)) {
    DrawNotations(dc);
  }
  dc.SelectPen(oldPen);
  dc.SelectFont(oldFont);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
  dc.SetTextAlign(oldAlign);
}

void CWPlotPersSpecWndw::DrawFrequencyAxis(lv::DeviceContext& dc) {
  dc.SelectFont(normalFont_);
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
  double f0 = centerFreq_ + persPlot_->GetStartFreq();
  double f1 = centerFreq_ + persPlot_->GetStopFreq();
  std::wstring title;
  double divisor = 1.0;
  CQAxisScale::MakeAxisLabel(2, f0, f1, title, divisor);
  DrawFrequencyAxisTitle(dc, title, narrow_, freqAxisBox_);
  // Beyond 1e12 Hz only the title is drawn, without labels or grid.
  if (std::fabs(f0) > 1e12 || std::fabs(f1) > 1e12) {
    return;
  }
  int32_t labelsRight = freqAxisBox_.left;  // the right end of the last label drawn
  const int32_t w = imageRect_.Width();
  // The axis has ten divisions, and narrow images label only every second, fifth or tenth. Each
  // step divides 10, so both ends are labelled: a width of 400 gives step 2 and six labels.
  const int32_t s = w <= 100 ? 10 : w <= 300 ? 5 : w <= 500 ? 2 : 1;
  f0 /= divisor;
  f1 /= divisor;
  // 10 / s + 1 is the number of labels, for example 3 with a step of 5.
  const int32_t decimals = CQAxisScale::CountDecimals(f0, f1, 10 / s + 1);
  for (int32_t k = 0; k <= 10; k += s) {
    const int32_t x = imageRect_.left + RoundHalfAway(k * static_cast<double>(w) / 10.0);
    if (gridOn_) {
      dc.MoveTo(lv::Point{x, imageRect_.bottom});
      dc.LineTo(lv::Point{x, imageRect_.top});
    }
    const std::wstring label = lv::FormatCW(L"%.*lf", decimals, f0 + k * (f1 - f0) / 10.0);
    DrawFrequencyAxisLabel(dc, x, imageRect_.bottom + 5, label, narrow_, freqAxisBox_, labelsRight);
  }
}

void CWPlotPersSpecWndw::DrawPowerAxis(lv::DeviceContext& dc) {
  const double lo = persPlot_->GetBottom();
  const double hi = persPlot_->GetTop();
  dc.SelectFont(verticalFont_);
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
  std::wstring title;
  double divisor = 1.0;
  CQAxisScale::MakeAxisLabel(13, lo, hi, title, divisor);
  // The RBW and span read-outs stand above the title in the same margin:
  // where they reach across it, the title moves right of them when there
  // is room before the labels, else it is centred in the band below them
  // and shortened with an ellipsis when that band is shorter.
  int32_t bandTop = powerAxisBox_.top;
  int32_t titleX = powerAxisBox_.left;
  const int32_t bandBottom = powerAxisBox_.bottom;
  // NotationsRight measures in the selected font, so the read-outs' font has to be selected before
  // it is asked.
  dc.SelectFont(normalFont_);
  const lv::TextMetrics readOut = dc.GetTextMetrics();
  if (NotationsFit(dc) && NotationsRight(dc) > powerAxisBox_.left) {
    const int32_t labelsLeft = imageRect_.left - 4 - std::max(dc.GetTextExtent(lv::FormatCW(L"%.2f", lo)).cx,
                                                              dc.GetTextExtent(lv::FormatCW(L"%.2f", hi)).cx);
    // With labels starting at 84 and a text height of 16, read-outs ending at 60 need 60 + 3 + 16
    // + 3 = 82, so the title moves to 63. Ending at 65 they need 87, so the title's band starts
    // below them at 50 + 32 + 4 = 86.
    if (NotationsRight(dc) + 3 + readOut.height + 3 <= labelsLeft) {
      titleX = NotationsRight(dc) + 3;
    } else {
      bandTop = std::max(bandTop, spanBox_.top + 2 * readOut.height + 4);
    }
  }
  const int32_t room = bandBottom - bandTop;
  // The title is measured in the upright font, its width standing for the height it takes when
  // turned. The first pass replaces two characters by the ellipsis, later ones drop the ellipsis
  // and one more: Power, Pow…, Po….
  while (title.size() > 2 && dc.GetTextExtent(title).cx > room) {
    title.erase(title.size() - 2);
    title += L'\u2026';
  }
  const int32_t length = dc.GetTextExtent(title).cx;
  // A title that is still too long is left out. The test also keeps the clamp below valid, as its
  // lower bound exceeds the upper one exactly when length is greater than room.
  if (length <= room) {
    const int32_t centre =
        std::clamp((powerAxisBox_.top + powerAxisBox_.bottom) / 2, bandTop + length / 2, bandBottom - (length + 1) / 2);
    dc.SelectFont(verticalFont_);
    dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
    dc.TextOut(titleX, centre, title);
  }
  dc.SelectFont(normalFont_);
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kBaseline});
  const lv::TextMetrics tm = dc.GetTextMetrics();
  const int32_t h = imageRect_.Height();
  const int32_t s = h <= 80 ? 10 : h <= 130 ? 5 : h <= 230 ? 2 : 1;
  for (int32_t k = 0; k <= 10; k += s) {
    // Counted from the top, so k = 0 is the lower edge: with a height of 250, k = 2 lies 200
    // pixels below the top.
    const int32_t y = imageRect_.top + RoundHalfAway(h * (10 - k) / 10.0);
    if (gridOn_) {
      dc.MoveTo(lv::Point{imageRect_.left, y});
      dc.LineTo(lv::Point{imageRect_.right, y});
    }
    // The lowest label stands just above the frequency axis's labels.
    const int32_t baseline = k == 0 ? std::min(y + tm.ascent / 2, imageRect_.bottom + 4 + tm.internalLeading - tm.descent)
                                    : y + tm.ascent / 2;
    // The text ends 4 pixels left of the image, the gap that PlaceImage and NotationsFit also
    // reckon with. From -100 to 0, k = 3 reads -70.00.
    dc.TextOut(imageRect_.left - 4, baseline, lv::FormatCW(L"%.2f", lo + k * (hi - lo) / 10.0));
  }
}

bool CWPlotPersSpecWndw::NotationsFit(lv::DeviceContext& dc) const {
  if (!narrow_) {
    return true;
  }
  const lv::Font old = dc.SelectFont(normalFont_);
  int32_t labels = 0;
  for (const float v : {persPlot_->GetBottom(), persPlot_->GetTop()}) {
    labels = std::max(labels, dc.GetTextExtent(lv::FormatCW(L"%.2f", v)).cx);
  }
  // An image starting at 84 with labels 40 wide leaves 84 - 4 - 40 = 40 pixels, so the read-outs
  // may end at 36 at most.
  const bool fit = NotationsRight(dc) + 4 <= imageRect_.left - 4 - labels;
  dc.SelectFont(old);
  return fit;
}

int32_t CWPlotPersSpecWndw::NotationsRight(lv::DeviceContext& dc) const {
  wchar_t rbw[kFrequencyTextSize] = {};
  wchar_t span[kFrequencyTextSize] = {};
  FormatFrequencyWithUnits(effectiveRBW_, rbw);
  FormatFrequencyWithUnits(persPlot_->GetStopFreq() - persPlot_->GetStartFreq(), span);
  int32_t widest = 0;
  // These have to be the texts DrawNotations writes, or the fit test and the title's place no
  // longer match what is drawn. The left edge of rbwBox_ serves for both read-outs because both
  // boxes start at the same x.
  for (const wchar_t* t : {L"RBW", L"Span", static_cast<const wchar_t*>(rbw), static_cast<const wchar_t*>(span)}) {
    widest = std::max(widest, dc.GetTextExtent(t).cx);
  }
  return rbwBox_.left + widest;
}

void CWPlotPersSpecWndw::DrawNotations(lv::DeviceContext& dc) {
  dc.SelectFont(normalFont_);
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kLeft, lv::VAlign::kTop});
  dc.SetTextColor(CWColors::GetRGBColor(textColor_));
  const lv::TextMetrics tm = dc.GetTextMetrics();
  wchar_t text[kFrequencyTextSize] = {};
  dc.TextOut(rbwBox_.left, rbwBox_.top, L"RBW");
  FormatFrequencyWithUnits(effectiveRBW_, text);
  dc.TextOut(rbwBox_.left, rbwBox_.top + tm.height, text);
  dc.TextOut(spanBox_.left, spanBox_.top, L"Span");
  FormatFrequencyWithUnits(persPlot_->GetStopFreq() - persPlot_->GetStartFreq(), text);
  dc.TextOut(spanBox_.left, spanBox_.top + tm.height, text);
}

// ---- Copy, save, print ------------------------------------------------------------------

lv::Size CWPlotPersSpecWndw::PictureSize() const {
  // With full margins the axis box reaches 50 pixels past the image and so 20 past the client
  // area: a client of 600 by 300 gives a picture of 620 by 301. In a low window the span read-out
  // sets the height instead.
  return lv::Size{std::max(1, freqAxisBox_.right), std::max(1, std::max(freqAxisBox_.bottom, spanBox_.bottom) + 1)};
}

void CWPlotPersSpecWndw::CopyImage() {
  // Copies at the size of the surface on screen, not at PictureSize.
  CopyPicture(lv::Size{offScreen_->GetWidth(), offScreen_->GetHeight()});
}

void CWPlotPersSpecWndw::SaveImage() {
  SavePicture(L"Persistence spectrum.png", ImageFileType::kPng);  // PNG, for the default name
}

void CWPlotPersSpecWndw::PrintImage() { PrintPicture(L"Persistence Spectrum"); }
