// Entry points and dispatch tables of the aligned allocation: one
// implementation fills every class slot.
#include "primitives/alloc/alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "cpu/dispatch.h"
#include "primitives/alloc/alloc_testing.h"

namespace {

// Bytes added to every heap request: up to 63 to reach the boundary plus the
// 8-byte word that keeps the heap pointer just below the payload.
constexpr int32_t kOverhead = 72;

// Transparent huge pages come in blocks of this size, aligned to it.
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

std::atomic<HeapAllocateFn> g_heapAllocate{&std::malloc};
std::atomic<HeapReleaseFn> g_heapRelease{&std::free};

template <int ElementSize>
void* AllocateElements(int32_t n) {
  if (n <= 0) {
    return nullptr;
  }
  const int64_t bytes = int64_t{n} * ElementSize;
  if (bytes > INT32_MAX) {
    return nullptr;
  }
  return AlignedAllocate(static_cast<int32_t>(bytes));
}

// A block large enough to hold a whole 2 MiB-aligned range gets the kernel's
// advice to back it with transparent huge pages. A multi-megabyte sample array
// is then faulted in a few huge pages instead of hundreds of small ones, which
// matters because every call of the processing chain writes fresh blocks (the
// C heap maps the largest ones anew for each request and unmaps them on free).
// The advice covers the pages from the heap's own block start to the end of
// the payload, so the first huge page of a fresh mapping counts too. It
// changes neither contents nor addresses; a refusal (memory that is not
// anonymous, a kernel without huge pages) is ignored.
void AdviseHugePages(void* heap, uintptr_t payload, int32_t bytes) {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(heap) & ~(page - 1);
  const uintptr_t end = payload + static_cast<uintptr_t>(bytes);
  const uintptr_t firstHuge = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (firstHuge + kHugePage > end) {
    return;  // no whole huge page inside the block
  }
  const uintptr_t pagesEnd = (end + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(begin), pagesEnd - begin, MADV_HUGEPAGE);
}

// The implementations behind the entry points, the same in every class slot.
void* AllocateUint8(int32_t n) { return AllocateElements<1>(n); }
void* AllocateInt16(int32_t n) { return AllocateElements<2>(n); }
void* AllocateFloat32(int32_t n) { return AllocateElements<4>(n); }
void* AllocateComplexFloat32(int32_t n) { return AllocateElements<8>(n); }  // also Float64

// Under AddressSanitizer the heap's slack around the payload (up to 71 bytes
// before it, the word holding the heap pointer included, and the rest after
// it) is poisoned, so that a sample before or past the block is reported as
// it would be past any heap block.
void PoisonSlack([[maybe_unused]] void* heap, [[maybe_unused]] uintptr_t payload, [[maybe_unused]] int32_t bytes,
                 [[maybe_unused]] int32_t total) {
#if defined(__SANITIZE_ADDRESS__)
  const auto start = reinterpret_cast<uintptr_t>(heap);
  __asan_poison_memory_region(heap, payload - start);
  __asan_poison_memory_region(reinterpret_cast<void*>(payload + static_cast<uintptr_t>(bytes)),
                              start + static_cast<uintptr_t>(total) - payload - static_cast<uintptr_t>(bytes));
#endif
}

void Free(void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  void** word = static_cast<void**>(pointer) - 1;
#if defined(__SANITIZE_ADDRESS__)
  __asan_unpoison_memory_region(word, sizeof *word);
#endif
  g_heapRelease.load(std::memory_order_relaxed)(*word);
}

// Allocation does not depend on the processor class: one implementation fills
// all eight slots of each table.
#define LV_SAME_IN_ALL_CLASSES(f) f, f, f, f, f, f, f, f

using AllocateFn = void* (*)(int32_t);
using FreeFn = void (*)(void*);

LV_DISPATCH_TABLE(kVectorAllocateUint8Table, AllocateFn, LV_SAME_IN_ALL_CLASSES(&AllocateUint8));
LV_DISPATCH_TABLE(kVectorAllocateInt16Table, AllocateFn, LV_SAME_IN_ALL_CLASSES(&AllocateInt16));
LV_DISPATCH_TABLE(kVectorAllocateFloat32Table, AllocateFn, LV_SAME_IN_ALL_CLASSES(&AllocateFloat32));
LV_DISPATCH_TABLE(kVectorAllocateFloat64Table, AllocateFn, LV_SAME_IN_ALL_CLASSES(&AllocateComplexFloat32));
LV_DISPATCH_TABLE(kVectorAllocateComplexFloat32Table, AllocateFn, LV_SAME_IN_ALL_CLASSES(&AllocateComplexFloat32));
LV_DISPATCH_TABLE(kVectorFreeTable, FreeFn, LV_SAME_IN_ALL_CLASSES(&Free));

}  // namespace

void* AlignedAllocate(int32_t bytes) {
  if (bytes <= 0) {
    return nullptr;
  }
  int32_t total = 0;
  if (__builtin_add_overflow(bytes, kOverhead, &total)) {
    return nullptr;
  }
  void* heap = g_heapAllocate.load(std::memory_order_relaxed)(static_cast<size_t>(total));
  if (heap == nullptr) {
    return nullptr;
  }
  const uintptr_t payload = (reinterpret_cast<uintptr_t>(heap) + 71) & ~uintptr_t{63};
  reinterpret_cast<void**>(payload)[-1] = heap;
  if (bytes >= static_cast<int32_t>(kHugePage)) {
    AdviseHugePages(heap, payload, bytes);
  }
  PoisonSlack(heap, payload, bytes, total);
  return reinterpret_cast<void*>(payload);
}

void SetHeapForTest(HeapAllocateFn allocate, HeapReleaseFn release) {
  g_heapAllocate.store(allocate != nullptr ? allocate : &std::malloc, std::memory_order_relaxed);
  g_heapRelease.store(release != nullptr ? release : &std::free, std::memory_order_relaxed);
}

void* VectorAllocateUint8(int32_t n) { return kVectorAllocateUint8Table(n); }
void* VectorAllocateInt16(int32_t n) { return kVectorAllocateInt16Table(n); }
void* VectorAllocateFloat32(int32_t n) { return kVectorAllocateFloat32Table(n); }
void* VectorAllocateFloat64(int32_t n) { return kVectorAllocateFloat64Table(n); }
void* VectorAllocateComplexFloat32(int32_t n) { return kVectorAllocateComplexFloat32Table(n); }
void VectorFree(void* pointer) { kVectorFreeTable(pointer); }
