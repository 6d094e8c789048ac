/*
 * Computes a spectrogram by sliding an odd-length window over a private copy of the input and
 * storing one chirp-z transform per row in the inherited grid. Parameters and input are only
 * stored by the setters; Layout checks them together and derives segment length, row increment,
 * row count and axis limits. Compute runs Layout itself, so calling ResolveLayout beforehand is
 * optional and serves callers that need the dimensions without the transforms.
 */
#include "core/spectral/spectrogram.h"

#include <cstdint>
#include <memory>
#include <new>

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/on_exit.h"
#include "core/spectral/czt.h"
#include "core/spectral/dsp_window.h"

CQAltTDSpgm::CQAltTDSpgm() {
  auto window = std::make_unique<CQDSPWindow>();
  window->SetShape(kDefaultWindowShape);
  window_ = window.release();
}

CQAltTDSpgm::~CQAltTDSpgm() {
  delete[] input_;
  delete window_;
}

void CQAltTDSpgm::SetParameters(bool autoTimeRange, int desiredRows, int numFreqPoints, double startFreq,
                                double stopFreq, double desiredTimeRange, double rbw) {
  autoTimeRange_ = autoTimeRange;
  desiredRows_ = desiredRows;
  numFreqPoints_ = numFreqPoints;
  reqStartFreq_ = startFreq;
  reqStopFreq_ = stopFreq;
  desiredTimeRange_ = desiredTimeRange;
  rbw_ = rbw;
}

void CQAltTDSpgm::SetDSPWindowShape(int shape) {
  lv::Named("CQAltTDSpgm::SetDSPWindowShape", [&] {
    // The shape is recorded only after the window has accepted it, because Layout derives lengths
    // from windowShape_ while Compute applies window_; the two must agree.
    window_->SetShape(shape);
    windowShape_ = shape;
  });
}

void CQAltTDSpgm::SetInputData(const CQCArrayTD* input) {
  lv::Named("CQAltTDSpgm::SetInputData", [&] {
    if (input == nullptr) throw new CQError("Null pointer to input data.");
    SetInputData(input->GetDataPtr(), input->GetNumPoints(), input->GetSampleRate(), input->GetTimeOrigin(),
                 input->GetCenterFreq());
  });
}

void CQAltTDSpgm::SetInputData(const CQComplex* samples, int n, double sampleRate, double timeOrigin,
                               double centerFreq) {
  lv::Named("CQAltTDSpgm::SetInputData", [&] {
    if (samples == nullptr) throw new CQError("Null pointer to input data.");
    if (n <= 0) throw new CQError("Invalid number of input points.");
    if (!(sampleRate > 0.0)) throw new CQError("Invalid input sample rate.");
    // The arguments are checked before this point, so a refused call keeps the previous input.
    // From here the old samples are gone, and a failed allocation leaves a null pointer and a
    // count of 0, which Layout refuses.
    delete[] input_;
    input_ = nullptr;
    numInputPoints_ = 0;
    input_ = new (std::nothrow) CQComplex[static_cast<size_t>(n)];
    if (input_ == nullptr) throw new CQError(1);
    CQArrayMath::CopyArray(samples, input_, n);
    numInputPoints_ = n;
    inputSampleRate_ = sampleRate;
    inputTimeOrigin_ = timeOrigin;
    inputCenterFreq_ = centerFreq;
  });
}

int CQAltTDSpgm::CalcTimeStepIncrement(int desiredRows, double timeRange, double sampleRate) {
  return lv::Named("CQAltTDSpgm::CalcTimeStepIncrement", [&] {
    if (desiredRows <= 0) throw new CQError("Invalid desired number of plot points.");
    if (!(timeRange > 0.0)) throw new CQError("Invalid time range.");
    if (!(sampleRate > 0.0)) throw new CQError("Invalid sample rate.");
    if (desiredRows == 1) return 1;
    // N rows span N - 1 gaps, hence the early return for a single row. 101 rows over 1 ms at 1 MHz
    // give 1000 / 100 = 10 samples; 1001 rows over 100 us give 0.1, which rounds to 0 and is
    // raised to 1.
    const int k = RoundToInt(timeRange * sampleRate / (desiredRows - 1));
    return k > 0 ? k : 1;
  });
}

void CQAltTDSpgm::Layout() {
  const int n = numInputPoints_;
  const double fs = inputSampleRate_;
  if (input_ == nullptr) throw new CQError("Null pointer to input data.");
  if (n <= 0) throw new CQError("Invalid number of input points.");
  if (!(fs > 0.0)) throw new CQError("Invalid input sample rate.");
  if (!(rbw_ > 0.0)) throw new CQError("The resolution bandwidth is <= 0.\nPlease set it to a positive value.");
  if (numFreqPoints_ <= 0)
    throw new CQError("The number of frequency points is <= 0.\nPlease set it to a positive value.");

  const int shape = windowShape_;
  // A segment longer than the input is refused below; judge the wanted length
  // before rounding it to an int so that a tiny RBW cannot overflow it.
  const double wanted = CalcRBWForWindowLength(fs, 1, shape) / rbw_;
  if (wanted >= static_cast<double>(n) + 2.0)
    throw new CQError("Resolution bandwidth too small for the number of input data points.");
  const int d = CalcWindowLengthForRBW(fs, rbw_, shape);
  if (d < 2) throw new CQError("Resolution bandwidth too large.");

  // An odd length, so that the segment has a middle sample.
  int length;
  if (d % 2 == 1) {
    length = d;
  } else if (d == n) {
    // An even length normally grows by one, 100 to 101, which does not coarsen the resolution.
    // When it already equals the whole input there is no further sample to take, so 1000 of 1000
    // becomes 999.
    length = d - 1;
  } else {
    length = d + 1;
  }
  if (n < length) throw new CQError("Resolution bandwidth too small for the number of input data points.");

  rowIncrement_ = autoTimeRange_ ? 1 : CalcTimeStepIncrement(desiredRows_, desiredTimeRange_, fs);
  segmentLength_ = length;
  actualRBW_ = CalcRBWForWindowLength(fs, length, shape);
  timeResolution_ = CalcTimeSpanForWindowLength(fs, length, shape);

  // Row i covers samples i*s .. i*s + L - 1, so the last row starts at most at
  // n - L: every segment lies inside the input.
  const int half = length / 2;
  // With n = 1000, length 101 and increment 10 this is 899 / 10 + 1 = 90 rows; the last starts at
  // 890 and ends before sample 991. The cap below can bring the count to 0 or less when
  // desiredRows_ is not positive, which SetSize then refuses.
  int rows = (n - length) / rowIncrement_ + 1;
  if (rows > desiredRows_) rows = desiredRows_;
  const double first = inputTimeOrigin_ + half / fs;
  // Taken from the rows that fit rather than from the desired range, so that the uniform step
  // GetValue derives from the limits equals rowIncrement_ / fs.
  const double last = first + static_cast<double>(rows - 1) * rowIncrement_ / fs;

  SetSize(rows, numFreqPoints_);
  SetTimeLimits(first, last);
  SetFreqLimits(reqStartFreq_, reqStopFreq_);
}

void CQAltTDSpgm::ResolveLayout() {
  // When the grid size does not change, SetSize keeps the old values, so the rows still hold the
  // previous transforms until Compute runs.
  lv::Named("CQAltTDSpgm::ResolveLayout", [&] {
    Layout();
  });
}

void CQAltTDSpgm::Compute() {
  CQComplex* work = nullptr;
  lv::Named("CQAltTDSpgm::Compute", [&] {
    // Captures work by reference, so it frees the buffer allocated later on if anything after that
    // throws; the normal path frees it at the end.
    lv::OnError undo([&] { CQArrayMath::Free(work); });
    Layout();
    const int length = segmentLength_;
    const int rows = GetNumRows();
    const int columns = GetNumColumns();

    work = CQArrayMath::AllocComplex(length);
    window_->SetNumPoints(length);
    window_->Make();
    windowCenterValue_ = window_->GetValue(length / 2);

    CQCZT czt;
    czt.SetTimeParameters(0.0, 1.0 / inputSampleRate_, length);
    // A single column has no spacing: the step is 0 and the column lies at the start frequency.
    czt.SetFreqParameters(reqStartFreq_, columns > 1 ? (reqStopFreq_ - reqStartFreq_) / (columns - 1) : 0.0,
                          columns);
    czt.Initialize(1);
    for (int i = 0; i < rows; ++i) {
      // The window is applied in place, so each segment is copied first: neighbouring rows overlap
      // whenever the increment is below the length, and input_ must stay unwindowed for them. The
      // 64-bit product keeps the offset from overflowing an int.
      CQArrayMath::CopyArray(input_ + int64_t{i} * rowIncrement_, work, length);
      window_->Apply(work, length);
      czt.Compute(work);
      CQArrayMath::CopyArray(czt.GetOutput(), GetRowPtr(i), columns);
    }
    CQArrayMath::Free(work);
  });
}
