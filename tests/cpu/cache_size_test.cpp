// The cache-size query (leaf 4, leaf-2 descriptors) against fake processors.
#include <cpuid.h>

#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "cpu/cache_size.h"
#include "tests/support/fake_processor.h"

namespace {

using lv_test::FakeProcessor;
using lv_test::ScopedFakeProcessor;

// An Intel processor whose leaf 4 lists four caches. CacheLeaf takes the cache type (1 data, 2
// instruction, 3 unified) and then four factors whose product is the size: 16 * 1 * 64 * 8192 is 8
// MiB. Tests change single entries to build their own case.
FakeProcessor IntelWithLeaf4() {
  FakeProcessor p = FakeProcessor::WithFeatures(FakeProcessor::kHaswell);
  p.leaf4[0] = FakeProcessor::CacheLeaf(1, 8, 1, 64, 64);      // 32 KiB data
  p.leaf4[1] = FakeProcessor::CacheLeaf(2, 8, 1, 64, 64);      // 32 KiB instruction
  p.leaf4[2] = FakeProcessor::CacheLeaf(3, 4, 1, 64, 1024);    // 256 KiB unified
  p.leaf4[3] = FakeProcessor::CacheLeaf(3, 16, 1, 64, 8192);   // 8 MiB unified
  p.leaf2 = CpuidRegisters{0x00FF0001u, 0, 0, 0};               // "use leaf 4"
  return p;
}

TEST(QueryCacheSize, Leaf4GivesTheLargestDataOrUnifiedCache) {
  FakeProcessor p = IntelWithLeaf4();
  // The fake is used by reference: later changes to p alter the answers and p counts the calls. It
  // must therefore outlive this guard, which declaring it first ensures.
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 8 << 20);
}

// The instruction cache is made eight times the size of the largest unified one, so counting it by
// mistake would change the answer.
TEST(QueryCacheSize, InstructionCacheNeverCounts) {
  FakeProcessor p = IntelWithLeaf4();
  p.leaf4[1] = FakeProcessor::CacheLeaf(2, 16, 1, 64, 65536);  // 64 MiB instruction cache
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 8 << 20);
}

TEST(QueryCacheSize, HugeCacheIsClampedNotWrapped) {
  FakeProcessor p = IntelWithLeaf4();
  // 1024 * 64 * 65536 is exactly 2^32, which becomes 0 in 32 bits and would let a smaller cache
  // win. The product has to be formed in a wider type and then limited to INT32_MAX.
  p.leaf4[3] = FakeProcessor::CacheLeaf(3, 1024, 1, 64, 65536);  // 4 GiB: wraps in 32 bits
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, INT32_MAX);
}

TEST(QueryCacheSize, NoCachesInLeaf4Gives37AndZero) {
  FakeProcessor p = IntelWithLeaf4();
  // An entry of type 0 ends the leaf 4 list, so the three caches still stored after it are not
  // reached.
  p.leaf4[0] = CpuidRegisters{};
  ScopedFakeProcessor use(p);
  // A starting value other than 0 proves that the query writes the 0 itself.
  int32_t size = -5;
  EXPECT_EQ(QueryCacheSize(&size), StatusCacheSizeUnknown);
  EXPECT_EQ(size, 0);
}

// An unsupported vendor is reported through both the status and a size of -1, whereas a supported
// processor with no known cache gives 0. The refusal is remembered just like a size.
TEST(QueryCacheSize, OtherVendorGives36OnceAndForAll) {
  FakeProcessor p = IntelWithLeaf4();
  p.SetVendor("AuthenticAMD");
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusProcessorNotSupported);
  EXPECT_EQ(size, -1);
  // The unchanged call count shows that the second answer came from memory and not from a new look
  // at the vendor.
  const int calls = p.cpuidCalls;
  p.SetVendor("GenuineIntel");  // not asked again
  size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusProcessorNotSupported);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(p.cpuidCalls, calls);
  // Leaf 2 holds only the FF byte here, which names no size, so the result is -1 for an Intel
  // vendor as well.
  EXPECT_EQ(LargeCacheSizeLookup(false), -1);
}

TEST(QueryCacheSize, AnswerIsCached) {
  FakeProcessor p = IntelWithLeaf4();
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  ASSERT_EQ(QueryCacheSize(&size), StatusOk);
  const int calls = p.cpuidCalls;
  // The cache is now 16 MiB, but the remembered 8 MiB must be returned without another CPUID call.
  p.leaf4[3] = FakeProcessor::CacheLeaf(3, 16, 1, 64, 16384);
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 8 << 20);
  EXPECT_EQ(p.cpuidCalls, calls);
}

TEST(QueryCacheSize, NullPointerLeavesTheCacheUntouched) {
  FakeProcessor p = IntelWithLeaf4();
  ScopedFakeProcessor use(p);
  EXPECT_EQ(QueryCacheSize(nullptr), StatusNullPointer);
  // The pointer is checked before the processor is asked. Nothing is remembered from the failed
  // call, so the next one works normally.
  EXPECT_EQ(p.cpuidCalls, 0);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 8 << 20);
}

TEST(QueryCacheSize, OldProcessorsUseTheDescriptors) {
  FakeProcessor p = FakeProcessor::WithFeatures(FakeProcessor::kSse3);
  // The highest basic leaf is 3, so leaf 4 cannot be asked and the sizes come from the leaf 2
  // descriptor bytes.
  p.leaf0.eax = 3;
  // The registers are in the order EAX, EBX, ECX, EDX, with one descriptor per byte. The low byte
  // of EAX is a count and not a descriptor. The 8 MiB answer comes from 4B, the top byte of EDX.
  p.leaf2 = CpuidRegisters{0x00430001u, 0x2C000000u, 0, 0x4B3D0000u};  // 512 KiB, 8 MiB, 384 KiB
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 8 << 20);
}

TEST(QueryCacheSize, MaxBasicLeafBelowTwoGives36) {
  FakeProcessor p = FakeProcessor::WithFeatures(FakeProcessor::kSse2Only);
  // Neither leaf 4 nor leaf 2 is available, so there is no source for a size and the processor
  // counts as unsupported.
  p.leaf0.eax = 1;
  ScopedFakeProcessor use(p);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusProcessorNotSupported);
  EXPECT_EQ(size, -1);
}

TEST(QueryCacheSize, OldProcessorWithoutKnownDescriptorGives37) {
  FakeProcessor p = FakeProcessor::WithFeatures(FakeProcessor::kSse2Only);
  p.leaf0.eax = 2;
  // The 4B byte in EBX would mean 8 MiB, but a set bit 31 marks the whole register as holding no
  // valid descriptors.
  p.leaf2 = CpuidRegisters{0x00000001u, 0x80004B00u, 0x01020304u, 0};  // EBX ignored (bit 31)
  ScopedFakeProcessor use(p);
  int32_t size = 7;
  EXPECT_EQ(QueryCacheSize(&size), StatusCacheSizeUnknown);
  EXPECT_EQ(size, 0);
}

// A set of leaf 2 registers with the answers from the full table and from the shorter one for
// large caches. The two differ when the only caches found are below 512 KiB.
struct DescriptorCase {
  const char* name;
  CpuidRegisters leaf2;
  int64_t largest;       // LargestCacheSize over the full table
  int64_t large;         // LargeCacheSizeLookup(false)
};

// The search goes by table row, largest size first, and not by byte position: in the second case
// 4D gives 16 MiB although other descriptors are present. In SmallOnly, 3D gives 384 KiB
// (0x60000), which the large table lacks, hence -1. A count byte other than 1 makes the search
// give up even with 4B present.
const DescriptorCase kDescriptors[] = {
    {"Largest24MiB", {0x00EC4301u, 0, 0, 0}, 0x1800000, 0x1800000},
    {"FirstRowWinsNotFirstByte", {0x00224D01u, 0x00000021u, 0, 0}, 0x1000000, 0x1000000},
    {"SmallOnly", {0x003D2101u, 0, 0, 0}, 0x60000, -1},
    {"CountByteNotOne", {0x004B0002u, 0, 0, 0}, -1, -1},
    {"Leaf4Only", {0x00FF0001u, 0, 0, 0}, -1, -1},
    {"Bit31HidesRegister", {0x00000001u, 0, 0x8000004Bu, 0}, -1, -1},
    {"DescriptorInEdx", {0x00000001u, 0, 0, 0x00490000u}, 0x400000, 0x400000},
    {"CountByteIsNotADescriptor", {0x00000001u | 0, 0, 0, 0}, -1, -1},
};

TEST(LargestCacheSize, DescriptorWalk) {
  for (const DescriptorCase& c : kDescriptors) {
    FakeProcessor p = FakeProcessor::WithFeatures(FakeProcessor::kHaswell);
    p.leaf2 = c.leaf2;
    ScopedFakeProcessor use(p);
    // Neither lookup remembers its answer, so each case sees its own registers.
    EXPECT_EQ(LargestCacheSize(kCacheDescriptorTable), c.largest) << c.name;
    EXPECT_EQ(LargeCacheSizeLookup(false), c.large) << c.name;
  }
}

// The total comes from leaf 2 and the divisor from the first leaf 4 entry. The field holds the
// number of core identifiers less one, so 3 means 4 and 8 MiB becomes 2 MiB.
TEST(LargeCacheSizeLookup, PerCoreDividesByCoreIdentifiers) {
  FakeProcessor p = IntelWithLeaf4();
  p.leaf2 = CpuidRegisters{0x004B0001u, 0, 0, 0};                       // 8 MiB
  p.leaf4[0] = FakeProcessor::CacheLeaf(1, 8, 1, 64, 64, /*coreIds-1=*/3);
  ScopedFakeProcessor use(p);
  EXPECT_EQ(LargeCacheSizeLookup(false), 8 << 20);
  EXPECT_EQ(LargeCacheSizeLookup(true), 2 << 20);
  p.leaf0.eax = 3;  // no leaf 4: divide by 1
  EXPECT_EQ(LargeCacheSizeLookup(true), 8 << 20);
}

// Leaf 2 offers a valid 8 MiB descriptor, so the -1 comes from the vendor check alone.
TEST(LargeCacheSizeLookup, OtherVendorAnswersMinusOne) {
  FakeProcessor p = IntelWithLeaf4();
  p.leaf2 = CpuidRegisters{0x004B0001u, 0, 0, 0};
  p.SetVendor("AuthenticAMD");
  ScopedFakeProcessor use(p);
  EXPECT_EQ(LargeCacheSizeLookup(false), -1);
  EXPECT_EQ(LargeCacheSizeLookup(true), -1);
}

// The total and the per-core answer are kept separately, each on its first request. Both are asked
// for before the registers change, so both must stay at the old values.
TEST(KeptLargeCacheSizeLookup, AsksOnceAndKeepsEachAnswer) {
  FakeProcessor p = IntelWithLeaf4();
  p.leaf2 = CpuidRegisters{0x004B0001u, 0, 0, 0};                       // 8 MiB
  p.leaf4[0] = FakeProcessor::CacheLeaf(1, 8, 1, 64, 64, /*coreIds-1=*/3);
  ScopedFakeProcessor use(p);
  EXPECT_EQ(KeptLargeCacheSizeLookup(false), 8 << 20);
  EXPECT_EQ(KeptLargeCacheSizeLookup(true), 2 << 20);
  const int calls = p.cpuidCalls;
  p.leaf2 = CpuidRegisters{0x00EC0001u, 0, 0, 0};  // 24 MiB now: the kept answers stay
  EXPECT_EQ(KeptLargeCacheSizeLookup(false), 8 << 20);
  EXPECT_EQ(KeptLargeCacheSizeLookup(true), 2 << 20);
  EXPECT_EQ(p.cpuidCalls, calls);
  // The uncached lookup still asks afresh.
  EXPECT_EQ(LargeCacheSizeLookup(false), 24 << 20);
  // The override answers first; forgetting makes the next call ask again.
  SetCacheSizeOverrideForTest(1 << 20);
  // The override is returned as given, without a division by the number of cores.
  EXPECT_EQ(KeptLargeCacheSizeLookup(true), 1 << 20);
  ClearCacheSizeOverrideForTest();
  // Clearing the override uncovers the kept answer and does not discard it; only the reset below
  // does that.
  EXPECT_EQ(KeptLargeCacheSizeLookup(true), 2 << 20);
  ResetCacheSizeCacheForTest();
  EXPECT_EQ(KeptLargeCacheSizeLookup(false), 24 << 20);
  // 24 MiB shared by the same four core identifiers.
  EXPECT_EQ(KeptLargeCacheSizeLookup(true), 6 << 20);
}

TEST(KeptLargeCacheSizeLookup, OtherVendorKeepsMinusOne) {
  FakeProcessor p = IntelWithLeaf4();
  p.leaf2 = CpuidRegisters{0x004B0001u, 0, 0, 0};
  p.SetVendor("AuthenticAMD");
  ScopedFakeProcessor use(p);
  EXPECT_EQ(KeptLargeCacheSizeLookup(false), -1);
  const int calls = p.cpuidCalls;
  // A kept -1 must count as an answer. If it were taken to mean "not asked yet", this call would
  // query the processor again.
  EXPECT_EQ(KeptLargeCacheSizeLookup(false), -1);
  EXPECT_EQ(p.cpuidCalls, calls);
}

// The lookup returns the first matching row, so the full table must be sorted from large to small
// and end with descriptor 0. The large table must be its leading part, cut off at 512 KiB
// (0x80000).
TEST(CacheDescriptorTable, Shape) {
  int rows = 0;
  while (kCacheDescriptorTable[rows].descriptor != 0) {
    if (rows > 0) {
      EXPECT_LE(kCacheDescriptorTable[rows].size, kCacheDescriptorTable[rows - 1].size) << "row " << rows;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 55);
  int large = 0;
  while (kLargeCacheDescriptorTable[large].descriptor != 0) {
    EXPECT_EQ(kLargeCacheDescriptorTable[large].descriptor, kCacheDescriptorTable[large].descriptor);
    EXPECT_EQ(kLargeCacheDescriptorTable[large].size, kCacheDescriptorTable[large].size);
    EXPECT_GE(kLargeCacheDescriptorTable[large].size, 0x80000u);
    ++large;
  }
  EXPECT_EQ(large, 43);
  // Row 43 is the first one left out of the large table, and its size confirms that the cut is in
  // the right place. When adding a descriptor, keep the order and update both counts.
  EXPECT_LT(kCacheDescriptorTable[43].size, 0x80000u);
}

TEST(CacheSizeOverride, AnswersBothQueries) {
  // The override stands in for the processor in both queries, and again the per-core request is
  // not divided.
  SetCacheSizeOverrideForTest(8 << 20);
  int32_t size = 0;
  EXPECT_EQ(QueryCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 8 << 20);
  EXPECT_EQ(LargeCacheSizeLookup(true), 8 << 20);
  // An override of -1 plays an unsupported processor, so the status changes along with the size.
  SetCacheSizeOverrideForTest(-1);
  EXPECT_EQ(QueryCacheSize(&size), StatusProcessorNotSupported);
  EXPECT_EQ(LargeCacheSizeLookup(false), -1);
  // The override is shared state and would otherwise leak into later tests. The checks above are
  // EXPECT and not ASSERT, so a failed one does not skip this line.
  ClearCacheSizeOverrideForTest();
}

// This processor: other vendors answer 36 and -1.
TEST(QueryCacheSize, ThisProcessor) {
  // Answers kept from earlier calls are dropped, so that the real processor is asked.
  ResetCacheSizeCacheForTest();
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  // Leaf 0 returns the vendor name in the order EBX, EDX, ECX, four characters each with the
  // lowest byte first. These three values spell GenuineIntel.
  const bool intel = b == 0x756E6547u && d == 0x49656E69u && c == 0x6C65746Eu;
  int32_t size = 0;
  const int32_t status = QueryCacheSize(&size);
  if (intel) {
    EXPECT_EQ(status, StatusOk);
    EXPECT_GT(size, 0);
  } else {
    // On another vendor the direct and the kept lookups must agree with the query, for the total
    // and per core.
    EXPECT_EQ(status, StatusProcessorNotSupported);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(LargeCacheSizeLookup(false), -1);
    EXPECT_EQ(KeptLargeCacheSizeLookup(false), -1);
    EXPECT_EQ(KeptLargeCacheSizeLookup(true), -1);
  }
  std::printf("QueryCacheSize here: status %d, size %d\n", status, size);
}

}  // namespace
