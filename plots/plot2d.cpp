/*
 * Holds copies of the plot's data sets and memory traces, works out the axis scales and converts
 * between data values and pixels. AutoScale comes first: it turns the drawing rectangle and
 * margins into plotArea, then ScaleAxis settles the limits, title, divisor and pixels per unit of
 * each axis. The mapping functions read those results, so they have to run after it whenever the
 * data, limits or rectangle change. SaveDataToFile writes the stored values themselves and uses
 * the titles that scaling produced.
 */
#include "plots/plot2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/files.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "plots/axis_scale.h"

namespace {

using lv::Named;

// The caller owns the returned array and releases it with CQArrayMath::Free, as Series::Free does.
double* CopyToDouble(const double* src, int32_t n) {
  double* d = CQArrayMath::AllocDouble(n);
  CQArrayMath::CopyArray(src, d, n);
  return d;
}
float* CopyToFloat(const float* src, int32_t n) {
  float* d = CQArrayMath::AllocFloat(n);
  CQArrayMath::CopyArray(src, d, n);
  return d;
}

// Bounded so that a limit that is not finite can never make a loop endless.
constexpr int kMaxShiftSteps = 64;

double RoundHalfAway(double v) { return std::round(v); }

}  // namespace

// Releases by hand, because a Series is copied as plain pointers: assigning one hands its arrays
// over, and just one holder may free them. The reset count makes the series read as empty.
void CWPlot2D::Series::Free() {
  CQArrayMath::Free(xf);
  CQArrayMath::Free(yf);
  CQArrayMath::Free(xd);
  CQArrayMath::Free(yd);
  xf = yf = nullptr;
  xd = yd = nullptr;
  count = 0;
}

CWPlot2D::CWPlot2D() : normalFont_(lv::NormalFont()), verticalFont_(lv::VerticalFont()) {
  for (int i = 0; i < kMaxDatasets; ++i) {
    linesOn[i] = true;
    symbolsOn[i] = false;
    barsOn[i] = false;
    datasetColor[i] = 9;
  }
  memoryShown[0] = memoryShown[1] = false;
}

CWPlot2D::~CWPlot2D() {
  for (Series& s : data_) s.Free();
  for (Series& s : memory_) s.Free();
  CQArrayMath::Free(tempX_);
  CQArrayMath::Free(tempY_);
  FreePointArrays();
  delete[] symbolSeen_;
}

void CWPlot2D::PaintMarkers(lv::DeviceContext&) {}
void CWPlot2D::PaintOverlay(lv::DeviceContext&) {}
int32_t CWPlot2D::SpareBottomMargin() const { return 0; }

void CWPlot2D::SetNumDatasets(int32_t n) {
  if (n < 1 || n > kMaxDatasets) throw new CQError("Invalid number of data sets.", "CWPlot2D::SetNumDatasets");
  numDatasets = n;
}

// Each axis keeps its own precision: the xDouble and yDouble flags tell which of the two pointers
// is filled, and readers have to test the flag first. As the copy is made before the old arrays
// go, the input may even be the series' own data.
template <typename TX, typename TY>
void CWPlot2D::StoreSeries(Series& s, const TX* x, const TY* y, int32_t count) {
  // The new arrays are made before the old ones go: a failed allocation
  // leaves the previous data in place.
  Series n;
  n.count = count;
  n.xDouble = std::is_same_v<TX, double>;
  n.yDouble = std::is_same_v<TY, double>;
  try {
    if constexpr (std::is_same_v<TX, double>) n.xd = CopyToDouble(x, count); else n.xf = CopyToFloat(x, count);
    if constexpr (std::is_same_v<TY, double>) n.yd = CopyToDouble(y, count); else n.yf = CopyToFloat(y, count);
  } catch (CQError*) {
    n.Free();
    throw;
  }
  s.Free();
  s = n;
}

// Shared body of all the setters; numbers count from 1. Data sets are limited by the current
// numDatasets, so SetNumDatasets has to come before the data of a higher set, while memories have
// a fixed limit.
template <typename TX, typename TY>
void CWPlot2D::SetSeries(const char* name, bool memory, int32_t number, const TX* x, const TY* y, int32_t count) {
  Named(name, [&] {
    if (!x || !y) throw new CQError("Null pointer to input data.");
    if (count <= 0) throw new CQError("Invalid number of input points.");
    if (memory) {
      if (number < 1 || number > kNumMemories) throw new CQError("Invalid memory number.");
    } else {
      if (number < 1 || number > numDatasets) throw new CQError("Invalid data set number.");
    }
    StoreSeries((memory ? memory_ : data_)[number - 1], x, y, count);
    // Reached only when the copy succeeded. A memory trace sets it too, so hasData alone does not
    // prove that a data set is filled.
    hasData = true;
  });
}

void CWPlot2D::SetDatasetData(const float* x, const float* y, int32_t count, int32_t dataset) {
  SetSeries("CWPlot2D::SetDatasetData", false, dataset, x, y, count);
}

void CWPlot2D::SetDatasetData(const double* x, const float* y, int32_t count, int32_t dataset) {
  SetSeries("CWPlot2D::SetDatasetData", false, dataset, x, y, count);
}

void CWPlot2D::SetMemoryDatasetData(const float* x, const float* y, int32_t count, int32_t memory) {
  SetSeries("CWPlot2D::SetMemoryDatasetData", true, memory, x, y, count);
}

void CWPlot2D::SetMemoryDatasetData(const double* x, const float* y, int32_t count, int32_t memory) {
  SetSeries("CWPlot2D::SetMemoryDatasetData", true, memory, x, y, count);
}

void CWPlot2D::SetMemoryDatasetData(const float* x, const double* y, int32_t count, int32_t memory) {
  SetSeries("CWPlot2D::SetMemoryDatasetData", true, memory, x, y, count);
}

void CWPlot2D::SetMemoryDatasetData(const double* x, const double* y, int32_t count, int32_t memory) {
  SetSeries("CWPlot2D::SetMemoryDatasetData", true, memory, x, y, count);
}

void CWPlot2D::SaveDatasetToMemory(int32_t dataset, int32_t memory) {
  Named("CWPlot2D::SaveDatasetToMemory", [&] {
    if (dataset < 1 || dataset > numDatasets) throw new CQError("Invalid data set number.");
    if (memory < 1 || memory > kNumMemories) throw new CQError("Invalid memory number.");
    const Series& s = data_[dataset - 1];
    // Saving an empty data set leaves the memory as it was instead of clearing it.
    if (!s.HasArrays() || s.count <= 0) return;
    // Only x is tested for its precision: the SetDatasetData functions take y as float, so the y
    // values of a data set are in yf. A setter with double y would need its own case here.
    if (s.xDouble) {
      SetMemoryDatasetData(s.xd, s.yf, s.count, memory);
    } else {
      SetMemoryDatasetData(s.xf, s.yf, s.count, memory);
    }
  });
}

void CWPlot2D::SetDatasetLabel(const wchar_t* text, int32_t dataset) {
  if (!text) throw new CQError("Null pointer to data set label.", "CWPlot2D::SetDatasetLabel");
  // Checked against kMaxDatasets, not numDatasets, so labels can be set before the number of data
  // sets is raised.
  if (dataset < 1 || dataset > kMaxDatasets) throw new CQError("Invalid data set number.", "CWPlot2D::SetDatasetLabel");
  labels_[dataset - 1] = text;
}

void CWPlot2D::SetTopLeftNotation(const wchar_t* text) {
  if (!text) throw new CQError("Null pointer to top right notation lable.", "CWPlot2D::SetTopLeftNotation");
  topLeftNotation_ = text;
}

void CWPlot2D::SetBottomLeftNotation(const wchar_t* text) {
  if (!text) throw new CQError("Null pointer to top right notation lable.", "CWPlot2D::SetBottomLeftNotation");
  bottomLeftNotation_ = text;
}

void CWPlot2D::SetColors(int32_t axesLabel, int32_t notation, int32_t /*unused*/, int32_t background) {
  // Each index is checked just before it is stored, so an error in a later one leaves the earlier
  // colours already changed. The grid is always set to grey.
  if (axesLabel < 0 || axesLabel > 17) throw new CQError("Invalid axes label color.", "CWPlot2D::SetColors");
  axesLabelColor = axesLabel;
  if (notation < 0 || notation > 17) throw new CQError("Invalid notation color.", "CWPlot2D::SetColors");
  notationColor = notation;
  gridColor = 2;
  if (background < 0 || background > 17) throw new CQError("Invalid background color.", "CWPlot2D::SetColors");
  backgroundColor = background;
}

int32_t CWPlot2D::GetPointCount(int32_t dataset) const {
  return dataset >= 1 && dataset <= kMaxDatasets ? data_[dataset - 1].count : 0;
}
int32_t CWPlot2D::GetMemoryPointCount(int32_t memory) const {
  return memory >= 1 && memory <= kNumMemories ? memory_[memory - 1].count : 0;
}
bool CWPlot2D::DatasetXIsDouble(int32_t dataset) const { return data_[dataset - 1].xDouble; }
// This and the next three readers do no range checks, as they run per point: the caller keeps the
// number within its array and i from 0 to the point count less 1.
double CWPlot2D::DatasetX(int32_t d, int32_t i) const {
  const Series& s = data_[d - 1];
  return s.xDouble ? s.xd[i] : s.xf[i];
}
double CWPlot2D::DatasetY(int32_t d, int32_t i) const {
  const Series& s = data_[d - 1];
  return s.yDouble ? s.yd[i] : s.yf[i];
}
double CWPlot2D::MemoryX(int32_t m, int32_t i) const {
  const Series& s = memory_[m - 1];
  return s.xDouble ? s.xd[i] : s.xf[i];
}
double CWPlot2D::MemoryY(int32_t m, int32_t i) const {
  const Series& s = memory_[m - 1];
  return s.yDouble ? s.yd[i] : s.yf[i];
}

void CWPlot2D::ClearAllData() {
  for (Series& s : data_) s.Free();
  for (Series& s : memory_) s.Free();
  hasData = false;
}

// ---- Coordinates -------------------------------------------------------------

void CWPlot2D::AllocTempArrays(int32_t n) {
  if (n <= 0) return;
  // The buffers are kept when they hold n values without being more than twice too large. A
  // capacity of 1000 serves 500 to 1000 points; 499 points allocate anew, so one huge trace does
  // not hold its memory for good. The product is 64-bit because doubling n could overflow.
  if (tempX_ && tempY_ && n <= tempCapacity_ && tempCapacity_ <= 2 * static_cast<int64_t>(n)) return;
  Named("CWPlot2D::AllocTempArrays", [&] {
    double* x = CQArrayMath::AllocDouble(n);
    double* y = nullptr;
    // Both arrays exist before the old pair is released, so a failure leaves the previous buffers
    // and their capacity valid.
    try {
      y = CQArrayMath::AllocDouble(n);
    } catch (CQError*) {
      CQArrayMath::Free(x);
      throw;
    }
    CQArrayMath::Free(tempX_);
    CQArrayMath::Free(tempY_);
    tempX_ = x;
    tempY_ = y;
    tempCapacity_ = n;
  });
}

// Overwrites x and y with intermediate results, so callers pass scratch copies. With x limits 0 to
// 10 over 500 pixels from left = 50, x = 2.5 becomes 2.5 * 50 + 50 = 175. The y scale is negated
// and counted from the bottom edge, because pixel rows grow downward.
void CWPlot2D::ProjectAPoint(double* x, double* y, int32_t* xPixels, int32_t* yPixels, int32_t count) {
  Named("CWPlot2D::ProjectAPoint", [&] {
    if (!x || !y) throw new CQError("Null pointer to input data.");
    if (!xPixels || !yPixels) throw new CQError("Null pointer to output data.");
    if (count <= 0) throw new CQError("Invalid number of input points.");
    // Clamping to the limits (also turns a NaN into the minimum).
    for (int32_t i = 0; i < count; ++i) {
      x[i] = x[i] > xMax ? xMax : (x[i] >= xMin ? x[i] : xMin);
      y[i] = y[i] > yMax ? yMax : (y[i] >= yMin ? y[i] : yMin);
    }
    // The logarithm is defined here because the values were just clamped to xMin, which ScaleAxis
    // keeps above zero on a logarithmic axis.
    if (xLog) {
      for (int32_t i = 0; i < count; ++i) x[i] = std::log10(x[i]);
      CQArrayMath::ArrayScalarAdd(x, -std::log10(xMin), count);
    } else {
      CQArrayMath::ArrayScalarAdd(x, -xMin, count);
    }
    if (yLog) {
      for (int32_t i = 0; i < count; ++i) y[i] = std::log10(y[i]);
      CQArrayMath::ArrayScalarAdd(y, -std::log10(yMin), count);
    } else {
      CQArrayMath::ArrayScalarAdd(y, -yMin, count);
    }
    CQArrayMath::ArrayScalarMult(x, xPixelsPerUnit, count);
    CQArrayMath::ArrayScalarAdd(x, static_cast<double>(plotArea.left), count);
    CQArrayMath::ArrayScalarMult(y, -yPixelsPerUnit, count);
    CQArrayMath::ArrayScalarAdd(y, static_cast<double>(plotArea.bottom), count);
    CQArrayMath::CopyArray(x, xPixels, count);
    CQArrayMath::CopyArray(y, yPixels, count);
  });
}

// Copies the input to the shared scratch arrays so that ProjectAPoint leaves the caller's data
// alone. Because those arrays belong to the plot, two mappings on one plot must not run at the
// same time.
template <typename TX, typename TY>
void CWPlot2D::MapToPointsT(const TX* x, const TY* y, int32_t* xPixels, int32_t* yPixels, int32_t count) {
  Named("CWPlot2D::MapToPoints", [&] {
    if (!x || !y) throw new CQError("Null pointer to input data.");
    if (!xPixels || !yPixels) throw new CQError("Null pointer to output data.");
    if (count <= 0) throw new CQError("Invalid number of input points.");
    AllocTempArrays(count);
    CQArrayMath::CopyArray(x, tempX_, count);
    CQArrayMath::CopyArray(y, tempY_, count);
    ProjectAPoint(tempX_, tempY_, xPixels, yPixels, count);
  });
}

void CWPlot2D::MapToPoints(const float* x, const float* y, int32_t* xp, int32_t* yp, int32_t n) { MapToPointsT(x, y, xp, yp, n); }
void CWPlot2D::MapToPoints(const double* x, const float* y, int32_t* xp, int32_t* yp, int32_t n) { MapToPointsT(x, y, xp, yp, n); }
void CWPlot2D::MapToPoints(const float* x, const double* y, int32_t* xp, int32_t* yp, int32_t n) { MapToPointsT(x, y, xp, yp, n); }
void CWPlot2D::MapToPoints(const double* x, const double* y, int32_t* xp, int32_t* yp, int32_t n) { MapToPointsT(x, y, xp, yp, n); }

namespace {
// Converting a double outside the range of int32_t is undefined, so huge values stop at two
// thousand million. The negated test also sends NaN to the lower end.
int32_t ToPixel(double v) {
  if (!(v > -2.0e9)) return -2000000000;
  if (v > 2.0e9) return 2000000000;
  return static_cast<int32_t>(std::round(v));
}
}  // namespace

// Single-point form of ProjectAPoint without scratch arrays: points beyond the limits land on the
// edge of the plot area.
void CWPlot2D::ClampToPixel(double x, double y, int32_t& px, int32_t& py) const {
  x = x > xMax ? xMax : (x >= xMin ? x : xMin);
  y = y > yMax ? yMax : (y >= yMin ? y : yMin);
  const double dx = xLog ? std::log10(x) - std::log10(xMin) : x - xMin;
  const double dy = yLog ? std::log10(y) - std::log10(yMin) : y - yMin;
  px = ToPixel(dx * xPixelsPerUnit + plotArea.left);
  py = ToPixel(plotArea.bottom - dy * yPixelsPerUnit);
}

// Does not clamp, so a point beyond the limits gets a pixel beyond the area and inside becomes
// false; the edges themselves count as inside. On a logarithmic axis a zero or negative value
// gives infinity or NaN, which ToPixel moves far outside. The position comes from the limits and
// the area directly, not from the stored pixels per unit.
void CWPlot2D::DataToPixel(double x, double y, int32_t& px, int32_t& py, bool& inside) const {
  const lv::Rect& a = plotArea;
  if (xLog) {
    px = ToPixel(a.left + (std::log10(x) - std::log10(xMin)) / (std::log10(xMax) - std::log10(xMin)) * (a.right - a.left));
  } else {
    px = ToPixel(a.left + std::trunc((x - xMin) * (a.right - a.left) / (xMax - xMin) + 0.5));
  }
  if (yLog) {
    py = ToPixel(a.bottom - (std::log10(y) - std::log10(yMin)) / (std::log10(yMax) - std::log10(yMin)) * (a.bottom - a.top));
  } else {
    py = ToPixel(a.top + std::trunc((a.bottom - a.top) * (yMax - y) / (yMax - yMin) + 0.5));
  }
  inside = a.left <= px && px <= a.right && a.top <= py && py <= a.bottom;
}

// The inverse of DataToPixel, with the top edge giving yMax. A logarithmic axis is interpolated in
// exponents: halfway between 1 and 1000 is 10^1.5, about 31.6. Pixels outside the area give values
// beyond the limits.
void CWPlot2D::PixelToData(int32_t px, int32_t py, double& x, double& y) const {
  const lv::Rect& a = plotArea;
  // At least one pixel, so an empty area cannot cause a division by zero.
  const double w = std::max(1, a.right - a.left);
  const double h = std::max(1, a.bottom - a.top);
  if (xLog) {
    const double l0 = std::log10(xMin), l1 = std::log10(xMax);
    x = std::pow(10.0, l0 + (l1 - l0) * (px - a.left) / w);
  } else {
    x = xMin + (xMax - xMin) * (px - a.left) / w;
  }
  if (yLog) {
    const double l0 = std::log10(yMin), l1 = std::log10(yMax);
    y = std::pow(10.0, l1 - (l1 - l0) * (py - a.top) / h);
  } else {
    y = yMax - (yMax - yMin) * (py - a.top) / h;
  }
}

// ---- Scaling -------------------------------------------------------------------

void CWPlot2D::MakeNiceLimits(double& minimum, double& maximum, double step) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
  // hi/lo for one step, centred while the room below exceeds the room above
  // by two steps or more.
  auto fit = [&](double s, double& lo, double& hi) {
    // Rounds the top to a multiple of the step and raises it if that fell below the data. The
    // bottom then follows ten steps lower, so the scale always has ten divisions.
    hi = RoundHalfAway(maximum / s) * s;
    for (int i = 0; i < kMaxShiftSteps && maximum > hi; ++i) hi += s;
    lo = hi - 10.0 * s;
    // Moves the window up only when there is room under the data. For data from 5 to 103 and step
    // 20 it starts at -80 to 120, with 4 whole steps free below and 0 above, and stops at -40 to
    // 160, with 2 on each side.
    if (minimum > lo) {
      for (int i = 0; i < kMaxShiftSteps; ++i) {
        const double below = std::trunc(std::fabs(lo - minimum) / s);
        const double above = std::trunc(std::fabs(hi - maximum) / s);
        if (below - above < 2.0) break;
        lo += s;
        hi += s;
      }
    }
  };
  double lo = 0.0, hi = 0.0;
  // A given step is used as it is, even when ten of them do not cover the data. The top is kept
  // then: -130 to -20 with step 10 gives -120 to -20.
  if (step > 0.0) {
    fit(step, lo, hi);
    if (std::isfinite(lo) && std::isfinite(hi)) {
      minimum = lo;
      maximum = hi;
    }
    return;
  }
  static constexpr double kDigits[] = {1, 2, 3, 4, 5, 6, 8};
  const double span = std::fabs(maximum - minimum);
  // Tries steps of growing size and takes the first whose ten divisions hold the data after
  // rounding. Data from 5 to 103 pass the span test at step 10, but fit gives 10 to 110, which
  // misses the minimum, so step 20 is tried next. The limits stay unchanged if the steps overflow.
  for (int k = -6; k <= 308; ++k) {
    const double decade = std::pow(10.0, k);
    for (double d : kDigits) {
      const double s = d * decade;
      if (!std::isfinite(s)) return;
      if (10.0 * s < span) continue;
      fit(s, lo, hi);
      if (lo <= minimum && hi >= maximum) {
        minimum = lo;
        maximum = hi;
        return;
      }
    }
  }
}

// Phases within one turn that span more than 180 degrees get the fixed scale of -180 to 180.
// Otherwise the ends move to the nearest multiples of 180 first: -400 to 500 becomes -360 to 540,
// which MakeNiceLimits turns into -400 to 600.
void CWPlot2D::MakePhaseLimits(double& minimum, double& maximum) {
  if (maximum <= 180.0 && minimum >= -180.0 && maximum - minimum > 180.0) {
    minimum = -180.0;
    maximum = 180.0;
    return;
  }
  minimum = RoundHalfAway(minimum / 180.0) * 180.0;
  maximum = RoundHalfAway(maximum / 180.0) * 180.0;
  MakeNiceLimits(minimum, maximum, -1.0);
}

// Handles either axis through references to its members, so changes to lo and hi are changes to
// the plot's limits. The order matters: data range, rounding by axis type, repair of unusable
// limits, title and divisor, and last the pixel scale, which needs the final limits.
void CWPlot2D::ScaleAxis(bool isX) {
  double& lo = isX ? xMin : yMin;
  double& hi = isX ? xMax : yMax;
  const bool log = isX ? xLog : yLog;
  const int32_t type = isX ? xAxisType : yAxisType;
  if (isX ? xAutoScale : yAutoScale) {
    // The start values are reversed, so mn stays above mx when no data set has points and the
    // previous limits remain. Memory traces take no part in the range.
    double mn = 1e39, mx = -1e39;
    for (int32_t d = 0; d < numDatasets; ++d) {
      const Series& s = data_[d];
      if (!s.HasArrays() || s.count <= 0) continue;
      const bool dbl = isX ? s.xDouble : s.yDouble;
      double a, b;
      if (dbl) {
        const double* p = isX ? s.xd : s.yd;
        a = CQArrayMath::FindMin(p, s.count);
        b = CQArrayMath::FindMax(p, s.count);
      } else {
        const float* p = isX ? s.xf : s.yf;
        int idx = 0;
        a = CQArrayMath::FindMin(p, s.count, &idx);
        b = CQArrayMath::FindMax(p, s.count, &idx);
      }
      mn = std::min(mn, a);
      mx = std::max(mx, b);
    }
    if (mn <= mx) {
      lo = mn;
      hi = mx;
      if (log) {
        if (hi > 0.0 && std::isfinite(hi)) {
          // Rounds the top to a power of ten: for 500, log10 is 2.699, plus 0.5 and truncated
          // gives 3, so the limit is 1000.
          hi = std::pow(10.0, std::trunc(std::log10(hi) + 0.5));
          // Limits the axis to six decades below the top and replaces a minimum of zero or less,
          // which has no logarithm. With a top of 1000, a minimum of 0 becomes 0.001.
          if (hi * 1e-6 > lo) lo = hi * 1e-6; else lo = std::pow(10.0, std::trunc(std::log10(lo)));
        }
      } else {
        const double span = std::fabs(hi - lo);
        // Types without a branch in this chain keep the plain minimum and maximum of the data.
        if (type >= 6 && type <= 10) {
          MakeNiceLimits(lo, hi, -1.0);
        } else if (type == 12 || type == 13) {
          // Wide decibel ranges get a fixed 10 dB per division, so they show 100 dB down from the
          // rounded top. Narrower ones get the smallest step that fits.
          MakeNiceLimits(lo, hi, span > 45.0 ? 10.0 : -1.0);
        } else if (type == 14 || type == 15) {
          MakePhaseLimits(lo, hi);
        } else if (type == 16 && isX) {
          lo = 0.0;
        } else if (type == 17 && !isX) {
          MakeNiceLimits(lo, hi, span <= 5.0 ? 0.5 : (span <= 10.0 ? 1.0 : -1.0));
          // An error percentage has no negative part, so the window is moved up with its span
          // kept. Data from 0.2 to 4 with step 0.5 give -0.5 to 4.5, which becomes 0 to 5. The top
          // has to be computed before lo is cleared.
          if (lo < 0.0) {
            hi = hi - lo;
            lo = 0.0;
          }
        }
      }
    }
  }
  // Whatever the data or the owner left: finite limits, a span above zero and,
  // on a logarithmic axis, positive limits, so that the pixel scale is finite.
  if (log) {
    // The tests are written as negations so that NaN fails them as well and is replaced.
    if (!(hi > 0.0) || !std::isfinite(hi)) hi = 10.0;
    if (!(lo > 0.0) || !std::isfinite(lo) || lo >= hi) lo = hi * 1e-6;
    if (!(lo < hi)) lo = hi / 10.0;
  } else {
    if (!std::isfinite(lo) && !std::isfinite(hi)) {
      lo = 0.0;
      hi = 1.0;
    } else if (!std::isfinite(lo)) {
      lo = hi - 1.0;
    } else if (!std::isfinite(hi)) {
      hi = lo + 1.0;
    }
    // Limits set in reverse order by the owner are exchanged, so later code can rely on lo being
    // below hi.
    if (hi < lo) std::swap(lo, hi);
    if (!(hi - lo > 0.0) || !std::isfinite(hi - lo)) {
      // Opens an empty span by a tenth of its value on both sides: 50 to 50 becomes 45 to 55, and
      // 0 to 0 becomes -1 to 1. If the span is still zero or infinite, 0 to 1 is used.
      const double d = lo != 0.0 ? std::fabs(lo) * 0.1 : 1.0;
      lo -= d;
      hi += d;
      if (!(hi - lo > 0.0) || !std::isfinite(hi - lo)) {
        lo = 0.0;
        hi = 1.0;
      }
    }
  }
  std::wstring& title = isX ? xAxisTitle_ : yAxisTitle_;
  double& divisor = isX ? xLabelDivisor : yLabelDivisor;
  if (log) {
    // A logarithmic axis passes 1 for both ends, so its unit does not depend on the limits.
    CQAxisScale::MakeAxisLabel(type, 1.0, 1.0, title, divisor);
  } else {
    CQAxisScale::MakeAxisLabel(type, lo, hi, title, divisor);
  }
  if (!(divisor != 0.0) || !std::isfinite(divisor)) divisor = 1.0;
  if (!log && (isX ? xAutoScale : yAutoScale)) {
    // Data that barely vary (a constant envelope with rounding noise) would
    // give a scale whose labels, at the decimals they are written with (four
    // at most on x, three on y), all read the same: such a span opens around
    // its middle to ten steps of the last decimal.
    const double readable = (isX ? 1e-3 : 1e-2) * std::fabs(divisor);
    // With a divisor of 1 on y, the least span is 0.01: limits of 5.000 to 5.001 open to 4.9955 to
    // 5.0055. Limits fixed by the owner are left alone, as is a logarithmic axis.
    if (hi - lo < readable && std::isfinite(readable) && readable > 0.0) {
      const double middle = lo + 0.5 * (hi - lo);
      lo = middle - 0.5 * readable;
      hi = middle + 0.5 * readable;
      // The title and divisor are made again because the unit is chosen from the limits, which
      // have just moved.
      CQAxisScale::MakeAxisLabel(type, lo, hi, title, divisor);
      if (!(divisor != 0.0) || !std::isfinite(divisor)) divisor = 1.0;
    }
  }
  const double pixels = isX ? plotArea.right - plotArea.left : plotArea.bottom - plotArea.top;
  double& ppu = isX ? xPixelsPerUnit : yPixelsPerUnit;
  // Pixels per decade on a logarithmic axis, per data unit otherwise: 1 to 1000 over 600 pixels
  // gives 200. The mapping functions have to apply the logarithm in the same cases.
  ppu = log ? pixels / (std::log10(hi) - std::log10(lo)) : pixels / (hi - lo);
  if (!std::isfinite(ppu)) ppu = 0.0;
}

void CWPlot2D::AutoScale() {
  Named("CWPlot2D::AutoScale", [&] {
    // A negative margin asks for the default. The result is stored, so later calls keep it, even
    // if the legend is switched, until the margin is made negative again. A legend or top right
    // notation adds 7 pixels.
    if (topMargin < 0) topMargin = defaultTopMargin + ((legendOn || topRightNotationOn) ? 7 : 0);
    if (bottomMargin < 0) bottomMargin = defaultBottomMargin;
    if (leftMargin < 0) leftMargin = defaultLeftMargin;
    if (rightMargin < 0) rightMargin = defaultRightMargin;
    plotArea.left = drawRect.left + leftMargin;
    plotArea.top = drawRect.top + topMargin;
    plotArea.right = drawRect.right - rightMargin;
    const int32_t spare = SpareBottomMargin();
    // Gives unused bottom space back to the plot, but no more than the margin itself, so the area
    // cannot pass the lower edge of the drawing rectangle.
    plotArea.bottom = drawRect.bottom - bottomMargin + (spare > 0 ? std::min(spare, bottomMargin) : 0);
    // A drawing too short for its margins and a usable data area (a small
    // window, one of many arranged) keeps the data: the x axis's labels and
    // title are left out, and the bottom margin keeps only the room the
    // lowest y label reaches below the area.
    xAxisRowShown_ = plotArea.bottom - plotArea.top >= kMinDataHeight;
    if (!xAxisRowShown_) {
      constexpr int32_t kLowestLabelRoom = 8;
      // The maximum ensures that this step only ever enlarges the area. With the rectangle ending
      // at 100 and a margin of 40, the bottom edge moves from 60 to 92.
      plotArea.bottom = std::max(plotArea.bottom, drawRect.bottom - std::min(bottomMargin, kLowestLabelRoom));
    }
    // A drawing rectangle smaller than the margins still gets a plot area
    // of at least one pixel, so no scale divides by zero.
    if (plotArea.right <= plotArea.left) plotArea.right = plotArea.left + 1;
    if (plotArea.bottom <= plotArea.top) plotArea.bottom = plotArea.top + 1;
    // Both axes are scaled only now, because ScaleAxis divides the final width and height of
    // plotArea by the span.
    ScaleAxis(true);
    ScaleAxis(false);
  });
}

// ---- Export -----------------------------------------------------------------------

void CWPlot2D::SaveDataToFile(const wchar_t* fileName) {
  // Without data this returns quietly: no file is made and no error is raised.
  if (!hasData) return;
  Named("CWPlot2D::SaveDataToFile", [&] {
    if (!fileName) throw new CQError("Null pointer to file name.");
    if (numDatasets < 1 || numDatasets > kMaxDatasets) throw new CQError("Invalid number of data sets.");
    // All data sets are checked before any text is built, so a refused export leaves the target
    // file alone. The counts have to match because every row holds one value from each set.
    for (int32_t d = 0; d < numDatasets; ++d) {
      const Series& s = data_[d];
      if (s.xDouble ? !s.xd : !s.xf) throw new CQError("Null pointer to x data.");
      if (s.yDouble ? !s.yd : !s.yf) throw new CQError("Null pointer to y data.");
      if (s.count <= 0) throw new CQError("Invalid number of input points.");
      if (s.count != data_[0].count) {
        throw new CQError("Attempt to write a file with differing number of points in the data sets.");
      }
    }
    std::wstring xTitle, yTitle;
    // The units are removed because the numbers below are written undivided, while the title may
    // name a scaled unit. The titles come from ScaleAxis, so they reflect the last scaling.
    CQAxisScale::StripUnitsFromText(xAxisTitle_.c_str(), xTitle);
    CQAxisScale::StripUnitsFromText(yAxisTitle_.c_str(), yTitle);
    const std::string xt = lv::WideToUtf8(xTitle);
    const std::string yt = lv::WideToUtf8(yTitle);
    std::string text = xt;
    for (int32_t d = 0; d < numDatasets; ++d) {
      if (!labels_[d].empty()) {
        text += lv::FormatC("\t%s %s", lv::WideToUtf8(labels_[d]).c_str(), yt.c_str());
      } else {
        text += lv::FormatC("\t%s", yt.c_str());
      }
    }
    text += "\r\n";
    const Series& first = data_[0];
    for (int32_t i = 0; i < first.count; ++i) {
      // The x column is taken from the first data set alone, so the sets are expected to share
      // their x values. Doubles are written with 12 decimals and an exponent, which keeps small
      // steps on large values: 1000000000.5 becomes 1.000000000500E+09.
      text += first.xDouble ? lv::FormatC("%.12lE", first.xd[i]) : lv::FormatC("%f", static_cast<double>(first.xf[i]));
      for (int32_t d = 0; d < numDatasets; ++d) {
        const Series& s = data_[d];
        text += s.yDouble ? lv::FormatC("\t%.12lE", s.yd[i]) : lv::FormatC("\t%f", static_cast<double>(s.yf[i]));
      }
      text += "\r\n";
    }
    const std::optional<std::string> name = lv::WideToFileName(fileName);  // the name's own bytes
    if (!name) throw new CQError("Error creating output file: the name holds a character no file name can hold.");
    // The writer every save uses: the old file stays until the new one is
    // complete; a link's target is replaced and its mode kept; a FIFO (whose
    // open would wait for a reader), a device or a read-only file is refused.
    lv::AtomicFileWriter out(*name, "Error creating output file.", lv::WriterMessages::kNameFileAndCause);
    // The complete text is in memory by now, so errors in the data or the name have been raised
    // before the writer is opened.
    out.WriteText(text, "Error writing output file.");
    out.Commit("Error writing output file.");
  });
}
