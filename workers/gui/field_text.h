// Number fields of the dialogs (the sheets, the board dialogs, the plot
// dialogs): the whole text is read as one number, with "." as the decimal
// point whatever the locale (blanks around it allowed, nothing else), and
// numbers are written in the C locale.
//
// A field shows what it holds without hiding digits (FormatFieldNumber), and
// a field the user left alone gives back the very value it was given
// (CQNumberField): an OK that changed nothing changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lv {
class Dialog;
}

namespace lv_fields {

bool ParseDoubleField(const std::wstring& text, double& out);
bool ParseFloatField(const std::wstring& text, float& out);
bool ParseIntField(const std::wstring& text, int32_t& out);

std::wstring FormatInt(int32_t value);

// The steps below which a field's digits are noise, in base units.
inline constexpr double kHertzResolution = 1e-3;    // 1 mHz
inline constexpr double kSecondsResolution = 1e-15;  // 1 fs
inline constexpr double kLevelResolution = 1e-6;    // a millionth of a dB or degree
inline constexpr double kNoResolution = 0.0;        // only the digits a double holds

// How a field writes its value: at least `decimals` decimals, more where the
// value has them, down to `resolution` (base units; kNoResolution: fifteen
// significant digits, what a double holds without noise).
struct NumberFormat {
  int decimals;
  double resolution;
};

// The value (already divided by the unit's factor, multiplier) as a field
// shows it: the shortest text that reads back to it, rounded where it has
// digits below resolution / multiplier or beyond fifteen significant ones,
// then trailing zeros dropped down to the format's decimals (or added up to
// them). A value that is too long for a field that way (fifteen integer
// digits or more, or more than 24 characters) is written in exponent form
// with every digit it needs to read back to itself. A single-precision
// value (single) is written from the shortest text of that float, so that
// no digit of the conversion to double shows. Not finite: "nan", "inf",
// "-inf".
std::wstring FormatFieldNumber(double value, const NumberFormat& format, double multiplier = 1.0,
                               bool single = false);

// "<prefix>: the field "<label>" does not hold a number."
std::wstring NotANumberMessage(const std::wstring& prefix, const std::wstring& label);
// "<prefix>: the field "<label>" does not hold a whole number.", for a
// field that takes whole numbers only (a decimal typed there is refused).
std::wstring NotAWholeNumberMessage(const std::wstring& prefix, const std::wstring& label);

}  // namespace lv_fields

// One number field of a dialog: the value put into it and the text that
// showed it. While the field still shows that text in the same unit, it
// stands for the value itself, bit for bit; once the user has typed (or a
// unit change made the same text mean another value), it stands for its
// text. GUI thread.
class CQNumberField {
 public:
  CQNumberField(int id, lv_fields::NumberFormat format) : id_(id), format_(format) {}

  int Id() const { return id_; }
  const lv_fields::NumberFormat& Format() const { return format_; }

  // Shows value / multiplier and holds value.
  void Show(lv::Dialog& dialog, double value, double multiplier = 1.0);
  // Shows and holds a single-precision value (in its own unit).
  void Show(lv::Dialog& dialog, float value);
  // Holds nothing any more: the field stands for its text.
  void Forget() { held_.reset(); }

  // The held value while the field shows what Show wrote with this
  // multiplier; else the whole text read as a number, times multiplier.
  // Empty when that text is not wholly a number or the result is not finite.
  std::optional<double> Read(const lv::Dialog& dialog, double multiplier = 1.0) const;
  // The same for a field of a single-precision value (also empty beyond the
  // float range).
  std::optional<float> ReadFloat(const lv::Dialog& dialog) const;
  // Whether the field stands for its text rather than the held value. Not
  // whether the user changed the field: what the window shows in it is the
  // window's record (lv::Dialog::IsItemChanged), which an Apply renews too.
  bool StandsForText(const lv::Dialog& dialog, double multiplier = 1.0) const;

 private:
  void Show(lv::Dialog& dialog, double value, double multiplier, bool single);

  int id_;
  lv_fields::NumberFormat format_;
  std::optional<double> held_;
  double heldMultiplier_ = 1.0;
  std::wstring shown_;
};
