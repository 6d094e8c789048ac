/*
 * Owns blocks of complex samples and derives new arrays from them: parts, levels, phases, time
 * values and windows. The Set overloads that copy samples go through Store, which keeps, replaces
 * or drops the block; padding and trimming go through Pad on the same data_ and numPoints_ pair.
 * The timed class wraps these calls and moves timeOrigin_ so that the remaining samples keep their
 * times. Derived arrays are built under a unique_ptr and released to the caller only once
 * complete.
 */
#include "core/arrays/carray.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/array_math.h"
#include "core/arrays/farray.h"
#include "core/arrays/padding.h"
#include "core/arrays/scratch.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/on_exit.h"

namespace {

// The operations Pad works with. Allocation and release both go through CQArrayMath, so a block
// made by Pad can be freed by Clear or the destructor, and the other way round. Changing one side
// alone would mismatch them.
struct ComplexTraits {
  using Element = CQComplex;
  static CQComplex* Alloc(int n) { return CQArrayMath::AllocComplex(n); }
  static void Free(CQComplex* p) { CQArrayMath::Free(p); }
  static void Zero(CQComplex* p, int n) { CQArrayMath::ZeroFill(p, n); }
  static void Copy(const CQComplex* s, CQComplex* d, int n) { CQArrayMath::CopyArray(s, d, n); }
};
using Pad = lv_arrays::Padding<ComplexTraits>;
using lv_arrays::Named;

// A float view of the samples through a temporary buffer, stored into a new CQFArray.
template <typename Fill>
CQFArray* MakeFloatCopy(const char* name, int n, Fill&& fill) {
  // The scratch buffer lives only inside this call, which works because Set copies the values into
  // a block of its own. Set refuses fewer than 1 point, so an empty array ends in an error here
  // and not in an empty result.
  return Named(name, [&] {
    auto result = std::make_unique<CQFArray>();
    lv_arrays::Scratch<float> temp(n);
    fill(temp.get());
    result->Set(temp.get(), n);
    return result.release();
  });
}

// Takes a float view made by CQCArray and returns it as a new CQFArrayTD
// with the given rate and origin.
CQFArrayTD* WithTimeAxis(CQFArray* view, double sampleRate, double timeOrigin) {
  // The view is owned from here on and deleted on every path, also when Set throws, so the caller
  // must not keep or delete it.
  std::unique_ptr<CQFArray> parts(view);
  auto result = std::make_unique<CQFArrayTD>();
  result->Set(parts.get(), sampleRate, timeOrigin);
  return result.release();
}

}  // namespace

CQCArray::~CQCArray() { CQArrayMath::Free(data_); }

// Pointer and count are reset together, because Store and SetSize build on the pair null and 0 as
// the empty state. The valid flag, and in the timed class the rate and origin, stay as they are.
void CQCArray::Clear() {
  CQArrayMath::Free(data_);
  data_ = nullptr;
  numPoints_ = 0;
}

void CQCArray::PrependZeroData(int n) {
  Named("CQCArray::PrependZeroData", [&] { Pad::Prepend(data_, numPoints_, n, nullptr); });
}

void CQCArray::AppendZeroData(int n) {
  Named("CQCArray::AppendZeroData", [&] { Pad::Append(data_, numPoints_, n, nullptr); });
}

void CQCArray::RemoveData(int front, int back) {
  Named("CQCArray::RemoveData", [&] { Pad::Remove(data_, numPoints_, front, back); });
}

void CQCArray::SkipNumPoints(int n) {
  Named("CQCArray::SkipNumPoints", [&] { Pad::Skip(data_, numPoints_, n); });
}

void CQCArray::LimitToNumPoints(int n) {
  Named("CQCArray::LimitToNumPoints", [&] { Pad::Limit(data_, numPoints_, n); });
}

template <typename CopyInto>
void CQCArray::Store(bool hasSource, int n, CopyInto&& copyInto) {
  lv::Named("CQCArray::Set", [&] {
    lv::OnError undo([&] { Clear(); });
    // With an unchanged count the block is reused, so pointers from GetDataPtr still hold. Going
    // from 100 to 50 samples frees the old block and allocates another, and such pointers are
    // dead.
    if (n != numPoints_) {
      Clear();
    }
    // A count of 0 or less is no error in the untimed forms: the array is already empty at this
    // point.
    if (!hasSource || n <= 0) {
      return;
    }
    if (data_ == nullptr) {
      data_ = CQArrayMath::AllocComplex(n);
    }
    copyInto(data_);
    // New samples make the array valid, so code that carries over a flag from elsewhere has to do
    // it after Set.
    valid_ = true;
    numPoints_ = n;
  });
}

void CQCArray::Set(const CQComplex* data, int n) {
  Store(data != nullptr, n, [&](CQComplex* block) { CQArrayMath::CopyArray(data, block, n); });
}

void CQCArray::Set(const float* re, const float* im, int n) {
  Store(re != nullptr && im != nullptr, n, [&](CQComplex* block) { CQArrayMath::CopyArray(re, im, block, n); });
}

// Samples survive only when the count stays the same. A new block is not zero filled here, and the
// valid flag is not touched, so the caller has to write the samples before reading them.
void CQCArray::SetSize(int n) {
  lv::Named("CQCArray::SetSize", [&] {
    lv::OnError undo([&] { Clear(); });
    if (n < 0) {
      throw new CQError("Invalid number of input points.");
    }
    if (n == numPoints_) {
      return;
    }
    Clear();
    if (n > 0) {
      data_ = CQArrayMath::AllocComplex(n);
      numPoints_ = n;
    }
  });
}

CQFArray* CQCArray::MakeCopyOfReal() const {
  return MakeFloatCopy("CQCArray::MakeCopyOfReal", numPoints_,
                       [&](float* t) { CQArrayMath::CopyArray(data_, t, numPoints_); });
}

CQFArray* CQCArray::MakeCopyOfImag() const {
  return MakeFloatCopy("CQCArray::MakeCopyOfImag", numPoints_, [&](float* t) {
    // Split into both parts; the real parts go into a scratch buffer.
    lv_arrays::Scratch<float> re(numPoints_);
    CQArrayMath::CopyArray(data_, re.get(), t, numPoints_);
  });
}

// The floor of -200 is passed because a zero sample has no finite level in dB.
CQFArray* CQCArray::MakeCopyOfMagdB20() const {
  return MakeFloatCopy("CQCArray::MakeCopyOfMagdB20", numPoints_,
                       [&](float* t) { CQArrayMath::LogMagdB20(data_, t, numPoints_, -200.0f); });
}

CQFArray* CQCArray::MakeCopyOfMagdBm() const {
  return MakeFloatCopy("CQCArray::MakeCopyOfMagdBm", numPoints_,
                       [&](float* t) { CQArrayMath::LogMagdBm(data_, t, numPoints_, -200.0f); });
}

CQFArray* CQCArray::MakeCopyOfPhaseDeg() const {
  return MakeFloatCopy("CQCArray::MakeCopyOfPhaseDeg", numPoints_,
                       [&](float* t) { CQArrayMath::PhaseDeg(data_, t, numPoints_); });
}

CQFArray* CQCArray::MakeCopyOfUnwrappedPhaseDeg() const {
  return MakeFloatCopy("CQCArray::MakeCopyOfUnwrappedPhaseDeg", numPoints_,
                       [&](float* t) { CQArrayMath::UnwrapPhaseDeg(data_, t, numPoints_); });
}

// ---- CQCArrayTD -----------------------------------------------------------------

CQCArrayTD::CQCArrayTD(int n) {
  lv::Named("CQCArrayTD::CQCArrayTD", [&] {
    // The base destructor still runs when this constructor throws. Clear leaves data_ null, so the
    // block is not freed a second time.
    lv::OnError undo([&] { Clear(); });
    data_ = CQArrayMath::AllocComplex(n);
    numPoints_ = n;
    CQArrayMath::ZeroFill(data_, n);
  });
}

void CQCArrayTD::PrependZeroData(int n) {
  Named("CQCArrayTD::PrependZeroData", [&] {
    CQCArray::PrependZeroData(n);
    // Moves the origin back by the length of the new zeros: 100 zeros at 1000 samples per second
    // make it 0.1 s earlier, and the old first sample, now at index 100, keeps its time. If the
    // base call throws, the origin is unchanged.
    timeOrigin_ -= n / sampleRate_;
  });
}

void CQCArrayTD::SkipNumPoints(int n) {
  Named("CQCArrayTD::SkipNumPoints", [&] {
    CQCArray::SkipNumPoints(n);
    timeOrigin_ += n / sampleRate_;
  });
}

void CQCArrayTD::Set(const CQComplex* data, int n, double sampleRate, double timeOrigin) {
  Named("CQCArrayTD::Set", [&] {
    if (data == nullptr) {
      throw new CQError("Null pointer to data.");
    }
    if (n <= 0) {
      throw new CQError("Invalid number of input points.");
    }
    // The negated comparison refuses NaN as well as 0 and negative rates. The checks come before
    // any change, so refused arguments leave samples, rate and origin as they were.
    if (!(sampleRate > 0.0)) {
      throw new CQError("Invalid sample rate.");
    }
    CQCArray::Set(data, n);
    sampleRate_ = sampleRate;
    timeOrigin_ = timeOrigin;
  });
}

void CQCArrayTD::Set(const float* re, const float* im, int n, double sampleRate, double timeOrigin) {
  Named("CQCArrayTD::Set", [&] {
    if (re == nullptr || im == nullptr) {
      throw new CQError("Null pointer to data.");
    }
    if (n <= 0) {
      throw new CQError("Invalid number of points.");
    }
    if (!(sampleRate > 0.0)) {
      throw new CQError("Invalid sample rate.");
    }
    CQCArray::Set(re, im, n);
    sampleRate_ = sampleRate;
    timeOrigin_ = timeOrigin;
  });
}

// The null test must come first, since the rate is read through the pointer. An array given itself
// yields false and the callers return quietly, but only if its rate is positive.
bool CQCArrayTD::CheckSourceOf(const CQCArrayTD* self, const CQCArrayTD* other) {
  if (other == nullptr) {
    throw new CQError("Null pointer to data.");
  }
  if (!(other->sampleRate_ > 0.0)) {
    throw new CQError("Invalid sample rate.");
  }
  return other != self;
}

// Has to run after the samples are set, because Store turns valid_ to true and would overwrite the
// flag taken from other.
void CQCArrayTD::TakeAttributesOf(const CQCArrayTD& other) {
  sampleRate_ = other.sampleRate_;
  timeOrigin_ = other.timeOrigin_;
  centerFreq_ = other.centerFreq_;
  bandwidth_ = other.bandwidth_;
  valid_ = other.valid_;
  // The start date and time travels with the samples, so a copy knows when it was recorded.
  startDateTime_ = other.startDateTime_;
}

void CQCArrayTD::SetBySwap(CQCArrayTD* other) {
  Named("CQCArrayTD::SetBySwap", [&] {
    if (!CheckSourceOf(this, other)) {
      return;
    }
    // Block and count must change hands together. If this array held 100 samples and other 400,
    // this one ends with 400 and other with the former 100, still under other's own rate and
    // origin.
    std::swap(data_, other->data_);
    std::swap(numPoints_, other->numPoints_);
    TakeAttributesOf(*other);
  });
}

void CQCArrayTD::Set(const CQCArrayTD* other) {
  Named("CQCArrayTD::Set", [&] {
    if (!CheckSourceOf(this, other)) {
      return;
    }
    CQCArray::Set(other->data_, other->numPoints_);
    TakeAttributesOf(*other);
  });
}

CQCArrayTD* CQCArrayTD::MakeCopy() const {
  return Named("CQCArrayTD::MakeCopy", [&] {
    auto copy = std::make_unique<CQCArrayTD>();
    // Set refuses null data and a rate that is not positive, so copying an empty array throws. It
    // also marks the copy valid, which is why the flag is copied afterwards.
    copy->Set(data_, numPoints_, sampleRate_, timeOrigin_);
    copy->centerFreq_ = centerFreq_;
    copy->bandwidth_ = bandwidth_;
    copy->valid_ = valid_;
    return copy.release();
  });
}

// Returns n samples from index start, with zeros where the window leaves the data. With 10
// samples, start -2 and n 15, first is 0, leading 2 and len 13; 3 of these lie past the end, so
// len becomes 10 and trailing 3, and 2 + 10 + 3 gives 15.
CQCArrayTD* CQCArrayTD::MakeCopyOfSubset(int start, int n) const {
  return Named("CQCArrayTD::MakeCopyOfSubset", [&] {
    const int64_t N = numPoints_;
    const double fs = sampleRate_;
    const int64_t first = std::max(start, 0);
    const int64_t leading = start < 0 ? -static_cast<int64_t>(start) : 0;
    // The sums are done in 64 bits, because a start or n near the limits of int would overflow in
    // 32.
    int64_t len = static_cast<int64_t>(n) + std::min(start, 0);
    int64_t trailing = 0;
    if (first + len > N) {
      trailing = first + len - N;
      len -= trailing;
    }
    auto copy = std::make_unique<CQCArrayTD>();
    // The time of the first copied sample, not of the window. For a negative start this is the old
    // origin, and prepending the leading zeros below moves it back to the window's start.
    const double origin = static_cast<double>(first) / fs + timeOrigin_;
    if (len >= 1) {
      copy->Set(data_ + first, static_cast<int>(len), fs, origin);
    } else {
      copy->sampleRate_ = fs;
      // No zeros are prepended on this path, so the origin comes from start itself. Rate and
      // origin are stored directly because Set would refuse a window without samples. With 10
      // samples, start 12 and n 5, len is -2 and the case ends here.
      copy->timeOrigin_ = static_cast<double>(start) / fs + timeOrigin_;
      // A window wholly outside the data is n zeros.
      if (n >= 1) {
        copy->AppendZeroData(n);
      }
      copy->valid_ = valid_;
      copy->centerFreq_ = centerFreq_;
      copy->bandwidth_ = bandwidth_;
      return copy.release();
    }
    copy->valid_ = valid_;
    copy->centerFreq_ = centerFreq_;
    copy->bandwidth_ = bandwidth_;
    // Must follow Set: the timed PrependZeroData needs the copy's rate to shift its origin.
    // Appending leaves the origin alone.
    if (leading > 0) {
      copy->PrependZeroData(static_cast<int>(leading));
    }
    if (trailing > 0) {
      copy->CQCArray::AppendZeroData(static_cast<int>(trailing));
    }
    return copy.release();
  });
}

CQFArrayTD* CQCArrayTD::MakeCopyOfReal() const {
  return Named("CQCArrayTD::MakeCopyOfReal",
               [&] { return WithTimeAxis(CQCArray::MakeCopyOfReal(), sampleRate_, timeOrigin_); });
}

CQFArrayTD* CQCArrayTD::MakeCopyOfImag() const {
  return Named("CQCArrayTD::MakeCopyOfImag",
               [&] { return WithTimeAxis(CQCArray::MakeCopyOfImag(), sampleRate_, timeOrigin_); });
}

CQFArrayTD* CQCArrayTD::MakeCopyOfDerivUWPhaseDeg() const {
  return Named("CQCArrayTD::MakeCopyOfDerivUWPhaseDeg", [&] {
    auto result = std::make_unique<CQFArrayTD>();
    lv_arrays::Scratch<float> temp(numPoints_);
    CQArrayMath::DerivUnwrapPhaseDeg(data_, temp.get(), numPoints_, sampleRate_);
    result->Set(temp.get(), numPoints_, sampleRate_, timeOrigin_);
    return result.release();
  });
}

CQDArray* CQCArrayTD::MakeCopyOfTime() const {
  return Named("CQCArrayTD::MakeCopyOfTime", [&] {
    auto result = std::make_unique<CQDArray>();
    lv_arrays::Scratch<double> temp(numPoints_);
    for (int i = 0; i < numPoints_; ++i) {
      // Each time is computed from the index, so rounding errors do not add up along the array. At
      // 1000 samples per second and origin 0.5, sample 250 gets 0.75.
      temp[i] = i / sampleRate_ + timeOrigin_;
    }
    result->Set(temp.get(), numPoints_);
    return result.release();
  });
}
