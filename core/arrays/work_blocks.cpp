#include "core/arrays/work_blocks.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/primitive_entry_points.h"

namespace lv_arrays {

namespace {

struct Keeper {
  std::mutex mutex;
  int scopes = 0;
  int64_t limit = 0;
  std::unordered_map<void*, int64_t> inUse;     // large blocks handed out, by their size
  std::vector<std::pair<void*, int64_t>> kept;  // oldest first
  int64_t inUseBytes = 0;
  int64_t keptBytes = 0;
  int64_t mostInUse = 0;  // the most bytes in use at once since the first keeper opened

  // Takes kept blocks out, oldest first, while more than `room` would be
  // held; the caller frees them outside the lock.
  void ReleaseUntil(int64_t room, std::vector<void*>& out) {
    size_t i = 0;
    while (i < kept.size() && inUseBytes + keptBytes > room) {
      keptBytes -= kept[i].second;
      out.push_back(kept[i].first);
      ++i;
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i));
  }
};

// Never destroyed: blocks may be freed by static destructors at exit.
Keeper& TheKeeper() {
  static Keeper* keeper = new Keeper;
  return *keeper;
}

void FreeAll(const std::vector<void*>& blocks) {
  for (void* b : blocks) VectorFree(b);
}

}  // namespace

KeepWorkBlocks::KeepWorkBlocks(int64_t limitBytes) {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  if (k.scopes++ == 0) {
    k.limit = limitBytes;
    k.mostInUse = k.inUseBytes;
  }
}

KeepWorkBlocks::~KeepWorkBlocks() {
  Keeper& k = TheKeeper();
  std::vector<void*> release;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    if (--k.scopes == 0) {
      for (const auto& b : k.kept) release.push_back(b.first);
      k.kept.clear();
      k.keptBytes = 0;
    }
  }
  FreeAll(release);
}

void* TakeWorkBlock(int64_t bytes, void* (*fresh)(int32_t), int32_t n) {
  if (bytes < kSmallestKeptBlock || bytes > INT32_MAX) return fresh(n);  // larger: refused below
  Keeper& k = TheKeeper();
  std::vector<void*> release;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    // The smallest kept block that holds the request with at most a sixteenth to spare.
    size_t best = k.kept.size();
    for (size_t i = 0; i < k.kept.size(); ++i) {
      const int64_t size = k.kept[i].second;
      if (size >= bytes && size - bytes <= bytes / 16 && (best == k.kept.size() || size < k.kept[best].second)) {
        best = i;
      }
    }
    if (best != k.kept.size()) {
      const auto [block, size] = k.kept[best];
      k.kept.erase(k.kept.begin() + static_cast<std::ptrdiff_t>(best));
      k.keptBytes -= size;
      k.inUse.emplace(block, size);
      k.inUseBytes += size;
      return block;
    }
    // Blocks in use and kept together stay within the most the pass has had
    // in use at once: a pass keeping blocks then never holds more than the
    // same pass handing every block back would. A new block that takes the
    // bytes in use past that mark releases every kept block first.
    k.mostInUse = std::max(k.mostInUse, k.inUseBytes + bytes);
    k.ReleaseUntil(std::min(k.limit, k.mostInUse) - bytes, release);
  }
  FreeAll(release);
  void* block = fresh(n);
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(k.mutex);
  k.inUse.emplace(block, bytes);
  k.inUseBytes += bytes;
  return block;
}

void GiveWorkBlock(void* block) {
  if (block == nullptr) return;
  Keeper& k = TheKeeper();
  std::vector<void*> release;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    const auto it = k.inUse.find(block);
    if (it != k.inUse.end()) {
      const int64_t size = it->second;
      k.inUse.erase(it);
      k.inUseBytes -= size;
      if (k.scopes > 0) {
        k.kept.emplace_back(block, size);
        k.keptBytes += size;
        k.ReleaseUntil(k.limit, release);
        block = nullptr;
      }
    }
  }
  if (block != nullptr) VectorFree(block);
  FreeAll(release);
}

int64_t KeptWorkBlockBytes() {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.keptBytes;
}

}  // namespace lv_arrays
