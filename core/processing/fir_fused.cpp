#include "core/processing/fir_fused.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <atomic>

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

// A chunk of a block's outputs whose samples are read while in L1 or L2: the
// phase split of its inputs (decimation) and their finiteness check stay in
// cache until its sums read them, so the input streams in once.
constexpr int kChunkInputs = 8192;

// The array multiply and sum for outputs j = ja .. jb-1 (the road of
// non-finite samples), with the taps as complex numbers.
void ArraySums(const CQComplex* complexTaps, int m, const CQComplex* x, int r, int ja, int jb, CQComplex* products,
               CQComplex* out) {
  const int c = m / 2;
  for (int j = ja; j < jb; ++j) {
    CQArrayMath::ArrayMult(x + (static_cast<int64_t>(r) * j - c), complexTaps, products, m);
    out[j] = CQArrayMath::Sum(products, m);
  }
}

void FilterMiddle(const float* taps, int m, const CQComplex* x, int n, int r, int first, int last,
                  CQComplex* out) {
  if (last <= first) return;
  const int c = m / 2;
  const int blocks = lv_parallel::SplitCount(static_cast<long long>(last - first) * m, kMinBlockProducts);
  const int chunk = std::max(64, kChunkInputs / r);
  const int lenMost = chunk + (m - 1) / r + 1;
  lv_parallel::RunBlocks(blocks, [&](int b) {
    const int ja = BlockStart(first, last, b, blocks), jb = BlockStart(first, last, b + 1, blocks);
    if (jb <= ja) return;
    const CQComplex* src[FirDots::kMaxEntries];
    Scratch comps(r > 1 ? r * lenMost : 0);
    for (int j0 = ja; j0 < jb; j0 += chunk) {
      const int j1 = std::min(jb, j0 + chunk);
      const int count = j1 - j0;
      const int64_t w0 = static_cast<int64_t>(r) * j0 - c;  // the chunk's first input
      uint32_t bad = 0;
      if (r == 1) {
        const float* f = reinterpret_cast<const float*>(x + w0);
        const int64_t floats = 2 * (static_cast<int64_t>(count) + m - 1);
        for (int64_t i = 0; i < floats; ++i) bad |= NonFiniteBit(f[i]);
        if (bad == 0) {
          for (int k = 0; k < m; ++k) src[k] = x + (w0 + k);
          AllTaps(taps, m, src, count, out + j0);
        }
      } else {
        // The chunk's inputs split by phase: component p holds x[w0 + r*i + p],
        // so that the chunk's outputs read each tap's samples one after the other.
        const int len = count + (m - 1) / r + 1;
        const int64_t end = std::min<int64_t>(static_cast<int64_t>(r) * (j1 - 1) - c + m, n);  // past the last input read
        for (int p = 0; p < r; ++p) {
          CQComplex* comp = comps.data + static_cast<size_t>(p) * len;
          const int64_t have = end - w0 - p > 0 ? (end - w0 - p + r - 1) / r : 0;
          const int valid = static_cast<int>(std::min<int64_t>(have, len));
          const CQComplex* from = x + (w0 + p);
          for (int i = 0; i < valid; ++i) {
            const CQComplex v = from[static_cast<int64_t>(r) * i];
            bad |= NonFiniteBit(v.re) | NonFiniteBit(v.im);
            comp[i] = v;
          }
          for (int i = valid; i < len; ++i) comp[i] = CQComplex(0.0f, 0.0f);
        }
        if (bad == 0) {
          for (int k = 0; k < m; ++k) src[k] = comps.data + static_cast<size_t>(k % r) * len + k / r;
          AllTaps(taps, m, src, count, out + j0);
        }
      }
      if (bad != 0) {
        // A non-finite sample in reach: this chunk's outputs through the
        // array multiply and sum, whose complex products it changes.
        Scratch complexTaps(m), products(m);
        for (int k = 0; k < m; ++k) complexTaps.data[k] = CQComplex(taps[k], 0.0f);
        ArraySums(complexTaps.data, m, x, r, j0, j1, products.data, out);
      }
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
