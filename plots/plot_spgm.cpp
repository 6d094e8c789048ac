/*
 * Turns a complex time waveform into a spectrogram image. SetNumPoints, SetInputData, ComputeSpgm
 * and DrawSpgm are meant to run in that order: the size goes to both the spectrogram and the
 * bitmap, the computation fills a grid of rows, and drawing converts each row and hands it to the
 * bitmap with the colour map. A change of size clears the computed flag, after which DrawSpgm does
 * nothing until ComputeSpgm has run again.
 */
#include "plots/plot_spgm.h"

#include <memory>
#include <new>

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/on_exit.h"
#include "core/spectral/spectrogram.h"

CWPlotSpgm::CWPlotSpgm() {
  auto bitmap = std::make_unique<CWBitmap>();
  auto colorMap = std::make_unique<CWColorMap>(0);
  colorMap->CreateColorArray();
  auto spgm = std::make_unique<CQAltTDSpgm>();
  // Ownership moves to the raw members after the last step that can throw; a destructor does not
  // run for a constructor that failed.
  bitmap_ = bitmap.release();
  colorMap_ = colorMap.release();
  spgm_ = spgm.release();
}

CWPlotSpgm::~CWPlotSpgm() {
  delete bitmap_;
  delete colorMap_;
  delete spgm_;
  delete input_;
}

void CWPlotSpgm::SetNumPoints(int numRows, int numColumns) {
  lv::Named("CWPlotSpgm::SetNumPoints", [&] {
    if (numRows <= 0) throw new CQError("Invalid number of time points.");
    if (numColumns <= 0) throw new CQError("Invalid number of frequency points.");
    if (numRows == rows && numColumns == columns) return;
    rows = numRows;
    columns = numColumns;
    computed = false;
    spgm_->SetSize(rows, columns);
    bitmap_->SetSize(columns, rows);
  });
}

void CWPlotSpgm::SetInputData(const CQCArrayTD* data) {
  lv::Named("CWPlotSpgm::SetInputData", [&] {
    if (data == nullptr) throw new CQError(3);
    if (input_ == nullptr) {
      input_ = new (std::nothrow) CQCArrayTD();
      if (input_ == nullptr) throw new CQError(1);
    }
    input_->Set(data);
    centerFreq = input_->GetCenterFreq();
  });
}

void CWPlotSpgm::ComputeSpgm() {
  lv::Named("CWPlotSpgm::ComputeSpgm", [&] {
    if (input_ == nullptr || input_->GetNumPoints() <= 0) return;
    const double rate = input_->GetSampleRate();
    if (autoFreqRange) {
      const double bandwidth = input_->GetBandwidth();
      // A known bandwidth is centred on zero. Otherwise half the sample rate sets the limits: a
      // rate of 1000 gives -500 to 500, or 0 to 500 when IsValid is false.
      if (bandwidth > 0.0) {
        startFreq = -bandwidth / 2.0;
        stopFreq = bandwidth / 2.0;
      } else {
        stopFreq = rate / 2.0;
        startFreq = input_->IsValid() ? -rate / 2.0 : 0.0;
      }
    }
    if (autoRBW) rbw = rate / 400.0;

    spgm_->SetParameters(oneSampleStep, rows, columns, startFreq, stopFreq, timeRange, rbw);
    spgm_->SetDSPWindowShape(windowShape);
    spgm_->SetInputData(input_);
    spgm_->Compute();

    startTime = spgm_->GetStartTime();
    stopTime = spgm_->GetStopTime();
    timeSpan = stopTime - startTime;
    computed = true;
  });
}

void CWPlotSpgm::DrawSpgm() {
  // Declared outside the lambda and freed by the undo step if drawing throws; the normal path
  // frees it at the end.
  float* row = nullptr;
  lv::Named("CWPlotSpgm::DrawSpgm", [&] {
    lv::OnError undo([&] { CQArrayMath::Free(row); });
    if (!computed) return;
    const int gridRows = spgm_->GetNumRows();
    const int gridColumns = spgm_->GetNumColumns();
    if (gridRows <= 0) throw new CQError("Invalid number of time domain points.");
    if (gridColumns <= 0) throw new CQError("Invalid number of frequency domain points.");
    if (spgm_->GetDataPtr() == nullptr) throw new CQError("NULL pointer to output array.");
    // The row buffer holds columns values and is filled from a grid row, so both widths must
    // agree.
    if (columns != gridColumns) throw new CQError("Bitmap width is not equal to the number of frequency points.");

    row = CQArrayMath::AllocFloat(columns);
    // A grid shorter than the image (a waveform too short for every row)
    // would leave the rows above it showing an older picture: blank first.
    if (gridRows < bitmap_->GetHeight()) bitmap_->ResetContent();
    for (int i = 0; i < gridRows; ++i) {
      CQArrayMath::LogMagdBm(spgm_->GetRowPtr(i), row, columns, -200.0f);
      bitmap_->SetRow(i, row, columns, maxPower, minPower, colorMap_);
    }
    drawn = true;
    CQArrayMath::Free(row);
  });
}
