// Pages kept for the next step: while a pass runs, the keeper maps the
// large blocks itself, and a block that a step frees is not handed back to
// the kernel (which would clear its pages again for the next block, one
// fault at a time) but kept, pages and all. The next request takes kept
// pages: a kept block of about its size as it is, the front of a larger one,
// or, when every kept piece is smaller, a new mapping into which the kernel
// moves kept pieces (mremap hands over page tables; nothing is copied,
// faulted or cleared), with new pages only for the rest. So a pass faults in
// about the most it has in use at once, whatever the sizes its steps ask for.
// The kept pages are the pass's work area: it grows to the largest need of
// its steps and is released when the pass ends (the last open KeepWorkBlocks
// closes). New pages are mapped only when no kept page is left, so blocks in
// use and kept together never hold more than the pass has had in use at once
// (keeping never raises the pass's peak); they also stay within the limit the
// pass gives, beyond which freed pages are released. Outside a pass every
// block comes from the heap and goes back to it at once; so does every block
// under AddressSanitizer, whose heap sees a block's bounds, lifetime and leaks
// (the keeper's own tests map there too, with kept pages poisoned).
//
// CQArrayMath's allocation and Free go through here; the keeper is shared by
// every thread (the chains of a pass run side by side and their blocks are
// the same sizes).
#pragma once

#include <cstdint>

namespace lv_arrays {

// Blocks smaller than this go straight to the heap and back (the C heap
// keeps and reuses small blocks itself).
inline constexpr int64_t kSmallestKeptBlock = int64_t{64} << 10;

// Keeps freed blocks while it lives (scopes nest and may live on several
// threads; the first one's limit holds until the last one closes, which
// releases every kept block).
class KeepWorkBlocks {
 public:
  // limitBytes: the most that blocks in use and kept may hold together;
  // pages freed beyond it are released.
  explicit KeepWorkBlocks(int64_t limitBytes);
  ~KeepWorkBlocks();
  KeepWorkBlocks(const KeepWorkBlocks&) = delete;
  KeepWorkBlocks& operator=(const KeepWorkBlocks&) = delete;
};

// A block of at least `bytes` (64-byte aligned). In a pass: mapped by the
// keeper, from kept pages where there are any (whole pages); outside a pass:
// fresh(n). Null when no memory is left.
void* TakeWorkBlock(int64_t bytes, void* (*fresh)(int32_t), int32_t n);

// Frees a block: its pages kept while a KeepWorkBlocks is open and the keeper
// mapped it, else unmapped or handed back to the heap. Null does nothing.
void GiveWorkBlock(void* block);

// The bytes of the pages kept now (for tests and benchmarks).
int64_t KeptWorkBlockBytes();

// Tells `observer` of every change in the bytes the keeper has mapped (kept
// and in use), so that a program counting its heap counts these too
// (tests/support/counted_heap.cpp). Null stops it.
void ObserveMappedWorkBlocks(void (*observer)(int64_t delta));

}  // namespace lv_arrays
