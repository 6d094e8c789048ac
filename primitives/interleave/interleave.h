// Interleaving four vectors of 32-bit words into one: dst[4k + c] = srcc[k]
// for k < n, i.e. 16-byte frames of one word from each source in source
// order. The words are moved, never interpreted: every bit pattern (as int16
// pairs, floats or NaN payloads) arrives exactly as it was.
//
// With streaming set, a destination aligned to 16 bytes is written with
// non-temporal stores: every frame in classes 0-3 (16-byte stores), whole
// 64-byte lines in classes 4-7 (32- and 64-byte stores; the frames before
// the first line boundary and after the last whole line with ordinary
// stores, so that no line mixes the two kinds). The call does not fence:
// after its last streaming call the caller issues one store fence
// (_mm_sfence) before the data is handed on, so that a long run of calls
// pays for one fence, not one per call. A destination that is not 16-byte
// aligned, or streaming clear, gets ordinary stores only.
//
// Statuses: StatusOk; StatusNullPointer (-8) when any pointer is null, then
// StatusBadCount (-6) when n <= 0. Nothing is written on an error.
#pragma once

#include <cstdint>

int32_t VectorInterleaveFourInt32(const int32_t* src0, const int32_t* src1, const int32_t* src2, const int32_t* src3,
                                  int32_t* dst, int32_t n, bool streaming);

// Scaling four complex waveforms into interleaved 16-bit frames in one pass:
// srcc holds 2n floats (n samples, real then imaginary part), and frame k of
// dst (16 bytes) gets, for c = 0..3, the int16 pair of srcc[2k] and
// srcc[2k + 1], each multiplied by gain (a single-precision product under the
// caller's rounding control), truncated toward zero and saturated to
// -32768..32767; a NaN product gives -32768. Every class gives the same
// bits. The control and status register is neither read nor written (the
// work may raise exception flags). Streaming, the destination alignment rule
// and the fence are as for VectorInterleaveFourInt32; the statuses too.
int32_t VectorScaleInterleaveFourInt16(const float* src0, const float* src1, const float* src2, const float* src3,
                                       float gain, int32_t* dst, int32_t n, bool streaming);
