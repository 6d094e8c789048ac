#include "core/processing/interpolate.h"

#include "core/array_math.h"
#include "core/error.h"
#include "core/processing/fir.h"
#include "core/processing/fir_tables.h"

bool CalcRateFactors(int rate, int* by2, int* by3, int* by5, int* by7) {
  if (rate <= 0) return false;
  int c2 = 0, c3 = 0, c5 = 0, c7 = 0;
  while (rate % 7 == 0) { rate /= 7; ++c7; }
  while (rate % 5 == 0) { rate /= 5; ++c5; }
  while (rate % 3 == 0) { rate /= 3; ++c3; }
  while (rate % 2 == 0) { rate /= 2; ++c2; }
  if (by2 != nullptr) *by2 = c2;
  if (by3 != nullptr) *by3 = c3;
  if (by5 != nullptr) *by5 = c5;
  if (by7 != nullptr) *by7 = c7;
  return rate == 1;
}

bool CQRateFactors::Set(int newRate) {
  int c2 = 0, c3 = 0, c5 = 0, c7 = 0;
  if (!CalcRateFactors(newRate, &c2, &c3, &c5, &c7)) return false;
  by2 = c2;
  by3 = c3;
  by5 = c5;
  by7 = c7;
  rate = newRate;
  return true;
}

CQCInterpolate::~CQCInterpolate() {
  FreeWork();
  delete output_;
}

void CQCInterpolate::FreeWork() {
  CQArrayMath::Free(stuffed_);
  CQArrayMath::Free(between_);
  stuffed_ = nullptr;
  between_ = nullptr;
  source_ = nullptr;
}

bool CQCInterpolate::SetInterpolationRate(int rate) {
  return factors_.Set(rate);
}

void CQCInterpolate::Compute(const CQCArrayTD* input) {
  try {
    if (input == nullptr) throw new CQError("Null pointer to input data.");
    Compute(input->GetDataPtr(), input->GetNumPoints(), input->GetSampleRate());
    output_->SetCenterFreq(input->GetCenterFreq());
    output_->SetBandwidth(input->GetBandwidth());
    output_->SetTimeOrigin(input->GetTimeOrigin());
  } catch (CQError* e) {
    e->AddToCallStack("CQCInterpolate::Compute");
    throw;
  }
}

void CQCInterpolate::Compute(const CQComplex* data, int n, double sampleRate) {
  bool started = false;
  try {
    if (data == nullptr) throw new CQError("Null pointer to input data.");
    if (n < 1) throw new CQError("Invalid number of input points.");
    if (!(sampleRate > 0.0)) throw new CQError("Invalid input sample rate.");
    if (factors_.rate == 0) throw new CQError("Coding error: Call SetInterpolationRate() first.");
    if (static_cast<int64_t>(n) * factors_.rate > 0x7fffffff)
      throw new CQError("Invalid number of output points.");
    if (output_ == nullptr) output_ = new CQCArrayTD;
    started = true;
    const int stages = factors_.by2 + factors_.by3 + factors_.by5 + factors_.by7;
    if (stages == 0) {
      output_->Set(data, n, sampleRate, 0.0);
      return;
    }
    // Two work arrays for all stages: the stuffed input of the longest (last)
    // stage, and the output of the stage before it (each stage's output is the
    // next one's source; the last stage writes straight into the output array,
    // whose block is kept from the last call when the length is the same).
    const int lastL = factors_.by7 ? 7 : factors_.by5 ? 5 : factors_.by3 ? 3 : 2;
    const int total = n * factors_.rate;
    stuffed_ = CQArrayMath::AllocComplex(total);
    if (stages > 1) between_ = CQArrayMath::AllocComplex(total / lastL);
    source_ = data;
    numPoints_ = n;
    sampleRate_ = sampleRate;
    stagesLeft_ = stages;
    for (int i = 0; i < factors_.by2; ++i) InterpolateBy2();
    for (int i = 0; i < factors_.by3; ++i) InterpolateBy3();
    for (int i = 0; i < factors_.by5; ++i) InterpolateBy5();
    for (int i = 0; i < factors_.by7; ++i) InterpolateBy7();
    output_->SetValid(true);
    output_->SetSampleRate(sampleRate_);
    output_->SetTimeOrigin(0.0);
    FreeWork();
  } catch (CQError* e) {
    FreeWork();
    // No half-made result: the output is empty after a failed call.
    if (started) output_->Clear();
    e->AddToCallStack("CQCInterpolate::Compute");
    throw;
  }
}

void CQCInterpolate::InterpolateStage(int l, const float* taps, int numTaps) {
  if (source_ == nullptr || stuffed_ == nullptr) throw new CQError("Null pointer to input data.");
  if (numPoints_ <= 0) throw new CQError("Invalid number of input points.");
  const int n = numPoints_;
  const int ln = n * l;
  // Sample i (times the gain l) at i*l, zeros only in the l-1 places between.
  const float gain = static_cast<float>(l);
  const CQComplex* src = source_;
  CQComplex* s = stuffed_;
  for (int i = 0; i < n; ++i) {
    s[0] = CQComplex(src[i].re * gain, src[i].im * gain);
    for (int k = 1; k < l; ++k) s[k] = CQComplex(0.0f, 0.0f);
    s += l;
  }
  CQComplex* dst = between_;
  if (--stagesLeft_ == 0) {
    // The source is in between_ or the caller's array, never in the output
    // block (the stuffing above has read it already when it was).
    output_->SetSize(ln);
    dst = output_->GetDataPtr();
  }
  CQCFIR fir;
  fir.SetTaps(taps, numTaps);
  fir.ApplyInto(stuffed_, ln, dst);
  source_ = dst;
  numPoints_ = ln;
  sampleRate_ *= l;
}

#define LV_INTERPOLATE_STAGE(L)                                                   \
  void CQCInterpolate::InterpolateBy##L() {                                       \
    try {                                                                         \
      InterpolateStage(L, kInterpolateBy##L##Taps,                                \
                       static_cast<int>(sizeof kInterpolateBy##L##Taps / sizeof(float))); \
    } catch (CQError* e) {                                                        \
      e->AddToCallStack("CQCInterpolate::InterpolateBy" #L);                      \
      throw;                                                                      \
    }                                                                             \
  }
LV_INTERPOLATE_STAGE(2)
LV_INTERPOLATE_STAGE(3)
LV_INTERPOLATE_STAGE(5)
LV_INTERPOLATE_STAGE(7)
#undef LV_INTERPOLATE_STAGE
