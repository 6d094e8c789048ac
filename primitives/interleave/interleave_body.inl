// The four-way interleave, written once and built once per processor class
// (interleave_sse2.cpp ... interleave_avx512.cpp): the functions below exist
// once per class, each built with that class's flags.
//
// Every move is a load, store or shuffle of whole 32-bit words (MOVUPS,
// UNPCKLPS, UNPCKLPD, VPERM2F128, VSHUFF32X4 and the like): no arithmetic
// touches the data, so any bit pattern comes through unchanged. The 256-bit
// kernel keeps to the float-domain shuffles AVX has (class 4 has no AVX2),
// the 512-bit kernel to AVX-512F (class 6 has no BW, DQ or VL).
#include <immintrin.h>

#include <cstdint>

#include "cpu/dispatch.h"
#include "cpu/per_class.h"
#include "cpu/status.h"
#include "primitives/interleave/interleave_classes.h"

namespace LV_NS {
namespace {

// The kernels, named by their store unit.
enum class Kernel {
  kUnits16,  // four frames per round as four 16-byte stores
  kUnits32,  // eight frames per round as four 32-byte stores
  kLines64,  // sixteen frames per round as four whole 64-byte lines
};

// The class table. Classes 0-3 share the 16-byte kernel (the SSE2 transpose
// needs nothing newer); classes 4 and 5 the 256-bit kernel of AVX's float
// shuffles; classes 6 and 7 the 512-bit kernel of AVX-512F alone.
constexpr Kernel kKernels[kProcessorClassCount] = {
    Kernel::kUnits16,  // 0 Sse2
    Kernel::kUnits16,  // 1 Sse3: class 0's kernel
    Kernel::kUnits16,  // 2 Ssse3: class 0's kernel
    Kernel::kUnits16,  // 3 Sse42: class 0's kernel
    Kernel::kUnits32,  // 4 Avx
    Kernel::kUnits32,  // 5 Avx2: class 4's kernel
    Kernel::kLines64,  // 6 Avx512ManyCore
    Kernel::kLines64,  // 7 Avx512: class 6's kernel
};

constexpr Kernel kKernel = kKernels[kClass];

struct Sources {
  const float* s0;
  const float* s1;
  const float* s2;
  const float* s3;
};

[[gnu::always_inline]] inline bool IsAligned(const void* p, uintptr_t bytes) {
  return (reinterpret_cast<uintptr_t>(p) & (bytes - 1)) == 0;
}

// One frame k as one 16-byte store, non-temporal when Stream (the
// destination is then 16-byte aligned).
template <bool Stream>
[[gnu::always_inline]] inline void Frame(const Sources& s, float* dst, int64_t k) {
  const __m128 a = _mm_load_ss(s.s0 + k), b = _mm_load_ss(s.s1 + k);
  const __m128 c = _mm_load_ss(s.s2 + k), d = _mm_load_ss(s.s3 + k);
  const __m128 f = _mm_movelh_ps(_mm_unpacklo_ps(a, b), _mm_unpacklo_ps(c, d));
  if constexpr (Stream) {
    _mm_stream_ps(dst + 4 * k, f);
  } else {
    _mm_storeu_ps(dst + 4 * k, f);
  }
}

// Four frames f0..f3 as four 16-byte stores at out, non-temporal when Stream
// (out is then 16-byte aligned).
template <bool Stream>
[[gnu::always_inline]] inline void StoreFrames4(float* out, __m128 f0, __m128 f1, __m128 f2, __m128 f3) {
  if constexpr (Stream) {
    _mm_stream_ps(out, f0);
    _mm_stream_ps(out + 4, f1);
    _mm_stream_ps(out + 8, f2);
    _mm_stream_ps(out + 12, f3);
  } else {
    _mm_storeu_ps(out, f0);
    _mm_storeu_ps(out + 4, f1);
    _mm_storeu_ps(out + 8, f2);
    _mm_storeu_ps(out + 12, f3);
  }
}

// Frames k .. k + 3: a 4 x 4 transpose of words into four 16-byte stores,
// non-temporal when Stream (the destination is then 16-byte aligned).
template <bool Stream>
[[gnu::always_inline]] inline void Frames4(const Sources& s, float* dst, int64_t k) {
  const __m128 a = _mm_loadu_ps(s.s0 + k), b = _mm_loadu_ps(s.s1 + k);
  const __m128 c = _mm_loadu_ps(s.s2 + k), d = _mm_loadu_ps(s.s3 + k);
  const __m128 ab01 = _mm_unpacklo_ps(a, b), cd01 = _mm_unpacklo_ps(c, d);
  const __m128 ab23 = _mm_unpackhi_ps(a, b), cd23 = _mm_unpackhi_ps(c, d);
  const __m128 f0 = _mm_movelh_ps(ab01, cd01), f1 = _mm_movehl_ps(cd01, ab01);
  const __m128 f2 = _mm_movelh_ps(ab23, cd23), f3 = _mm_movehl_ps(cd23, ab23);
  StoreFrames4<Stream>(dst + 4 * k, f0, f1, f2, f3);
}

#if LV_CLASS >= 4
// Frames k .. k + 7: per 128-bit half the same transpose (frames k..k+3 in
// the low halves, k+4..k+7 in the high ones), then VPERM2F128 pairs the
// halves into four 32-byte stores in address order.
template <bool Stream>
[[gnu::always_inline]] inline void Frames8(const Sources& s, float* dst, int64_t k) {
  const __m256 a = _mm256_loadu_ps(s.s0 + k), b = _mm256_loadu_ps(s.s1 + k);
  const __m256 c = _mm256_loadu_ps(s.s2 + k), d = _mm256_loadu_ps(s.s3 + k);
  const __m256d ablo = _mm256_castps_pd(_mm256_unpacklo_ps(a, b)), cdlo = _mm256_castps_pd(_mm256_unpacklo_ps(c, d));
  const __m256d abhi = _mm256_castps_pd(_mm256_unpackhi_ps(a, b)), cdhi = _mm256_castps_pd(_mm256_unpackhi_ps(c, d));
  const __m256 f04 = _mm256_castpd_ps(_mm256_unpacklo_pd(ablo, cdlo));  // frames k, k + 4
  const __m256 f15 = _mm256_castpd_ps(_mm256_unpackhi_pd(ablo, cdlo));  // frames k + 1, k + 5
  const __m256 f26 = _mm256_castpd_ps(_mm256_unpacklo_pd(abhi, cdhi));  // frames k + 2, k + 6
  const __m256 f37 = _mm256_castpd_ps(_mm256_unpackhi_pd(abhi, cdhi));  // frames k + 3, k + 7
  const __m256 o0 = _mm256_permute2f128_ps(f04, f15, 0x20), o1 = _mm256_permute2f128_ps(f26, f37, 0x20);
  const __m256 o2 = _mm256_permute2f128_ps(f04, f15, 0x31), o3 = _mm256_permute2f128_ps(f26, f37, 0x31);
  float* const out = dst + 4 * k;
  if constexpr (Stream) {
    _mm256_stream_ps(out, o0);
    _mm256_stream_ps(out + 8, o1);
    _mm256_stream_ps(out + 16, o2);
    _mm256_stream_ps(out + 24, o3);
  } else {
    _mm256_storeu_ps(out, o0);
    _mm256_storeu_ps(out + 8, o1);
    _mm256_storeu_ps(out + 16, o2);
    _mm256_storeu_ps(out + 24, o3);
  }
}
#endif

#if LV_CLASS >= 6
// Frames k .. k + 15: per 128-bit lane L the same transpose gives frame
// k + 4L + j in lane L of fj; VSHUFF32X4 then transposes the 4 x 4 lanes so
// that output line j holds frames k + 4j .. k + 4j + 3.
template <bool Stream>
[[gnu::always_inline]] inline void Frames16(const Sources& s, float* dst, int64_t k) {
  const __m512 a = _mm512_loadu_ps(s.s0 + k), b = _mm512_loadu_ps(s.s1 + k);
  const __m512 c = _mm512_loadu_ps(s.s2 + k), d = _mm512_loadu_ps(s.s3 + k);
  const __m512d ablo = _mm512_castps_pd(_mm512_unpacklo_ps(a, b)), cdlo = _mm512_castps_pd(_mm512_unpacklo_ps(c, d));
  const __m512d abhi = _mm512_castps_pd(_mm512_unpackhi_ps(a, b)), cdhi = _mm512_castps_pd(_mm512_unpackhi_ps(c, d));
  const __m512 f0 = _mm512_castpd_ps(_mm512_unpacklo_pd(ablo, cdlo));
  const __m512 f1 = _mm512_castpd_ps(_mm512_unpackhi_pd(ablo, cdlo));
  const __m512 f2 = _mm512_castpd_ps(_mm512_unpacklo_pd(abhi, cdhi));
  const __m512 f3 = _mm512_castpd_ps(_mm512_unpackhi_pd(abhi, cdhi));
  const __m512 t0 = _mm512_shuffle_f32x4(f0, f1, 0x44);  // f0 lanes 0 1, f1 lanes 0 1
  const __m512 t1 = _mm512_shuffle_f32x4(f0, f1, 0xEE);  // f0 lanes 2 3, f1 lanes 2 3
  const __m512 t2 = _mm512_shuffle_f32x4(f2, f3, 0x44);
  const __m512 t3 = _mm512_shuffle_f32x4(f2, f3, 0xEE);
  const __m512 o0 = _mm512_shuffle_f32x4(t0, t2, 0x88);  // lane 0 of f0 f1 f2 f3
  const __m512 o1 = _mm512_shuffle_f32x4(t0, t2, 0xDD);  // lane 1
  const __m512 o2 = _mm512_shuffle_f32x4(t1, t3, 0x88);  // lane 2
  const __m512 o3 = _mm512_shuffle_f32x4(t1, t3, 0xDD);  // lane 3
  float* const out = dst + 4 * k;
  if constexpr (Stream) {
    _mm512_stream_ps(out, o0);
    _mm512_stream_ps(out + 16, o1);
    _mm512_stream_ps(out + 32, o2);
    _mm512_stream_ps(out + 48, o3);
  } else {
    _mm512_storeu_ps(out, o0);
    _mm512_storeu_ps(out + 16, o1);
    _mm512_storeu_ps(out + 32, o2);
    _mm512_storeu_ps(out + 48, o3);
  }
}
#endif

// The class's round: kFrames frames per call.
constexpr int64_t kFrames = kKernel == Kernel::kUnits16 ? 4 : kKernel == Kernel::kUnits32 ? 8 : 16;

template <bool Stream>
[[gnu::always_inline]] inline void Round(const Sources& s, float* dst, int64_t k) {
  if constexpr (kKernel == Kernel::kUnits16) {
    Frames4<Stream>(s, dst, k);
  } else if constexpr (kKernel == Kernel::kUnits32) {
#if LV_CLASS >= 4
    Frames8<Stream>(s, dst, k);
#endif
  } else {
#if LV_CLASS >= 6
    Frames16<Stream>(s, dst, k);
#endif
  }
}

void InterleaveCached(const Sources& s, float* dst, int64_t n) {
  int64_t k = 0;
  for (; n - k >= kFrames; k += kFrames) Round<false>(s, dst, k);
  if constexpr (kFrames > 4) {
    for (; n - k >= 4; k += 4) Frames4<false>(s, dst, k);
  }
  for (; k < n; ++k) Frame<false>(s, dst, k);
}

// Where the non-temporal stores begin and end. The 16-byte kernel streams
// every frame: its unit is a frame. The wider kernels stream whole 64-byte
// lines only, with single frames as ordinary stores before the first line
// boundary and after the last whole line: a line written partly with ordinary
// and partly with non-temporal stores (a 32-byte unit beside a head frame,
// were the units aligned to 32 bytes only) stalls the stores, and calls of
// 256 frames into a buffer 16 bytes past a line took twice as long with such
// lines. The 16-byte kernel measured the other way round (head and tail
// frames as ordinary stores cost it 0-20% in three paired runs), so each
// keeps its own rule.
constexpr bool kStreamEveryFrame = kKernel == Kernel::kUnits16;
constexpr uintptr_t kStreamAlign = kStreamEveryFrame ? 16 : 64;

// dst is 16-byte aligned. Head frames up to kStreamAlign, rounds of the
// class's units and groups of four frames non-temporal, the last 0-3 frames.
// No fence: the caller fences once after its last streaming call (a fence
// per call of 256 frames made the scaling of a 32 MiB buffer in 256-frame
// calls 40% slower).
void InterleaveStreamed(const Sources& s, float* dst, int64_t n) {
  int64_t k = 0;
  while (k < n && !IsAligned(dst + 4 * k, kStreamAlign)) {
    Frame<false>(s, dst, k);
    ++k;
  }
  for (; n - k >= kFrames; k += kFrames) Round<true>(s, dst, k);
  for (; n - k >= 4; k += 4) Frames4<true>(s, dst, k);
  for (; k < n; ++k) Frame<kStreamEveryFrame>(s, dst, k);
}

int32_t InterleaveFour(const int32_t* src0, const int32_t* src1, const int32_t* src2, const int32_t* src3, int32_t* dst,
                       int32_t n, bool streaming) {
  if (src0 == nullptr || src1 == nullptr || src2 == nullptr || src3 == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  if (n <= 0) return StatusBadCount;
  const Sources s{reinterpret_cast<const float*>(src0), reinterpret_cast<const float*>(src1),
                  reinterpret_cast<const float*>(src2), reinterpret_cast<const float*>(src3)};
  float* const d = reinterpret_cast<float*>(dst);
  if (streaming && IsAligned(d, 16)) {
    InterleaveStreamed(s, d, n);
  } else {
    InterleaveCached(s, d, n);
  }
  if constexpr (kClass >= 4) _mm256_zeroupper();
  return StatusOk;
}

// ---------------------------------------------------------------------------
// Scaling four complex float channels into interleaved 16-bit frames in one
// pass: each float times the gain (one multiply, rounded under the caller's
// control register), the minimum of 32767.0 and the product (the product as
// the second operand, so a NaN passes), a truncating conversion to int32 and
// a signed saturating narrowing to int16 (a NaN, or a product at or below
// -2^31, converts to the integer indefinite and gives -32768). The steps are
// the same in every class, so every class gives the same bits; only the
// vector width and the store unit differ.

struct FloatSources {
  const float* s0;
  const float* s1;
  const float* s2;
  const float* s3;
};

// Four floats of a channel scaled, clamped and truncated to int32.
[[gnu::always_inline]] inline __m128i ScaleTruncate4(const float* p, __m128 gain) {
  return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(32767.0f), _mm_mul_ps(_mm_loadu_ps(p), gain)));
}

// Frame k (one sample of each channel) as one 16-byte store.
template <bool Stream>
[[gnu::always_inline]] inline void ScaledFrame(const FloatSources& s, __m128 gain, int32_t* dst, int64_t k) {
  auto pair = [&](const float* p) {
    const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * k)));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(32767.0f), _mm_mul_ps(x, gain)));
  };
  // The packs leave the channels' words in dwords 0 and 2 (a 0 b 0, c 0 d 0).
  const __m128i ab = _mm_packs_epi32(pair(s.s0), pair(s.s1));
  const __m128i cd = _mm_packs_epi32(pair(s.s2), pair(s.s3));
  const __m128i f = _mm_unpacklo_epi64(_mm_shuffle_epi32(ab, 0x08), _mm_shuffle_epi32(cd, 0x08));
  if constexpr (Stream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 4 * k), f);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * k), f);
  }
}

// Four frames from the packs of channels 0-1 and 2-3 (words a0 a1 b0 b1 and
// c0 c1 d0 d1 of frames 0-1, then of frames 2-3): one SHUFPS picks each
// frame's four words; stored at out as StoreFrames4 does.
template <bool Stream>
[[gnu::always_inline]] inline void FramesFromPacks(__m128 ab01, __m128 cd01, __m128 ab23, __m128 cd23, int32_t* out) {
  StoreFrames4<Stream>(reinterpret_cast<float*>(out), _mm_shuffle_ps(ab01, cd01, _MM_SHUFFLE(2, 0, 2, 0)),
                       _mm_shuffle_ps(ab01, cd01, _MM_SHUFFLE(3, 1, 3, 1)),
                       _mm_shuffle_ps(ab23, cd23, _MM_SHUFFLE(2, 0, 2, 0)),
                       _mm_shuffle_ps(ab23, cd23, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Frames k .. k + 3 from 128-bit vectors: each pack takes two samples of two
// channels (words a0 a1 b0 b1: a channel's sample is one 32-bit word of two
// int16), and one SHUFPS per frame picks that frame's four words from the
// packs of channels 0-1 and 2-3. Eight arithmetic and shuffle operations per
// frame, the fewest 128-bit vectors allow: the scaling of four waveforms is
// bound by them in these classes, not by the memory (a 4 x 4 transpose of
// per-channel packs took nine, and 10% longer).
template <bool Stream>
[[gnu::always_inline]] inline void ScaledFrames4(const FloatSources& s, __m128 gain, int32_t* dst, int64_t k) {
  auto pack = [&](const float* p, const float* q, int64_t j) {
    return _mm_castsi128_ps(_mm_packs_epi32(ScaleTruncate4(p + 2 * j, gain), ScaleTruncate4(q + 2 * j, gain)));
  };
  const __m128 ab01 = pack(s.s0, s.s1, k), cd01 = pack(s.s2, s.s3, k);
  const __m128 ab23 = pack(s.s0, s.s1, k + 2), cd23 = pack(s.s2, s.s3, k + 2);
  FramesFromPacks<Stream>(ab01, cd01, ab23, cd23, dst + 4 * k);
}

#if LV_CLASS == 4
// Frames k .. k + 3 in class 4: the multiply, clamp and conversion in 256-bit
// vectors (four samples of a channel each), the packs and shuffles of
// ScaledFrames4 on their 128-bit halves (AVX has no 256-bit integer pack).
// Six operations per frame instead of eight.
template <bool Stream>
[[gnu::always_inline]] inline void ScaledFrames4Avx(const FloatSources& s, __m256 gain, int32_t* dst, int64_t k) {
  auto convert = [&](const float* p) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(32767.0f), _mm256_mul_ps(_mm256_loadu_ps(p + 2 * k), gain)));
  };
  const __m256i a = convert(s.s0), b = convert(s.s1), c = convert(s.s2), d = convert(s.s3);
  auto pack = [](__m128i x, __m128i y) { return _mm_castsi128_ps(_mm_packs_epi32(x, y)); };
  const __m128 ab01 = pack(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b));
  const __m128 cd01 = pack(_mm256_castsi256_si128(c), _mm256_castsi256_si128(d));
  const __m128 ab23 = pack(_mm256_extractf128_si256(a, 1), _mm256_extractf128_si256(b, 1));
  const __m128 cd23 = pack(_mm256_extractf128_si256(c, 1), _mm256_extractf128_si256(d, 1));
  FramesFromPacks<Stream>(ab01, cd01, ab23, cd23, dst + 4 * k);
}
#endif

#if LV_CLASS >= 5
// Frames k .. k + 7 from 256-bit vectors. The in-lane pack leaves a
// channel's samples in the order 0 1 4 5 | 2 3 6 7; the per-lane transpose
// of Frames8 then gives frames (0, 2), (1, 3), (4, 6), (5, 7) and VPERM2F128
// puts them in address order.
template <bool Stream>
[[gnu::always_inline]] inline void ScaledFrames8(const FloatSources& s, __m256 gain, int32_t* dst, int64_t k) {
  auto convert = [&](const float* p) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(32767.0f), _mm256_mul_ps(_mm256_loadu_ps(p), gain)));
  };
  auto words = [&](const float* p) {
    const float* q = p + 2 * k;
    return _mm256_castsi256_ps(_mm256_packs_epi32(convert(q), convert(q + 8)));
  };
  const __m256 a = words(s.s0), b = words(s.s1), c = words(s.s2), d = words(s.s3);
  const __m256d ablo = _mm256_castps_pd(_mm256_unpacklo_ps(a, b)), cdlo = _mm256_castps_pd(_mm256_unpacklo_ps(c, d));
  const __m256d abhi = _mm256_castps_pd(_mm256_unpackhi_ps(a, b)), cdhi = _mm256_castps_pd(_mm256_unpackhi_ps(c, d));
  const __m256 f02 = _mm256_castpd_ps(_mm256_unpacklo_pd(ablo, cdlo));  // frames k, k + 2
  const __m256 f13 = _mm256_castpd_ps(_mm256_unpackhi_pd(ablo, cdlo));  // frames k + 1, k + 3
  const __m256 f46 = _mm256_castpd_ps(_mm256_unpacklo_pd(abhi, cdhi));  // frames k + 4, k + 6
  const __m256 f57 = _mm256_castpd_ps(_mm256_unpackhi_pd(abhi, cdhi));  // frames k + 5, k + 7
  const __m256 o0 = _mm256_permute2f128_ps(f02, f13, 0x20), o1 = _mm256_permute2f128_ps(f02, f13, 0x31);
  const __m256 o2 = _mm256_permute2f128_ps(f46, f57, 0x20), o3 = _mm256_permute2f128_ps(f46, f57, 0x31);
  float* const out = reinterpret_cast<float*>(dst + 4 * k);
  if constexpr (Stream) {
    _mm256_stream_ps(out, o0);
    _mm256_stream_ps(out + 8, o1);
    _mm256_stream_ps(out + 16, o2);
    _mm256_stream_ps(out + 24, o3);
  } else {
    _mm256_storeu_ps(out, o0);
    _mm256_storeu_ps(out + 8, o1);
    _mm256_storeu_ps(out + 16, o2);
    _mm256_storeu_ps(out + 24, o3);
  }
}
#endif

// The class's round of the scaling: 8 frames in classes 5-7, 4 in classes
// 0-4 (class 4 has no 256-bit integer pack, so its round packs 128-bit
// halves). Every round ends on a 64-byte line of the destination when the
// first one starts on one. Classes 6-7 run class 5's 256-bit round: their
// 512-bit round of 16 frames (VPMOVSDW narrowings, two 128-bit lane
// shuffles a line) took 1.25-1.5 times memcpy of the buffer's bytes where
// the 256-bit one took 0.95-1.0 (paired rounds, four waveforms of 16 MiB).
constexpr int64_t kScaledFrames = kClass >= 5 ? 8 : 4;

template <bool Stream>
[[gnu::always_inline]] inline void ScaledRound(const FloatSources& s, float gain, int32_t* dst, int64_t k) {
  if constexpr (kClass >= 5) {
#if LV_CLASS >= 5
    ScaledFrames8<Stream>(s, _mm256_set1_ps(gain), dst, k);
#endif
  } else if constexpr (kClass == 4) {
#if LV_CLASS == 4
    ScaledFrames4Avx<Stream>(s, _mm256_set1_ps(gain), dst, k);
#endif
  } else {
    ScaledFrames4<Stream>(s, _mm_set1_ps(gain), dst, k);
  }
}

// Streaming: ordinary stores up to the first 64-byte line, whole rounds
// non-temporal (whole lines), the rest ordinary, so no line mixes the two.
// The first whole line of a call is written with ordinary stores too: the
// scaling calls this per block of 256 frames, and one line in 64 through the
// cache made the 128-bit rounds 7-12% faster than streaming every line, and
// the 256-bit rounds of classes 5-7 take about two thirds of the time
// (paired runs on a Zen 5 core, four waveforms of 16 MiB: class 5 from 1.57
// to 0.97 times memcpy of the buffer's bytes; why, we have not found).
// Classes 0-4 write that line as one round, classes 5-7 as four frames.

int32_t ScaleInterleaveFour(const float* src0, const float* src1, const float* src2, const float* src3, float gain,
                            int32_t* dst, int32_t n, bool streaming) {
  if (src0 == nullptr || src1 == nullptr || src2 == nullptr || src3 == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  if (n <= 0) return StatusBadCount;
  const FloatSources s{src0, src1, src2, src3};
  const __m128 g = _mm_set1_ps(gain);
  int64_t k = 0;
  const bool stream = streaming && IsAligned(dst, 16);
  if (stream) {
    while (k < n && !IsAligned(dst + 4 * k, 64)) ScaledFrame<false>(s, g, dst, k++);
    if (n - k >= 4) {
      if constexpr (kScaledFrames == 4) {
        ScaledRound<false>(s, gain, dst, k);
      } else {
        ScaledFrames4<false>(s, g, dst, k);
      }
      k += 4;
    }
    for (; n - k >= kScaledFrames; k += kScaledFrames) ScaledRound<true>(s, gain, dst, k);
  } else {
    for (; n - k >= kScaledFrames; k += kScaledFrames) ScaledRound<false>(s, gain, dst, k);
  }
  if constexpr (kScaledFrames > 4) {
    for (; n - k >= 4; k += 4) ScaledFrames4<false>(s, g, dst, k);
  }
  for (; k < n; ++k) ScaledFrame<false>(s, g, dst, k);
  if constexpr (kClass >= 4) _mm256_zeroupper();
  return StatusOk;
}

}  // namespace
}  // namespace LV_NS

int32_t LV_NAME(VectorInterleaveFourInt32)(const int32_t* src0, const int32_t* src1, const int32_t* src2,
                                           const int32_t* src3, int32_t* dst, int32_t n, bool streaming) {
  return LV_NS::InterleaveFour(src0, src1, src2, src3, dst, n, streaming);
}
int32_t LV_NAME(VectorScaleInterleaveFourInt16)(const float* src0, const float* src1, const float* src2,
                                                const float* src3, float gain, int32_t* dst, int32_t n,
                                                bool streaming) {
  return LV_NS::ScaleInterleaveFour(src0, src1, src2, src3, gain, dst, n, streaming);
}
