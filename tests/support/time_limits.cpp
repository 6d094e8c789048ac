#include "tests/support/time_limits.h"

namespace lv_test {

// The build gives the factor to this file alone, so that a change of it
// compiles one file again.
int TimeoutScale() { return LV_TEST_TIMEOUT_SCALE; }

}  // namespace lv_test
