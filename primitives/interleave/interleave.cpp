// Entry points and dispatch tables of the four-way interleave and the scaling
// into interleaved frames.
#include "primitives/interleave/interleave.h"

#include "cpu/dispatch.h"
#include "primitives/interleave/interleave_classes.h"

namespace {

using InterleaveFourFn = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int32_t,
                                     bool);

using ScaleInterleaveFourFn = int32_t (*)(const float*, const float*, const float*, const float*, float, int32_t*,
                                          int32_t, bool);

// Both tables are called like functions with the arguments of their entry point, so a signature
// change must reach the function type, the class members and the entry point together.
LV_DISPATCH_TABLE_OF(kInterleaveFourTable, InterleaveFourFn, VectorInterleaveFourInt32);
LV_DISPATCH_TABLE_OF(kScaleInterleaveFourTable, ScaleInterleaveFourFn, VectorScaleInterleaveFourInt16);

}  // namespace

// The destination needs room for 4n words. With n = 2 the order is src0[0], src1[0], src2[0],
// src3[0], src0[1], src1[1], src2[1], src3[1].
int32_t VectorInterleaveFourInt32(const int32_t* src0, const int32_t* src1, const int32_t* src2, const int32_t* src3,
                                  int32_t* dst, int32_t n, bool streaming) {
  return kInterleaveFourTable(src0, src1, src2, src3, dst, n, streaming);
}

// With gain 2, a source pair (1.7, -1.7) becomes (3, -3).
int32_t VectorScaleInterleaveFourInt16(const float* src0, const float* src1, const float* src2, const float* src3,
                                       float gain, int32_t* dst, int32_t n, bool streaming) {
  return kScaleInterleaveFourTable(src0, src1, src2, src3, gain, dst, n, streaming);
}
