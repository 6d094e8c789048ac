#include "core/spectral/czt.h"

#include <cmath>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/parallel_blocks.h"
#include "core/spectral/fft_wrapper.h"

namespace {

// The largest FFT the transform can use (2^27 points).
constexpr int64_t kMaxFftLength = int64_t{1} << 27;
// Chirp values computed recursively between two direct evaluations.
constexpr int kChirpBlock = 50;
// The least blocks of a group run on one thread.
constexpr int kChirpBlocksPerGroup = 200;
// Blocks run side by side on one thread.
constexpr int kLanes = 8;

// e^(j*pi*x), with x first reduced modulo 2 so that large arguments keep
// their fractional accuracy.
void UnitPhase(double x, double* re, double* im) {
  double r = Mod2(x);
  if (r > 1.0) r -= 2.0;
  if (r < -1.0) r += 2.0;
  *re = std::cos(M_PI * r);
  *im = std::sin(M_PI * r);
}

// The direct evaluations that start the block of value mIndex: the value
// and the ratio to the next one.
void StartBlock(double a, double b, double c, int64_t mIndex, double* vRe, double* vIm, double* rRe, double* rIm) {
  const double m = static_cast<double>(mIndex);
  const double m2 = m * m;  // exact below 2^53
  // Phase of value m and the increment to value m+1: a*(2m+1) + b.
  UnitPhase(Mod2(a * m2) + Mod2(b * m) + c, vRe, vIm);
  UnitPhase(Mod2(a * (2.0 * m + 1.0)) + b, rRe, rIm);
}

// Writes count values out[i] = scale * e^(j*pi*(a*m^2 + b*m + c)) with
// m = first + i. Each block of 50 starts from a direct evaluation of the value
// and of the ratio to the next one; inside the block the value advances by the
// ratio and the ratio by the constant second difference e^(j*2*pi*a), in
// double precision, so rounding drift is bounded by the block length.
void MakeChirp(double a, double b, double c, double scale, int64_t first, int count, CQComplex* out) {
  double stepRe, stepIm;
  UnitPhase(2.0 * a, &stepRe, &stepIm);
  // The blocks are independent: groups of them run on the block threads.
  const int blocks = (count + kChirpBlock - 1) / kChirpBlock;
  const int groups = lv_parallel::SplitCount(blocks, kChirpBlocksPerGroup);
  lv_parallel::RunBlocks(groups, [&](int g) {
    const int lo = static_cast<int>(static_cast<int64_t>(blocks) * g / groups) * kChirpBlock;
    const int hi = static_cast<int>(static_cast<int64_t>(blocks) * (g + 1) / groups) * kChirpBlock;
    const int end = hi < count ? hi : count;
    int start = lo;
    // Whole blocks kLanes at a time, in lockstep: each block's values are
    // a chain of dependent products, so running several side by side keeps
    // the multipliers busy. Every block still does exactly its own steps.
    for (; start + kLanes * kChirpBlock <= end; start += kLanes * kChirpBlock) {
      double vRe[kLanes], vIm[kLanes], rRe[kLanes], rIm[kLanes];
      for (int q = 0; q < kLanes; ++q)
        StartBlock(a, b, c, first + start + q * kChirpBlock, &vRe[q], &vIm[q], &rRe[q], &rIm[q]);
      for (int i = 0; i < kChirpBlock; ++i) {
        for (int q = 0; q < kLanes; ++q) {
          out[start + q * kChirpBlock + i].Set(scale * vRe[q], scale * vIm[q]);
          const double nRe = vRe[q] * rRe[q] - vIm[q] * rIm[q];
          vIm[q] = vRe[q] * rIm[q] + vIm[q] * rRe[q];
          vRe[q] = nRe;
          const double qRe = rRe[q] * stepRe - rIm[q] * stepIm;
          rIm[q] = rRe[q] * stepIm + rIm[q] * stepRe;
          rRe[q] = qRe;
        }
      }
    }
    for (; start < end; start += kChirpBlock) {
      double vRe, vIm, rRe, rIm;
      StartBlock(a, b, c, first + start, &vRe, &vIm, &rRe, &rIm);
      const int stop = count - start < kChirpBlock ? count : start + kChirpBlock;
      for (int i = start; i < stop; ++i) {
        out[i].Set(scale * vRe, scale * vIm);
        const double nRe = vRe * rRe - vIm * rIm;
        vIm = vRe * rIm + vIm * rRe;
        vRe = nRe;
        const double qRe = rRe * stepRe - rIm * stepIm;
        rIm = rRe * stepIm + rIm * stepRe;
        rRe = qRe;
      }
    }
  });
}

// Element-wise products and zero fills of FFT-length arrays in blocks on the
// cores. Each product is the class's complex formula wherever its block
// starts; the blocks start on multiples of 16 elements all the same.
constexpr int kMinBlockElements = 1 << 16;

template <typename F>
void InBlocks(int n, F&& f) {
  const int blocks = lv_parallel::SplitCount(n, kMinBlockElements);
  lv_parallel::RunBlocks(blocks, [&](int i) {
    const int lo = static_cast<int>(static_cast<int64_t>(n) * i / blocks) & ~15;
    const int hi = i + 1 == blocks ? n : static_cast<int>(static_cast<int64_t>(n) * (i + 1) / blocks) & ~15;
    if (hi > lo) f(lo, hi - lo);
  });
}

void BlockedMult(const CQComplex* a, const CQComplex* b, CQComplex* dst, int n) {
  InBlocks(n, [&](int lo, int count) { CQArrayMath::ArrayMult(a + lo, b + lo, dst + lo, count); });
}

void BlockedZeroFill(CQComplex* data, int n) {
  InBlocks(n, [&](int lo, int count) { CQArrayMath::ZeroFill(data + lo, count); });
}

// A complex block freed when it goes out of scope (also when a step throws).
struct WorkArea {
  explicit WorkArea(int n) : data(CQArrayMath::AllocComplex(n)) {}
  ~WorkArea() { CQArrayMath::Free(data); }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  CQComplex* data;
};

int32_t NextPowerOf2(int64_t n) {
  int64_t p = 1;
  while (p < n) p <<= 1;
  return static_cast<int32_t>(p);
}

}  // namespace

CQCZT::CQCZT() : fft_(std::make_shared<CQFFT>()) {}

CQCZT::~CQCZT() { FreeBuffers(); }

int64_t CQCZT::GetFFTSpecBuildCount() const { return fft_->GetSpecBuildCount(); }

bool CQCZT::ShareFFTWith(const CQCZT& other) {
  if (!initialized_ || !other.initialized_ || fftLength_ != other.fftLength_) return false;
  fft_ = other.fft_;
  return true;
}

void CQCZT::FreeBuffers() {
  CQArrayMath::Free(output_);
  CQArrayMath::Free(filterSpectrum_);
  output_ = filterSpectrum_ = nullptr;
}

void CQCZT::SetTimeParameters(double start, double step, int points) {
  if (points < 2) throw new CQError("Invalid number of time domain points.", "CQCZT::SetTimeParameters");
  t0_ = start;
  dt_ = step;
  numTime_ = points;
}

void CQCZT::SetFreqParameters(double start, double step, int points) {
  if (points <= 0) throw new CQError("Invalid number of frequency domain points.", "CQCZT::SetFreqParameters");
  f0_ = start;
  df_ = step;
  numFreq_ = points;
}

void CQCZT::Initialize(int direction) { Initialize(direction, nullptr, true); }

void CQCZT::Initialize(int direction, const CQCZT& other, bool buildSpectrum) {
  Initialize(direction, &other, buildSpectrum);
}

void CQCZT::ReleaseFilterSpectrum() {
  CQArrayMath::Free(filterSpectrum_);
  filterSpectrum_ = nullptr;
}

void CQCZT::ReleaseFFT() { fft_ = std::make_shared<CQFFT>(); }

void CQCZT::Initialize(int direction, const CQCZT* other, bool buildSpectrum) {
  lv::Named("CQCZT::Initialize", [&] {
    initialized_ = false;
    FreeBuffers();
    if (direction != kForward && direction != kInverse) throw new CQError("Invalid transform direction.");
    if (numTime_ < 2) throw new CQError("Invalid number of time domain points.");
    if (numFreq_ <= 0) throw new CQError("Invalid number of frequency domain points.");
    if (!std::isfinite(t0_) || !std::isfinite(dt_) || !std::isfinite(f0_) || !std::isfinite(df_))
      throw new CQError("Invalid transform grid.");
    direction_ = direction;
    const bool forward = direction == kForward;
    inputLength_ = forward ? numTime_ : numFreq_;
    outputLength_ = forward ? numFreq_ : numTime_;
    const int64_t needed = int64_t{numTime_} + numFreq_;
    if (needed > kMaxFftLength) throw new CQError("Error initializing FFT routine.");
    fftLength_ = NextPowerOf2(needed);
    if (other != nullptr && other != this && other->initialized_ && other->fftLength_ == fftLength_) {
      fft_ = other->fft_;
    }
    const float scale = forward ? static_cast<float>(1.0 / numTime_) : 1.0f;

    // With n*k = (n^2 + k^2 - (k-n)^2)/2 the sum becomes a chirp times the
    // convolution of (input times chirp) with a chirp.
    double a, b, c, d;
    if (forward) {
      a = -dt_ * df_;
      b = f0_ * dt_;
      c = -df_ * t0_;
      d = -f0_ * t0_;
    } else {
      a = dt_ * df_;
      b = -df_ * t0_;
      c = f0_ * dt_;
      d = f0_ * t0_;
    }
    preChirp_ = {a, -2.0 * b, 0.0, 1.0};
    postChirp_ = {a, 2.0 * c, std::fmod(2.0 * d, 2.0), scale};
    if (buildSpectrum) ComputeVArray(a);
    initialized_ = true;
    ++initCount_;
  });
}

void CQCZT::ComputeVArray(double a) {
  lv::Named("CQCZT::ComputeVArray", [&] {
    // v[m] = e^(-j pi a m^2) for lags 0..output-1 and, wrapped to the end,
    // for lags -1..-(input-1); zeros between. Made in a block of its own and
    // taken as the filter spectrum only when complete, so a failure leaves
    // none rather than a partial one.
    const int L = fftLength_;
    WorkArea v(L);
    MakeChirp(-a, 0.0, 0.0, 1.0, 0, outputLength_, v.data);
    CQArrayMath::ZeroFill(v.data, outputLength_, L - inputLength_);
    if (inputLength_ > 1) {
      CQComplex* tail = v.data + (L - inputLength_ + 1);
      // tail[i] holds lag m = input-1-i; build lags 1..input-1 upward, then reverse.
      MakeChirp(-a, 0.0, 0.0, 1.0, 1, inputLength_ - 1, tail);
      for (int i = 0, j = inputLength_ - 2; i < j; ++i, --j) {
        const CQComplex t = tail[i];
        tail[i] = tail[j];
        tail[j] = t;
      }
    }
    // The transform's own FFT object: its FFT plan (order of L) is then
    // already built for Compute.
    fft_->ComputeInPlace(v.data, L, CQFFT::kForward);
    filterSpectrum_ = v.data;
    v.data = nullptr;
  });
}

void CQCZT::Compute(const CQComplex* input) {
  lv::Named("CQCZT::Compute", [&] {
    if (input == nullptr) throw new CQError("Null pointer to input data.");
    if (!initialized_) throw new CQError("Initialize must be called before Compute.");
    if (output_ == nullptr) output_ = CQArrayMath::AllocComplex(outputLength_);
  });
  Compute(input, output_);
}

void CQCZT::Compute(const CQComplex* input, CQComplex* output) {
  lv::Named("CQCZT::Compute", [&] {
    if (input == nullptr) throw new CQError("Null pointer to input data.");
    if (output == nullptr) throw new CQError("Null pointer to output data.");
    if (!initialized_) throw new CQError("Initialize must be called before Compute.");
    // Released or left to this call: built again from the stored chirp, the
    // same values as Initialize makes.
    if (filterSpectrum_ == nullptr) ComputeVArray(preChirp_.a);
    const int L = fftLength_;
    // The convolution's work area lives only for this call: between calls the
    // transform holds its filter spectrum and its output, not a second
    // FFT-length block.
    WorkArea work(L);
    // All in the work area: the FFT object keeps no buffers of its own. The
    // pre-chirp is written where the product goes, the post-chirp into the
    // output, and each product is taken element by element in place.
    MakeChirp(preChirp_.a, preChirp_.b, preChirp_.c, preChirp_.scale, 0, inputLength_, work.data);
    BlockedMult(input, work.data, work.data, inputLength_);
    if (L > inputLength_) BlockedZeroFill(work.data + inputLength_, L - inputLength_);
    fft_->ComputeInPlace(work.data, L, CQFFT::kForward);
    BlockedMult(work.data, filterSpectrum_, work.data, L);
    fft_->ComputeInPlace(work.data, L, CQFFT::kInverse);
    MakeChirp(postChirp_.a, postChirp_.b, postChirp_.c, postChirp_.scale, 0, outputLength_, output);
    BlockedMult(work.data, output, output, outputLength_);
  });
}
