// Entry point and dispatch table of the fused FIR sums.
#include "core/processing/fir_dots.h"

#include "core/processing/fir_dots_classes.h"
#include "cpu/dispatch.h"

namespace {

using FirDotsFn = void (*)(const FirDots&);

LV_DISPATCH_TABLE_OF(kFirDotsTable, FirDotsFn, FirDotsComplexFloat32);

}  // namespace

void FirDotsComplexFloat32(const FirDots& d) { kFirDotsTable(d); }
