/*
 * Stores the grid as one contiguous row-major block and looks values up by time and frequency. The
 * axes are not stored per point: GetValue derives both steps from the limits and the current size,
 * so changing either remaps the existing values. NearestIndex turns a coordinate into an index for
 * both axes, and GetValue turns its -1 into an error.
 */
#include "core/spectral/spectrogram_array.h"

#include <cstdint>
#include <new>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"

CQAltTDSpgmArray::~CQAltTDSpgmArray() { delete[] values_; }

void CQAltTDSpgmArray::SetSize(int rows, int columns) {
  lv::Named("CQAltTDSpgmArray::SetSize", [&] {
    if (rows <= 0) throw new CQError("Invalid number of time domain points.");
    if (columns <= 0) throw new CQError("Invalid number of frequency domain points.");
    // An unchanged size keeps the block, so pointers from GetDataPtr and GetRowPtr stay valid; any
    // other accepted size invalidates them.
    if (rows == numRows_ && columns == numColumns_ && values_ != nullptr) return;
    delete[] values_;
    values_ = nullptr;
    // A failure below leaves an empty 0 x 0 grid, never a size without storage.
    numRows_ = numColumns_ = 0;
    // The whole grid must stay addressable by one int count of complex values
    // within the allocator's byte limit.
    const int64_t total = int64_t{rows} * columns;
    // The product is formed in 64 bits because 50000 x 50000, for example, already exceeds an int.
    if (total > INT32_MAX / static_cast<int64_t>(sizeof(CQComplex))) throw new CQError(1);
    values_ = new (std::nothrow) CQComplex[static_cast<size_t>(total)];
    if (values_ == nullptr) throw new CQError(1);
    numRows_ = rows;
    numColumns_ = columns;
    CQArrayMath::ZeroFill(values_, static_cast<int>(total));
  });
}

CQComplex* CQAltTDSpgmArray::GetRowPtr(int i) {
  return lv::Named("CQAltTDSpgmArray::GetRowPtr", [&] {
    if (values_ == nullptr) throw new CQError("Null pointer to internal data array.");
    if (i < 0 || i >= numRows_) throw new CQError("Invalid row index.");
    return values_ + static_cast<int64_t>(i) * numColumns_;
  });
}

namespace {

// Index of the point nearest x on an axis of `count` points from `start` with
// `step`; -1 when x lies outside and clamp is off.
int NearestIndex(double x, double start, double step, int count, bool clamp) {
  int i;
  if (count == 1 || step == 0.0) {
    // One point: it is the answer when clamped or when x is exactly on it.
    i = (clamp || x == start) ? 0 : -1;
    return i;
  }
  // Rounding lets a point up to about half a step outside still match the edge. For start 0, step
  // 0.5 and 5 points, x = 2.2 gives 4.4 and index 4, while x = 2.4 gives 4.8 and index 5, which is
  // refused or clamped to 4.
  i = RoundToInt((x - start) / step);
  if (clamp) {
    if (i < 0) i = 0;
    if (i > count - 1) i = count - 1;
  } else if (i < 0 || i >= count) {
    i = -1;
  }
  return i;
}

}  // namespace

CQComplex CQAltTDSpgmArray::GetValue(double time, double freq, double* actualTime, double* actualFreq,
                                     bool clamp) {
  return lv::Named("CQAltTDSpgmArray::GetValue", [&] {
    // Cleared first so that a failed lookup does not leave stale coordinates. If only the
    // frequency is out of range, actualTime already holds the time of the matching row.
    if (actualTime != nullptr) *actualTime = 0.0;
    if (actualFreq != nullptr) *actualFreq = 0.0;
    if (values_ == nullptr) throw new CQError("NULL pointer to output array.");
    if (numRows_ == 0) throw new CQError("Invalid number of time domain points.");
    if (numColumns_ == 0) throw new CQError("Invalid number of frequency domain points.");
    const double dt = numRows_ > 1 ? (stopTime_ - startTime_) / (numRows_ - 1) : 0.0;
    const double df = numColumns_ > 1 ? (stopFreq_ - startFreq_) / (numColumns_ - 1) : 0.0;

    const int r = NearestIndex(time, startTime_, dt, numRows_, clamp);
    if (r < 0) throw new CQError("Desired time out of the range of available values.");
    if (actualTime != nullptr) *actualTime = r * dt + startTime_;
    const int c = NearestIndex(freq, startFreq_, df, numColumns_, clamp);
    if (c < 0) throw new CQError("Desired frequency out of the range of available values.");
    if (actualFreq != nullptr) *actualFreq = c * df + startFreq_;
    return values_[static_cast<int64_t>(r) * numColumns_ + c];
  });
}
