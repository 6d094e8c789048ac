// A test fixture over the eight processor classes.
//
//   class CopyTest : public lv_test::PerClassTest {};
//   TEST_P(CopyTest, ...) { ... Cls() ... }
//   LV_INSTANTIATE_PER_CLASS(CopyTest);
//
// A case that applies to some classes only lives in a fixture instantiated
// over those classes, so that the others are not instantiated rather than
// skipped:
//
//   class CopyStreamTest : public CopyTest {};
//   LV_INSTANTIATE_PER_CLASS_OF(CopyStreamTest, kClassAvx, kClassAvx2, kClassAvx512ManyCore, kClassAvx512);
//
// Cases are named by suffix (CopyTest/Avx2). A class this processor cannot run
// is skipped with a message. While a case runs its class is forced and every
// call through the dispatch frame is counted (CountedProcessorClass); a case
// in which no call reached the forced class fails in TearDown, so that a test
// cannot pass while running some other class than the one it is named after.
// A fixture over another parameter forces its class with ForcedClassFixture
// (or OneClassTest for a single class).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"

namespace lv_test {

// The forcing of one class over a test case, for a fixture of any parameter
// (ForcedClass() names the class): a class this processor cannot run is
// skipped with a message; otherwise the class is forced and the calls that
// reach it through the dispatch frame are counted while the case runs, and a
// case in which none did fails in TearDown.
template <typename Base>
class ForcedClassFixture : public Base {
 protected:
  virtual int ForcedClass() const = 0;

  void SetUp() override {
    if (!IsProcessorClassRunnable(ForcedClass())) {
      GTEST_SKIP() << "processor class " << ProcessorClassSuffix(ForcedClass())
                   << " is not supported by this processor";
    }
    force_ = std::make_unique<CountedProcessorClass>(ForcedClass());
  }
  void TearDown() override {
    if (force_ != nullptr && !byName_ && force_->Dispatches() == 0) {
      ADD_FAILURE() << "processor class " << ProcessorClassSuffix(ForcedClass())
                    << " was forced but no call reached it through the dispatch frame";
    }
    force_.reset();
  }

  // A case that calls the class's implementations by name (kCopy[Cls()])
  // rather than through the frame says so: the class is still forced for any
  // call it makes through the frame, but calls by name cannot be counted, so
  // TearDown asks for none.
  void CallsClassByName() { byName_ = true; }

 private:
  std::unique_ptr<CountedProcessorClass> force_;
  bool byName_ = false;
};

// The fixture of the per-class cases: the parameter is the class.
class PerClassTest : public ForcedClassFixture<::testing::TestWithParam<int>> {
 protected:
  int ForcedClass() const override { return GetParam(); }
  int Cls() const { return GetParam(); }
};

// The per-class cases that all call the class's implementations by name.
class PerClassByNameTest : public PerClassTest {
 protected:
  PerClassByNameTest() { CallsClassByName(); }
};

// A fixture (of any parameter) whose every case forces the one class kClass.
template <int kClass, typename Base = ::testing::Test>
class OneClassTest : public ForcedClassFixture<Base> {
 protected:
  int ForcedClass() const override { return kClass; }
};

inline std::string ClassParamName(const ::testing::TestParamInfo<int>& info) {
  return ProcessorClassSuffix(info.param);
}

// Visits every (offset, count) pair; fails the test when nothing was visited.
template <typename F>
void SweepOffsetsAndCounts(int maxOffset, int maxCount, F&& f) {
  long visited = 0;
  for (int offset = 0; offset <= maxOffset; ++offset) {
    for (int count = 1; count <= maxCount; ++count) {
      f(offset, count);
      ++visited;
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
  ASSERT_GT(visited, 0) << "the sweep visited nothing";
}

}  // namespace lv_test

#define LV_INSTANTIATE_PER_CLASS(Fixture) \
  INSTANTIATE_TEST_SUITE_P(Classes, Fixture, ::testing::Range(0, kProcessorClassCount), ::lv_test::ClassParamName)

// The fixture over the listed classes only (the classes a case applies to).
#define LV_INSTANTIATE_PER_CLASS_OF(Fixture, ...)                                                      \
  INSTANTIATE_TEST_SUITE_P(Classes, Fixture, ::testing::Values(__VA_ARGS__), ::lv_test::ClassParamName)
