// Number fields of the dialogs (the sheets, the board dialogs, the plot
// dialogs): the whole text is read as one number, with "." as the decimal
// point whatever the locale (blanks around it allowed, nothing else), and
// numbers are written in the C locale.
#pragma once

#include <cstdint>
#include <string>

namespace lv_fields {

bool ParseDoubleField(const std::wstring& text, double& out);
bool ParseFloatField(const std::wstring& text, float& out);
bool ParseIntField(const std::wstring& text, int32_t& out);

// printf-style formatting of one number in a buffer of 64 characters; a
// number whose text would not fit is written in exponent form.
std::wstring FormatNumber(const wchar_t* format, double value);
std::wstring FormatInt(int32_t value);

// "<prefix>: the field "<label>" does not hold a number."
std::wstring NotANumberMessage(const std::wstring& prefix, const std::wstring& label);

}  // namespace lv_fields
