/*
 * Multiplies complex samples by a rotating phasor and keeps the result in an array that the object
 * owns and reuses between calls. The array overload of Compute checks its input, hands the samples
 * to the pointer overload, then fills in the time origin, bandwidth and centre frequency.
 */
#include "core/processing/freq_shift.h"

#include <cmath>
#include <cstdint>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/parallel_blocks.h"

CQFrequencyShift::~CQFrequencyShift() { delete output_; }

void CQFrequencyShift::Compute(const CQComplex* data, int n, double sampleRate, double shift) {
  lv::Named("CQFrequencyShift::Compute", [&] {
    if (data == nullptr) throw new CQError("Null pointer to input data.");
    if (n <= 0) throw new CQError("Invalid number of input points.");
    // Written as a negation so that a NaN rate is rejected too.
    if (!(sampleRate > 0.0)) throw new CQError("Invalid sample rate.");
    if (output_ == nullptr) output_ = new CQCArrayTD(n); else output_->SetSize(n);
    CQComplex* out = output_->GetDataPtr();
    const double w = shift * 6.28318530718 / sampleRate;
    const double stepRe = std::cos(w), stepIm = std::sin(w);
    // A rotator advanced by multiplication, restarted from a direct sine and
    // cosine every 100 samples so that rounding drift stays bounded. The
    // blocks are independent: groups of them run on the block threads.
    constexpr int kBlock = 100;
    // Rounded up to count a short last block: n = 250 gives 3 blocks, starting at 0, 100 and 200.
    const int blocks = (n + kBlock - 1) / kBlock;
    const int groups = lv_parallel::SplitCount(blocks, 64);
    lv_parallel::RunBlocks(groups, [&](int g) {
      // One group's hi is the next one's lo, so no block is skipped or written twice.
      const int lo = static_cast<int>(static_cast<int64_t>(blocks) * g / groups) * kBlock;
      const int hi = static_cast<int>(static_cast<int64_t>(blocks) * (g + 1) / groups) * kBlock;
      for (int l = lo; l < hi && l < n; l += kBlock) {
        // The loop advances the rotator before using it, so sample i gets angle (i+1)*w: sample
        // 100 gets 101*w, as if the previous block had carried on.
        double rotRe = std::cos(l * w), rotIm = std::sin(l * w);
        const int end = n - l < kBlock ? n : l + kBlock;
        for (int i = l; i < end; ++i) {
          const double re = rotRe * stepRe - rotIm * stepIm;
          // Needs the old rotRe, hence the temporary re.
          rotIm = rotRe * stepIm + rotIm * stepRe;
          rotRe = re;
          const float fr = static_cast<float>(rotRe), fi = static_cast<float>(rotIm);
          const CQComplex x = data[i];
          out[i] = CQComplex(x.re * fr - x.im * fi, x.re * fi + x.im * fr);
        }
      }
    });
    output_->SetSampleRate(sampleRate);
  });
}

void CQFrequencyShift::Compute(const CQCArrayTD* input, double shift) {
  lv::Named("CQFrequencyShift::Compute", [&] {
    if (input == nullptr || input->GetDataPtr() == nullptr)
      throw new CQError("Null pointer to input data.");
    if (input->GetNumPoints() <= 0) throw new CQError("Invalid number of input points.");
    if (!(input->GetSampleRate() > 0.0)) throw new CQError("Invalid sample rate.");
    Compute(input->GetDataPtr(), input->GetNumPoints(), input->GetSampleRate(), shift);
    // output_ may first be created by the call above, so these setters must follow it.
    output_->SetTimeOrigin(input->GetTimeOrigin());
    output_->SetBandwidth(input->GetBandwidth());
    // An input not marked valid counts as centred on 0.
    output_->SetCenterFreq(input->IsValid() ? input->GetCenterFreq() - shift : -shift);
  });
}
