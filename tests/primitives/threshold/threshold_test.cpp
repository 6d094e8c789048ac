// Thresholds in every processor class against the element rule, bit for bit:
// every count across the roads' bounds, every destination offset, NaN and
// signed-zero elements and levels, in place and out of place.
#include "primitives/threshold/threshold.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "primitives/threshold/threshold_classes.h"
#include "tests/support/bits.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"

namespace {

// Signature shared by the class functions: source, destination, element count, level, with a
// status code returned.
template <typename T>
using Fn = int32_t (*)(const T*, T*, int32_t, T);

// The suffixes must stay in class order, because the tables are indexed directly by Cls(): Sse2 is
// class 0 and Avx512 class 7. Swapping two would test one class's code under another's number.
#define LV_CLASS_ROW(Name)                                                                                   \
  {                                                                                                          \
    Name##Sse2, Name##Sse3, Name##Ssse3, Name##Sse42, Name##Avx, Name##Avx2, Name##Avx512ManyCore, Name##Avx512 \
  }
// [0] Greater, [1] Less.
const lv_test::ClassTable<Fn<int32_t>> kInt32[2] = {LV_CLASS_ROW(VectorThresholdGreaterInt32),
                                                     LV_CLASS_ROW(VectorThresholdLessInt32)};
// The tests' loop variable `less` (0 or 1) is the first index here and also the first argument of
// Rule, so the row order and the rule have to agree.
const lv_test::ClassTable<Fn<float>> kFloat32[2] = {LV_CLASS_ROW(VectorThresholdGreaterFloat32),
                                                     LV_CLASS_ROW(VectorThresholdLessFloat32)};
const lv_test::ClassTable<Fn<double>> kFloat64[2] = {LV_CLASS_ROW(VectorThresholdGreaterFloat64),
                                                      LV_CLASS_ROW(VectorThresholdLessFloat64)};
using ByCodeF64 = int32_t (*)(const double*, double*, int32_t, double, int32_t);
// One row is enough here, since the direction is passed as the last argument instead of being
// chosen by a table index.
const lv_test::ClassTable<ByCodeF64> kByCodeFloat64 = LV_CLASS_ROW(ThresholdByCodeFloat64);
#undef LV_CLASS_ROW
using ByCodeF32 = int32_t (*)(const float*, float*, int32_t, float, int32_t);
// Holds entries for classes 0 to 3 only, so callers test Cls() < 4 before indexing.
const ByCodeF32 kByCodeFloat32[4] = {ThresholdByCodeFloat32Sse2, ThresholdByCodeFloat32Sse3,
                                     ThresholdByCodeFloat32Ssse3, ThresholdByCodeFloat32Sse42};

// Returns the whole two-row array by reference, so a call reads Table<T>()[less][cls]. The
// branches must be `if constexpr`: the three tables have different types, and only the one
// matching the return type may be compiled for a given T.
template <typename T>
const lv_test::ClassTable<Fn<T>> (&Table())[2] {
  if constexpr (std::is_same_v<T, int32_t>) {
    return kInt32;
  } else if constexpr (std::is_same_v<T, float>) {
    return kFloat32;
  } else {
    return kFloat64;
  }
}

// The element rule, written out plainly.
template <typename T>
T Rule(bool less, T x, T level) {
  // Integers are always ordered, and an element equal to the level has the same bits, so it does
  // not matter which of the two is returned on a tie.
  if constexpr (std::is_integral_v<T>) {
    return less ? (x < level ? level : x) : (x > level ? level : x);
  } else {
    // Both comparisons are written so that a false result picks the level. A NaN on either side
    // compares false, and so does a tie: x = NaN with level 2 gives 2, and x = -0 with level +0
    // gives +0. Turning the comparison round, as in the integer form, would let a NaN element
    // through.
    return less ? (x > level ? x : level) : (x < level ? x : level);
  }
}

// Results are compared as bit patterns because == would call a NaN unequal to itself and could not
// tell -0 from +0.
template <typename T>
uint64_t Bits(T v) {
  // Starts at zero because a 4-byte T fills only half of it; the other half must be equal for
  // equal values.
  uint64_t u = 0;
  std::memcpy(&u, &v, sizeof(T));
  return u;
}

// Elements read by their bytes (destinations at offsets that are not a
// multiple of the element size are tested too).
template <typename T>
T Get(const T* p, int i) {
  T v;
  std::memcpy(&v, p + i, sizeof(T));
  return v;
}

// Values used both as elements and as levels by the sweep. The floating-point list has NaNs of
// both signs, both zeros and the smallest subnormal, which the rule keeps distinct from zero.
template <typename T>
std::vector<T> Specials() {
  if constexpr (std::is_integral_v<T>) {
    return {0, 1, -1, 255, -32767, 32767, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  } else {
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    return {T(0.0), T(-0.0), nan, -nan, inf, -inf, T(1.5), T(-1.5), T(255), std::numeric_limits<T>::denorm_min()};
  }
}

// On average one element in eight is a special value and one in eight equals the level exactly;
// the rest are spread over a range wider than the sweep's ordinary levels of -100 to 100, so both
// outcomes of the comparison turn up.
template <typename T>
std::vector<T> RandomData(size_t n, const std::vector<T>& specials, T level, std::mt19937& rng) {
  std::vector<T> v(n);
  for (auto& x : v) {
    const unsigned r = rng() % 8;
    if (r == 0) {
      x = specials[rng() % specials.size()];
    } else if (r == 1) {
      x = level;
    } else if constexpr (std::is_integral_v<T>) {
      // The cast comes before the subtraction: a remainder of 0 must give -500, not a wrapped
      // unsigned number.
      x = int32_t(rng() % 1001) - 500;
    } else {
      x = T(std::uniform_real_distribution<double>(-600.0, 600.0)(rng));
    }
  }
  return v;
}

// Storage with canaries: a region `offset` bytes past a 64-byte boundary.
template <typename T>
class Placed {
 public:
  // The aligned base lies 64 to 127 bytes into the storage, so of the 256 extra bytes at least 64
  // stand before the region and at least 129 after it.
  Placed(size_t n, size_t offset) : bytes_(n * sizeof(T)), storage_(bytes_ + offset + 256, 0xA5) {
    // Skips 64 bytes, then rounds up to a multiple of 64. With storage at 0x1010 the sum is
    // 0x108F, which is masked to 0x1080.
    auto base = (reinterpret_cast<uintptr_t>(storage_.data()) + 64 + 63) & ~uintptr_t{63};
    p_ = reinterpret_cast<uint8_t*>(base) + offset;
  }
  T* data() { return reinterpret_cast<T*>(p_); }
  bool CanariesIntact() const {
    // Scans the complete storage, including the gap the offset leaves before the region; only the
    // region itself may hold other values.
    for (size_t i = 0; i < storage_.size(); ++i) {
      const uint8_t* q = storage_.data() + i;
      if ((q < p_ || q >= p_ + bytes_) && *q != 0xA5) return false;
    }
    return true;
  }

 private:
  // Must be declared before storage_, whose initializer reads it; members are initialized in
  // declaration order.
  size_t bytes_;
  std::vector<uint8_t> storage_;
  uint8_t* p_;
};

// Every length up to 72, then twelve selected longer ones, 84 in all.
std::vector<int> Counts() {
  std::vector<int> c;
  for (int n = 1; n <= 72; ++n) c.push_back(n);
  for (int n : {127, 128, 129, 215, 216, 217, 218, 230, 233, 250, 300, 1001}) c.push_back(n);
  return c;
}

class ThresholdTest : public lv_test::PerClassTest {
 protected:
  // Runs each count at 16 destination offsets in both directions, 2688 rounds in all. Each round
  // checks the out-of-place result against Rule, then uses that result as the reference for the
  // in-place call.
  template <typename T>
  void SweepAgainstTheRule() {
    // The fixed seed makes a failure repeatable for a given class and element size.
    std::mt19937 rng(4242 + Cls() + sizeof(T));
    const auto specials = Specials<T>();
    long checked = 0;
    for (int n : Counts()) {
      for (size_t dstOff = 0; dstOff < 64; dstOff += 4) {
        // Varies the source offset independently of the destination's, then rounds it down to a
        // multiple of the element size, so the source stays aligned. For n = 5 and dstOff = 4 it
        // is 52 for 4-byte elements and 48 for doubles.
        const size_t srcOff = (dstOff * 3 + 8 * size_t(n)) % 64 & ~(sizeof(T) - 1);
        // A third of the combinations take a special level, the others a whole number from -100 to
        // 100. For n = 1 and dstOff = 8, (1 + 2) % 3 is 0, so the special at index 9 % size is
        // used.
        const T level = (n + dstOff / 4) % 3 == 0 ? specials[(n + dstOff) % specials.size()]
                                                : T(int32_t(rng() % 201) - 100);
        const auto data = RandomData<T>(size_t(n), specials, level, rng);
        for (int less = 0; less < 2; ++less) {
          // Built anew for each direction, since the in-place call below overwrites the source.
          Placed<T> src(n, srcOff), dst(n, dstOff);
          std::memcpy(src.data(), data.data(), n * sizeof(T));
          ASSERT_EQ(Table<T>()[less][Cls()](src.data(), dst.data(), n, level), StatusOk);
          for (int i = 0; i < n; ++i) {
            ASSERT_EQ(Bits(Get(dst.data(), i)), Bits(Rule<T>(less, data[i], level)))
                << (less ? "Less" : "Greater") << " n=" << n << " dstOff=" << dstOff << " i=" << i
                << " x=" << data[i] << " level=" << level;
          }
          ASSERT_TRUE(dst.CanariesIntact()) << "n=" << n << " dstOff=" << dstOff;
          // Has to come before the in-place call, after which the source no longer holds the
          // input.
          ASSERT_TRUE(lv_test::SameBits(src.data(), data.data(), n)) << "source changed";
          // In place: the destination is the source.
          ASSERT_EQ(Table<T>()[less][Cls()](src.data(), src.data(), n, level), StatusOk);
          // dst has already been matched with the rule element by element, so equality with it
          // proves the in-place result too.
          ASSERT_TRUE(lv_test::SameBits(src.data(), dst.data(), n)) << "in place, n=" << n;
          ASSERT_TRUE(src.CanariesIntact());
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 0);
  }
};

TEST_P(ThresholdTest, Int32FollowsTheRuleAtEveryCountAndOffset) {
  // The tests that go through the class tables call this first; EntryPointsDispatch, which uses
  // the public functions, does not.
  CallsClassByName(); SweepAgainstTheRule<int32_t>(); }
TEST_P(ThresholdTest, Float32FollowsTheRuleAtEveryCountAndOffset) {
  CallsClassByName(); SweepAgainstTheRule<float>(); }
TEST_P(ThresholdTest, Float64FollowsTheRuleAtEveryCountAndOffset) {
  CallsClassByName(); SweepAgainstTheRule<double>(); }

// A NaN element gives the level and a NaN level gives NaN (the level's bits),
// in every position of vectors that reach every road of the class.
template <typename T>
void NaNInEveryPosition(int cls) {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  T level;
  // The low bits mark this NaN, so a road that produces a default quiet NaN instead of copying the
  // level fails the bit comparison.
  const uint64_t payload = sizeof(T) == 4 ? 0x7fc01234u : 0x7ff8000000001234ull;
  std::memcpy(&level, &payload, sizeof(T));  // a NaN level with a payload
  for (int n : {1, 5, 9, 17, 28, 40, 250}) {
    for (size_t off : {size_t{0}, size_t{4}, size_t{8}, size_t{12}, size_t{36}}) {
      for (int less = 0; less < 2; ++less) {
        for (int at = 0; at < n; ++at) {
          std::vector<T> v(n, T(3));
          v[at] = -nan;
          Placed<T> dst(n, off);
          ASSERT_EQ(Table<T>()[less][cls](v.data(), dst.data(), n, T(2)), StatusOk);
          for (int i = 0; i < n; ++i) {
            // For n = 5 with the NaN at 2, Less must give 3, 3, 2, 3, 3, which shows the position,
            // while Greater must give 2 throughout.
            ASSERT_EQ(Bits(Get(dst.data(), i)), Bits(i == at ? T(2) : Rule<T>(less, T(3), T(2))))
                << "n=" << n << " off=" << off << " NaN at " << at << " i=" << i;
          }
        }
        std::vector<T> v(n);
        for (int i = 0; i < n; ++i) v[i] = T(i % 3 - 1) * T(1e30);
        // Here element and level are both NaN, and the level's payload is the one that must be
        // written.
        v[0] = nan;
        Placed<T> dst(n, off);
        ASSERT_EQ(Table<T>()[less][cls](v.data(), dst.data(), n, level), StatusOk);
        for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(Get(dst.data(), i)), Bits(level)) << "n=" << n << " i=" << i;
      }
    }
  }
}

TEST_P(ThresholdTest, NaNElementsGiveTheLevelAndANaNLevelGivesNaN) {
  CallsClassByName();
  // A fatal assertion inside the helper returns only from the helper, so the double run still
  // takes place after a float failure.
  NaNInEveryPosition<float>(Cls());
  NaNInEveryPosition<double>(Cls());
}

// Elements equal to the level, zeros of either sign against a zero level:
// the level's bits are written.
TEST_P(ThresholdTest, EqualElementsAndSignedZerosGiveTheLevel) {
  CallsClassByName();
  for (int n : {1, 3, 16, 29, 40, 217, 300}) {
    for (int less = 0; less < 2; ++less) {
      for (float level : {0.0f, -0.0f, 7.25f}) {
        std::vector<float> v(n);
        // For a zero level the elements alternate -0, +0, so from n = 3 on both signs meet each
        // level; otherwise every element equals 7.25.
        for (int i = 0; i < n; ++i) v[i] = level == 7.25f ? 7.25f : (i % 2 ? 0.0f : -0.0f);
        // Prefilled with a value that matches none of the levels, so an element left unwritten
        // shows up.
        std::vector<float> d(n, 99.0f);
        ASSERT_EQ(kFloat32[less][Cls()](v.data(), d.data() , n, level), StatusOk);
        for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(d[i]), Bits(level)) << "n=" << n << " i=" << i;
        // Widening to double is exact and keeps the sign of zero, so the same expectations hold.
        std::vector<double> vd(v.begin(), v.end()), dd(n, 99.0);
        ASSERT_EQ(kFloat64[less][Cls()](vd.data(), dd.data(), n, double(level)), StatusOk);
        for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(dd[i]), Bits(double(level))) << "n=" << n << " i=" << i;
      }
    }
  }
}

// No element is below the smallest integer or above the largest, so Less and Greater at those
// levels must return the input unchanged.
TEST_P(ThresholdTest, IntegerExtremeLevelsCopyTheVector) {
  CallsClassByName();
  std::mt19937 rng(8);
  for (int n : {1, 4, 13, 100}) {
    std::vector<int32_t> v(n), d(n);
    for (auto& x : v) x = int32_t(rng());
    v[0] = std::numeric_limits<int32_t>::min();
    // With n = 1 this replaces the minimum written just above, so that vector holds only the
    // maximum.
    v[n - 1] = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(kInt32[1][Cls()](v.data(), d.data(), n, std::numeric_limits<int32_t>::min()), StatusOk);
    EXPECT_EQ(d, v);
    ASSERT_EQ(kInt32[0][Cls()](v.data(), d.data(), n, std::numeric_limits<int32_t>::max()), StatusOk);
    EXPECT_EQ(d, v);
  }
}

TEST_P(ThresholdTest, ChecksComeFirstAndWriteNothing) {
  CallsClassByName();
  const float f[4] = {1, 2, 3, 4};
  const double g[4] = {1, 2, 3, 4};
  const int32_t k[4] = {1, 2, 3, 4};
  for (int less = 0; less < 2; ++less) {
    float fd[4] = {-9, -9, -9, -9};
    double gd[4] = {-9, -9, -9, -9};
    int32_t kd[4] = {-9, -9, -9, -9};
    // Both arguments are wrong here, and the null pointer must be reported rather than the count.
    EXPECT_EQ(kFloat32[less][Cls()](nullptr, fd, 0, 1.0f), StatusNullPointer);
    EXPECT_EQ(kFloat32[less][Cls()](f, nullptr, 4, 1.0f), StatusNullPointer);
    EXPECT_EQ(kFloat32[less][Cls()](f, fd, 0, 1.0f), StatusBadCount);
    EXPECT_EQ(kFloat32[less][Cls()](f, fd, -4, 1.0f), StatusBadCount);
    EXPECT_EQ(kFloat64[less][Cls()](nullptr, gd, 0, 1.0), StatusNullPointer);
    EXPECT_EQ(kFloat64[less][Cls()](g, nullptr, 4, 1.0), StatusNullPointer);
    EXPECT_EQ(kFloat64[less][Cls()](g, gd, 0, 1.0), StatusBadCount);
    EXPECT_EQ(kInt32[less][Cls()](nullptr, kd, -1, 1), StatusNullPointer);
    EXPECT_EQ(kInt32[less][Cls()](k, nullptr, 4, 1), StatusNullPointer);
    EXPECT_EQ(kInt32[less][Cls()](k, kd, 0, 1), StatusBadCount);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(fd[i], -9.0f);
      EXPECT_EQ(gd[i], -9.0);
      EXPECT_EQ(kd[i], -9);
    }
  }
}

// The shared by-code routines: CompareLess (0) and CompareGreater (4) are the
// Less and Greater forms; any other code answers StatusBadArgument, after the
// pointer and count checks, and writes nothing.
TEST_P(ThresholdTest, ByCodeRoutinesAnswerBadArgumentForUnknownCodes) {
  CallsClassByName();
  const float f[9] = {1, -2, 3, -4, 5, -6, 7, -8, 9};
  const double g[9] = {1, -2, 3, -4, 5, -6, 7, -8, 9};
  for (int32_t code : {1, 2, 3, 5, -1, 8, 0x7fffffff}) {
    float fd[9];
    double gd[9];
    std::fill(fd, fd + 9, -9.0f);
    std::fill(gd, gd + 9, -9.0);
    EXPECT_EQ(kByCodeFloat64[Cls()](g, gd, 9, 0.0, code), StatusBadArgument) << code;
    // The code is invalid in this call and the next as well, which pins the order: pointers, then
    // count, then code.
    EXPECT_EQ(kByCodeFloat64[Cls()](nullptr, gd, 9, 0.0, code), StatusNullPointer);
    EXPECT_EQ(kByCodeFloat64[Cls()](g, gd, 0, 0.0, code), StatusBadCount);
    if (Cls() < 4) {
      EXPECT_EQ(kByCodeFloat32[Cls()](f, fd, 9, 0.0f, code), StatusBadArgument) << code;
      EXPECT_EQ(kByCodeFloat32[Cls()](f, nullptr, 9, 0.0f, code), StatusNullPointer);
      EXPECT_EQ(kByCodeFloat32[Cls()](f, fd, -1, 0.0f, code), StatusBadCount);
    }
    // From class 4 up no float routine is called, so the fd checks hold trivially there.
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(fd[i], -9.0f);
      EXPECT_EQ(gd[i], -9.0);
    }
  }
  for (int32_t code : {int32_t(CompareLess), int32_t(CompareGreater)}) {
    float fd[9], fe[9];
    double gd[9], ge[9];
    const int less = code == CompareLess;
    // The level lies between the positive and negative inputs: Less gives 1, 0.5, 3, 0.5 and so
    // on, Greater gives 0.5, -2, 0.5, -4. The direct class functions serve as the reference, as
    // the sweep checks those against Rule.
    ASSERT_EQ(kByCodeFloat64[Cls()](g, gd, 9, 0.5, code), StatusOk);
    ASSERT_EQ(kFloat64[less][Cls()](g, ge, 9, 0.5), StatusOk);
    EXPECT_TRUE(lv_test::SameBits(gd, ge, 9));
    if (Cls() < 4) {
      ASSERT_EQ(kByCodeFloat32[Cls()](f, fd, 9, 0.5f, code), StatusOk);
      ASSERT_EQ(kFloat32[less][Cls()](f, fe, 9, 0.5f), StatusOk);
      EXPECT_TRUE(lv_test::SameBits(fd, fe, 9));
    }
  }
}

// Sources that end right before an inaccessible page.
TEST_P(ThresholdTest, NoReadBeyondTheSource) {
  CallsClassByName();
  // Steps through every count up to 40, then by sevens from 47 to 257.
  for (int n = 1; n <= 260; n += (n < 40 ? 1 : 7)) {
    lv_test::GuardedBuffer fb(4 * size_t(n), 4), db(8 * size_t(n), 8), ib(4 * size_t(n), 4);
    std::memset(fb.data(), 0, fb.size());
    std::memset(db.data(), 0, db.size());
    std::memset(ib.data(), 0, ib.size());
    std::vector<float> fd(n);
    std::vector<double> dd(n);
    std::vector<int32_t> id(n);
    for (int less = 0; less < 2; ++less) {
      // Only the status is asserted; a read past the source would fault and end the program
      // instead of failing an expectation.
      ASSERT_EQ(kFloat32[less][Cls()](fb.as<float>(), fd.data(), n, 1.0f), StatusOk);
      ASSERT_EQ(kFloat64[less][Cls()](db.as<double>(), dd.data(), n, 1.0), StatusOk);
      ASSERT_EQ(kInt32[less][Cls()](ib.as<int32_t>(), id.data(), n, 1), StatusOk);
    }
  }
}

TEST_P(ThresholdTest, EntryPointsDispatch) {
  std::vector<float> f = {1, -2, std::numeric_limits<float>::quiet_NaN(), 4};
  std::vector<float> a(4);
  ASSERT_EQ(VectorThresholdLessFloat32(f.data(), a.data(), 4, 0.0f), StatusOk);
  // Comparing with == works because the NaN input becomes the level, 0, in both directions, so no
  // NaN is left in the result.
  EXPECT_EQ(a, (std::vector<float>{1, 0, 0, 4}));
  ASSERT_EQ(VectorThresholdGreaterFloat32(f.data(), a.data(), 4, 0.0f), StatusOk);
  EXPECT_EQ(a, (std::vector<float>{0, -2, 0, 0}));
  std::vector<double> g = {1, -2, 3, 4}, b(4);
  ASSERT_EQ(VectorThresholdLessFloat64(g.data(), b.data(), 4, 2.0), StatusOk);
  EXPECT_EQ(b, (std::vector<double>{2, 2, 3, 4}));
  ASSERT_EQ(VectorThresholdGreaterFloat64(g.data(), b.data(), 4, 2.0), StatusOk);
  EXPECT_EQ(b, (std::vector<double>{1, -2, 2, 2}));
  std::vector<int32_t> k = {0, 100, 255, 300}, c(4);
  ASSERT_EQ(VectorThresholdLessInt32(k.data(), c.data(), 4, 100), StatusOk);
  EXPECT_EQ(c, (std::vector<int32_t>{100, 100, 255, 300}));
  ASSERT_EQ(VectorThresholdGreaterInt32(k.data(), c.data(), 4, 255), StatusOk);
  EXPECT_EQ(c, (std::vector<int32_t>{0, 100, 255, 255}));
  // Ties the results above to the class under test, since the public functions take no class
  // argument.
  EXPECT_EQ(CurrentProcessorClass(), Cls());
}

// TEST_P bodies run only for the parameters their suite is instantiated with, so without this line
// none of them would run.
LV_INSTANTIATE_PER_CLASS(ThresholdTest);

}  // namespace
