#include "core/on_exit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/call_stack.h"
#include "core/error.h"

namespace {

TEST(OnExitTest, RunsOnEveryExit) {
  int runs = 0;
  { lv::OnExit count([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  try {
    lv::OnExit count([&] { ++runs; });
    throw new CQError("x");
  } catch (CQError* e) {
    delete e;
  }
  EXPECT_EQ(runs, 2);
}

TEST(OnErrorTest, RunsOnlyWhenAnErrorLeaves) {
  int runs = 0;
  { lv::OnError count([&] { ++runs; }); }
  EXPECT_EQ(runs, 0);
  try {
    lv::OnError count([&] { ++runs; });
    throw new CQError("x");
  } catch (CQError* e) {
    delete e;
  }
  EXPECT_EQ(runs, 1);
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
