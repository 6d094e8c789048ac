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
//
// A case that calls a class's implementations by name (to compare two
// classes, or to reach a kernel that has no entry point) takes them from a
// ClassTable, which counts every call per class, and says so
// (CallsClassByName, PerClassByNameTest): it fails when no call by name
// reached its class. A test over several named classes at once uses
// ClassesByNameTest; a loop that sets classes side by side uses ForEachClass
// (through the frame) or ForEachClassByName. No test forces or skips a class
// by hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"

namespace lv_test {

// ---- calls by class name ------------------------------------------------------

// The calls of class implementations made by name through a ClassTable, per
// class, since the process started.
inline std::atomic<uint64_t> g_callsByName[kProcessorClassCount]{};

inline void CountCallByName(int cls) {
  if (cls >= 0 && cls < kProcessorClassCount) {
    g_callsByName[cls].fetch_add(1, std::memory_order_relaxed);
  }
}

inline uint64_t CallsByName(int cls) {
  return (cls >= 0 && cls < kProcessorClassCount) ? g_callsByName[cls].load(std::memory_order_relaxed) : 0;
}

// One class's implementation taken from a ClassTable: calling it counts a
// call by name of that class. Handing the bare pointer on (to a helper that
// calls it) counts as well.
template <typename Fn>
class ClassCall;

template <typename R, typename... A>
class ClassCall<R (*)(A...)> {
 public:
  using Fn = R (*)(A...);
  constexpr ClassCall(Fn fn, int cls) : fn_(fn), cls_(cls) {}
  R operator()(A... args) const {
    CountCallByName(cls_);
    return fn_(args...);
  }
  operator Fn() const {
    CountCallByName(cls_);
    return fn_;
  }

 private:
  Fn fn_;
  int cls_;
};

template <typename R, typename... A>
ClassCall(R (*)(A...), int) -> ClassCall<R (*)(A...)>;

// The eight implementations of one function (or sets of them), in class
// order, for a test that calls a class's implementation by name:
//
//   const lv_test::ClassTable<CopyFn> kCopy = {LV_CLASS_NAMES(VectorCopyFloat32)};
//   kCopy[Cls()](src, dst, n);   // a call by name of class Cls(), counted
//
// An entry that is a function pointer counts when it is called; an entry of
// another type (a struct of one class's functions) counts when it is taken.
template <typename T>
struct ClassTable {
  T entries[kProcessorClassCount];

// g++ warns of a subscript [0, 7] of these eight entries as out of bounds
// when the class comes from a loop over an initializer list (a false alarm).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  decltype(auto) operator[](int cls) const {
    if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
      return ClassCall<T>(entries[cls], cls);
    } else {
      CountCallByName(cls);
      return (entries[cls]);
    }
  }
#pragma GCC diagnostic pop
};

// ---- forcing one class ------------------------------------------------------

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
    callsByNameAtStart_ = CallsByName(ForcedClass());
  }
  void TearDown() override {
    // A case that skipped itself (a build where it has nothing to measure)
    // was never meant to reach its class.
    if (this->IsSkipped()) {
      force_.reset();
      return;
    }
    if (force_ != nullptr && !byName_ && force_->Dispatches() == 0) {
      ADD_FAILURE() << "processor class " << ProcessorClassSuffix(ForcedClass())
                    << " was forced but no call reached it through the dispatch frame";
    }
    if (force_ != nullptr && byName_ && CallsByName(ForcedClass()) == callsByNameAtStart_) {
      ADD_FAILURE() << "processor class " << ProcessorClassSuffix(ForcedClass())
                    << " was named but none of its implementations was called by name";
    }
    force_.reset();
  }

  // A case that calls the class's implementations by name (kCopy[Cls()] of a
  // ClassTable) rather than through the frame says so: the class is still
  // forced for any call it makes through the frame, and TearDown asks for a
  // call by name of the class instead of a call through the frame.
  void CallsClassByName() { byName_ = true; }

 private:
  std::unique_ptr<CountedProcessorClass> force_;
  uint64_t callsByNameAtStart_ = 0;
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

// A test that compares several classes by name (two classes' tables, one
// class's driver against another's transform). The test names its classes
// first, with LV_CALLS_CLASSES_BY_NAME(2, 3): a class this processor cannot
// run skips the test with a message, and a named class that no call by name
// (through a ClassTable) reached fails it in TearDown.
class ClassesByNameTest : public ::testing::Test {
 protected:
  // Records the classes; returns why the test cannot run here, or "".
  std::string CallsClassesByName(std::initializer_list<int> classes) {
    for (int cls : classes) {
      if (!IsProcessorClassRunnable(cls)) {
        return std::string("processor class ") + ProcessorClassSuffix(cls) + " is not supported by this processor";
      }
    }
    for (int cls : classes) {
      named_.push_back({cls, CallsByName(cls)});
    }
    return "";
  }
  void TearDown() override {
    for (const Named& n : named_) {
      if (CallsByName(n.cls) == n.callsAtStart) {
        ADD_FAILURE() << "processor class " << ProcessorClassSuffix(n.cls)
                      << " was named but none of its implementations was called by name";
      }
    }
    named_.clear();
  }

 private:
  struct Named {
    int cls;
    uint64_t callsAtStart;
  };
  std::vector<Named> named_;
};

// The loop under ForEachClass and ForEachClassByName: runs f(cls) for each
// listed class this processor can run, inside run(cls, f), which answers
// whether the class was reached; a class that was not fails the test with
// `fault`. Stops at a fatal failure. Returns the number of classes run.
template <typename Run, typename F>
int ForEachRunnableClass(std::initializer_list<int> classes, Run&& run, const char* fault, F&& f) {
  int ran = 0;
  for (int cls : classes) {
    if (!IsProcessorClassRunnable(cls)) {
      continue;
    }
    const bool reached = run(cls, f);
    ++ran;
    if (!reached) {
      ADD_FAILURE() << "processor class " << ProcessorClassSuffix(cls) << fault;
    }
    if (::testing::Test::HasFatalFailure()) {
      break;
    }
  }
  return ran;
}

// For a test that compares classes through the dispatch frame (the same data
// in every class, results set side by side): runs f(cls) once for each listed
// class this processor can run, with the class forced and counted as in the
// per-class fixture, so that a class no call reached fails the test. Stops at
// a fatal failure. Returns the number of classes run.
template <typename F>
int ForEachClass(std::initializer_list<int> classes, F&& f) {
  auto forced = [](int cls, F& body) {
    CountedProcessorClass force(cls);
    body(cls);
    return force.Dispatches() != 0;
  };
  return ForEachRunnableClass(classes, forced, " was forced but no call reached it through the dispatch frame", f);
}

// For a test that compares classes called by name (through ClassTables):
// runs f(cls) once for each listed class this processor can run; a class that
// f never called by name fails the test. Stops at a fatal failure. Returns
// the number of classes run.
template <typename F>
int ForEachClassByName(std::initializer_list<int> classes, F&& f) {
  auto byName = [](int cls, F& body) {
    const uint64_t before = CallsByName(cls);
    body(cls);
    return CallsByName(cls) != before;
  };
  return ForEachRunnableClass(classes, byName, " was named but none of its implementations was called by name", f);
}

template <typename F>
int ForEachClass(F&& f) {
  return ForEachClass({kClassSse2, kClassSse3, kClassSsse3, kClassSse42, kClassAvx, kClassAvx2,
                       kClassAvx512ManyCore, kClassAvx512},
                      std::forward<F>(f));
}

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

// The first statement of a ClassesByNameTest case: names the classes the test
// calls by name and skips it when this processor cannot run one of them.
#define LV_CALLS_CLASSES_BY_NAME(...)                                                    \
  if (const std::string lvWhyNot = CallsClassesByName({__VA_ARGS__}); !lvWhyNot.empty()) \
  GTEST_SKIP() << lvWhyNot

// The fixture over the listed classes only (the classes a case applies to).
#define LV_INSTANTIATE_PER_CLASS_OF(Fixture, ...)                                                      \
  INSTANTIATE_TEST_SUITE_P(Classes, Fixture, ::testing::Values(__VA_ARGS__), ::lv_test::ClassParamName)
