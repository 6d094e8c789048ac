// Class 6 forced through the dispatch at orders 23 to 27: against FFTW in
// double at orders 24 to 27 (the quick suite takes 0 to 22), the exact
// relations at 23 to 27.
#include <gtest/gtest.h>


#include "cpu/dispatch_testing.h"
#include "tests/support/class_fixture.h"
#include "tests/support/fft_reference.h"
#include "tests/support/fft_transform_checks.h"

namespace {

class ManyCoreThroughTheDispatchHuge : public lv_test::OneClassTest<kClassAvx512ManyCore, ::testing::TestWithParam<int>> {};

TEST_P(ManyCoreThroughTheDispatchHuge, MirrorScaleAndInPlace) {
  fft_transform_checks::CheckExactProperties(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Orders, ManyCoreThroughTheDispatchHuge, ::testing::Range(23, 28));

class ManyCoreAgainstDoubleHuge : public ManyCoreThroughTheDispatchHuge {};

TEST_P(ManyCoreAgainstDoubleHuge, AgreesWithDoublePrecision) {
  fft_transform_checks::CheckOrder(GetParam(), lv_test::kFftAccuracy);
}

INSTANTIATE_TEST_SUITE_P(Orders24To27, ManyCoreAgainstDoubleHuge, ::testing::Range(24, 28));

}  // namespace
