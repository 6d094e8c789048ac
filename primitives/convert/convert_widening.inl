// The plain conversions (int16 -> float, int32 -> float, float -> double):
// the kernels of every vector width and the members' checks. Part of
// convert_body.inl.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"
#include "cpu/status.h"

namespace LV_NS {
namespace {

// ---------------------------------------------------------------------------
// Plain conversions.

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
