// double -> int32, scaled: the steps of every class, their repair passes and
// roads, and the member's checks. Part of convert_body.inl.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"
#include "cpu/status.h"
#include "primitives/convert/convert.h"

namespace LV_NS {
namespace {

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

}  // namespace
}  // namespace LV_NS
