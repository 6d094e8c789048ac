#include "workers/gui/field_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/gui/dialog.h"
#include "platform/text.h"

namespace lv_fields {
namespace {

bool OnlySpace(std::wstring_view rest) {
  for (const wchar_t c : rest) {
    if (!lv::IsAsciiSpace(c)) return false;
  }
  return true;
}

}  // namespace

bool ParseDoubleField(const std::wstring& text, double& out) {
  size_t used = 0;
  const std::optional<double> v = lv::ParseDoubleC(std::wstring_view(text), &used);
  if (!v || !OnlySpace(std::wstring_view(text).substr(used)) || !std::isfinite(*v)) return false;
  out = *v;
  return true;
}

bool ParseFloatField(const std::wstring& text, float& out) {
  // Numbers that round to the largest float are taken ("3.4028235e+38" is
  // how it is written); those that would round to infinity are not.
  const double largest = static_cast<double>(std::numeric_limits<float>::max());
  const double halfStep = std::ldexp(1.0, std::numeric_limits<float>::max_exponent - 1 - 24);
  double v = 0.0;
  if (!ParseDoubleField(text, v) || !(std::fabs(v) < largest + halfStep)) {
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool ParseIntField(const std::wstring& text, int32_t& out) {
  size_t used = 0;
  const std::optional<long long> v = lv::ParseIntC(std::wstring_view(text), &used);
  if (!v || !OnlySpace(std::wstring_view(text).substr(used)) || *v < std::numeric_limits<int32_t>::min() ||
      *v > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  out = static_cast<int32_t>(*v);
  return true;
}

std::wstring FormatInt(int32_t value) { return lv::FormatCW(L"%d", value); }

namespace {

// The shortest text that reads back to value ("fixed" or "scientific"); of
// a single-precision value, the shortest that reads back to that float.
std::string Shortest(double value, std::chars_format form, bool single) {
  char buf[400];
  const std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof(buf), static_cast<float>(value), form)
                                        : std::to_chars(buf, buf + sizeof(buf), value, form);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

size_t DecimalsOf(const std::string& text) {
  const size_t dot = text.find('.');
  return dot == std::string::npos ? 0 : text.size() - dot - 1;
}

// Fewest decimals that write steps of `step` (a step of 0: no limit).
int DecimalsForStep(double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return 400;
  int d = 0;
  // 1e-3 is not exact: a step within a part in 10^9 of 10^-d needs d.
  while (d < 400 && std::pow(10.0, -d) > step * (1.0 + 1e-9)) ++d;
  return d;
}

// Decimal exponent of the first significant digit (value not zero).
int LeadingExponent(double value) {
  const std::string e = lv::FormatC("%.14e", value);
  const size_t at = e.find('e');
  return at == std::string::npos ? 0 : std::atoi(e.c_str() + at + 1);
}

}  // namespace

std::wstring FormatFieldNumber(double value, const NumberFormat& format, double multiplier, bool single) {
  constexpr int kSignificant = 15;
  constexpr size_t kLongest = 24;
  if (!std::isfinite(value)) return lv::FormatCW(L"%lf", value);
  const int minDecimals = format.decimals < 0 ? 0 : format.decimals;
  const int leading = value == 0.0 ? 0 : LeadingExponent(value);
  if (leading >= kSignificant) {
    return lv::Utf8ToWide(Shortest(value, std::chars_format::scientific, single));
  }
  std::string text = Shortest(value, std::chars_format::fixed, single);
  const int step = DecimalsForStep(format.resolution / (multiplier > 0.0 ? multiplier : 1.0));
  const int noise = kSignificant - 1 - leading;
  const int most = std::max(minDecimals, std::min(step, noise));
  if (static_cast<int>(DecimalsOf(text)) > most) {
    text = lv::FormatC("%.*f", most, value);
  }
  // Trailing zeros beyond the format's decimals go; missing ones come.
  size_t decimals = DecimalsOf(text);
  while (decimals > static_cast<size_t>(minDecimals) && text.back() == '0') {
    text.pop_back();
    --decimals;
  }
  if (decimals == 0 && !text.empty() && text.back() == '.') text.pop_back();
  if (decimals < static_cast<size_t>(minDecimals)) {
    if (decimals == 0) text.push_back('.');
    text.append(static_cast<size_t>(minDecimals) - decimals, '0');
  }
  if (text.size() > kLongest) {
    return lv::Utf8ToWide(Shortest(value, std::chars_format::scientific, single));
  }
  return lv::Utf8ToWide(text);
}

std::wstring NotANumberMessage(const std::wstring& prefix, const std::wstring& label) {
  return prefix + L": the field \"" + label + L"\" does not hold a number.";
}

std::wstring NotAWholeNumberMessage(const std::wstring& prefix, const std::wstring& label) {
  return prefix + L": the field \"" + label + L"\" does not hold a whole number.";
}

}  // namespace lv_fields

void CQNumberField::Show(lv::Dialog& dialog, double value, double multiplier) { Show(dialog, value, multiplier, false); }

void CQNumberField::Show(lv::Dialog& dialog, float value) { Show(dialog, static_cast<double>(value), 1.0, true); }

void CQNumberField::Show(lv::Dialog& dialog, double value, double multiplier, bool single) {
  const std::wstring text = lv_fields::FormatFieldNumber(value / multiplier, format_, multiplier, single);
  dialog.SetItemText(id_, text);
  held_ = value;
  heldMultiplier_ = multiplier;
  // What the field made of the text (as the user will see it again); a
  // field whose change of the user's a fill keeps holds the user's text,
  // and the value's text comes back to the value only when typed again.
  shown_ = dialog.IsKeptByFill(id_) ? text : dialog.GetItemText(id_);
}

bool CQNumberField::StandsForText(const lv::Dialog& dialog, double multiplier) const {
  return !held_ || multiplier != heldMultiplier_ || dialog.GetItemText(id_) != shown_;
}

std::optional<double> CQNumberField::Read(const lv::Dialog& dialog, double multiplier) const {
  if (!StandsForText(dialog, multiplier)) return held_;
  double v = 0.0;
  if (!lv_fields::ParseDoubleField(dialog.GetItemText(id_), v)) return std::nullopt;
  const double scaled = v * multiplier;
  if (!std::isfinite(scaled)) return std::nullopt;
  return scaled;
}

std::optional<float> CQNumberField::ReadFloat(const lv::Dialog& dialog) const {
  if (!StandsForText(dialog, 1.0) && std::fabs(*held_) <= static_cast<double>(std::numeric_limits<float>::max())) {
    return static_cast<float>(*held_);
  }
  float v = 0.0f;
  if (!lv_fields::ParseFloatField(dialog.GetItemText(id_), v)) return std::nullopt;
  return v;
}
