// The per-class members of the four-way interleave and of the scaling into
// interleaved frames (VectorInterleaveFourInt32Sse2 ... Avx512,
// VectorScaleInterleaveFourInt16Sse2 ... Avx512), each built from
// interleave_body.inl by its class's file. For the dispatch table in
// interleave.cpp and for tests; everyone else calls interleave.h.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"

LV_DECLARE_CLASSES(int32_t, VectorInterleaveFourInt32,
                   (const int32_t* src0, const int32_t* src1, const int32_t* src2, const int32_t* src3, int32_t* dst,
                    int32_t n, bool streaming));
LV_DECLARE_CLASSES(int32_t, VectorScaleInterleaveFourInt16,
                   (const float* src0, const float* src1, const float* src2, const float* src3, float gain,
                    int32_t* dst, int32_t n, bool streaming));
