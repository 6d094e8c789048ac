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
