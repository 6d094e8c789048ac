// Numbers in refusal messages. A value refused for lying outside a range is
// printed beside the limit it broke so that the two never look equal: with
// the unit's prefix (k, M, G) where the unit takes one, and with as many
// significant digits as it takes to tell them apart (6 to 17), so
// 6000000001 Hz against 6 GHz reads "6.000000001 GHz", not "6e+09".
#pragma once

#include <string>
#include <utility>

namespace lv {

// value in unit (with a prefix when siPrefix), at the given significant digits.
std::string FormatQuantity(double value, int digits, const char* unit, bool siPrefix);

// value and limit, each with its unit, at the fewest digits (from 6) at which
// they read as different numbers when they differ.
std::pair<std::string, std::string> FormatApart(double value, double limit, const char* unit, bool siPrefix);

// "<what> of <value> is below the lowest <noun>, <low>" / "... is above the
// highest <noun>, <high>" / "<what> of <value> is not a finite number":
// which side of [low, high] value broke, as a refusal sentence without its
// full stop.
std::string OutsideRange(const char* what, double value, double low, double high, const char* unit, bool siPrefix,
                         const char* noun);

}  // namespace lv
