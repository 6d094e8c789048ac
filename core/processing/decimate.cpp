/*
 * Splits a decimation rate into small prime stages and runs them as one fused pass when that
 * applies, otherwise one stage after another. The members source_, numPoints_, sampleRate_,
 * bandwidth_ and stagesLeft_ carry the state from stage to stage, so a stage works only after
 * Decimate has set them. Work arrays hold the results in between and are freed at the end, also on
 * failure. SetDecimationRate must come first.
 */
#include "core/processing/decimate.h"

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/on_exit.h"
#include "core/processing/fir.h"
#include "core/processing/fir_fused.h"
#include "core/processing/fir_tables.h"

CQCDecimate::~CQCDecimate() { delete output_; }

bool CQCDecimate::SetDecimationRate(int rate) {
  return factors_.Set(rate);
}

void CQCDecimate::Decimate(const CQCArrayTD* input) {
  lv::Named("CQCDecimate::Decimate", [&] {
    if (input == nullptr) throw new CQError("Null pointer to input data.");
    if (output_ == nullptr) output_ = new CQCArrayTD;
    // Set before the call because the overload below takes its starting bandwidth from the output
    // array. The centre frequency and time origin follow after it, since the stages reset the
    // origin to 0.
    output_->SetBandwidth(input->GetBandwidth());
    Decimate(input->GetDataPtr(), input->GetNumPoints(), input->GetSampleRate());
    output_->SetCenterFreq(input->GetCenterFreq());
    output_->SetTimeOrigin(input->GetTimeOrigin());
  });
}

void CQCDecimate::FreeWork() {
  CQArrayMath::Free(work_);
  work_ = nullptr;
  source_ = nullptr;
}

void CQCDecimate::Decimate(const CQComplex* data, int n, double sampleRate) {
  lv::Named("CQCDecimate::Decimate", [&] {
    lv::OnError undo([&] { FreeWork(); });
    if (data == nullptr) throw new CQError("Null pointer to input data.");
    if (n < 1) throw new CQError("Invalid number of input points.");
    if (!(sampleRate > 0.0)) throw new CQError("Invalid input sample rate.");
    if (factors_.rate == 0) throw new CQError("Coding error: Call SetDecimationRate() first.");
    if (output_ == nullptr) output_ = new CQCArrayTD;
    // The total tells DecimateStage which stage is the last. A rate of 1 has no stages, and the
    // input then goes to the output unfiltered.
    stagesLeft_ = factors_.by2 + factors_.by3 + factors_.by5 + factors_.by7;
    if (stagesLeft_ == 0) {
      output_->Set(data, n, sampleRate, 0.0);
      return;
    }
    // Each stage filters its source straight into the next stage's source; the
    // input is never copied, and only the last stage touches the output array.
    // A failing stage leaves the output as it was.
    source_ = data;
    numPoints_ = n;
    sampleRate_ = sampleRate;
    bandwidth_ = output_->GetBandwidth();
    // On false nothing has been changed, so the separate stages below start from the same state.
    if (DecimateAllStages()) {
      FreeWork();
      return;
    }
    for (int i = 0; i < factors_.by7; ++i) DecimateBy7();
    for (int i = 0; i < factors_.by5; ++i) DecimateBy5();
    for (int i = 0; i < factors_.by3; ++i) DecimateBy3();
    for (int i = 0; i < factors_.by2; ++i) DecimateBy2();
    FreeWork();
  });
}

bool CQCDecimate::DecimateAllStages() {
  // 32 entries are enough: a positive 32-bit int has at most 30 prime factors, as 2^31 no longer
  // fits.
  lv_fir::DecimatingStage stages[32];
  int count = 0;
  const auto add = [&](int times, int r, const float* taps, int m) {
    for (int i = 0; i < times && count < 32; ++i) stages[count++] = {taps, m, r};
  };
  add(factors_.by7, 7, kDecimateBy7Taps, static_cast<int>(sizeof kDecimateBy7Taps / sizeof(float)));
  add(factors_.by5, 5, kDecimateBy5Taps, static_cast<int>(sizeof kDecimateBy5Taps / sizeof(float)));
  add(factors_.by3, 3, kDecimateBy3Taps, static_cast<int>(sizeof kDecimateBy3Taps / sizeof(float)));
  add(factors_.by2, 2, kDecimateBy2Taps, static_cast<int>(sizeof kDecimateBy2Taps / sizeof(float)));
  // The count differs from stagesLeft_ only if the table filled up before every stage was added;
  // the separate stages then do the work.
  if (count != stagesLeft_ || !lv_fir::DecimateStagesApply(stages, count, numPoints_)) return false;
  return lv::Named("CQCDecimate::DecimateStages", [&] {
    // The rates and bandwidths the stages one after the other would leave.
    int f = numPoints_;
    for (int s = 0; s < count; ++s) {
      const int r = stages[s].r;
      const double newRate = r == 2 ? sampleRate_ * 0.5 : sampleRate_ / r;
      // A stage keeps at most 0.8 of its new rate. At 100 MHz with a 60 MHz bandwidth, halving
      // gives 50 MHz and a limit of 40 MHz, so 40 MHz is recorded; a 30 MHz bandwidth would stay
      // as it is.
      double newBandwidth = 0.8 * newRate;
      if (bandwidth_ < newBandwidth) newBandwidth = bandwidth_;
      sampleRate_ = newRate;
      bandwidth_ = newBandwidth;
      // Rounding down at each stage ends at the same length as one division by the whole rate:
      // 1000 points by 12 go 333, 166, 83, and 1000 / 12 is 83.
      f /= r;
    }
    if (source_ == output_->GetDataPtr()) {
      // Decimating the output array itself: through a work array.
      work_ = CQArrayMath::AllocComplex(f);
      lv_fir::DecimateStages(stages, count, source_, numPoints_, work_);
      // Resized only now, because until the filter has run source_ still points into this array.
      output_->SetSize(f);
      CQArrayMath::CopyArray(work_, output_->GetDataPtr(), f);
      FreeWork();
    } else {
      output_->SetSize(f);
      lv_fir::DecimateStages(stages, count, source_, numPoints_, output_->GetDataPtr());
    }
    output_->SetValid(true);
    output_->SetTimeOrigin(0.0);
    output_->SetSampleRate(sampleRate_);
    output_->SetBandwidth(bandwidth_);
    numPoints_ = f;
    stagesLeft_ = 0;
    return true;
  });
}

// Runs one stage and then moves the shared state on, so that the next call reads this stage's
// output at its new length and rate. stagesLeft_ must count this stage on entry.
void CQCDecimate::DecimateStage(int r, const float* taps, int numTaps, const char* name) {
  lv::Named(name, [&] {
    if (output_ == nullptr || source_ == nullptr) throw new CQError("Null pointer to input data.");
    const int n = numPoints_;
    if (n <= 0) throw new CQError("Invalid number of input points.");
    // n/r of 0 would leave an empty waveform: refuse it rather than hand on nothing.
    if (n / r < 1) throw new CQError("Invalid number of input points.");
    const double newRate = r == 2 ? sampleRate_ * 0.5 : sampleRate_ / r;
    double newBandwidth = 0.8 * newRate;
    if (bandwidth_ < newBandwidth) newBandwidth = bandwidth_;
    const int f = n / r;
    CQCFIR fir;
    fir.SetTaps(taps, numTaps);
    const bool last = stagesLeft_ == 1;
    if (last && source_ != output_->GetDataPtr()) {
      output_->SetSize(f);
      fir.ApplyInto(source_, n, r, output_->GetDataPtr());
      output_->SetValid(true);
      output_->SetTimeOrigin(0.0);
    } else {
      // Into a new work array (also on the last stage when the source is the
      // output array itself, which is then filled from the work array).
      CQComplex* next = CQArrayMath::AllocComplex(f);
      // The new array is not yet in work_, so FreeWork could not reach it if the filter throws; it
      // is freed here before the error goes on.
      try {
        fir.ApplyInto(source_, n, r, next);
      } catch (CQError*) {
        CQArrayMath::Free(next);
        throw;
      }
      // The old work array is this stage's source from the second stage on, so it can be freed
      // only after the filter has read it.
      CQArrayMath::Free(work_);
      work_ = next;
      if (last) output_->Set(work_, f, newRate, 0.0);
    }
    source_ = last ? output_->GetDataPtr() : work_;
    numPoints_ = f;
    sampleRate_ = newRate;
    bandwidth_ = newBandwidth;
    --stagesLeft_;
    if (last) {
      output_->SetSampleRate(newRate);
      output_->SetBandwidth(newBandwidth);
    }
  });
}

// Makes one member function per factor, picking the tap table by pasting the factor into its name.
// The sizeof division gives the number of taps because the tables are arrays, not pointers.
#define LV_DECIMATE_STAGE(R)                                                           \
  void CQCDecimate::DecimateBy##R() {                                                  \
    DecimateStage(R, kDecimateBy##R##Taps,                                             \
                  static_cast<int>(sizeof kDecimateBy##R##Taps / sizeof(float)),       \
                  "CQCDecimate::DecimateBy" #R);                                       \
  }
LV_DECIMATE_STAGE(2)
LV_DECIMATE_STAGE(3)
LV_DECIMATE_STAGE(5)
LV_DECIMATE_STAGE(7)
#undef LV_DECIMATE_STAGE
