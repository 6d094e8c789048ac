// Aligned allocation: layout, limits (through a fake heap), release.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "primitives/alloc/alloc.h"
#include "primitives/alloc/alloc_testing.h"

namespace {

// The heap pointer kept in the word below a payload. Under AddressSanitizer
// that word is poisoned with the rest of the slack around the payload (which
// is checked here first) and opened for the read.
void* HeapWordOf([[maybe_unused]] uint8_t* p, [[maybe_unused]] size_t bytes,
                 [[maybe_unused]] const uint8_t* heap, [[maybe_unused]] size_t total) {
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__asan_region_is_poisoned(p, bytes), nullptr) << "payload not open";
  for (const uint8_t* q = heap; q < p; ++q) {
    EXPECT_TRUE(__asan_address_is_poisoned(q)) << "slack before the payload open at " << (p - q);
  }
  for (const uint8_t* q = p + bytes; q < heap + total; ++q) {
    EXPECT_TRUE(__asan_address_is_poisoned(q)) << "slack after the payload open at " << (q - p - bytes);
  }
  __asan_unpoison_memory_region(p - sizeof(void*), sizeof(void*));
#endif
  return reinterpret_cast<void**>(p)[-1];
}

// A fake heap that records every request. It hands out real memory only for
// small requests; large ones are recorded and refused, so the size limits can
// be tested without allocating gigabytes.
struct FakeHeap {
  std::vector<size_t> requests;
  std::vector<void*> released;
  void* lastBlock = nullptr;
};
FakeHeap* g_heap = nullptr;

void* FakeAllocate(size_t bytes) {
  g_heap->requests.push_back(bytes);
  g_heap->lastBlock = bytes <= (1u << 20) ? std::malloc(bytes) : nullptr;
  return g_heap->lastBlock;
}
void FakeRelease(void* p) {
  g_heap->released.push_back(p);
  std::free(p);
}

class AllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heap = &heap_;
    SetHeapForTest(&FakeAllocate, &FakeRelease);
  }
  void TearDown() override {
    SetHeapForTest(nullptr, nullptr);
    g_heap = nullptr;
  }
  FakeHeap heap_;
};

using AllocateFn = void* (*)(int32_t);
struct LimitCase {
  const char* name;
  AllocateFn fn;
  int32_t n;
  int64_t expectRequest;  // -1: the heap must not be asked
};

const LimitCase kLimits[] = {
    {"Uint8Largest", &VectorAllocateUint8, 2147483575, 0x7FFFFFFF},
    {"Uint8OneMore", &VectorAllocateUint8, 2147483576, -1},
    {"Uint8Max", &VectorAllocateUint8, INT32_MAX, -1},
    {"Int16Largest", &VectorAllocateInt16, 1073741787, 0x7FFFFFB6 + 72},
    {"Int16OneMore", &VectorAllocateInt16, 1073741788, -1},
    {"Float32Largest", &VectorAllocateFloat32, 536870893, 0x7FFFFFB4 + 72},
    {"Float32OneMore", &VectorAllocateFloat32, 536870894, -1},
    {"Float32Huge", &VectorAllocateFloat32, INT32_MAX, -1},
    {"Float64Largest", &VectorAllocateFloat64, 268435446, 0x7FFFFFB0 + 72},
    {"Float64OneMore", &VectorAllocateFloat64, 268435447, -1},
    {"ComplexLargest", &VectorAllocateComplexFloat32, 268435446, 0x7FFFFFB0 + 72},
    {"ComplexOneMore", &VectorAllocateComplexFloat32, 268435447, -1},
    {"Float32Zero", &VectorAllocateFloat32, 0, -1},
    {"Float32Negative", &VectorAllocateFloat32, -1, -1},
    {"Uint8Min", &VectorAllocateUint8, INT32_MIN, -1},
};

TEST_F(AllocTest, SizeLimits) {
  for (const LimitCase& c : kLimits) {
    heap_.requests.clear();
    void* p = c.fn(c.n);
    EXPECT_EQ(p, nullptr) << c.name;  // the fake heap refuses large requests
    if (c.expectRequest < 0) {
      EXPECT_TRUE(heap_.requests.empty()) << c.name << ": the heap was asked";
    } else {
      ASSERT_EQ(heap_.requests.size(), 1u) << c.name;
      EXPECT_EQ(static_cast<int64_t>(heap_.requests[0]), c.expectRequest) << c.name;
    }
  }
}

TEST_F(AllocTest, LayoutAlignmentAndRelease) {
  const AllocateFn fns[] = {&VectorAllocateUint8, &VectorAllocateInt16, &VectorAllocateFloat32,
                            &VectorAllocateFloat64, &VectorAllocateComplexFloat32};
  const int elementSize[] = {1, 2, 4, 8, 8};
  for (int f = 0; f < 5; ++f) {
    for (int32_t n : {1, 2, 3, 7, 63, 64, 65, 1000, 4097}) {
      heap_.requests.clear();
      heap_.released.clear();
      auto* p = static_cast<uint8_t*>(fns[f](n));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(heap_.requests.size(), 1u);
      EXPECT_EQ(heap_.requests[0], static_cast<size_t>(n) * elementSize[f] + 72);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
      void* heapBlock = HeapWordOf(p, static_cast<size_t>(n) * elementSize[f],
                                   static_cast<const uint8_t*>(heap_.lastBlock), heap_.requests[0]);
      EXPECT_EQ(heapBlock, heap_.lastBlock);
      const intptr_t below = reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(heapBlock);
      EXPECT_GE(below, 8);
      EXPECT_LE(below, 71);
      // The whole payload (and one byte more) lies inside the heap block.
      EXPECT_LE(below + static_cast<intptr_t>(n) * elementSize[f] + 1, static_cast<intptr_t>(heap_.requests[0]));
      std::memset(p, 0x5A, static_cast<size_t>(n) * elementSize[f]);
      VectorFree(p);
      ASSERT_EQ(heap_.released.size(), 1u);
      EXPECT_EQ(heap_.released[0], heapBlock);
    }
  }
}

TEST_F(AllocTest, FreeOfNullDoesNothing) {
  VectorFree(nullptr);
  EXPECT_TRUE(heap_.released.empty());
}

TEST_F(AllocTest, HeapFailureGivesNull) {
  EXPECT_EQ(AlignedAllocate(2 << 20), nullptr);  // the fake heap refuses it
  EXPECT_EQ(heap_.requests.size(), 1u);
  EXPECT_EQ(AlignedAllocate(0), nullptr);
  EXPECT_EQ(AlignedAllocate(-5), nullptr);
  EXPECT_EQ(AlignedAllocate(0x7FFFFFB8), nullptr);
  EXPECT_EQ(heap_.requests.size(), 1u);
}

TEST(AllocRealHeap, BlocksFromDifferentEntryPointsShareOneFree) {
  void* blocks[] = {VectorAllocateUint8(3), VectorAllocateInt16(5), VectorAllocateFloat32(1 << 16),
                    VectorAllocateFloat64(9), VectorAllocateComplexFloat32(33)};
  for (void* b : blocks) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
  }
  for (void* b : blocks) {
    VectorFree(b);
  }
}

// The kernel's flags of the mapping that holds address, from /proc/self/smaps
// ("" when no mapping holds it).
std::string MappingFlags(uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-' && line.find(':') > line.find(' ')) {
      inside = lo <= address && address < hi;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "";
}

bool HugePagesOnAdvice() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  std::getline(f, mode);
  return mode.find("[always]") != std::string::npos || mode.find("[madvise]") != std::string::npos;
}

// Blocks holding a whole 2 MiB-aligned range ask for transparent huge pages
// over all of it; contents and layout stay those of any other block.
TEST(AllocRealHeap, LargeBlocksAskForHugePages) {
  if (!HugePagesOnAdvice()) GTEST_SKIP() << "transparent huge pages are off on this kernel";
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  struct Case {
    const char* name;
    AllocateFn fn;
    int32_t n;
  };
  const Case cases[] = {
      {"Complex8MiB", &VectorAllocateComplexFloat32, 1 << 20},
      {"Float5MiBOdd", &VectorAllocateFloat32, (5 << 18) + 3},
      {"Uint8_64MiB", &VectorAllocateUint8, 64 << 20},
      {"Int16_4MiB", &VectorAllocateInt16, 2 << 20},
  };
  for (const Case& c : cases) {
    auto* p = static_cast<uint8_t*>(c.fn(c.n));
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << c.name;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
    const size_t bytes = c.fn == &VectorAllocateUint8 ? c.n : c.fn == &VectorAllocateInt16 ? 2 * size_t(c.n)
                         : c.fn == &VectorAllocateFloat32 ? 4 * size_t(c.n) : 8 * size_t(c.n);
    const uintptr_t firstHuge = (begin + kHuge - 1) & ~(kHuge - 1);
    ASSERT_LE(firstHuge + kHuge, begin + bytes) << c.name;
    // The first and the last whole huge page of the payload are advised.
    const uintptr_t lastHuge = ((begin + bytes) & ~(kHuge - 1)) - kHuge;
    for (uintptr_t at : {firstHuge, lastHuge}) {
      const std::string flags = MappingFlags(at);
      EXPECT_NE(flags.find(" hg"), std::string::npos) << c.name << ": " << flags;
    }
    // Every byte written reads back (ends and the middle).
    for (size_t i : {size_t{0}, bytes / 2, bytes - 1}) p[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i : {size_t{0}, bytes / 2, bytes - 1}) EXPECT_EQ(p[i], static_cast<uint8_t>(i * 7 + 1)) << c.name;
    VectorFree(p);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer one element before or past a block is reported,
// though the heap block around it is larger.
[[gnu::noinline]] void StoreByte(uint8_t* p, std::ptrdiff_t i) {
  volatile std::ptrdiff_t index = i;
  p[index] = 1;
}

TEST(AllocRealHeap, OneElementBeforeOrPastABlockIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    AllocateFn fn;
    int32_t n;
    int size;
  };
  const Case cases[] = {{"Uint8", &VectorAllocateUint8, 13, 1},
                        {"Int16", &VectorAllocateInt16, 1000, 2},
                        {"Float32", &VectorAllocateFloat32, 64, 4},
                        {"Complex", &VectorAllocateComplexFloat32, 1 << 14, 8}};
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          auto* p = static_cast<uint8_t*>(c.fn(c.n));
          StoreByte(p, std::ptrdiff_t{c.n} * c.size - 1);
          StoreByte(p, std::ptrdiff_t{c.n} * c.size);
        },
        "AddressSanitizer: use-after-poison")
        << c.name << " past";
    EXPECT_DEATH(
        {
          auto* p = static_cast<uint8_t*>(c.fn(c.n));
          StoreByte(p, 0);
          StoreByte(p, -c.size);
        },
        "AddressSanitizer: use-after-poison")
        << c.name << " before";
  }
}
#endif

}  // namespace
