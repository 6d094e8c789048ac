// The test support of the FFT tests checked on its own: the bit comparison
// names the first differing element, the reference agrees with a direct DFT
// in long double, and the verifier accepts a correct transform and rejects
// one that breaks each property.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/bits.h"
#include "tests/support/fft_reference.h"

namespace {

using C = ComplexFloat32;

// Copies the bit pattern instead of converting the number, so a NaN keeps the sign and payload it
// is written with.
float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

TEST(SameBits, NamesTheFirstDifferingElementAndBothPatterns) {
  const std::vector<C> a = {{1.0f, 2.0f}, {0.0f, 3.0f}, {4.0f, 5.0f}};
  std::vector<C> b = a;
  EXPECT_TRUE(lv_test::SameBits(a, b));
  b[1].re = -0.0f;  // equal as a value, not in its bits
  // A second difference, so the count must be 2 while the element named is still the first one, 1.
  b[2].im = 6.0f;
  const ::testing::AssertionResult r = lv_test::SameBits(a, b);
  ASSERT_FALSE(r);
  const std::string m = r.message();
  EXPECT_NE(m.find("2 of 3 elements differ"), std::string::npos) << m;
  EXPECT_NE(m.find("element 1"), std::string::npos) << m;
  EXPECT_NE(m.find("0x00000000"), std::string::npos) << m;
  EXPECT_NE(m.find("0x80000000"), std::string::npos) << m;
  // Vectors of different lengths, 3 against 2, must compare as different.
  EXPECT_FALSE(lv_test::SameBits(a, std::vector<C>(2)));
  const uint8_t x[4] = {1, 2, 3, 4}, y[4] = {1, 2, 7, 4};
  EXPECT_NE(std::string(lv_test::SameBytes(x, y, 4).message()).find("element 2"), std::string::npos);
  // The first differing byte is at index 2, so a comparison of only two bytes passes.
  EXPECT_TRUE(lv_test::SameBytes(x, y, 2));
}

TEST(SameBits, BothNanMatchesAnyTwoNansOnly) {
  // Two quiet NaNs that differ in both sign and payload, so a bitwise comparison tells them apart.
  const float nanA = FromBits(0x7FC00001u), nanB = FromBits(0xFFC01234u);
  const std::vector<float> a = {nanA, 1.0f}, b = {nanB, 1.0f};
  EXPECT_FALSE(lv_test::SameBits(a, b));
  EXPECT_TRUE(lv_test::SameBitsOrBothNan(a, b));
  // A matching NaN pair must not excuse a later element: 1 against -1 still fails.
  EXPECT_FALSE(lv_test::SameBitsOrBothNan(a, std::vector<float>{nanB, -1.0f}));
  // q and r differ only in the sign of the zero imaginary part, which must count even beside a NaN
  // real part.
  const std::vector<C> p = {{nanA, 0.0f}}, q = {{nanB, 0.0f}}, r = {{nanB, -0.0f}};
  EXPECT_TRUE(lv_test::SameBitsOrBothNan(p, q));
  EXPECT_FALSE(lv_test::SameBitsOrBothNan(p, r));
}

// The DFT of x by the definition, in long double.
std::vector<std::complex<long double>> DirectDft(const std::vector<C>& x, int sign) {
  const size_t n = x.size();
  std::vector<std::complex<long double>> X(n);
  for (size_t k = 0; k < n; ++k) {
    for (size_t j = 0; j < n; ++j) {
      // The phase repeats every n steps, so j * k is reduced first to keep the angle within one
      // turn and its rounding error small. With n = 8, j = 5 and k = 7, 35 % 8 = 3 gives 3/8 of a
      // turn. No 1/n is applied for either sign.
      const long double a = sign * 2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) /
                            static_cast<long double>(n);
      X[k] += std::complex<long double>(x[j].re, x[j].im) * std::polar(1.0L, a);
    }
  }
  return X;
}

TEST(ReferenceDft, EqualsTheDefinition) {
  // The direct sum costs n * n terms, 65,536 at order 8, which keeps the orders small; order 0
  // covers the single-point transform.
  for (int order = 0; order <= 8; ++order) {
    const std::vector<C> x = lv_test::RandomSignal(int64_t{1} << order, order);
    for (int sign : {lv_test::kFftForward, lv_test::kFftInverse}) {
      const lv_test::ReferenceDft ref(x.data(), static_cast<int64_t>(x.size()), sign);
      const auto want = DirectDft(x, sign);
      for (size_t k = 0; k < x.size(); ++k) {
        ASSERT_NEAR(ref[static_cast<int64_t>(k)].real(), static_cast<double>(want[k].real()), 1e-12) << order;
        ASSERT_NEAR(ref[static_cast<int64_t>(k)].imag(), static_cast<double>(want[k].imag()), 1e-12) << order;
      }
    }
  }
}

// A correct transform: the definition rounded to float once, times the scale.
lv_test::FftSubject Correct(int order, int sign, double scale) {
  lv_test::FftSubject s{order, sign, scale, nullptr};
  s.run = [order, sign, scale](const C* src, C* dst) {
    // The input is copied before dst is written, so the subject also works in place, with src
    // equal to dst.
    const std::vector<C> x(src, src + (int64_t{1} << order));
    const auto X = DirectDft(x, sign);
    for (size_t k = 0; k < X.size(); ++k) {
      // The scale is applied in long double, ahead of the only rounding to float.
      dst[k] = {static_cast<float>(X[k].real() * scale), static_cast<float>(X[k].imag() * scale)};
    }
  };
  return s;
}

TEST(VerifyFft, AcceptsACorrectTransform) {
  for (int order = 0; order <= 7; ++order) {
    for (int sign : {lv_test::kFftForward, lv_test::kFftInverse}) {
      EXPECT_TRUE(lv_test::VerifyFft(Correct(order, sign, 1.0), 3));
      // The scale is 1/N, for example 0.125 at order 3, and is exact because N is a power of two.
      EXPECT_TRUE(lv_test::VerifyFft(Correct(order, sign, std::ldexp(1.0, -order)), 4));
    }
  }
}

// Each broken transform fails, naming the property it breaks.
TEST(VerifyFft, RejectsEachBrokenProperty) {
  const int order = 6;
  // Must equal 2^order. The lambdas below use both constants without capturing them, which
  // compiles only while they are constant expressions.
  const int64_t n = 64;
  struct Case {
    const char* property;
    std::function<void(const C*, C*, const lv_test::FftSubject&)> run;
    int sign;
  };
  const Case cases[] = {
      {"accuracy",
       [](const C* s, C* d, const lv_test::FftSubject& ok) {
         ok.run(s, d);
         d[3].re += 1e-3f;
       },
       lv_test::kFftForward},
      {"accuracy",
       [](const C* s, C* d, const lv_test::FftSubject&) {
         Correct(order, lv_test::kFftInverse, 1.0).run(s, d);  // the wrong direction
       },
       lv_test::kFftForward},
      {"linearity",
       [](const C* s, C* d, const lv_test::FftSubject& ok) {
         ok.run(s, d);
         // Doubling s[0].re from 1 to 2 raises this term from 0.01 to 0.04, not 0.02.
         d[1].re += 0.01f * s[0].re * s[0].re;  // a term that is not linear in the input
       },
       lv_test::kFftForward},
      {"impulse at point 0",
       [](const C* s, C* d, const lv_test::FftSubject& ok) {
         ok.run(s, d);
         // Moves each nonzero imaginary part by a single float step; an exact zero stays zero.
         for (int64_t k = 0; k < n; ++k) d[k].im = std::nextafter(d[k].im, 0.0f);
       },
       lv_test::kFftForward},
      {"time shift",
       [](const C* s, C* d, const lv_test::FftSubject& ok) {
         // The swap is done on a copy, so the source stays unchanged and this case does not break
         // that property too.
         std::vector<C> x(s, s + n);
         std::swap(x[0], x[1]);  // not shift-invariant
         ok.run(x.data(), d);
       },
       lv_test::kFftInverse},
      {"changed its source",
       [](const C* s, C* d, const lv_test::FftSubject& ok) {
         ok.run(s, d);
         // Skipped in place, where s is also the output and the write would corrupt the result.
         if (s != d) const_cast<C*>(s)[5].im = 9.0f;
       },
       lv_test::kFftForward},
      {"in place differs",
       [](const C* s, C* d, const lv_test::FftSubject& ok) {
         const bool inPlace = s == d;
         ok.run(s, d);
         // One float step in one bin, and only in place, so the out-of-place result stays correct.
         if (inPlace) d[7].re = std::nextafter(d[7].re, 10.0f);
       },
       lv_test::kFftInverse},
  };
  for (const Case& c : cases) {
    const lv_test::FftSubject ok = Correct(order, c.sign, 1.0);
    lv_test::FftSubject broken = ok;
    // Holds its own copy of the correct subject, so the broken run can call the correct one
    // without calling itself.
    broken.run = [&c, ok](const C* s, C* d) { c.run(s, d, ok); };
    const ::testing::AssertionResult r = lv_test::VerifyFft(broken, 11);
    ASSERT_FALSE(r) << c.property;
    // Failing is not enough: the message must name the property this case breaks.
    EXPECT_NE(std::string(r.message()).find(c.property), std::string::npos) << r.message();
  }
}

}  // namespace
