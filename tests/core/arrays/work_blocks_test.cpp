// The pages a pass keeps for its next steps: kept only while a keeper is
// open; taken again by any later request, as they are, cut from a larger
// piece or moved into a larger block with their contents; released beyond
// the pass's limit as they are freed and all together when the last keeper
// closes; never more than the pass had in use at once; kept pieces never
// adjoin and each run lies in one mapping of the kernel's; a move the kernel
// refuses touches no mapping of anyone else's. And what it is for: a
// decimation's later calls in a pass map pages only for a need no earlier
// moment had. Under AddressSanitizer the keeper's marks and the heap's checks
// report a sample past a block, a block used after it was given back, and a
// block never given back.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/array_math.h"
#include "core/arrays/carray.h"
#include "core/arrays/work_blocks.h"
#include "core/arrays/work_blocks_testing.h"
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

// The keeper's mapped bytes as its observer hears of them: now, the sum of
// the rises (the new pages mapped) and of the falls (pages unmapped).
struct Mapped {
  static inline std::atomic<int64_t> now{0};
  static inline std::atomic<int64_t> added{0};
  static inline std::atomic<int64_t> released{0};
  static void Observe(int64_t delta) {
    now += delta;
    if (delta > 0) added += delta;
    if (delta < 0) released -= delta;
  }
};

// The mappings of the kernel's, [start, end) from /proc/self/maps.
std::vector<std::pair<uintptr_t, uintptr_t>> KernelMappings() {
  std::vector<std::pair<uintptr_t, uintptr_t>> out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') out.emplace_back(lo, hi);
  }
  return out;
}

// The keeper's invariants: every piece (kept or in use) is its runs, in
// address order, end to end; each run lies inside one mapping of the
// kernel's (the most mremap moves at once); kept pieces never adjoin or
// overlap (adjoining ones are joined when kept); the byte counts add up.
void ExpectKeeperInvariants(const char* where) {
  const lv_arrays::WorkBlockKeeperState s = lv_arrays::WorkBlockKeeperStateForTesting();
  const auto mappings = KernelMappings();
  auto inOneMapping = [&](const lv_arrays::WorkBlockRun& r) {
    return std::any_of(mappings.begin(), mappings.end(), [&](const auto& m) {
      return m.first <= r.at && r.at + static_cast<uintptr_t>(r.bytes) <= m.second;
    });
  };
  int64_t kept = 0;
  auto checkPiece = [&](const lv_arrays::WorkBlockPieceState& p, const char* kind) {
    uintptr_t at = p.at;
    for (const lv_arrays::WorkBlockRun& r : p.runs) {
      EXPECT_EQ(r.at, at) << where << ": a " << kind << " piece's runs are not end to end";
      EXPECT_GT(r.bytes, 0) << where;
      EXPECT_EQ(r.at % 4096, 0u) << where;
      EXPECT_TRUE(inOneMapping(r)) << where << ": a run of a " << kind << " piece spans mappings: " << std::hex
                                   << r.at << " +" << std::dec << r.bytes;
      at += static_cast<uintptr_t>(r.bytes);
    }
    EXPECT_EQ(at, p.at + static_cast<uintptr_t>(p.bytes)) << where << ": runs do not cover a " << kind << " piece";
  };
  for (const auto& p : s.kept) {
    checkPiece(p, "kept");
    kept += p.bytes;
  }
  for (const auto& p : s.mapped) checkPiece(p, "used");
  EXPECT_EQ(kept, s.keptBytes) << where;
  auto pieces = s.kept;
  std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  for (size_t i = 1; i < pieces.size(); ++i) {
    EXPECT_LT(pieces[i - 1].at + static_cast<uintptr_t>(pieces[i - 1].bytes), pieces[i].at)
        << where << ": kept pieces adjoin or overlap";
  }
}

// Blocks of a pass mapped by the keeper (also under AddressSanitizer, where
// the heap serves them otherwise), its observer counting.
class PassBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    mappedBefore_ = lv_arrays::PassesMapWorkBlocks();
    lv_arrays::SetPassesMapWorkBlocks(true);
    Mapped::now = 0;
    Mapped::added = 0;
    Mapped::released = 0;
    lv_arrays::ObserveMappedWorkBlocks(&Mapped::Observe);
  }
  void TearDown() override {
    lv_arrays::ObserveMappedWorkBlocks(nullptr);
    lv_arrays::SetWorkBlockRemapForTesting(nullptr);
    lv_arrays::SetPassesMapWorkBlocks(mappedBefore_);
  }

 private:
  bool mappedBefore_ = true;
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
    a[kMiBComplex / 2] = CQComplex(1.0f, 2.0f);
    CQArrayMath::Free(a);
    // Given back, it joins the rest again, and any element type of about the
    // size takes it (whole pages, 64-byte aligned like every block).
    EXPECT_EQ(KeptWorkBlockBytes(), int64_t{8} << 20);
    float* b = CQArrayMath::AllocFloat(2 * kMiBComplex - 1000);
    EXPECT_EQ(static_cast<void*>(b), static_cast<void*>(a));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(b[kMiBComplex], 1.0f) << "the pages came back with what they held";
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

// n samples of a rotation by `step` radians a sample, at 1 MHz.
void SetRotation(CQCArrayTD& in, int n, float step) {
  std::vector<CQComplex> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = CQComplex(std::cos(step * i), std::sin(step * i));
  in.Set(v.data(), n, 1e6, 0.0);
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
  // contents. Every page of it is there before it is touched (a new block's
  // pages are not, until each is faulted in), and touching all of it faults
  // in no page (a new 1 MiB block of small pages faults 256 times).
  [[maybe_unused]] const long before = MinorFaults();
  CQComplex* joined = CQArrayMath::AllocComplex(kMiBComplex);
  std::vector<unsigned char> resident(256);
  ASSERT_EQ(mincore(joined, size_t{1} << 20, resident.data()), 0) << std::strerror(errno);
  EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }), 256)
      << "pages of the block that are not in memory";
  for (int i = 0; i < kMiBComplex; i += 512) joined[i].im += 0.0f;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // (A sanitizer's shadow of the block's new address faults in pages of its
  // own as the block is touched, which says nothing of the block's pages.)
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
    if (step % 8 == 0) ExpectKeeperInvariants(("step " + std::to_string(step)).c_str());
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

// The decimator holds its last output until the next call replaces it, and
// its block threads' scratch blocks overlap as the scheduler lets them: how
// much of a later call's need the kept pages cover depends on both. What holds
// on any number of cores: a call maps pages only where its blocks in use
// outgrow what the pass holds (never beyond the most it has in use at once),
// and the blocks it frees stay kept (fewer bytes go than its output holds:
// only rests too small to keep), so the next call finds them.
TEST_F(PassBlocks, ADecimationsLaterCallsMapPagesOnlyBeyondWhatThePassHolds) {
  constexpr int n = 1 << 21;  // 16 MiB in, 4 MiB out
  CQCArrayTD in;
  SetRotation(in, n, 0.01f);
  KeepWorkBlocks pass(int64_t{256} << 20);
  CQCDecimate d;
  d.SetDecimationRate(4);
  d.Decimate(&in);
  std::vector<CQComplex> first(d.GetOutput()->GetDataPtr(), d.GetOutput()->GetDataPtr() + n / 4);
  for (int call = 2; call <= 4; ++call) {
    const int64_t held = Mapped::now;
    Mapped::added = 0;
    Mapped::released = 0;
    lv_arrays::ResetMostMappedWorkBlockBytesInUse();
    d.Decimate(&in);
    const int64_t most = lv_arrays::MostMappedWorkBlockBytesInUse();
    EXPECT_LE(Mapped::now, std::max(held, most))
        << "call " << call << " mapped pages beyond the most the pass had in use at once";
    EXPECT_LT(Mapped::released, int64_t{n / 4} * 8)
        << "call " << call << " released the blocks it freed instead of keeping them";
    const lv_arrays::WorkBlockKeeperState state = lv_arrays::WorkBlockKeeperStateForTesting();
    EXPECT_EQ(state.keptBytes + state.mappedInUseBytes, Mapped::now) << "call " << call;
    ASSERT_EQ(d.GetOutput()->GetNumPoints(), n / 4);
    EXPECT_EQ(std::memcmp(d.GetOutput()->GetDataPtr(), first.data(), first.size() * sizeof(CQComplex)), 0)
        << "call " << call << " on kept pages made another output";
    ExpectKeeperInvariants(("after call " + std::to_string(call)).c_str());
  }
}

// A stand-in for the kernel's page move that refuses. With `plant`, it does
// what the kernel may do before refusing (unmap the destination), and then
// another thread's mapping takes the hole: a page of marks, which the keeper
// must leave alone.
struct RefusingMove {
  static inline bool plant = false;
  static inline int refused = 0;
  static inline std::vector<std::pair<char*, size_t>> planted;
  static void* Move(void* from, size_t bytes, void* to) {
    (void)from;
    ++refused;
    if (plant) {
      munmap(to, bytes);
      void* m = mmap(to, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (m == to) {
        std::memset(m, 0xA5, bytes);
        planted.emplace_back(static_cast<char*>(m), bytes);
      } else if (m != MAP_FAILED) {
        munmap(m, bytes);
      }
      errno = ENOMEM;
    } else {
      errno = EINVAL;
    }
    return nullptr;
  }
};

// A refused move: the block still comes (from the heap), the pass's result is
// the same to the bit, every page the keeper held is unmapped by the end of
// the pass, and a mapping placed where the keeper's pages were is untouched.
TEST_F(PassBlocks, ARefusedMoveTouchesNoOtherMappingAndChangesNoResult) {
  constexpr int n = 1 << 19;  // 4 MiB in, 1 MiB out
  CQCArrayTD in;
  SetRotation(in, n, 0.003f);
  std::vector<CQComplex> expected;
  {
    CQCDecimate d;
    d.SetDecimationRate(4);
    d.Decimate(&in);
    expected.assign(d.GetOutput()->GetDataPtr(), d.GetOutput()->GetDataPtr() + n / 4);
  }
  for (const bool plant : {true, false}) {
    SCOPED_TRACE(plant ? "the hole taken by another mapping" : "refused before unmapping");
    RefusingMove::plant = plant;
    RefusingMove::refused = 0;
    RefusingMove::planted.clear();
    {
      KeepWorkBlocks pass(int64_t{256} << 20);
      // Kept pieces apart, each smaller than the output: it is assembled
      // from them, and the kernel refuses the first move.
      CQComplex* a = CQArrayMath::AllocComplex(kMiBComplex / 4);
      CQComplex* held = CQArrayMath::AllocComplex(kMiBComplex / 4);
      CQComplex* b = CQArrayMath::AllocComplex(kMiBComplex / 4);
      CQArrayMath::Free(a);
      CQArrayMath::Free(b);
      lv_arrays::SetWorkBlockRemapForTesting(&RefusingMove::Move);
      CQCDecimate d;
      d.SetDecimationRate(4);
      d.Decimate(&in);
      lv_arrays::SetWorkBlockRemapForTesting(nullptr);
      EXPECT_GT(RefusingMove::refused, 0) << "no move was asked for";
      ASSERT_EQ(d.GetOutput()->GetNumPoints(), n / 4);
      EXPECT_EQ(std::memcmp(d.GetOutput()->GetDataPtr(), expected.data(), expected.size() * sizeof(CQComplex)), 0);
      ExpectKeeperInvariants("after refused moves");
      CQArrayMath::Free(held);
    }
    EXPECT_EQ(Mapped::now, 0) << "pages the keeper held are still mapped";
    EXPECT_EQ(RefusingMove::planted.empty(), !plant);
    for (const auto& [at, bytes] : RefusingMove::planted) {
      std::vector<unsigned char> there((bytes + 4095) / 4096);
      ASSERT_EQ(mincore(at, bytes, there.data()), 0) << "the other mapping was unmapped: " << std::strerror(errno);
      EXPECT_EQ(std::count(at, at + bytes, static_cast<char>(0xA5)), static_cast<std::ptrdiff_t>(bytes))
          << "the other mapping was replaced or written";
      munmap(at, bytes);
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)

// Under AddressSanitizer: a sample past a block, a block used after it was
// given back and a block never given back are reported, whether the heap
// serves the pass (the default there) or the keeper maps it (its kept pages
// and the rest of a block's last page poisoned).
class WorkBlocksUnderAsan : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    before_ = lv_arrays::PassesMapWorkBlocks();
    lv_arrays::SetPassesMapWorkBlocks(GetParam());
  }
  void TearDown() override { lv_arrays::SetPassesMapWorkBlocks(before_); }

 private:
  bool before_ = false;
};

// Writes `v` to p[i] where the compiler cannot see that it lies outside.
[[gnu::noinline]] void Store(CQComplex* p, int i, CQComplex v) {
  volatile int index = i;
  p[index] = v;
}

TEST_P(WorkBlocksUnderAsan, OneSamplePastABlockIsReported) {
  // Whole pages and a part of one; a block cut from the front of kept pages
  // (a mapping pass) and one alone.
  for (const int count : {kMiBComplex / 2, kMiBComplex / 2 + 3}) {
    EXPECT_DEATH(
        {
          KeepWorkBlocks pass(int64_t{64} << 20);
          CQArrayMath::Free(CQArrayMath::AllocComplex(2 * kMiBComplex));
          CQComplex* a = CQArrayMath::AllocComplex(count);
          Store(a, count - 1, CQComplex(1.0f, 1.0f));
          Store(a, count, CQComplex(1.0f, 1.0f));
        },
        "AddressSanitizer: (use-after-poison|heap-buffer-overflow)")
        << count;
  }
}

TEST_P(WorkBlocksUnderAsan, ABlockUsedAfterItWasGivenBackIsReported) {
  EXPECT_DEATH(
      {
        KeepWorkBlocks pass(int64_t{64} << 20);
        CQComplex* a = CQArrayMath::AllocComplex(kMiBComplex);
        CQArrayMath::Free(a);
        Store(a, 100, CQComplex(1.0f, 1.0f));
      },
      "AddressSanitizer: (use-after-poison|heap-use-after-free)");
}

// Takes a block on a thread of its own and drops it: no stack or register of
// this thread holds its address when the leak check runs.
void LeakOneBlock() {
  std::thread([] { Store(CQArrayMath::AllocComplex(kMiBComplex), 0, CQComplex(2.0f, 2.0f)); }).join();
}

TEST(WorkBlocksUnderAsanHeap, ABlockNeverGivenBackIsALeak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_FALSE(lv_arrays::PassesMapWorkBlocks()) << "under AddressSanitizer the heap serves passes";
  EXPECT_DEATH(
      {
        LeakOneBlock();
        __lsan_do_leak_check();
      },
      "LeakSanitizer: detected memory leaks.*Direct leak of 104[0-9]+ byte");
  EXPECT_DEATH(
      {
        KeepWorkBlocks pass(int64_t{64} << 20);
        LeakOneBlock();
        __lsan_do_leak_check();
      },
      "LeakSanitizer: detected memory leaks.*Direct leak of 104[0-9]+ byte");
}

INSTANTIATE_TEST_SUITE_P(HeapAndKeeper, WorkBlocksUnderAsan, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Keeper" : "Heap"; });

#endif

}  // namespace
