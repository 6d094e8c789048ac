/*
 * Keeps a running total of the usable bytes in live heap blocks, and the highest total reached.
 * The allocation wrappers call glibc's own entry points and pass each block to Grew or Shrank,
 * while mapped work blocks report to Changed directly. Sizes are read back from the block, so no
 * table is kept.
 */
#include "tests/support/counted_heap.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "core/arrays/work_blocks.h"

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void Changed(int64_t delta) {
  const int64_t now = g_live.fetch_add(delta) + delta;
  int64_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once any thread has stored at least now.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

[[maybe_unused]] void Grew(void* p) {
  if (p != nullptr) Changed(static_cast<int64_t>(malloc_usable_size(p)));
}

[[maybe_unused]] void Shrank(void* p) {
  if (p != nullptr) g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

// A pass's large blocks are mapped by its keeper, not taken from malloc:
// they count as heap bytes too.
const bool g_countsKeptPages = (lv_arrays::ObserveMappedWorkBlocks(&Changed), true);

}  // namespace

namespace lv_test {

int64_t LiveHeapBytes() { return g_live.load(); }
int64_t PeakHeapBytes() { return g_peak.load(); }
void ResetHeapPeak() { g_peak.store(g_live.load()); }

}  // namespace lv_test

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Grew(p);
  return p;
}
void* calloc(size_t n, size_t s) {
  void* p = __libc_calloc(n, s);
  Grew(p);
  return p;
}
void* realloc(void* old, size_t n) {
  // Subtracted first, because old's size cannot be read after realloc releases it. With n 0 glibc
  // frees old and returns null, so nothing is added back.
  Shrank(old);
  void* p = __libc_realloc(old, n);
  if (p != nullptr) {
    Grew(p);
  } else if (n != 0) {
    Grew(old);  // the old block stays
  }
  return p;
}
void free(void* p) {
  Shrank(p);
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  Grew(p);
  return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  // This calls the wrapper above, which already counts the block.
  void* p = memalign(a, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif
