// CQCDecimate: lowers the sample rate of a complex waveform by an integer
// factor made of 2, 3, 5 and 7 (stages by 7 first, then 5, 3, 2), each stage a
// circular decimating low-pass keeping 0.4 of the new rate on either side; the
// recorded bandwidth shrinks to at most 0.8 of the new rate.
#pragma once

#include "core/arrays/carray.h"
#include "core/processing/interpolate.h"

class CQCDecimate {
 public:
  CQCDecimate() = default;
  ~CQCDecimate();
  CQCDecimate(const CQCDecimate&) = delete;
  CQCDecimate& operator=(const CQCDecimate&) = delete;

  // False (and nothing changes) for a rate that is not a positive product of 2, 3, 5, 7.
  bool SetDecimationRate(int rate);
  int GetDecimationRate() const { return factors_.rate; }

  void Decimate(const CQCArrayTD* input);
  void Decimate(const CQComplex* data, int n, double sampleRate);
  CQCArrayTD* GetOutput() { return output_; }

 private:
  void DecimateBy2();
  void DecimateBy3();
  void DecimateBy5();
  void DecimateBy7();
  // One decimating low-pass stage: reads numPoints_ samples at source_ and
  // writes numPoints_/r into a new work array, or into the output array on the
  // last stage.
  void DecimateStage(int r, const float* taps, int numTaps, const char* name);
  // Every stage at once, without the arrays between them, when the fused
  // sums apply to all of them (DecimateStagesApply); false (nothing done)
  // otherwise.
  bool DecimateAllStages();
  void FreeWork();

  CQRateFactors factors_;
  int numPoints_ = 0;
  int stagesLeft_ = 0;
  double sampleRate_ = 0.0;
  double bandwidth_ = 0.0;
  const CQComplex* source_ = nullptr;
  CQComplex* work_ = nullptr;  // the output of the stage before, when there is one
  CQCArrayTD* output_ = nullptr;
};
