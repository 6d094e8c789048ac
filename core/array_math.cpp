/*
 * Checks the arguments, then hands float, double, integer and complex arrays to the vector
 * primitives, turning refused arguments and bad statuses into thrown CQError pointers. Buffers
 * come from the work-block store through the Alloc methods and go back through Free; Temp does
 * this for scratch arrays local to a method. Arithmetic, reductions, levels, phases and limits
 * reject a count of zero or less, while copies and zero fills accept it and do nothing. The level
 * and phase methods build on one another: LogMagdBm uses LogMagdB20, which uses Magnitude and
 * Log10, and DerivUnwrapPhaseDeg uses UnwrapPhaseDeg, which uses PhaseDeg.
 */
#include "core/array_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/arrays/work_blocks.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/primitive_entry_points.h"
#include "cpu/dispatch.h"

namespace {

// Throws a pointer, not an object: a handler has to catch CQError*, and a catch by reference does
// not match. The same holds for the other throws below.
[[noreturn]] void Fail(const char* message) { throw new CQError(message); }

void NeedInput(const void* p) {
  if (p == nullptr) {
    Fail("Null pointer to input data.");
  }
}
void NeedOutput(const void* p) {
  if (p == nullptr) {
    Fail("Null pointer to output data.");
  }
}
void NeedWork(const void* p) {
  if (p == nullptr) {
    Fail("Null pointer to working data.");
  }
}
// Zero is refused as well as negative counts, so code after this check may rely on at least one
// element, as UnwrapPhaseDeg does when it reads dst[0].
void NeedCount(int n) {
  if (n <= 0) {
    Fail("Invalid number of input points.");
  }
}
// A primitive's non-zero status (warnings included) is a math-library error.
void Check(int32_t status) {
  // Statuses of either sign end here, so a primitive that finishes with a mere warning still makes
  // the method throw. Logarithms go through CheckLn instead, which lets one warning pass.
  if (status != 0) {
    throw new CQError(2);
  }
}

using lv::Named;

// A temporary buffer released on every path.
template <typename T>
class Temp {
 public:
  // Takes ownership of a block from one of the Alloc methods. Those throw rather than return null,
  // so a Temp is built only once there is a block to release.
  explicit Temp(T* p) : p_(p) {}
  // Runs during unwinding too, which is what returns the scratch block when a Check further down
  // the method throws.
  ~Temp() { CQArrayMath::Free(p_); }
  // A copy would hand the same block to Free twice.
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
  T* get() const { return p_; }

 private:
  T* p_;
};

// A complex scalar as the primitives take it: one 64-bit word, real part in the low half.
uint64_t ToPrimitive(const CQComplex& c) {
  uint64_t word;
  static_assert(sizeof word == sizeof c);
  // Copying the bytes avoids reading a CQComplex through a uint64_t pointer, which the aliasing
  // rules forbid. On a little-endian machine 1+0i becomes 0x000000003F800000: the real part 1.0f
  // in the low half, the zero imaginary part in the high half.
  std::memcpy(&word, &c, sizeof word);
  return word;
}

// Complex 16-bit buffers go to the primitives as 2n 16-bit values; a count
// whose double leaves the int32 range is refused like a bad count.
int32_t StatusBadCountForPairs() { return -6; }

}  // namespace

// ---- allocation -------------------------------------------------------------

namespace {

// n elements of the given size: a block kept by the pass (work_blocks.h) or
// a new one from the primitive; counts the primitive refuses stay refused.
void* Take(int n, int elementSize, void* (*fresh)(int32_t)) {
  // Counts of zero or less skip the store, so no zero or negative byte size is ever asked of it.
  if (n <= 0) return fresh(n);
  // The size is computed in 64 bits because bytes can pass the int range while the count does not:
  // 600,000,000 floats are 2,400,000,000 bytes. The primitive itself is given the count in
  // elements, not bytes.
  return lv_arrays::TakeWorkBlock(int64_t{n} * elementSize, fresh, n);
}

}  // namespace

// Never returns null: a refused count and exhausted memory both surface as CQError 1 carrying the
// method's name. Nothing here clears the block, so write it before reading it, and release it with
// CQArrayMath::Free.
float* CQArrayMath::AllocFloat(int n) {
  auto* p = static_cast<float*>(Take(n, 4, &VectorAllocateFloat32));
  if (p == nullptr) {
    throw new CQError(1, "CQArrayMath::AllocFloat");
  }
  return p;
}

CQComplex* CQArrayMath::AllocComplex(int n) {
  auto* p = static_cast<ComplexFloat32*>(Take(n, 8, &VectorAllocateComplexFloat32));
  if (p == nullptr) {
    throw new CQError(1, "CQArrayMath::AllocComplex");
  }
  return reinterpret_cast<CQComplex*>(p);
}

double* CQArrayMath::AllocDouble(int n) {
  auto* p = static_cast<double*>(Take(n, 8, &VectorAllocateFloat64));
  if (p == nullptr) {
    throw new CQError(1, "CQArrayMath::AllocDouble");
  }
  return p;
}

int16_t* CQArrayMath::AllocShortInt(int n) {
  auto* p = static_cast<int16_t*>(Take(n, 2, &VectorAllocateInt16));
  if (p == nullptr) {
    throw new CQError(1, "CQArrayMath::AllocShortInt");
  }
  return p;
}

// The range is tested before the doubling, so 2 * n cannot overflow. A count outside it takes the
// null path and raises the same CQError 1 as a failed allocation, where the copy and fill of this
// type raise CQError 2 for an oversize count.
CQIComplex* CQArrayMath::AllocIComplex(int n) {
  // 2n 16-bit values; a count whose double overflows is refused like any oversize request.
  auto* p = (n > 0 && n <= 0x3FFFFFFF) ? static_cast<int16_t*>(Take(2 * n, 2, &VectorAllocateInt16)) : nullptr;
  if (p == nullptr) {
    throw new CQError(1, "CQArrayMath::AllocIComplex");
  }
  return reinterpret_cast<CQIComplex*>(p);
}

// The counterpart of Take: blocks return to the work-block store, not straight to the allocator,
// so a block from the Alloc methods must come back this way.
void CQArrayMath::Free(void* p) { lv_arrays::GiveWorkBlock(p); }

// ---- element-wise arithmetic ------------------------------------------------

void CQArrayMath::ArrayAdd(float* a, const float* b, int n) {
  // The sum is built in a scratch array and copied back only after the addition succeeded, so a
  // keeps its old values if the primitive reports an error. It also means b may overlap a, since
  // neither is written while it is read. The price is one scratch block and one extra pass over
  // the data.
  Named("CQArrayMath::ArrayAdd", [&] {
    NeedInput(a);
    NeedInput(b);
    NeedCount(n);
    Temp<float> t(AllocFloat(n));
    Check(VectorAddFloat32(a, b, t.get(), n));
    Check(VectorCopyFloat32(t.get(), a, n));
  });
}

void CQArrayMath::ArrayAdd(const float* a, const float* b, float* dst, int n) {
  Named("CQArrayMath::ArrayAdd", [&] {
    NeedInput(a);
    NeedInput(b);
    NeedInput(dst);
    NeedCount(n);
    Check(VectorAddFloat32(a, b, dst, n));
  });
}

// Works through a scratch array as the in-place ArrayAdd does, with the same guarantees for a.
void CQArrayMath::ArrayMult(float* a, const float* b, int n) {
  Named("CQArrayMath::ArrayMult", [&] {
    NeedInput(a);
    NeedInput(b);
    NeedCount(n);
    Temp<float> t(AllocFloat(n));
    Check(VectorMultiplyFloat32(a, b, t.get(), n));
    Check(VectorCopyFloat32(t.get(), a, n));
  });
}

void CQArrayMath::ArrayMult(const float* a, const float* b, float* dst, int n) {
  Named("CQArrayMath::ArrayMult", [&] {
    NeedInput(a);
    NeedInput(b);
    NeedInput(dst);
    NeedCount(n);
    Check(VectorMultiplyFloat32(a, b, dst, n));
  });
}

// A full complex product per element, not part by part: (1+2i)(3+4i) gives -5+10i. The result goes
// through a scratch array because a is both operand and destination.
void CQArrayMath::ArrayMult(CQComplex* a, const CQComplex* b, int n) {
  Named("CQArrayMath::ArrayMult", [&] {
    NeedInput(a);
    NeedInput(b);
    NeedCount(n);
    Temp<CQComplex> t(AllocComplex(n));
    Check(VectorMultiplyComplexFloat32(AsPrimitive(a), AsPrimitive(b), AsPrimitive(t.get()), n));
    Check(VectorCopyComplexFloat32(AsPrimitive(t.get()), AsPrimitive(a), n));
  });
}

void CQArrayMath::ArrayMult(const CQComplex* a, const CQComplex* b, CQComplex* dst, int n) {
  Named("CQArrayMath::ArrayMult", [&] {
    NeedInput(a);
    NeedInput(b);
    NeedInput(dst);
    NeedCount(n);
    Check(VectorMultiplyComplexFloat32(AsPrimitive(a), AsPrimitive(b), AsPrimitive(dst), n));
  });
}

// ---- scalar arithmetic ------------------------------------------------------

void CQArrayMath::ArrayScalarAdd(float* data, float c, int n) {
  // Uses the in-place primitive directly, with no scratch array. That form takes the scalar first,
  // whereas the one with a separate destination takes it after the source.
  Named("CQArrayMath::ArrayScalarAdd", [&] {
    NeedInput(data);
    NeedCount(n);
    Check(VectorAddScalarInPlaceFloat32(c, data, n));
  });
}

void CQArrayMath::ArrayScalarAdd(const float* src, float c, float* dst, int n) {
  Named("CQArrayMath::ArrayScalarAdd", [&] {
    NeedInput(src);
    NeedInput(dst);
    NeedCount(n);
    Check(VectorAddScalarFloat32(src, c, dst, n));
  });
}

void CQArrayMath::ArrayScalarAdd(double* data, double c, int n) {
  Named("CQArrayMath::ArrayScalarAdd", [&] {
    NeedInput(data);
    NeedCount(n);
    Check(VectorAddScalarInPlaceFloat64(c, data, n));
  });
}

void CQArrayMath::ArrayScalarMult(float* data, float c, int n) {
  Named("CQArrayMath::ArrayScalarMult", [&] {
    NeedInput(data);
    NeedCount(n);
    Check(VectorMultiplyScalarInPlaceFloat32(c, data, n));
  });
}

void CQArrayMath::ArrayScalarMult(const float* src, float c, float* dst, int n) {
  Named("CQArrayMath::ArrayScalarMult", [&] {
    NeedInput(src);
    NeedInput(dst);
    NeedCount(n);
    Check(VectorMultiplyScalarFloat32(src, c, dst, n));
  });
}

void CQArrayMath::ArrayScalarMult(double* data, double c, int n) {
  Named("CQArrayMath::ArrayScalarMult", [&] {
    NeedInput(data);
    NeedCount(n);
    Check(VectorMultiplyScalarInPlaceFloat64(c, data, n));
  });
}

void CQArrayMath::ArrayScalarMult(CQComplex* data, float c, int n) {
  // The real factor is widened to c+0i so that both in-place complex forms share one path; the
  // checks happen in the overload called here.
  ArrayScalarMult(data, CQComplex(c, 0.0f), n);
}

void CQArrayMath::ArrayScalarMult(CQComplex* data, const CQComplex& c, int n) {
  Named("CQArrayMath::ArrayScalarMult", [&] {
    NeedInput(data);
    NeedCount(n);
    Check(VectorMultiplyScalarInPlaceComplexFloat32(ToPrimitive(c), AsPrimitive(data), n));
  });
}

void CQArrayMath::ArrayScalarMult(const CQComplex* src, float c, CQComplex* dst, int n) {
  Named("CQArrayMath::ArrayScalarMult", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorMultiplyScalarComplexFloat32(AsPrimitive(src), ToPrimitive(CQComplex(c, 0.0f)), AsPrimitive(dst), n));
  });
}

// ---- copies and conversions -------------------------------------------------

namespace {
// A copy member: any null pointer is "input" data; a count of 0 or less does nothing.
template <typename F>
void CopyMember(std::initializer_list<const void*> pointers, int n, F&& call) {
  Named("CQArrayMath::CopyArray", [&] {
    // Pointers are checked before the count, so a null pointer throws even when there is nothing
    // to copy.
    for (const void* p : pointers) {
      NeedInput(p);
    }
    if (n <= 0) {
      return;
    }
    // The primitive is wrapped in a callable so that it runs only now, after the pointer and count
    // checks.
    Check(call());
  });
}
}  // namespace

void CQArrayMath::CopyArray(const float* src, float* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorCopyFloat32(src, dst, n); });
}
void CQArrayMath::CopyArray(const double* src, double* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorCopyFloat64(src, dst, n); });
}
void CQArrayMath::CopyArray(const CQComplex* src, CQComplex* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorCopyComplexFloat32(AsPrimitive(src), AsPrimitive(dst), n); });
}
void CQArrayMath::CopyArray(const CQIComplex* src, CQIComplex* dst, int n) {
  CopyMember({src, dst}, n, [&] {
    // 0x3FFFFFFF is 1,073,741,823, whose double 2,147,483,646 still fits an int32; one more would
    // give 2,147,483,648 and overflow. The conditional evaluates 2 * n only when it fits, and the
    // refused case returns a non-zero status that CopyMember turns into CQError 2.
    return n > 0x3FFFFFFF ? StatusBadCountForPairs()
                          : VectorCopyInt16(reinterpret_cast<const int16_t*>(src), reinterpret_cast<int16_t*>(dst),
                                            2 * n);
  });
}
void CQArrayMath::CopyArray(const float* src, double* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorConvertFloat32ToFloat64(src, dst, n); });
}
void CQArrayMath::CopyArray(const float* src, CQComplex* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorJoinComplexFloat32(src, nullptr, AsPrimitive(dst), n); });
}
void CQArrayMath::CopyArray(const int16_t* src, float* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorConvertInt16ToFloat32(src, dst, n); });
}
// Keeps the real parts only; Magnitude is the method for the length of each value.
void CQArrayMath::CopyArray(const CQComplex* src, float* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorRealPartComplexFloat32(AsPrimitive(src), dst, n); });
}
void CQArrayMath::CopyArray(const float* re, const float* im, CQComplex* dst, int n) {
  CopyMember({re, im, dst}, n, [&] { return VectorJoinComplexFloat32(re, im, AsPrimitive(dst), n); });
}
void CQArrayMath::CopyArray(const CQComplex* src, float* re, float* im, int n) {
  CopyMember({src, re, im}, n, [&] { return VectorSplitComplexFloat32(AsPrimitive(src), re, im, n); });
}
void CQArrayMath::CopyArray(const float* src, int16_t* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorConvertScaledFloat32ToInt16(src, dst, n, RoundNearestEven, 0); });
}
void CQArrayMath::CopyArray(const double* src, int32_t* dst, int n) {
  CopyMember({src, dst}, n, [&] { return VectorConvertScaledFloat64ToInt32(src, dst, n, RoundNearestEven, 0); });
}

// ---- zero fills -------------------------------------------------------------

namespace {
// Follows the contract of CopyMember: null throws whatever the count, and a count of zero or less
// leaves the data alone.
template <typename F>
void ZeroMember(const void* p, int n, F&& call) {
  Named("CQArrayMath::ZeroFill", [&] {
    NeedInput(p);
    if (n <= 0) {
      return;
    }
    Check(call());
  });
}
}  // namespace

void CQArrayMath::ZeroFill(int32_t* data, int n) {
  ZeroMember(data, n, [&] { return VectorZeroFillInt32(data, n); });
}
void CQArrayMath::ZeroFill(float* data, int n) {
  ZeroMember(data, n, [&] { return VectorZeroFillFloat32(data, n); });
}
void CQArrayMath::ZeroFill(double* data, int n) {
  ZeroMember(data, n, [&] { return VectorZeroFillFloat64(data, n); });
}
void CQArrayMath::ZeroFill(CQComplex* data, int n) {
  ZeroMember(data, n, [&] { return VectorZeroFillComplexFloat32(AsPrimitive(data), n); });
}
void CQArrayMath::ZeroFill(CQIComplex* data, int n) {
  ZeroMember(data, n, [&] {
    // The same limit as in the CQIComplex copy, since this fill also counts 16-bit halves.
    return n > 0x3FFFFFFF ? StatusBadCountForPairs() : VectorZeroFillInt16(reinterpret_cast<int16_t*>(data), 2 * n);
  });
}
// Both ends are inclusive: first 2 and last 4 clear three elements, 4 - 2 + 1. A last below first
// is an empty range, which clears nothing but still refuses a null array.
void CQArrayMath::ZeroFill(CQComplex* data, int first, int last) {
  if (last < first) {
    Named("CQArrayMath::ZeroFill", [&] { NeedInput(data); });
    return;
  }
  ZeroFill(data + first, last - first + 1);
}

// ---- reductions ---------------------------------------------------------------

float CQArrayMath::Sum(const float* p, int n) {
  return Named("CQArrayMath::Sum", [&] {
    NeedInput(p);
    NeedCount(n);
    float sum = 0.0f;
    Check(VectorSumFloat32(p, n, &sum, HintAccurate));
    return sum;
  });
}

CQComplex CQArrayMath::Sum(const CQComplex* p, int n) {
  return Named("CQArrayMath::Sum", [&] {
    NeedInput(p);
    NeedCount(n);
    ComplexFloat32 sum{0.0f, 0.0f};
    Check(VectorSumComplexFloat32(AsPrimitive(p), n, &sum, HintAccurate));
    return CQComplex(sum.re, sum.im);
  });
}

float CQArrayMath::FindMax(const float* p, int n, int* index) {
  return Named("CQArrayMath::FindMax", [&] {
    NeedInput(p);
    NeedCount(n);
    float v = 0.0f;
    // The index is optional, and null selects the primitive that does not track a position. When
    // it is wanted it is stored only after the status check, so the caller's variable is untouched
    // if the search fails.
    if (index != nullptr) {
      int32_t i = 0;
      Check(VectorMaxIndexFloat32(p, n, &v, &i));
      *index = i;
    } else {
      Check(VectorMaxFloat32(p, n, &v));
    }
    return v;
  });
}

double CQArrayMath::FindMax(const double* p, int n) {
  return Named("CQArrayMath::FindMax", [&] {
    NeedInput(p);
    NeedCount(n);
    double v = 0.0;
    Check(VectorMaxFloat64(p, n, &v));
    return v;
  });
}

float CQArrayMath::FindMin(const float* p, int n, int* index) {
  return Named("CQArrayMath::FindMin", [&] {
    NeedInput(p);
    NeedCount(n);
    float v = 0.0f;
    if (index != nullptr) {
      int32_t i = 0;
      Check(VectorMinIndexFloat32(p, n, &v, &i));
      *index = i;
    } else {
      Check(VectorMinFloat32(p, n, &v));
    }
    return v;
  });
}

double CQArrayMath::FindMin(const double* p, int n) {
  return Named("CQArrayMath::FindMin", [&] {
    NeedInput(p);
    NeedCount(n);
    double v = 0.0;
    Check(VectorMinFloat64(p, n, &v));
    return v;
  });
}

float CQArrayMath::FindMaxMag(const CQComplex* p, int n) {
  return Named("CQArrayMath::FindMaxMag", [&] {
    NeedInput(p);
    NeedCount(n);
    // The primitives find a maximum over real values, so the magnitudes are written to a scratch
    // array first and then searched.
    Temp<float> t(AllocFloat(n));
    Check(VectorMagnitudeComplexFloat32(AsPrimitive(p), t.get(), n));
    float v = 0.0f;
    Check(VectorMaxFloat32(t.get(), n, &v));
    return v;
  });
}

float CQArrayMath::FindMaxAbs(const float* p, int n) {
  return Named("CQArrayMath::FindMaxAbs", [&] {
    NeedInput(p);
    NeedCount(n);
    Temp<float> t(AllocFloat(n));
    // Absolute values come first so that a large negative sample counts: -5 and 3 give 5, where
    // FindMax would give 3.
    Check(VectorAbsFloat32(p, t.get(), n));
    float v = 0.0f;
    Check(VectorMaxFloat32(t.get(), n, &v));
    return v;
  });
}

// ---- magnitudes, levels and phases -----------------------------------------

void CQArrayMath::Magnitude(const CQComplex* src, float* dst, int n) {
  Named("CQArrayMath::Magnitude", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorMagnitudeComplexFloat32(AsPrimitive(src), dst, n));
  });
}

// Gives the squared length: 3+4i yields 25, where Magnitude yields 5.
void CQArrayMath::MagSqr(const CQComplex* src, float* dst, int n) {
  Named("CQArrayMath::MagSqr", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorMagnitudeSquaredComplexFloat32(AsPrimitive(src), dst, n));
  });
}

namespace {
// The logarithm's "some element was zero" warning is accepted (its result is -inf).
void CheckLn(int32_t status) {
  if (status != 0 && status != StatusLnOfZero) {
    throw new CQError(2);
  }
}
}  // namespace

// Computes ln(src + c) * 0.4342945, the last factor being 1/ln(10). The steps run src to dst, dst
// to work, work to dst, so work must be a separate array of n floats and its old contents are
// lost.
void CQArrayMath::Log10(const float* src, float* dst, int n, float* work, float floor) {
  Named("CQArrayMath::Log10", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedWork(work);
    NeedCount(n);
    // The offset added to each element keeps the logarithm finite at zero input. It is 10^floor
    // times ln(10), so a zero comes out at floor + 0.362: with floor -5 the result is about -4.64.
    // Inputs far above the offset are hardly changed.
    const float c = static_cast<float>(std::pow(10.0, static_cast<double>(floor)) * 2.30258509299404);
    Check(VectorAddScalarFloat32(src, c, dst, n));
    CheckLn(VectorLnFloat32(dst, work, n));
    Check(VectorMultiplyScalarFloat32(work, 0.4342945f, dst, n));
  });
}

// The floor is in decibels and is divided by 20 to become the exponent Log10 expects: -120 dB
// becomes -6. The final multiplication by 20 turns log10 of the magnitude into decibels.
void CQArrayMath::LogMagdB20(const CQComplex* src, float* dst, int n, float floor) {
  Named("CQArrayMath::LogMagdB20", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Temp<float> t1(AllocFloat(n));
    Temp<float> t2(AllocFloat(n));
    Magnitude(src, t1.get(), n);
    // The caller's dst serves as the work array here, which saves a third scratch block. That is
    // possible because src has already been reduced to t1 and dst gets its final values only in
    // the next step.
    Log10(t1.get(), t2.get(), n, dst, floor / 20.0f);
    ArrayScalarMult(t2.get(), 20.0f, dst, n);
  });
}

void CQArrayMath::LogMagdBm(const CQComplex* src, float* dst, int n, float floor) {
  Named("CQArrayMath::LogMagdBm", [&] {
    // The floor is lowered by 10 because the next step raises every value by 10: a floor of -100
    // goes in as -110 and lands back on the scale the caller asked for.
    LogMagdB20(src, dst, n, floor - 10.0f);
    ArrayScalarAdd(dst, 10.0f, n);
  });
}

void CQArrayMath::WattsTodBm(const float* src, float* dst, int n) {
  Named("CQArrayMath::WattsTodBm", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    // Convenience form that supplies the two work arrays; the overload below suits callers that
    // convert repeatedly and keep their own.
    Temp<float> w1(AllocFloat(n));
    Temp<float> w2(AllocFloat(n));
    WattsTodBm(src, dst, w1.get(), w2.get(), n);
  });
}

void CQArrayMath::WattsTodBm(const float* src, float* dst, float* work1, float* work2, int n) {
  Named("CQArrayMath::WattsTodBm", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedWork(work1);
    NeedWork(work2);
    NeedCount(n);
    // ln times 4.3429446, which is 10/ln(10), gives decibels relative to one watt, and adding 30
    // refers them to one milliwatt: 1 W gives 0 + 30 = 30 dBm, 0.001 W gives -30 + 30 = 0 dBm. No
    // floor is added, so a zero input is accepted and comes out as minus infinity.
    CheckLn(VectorLnFloat32(src, work1, n));
    Check(VectorMultiplyScalarFloat32(work1, 4.3429446f, work2, n));
    Check(VectorAddScalarFloat32(work2, 30.0f, dst, n));
  });
}

void CQArrayMath::PhaseDeg(const CQComplex* src, float* dst, int n) {
  Named("CQArrayMath::PhaseDeg", [&] {
    NeedInput(src);
    NeedInput(dst);
    NeedCount(n);
    Check(VectorPhaseComplexFloat32(AsPrimitive(src), dst, n));
    // Converts radians to degrees in place; 57.29578 is 180/pi.
    Check(VectorMultiplyScalarInPlaceFloat32(57.29578f, dst, n));
  });
}

void CQArrayMath::UnwrapPhaseDeg(const CQComplex* src, float* dst, int n) {
  Named("CQArrayMath::UnwrapPhaseDeg", [&] {
    NeedInput(src);
    NeedInput(dst);
    NeedCount(n);
    PhaseDeg(src, dst, n);
    // Total correction so far, in whole turns. Kept as a double, its multiples of 360 stay exact
    // far longer than they would in a float.
    double offset = 0.0;
    // Starting from the first sample makes the first step zero, so the output begins at the
    // wrapped phase of src[0].
    float prev = dst[0];
    for (int i = 0; i < n; ++i) {
      const float cur = dst[i];
      const float d = cur - prev;  // neighbouring wrapped phases
      // A step beyond half a turn is taken as a wrap. Phases 170, -170, -150 step by -340 and then
      // 20: the first step adds 360 to the offset, giving 170, 190, 210. A step of exactly 180
      // either way is left as it is.
      if (d > 180.0f) {
        offset -= 360.0;
      } else if (d < -180.0f) {
        offset += 360.0;
      }
      dst[i] = static_cast<float>(static_cast<double>(cur) + offset);
      // Has to be the wrapped value, not the corrected one just stored in dst: the wrap test
      // compares neighbouring raw phases, and the offset already carries the earlier turns.
      prev = cur;
    }
  });
}

void CQArrayMath::DerivUnwrapPhaseDeg(const CQComplex* src, float* dst, int n, double sampleRate) {
  Named("CQArrayMath::DerivUnwrapPhaseDeg", [&] {
    NeedInput(src);
    NeedInput(dst);
    NeedCount(n);
    UnwrapPhaseDeg(src, dst, n);
    // Needed before the code below, which would read dst[-1] for a single sample.
    if (n == 1) {
      dst[0] = 0.0f;  // one sample has no phase step: no frequency to report
      return;
    }
    // Differences are taken in place going forward, so dst[i + 1] still holds a phase when it is
    // read.
    for (int i = 0; i < n - 1; ++i) {
      dst[i] = dst[i + 1] - dst[i];
    }
    // There are only n - 1 steps for n samples, so the last one is repeated to fill the array.
    dst[n - 1] = dst[n - 2];
    // Degrees per sample to cycles per second: pi/180 over 2*pi is 1/360, times the sample rate.
    // At 1000 samples per second a step of 90 degrees gives 250 Hz.
    const float toHz = static_cast<float>(sampleRate * 0.0174532925199 / 6.28318530718);
    Check(VectorMultiplyScalarInPlaceFloat32(toHz, dst, n));
  });
}

// ---- normalisation and limits -----------------------------------------------

namespace {

// Brings values whose largest magnitude is peak (> 0) to a peak of one. The
// reciprocal of a peak below about 3e-39 (a denormal) is infinite as a float,
// which would turn every value into an infinity or NaN: such arrays are
// divided value by value instead.
void ScaleToPeak(float* data, int n, float peak) {
  const float factor = 1.0f / peak;
  if (std::isfinite(factor)) {
    CQArrayMath::ArrayScalarMult(data, factor, n);
    return;
  }
  // Dividing directly never forms the infinite reciprocal: with a peak of 1e-39, a value of 5e-40
  // still becomes about 0.5.
  for (int i = 0; i < n; ++i) data[i] /= peak;
}

}  // namespace

void CQArrayMath::NormalizeToOne(float* data, int n) {
  Named("CQArrayMath::NormalizeToOne", [&] {
    NeedInput(data);
    NeedCount(n);
    const float mx = FindMax(data, n, nullptr);
    const float mn = FindMin(data, n, nullptr);
    // The largest magnitude is at one of the two extremes, so no array of absolute values is
    // needed. For -4 and 2 the peak is 4 and the result is -1 and 0.5.
    const float m = std::max(std::fabs(mn), std::fabs(mx));
    if (m > 0.0f) {  // an all-zero array stays zero
      ScaleToPeak(data, n, m);
    }
  });
}

void CQArrayMath::NormalizeToOne(CQComplex* data, int n) {
  Named("CQArrayMath::NormalizeToOne", [&] {
    NeedInput(data);
    NeedCount(n);
    // The largest |I| or |Q|: the extremes over all 2n interleaved parts.
    const float* parts = reinterpret_cast<const float*>(data);
    const float mx = FindMax(parts, 2 * n, nullptr);
    const float mn = FindMin(parts, 2 * n, nullptr);
    const float m = std::max(std::fabs(mn), std::fabs(mx));
    if (m > 0.0f) {
      ScaleToPeak(reinterpret_cast<float*>(data), 2 * n, m);
    }
  });
}

void CQArrayMath::LimitMaxValue(const int32_t* src, int level, int32_t* dst, int n) {
  Named("CQArrayMath::LimitMaxValue", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorThresholdGreaterInt32(src, dst, n, level));
  });
}

// Caps values above level and leaves the rest: with level 10, 12 becomes 10 and 7 stays. The
// result passes through a scratch array, so data changes only once the primitive has succeeded.
void CQArrayMath::LimitMaxValue(float* data, float level, int n) {
  Named("CQArrayMath::LimitMaxValue", [&] {
    NeedInput(data);
    NeedCount(n);
    Temp<float> t(AllocFloat(n));
    Check(VectorThresholdGreaterFloat32(data, t.get(), n, level));
    Check(VectorCopyFloat32(t.get(), data, n));
  });
}

void CQArrayMath::LimitMaxValue(const float* src, float level, float* dst, int n) {
  Named("CQArrayMath::LimitMaxValue", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorThresholdGreaterFloat32(src, dst, n, level));
  });
}

void CQArrayMath::LimitMaxValue(double* data, double level, int n) {
  Named("CQArrayMath::LimitMaxValue", [&] {
    NeedInput(data);
    NeedCount(n);
    Temp<double> t(AllocDouble(n));
    Check(VectorThresholdGreaterFloat64(data, t.get(), n, level));
    Check(VectorCopyFloat64(t.get(), data, n));
  });
}

void CQArrayMath::LimitMinValue(const int32_t* src, int /*level*/, int32_t* dst, int n) {
  Named("CQArrayMath::LimitMinValue", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorThresholdLessInt32(src, dst, n, 0));
  });
}

// The mirror of LimitMaxValue: values below level are raised to it, so with level -100 a -130
// becomes -100 and a -90 stays.
void CQArrayMath::LimitMinValue(float* data, float level, int n) {
  Named("CQArrayMath::LimitMinValue", [&] {
    NeedInput(data);
    NeedCount(n);
    Temp<float> t(AllocFloat(n));
    Check(VectorThresholdLessFloat32(data, t.get(), n, level));
    Check(VectorCopyFloat32(t.get(), data, n));
  });
}

void CQArrayMath::LimitMinValue(const float* src, float level, float* dst, int n) {
  Named("CQArrayMath::LimitMinValue", [&] {
    NeedInput(src);
    NeedOutput(dst);
    NeedCount(n);
    Check(VectorThresholdLessFloat32(src, dst, n, level));
  });
}

void CQArrayMath::LimitMinValue(double* data, double level, int n) {
  Named("CQArrayMath::LimitMinValue", [&] {
    NeedInput(data);
    NeedCount(n);
    // As in the float version, the scratch array keeps data intact if the threshold step reports
    // an error.
    Temp<double> t(AllocDouble(n));
    Check(VectorThresholdLessFloat64(data, t.get(), n, level));
    Check(VectorCopyFloat64(t.get(), data, n));
  });
}
