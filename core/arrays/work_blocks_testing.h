// Test-only access to the pass keeper (work_blocks.h): its state, the most it
// has had in use, the road it takes under AddressSanitizer, and a stand-in for
// the kernel's page moves. Product code uses work_blocks.h alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lv_arrays {

// Pages inside one mapping of the kernel's, and contiguous pages made of such
// runs (a kept piece, or a block in use that the keeper mapped).
struct WorkBlockRun {
  uintptr_t at = 0;
  int64_t bytes = 0;
};
struct WorkBlockPieceState {
  uintptr_t at = 0;
  int64_t bytes = 0;
  std::vector<WorkBlockRun> runs;
};
struct WorkBlockKeeperState {
  std::vector<WorkBlockPieceState> kept;   // oldest first
  std::vector<WorkBlockPieceState> mapped; // blocks in use that the keeper mapped
  int64_t keptBytes = 0;                   // as the keeper counts them
  int64_t inUseBytes = 0;                  // mapped and heap blocks of 64 KiB and more
  int64_t mappedInUseBytes = 0;            // mapped blocks (and blocks being assembled)
  int heapBlocks = 0;                      // blocks in use that came from the heap
};
WorkBlockKeeperState WorkBlockKeeperStateForTesting();

// The most bytes of mapped blocks in use at once (as mappedInUseBytes counts
// them) since the last reset (to the bytes in use then).
int64_t MostMappedWorkBlockBytesInUse();
void ResetMostMappedWorkBlockBytesInUse();

// Whether a pass maps its blocks itself. On by default; off by default under
// AddressSanitizer, whose heap then sees every block's bounds, lifetime and
// leaks. Tests of the keeper turn it on there (kept pages and the tail of a
// block's last page are poisoned). Set only while no pass is open.
void SetPassesMapWorkBlocks(bool on);
bool PassesMapWorkBlocks();

// Replaces the kernel's move of a run of pages (mremap with MREMAP_FIXED onto
// pages of the keeper's): returns `to`, or null with errno set when refused.
// Null restores the kernel's.
using WorkBlockRemapFn = void* (*)(void* from, size_t bytes, void* to);
void SetWorkBlockRemapForTesting(WorkBlockRemapFn remap);

}  // namespace lv_arrays
