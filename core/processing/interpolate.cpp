#include "core/processing/interpolate.h"

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/on_exit.h"
#include "core/processing/fir.h"
#include "core/processing/fir_fused.h"
#include "core/processing/fir_tables.h"

namespace {

// Outputs filtered per window of the stuffed stream: small enough for the
// window to stay in cache.
constexpr int kWindowOutputs = 8192;
constexpr int kMaxStageTaps = static_cast<int>(sizeof kInterpolateBy7Taps / sizeof(float));

}  // namespace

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
  CQArrayMath::Free(between2_);
  stuffed_ = nullptr;
  between_ = nullptr;
  between2_ = nullptr;
  source_ = nullptr;
}

bool CQCInterpolate::SetInterpolationRate(int rate) {
  return factors_.Set(rate);
}

void CQCInterpolate::Compute(const CQCArrayTD* input) {
  lv::Named("CQCInterpolate::Compute", [&] {
    if (input == nullptr) throw new CQError("Null pointer to input data.");
    Compute(input->GetDataPtr(), input->GetNumPoints(), input->GetSampleRate());
    output_->SetCenterFreq(input->GetCenterFreq());
    output_->SetBandwidth(input->GetBandwidth());
    output_->SetTimeOrigin(input->GetTimeOrigin());
  });
}

void CQCInterpolate::Compute(const CQComplex* data, int n, double sampleRate) {
  bool started = false;
  lv::Named("CQCInterpolate::Compute", [&] {
    lv::OnError undo([&] {
      FreeWork();
      // No half-made result: the output is empty after a failed call.
      if (started) output_->Clear();
    });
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
    // Work arrays for all stages: one window of stuffed input, and the
    // outputs of the stages before the last in two arrays taken in turn (each
    // stage's output is the next one's source; the last stage writes straight into the output array,
    // whose block is kept from the last call when the length is the same).
    const int lastL = factors_.by7 ? 7 : factors_.by5 ? 5 : factors_.by3 ? 3 : 2;
    const int total = n * factors_.rate;
    stuffed_ = CQArrayMath::AllocComplex(kWindowOutputs + kMaxStageTaps - 1);
    if (stages > 1) between_ = CQArrayMath::AllocComplex(total / lastL);
    if (stages > 2) between2_ = CQArrayMath::AllocComplex(total / lastL / 2);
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
  });
}

// The stuffed stream (sample i times the gain l at i*l, zeros between) is
// never made whole: the outputs near either end, whose taps wrap around,
// read it through an index function, and the others are filtered window by
// window from a short stuffed copy. Every output sees the same products in
// the same order as when filtering the whole stuffed stream.
void CQCInterpolate::InterpolateStage(int l, const float* taps, int numTaps) {
  if (source_ == nullptr || stuffed_ == nullptr) throw new CQError("Null pointer to input data.");
  if (numPoints_ <= 0) throw new CQError("Invalid number of input points.");
  const int n = numPoints_;
  const int ln = n * l;
  const float gain = static_cast<float>(l);
  const CQComplex* src = source_;
  auto stuffedAt = [&](int i) {
    return i % l == 0 ? CQComplex(src[i / l].re * gain, src[i / l].im * gain) : CQComplex(0.0f, 0.0f);
  };
  // Stages before the last alternate between two arrays, so that no stage
  // writes the array it reads; the one before the last uses the larger.
  CQComplex* dst = stagesLeft_ % 2 == 0 ? between_ : between2_;
  // The last stage writes into the output array; the source is then in
  // between_ or the caller's array, or in the output block only when the
  // caller passed our own output, which is copied before it is replaced.
  CQComplex* ownCopy = nullptr;
  if (stagesLeft_ == 1) {
    if (output_->GetNumPoints() > 0 && src == output_->GetDataPtr()) {
      ownCopy = CQArrayMath::AllocComplex(n);
      CQArrayMath::CopyArray(src, ownCopy, n);
      src = ownCopy;
    }
    try {
      output_->SetSize(ln);
    } catch (CQError*) {
      CQArrayMath::Free(ownCopy);
      throw;
    }
    dst = output_->GetDataPtr();
  }
  try {
    CQCFIR fir;
    fir.SetTaps(taps, numTaps);
    const int c = numTaps / 2;
    const int tail = numTaps - 1 - c;
    auto wrapped = [&](int j) {
      int idx = (j - c) % ln;
      if (idx < 0) idx += ln;
      float re = 0.0f, im = 0.0f;
      for (int k = 0; k < numTaps; ++k) {
        const CQComplex x = stuffedAt(idx);
        re += taps[k] * x.re;
        im += taps[k] * x.im;
        if (++idx == ln) idx = 0;
      }
      dst[j] = CQComplex(re, im);
    };
    const int first = c;
    const int last = ln - tail;  // exclusive
    if (last <= first) {
      for (int j = 0; j < ln; ++j) wrapped(j);
    } else {
      for (int j = 0; j < first; ++j) wrapped(j);
      // With finite taps and stuffed samples the middle goes through the
      // fused sums, phase by phase without the zeros, in blocks on the cores:
      // the same bits as filtering the stuffed windows below.
      const bool fused = lv_fir::FusedTapsApply(taps, numTaps) && lv_fir::AllFiniteScaled(src, n, gain);
      if (fused) lv_fir::InterpolateMiddle(taps, numTaps, src, n, l, gain, first, last, dst);
      for (int j0 = first; !fused && j0 < last; j0 += kWindowOutputs) {
        const int count = last - j0 < kWindowOutputs ? last - j0 : kWindowOutputs;
        // Stuffed samples j0-c .. j0-c+count+numTaps-2 into the window.
        const int w = j0 - c;
        const int len = count + numTaps - 1;
        int phase = w % l;
        int s = w / l;
        for (int p = 0; p < len; ++p) {
          stuffed_[p] = phase == 0 ? CQComplex(src[s].re * gain, src[s].im * gain) : CQComplex(0.0f, 0.0f);
          if (++phase == l) {
            phase = 0;
            ++s;
          }
        }
        fir.FilterWindow(stuffed_, count, dst + j0);
      }
      for (int j = last; j < ln; ++j) wrapped(j);
    }
  } catch (CQError*) {
    CQArrayMath::Free(ownCopy);
    throw;
  }
  CQArrayMath::Free(ownCopy);
  --stagesLeft_;
  source_ = dst;
  numPoints_ = ln;
  sampleRate_ *= l;
}

#define LV_INTERPOLATE_STAGE(L)                                                           \
  void CQCInterpolate::InterpolateBy##L() {                                               \
    lv::Named("CQCInterpolate::InterpolateBy" #L, [&] {                                   \
      InterpolateStage(L, kInterpolateBy##L##Taps,                                        \
                       static_cast<int>(sizeof kInterpolateBy##L##Taps / sizeof(float))); \
    });                                                                                   \
  }
LV_INTERPOLATE_STAGE(2)
LV_INTERPOLATE_STAGE(3)
LV_INTERPOLATE_STAGE(5)
LV_INTERPOLATE_STAGE(7)
#undef LV_INTERPOLATE_STAGE
