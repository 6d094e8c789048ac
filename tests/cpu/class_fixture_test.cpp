// The counted forcing of a class and the per-class fixture built on it: every
// call through the dispatch frame is counted into the forced class, calls by
// class name and calls under an inner forcing are not, and a case that forced
// a class and never reached it fails.
#include <cstdint>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "primitives/zerofill/zerofill.h"
#include "primitives/zerofill/zerofill_classes.h"
#include "tests/support/class_fixture.h"

namespace {

TEST(CountedProcessorClass, CountsEveryCallThroughTheFrame) {
  const int32_t before = CurrentProcessorClass();
  uint8_t buffer[64] = {1};
  {
    CountedProcessorClass force(0);
    EXPECT_EQ(g_dispatchIndex.load(), -1);
    EXPECT_EQ(force.Dispatches(), 0u);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(VectorZeroFillUint8(buffer, 64), StatusOk);
    }
    EXPECT_EQ(force.Dispatches(), 3u);
    EXPECT_EQ(g_dispatchIndex.load(), -1) << "the index stays unpublished, so every call is counted";
    EXPECT_EQ(CurrentProcessorClass(), 0);
    EXPECT_EQ(force.Dispatches(), 4u);
    EXPECT_EQ(buffer[0], 0);
  }
  EXPECT_EQ(g_dispatchIndex.load(), before);
}

TEST(CountedProcessorClass, CallsByNameAndInnerForcingsAreNotCounted) {
  uint8_t buffer[64] = {};
  CountedProcessorClass force(0);
  ASSERT_EQ(VectorZeroFillUint8Sse2(buffer, 64), StatusOk);
  {
    ScopedProcessorClass inner(0);
    ASSERT_EQ(VectorZeroFillUint8(buffer, 64), StatusOk);
  }
  EXPECT_EQ(g_dispatchIndex.load(), -1);
  {
    CountedProcessorClass other(1);
    ASSERT_EQ(VectorZeroFillUint8(buffer, 64), StatusOk);
    EXPECT_EQ(other.Dispatches(), 1u);
  }
  EXPECT_EQ(force.Dispatches(), 0u);
}

// The fixture run by hand over one class, calling the frame or not.
class FixtureProbe : public lv_test::ForcedClassFixture<::testing::Test> {
 public:
  explicit FixtureProbe(bool callThroughTheFrame) : call_(callThroughTheFrame) {}
  void Run() {
    SetUp();
    if (call_) {
      uint8_t buffer[16] = {};
      EXPECT_EQ(VectorZeroFillUint8(buffer, 16), StatusOk);
    }
    TearDown();
  }

 protected:
  int ForcedClass() const override { return kClassSse2; }
  void TestBody() override {}

 private:
  bool call_;
};

TEST(ClassFixture, FailsACaseThatNeverReachedItsClass) {
  FixtureProbe idle(false);
  EXPECT_NONFATAL_FAILURE(idle.Run(), "processor class Sse2 was forced but no call reached it");
}

TEST(ClassFixture, PassesACaseThatReachedItsClass) {
  FixtureProbe busy(true);
  busy.Run();
}

}  // namespace
