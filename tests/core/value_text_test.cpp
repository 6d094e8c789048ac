// Value and limit of a range refusal never look equal when they differ.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/value_text.h"

namespace {

// Enough digits are kept to separate the two numbers, and each picks its own prefix: 999.5 Hz
// stands beside 1 kHz. Equal numbers may look equal, and 1e308 falls back to an exponent without a
// prefix.
TEST(ValueText, ValueAndLimitAreTellableApart) {
  struct Case {
    double value, limit;
    const char* unit;
    bool prefix;
    const char* value_text;
    const char* limit_text;
  } cases[] = {
      {6000000001.0, 6e9, "Hz", true, "6.000000001 GHz", "6 GHz"},
      {6e9, 6e9, "Hz", true, "6 GHz", "6 GHz"},
      {69999999.5, 70e6, "Hz", true, "69.9999995 MHz", "70 MHz"},
      {1e308, 6e9, "Hz", true, "1e+308 Hz", "6 GHz"},
      {-6000000000.5, -6e9, "Hz", true, "-6.000000001 GHz", "-6 GHz"},
      {2.5e6, 2e6, "Hz", true, "2.5 MHz", "2 MHz"},
      {999.5, 1000.0, "Hz", true, "999.5 Hz", "1 kHz"},
      {200.01, 200.0, "dB", false, "200.01 dB", "200 dB"},
      {200.00000000000003, 200.0, "dB", false, "200.00000000000003 dB", "200 dB"},
  };
  for (const Case& c : cases) {
    const auto [v, l] = lv::FormatApart(c.value, c.limit, c.unit, c.prefix);
    EXPECT_EQ(v, c.value_text);
    EXPECT_EQ(l, c.limit_text);
  }
}

// The side is chosen by comparing with the lowest and highest values, given in that order.
TEST(ValueText, OutsideRangeNamesTheBrokenSide) {
  EXPECT_EQ(lv::OutsideRange("The centre", 6000000001.0, 70e6, 6e9, "Hz", true, "frequency"),
            "The centre of 6.000000001 GHz is above the highest frequency, 6 GHz");
  EXPECT_EQ(lv::OutsideRange("The centre", 69999999.5, 70e6, 6e9, "Hz", true, "frequency"),
            "The centre of 69.9999995 MHz is below the lowest frequency, 70 MHz");
  // NaN compares false with both limits, so finiteness has to be tested separately.
  EXPECT_EQ(lv::OutsideRange("The gain", NAN, -200, 200, "dB", false, "gain allowed"),
            "The gain of nan dB is not a finite number");
  // Minus infinity is below -200, yet it must be reported as not finite, so that test comes before
  // the range test.
  EXPECT_EQ(lv::OutsideRange("The gain", -INFINITY, -200, 200, "dB", false, "gain allowed"),
            "The gain of -inf dB is not a finite number");
}

}  // namespace
