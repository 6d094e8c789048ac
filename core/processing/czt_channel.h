// The band-limited reconstruction shared by the chirp-z resampler and the
// circular time shift. A waveform of N samples at rate fs is taken as one
// period of a periodic signal: a forward chirp-z transform finds its N
// Fourier coefficients (bins spaced fs/N, centred on 0 Hz) and an inverse one
// evaluates the trigonometric interpolant at M new instants. For even N the
// coefficient at fs/2 is split evenly between +fs/2 and -fs/2 (a cosine), so
// a real input gives a real interpolant; for odd N there is no such bin.
// Complex samples go through one pair of transforms; a real channel is the
// same with a zero imaginary part.
#pragma once

#include <cstdint>

#include "core/arrays/complex.h"

class CQCZT;

class CQCZTChannel {
 public:
  CQCZTChannel() = default;
  ~CQCZTChannel();
  CQCZTChannel(const CQCZTChannel&) = delete;
  CQCZTChannel& operator=(const CQCZTChannel&) = delete;

  // Builds both transforms: n input samples at sampleRate, m output instants
  // outStart + i * outStep (seconds). Clears the ready flag first, so a
  // failure leaves the channel unusable until the next successful call.
  void Initialize(int n, double sampleRate, double outStart, double outStep, int m);
  bool IsReady() const { return ready_; }
  // Whether both transforms keep their filter spectra between calls (the
  // default), so that a repeated Compute of the same lengths builds nothing.
  // Not kept, the channel holds at most one of them at a time: Initialize
  // builds the forward one only, Compute releases it (and the forward
  // transform's FFT, unless the inverse one shares it) once the forward
  // transform has run, then builds the inverse one and releases it at the
  // end. A channel computed once per Initialize does the same work either
  // way and gives the same bits, with one FFT-length spectrum less at its
  // peak; each further Compute builds both again. Set before Initialize (set
  // later, it holds from the next Compute on).
  void SetSpectraKept(bool kept) { spectraKept_ = kept; }
  bool AreSpectraKept() const { return spectraKept_; }
  // Whether the forward and the inverse transform hold their filter spectra.
  bool HoldsForwardSpectrum() const;
  bool HoldsInverseSpectrum() const;
  // n complex values in, m out. The arrays may overlap or be one. When m is
  // at least n, the Fourier coefficients are held in out until the inverse
  // transform has read them, rather than in a block of their own.
  void Compute(const CQComplex* in, CQComplex* out);
  // n real values in, m out.
  void Compute(const float* in, float* out);
  // How many times both transforms were built.
  int64_t GetInitCount() const { return initCount_; }

 private:
  bool ready_ = false;
  bool spectraKept_ = true;
  int32_t n_ = 0, m_ = 0;
  CQCZT* forward_ = nullptr;
  CQCZT* inverse_ = nullptr;
  // Even n: the coefficient at -fs/2 comes back as cos(pi * fs * t) at the
  // output instants t = outStart + i * outStep, computed during Compute.
  bool even_ = false;
  double sampleRate_ = 0.0, outStart_ = 0.0, outStep_ = 0.0;
  int64_t initCount_ = 0;
};
