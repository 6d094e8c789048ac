// Initialisation of the larger plan orders against the reported sizes: tens to
// hundreds of MB per order and class.
#include <gtest/gtest.h>

#include "tests/fft/setup/fft_vector_model.h"
#include "tests/support/class_fixture.h"
#include "tests/support/guarded_buffer.h"

namespace {

using namespace fftv_model;

// Builds plans of orders 21 to 24 for each class inside canary buffers sized by that class's own
// size query, so a write beyond a reported size shows; order 24 is also compared with the model
// table by table.
class FftVectorSetupExhaustiveTest : public lv_test::PerClassByNameTest {};

INSTANTIATE_TEST_SUITE_P(Classes, FftVectorSetupExhaustiveTest, ::testing::Range(1, kProcessorClassCount),
                         ::lv_test::ClassParamName);

TEST_P(FftVectorSetupExhaustiveTest, InitOfOrders21To24WritesNothingPastTheReportedSizes) {
  for (int order = 21; order <= 24; ++order) {
    int32_t s, i, w;
    ASSERT_EQ(Class(Cls()).getSize(order, 2, 2, &s, &i, &w), 0);
    lv_test::CanaryBuffer spec(s, 63);
    lv_test::CanaryBuffer init(i, 1);
    FftSpecComplexFloat32* out = nullptr;
    // The init region is passed unconditionally, since orders above 10 all report a non-zero init
    // size.
    ASSERT_EQ(Class(Cls()).init(&out, order, 2, 2, spec.region(), init.region()), 0) << order;
    EXPECT_TRUE(spec.CanariesIntact()) << order;
    EXPECT_TRUE(init.CanariesIntact()) << order;
  }
}

TEST_P(FftVectorSetupExhaustiveTest, PlanOfOrder24) {
  CheckPlan(Class(Cls()), 24);
}

}  // namespace
