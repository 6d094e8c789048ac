// Entry point and dispatch table of the four-way interleave.
#include "primitives/interleave/interleave.h"

#include "cpu/dispatch.h"
#include "primitives/interleave/interleave_classes.h"

namespace {

using InterleaveFourFn = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int32_t,
                                     bool);

LV_DISPATCH_TABLE_OF(kInterleaveFourTable, InterleaveFourFn, VectorInterleaveFourInt32);

}  // namespace

int32_t VectorInterleaveFourInt32(const int32_t* src0, const int32_t* src1, const int32_t* src2, const int32_t* src3,
                                  int32_t* dst, int32_t n, bool streaming) {
  return kInterleaveFourTable(src0, src1, src2, src3, dst, n, streaming);
}
