// The per-class members of the fused FIR sums (FirDotsComplexFloat32Sse2 ...
// Avx512), each built from fir_dots_body.inl by its class's file. For the
// dispatch table in fir_dots.cpp and for tests.
#pragma once

#include "core/processing/fir_dots.h"
#include "cpu/dispatch.h"

LV_DECLARE_CLASSES(void, FirDotsComplexFloat32, (const FirDots& d));
