// The counted forcing of a class and the per-class fixture built on it: every
// call through the dispatch frame is counted into the forced class, calls by
// class name and calls under an inner forcing are not, and a case that forced
// a class and never reached it fails. Calls by name through a class table are
// counted per class, and a case that names its class and never called it by
// name fails too.
#include <cstdint>
#include <initializer_list>
#include <vector>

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

using FillFn = int32_t (*)(void*, int32_t);
const lv_test::ClassTable<FillFn> kFill = {LV_CLASS_NAMES(VectorZeroFillUint8)};

// What a by-name probe does between SetUp and TearDown.
enum class ByName { kCallsItsClass, kCallsNothing, kCallsAnotherClass, kCallsOutsideTheTable, kOnlyTakesIt };

void CallByName(ByName what, int cls) {
  uint8_t buffer[16] = {1};
  switch (what) {
    case ByName::kCallsItsClass:
      EXPECT_EQ(kFill[cls](buffer, 16), StatusOk);
      break;
    case ByName::kCallsNothing:
      break;
    case ByName::kCallsAnotherClass:
      EXPECT_EQ(kFill[cls + 1](buffer, 16), StatusOk);
      break;
    case ByName::kCallsOutsideTheTable:
      EXPECT_EQ(kFill.entries[cls](buffer, 16), StatusOk);
      break;
    case ByName::kOnlyTakesIt:
      (void)kFill[cls];
      break;
  }
}

// The fixture run by hand over one class whose case calls by name.
class ByNameProbe : public lv_test::ForcedClassFixture<::testing::Test> {
 public:
  explicit ByNameProbe(ByName what) : what_(what) {}
  void Run() {
    SetUp();
    CallsClassByName();
    CallByName(what_, kClassSse2);
    TearDown();
  }

 protected:
  int ForcedClass() const override { return kClassSse2; }
  void TestBody() override {}

 private:
  ByName what_;
};

TEST(ClassFixture, FailsACaseThatNeverCalledItsClassByName) {
  for (ByName what : {ByName::kCallsNothing, ByName::kCallsAnotherClass, ByName::kCallsOutsideTheTable,
                      ByName::kOnlyTakesIt}) {
    ByNameProbe probe(what);
    SCOPED_TRACE(static_cast<int>(what));
    EXPECT_NONFATAL_FAILURE(probe.Run(), "processor class Sse2 was named but none of its implementations was called");
  }
}

TEST(ClassFixture, PassesACaseThatCalledItsClassByName) {
  ByNameProbe probe(ByName::kCallsItsClass);
  probe.Run();
}

TEST(ClassFixture, ClassTableCountsEachCallForItsClass) {
  const uint64_t sse2 = lv_test::CallsByName(kClassSse2), sse3 = lv_test::CallsByName(kClassSse3);
  uint8_t buffer[16] = {};
  const FillFn handedOn = kFill[kClassSse3];
  EXPECT_EQ(kFill[kClassSse2](buffer, 16), StatusOk);
  EXPECT_EQ(kFill[kClassSse2](buffer, 16), StatusOk);
  EXPECT_EQ(handedOn(buffer, 16), StatusOk);
  EXPECT_EQ(lv_test::CallsByName(kClassSse2) - sse2, 2u);
  EXPECT_EQ(lv_test::CallsByName(kClassSse3) - sse3, 1u);
}

// The fixture over several named classes, run by hand; the case names
// classes 0 and 1 and calls the ones given.
class ClassesProbe : public lv_test::ClassesByNameTest {
 public:
  explicit ClassesProbe(std::initializer_list<int> called) : called_(called) {}
  void Run() {
    SetUp();
    EXPECT_EQ(CallsClassesByName({kClassSse2, kClassSse3}), "");
    uint8_t buffer[16] = {};
    for (int cls : called_) EXPECT_EQ(kFill[cls](buffer, 16), StatusOk);
    TearDown();
  }

 protected:
  void TestBody() override {}

 private:
  std::vector<int> called_;
};

// A loop over two classes that calls the frame in the first class only.
void CallTheFrameInClassSse2Only() {
  lv_test::ForEachClass({kClassSse2, kClassSse3}, [](int cls) {
    uint8_t buffer[16] = {};
    if (cls == kClassSse2) {
      EXPECT_EQ(VectorZeroFillUint8(buffer, 16), StatusOk);
    }
  });
}

TEST(ForEachClass, FailsAClassThatNoCallReached) {
  EXPECT_NONFATAL_FAILURE(CallTheFrameInClassSse2Only(), "processor class Sse3 was forced but no call reached it");
  std::vector<int> ran;
  EXPECT_EQ(lv_test::ForEachClass({kClassSse2, kClassSse3},
                                  [&](int cls) {
                                    uint8_t buffer[16] = {1};
                                    EXPECT_EQ(VectorZeroFillUint8(buffer, 16), StatusOk);
                                    EXPECT_EQ(CurrentProcessorClass(), cls);
                                    ran.push_back(cls);
                                  }),
            2);
  EXPECT_EQ(ran, (std::vector<int>{kClassSse2, kClassSse3}));
}

// A loop over two classes by name that calls the first class only.
void CallClassSse2OnlyByName() {
  lv_test::ForEachClassByName({kClassSse2, kClassSse3}, [](int) {
    uint8_t buffer[16] = {};
    EXPECT_EQ(kFill[kClassSse2](buffer, 16), StatusOk);
  });
}

TEST(ForEachClassByName, FailsAClassNeverCalledByName) {
  EXPECT_NONFATAL_FAILURE(CallClassSse2OnlyByName(), "processor class Sse3 was named but none of its implementations");
  EXPECT_EQ(lv_test::ForEachClassByName({kClassSse2, kClassSse3},
                                        [](int cls) {
                                          uint8_t buffer[16] = {};
                                          EXPECT_EQ(kFill[cls](buffer, 16), StatusOk);
                                        }),
            2);
}

TEST(ClassesByName, FailsATestThatNeverCalledANamedClass) {
  ClassesProbe oneOfTwo({kClassSse2});
  EXPECT_NONFATAL_FAILURE(oneOfTwo.Run(), "processor class Sse3 was named but none of its implementations");
  ClassesProbe both({kClassSse2, kClassSse3});
  both.Run();
}

}  // namespace
