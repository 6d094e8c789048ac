/*
 * Turns text lines into doubles and rejects values a reader cannot use, keeping no state between
 * calls. The lenient half, NumberAfterKey and ScanNumbers, reports a missing number through its
 * result, and may hand back inf or nan for the caller to test. The strict half throws through
 * RefuseHeaderField or CheckSampleValue, and its range checks return the accepted value so that
 * they can wrap a parsed one.
 */
#include "iqfiles/formats/text_reading.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "core/error.h"
#include "platform/text.h"

namespace lv_iq {

std::optional<double> NumberAfterKey(std::string_view line, const char* key) {
  const size_t at = line.find(key);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  size_t i = at + std::strlen(key);
  size_t first = i;
  while (first < line.size() && (lv::IsAsciiSpace(line[first]) || line[first] == ':' ||
                                 line[first] == '=' || line[first] == ',')) {
    ++first;
  }
  size_t used = 0;
  // Only a non-finite result is used from this parse; a finite one is found again by the scan
  // below, which also steps over text between key and number, as in "XStart (s) -2".
  const std::optional<double> spelled = lv::ParseDoubleC(line.substr(first), &used);
  // A whole word: "inf" or "nan" at the start of a longer word is text.
  if (spelled && !std::isfinite(*spelled) &&
      (first + used >= line.size() || !lv::IsAsciiAlnum(line[first + used]))) {
    return spelled;
  }
  while (i < line.size() && !lv::IsAsciiDigit(line[i]) && line[i] != '-') {
    ++i;
  }
  if (i >= line.size()) {
    return std::nullopt;
  }
  return lv::ParseDoubleC(line.substr(i));
}

// With "1,2" the result is 2 when commasAreSpace is set, else 1, because parsing stops at the
// comma. Entries of values past the returned count are left untouched.
int ScanNumbers(std::string_view line, double* values, int maxValues, bool commasAreSpace) {
  std::string text(line);
  if (commasAreSpace) {
    for (char& c : text) {
      if (c == ',') c = ' ';
    }
  }
  size_t pos = 0;
  int n = 0;
  while (n < maxValues) {
    size_t used = 0;
    const auto v = lv::ParseDoubleC(std::string_view(text).substr(pos), &used);
    if (!v) {
      break;
    }
    values[n++] = *v;
    pos += used;
  }
  return n;
}

void RefuseHeaderField(const std::string& file, const char* field) {
  // Thrown as a pointer, so a handler must catch CQError*, not a reference.
  throw new CQError(lv::FormatC("The value of \"%s\" in the file \"%s\" is not valid.", field, file.c_str()).c_str());
}

std::optional<double> FieldNumber(std::string_view text, const char* key, const std::string& file,
                                  const char* field) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  size_t i = at + std::strlen(key);
  while (i < text.size() && (lv::IsAsciiSpace(text[i]) || text[i] == ':' || text[i] == '=')) {
    ++i;
  }
  size_t end = text.find_first_of("}\"\r\n", i);
  end = end == std::string_view::npos ? text.size() : end;
  std::string_view value = text.substr(i, end - i);
  while (!value.empty() && lv::IsAsciiSpace(value.back())) {
    value.remove_suffix(1);
  }
  size_t used = 0;
  const std::optional<double> v = lv::ParseDoubleC(value, &used);
  // Comparing used with the whole length refuses trailing text: "12 Hz" parses 2 of 5 characters.
  if (!v || used != value.size() || !std::isfinite(*v)) {
    RefuseHeaderField(file, field);
  }
  return v;
}

int64_t SampleCountField(double value, const std::string& file, const char* field) {
  // The negated range test also catches nan, and runs before the cast, which is undefined for
  // values outside int64_t.
  if (!(value >= 0.0 && value <= 9007199254740992.0) || value != std::floor(value)) {
    RefuseHeaderField(file, field);
  }
  return static_cast<int64_t>(value);
}

double PositiveField(double value, const std::string& file, const char* field) {
  if (!std::isfinite(value) || !(value > 0.0)) {
    RefuseHeaderField(file, field);
  }
  return value;
}

float SampleScaleField(float scale, const std::string& file, const char* field) {
  // The largest 16-bit magnitude is 32768; the product is a power-of-two
  // multiple, so it overflows exactly when some sample would.
  if (!std::isfinite(scale) || !std::isfinite(scale * 32768.0f)) {
    RefuseHeaderField(file, field);
  }
  return scale;
}

bool IsUsableRate(double rate) {
  // A rate of 1e-308 has a finite period, so only isnormal refuses it.
  return std::isfinite(rate) && rate > 0.0 && std::isnormal(rate) && std::isfinite(1.0 / rate);
}

double RateField(double rate, const std::string& file, const char* field) {
  if (!IsUsableRate(rate)) {
    RefuseHeaderField(file, field);
  }
  return rate;
}

void CheckSampleValue(float value, const std::string& file, int64_t lineNumber) {
  if (!std::isfinite(value)) {
    throw new CQError(lv::FormatC("The value on line %lld of the file \"%s\" is not a finite number.",
                                  static_cast<long long>(lineNumber), file.c_str())
                          .c_str());
  }
}

}  // namespace lv_iq
