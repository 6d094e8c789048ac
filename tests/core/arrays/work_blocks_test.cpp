// The blocks a pass keeps for its next steps: kept only while a keeper is
// open, taken again by a request of about their size, released oldest first
// when the pass's limit would be passed and all together when the last
// keeper closes; and what it is for: a decimation's second call in a pass
// faults in no fresh pages.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/arrays/work_blocks.h"
#include "core/processing/decimate.h"

namespace {

using lv_arrays::KeepWorkBlocks;
using lv_arrays::KeptWorkBlockBytes;

constexpr int kMiBComplex = (1 << 20) / 8;  // complex samples in 1 MiB

TEST(WorkBlocks, FreedBlocksGoBackToTheHeapOutsideAPass) {
  CQComplex* a = CQArrayMath::AllocComplex(kMiBComplex);
  CQArrayMath::Free(a);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
}

TEST(WorkBlocks, APassTakesBackWhatItFreedAndReleasesItAtItsEnd) {
  {
    KeepWorkBlocks pass(int64_t{64} << 20);
    // 8 MiB in use once: the pass may keep up to that much from here on.
    CQArrayMath::Free(CQArrayMath::AllocComplex(8 * kMiBComplex));
    CQComplex* a = CQArrayMath::AllocComplex(kMiBComplex);
    a[kMiBComplex - 1] = CQComplex(1.0f, 2.0f);
    CQArrayMath::Free(a);
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{1} << 20);
    // Any element type of about the size takes it (all blocks share one alignment).
    float* b = CQArrayMath::AllocFloat(2 * kMiBComplex - 1000);
    EXPECT_EQ(static_cast<void*>(b), static_cast<void*>(a));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(KeptWorkBlockBytes(), 0);
    CQArrayMath::Free(b);
    // A request more than a sixteenth smaller gets a block of its own.
    CQComplex* c = CQArrayMath::AllocComplex(kMiBComplex / 2);
    EXPECT_NE(static_cast<void*>(c), static_cast<void*>(a));
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{1} << 20);
    CQArrayMath::Free(c);
    // So does a larger one.
    CQComplex* d = CQArrayMath::AllocComplex(kMiBComplex + 1);
    EXPECT_NE(static_cast<void*>(d), static_cast<void*>(a));
    CQArrayMath::Free(d);
    EXPECT_GT(KeptWorkBlockBytes(), int64_t{2} << 20);
    {
      KeepWorkBlocks nested(0);  // an inner keeper changes nothing and releases nothing
    }
    EXPECT_GT(KeptWorkBlockBytes(), int64_t{2} << 20);
  }
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
}

TEST(WorkBlocks, SmallBlocksAreLeftToTheHeap) {
  KeepWorkBlocks pass(int64_t{64} << 20);
  float* a = CQArrayMath::AllocFloat(static_cast<int>(lv_arrays::kSmallestKeptBlock / 4) - 16);
  CQArrayMath::Free(a);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
}

TEST(WorkBlocks, KeepingNeverHoldsMoreThanThePassHadInUseAtOnce) {
  KeepWorkBlocks pass(int64_t{64} << 20);
  CQComplex* a = CQArrayMath::AllocComplex(2 * kMiBComplex);
  CQComplex* b = CQArrayMath::AllocComplex(2 * kMiBComplex);
  CQArrayMath::Free(a);
  CQArrayMath::Free(b);
  EXPECT_EQ(KeptWorkBlockBytes(), int64_t{4} << 20);
  // 4 MiB in use at most so far: beside a new 1.5 MiB block (which neither
  // kept block fits closely enough) 2.5 MiB may stay kept, so the older goes.
  CQComplex* c = CQArrayMath::AllocComplex(kMiBComplex * 3 / 2);
  EXPECT_EQ(KeptWorkBlockBytes(), int64_t{2} << 20);
  CQArrayMath::Free(c);
  // A new 5 MiB block takes the pass past its most: nothing kept stays beside it.
  CQComplex* d = CQArrayMath::AllocComplex(5 * kMiBComplex);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  CQArrayMath::Free(d);
}

TEST(WorkBlocks, KeptBlocksGoOldestFirstWhenANewBlockWouldPassTheLimit) {
  KeepWorkBlocks pass(int64_t{4} << 20);
  // 16 MiB in use once (more than the limit, so not kept): the limit binds below.
  CQArrayMath::Free(CQArrayMath::AllocComplex(16 * kMiBComplex));
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  CQComplex* a = CQArrayMath::AllocComplex(kMiBComplex);
  CQComplex* b = CQArrayMath::AllocComplex(kMiBComplex + kMiBComplex / 2);
  CQComplex* held = CQArrayMath::AllocComplex(kMiBComplex);
  CQArrayMath::Free(a);
  CQArrayMath::Free(b);
  EXPECT_EQ(KeptWorkBlockBytes(), (int64_t{5} << 20) / 2);
  // 1 MiB in use and 2.5 kept: a new 0.7 MiB block passes 4 MiB only with the
  // oldest kept block (a) still there, so a goes and b stays.
  CQComplex* c = CQArrayMath::AllocComplex(kMiBComplex * 7 / 10);
  EXPECT_EQ(KeptWorkBlockBytes(), (int64_t{3} << 20) / 2);
  CQComplex* again = CQArrayMath::AllocComplex(kMiBComplex + kMiBComplex / 2);
  EXPECT_EQ(again, b);
  for (CQComplex* p : {c, again, held}) CQArrayMath::Free(p);
}

// Minor page faults of the whole process so far.
long MinorFaults() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_minflt;
}

TEST(WorkBlocks, ADecimationsSecondCallInAPassFaultsInNoFreshPages) {
  constexpr int n = 1 << 21;  // 16 MiB in, an 8 MiB work block, 4 MiB out
  std::vector<CQComplex> v(n);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = CQComplex(std::cos(0.01f * i), std::sin(0.01f * i));
  CQCArrayTD in;
  in.Set(v.data(), n, 1e6, 0.0);
  KeepWorkBlocks pass(int64_t{256} << 20);
  CQCDecimate d;
  d.SetDecimationRate(4);
  d.Decimate(&in);
  const long before = MinorFaults();
  d.Decimate(&in);
  // A fresh 8 MiB work block faults in hundreds of pages here (the heap's
  // mapping is not aligned to huge pages throughout); the block kept
  // from the first call is already there. The bound leaves room for what the
  // block threads fault in of their own (a stack page, a thread's heap).
  EXPECT_LT(MinorFaults() - before, 256);
}

}  // namespace
