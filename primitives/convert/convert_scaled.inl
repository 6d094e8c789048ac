// float -> int32, scaled: the steps of every class, their repair passes and
// roads, and the member's checks. Part of convert_body.inl.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"
#include "cpu/status.h"
#include "primitives/convert/convert.h"

namespace LV_NS {
namespace {

// ----- float -> int32 ------------------------------------------------------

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

}  // namespace
}  // namespace LV_NS
