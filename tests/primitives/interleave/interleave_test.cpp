// The four-way interleave in every processor class, compared bit for bit with
// a plain model on random words (NaN payloads, negative zeros, infinities and
// subnormals included, since the kernels move the words as floats), at every
// 4-byte destination alignment within a 64-byte line, streaming and not, with
// nothing written outside the destination.
#include "primitives/interleave/interleave.h"
#include "primitives/interleave/interleave_classes.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/status.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"

namespace {

using InterleaveFourFn = int32_t (*)(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int32_t*, int32_t,
                                     bool);

const lv_test::ClassTable<InterleaveFourFn> kInterleaveFour = {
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
  CallsClassByName();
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
  CallsClassByName();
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

// ----- scaling into interleaved 16-bit frames --------------------------------

using ScaleInterleaveFourFn = int32_t (*)(const float*, const float*, const float*, const float*, float, int32_t*,
                                          int32_t, bool);

const lv_test::ClassTable<ScaleInterleaveFourFn> kScaleInterleaveFour = {
    VectorScaleInterleaveFourInt16Sse2,           VectorScaleInterleaveFourInt16Sse3,
    VectorScaleInterleaveFourInt16Ssse3,          VectorScaleInterleaveFourInt16Sse42,
    VectorScaleInterleaveFourInt16Avx,            VectorScaleInterleaveFourInt16Avx2,
    VectorScaleInterleaveFourInt16Avx512ManyCore, VectorScaleInterleaveFourInt16Avx512};

// One component: the single-precision product, truncated toward zero and
// saturated; a NaN product gives -32768.
int16_t ScaledModel(float x, float gain) {
  const float p = x * gain;
  if (std::isnan(p)) return -32768;
  const double t = std::trunc(static_cast<double>(p));
  if (t >= 32767.0) return 32767;
  if (t <= -32768.0) return -32768;
  return static_cast<int16_t>(t);
}

// Frame k word c: channel c's sample k as an int16 pair (real part first).
std::vector<int32_t> ScaledModelFrames(const std::vector<float>* src, int n, float gain) {
  std::vector<int32_t> out(4 * size_t(n));
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < 4; ++c) {
      const int16_t pair[2] = {ScaledModel(src[c][2 * size_t(k)], gain), ScaledModel(src[c][2 * size_t(k) + 1], gain)};
      std::memcpy(&out[4 * size_t(k) + c], pair, 4);
    }
  }
  return out;
}

// Mostly ordinary waveform values, a quarter of them edge values: the
// saturation bounds and just around them after scaling, at and beyond 2^31,
// infinities, NaNs of both signs, negative zero, subnormals, halves.
std::vector<float> ScaledInputs(size_t n, float gain, std::mt19937& rng) {
  std::uniform_real_distribution<float> part(-1.2f, 1.2f);
  const float edges[] = {32767.0f / gain,   32768.0f / gain,   -32768.0f / gain,       -32769.0f / gain,
                         2147483648.0f / gain, -2147483648.0f / gain, 3.0e38f,          -3.0e38f,
                         INFINITY,          -INFINITY,         NAN,                    -NAN,
                         -0.0f,             1.0e-40f,          0.5f / gain,            -1.5f / gain,
                         0.99999994f / gain};
  std::vector<float> v(n);
  for (auto& x : v) x = (rng() % 4 == 0) ? edges[rng() % std::size(edges)] : part(rng);
  return v;
}

class ScaleInterleaveTest : public lv_test::PerClassTest {};

// Bit for bit against the model, at every 4-byte destination offset within a
// line, streaming and not, with nothing written outside the destination.
TEST_P(ScaleInterleaveTest, MatchesModelAtEveryAlignmentStreamingOrNot) {
  CallsClassByName();
  std::mt19937 rng(99 + Cls());
  long checked = 0;
  for (float gain : {26027.0f, 18426.0f, 32767.0f}) {
    for (int n : Counts()) {
      // Each source one float past a 16-byte boundary: the loads are unaligned.
      std::vector<float> store[4];
      std::vector<float> src[4];
      const float* from[4];
      for (int c = 0; c < 4; ++c) {
        store[c] = ScaledInputs(2 * size_t(n) + 1, gain, rng);
        from[c] = store[c].data() + 1;
        src[c].assign(from[c], from[c] + 2 * n);
      }
      const std::vector<int32_t> want = ScaledModelFrames(src, n, gain);
      for (int off = 0; off < 64; off += 4) {
        for (bool streaming : {false, true}) {
          lv_test::CanaryBuffer dst(16 * size_t(n), off);
          int32_t* d = reinterpret_cast<int32_t*>(dst.region());
          ASSERT_EQ(kScaleInterleaveFour[Cls()](from[0], from[1], from[2], from[3], gain, d, n, streaming), StatusOk);
          for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(d[i], want[i]) << "gain=" << gain << " n=" << n << " offset=" << off
                                     << " streaming=" << streaming << " word=" << i;
          }
          ASSERT_TRUE(dst.CanariesIntact()) << "n=" << n << " offset=" << off << " streaming=" << streaming;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_P(ScaleInterleaveTest, ErrorsWriteNothing) {
  CallsClassByName();
  const float a[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  lv_test::CanaryBuffer dst(64, 0);
  int32_t* d = reinterpret_cast<int32_t*>(dst.region());
  std::memset(d, 0x5A, 64);
  const auto f = kScaleInterleaveFour[Cls()];
  for (bool streaming : {false, true}) {
    EXPECT_EQ(f(nullptr, a, a, a, 1.0f, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, nullptr, a, a, 1.0f, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, nullptr, a, 1.0f, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, a, nullptr, 1.0f, d, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, a, a, 1.0f, nullptr, 4, streaming), StatusNullPointer);
    EXPECT_EQ(f(nullptr, a, a, a, 1.0f, d, 0, streaming), StatusNullPointer);
    EXPECT_EQ(f(a, a, a, a, 1.0f, d, 0, streaming), StatusBadCount);
    EXPECT_EQ(f(a, a, a, a, 1.0f, d, -1, streaming), StatusBadCount);
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(dst.region()[i], 0x5A) << i;
  EXPECT_TRUE(dst.CanariesIntact());
}

// The entry point runs the forced class's member, and the caller's control
// register (here rounding toward zero, denormals-are-zero) is left as it was
// and rules the product.
TEST_P(ScaleInterleaveTest, EntryPointMatchesModelUnderTheCallersRounding) {
  std::mt19937 rng(7 + Cls());
  const int n = 300;
  const float gain = 26027.3f;
  std::vector<float> src[4];
  for (auto& s : src) s = ScaledInputs(2 * size_t(n), gain, rng);
  const uint32_t saved = _mm_getcsr();
  const uint32_t work = (saved & ~0x6000u) | 0x6000u | 0x0040u;
  _mm_setcsr(work);
  const std::vector<int32_t> want = ScaledModelFrames(src, n, gain);  // products under the same register
  std::vector<int32_t> got(4 * size_t(n));
  const int32_t status = VectorScaleInterleaveFourInt16(src[0].data(), src[1].data(), src[2].data(), src[3].data(),
                                                        gain, got.data(), n, false);
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(saved);
  ASSERT_EQ(status, StatusOk);
  EXPECT_EQ(after & ~0x3Fu, work & ~0x3Fu);
  EXPECT_EQ(got, want);
}

LV_INSTANTIATE_PER_CLASS(ScaleInterleaveTest);

}  // namespace
