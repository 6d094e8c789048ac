/*
 * Sets up and runs a chirp-z reconstruction on the output rate's grid; the setter only clears
 * initialized_ when a value really changes, and the next Compute() without arguments rebuilds the
 * channel before it writes the output.
 */
#include "core/processing/resample_czt.h"

#include <cmath>

#include "core/call_stack.h"
#include "core/error.h"

namespace {

// Output counts beyond this cannot be transformed (FFT of at most 2^27 points).
constexpr double kMaxOutputPoints = 134217728.0;

}  // namespace

void CQCResampleCZT::SetOutputParameters(double rate, double offset) {
  if (!(rate > 0.0) || !std::isfinite(rate))
    throw new CQError("Invalid output sample rate.", "CQCResampleCZT::SetOutputParameters");
  if (!std::isfinite(offset)) throw new CQError("Invalid time offset.", "CQCResampleCZT::SetOutputParameters");
  // The comparison is with the stored rate, so after 48000 Hz a request for 48000.5 is dropped and
  // 48000 stays in use.
  if (std::fabs(rate - outputRate_) > 1.0) {
    outputRate_ = rate;
    initialized_ = false;
  }
  if (std::fabs(offset - timeOffset_) > 1e-12) {
    timeOffset_ = offset;
    initialized_ = false;
  }
}

void CQCResampleCZT::Initialize() {
  lv::Named("CQCResampleCZT::Initialize", [&] {
    BeginInitialize();
    // The rate starts at 0, so this stops a set-up made before SetOutputParameters.
    if (!(outputRate_ > 0.0)) throw new CQError("Invalid output sample rate.");
    double period = numIn_ / inputRate_;
    if (timeOffset_ != 0.0) period -= std::fabs(timeOffset_);
    // Adding 0.5 before the truncating cast rounds to nearest: 5 samples at 4 Hz last 1.25 s, and
    // at 3 Hz m is 4.25, giving 4 points.
    const double m = outputRate_ * period + 0.5;
    // The negated test also refuses NaN, before the cast to int32_t.
    if (!(m < kMaxOutputPoints)) throw new CQError("Error initializing FFT routine.");
    // Fewer than 2 output points fail in the inverse transform's set-up.
    numOut_ = m >= 0.0 ? static_cast<int32_t>(m) : 0;
    BuildChannel(-timeOffset_, 1.0 / outputRate_, numOut_);
  });
}

void CQCResampleCZT::Compute(const float* in, float* out) {
  lv::Named("CQCResampleCZT::Compute", [&] {
    ComputeChannel(in, out);
  });
}

void CQCResampleCZT::Compute() {
  lv::Named("CQCResampleCZT::Compute", [&] {
    BeginCompute();
    if (!initialized_) Initialize();
    WriteOutput(numOut_, outputRate_, input_->GetTimeOrigin() + timeOffset_);
  });
}
