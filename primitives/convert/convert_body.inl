// The plain and scaled conversions, written once and built once per processor
// class (convert_sse2.cpp ... convert_avx512.cpp). This body holds what every
// conversion shares (the class table, the SSE control and status register,
// the scale factors) and the exported members; the conversions themselves
// are in one body per family:
//   convert_widening.inl   int16 -> float, int32 -> float, float -> double
//   convert_narrowing.inl  float -> int16, scaled
//   convert_scaled.inl     float -> int32, scaled
//   convert_double.inl     double -> int32, scaled
// each with its repair passes, on the loops of the 128- and 256-bit roads
// (convert_loops.inl) and, in classes 6 and 7, of the 512-bit roads
// (convert_512.inl). Class-specific rules are chosen with
// `if constexpr (kClass ...)`; instructions above SSE2 are guarded by the
// compiler's feature macros.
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

// The bit pattern of 2147483520.0, the largest float below 2^31: a lane whose
// bits, as a signed integer, exceed it is at least 2^31, +infinity or a NaN
// with the sign bit clear.
constexpr int32_t kBelowTwoTo31Bits = 0x4EFFFFFF;

inline bool IsMultipleOf(const void* p, uintptr_t k) { return (reinterpret_cast<uintptr_t>(p) % k) == 0; }

// ---------------------------------------------------------------------------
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

}  // namespace
}  // namespace LV_NS

#include "primitives/convert/convert_loops.inl"
#if LV_CLASS >= 6
#include "primitives/convert/convert_512.inl"
#endif
#include "primitives/convert/convert_widening.inl"
#include "primitives/convert/convert_narrowing.inl"
#include "primitives/convert/convert_scaled.inl"
#include "primitives/convert/convert_double.inl"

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
