#include "core/arrays/work_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/primitive_entry_points.h"

namespace lv_arrays {

namespace {

constexpr int64_t kPage = 4096;
constexpr int64_t kHugePage = int64_t{2} << 20;

// Pages inside one mapping of the kernel's: mremap moves pages only within
// one, so every range the keeper holds is a list of such runs.
struct Run {
  char* at = nullptr;
  int64_t bytes = 0;
};

// Contiguous pages: a block in use, or kept pages waiting for the next block.
// Its runs lie in address order and cover [at, at + bytes).
struct Pages {
  char* at = nullptr;
  int64_t bytes = 0;
  std::vector<Run> runs;

  char* end() const { return at + bytes; }

  // Cuts the first `n` bytes off (0 < n < bytes), splitting the run that
  // straddles the cut; returns them.
  Pages TakeFront(int64_t n) {
    Pages front{at, n, {}};
    size_t i = 0;
    int64_t left = n;
    while (left > 0) {
      Run& r = runs[i];
      if (r.bytes <= left) {
        front.runs.push_back(r);
        left -= r.bytes;
        ++i;
      } else {
        front.runs.push_back({r.at, left});
        r.at += left;
        r.bytes -= left;
        left = 0;
      }
    }
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(i));
    at += n;
    bytes -= n;
    return front;
  }
};

// A block handed out: mapped by the keeper (during a pass) or from the heap.
struct Block {
  int64_t bytes = 0;
  bool mapped = false;
  Pages pages;  // mapped blocks only
};

std::atomic<void (*)(int64_t)> g_observer{nullptr};

void TellMapped(int64_t delta) {
  if (delta == 0) return;
  if (auto* observe = g_observer.load(std::memory_order_relaxed)) observe(delta);
}

void Unmap(const Pages& p) {
  for (const Run& r : p.runs) munmap(r.at, static_cast<size_t>(r.bytes));
}

// A block's size in whole pages.
int64_t MappedSize(int64_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// New pages, not yet touched; aligned to a huge page from 2 MiB on.
char* Reserve(int64_t bytes) {
  const int64_t align = bytes >= kHugePage ? kHugePage : kPage;
  const auto whole = static_cast<size_t>(bytes + align - kPage);
  void* m = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  auto* start = static_cast<char*>(m);
  auto* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + static_cast<uintptr_t>(align) - 1) &
                                     ~(static_cast<uintptr_t>(align) - 1));
  if (at > start) munmap(start, static_cast<size_t>(at - start));
  char* end = start + whole;
  if (end > at + bytes) munmap(at + bytes, static_cast<size_t>(end - (at + bytes)));
  // Faulted in a huge page at a time where the kernel has them to give: one
  // fault instead of 512 (the kernel clears the pages either way).
  if (align == kHugePage) madvise(at, static_cast<size_t>(bytes), MADV_HUGEPAGE);
  return at;
}

// Moves kept pages to `to` (inside a reserved range) with their contents:
// the kernel hands the page tables over, and nothing is faulted in or
// cleared again. Where the kernel refuses a move, the old pages go and fresh
// ones take their place. False (every run of `p` unmapped) when not even
// those could be placed; `placed` gets the runs now at `to`.
bool MoveTo(const Pages& p, char* to, std::vector<Run>& placed) {
  bool ok = true;
  for (const Run& r : p.runs) {
    const auto n = static_cast<size_t>(r.bytes);
    char* dest = to + (r.at - p.at);
    if (ok && mremap(r.at, n, n, MREMAP_MAYMOVE | MREMAP_FIXED, dest) != MAP_FAILED) {
      placed.push_back({dest, r.bytes});
      continue;
    }
    munmap(r.at, n);
    if (ok) {
      ok = mmap(dest, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
      if (ok) placed.push_back({dest, r.bytes});
    }
  }
  return ok;
}

struct Keeper {
  std::mutex mutex;
  int scopes = 0;
  int64_t limit = 0;
  std::unordered_map<void*, Block> inUse;  // large blocks handed out
  std::vector<Pages> kept;                 // oldest first
  int64_t inUseBytes = 0;
  int64_t keptBytes = 0;

  // Takes kept pages out, oldest first, while more than `room` would be
  // held; the caller unmaps them outside the lock.
  void ReleaseUntil(int64_t room, std::vector<Pages>& out) {
    size_t i = 0;
    while (i < kept.size() && inUseBytes + keptBytes > room) {
      keptBytes -= kept[i].bytes;
      out.push_back(std::move(kept[i]));
      ++i;
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Keeps `p`, joined with kept pages that adjoin it (so that a block cut
  // from them and given back makes them whole again).
  void Keep(Pages p) {
    keptBytes += p.bytes;
    for (size_t i = 0; i < kept.size();) {
      Pages& q = kept[i];
      if (q.end() == p.at) {
        q.runs.insert(q.runs.end(), p.runs.begin(), p.runs.end());
        p.runs = std::move(q.runs);
        p.at = q.at;
      } else if (p.end() == q.at) {
        p.runs.insert(p.runs.end(), q.runs.begin(), q.runs.end());
      } else {
        ++i;
        continue;
      }
      p.bytes += q.bytes;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    }
    kept.push_back(std::move(p));
  }

  // The smallest kept pages of at least `bytes` and at most `most`; -1 if none.
  ptrdiff_t Smallest(int64_t bytes, int64_t most) const {
    ptrdiff_t best = -1;
    for (size_t i = 0; i < kept.size(); ++i) {
      const int64_t size = kept[i].bytes;
      if (size >= bytes && size <= most && (best < 0 || size < kept[static_cast<size_t>(best)].bytes)) {
        best = static_cast<ptrdiff_t>(i);
      }
    }
    return best;
  }

  void Hand(void* at, Block b) {
    inUseBytes += b.bytes;
    inUse.emplace(at, std::move(b));
  }
};

// Never destroyed: blocks may be freed by static destructors at exit.
Keeper& TheKeeper() {
  static Keeper* keeper = new Keeper;
  return *keeper;
}

int64_t UnmapAll(const std::vector<Pages>& all) {
  int64_t bytes = 0;
  for (const Pages& p : all) {
    Unmap(p);
    bytes += p.bytes;
  }
  return bytes;
}

}  // namespace

void ObserveMappedWorkBlocks(void (*observer)(int64_t delta)) { g_observer.store(observer); }

KeepWorkBlocks::KeepWorkBlocks(int64_t limitBytes) {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  if (k.scopes++ == 0) k.limit = limitBytes;
}

KeepWorkBlocks::~KeepWorkBlocks() {
  Keeper& k = TheKeeper();
  std::vector<Pages> release;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    if (--k.scopes == 0) {
      release = std::move(k.kept);
      k.kept.clear();
      k.keptBytes = 0;
    }
  }
  TellMapped(-UnmapAll(release));
}

void* TakeWorkBlock(int64_t bytes, void* (*fresh)(int32_t), int32_t n) {
  if (bytes < kSmallestKeptBlock || bytes > INT32_MAX) return fresh(n);  // larger: refused below
  Keeper& k = TheKeeper();
  const int64_t size = MappedSize(bytes);
  std::vector<Pages> moveIn;  // kept pages that fill the new block, in its order
  std::vector<Pages> release;
  std::unique_lock<std::mutex> lock(k.mutex);
  if (k.scopes == 0) {
    // Outside a pass the heap serves, as for any other block.
    lock.unlock();
    void* block = fresh(n);
    if (block != nullptr) {
      lock.lock();
      k.Hand(block, Block{bytes, false, {}});
    }
    return block;
  }
  // Kept pages of about the size go out as they are; larger kept pages give
  // their front and keep the rest (a rest too small to keep goes).
  ptrdiff_t i = k.Smallest(size, size + size / 16);
  if (i < 0) i = k.Smallest(size, INT64_MAX);
  if (i >= 0) {
    const auto at = k.kept.begin() + i;
    Pages block;
    if (at->bytes - size > size / 16) {
      block = at->TakeFront(size);
      k.keptBytes -= size;
      if (at->bytes < kSmallestKeptBlock) {
        k.keptBytes -= at->bytes;
        release.push_back(std::move(*at));
        k.kept.erase(at);
      }
    } else {
      block = std::move(*at);
      k.keptBytes -= block.bytes;
      k.kept.erase(at);
    }
    void* start = block.at;
    k.Hand(start, Block{block.bytes, true, std::move(block)});
    lock.unlock();
    TellMapped(-UnmapAll(release));
    return start;
  }
  // Every kept piece is smaller: a new block, filled with kept pages (the
  // largest first, so that it takes few moves), new pages only for the rest.
  std::vector<size_t> bySize(k.kept.size());
  for (size_t j = 0; j < bySize.size(); ++j) bySize[j] = j;
  std::sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return k.kept[a].bytes > k.kept[b].bytes; });
  std::vector<bool> used(k.kept.size(), false);
  int64_t need = size;
  for (size_t j : bySize) {
    if (need == 0) break;
    Pages& q = k.kept[j];
    if (q.bytes <= need) {
      need -= q.bytes;
      k.keptBytes -= q.bytes;
      moveIn.push_back(std::move(q));
      used[j] = true;
    } else {
      moveIn.push_back(q.TakeFront(need));
      k.keptBytes -= need;
      need = 0;
      if (q.bytes < kSmallestKeptBlock) {
        k.keptBytes -= q.bytes;
        release.push_back(std::move(q));
        used[j] = true;
      }
    }
  }
  size_t left = 0;
  for (size_t j = 0; j < k.kept.size(); ++j) {
    if (used[j]) continue;
    if (left != j) k.kept[left] = std::move(k.kept[j]);  // a vector moved onto itself would empty
    ++left;
  }
  k.kept.resize(left);
  // New pages are mapped only when no kept page is left, so blocks in use
  // and kept together never hold more than the pass has had in use at once
  // (a pass keeping pages holds no more than the same pass handing every
  // block back would).
  lock.unlock();

  const int64_t released = UnmapAll(release);
  int64_t moved = 0;
  for (const Pages& p : moveIn) moved += p.bytes;
  char* start = Reserve(size);
  if (start == nullptr) {
    lock.lock();
    for (Pages& p : moveIn) k.Keep(std::move(p));
    lock.unlock();
    TellMapped(-released);
    return nullptr;
  }
  Pages block{start, size, {}};
  int64_t off = 0;
  bool placed = true;
  for (const Pages& p : moveIn) {
    if (placed) {
      placed = MoveTo(p, start + off, block.runs);
    } else {
      Unmap(p);
    }
    off += p.bytes;
  }
  if (!placed) {
    munmap(start, static_cast<size_t>(size));  // what was placed and the new pages
    TellMapped(-moved - released);
    return nullptr;
  }
  if (off < size) block.runs.push_back({start + off, size - off});
  TellMapped(size - moved - released);
  lock.lock();
  k.Hand(start, Block{size, true, std::move(block)});
  return start;
}

void GiveWorkBlock(void* block) {
  if (block == nullptr) return;
  Keeper& k = TheKeeper();
  std::vector<Pages> release;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    const auto it = k.inUse.find(block);
    if (it != k.inUse.end()) {
      Block b = std::move(it->second);
      k.inUse.erase(it);
      k.inUseBytes -= b.bytes;
      if (b.mapped) {
        if (k.scopes > 0) {
          k.Keep(std::move(b.pages));
          k.ReleaseUntil(k.limit, release);
        } else {
          release.push_back(std::move(b.pages));
        }
        block = nullptr;
      }
    }
  }
  if (block != nullptr) VectorFree(block);
  TellMapped(-UnmapAll(release));
}

int64_t KeptWorkBlockBytes() {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.keptBytes;
}

}  // namespace lv_arrays
