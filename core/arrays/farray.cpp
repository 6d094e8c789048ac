/*
 * Owns blocks of float and double samples and fills them by copying from the caller. Padding and
 * trimming go through the Padding template, with one traits type per element type. The Set and
 * SetSize methods of the untimed classes guard their work so that an error leaves the array empty.
 * The timed float class checks its arguments first, lets the base class do the work and then
 * updates rate or origin.
 */
#include "core/arrays/farray.h"

#include "core/array_math.h"
#include "core/arrays/padding.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/on_exit.h"

namespace {

// Allocation and release are a matching pair in CQArrayMath, the same one that Set, SetSize, Clear
// and the destructor use on these blocks.
struct FloatTraits {
  using Element = float;
  static float* Alloc(int n) { return CQArrayMath::AllocFloat(n); }
  static void Free(float* p) { CQArrayMath::Free(p); }
  static void Zero(float* p, int n) { CQArrayMath::ZeroFill(p, n); }
  static void Copy(const float* s, float* d, int n) { CQArrayMath::CopyArray(s, d, n); }
};

struct DoubleTraits {
  using Element = double;
  static double* Alloc(int n) { return CQArrayMath::AllocDouble(n); }
  static void Free(double* p) { CQArrayMath::Free(p); }
  static void Zero(double* p, int n) { CQArrayMath::ZeroFill(p, n); }
  static void Copy(const double* s, double* d, int n) { CQArrayMath::CopyArray(s, d, n); }
};

using FPad = lv_arrays::Padding<FloatTraits>;
using DPad = lv_arrays::Padding<DoubleTraits>;
using lv_arrays::Named;

// Handed to Prepend and Append by the float and double arrays, where the complex arrays pass null.
constexpr const char* kPrependEmpty = "Attempt to prepend zeros to non-existent data.";
constexpr const char* kAppendEmpty = "Attempt to append zeros to non-existent data.";

}  // namespace

// ---- CQFArray -------------------------------------------------------------------

CQFArray::~CQFArray() { CQArrayMath::Free(data_); }

void CQFArray::Clear() {
  CQArrayMath::Free(data_);
  data_ = nullptr;
  numPoints_ = 0;
}

void CQFArray::PrependZeroData(int n) {
  Named("CQFArray::PrependZeroData", [&] { FPad::Prepend(data_, numPoints_, n, kPrependEmpty); });
}

void CQFArray::AppendZeroData(int n) {
  Named("CQFArray::AppendZeroData", [&] { FPad::Append(data_, numPoints_, n, kAppendEmpty); });
}

void CQFArray::SkipNumPoints(int n) {
  Named("CQFArray::SkipNumPoints", [&] { FPad::Skip(data_, numPoints_, n); });
}

void CQFArray::LimitToNumPoints(int n) {
  Named("CQFArray::LimitToNumPoints", [&] { FPad::Limit(data_, numPoints_, n); });
}

void CQFArray::Set(const float* values, int n) {
  lv::Named("CQFArray::Set", [&] {
    // Covers the argument checks too: a null pointer or a count below 1 does not just fail, it
    // also discards the samples held so far.
    lv::OnError undo([&] { Clear(); });
    if (values == nullptr) {
      throw new CQError("Null pointer to data.");
    }
    if (n < 1) {
      throw new CQError("Invalid number of input points.");
    }
    if (values == data_ && n == numPoints_) {
      return;  // setting an array from its own values
    }
    // The new block is filled before the old one is released, so values may point into this
    // array's own samples, for example to keep only a middle part. Calling Clear first would free
    // the source before the copy.
    float* block = CQArrayMath::AllocFloat(n);
    try {
      CQArrayMath::CopyArray(values, block, n);
    } catch (CQError*) {
      // The block is not yet in data_, so the guard, which only clears the array, would leak it.
      CQArrayMath::Free(block);
      throw;
    }
    Clear();
    data_ = block;
    numPoints_ = n;
  });
}

void CQFArray::SetSize(int n) {
  lv::Named("CQFArray::SetSize", [&] {
    lv::OnError undo([&] { Clear(); });
    // An unchanged count keeps block and samples. With any other count the old samples are gone,
    // and a new block is not zero filled here.
    if (n == numPoints_) {
      return;
    }
    if (n < 0) {
      throw new CQError("Invalid number of input points.");
    }
    Clear();
    if (n > 0) {
      data_ = CQArrayMath::AllocFloat(n);
      numPoints_ = n;
    }
  });
}

// ---- CQFArrayTD -----------------------------------------------------------------

void CQFArrayTD::PrependZeroData(int n) {
  Named("CQFArrayTD::PrependZeroData", [&] {
    CQFArray::PrependZeroData(n);
    // Keeps the old samples at their times: with 200 zeros at 1000 samples per second the origin
    // moves back 0.2 s. It comes after the base call, so an error there leaves it alone.
    timeOrigin_ -= n / sampleRate_;
  });
}

void CQFArrayTD::SkipNumPoints(int n) {
  Named("CQFArrayTD::SkipNumPoints", [&] {
    CQFArray::SkipNumPoints(n);
    timeOrigin_ += n / sampleRate_;
  });
}

void CQFArrayTD::Set(const float* values, int n, double sampleRate, double timeOrigin) {
  Named("CQFArrayTD::Set", [&] {
    if (values == nullptr) {
      throw new CQError("Null pointer to data.");
    }
    if (n <= 0) {
      throw new CQError("Invalid number of input points.");
    }
    // The comparison is negated so that NaN is refused too. Bad arguments are caught before the
    // base Set, whose guard would otherwise empty the array.
    if (!(sampleRate > 0.0)) {
      throw new CQError("Invalid sample rate.");
    }
    CQFArray::Set(values, n);
    sampleRate_ = sampleRate;
    timeOrigin_ = timeOrigin;
  });
}

void CQFArrayTD::Set(const CQFArray* other, double sampleRate, double timeOrigin) {
  Named("CQFArrayTD::Set", [&] {
    if (other == nullptr) {
      throw new CQError("Null pointer to data.");
    }
    if (!(sampleRate > 0.0)) {
      throw new CQError("Invalid sample rate.");
    }
    // An empty source has no data pointer, so the base Set throws and this array ends up empty.
    // Given the array itself, the base Set returns at once and only rate and origin change.
    CQFArray::Set(other->GetDataPtr(), other->GetNumPoints());
    sampleRate_ = sampleRate;
    timeOrigin_ = timeOrigin;
  });
}

// ---- CQDArray -------------------------------------------------------------------

CQDArray::~CQDArray() { CQArrayMath::Free(data_); }

void CQDArray::PrependZeroData(int n) {
  Named("CQDArray::PrependZeroData", [&] { DPad::Prepend(data_, numPoints_, n, kPrependEmpty); });
}

void CQDArray::AppendZeroData(int n) {
  Named("CQDArray::AppendZeroData", [&] { DPad::Append(data_, numPoints_, n, kAppendEmpty); });
}

void CQDArray::SkipNumPoints(int n) {
  Named("CQDArray::SkipNumPoints", [&] { DPad::Skip(data_, numPoints_, n); });
}

void CQDArray::LimitToNumPoints(int n) {
  Named("CQDArray::LimitToNumPoints", [&] { DPad::Limit(data_, numPoints_, n); });
}

void CQDArray::Set(const double* values, int n) {
  lv::Named("CQDArray::Set", [&] {
    lv::OnError undo([&] {
      CQArrayMath::Free(data_);
      data_ = nullptr;
      numPoints_ = 0;
    });
    if (values == nullptr) {
      throw new CQError("Null pointer to data.");
    }
    if (n < 1) {
      throw new CQError("Invalid number of input points.");
    }
    // A block of the right size is reused and overwritten in place, unlike in CQFArray::Set. The
    // first call always allocates, since n is at least 1 and an empty array has count 0. If the
    // copy then fails, the guard frees the block and resets the count.
    if (n != numPoints_) {
      double* block = CQArrayMath::AllocDouble(n);
      CQArrayMath::Free(data_);
      data_ = block;
      numPoints_ = n;
    }
    CQArrayMath::CopyArray(values, data_, n);
  });
}
