// What the tables of held values in number fields share: values that a
// fixed count of decimals in the field's unit would round, the largest value
// a field accepts, and the check that a field's text reads back to the value
// it shows.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "workers/gui/field_text.h"

namespace lv_test {

// Frequencies in Hz off the grid of three decimals in their unit: GNSS and
// cellular centres, a shift on a 100 Hz raster, a chip rate, a bandwidth.
inline const std::vector<double> kOffGridHertz = {2412500000.0, 1575420000.0, 1234567800.0, 1234500.0,
                                                  1228800.0,    1234.5,       -1234500.0};
// Times in seconds with digits below a nanosecond or a microsecond.
inline const std::vector<double> kOffGridSeconds = {1.2345678e-6, 1.2345678e-3, 3.3333333333e-7};
// Levels (dB, degrees) with more than three decimals.
inline const std::vector<float> kOffGridLevels = {1.2345678f, -10.0625f, 359.99999f};

// The largest value a field that shows its number in a unit of this factor
// takes: the largest typed number whose value in base units is finite.
inline double LargestTyped(double multiplier) {
  double q = DBL_MAX / multiplier;
  if (!std::isfinite(q)) q = DBL_MAX;
  while (!std::isfinite(q * multiplier)) q = std::nextafter(q, 0.0);
  return q * multiplier;
}

// The field's text, read whole and times multiplier, is held within half
// the resolution (or fifteen significant digits where the value has more).
inline ::testing::AssertionResult ReadsBack(const std::wstring& text, double multiplier, double held,
                                           double resolution) {
  double number = 0.0;
  if (!lv_fields::ParseDoubleField(text, number)) {
    return ::testing::AssertionFailure() << "\"" << lv::WideToUtf8(text) << "\" is not a number";
  }
  const double back = number * multiplier;
  const double tolerance = std::max(0.5 * resolution * (1 + 1e-6), 1e-14 * std::fabs(held));
  if (!(std::fabs(back - held) <= tolerance)) {
    return ::testing::AssertionFailure() << "\"" << lv::WideToUtf8(text) << "\" reads "
                                         << lv::FormatC("%.17g", back) << ", not " << lv::FormatC("%.17g", held);
  }
  return ::testing::AssertionSuccess();
}

// The same for a field of a single-precision value: the text read as a
// float is held within half the resolution.
inline ::testing::AssertionResult ReadsBackFloat(const std::wstring& text, float held, double resolution) {
  float number = 0.0f;
  if (!lv_fields::ParseFloatField(text, number)) {
    return ::testing::AssertionFailure() << "\"" << lv::WideToUtf8(text) << "\" is not a float";
  }
  const double tolerance = 0.5 * resolution * (1 + 1e-6);
  if (!(std::fabs(static_cast<double>(number) - static_cast<double>(held)) <= tolerance)) {
    return ::testing::AssertionFailure() << "\"" << lv::WideToUtf8(text) << "\" reads "
                                         << lv::FormatC("%.9g", static_cast<double>(number)) << ", not "
                                         << lv::FormatC("%.9g", static_cast<double>(held));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lv_test
