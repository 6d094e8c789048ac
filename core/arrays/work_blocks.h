// Sample blocks kept for the next step: while a pass runs, a large block that
// a step frees is not handed back to the C heap (which maps blocks of that
// size afresh for every request and unmaps them on free, so that every step
// faulted its pages in again) but kept, and the next request of about its
// size takes it back with its pages already present. The kept blocks are the
// pass's work area: it grows to the largest need of its steps and is
// released when the pass ends (the last open KeepWorkBlocks closes). Blocks
// in use and kept together stay within the most the pass has had in use at
// once (so keeping never raises the pass's peak) and within the limit the
// pass gives; kept blocks go first, oldest first, when a new block would pass
// either. Outside a pass every
// block goes back to the heap at once, as before.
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
  // limitBytes: the most that blocks in use and kept may hold together
  // before kept blocks are released for a new one.
  explicit KeepWorkBlocks(int64_t limitBytes);
  ~KeepWorkBlocks();
  KeepWorkBlocks(const KeepWorkBlocks&) = delete;
  KeepWorkBlocks& operator=(const KeepWorkBlocks&) = delete;
};

// A block of at least `bytes` (64-byte aligned): a kept one of at most a
// sixteenth more, or a new one from fresh(n). Null when fresh fails.
void* TakeWorkBlock(int64_t bytes, void* (*fresh)(int32_t), int32_t n);

// Frees a block: kept while a KeepWorkBlocks is open and the block came from
// TakeWorkBlock, else handed back to the heap. Null does nothing.
void GiveWorkBlock(void* block);

// The bytes of the blocks kept now (for tests and benchmarks).
int64_t KeptWorkBlockBytes();

}  // namespace lv_arrays
