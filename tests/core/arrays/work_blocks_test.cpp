// The pages a pass keeps for its next steps: kept only while a keeper is
// open; taken again by any later request, as they are, cut from a larger
// piece or moved into a larger block with their contents; released beyond
// the pass's limit as they are freed and all together when the last keeper
// closes; never more than the pass had in use at once. And what it is for: a
// decimation's second call in a pass maps no new pages.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// The keeper's mapped bytes as its observer hears of them: now, and the
// sum of the rises (the new pages mapped).
struct Mapped {
  static inline std::atomic<int64_t> now{0};
  static inline std::atomic<int64_t> added{0};
  static void Observe(int64_t delta) {
    now += delta;
    if (delta > 0) added += delta;
  }
};

class PassBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    Mapped::now = 0;
    Mapped::added = 0;
    lv_arrays::ObserveMappedWorkBlocks(&Mapped::Observe);
  }
  void TearDown() override { lv_arrays::ObserveMappedWorkBlocks(nullptr); }
};

TEST_F(PassBlocks, APassTakesBackWhatItFreedAndReleasesItAtItsEnd) {
  {
    KeepWorkBlocks pass(int64_t{64} << 20);
    CQComplex* big = CQArrayMath::AllocComplex(8 * kMiBComplex);
    CQArrayMath::Free(big);
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{8} << 20);
    EXPECT_EQ(Mapped::now, int64_t{8} << 20);
    // A smaller request takes the front of the kept pages; the rest stays kept.
    CQComplex* a = CQArrayMath::AllocComplex(kMiBComplex);
    EXPECT_EQ(a, big);
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{7} << 20);
    a[kMiBComplex - 1] = CQComplex(1.0f, 2.0f);
    CQArrayMath::Free(a);
    // Given back, it joins the rest again, and any element type of about the
    // size takes it (whole pages, 64-byte aligned like every block).
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{8} << 20);
    float* b = CQArrayMath::AllocFloat(2 * kMiBComplex - 1000);
    EXPECT_EQ(static_cast<void*>(b), static_cast<void*>(a));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(b[2 * kMiBComplex - 2], 1.0f) << "the pages came back with what they held";
    CQArrayMath::Free(b);
    // The kept pages cover a block of exactly their size, and nothing new was mapped.
    CQComplex* whole = CQArrayMath::AllocComplex(8 * kMiBComplex);
    EXPECT_EQ(whole, big);
    EXPECT_EQ(KeptWorkBlockBytes(), 0);
    CQArrayMath::Free(whole);
    EXPECT_EQ(Mapped::added, int64_t{8} << 20);
    {
      KeepWorkBlocks nested(0);  // an inner keeper changes nothing and releases nothing
    }
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{8} << 20);
  }
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  EXPECT_EQ(Mapped::now, 0) << "the pass's end unmaps every kept page";
}

TEST(WorkBlocks, SmallBlocksAreLeftToTheHeap) {
  KeepWorkBlocks pass(int64_t{64} << 20);
  float* a = CQArrayMath::AllocFloat(static_cast<int>(lv_arrays::kSmallestKeptBlock / 4) - 16);
  CQArrayMath::Free(a);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
}

// Minor page faults of the whole process so far.
long MinorFaults() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_minflt;
}

TEST_F(PassBlocks, ALargerBlockIsMadeOfSmallerKeptPiecesWithTheirContents) {
  KeepWorkBlocks pass(int64_t{64} << 20);
  // Two 512 KiB blocks apart (a block held between them), each marked, freed.
  constexpr int half = kMiBComplex / 2;
  CQComplex* first = CQArrayMath::AllocComplex(half);
  CQComplex* between = CQArrayMath::AllocComplex(half);
  CQComplex* second = CQArrayMath::AllocComplex(half);
  for (int i = 0; i < half; ++i) {
    first[i] = CQComplex(1.0f, static_cast<float>(i));
    second[i] = CQComplex(2.0f, static_cast<float>(i));
  }
  const int64_t mappedBefore = Mapped::added;
  CQArrayMath::Free(first);
  CQArrayMath::Free(second);
  EXPECT_EQ(KeptWorkBlockBytes(), int64_t{1} << 20);
  // A 1 MiB request is larger than either piece: both move into it, pages and
  // contents, and touching all of it faults in no page (a new 1 MiB block of
  // small pages faults 256 times).
  [[maybe_unused]] const long before = MinorFaults();
  CQComplex* joined = CQArrayMath::AllocComplex(kMiBComplex);
  for (int i = 0; i < kMiBComplex; i += 512) joined[i].im += 0.0f;
#if !defined(__SANITIZE_THREAD__)
  // (The thread sanitizer's shadow of the block's new address faults in a
  // page for every page touched, which says nothing of the block's own.)
  EXPECT_LT(MinorFaults() - before, 16);
#endif
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  EXPECT_EQ(Mapped::added, mappedBefore) << "no new page was mapped";
  // The two halves hold the two marked blocks, whole, in either order.
  const float lo = joined[0].re, hi = joined[half].re;
  EXPECT_TRUE((lo == 1.0f && hi == 2.0f) || (lo == 2.0f && hi == 1.0f)) << lo << " " << hi;
  for (int i = 0; i < half; ++i) {
    ASSERT_EQ(joined[i], CQComplex(lo, static_cast<float>(i))) << i;
    ASSERT_EQ(joined[half + i], CQComplex(hi, static_cast<float>(i))) << i;
  }
  CQArrayMath::Free(joined);
  CQArrayMath::Free(between);
}

TEST_F(PassBlocks, BlocksNeverOverlapAndThePassNeverMapsMoreThanItHadInUse) {
  // Many threads' worth of requests in one sequence: sizes from 64 KiB to
  // 9 MiB taken and freed in a mixed order. Every live block is filled with
  // its own mark and checked when freed (a page handed out twice, or moved
  // away under its user, shows there), and the pages mapped never exceed the
  // most the pass has had in use at once.
  KeepWorkBlocks pass(int64_t{1} << 30);
  struct Live {
    float* at;
    int n;
    float mark;
  };
  std::vector<Live> live;
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  int64_t inUse = 0, mostInUse = 0;
  // What the keeper counts of a block: whole pages.
  auto counted = [](int n) { return (int64_t{n} * 4 + 4095) / 4096 * 4096; };
  for (int step = 0; step < 400; ++step) {
    if (live.size() < 6 && (live.empty() || next() % 3 != 0)) {
      const int n = static_cast<int>(16384 + next() % (9u << 18));
      float* p = CQArrayMath::AllocFloat(n);
      const auto mark = static_cast<float>(step);
      std::fill(p, p + n, mark);
      live.push_back({p, n, mark});
      inUse += counted(n);
      mostInUse = std::max(mostInUse, inUse);
    } else {
      const size_t k = next() % live.size();
      const Live b = live[k];
      ASSERT_EQ(std::count(b.at, b.at + b.n, b.mark), b.n) << "block of step " << b.mark;
      CQArrayMath::Free(b.at);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
      inUse -= counted(b.n);
    }
    // A whole kept piece may serve a request up to a sixteenth smaller.
    ASSERT_LE(Mapped::now, mostInUse + mostInUse / 16) << "at step " << step;
  }
  for (const Live& b : live) {
    ASSERT_EQ(std::count(b.at, b.at + b.n, b.mark), b.n);
    CQArrayMath::Free(b.at);
  }
}

TEST_F(PassBlocks, PagesFreedBeyondTheLimitAreReleased) {
  KeepWorkBlocks pass(int64_t{4} << 20);
  // 5 MiB in use, more than the limit: what is freed first goes at once.
  CQComplex* a = CQArrayMath::AllocComplex(2 * kMiBComplex);
  CQComplex* b = CQArrayMath::AllocComplex(2 * kMiBComplex);
  CQComplex* c = CQArrayMath::AllocComplex(kMiBComplex);
  CQArrayMath::Free(a);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  CQArrayMath::Free(b);
  EXPECT_EQ(KeptWorkBlockBytes(), int64_t{2} << 20);
  CQArrayMath::Free(c);
  EXPECT_EQ(KeptWorkBlockBytes(), int64_t{3} << 20);
  EXPECT_EQ(Mapped::now, int64_t{3} << 20);
  // A 6 MiB block takes every kept page and maps 3 MiB more; freed beside
  // another block in use, it passes the limit and goes whole.
  CQComplex* d = CQArrayMath::AllocComplex(6 * kMiBComplex);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  EXPECT_EQ(Mapped::now, int64_t{6} << 20);
  EXPECT_EQ(Mapped::added, int64_t{8} << 20);
  CQComplex* e = CQArrayMath::AllocComplex(kMiBComplex);
  CQArrayMath::Free(d);
  EXPECT_EQ(KeptWorkBlockBytes(), 0);
  EXPECT_EQ(Mapped::now, int64_t{1} << 20);
  CQArrayMath::Free(e);
  EXPECT_EQ(KeptWorkBlockBytes(), int64_t{1} << 20);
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
  Mapped::added = 0;
  lv_arrays::ObserveMappedWorkBlocks(&Mapped::Observe);
  const long before = MinorFaults();
  d.Decimate(&in);
  lv_arrays::ObserveMappedWorkBlocks(nullptr);
  EXPECT_EQ(Mapped::added, 0) << "the second call mapped new pages";
  // A fresh 8 MiB work block faults in hundreds of pages here (the heap's
  // mapping is not aligned to huge pages throughout); the block kept
  // from the first call is already there. The bound leaves room for what the
  // block threads fault in of their own (a stack page, a thread's heap).
  EXPECT_LT(MinorFaults() - before, 256);
}

}  // namespace
