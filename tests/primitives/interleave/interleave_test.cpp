// The four-way interleave in every processor class, compared bit for bit with
// a plain model on random words (NaN payloads, negative zeros, infinities and
// subnormals included, since the kernels move the words as floats), at every
// 4-byte destination alignment within a 64-byte line, streaming and not, with
// nothing written outside the destination.
#include "primitives/interleave/interleave.h"
#include "primitives/interleave/interleave_classes.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/status.h"
#include "support/class_fixture.h"
#include "support/guarded_buffer.h"

namespace {

using InterleaveFourFn = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int32_t,
                                     bool);

const InterleaveFourFn kInterleaveFour[kProcessorClassCount] = {
    VectorInterleaveFourInt32Sse2,           VectorInterleaveFourInt32Sse3, VectorInterleaveFourInt32Ssse3,
    VectorInterleaveFourInt32Sse42,          VectorInterleaveFourInt32Avx,  VectorInterleaveFourInt32Avx2,
    VectorInterleaveFourInt32Avx512ManyCore, VectorInterleaveFourInt32Avx512};

// Bit patterns the interleave must carry unchanged, mixed into random words.
const uint32_t kEdgeBits[] = {
    0x80000000u,  // -0
    0x7f800001u,  // signalling NaN, smallest payload
    0x7fa5a5a5u,  // signalling NaN
    0xffc12345u,  // negative quiet NaN with payload
    0x7fc00000u,  // default quiet NaN
    0xff800000u,  // -infinity
    0x00000001u,  // smallest subnormal
    0x807fffffu,  // largest negative subnormal
    0x7fff8000u,  // int16 pair (32767, -32768): a NaN as a float
};

std::vector<int32_t> RandomWords(size_t n, std::mt19937& rng) {
  std::vector<int32_t> w(n);
  for (auto& x : w) {
    const uint32_t u = (rng() % 4 == 0) ? kEdgeBits[rng() % std::size(kEdgeBits)] : static_cast<uint32_t>(rng());
    std::memcpy(&x, &u, 4);
  }
  return w;
}

// The model: frame k is one word of each source, in source order.
std::vector<int32_t> Model(const std::vector<int32_t>* src, int n) {
  std::vector<int32_t> out(4 * size_t(n));
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < 4; ++c) out[4 * size_t(k) + c] = src[c][k];
  }
  return out;
}

// Counts across every round, group and single-frame bound of the kernels
// (16, 8 and 4 frames), and long runs through many whole rounds.
std::vector<int> Counts() {
  std::vector<int> c;
  for (int n = 1; n <= 70; ++n) c.push_back(n);
  for (int n : {255, 256, 257, 1000, 2053, 4096}) c.push_back(n);
  return c;
}

class InterleaveTest : public lv_test::PerClassTest {};

TEST_P(InterleaveTest, MatchesModelAtEveryAlignmentStreamingOrNot) {
  std::mt19937 rng(4321 + Cls());
  long checked = 0;
  for (int n : Counts()) {
    // Each source starts one word past its vector's (16-byte aligned) start,
    // so that the kernels' loads are unaligned too.
    std::vector<int32_t> words[4];
    std::vector<int32_t> src[4];
    const int32_t* from[4];
    for (int c = 0; c < 4; ++c) {
      words[c] = RandomWords(size_t(n) + 1, rng);
      from[c] = words[c].data() + 1;
      src[c].assign(from[c], from[c] + n);
    }
    const std::vector<int32_t> want = Model(src, n);
    for (int off = 0; off < 64; off += 4) {
      for (bool streaming : {false, true}) {
        lv_test::CanaryBuffer dst(16 * size_t(n), off);
        int32_t* d = reinterpret_cast<int32_t*>(dst.region());
        ASSERT_EQ(kInterleaveFour[Cls()](from[0], from[1], from[2], from[3], d, n, streaming), StatusOk);
        for (size_t i = 0; i < want.size(); ++i) {
          ASSERT_EQ(d[i], want[i]) << "n=" << n << " offset=" << off << " streaming=" << streaming << " word=" << i;
        }
        ASSERT_TRUE(dst.CanariesIntact()) << "n=" << n << " offset=" << off << " streaming=" << streaming;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// A null pointer, then a count below 1: the statuses, and nothing written.
TEST_P(InterleaveTest, ErrorsWriteNothing) {
  const int32_t a[4] = {1, 2, 3, 4};
  lv_test::CanaryBuffer dst(64, 0);
  int32_t* d = reinterpret_cast<int32_t*>(dst.region());
  std::memset(d, 0x5A, 64);
  const auto f = kInterleaveFour[Cls()];
  for (bool streaming : {false, true}) {
    EXPECT_EQ(f(nullptr, a, a, a, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, nullptr, a, a, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, nullptr, a, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, a, nullptr, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, a, a, nullptr, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(nullptr, a, a, a, d, 0, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, a, a, d, 0, streaming), StatusBadCount);
    EXPECT_EQ(f(a, a, a, a, d, -1, streaming), StatusBadCount);
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(dst.region()[i], 0x5A) << i;
  EXPECT_TRUE(dst.CanariesIntact());
}

// The entry point runs the forced class's member.
TEST_P(InterleaveTest, EntryPointMatchesModel) {
  std::mt19937 rng(77 + Cls());
  const int n = 300;
  std::vector<int32_t> src[4];
  for (auto& s : src) s = RandomWords(n, rng);
  const std::vector<int32_t> want = Model(src, n);
  for (bool streaming : {false, true}) {
    lv_test::CanaryBuffer dst(16 * size_t(n), 16);
    int32_t* d = reinterpret_cast<int32_t*>(dst.region());
    ASSERT_EQ(VectorInterleaveFourInt32(src[0].data(), src[1].data(), src[2].data(), src[3].data(), d, n, streaming),
              StatusOk);
    EXPECT_EQ(std::memcmp(d, want.data(), want.size() * 4), 0) << "streaming=" << streaming;
    EXPECT_TRUE(dst.CanariesIntact());
  }
}

LV_INSTANTIATE_PER_CLASS(InterleaveTest);

}  // namespace
