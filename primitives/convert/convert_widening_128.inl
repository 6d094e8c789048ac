// The plain conversions' kernels of the 128-bit classes (0 to 3):
// int16 -> float, int32 -> float, float -> double. Part of
// convert_widening.inl, which holds the helpers they share and the checks.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"

namespace LV_NS {
namespace {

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

void ConvertInt16ToFloat32Kernel(const int16_t* src, float* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

// Reads each block before writing it, so the source may be the destination.
void ConvertInt32ToFloat32Kernel(const int32_t* src, float* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

void ConvertFloat32ToFloat64Kernel(const float* src, double* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<double>(src[i]);
  }
}

}  // namespace
}  // namespace LV_NS
