// The FFT entry points: each reads the dispatch index and jumps to the
// implementation that the class table (fft/fft_class_table.h) wires for the
// process's processor class.
#include "fft/fft.h"

#include "cpu/dispatch.h"
#include "fft/fft_class_table.h"
#include "fft/fft_classes.h"

namespace {

using GetSizeFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);
using InitFn = int32_t (*)(FftSpecComplexFloat32**, int32_t, int32_t, int32_t, uint8_t*, uint8_t*);
using TransformFn = int32_t (*)(const ComplexFloat32*, ComplexFloat32*, const FftSpecComplexFloat32*, uint8_t*);

// Every class's size query and plan initialisation, and the transforms of the
// classes that have them (null elsewhere).
constexpr GetSizeFn kGetSizeOf[] = {LV_CLASS_NAMES(FftGetSizeComplexFloat32)};
constexpr InitFn kInitOf[] = {LV_CLASS_NAMES(FftInitComplexFloat32)};
// The position is the class number, so entry 6 has to be Avx512ManyCore. All entries share one
// signature, so a swapped pair would still compile and run another class's code.
constexpr TransformFn kForwardOf[] = {&FftForwardComplexFloat32Sse2, &FftForwardComplexFloat32Sse3, &FftForwardComplexFloat32Ssse3,
                                      &FftForwardComplexFloat32Sse42, &FftForwardComplexFloat32Avx,
                                      &FftForwardComplexFloat32Avx2, &FftForwardComplexFloat32Avx512ManyCore,
                                      &FftForwardComplexFloat32Avx512};
// Keeps the order of kForwardOf, so that one transformClass value selects a forward and an inverse
// that read the same kind of plan.
constexpr TransformFn kInverseOf[] = {&FftInverseComplexFloat32Sse2, &FftInverseComplexFloat32Sse3, &FftInverseComplexFloat32Ssse3,
                                      &FftInverseComplexFloat32Sse42, &FftInverseComplexFloat32Avx,
                                      &FftInverseComplexFloat32Avx2, &FftInverseComplexFloat32Avx512ManyCore,
                                      &FftInverseComplexFloat32Avx512};

using SlicedFn = int32_t (*)(const ComplexFloat32*, ComplexFloat32*, const FftSpecComplexFloat32*, uint8_t*, int64_t,
                             int32_t, FftRunTasksFn, void*);
// Class 0 has an entry too, although it does not cut its loops: its sliced form runs the plain
// transform on the first work buffer.
constexpr SlicedFn kForwardSlicedOf[] = {LV_CLASS_NAMES(FftForwardComplexFloat32Sliced)};
constexpr SlicedFn kInverseSlicedOf[] = {LV_CLASS_NAMES(FftInverseComplexFloat32Sliced)};

// A class runs the size query, initialisation and transforms of one class, so
// that a plan always matches the transform that reads it.
consteval bool EveryClassHasItsTransforms() {
  for (int c = 0; c < kProcessorClassCount; ++c) {
    // A transformClass of -1 would index out of bounds on the next line, which is not allowed in
    // constant evaluation and so stops the build.
    const int t = kFftClasses[c].transformClass;
    if (!kFftHasTransforms[t]) return false;
    // Catches a class that has transforms of its own but is routed to another's. With class 5 sent
    // to class 0, for example, wired is false while kFftHasTransforms[5] is true, and the build
    // fails.
    if (FftTransformsWired(c) != kFftHasTransforms[c]) return false;
  }
  return true;
}
static_assert(EveryClassHasItsTransforms(), "the class table wires a class to transforms that do not exist");

// Slot c of a dispatch table: the implementation of the class whose transforms class c runs.
#define LV_FFT_SLOT(impl, c) impl[kFftClasses[c].transformClass]
// Spells out classes 0 to 7 in order, so a new class needs a new slot here. Because every table
// below uses this one mapping, size query, initialisation and transforms of a class come from the
// same implementation: class 6 reads transformClass 6 and takes entry 6 of each array.
#define LV_FFT_SLOTS(impl)                                                                                 \
  LV_FFT_SLOT(impl, 0), LV_FFT_SLOT(impl, 1), LV_FFT_SLOT(impl, 2), LV_FFT_SLOT(impl, 3), LV_FFT_SLOT(impl, 4), \
      LV_FFT_SLOT(impl, 5), LV_FFT_SLOT(impl, 6), LV_FFT_SLOT(impl, 7)

// While the dispatch index is still -1, a call goes through the table's init stub, which settles
// the class first.
LV_DISPATCH_TABLE(kFftGetSizeComplexFloat32Table, GetSizeFn, LV_FFT_SLOTS(kGetSizeOf));
LV_DISPATCH_TABLE(kFftInitComplexFloat32Table, InitFn, LV_FFT_SLOTS(kInitOf));
LV_DISPATCH_TABLE(kFftForwardComplexFloat32Table, TransformFn, LV_FFT_SLOTS(kForwardOf));
LV_DISPATCH_TABLE(kFftInverseComplexFloat32Table, TransformFn, LV_FFT_SLOTS(kInverseOf));
LV_DISPATCH_TABLE(kFftForwardComplexFloat32SlicedTable, SlicedFn, LV_FFT_SLOTS(kForwardSlicedOf));
LV_DISPATCH_TABLE(kFftInverseComplexFloat32SlicedTable, SlicedFn, LV_FFT_SLOTS(kInverseSlicedOf));

#undef LV_FFT_SLOTS
#undef LV_FFT_SLOT

}  // namespace

// Ask with the same order, flag and hint that will go to FftInitComplexFloat32, since the sizes
// reported hold for that plan.
int32_t FftGetSizeComplexFloat32(int32_t order, int32_t flag, int32_t hint, int32_t* specBytes, int32_t* initBytes,
                                 int32_t* workBytes) {
  return kFftGetSizeComplexFloat32Table(order, flag, hint, specBytes, initBytes, workBytes);
}

// The plan layout depends on the class chosen at this call. Forcing another class between
// initialisation and transform would give the transform a plan it may not be able to read.
int32_t FftInitComplexFloat32(FftSpecComplexFloat32** spec, int32_t order, int32_t flag, int32_t hint,
                              uint8_t* specMemory, uint8_t* initBuffer) {
  return kFftInitComplexFloat32Table(spec, order, flag, hint, specMemory, initBuffer);
}

int32_t FftForwardComplexFloat32(const ComplexFloat32* src, ComplexFloat32* dst, const FftSpecComplexFloat32* spec,
                                 uint8_t* workBuffer) {
  return kFftForwardComplexFloat32Table(src, dst, spec, workBuffer);
}

int32_t FftInverseComplexFloat32(const ComplexFloat32* src, ComplexFloat32* dst, const FftSpecComplexFloat32* spec,
                                 uint8_t* workBuffer) {
  return kFftInverseComplexFloat32Table(src, dst, spec, workBuffer);
}

// Work memory must reach the end of the last part: with 4 slices, part 3 starts at workBuffer + 3
// * workStride and needs the full reported size from there.
int32_t FftForwardComplexFloat32Sliced(const ComplexFloat32* src, ComplexFloat32* dst,
                                       const FftSpecComplexFloat32* spec, uint8_t* workBuffer, int64_t workStride,
                                       int32_t slices, FftRunTasksFn run, void* runner) {
  return kFftForwardComplexFloat32SlicedTable(src, dst, spec, workBuffer, workStride, slices, run, runner);
}

// The runner must not return before its tasks are finished, because later loops read what earlier
// ones wrote.
int32_t FftInverseComplexFloat32Sliced(const ComplexFloat32* src, ComplexFloat32* dst,
                                       const FftSpecComplexFloat32* spec, uint8_t* workBuffer, int64_t workStride,
                                       int32_t slices, FftRunTasksFn run, void* runner) {
  return kFftInverseComplexFloat32SlicedTable(src, dst, spec, workBuffer, workStride, slices, run, runner);
}
