/*
 * Converts text between UTF-8, Latin-1, file-name bytes and wide strings, and formats and parses
 * numbers the same way whatever locale the program has set. One strict UTF-8 decoder serves the
 * validity check and both lenient conversions, which differ only in what they put for a byte it
 * refuses. Formatting switches the calling thread to the C locale for its duration, while parsing
 * and error texts hand that locale to the call itself. One wchar_t is taken as one whole code
 * point, as on Linux.
 */
#include "platform/text.h"

#include "platform/file_names.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <vector>

namespace lv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The C locale as a locale object, made once.
locale_t CLocale() {
  // Made once even when threads race to it, and not freed, since a scope on some thread may still
  // have it installed.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Decodes one UTF-8 sequence at text[i]; returns false on malformed input.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp) {
  // i moves only on success: after a refusal it still points at the lead byte, and a caller that
  // goes on must step over it. cp may then hold a partial value.
  const auto b0 = static_cast<unsigned char>(text[i]);
  int len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    // Each branch keeps the payload bits of the lead byte; min is the smallest code point that
    // needs this length.
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + len > text.size()) {
    return false;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      return false;
    }
    // Six bits from each following byte: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 80 gives 0, below 0x80), values past the Unicode range and
  // surrogates. WideToFileName relies on the last: a surrogate in a decoded name can only stand
  // for a stray byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return false;
  }
  i += len;
  return true;
}

template <typename Char>
std::string ToNarrowAscii(std::basic_string_view<Char> text) {
  // Numbers are ASCII; anything else cannot be part of one.
  std::string out;
  out.reserve(text.size());
  for (Char c : text) {
    // One byte out for each character in, so the end offset found in the copy also indexes the
    // wide text. The \x01 stops the number there.
    out.push_back((static_cast<unsigned long>(c) < 0x80) ? static_cast<char>(c) : '\x01');
  }
  return out;
}

// Decodes UTF-8 as far as it is valid; a byte that starts no valid
// sequence becomes the one character stray(byte) gives.
template <typename Stray>
std::wstring DecodeUtf8Leniently(std::string_view bytes, Stray stray) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    if (DecodeUtf8(bytes, i, cp)) {
      out.push_back(static_cast<wchar_t>(cp));
    } else {
      // Only one byte is given up before decoding starts again, so E2 82 41 yields two strays and
      // then the letter A.
      out.push_back(static_cast<wchar_t>(stray(static_cast<unsigned char>(bytes[i]))));
      ++i;
    }
  }
  return out;
}

}  // namespace

// uselocale changes the calling thread alone, so a scope must end on the thread that began it,
// nested scopes in reverse order.
CLocaleScope::CLocaleScope() : previous_(uselocale(CLocale())) {}

CLocaleScope::~CLocaleScope() { uselocale(static_cast<locale_t>(previous_)); }

std::wstring Utf8ToWide(std::string_view utf8) {
  return DecodeUtf8Leniently(utf8, [](unsigned char) { return kReplacement; });
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto cp = static_cast<char32_t>(wc);
    // Replaced rather than encoded, so the result is valid UTF-8 whatever the input holds.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // For example U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring FileNameToWide(std::string_view bytes) {
  // ASCII bytes decode, so a stray is 0x80 or above and lands in 0xDC80 to 0xDCFF: byte 0xE9
  // becomes 0xDCE9, which WideToFileName turns back into the same byte.
  return DecodeUtf8Leniently(bytes, [](unsigned char b) { return static_cast<char32_t>(0xDC00 + b); });
}

std::optional<std::string> WideToFileName(std::wstring_view name) {
  std::string out;
  out.reserve(name.size());
  for (wchar_t wc : name) {
    const auto cp = static_cast<char32_t>(wc);
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out.push_back(static_cast<char>(cp - 0xDC00));  // a byte kept from the name's bytes
    } else if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A zero would end the name early for the system, and the other values have no UTF-8 form.
      return std::nullopt;
    } else {
      out += WideToUtf8(std::wstring_view(&wc, 1));
    }
  }
  return out;
}

std::wstring Latin1ToWide(std::string_view latin1) {
  std::wstring out;
  out.reserve(latin1.size());
  for (char c : latin1) {
    // By way of unsigned char, as a signed char of 0xE9 would widen to a negative value.
    out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

std::optional<std::string> WideToLatin1(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    if (static_cast<unsigned long>(wc) > 0xFF) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(static_cast<unsigned char>(wc)));
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  char32_t cp;
  while (i < text.size()) {
    if (!DecodeUtf8(text, i, cp)) {
      return false;
    }
  }
  return true;
}

std::wstring NarrowToWide(std::string_view narrow) {
  // Decided for the text as a whole: one malformed sequence makes every byte Latin-1.
  return IsValidUtf8(narrow) ? Utf8ToWide(narrow) : Latin1ToWide(narrow);
}

std::string FormatCV(const char* format, va_list args) {
  CLocaleScope scope;
  va_list copy;
  // The first pass uses up the copy, leaving args fresh for a second one.
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    return {};
  }
  // n leaves out the terminator: 255 characters still fit, 256 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    return std::string(small, static_cast<size_t>(n));
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string FormatC(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatCV(format, args);
  va_end(args);
  return out;
}

std::wstring FormatCWV(const wchar_t* format, va_list args) {
  CLocaleScope scope;
  std::vector<wchar_t> buf(256);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(buf.data(), buf.size(), format, copy);
    va_end(copy);
    if (n >= 0) {
      return std::wstring(buf.data(), static_cast<size_t>(n));
    }
    if (buf.size() >= (1u << 24)) {
      return {};  // a format error, not a short buffer
    }
    // vswprintf reports a short buffer only as a negative result, without the length needed, so
    // the size grows fourfold, from 256 up to 2^24, before giving up.
    buf.resize(buf.size() * 4);
  }
}

std::wstring FormatCW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatCWV(format, args);
  va_end(args);
  return out;
}

std::optional<double> ParseDoubleC(std::string_view text, size_t* end) {
  // The view need not end in a zero, which strtod_l requires. Text after the number is no failure:
  // "12 mm" gives 12 with end 2.
  std::string s(text);
  char* stop = nullptr;
  const double v = strtod_l(s.c_str(), &stop, CLocale());
  if (stop == s.c_str()) {
    return std::nullopt;
  }
  if (end != nullptr) {
    *end = static_cast<size_t>(stop - s.c_str());
  }
  return v;
}

std::optional<long long> ParseIntC(std::string_view text, size_t* end) {
  std::string s(text);
  char* stop = nullptr;
  // A number too large or too small comes back as the nearest limit of long long, not as nullopt.
  const long long v = strtoll_l(s.c_str(), &stop, 10, CLocale());
  if (stop == s.c_str()) {
    return std::nullopt;
  }
  if (end != nullptr) {
    *end = static_cast<size_t>(stop - s.c_str());
  }
  return v;
}

std::optional<double> ParseDoubleC(std::wstring_view text, size_t* end) {
  return ParseDoubleC(std::string_view(ToNarrowAscii(text)), end);
}

std::optional<long long> ParseIntC(std::wstring_view text, size_t* end) {
  return ParseIntC(std::string_view(ToNarrowAscii(text)), end);
}

namespace {

template <typename Char>
std::basic_string<Char> MapChars(std::basic_string_view<Char> text, Char (*map)(Char)) {
  std::basic_string<Char> out(text);
  std::transform(out.begin(), out.end(), out.begin(), map);
  return out;
}

template <typename Char>
bool EqualFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // Sizes are compared first, as std::equal would otherwise read past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

std::string AsciiUpper(std::string_view text) { return MapChars<char>(text, AsciiUpper<char>); }
std::string AsciiLower(std::string_view text) { return MapChars<char>(text, AsciiLower<char>); }
std::wstring AsciiUpper(std::wstring_view text) { return MapChars<wchar_t>(text, AsciiUpper<wchar_t>); }
std::wstring AsciiLower(std::wstring_view text) { return MapChars<wchar_t>(text, AsciiLower<wchar_t>); }
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) { return EqualFolded(a, b); }
bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) { return EqualFolded(a, b); }

std::string ErrnoText(int error) {
  // strerror follows the locale's messages (German under de_DE); the C
  // locale's are the English ones.
  return strerror_l(error, CLocale());
}

}  // namespace lv
