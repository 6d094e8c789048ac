#include "core/on_exit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/call_stack.h"
#include "core/error.h"

namespace {

// How often a guard's clean-up ran after one normal exit and after one
// exit by a CQError.
template <template <typename> class Guard>
std::pair<int, int> RunsAfterNormalAndErrorExit() {
  int runs = 0;
  auto count = [&] { ++runs; };
  { Guard<decltype(count)> guard(count); }
  const int normal = runs;
  try {
    Guard<decltype(count)> guard(count);
    throw new CQError("x");
  } catch (CQError* e) {
    delete e;
  }
  return {normal, runs - normal};
}

TEST(OnExitTest, OnExitRunsOnEveryExitOnErrorOnlyOnAnError) {
  EXPECT_EQ(RunsAfterNormalAndErrorExit<lv::OnExit>(), std::make_pair(1, 1));
  EXPECT_EQ(RunsAfterNormalAndErrorExit<lv::OnError>(), std::make_pair(0, 1));
}

// A guard made while an error is already on its way (a destructor running
// during unwinding) cleans up only for an error of its own.
TEST(OnErrorTest, IgnoresAnErrorAlreadyUnwinding) {
  int runs = 0;
  struct Probe {
    int* runs;
    ~Probe() { lv::OnError count([this] { ++*runs; }); }
  };
  try {
    Probe probe{&runs};
    throw new CQError("x");
  } catch (CQError* e) {
    delete e;
  }
  EXPECT_EQ(runs, 0);
}

// Inside lv::Named the clean-up runs before the name is appended, as a
// catch block that cleans up and then appends would do it.
TEST(OnErrorTest, CleansUpBeforeNamedAppends) {
  std::string seenStack;
  CQError* caught = nullptr;
  try {
    lv::Named("Outer::Method", [&] {
      CQError* error = new CQError("failed", "Inner::Method");
      lv::OnError look([&] { seenStack = error->GetCallStack(); });
      throw error;
    });
  } catch (CQError* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  std::unique_ptr<CQError> owned(caught);
  EXPECT_EQ(seenStack, "Inner::Method\n");
  EXPECT_STREQ(caught->GetCallStack(), "Inner::Method\nOuter::Method\n");
}

}  // namespace
