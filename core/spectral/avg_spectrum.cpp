/*
 * Averages the squared magnitudes of the input's segment spectra and scales the mean to watts per
 * bin. Settings are resolved first, because the bin count, number of averages and hop govern the
 * buffers and the loop. The result object is reused, so a pointer from GetSpectrum sees its
 * contents replaced by the next Compute.
 */
#include "core/spectral/avg_spectrum.h"

#include <cstdint>

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/arrays/farray_fd.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/spectral/dsp_window.h"

CQAvgSpectrum::~CQAvgSpectrum() {
  delete result_;
  CQArrayMath::Free(magSqr_);
  CQArrayMath::Free(accum_);
}

void CQAvgSpectrum::Resolve() {
  const int n = ResolveGrid(true);
  // Averages and hop: the last segment ends at or before sample n.
  if (autoNumAvgs_) numAvgs_ = kAutoNumAvgs;
  ResolveHop(n, numAvgs_);
}

void CQAvgSpectrum::ResolveSettings() {
  lv::Named("CQAvgSpectrum::ResolveSettings", [&] {
    Resolve();
  });
}

void CQAvgSpectrum::Compute() {
  lv::Named("CQAvgSpectrum::Compute", [&] {
    Resolve();
    const int bins = numFreqs_;

    if (result_ == nullptr) {
      result_ = new CQFArrayFD();
    } else {
      result_->Clear();
    }

    PrepareSegments();
    nbw_ = window_->ComputeNBW(input_->GetSampleRate());

    // Buffers only grow.
    if (binCapacity_ < bins) {
      CQArrayMath::Free(magSqr_);
      CQArrayMath::Free(accum_);
      // Pointers and capacity are reset before allocating, so if an allocation throws, the
      // destructor frees nothing twice and the next Compute allocates again.
      magSqr_ = accum_ = nullptr;
      binCapacity_ = 0;
      magSqr_ = CQArrayMath::AllocFloat(bins);
      accum_ = CQArrayMath::AllocFloat(bins);
      binCapacity_ = bins;
    }
    CQArrayMath::ZeroFill(accum_, bins);

    const CQComplex* samples = input_->GetDataPtr();
    int64_t offset = 0;
    for (int k = 0; k < numAvgs_; ++k) {
      CQArrayMath::MagSqr(TransformSegment(samples + offset), magSqr_, bins);
      offset += hop_;
      CQArrayMath::ArrayAdd(accum_, magSqr_, bins);
    }
    // Mean |X|^2 over the segments, divided by 100: watts.
    const float scale = 1.0f / (static_cast<float>(numAvgs_) * 100.0f);
    // With 100 averages and |X|^2 = 1 in each segment, the sum 100 times 1/10000 gives 0.01 W.
    CQArrayMath::ArrayScalarMult(accum_, scale, bins);

    result_->Set(accum_, bins, input_->GetCenterFreq() + startFreq_, freqStep_, 0.0);
    result_->SetRBW(actualRBW_);
    result_->SetNBW(nbw_);
  });
}
