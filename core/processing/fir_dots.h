// The fused middle of the chain's FIR filters: many outputs, each the sum of
// the products of one set of taps with samples read at a fixed offset, with
// the product of each tap rounded to float and the products added in double
// in exactly the order the array sum of the processor class adds a buffer of
// the filter's m products (its partial sums, their folding and its tail).
// The result is therefore bit for bit what multiplying the m samples by the
// taps into a buffer and summing it gives, without the buffer and one output
// at a time.
//
// Taps whose sample is known to be zero (the stuffed zeros of interpolation)
// may be left out: a product of zero leaves a double sum that started at +0.0
// unchanged. Every tap and every sample that is read must be finite (a product
// with an infinite sample would differ from the complex product in its other
// part); callers check this and otherwise take the buffer-and-sum road.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/arrays/complex.h"

struct FirDots {
  int32_t m = 0;                       // the filter's number of taps (shape of the sum)
  int32_t numEntries = 0;              // taps taken part, at most kMaxEntries
  const int32_t* k = nullptr;          // their indices 0..m-1, ascending
  const float* taps = nullptr;         // their values
  const CQComplex* const* src = nullptr;  // output o reads src[e][o] for entry e
  int32_t count = 0;                   // outputs
  CQComplex* out = nullptr;            // output o goes to out[o * outStride]
  ptrdiff_t outStride = 1;

  static constexpr int32_t kMinTaps = 16;
  static constexpr int32_t kMaxTaps = 512;
  static constexpr int32_t kMaxEntries = 512;
};

// Computes the outputs of d with the dispatched class's order of additions.
void FirDotsComplexFloat32(const FirDots& d);
