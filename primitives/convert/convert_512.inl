// The 512-bit roads of classes 6 and 7: their vector shape, the steps with
// embedded rounding, the loops of the float -> int16, float -> int32 and
// double -> int32 roads, and the frame their road functions share (the
// out-of-line repair, the layout, the choice by rounding). The road
// functions themselves are in their family's body. Part of convert_body.inl.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "cpu/per_class.h"
#include "cpu/status.h"
#include "primitives/convert/convert.h"

namespace LV_NS {
namespace {

// Sixteen floats, for the nearest and truncating float -> int16 roads of
// classes 6 and 7: VPMOVSDW (AVX-512F) narrows sixteen int32 to int16 with
// the same signed saturation as the packs, in order, so no lane fix-up
// follows; the conversion and the narrowing take fewer operations per
// element than in 256-bit vectors.
struct F16 {
  using V = __m512;
  using I = __m512i;
  static constexpr int kLanes = 16;
  static V Load(const float* p) { return _mm512_loadu_ps(p); }
  static V Set(float x) { return _mm512_set1_ps(x); }
  // With the rounding embedded in the instruction and every exception
  // suppressed: the control register's rounding control and exception masks
  // play no part and no flag is raised (denormals-are-zero and
  // flush-to-zero still apply).
  static V MulNearestSae(V a, V b) { return _mm512_mul_round_ps(a, b, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static I CvtNearestSae(V a) { return _mm512_cvt_roundps_epi32(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static I CvttSae(V a) { return _mm512_cvtt_roundps_epi32(a, _MM_FROUND_NO_EXC); }
  // The first `count` (< 16) elements; the others load as 0 and are not stored.
  static __mmask16 Mask(int32_t count) { return static_cast<__mmask16>((1u << count) - 1u); }
  static V LoadMasked(const float* p, __mmask16 m) { return _mm512_maskz_loadu_ps(m, p); }
  static void StoreI16Masked(int16_t* p, __mmask16 m, I r) { _mm512_mask_cvtsepi32_storeu_epi16(p, m, r); }
  static void StoreI16(int16_t* p, I r) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtsepi32_epi16(r));
  }
  // Two vectors: one pack (the same signed saturation, within 128-bit
  // lanes) and one permutation that puts the lanes' results back in order;
  // two narrowings and an insertion took about twice the time. Class 6 has
  // no 512-bit pack: two narrowings, each stored on its own (joining them
  // by an insertion for one store made its 1024-element call about a
  // twentieth slower).
  static void StoreI16Pair(int16_t* p, I r0, I r1) {
#if defined(__AVX512BW__)
    const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    _mm512_storeu_si512(p, _mm512_permutexvar_epi64(order, _mm512_packs_epi32(r0, r1)));
#else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtsepi32_epi16(r0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm512_cvtsepi32_epi16(r1));
#endif
  }
};

// The unclamped float -> int16 step (StepI16Watched) in classes 6 and 7, 16
// lanes only, with the rounding embedded in the product and the conversion
// and every exception suppressed: the road neither reads nor writes the
// control register unless a lane needs the repair pass. The product rounds to nearest whatever the caller's rounding
// control; the factor is a power of two, so the product is exact unless it
// leaves the normal range, where every rounding gives the same result (0 for
// a product below the smallest normal, 32767 past the int32 range).
template <bool kNearest>
struct StepI16Sae {
  bool scaled;
  float factor;
  F16::I operator()(F16, F16::V x) const {
    const F16::V y = scaled ? F16::MulNearestSae(x, F16::Set(factor)) : x;
    return kNearest ? F16::CvtNearestSae(y) : F16::CvttSae(y);
  }
};

// Classes 6 and 7, nearest and truncating, on the arrays they do not stream:
// unclamped with the repair pass of the clamp's results (see classes 1, 3
// and 4), in 512-bit vectors with embedded rounding (StepI16Sae): the
// register is read, and the invalid-operation exception masked for the pass,
// only when a lane converted to the integer indefinite. Reading it at every
// call, and testing whether to write it, took about a fifth of a
// 1024-element call. The arrays they stream take the 256-bit road of class 5:
// 512-bit loads and stores made those 1.25-1.4 times as slow.
//
// The road has loops of its own rather than DriveFloat32's: rounds of eight
// vectors (four pair stores) whose lowest lanes fold into the watch with one
// minimum per vector; the first 16 elements converted where they lie and the
// loads going on from the source's first 64-byte boundary (a load that
// spans two cache lines costs two, and the source has twice the
// destination's bytes); then at most four vectors and one pair, and the
// last 1-31 elements as one whole pair or vector ending at the last element
// (converting again a few already written, the same values), where
// DriveFloat32 ran a loop of single vectors, each narrowed on its own, and
// a last vector. With embedded rounding the conversion cannot take its
// vector from memory, and the separate loads make the loop about a third
// slower than one whose conversions read memory (the bare loops: 17.6 and
// 13.3 ns for 1024 elements in two-vector rounds); four- and eight-vector
// rounds win most of that back (13.7 ns without the watch). A masked
// vector only for arrays shorter than one vector: a masked access whose
// vector spans a page boundary takes hundreds of cycles on Zen 5 even where
// every lane it uses lies in one page. Returns whether a lane converted to
// the integer indefinite.
template <bool kNearest, bool kScaled>
[[gnu::always_inline]] inline bool DriveInt16Sae(const float* src, int16_t* dst, int64_t n, float factor) {
  const StepI16Sae<kNearest> step{kScaled, factor};
  const __m512i indefinite = _mm512_set1_epi32(static_cast<int32_t>(0x80000000u));
  auto convert = [&](int64_t k) __attribute__((always_inline)) { return step(F16{}, F16::Load(src + k)); };
  if (n < 16) {
    const __mmask16 m = F16::Mask(static_cast<int32_t>(n));
    const F16::I r = step(F16{}, F16::LoadMasked(src, m));
    F16::StoreI16Masked(dst, m, r);
    return _mm512_mask_cmpeq_epi32_mask(m, r, indefinite) != 0;
  }
  auto single = [&](int64_t k) __attribute__((always_inline)) {
    const F16::I r = convert(k);
    F16::StoreI16(dst + k, r);
    return r;
  };
  auto pair = [&](int64_t k) __attribute__((always_inline)) {
    const F16::I r0 = convert(k);
    const F16::I r1 = convert(k + 16);
    F16::StoreI16Pair(dst + k, r0, r1);
    return _mm512_min_epi32(r0, r1);
  };
  if (n < 32) {
    return _mm512_cmpeq_epi32_mask(_mm512_min_epi32(single(0), single(n - 16)), indefinite) != 0;
  }
  // The running minimum is an ordinary variable, folded once per round. GCC
  // computes each round's fold in another register and copies it back (a
  // 512-bit register copy per round of eight vectors). It was once pinned to
  // a named register, which folded it in place, but GCC keeps such a
  // variable only as far as the next call, which may overwrite every vector
  // register: with a sanitizer's call at each load the minimum lost its
  // value, overflowing lanes went unseen and kept the integer indefinite
  // (-32768 where the product called for 32767).
  __m512i low = single(0);
  int64_t i = IsMultipleOf(src, sizeof(float))
                  ? static_cast<int64_t>((0 - reinterpret_cast<uintptr_t>(src)) % 64 / sizeof(float))
                  : 0;
  // The pairs in their order in memory, in statements of their own (as
  // arguments of one call GCC converted them from the last to the first,
  // which at 32 Ki elements, the source in L2, made the call half as slow
  // again: the prefetcher does not follow loads that go backwards).
  for (const int64_t last = n - 128; i <= last; i += 128) {
    const __m512i m0 = pair(i);
    const __m512i m1 = pair(i + 32);
    const __m512i m2 = pair(i + 64);
    const __m512i m3 = pair(i + 96);
    low = _mm512_min_epi32(low, _mm512_min_epi32(_mm512_min_epi32(m0, m1), _mm512_min_epi32(m2, m3)));
  }
  if (i + 64 <= n) {
    const __m512i m0 = pair(i);
    low = _mm512_min_epi32(low, _mm512_min_epi32(m0, pair(i + 32)));
    i += 64;
  }
  if (i + 32 <= n) {
    low = _mm512_min_epi32(low, pair(i));
    i += 32;
  }
  if (i < n) {
    low = _mm512_min_epi32(low, n - i > 16 ? pair(n - 32) : single(n - 16));
  }
  return _mm512_cmpeq_epi32_mask(low, indefinite) != 0;
}

// The repair pass kRepair of a 512-bit road, with the invalid-operation
// exception masked (the passes compare NaN products) and the caller's
// register given back; out of line, so that the road's own function saves
// no register.
template <typename S, typename D, void (*kRepair)(const S*, D*, int32_t, bool, S)>
[[gnu::noinline, gnu::cold]] int32_t RepairSae(const S* src, D* dst, int32_t n, bool scaled, S f) {
  const uint32_t saved = _mm_getcsr();
  if ((saved & kMxInvalidMask) == 0) {
    _mm_setcsr(saved | kMxInvalidMask);
  }
  kRepair(src, dst, n, scaled, f);
  RestoreCallerMxcsr(saved);
  return StatusOk;
}

// One function for each rounding and for scaled and plain products, each
// entered straight from the member's checks (the other roads' stack frame
// is set up in ConvertScaledFloat32ToInt16Roads), small enough to save no
// register, and laid out the same wherever the linker puts it: the function
// and (with GCC) its loops start on a 64-byte boundary. In one function the
// four loops made GCC save registers, and the rows moved by up to a sixth
// with the loops' places: the truncating loop took 32 ns where the nearest
// one took 28, the same instructions but for one, in interleaved runs.
// (The 512-bit roads of float -> int32 and double -> int32 are laid out the
// same way: LV_SAE_ROAD, which convert_body.inl undefines at its end.)
#if defined(__clang__)
#define LV_SAE_ROAD [[gnu::noinline, gnu::aligned(64)]]
#else
#define LV_SAE_ROAD [[gnu::noinline, gnu::aligned(64)]] [[gnu::optimize("align-loops=64")]]
#endif

// Calls road(nearest, scaled) with the two as std::bool_constant: the road
// instantiated for the member's rounding (nearest even or toward zero) and
// for a scaled or a plain product.
template <class Road>
[[gnu::always_inline]] inline int32_t BySaeRoad(int32_t mode, bool scaled, Road road) {
  using Yes = std::true_type;
  using No = std::false_type;
  if (scaled) return mode == RoundNearestEven ? road(Yes{}, Yes{}) : road(No{}, Yes{});
  return mode == RoundNearestEven ? road(Yes{}, No{}) : road(No{}, No{});
}

// Classes 6 and 7, nearest and truncating, on the arrays they do not stream:
// 512-bit vectors with the rounding embedded in the product and the
// conversion and every exception suppressed (as StepI16Sae), saturated by
// the mask of SaturateByMask, so that the road never reads or writes the
// control register: there is no repair pass. The product rounds to nearest
// whatever the caller's rounding control; the factor is a power of two, so
// the product is exact unless it leaves the normal range, where every
// rounding gives the same result (0 below the smallest normal, 2147483647 or
// -2147483648 past the int32 range).
template <bool kNearest>
struct StepI32Sae {
  bool scaled;
  float factor;
  F16::I operator()(F16::V x) const {
    const F16::V y = scaled ? F16::MulNearestSae(x, F16::Set(factor)) : x;
    const F16::I r = kNearest ? F16::CvtNearestSae(y) : F16::CvttSae(y);
    const __mmask16 above = _mm512_cmpgt_epi32_mask(_mm512_castps_si512(y), _mm512_set1_epi32(kBelowTwoTo31Bits));
    return _mm512_mask_xor_epi32(r, above, r, _mm512_set1_epi32(-1));
  }
};

// The loops of the 512-bit roads of float -> int32 and double -> int32 (n at
// least kLanes): the first vector converted where it lies, then the loads
// from the source's first 64-byte boundary on (converting again the few
// elements already written, the same values), rounds of four vectors, single
// vectors, and the last elements as one whole vector ending at the last
// element. vector(k) converts and stores the kLanes elements from k and
// returns what the road watches; fold joins two of those. Returns the fold
// over every vector.
template <int kLanes, typename S, class Vector, class Fold>
[[gnu::always_inline]] inline auto SaeLoops(const S* src, int64_t n, Vector vector, Fold fold) {
  auto low = vector(0);
  int64_t i = IsMultipleOf(src, sizeof(S))
                  ? static_cast<int64_t>((0 - reinterpret_cast<uintptr_t>(src)) % 64 / sizeof(S))
                  : kLanes;
  for (const int64_t last = n - 4 * kLanes; i <= last; i += 4 * kLanes) {
    const auto m0 = vector(i);
    const auto m1 = vector(i + kLanes);
    const auto m2 = vector(i + 2 * kLanes);
    const auto m3 = vector(i + 3 * kLanes);
    low = fold(low, fold(fold(m0, m1), fold(m2, m3)));
  }
  for (; i + kLanes <= n; i += kLanes) {
    low = fold(low, vector(i));
  }
  if (i < n) {
    low = fold(low, vector(n - kLanes));
  }
  return low;
}

// The float -> int32 road; a masked vector only for arrays shorter than one
// vector (see DriveInt16Sae). It watches nothing.
template <bool kNearest, bool kScaled>
[[gnu::always_inline]] inline void DriveInt32Sae(const float* src, int32_t* dst, int64_t n, float factor) {
  const StepI32Sae<kNearest> step{kScaled, factor};
  if (n < 16) {
    const __mmask16 m = F16::Mask(static_cast<int32_t>(n));
    _mm512_mask_storeu_epi32(dst, m, step(F16::LoadMasked(src, m)));
    return;
  }
  struct Nothing {};
  SaeLoops<16>(
      src, n,
      [&](int64_t k) __attribute__((always_inline)) {
        _mm512_storeu_si512(dst + k, step(F16::Load(src + k)));
        return Nothing{};
      },
      [](Nothing, Nothing) __attribute__((always_inline)) { return Nothing{}; });
}

// Classes 6 and 7, nearest and truncating, from one vector up to the arrays
// they stream: StepF64Watched in 512-bit vectors with the rounding embedded
// in the product and the conversion and every exception suppressed (as
// StepI16Sae), so that the road reads the control register only when a lane
// converted to the integer indefinite and needs the repair pass. The
// product rounds to nearest whatever the caller's rounding control; the
// factor is a power of two, so the product is exact unless it leaves the
// normal range, where every rounding gives the same result.
template <bool kNearest>
struct StepF64Sae {
  bool scaled;
  double factor;
  __m256i operator()(__m512d x) const {
    const __m512d y =
        scaled ? _mm512_mul_round_pd(x, _mm512_set1_pd(factor), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) : x;
    return kNearest ? _mm512_cvt_roundpd_epi32(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)
                    : _mm512_cvtt_roundpd_epi32(y, _MM_FROUND_NO_EXC);
  }
};

// The double -> int32 road (n >= 8), its lowest lanes folded into the watch.
// From 16 elements on, the results of two vectors (16 doubles, two source
// lines) are joined and stored as one 64-byte vector: two 32-byte stores per
// pair made the 1024-element bare loop 1.3-1.5 times as slow where the
// destination lay apart from the source's lines (half the 32-byte stores
// then span two lines), and the 32 Ki one a twentieth slower.
// Returns whether a lane converted to the integer indefinite.
template <bool kNearest, bool kScaled>
[[gnu::always_inline]] inline bool DriveFloat64Sae(const double* src, int32_t* dst, int64_t n, double factor) {
  const StepF64Sae<kNearest> step{kScaled, factor};
  if (n < 16) {
    auto eight = [&](int64_t k) __attribute__((always_inline)) {
      const __m256i r = step(_mm512_loadu_pd(src + k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), r);
      return r;
    };
    const __m256i low = _mm256_min_epi32(eight(0), eight(n - 8));
    const __m256i indefinite = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(low, indefinite)) != 0;
  }
  const __m512i low = SaeLoops<16>(
      src, n,
      [&](int64_t k) __attribute__((always_inline)) {
        const __m256i r0 = step(_mm512_loadu_pd(src + k));
        const __m512i r = _mm512_inserti64x4(_mm512_castsi256_si512(r0), step(_mm512_loadu_pd(src + k + 8)), 1);
        _mm512_storeu_si512(dst + k, r);
        return r;
      },
      [](__m512i a, __m512i b) __attribute__((always_inline)) { return _mm512_min_epi32(a, b); });
  return _mm512_cmpeq_epi32_mask(low, _mm512_set1_epi32(static_cast<int32_t>(0x80000000u))) != 0;
}

}  // namespace
}  // namespace LV_NS
