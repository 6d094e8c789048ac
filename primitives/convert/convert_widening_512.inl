// The plain conversions' kernels of the 512-bit classes (6 and 7):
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
#else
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
#endif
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
  // The remainder in masked 16-lane steps.
  for (; i < n; i += 16) {
    const int32_t left = n - i;
    const __mmask16 m = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1u);
    _mm512_mask_storeu_ps(dst + i, m, _mm512_cvtepi32_ps(_mm512_maskz_loadu_epi32(m, src + i)));
  }
  return;
  for (; i < n; ++i) {
    dst[i] = static_cast<float>(src[i]);
  }
}

void ConvertFloat32ToFloat64Kernel(const float* src, double* dst, int32_t n) {
  int32_t i = 0;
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
  for (; i < n; ++i) {
    dst[i] = static_cast<double>(src[i]);
  }
}

}  // namespace
}  // namespace LV_NS
