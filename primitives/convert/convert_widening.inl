// The plain conversions (int16 -> float, int32 -> float, float -> double):
// the helpers their kernels share, the kernels of the class's vector width
// (convert_widening_128.inl, _256.inl, _512.inl) and the members' checks.
// Part of convert_body.inl.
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

}  // namespace
}  // namespace LV_NS

// The kernels of the class's vector width.
#if LV_CLASS <= 3
#include "primitives/convert/convert_widening_128.inl"
#elif LV_CLASS <= 5
#include "primitives/convert/convert_widening_256.inl"
#else
#include "primitives/convert/convert_widening_512.inl"
#endif

namespace LV_NS {
namespace {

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

