// Text of the platform layer: wide strings (std::wstring, one code point per
// wchar_t), UTF-8 and Latin-1 conversion, numbers formatted and parsed in the
// C locale, ASCII-only character classes and case, and system error texts in
// English, whatever locale the process runs in.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace lv {

// UTF-8 -> wide. Malformed sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
// Wide -> UTF-8. Code points that are not Unicode scalar values become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// Latin-1: one byte per character, U+0000..U+00FF.
std::wstring Latin1ToWide(std::string_view latin1);
// Empty optional when a character lies above U+00FF.
std::optional<std::string> WideToLatin1(std::wstring_view wide);

// The narrow "system code page" of this platform: bytes that form valid UTF-8
// are read as UTF-8 (what Linux programs and libraries hand out), anything
// else byte by byte as Latin-1 (what our own settings and headers hold).
std::wstring NarrowToWide(std::string_view narrow);
bool IsValidUtf8(std::string_view text);

// printf-style formatting in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* format, va_list args);
std::wstring FormatCW(const wchar_t* format, ...);
std::wstring FormatCWV(const wchar_t* format, va_list args);

// Number parsing in the C locale. Leading white space is skipped; end (when
// given) receives the number of characters consumed. Empty optional when no
// number is there.
std::optional<double> ParseDoubleC(std::string_view text, size_t* end = nullptr);
std::optional<long long> ParseIntC(std::string_view text, size_t* end = nullptr);
std::optional<double> ParseDoubleC(std::wstring_view text, size_t* end = nullptr);
std::optional<long long> ParseIntC(std::wstring_view text, size_t* end = nullptr);

// ASCII-only character classes and case: only the letters A-Z and a-z
// change case, and nothing beyond ASCII is a space, digit or letter. Names,
// extensions, units and keywords are compared through these, never through
// the C library's classes, which follow the process locale (a Turkish locale
// upper-cases "i" to U+0130 and leaves "I" unchanged by tolower).
template <typename T>
concept CharType = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char32_t>;

// The character's code, a narrow character's taken as unsigned.
template <CharType Char>
constexpr char32_t AsciiCode(Char c) {
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}
template <CharType Char>
constexpr bool IsAsciiUpper(Char c) { return AsciiCode(c) >= U'A' && AsciiCode(c) <= U'Z'; }
template <CharType Char>
constexpr bool IsAsciiLower(Char c) { return AsciiCode(c) >= U'a' && AsciiCode(c) <= U'z'; }
template <CharType Char>
constexpr bool IsAsciiLetter(Char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
template <CharType Char>
constexpr bool IsAsciiDigit(Char c) { return AsciiCode(c) >= U'0' && AsciiCode(c) <= U'9'; }
template <CharType Char>
constexpr bool IsAsciiAlnum(Char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
// Blank, tab, line feed, vertical tab, form feed, carriage return.
template <CharType Char>
constexpr bool IsAsciiSpace(Char c) { return AsciiCode(c) == U' ' || (AsciiCode(c) >= U'\t' && AsciiCode(c) <= U'\r'); }
template <CharType Char>
constexpr Char AsciiUpper(Char c) { return IsAsciiLower(c) ? static_cast<Char>(c - 'a' + 'A') : c; }
template <CharType Char>
constexpr Char AsciiLower(Char c) { return IsAsciiUpper(c) ? static_cast<Char>(c - 'A' + 'a') : c; }
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
std::wstring AsciiUpper(std::wstring_view text);
std::wstring AsciiLower(std::wstring_view text);
// Equal apart from the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b);

// Switches the calling thread to the C locale for one scope: a library
// call inside it formats, reads and words its messages as in C.
class CLocaleScope {
 public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  void* previous_;  // the thread's locale_t before
};

// The C library's text for an errno value, in English whatever the locale's
// messages are ("No such file or directory").
std::string ErrnoText(int error);

}  // namespace lv
