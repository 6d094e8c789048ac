/*
 * Formats quantities for refusal messages, choosing enough digits to separate a value from the
 * limit it broke. OutsideRange picks the limit and lets FormatApart raise the precision until
 * ReadBack gives two different numbers.
 */
#include "core/value_text.h"

#include <cmath>

#include "platform/text.h"

namespace lv {

namespace {

// The prefix for |value|: the largest power of 1000 (up to tera) not above
// it; none beyond 1000 tera, where an exponent reads better.
double PrefixScale(double value, const char** prefix) {
  const double a = std::fabs(value);
  if (a >= 1e15) {
    *prefix = "";
    return 1.0;
  }
  static const struct {
    double scale;
    const char* name;
  } kPrefixes[] = {{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
  // The table runs from largest to smallest, so the first match is the largest prefix that fits.
  for (const auto& p : kPrefixes) {
    if (a >= p.scale) {
      *prefix = p.name;
      return p.scale;
    }
  }
  *prefix = "";
  return 1.0;
}

// The number the text of FormatQuantity stands for.
double ReadBack(double value, int digits, bool siPrefix) {
  const char* prefix = "";
  const double scale = siPrefix && std::isfinite(value) ? PrefixScale(value, &prefix) : 1.0;
  return ParseDoubleC(FormatC("%.*g", digits, value / scale)).value_or(0.0) * scale;
}

}  // namespace

std::string FormatQuantity(double value, int digits, const char* unit, bool siPrefix) {
  const char* prefix = "";
  const double scale = siPrefix && std::isfinite(value) ? PrefixScale(value, &prefix) : 1.0;
  return FormatC("%.*g %s%s", digits, value / scale, prefix, unit);
}

std::pair<std::string, std::string> FormatApart(double value, double limit, const char* unit, bool siPrefix) {
  int digits = 6;
  // Numbers are compared, not texts: at 6 digits 999999.9 Hz reads "1000 kHz" and 1e6 Hz reads "1
  // MHz", which are equal, so 7 digits are used. Equal inputs skip the search, which would
  // otherwise run to 17 digits.
  if (std::isfinite(value) && std::isfinite(limit) && value != limit) {
    while (digits < 17 && ReadBack(value, digits, siPrefix) == ReadBack(limit, digits, siPrefix)) ++digits;
  }
  return {FormatQuantity(value, digits, unit, siPrefix), FormatQuantity(limit, digits, unit, siPrefix)};
}

std::string OutsideRange(const char* what, double value, double low, double high, const char* unit, bool siPrefix,
                         const char* noun) {
  // Tested first because NaN < low is false and would be reported as above the highest.
  if (!std::isfinite(value)) {
    return std::string(what) + " of " + FormatQuantity(value, 6, unit, false) + " is not a finite number";
  }
  // The caller must already know that value is out of range; one inside it would also be described
  // as above the highest.
  const bool below = value < low;
  const auto [v, limit] = FormatApart(value, below ? low : high, unit, siPrefix);
  return std::string(what) + " of " + v + (below ? " is below the lowest " : " is above the highest ") + noun + ", " +
         limit;
}

}  // namespace lv
