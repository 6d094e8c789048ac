#include "core/processing/fir_fused.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <vector>

#include "core/array_math.h"
#include "core/processing/fir_dots.h"
#include "core/parallel_blocks.h"

namespace lv_fir {
namespace {

// Floats checked per block of the finiteness test.
constexpr long long kMinFiniteCheck = 1LL << 18;
// Products per block: enough for a block to outweigh handing it to a thread.
constexpr long long kMinBlockProducts = 1LL << 21;

// A block's own samples, from the array allocator (whose failure is a
// CQError like every other allocation of the chain), freed on leaving; none
// for n = 0.
struct Scratch {
  explicit Scratch(int n) : data(n > 0 ? CQArrayMath::AllocComplex(n) : nullptr) {}
  ~Scratch() { CQArrayMath::Free(data); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  CQComplex* data;
};

// count outputs of every tap, entry k reading src[k][o].
void AllTaps(const float* taps, int m, const CQComplex* const* src, int count, CQComplex* out) {
  int32_t ks[FirDots::kMaxEntries];
  for (int k = 0; k < m; ++k) ks[k] = k;
  FirDots d;
  d.m = m;
  d.numEntries = m;
  d.k = ks;
  d.taps = taps;
  d.src = src;
  d.count = count;
  d.out = out;
  d.outStride = 1;
  FirDotsComplexFloat32(d);
}

// Output j of block b of count blocks over first .. last-1.
int BlockStart(int first, int last, int b, int count) {
  return first + static_cast<int>(static_cast<long long>(last - first) * b / count);
}

}  // namespace

bool FusedTapsApply(const float* taps, int m) {
  if (taps == nullptr || m < FirDots::kMinTaps || m > FirDots::kMaxTaps) return false;
  for (int k = 0; k < m; ++k) {
    if (!std::isfinite(taps[k])) return false;
  }
  return true;
}

// A float is finite unless its exponent bits are all set; the bits are OR-ed
// as integers, so the loops vectorise.
inline uint32_t NonFiniteBit(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return (b & 0x7f800000u) == 0x7f800000u;
}

bool AllFiniteScaled(const CQComplex* x, int n, float gain) {
  const float* f = reinterpret_cast<const float*>(x);
  const int64_t floats = 2 * static_cast<int64_t>(n);
  const int blocks = lv_parallel::SplitCount(floats, kMinFiniteCheck);
  std::atomic<uint32_t> any{0};
  lv_parallel::RunBlocks(blocks, [&](int b) {
    const int64_t lo = floats * b / blocks, hi = floats * (b + 1) / blocks;
    uint32_t bad = 0;
    for (int64_t i = lo; i < hi; ++i) bad |= NonFiniteBit(f[i] * gain);
    if (bad) any.store(1, std::memory_order_relaxed);
  });
  return any.load(std::memory_order_relaxed) == 0;
}

namespace {

// A chunk of a block's outputs whose samples are read while in L2: the phase
// split of its inputs (decimation) and their finiteness check stay in cache
// until its sums read them, so the input streams in once. 128 KiB of input
// and as much again of phases, well within a core's L2 (1 MiB or more).
constexpr int kChunkInputs = 16384;

// The phase split of a chunk of a decimating filter's inputs, at most
// PhaseScratch(m, r) samples.
int PhaseScratch(int m, int r) { return r > 1 ? r * (std::max(64, kChunkInputs / r) + (m - 1) / r + 1) : 0; }

// out[o] = sum_k taps[k] * w[r*o + k] for o = 0 .. count-1, in chunks that
// stay in cache; w holds r*(count-1) + m samples. A chunk whose samples are
// all finite goes through the fused sums, any other through the array
// multiply and sum of the m complex products. phases: PhaseScratch(m, r)
// samples.
void FilterRun(const float* taps, int m, int r, const CQComplex* w, int count, CQComplex* phases, CQComplex* out) {
  const CQComplex* src[FirDots::kMaxEntries];
  const int chunk = std::max(64, kChunkInputs / r);
  for (int o0 = 0; o0 < count; o0 += chunk) {
    const int o1 = std::min(count, o0 + chunk);
    const int n = o1 - o0;
    const CQComplex* x = w + static_cast<int64_t>(r) * o0;  // the chunk's first input
    const int64_t reads = static_cast<int64_t>(r) * (n - 1) + m;
    uint32_t bad = 0;
    if (r == 1) {
      const float* f = reinterpret_cast<const float*>(x);
      for (int64_t i = 0; i < 2 * reads; ++i) bad |= NonFiniteBit(f[i]);
      if (bad == 0) {
        for (int k = 0; k < m; ++k) src[k] = x + k;
        AllTaps(taps, m, src, n, out + o0);
      }
    } else {
      // The chunk's inputs split by phase: component p holds x[r*i + p], so
      // that the chunk's outputs read each tap's samples one after the other.
      const int len = n + (m - 1) / r + 1;
      for (int p = 0; p < r; ++p) {
        CQComplex* comp = phases + static_cast<size_t>(p) * len;
        const int valid = static_cast<int>(std::min<int64_t>(reads - p > 0 ? (reads - p + r - 1) / r : 0, len));
        const CQComplex* from = x + p;
        for (int i = 0; i < valid; ++i) {
          const CQComplex v = from[static_cast<int64_t>(r) * i];
          bad |= NonFiniteBit(v.re) | NonFiniteBit(v.im);
          comp[i] = v;
        }
        for (int i = valid; i < len; ++i) comp[i] = CQComplex(0.0f, 0.0f);
      }
      if (bad == 0) {
        for (int k = 0; k < m; ++k) src[k] = phases + static_cast<size_t>(k % r) * len + k / r;
        AllTaps(taps, m, src, n, out + o0);
      }
    }
    if (bad != 0) {
      // A non-finite sample in reach: this chunk's outputs through the array
      // multiply and sum, whose complex products it changes.
      Scratch complexTaps(m), products(m);
      for (int k = 0; k < m; ++k) complexTaps.data[k] = CQComplex(taps[k], 0.0f);
      for (int o = o0; o < o1; ++o) {
        CQArrayMath::ArrayMult(w + static_cast<int64_t>(r) * o, complexTaps.data, products.data, m);
        out[o] = CQArrayMath::Sum(products.data, m);
      }
    }
  }
}

}  // namespace

void FilterMiddle(const float* taps, int m, const CQComplex* x, int n, int r, int first, int last,
                  CQComplex* out) {
  if (last <= first || n <= 0) return;
  const int c = m / 2;
  const int blocks = lv_parallel::SplitCount(static_cast<long long>(last - first) * m, kMinBlockProducts);
  lv_parallel::RunBlocks(blocks, [&](int b) {
    const int ja = BlockStart(first, last, b, blocks), jb = BlockStart(first, last, b + 1, blocks);
    if (jb <= ja) return;
    Scratch phases(PhaseScratch(m, r));
    FilterRun(taps, m, r, x + (static_cast<int64_t>(r) * ja - c), jb - ja, phases.data, out + ja);
  });
}

namespace {

// Final outputs per chunk of DecimateStages: about this many inputs each
// (256 KiB), so that the samples between the stages of a chunk stay in L2.
constexpr int kStageChunkInputs = 32768;

// One stage of DecimateStages: its input of nIn samples (x or the stage
// before's output), its outputs first .. last-1 that need no wrap-around, and
// a copy of its input's ends for the others: in[nIn-m .. nIn-1] then
// in[0 .. m-1].
struct Level {
  const float* taps;
  int m, r, c;
  int nIn, nOut, first, last;
  std::vector<CQComplex> edge;
};

// The buffers of one thread: per stage from the second on, the samples of
// the stage before that one chunk reads; one phase split.
struct StageBuffers {
  std::vector<CQComplex*> in;
  CQComplex* phases = nullptr;
  StageBuffers(const std::vector<int>& sizes, int phaseSize) : in(sizes.size(), nullptr) {
    try {
      for (size_t s = 0; s < sizes.size(); ++s)
        if (sizes[s] > 0) in[s] = CQArrayMath::AllocComplex(sizes[s]);
      if (phaseSize > 0) phases = CQArrayMath::AllocComplex(phaseSize);
    } catch (...) {
      Free();
      throw;
    }
  }
  ~StageBuffers() { Free(); }
  StageBuffers(const StageBuffers&) = delete;
  StageBuffers& operator=(const StageBuffers&) = delete;
  void Free() {
    for (CQComplex*& p : in) {
      CQArrayMath::Free(p);
      p = nullptr;
    }
    CQArrayMath::Free(phases);
    phases = nullptr;
  }
};

// An output that wraps around its input, from the copy of the input's ends,
// in the filter's float loop (the bits of the circular filter's ends).
CQComplex Wrapped(const Level& l, int j) {
  const int64_t start = static_cast<int64_t>(l.r) * j - l.c;
  const CQComplex* e = l.edge.data() + (start < 0 ? l.m + start : start - (l.nIn - l.m));
  float re = 0.0f, im = 0.0f;
  for (int k = 0; k < l.m; ++k) {
    re += l.taps[k] * e[k].re;
    im += l.taps[k] * e[k].im;
  }
  return CQComplex(re, im);
}

// Outputs p .. q-1 of stage s into out; the samples of the stage before it
// come through buffer s (stage 0 reads x).
void Produce(const std::vector<Level>& lv, const CQComplex* x, StageBuffers& b, int s, int p, int q,
             CQComplex* out) {
  const Level& l = lv[static_cast<size_t>(s)];
  for (int j = p; j < std::min(q, l.first); ++j) out[j - p] = Wrapped(l, j);
  const int mb = std::max(p, l.first), me = std::min(q, l.last);
  if (me > mb) {
    const int64_t lo = static_cast<int64_t>(l.r) * mb - l.c;
    const int reads = l.r * (me - mb - 1) + l.m;
    const CQComplex* w = x + lo;
    if (s > 0) {
      Produce(lv, x, b, s - 1, static_cast<int>(lo), static_cast<int>(lo) + reads, b.in[static_cast<size_t>(s)]);
      w = b.in[static_cast<size_t>(s)];
    }
    FilterRun(l.taps, l.m, l.r, w, me - mb, b.phases, out + (mb - p));
  }
  for (int j = std::max(p, l.last); j < q; ++j) out[j - p] = Wrapped(l, j);
}

}  // namespace

bool DecimateStagesApply(const DecimatingStage* stages, int count, int n) {
  if (stages == nullptr || count < 2) return false;
  int64_t len = n;
  for (int s = 0; s < count; ++s) {
    const DecimatingStage& st = stages[s];
    if (st.r < 1 || !FusedTapsApply(st.taps, st.m) || len < 2 * static_cast<int64_t>(st.m) + st.r) return false;
    len /= st.r;
  }
  return len >= 1;
}

void DecimateStages(const DecimatingStage* stages, int count, const CQComplex* x, int n, CQComplex* out) {
  std::vector<Level> lv(static_cast<size_t>(count));
  int len = n, rates = 1;
  long long products = 0;
  for (int s = 0; s < count; ++s) {
    Level& l = lv[static_cast<size_t>(s)];
    l.taps = stages[s].taps;
    l.m = stages[s].m;
    l.r = stages[s].r;
    l.c = l.m / 2;
    l.nIn = len;
    l.nOut = len / l.r;
    // Middle: r*j - c >= 0 and r*j - c + m <= nIn.
    l.first = (l.c + l.r - 1) / l.r;
    l.last = std::min(l.nOut, (l.nIn - l.m + l.c) / l.r + 1);
    len = l.nOut;
    rates *= l.r;
    products += static_cast<long long>(l.nOut) * l.m;
  }
  // Samples each stage is asked for at most by one chunk of the last stage's
  // outputs (the ends of the stage after it ask for fewer).
  const int chunk = std::max(64, kStageChunkInputs / rates);
  std::vector<int> sizes(static_cast<size_t>(count), 0);
  int phaseSize = 0;
  for (int s = count - 1, want = chunk; s >= 0; --s) {
    const Level& l = lv[static_cast<size_t>(s)];
    const int reads = l.r * (want - 1) + l.m;
    if (s > 0) sizes[static_cast<size_t>(s)] = reads;
    phaseSize = std::max(phaseSize, PhaseScratch(l.m, l.r));
    want = reads;
  }
  // The ends of every stage's input, the first stage's from x, each later
  // one's from the stages before it.
  {
    StageBuffers b(sizes, phaseSize);
    for (int s = 0; s < count; ++s) {
      Level& l = lv[static_cast<size_t>(s)];
      l.edge.resize(2 * static_cast<size_t>(l.m));
      if (s == 0) {
        std::copy(x + (n - l.m), x + n, l.edge.begin());
        std::copy(x, x + l.m, l.edge.begin() + l.m);
      } else {
        Produce(lv, x, b, s - 1, l.nIn - l.m, l.nIn, l.edge.data());
        Produce(lv, x, b, s - 1, 0, l.m, l.edge.data() + l.m);
      }
    }
  }
  const int nOut = lv.back().nOut;
  const int blocks = lv_parallel::SplitCount(products, kMinBlockProducts);
  lv_parallel::RunBlocks(blocks, [&](int bl) {
    const int ja = BlockStart(0, nOut, bl, blocks), jb = BlockStart(0, nOut, bl + 1, blocks);
    if (jb <= ja) return;
    StageBuffers b(sizes, phaseSize);
    for (int j0 = ja; j0 < jb; j0 += chunk) {
      const int j1 = std::min(jb, j0 + chunk);
      Produce(lv, x, b, count - 1, j0, j1, out + j0);
    }
  });
}

void InterpolateMiddle(const float* taps, int m, const CQComplex* src, int n, int l, float gain, int first,
                       int last, CQComplex* out) {
  if (last <= first) return;
  const int c = m / 2;
  // Each output reads about m/l products.
  const int blocks =
      lv_parallel::SplitCount(static_cast<long long>(last - first) * (m / l + 1), kMinBlockProducts);
  lv_parallel::RunBlocks(blocks, [&](int b) {
    const int ja = BlockStart(first, last, b, blocks), jb = BlockStart(first, last, b + 1, blocks);
    if (jb <= ja) return;
    // The block's source samples times the gain (stuffed indices ja-c .. jb-2-c+m).
    const int sLo = (ja - c) / l;
    const int sHi = (jb - 1 - c + m - 1) / l;
    Scratch scaled(sHi - sLo + 1);
    for (int s = sLo; s <= sHi && s < n; ++s)
      scaled.data[s - sLo] = CQComplex(src[s].re * gain, src[s].im * gain);
    int32_t ks[FirDots::kMaxEntries];
    float ts[FirDots::kMaxEntries];
    const CQComplex* ptrs[FirDots::kMaxEntries];
    // One pass per phase: the outputs j1, j1 + l, ... read the same taps.
    for (int j1 = ja; j1 < jb && j1 < ja + l; ++j1) {
      const int k0 = ((c - j1) % l + l) % l;
      const int base = (j1 - c + k0) / l - sLo;
      int e = 0;
      for (int k = k0; k < m; k += l, ++e) {
        ks[e] = k;
        ts[e] = taps[k];
        ptrs[e] = scaled.data + base + e;
      }
      FirDots d;
      d.m = m;
      d.numEntries = e;
      d.k = ks;
      d.taps = ts;
      d.src = ptrs;
      d.count = (jb - j1 + l - 1) / l;
      d.out = out + j1;
      d.outStride = l;
      FirDotsComplexFloat32(d);
    }
  });
}

}  // namespace lv_fir
