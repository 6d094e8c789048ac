#include "core/processing/czt_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/array_math.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/parallel_blocks.h"
#include "core/spectral/czt.h"

namespace {

// Values of the cosine term added per piece (see Compute).
constexpr int kCosinePiece = 4096;

// A complex block for one call, freed when it goes out of scope (also when a
// step throws), so an idle channel holds only its transforms' tables. An
// area of no values allocates nothing.
struct WorkArea {
  explicit WorkArea(int n) : data(n > 0 ? CQArrayMath::AllocComplex(n) : nullptr) {}
  ~WorkArea() { CQArrayMath::Free(data); }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  CQComplex* data;
};

}  // namespace

CQCZTChannel::~CQCZTChannel() {
  delete forward_;
  delete inverse_;
}

bool CQCZTChannel::HoldsForwardSpectrum() const { return forward_ != nullptr && forward_->HoldsFilterSpectrum(); }

bool CQCZTChannel::HoldsInverseSpectrum() const { return inverse_ != nullptr && inverse_->HoldsFilterSpectrum(); }

void CQCZTChannel::Initialize(int n, double sampleRate, double outStart, double outStep, int m) {
  ready_ = false;
  if (!(sampleRate > 0.0)) throw new CQError("Invalid sample rate.");
  if (forward_ == nullptr) forward_ = new CQCZT;
  if (inverse_ == nullptr) inverse_ = new CQCZT;
  const double df = sampleRate / n;
  const bool even = n % 2 == 0;
  // Forward: bins -N/2 .. N/2-1 (even N; the first one is -fs/2) or
  // -(N-1)/2 .. (N-1)/2 (odd N). Inverse: the same bins without -fs/2, whose
  // coefficient comes back as a cosine at fs/2.
  const int lowest = even ? -(n / 2) : -((n - 1) / 2);
  forward_->SetTimeParameters(0.0, 1.0 / sampleRate, n);
  forward_->SetFreqParameters(lowest * df, df, n);
  inverse_->SetTimeParameters(outStart, outStep, m);
  if (even) {
    inverse_->SetFreqParameters((lowest + 1) * df, df, n - 1);
  } else {
    inverse_->SetFreqParameters(lowest * df, df, n);
  }
  forward_->Initialize(CQCZT::kForward);
  // Run one after the other, the two transforms can use one FFT when their
  // lengths agree (the time shift): its FFT plan is built once and only one
  // is kept. Spectra not kept, the inverse one is built by Compute, after
  // the forward one is gone.
  inverse_->Initialize(CQCZT::kInverse, *forward_, spectraKept_);
  inverse_->ShareFFTWith(*forward_);
  even_ = even;
  sampleRate_ = sampleRate;
  outStart_ = outStart;
  outStep_ = outStep;
  n_ = n;
  m_ = m;
  ready_ = true;
  ++initCount_;
}

void CQCZTChannel::Compute(const CQComplex* in, CQComplex* out) {
  if (in == nullptr) throw new CQError("Null pointer to input data.");
  if (out == nullptr) throw new CQError("Null pointer to output data.");
  if (!ready_) throw new CQError("Initialize must be called before Compute.");
  // The coefficients live only between the two transforms, and the inverse
  // writes straight into the caller's array: neither transform keeps an
  // output of its own. Each transform reads all of its input before it
  // writes its output, so the coefficients can wait in the caller's array
  // when it has room for them (n of them), and the arrays may overlap.
  const int count = forward_->GetOutputLength();
  WorkArea own(m_ >= count ? 0 : count);
  CQComplex* coefficients = own.data != nullptr ? own.data : out;
  forward_->Compute(in, coefficients);
  if (!spectraKept_) {
    forward_->ReleaseFilterSpectrum();
    // An FFT of the forward transform's own (lengths that differ) goes too,
    // before the inverse transform builds its own.
    if (!inverse_->UsesFFTOf(*forward_)) forward_->ReleaseFFT();
  }
  // Spectra not kept, the inverse one goes at the end, also when it fails.
  struct Release {
    CQCZT* transform;
    ~Release() {
      if (transform != nullptr) transform->ReleaseFilterSpectrum();
    }
  } release{spectraKept_ ? nullptr : inverse_};
  if (!even_) {
    inverse_->Compute(coefficients, out);
    return;
  }
  // out = sum over the inner bins + c * cos(pi fs t), c the coefficient at -fs/2.
  const CQComplex c = coefficients[0];
  inverse_->Compute(coefficients + 1, out);
  // The cosine term is added piece by piece through one small block that stays
  // in cache, rather than through an output-length array made for each call.
  // Every piece but the last has kCosinePiece values and starts on a multiple
  // of it, the last takes the rest (kCosinePiece to 2 * kCosinePiece - 1
  // values), so every value meets the same multiply and add, at the same
  // alignment and in the same place of a long run, as in one whole-array pass.
  // cos(pi * x) with x = fs * t, reduced modulo 2 to keep its accuracy.
  // The pieces are independent: groups of them run on the block threads,
  // each group through a small block of its own.
  const double start = sampleRate_ * outStart_, step = sampleRate_ * outStep_;
  const int pieces = m_ < 2 * kCosinePiece ? 1 : m_ / kCosinePiece;
  const int groups = lv_parallel::SplitCount(pieces, 2);
  lv_parallel::RunBlocks(groups, [&](int g) {
    const int p0 = static_cast<int>(static_cast<int64_t>(pieces) * g / groups);
    const int p1 = static_cast<int>(static_cast<int64_t>(pieces) * (g + 1) / groups);
    if (p1 <= p0) return;
    WorkArea cosine(std::min(m_, 2 * kCosinePiece));
    for (int piece = p0; piece < p1; ++piece) {
      const int first = piece * kCosinePiece;
      const int count = piece == pieces - 1 ? m_ - first : kCosinePiece;
      for (int k = 0; k < count; ++k) {
        const int i = first + k;
        const double x = Mod2(start) + Mod2(step * i);
        cosine.data[k].Set(std::cos(M_PI * Mod2(x)), 0.0);
      }
      CQArrayMath::ArrayScalarMult(cosine.data, c, count);
      float* at = reinterpret_cast<float*>(out + first);
      CQArrayMath::ArrayAdd(at, reinterpret_cast<const float*>(cosine.data), at, 2 * count);
    }
  });
}

void CQCZTChannel::Compute(const float* in, float* out) {
  if (in == nullptr) throw new CQError("Null pointer to input data.");
  if (out == nullptr) throw new CQError("Null pointer to output data.");
  if (!ready_) throw new CQError("Initialize must be called before Compute.");
  // The real channel as complex values, for this call only.
  WorkArea values(std::max(n_, m_));
  CQArrayMath::CopyArray(in, values.data, n_);
  Compute(values.data, values.data);
  CQArrayMath::CopyArray(values.data, out, m_);
}
