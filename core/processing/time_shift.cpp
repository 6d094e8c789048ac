/*
 * Expresses the delay as a shifted start time of the reconstruction grid. SetDelay marks the
 * transforms stale and the next Compute() rebuilds them before writing the output.
 */
#include "core/processing/time_shift.h"

#include <cmath>

#include "core/call_stack.h"
#include "core/error.h"

void CQTimeShiftCircular::SetDelay(double seconds) {
  if (!std::isfinite(seconds)) throw new CQError("Invalid time delay.", "CQTimeShiftCircular::SetDelay");
  // Compared with the stored delay, so ignored small steps add up until their sum exceeds the
  // limit.
  if (std::fabs(seconds - delay_) > 1e-12) {
    delay_ = seconds;
    initialized_ = false;
  }
}

void CQTimeShiftCircular::Initialize() {
  lv::Named("CQTimeShiftCircular::Initialize", [&] {
    BeginInitialize();
    BuildChannel(-delay_, 1.0 / inputRate_, numIn_);
  });
}

void CQTimeShiftCircular::Compute(const float* in, float* out) {
  lv::Named("CQTimeShiftCircular::Compute", [&] {
    ComputeChannel(in, out);
  });
}

void CQTimeShiftCircular::Compute() {
  lv::Named("CQTimeShiftCircular::Compute", [&] {
    BeginCompute();
    if (!initialized_) Initialize();
    WriteOutput(numIn_, inputRate_, input_->GetTimeOrigin());
  });
}
