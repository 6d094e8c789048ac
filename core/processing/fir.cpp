#include "core/processing/fir.h"

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/processing/fir_fused.h"
#include "core/processing/fir_tables.h"

namespace {

using lv::Named;

}  // namespace

CQCFIR::~CQCFIR() {
  CQArrayMath::Free(taps_);
  CQArrayMath::Free(output_);
  CQArrayMath::Free(work_);
  CQArrayMath::Free(complexTaps_);
}

void CQCFIR::SetTaps(const float* taps, int m) {
  Named("CQCFIR::SetTaps", [&] {
    if (m <= 0) throw new CQError("Invalid number of filter coefficients.");
    if (taps == nullptr) throw new CQError("Null pointer to filter coefficients.");
    if (m != numTaps_) {
      CQArrayMath::Free(taps_);
      CQArrayMath::Free(work_);
      CQArrayMath::Free(complexTaps_);
      taps_ = nullptr;
      work_ = nullptr;
      complexTaps_ = nullptr;
      numTaps_ = 0;
      taps_ = CQArrayMath::AllocFloat(m);
      work_ = CQArrayMath::AllocComplex(m);
      complexTaps_ = CQArrayMath::AllocComplex(m);
      numTaps_ = m;
    }
    CQArrayMath::CopyArray(taps, taps_, m);
    CQArrayMath::CopyArray(taps, complexTaps_, m);
    tapsFused_ = lv_fir::FusedTapsApply(taps_, m);
  });
}

void CQCFIR::CheckTaps() const {
  if (numTaps_ <= 0) throw new CQError("Invalid number of filter coefficients.");
  if (taps_ == nullptr || complexTaps_ == nullptr)
    throw new CQError("Null pointer to filter coefficients.");
}

void CQCFIR::ReserveOutput(int n) {
  if (n != numOutput_ || output_ == nullptr) {
    CQArrayMath::Free(output_);
    output_ = nullptr;
    numOutput_ = 0;
    if (n > 0) output_ = CQArrayMath::AllocComplex(n);
    numOutput_ = n;
  }
}

// One output whose taps start at input index start (any integer): every index
// is reduced modulo n, so an input shorter than the filter wraps several times.
void CQCFIR::FilterOneWrapped(const CQComplex* x, int n, int start, CQComplex* out) const {
  int idx = start % n;
  if (idx < 0) idx += n;
  float re = 0.0f, im = 0.0f;
  for (int k = 0; k < numTaps_; ++k) {
    re += taps_[k] * x[idx].re;
    im += taps_[k] * x[idx].im;
    if (++idx == n) idx = 0;
  }
  out->re = re;
  out->im = im;
}

void CQCFIR::DoMiddleFiltering(const CQComplex* x, int first, int last, int r, CQComplex* out) {
  Named("CQCFIR::DoMiddleFiltering", [&] {
    const int c = numTaps_ / 2;
    for (int j = first; j < last; ++j) {
      CQArrayMath::ArrayMult(x + (static_cast<int64_t>(r) * j - c), complexTaps_, work_, numTaps_);
      out[j] = CQArrayMath::Sum(work_, numTaps_);
    }
  });
}

void CQCFIR::FilterWindow(const CQComplex* window, int count, CQComplex* out) {
  Named("CQCFIR::FilterWindow", [&] {
    if (window == nullptr) throw new CQError("Null pointer to input data.");
    if (out == nullptr) throw new CQError("Null pointer to output data.");
    CheckTaps();
    for (int i = 0; i < count; ++i) {
      CQArrayMath::ArrayMult(window + i, complexTaps_, work_, numTaps_);
      out[i] = CQArrayMath::Sum(work_, numTaps_);
    }
  });
}

void CQCFIR::CheckInput(const CQComplex* x, int n, int r) const {
  if (n <= 0) throw new CQError("Invalid number of input points.");
  if (x == nullptr) throw new CQError("Null pointer to input data.");
  if (r <= 0) throw new CQError("Invalid decimation rate.");
  CheckTaps();
}

// Outputs near either end wrap around the input; the others (the middle) read
// M consecutive inputs and go through the array multiply and sum.
void CQCFIR::Filter(const CQComplex* x, int n, int r, CQComplex* out) {
  const int f = n / r;
  if (f == 0) return;
  const int c = numTaps_ / 2;
  const int tail = numTaps_ - 1 - c;
  // Middle: r*j - c >= 0 and r*j + tail <= n-1.
  const int first = (c + r - 1) / r;
  int last = (n - 1 - tail) >= 0 ? (n - 1 - tail) / r + 1 : 0;
  if (last > f) last = f;
  if (last <= first) {
    for (int j = 0; j < f; ++j) FilterOneWrapped(x, n, r * j - c, &out[j]);
    return;
  }
  for (int j = 0; j < first; ++j) FilterOneWrapped(x, n, r * j - c, &out[j]);
  // The middle fused and in blocks on the cores when the taps are finite
  // (chunks with a non-finite sample take the array multiply and sum there:
  // the same bits); otherwise through the array multiply and sum.
  if (tapsFused_) {
    lv_fir::FilterMiddle(taps_, numTaps_, x, n, r, first, last, out);
  } else {
    DoMiddleFiltering(x, first, last, r, out);
  }
  for (int j = last; j < f; ++j) FilterOneWrapped(x, n, r * j - c, &out[j]);
}

void CQCFIR::Apply(const CQComplex* x, int n) {
  Named("CQCFIR::Apply", [&] {
    CheckInput(x, n, 1);
    ReserveOutput(n);
    Filter(x, n, 1, output_);
  });
}

void CQCFIR::Apply(const CQComplex* x, int n, int r) {
  Named("CQCFIR::Apply", [&] { ApplyFIRFilterWithDecimation(x, n, r); });
}

void CQCFIR::ApplyInto(const CQComplex* x, int n, CQComplex* out) {
  Named("CQCFIR::Apply", [&] {
    CheckInput(x, n, 1);
    if (out == nullptr) throw new CQError("Null pointer to output data.");
    Filter(x, n, 1, out);
  });
}

void CQCFIR::ApplyInto(const CQComplex* x, int n, int r, CQComplex* out) {
  Named("CQCFIR::Apply", [&] {
    CheckInput(x, n, r);
    if (out == nullptr && n / r > 0) throw new CQError("Null pointer to output data.");
    Filter(x, n, r, out);
  });
}

void CQCFIR::ApplyFIRFilterWithDecimation(const CQComplex* x, int n, int r) {
  Named("CQCFIR::ApplyFIRFilterWithDecimation", [&] {
    CheckInput(x, n, r);
    ReserveOutput(n / r);
    Filter(x, n, r, output_);
  });
}

bool CQCLowPassFIR::IsValidFilterType(int type) {
  if (type < 2 || type > 40) return false;
  return type <= 20 || (type % 2) == 0;
}

CQCLowPassFIR::CQCLowPassFIR() : fir_(new CQCFIR) {}

CQCLowPassFIR::~CQCLowPassFIR() {
  delete output_;
  delete fir_;
}

void CQCLowPassFIR::SetFilterType(int type) {
  if (type != filterType_) {
    filterType_ = type;
    tapsChanged_ = true;
  }
}

void CQCLowPassFIR::Compute() {
  Named("CQCLowPassFIR::Compute", [&] {
    if (output_ == nullptr) output_ = new CQCArrayTD;
    // The odd types 21..39 have no table: refused like any other unknown type
    // rather than silently running with the taps of an earlier type.
    if (!IsValidFilterType(filterType_)) throw new CQError("Unknown filter type.");
    if (input_ == nullptr) throw new CQError("Null pointer to input data.");
    if (tapsChanged_) {
      const int row = filterType_ <= 20 ? filterType_ - 2 : 19 + (filterType_ - 22) / 2;
      fir_->SetTaps(kLowPassTaps[row], kNumTaps);
      tapsChanged_ = false;
    }
    const int n = input_->GetNumPoints();
    if (input_ == output_) {
      // Filtering the filter's own output: through the FIR's array, then back.
      fir_->Apply(input_->GetDataPtr(), n);
      output_->Set(fir_->GetOutput(), fir_->GetNumOutputPoints(), input_->GetSampleRate(),
                   input_->GetTimeOrigin());
    } else {
      // Straight into the output array (kept from the last call when n is the same).
      if (n <= 0) throw new CQError("Invalid number of input points.");
      if (input_->GetDataPtr() == nullptr) throw new CQError("Null pointer to input data.");
      if (!(input_->GetSampleRate() > 0.0)) throw new CQError("Invalid sample rate.");
      output_->SetSize(n);
      fir_->ApplyInto(input_->GetDataPtr(), n, output_->GetDataPtr());
      output_->SetValid(true);
      output_->SetSampleRate(input_->GetSampleRate());
      output_->SetTimeOrigin(input_->GetTimeOrigin());
    }
    output_->SetCenterFreq(input_->GetCenterFreq());
    output_->SetBandwidth(input_->GetBandwidth());
  });
}
