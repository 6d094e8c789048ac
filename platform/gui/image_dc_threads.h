// The helper threads that walk a long thin polyline of an image surface in
// parts, each part into its own coverage mask. Internal to the drawing code.
#pragma once

#include <cstdint>

namespace lv::gui_internal {

// A job of parts numbered 0..parts-1: part 0 runs on the calling thread, the
// others on the pool's threads, all at once.
using PartJob = void (*)(void* context, int32_t part);

// The number of parts a parallel walk uses now: the threads set by
// SetLineWalkThreads, or min(hardware threads, 8); 1 means serial.
int32_t LineWalkParts();
// The least length in pixel steps for which a thin polyline is worth
// splitting, as set by SetLineWalkThreads; 0 = the surface's pixel count.
int64_t LineWalkMinSteps();

// Runs job for parts 0..LineWalkParts()-1 and returns when all of them have
// finished, with the pool held by this caller throughout: between Acquire and
// Release one caller may Run several jobs. Acquire returns false (and the
// caller draws serially) when another thread holds the pool or the pool has
// no threads.
class LineWalkPoolLock {
 public:
  LineWalkPoolLock();
  ~LineWalkPoolLock();
  LineWalkPoolLock(const LineWalkPoolLock&) = delete;
  LineWalkPoolLock& operator=(const LineWalkPoolLock&) = delete;

  bool Held() const { return held_; }
  int32_t Parts() const { return parts_; }
  // One coverage mask per part of at least words 64-bit words, all zero
  // between draws (the merge clears what it read). Null when it cannot be
  // allocated.
  uint64_t* const* Masks(int64_t words);
  void Run(PartJob job, void* context);

 private:
  bool held_ = false;
  int32_t parts_ = 1;
};

}  // namespace lv::gui_internal
