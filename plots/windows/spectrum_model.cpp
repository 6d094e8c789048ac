/*
 * Turns the held input into an averaged spectrum, measures bands on it and prepares what the plot
 * shows. SetData only stores samples; ComputeSpectrum averages them, keeps a dBm copy for display
 * and gives the linear result to the measurement that is on. BuildPlot, RebuildBlocks and the
 * marker methods then work from the dBm copy, so they need a successful ComputeSpectrum first. The
 * texts under the plot come from LayOutOverlay, which the paint methods and the margin calculation
 * share so that they agree on the number of lines.
 */
#include "plots/windows/spectrum_model.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/array_math.h"
#include "core/arrays/farray.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "platform/gui/device_context.h"
#include "platform/gui/fonts.h"
#include "platform/text.h"
#include "plots/colors.h"
#include "plots/plot2d.h"

namespace {

constexpr int32_t kACPRBlockColor = 6;
// Both colour arrays are indexed by a band's position in the list, so code that uses them must
// stop at kNumPiBBands.
constexpr int32_t kPiBBlockColors[CWSpectrumModel::kNumPiBBands] = {15, 17};
constexpr int32_t kPiBTextColors[CWSpectrumModel::kNumPiBBands] = {4, 16};

// Takes a centre and a full width: middle 10 and width 4 give a block from 8 to 12.
void AddBlock(CWPlot2D& plot, double middle, double width, int32_t color, int32_t pattern) {
  CWBackgroundBlock b;
  b.on = true;
  b.xStart = middle - width / 2.0;
  b.xEnd = middle + width / 2.0;
  b.color = color;
  b.pattern = pattern;
  plot.BackgroundBlocks().AddItem(&b);
}

// Converts watts to dBm: 0.001 W gives -30 + 30 = 0 dBm. Zero and negative powers have no
// logarithm and become -200.
float PowerdBm(float watts) {
  return watts <= 0.0f ? -200.0f : static_cast<float>(10.0 * std::log10(static_cast<double>(watts)) + 30.0);
}

// Drops the sign before converting, so 0.01 and -0.01 both give -20 dB. The floor of -200 meets
// the curve at 1e-20 without a jump.
float RatiodB(float ratio) {
  const float a = std::fabs(ratio);
  return a < 1e-20f ? -200.0f : static_cast<float>(10.0 * std::log10(static_cast<double>(a)));
}

std::wstring Wide(const std::string& s) { return lv::Utf8ToWide(s); }

}  // namespace

CWSpectrumModel::CWSpectrumModel() {
  avg_.SetAutoFreqLimits(true);
  avg_.SetAutoNumFreqs(false);
  avg_.SetNumFreqs(501);
  avg_.SetAutoRBW(true);
  avg_.SetAutoNumAvgs(true);
  avg_.SetNumAvgs(CQAvgSpectrum::kAutoNumAvgs);
}

// Uses the same axis types as BuildPlot. The vertical range is set only here; BuildPlot leaves it
// alone, so a range changed later survives new spectra.
void CWSpectrumModel::ConfigurePlot(CWPlot2D& plot) {
  // Frequency against power, also before the first spectrum.
  plot.xAxisType = 2;
  plot.yAxisType = 13;
  plot.yAutoScale = false;
  plot.yMin = -80.0;
  plot.yMax = 20.0;
}

// Picks the unit from the unrounded value: 30000 gives "RBW|30.0|kHz", while 999.6 stays in hertz
// and prints as 1000.
std::wstring CWSpectrumModel::RBWNotation(double b) {
  if (b >= 1e9) return Wide(lv::FormatC("RBW|%.1lf|GHz", b / 1e9));
  if (b >= 1e6) return Wide(lv::FormatC("RBW|%.1lf|MHz", b / 1e6));
  if (b >= 1e3) return Wide(lv::FormatC("RBW|%.1lf|kHz", b / 1e3));
  return Wide(lv::FormatC("RBW|%.0lf|Hz", b));
}

std::wstring CWSpectrumModel::SpanNotation(double s) {
  if (s >= 1e9) return Wide(lv::FormatC("Span|%.2lf|GHz", s / 1e9));
  if (s >= 1e6) return Wide(lv::FormatC("Span|%.2lf|MHz", s / 1e6));
  if (s >= 1e3) return Wide(lv::FormatC("Span|%.2lf|kHz", s / 1e3));
  return Wide(lv::FormatC("Span|%.0lf|Hz", s));
}

// Stores the samples only; the spectrum, blocks and marker stay as they are until ComputeSpectrum
// runs.
void CWSpectrumModel::SetData(const CQCArrayTD* input) {
  lv::Named("CWPlotSAWndw::SetData", [&] {
    if (input == nullptr || input->GetDataPtr() == nullptr || input->GetNumPoints() <= 0) {
      return;
    }
    if (!input_) {
      input_ = std::make_unique<CQCArrayTD>();
    }
    input_->Set(input);
  });
}

// A non-null spectrum_ is not enough: ComputeSpectrum creates the object before it knows whether
// there is a result, so it can exist while empty.
bool CWSpectrumModel::HasSpectrum() const {
  return spectrum_ && spectrum_->GetDataPtr() != nullptr && spectrum_->GetNumPoints() > 0;
}

bool CWSpectrumModel::ComputeSpectrum(CWPlot2D& plot, const wchar_t* title, CWSampleMarker* marker) {
  if (!input_) {
    return false;
  }
  if (!spectrum_) {
    spectrum_ = std::make_unique<CQFArrayFD>();
  }
  avg_.SetInputData(input_.get());
  avg_.Compute();
  const CQFArrayFD* result = avg_.GetSpectrum();
  // Leaving here keeps the previous dBm spectrum, blocks and marker untouched.
  if (result == nullptr || result->GetDataPtr() == nullptr || result->GetNumPoints() <= 0) {
    return false;
  }
  const int n = result->GetNumPoints();
  {
    // The conversion goes into a separate buffer because the measurements below still need the
    // linear result. The deleter returns the buffer to CQArrayMath even if a call in this block
    // throws.
    std::unique_ptr<float, void (*)(float*)> dBm(CQArrayMath::AllocFloat(n), [](float* p) { CQArrayMath::Free(p); });
    CQArrayMath::WattsTodBm(result->GetDataPtr(), dBm.get(), n);
    spectrum_->Set(dBm.get(), n, result->GetStartFreq(), result->GetFreqStep(), 0.0);
    spectrum_->SetRBW(result->GetRBW());
  }
  if (marker != nullptr) {
    // Must follow the update of spectrum_, from which the marker takes its grid and value. A
    // marker outside the new range is switched off.
    SnapMarker(*marker);
  }
  plot.BackgroundBlocks().Clear();
  if (acprOn) {
    acprMeas_.SetNoiseBW(avg_.GetNBW());
    // The measurement gets the linear result, not the dBm copy in spectrum_.
    acprMeas_.SetSpectrum(result);
    acprMeas_.SetBands(&acprBands_);
    acprMeas_.Compute();
    // RebuildBlocks finds the band centre from spectrum_, so it has to come after the new spectrum
    // is stored. It clears the list itself, so repeated calls do not pile up blocks.
    RebuildBlocks(plot);
    acprBands_.SetName(title);
  }
  if (pibOn) {
    pibMeas_.SetNoiseBW(avg_.GetNBW());
    pibMeas_.SetSpectrum(result);
    pibMeas_.SetBandList(&pibBands_);
    pibMeas_.Compute();
    RebuildBlocks(plot);
  }
  return true;
}

void CWSpectrumModel::RebuildBlocks(CWPlot2D& plot) const {
  plot.BackgroundBlocks().Clear();
  if (!HasSpectrum()) {
    return;
  }
  // Band offsets count from the middle of the displayed range, not from zero frequency.
  const double c = (spectrum_->GetStartFreq() + spectrum_->GetStopFreq()) / 2.0;
  if (acprOn) {
    const CQACPRMeasBands& b = acprBands_;
    AddBlock(plot, c + b.centerOffset, b.centerBW, kACPRBlockColor, 0);
    // Chooses what the adjacent and extra offsets refer to. With c = 100, centre offset 1 and
    // adjacent offset 5, the adjacent blocks stand at 96 and 106 when relative to the centre band,
    // otherwise at 95 and 105.
    const double r = b.adjRelToCenter ? c + b.centerOffset : c;
    AddBlock(plot, r - b.adjacentOffset, b.adjacentBW, kACPRBlockColor, 1);
    AddBlock(plot, r + b.adjacentOffset, b.adjacentBW, kACPRBlockColor, 1);
    if (b.adjacent2On) {
      AddBlock(plot, r - b.adjacent2Offset, b.adjacent2BW, kACPRBlockColor, 2);
      AddBlock(plot, r + b.adjacent2Offset, b.adjacent2BW, kACPRBlockColor, 2);
    }
    if (b.extraOn) {
      // Unlike the adjacent pairs, the extra band has one block, on the side given by the sign of
      // its offset.
      AddBlock(plot, r + b.extraOffset, b.extraBW, kACPRBlockColor, 3);
    }
  }
  if (pibOn) {
    // The cast only gives access to GetItem; the bands are read, not changed.
    auto& list = const_cast<CQPiBMeasBandList&>(pibBands_);
    const int count = list.GetSize() < kNumPiBBands ? list.GetSize() : kNumPiBBands;
    for (int i = 0; i < count; ++i) {
      const CQPiBMeasBand* band = list.GetItem(i);
      // A band that is off is skipped without shifting the colours, since i counts list positions.
      if (band->on) {
        AddBlock(plot, band->spectrumMiddle + band->freq, band->bandwidth, kPiBBlockColors[i], 0);
      }
    }
  }
}

bool CWSpectrumModel::BuildPlot(CWPlot2D& plot) const {
  if (!HasSpectrum()) {
    return false;
  }
  const int n = spectrum_->GetNumPoints();
  // The pointer owns the frequency copy and releases it when the method returns.
  std::unique_ptr<CQDArray> freqs(spectrum_->MakeCopyOfFreq());
  plot.SetNumDatasets(1);
  plot.SetDatasetData(freqs->GetDataPtr(), spectrum_->GetDataPtr(), n, 1);
  plot.xAxisType = 2;
  plot.yAxisType = 13;
  plot.xLog = false;
  plot.yLog = false;
  plot.xAutoScale = true;
  plot.SetTopLeftNotation(RBWNotation(spectrum_->GetRBW()).c_str());
  plot.topLeftNotationOn = true;
  plot.SetBottomLeftNotation(SpanNotation(spectrum_->GetStopFreq() - spectrum_->GetStartFreq()).c_str());
  plot.bottomLeftNotationOn = true;
  return true;
}

namespace {

// Places the columns (x: where each would stand, half: half its width)
// between leftmost and rightmost in their order, at least kGap apart: each
// stays at its place where it can; false when they do not fit.
bool PackColumns(std::vector<CWSpectrumModel::OverlayColumn>& cols, int32_t leftmost, int32_t rightmost) {
  constexpr int32_t kGap = 8;
  // First pass, left to right: pushes each column right until it clears the left limit or its
  // neighbour. Starting one gap before leftmost lets the first column touch the limit.
  int32_t edge = leftmost - kGap;
  for (auto& c : cols) {
    c.x = std::max(c.x, edge + kGap + c.half);
    edge = c.x + c.half;
  }
  // Second pass, right to left: pushes columns back from the right limit, again keeping the gaps.
  edge = rightmost + kGap;
  for (size_t i = cols.size(); i-- > 0;) {
    cols[i].x = std::min(cols[i].x, edge - kGap - cols[i].half);
    edge = cols[i].x - cols[i].half;
  }
  // edge is now the first column's left side. With limits 0 and 100, two columns of half width 20
  // wanted at 10 and 30 end at 20 and 68 and fit; with half width 30 the first one's edge lands at
  // -28, so they do not. The positions are changed even on failure.
  return edge >= leftmost;
}

// Has no hertz form: 500 Hz reads "CF 0.500 kHz".
std::wstring PiBCentre(double f) {
  if (f >= 1e9) return Wide(lv::FormatC("CF %.6lf GHz", f / 1e9));
  if (f >= 1e6) return Wide(lv::FormatC("CF %.6lf MHz", f / 1e6));
  return Wide(lv::FormatC("CF %.3lf kHz", f / 1e3));
}

std::wstring PiBWidth(double w) {
  if (w >= 1e6) return Wide(lv::FormatC("BW %.4lf MHz", w / 1e6));
  if (w >= 1e3) return Wide(lv::FormatC("BW %.4lf kHz", w / 1e3));
  return Wide(lv::FormatC("BW %.0lf Hz", w));
}

}  // namespace

// Builds candidate text sets in order of preference and returns the first that fits in both height
// and width. When none fits, the result is empty and lines stays 0.
std::vector<CWSpectrumModel::OverlayColumn> CWSpectrumModel::LayOutOverlay(const CWPlot2D& plot,
                                                                           int32_t& lines) const {
  lines = 0;
  if (!acprOn && !pibOn) {
    return {};
  }
  // The plot area's edges give the columns their wished places; the limits they must stay within
  // are set separately further down.
  const int32_t L = plot.plotArea.left;
  const int32_t R = plot.plotArea.right;
  const lv::Font font = lv::NormalFont();
  const auto width = [&](const std::wstring& t) { return lv::MeasureText(font, t).cx; };
  // A column with its lines, standing at x when aligned to its left edge,
  // centre or right edge.
  const auto column = [&](std::vector<std::wstring> text, int32_t x, lv::Color color, lv::HAlign align) {
    OverlayColumn c;
    c.lines = std::move(text);
    int32_t w = 0;
    for (const std::wstring& line : c.lines) w = std::max(w, width(line));
    // Rounds up, so a text 41 pixels wide gets a half width of 21 and is never wider than its
    // column.
    c.half = (w + 1) / 2;
    // x is stored as the column's centre whatever the alignment, because PackColumns works on
    // centres. PaintColumns converts it back to the aligned edge.
    c.x = align == lv::HAlign::kLeft ? x + c.half : align == lv::HAlign::kRight ? x - c.half : x;
    c.color = color;
    c.align = align;
    return c;
  };
  // Candidates from the fullest to the barest, the fewest lines first.
  std::vector<std::vector<OverlayColumn>> candidates;
  if (acprOn) {
    struct Band {
      const wchar_t* label;
      int32_t x;
      lv::Color color;
      float power;
      const float* ratio;  // none for the centre
    };
    const CQACPRMeasBands& b = acprBands_;
    const lv::Color centreColor = lv::MakeRgb(0, 160, 50);
    const lv::Color adjacentColor = lv::MakeRgb(120, 140, 255);
    const lv::Color adjacent2Color = lv::MakeRgb(254, 100, 0);
    const Band lower2{L"Lower2", L, adjacent2Color, b.lower2PowerAvg, &b.lower2RatioAvg};
    // The bands are spread evenly: with L = 100 and R = 500 the five columns want 100, 200, 300,
    // 400 and 500. These are screen places, not the bands' frequencies.
    const Band lower{L"Lower", L + (R - L) / 4, adjacentColor, b.lowerPowerAvg, &b.lowerRatioAvg};
    const Band centre{L"Center", (L + R) / 2, centreColor, b.centerPowerAvg, nullptr};
    const Band upper{L"Upper", L + 3 * (R - L) / 4, adjacentColor, b.upperPowerAvg, &b.upperRatioAvg};
    const Band upper2{L"Upper2", R, adjacent2Color, b.upper2PowerAvg, &b.upper2RatioAvg};
    std::vector<std::vector<Band>> sets;  // left to right
    // Each set drops the outermost pair of the one before. Every set must run from left to right,
    // as PackColumns keeps the given order.
    if (b.adjacent2On) sets.push_back({lower2, lower, centre, upper, upper2});
    sets.push_back({lower, centre, upper});
    sets.push_back({centre});
    for (const std::vector<Band>& set : sets) {
      // Before the first results only the labels.
      for (int32_t form = 1; form <= (b.resultsValid ? 3 : 1); ++form) {
        std::vector<OverlayColumn> cols;
        for (const Band& band : set) {
          const std::wstring label = band.label;
          std::vector<std::wstring> text;
          if (!b.resultsValid) {
            text = {label};
          } else {
            const std::wstring power = Wide(lv::FormatC("%.1f dBm", static_cast<double>(PowerdBm(band.power))));
            const std::wstring ratio =
                band.ratio ? Wide(lv::FormatC("%.1f dB", static_cast<double>(RatiodB(*band.ratio)))) : std::wstring();
            // Form 1 puts all on one line, form 2 moves the ratio to a second line and form 3 also
            // separates the label from the power. The centre band has no ratio and so needs one
            // line fewer in forms 2 and 3.
            if (form == 1) {
              text = {label + L" " + power + (band.ratio ? L", " + ratio : std::wstring())};
            } else if (form == 2) {
              text = {label + L" " + power};
              if (band.ratio) text.push_back(ratio);
            } else {
              text = {label, power};
              if (band.ratio) text.push_back(ratio);
            }
          }
          cols.push_back(column(std::move(text), band.x, band.color, lv::HAlign::kCenter));
        }
        candidates.push_back(std::move(cols));
      }
    }
  } else {
    // The list's items are only read here.
    const auto item = [this](int i) -> const CQPiBMeasBand* {
      return const_cast<CQPiBMeasBandList&>(pibBands_).GetItem(i);
    };
    const int count = std::min<int>(pibBands_.GetSize(), kNumPiBBands);
    // Requires both bands to be present as well as valid; this is what allows item(1) to be read
    // for the difference.
    bool allValid = count == kNumPiBBands;
    for (int i = 0; i < count; ++i) allValid = allValid && item(i)->valid;
    // First band minus second: -20.0 dBm and -23.5 dBm give 3.5 dB.
    const double delta =
        allValid ? static_cast<double>(item(0)->powerdBm) - item(1)->powerdBm : 0.0;
    const std::wstring deltaText = Wide(lv::FormatC("%.1f dB", delta));
    // Shown bands (from the first) and whether the difference is shown.
    std::vector<std::pair<int, bool>> sets;
    // For two valid bands the sets are both with the difference, both without it, then the first
    // alone. An empty list yields no candidates and so no texts.
    if (count > 0) sets.push_back({count, allValid});
    if (allValid) sets.push_back({count, false});
    for (int k = count - 1; k >= 1; --k) sets.push_back({k, false});
    for (const auto& [bands, withDelta] : sets) {
      for (int32_t form = 1; form <= 3; ++form) {
        std::vector<OverlayColumn> cols;
        for (int i = 0; i < bands; ++i) {
          const CQPiBMeasBand* band = item(i);
          const std::wstring cf = PiBCentre(band->spectrumMiddle + band->freq);
          const std::wstring bw = PiBWidth(band->bandwidth);
          const std::wstring power =
              band->valid ? Wide(lv::FormatC("%.1f dBm", static_cast<double>(band->powerdBm))) : std::wstring();
          std::vector<std::wstring> text;
          if (form == 1) {
            text = {cf + L", " + bw + (band->valid ? L", " + power : std::wstring())};
          } else if (form == 2) {
            text = {cf, bw + (band->valid ? L", " + power : std::wstring())};
          } else {
            text = {cf, bw};
            if (band->valid) text.push_back(power);
          }
          OverlayColumn c = column(std::move(text), i == 0 ? L : R, CWColors::GetRGBColor(kPiBTextColors[i]),
                                   i == 0 ? lv::HAlign::kLeft : lv::HAlign::kRight);
          cols.push_back(std::move(c));
          // Added right after the first band, so the columns stay in left-to-right order for
          // PackColumns.
          if (i == 0 && withDelta) {
            // The difference stands between the bands, on the last lines.
            std::vector<std::wstring> d = form == 3 ? std::vector<std::wstring>{L"Delta", deltaText}
                                                    : std::vector<std::wstring>{L"Delta " + deltaText};
            cols.push_back(column(std::move(d), (L + R) / 2, lv::MakeRgb(255, 0, 0), lv::HAlign::kCenter));
          }
        }
        candidates.push_back(std::move(cols));
      }
    }
  }
  // The columns keep clear of the span read-out in the bottom-left corner,
  // of the drawing's right edge and of each other.
  const int32_t leftmost = plot.BottomLeftNotationRight() + 6;
  const int32_t rightmost = plot.drawRect.right - 2;
  // The texts leave the plot at least kMinPlotHeight pixels where the
  // drawing has them; in a shorter drawing they use fewer lines or none.
  constexpr int32_t kMinPlotHeight = 30;
  // The measurement margin is taken out of the bottom margin because the room being computed is
  // what the texts may use of it. A negative margin counts as 0.
  const int32_t margins = std::max(plot.topMargin, 0) + std::max(plot.bottomMargin - kMeasurementMargin, 0);
  const int32_t room = plot.drawRect.bottom - plot.drawRect.top - margins - kMinPlotHeight;
  // Each line takes 12 pixels. A drawing 100 high with a top margin of 20 and a bottom margin of
  // 56 has 100 - 40 - 30 = 30 pixels of room, hence 2 lines. Negative room gives 0.
  const int32_t maxLines = std::clamp(room / 12, 0, 3);
  for (std::vector<OverlayColumn>& cols : candidates) {
    // Starts at 1, so a limit of 0 lines rejects every candidate.
    int32_t used = 1;
    for (const OverlayColumn& c : cols) used = std::max(used, static_cast<int32_t>(c.lines.size()));
    // The height is tested first; PackColumns then moves the columns to their final places, which
    // are the ones returned.
    if (used <= maxLines && PackColumns(cols, leftmost, rightmost)) {
      lines = used;
      return std::move(cols);
    }
  }
  return {};
}

// Runs the same layout as painting: two lines leave 36 - 24 = 12 pixels spare, three leave none,
// and the whole margin is spare when no text fits.
int32_t CWSpectrumModel::SpareMeasurementMargin(const CWPlot2D& plot) const {
  if (!acprOn && !pibOn) {
    return 0;
  }
  int32_t lines = 0;
  LayOutOverlay(plot, lines);
  return kMeasurementMargin - 12 * lines;
}

namespace {

// Draws the columns: the last line's baseline 4 pixels above the bottom,
// the others 12 pixels apart above it, each column's lines from its top
// except the difference of the band powers, which stands on the last lines.
void PaintColumns(lv::DeviceContext& dc, const std::vector<CWSpectrumModel::OverlayColumn>& cols, int32_t lines,
                  int32_t bottom) {
  // Has to be the font LayOutOverlay measured with, or the column widths would not match the drawn
  // texts.
  dc.SelectFont(lv::NormalFont());
  dc.SetBkMode(lv::BkMode::kTransparent);
  for (const CWSpectrumModel::OverlayColumn& c : cols) {
    dc.SetTextColor(c.color);
    dc.SetTextAlign(lv::TextAlign{c.align, lv::VAlign::kBaseline});
    // Turns the centre back into the point the alignment refers to: the left edge, the right edge
    // or the centre itself.
    const int32_t x = c.align == lv::HAlign::kLeft ? c.x - c.half : c.align == lv::HAlign::kRight ? c.x + c.half : c.x;
    // The difference column is recognised by its text, so the "Delta" label here and in
    // LayOutOverlay must change together.
    const bool fromBottom = c.lines.front().rfind(L"Delta", 0) == 0;
    const int32_t first = fromBottom ? lines - static_cast<int32_t>(c.lines.size()) : 0;
    for (size_t k = 0; k < c.lines.size(); ++k) {
      // With three lines the baselines lie 28, 16 and 4 pixels above the bottom.
      dc.TextOut(x, bottom - 4 - 12 * (lines - 1 - first - static_cast<int32_t>(k)), c.lines[k]);
    }
  }
}

}  // namespace

void CWSpectrumModel::PaintACPR(lv::DeviceContext& dc, const CWPlot2D& plot) const {
  if (!acprOn) {
    return;
  }
  int32_t lines = 0;
  const std::vector<OverlayColumn> cols = LayOutOverlay(plot, lines);
  PaintColumns(dc, cols, lines, plot.drawRect.bottom);
}

void CWSpectrumModel::PaintPiB(lv::DeviceContext& dc, const CWPlot2D& plot) {
  // LayOutOverlay prefers the ACPR texts when both flags are set; this test keeps them from being
  // painted a second time.
  if (!pibOn || acprOn) {
    return;
  }
  int32_t lines = 0;
  const std::vector<OverlayColumn> cols = LayOutOverlay(plot, lines);
  PaintColumns(dc, cols, lines, plot.drawRect.bottom);
}

// Moves the marker to the nearest spectrum point and takes its dBm value. A marker that is off, or
// a missing spectrum, leaves it unchanged.
void CWSpectrumModel::SnapMarker(CWSampleMarker& marker) const {
  if (!marker.on || !HasSpectrum()) {
    return;
  }
  const double step = spectrum_->GetFreqStep();
  const int32_t n = spectrum_->GetNumPoints();
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(step > 0.0)) {
    return;
  }
  const int64_t k = NearestGridIndex(marker.x, spectrum_->GetStartFreq(), step);
  // Tested before the data is indexed. A marker beyond either end is switched off rather than
  // moved to the edge.
  if (k < 0 || k >= n) {
    marker.on = false;
    return;
  }
  marker.x = spectrum_->GetStartFreq() + static_cast<double>(k) * step;
  marker.value = spectrum_->GetDataPtr()[k];
  marker.twoValues = false;
}

// Does not look at marker.on, so the caller decides whether a marker that is off may be stepped.
bool CWSpectrumModel::StepMarker(CWSampleMarker& marker, int32_t step) const {
  if (!HasSpectrum() || !(spectrum_->GetFreqStep() > 0.0)) {
    return false;
  }
  const double df = spectrum_->GetFreqStep();
  // The index is used on the data without another check, so it must lie between 0 and the number
  // of points less one; the count is passed for that.
  const int64_t k = SteppedGridIndex(marker.x, spectrum_->GetStartFreq(), df, step, spectrum_->GetNumPoints());
  marker.x = spectrum_->GetStartFreq() + static_cast<double>(k) * df;
  marker.value = spectrum_->GetDataPtr()[k];
  marker.twoValues = false;
  return true;
}

namespace {
// A measurement switched on or off: its old band blocks go, and the plot
// makes room under itself for the read-outs (or gives that room back).
void ClearBlocksAndSetMargin(CWPlot2D& plot, bool measuring) {
  plot.BackgroundBlocks().Clear();
  // The texts' room is added to the default margin; -1 hands the margin back to the plot's
  // automatic choice.
  plot.bottomMargin = measuring ? plot.defaultBottomMargin + CWSpectrumModel::kMeasurementMargin : -1;
}
}  // namespace

// The refusal is thrown before anything changes, so the plot, the flag and the bands keep their
// state. It is thrown as a pointer, so handlers must catch CQError*.
void CWSpectrumModel::ApplyACPR(CWPlot2D& plot, bool on, const CQACPRMeasBands& bands) {
  if (pibOn) {
    throw new CQError(kACPRRefused);
  }
  ClearBlocksAndSetMargin(plot, on);
  acprOn = on;
  // Switching off ignores the given bands. Switching on takes them first and resets afterwards, so
  // the measurement starts without earlier results.
  if (on) {
    acprBands_.Set(&bands);
    acprBands_.ResetResults();
  }
}

// Mirrors ApplyACPR with the roles swapped; the two refusals together keep both measurements from
// being switched on through these methods.
void CWSpectrumModel::ApplyPiB(CWPlot2D& plot, bool on, const CQPiBMeasBandList& bands) {
  if (acprOn) {
    throw new CQError(kPiBRefused);
  }
  ClearBlocksAndSetMargin(plot, on);
  pibOn = on;
  if (on) {
    pibBands_.Set(&bands);
    pibBands_.ResetAveraging();
  }
}

// Touches only the accumulated results; band settings, blocks and the spectrum stay as they are.
void CWSpectrumModel::ResetMeasurementAveraging() {
  if (acprOn) {
    acprBands_.ResetResults();
  }
  if (pibOn) {
    for (int i = 0; i < pibBands_.GetSize(); ++i) {
      pibBands_.GetItem(i)->ResetAveraging();
    }
  }
}
