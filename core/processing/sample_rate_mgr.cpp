#include "core/processing/sample_rate_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/processing/decimate.h"
#include "core/processing/fir.h"
#include "core/processing/freq_shift.h"
#include "core/processing/interpolate.h"
#include "core/processing/noise.h"
#include "core/processing/resample_czt.h"
#include "core/processing/time_shift.h"
#include "core/spectral/fft_wrapper.h"
#include "core/value_text.h"
#include "platform/text.h"

namespace {

// Copies a field into the working copy when it differs beyond tol; marks a change.
template <typename T>
void TakeExact(T& field, T value, bool* changed) {
  if (field != value) {
    field = value;
    *changed = true;
  }
}

// A NaN on either side counts as a change, so that a bad value reaches the
// checks instead of leaving the old one silently in place.
void TakeDouble(double& field, double value, double tol, bool* changed) {
  if (!(std::fabs(field - value) <= tol)) {
    field = value;
    *changed = true;
  }
}

void TakeFloat(float& field, float value, bool* changed) {
  if (!(std::fabs(field - value) <= 0.01f)) {
    field = value;
    *changed = true;
  }
}

[[noreturn]] void FailRate(const char* what, int rate) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Invalid %s rate %d: it must be a positive product of the factors 2, 3, 5 and 7.",
                what, rate);
  throw new CQError(text);
}

// A processing value that must be finite and within [low, high]; the
// message says which side is broken, value and limit printed apart.
void CheckRange(const char* what, double value, double low, double high, const char* unit, const char* noun) {
  if (std::isfinite(value) && value >= low && value <= high) return;
  throw new CQError((lv::OutsideRange(what, value, low, high, unit, false, noun) + ".").c_str());
}

void CheckFinite(const char* what, double value, const char* unit) {
  if (std::isfinite(value)) return;
  throw new CQError((std::string(what) + " of " + lv::FormatQuantity(value, 6, unit, false) + " is not a finite number.")
                        .c_str());
}

[[noreturn]] void FailSize(const char* step, double n, const char* limitName, int32_t limit) {
  char text[220];
  std::snprintf(text, sizeof text, "The %s result of %.0f samples is over the %s (%d samples).", step, n,
                limitName, limit);
  throw new CQError(text);
}

// The step names the messages of a failing run step begin with, by stage.
const char* RunStepName(int32_t stage) {
  switch (stage) {
    case 1: return "Interpolation";
    case 2: return "Decimation";
    case 3: return "Arbitrary resampling";
    case 4: return "Frequency shift";
    case 6: return "Time shift";
    case 7: return "Phase adjustment";
    case 5: return "Low-pass filter";
    case 8: return "Gain adjustment";
    case 9: return "Noise";
    case 10: return "Sample limit";
    default: return nullptr;
  }
}

}  // namespace

CQSampleRateMgr::CQSampleRateMgr() : record_(new CQSampleRateMgrSettings) {
  s_.noiseLevel = -90.0f;
}

CQSampleRateMgr::~CQSampleRateMgr() {
  delete work_;
  ReleaseBlocks();
  delete record_;
}

void CQSampleRateMgr::ReleaseBlocks() {
  delete interpolate_;
  delete decimate_;
  delete resample_;
  delete freqShift_;
  delete timeShift_;
  delete lowPass_;
  delete noise_;
  interpolate_ = nullptr;
  decimate_ = nullptr;
  resample_ = nullptr;
  freqShift_ = nullptr;
  timeShift_ = nullptr;
  lowPass_ = nullptr;
  noise_ = nullptr;
}

void CQSampleRateMgr::TakeOutput(CQCArrayTD* output) {
  // The swap leaves the block holding the waveform it was given; nothing
  // reads that again, so it is released at once rather than kept until the
  // block's next run.
  work_->SetBySwap(output);
  output->Clear();
}

CQCArrayTD* CQSampleRateMgr::TakeResult(CQCArrayTD* into) {
  if (work_ != nullptr && into != nullptr) {
    into->SetBySwap(work_);
    work_->Clear();
  }
  return into;
}

int64_t CQSampleRateMgr::EstimatePeakBytes(int32_t n, double rate) const {
  // The longest waveform of the pass, and the longest that goes through a
  // chirp-z reconstruction (resampling, time shift).
  double longest = n, longestCzt = 0.0;
  double m = n;
  auto grow = [&](double len) { longest = std::max(longest, len); };
  if (s_.interpolationOn && s_.interpolationRate > 0) {
    m *= s_.interpolationRate;
    rate *= s_.interpolationRate;
    grow(m);
  }
  if (s_.decimationOn && s_.decimationRate > 0) {
    m = std::floor(m / s_.decimationRate);
    rate /= s_.decimationRate;
  }
  if (s_.arbResampleOn && rate > 0.0 && std::isfinite(s_.outputSampleRate) && s_.outputSampleRate > 0.0) {
    const double out = std::floor(s_.outputSampleRate * (m / rate) + 0.5);
    longestCzt = std::max(m, out);
    m = out;
    grow(m);
  }
  if (s_.timeShiftOn) longestCzt = std::max(longestCzt, m);
  // The working array, a step's output and the copy of the input (or a
  // chirp-z step's coefficients), in complex floats; a chirp-z step adds its
  // filter spectrum and work area (two of about twice its length, rounded up
  // to a power of two: it holds one filter spectrum at a time) and its FFT
  // plan's tables and work buffers.
  constexpr double kComplex = 8.0;
  double bytes = 3.0 * longest * kComplex;
  if (longestCzt > 0.0) {
    double fft = 1.0;
    int order = 0;
    while (fft < 2.0 * longestCzt) {
      fft *= 2.0;
      ++order;
    }
    bytes += 2.0 * fft * kComplex + static_cast<double>(CQFFT::PlanBytes(order));
  }
  return bytes >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(bytes);
}

bool CQSampleRateMgr::TakeSettings(CQSampleRateMgrSettings& s, const CQSampleRateMgrSettings& n) {
  bool c = false;
  TakeExact(s.doFreqShiftFirst, n.doFreqShiftFirst, &c);
  TakeExact(s.interpolationOn, n.interpolationOn, &c);
  TakeExact(s.interpolationRate, n.interpolationRate, &c);
  TakeExact(s.decimationOn, n.decimationOn, &c);
  TakeExact(s.decimationRate, n.decimationRate, &c);
  TakeExact(s.arbResampleOn, n.arbResampleOn, &c);
  TakeDouble(s.outputSampleRate, n.outputSampleRate, 1.0, &c);
  TakeExact(s.freqShiftOn, n.freqShiftOn, &c);
  TakeDouble(s.freqShift, n.freqShift, 1.0, &c);
  TakeExact(s.timeShiftOn, n.timeShiftOn, &c);
  TakeDouble(s.timeDelay, n.timeDelay, 1e-12, &c);
  TakeExact(s.phaseAdjustOn, n.phaseAdjustOn, &c);
  TakeFloat(s.phaseDeg, n.phaseDeg, &c);
  TakeExact(s.filterOn, n.filterOn, &c);
  TakeExact(s.filterType, n.filterType, &c);
  TakeExact(s.gainAdjustOn, n.gainAdjustOn, &c);
  TakeFloat(s.gainDb, n.gainDb, &c);
  TakeExact(s.noiseOn, n.noiseOn, &c);
  TakeFloat(s.noiseLevel, n.noiseLevel, &c);
  TakeExact(s.samplesLimitOn, n.samplesLimitOn, &c);
  TakeExact(s.maxSamples, n.maxSamples, &c);
  return c;
}

void CQSampleRateMgr::SetSettings(const CQSampleRateMgrSettings& n) {
  if (TakeSettings(s_, n)) changed_ = true;
}

void CQSampleRateMgr::UseSettings(const CQSampleRateMgrSettings& n) {
  if (s_ == n) return;
  s_ = n;
  changed_ = true;
}

CQSampleRateMgrSettings* CQSampleRateMgr::GetSettings() {
  record_->CopyFrom(&s_);
  return record_;
}

bool CQSampleRateMgr::ComputeAll() {
  return lv::Named("CQSampleRateMgr::ComputeAll", [&] {
    state_ = kStart;
    while (ComputeIncremental()) {
    }
    return false;
  });
}

bool CQSampleRateMgr::ComputeIncremental() {
  if (state_ == kIdle) return false;
  const int32_t state = state_;
  const int32_t stage = stage_;
  try {
    Step();
  } catch (CQError* e) {
    // A block that fails while it runs says what went wrong but not in which
    // step: the message gets the step's name in front.
    const char* step = state == kRun ? RunStepName(stage) : nullptr;
    if (step != nullptr && e->GetMessage() != nullptr) {
      e->SetMessage((lv::Utf8ToWide(step) + L": " + e->GetMessage()).c_str());
    }
    // A failed pass keeps no tables or buffers either.
    ReleaseBlocks();
    state_ = kIdle;
    e->AddToCallStack("CQSampleRateMgr::ComputeIncremental");
    throw;
  }
  return true;
}

void CQSampleRateMgr::Step() {
  switch (state_) {
    case kStart:
      if (interpolate_ == nullptr) interpolate_ = new CQCInterpolate;
      if (decimate_ == nullptr) decimate_ = new CQCDecimate;
      if (resample_ == nullptr) resample_ = new CQCResampleCZT;
      if (freqShift_ == nullptr) freqShift_ = new CQFrequencyShift;
      if (timeShift_ == nullptr) timeShift_ = new CQTimeShiftCircular;
      // The blocks are made for one pass and compute once in it: the
      // chirp-z ones hold one filter spectrum at a time, for the same work.
      resample_->SetSpectraKept(false);
      timeShift_->SetSpectraKept(false);
      if (lowPass_ == nullptr) lowPass_ = new CQCLowPassFIR;
      if (noise_ == nullptr) noise_ = new CQCNoiseTD;
      if (work_ == nullptr) work_ = new CQCArrayTD;
      if (input_ == nullptr) throw new CQError("Null pointer to input data.");
      work_->Set(input_);
      state_ = kConfigure;
      stage_ = 1;
      return;
    case kConfigure:
      ConfigureStep();
      return;
    case kRun:
      RunStep();
      return;
    case kFinish:
    default:
      state_ = kIdle;
      return;
  }
}

void CQSampleRateMgr::ConfigureStep() {
  switch (stage_) {
    case 1:
      // A refused rate fails the pass rather than running with an old one.
      if (s_.interpolationOn && !interpolate_->SetInterpolationRate(s_.interpolationRate))
        FailRate("interpolation", s_.interpolationRate);
      stage_ = 2;
      return;
    case 2:
      if (s_.decimationOn && !decimate_->SetDecimationRate(s_.decimationRate))
        FailRate("decimation", s_.decimationRate);
      stage_ = 3;
      return;
    case 3:
      if (s_.arbResampleOn) resample_->SetOutputParameters(s_.outputSampleRate, 0.0);
      stage_ = 4;
      return;
    case 4:
      if (s_.freqShiftOn) CheckFreqShift(work_->GetSampleRate());
      stage_ = 6;
      return;
    case 6:
      if (s_.timeShiftOn) timeShift_->SetDelay(s_.timeDelay);
      stage_ = 5;
      return;
    case 5:
      if (s_.filterOn) lowPass_->SetFilterType(s_.filterType);
      stage_ = 8;
      return;
    case 8:
      // Values read from a settings file are stored as read; these are the
      // ones no block checks itself. A gain beyond 200 dB turns every sample
      // into an infinity, a non-finite phase into NaN.
      if (s_.phaseAdjustOn) CheckFinite("The phase", s_.phaseDeg, "degrees");
      if (s_.gainAdjustOn) CheckRange("The gain", s_.gainDb, -200.0, 200.0, "dB", "gain allowed");
      stage_ = 9;
      return;
    case 9:
      if (s_.noiseOn) {
        CheckRange("The noise level", s_.noiseLevel, -300.0, 100.0, "dBm/Hz", "noise level allowed");
        noise_->SetNoiseLevel(s_.noiseLevel);
      }
      stage_ = 10;
      return;
    case 10:
    default:
      if (s_.samplesLimitOn && s_.maxSamples < 0) s_.samplesLimitOn = false;
      // The whole chain's sizes are known from the settings: refuse an
      // oversized result now, before the first step computes.
      CheckResultSizes(s_.doFreqShiftFirst ? 4 : 1, work_->GetNumPoints(), work_->GetSampleRate());
      state_ = kRun;
      stage_ = s_.doFreqShiftFirst ? 4 : 1;
      return;
  }
}

void CQSampleRateMgr::CheckFreqShift(double inputRate) const {
  CheckFinite("The frequency shift", s_.freqShift, "Hz");
  // The rate the shift runs at: the input's when it goes first, else the
  // rate the rate changes leave.
  double rate = inputRate;
  if (!s_.doFreqShiftFirst) {
    if (s_.interpolationOn && s_.interpolationRate > 0) rate *= s_.interpolationRate;
    if (s_.decimationOn && s_.decimationRate > 0) rate /= s_.decimationRate;
    if (s_.arbResampleOn) rate = s_.outputSampleRate;
  }
  // A rate the steps themselves refuse is theirs to report.
  if (!(rate > 0.0) || !std::isfinite(rate)) return;
  // The phase step of each sample must be a finite number, and the shift no
  // more than half the rate either way: beyond it the samples alias to
  // another frequency while the waveform's centre says otherwise.
  const double step = s_.freqShift * 6.28318530718 / rate;
  if (std::isfinite(step) && std::fabs(s_.freqShift) <= rate / 2) return;
  const auto [shift, most] = lv::FormatApart(std::fabs(s_.freqShift), rate / 2, "Hz", true);
  throw new CQError(("The frequency shift of " + std::string(s_.freqShift < 0 ? "-" : "") + shift +
                     " is beyond what the sample rate of " + lv::FormatQuantity(rate, 6, "Hz", true) +
                     " can represent: at most " + most + " either way.")
                        .c_str());
}

void CQSampleRateMgr::CheckResultSizes(int32_t stage, double n, double rate) const {
  const double input = n;
  const char* grownBy = nullptr;  // the last step that lengthened the waveform
  double beforeLimit = n;         // the length the sample limit is given
  while (stage != 11) {
    switch (stage) {
      case 1:
        if (s_.interpolationOn && s_.interpolationRate > 0) {
          n *= s_.interpolationRate;
          rate *= s_.interpolationRate;
          if (n > kMaxWorkingSamples) FailSize("interpolation", n, "working limit", kMaxWorkingSamples);
          grownBy = "interpolation";
        }
        stage = 2;
        break;
      case 2:
        if (s_.decimationOn) {
          int by2 = 0, by3 = 0, by5 = 0, by7 = 0;
          if (CalcRateFactors(s_.decimationRate, &by2, &by3, &by5, &by7)) {
            const double given = n;
            const int factors[4][2] = {{7, by7}, {5, by5}, {3, by3}, {2, by2}};
            for (const auto& f : factors) {
              for (int i = 0; i < f[1]; ++i) {
                n = std::floor(n / f[0]);
                rate /= f[0];
              }
            }
            // Each stage keeps a whole sample per factor's worth of input, so
            // nothing is left of fewer samples than the rate.
            if (n < 1) {
              char text[200];
              std::snprintf(text, sizeof text,
                            "The decimation by %d of %.0f samples leaves no sample: it needs at least %d samples.",
                            s_.decimationRate, given, s_.decimationRate);
              throw new CQError(text);
            }
          }
        }
        stage = 3;
        break;
      case 3:
        if (s_.arbResampleOn && rate > 0.0 && std::isfinite(s_.outputSampleRate) && s_.outputSampleRate > 0.0) {
          const double m = std::floor(s_.outputSampleRate * (n / rate) + 0.5);
          if (m > kMaxWorkingSamples) FailSize("arbitrary resampling", m, "working limit", kMaxWorkingSamples);
          if (m > n) grownBy = "arbitrary resampling";
          n = m;
          rate = s_.outputSampleRate;
        }
        stage = s_.doFreqShiftFirst ? 6 : 4;
        break;
      case 4:
        stage = s_.doFreqShiftFirst ? 1 : 6;
        break;
      case 6:
        stage = 7;
        break;
      case 7:
        stage = 5;
        break;
      case 5:
        stage = 8;
        break;
      case 8:
        stage = 9;
        break;
      case 9:
        stage = 10;
        break;
      case 10:
      default:
        beforeLimit = n;
        // A negative limit switches the step off; a limit of 0 would leave nothing.
        if (s_.samplesLimitOn && s_.maxSamples == 0) {
          char text[200];
          std::snprintf(text, sizeof text,
                        "The sample limit of 0 samples leaves none of the %.0f samples it is given: it must be at "
                        "least 1 sample.",
                        n);
          throw new CQError(text);
        }
        if (s_.samplesLimitOn && s_.maxSamples >= 1 && n > s_.maxSamples) n = s_.maxSamples;
        stage = 11;
        break;
    }
  }
  // An input that is already too long without any lengthening step is the
  // transmitter's to refuse, with its own message.
  if (grownBy != nullptr && n > input && n > kMaxProcessedSamples) {
    if (n == beforeLimit) FailSize(grownBy, n, "transmit limit", kMaxProcessedSamples);
    // The sample limit shortened it, not enough: the step's own count first.
    char text[260];
    std::snprintf(text, sizeof text,
                  "The %s result of %.0f samples, cut to %.0f by the sample limit, is still over the transmit limit "
                  "(%d samples).",
                  grownBy, beforeLimit, n, kMaxProcessedSamples);
    throw new CQError(text);
  }
}

void CQSampleRateMgr::RunStep() {
  switch (stage_) {
    case 1:
      if (s_.interpolationOn) {
        CheckResultSizes(stage_, work_->GetNumPoints(), work_->GetSampleRate());
        interpolate_->Compute(work_);
        TakeOutput(interpolate_->GetOutput());
      }
      stage_ = 2;
      return;
    case 2:
      if (s_.decimationOn) {
        decimate_->Decimate(work_);
        TakeOutput(decimate_->GetOutput());
        work_->SetBandwidth(0.8 * work_->GetSampleRate());
      }
      stage_ = 3;
      return;
    case 3:
      if (s_.arbResampleOn) {
        CheckResultSizes(stage_, work_->GetNumPoints(), work_->GetSampleRate());
        resample_->SetInput(work_);
        resample_->Compute();
        TakeOutput(resample_->GetOutput());
        // Its transforms' tables go before the next step, not at the end.
        delete resample_;
        resample_ = nullptr;
      }
      stage_ = s_.doFreqShiftFirst ? 6 : 4;
      return;
    case 4:
      if (s_.freqShiftOn) {
        freqShift_->Compute(work_, s_.freqShift);
        TakeOutput(freqShift_->GetOutput());
      }
      stage_ = s_.doFreqShiftFirst ? 1 : 6;
      return;
    case 6:
      if (s_.timeShiftOn) {
        timeShift_->SetInput(work_);
        timeShift_->Compute();
        TakeOutput(timeShift_->GetOutput());
        delete timeShift_;
        timeShift_ = nullptr;
      }
      stage_ = 7;
      return;
    case 7:
      if (s_.phaseAdjustOn && work_->GetNumPoints() > 0) {
        const float theta = s_.phaseDeg * 0.017453292f;
        const CQComplex rot{static_cast<float>(std::cos(static_cast<double>(theta))),
                            static_cast<float>(std::sin(static_cast<double>(theta)))};
        CQArrayMath::ArrayScalarMult(work_->GetDataPtr(), rot, work_->GetNumPoints());
      }
      stage_ = 5;
      return;
    case 5:
      if (s_.filterOn) {
        lowPass_->SetInput(work_);
        lowPass_->Compute();
        TakeOutput(lowPass_->GetOutput());
      }
      stage_ = 8;
      return;
    case 8:
      if (s_.gainAdjustOn && work_->GetNumPoints() > 0) {
        const float g = static_cast<float>(std::pow(10.0, static_cast<double>(s_.gainDb) / 20.0));
        CQArrayMath::ArrayScalarMult(work_->GetDataPtr(), g, work_->GetNumPoints());
      }
      stage_ = 9;
      return;
    case 9:
      if (s_.noiseOn)
        noise_->AddNoise(work_->GetDataPtr(), work_->GetNumPoints(), work_->GetSampleRate(),
                         s_.noiseLevel);
      stage_ = 10;
      return;
    case 10:
      if (s_.samplesLimitOn) work_->LimitToNumPoints(s_.maxSamples);
      stage_ = 11;
      return;
    case 11:
    default:
      changed_ = false;
      // The output is made: the blocks' tables and buffers go now, not when
      // the pass or the program ends (they are made again by the next pass).
      ReleaseBlocks();
      state_ = kFinish;
      return;
  }
}
