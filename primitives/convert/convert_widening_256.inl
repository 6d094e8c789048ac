// The plain conversions' kernels of the 256-bit classes (4 and 5):
// int16 -> float, int32 -> float, float -> double. Part of
// convert_widening.inl, which holds the helpers they share and the checks.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"

namespace LV_NS {
namespace {

void ConvertInt16ToFloat32Kernel(const int16_t* src, float* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

// Reads each block before writing it, so the source may be the destination.
void ConvertInt32ToFloat32Kernel(const int32_t* src, float* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

void ConvertFloat32ToFloat64Kernel(const float* src, double* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<double>(src[i]);
  }
}

}  // namespace
}  // namespace LV_NS
