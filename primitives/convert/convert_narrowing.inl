// float -> int16, scaled: the steps of every class, their repair passes and
// roads, and the member's checks. Part of convert_body.inl.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cpu/per_class.h"
#include "cpu/status.h"
#include "primitives/convert/convert.h"

namespace LV_NS {
namespace {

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

}  // namespace
}  // namespace LV_NS
