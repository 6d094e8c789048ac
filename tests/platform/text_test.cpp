#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale>

#include <gtest/gtest.h>

#include "platform/file_names.h"
#include "platform/text.h"

namespace {

TEST(Text, Utf8RoundTripAndMalformedInput) {
  const std::wstring w = L"a\u00E9\u20AC\U0001F600";
  const std::string u = lv::WideToUtf8(w);
  EXPECT_EQ(u, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(lv::Utf8ToWide(u), w);
  EXPECT_EQ(lv::Utf8ToWide("x\xFFy"), L"x\uFFFDy");
  EXPECT_EQ(lv::Utf8ToWide("\xC0\x80"), L"\uFFFD\uFFFD");  // overlong NUL refused
}

// A file name is the bytes it came from: every byte string (valid UTF-8 or
// not) comes back byte for byte, valid UTF-8 reads as its characters.
TEST(Text, FileNamesKeepTheirBytes) {
  const std::string names[] = {"caf\xE9.wvd", "x\xFFy", "\xC0\x80", "\xED\xB2\x80", "\xF0\x9F\x98",
                               "caf\xC3\xA9", "a\xE2\x82\xAC\xF0\x9F\x98\x80\x80"};
  for (const std::string& bytes : names) {
    const std::wstring wide = lv::FileNameToWide(bytes);
    const auto back = lv::WideToFileName(wide);
    ASSERT_TRUE(back.has_value()) << bytes;
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(lv::FileNameToWide("caf\xC3\xA9"), L"caf\u00E9");
  EXPECT_EQ(lv::FileNameToWide("caf\xE9"), std::wstring(L"caf") + static_cast<wchar_t>(0xDCE9));
  // Code points no name's bytes lead to are refused, never replaced.
  for (const wchar_t c : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDC10), static_cast<wchar_t>(0x110000),
                          static_cast<wchar_t>(0)}) {
    EXPECT_FALSE(lv::WideToFileName(std::wstring(L"a") + c).has_value()) << static_cast<unsigned>(c);
  }
}

TEST(Text, Latin1RoundTripsE9AndRefusesAboveFF) {
  const auto bytes = lv::WideToLatin1(L"caf\u00E9");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, "caf\xE9");
  EXPECT_EQ(lv::Latin1ToWide(*bytes), L"caf\u00E9");
  EXPECT_FALSE(lv::WideToLatin1(L"\u0100").has_value());
}

TEST(Text, NarrowTextIsUtf8WhenValidElseLatin1) {
  EXPECT_EQ(lv::NarrowToWide("caf\xC3\xA9"), L"caf\u00E9");
  EXPECT_EQ(lv::NarrowToWide("caf\xE9"), L"caf\u00E9");
}

// Numbers must not follow the process locale (Qt sets it from the environment).
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        active_ = name;
        break;
      }
    }
    if (active_ == nullptr) {
      // No comma locale installed: build one whose decimal point is a comma.
      struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
      };
      previousGlobal_ = std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(previousGlobal_);
  }
  const char* active_ = nullptr;
  std::locale previousGlobal_ = std::locale::classic();
};

TEST_F(CommaLocale, FormattingAndParsingStayInTheCLocale) {
  if (active_ != nullptr) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2,5") << "the comma locale is active, so plain printf uses a comma";
  }
  EXPECT_EQ(lv::FormatC("%.16e", 2.412345678e9), "2.4123456780000000e+09");
  EXPECT_EQ(lv::FormatC("%f", -10.0), "-10.000000");
  EXPECT_EQ(lv::FormatCW(L"%.3lf %ls", 1.5, L"sec"), L"1.500 sec");
  size_t end = 0;
  auto v = lv::ParseDoubleC(std::string_view("  3.25 rest"), &end);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, 3.25);
  EXPECT_EQ(end, 6u);
  EXPECT_EQ(*lv::ParseDoubleC(std::wstring_view(L"-1.5e3")), -1500.0);
  EXPECT_EQ(*lv::ParseIntC(std::string_view("-42x")), -42);
  EXPECT_FALSE(lv::ParseDoubleC(std::string_view("abc")).has_value());
  EXPECT_FALSE(lv::ParseIntC(std::wstring_view(L"")).has_value());
}

TEST(Text, LongFormattedTextsAreWhole) {
  const std::string s = lv::FormatC("%0500d", 7);
  EXPECT_EQ(s.size(), 500u);
  const std::wstring w = lv::FormatCW(L"%0600d", 7);
  EXPECT_EQ(w.size(), 600u);
  EXPECT_EQ(w.back(), L'7');
}

// Names, extensions and keywords are compared in an ASCII-only case fold:
// "i" and "I" pair under every locale (a Turkish one upper-cases "i" to
// U+0130 and lower-cases nothing for "I"), and nothing beyond ASCII changes
// case or counts as a letter, digit or space.
TEST(Text, AsciiCaseAndClassesAreTheSameUnderEveryLocale) {
  EXPECT_EQ(lv::AsciiUpper(std::wstring_view(L"rec.siqh \u00e9\u0131i")), L"REC.SIQH \u00e9\u0131I");
  EXPECT_EQ(lv::AsciiLower(std::string_view("SHOT.GIF \xc4\xb0")), "shot.gif \xc4\xb0");
  EXPECT_EQ(lv::AsciiUpper(std::string_view("iqbin")), "IQBIN");
  EXPECT_EQ(lv::AsciiLower(std::wstring_view(L"I\u0130")), L"i\u0130");
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  };
  const Case cases[] = {
      {L".iqbin", L".IQBIN", true},  {L".Siqd", L".sIQD", true},     {L".siqd", L".s\u0130qd", false},
      {L".siqd", L".s\u0131qd", false}, {L"\u00e9", L"\u00c9", false}, {L".wv", L".wvd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.a) + " " + lv::WideToUtf8(c.b));
    EXPECT_EQ(lv::EqualIgnoringAsciiCase(std::wstring_view(c.a), std::wstring_view(c.b)), c.equal);
    EXPECT_EQ(lv::EqualIgnoringAsciiCase(std::string_view(lv::WideToUtf8(c.a)), std::string_view(lv::WideToUtf8(c.b))),
              c.equal);
  }
  EXPECT_TRUE(lv::IsAsciiSpace(L'\t') && lv::IsAsciiSpace('\r') && lv::IsAsciiSpace(' '));
  EXPECT_FALSE(lv::IsAsciiSpace(L'\u00a0') || lv::IsAsciiSpace(L'\u2003') || lv::IsAsciiSpace('\xa0'));
  EXPECT_TRUE(lv::IsAsciiLetter('Z') && lv::IsAsciiDigit(L'7') && lv::IsAsciiAlnum('q'));
  EXPECT_FALSE(lv::IsAsciiLetter(L'\u00e9') || lv::IsAsciiLetter('\xe9') || lv::IsAsciiDigit(L'\u0663'));
  EXPECT_FALSE(lv::IsAsciiLower(L'\u0131') || lv::IsAsciiUpper(L'\u0130'));
}

// System error texts are English whatever the locale's messages.
TEST(Text, ErrnoTextIsEnglish) {
  EXPECT_EQ(lv::ErrnoText(ENOENT), "No such file or directory");
  EXPECT_EQ(lv::ErrnoText(EACCES), "Permission denied");
  // A library call that words errno values through strerror, made in a C
  // locale scope.
  const lv::CLocaleScope english;
  EXPECT_STREQ(std::strerror(ECONNREFUSED), "Connection refused");
}

}  // namespace
