#include "core/arrays/work_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "core/arrays/work_blocks_testing.h"
#include "core/primitive_entry_points.h"

namespace lv_arrays {

namespace {

constexpr int64_t kPage = 4096;
constexpr int64_t kHugePage = int64_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Under AddressSanitizer, pages the keeper holds but nobody may touch (kept
// pages, the rest of a block's last page) are poisoned; pages leave the
// keeper (unmapped or moved away) unpoisoned, so that whatever is mapped
// there later starts clean.
void Poison([[maybe_unused]] const char* at, [[maybe_unused]] int64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  if (bytes > 0) __asan_poison_memory_region(at, static_cast<size_t>(bytes));
#endif
}
void Unpoison([[maybe_unused]] const char* at, [[maybe_unused]] int64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  if (bytes > 0) __asan_unpoison_memory_region(at, static_cast<size_t>(bytes));
#endif
}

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

// The registry's keys are the blocks' addresses disguised, so that it holds
// no pointer to a heap block: one that its user never frees is still a leak
// to LeakSanitizer.
uintptr_t Key(const void* block) { return ~reinterpret_cast<uintptr_t>(block); }

std::atomic<void (*)(int64_t)> g_observer{nullptr};

void TellMapped(int64_t delta) {
  if (delta == 0) return;
  if (auto* observe = g_observer.load(std::memory_order_relaxed)) observe(delta);
}

void UnmapRun(char* at, int64_t bytes) {
  Unpoison(at, bytes);
  munmap(at, static_cast<size_t>(bytes));
}

void Unmap(const Pages& p) {
  for (const Run& r : p.runs) UnmapRun(r.at, r.bytes);
}

int64_t UnmapAll(const std::vector<Pages>& all) {
  int64_t bytes = 0;
  for (const Pages& p : all) {
    Unmap(p);
    bytes += p.bytes;
  }
  return bytes;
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

void* KernelRemap(void* from, size_t bytes, void* to) {
  void* moved = mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to);
  return moved == MAP_FAILED ? nullptr : moved;
}

std::atomic<WorkBlockRemapFn> g_remap{&KernelRemap};

// After a refused move onto [at, at + bytes): the kernel may have unmapped
// those pages of ours before it refused, and another thread may have mapped
// something there since. Pages mapped there now only if nothing is (never
// over anything) are ours and go at once; whatever else is there is left
// alone (at worst our own untouched pages, when the kernel refused before
// unmapping them).
void ReleaseRefusedDestination(char* at, int64_t bytes) {
  void* m = mmap(at, static_cast<size_t>(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (m != MAP_FAILED) munmap(m, static_cast<size_t>(bytes));  // ours (also where a kernel took the address as a hint)
}

// Assembles a block of `size` bytes at `start` (a range just reserved): the
// pieces are moved there in order, pages, tables and contents (nothing is
// copied, faulted or cleared), and the reserved pages after them stay as the
// block's new pages. `runs` gets the block's runs. When the kernel refuses a
// move, the keeper unmaps only what it knows to be its own (the pieces'
// pages wherever they are now and the part of the range no move reached) and
// returns false.
bool MovePiecesInto(char* start, int64_t size, const std::vector<Pages>& pieces, std::vector<Run>& runs) {
  const WorkBlockRemapFn remap = g_remap.load(std::memory_order_relaxed);
  int64_t off = 0;
  for (size_t j = 0; j < pieces.size(); ++j) {
    const Pages& p = pieces[j];
    for (size_t i = 0; i < p.runs.size(); ++i) {
      const Run& r = p.runs[i];
      char* dest = start + off + (r.at - p.at);
      Unpoison(r.at, r.bytes);  // its shadow stays behind
      if (remap(r.at, static_cast<size_t>(r.bytes), dest) == dest) {
        runs.push_back({dest, r.bytes});
        continue;
      }
      for (const Run& placed : runs) UnmapRun(placed.at, placed.bytes);
      runs.clear();
      for (size_t k = i; k < p.runs.size(); ++k) UnmapRun(p.runs[k].at, p.runs[k].bytes);
      for (size_t k = j + 1; k < pieces.size(); ++k) Unmap(pieces[k]);
      char* reached = dest + r.bytes;
      if (reached < start + size) munmap(reached, static_cast<size_t>(start + size - reached));
      ReleaseRefusedDestination(dest, r.bytes);
      return false;
    }
    off += p.bytes;
  }
  if (off < size) runs.push_back({start + off, size - off});
  return true;
}

struct Keeper {
  std::mutex mutex;
  int scopes = 0;
  int64_t limit = 0;
  bool passesMap = !kAddressSanitizer;
  std::unordered_map<uintptr_t, Block> inUse;  // blocks handed out, by Key
  std::vector<Pages> kept;                     // oldest first; never adjoining
  int64_t inUseBytes = 0;   // heap and mapped blocks of 64 KiB and more
  int64_t mappedInUse = 0;  // mapped blocks in use (and being assembled)
  int64_t mostMappedInUse = 0;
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
    Poison(p.at, p.bytes);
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

  // Takes kept piece i out whole.
  Pages TakeOut(size_t i) {
    Pages p = std::move(kept[i]);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    keptBytes -= p.bytes;
    return p;
  }

  // The first road: kept pages of about `size` go out as they are; larger
  // kept pages give their front and keep the rest (a rest too small to keep
  // goes to `release`). False when every kept piece is smaller.
  bool TakeKeptPiece(int64_t size, Pages& block, std::vector<Pages>& release) {
    ptrdiff_t i = Smallest(size, size + size / 16);
    if (i < 0) i = Smallest(size, INT64_MAX);
    if (i < 0) return false;
    Pages& piece = kept[static_cast<size_t>(i)];
    if (piece.bytes - size <= size / 16) {
      block = TakeOut(static_cast<size_t>(i));
      return true;
    }
    block = piece.TakeFront(size);
    keptBytes -= size;
    if (piece.bytes < kSmallestKeptBlock) release.push_back(TakeOut(static_cast<size_t>(i)));
    return true;
  }

  // The second road, its part under the lock: every kept piece is smaller
  // than `size`, so kept pieces (the largest first, so that the block takes
  // few moves) are taken out to be moved into a new block, as many as it
  // holds; new pages are mapped only for the rest, when no kept page is left.
  // So blocks in use and kept together never hold more than the pass has had
  // in use at once (a pass keeping pages holds no more than the same pass
  // handing every block back would).
  // The new block counts as in use from here on: the pages it maps are
  // never more than the blocks in use hold at this moment.
  void TakePiecesFor(int64_t size, std::vector<Pages>& pieces, std::vector<Pages>& release) {
    Count(size, true);
    int64_t need = size;
    while (need > 0 && !kept.empty()) {
      size_t largest = 0;
      for (size_t j = 1; j < kept.size(); ++j) {
        if (kept[j].bytes > kept[largest].bytes) largest = j;
      }
      Pages& q = kept[largest];
      if (q.bytes <= need) {
        need -= q.bytes;
        pieces.push_back(TakeOut(largest));
        continue;
      }
      pieces.push_back(q.TakeFront(need));
      keptBytes -= need;
      need = 0;
      if (q.bytes < kSmallestKeptBlock) release.push_back(TakeOut(largest));
    }
  }

  void Count(int64_t bytes, bool mapped) {
    inUseBytes += bytes;
    if (mapped) {
      mappedInUse += bytes;
      mostMappedInUse = std::max(mostMappedInUse, mappedInUse);
    }
  }

  // Registers a block handed out (counted already when `counted`).
  void Hand(void* at, Block b, bool counted = false) {
    if (!counted) Count(b.bytes, b.mapped);
    inUse.emplace(Key(at), std::move(b));
  }
};

// Never destroyed: blocks may be freed by static destructors at exit.
Keeper& TheKeeper() {
  static Keeper* keeper = new Keeper;
  return *keeper;
}

// The asked bytes of a mapped block open to its user; the rest of its last
// page poisoned.
void* Open(const Pages& block, int64_t bytes) {
  Unpoison(block.at, bytes);
  Poison(block.at + bytes, block.bytes - bytes);
  return block.at;
}

// A block from the heap, registered so that GiveWorkBlock knows it.
void* FromHeap(Keeper& k, int64_t bytes, void* (*fresh)(int32_t), int32_t n) {
  void* block = fresh(n);
  if (block != nullptr) {
    std::lock_guard<std::mutex> lock(k.mutex);
    k.Hand(block, Block{bytes, false, {}});
  }
  return block;
}

// The second and third roads, outside the lock: a new range of `size`
// bytes, the pieces moved in at its front (none on the third road: only new
// pages). Where the kernel refuses, the block comes from the heap.
void* Assemble(Keeper& k, int64_t bytes, int64_t size, std::vector<Pages> pieces, void* (*fresh)(int32_t), int32_t n) {
  int64_t moved = 0;
  for (const Pages& p : pieces) moved += p.bytes;
  char* start = Reserve(size);
  if (start == nullptr) {
    std::lock_guard<std::mutex> lock(k.mutex);
    k.Count(-size, true);
    for (Pages& p : pieces) k.Keep(std::move(p));
    return nullptr;
  }
  Pages block{start, size, {}};
  if (!MovePiecesInto(start, size, pieces, block.runs)) {
    TellMapped(-moved);
    {
      std::lock_guard<std::mutex> lock(k.mutex);
      k.Count(-size, true);
    }
    return FromHeap(k, bytes, fresh, n);
  }
  TellMapped(size - moved);
  void* at = Open(block, bytes);
  std::lock_guard<std::mutex> lock(k.mutex);
  k.Hand(at, Block{size, true, std::move(block)}, true);
  return at;
}

WorkBlockPieceState StateOf(const Pages& p) {
  WorkBlockPieceState s{reinterpret_cast<uintptr_t>(p.at), p.bytes, {}};
  for (const Run& r : p.runs) s.runs.push_back({reinterpret_cast<uintptr_t>(r.at), r.bytes});
  return s;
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
  std::vector<Pages> release;  // unmapped outside the lock
  std::vector<Pages> pieces;   // moved into a new block
  void* kept = nullptr;        // the first road's block
  bool heap = false;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    Pages block;
    if (k.scopes == 0 || !k.passesMap) {
      heap = true;  // outside a pass the heap serves, as for any other block
    } else if (k.TakeKeptPiece(size, block, release)) {
      kept = Open(block, bytes);
      k.Hand(kept, Block{block.bytes, true, std::move(block)});
    } else {
      k.TakePiecesFor(size, pieces, release);
    }
  }
  TellMapped(-UnmapAll(release));
  if (heap) return FromHeap(k, bytes, fresh, n);
  if (kept != nullptr) return kept;
  return Assemble(k, bytes, size, std::move(pieces), fresh, n);
}

void GiveWorkBlock(void* block) {
  if (block == nullptr) return;
  Keeper& k = TheKeeper();
  std::vector<Pages> release;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    const auto it = k.inUse.find(Key(block));
    if (it != k.inUse.end()) {
      Block b = std::move(it->second);
      k.inUse.erase(it);
      k.Count(-b.bytes, b.mapped);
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

WorkBlockKeeperState WorkBlockKeeperStateForTesting() {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  WorkBlockKeeperState s;
  for (const Pages& p : k.kept) s.kept.push_back(StateOf(p));
  for (const auto& [key, b] : k.inUse) {
    if (b.mapped) {
      s.mapped.push_back(StateOf(b.pages));
    } else {
      ++s.heapBlocks;
    }
  }
  s.keptBytes = k.keptBytes;
  s.inUseBytes = k.inUseBytes;
  s.mappedInUseBytes = k.mappedInUse;
  return s;
}

int64_t MostMappedWorkBlockBytesInUse() {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.mostMappedInUse;
}

void ResetMostMappedWorkBlockBytesInUse() {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.mostMappedInUse = k.mappedInUse;
}

void SetPassesMapWorkBlocks(bool on) {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.passesMap = on;
}

bool PassesMapWorkBlocks() {
  Keeper& k = TheKeeper();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.passesMap;
}

void SetWorkBlockRemapForTesting(WorkBlockRemapFn remap) { g_remap.store(remap != nullptr ? remap : &KernelRemap); }

}  // namespace lv_arrays
