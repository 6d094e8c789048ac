/*
 * Compares number formatting, rounding, decibel, string and random helpers with fixed
 * expectations. The formatters fill caller-supplied buffers, so small wrappers allocate them at
 * the published sizes and return strings that can be compared. The later tests use fixed seeds,
 * which makes their samples repeatable: one checks the statistics of Gaussian draws, the other
 * compares Mod2 with fmod bit by bit.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <limits>

#include <gtest/gtest.h>

#include "core/numbers.h"
#include "platform/random.h"

namespace {

std::wstring Time(double s) {
  wchar_t buf[kTimeTextSize];
  FormatTimeWithUnits(s, buf);
  return buf;
}
std::wstring Freq(double hz) {
  wchar_t buf[kFrequencyTextSize];
  FormatFrequencyWithUnits(hz, buf);
  return buf;
}
std::wstring SI(double v) {
  wchar_t buf[kSIPrefixTextSize];
  FormatWithSIPrefix(v, buf);
  return buf;
}

TEST(Numbers, UnitFormatting) {
  // At most four decimals are kept, so 1/300 s reads 3.3333 msec. Values below a picosecond stay
  // in psec, as 1e-13 does with 0.1.
  const struct {
    double value;
    const wchar_t* time;
  } times[] = {{0, L"0.0 sec"},          {1.25e-5, L"12.5 \u00B5sec"}, {0.001, L"1 msec"},
               {1.0 / 300, L"3.3333 msec"}, {1e-13, L"0.1 psec"},     {123456, L"123456 sec"}};
  for (const auto& row : times) {
    EXPECT_EQ(Time(row.value), row.time) << row.value;
  }
  const struct {
    double value;
    const wchar_t* text;
  } freqs[] = {{999, L"999 Hz"},       {1000, L"1 kHz"},          {30.72e6, L"30.72 MHz"},
               {2.412345678e9, L"2.4123 GHz"}, {-10e3, L"-10 kHz"}, {0, L"0 Hz"}};
  for (const auto& row : freqs) {
    EXPECT_EQ(Freq(row.value), row.text) << row.value;
  }
  // The text ends in a space even when there is no prefix, as in "12 ", so a unit can be appended
  // directly.
  const struct {
    double value;
    const wchar_t* text;
  } si[] = {{0.5, L"500 m"}, {1500, L"1.5 k"}, {2.5e-7, L"250 n"}, {47e9, L"47 G"}, {12, L"12 "}};
  for (const auto& row : si) {
    EXPECT_EQ(SI(row.value), row.text) << row.value;
  }
  FormatTimeWithUnits(1.0, nullptr);  // a null buffer is ignored
  // A huge value is cut to the buffer, never overrun.
  wchar_t small[kFrequencyTextSize + 8];
  // The eight characters past the allowed size are guards. The first of them must survive, and the
  // terminator must sit in the last allowed place.
  for (auto& c : small) c = L'#';
  FormatFrequencyWithUnits(1e300, small);
  EXPECT_EQ(small[kFrequencyTextSize], L'#');
  EXPECT_EQ(small[kFrequencyTextSize - 1], L'\0');
}

TEST(Numbers, CountSignificantDecimals) {
  // The count stops at 4, as for 1/3. Values very close to a whole number count as whole: 999.999
  // gives 0, and so does 1e-5, while 2e-5 is already far enough from zero to give 4.
  const struct {
    double value;
    int decimals;
  } table[] = {{0.5, 1}, {0.25, 2}, {1.0 / 3, 4}, {12.5, 1}, {100, 0}, {1e-5, 0},
               {2e-5, 4}, {999.999, 0}, {-0.25, 2}, {0, 0}, {30.72, 2}};
  for (const auto& row : table) {
    EXPECT_EQ(CountSignificantDecimals(row.value), row.decimals) << row.value;
  }
  EXPECT_EQ(CountSignificantDecimals(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(CountSignificantDecimals(std::numeric_limits<double>::infinity()), 0);
}

TEST(Numbers, RoundingHalfAwayFromZeroSaturates) {
  EXPECT_EQ(RoundToInt(2.5), 3);
  EXPECT_EQ(RoundToInt(-2.5), -3);
  EXPECT_EQ(RoundToInt(-0.4), 0);
  // This is the largest double below one half. Adding 0.5 to it rounds up to 1.0, so an
  // implementation that adds and then truncates would return 1.
  EXPECT_EQ(RoundToInt(0.49999999999999994), 0);
  EXPECT_EQ(RoundToInt(1e10), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt(-1e10), std::numeric_limits<int32_t>::min());
  // Rounds to 2147483647, which is exactly the largest int32_t and needs no clamping.
  EXPECT_EQ(RoundToInt(2147483646.6), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt64(-2.5), -3);
  EXPECT_EQ(RoundToInt64(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundToInt64(-1e30), std::numeric_limits<int64_t>::min());
}

TEST(Numbers, DecibelsAndTolerances) {
  EXPECT_NEAR(PowerToDbm(0.001f), 0.0f, 1e-5f);
  // Zero and negative powers have no logarithm, so they get the floor of -200 dBm.
  EXPECT_EQ(PowerToDbm(0.0f), -200.0f);
  EXPECT_EQ(PowerToDbm(-1.0f), -200.0f);
  EXPECT_NEAR(PowerToDbm(0.01f), 10.0f, 1e-5f);
  // Amplitudes use 20 dB per decade: 10^(-6.0206 / 20) is 0.5.
  EXPECT_NEAR(DbToAmplitude(-6.0206f), 0.5f, 1e-6f);
  EXPECT_TRUE(IsLessOrNearlyEqual(1.0, 1.0000001, 0));
  EXPECT_FALSE(IsLessOrNearlyEqual(1.0000001, 1.0, 0));
  // The tolerance is inclusive, since 1.5 equals 1.0 + 0.5 exactly.
  EXPECT_TRUE(IsLessOrNearlyEqual(1.5, 1.0, 0.5));
  EXPECT_TRUE(IsNearlyEqual(1e6, 1e6 + 1.0, 1.0));
  EXPECT_FALSE(IsNearlyEqual(1e6, 1e6 + 1.5, 1.0));
  EXPECT_TRUE(IsNearlyEqualFloat(0.5f, 0.51f, 0.01f));
  EXPECT_FALSE(IsNearlyEqualFloat(0.5f, 0.52f, 0.01f));
}

TEST(Numbers, StringConversions) {
  char u8[16];
  // The result counts bytes with the terminator: eight ASCII characters, two bytes for the
  // accented letter and one zero make 11. A text that does not fit gives 0.
  EXPECT_EQ(WideToUtf8(L"192.168.\u00E9", u8, sizeof u8), 11);
  EXPECT_STREQ(u8, "192.168.\xC3\xA9");
  EXPECT_EQ(WideToUtf8(L"too long for it", u8, 4), 0);
  EXPECT_EQ(WideToUtf8(nullptr, u8, 4), 0);
  wchar_t w[8];
  EXPECT_EQ(AnsiToWide("usb:1", w, 8), 6);
  EXPECT_STREQ(w, L"usb:1");
  EXPECT_EQ(AnsiToWide("123456789", w, 8), 0);
}

TEST(Numbers, GaussianDrawsHaveUnitVariance) {
  lv::SeedRand(1);
  constexpr int kPairs = 500000;  // 10^6 values
  double sum = 0, sumSq = 0;
  for (int i = 0; i < kPairs; ++i) {
    float a, b;
    CQGaussianRandom::Draw(1.0f, &a, &b);
    ASSERT_TRUE(std::isfinite(a) && std::isfinite(b));
    sum += a + b;
    sumSq += double(a) * a + double(b) * b;
  }
  const double n = 2.0 * kPairs;
  const double mean = sum / n;
  const double var = sumSq / n - mean * mean;
  // The mean of 10^6 unit draws has a standard error of 0.001 and the variance one of about
  // 0.0014, so 0.01 leaves ample room for chance.
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(var, 1.0, 0.01);
  // The standard deviation scales and null outputs are allowed.
  lv::SeedRand(1);
  float x1;
  CQGaussianRandom::Draw(1.0f, &x1, nullptr);
  lv::SeedRand(1);
  float x3;
  // Reseeding repeats the same underlying random numbers, so the two results differ just by the
  // factor 3.
  CQGaussianRandom::Draw(3.0f, &x3, nullptr);
  EXPECT_NEAR(x3, 3.0f * x1, 1e-5f);
  CQGaussianRandom::Draw(1.0f, nullptr, nullptr);
}

// The chirp-z tables reduce their phases with Mod2 instead of the library's
// fmod: every bit, and the sign of a zero, must agree.
TEST(Numbers, Mod2IsFmodByTwoBitForBit) {
  std::mt19937_64 g(7);
  // Around 2^52 doubles lose their fraction bits, and from 2^53 on they are all even. The list
  // also holds the smallest subnormals, both zeros and the non-finite values.
  std::vector<double> xs = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 3.999999999, -4.0, 1e300, -1e300, 0x1p53, 0x1p53 + 2.0,
                            0x1p52 + 1.0, -(0x1p52 + 1.0), 4.9e-324, -4.9e-324, 1.9999999999999998,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (int i = 0; i < 200000; ++i) {
    // Raw bit patterns reach the whole exponent range, including NaN and infinity, but seldom land
    // near 2. The second sample scales a 53-bit integer by 2^0 down to 2^-119, which puts far more
    // values where the remainder is not trivial.
    uint64_t bits = g();
    double x;
    std::memcpy(&x, &bits, 8);
    xs.push_back(x);
    xs.push_back(std::ldexp(static_cast<double>(g() >> 11), -static_cast<int>(g() % 120)) * (i % 2 ? -1 : 1));
  }
  for (double x : xs) {
    const double want = std::fmod(x, 2.0), got = Mod2(x);
    // NaNs are matched as a kind, because their payload bits may differ.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << x;
      continue;
    }
    // Comparing the bits tells 0.0 from -0.0, which the == operator treats as equal.
    uint64_t a, b;
    std::memcpy(&a, &want, 8);
    std::memcpy(&b, &got, 8);
    ASSERT_EQ(a, b) << "x = " << x << ": fmod " << want << ", Mod2 " << got;
  }
}

}  // namespace
