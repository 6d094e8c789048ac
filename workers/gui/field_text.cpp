#include "workers/gui/field_text.h"

#include <cmath>
#include <limits>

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
  double v = 0.0;
  if (!ParseDoubleField(text, v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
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

std::wstring FormatNumber(const wchar_t* format, double value) {
  std::wstring text = lv::FormatCW(format, value);
  if (text.size() >= 64) {
    // A number too long for the field's format: the exponent form fits.
    text = lv::FormatCW(L"%.9lg", value);
  }
  return text;
}

std::wstring FormatInt(int32_t value) { return lv::FormatCW(L"%d", value); }

std::wstring NotANumberMessage(const std::wstring& prefix, const std::wstring& label) {
  return prefix + L": the field \"" + label + L"\" does not hold a number.";
}

}  // namespace lv_fields
