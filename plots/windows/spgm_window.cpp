/*
 * Shows a recorded complex waveform as a coloured picture of power over frequency and time, with
 * axes, colour scale and mouse zoom. Data is copied in first; a computation then fits the layout
 * to the window, turns the settings into usable numbers, cuts out the samples needed and runs the
 * engine, which afterwards draws its bitmap. Painting combines that bitmap with scales and texts
 * off screen, so a change of grid or colour scheme needs a repaint and no new computation. Zooming
 * writes new ranges into the same settings that the dialog edits. The computation corrects these
 * settings in place, so later readers see the values really used.
 */
#include "plots/windows/spgm_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/call_stack.h"
#include "core/dates.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "core/numbers.h"
#include "core/spectral/dsp_window.h"
#include "core/spectral/spectrogram.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/image_dc.h"
#include "platform/gui/printing.h"
#include "platform/gui/svg_dc.h"
#include "platform/text.h"
#include "plots/axis_scale.h"
#include "plots/color_map.h"
#include "plots/colors.h"
#include "plots/offscreen_dc.h"
#include "plots/plot_spgm.h"
#include "plots/windows/image_file_name.h"
#include "plots/windows/spgm_dialog.h"
#include "plots/windows/settings_change.h"
#include "plots/windows/value_window.h"

namespace {

constexpr lv::Color kAxisGrey = lv::MakeRgb(128, 128, 128);
constexpr lv::Color kWindowFrame = lv::MakeRgb(0, 0, 0);
// Half the frequency span the axis is labelled over before the first data.
constexpr double kEmptyHalfSpan = 1e6;
constexpr int32_t kImageLeft = 129;  // colour-scale box right + 66
constexpr int32_t kImageTop = 10;
constexpr int32_t kRightMargin = 30;
constexpr int32_t kBottomMargin = 40;
// With both full margins this asks for a window 129 + 30 + 100 = 259 pixels wide; below that
// ImageMargins starts to give up space.
constexpr int32_t kMinImageSize = 100;
// A short window keeps its frequency axis inside: the image may be as short
// as this (its width keeps the minimum above).
constexpr int32_t kMinImageHeight = 30;
// A window too narrow for the margins above: the right gap may shrink to
// this and the image to this width.
constexpr int32_t kNarrowRightGap = 6;
constexpr int32_t kNarrowImageWidth = 10;
// ... and the image gets narrower than the smallest size down to this
// before the margins give way.
constexpr int32_t kNarrowMinImage = 60;

// A title reading upwards at x, centred between top and bottom, shortened
// with an ellipsis where that band is shorter than the title (the vertical
// font is selected).
void DrawFittedTitle(lv::DeviceContext& dc, int32_t x, int32_t top, int32_t bottom, std::wstring title) {
  const int32_t room = bottom - top;
  const lv::Font vertical = dc.SelectFont(lv::NormalFont());  // measured along its baseline
  // Each pass removes the last two characters and adds one ellipsis, so the text gets one shorter
  // and the loop ends. From the second pass on, one of the two removed is the old ellipsis:
  // "Magnitude" becomes "Magnitu…" and then "Magnit…".
  while (title.size() > 2 && dc.GetTextExtent(title).cx > room) {
    title.erase(title.size() - 2);
    title += L'\u2026';
  }
  // Measured again because the loop also stops at two characters. A title that is still too long
  // is left out altogether.
  const bool fits = dc.GetTextExtent(title).cx <= room;
  dc.SelectFont(vertical);
  if (fits) dc.TextOut(x, (top + bottom) / 2, title);
}

// The drag rectangle along one axis, from the press at start to the mouse at
// now: the dragged span when that axis zooms, else a three-pixel mark at the
// start on the side the mouse went.
void DragExtent(int32_t start, int32_t now, bool zooms, int32_t& low, int32_t& high) {
  // The high end is exclusive. A zooming drag from 100 to 140 gives 100 to 141, so the pixel under
  // the mouse is inside; without zoom the mark is 100 to 103, or 98 to 101 when the mouse went the
  // other way.
  if (zooms) {
    low = std::min(start, now);
    high = std::max(start, now) + 1;
  } else if (now < start) {
    low = start - 2;
    high = start + 1;
  } else {
    low = start;
    high = start + 3;
  }
}

bool IsKnownShape(int32_t shape) { return shape >= kWindowRectangular && shape <= kWindowGaussian430; }

}  // namespace

// The engine and the drawing surface exist from the start, the window does not until Create.
// Methods that may run earlier therefore test window_ first.
CWPlotSpgmWndw::CWPlotSpgmWndw()
    : engine_(std::make_unique<CWPlotSpgm>()), surface_(std::make_unique<CWOffScreenDC>()) {}

CWPlotSpgmWndw::~CWPlotSpgmWndw() {
  if (window_) window_->SetMessageHandler({});  // before the members go
}

// ---- Creation and layout ----------------------------------------------------

void CWPlotSpgmWndw::Create(const lv::FrameWindow& parent, const std::wstring& title, const lv::Rect& geometry) {
  CreatePlotWindow(parent, title, geometry,
                   {{kCmdValueTool, L"Value Tool"},
                    {0, nullptr},
                    {kCmdTimeZoomTool, L"Time Axis Zoom Tool"},
                    {kCmdFreqZoomTool, L"Frequency Axis Zoom Tool"},
                    {kCmdBothZoomTool, L"Both Axes Zoom Tool"},
                    {kCmdAutoLimits, L"Auto Limits", ToolKind::kCommand}});
  // Must follow the window's creation, because the first layout reads the client size from it.
  OnCreate();
}

void CWPlotSpgmWndw::OnCreate() {
  lv::Named("CWPlotSpgmWndw::OnCreate", [&] {
    const lv::Size client = window_->ClientSize();
    // These places are fixed from the window's left edge. Layout may later shorten the colour
    // scale, and DrawNotations may move the two read-outs up.
    colorScaleRect_ = lv::Rect{48, 10, 63, 130};
    colorScaleBox_ = lv::Rect{3, 10, 63, 130};
    rbwBox_ = lv::Rect{3, 150, 63, 180};
    spanBox_ = lv::Rect{3, 190, 63, 220};
    int32_t left = kImageLeft;
    int32_t right = kRightMargin;
    ImageMargins(client.cx, &left, &right);
    // Set before Layout, which keeps the left and top edges found here and replaces the other two.
    // A client area of 800 by 600 gives an image of 800 - 129 - 30 = 641 by 600 - 10 - 40 = 550
    // pixels.
    imageRect_ = lv::Rect{left, kImageTop, client.cx - right, client.cy - kBottomMargin};
    Layout(std::max(kMinImageHeight, client.cy - kImageTop - kBottomMargin),
           std::max(narrow_ ? kNarrowImageWidth : kMinImageSize, client.cx - left - right));
    // The colour map needs its type before the strip is made from it. The strip also comes after
    // Layout, which has by then settled its height.
    engine_->GetColorMap().SetType(settings_.colorMapType);
    MakeColorScale();
    surface_->Initialize(std::max(1, client.cx), std::max(1, client.cy));
  });
}

void CWPlotSpgmWndw::MakeColorScale() {
  colorScale_ = engine_->GetColorMap().MakeColorScale(nullptr, colorScaleRect_.Width(), colorScaleRect_.Height());
}

void CWPlotSpgmWndw::ImageMargins(int32_t cx, int32_t* left, int32_t* right) {
  // Kept for Layout, which widens the frequency axis box to the window's edge in narrow mode.
  // ImageMargins must therefore run before Layout whenever the width changes.
  surfaceWidth_ = cx;
  *left = kImageLeft;
  *right = kRightMargin;
  // Worked widths, as long as the labels leave room: 240 gives a right gap of 11 and a full left
  // margin, so the image has 100 pixels. At 200 the gap is down to 6 and the image to 65. At 150
  // the image stays at 60 and the left margin shrinks to 84.
  if (cx < kImageLeft + kRightMargin + kMinImageSize) {
    // A narrow window (one of sixteen arranged) gives up the right gap
    // first, then image width, then the colour scale and the left margin
    // down to the time axis's title and labels.
    lv::ImageDc measure(1, 1, lv::MakeRgb(0, 0, 0));
    measure.SelectFont(lv::NormalFont());
    const lv::TextMetrics tm = measure.GetTextMetrics();
    // The least left margin holds the upright title, as wide as the font is high, and a time label
    // of six characters, with small gaps around them.
    const int32_t narrowest = 2 + tm.height + 2 + measure.GetTextExtent(L"00.000").cx + 4;
    *right = std::clamp(cx - kImageLeft - kMinImageSize, kNarrowRightGap, kRightMargin);
    *left = std::clamp(cx - *right - kNarrowMinImage, narrowest, kImageLeft);
  }
  narrow_ = *left < kImageLeft || *right < kRightMargin;
}

// Tells whether the RBW and span texts end before the time labels begin. With the full left margin
// they do without measuring. Otherwise the same strings that DrawNotations prints are measured:
// with the image at 84 and labels 36 wide, the texts must end by 84 - 4 - 36 = 44, so from 3 and
// with a gap of 4 the widest may take 37 pixels.
bool CWPlotSpgmWndw::NotationsFit(lv::DeviceContext& dc) const {
  if (imageRect_.left >= kImageLeft) return true;
  dc.SelectFont(lv::NormalFont());
  wchar_t rbw[kFrequencyTextSize];
  wchar_t span[kFrequencyTextSize];
  FormatFrequencyWithUnits(effectiveRBW_, rbw);
  FormatFrequencyWithUnits(engine_->stopFreq - engine_->startFreq, span);
  int32_t widest = 0;
  for (const wchar_t* t : {L"RBW", L"Span", static_cast<const wchar_t*>(rbw), static_cast<const wchar_t*>(span)}) {
    widest = std::max(widest, dc.GetTextExtent(t).cx);
  }
  return rbwBox_.left + widest + 4 <= imageRect_.left - 4 - dc.GetTextExtent(L"00.000").cx;
}

void CWPlotSpgmWndw::Layout(int32_t height, int32_t width) {
  // An impossible size is ignored as a whole, so the rectangles and the engine's row and column
  // counts stay in step with each other.
  if (height <= 0 || width <= 0) return;
  imageRect_.right = imageRect_.left + width;
  imageRect_.bottom = imageRect_.top + height;
  // One row for each pixel line and one column for each pixel column. Compute compares the
  // engine's counts with the window to learn whether a new layout is due.
  engine_->SetNumPoints(height, width);
  // Narrowed, the frequency axis's texts keep inside the window.
  freqAxisBox_ = narrow_ ? lv::Rect{0, imageRect_.bottom, std::max(imageRect_.right, surfaceWidth_), imageRect_.bottom + 40}
                        : lv::Rect{imageRect_.left - 50, imageRect_.bottom, imageRect_.right + 50, imageRect_.bottom + 40};
  timeAxisBox_ = lv::Rect{std::max(2, imageRect_.left - 61), imageRect_.top, imageRect_.left - 1, imageRect_.bottom};
  // The colour scale ends at the image's bottom in a window too short for
  // its 120 pixels, so that its lowest label stays inside.
  const int32_t scaleBottom = std::clamp(imageRect_.bottom, colorScaleRect_.top + 30, colorScaleRect_.top + 120);
  // A bottom of zero means that OnCreate has not placed the scale yet. The strip is made again
  // just where one exists; during creation OnCreate makes the first one after this call.
  if (colorScaleRect_.bottom != scaleBottom && colorScaleRect_.bottom != 0) {
    colorScaleRect_.bottom = scaleBottom;
    colorScaleBox_.bottom = scaleBottom;
    if (!colorScale_.IsNull()) MakeColorScale();
  }
  Invalidate();
}

void CWPlotSpgmWndw::Invalidate() {
  if (window_) window_->Invalidate();
}

void CWPlotSpgmWndw::SetBoundingRect(const lv::Rect& bounds) {
  if (window_) window_->SetBoundingRect(bounds);
}

// ---- Data and computation -----------------------------------------------------

void CWPlotSpgmWndw::SetInputData(const CQCArrayTD* data) {
  lv::Named("CWPlotSpgmWndw::SetInputData", [&] {
    // Null is refused by an exception before the held waveform is touched, so the earlier data
    // survives. This method computes nothing; the caller has to ask for that.
    if (data == nullptr) throw new CQError(3);
    if (input_ == nullptr) {
      // The nothrow form returns null when memory runs out, which the next line turns into the
      // error type used throughout this code.
      input_.reset(new (std::nothrow) CQCArrayTD());
      if (input_ == nullptr) throw new CQError(1);
    }
    input_->Set(data);
    // Time on this window counts from the first sample: the origin moves
    // into the start time of the recording.
    CQDateTime& stamp = input_->StartDateTime();
    // A recording stamped 12:00:00 with an origin of 0.5 s becomes one stamped 12:00:00.5 with
    // origin 0. The origin has to be added here before it is cleared below, or the offset would be
    // lost.
    stamp.second += input_->GetTimeOrigin();
    // A stamp whose day, month and year are all zero carries no date, so its seconds just grow.
    // With a date, whole days that overflow from the time of day are carried into the day before
    // the date is put in order.
    if (stamp.day != 0 || stamp.month != 0 || stamp.year != 0) {
      const int days = NormalizeTimeOfDay(stamp);
      stamp.day += days;
      stamp.Normalize();
    }
    input_->SetTimeOrigin(0.0);
  });
}

void CWPlotSpgmWndw::CalcInputDataPoints(double sampleRate, double rbwHz, double range, int32_t shape,
                                         int32_t rows, int32_t* halfLength, int32_t* numPoints) {
  lv::Named("CWPlotSpgmWndw::CalcInputDataPoints", [&] {
    *halfLength = 0;
    *numPoints = 0;
    // A window of fewer than two samples leaves both results at zero, and Compute reports that as
    // a bandwidth that is too large.
    const int32_t length = CalcWindowLengthForRBW(sampleRate, rbwHz, shape);
    if (length < 2) return;
    const int32_t h = length / 2;
    int64_t step = 1;
    if (rows > 1) {
      // The spacing of rows in samples, raised by one when the rounded value would not cover the
      // range. At 1 MHz, 1 ms and 301 rows, 1000 / 300 rounds to 3; 300 steps of 3 reach 0.9 ms,
      // so the step becomes 4. A positive range too short for one sample per row gets a step of 1
      // in the same way.
      const int64_t m = RoundToInt64(sampleRate * range / (rows - 1));
      step = range > (rows - 1) * static_cast<double>(m) / sampleRate ? m + 1 : m;
    }
    // Rows are centred on their samples, so half a window is needed before the first centre and
    // after the last. In the example above, with a half length of 32, this is 300 * 4 + 64 + 1 =
    // 1265. The sum is made in 64 bits so that the check below sees the true size.
    const int64_t n = static_cast<int64_t>(rows - 1) * step + 2 * static_cast<int64_t>(h) + 1;
    // More samples than an array holds cannot be analysed.
    if (n > INT32_MAX) throw new CQError("Time range too long for the number of rows.");
    *halfLength = h;
    *numPoints = static_cast<int32_t>(n);
  });
}

// The n samples of the held waveform from sample first on, zeros where that
// reaches outside it, with the time origin of its first sample (what
// CQCArrayTD::MakeCopyOfSubset gives). The block is kept between
// computations, so a new waveform of the same size costs one copy and no
// fresh pages.
void CWPlotSpgmWndw::FillSubset(int32_t first, int32_t n) {
  if (subset_ == nullptr) {
    subset_.reset(new (std::nothrow) CQCArrayTD());
    if (subset_ == nullptr) throw new CQError(1);
  }
  if (subset_->GetNumPoints() != n) subset_->SetSize(n);
  CQComplex* out = subset_->GetDataPtr();
  const int64_t points = input_->GetNumPoints();
  // Splits the block into leading zeros, copied samples and trailing zeros, which add up to n.
  // With first = -3, n = 10 and 5 samples held, the parts are 3, 5 and 2. A block wholly before
  // the data becomes all lead and one wholly after it all tail, so nothing outside the input is
  // read.
  const int64_t begin = std::clamp<int64_t>(first, 0, points);
  const int64_t end = std::clamp<int64_t>(static_cast<int64_t>(first) + n, 0, points);
  const int64_t lead = std::clamp<int64_t>(begin - first, 0, n);
  const int64_t copied = std::max<int64_t>(end - begin, 0);
  const int64_t tail = n - lead - copied;
  if (lead > 0) CQArrayMath::ZeroFill(out, static_cast<int>(lead));
  if (copied > 0) CQArrayMath::CopyArray(input_->GetDataPtr() + begin, out + lead, static_cast<int>(copied));
  if (tail > 0) CQArrayMath::ZeroFill(out + lead + copied, static_cast<int>(tail));
  const double r = input_->GetSampleRate();
  subset_->SetSampleRate(r);
  // The origin follows the first sample of the block even when that is a padded zero: first = -3
  // at 1000 samples per second lies 0.003 s before the input's origin. This keeps the times on the
  // axis true to the recording.
  subset_->SetTimeOrigin(static_cast<double>(first) / r + input_->GetTimeOrigin());
  subset_->SetCenterFreq(input_->GetCenterFreq());
  subset_->SetBandwidth(input_->GetBandwidth());
  subset_->SetValid(input_->IsValid());
}

void CWPlotSpgmWndw::Compute() {
  lv::Named("CWPlotSpgmWndw::Compute", [&] {
    // Without a window the size is worked back from the present image and the full margins, so a
    // computation can run before or without one.
    const lv::Size client = window_ ? window_->ClientSize() : lv::Size{imageRect_.right + kRightMargin,
                                                                         imageRect_.bottom + kBottomMargin};
    int32_t left = kImageLeft;
    int32_t right = kRightMargin;
    ImageMargins(client.cx, &left, &right);
    const int32_t rows = std::max(kMinImageHeight, client.cy - imageRect_.top - kBottomMargin);
    const int32_t columns = std::max(narrow_ ? kNarrowImageWidth : kMinImageSize, client.cx - left - right);
    // The layout is brought up to date before the data is looked at, so an empty window also
    // follows a change of size. The left edge is compared too, because it can move in a narrow
    // window while the counts stay the same.
    if (rows != engine_->rows || columns != engine_->columns || left != imageRect_.left) {
      imageRect_.left = left;
      Layout(rows, columns);
    }

    if (input_ == nullptr || input_->GetNumPoints() <= 0 || input_->GetDataPtr() == nullptr) return;
    const int32_t points = input_->GetNumPoints();
    const double r = input_->GetSampleRate();
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero and negative ones.
    if (!(r > 0.0)) throw new CQError("Invalid input sample rate.");

    // The scale must span more than 1 dB: limits of -50 and -49 are already replaced by -100 and
    // 0. This also catches limits in the wrong order, and the correction is stored in the
    // settings.
    if (settings_.maxPower <= settings_.minPower + 1.0f) {
      settings_.minPower = -100.0f;
      settings_.maxPower = 0.0f;
    }

    double f0;
    double f1;
    const double b = input_->GetBandwidth();
    // For valid input the automatic range lies on both sides of the centre, otherwise it starts at
    // 0. At 10 MHz sample rate a bandwidth of 4 MHz gives -2 to 2 MHz or 0 to 4 MHz. With no
    // bandwidth given, half the sample rate sets the limits: -5 to 5 MHz or 0 to 5 MHz.
    if (settings_.autoFreqRange) {
      if (input_->IsValid()) {
        f0 = b > 0.0 ? -b / 2.0 : -r / 2.0;
        f1 = b > 0.0 ? b / 2.0 : r / 2.0;
      } else {
        f0 = 0.0;
        f1 = b > 0.0 ? b : r / 2.0;
      }
    } else {
      // Empty or reversed limits are replaced by the full width of the sample rate. A zoom click
      // without any drag ends here, since both its ends are the same frequency.
      if (!(settings_.startFreq < settings_.stopFreq)) {
        settings_.startFreq = -r / 2.0;
        settings_.stopFreq = r / 2.0;
      }
      f0 = settings_.startFreq;
      f1 = settings_.stopFreq;
    }

    double bandwidth;
    if (settings_.autoRBW) {
      bandwidth = r / 400.0;
    } else {
      // A manual bandwidth must exceed the sample rate divided by the number of samples. For 1000
      // samples at 1 MHz that is 1 kHz, and a setting at or below it becomes 1 MHz / 400 = 2500
      // Hz.
      if (!(settings_.rbw > r / points)) settings_.rbw = r / 400.0;
      bandwidth = settings_.rbw;
    }

    const double whole = points / r;
    double range;
    if (settings_.autoTimeRange) {
      range = whole;
    } else {
      // A manual range needs at least one sample period per row and may not be longer than the
      // recording; otherwise the whole length is taken. With 550 rows at 1 MHz the shortest range
      // accepted is 0.55 ms.
      if (!(settings_.timeRange >= rows / r) || settings_.timeRange > whole) settings_.timeRange = whole;
      range = settings_.timeRange;
    }

    // A shape the analysis has no window for (an old settings file) takes
    // the default Gaussian.
    if (!IsKnownShape(settings_.windowShape)) settings_.windowShape = CQAltTDSpgm::kDefaultWindowShape;

    int32_t h = 0;
    int32_t n = 0;
    CalcInputDataPoints(r, bandwidth, range, settings_.windowShape, rows, &h, &n);
    if (n == 0) throw new CQError("RBW too large. Please select a smaller value.");

    // Starts half a window early so that the first row is centred on timeStart_. At the very start
    // of a recording this is negative, for instance -32 for a half length of 32, and FillSubset
    // pads those places with zeros.
    const int64_t first = RoundToInt64((timeStart_ - input_->GetTimeOrigin()) * r) - h;
    // Checked while still in 64 bits, because the cast on the next line would silently change a
    // value that does not fit.
    if (first < INT32_MIN || first > INT32_MAX) throw new CQError("Invalid time start.");
    FillSubset(static_cast<int32_t>(first), n);
    engine_->SetInputData(subset_.get());
    // The automatic choices are switched off in the engine because this method has already made
    // them. Leaving them on would let the engine choose its own limits instead of those worked out
    // above.
    engine_->oneSampleStep = false;
    engine_->timeRange = range;
    engine_->autoFreqRange = false;
    engine_->startFreq = f0;
    engine_->stopFreq = f1;
    engine_->autoRBW = false;
    engine_->rbw = bandwidth;
    engine_->windowShape = settings_.windowShape;
    engine_->minPower = settings_.minPower;
    engine_->maxPower = settings_.maxPower;
    engine_->ComputeSpgm();

    // The engine's values are read back after the run, so the read-out and the dialog show what
    // was used. A manual bandwidth stays in the settings as entered, while the figure on the plot
    // comes from effectiveRBW_.
    effectiveRBW_ = engine_->rbw;
    if (settings_.autoRBW) settings_.rbw = effectiveRBW_;
    settings_.timeRange = engine_->timeRange;
    settings_.startFreq = engine_->startFreq;
    settings_.stopFreq = engine_->stopFreq;
  });
}

// The order matters: the bitmap is drawn from the computed result, then a repaint is asked for. An
// exception from Compute skips both later steps, and this method does not show it, so message
// handlers call it inside a NamedShown scope.
void CWPlotSpgmWndw::ComputeAndDraw() {
  Compute();
  engine_->DrawSpgm();
  Invalidate();
}

void CWPlotSpgmWndw::ClearImage() {
  engine_->GetBitmap().ResetContent();
  Invalidate();
}

// ---- Settings -----------------------------------------------------------------

CWPlotSpgmSettings CWPlotSpgmWndw::GetSettings() const { return settings_; }

// Takes the settings as they are, without computing or repainting. The map type is compared before
// the assignment, which would otherwise make the two equal and hide the change.
void CWPlotSpgmWndw::StoreSettings(const CWPlotSpgmSettings& s) {
  const bool newMap = s.colorMapType != settings_.colorMapType;
  settings_ = s;
  if (newMap) {
    engine_->GetColorMap().SetType(settings_.colorMapType);
    if (!colorScale_.IsNull()) MakeColorScale();
  }
}

void CWPlotSpgmWndw::DoSettingsDialog() {
  CWPlotSpgmSettings result;
  // The result struct is filled on acceptance alone, so after a false answer it must not be
  // applied.
  if (!RunSettingsDialog(GetSettings(), result)) return;
  ApplySettings(result);
}

bool CWPlotSpgmWndw::RunSettingsDialog(const CWPlotSpgmSettings& current, CWPlotSpgmSettings& result) {
  CWPlotSpgmDlg dlg;
  dlg.autoTimeRange = current.autoTimeRange;
  dlg.timeRange = current.timeRange;
  dlg.autoFreqRange = current.autoFreqRange;
  dlg.startFreq = current.startFreq;
  dlg.stopFreq = current.stopFreq;
  dlg.autoRBW = current.autoRBW;
  dlg.rbw = current.rbw;
  dlg.windowShape = current.windowShape;
  dlg.minPower = current.minPower;
  dlg.maxPower = current.maxPower;
  dlg.colorMapType = current.colorMapType;
  // Only Accept applies: Cancel, Escape and the close box answer 0.
  if (dlg.DoModal() != 1) return false;
  result.autoTimeRange = dlg.autoTimeRange;
  result.timeRange = dlg.timeRange;
  result.autoFreqRange = dlg.autoFreqRange;
  result.startFreq = dlg.startFreq;
  result.stopFreq = dlg.stopFreq;
  result.autoRBW = dlg.autoRBW;
  result.rbw = dlg.rbw;
  result.windowShape = dlg.windowShape;
  result.minPower = dlg.minPower;
  result.maxPower = dlg.maxPower;
  result.colorMapType = dlg.colorMapType;
  return true;
}

void CWPlotSpgmWndw::ApplySettings(const CWPlotSpgmSettings& s) {
  lv::NamedShown("CWPlotSpgmWndw::DoSettingsDialog", [&] {
    // The flags are gathered with |=, which runs its right side regardless of the result so far. A
    // short-circuiting || would skip the later stores after the first change. A manual value is
    // looked at when its automatic flag is off, since Compute replaces it otherwise.
    bool changed = StoreIfChanged(settings_.autoTimeRange, s.autoTimeRange);
    if (!settings_.autoTimeRange) changed |= StoreIfApart(settings_.timeRange, s.timeRange, 1e-9);
    changed |= StoreIfChanged(settings_.autoFreqRange, s.autoFreqRange);
    if (!settings_.autoFreqRange) {
      changed |= StoreIfApart(settings_.startFreq, s.startFreq, 1.0);
      changed |= StoreIfApart(settings_.stopFreq, s.stopFreq, 1.0);
    }
    changed |= StoreIfChanged(settings_.autoRBW, s.autoRBW);
    if (!settings_.autoRBW) changed |= StoreIfApart(settings_.rbw, s.rbw, 1.0);
    changed |= StoreIfChanged(settings_.windowShape, s.windowShape);
    changed |= StoreIfApart(settings_.minPower, s.minPower, 0.01f);
    changed |= StoreIfApart(settings_.maxPower, s.maxPower, 0.01f);
    // The new map is set and the strip made again before drawing, so the picture and its scale use
    // the same colours. The two branches keep a change of map together with other changes down to
    // a single computation.
    if (s.colorMapType != settings_.colorMapType) {
      engine_->GetColorMap().SetType(s.colorMapType);
      settings_.colorMapType = s.colorMapType;
      MakeColorScale();
      ComputeAndDraw();
    } else if (changed) {
      ComputeAndDraw();
    }
  });
}

// ---- Messages -------------------------------------------------------------------

void CWPlotSpgmWndw::HandleMessage(const lv::WindowMessage& m) {
  switch (m.kind) {
    case lv::WindowMessageKind::kSize:
      OnSize(m.a, m.b);
      break;
    case lv::WindowMessageKind::kPaint:
      OnPaint();
      break;
    case lv::WindowMessageKind::kClose:
      window_->Show(false);  // closing only hides
      break;
    case lv::WindowMessageKind::kCommand:
      OnCommand(static_cast<uint32_t>(m.a));
      break;
    case lv::WindowMessageKind::kMouseDown:
      // The message carries the button in its first argument: 1 is the left one, which starts
      // tools, and 2 the right one, which opens the menu. A context menu message opens the same
      // menu.
      if (m.a == 1) OnLButtonDown(m.x, m.y);
      if (m.a == 2) OnRButtonDown(m.x, m.y);
      break;
    case lv::WindowMessageKind::kMouseUp:
      if (m.a == 1) OnLButtonUp(m.x, m.y);
      break;
    case lv::WindowMessageKind::kContextMenu:
      OnRButtonDown(m.x, m.y);
      break;
    case lv::WindowMessageKind::kMouseMove:
      OnMouseMove(m.x, m.y);
      break;
    default:
      break;
  }
}

void CWPlotSpgmWndw::OnSize(int32_t cx, int32_t cy) {
  lv::NamedShown("CWPlotSpgmWndw::OnSize", [&] {
    // An empty size, as a window without visible client area may report, keeps the last layout and
    // result.
    if (cx <= 0 || cy <= 0) return;
    const int32_t width = std::max(1, cx);
    // A repeated message with an unchanged size stops here, which spares a full computation.
    if (surface_->GetWidth() == width && surface_->GetHeight() == cy) return;
    surface_->SetSize(width, cy);
    Compute();
    engine_->DrawSpgm();
    Invalidate();
  });
}

void CWPlotSpgmWndw::ShowToolbar(bool shown) {
  // Showing or hiding the toolbar changes the room left for the plot, so the new client size is
  // sent through OnSize. Without a window that size is empty and OnSize does nothing. The repaint
  // after it covers the case where the size stayed the same.
  if (!SetToolbarShown(shown)) return;
  const lv::Size client = window_ ? window_->ClientSize() : lv::Size{};
  OnSize(client.cx, client.cy);
  Invalidate();
}

std::vector<lv::MenuItem> CWPlotSpgmWndw::PopupMenuItems() const {
  // The list is built anew for each opening, so its check marks show the present state. The two
  // colour schemes share one flag, and exactly one of them is marked.
  auto checkable = [](uint32_t id, const wchar_t* text, bool checked) {
    lv::MenuItem m = lv::MenuItem::Command(id, text);
    m.checkable = true;
    m.checked = checked;
    return m;
  };
  return {
      lv::MenuItem::Command(kCmdCopyImage, L"Copy Image"),
      lv::MenuItem::Command(kCmdSaveImage, L"Save Image..."),
      lv::MenuItem::Command(kCmdPrintImage, L"Print Image..."),
      lv::MenuItem::Separator(),
      lv::MenuItem::Command(kCmdSettings, L"Settings..."),
      checkable(kCmdGridOn, L"Grid On", gridOn_),
      lv::MenuItem::Separator(),
      checkable(kCmdScreenScheme, L"Screen Color Scheme", screenScheme_),
      checkable(kCmdPaperScheme, L"Paper Color Scheme", !screenScheme_),
      lv::MenuItem::Command(kCmdShowHideToolbar, L"Show/Hide Toolbar"),
  };
}

void CWPlotSpgmWndw::SetScheme(bool screen) {
  screenScheme_ = screen;
  // These are indices that CWColors turns into colours while painting. Nothing is computed from
  // them, so a caller needs just a repaint afterwards.
  textColor_ = screen ? 10 : 0;
  gridColor_ = 2;
  backgroundColor_ = screen ? 0 : 1;
}

void CWPlotSpgmWndw::SetMouseMode(int32_t mode) {
  // Stored before the toolbar is updated, because IsToolPressed answers from this value.
  mouseMode_ = mode;
  UpdateToolbar();
}

bool CWPlotSpgmWndw::IsToolPressed(uint32_t id) const {
  return (id == kCmdValueTool && mouseMode_ == kModeValue) || (id == kCmdTimeZoomTool && mouseMode_ == kModeTimeZoom) ||
         (id == kCmdFreqZoomTool && mouseMode_ == kModeFreqZoom) ||
         (id == kCmdBothZoomTool && mouseMode_ == kModeBothZoom);
}

lv::Color CWPlotSpgmWndw::BackgroundRgb() const { return CWColors::GetRGBColor(backgroundColor_); }

void CWPlotSpgmWndw::OnCommand(uint32_t id) {
  switch (id) {
    case kCmdCopyImage:
      CopyImage();
      break;
    case kCmdSaveImage:
      SaveImage();
      break;
    case kCmdPrintImage:
      PrintImage();
      break;
    case kCmdSettings:
      DoSettingsDialog();
      break;
    case kCmdGridOn:
      gridOn_ = !gridOn_;
      Invalidate();
      break;
    case kCmdScreenScheme:
      SetScheme(true);
      Invalidate();
      break;
    case kCmdPaperScheme:
      SetScheme(false);
      Invalidate();
      break;
    case kCmdShowHideToolbar:
      ShowToolbar(!ToolbarShown());
      break;
    case kCmdValueTool:
      SetMouseMode(kModeValue);
      break;
    case kCmdTimeZoomTool:
      SetMouseMode(kModeTimeZoom);
      break;
    case kCmdFreqZoomTool:
      SetMouseMode(kModeFreqZoom);
      break;
    case kCmdBothZoomTool:
      SetMouseMode(kModeBothZoom);
      break;
    case kCmdAutoLimits:
      lv::NamedShown("CWPlotSpgmWndw::DoToolbarAutoLimits", [&] {
        // A time zoom moves the start as well as the length, so the start is set back to 0 too;
        // otherwise the full range would begin at the old zoom position. Bandwidth, window shape
        // and power limits stay as set.
        settings_.autoTimeRange = true;
        settings_.autoFreqRange = true;
        timeStart_ = 0.0;
        ComputeAndDraw();
      });
      break;
    default:
      break;
  }
}

// ---- Mouse ------------------------------------------------------------------------

bool CWPlotSpgmWndw::InImage(int32_t x, int32_t y) const {
  return x >= imageRect_.left && x < imageRect_.right && y >= imageRect_.top && y < imageRect_.bottom;
}

bool CWPlotSpgmWndw::PixelToValues(int32_t x, int32_t y, double* time, double* freq) {
  // The results are written just when the answer is true. Time runs upwards: the lowest pixel line
  // is the start time and the highest the stop time. That is why the divisor is the number of rows
  // less one, and a single row or column, which would divide by zero, gives the start value.
  if (!InImage(x, y) || !engine_->computed) return false;
  const CQAltTDSpgm& a = engine_->GetSpectrogram();
  const int32_t rows = a.GetNumRows();
  const int32_t columns = a.GetNumColumns();
  if (rows <= 0 || columns <= 0) return false;
  const double t0 = a.GetStartTime();
  const double t1 = a.GetStopTime();
  const double f0 = a.GetStartFreq();
  const double f1 = a.GetStopFreq();
  *time = rows > 1 ? (imageRect_.bottom - y - 1) * (t1 - t0) / (rows - 1) + t0 : t0;
  *freq = columns > 1 ? (f1 - f0) * (x - imageRect_.left) / (columns - 1) + f0 : f0;
  return true;
}

void CWPlotSpgmWndw::OnLButtonDown(int32_t wx, int32_t wy) {
  lv::NamedShown("CWPlotSpgmWndw::OnLButtonDown", [&] {
    const int32_t x = wx;
    const int32_t y = wy;
    double time = 0.0;
    double freq = 0.0;
    if (!PixelToValues(x, y, &time, &freq)) return;
    if (mouseMode_ == kModeValue) {
      // The engine's frequencies are offsets from the centre, so the centre is added to show the
      // real frequency. The zoom code keeps the offsets, as the settings do.
      valueWindow_->xValue = freq + engine_->centerFreq;
      valueWindow_->xAxisType = 2;
      valueWindow_->yValue = time;
      valueWindow_->yAxisType = 0;
      valueWindow_->ShowNear(wx, wy);
      Invalidate();
      return;
    }
    if (mouseMode_ < kModeTimeZoom || mouseMode_ > kModeBothZoom) return;
    dragTime_ = mouseMode_ == kModeTimeZoom;
    dragFreq_ = mouseMode_ == kModeFreqZoom;
    dragBoth_ = mouseMode_ == kModeBothZoom;
    dragStart_ = lv::Point{x, y};
    // Begins empty, and OnPaint draws no band for an empty rectangle, so a press alone shows
    // nothing until the mouse moves.
    dragRect_ = lv::Rect{x, y, x, y};
    // With the mouse captured, the release reaches this window even when it happens outside, and
    // the drag can always be finished.
    if (window_) window_->SetCapture();
    Invalidate();
  });
}

void CWPlotSpgmWndw::OnMouseMove(int32_t wx, int32_t wy) {
  const int32_t x = wx;
  const int32_t y = wy;
  lastMouse_ = lv::Point{x, y};
  UpdateCursor(x, y);
  // While the mouse is outside the image the band keeps its last extent; the release still counts
  // at its true position.
  if (!Dragging() || !InImage(x, y)) return;
  lv::Rect r = dragRect_;
  const lv::Point s = dragStart_;
  if (x != s.x) DragExtent(s.x, x, dragFreq_ || dragBoth_, r.left, r.right);
  if (y != s.y) DragExtent(s.y, y, dragTime_ || dragBoth_, r.top, r.bottom);
  if (!(r == dragRect_)) {
    dragRect_ = r;
    Invalidate();
  }
}

void CWPlotSpgmWndw::OnLButtonUp(int32_t wx, int32_t wy) {
  lv::NamedShown("CWPlotSpgmWndw::OnLButtonUp", [&] {
    if (mouseMode_ == kModeValue) {
      if (valueWindow_->IsVisible()) {
        valueWindow_->Hide();
        Invalidate();
      }
      return;
    }
    if (!Dragging()) return;
    const int32_t x = wx;
    const int32_t y = wy;
    // The drag flags are copied before they are cleared. Clearing them ahead of the computation
    // ends the drag even if that computation fails, so no band is left on the screen.
    const bool zoomTime = dragTime_ || dragBoth_;
    const bool zoomFreq = dragFreq_ || dragBoth_;
    dragTime_ = dragFreq_ = dragBoth_ = false;
    dragRect_ = lv::Rect{};
    if (window_ && window_->HasCapture()) window_->ReleaseCapture();
    Invalidate();

    CQAltTDSpgm& a = engine_->GetSpectrogram();
    const int32_t rows = a.GetNumRows();
    const int32_t columns = a.GetNumColumns();
    if (rows <= 0 || columns <= 0) return;
    const double t0 = a.GetStartTime();
    const double t1 = a.GetStopTime();
    const double f0 = a.GetStartFreq();
    const double f1 = a.GetStopFreq();
    // The release may lie outside the image (the mouse is captured): the
    // pixel formula extends past it and the clamp below brings it back.
    auto toValues = [&](lv::Point p, double* time, double* freq) {
      const double t = rows > 1 ? (imageRect_.bottom - p.y - 1) * (t1 - t0) / (rows - 1) + t0 : t0;
      const double f = columns > 1 ? (f1 - f0) * (p.x - imageRect_.left) / (columns - 1) + f0 : f0;
      a.GetValue(t, f, time, freq, true);
    };
    double ta = 0.0, fa = 0.0, tb = 0.0, fb = 0.0;
    toValues(dragStart_, &ta, &fa);
    toValues(lv::Point{x, y}, &tb, &fb);
    // A drag may go in any direction, so the ends are sorted first: from 0.7 ms to 0.2 ms gives
    // 0.2 to 0.7. Then both are held within the range now shown, so a zoom cannot reach beyond it.
    double tLow = std::clamp(std::min(ta, tb), std::min(t0, t1), std::max(t0, t1));
    double tHigh = std::clamp(std::max(ta, tb), std::min(t0, t1), std::max(t0, t1));
    double fLow = std::clamp(std::min(fa, fb), std::min(f0, f1), std::max(f0, f1));
    double fHigh = std::clamp(std::max(fa, fb), std::min(f0, f1), std::max(f0, f1));
    if (zoomTime) {
      settings_.autoTimeRange = false;
      // Start and length belong together: the engine is given a length, while the start decides
      // which samples Compute cuts out. The automatic range goes off, or Compute would replace the
      // length by that of the whole recording.
      timeStart_ = tLow;
      settings_.timeRange = tHigh - tLow;
    }
    if (zoomFreq) {
      settings_.autoFreqRange = false;
      settings_.startFreq = fLow;
      settings_.stopFreq = fHigh;
    }
    ComputeAndDraw();
  });
}

void CWPlotSpgmWndw::OnRButtonDown(int32_t wx, int32_t wy) {
  if (window_) window_->TrackPopupMenu(PopupMenuItems(), lv::Point{wx, wy});
}

void CWPlotSpgmWndw::UpdateCursor(int32_t x, int32_t y) {
  lv::CursorKind want;
  if (InImage(x, y)) {
    switch (mouseMode_) {
      case kModeValue:
        want = lv::CursorKind::kCross;
        break;
      case kModeTimeZoom:
        want = lv::CursorKind::kSizeVertical;
        break;
      case kModeFreqZoom:
        want = lv::CursorKind::kSizeHorizontal;
        break;
      case kModeBothZoom:
        want = lv::CursorKind::kSizeAll;
        break;
      default:
        return;
    }
  } else {
    // Leaving the image hides the value window, since its reading belongs to a point inside.
    if (valueWindow_->IsVisible() && !Dragging()) {
      valueWindow_->Hide();
      Invalidate();
    }
    want = lv::CursorKind::kArrow;
  }
  // Set on a change alone, as this runs for each mouse movement.
  if (window_ && window_->Cursor() != want) window_->SetCursor(want);
}

// ---- Drawing ------------------------------------------------------------------------

void CWPlotSpgmWndw::OnPaint() {
  if (!window_) return;
  lv::NamedShown("CWPlotSpgmWndw::OnPaint", [&] {
    const lv::Size client = window_->ClientSize();
    if (client.cx <= 0 || client.cy <= 0) return;
    // The whole picture is built off screen and then presented in one go. The rubber band is added
    // in the callback while presenting, so it does not become part of the stored picture.
    surface_->FillWithColor(backgroundColor_);
    DrawPicture(surface_->GetDC());
    PresentFrame(surface_->GetBitmap(), [this](lv::DeviceContext& dc) {
      if (!Dragging() || dragRect_.IsEmpty()) return;
      // The rubber band, drawn where the mouse is.
      const lv::Rect& r = dragRect_;
      const lv::Color c = lv::MakeRgb(255, 255, 255);
      dc.FillSolidRect(lv::Rect{r.left, r.top, r.right, r.top + 1}, c);
      dc.FillSolidRect(lv::Rect{r.left, r.bottom - 1, r.right, r.bottom}, c);
      dc.FillSolidRect(lv::Rect{r.left, r.top, r.left + 1, r.bottom}, c);
      dc.FillSolidRect(lv::Rect{r.right - 1, r.top, r.right, r.bottom}, c);
    });
  });
}

void CWPlotSpgmWndw::DrawPicture(lv::DeviceContext& dc) {
  // Before the first data the colour scale and the axes are drawn alone.
  DrawColorScale(dc);
  const CWBitmap& bitmap = engine_->GetBitmap();
  // The bitmap goes down before the axes, so that grid lines lie on top of it. It is stretched to
  // the image rectangle, which also covers a bitmap whose size differs from the present layout.
  if (engine_->drawn && bitmap.GetPixels() != nullptr) {
    dc.StretchDib(imageRect_, lv::Rect{0, 0, bitmap.GetWidth(), bitmap.GetHeight()}, bitmap.GetPixels(),
                  bitmap.GetHeader(), nullptr);
  }
  // Each axis has its own scope, so a failure in one does not take the other or the read-outs with
  // it.
  lv::Swallowed("an axis that cannot be labelled is left out", [&] { DrawFreqAxis(dc); });
  lv::Swallowed("an axis that cannot be labelled is left out", [&] { DrawTimeAxis(dc); });
  if (engine_->drawn && NotationsFit(dc)) {
    DrawNotations(dc);
  }
}

void CWPlotSpgmWndw::DrawColorScale(lv::DeviceContext& dc) {
  if (imageRect_.left < kImageLeft) return;  // no room beside the time axis
  const lv::Color text = CWColors::GetRGBColor(textColor_);
  if (!colorScale_.IsNull()) {
    dc.BitBlt(colorScaleRect_, colorScale_, lv::Point{0, 0});
    // The frame lies one pixel above and below the strip but over its outermost columns at the
    // sides, so the end colours keep their full height.
    const lv::Rect f{colorScaleRect_.left, colorScaleRect_.top - 1, colorScaleRect_.right, colorScaleRect_.bottom + 1};
    dc.FillSolidRect(lv::Rect{f.left, f.top, f.right, f.top + 1}, kWindowFrame);
    dc.FillSolidRect(lv::Rect{f.left, f.bottom - 1, f.right, f.bottom}, kWindowFrame);
    dc.FillSolidRect(lv::Rect{f.left, f.top, f.left + 1, f.bottom}, kWindowFrame);
    dc.FillSolidRect(lv::Rect{f.right - 1, f.top, f.right, f.bottom}, kWindowFrame);
  }
  dc.SelectFont(lv::NormalFont());
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kBaseline});
  dc.SetBkMode(lv::BkMode::kTransparent);
  dc.SetTextColor(text);
  const int32_t ascent = dc.GetTextMetrics().ascent;
  int32_t d = 1;
  lv::Swallowed("a scale whose decimals cannot be counted gets one",
                [&] { d = CQAxisScale::CountDecimals(settings_.minPower, settings_.maxPower, 6); });
  // A scale too short for six labels shows its ends only.
  const int step = colorScaleRect_.bottom - colorScaleRect_.top < 5 * (ascent + 4) ? 5 : 1;
  for (int k = 0; k <= 5; k += step) {
    const float value = settings_.minPower + static_cast<float>(k) * (settings_.maxPower - settings_.minPower) / 5.0f;
    // The minimum stands at the bottom. For -100 to 0 dBm on 120 pixels the labels are 20 dB and
    // 24 pixels apart. Half the ascent is added because the text is placed by its baseline, which
    // centres the digits on their level.
    const int32_t y = colorScaleRect_.bottom - k * (colorScaleRect_.bottom - colorScaleRect_.top) / 5 + ascent / 2;
    dc.TextOut(colorScaleRect_.left - 4, y, lv::FormatCW(L"%.*f", d, value));
  }
  dc.SelectFont(lv::VerticalFont());
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
  DrawFittedTitle(dc, colorScaleBox_.left + 1, colorScaleRect_.top, std::min(colorScaleRect_.bottom, freqAxisBox_.bottom),
                  L"Magnitude (dBm)");
}

void CWPlotSpgmWndw::DrawFreqAxis(lv::DeviceContext& dc) {
  dc.SelectFont(lv::NormalFont());
  dc.SelectPen(lv::Pen::Solid(kAxisGrey));
  dc.SetTextColor(CWColors::GetRGBColor(textColor_));
  dc.SetBkMode(lv::BkMode::kTransparent);
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
  double f0 = engine_->centerFreq + engine_->startFreq;
  double f1 = engine_->centerFreq + engine_->stopFreq;
  if (!(f1 > f0)) {
    // No range yet (no data): the axis is labelled over the starting span of
    // the persistence spectrum, 2 MHz about the centre, as every empty plot
    // labels its axes.
    f0 = engine_->centerFreq - kEmptyHalfSpan;
    f1 = engine_->centerFreq + kEmptyHalfSpan;
  }
  std::wstring title;
  double divisor = 1.0;
  CQAxisScale::MakeAxisLabel(2, f0, f1, title, divisor);
  DrawFrequencyAxisTitle(dc, title, narrow_, freqAxisBox_);
  // Beyond 1e12 Hz the title stands alone, without labels or grid lines.
  if (std::fabs(f0) > 1e12 || std::fabs(f1) > 1e12) return;
  int32_t labelsRight = freqAxisBox_.left;  // the right end of the last label drawn
  const int32_t w = imageRect_.Width();
  // The steps 10, 5, 2 and 1 all divide 10, so the last label falls on the right end. An image 400
  // pixels wide uses step 2 and gets six labels. Grid lines follow the same step.
  const int s = w <= 100 ? 10 : w <= 300 ? 5 : w <= 500 ? 2 : 1;
  const int d = CQAxisScale::CountDecimals(f0 / divisor, f1 / divisor, 10 / s + 1);
  for (int k = 0; k <= 10; k += s) {
    const int32_t x = imageRect_.left + RoundToInt(k * static_cast<double>(w) / 10.0);
    if (gridOn_) {
      dc.MoveTo(lv::Point{x, imageRect_.bottom});
      dc.LineTo(lv::Point{x, imageRect_.top});
    }
    const std::wstring label = lv::FormatCW(L"%.*lf", d, (f0 + k * (f1 - f0) / 10.0) / divisor);
    DrawFrequencyAxisLabel(dc, x, imageRect_.bottom + 5, label, narrow_, freqAxisBox_, labelsRight);
  }
}

void CWPlotSpgmWndw::DrawTimeAxis(lv::DeviceContext& dc) {
  dc.SelectFont(lv::VerticalFont());
  dc.SelectPen(lv::Pen::Solid(kAxisGrey));
  dc.SetTextColor(CWColors::GetRGBColor(textColor_));
  dc.SetBkMode(lv::BkMode::kTransparent);
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kCenter, lv::VAlign::kTop});
  const double t0 = engine_->startTime;
  // Without a range yet (no data) the axis is labelled over one second, as
  // the empty time-domain plot's.
  const double t1 = engine_->stopTime > t0 ? engine_->stopTime : t0 + 1.0;
  std::wstring title;
  double divisor = 1.0;
  CQAxisScale::MakeAxisLabel(0, t0, t1, title, divisor);
  DrawFittedTitle(dc, timeAxisBox_.left, imageRect_.top, std::max(imageRect_.bottom, timeAxisBox_.bottom), title);
  dc.SelectFont(lv::NormalFont());
  // The decimals follow the unit of the axis: a divisor of 1e-6 gives 0 + 2 = 2, while 1e-3 gives
  // 5, which is cut to 3. Units smaller than a microsecond go down to 1, the least allowed.
  const int d = std::clamp(RoundToInt(std::log10(divisor / 1e-6)) + 2, 1, 3);
  const int32_t h = imageRect_.Height();
  const int s = h <= 80 ? 10 : h <= 130 ? 5 : h <= 230 ? 2 : 1;
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kRight, lv::VAlign::kBaseline});
  const lv::TextMetrics tm = dc.GetTextMetrics();
  const int32_t ascent = tm.ascent;
  for (int k = 0; k <= 10; k += s) {
    // Counts down from the bottom edge, so k = 0 is the start time at the bottom and k = 10 the
    // stop time at the top, matching PixelToValues.
    const int32_t y = imageRect_.top + RoundToInt(static_cast<float>(10 * h - k * h) / 10.0f);
    if (gridOn_) {
      dc.MoveTo(lv::Point{imageRect_.left, y});
      dc.LineTo(lv::Point{imageRect_.right, y});
    }
    // The lowest label stands just above the frequency axis's labels.
    const int32_t baseline = k == 0 ? std::min(y + ascent / 2, imageRect_.bottom + 4 + tm.internalLeading - tm.descent)
                                    : y + ascent / 2;
    dc.TextOut(timeAxisBox_.right - 3, baseline, lv::FormatCW(L"%.*lf", d, (t0 + k * (t1 - t0) / 10.0) / divisor));
  }
}

void CWPlotSpgmWndw::DrawNotations(lv::DeviceContext& dc) {
  dc.SelectFont(lv::NormalFont());
  dc.SetTextAlign(lv::TextAlign{lv::HAlign::kLeft, lv::VAlign::kTop});
  dc.SetTextColor(CWColors::GetRGBColor(textColor_));
  dc.SetBkMode(lv::BkMode::kTransparent);
  const lv::TextMetrics tm = dc.GetTextMetrics();
  const int32_t height = tm.height;
  // In a window shorter than their places the read-outs move up, so that
  // the span's value stays above the drawing's bottom edge (not higher
  // than the colour scale's frame).
  const int32_t bottom = freqAxisBox_.bottom;
  // The first free row below the colour scale's lowest label (narrowed: no scale).
  const int32_t scaleBottom =
      imageRect_.left < kImageLeft ? kImageTop : colorScaleBox_.bottom + std::max(4, tm.ascent / 2 + tm.descent - tm.internalLeading + 1);
  // Worked with a text height of 16 and a scale bottom of 134: in a tall window the span stands at
  // 190 and the RBW at 150. With the bottom edge at 210 they move to 176 and 140. The span never
  // rises above 134 + 36 = 170, which keeps room for the RBW over it.
  const int32_t spanTop = std::max(scaleBottom + 2 * height + 4, std::min(spanBox_.top, bottom - 2 * height - 2));
  const int32_t rbwTop = std::max(scaleBottom, std::min(rbwBox_.top, spanTop - 2 * height - 4));
  // Where there is still no room, a read-out is left out rather than cut
  // at the bottom edge or drawn over the other.
  const bool spanShown = spanTop + 2 * height <= bottom;
  // The RBW must end above the span, or above the bottom edge when the span is left out. With the
  // edge at 200 in the example, the span would end at 202 and is dropped, while the RBW from 134
  // to 166 remains.
  const bool rbwShown = rbwTop + 2 * height <= (spanShown ? spanTop : bottom);
  wchar_t text[kFrequencyTextSize];
  if (rbwShown) {
    dc.TextOut(rbwBox_.left, rbwTop, L"RBW");
    FormatFrequencyWithUnits(effectiveRBW_, text);
    dc.TextOut(rbwBox_.left, rbwTop + height, text);
  }
  if (spanShown) {
    dc.TextOut(spanBox_.left, spanTop, L"Span");
    FormatFrequencyWithUnits(engine_->stopFreq - engine_->startFreq, text);
    dc.TextOut(spanBox_.left, spanTop + height, text);
  }
}

// ---- Copy, save and print ---------------------------------------------------------------

lv::Size CWPlotSpgmWndw::PictureSize() const {
  // Stands in for the client size when there is no window. It reaches to the end of the frequency
  // axis box and at least past the RBW box, so a low image does not cut that read-out's usual
  // place.
  return lv::Size{std::max(1, freqAxisBox_.right), std::max(freqAxisBox_.bottom, rbwBox_.bottom) + 1};
}

void CWPlotSpgmWndw::CopyImage() {
  lv::NamedShown("CWPlotSpgmWndw::CopyImage", [&] {
    // The client rectangle, as a vector picture and a bitmap.
    const lv::Size client = window_ ? window_->ClientSize() : PictureSize();
    CopyPicture(client);
  });
}

void CWPlotSpgmWndw::SaveImage() {
  lv::NamedShown("CWPlotSpgmWndw::SaveImage", [&] {
    SavePicture(L"Spectrogram.jpg", ImageFileType::kJpeg);  // JPEG, for the default name
  });
}

void CWPlotSpgmWndw::PrintImage() {
  lv::NamedShown("CWPlotSpgmWndw::PrintImage", [&] {
    PrintPicture(L"Spectrogram");
  });
}
