// The loops of the scaled conversions' 128- and 256-bit roads, shared by the
// float -> int16, float -> int32 and double -> int32 bodies: the vector
// shapes their steps are written for, the lane watches, the streaming rules
// and the drivers that walk the arrays. Part of convert_body.inl.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"
#include "cpu/status.h"

namespace LV_NS {
namespace {

// ---------------------------------------------------------------------------
// The ops layer: one struct per vector shape. I is the integer result vector.

struct F4 {  // four floats
  using V = __m128;
  using I = __m128i;
  static constexpr int kLanes = 4;
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static V Load1(const float* p) { return _mm_load_ss(p); }
  static V Set(float x) { return _mm_set1_ps(x); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  // Both return b when either operand is a NaN.
  static V Min(V a, V b) { return _mm_min_ps(a, b); }
  static V Max(V a, V b) { return _mm_max_ps(a, b); }
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V CmpGt(V a, V b) { return _mm_cmpgt_ps(a, b); }
  static V CmpLt(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V CmpOrd(V a, V b) { return _mm_cmpord_ps(a, b); }
  static I Cvt(V a) { return _mm_cvtps_epi32(a); }
  static I Cvtt(V a) { return _mm_cvttps_epi32(a); }
  static I Bits(V a) { return _mm_castps_si128(a); }
  static I SetI(int32_t x) { return _mm_set1_epi32(x); }
  static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm_and_si128(a, b); }
  static I AndNotI(I a, I b) { return _mm_andnot_si128(a, b); }
  static I OrI(I a, I b) { return _mm_or_si128(a, b); }
  static I XorI(I a, I b) { return _mm_xor_si128(a, b); }
  static I CmpGtI(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static I SraI(I a, int k) { return _mm_srai_epi32(a, k); }
  static I SllI(I a, int k) { return _mm_slli_epi32(a, k); }
#if defined(__FMA__)
  static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
#endif
  static void StoreI32(int32_t* p, I r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r); }
  static void StoreI16(int16_t* p, I r) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(r, r)); }
  static void StoreI32x1(int32_t* p, I r) { *p = _mm_cvtsi128_si32(r); }
  static void StoreI16x1(int16_t* p, I r) { *p = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_packs_epi32(r, r))); }
  static void StoreI16Pair(int16_t* p, I r0, I r1) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(r0, r1));
  }
  // Non-temporal stores; p is aligned to 16 bytes.
  static void StreamI32(int32_t* p, I r) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), r); }
  static void StreamI16Pair(int16_t* p, I r0, I r1) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(r0, r1));
  }
};

#if defined(__AVX2__)
struct F8 {  // eight floats
  using V = __m256;
  using I = __m256i;
  static constexpr int kLanes = 8;
  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static V Set(float x) { return _mm256_set1_ps(x); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Min(V a, V b) { return _mm256_min_ps(a, b); }
  static V Max(V a, V b) { return _mm256_max_ps(a, b); }
  static V And(V a, V b) { return _mm256_and_ps(a, b); }
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static V CmpGt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static V CmpLt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static I Cvt(V a) { return _mm256_cvtps_epi32(a); }
  static I Cvtt(V a) { return _mm256_cvttps_epi32(a); }
  static I Bits(V a) { return _mm256_castps_si256(a); }
  static I SetI(int32_t x) { return _mm256_set1_epi32(x); }
  static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  static I AndNotI(I a, I b) { return _mm256_andnot_si256(a, b); }
  static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  static I XorI(I a, I b) { return _mm256_xor_si256(a, b); }
  static I CmpGtI(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static I SraI(I a, int k) { return _mm256_srai_epi32(a, k); }
  static I SllI(I a, int k) { return _mm256_slli_epi32(a, k); }
  static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static void StoreI32(int32_t* p, I r) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), r); }
  // Packing works within 128-bit halves; the permutation puts the halves' results back in order.
  static void StoreI16(int16_t* p, I r) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(r, r), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  }
  static void StoreI16Pair(int16_t* p, I r0, I r1) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(_mm256_packs_epi32(r0, r1), 0xD8));
  }
  // Non-temporal stores; p is aligned to the store's size.
  static void StreamI32(int32_t* p, I r) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), r); }
  static void StreamI16Pair(int16_t* p, I r0, I r1) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(_mm256_packs_epi32(r0, r1), 0xD8));
  }
};
#endif

struct D2 {  // two doubles; the result is two int32 in the low half
  using V = __m128d;
  using I = __m128i;
  static constexpr int kLanes = 2;
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static V Load1(const double* p) { return _mm_load_sd(p); }
  static V Set(double x) { return _mm_set1_pd(x); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Min(V a, V b) { return _mm_min_pd(a, b); }
  static V Max(V a, V b) { return _mm_max_pd(a, b); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  static V Or(V a, V b) { return _mm_or_pd(a, b); }
  static I Cvt(V a) { return _mm_cvtpd_epi32(a); }
  static I Cvtt(V a) { return _mm_cvttpd_epi32(a); }
  static void Store(int32_t* p, I r) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), r); }
  static void Store1(int32_t* p, I r) { *p = _mm_cvtsi128_si32(r); }
};

#if defined(__AVX__)
struct D4 {  // four doubles; the result is four int32
  using V = __m256d;
  using I = __m128i;
  static constexpr int kLanes = 4;
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static V Set(double x) { return _mm256_set1_pd(x); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Min(V a, V b) { return _mm256_min_pd(a, b); }
  static V Max(V a, V b) { return _mm256_max_pd(a, b); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V Or(V a, V b) { return _mm256_or_pd(a, b); }
  static I Cvt(V a) { return _mm256_cvtpd_epi32(a); }
  static I Cvtt(V a) { return _mm256_cvttpd_epi32(a); }
  static void Store(int32_t* p, I r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r); }
  static void Stream(int32_t* p, I r) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), r); }
};
#endif

// ---------------------------------------------------------------------------
// Scaled conversions: the drivers walk the arrays and apply a step to whole
// vectors; single elements go through the same step in lane 0 of a 4-lane
// vector, so every element of a class follows one rule whatever road it takes.

// The lowest int32 lane a road's conversions produced. A lane converts to
// the integer indefinite (-2^31) exactly when its value is a NaN or beyond
// the int32 range, which is also exactly when the conversion raises the
// invalid-operation flag; a lowest lane above -2^31 therefore proves that
// the work raised nothing, without reading the control register at exit.
// Reading it waits for every conversion in flight, and the reads at entry,
// before and after the work took about a third of a 1024-element call.
struct LowestLane {
  // Without a signed minimum (classes 1 and 2) a lane is first marked:
  // -2^31 where it is -2^31, 0 elsewhere, and marks combine by OR.
#if defined(__SSE4_1__)
  static __m128i Mark(__m128i r) { return r; }
  static __m128i Lower(__m128i a, __m128i b) { return _mm_min_epi32(a, b); }
  __m128i v4 = _mm_set1_epi32(0x7FFFFFFF);
#else
  static __m128i Mark(__m128i r) {
    const __m128i indefinite = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    return _mm_and_si128(_mm_cmpeq_epi32(r, indefinite), indefinite);
  }
  static __m128i Lower(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  __m128i v4 = _mm_setzero_si128();
#endif
  void Add(__m128i r) { v4 = Lower(v4, r); }
#if defined(__AVX2__)
  static __m256i Mark(__m256i r) { return r; }
  static __m256i Lower(__m256i a, __m256i b) { return _mm256_min_epi32(a, b); }
  __m256i v8 = _mm256_set1_epi32(0x7FFFFFFF);
  void Add(__m256i r) { v8 = Lower(v8, r); }
#endif
  bool SawIndefinite() const {
    const __m128i indefinite = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    __m128i seen = _mm_cmpeq_epi32(v4, indefinite);
#if defined(__AVX2__)
    const __m256i s8 = _mm256_cmpeq_epi32(v8, _mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
    seen = _mm_or_si128(seen, _mm_or_si128(_mm256_castsi256_si128(s8), _mm256_extracti128_si256(s8, 1)));
#endif
    return _mm_movemask_epi8(seen) != 0;
  }
};

// kWide (classes 5-7): arrays whose bytes read and written reach
// kWideStreamBytes (kNarrowingStreamBytes where the road narrows) are written
// with non-temporal stores, so that arrays past the caches are not read for
// ownership before they are written, as memcpy does at those sizes. For that
// the first whole store is converted where it lies and the loops go on from
// the destination's first boundary of one whole store, converting again the
// few elements the first store already wrote (the same values); the last
// whole store ends at the last element.
// Shorter arrays take the plain road (kNone): in L1 an aligned destination
// gained nothing there, as aligning it misaligns the wider source; the
// float -> int16 roads align the source's loads instead.
// Class 0's watch of the float -> int16 road: the lowest packed word, kept by
// the signed word minimum SSE2 has (SSE2 has no signed 32-bit minimum, and
// marking each int32 lane took a compare and an AND per vector and an OR per
// pair, more work than the conversion). A lane that converted to the integer
// indefinite packs to -32768, so a lowest word above -32768 proves that no
// lane did; a word of -32768 may also be a product at or below -32768, which
// the repair pass leaves as it is.
struct LowestWord {
  __m128i v = _mm_set1_epi16(0x7FFF);
  void Add(__m128i packed) { v = _mm_min_epi16(v, packed); }
  bool SawMinimum() const {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<int16_t>(-32768)))) != 0;
  }
};

enum class Prologue { kNone, kDestination16, kSource16, kWide };

// Half the 32 MiB L3 of a Zen 4/5 core complex (the cache-size query has no
// answer on AMD): the 1 Mi-element conversions stay in the cache, the 8 Mi
// ones stream.
constexpr int64_t kWideStreamBytes = int64_t{16} << 20;
// The narrowing roads of classes 5-7 (float -> int16, double -> int32), which
// read two or four times the bytes they write: from four times the 1 MiB L2
// of a Zen 5 core, so that the 1 Mi-element calls (in L3) stream too. Timed
// in one process beside memcpy of the bytes written, at 1 Mi elements their
// bare loops took 1.46 (double -> int32) and 1.35 (float -> int16) times
// memcpy with 16- and 32-byte streaming stores, 1.7-1.85 and 1.5 with cached
// ones; at 64 Ki doubles (768 KiB, in L2) streaming took 1.4 times as long.
// Float -> int32 (as many bytes read as written) keeps kWideStreamBytes: at
// 1 Mi elements it took 0.99 times memcpy with cached stores, 1.08 streaming.
constexpr int64_t kNarrowingStreamBytes = int64_t{4} << 20;

// Sources from kFetchAheadSourceBytes on (half the L3, so read from memory
// when called again) have the streaming loops of classes 5-7 fetch the source
// kFetchAheadBytes ahead of their loads, one line at a time, into L1: the
// hardware prefetchers alone leave the loads waiting. Timed in one process
// beside memcpy of the bytes written (paired rounds, medians), the bare
// float -> int16 loop at 8 Mi elements took 1.34-1.39 times memcpy
// against 1.48-1.55 without (2 KiB ahead 1.39-1.41, 8 KiB 1.38-1.39); in the
// classes 5-7 roads 8 KiB ahead gave 1.33-1.44 against 1.42-1.62, 4 KiB
// 1.37-1.46, 16 KiB 1.37-1.41 (double -> int32: 1.34-1.40 against 1.37-1.48).
constexpr int64_t kFetchAheadSourceBytes = int64_t{16} << 20;
constexpr int kFetchAheadBytes = 8192;

// The streaming blocks of kBlock elements of a wide road, from element i on,
// then the store fence; returns where they ended. From kFetchAheadSourceBytes
// of source on, each block first fetches the source lines kFetchAheadBytes
// ahead of its own: with blocks read in order every line is fetched once.
template <int32_t kBlock, typename S, class Block>
[[gnu::always_inline]] inline int32_t StreamBlocks(const S* src, int32_t n, int32_t i, const Block& block) {
  constexpr int kBytes = kBlock * static_cast<int>(sizeof(S));
  static_assert(kBytes % 64 == 0);
  if (int64_t{n} * static_cast<int64_t>(sizeof(S)) >= kFetchAheadSourceBytes) {
    for (; i + kBlock <= n; i += kBlock) {
      for (int b = 0; b < kBytes; b += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(src + i) + kFetchAheadBytes + b, _MM_HINT_T0);
      }
      block(i);
    }
  }
  for (; i + kBlock <= n; i += kBlock) {
    block(i);
  }
  _mm_sfence();
  return i;
}

// The bytes from which a road of classes 5-7 reading S and writing D streams.
template <typename S, typename D>
constexpr int64_t kWideStreamBytesOf = sizeof(S) > sizeof(D) ? kNarrowingStreamBytes : kWideStreamBytes;

// Elements converted singly before the prologue's pointer is on a 16-byte boundary.
template <typename S, typename D>
int32_t PrologueLength(Prologue kind, const S* src, const D* dst, int32_t n) {
  const void* p = kind == Prologue::kDestination16 ? static_cast<const void*>(dst) : static_cast<const void*>(src);
  const uintptr_t elem = kind == Prologue::kDestination16 ? sizeof(D) : sizeof(S);
  if (kind == Prologue::kNone || kind == Prologue::kWide || !IsMultipleOf(p, elem)) {
    return 0;
  }
  const uintptr_t mis = reinterpret_cast<uintptr_t>(p) % 16;
  const int32_t k = mis == 0 ? 0 : static_cast<int32_t>((16 - mis) / elem);
  return k < n ? k : n;
}

// float -> int32 or int16. W is the widest shape of the class, kUnroll the
// vectors per block. Step: (shape tag, source vector) -> int32 lanes. The
// loops, inlined into DriveFloat32 below once for each value of step.scaled.
template <class W, int kUnroll, typename Out, class Step>
[[gnu::always_inline]] inline void DriveFloat32Loops(const float* src, Out* dst, int32_t n, Prologue prologue,
                                                     const Step& step) {
  constexpr bool kWatch = requires { step.low; };
  constexpr bool kWatchWords = requires { step.lowWord; };
  static_assert(!kWatchWords || (W::kLanes == 4 && sizeof(Out) == 2));
  // A step that reads each source vector once and keeps nothing
  // (kReadsOnce: StepI32Round unsaturated) may have its loads folded into
  // its operations where the source is aligned.
  constexpr bool kFoldLoads = [] {
    if constexpr (requires { Step::kReadsOnce; }) {
      return Step::kReadsOnce && W::kLanes == 4 && sizeof(Out) == 4 && !kWatch;
    }
    return false;
  }();
  // A step with running 16-bit minima `lowestWords` (StepI32Class0) has
  // them folded once per block.
  constexpr bool kWatchUpperHalves = requires { step.lowestWords; };
  static_assert(!kWatchUpperHalves || (W::kLanes == 4 && sizeof(Out) == 4));
  // (The 16-lane road of classes 6 and 7 has its own loops: DriveInt16Sae.)
  static_assert(W::kLanes <= 8);
  auto single = [&](int32_t k) __attribute__((always_inline)) {
    const F4::I r = step(F4{}, F4::Load1(src + k));
    if constexpr (kWatch) {
      step.low.Add(LowestLane::Mark(r));
    }
    if constexpr (kWatchWords) {
      step.lowWord.Add(_mm_packs_epi32(r, r));
    }
    if constexpr (sizeof(Out) == 2) {
      F4::StoreI16x1(dst + k, r);
    } else {
      F4::StoreI32x1(dst + k, r);
    }
  };
  // Each source vector is loaded once into a register: left to itself the
  // compiler may read it twice (as floats for the conversion's memory operand
  // and as integers for the saturation mask), which measured slower. The
  // int16 roads of classes 5-7 read each vector once anyway, and there the
  // load folded into the conversion (one operation where a load and a
  // conversion took two) took a tenth less time at 1024 elements.
  auto load = [&](auto shape, int32_t k) __attribute__((always_inline)) {
    using S = decltype(shape);
    typename S::V v = S::Load(src + k);
    if constexpr (sizeof(Out) == 4 || S::kLanes == 4) {
      __asm__("" : "+x"(v));
    }
    return v;
  };
  auto vector = [&](auto shape, int32_t k) __attribute__((always_inline)) {
    using S = decltype(shape);
    const typename S::I r = step(shape, load(shape, k));
    if constexpr (sizeof(Out) == 2) {
      S::StoreI16(dst + k, r);
    } else {
      S::StoreI32(dst + k, r);
    }
    if constexpr (kWatch) {
      step.low.Add(LowestLane::Mark(r));
    }
    if constexpr (kWatchWords) {
      step.lowWord.Add(_mm_packs_epi32(r, r));
    }
  };
  // Two vectors of a block packed into one store (non-temporal when kStream:
  // the destination is then aligned to the pair's bytes).
  auto pair = [&]<bool kStream = false>(auto shape, int32_t k) __attribute__((always_inline)) {
    using S = decltype(shape);
    const typename S::I r0 = step(shape, load(shape, k));
    const typename S::I r1 = step(shape, load(shape, k + S::kLanes));
    if constexpr (kStream && sizeof(Out) == 2) {
      S::StreamI16Pair(dst + k, r0, r1);
    } else if constexpr (kStream) {
      S::StreamI32(dst + k, r0);
      S::StreamI32(dst + k + S::kLanes, r1);
    } else if constexpr (sizeof(Out) == 2) {
      S::StoreI16Pair(dst + k, r0, r1);
    } else {
      S::StoreI32(dst + k, r0);
      S::StoreI32(dst + k + S::kLanes, r1);
    }
    if constexpr (kWatchWords) {
      step.lowWord.Add(_mm_packs_epi32(r0, r1));
    }
    if constexpr (kWatch) {
      return LowestLane::Lower(LowestLane::Mark(r0), LowestLane::Mark(r1));
    }
  };
  // The blocks of a step with running 16-bit minima: the block's results
  // meet in a tree of minima (each result is dead once stored, so every
  // minimum works in place) and then one minimum with the running one, a
  // chain of one operation per block. kAligned: the source is on a 16-byte
  // boundary and the conversions read it as memory operands.
  auto watchedBlock = [&]<bool kStream, bool kAligned>(int32_t k) __attribute__((always_inline)) {
    if constexpr (kWatchUpperHalves) {
      __m128i r[kUnroll];
      #pragma GCC unroll 8
      for (int u = 0; u < kUnroll; ++u) {
        const __m128 x = kAligned ? _mm_load_ps(src + k + u * 4) : load(W{}, k + u * 4);
        r[u] = step.Convert(step.Product(x));
        if constexpr (kStream) {
          F4::StreamI32(reinterpret_cast<int32_t*>(dst) + k + u * 4, r[u]);
        } else {
          F4::StoreI32(reinterpret_cast<int32_t*>(dst) + k + u * 4, r[u]);
        }
      }
      #pragma GCC unroll 8
      for (int w = 1; w < kUnroll; w *= 2) {
        #pragma GCC unroll 8
        for (int u = 0; u + w < kUnroll; u += 2 * w) {
          r[u] = _mm_min_epi16(r[u], r[u + w]);
        }
      }
      step.Watch(r[0]);
    }
  };
  auto block = [&]<bool kStream = false>(int32_t k) __attribute__((always_inline)) {
    if constexpr (kWatchUpperHalves) {
      watchedBlock.template operator()<kStream, false>(k);
    } else if constexpr (kUnroll % 2 == 0 && kWatch) {
      auto lowest = pair.template operator()<kStream>(W{}, k);
      #pragma GCC unroll 8
      for (int u = 2; u < kUnroll; u += 2) {
        lowest = LowestLane::Lower(lowest, pair.template operator()<kStream>(W{}, k + u * W::kLanes));
      }
      step.low.Add(lowest);
    } else if constexpr (kUnroll % 2 == 0) {
      #pragma GCC unroll 8
      for (int u = 0; u < kUnroll; u += 2) {
        pair.template operator()<kStream>(W{}, k + u * W::kLanes);
      }
    } else {
      #pragma GCC unroll 8
      for (int u = 0; u < kUnroll; ++u) {
        vector(W{}, k + u * W::kLanes);
      }
    }
  };
  // The wide road (see Prologue::kWide): whole pair stores only.
  if constexpr (W::kLanes >= 8 && kUnroll % 2 == 0) {
    constexpr int32_t kPair = 2 * W::kLanes;
    constexpr uintptr_t kPairBytes = kPair * sizeof(Out);
    if (prologue == Prologue::kWide && IsMultipleOf(dst, sizeof(Out)) &&
        int64_t{n} * static_cast<int64_t>(sizeof(float) + sizeof(Out)) >= kWideStreamBytesOf<float, Out>) {
      auto watchedPair = [&](int32_t k) __attribute__((always_inline)) {
        if constexpr (kWatch) {
          step.low.Add(pair(W{}, k));
        } else {
          pair(W{}, k);
        }
      };
      int32_t i = 0;
      const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) % kPairBytes;
      if (mis != 0) {
        watchedPair(0);
        i = static_cast<int32_t>((kPairBytes - mis) / sizeof(Out));
      }
      i = StreamBlocks<W::kLanes * kUnroll>(
          src, n, i, [&](int32_t k) __attribute__((always_inline)) { block.template operator()<true>(k); });
      for (; i + kPair <= n; i += kPair) {
        watchedPair(i);
      }
      if (i < n) {
        watchedPair(n - kPair);
      }
      return;
    }
  }
  // The 128-bit classes stream long arrays too (see Prologue::kWide), from
  // the destination's first 16-byte boundary (whatever prologue the road
  // asked for: the singles follow the same rule as the vectors).
  constexpr int32_t kBlock = W::kLanes * kUnroll;
  [[maybe_unused]] bool stream = false;
  if constexpr (W::kLanes == 4 && kUnroll % 2 == 0) {
    stream = prologue != Prologue::kNone && IsMultipleOf(dst, sizeof(Out)) &&
             int64_t{n} * static_cast<int64_t>(sizeof(float) + sizeof(Out)) >= kWideStreamBytes;
    if (stream) {
      prologue = Prologue::kDestination16;
    }
  }
  int32_t i = 0;
  if constexpr (W::kLanes == 8 && sizeof(Out) == 2) {
    // The source's loads from its first 64-byte boundary on: a load that
    // spans two cache lines costs two, and the source has twice the
    // destination's bytes (aligned loads with the stores unaligned took
    // about two thirds of the time the other way round in L1).
    // The first 16 elements convert where they lie, the loops go on from the
    // boundary (converting again the few elements already written).
    if (n >= 64 && IsMultipleOf(src, sizeof(float))) {
      const int32_t p = static_cast<int32_t>((64 - reinterpret_cast<uintptr_t>(src) % 64) % 64 / sizeof(float));
      if (p > 0) {
        vector(W{}, 0);
        vector(W{}, 8);
        i = p;
      }
    }
  }
  for (const int32_t p = PrologueLength(prologue, src, dst, n); i < p; ++i) {
    single(i);
  }
  if constexpr (W::kLanes == 4 && kUnroll % 2 == 0) {
    if (stream) {
      for (; i + kBlock <= n; i += kBlock) {
        block.template operator()<true>(i);
      }
      _mm_sfence();
    }
  }
  if constexpr (kFoldLoads || kWatchUpperHalves) {
    // A source on a 16-byte boundary (the destination on one already) is
    // read by the conversions themselves, as memory operands: two
    // instructions per vector where a load, a conversion and a store took
    // three.
    if (IsMultipleOf(src + i, 16)) {
      for (; i + kBlock <= n; i += kBlock) {
        if constexpr (kWatchUpperHalves) {
          watchedBlock.template operator()<false, true>(i);
        } else {
          #pragma GCC unroll 8
          for (int u = 0; u < kUnroll; ++u) {
            F4::StoreI32(reinterpret_cast<int32_t*>(dst) + i + u * 4, step(F4{}, _mm_load_ps(src + i + u * 4)));
          }
        }
      }
    }
  }
  for (; i + kBlock <= n; i += kBlock) {
    block(i);
  }
  for (; i + W::kLanes <= n; i += W::kLanes) {
    vector(W{}, i);
  }
  if constexpr (W::kLanes > 4) {
    if (i + 4 <= n) {
      vector(F4{}, i);
      i += 4;
    }
  }
  for (; i < n; ++i) {
    single(i);
  }
}

// Tests whether the step scales once, outside the loops, as DriveFloat64 does.
// Returns the step as the loops left it (a step that watches its lanes
// keeps what it saw in a mutable member of this local copy, which the
// compiler can hold in registers: no store to the destination can reach it).
template <class W, int kUnroll, typename Out, class Step>
Step DriveFloat32(const float* src, Out* dst, int32_t n, Prologue prologue, const Step& step) {
  Step fixed = step;
  if (step.scaled) {
    fixed.scaled = true;
    DriveFloat32Loops<W, kUnroll>(src, dst, n, prologue, fixed);
  } else {
    fixed.scaled = false;
    DriveFloat32Loops<W, kUnroll>(src, dst, n, prologue, fixed);
  }
  return fixed;
}

// double -> int32: the loops, inlined into DriveFloat64 below once for each
// value of step.scaled.
template <class W, int kUnroll, class Step>
[[gnu::always_inline]] inline void DriveFloat64Loops(const double* src, int32_t* dst, int32_t n, Prologue prologue,
                                                     const Step& step) {
  // A step with a LowestLane `low` has its results folded there (once per block).
  constexpr bool kWatch = requires { step.low; };
  auto one = [&]<bool kStream = false>(auto shape, int32_t k) __attribute__((always_inline)) {
    using S = decltype(shape);
    const auto r = step(shape, S::Load(src + k));
    if constexpr (kStream) {
      S::Stream(dst + k, r);
    } else {
      S::Store(dst + k, r);
    }
    return r;
  };
  auto single = [&](int32_t k) __attribute__((always_inline)) {
    const __m128i r = step(D2{}, D2::Load1(src + k));
    D2::Store1(dst + k, r);
    if constexpr (kWatch) {
      step.low.Add(r);
    }
  };
  auto block = [&]<bool kStream = false>(int32_t k) __attribute__((always_inline)) {
    if constexpr (kWatch) {
      auto lowest = one.template operator()<kStream>(W{}, k);
      #pragma GCC unroll 8
      for (int u = 1; u < kUnroll; ++u) {
        lowest = LowestLane::Lower(lowest, one.template operator()<kStream>(W{}, k + u * W::kLanes));
      }
      step.low.Add(lowest);
    } else if constexpr (W::kLanes == 2 && kUnroll % 2 == 0) {
      // The 128-bit classes join the results of two vectors (two int32 each,
      // in the low half) into one 16-byte store: one shuffle where a second
      // 8-byte store took a store and its address, and half the stores.
      static_assert(!kStream);
      #pragma GCC unroll 8
      for (int u = 0; u < kUnroll; u += 2) {
        const __m128i r0 = step(D2{}, D2::Load(src + k + u * 2));
        const __m128i r1 = step(D2{}, D2::Load(src + k + u * 2 + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + u * 2), _mm_unpacklo_epi64(r0, r1));
      }
    } else {
      #pragma GCC unroll 8
      for (int u = 0; u < kUnroll; ++u) {
        one.template operator()<kStream>(W{}, k + u * W::kLanes);
      }
    }
  };
  // The wide road (see Prologue::kWide): whole vector stores only.
  if constexpr (W::kLanes >= 4) {
    constexpr uintptr_t kStoreBytes = W::kLanes * sizeof(int32_t);
    if (prologue == Prologue::kWide && IsMultipleOf(dst, sizeof(int32_t)) &&
        int64_t{n} * static_cast<int64_t>(sizeof(double) + sizeof(int32_t)) >= kNarrowingStreamBytes) {
      auto watchedOne = [&](int32_t k) __attribute__((always_inline)) {
        const auto r = one(W{}, k);
        if constexpr (kWatch) {
          step.low.Add(r);
        }
      };
      int32_t i = 0;
      const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) % kStoreBytes;
      if (mis != 0) {
        watchedOne(0);
        i = static_cast<int32_t>((kStoreBytes - mis) / sizeof(int32_t));
      }
      i = StreamBlocks<W::kLanes * kUnroll>(
          src, n, i, [&](int32_t k) __attribute__((always_inline)) { block.template operator()<true>(k); });
      for (; i + W::kLanes <= n; i += W::kLanes) {
        watchedOne(i);
      }
      if (i < n) {
        watchedOne(n - W::kLanes);
      }
      return;
    }
  }
  int32_t i = 0;
  for (const int32_t p = PrologueLength(prologue, src, dst, n); i < p; ++i) {
    single(i);
  }
  constexpr int32_t kBlock = W::kLanes * kUnroll;
  // Class 4's 16-byte stores stream long arrays as the wide roads do.
  if constexpr (W::kLanes == 4) {
    if (prologue == Prologue::kDestination16 && IsMultipleOf(dst, sizeof(int32_t)) &&
        int64_t{n} * static_cast<int64_t>(sizeof(double) + sizeof(int32_t)) >= kWideStreamBytes) {
      for (; i + kBlock <= n; i += kBlock) {
        block.template operator()<true>(i);
      }
      _mm_sfence();
    }
  }
  for (; i + kBlock <= n; i += kBlock) {
    block(i);
  }
  for (; i + W::kLanes <= n; i += W::kLanes) {
    const auto r = one(W{}, i);
    if constexpr (kWatch) {
      step.low.Add(r);
    }
  }
#if defined(__AVX__)
  if constexpr (W::kLanes > 4) {
    if (i + 4 <= n) {
      const __m128i r = one(D4{}, i);
      if constexpr (kWatch) {
        step.low.Add(r);
      }
      i += 4;
    }
  }
#endif
  if constexpr (W::kLanes > 2) {
    if (i + 2 <= n) {
      const __m128i r = one(D2{}, i);
      if constexpr (kWatch) {
        step.low.Add(r);
      }
      i += 2;
    }
  }
  for (; i < n; ++i) {
    single(i);
  }
}

// Tests whether the step scales once, outside the loops: each loop is then
// compiled for one answer, without a test and branch per vector (that test
// and the inner loop left rolled made the 1024-element call about twice as
// slow as the conversions themselves).
template <class W, int kUnroll, class Step>
Step DriveFloat64(const double* src, int32_t* dst, int32_t n, Prologue prologue, const Step& step) {
  Step fixed = step;
  if (step.scaled) {
    fixed.scaled = true;
    DriveFloat64Loops<W, kUnroll>(src, dst, n, prologue, fixed);
  } else {
    fixed.scaled = false;
    DriveFloat64Loops<W, kUnroll>(src, dst, n, prologue, fixed);
  }
  return fixed;
}

// NaN repair pass: every element whose source is a NaN of either sign becomes 0.
template <typename Out>
void RepairNaNsToZero(const float* src, Out* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if ((FloatBits(src[i]) & 0x7FFFFFFFu) > 0x7F800000u) {
      dst[i] = 0;
    }
  }
}

// Classes 1 to 4 (min with the bound second: a NaN becomes 32767, then the
// repair pass), class 2 (no clamp), classes 5 to 7 (min with the value
// second: a NaN passes and packs to -32768).
enum class ClampOrder { kBoundSecond, kValueSecond, kNone };

}  // namespace
}  // namespace LV_NS
