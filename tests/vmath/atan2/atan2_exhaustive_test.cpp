// Long runs of the arctangent checks (label exhaustive): the scalar models on
// 10^7 pairs, accuracy on 10^8 pairs per class, and classes 1 to 4 against
// each other on 2^26 pairs.
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/vmath/atan2/atan2_checks.h"
#include "cpu/dispatch_testing.h"
#include "tests/support/class_fixture.h"

namespace {

using namespace lv_test_atan2;

class Atan2LongTest : public lv_test::PerClassByNameTest {};

TEST_P(Atan2LongTest, EqualsScalarModelOn10M) { CompareWithModel(Cls(), 10000000, 0x1E7000u + Cls()); }

TEST_P(Atan2LongTest, AccuracyOn100M) {
  const int64_t worst = MaxUlpAgainstLongDouble(Cls(), 100000000, 0x1E8000u + Cls());
  std::printf("worst %lld ulp\n", static_cast<long long>(worst));
  EXPECT_LE(worst, UlpBoundOfClass(Cls()));
}

LV_INSTANTIATE_PER_CLASS(Atan2LongTest);

class Atan2LongClasses : public lv_test::ClassesByNameTest {};

TEST_F(Atan2LongClasses, UnfusedClassesAgreeOn2To26) {
  LV_CALLS_CLASSES_BY_NAME(kClassSse3, kClassSsse3, kClassAvx);
  ExpectUnfusedClassesAgree(1024, 0x2260u);  // 1024 rounds of 2^16 pairs
}

}  // namespace
