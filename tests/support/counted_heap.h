// Counting of every heap byte a program holds, for the programs that bound a
// peak (a test) or report one (a benchmark). Linking counted_heap.cpp into a
// program replaces malloc and its relatives with wrappers around glibc's own
// entry points, so the count has every byte: ours, the standard library's,
// the FFT plans', and the pages a pass's work-block keeper maps
// (core/arrays/work_blocks.h). Under the address and thread sanitizers,
// which replace malloc themselves, nothing is replaced and kHeapCounted is
// false.
#pragma once

#include <cstdint>

namespace lv_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kHeapCounted = false;
#else
inline constexpr bool kHeapCounted = true;
#endif

// The bytes held now (usable sizes of the live blocks).
int64_t LiveHeapBytes();

// The most bytes held at once since the last ResetHeapPeak.
int64_t PeakHeapBytes();

// Starts a new high-water mark from what is held now.
void ResetHeapPeak();

}  // namespace lv_test
