// The fused FIR sums, written once and built once per processor class
// (fir_dots_sse2.cpp ... fir_dots_avx512.cpp).
//
// Each output's sum is taken in the order the class's accurate array sum adds
// a 64-byte-aligned buffer of the m products (the filter's work buffer), as
// partial sums ("chains") that are folded at the end:
//   class 0      real parts in 8 chains by index mod 8 and imaginary parts in
//                2 chains by index mod 2 over the first m/8*8 products, folded
//                ((R0+R2)+(R4+R6)) + ((R1+R3)+(R5+R7)) and I0+I1; then the
//                remaining products one by one.
//   classes 1-3  4 complex chains by index mod 4 over the first m/4*4,
//                c0 = C0+C2, c1 = C1+C3; two more products into c0 and c1,
//                a last one into c0; c0 + c1.
//   classes 4-7  8 complex chains by index mod 8 over the first m/8*8,
//                pp = (C0+C4, C1+C5), qq = (C2+C6, C3+C7); with 4 or more
//                left, the next four into pp0, pp1, qq0, qq1; r = pp + qq;
//                then pairs into (r0, r1), a last one into r0; r0 + r1.
// Every chain starts at +0.0 and adds its products in ascending index order,
// in double, each product rounded to float first. A product left out (a
// known zero) changes nothing: a sum started at +0.0 never becomes -0.0, so
// adding a zero of either sign leaves it as it is.
//
// The work is vectorised across outputs, never within one sum: each vector
// lane carries the real or imaginary part of one output through the same
// chain of additions the scalar sum would make.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "core/processing/fir_dots.h"
#include "core/processing/fir_dots_classes.h"
#include "cpu/per_class.h"

namespace LV_NS {
namespace {

enum class Tree { k0, k13, k47 };
constexpr Tree kTree = kClass == 0 ? Tree::k0 : kClass <= 3 ? Tree::k13 : Tree::k47;

// Doubles per vector and vectors per group of outputs.
constexpr int kW = kClass >= 6 ? 8 : kClass >= 4 ? 4 : 2;
constexpr int kU = kClass >= 6 ? 4 : 8;

constexpr int kMaxChains = 18;

struct Chains {
  int num = 0;
  int start[kMaxChains + 1];
  int entry[2 * FirDots::kMaxEntries];
};

// The chain of tap index k (class 0: of its real part, or with im of its
// imaginary part; both the same past m/8*8).
int ChainOf(int k, int m, bool im) {
  if constexpr (kTree == Tree::k47) {
    const int m8 = m / 8 * 8;
    return k < m8 ? k % 8 : 8 + (k - m8);
  } else if constexpr (kTree == Tree::k13) {
    const int m4 = m / 4 * 4;
    return k < m4 ? k % 4 : 4 + (k - m4);
  } else {
    const int m8 = m / 8 * 8;
    if (k >= m8) return 10 + (k - m8);
    return im ? 8 + k % 2 : k % 8;
  }
}

int NumChains(int m) {
  if constexpr (kTree == Tree::k47) {
    return 8 + m % 8;
  } else if constexpr (kTree == Tree::k13) {
    return 4 + m % 4;
  } else {
    return 10 + m % 8;
  }
}

void BuildChains(const FirDots& d, Chains& ch) {
  ch.num = NumChains(d.m);
  int n = 0;
  for (int c = 0; c < ch.num; ++c) {
    ch.start[c] = n;
    for (int e = 0; e < d.numEntries; ++e) {
      bool in = ChainOf(d.k[e], d.m, false) == c;
      if constexpr (kTree == Tree::k0) in = in || ChainOf(d.k[e], d.m, true) == c;
      if (in) ch.entry[n++] = e;
    }
  }
  ch.start[ch.num] = n;
}

// The vector operations of W doubles (W/2 outputs, real and imaginary parts
// interleaved): the product of W floats with a tap, widened; sums; the
// blend of real parts of one vector with imaginary parts of another; the
// rounding to float and the store.
template <int W>
struct Ops;

template <>
struct Ops<2> {
  using D = __m128d;
  using T = __m128;
  [[gnu::always_inline]] static T Tap(float t) { return _mm_set1_ps(t); }
  [[gnu::always_inline]] static D Zero() { return _mm_setzero_pd(); }
  [[gnu::always_inline]] static D Add(D a, D b) { return _mm_add_pd(a, b); }
  [[gnu::always_inline]] static D Product(const float* p, T t) {
    return _mm_cvtps_pd(_mm_mul_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))), t));
  }
  [[gnu::always_inline]] static D Blend(D re, D im) { return _mm_move_sd(im, re); }
  [[gnu::always_inline]] static void Store(D v, float* out, ptrdiff_t) {
    _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_cvtpd_ps(v));
  }
};

#if LV_CLASS >= 4
template <>
struct Ops<4> {
  using D = __m256d;
  using T = __m128;
  [[gnu::always_inline]] static T Tap(float t) { return _mm_set1_ps(t); }
  [[gnu::always_inline]] static D Zero() { return _mm256_setzero_pd(); }
  [[gnu::always_inline]] static D Add(D a, D b) { return _mm256_add_pd(a, b); }
  [[gnu::always_inline]] static D Product(const float* p, T t) {
    return _mm256_cvtps_pd(_mm_mul_ps(_mm_loadu_ps(p), t));
  }
  [[gnu::always_inline]] static D Blend(D re, D im) { return _mm256_blend_pd(re, im, 0xA); }
  // Two outputs; stride in floats between them.
  [[gnu::always_inline]] static void Store(D v, float* out, ptrdiff_t stride) {
    const __m128 f = _mm256_cvtpd_ps(v);
    if (stride == 2) {
      _mm_storeu_ps(out, f);
    } else {
      _mm_storel_pi(reinterpret_cast<__m64*>(out), f);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + stride), f);
    }
  }
};
#endif

#if LV_CLASS >= 6
template <>
struct Ops<8> {
  using D = __m512d;
  using T = __m256;
  [[gnu::always_inline]] static T Tap(float t) { return _mm256_set1_ps(t); }
  [[gnu::always_inline]] static D Zero() { return _mm512_setzero_pd(); }
  [[gnu::always_inline]] static D Add(D a, D b) { return _mm512_add_pd(a, b); }
  [[gnu::always_inline]] static D Product(const float* p, T t) {
    return _mm512_cvtps_pd(_mm256_mul_ps(_mm256_loadu_ps(p), t));
  }
  [[gnu::always_inline]] static D Blend(D re, D im) { return _mm512_mask_blend_pd(0xAA, re, im); }
  // Four outputs; stride in floats between them.
  [[gnu::always_inline]] static void Store(D v, float* out, ptrdiff_t stride) {
    const __m256 f = _mm512_cvtpd_ps(v);
    if (stride == 2) {
      _mm256_storeu_ps(out, f);
    } else {
      const __m128 lo = _mm256_castps256_ps128(f), hi = _mm256_extractf128_ps(f, 1);
      _mm_storel_pi(reinterpret_cast<__m64*>(out), lo);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + stride), lo);
      _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * stride), hi);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + 3 * stride), hi);
    }
  }
};
#endif

// The entries in chain order: where each reads and its tap.
struct Entries {
  const float* src[2 * FirDots::kMaxEntries];
  float tap[2 * FirDots::kMaxEntries];
};

// W doubles per vector, U vectors per group of outputs.
template <int W, int U>
struct Group {
  using O = Ops<W>;
  using VD = typename O::D;
  static constexpr int kPer = W / 2;
  static constexpr int kOutputs = kPer * U;

  [[gnu::always_inline]] static VD Fold(const VD* C, int m) {
    if constexpr (kTree == Tree::k47) {
      const int rem = m % 8;
      VD pp0 = O::Add(C[0], C[4]), pp1 = O::Add(C[1], C[5]), qq0 = O::Add(C[2], C[6]), qq1 = O::Add(C[3], C[7]);
      int b = 8;
      if (rem >= 4) {
        pp0 = O::Add(pp0, C[8]);
        pp1 = O::Add(pp1, C[9]);
        qq0 = O::Add(qq0, C[10]);
        qq1 = O::Add(qq1, C[11]);
        b = 12;
      }
      VD r0 = O::Add(pp0, qq0), r1 = O::Add(pp1, qq1);
      if (rem & 2) {
        r0 = O::Add(r0, C[b]);
        r1 = O::Add(r1, C[b + 1]);
        b += 2;
      }
      if (rem & 1) r0 = O::Add(r0, C[b]);
      return O::Add(r0, r1);
    } else if constexpr (kTree == Tree::k13) {
      int t = m % 4, b = 4;
      VD c0 = O::Add(C[0], C[2]), c1 = O::Add(C[1], C[3]);
      if (t >= 2) {
        c0 = O::Add(c0, C[4]);
        c1 = O::Add(c1, C[5]);
        b = 6;
        t -= 2;
      }
      if (t == 1) c0 = O::Add(c0, C[b]);
      return O::Add(c0, c1);
    } else {
      VD re = O::Add(O::Add(O::Add(C[0], C[2]), O::Add(C[4], C[6])), O::Add(O::Add(C[1], C[3]), O::Add(C[5], C[7])));
      VD im = O::Add(C[8], C[9]);
      for (int t = 0; t < m % 8; ++t) {
        re = O::Add(re, C[10 + t]);
        im = O::Add(im, C[10 + t]);
      }
      return O::Blend(re, im);
    }
  }

  // Outputs o .. o + kOutputs - 1.
  static void Run(const FirDots& d, const Chains& ch, const Entries& en, int o) {
    VD C[U][kMaxChains];
    const ptrdiff_t at = 2 * static_cast<ptrdiff_t>(o);
    for (int c = 0; c < ch.num; ++c) {
      VD acc[U];
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u) acc[u] = O::Zero();
      for (int i = ch.start[c]; i < ch.start[c + 1]; ++i) {
        const auto t = O::Tap(en.tap[i]);
        const float* s = en.src[i] + at;
#pragma GCC unroll 8
        for (int u = 0; u < U; ++u) acc[u] = O::Add(acc[u], O::Product(s + u * W, t));
      }
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u) C[u][c] = acc[u];
    }
    float* out = reinterpret_cast<float*>(d.out);
    const ptrdiff_t stride = 2 * d.outStride;
    for (int u = 0; u < U; ++u) O::Store(Fold(C[u], d.m), out + (o + u * kPer) * stride, stride);
  }
};

void Dots(const FirDots& d) {
  if (d.m < FirDots::kMinTaps || d.m > FirDots::kMaxTaps || d.numEntries < 0 ||
      d.numEntries > FirDots::kMaxEntries || d.count <= 0)
    return;
  Chains ch;
  BuildChains(d, ch);
  Entries en;
  for (int i = 0; i < ch.start[ch.num]; ++i) {
    const int e = ch.entry[i];
    en.src[i] = reinterpret_cast<const float*>(d.src[e]);
    en.tap[i] = d.taps[e];
  }
  using G = Group<kW, kU>;
  int o = 0;
  for (; o + G::kOutputs <= d.count; o += G::kOutputs) G::Run(d, ch, en, o);
  for (; o < d.count; ++o) Group<2, 1>::Run(d, ch, en, o);
}

}  // namespace
}  // namespace LV_NS

void LV_NAME(FirDotsComplexFloat32)(const FirDots& d) { LV_NS::Dots(d); }
