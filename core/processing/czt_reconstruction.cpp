/*
 * Runs an input array through a chirp-z channel into an output array that is reused between calls.
 * A derived class prepares with BeginInitialize and then BuildChannel, and runs with BeginCompute
 * and then WriteOutput, or with ComputeChannel for bare real samples. The initialized_ flag ties
 * the two halves together: SetInput clears it when the length or rate moves, and BuildChannel sets
 * it.
 */
#include "core/processing/czt_reconstruction.h"

#include <cmath>

#include "core/error.h"
#include "core/processing/czt_channel.h"

CQCZTReconstruction::~CQCZTReconstruction() {
  delete output_;
  delete channel_;
}

int64_t CQCZTReconstruction::GetInitCount() const { return channel_ ? channel_->GetInitCount() : 0; }

void CQCZTReconstruction::SetSpectraKept(bool kept) {
  spectraKept_ = kept;
  if (channel_ != nullptr) channel_->SetSpectraKept(kept);
}

void CQCZTReconstruction::SetInput(const CQCArrayTD* input) {
  input_ = input;
  if (input == nullptr) return;
  centerFreq_ = input->GetCenterFreq();
  if (input->GetNumPoints() != numIn_) {
    numIn_ = input->GetNumPoints();
    initialized_ = false;
  }
  // The comparison is with the last rate taken up, so small drifts add up: from 1000000.0, a rate
  // of 1000000.6 is ignored, but 1000001.2 then differs by 1.2 and asks for new transforms.
  if (std::fabs(input->GetSampleRate() - inputRate_) > 1.0) {
    inputRate_ = input->GetSampleRate();
    initialized_ = false;
  }
}

void CQCZTReconstruction::BeginInitialize() {
  initialized_ = false;
  if (channel_ == nullptr) {
    channel_ = new CQCZTChannel;
    channel_->SetSpectraKept(spectraKept_);
  }
  if (!(inputRate_ > 0.0)) throw new CQError("Invalid sample rate.");
}

void CQCZTReconstruction::BuildChannel(double outStart, double outStep, int32_t m) {
  channel_->Initialize(numIn_, inputRate_, outStart, outStep, m);
  // Reached only when the channel's Initialize did not throw, so a failed build stays marked as
  // unbuilt.
  initialized_ = true;
}

void CQCZTReconstruction::ComputeChannel(const float* in, float* out) {
  if (in == nullptr) throw new CQError("Null pointer to input data.");
  if (out == nullptr) throw new CQError("Null pointer to output data.");
  // The channel may still be ready for an earlier length or rate, so its own check is not enough;
  // initialized_ also covers a change seen by SetInput.
  if (!initialized_ || channel_ == nullptr) throw new CQError("Initialize must be called before Compute.");
  channel_->Compute(in, out);
}

void CQCZTReconstruction::BeginCompute() {
  if (input_ == nullptr || input_->GetDataPtr() == nullptr || input_->GetNumPoints() <= 0)
    throw new CQError("Null pointer to input data.");
  // The array may have changed since SetInput.
  SetInput(input_);
  if (output_ == nullptr) output_ = new CQCArrayTD;
}

void CQCZTReconstruction::WriteOutput(int32_t m, double outputRate, double timeOrigin) {
  output_->SetSize(m);
  channel_->Compute(input_->GetDataPtr(), output_->GetDataPtr());
  output_->SetValid(true);
  output_->SetSampleRate(outputRate);
  output_->SetTimeOrigin(timeOrigin);
  output_->SetCenterFreq(centerFreq_);
  output_->SetBandwidth(input_->GetBandwidth());
}
