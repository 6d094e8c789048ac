// The plain and scaled conversions, written once and built once per processor
// class (convert_sse2.cpp ... convert_avx512.cpp). Class-specific rules are
// chosen with `if constexpr (kClass ...)`; instructions above SSE2 are guarded
// by the compiler's feature macros.
//
// Rules of the scaled conversions that differ between classes (and that the
// scalar model in tests/primitives/convert reproduces):
//  * the factor 2^-s: repeated halving in single precision under the rounding
//    control in force (classes 0-4), or built from the exponent field with the
//    biased exponent clamped (class 2 nearest/truncating, classes 5-7);
//  * saturation: clamps before the conversion (class 0), or the integer
//    indefinite value corrected by compare and exclusive-or, or a repair pass
//    after the loop;
//  * the result of NaN elements, which follows from the operand order of the
//    clamps and the repair passes;
//  * the SSE control and status register: class 0 never touches it; the
//    nearest and truncating 512-bit roads of classes 6 and 7 round by the
//    instruction and touch it only for a repair pass (float -> int32 never);
//    the other roads set the rounding control they need; every road gives
//    the caller back its control bits and invalid-operation flag exactly.

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "cpu/dispatch.h"
#include "cpu/per_class.h"
#include "cpu/status.h"
#include "primitives/convert/convert.h"
#include "primitives/convert/convert_classes.h"

namespace LV_NS {
namespace {

// The class table: from how many elements the float -> double conversion of a
// class writes with non-temporal stores (see kConvertStreamThresholdSse3).
// Only classes 1 to 3 stream.
constexpr int32_t kNeverStream = 0x7FFFFFFF;
constexpr int32_t kStreamAboveOfClass[kProcessorClassCount] = {
    kNeverStream,                  // 0 Sse2
    kConvertStreamThresholdSse3,   // 1 Sse3
    kConvertStreamThresholdSsse3,  // 2 Ssse3
    kConvertStreamThresholdSse42,  // 3 Sse42
    kNeverStream,                  // 4 Avx
    kNeverStream,                  // 5 Avx2
    kNeverStream,                  // 6 Avx512ManyCore
    kNeverStream,                  // 7 Avx512
};

// ---------------------------------------------------------------------------
// The SSE control and status register.

constexpr uint32_t kMxInvalidFlag = 0x0001;
constexpr uint32_t kMxDenormalsAreZero = 0x0040;
constexpr uint32_t kMxInvalidMask = 0x0080;
constexpr uint32_t kMxRoundingControl = 0x6000;
constexpr uint32_t kMxTowardZero = 0x6000;
// Exception flags other than invalid-operation (denormal, divide, overflow, underflow, precision).
constexpr uint32_t kMxOtherFlags = 0x003E;

// Gives the caller back its register: every control bit (rounding control,
// denormals-are-zero, flush-to-zero, exception masks) and the invalid-operation
// flag exactly as they were on entry; other exception flags raised by the work
// stay raised, as flags do.
inline void RestoreCallerMxcsr(uint32_t saved) {
  const uint32_t now = _mm_getcsr();
  const uint32_t restored = (saved & ~kMxOtherFlags) | ((now | saved) & kMxOtherFlags);
  if (now != restored) {
    _mm_setcsr(restored);
  }
}

// ---------------------------------------------------------------------------
// Scale factors 2^-s.

// Repeated halving (s > 0) or doubling (s < 0) of 1.0 in single precision,
// under the rounding control in force: exactly 2^-s for -127 <= s <= 149; for
// larger |s| the value no longer changes after a few hundred steps (0, the
// smallest subnormal when rounding up, +infinity or the largest finite float),
// so the loop stops there instead of running |s| times.
float HalvingFactor(int32_t s) {
  int64_t steps = s;
  const float step = steps > 0 ? 0.5f : 2.0f;
  if (steps < 0) {
    steps = -steps;
  }
  if (steps > 320) {
    steps = 320;
  }
  volatile float f = 1.0f;
  for (int64_t k = 0; k < steps; ++k) {
    f = f * step;
  }
  return f;
}

// 2^-s from the exponent field, the biased exponent clamped to 0..255: exact
// for -127 <= s <= 126, 0 for s >= 127, +infinity for s <= -128.
float ExponentFactor32(int32_t s) {
  int64_t e = 127 - int64_t{s};
  e = e < 0 ? 0 : (e > 255 ? 255 : e);
  return _mm_cvtss_f32(_mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int32_t>(e << 23))));
}

// The same in double precision, bias 1023: exact for -1023 <= s <= 1022, 0
// for s >= 1023, +infinity for s <= -1024.
double ExponentFactor64(int32_t s) {
  int64_t e = 1023 - int64_t{s};
  e = e < 0 ? 0 : (e > 2047 ? 2047 : e);
  return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_cvtsi64_si128(e << 52)));
}

inline uint32_t FloatBits(float x) { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(_mm_set_ss(x)))); }
inline uint64_t DoubleBits(double x) { return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_castpd_si128(_mm_set_sd(x)))); }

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

#if defined(__AVX512F__)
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
// Plain conversions.

inline bool IsMultipleOf(const void* p, uintptr_t k) { return (reinterpret_cast<uintptr_t>(p) % k) == 0; }

// Elements to convert singly before the destination reaches an `align`-byte
// boundary; `count` when it never can (an address that is not a multiple of
// the element size) or when fewer than `minBlock` elements would follow.
template <typename T>
int32_t LeadingElements(const T* dst, int32_t count, uintptr_t align, int32_t minBlock) {
  if (!IsMultipleOf(dst, sizeof(T))) {
    return count;
  }
  const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) % align;
  const int32_t p = mis == 0 ? 0 : static_cast<int32_t>((align - mis) / sizeof(T));
  return (count < p + minBlock) ? count : p;
}

// Four int16 (low 64 bits of w) sign-extended to four int32.
inline __m128i WidenInt16(__m128i w) {
#if defined(__SSE4_1__)
  return _mm_cvtepi16_epi32(w);
#else
  // The word goes into the upper half of each 32-bit lane, then an arithmetic shift brings it down.
  return _mm_srai_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), w), 16);
#endif
}

#if !defined(__SSE4_1__)
// Classes 0-2 (no SSE4.1 sign extension): each word with its sign bit flipped
// becomes the low half of a float whose high half is 0x4B00, the float
// 2^23 + 32768 + x exactly; subtracting 2^23 + 32768 leaves x exactly. Every
// step is exact, so the results (and the flags: none) are those of the
// conversion, in two operations per four elements where the unpack, shift and
// conversion took three; except that rounding toward minus infinity makes
// the difference of equal values -0.0, so under that rounding control the
// conversion road is taken. `flipped` holds eight words XOR 0x8000.
inline __m128 Int16LowToFloat(__m128i flipped) {
  return _mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(flipped, _mm_set1_epi16(0x4B00))), _mm_set1_ps(8421376.0f));
}
inline __m128 Int16HighToFloat(__m128i flipped) {
  return _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(flipped, _mm_set1_epi16(0x4B00))), _mm_set1_ps(8421376.0f));
}
inline __m128i FlipInt16Signs(__m128i w) { return _mm_xor_si128(w, _mm_set1_epi16(static_cast<int16_t>(0x8000))); }
#endif

#if defined(__SSE4_1__)
// Classes 3 and 4 from element i (dst + i on a 16-byte boundary): four words
// at a time, each sign-extended by its load (PMOVSXWD with a memory operand),
// converted and stored, three instructions per 4 elements, in blocks of 32
// counted by pointer. Returns where the blocks ended.
inline int32_t Int16ToFloatByWideningLoads(const int16_t* src, float* dst, int32_t i, int32_t n) {
  const int16_t* s = src + i;
  float* d = dst + i;
  for (const int16_t* const end = s + ((n - i) & ~31); s != end; s += 32, d += 32) {
    #pragma GCC unroll 8
    for (int32_t k = 0; k < 32; k += 4) {
      _mm_store_ps(d + k, _mm_cvtepi32_ps(WidenInt16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + k)))));
    }
  }
  return static_cast<int32_t>(s - src);
}
#endif

void ConvertInt16ToFloat32Kernel(const int16_t* src, float* dst, int32_t n) {
  int32_t i = 0;
#if defined(__AVX512BW__) && defined(__AVX512VL__)
  // Blocks of 64 from the start (aligned to 64 bytes on long arrays), masked 16-lane steps for the rest.
  if (n >= 1185 && IsMultipleOf(dst, 4)) {
    const int32_t p = LeadingElements(dst, n, 64, 0);
    if (p > 0) {
      const __mmask16 m = static_cast<__mmask16>((1u << p) - 1u);
      _mm512_mask_storeu_ps(dst, m, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(m, src))));
      i = p;
    }
  }
  if (IsMultipleOf(dst, 4)) {
    for (; i + 64 <= n; i += 64) {
      const __m512i a = _mm512_loadu_si512(src + i);
      const __m512i b = _mm512_loadu_si512(src + i + 32);
      _mm512_storeu_ps(dst + i, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(a))));
      _mm512_storeu_ps(dst + i + 16, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(a, 1))));
      _mm512_storeu_ps(dst + i + 32, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(b))));
      _mm512_storeu_ps(dst + i + 48, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(b, 1))));
    }
  }
  for (; i < n; i += 16) {
    const int32_t left = n - i;
    const __mmask16 m = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1u);
    _mm512_mask_storeu_ps(dst + i, m, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(m, src + i))));
  }
  return;
#elif defined(__AVX512F__)
  // Blocks of 32 from the start; on long arrays the destination is first brought to 64 bytes.
  if (n >= 32) {
    if (n >= 185) {
      i = LeadingElements(dst, n, 64, 32);
      for (int32_t k = 0; k < i; ++k) {
        dst[k] = static_cast<float>(src[k]);
      }
    }
    for (; i + 32 <= n; i += 32) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 16));
      _mm512_storeu_ps(dst + i, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(a)));
      _mm512_storeu_ps(dst + i + 16, _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(b)));
    }
  }
#elif defined(__AVX__)
  // Blocks of 16 into a 32-byte aligned destination (class 4: blocks of 32 of
  // 128-bit vectors first), then groups of 4.
  if (n >= 16) {
    if constexpr (kClass == 5) {
      i = n >= 29 ? LeadingElements(dst, n, 32, 16) : 0;
    } else {
      i = LeadingElements(dst, n, 32, 16);
    }
    for (int32_t k = 0; k < i; ++k) {
      dst[k] = static_cast<float>(src[k]);
    }
    if (i < n) {
#if !defined(__AVX2__)
      // Class 4: 128-bit vectors (1.41-1.42 times memcpy of the bytes written
      // at 1 Ki elements, 1.29-1.31 at 32 Ki; with pairs joined by lane
      // inserts into 256-bit conversions 1.47-1.56 and 1.45).
      i = Int16ToFloatByWideningLoads(src, dst, i, n);
#endif
      for (; i + 16 <= n; i += 16) {
#if defined(__AVX2__)
        const __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        const __m256i b = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)));
#else
        const __m128i w0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i w1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i + 4));
        const __m128i w2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i + 8));
        const __m128i w3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i + 12));
        const __m256i a = _mm256_insertf128_si256(_mm256_castsi128_si256(WidenInt16(w0)), WidenInt16(w1), 1);
        const __m256i b = _mm256_insertf128_si256(_mm256_castsi128_si256(WidenInt16(w2)), WidenInt16(w3), 1);
#endif
        _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(a));
        _mm256_storeu_ps(dst + i + 8, _mm256_cvtepi32_ps(b));
      }
    }
  }
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(WidenInt16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)))));
  }
#else
  // SSE classes: singles up to a 16-byte destination boundary, blocks of 16,
  // then 8, then 4. With blocks of 8 alone the loop's time depended on where
  // the linker put it (class 3: 1.9-2.0 times memcpy of the bytes written at
  // 1 Ki elements in one build, 1.38-1.45 with blocks of 16).
  if (n >= 8) {
#if !defined(__SSE4_1__)
    const bool roundsDown = (_mm_getcsr() & kMxRoundingControl) == 0x2000;
#endif
    i = LeadingElements(dst, n, 16, 8);
    for (int32_t k = 0; k < i; ++k) {
      dst[k] = static_cast<float>(src[k]);
    }
    if (i < n) {
#if !defined(__SSE4_1__)
      if (!roundsDown) {
        // Blocks of 64, counted by pointer: nine instructions per 8 elements,
        // none to spare, so the loop's own counting weighs (blocks of 16
        // counted by index took 1.64-1.97 times memcpy of the bytes written at
        // 1 Ki elements and 1.54-1.82 at 32 Ki, depending on the class the
        // same code was built for; these take 1.59-1.63 and 1.52 in all three).
        const int16_t* s = src + i;
        float* d = dst + i;
        for (const int16_t* const end = s + ((n - i) & ~63); s != end; s += 64, d += 64) {
          #pragma GCC unroll 8
          for (int32_t k = 0; k < 64; k += 8) {
            const __m128i flipped = FlipInt16Signs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
            _mm_store_ps(d + k, Int16LowToFloat(flipped));
            _mm_store_ps(d + k + 4, Int16HighToFloat(flipped));
          }
        }
        i = static_cast<int32_t>(s - src);
        for (; i + 8 <= n; i += 8) {
          const __m128i flipped = FlipInt16Signs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
          _mm_store_ps(dst + i, Int16LowToFloat(flipped));
          _mm_store_ps(dst + i + 4, Int16HighToFloat(flipped));
        }
      }
#endif
#if defined(__SSE4_1__)
      // Class 3: 1.38-1.41 times memcpy of the bytes written at 1 Ki elements
      // and 1.30 at 32 Ki (blocks of 16 of 16-byte loads widened in
      // registers: 1.47 and 1.37).
      i = Int16ToFloatByWideningLoads(src, dst, i, n);
#endif
      for (; i + 16 <= n; i += 16) {
        #pragma GCC unroll 2
        for (int32_t k = i; k < i + 16; k += 8) {
          const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
          _mm_store_ps(dst + k, _mm_cvtepi32_ps(WidenInt16(w)));
          _mm_store_ps(dst + k + 4, _mm_cvtepi32_ps(WidenInt16(_mm_unpackhi_epi64(w, w))));
        }
      }
      for (; i + 8 <= n; i += 8) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_store_ps(dst + i, _mm_cvtepi32_ps(WidenInt16(w)));
        _mm_store_ps(dst + i + 4, _mm_cvtepi32_ps(WidenInt16(_mm_unpackhi_epi64(w, w))));
      }
      if (i + 4 <= n) {
        _mm_storeu_ps(dst + i,
                      _mm_cvtepi32_ps(WidenInt16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)))));
        i += 4;
      }
    }
  }
#endif
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

// Reads each block before writing it, so the source may be the destination.
void ConvertInt32ToFloat32Kernel(const int32_t* src, float* dst, int32_t n) {
  int32_t i = 0;
#if defined(__AVX__)
  // First stage: blocks of 32 from the start.
  for (; i + 32 <= n; i += 32) {
    const __m256 a = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    const __m256 b = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8)));
    const __m256 c = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 16)));
    const __m256 d = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 24)));
    _mm256_storeu_ps(dst + i, a);
    _mm256_storeu_ps(dst + i + 8, b);
    _mm256_storeu_ps(dst + i + 16, c);
    _mm256_storeu_ps(dst + i + 24, d);
  }
#if defined(__AVX512F__)
  // The remainder in masked 16-lane steps.
  for (; i < n; i += 16) {
    const int32_t left = n - i;
    const __mmask16 m = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1u);
    _mm512_mask_storeu_ps(dst + i, m, _mm512_cvtepi32_ps(_mm512_maskz_loadu_epi32(m, src + i)));
  }
  return;
#else
  if (n - i >= 16) {
    const int32_t p = LeadingElements(dst + i, n - i, 32, 16);
    for (const int32_t end = i + p; i < end; ++i) {
      dst[i] = static_cast<float>(src[i]);
    }
    if (i + 16 <= n) {
      const __m256 a = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
      const __m256 b = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8)));
      _mm256_storeu_ps(dst + i, a);
      _mm256_storeu_ps(dst + i + 8, b);
      i += 16;
    }
  }
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
  }
#endif
#else
  // SSE classes: singles up to a 16-byte destination boundary, blocks of 16
  // (with a prefetch 512 bytes ahead in class 2 on long arrays), then 8, then
  // 4. With blocks of 8 (classes 0, 1 and 3) the loop's time depended on where
  // the linker put it: at 1 Ki elements 1.4-1.8 times memcpy of the bytes
  // written from one build to the next (class 1 1.8, 1.46-1.50 with blocks of
  // 16). Class 2's prefetching loop and its plain loop are written apart.
  if (n >= 8) {
    i = LeadingElements(dst, n, 16, 8);
    for (int32_t k = 0; k < i; ++k) {
      dst[k] = static_cast<float>(src[k]);
    }
    if (i < n) {
      const auto block16 = [&](bool prefetch) __attribute__((always_inline)) {
        if (prefetch) {
          _mm_prefetch(reinterpret_cast<const char*>(src + i + 16) + 512, _MM_HINT_T0);
        }
        const __m128 a = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        const __m128 b = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)));
        const __m128 c = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)));
        const __m128 d = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)));
        _mm_store_ps(dst + i, a);
        _mm_store_ps(dst + i + 4, b);
        _mm_store_ps(dst + i + 8, c);
        _mm_store_ps(dst + i + 12, d);
      };
      if (kClass == 2 && n - i >= 4096) {
        for (; i + 16 <= n; i += 16) block16(true);
      } else if (IsMultipleOf(src + i, 16)) {
        // Both arrays on 16-byte boundaries: the loads become memory operands
        // of the conversions, two instructions per vector, in blocks of 32
        // counted by pointer (at 1 Ki elements 1.22-1.24 times memcpy of the
        // bytes written in all four classes, where blocks of 16 with their
        // own loads took 1.52-1.92; at 32 Ki 1.22-1.24 against 1.37).
        const int32_t* s = src + i;
        float* d = dst + i;
        for (const int32_t* const end = s + ((n - i) & ~31); s != end; s += 32, d += 32) {
          #pragma GCC unroll 8
          for (int32_t k = 0; k < 32; k += 4) {
            _mm_store_ps(d + k, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(s + k))));
          }
        }
        i = static_cast<int32_t>(s - src);
      } else {
        for (; i + 16 <= n; i += 16) block16(false);
      }
      for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        const __m128 b = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)));
        _mm_store_ps(dst + i, a);
        _mm_store_ps(dst + i + 4, b);
      }
      if (i + 4 <= n) {
        _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
        i += 4;
      }
    }
  }
#endif
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

void ConvertFloat32ToFloat64Kernel(const float* src, double* dst, int32_t n) {
  int32_t i = 0;
#if defined(__AVX512F__)
  // Blocks of 32 (aligned to 64 bytes on long arrays), masked 16-element steps for the rest.
  bool blocks = IsMultipleOf(dst, 8);
  if (blocks && n >= 169) {
    const int32_t p = LeadingElements(dst, n, 64, 0);
    if (p > 0) {
      const __mmask8 m = static_cast<__mmask8>((1u << p) - 1u);
      const __m512 v = _mm512_maskz_loadu_ps(static_cast<__mmask16>(m), src);
      _mm512_mask_storeu_pd(dst, m, _mm512_cvtps_pd(_mm512_castps512_ps256(v)));
      i = p;
    }
  }
  if (blocks) {
    for (; i + 32 <= n; i += 32) {
      const __m512 a = _mm512_loadu_ps(src + i);
      const __m512 b = _mm512_loadu_ps(src + i + 16);
      _mm512_storeu_pd(dst + i, _mm512_cvtps_pd(_mm512_castps512_ps256(a)));
      _mm512_storeu_pd(dst + i + 8, _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1))));
      _mm512_storeu_pd(dst + i + 16, _mm512_cvtps_pd(_mm512_castps512_ps256(b)));
      _mm512_storeu_pd(dst + i + 24, _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(b), 1))));
    }
  }
  for (; i < n; i += 16) {
    const int32_t left = n - i;
    const __mmask16 m = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1u);
    const __m512 v = _mm512_maskz_loadu_ps(m, src + i);
    _mm512_mask_storeu_pd(dst + i, static_cast<__mmask8>(m & 0xFF), _mm512_cvtps_pd(_mm512_castps512_ps256(v)));
    _mm512_mask_storeu_pd(dst + i + 8, static_cast<__mmask8>(m >> 8),
                          _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1))));
  }
  return;
#elif defined(__AVX__)
  // Blocks of 16 into a 32-byte aligned destination, then groups of 4.
  if (n >= 16) {
    i = LeadingElements(dst, n, 32, 16);
    if (i < n) {
      for (int32_t k = 0; k < i; ++k) {
        dst[k] = static_cast<double>(src[k]);
      }
      for (; i + 16 <= n; i += 16) {
        _mm256_store_pd(dst + i, _mm256_cvtps_pd(_mm_loadu_ps(src + i)));
        _mm256_store_pd(dst + i + 4, _mm256_cvtps_pd(_mm_loadu_ps(src + i + 4)));
        _mm256_store_pd(dst + i + 8, _mm256_cvtps_pd(_mm_loadu_ps(src + i + 8)));
        _mm256_store_pd(dst + i + 12, _mm256_cvtps_pd(_mm_loadu_ps(src + i + 12)));
      }
    } else {
      i = 0;
    }
  }
  for (; i + 4 <= n; i += 4) {
    _mm256_storeu_pd(dst + i, _mm256_cvtps_pd(_mm_loadu_ps(src + i)));
  }
#else
  // SSE classes: singles up to a 16-byte destination boundary, then blocks of
  // 8. Classes 1 to 3 stream long arrays past the cache and fence once after.
  // Arrays that do not stream go in blocks of 16 first: with blocks of 8 alone
  // the loop's time depended on where the linker put it (one class took
  // 1.8-2.3 times memcpy of the bytes written at 1 Ki and 32 Ki elements, the
  // others 1.04-1.16); with 16 every class took 1.05-1.16 in interleaved runs.
  if (n >= 8) {
    const int32_t p = LeadingElements(dst, n, 16, 8);
    for (; i < p; ++i) {
      dst[i] = static_cast<double>(src[i]);
    }
    if (i < n) {
      constexpr int32_t streamAbove = kStreamAboveOfClass[kClass];
      if (n - i - 8 > streamAbove) {
        for (; i + 8 <= n; i += 8) {
          const __m128 a = _mm_loadu_ps(src + i);
          const __m128 b = _mm_loadu_ps(src + i + 4);
          _mm_stream_pd(dst + i, _mm_cvtps_pd(a));
          _mm_stream_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
          _mm_stream_pd(dst + i + 4, _mm_cvtps_pd(b));
          _mm_stream_pd(dst + i + 6, _mm_cvtps_pd(_mm_movehl_ps(b, b)));
        }
        _mm_sfence();
      } else {
        for (; i + 16 <= n; i += 16) {
          #pragma GCC unroll 2
          for (int32_t k = i; k < i + 16; k += 8) {
            const __m128 a = _mm_loadu_ps(src + k);
            const __m128 b = _mm_loadu_ps(src + k + 4);
            _mm_store_pd(dst + k, _mm_cvtps_pd(a));
            _mm_store_pd(dst + k + 2, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
            _mm_store_pd(dst + k + 4, _mm_cvtps_pd(b));
            _mm_store_pd(dst + k + 6, _mm_cvtps_pd(_mm_movehl_ps(b, b)));
          }
        }
        for (; i + 8 <= n; i += 8) {
          const __m128 a = _mm_loadu_ps(src + i);
          const __m128 b = _mm_loadu_ps(src + i + 4);
          _mm_store_pd(dst + i, _mm_cvtps_pd(a));
          _mm_store_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
          _mm_store_pd(dst + i + 4, _mm_cvtps_pd(b));
          _mm_store_pd(dst + i + 6, _mm_cvtps_pd(_mm_movehl_ps(b, b)));
        }
      }
    }
  }
#endif
  for (; i < n; ++i) {
    dst[i] = static_cast<double>(src[i]);
  }
}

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

// Register handling of the nearest-or-truncating roads of classes 1 to 7.
// Entry returns the caller's register; the work register is set for the road.
enum class RegisterRule { kSse, kSsse3, kAvx };

// The work register of a nearest-or-truncating road for the caller's register `saved`.
uint32_t RoundingRoadRegister(RegisterRule rule, bool nearest, uint32_t saved) {
  switch (rule) {
    case RegisterRule::kSse:
      // Nearest: round to nearest with denormals-are-zero off; truncation needs nothing.
      if (nearest && (saved & kMxRoundingControl) != 0) {
        return saved & ~(kMxRoundingControl | kMxDenormalsAreZero);
      }
      break;
    case RegisterRule::kSsse3:
      // The invalid flag is cleared too, so that the repair pass answers for this call's work only.
      if (nearest && (saved & (kMxRoundingControl | kMxInvalidFlag)) != 0) {
        return saved & ~(kMxRoundingControl | kMxDenormalsAreZero | kMxInvalidFlag);
      } else if (!nearest && (saved & kMxInvalidFlag) != 0) {
        return saved & ~(kMxDenormalsAreZero | kMxInvalidFlag);
      }
      break;
    case RegisterRule::kAvx:
      // The invalid-operation exception is masked for the work.
      if (nearest && ((saved & kMxRoundingControl) != 0 || (saved & kMxInvalidMask) == 0)) {
        return (saved & ~kMxRoundingControl) | kMxInvalidMask;
      } else if (!nearest && (saved & kMxInvalidMask) == 0) {
        return saved | kMxInvalidMask;
      }
      break;
  }
  return saved;
}

uint32_t EnterRoundingRoad(RegisterRule rule, bool nearest) {
  const uint32_t saved = _mm_getcsr();
  const uint32_t work = RoundingRoadRegister(rule, nearest, saved);
  if (work != saved) {
    _mm_setcsr(work);
  }
  return saved;
}

// Sets truncation (and, for the AVX classes, the invalid mask) for a half-away road.
void EnterTowardZero(uint32_t saved, bool clearDenormalsAreZero, bool maskInvalid) {
  uint32_t work = saved | kMxTowardZero;
  if (clearDenormalsAreZero) {
    work &= ~kMxDenormalsAreZero;
  }
  if (maskInvalid) {
    work |= kMxInvalidMask;
  }
  if (work != saved) {
    _mm_setcsr(work);
  }
}

// Was the invalid-operation flag raised (or left set) when the work ended?
inline bool InvalidAtExit() { return (_mm_getcsr() & kMxInvalidFlag) != 0; }

// Sets the work register of a nearest-or-truncating road from the caller's
// register `saved` (read once, at entry) and tells whether it wrote it. The
// invalid flag is left alone: the road learns from LowestLane whether its
// work raised it.
bool SetRoundingRoad(RegisterRule rule, bool nearest, uint32_t saved) {
  const uint32_t work = RoundingRoadRegister(rule, nearest, saved);
  if (work == saved) {
    return false;
  }
  _mm_setcsr(work);
  return true;
}

// ----- float -> int16 ------------------------------------------------------

// Class 0, nearest and truncating: the clamps take the value second, so a
// NaN passes them, converts to the integer indefinite and stores its low 16
// bits, 0. The same bits another way, without clamps (the minimum, the
// maximum and the shifts that take the low 16 bits all share the two pipes
// of the conversion and the pack on recent processors): the product is
// converted as it is and packed with saturation, and every lane that
// converted to the integer indefinite (a NaN, or a product beyond the int32
// range) is found by the loops' watch of the packed words
// (StepI16WatchedWords); RepairClass0Int16 then gives those elements the
// clamps' results. The register is still
// neither read nor written.
// Elements that packed to -32768 from the integer indefinite get what class
// 0's clamps gave: 0 for a NaN product, 32767 above the range.
void RepairClass0Int16(const float* src, int16_t* dst, int32_t n, bool scaled, float factor) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] != -32768) {
      continue;
    }
    const float y = scaled ? _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(src[i]), _mm_set_ss(factor))) : src[i];
    if (y != y) {
      dst[i] = 0;
    } else if (y > 32767.0f) {
      dst[i] = 32767;
    }
  }
}

// Class 0, half away from zero in integers: r = (trunc(2|c|) + 1) >> 1 with the sign of c.
struct StepI16HalfAway0 {
  bool scaled;
  float factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    const typename S::V c = S::Max(S::Set(-32768.0f), S::Min(S::Set(32767.0f), y));
    const typename S::I negative = S::Bits(S::CmpLt(c, S::Set(0.0f)));
    const typename S::V twice = S::And(S::Add(c, c), S::Set(_mm_cvtss_f32(_mm_castsi128_ps(_mm_cvtsi32_si128(0x7FFFFFFF)))));
    const typename S::I t = S::Cvtt(twice);
    const typename S::I r = S::SraI(S::AddI(t, S::SetI(1)), 1);
    const typename S::I signedR = S::SubI(S::XorI(r, negative), negative);
    return S::SraI(S::SllI(signedR, 16), 16);
  }
};

// Classes 1 to 4 (min with the bound second: a NaN becomes 32767, then the
// repair pass), class 2 (no clamp), classes 5 to 7 (min with the value
// second: a NaN passes and packs to -32768).
enum class ClampOrder { kBoundSecond, kValueSecond, kNone };

template <bool kNearest, ClampOrder kOrder>
struct StepI16Round {
  bool scaled;
  float factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    if constexpr (kOrder == ClampOrder::kBoundSecond) {
      y = S::Min(y, S::Set(32767.0f));
    } else if constexpr (kOrder == ClampOrder::kValueSecond) {
      y = S::Min(S::Set(32767.0f), y);
    }
    return kNearest ? S::Cvt(y) : S::Cvtt(y);
  }
};

// The unclamped nearest or truncating step whose lanes the loops watch:
// they fold each block's results into `low` with one operation per block,
// so that the running minimum is no chain of one operation per vector.
template <bool kNearest>
struct StepI16Watched {
  bool scaled;
  float factor;
  mutable LowestLane low;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    return kNearest ? S::Cvt(y) : S::Cvtt(y);
  }
};

#if defined(__AVX512F__)
// The same in classes 6 and 7, 16 lanes only, with the rounding embedded in
// the product and the conversion and every exception suppressed: the road
// neither reads nor writes the control register unless a lane needs the
// repair pass. The product rounds to nearest whatever the caller's rounding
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
#endif

// The same for class 0, watched by the lowest packed word (LowestWord).
template <bool kNearest>
struct StepI16WatchedWords {
  bool scaled;
  float factor;
  mutable LowestWord lowWord;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    return kNearest ? S::Cvt(y) : S::Cvtt(y);
  }
};

// Half away from zero under truncation: |c| + 0.5 cannot round up across an integer.
template <ClampOrder kOrder>
struct StepI16HalfAway {
  bool scaled;
  float factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    y = kOrder == ClampOrder::kBoundSecond ? S::Min(y, S::Set(32767.0f)) : S::Min(S::Set(32767.0f), y);
    const typename S::V sign = S::And(y, S::Set(-0.0f));
    typename S::V z;
    if constexpr (kOrder == ClampOrder::kBoundSecond) {
      const typename S::V magnitude = S::And(y, S::Set(_mm_cvtss_f32(_mm_castsi128_ps(_mm_cvtsi32_si128(0x7FFFFFFF)))));
      z = S::Or(S::Add(magnitude, S::Set(0.5f)), sign);
    } else {
      z = S::Add(y, S::Or(S::Set(0.5f), sign));
    }
    return S::Cvtt(z);
  }
};

// The class-2 repair pass: a non-negative source at or above 2^(31+s) (the
// sources whose product reached 2^31), +infinity or a NaN with the sign bit
// clear came out as -32768; a NaN becomes 0, everything else 32767.
void RepairOverflowsInt16(const float* src, int16_t* dst, int32_t n, int32_t s) {
  int64_t e = int64_t{s} + 158;
  e = e < 0 ? 0 : (e > 254 ? 254 : e);
  const int32_t threshold = static_cast<int32_t>(e << 23);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t b = static_cast<int32_t>(FloatBits(src[i]));
    if (b >= threshold && dst[i] == -32768) {
      dst[i] = b > 0x7F800000 ? 0 : 32767;
    }
  }
}

// The unclamped nearest-or-truncating roads of classes 1, 3, 4 and 5-7
// convert without the minimum with 32767.0: a product at or above 2^31, an
// infinity or a NaN converts to the integer indefinite and packs to -32768.
// This pass, run (under the work's control register) when the work raised
// the invalid-operation flag, gives those elements what the clamp gave:
// recomputing the same product, a product above 32767 (infinity included)
// becomes 32767, and a NaN product keeps -32768 in classes 5-7 (the clamp
// let it pass) or becomes 32767 in classes 1, 3 and 4 (the clamp took the
// bound); the NaN repair of those classes then makes a NaN source 0.
template <bool kBoundSecond>
void RepairUnclampedInt16(const float* src, int16_t* dst, int32_t n, bool scaled, float factor) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] != -32768) {
      continue;
    }
    const float x = src[i];
    if constexpr (kBoundSecond) {
      if ((FloatBits(x) & 0x7FFFFFFFu) > 0x7F800000u) {
        dst[i] = 0;
        continue;
      }
    }
    const float y = scaled ? _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(x), _mm_set_ss(factor))) : x;
    if (kBoundSecond ? !(y <= 32767.0f) : y > 32767.0f) {
      dst[i] = 32767;
    }
  }
}

#if defined(__AVX512F__)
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
// (The 512-bit roads of float -> int32 and double -> int32 below are laid out
// the same way: LV_SAE_ROAD.)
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
template <bool kNearest, bool kScaled>
LV_SAE_ROAD int32_t ConvertFloat32ToInt16Sae(const float* src, int16_t* dst, int32_t n, float f) {
  if (DriveInt16Sae<kNearest, kScaled>(src, dst, n, f)) {
    return RepairSae<float, int16_t, RepairUnclampedInt16<false>>(src, dst, n, kScaled, f);
  }
  return StatusOk;
}
#endif

// Every road but the 512-bit one of classes 6 and 7 (the arguments checked).
// Out of line in those classes, so that their 512-bit road starts without the
// stack frame the other roads need.
#if defined(__AVX512F__)
[[gnu::noinline]]
#endif
int32_t ConvertScaledFloat32ToInt16Roads(const float* src, int16_t* dst, int32_t n, int32_t mode, int32_t s) {
  const bool scaled = s != 0;
  const bool halfAway = mode != RoundTowardZero && mode != RoundNearestEven;
  const bool nearest = mode == RoundNearestEven;
  if constexpr (kClass == 0) {
    // The register is neither read nor written.
    const float f = scaled ? HalvingFactor(s) : 1.0f;
    if (halfAway) {
      DriveFloat32<F4, 1>(src, dst, n, Prologue::kSource16, StepI16HalfAway0{scaled, f});
    } else {
      // The loops watch the packed words (in a register) for -32768, which
      // every lane that converted to the integer indefinite gives; the
      // register is still neither read nor written. Blocks of 32: at 1 Ki
      // elements 4.4-4.8 times memcpy of the bytes written to 4.1 (nearest),
      // 4.2 to 4.4 (toward zero), where blocks of 16 took those.
      const bool odd =
          nearest ? DriveFloat32<F4, 8>(src, dst, n, Prologue::kSource16, StepI16WatchedWords<true>{f != 1.0f, f, {}})
                        .lowWord.SawMinimum()
                  : DriveFloat32<F4, 8>(src, dst, n, Prologue::kSource16, StepI16WatchedWords<false>{scaled, f, {}})
                        .lowWord.SawMinimum();
      if (odd) {
        RepairClass0Int16(src, dst, n, f != 1.0f && (scaled || nearest), f);
      }
    }
  } else if constexpr (kClass <= 4) {
    if (halfAway) {
      // Truncation is set before the factor is built, so a factor that
      // overflows becomes the largest finite float.
      const uint32_t saved = _mm_getcsr();
      EnterTowardZero(saved, false, false);
      const float f = scaled ? HalvingFactor(s) : 1.0f;
      DriveFloat32<F4, 2>(src, dst, n, Prologue::kSource16, StepI16HalfAway<ClampOrder::kBoundSecond>{scaled, f});
      RestoreCallerMxcsr(saved);
    } else if constexpr (kClass == 2) {
      // The 128-bit classes keep the register's invalid flag as their test
      // for the repair pass: watching the lanes costs them more (an extra
      // minimum per vector in blocks of 4 lanes) than the register reads.
      const float f = scaled ? ExponentFactor32(s) : 1.0f;
      const uint32_t saved = EnterRoundingRoad(RegisterRule::kSsse3, nearest);
      // Blocks of 32.
      const StepI16Round<true, ClampOrder::kNone> near{scaled, f};
      const StepI16Round<false, ClampOrder::kNone> trunc{scaled, f};
      nearest ? (void)DriveFloat32<F4, 8>(src, dst, n, Prologue::kDestination16, near)
              : (void)DriveFloat32<F4, 8>(src, dst, n, Prologue::kDestination16, trunc);
      const bool invalid = InvalidAtExit();
      RestoreCallerMxcsr(saved);
      if (invalid) {
        RepairOverflowsInt16(src, dst, n, s);
      }
    } else {
      // The factor first, under the caller's rounding; then the register is
      // read once: the road's rounding and a cleared invalid flag are written
      // only when the caller's register differs, and the caller's register is
      // given back only when written or when the work raised the flag (the
      // other flags the work raises stay raised either way). Five reads of
      // the register took about a tenth of a 1024-element call.
      const float f = scaled ? HalvingFactor(s) : 1.0f;
      const uint32_t saved = _mm_getcsr();
      const uint32_t work = RoundingRoadRegister(RegisterRule::kSse, nearest, saved) & ~kMxInvalidFlag;
      const bool wrote = work != saved;
      if (wrote) {
        _mm_setcsr(work);
      }
      // Blocks of 32, unclamped: the clamp's results come from the repair
      // pass (the conversion and the pack share two pipes with the minimum on
      // recent processors, so the clamp cost a third of the time). With
      // blocks of 8 (class 1) or 16 (classes 3 and 4) the loop's time
      // depended on where the linker put it: 3.2-5.0 times memcpy of the
      // bytes written at 1 Ki elements and 2.1-3.6 at 32 Ki in the three
      // classes; blocks of 32 took 2.9-3.1 and 2.1 in all three (and in
      // class 2, which had taken 4.9 and 3.6 with blocks of 16).
      constexpr int kUnroll = 8;
      if (nearest) {
        DriveFloat32<F4, kUnroll>(src, dst, n, Prologue::kDestination16,
                                  StepI16Round<true, ClampOrder::kNone>{scaled, f});
      } else {
        DriveFloat32<F4, kUnroll>(src, dst, n, Prologue::kDestination16,
                                  StepI16Round<false, ClampOrder::kNone>{scaled, f});
      }
      const bool invalid = InvalidAtExit();
      if (invalid) {
        RepairUnclampedInt16<true>(src, dst, n, scaled, f);
      }
      if (wrote || invalid) {
        RestoreCallerMxcsr(saved);
      }
    }
  } else {
#if defined(__AVX2__)
    const float f = scaled ? ExponentFactor32(s) : 1.0f;
    const uint32_t saved = _mm_getcsr();
    if (halfAway) {
      EnterTowardZero(saved, false, true);
      DriveFloat32<F8, 4>(src, dst, n, Prologue::kWide, StepI16HalfAway<ClampOrder::kValueSecond>{scaled, f});
      RestoreCallerMxcsr(saved);
    } else {
      // Class 5, and classes 6 and 7 on the arrays they stream: unclamped,
      // with the repair pass of the clamp's results (see classes 1, 3 and
      // 4). The register is read once: written only when the caller's
      // rounding or exception mask differ from the road's, and given back
      // only when written or when a lane converted to the integer
      // indefinite.
      const bool wrote = SetRoundingRoad(RegisterRule::kAvx, nearest, saved);
      const bool invalid =
          nearest ? DriveFloat32<F8, 4>(src, dst, n, Prologue::kWide, StepI16Watched<true>{scaled, f, {}})
                        .low.SawIndefinite()
                  : DriveFloat32<F8, 4>(src, dst, n, Prologue::kWide, StepI16Watched<false>{scaled, f, {}})
                        .low.SawIndefinite();
      if (invalid) {
        RepairUnclampedInt16<false>(src, dst, n, scaled, f);
      }
      if (wrote || invalid) {
        RestoreCallerMxcsr(saved);
      }
    }
#endif
  }
  return StatusOk;
}

int32_t ConvertScaledFloat32ToInt16(const float* src, int16_t* dst, int32_t n, int32_t mode, int32_t s) {
  if (src == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  if (n <= 0) {
    return StatusBadCount;
  }
#if defined(__AVX512F__)
  if ((mode == RoundTowardZero || mode == RoundNearestEven) &&
      int64_t{n} * static_cast<int64_t>(sizeof(float) + sizeof(int16_t)) < kNarrowingStreamBytes) {
    return BySaeRoad(mode, s != 0, [&](auto nearest, auto scaled) __attribute__((always_inline)) {
      const auto f = scaled ? ExponentFactor32(s) : 1.0f;
      return ConvertFloat32ToInt16Sae<decltype(nearest)::value, decltype(scaled)::value>(src, dst, n, f);
    });
  }
#endif
  return ConvertScaledFloat32ToInt16Roads(src, dst, n, mode, s);
}

// ----- float -> int32 ------------------------------------------------------

// The bit pattern of 2147483520.0, the largest float below 2^31: a lane whose
// bits, as a signed integer, exceed it is at least 2^31, +infinity or a NaN
// with the sign bit clear.
constexpr int32_t kBelowTwoTo31Bits = 0x4EFFFFFF;

template <class S>
typename S::I SaturateByMask(typename S::I converted, typename S::V value) {
  return S::XorI(converted, S::CmpGtI(S::Bits(value), S::SetI(kBelowTwoTo31Bits)));
}

// Class 0, nearest and truncating: above 2147483520.0 gives 2147483647;
// everything else converts as the clamps (value second, so a NaN passes)
// would have it. Without the clamps: a product below -2^31 (or -infinity)
// converts to the integer indefinite -2^31, the clamp's own result, and a
// NaN converts to it too; a product above 2147483520.0 is at least 2^31 and
// converts to the indefinite as well, where it should give 2147483647. Class
// 0 may not read the control register to learn whether that happened, so the
// step keeps the lowest upper halves of its results (signed 16-bit minima,
// folded once per block of eight vectors) and RepairAboveInt32 mends the
// indefinite lanes after the loops, only when an upper half reached 0x8000
// (a result within 65535 of -2^31: the indefinite, or a product that close
// to -2^31). A compare and an exclusive-or per vector (blocks of four) took
// 2.4-2.5 times memcpy of the bytes written at 1 Ki and 32 Ki elements, where
// the other 128-bit classes took 1.4-1.5; with the minima 1.5-1.7 and 1.45-1.6,
// and with an aligned source read by the conversions 1.25-1.29 and 1.24. Like
// the float -> int16 road, a product beyond the int32 range raises the
// invalid-operation flag (class 0 never reads or writes the register).
template <bool kNearest>
struct StepI32Class0 {
  bool scaled;
  float factor;
  mutable __m128i lowestWords = _mm_set1_epi16(0x7FFF);
  __m128 Product(__m128 x) const { return scaled ? _mm_mul_ps(x, _mm_set1_ps(factor)) : x; }
  __m128i Convert(__m128 y) const { return kNearest ? _mm_cvtps_epi32(y) : _mm_cvttps_epi32(y); }
  void Watch(__m128i r) const { lowestWords = _mm_min_epi16(r, lowestWords); }
  __m128i operator()(F4, __m128 x) const {
    const __m128i r = Convert(Product(x));
    Watch(r);
    return r;
  }
  // Whether an upper half reached 0x8000 (bytes 2 and 3 of each lane).
  bool MaySeeIndefinite() const {
    const __m128i seen = _mm_cmpeq_epi16(lowestWords, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    return (_mm_movemask_epi8(seen) & 0xCCCC) != 0;
  }
};

// The lanes StepI32Class0 left at the indefinite whose product exceeds
// 2147483520.0 become 2147483647 (the product formed again as the step
// formed it, under the same rounding).
void RepairAboveInt32(const float* src, int32_t* dst, int32_t n, bool scaled, float factor) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] != static_cast<int32_t>(0x80000000u)) {
      continue;
    }
    const float y = scaled ? _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(src[i]), _mm_set_ss(factor))) : src[i];
    if (y > 2147483520.0f) {
      dst[i] = 0x7FFFFFFF;
    }
  }
}

// Class 0, half away from zero in double precision: the product is exact, the
// clamps take the value second, and |d| + 0.5 is exact for every float-derived
// d, so the sum never rounds across an integer.
struct StepI32HalfAway0 {
  bool scaled;
  double factor;
  __m128i operator()(const float* p, int32_t count) const {
    __m128d d = count == 2 ? _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))
                           : _mm_cvtps_pd(_mm_load_ss(p));
    if (scaled) {
      d = _mm_mul_pd(d, _mm_set1_pd(factor));
    }
    d = _mm_max_pd(_mm_set1_pd(-2147483648.0), _mm_min_pd(_mm_set1_pd(2147483647.0), d));
    const __m128d negative = _mm_cmplt_pd(d, _mm_setzero_pd());
    const __m128d half = _mm_or_pd(_mm_and_pd(negative, _mm_set1_pd(-0.5)), _mm_andnot_pd(negative, _mm_set1_pd(0.5)));
    return _mm_cvttpd_epi32(_mm_add_pd(d, half));
  }
};

template <bool kNearest, bool kSaturate>
struct StepI32Round {
  bool scaled;
  float factor;
  static constexpr bool kReadsOnce = !kSaturate;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    const typename S::I r = kNearest ? S::Cvt(y) : S::Cvtt(y);
    if constexpr (kSaturate) {
      return SaturateByMask<S>(r, y);
    } else {
      return r;
    }
  }
};

// Classes 1 to 4: |y| + 0.5 under truncation, the sign put back.
struct StepI32HalfAwaySse {
  bool scaled;
  float factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    const typename S::V sign = S::And(y, S::Set(-0.0f));
    const typename S::V magnitude = S::And(y, S::Set(_mm_cvtss_f32(_mm_castsi128_ps(_mm_cvtsi32_si128(0x7FFFFFFF)))));
    const typename S::V z = S::Or(S::Add(magnitude, S::Set(0.5f)), sign);
    return SaturateByMask<S>(S::Cvtt(z), z);
  }
};

#if defined(__FMA__)
// Classes 5 to 7: one fused x * factor + h under truncation, h = 0.5 with the sign of the product.
struct StepI32HalfAwayFma {
  bool scaled;
  float factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    typename S::V z;
    if (scaled) {
      const typename S::V f = S::Set(factor);
      const typename S::V h = S::Or(S::Set(0.5f), S::And(S::Mul(x, f), S::Set(-0.0f)));
      z = S::Fma(x, f, h);
    } else {
      z = S::Add(x, S::Or(S::Set(0.5f), S::And(x, S::Set(-0.0f))));
    }
    return SaturateByMask<S>(S::Cvtt(z), z);
  }
};
#endif

// The class-2 repair pass: results equal to -2147483648 whose source has the
// sign bit clear were overflows (2147483647) or NaNs (0).
void RepairOverflowsInt32(const float* src, int32_t* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] == static_cast<int32_t>(0x80000000u)) {
      const int32_t b = static_cast<int32_t>(FloatBits(src[i]));
      if (b > 0x7F800000) {
        dst[i] = 0;
      } else if (b >= 0) {
        dst[i] = 0x7FFFFFFF;
      }
    }
  }
}

// The repair pass of the unsaturated nearest and truncating roads of classes
// 1, 3 and 4, run under the work's register when the work raised the
// invalid-operation flag: each element that converted to the integer
// indefinite gets what the saturation mask and the NaN pass gave it before:
// 0 for a NaN source, 2147483647 where the product's bits exceed those of
// 2147483520.0 (a product at or above 2^31, +infinity, or a NaN product
// with the sign bit clear), -2147483648 otherwise (a product at or below
// -2^31, or a NaN product with the sign bit set, as 0 times infinity gives).
void RepairUnsaturatedInt32(const float* src, int32_t* dst, int32_t n, bool scaled, float factor) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] != static_cast<int32_t>(0x80000000u)) {
      continue;
    }
    const float x = src[i];
    if ((FloatBits(x) & 0x7FFFFFFFu) > 0x7F800000u) {
      dst[i] = 0;
      continue;
    }
    const float y = scaled ? _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(x), _mm_set_ss(factor))) : x;
    if (static_cast<int32_t>(FloatBits(y)) > kBelowTwoTo31Bits) {
      dst[i] = 0x7FFFFFFF;
    }
  }
}

#if defined(__AVX512F__)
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

template <bool kNearest, bool kScaled>
LV_SAE_ROAD int32_t ConvertFloat32ToInt32Sae(const float* src, int32_t* dst, int32_t n, float f) {
  DriveInt32Sae<kNearest, kScaled>(src, dst, n, f);
  return StatusOk;
}
#endif

// Every road but the 512-bit one of classes 6 and 7 (the arguments checked).
#if defined(__AVX512F__)
[[gnu::noinline]]
#endif
int32_t ConvertScaledFloat32ToInt32Roads(const float* src, int32_t* dst, int32_t n, int32_t mode, int32_t s) {
  const bool scaled = s != 0;
  const bool halfAway = mode != RoundTowardZero && mode != RoundNearestEven;
  const bool nearest = mode == RoundNearestEven;
  if constexpr (kClass == 0) {
    const float f = scaled ? HalvingFactor(s) : 1.0f;
    if (halfAway) {
      const StepI32HalfAway0 step{scaled, static_cast<double>(f)};
      int32_t i = 0;
      for (; i + 2 <= n; i += 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), step(src + i, 2));
      }
      if (i < n) {
        dst[i] = _mm_cvtsi128_si32(step(src + i, 1));
      }
    } else {
      const Prologue prologue = scaled ? Prologue::kDestination16 : Prologue::kSource16;
      const bool mayOverflow =
          nearest ? DriveFloat32<F4, 8>(src, dst, n, prologue, StepI32Class0<true>{scaled, f}).MaySeeIndefinite()
                  : DriveFloat32<F4, 8>(src, dst, n, prologue, StepI32Class0<false>{scaled, f}).MaySeeIndefinite();
      if (mayOverflow) {
        RepairAboveInt32(src, dst, n, scaled, f);
      }
    }
  } else if constexpr (kClass <= 4) {
    if (halfAway) {
      const uint32_t saved = _mm_getcsr();
      const float f = scaled ? HalvingFactor(s) : 1.0f;  // under the caller's rounding
      EnterTowardZero(saved, true, false);
      DriveFloat32<F4, 2>(src, dst, n, Prologue::kDestination16, StepI32HalfAwaySse{scaled, f});
      RestoreCallerMxcsr(saved);
    } else if constexpr (kClass == 2) {
      const float f = scaled ? ExponentFactor32(s) : 1.0f;
      const uint32_t saved = EnterRoundingRoad(RegisterRule::kSsse3, nearest);
      // Unscaled: blocks of 16; scaled: blocks of 32.
      const StepI32Round<true, false> near{scaled, f};
      const StepI32Round<false, false> trunc{scaled, f};
      if (scaled) {
        nearest ? (void)DriveFloat32<F4, 8>(src, dst, n, Prologue::kDestination16, near)
                : (void)DriveFloat32<F4, 8>(src, dst, n, Prologue::kDestination16, trunc);
      } else {
        nearest ? (void)DriveFloat32<F4, 4>(src, dst, n, Prologue::kDestination16, near)
                : (void)DriveFloat32<F4, 4>(src, dst, n, Prologue::kDestination16, trunc);
      }
      const bool invalid = InvalidAtExit();
      RestoreCallerMxcsr(saved);
      if (invalid) {
        RepairOverflowsInt32(src, dst, n);
      }
    } else {
      // The factor under the caller's rounding, then one read of the register
      // (written and given back only when needed, as in the int16 road).
      // Unsaturated, in blocks of 32, with the saturation's results from the
      // repair pass: the mask (a compare and an exclusive-or per vector, the
      // load kept in a register for it) made the loop of 32 Ki elements (the
      // arrays in L2) 1.5-1.7 times as slow, and how slow depended on where
      // the linker put the loop. Blocks of 16 took 1.53-1.54 times memcpy of
      // the bytes written at 1 Ki elements in classes 1, 3 and 4, blocks of
      // 32 1.33-1.40 (the loop's own counting a quarter of its instructions).
      const float f = scaled ? HalvingFactor(s) : 1.0f;
      const uint32_t saved = _mm_getcsr();
      const bool wrote = SetRoundingRoad(RegisterRule::kSse, nearest, saved);
      if (nearest) {
        DriveFloat32<F4, 8>(src, dst, n, Prologue::kDestination16, StepI32Round<true, false>{scaled, f});
      } else {
        DriveFloat32<F4, 8>(src, dst, n, Prologue::kDestination16, StepI32Round<false, false>{scaled, f});
      }
      const bool invalid = InvalidAtExit();
      if (invalid) {
        RepairUnsaturatedInt32(src, dst, n, scaled, f);
      }
      if (wrote || invalid) {
        RestoreCallerMxcsr(saved);
      }
    }
  } else {
#if defined(__AVX2__) && defined(__FMA__)
    const float f = scaled ? ExponentFactor32(s) : 1.0f;
    const uint32_t saved = _mm_getcsr();
    if (halfAway) {
      EnterTowardZero(saved, false, true);
      DriveFloat32<F8, 4>(src, dst, n, Prologue::kWide, StepI32HalfAwayFma{scaled, f});
    } else if (nearest) {
      EnterRoundingRoad(RegisterRule::kAvx, true);
      DriveFloat32<F8, 4>(src, dst, n, Prologue::kWide, StepI32Round<true, true>{scaled, f});
    } else {
      EnterRoundingRoad(RegisterRule::kAvx, false);
      DriveFloat32<F8, 4>(src, dst, n, Prologue::kWide, StepI32Round<false, true>{scaled, f});
    }
    RestoreCallerMxcsr(saved);
#endif
  }
  return StatusOk;
}

int32_t ConvertScaledFloat32ToInt32(const float* src, int32_t* dst, int32_t n, int32_t mode, int32_t s) {
  if (src == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  if (n <= 0) {
    return StatusBadCount;
  }
#if defined(__AVX512F__)
  if ((mode == RoundTowardZero || mode == RoundNearestEven) &&
      int64_t{n} * static_cast<int64_t>(sizeof(float) + sizeof(int32_t)) < kWideStreamBytes) {
    return BySaeRoad(mode, s != 0, [&](auto nearest, auto scaled) __attribute__((always_inline)) {
      const auto f = scaled ? ExponentFactor32(s) : 1.0f;
      return ConvertFloat32ToInt32Sae<decltype(nearest)::value, decltype(scaled)::value>(src, dst, n, f);
    });
  }
#endif
  return ConvertScaledFloat32ToInt32Roads(src, dst, n, mode, s);
}

// ----- double -> int32 -----------------------------------------------------

// Class 0 and class 4 (nearest, truncating): both bounds clamped with the
// value second, so a NaN converts to -2147483648.
template <bool kNearest>
struct StepF64Clamp {
  bool scaled;
  double factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    const typename S::V c = S::Max(S::Set(-2147483648.0), S::Min(S::Set(2147483647.0), y));
    return kNearest ? S::Cvt(c) : S::Cvtt(c);
  }
};

// Class 0, half away from zero, exactly: the clamped value's integer part
// plus one step away from zero when the (exact) fraction is at least one half.
// Adding 0.5 in double precision would round 0.49999999999999994 up to 1.
struct StepF64HalfAway0 {
  bool scaled;
  double factor;
  template <class S>
  __m128i operator()(S, __m128d x) const {
    const __m128d y = scaled ? _mm_mul_pd(x, _mm_set1_pd(factor)) : x;
    const __m128d c = _mm_max_pd(_mm_set1_pd(-2147483648.0), _mm_min_pd(_mm_set1_pd(2147483647.0), y));
    const __m128i t = _mm_cvttpd_epi32(c);
    const __m128d fraction = _mm_sub_pd(c, _mm_cvtepi32_pd(t));
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(fraction, _mm_set1_pd(0.5))), 0x08);
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(fraction, _mm_set1_pd(-0.5))), 0x08);
    return _mm_add_epi32(_mm_sub_epi32(t, up), down);
  }
};

template <bool kNearest, ClampOrder kOrder>
struct StepF64Round {
  bool scaled;
  double factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    if constexpr (kOrder == ClampOrder::kBoundSecond) {
      y = S::Min(y, S::Set(2147483647.0));
    } else if constexpr (kOrder == ClampOrder::kValueSecond) {
      y = S::Min(S::Set(2147483647.0), y);
    }
    return kNearest ? S::Cvt(y) : S::Cvtt(y);
  }
};

// Classes 5-7, nearest and truncating, without the minimum with
// 2147483647.0 the clamped roads take (value second: a NaN passes it and
// converts to the integer indefinite): a product at or beyond 2^31 converts
// to the indefinite too, and RepairUnclampedFloat64 gives it the clamp's
// 2147483647 afterwards. The loops watch the lanes, so the pass runs only
// when a lane converted to the indefinite; the minimum cost about a fifth
// of the time.
template <bool kNearest>
struct StepF64Watched {
  bool scaled;
  double factor;
  mutable LowestLane low;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    const typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    return kNearest ? S::Cvt(y) : S::Cvtt(y);
  }
};

// The repair pass of the unclamped double -> int32 roads, run when the work
// raised the invalid-operation flag: each result equal to -2^31 gets what
// the minimum with 2147483647.0 gave it, the product recomputed as the step
// computed it. A product above 2147483647 (infinity included) becomes
// 2147483647. Classes 5-7 (value second: a NaN passes the minimum) leave a
// NaN product at -2^31. Classes 1 and 3 (bound second, then their NaN pass)
// make a NaN source 0 and a NaN product (infinity times a factor that
// underflowed to 0) 2147483647.
template <bool kBoundSecond>
void RepairUnclampedFloat64(const double* src, int32_t* dst, int32_t n, bool scaled, double factor) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] != static_cast<int32_t>(0x80000000u)) {
      continue;
    }
    const double x = src[i];
    if constexpr (kBoundSecond) {
      if ((DoubleBits(x) & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull) {
        dst[i] = 0;
        continue;
      }
    }
    const double y = scaled ? _mm_cvtsd_f64(_mm_mul_sd(_mm_set_sd(x), _mm_set_sd(factor))) : x;
    if (kBoundSecond ? !(y <= 2147483647.0) : y > 2147483647.0) {
      dst[i] = 0x7FFFFFFF;
    }
  }
}

#if defined(__AVX512F__)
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

template <bool kNearest, bool kScaled>
LV_SAE_ROAD int32_t ConvertFloat64ToInt32Sae(const double* src, int32_t* dst, int32_t n, double f) {
  if (DriveFloat64Sae<kNearest, kScaled>(src, dst, n, f)) {
    return RepairSae<double, int32_t, RepairUnclampedFloat64<false>>(src, dst, n, kScaled, f);
  }
  return StatusOk;
}
#endif

// Classes 1 to 7, half away from zero: min with the bound second (a NaN gives
// 2147483647), |c| + 0.5 under truncation, the sign put back; a value at or
// below -2147483648.5 converts to the integer indefinite, the right bound.
struct StepF64HalfAway {
  bool scaled;
  double factor;
  template <class S>
  typename S::I operator()(S, typename S::V x) const {
    typename S::V y = scaled ? S::Mul(x, S::Set(factor)) : x;
    y = S::Min(y, S::Set(2147483647.0));
    const typename S::V sign = S::And(y, S::Set(-0.0));
    const typename S::V magnitude =
        S::And(y, S::Set(_mm_cvtsd_f64(_mm_castsi128_pd(_mm_cvtsi64_si128(0x7FFFFFFFFFFFFFFFll)))));
    return S::Cvtt(S::Or(S::Add(magnitude, S::Set(0.5)), sign));
  }
};

// The class-2 repair pass: results equal to -2147483648 whose source has the
// sign bit clear were overflows (2147483647) or NaNs (0).
void RepairOverflowsFloat64(const double* src, int32_t* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (dst[i] == static_cast<int32_t>(0x80000000u)) {
      const uint64_t b = DoubleBits(src[i]);
      if ((b >> 63) == 0) {
        dst[i] = b > 0x7FF0000000000000ull ? 0 : 0x7FFFFFFF;
      }
    }
  }
}

// Every road but the 512-bit one of classes 6 and 7 (the arguments checked).
#if defined(__AVX512F__)
[[gnu::noinline]]
#endif
int32_t ConvertScaledFloat64ToInt32Roads(const double* src, int32_t* dst, int32_t n, int32_t mode, int32_t s) {
  const bool scaled = s != 0;
  const bool halfAway = mode != RoundTowardZero && mode != RoundNearestEven;
  const bool nearest = mode == RoundNearestEven;
  if (halfAway) {
    // Every class builds the factor by repeated halving under the caller's rounding control.
    const double f = scaled ? static_cast<double>(HalvingFactor(s)) : 1.0;
    if constexpr (kClass == 0) {
      DriveFloat64<D2, 1>(src, dst, n, Prologue::kSource16, StepF64HalfAway0{scaled, f});
    } else {
      const uint32_t saved = _mm_getcsr();
      EnterTowardZero(saved, true, false);
      DriveFloat64<D2, 2>(src, dst, n, Prologue::kDestination16, StepF64HalfAway{scaled, f});
      RestoreCallerMxcsr(saved);
    }
    return StatusOk;
  }
  if constexpr (kClass == 0) {
    const double f = scaled ? static_cast<double>(HalvingFactor(s)) : 1.0;
    if (nearest) {
      DriveFloat64<D2, 4>(src, dst, n, Prologue::kSource16, StepF64Clamp<true>{f != 1.0, f});
    } else {
      DriveFloat64<D2, 4>(src, dst, n, Prologue::kSource16, StepF64Clamp<false>{scaled, f});
    }
  } else if constexpr (kClass == 4) {
#if defined(__AVX__)
    const double f = scaled ? static_cast<double>(HalvingFactor(s)) : 1.0;
    if (nearest) {
      DriveFloat64<D4, 4>(src, dst, n, Prologue::kDestination16, StepF64Clamp<true>{f != 1.0, f});
    } else {
      DriveFloat64<D4, 4>(src, dst, n, Prologue::kDestination16, StepF64Clamp<false>{scaled, f});
    }
#endif
  } else if constexpr (kClass == 2) {
    const double f = scaled ? ExponentFactor64(s) : 1.0;
    const uint32_t saved = EnterRoundingRoad(RegisterRule::kSsse3, nearest);
    if (nearest) {
      DriveFloat64<D2, 8>(src, dst, n, Prologue::kDestination16, StepF64Round<true, ClampOrder::kNone>{scaled, f});
    } else {
      DriveFloat64<D2, 8>(src, dst, n, Prologue::kDestination16, StepF64Round<false, ClampOrder::kNone>{scaled, f});
    }
    const bool invalid = InvalidAtExit();
    RestoreCallerMxcsr(saved);
    if (invalid) {
      RepairOverflowsFloat64(src, dst, n);
    }
  } else if constexpr (kClass == 1 || kClass == 3) {
    // The factor under the caller's rounding, then one read of the register.
    const double f = scaled ? static_cast<double>(HalvingFactor(s)) : 1.0;
    const uint32_t saved = _mm_getcsr();
    const bool wrote = SetRoundingRoad(RegisterRule::kSse, nearest, saved);
    // Blocks of 16 (blocks of 4: 3.8-3.9 times memcpy of the bytes written at
    // 1 Ki elements, blocks of 16 3.6), without the minimum with
    // 2147483647.0 (bound second, so that a NaN became 2147483647 and then 0
    // in a repair pass): the minimum shares its pipes with the conversion and
    // made the loop take 1.7 times as long (1 Ki and 32 Ki elements in L1 and
    // L2). A product at or beyond 2^31 (nearest: 2147483647.5) converts to the
    // integer indefinite and raises the invalid flag, as a NaN does, and
    // RepairUnclampedFloat64 gives each what the minimum gave it.
    if (nearest) {
      DriveFloat64<D2, 8>(src, dst, n, Prologue::kDestination16, StepF64Round<true, ClampOrder::kNone>{scaled, f});
    } else {
      DriveFloat64<D2, 8>(src, dst, n, Prologue::kDestination16, StepF64Round<false, ClampOrder::kNone>{scaled, f});
    }
    const bool invalid = InvalidAtExit();
    if (wrote || invalid) {
      RestoreCallerMxcsr(saved);
    }
    if (invalid) {
      RepairUnclampedFloat64<true>(src, dst, n, scaled, f);
    }
  } else {
#if defined(__AVX2__)
    // The register is read once and given back only when written or when a
    // lane converted to the integer indefinite (the work raised the invalid
    // flag), as in the float -> int16 roads.
    const double f = scaled ? ExponentFactor64(s) : 1.0;
    const uint32_t saved = _mm_getcsr();
    const bool wrote = SetRoundingRoad(RegisterRule::kAvx, nearest, saved);
    // (Classes 6 and 7 come here for arrays shorter than one 512-bit vector
    // and for the arrays they stream.)
    const bool invalid =
        nearest ? DriveFloat64<D4, 4>(src, dst, n, Prologue::kWide, StepF64Watched<true>{scaled, f, {}}).low.SawIndefinite()
                : DriveFloat64<D4, 4>(src, dst, n, Prologue::kWide, StepF64Watched<false>{scaled, f, {}}).low.SawIndefinite();
    if (invalid) {
      RepairUnclampedFloat64<false>(src, dst, n, scaled, f);
    }
    if (wrote || invalid) {
      RestoreCallerMxcsr(saved);
    }
#endif
  }
  return StatusOk;
}

int32_t ConvertScaledFloat64ToInt32(const double* src, int32_t* dst, int32_t n, int32_t mode, int32_t s) {
  if (src == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  if (n <= 0) {
    return StatusBadCount;
  }
#if defined(__AVX512F__)
  if ((mode == RoundTowardZero || mode == RoundNearestEven) && n >= 8 &&
      int64_t{n} * static_cast<int64_t>(sizeof(double) + sizeof(int32_t)) < kNarrowingStreamBytes) {
    return BySaeRoad(mode, s != 0, [&](auto nearest, auto scaled) __attribute__((always_inline)) {
      const auto f = scaled ? ExponentFactor64(s) : 1.0;
      return ConvertFloat64ToInt32Sae<decltype(nearest)::value, decltype(scaled)::value>(src, dst, n, f);
    });
  }
#endif
  return ConvertScaledFloat64ToInt32Roads(src, dst, n, mode, s);
}

// ---------------------------------------------------------------------------
// The plain conversions' implementations: the checks, then the kernel.

template <typename S, typename D>
int32_t CheckPlain(const S* src, D* dst, int32_t n) {
  if (src == nullptr || dst == nullptr) {
    return StatusNullPointer;
  }
  return n <= 0 ? StatusBadCount : StatusOk;
}

int32_t ConvertInt16ToFloat32(const int16_t* src, float* dst, int32_t n) {
  const int32_t status = CheckPlain(src, dst, n);
  if (status == StatusOk) {
    ConvertInt16ToFloat32Kernel(src, dst, n);
  }
  return status;
}
int32_t ConvertInt32ToFloat32(const int32_t* src, float* dst, int32_t n) {
  const int32_t status = CheckPlain(src, dst, n);
  if (status == StatusOk) {
    ConvertInt32ToFloat32Kernel(src, dst, n);
  }
  return status;
}
int32_t ConvertFloat32ToFloat64(const float* src, double* dst, int32_t n) {
  const int32_t status = CheckPlain(src, dst, n);
  if (status == StatusOk) {
    ConvertFloat32ToFloat64Kernel(src, dst, n);
  }
  return status;
}

}  // namespace
}  // namespace LV_NS

int32_t LV_NAME(VectorConvertInt16ToFloat32)(const int16_t* src, float* dst, int32_t n) {
  return LV_NS::ConvertInt16ToFloat32(src, dst, n);
}
int32_t LV_NAME(VectorConvertInt32ToFloat32)(const int32_t* src, float* dst, int32_t n) {
  return LV_NS::ConvertInt32ToFloat32(src, dst, n);
}
int32_t LV_NAME(VectorConvertFloat32ToFloat64)(const float* src, double* dst, int32_t n) {
  return LV_NS::ConvertFloat32ToFloat64(src, dst, n);
}
int32_t LV_NAME(VectorConvertScaledFloat32ToInt16)(const float* src, int16_t* dst, int32_t n, int32_t roundingMode,
                                                   int32_t scaleFactor) {
  return LV_NS::ConvertScaledFloat32ToInt16(src, dst, n, roundingMode, scaleFactor);
}
int32_t LV_NAME(VectorConvertScaledFloat32ToInt32)(const float* src, int32_t* dst, int32_t n, int32_t roundingMode,
                                                   int32_t scaleFactor) {
  return LV_NS::ConvertScaledFloat32ToInt32(src, dst, n, roundingMode, scaleFactor);
}
int32_t LV_NAME(VectorConvertScaledFloat64ToInt32)(const double* src, int32_t* dst, int32_t n,
                                                   int32_t roundingMode, int32_t scaleFactor) {
  return LV_NS::ConvertScaledFloat64ToInt32(src, dst, n, roundingMode, scaleFactor);
}

#undef LV_SAE_ROAD
