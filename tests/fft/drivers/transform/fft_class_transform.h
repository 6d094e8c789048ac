// The transforms of classes 1 to 4, each forced through the dispatch override
// and reached through the dispatched entry points, at one order: the checks of
// the portable transform (the verifier against FFTW in double, the round
// trip, the mirror, scaling exactly once per road, the source unchanged, in
// place equal to out of place). Shared by the quick and the huge tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "tests/support/class_fixture.h"
#include "tests/support/fft_reference.h"
#include "tests/support/fft_transform_checks.h"

namespace fft_class_transform {

// The classes whose own transforms these tests cover.
constexpr int kClasses[] = {1, 2, 3, 4};

struct ClassOrder {
  int cls;
  int order;
};

inline void PrintTo(const ClassOrder& c, std::ostream* os) {
  *os << ProcessorClassSuffix(c.cls) << " order " << c.order;
}

inline std::vector<ClassOrder> Cases(int first, int last) {
  std::vector<ClassOrder> cases;
  for (int cls : kClasses) {
    for (int order = first; order <= last; ++order) cases.push_back({cls, order});
  }
  return cases;
}

inline std::string CaseName(const ::testing::TestParamInfo<ClassOrder>& info) {
  return std::string(ProcessorClassSuffix(info.param.cls)) + "_order" + std::to_string(info.param.order);
}

// One class forced (and counted) for the test's lifetime; a class this
// processor cannot run is skipped with a message.
class ClassTransform : public lv_test::ForcedClassFixture<::testing::TestWithParam<ClassOrder>> {
 protected:
  int ForcedClass() const override { return GetParam().cls; }
};

}  // namespace fft_class_transform
