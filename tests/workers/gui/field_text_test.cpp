// The number fields' text: what a value looks like in a field, and what a
// field on a real dialog (offscreen) stands for before and after the user
// types.
#include "workers/gui/field_text.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/text.h"
#include "tests/support/gui_app.h"
#include "workers/gui/units_button.h"

namespace {

using lv_fields::FormatFieldNumber;
using lv_fields::NumberFormat;

constexpr NumberFormat kHertz{3, lv_fields::kHertzResolution};
constexpr NumberFormat kSeconds{5, lv_fields::kSecondsResolution};
constexpr NumberFormat kDecibels{2, lv_fields::kLevelResolution};
constexpr NumberFormat kAnyDigits{0, lv_fields::kHertzResolution};
constexpr NumberFormat kLimits{6, lv_fields::kNoResolution};

TEST(FieldNumberText, ShowsTheDigitsAValueHasAndNoNoise) {
  struct Case {
    double value;  // base units
    double multiplier;
    NumberFormat format;
    const wchar_t* text;
  };
  const Case cases[] = {
      // At least the format's decimals, more where the value has them.
      {2412500000.0, 1e9, kHertz, L"2.4125"},
      {1575420000.0, 1e9, kHertz, L"1.57542"},
      {1234567800.0, 1e9, kHertz, L"1.2345678"},
      {1234567890.123, 1e9, kHertz, L"1.234567890123"},
      {1234500.0, 1e6, kHertz, L"1.2345"},
      {1228800.0, 1e6, kHertz, L"1.2288"},
      {1234.5, 1e3, kHertz, L"1.2345"},
      {1e9, 1e9, kHertz, L"1.000"},
      {200e6, 1e6, kHertz, L"200.000"},
      {-150.5e6, 1e6, kHertz, L"-150.500"},
      {0.0, 1.0, kHertz, L"0.000"},
      {1.2345678e-6, 1e-6, kSeconds, L"1.2345678"},
      {10.1, 1.0, kSeconds, L"10.10000"},
      {3.5, 1.0, kDecibels, L"3.50"},
      {2.5e6, 1e6, kAnyDigits, L"2.5"},
      {3e6, 1e6, kAnyDigits, L"3"},
      // Below the resolution (1 mHz, 1 fs, a millionth of a dB): rounded.
      {2412500000.0004, 1e9, kHertz, L"2.4125"},
      {1.0000000000000002e-6, 1e-6, kSeconds, L"1.00000"},
      {1.2345678901, 1.0, kDecibels, L"1.234568"},
      // Beyond what a double holds: fifteen significant digits.
      {0.1 + 0.2, 1.0, kLimits, L"0.300000"},
      // Too long for a field: exponent form with every digit it needs.
      {DBL_MAX, 1e9, kHertz, L"1.7976931348623156e+299"},
      {DBL_MAX, 1.0, kLimits, L"1.7976931348623157e+308"},
      {1.2345678901234567e25, 1e9, kHertz, L"1.2345678901234566e+16"},
      {1e-30, 1.0, kLimits, L"1e-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    EXPECT_EQ(FormatFieldNumber(c.value / c.multiplier, c.format, c.multiplier), c.text);
  }
}

// A float field shows the float's own digits, not those of its conversion
// to double, and reads its largest value back.
TEST(FieldNumberText, SinglePrecisionShowsTheFloatsDigits) {
  const struct {
    float value;
    NumberFormat format;
    const wchar_t* text;
  } cases[] = {
      {-123.456789f, {3, lv_fields::kLevelResolution}, L"-123.45679"},
      {1.2345678f, {3, lv_fields::kLevelResolution}, L"1.234568"},  // to a millionth
      {0.1f, {2, lv_fields::kLevelResolution}, L"0.10"},
      {1e-7f, {2, lv_fields::kLevelResolution}, L"0.00"},
      {FLT_MAX, {2, lv_fields::kLevelResolution}, L"3.4028235e+38"},
      {-FLT_MAX, {3, lv_fields::kLevelResolution}, L"-3.4028235e+38"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    const std::wstring text = FormatFieldNumber(static_cast<double>(c.value), c.format, 1.0, true);
    EXPECT_EQ(text, c.text);
    float back = 0.0f;
    ASSERT_TRUE(lv_fields::ParseFloatField(text, back));
    EXPECT_LE(std::fabs(static_cast<double>(back) - static_cast<double>(c.value)), 1e-6) << back;
  }
  float out = 0.0f;
  EXPECT_FALSE(lv_fields::ParseFloatField(L"3.4028236e+38", out));  // rounds to infinity
  EXPECT_FALSE(lv_fields::ParseFloatField(L"1e39", out));
}

TEST(FieldNumberText, TheTextReadsBackWithinTheResolution) {
  const double values[] = {2412500000.0, 1575420000.0, 1234567800.0, 1234500.0, 1228800.0, 1234.5,
                           -98765.4321, 5999999999.999, 0.001, 7.25e-3};
  for (const double v : values) {
    for (const double m : {1.0, 1e3, 1e6, 1e9}) {
      const std::wstring text = FormatFieldNumber(v / m, kHertz, m);
      double back = 0.0;
      ASSERT_TRUE(lv_fields::ParseDoubleField(text, back)) << lv::WideToUtf8(text);
      EXPECT_LE(std::fabs(back * m - v), 0.5e-3 * (1 + 1e-6)) << v << " in " << m << ": " << lv::WideToUtf8(text);
    }
  }
}

// ---- on a real dialog ---------------------------------------------------------

constexpr int kEditId = 100;
constexpr int kUnitsId = 200;

class FieldDialog : public lv::Dialog {
 public:
  FieldDialog() : lv::Dialog(Template()), units(CWUnitsButton::kGHz) {}
  static lv::DialogTemplate Template() {
    lv::DialogTemplate t;
    t.name = "FieldTextTest";
    t.caption = L"Field";
    t.width = 120;
    t.height = 40;
    t.controls = {
        {kEditId, lv::ControlKind::kEdit, L"", 7, 7, 60, 12, lv::kStyleTabStop | lv::kStyleBorder},
        {kUnitsId, lv::ControlKind::kFrame, L"", 70, 7, 30, 12, lv::kStyleHidden},
    };
    return t;
  }
  bool OnInitDialog() override { return units.Create(*this, kUnitsId); }

  CWUnitsButton units;
  CQNumberField field{kEditId, kHertz};
};

class NumberFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    ASSERT_TRUE(dialog_.Create());
    dialog_.Show(true);
  }
  void TearDown() override { dialog_.Destroy(); }
  void Show(double hertz) {
    dialog_.units.SelectUnitsForValue(hertz);
    dialog_.field.Show(dialog_, hertz, dialog_.units.GetMultiplier());
  }
  std::optional<double> Read() const { return dialog_.field.Read(dialog_, dialog_.units.GetMultiplier()); }
  bool Type(const std::wstring& text) { return lv::RunDialogStep(dialog_, lv::DialogStep::Type(kEditId, text)); }

  FieldDialog dialog_;
};

TEST_F(NumberFieldTest, AFieldLeftAloneGivesBackItsValueBitForBit) {
  // Values whose text in the field, read back, would not be the same double.
  for (const double v : {2412500000.0004, 1.0 / 3.0 * 1e9, 0.1 + 0.2, DBL_MAX, -DBL_TRUE_MIN}) {
    SCOPED_TRACE(v);
    Show(v);
    const std::optional<double> back = Read();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << *back;
    EXPECT_FALSE(dialog_.field.StandsForText(dialog_, dialog_.units.GetMultiplier()));
  }
}

TEST_F(NumberFieldTest, TypedTextIsReadWholeInTheUnitShown) {
  Show(2412500000.0);
  EXPECT_EQ(dialog_.GetItemText(kEditId), L"2.4125");
  const struct {
    const wchar_t* text;
    std::optional<double> hertz;
  } cases[] = {
      {L"2.45", 2.45e9},
      {L" 1.57542 ", 1.57542e9},
      // The text that was shown, typed again: the value it stood for.
      {L"2.4125", 2412500000.0},
      {L"2,4125", std::nullopt},
      {L"2.4125 GHz", std::nullopt},
      {L"1e400", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    ASSERT_TRUE(Type(c.text));
    EXPECT_EQ(Read(), c.hertz);
  }
}

TEST_F(NumberFieldTest, AnotherUnitMakesTheSameTextAnotherValue) {
  Show(2412500000.0004);
  dialog_.units.OnUnitsCommand(CWUnitsButton::UnitCommand(CWUnitsButton::kMHz));
  // The text stays "2.4125", now in MHz.
  EXPECT_EQ(dialog_.GetItemText(kEditId), L"2.4125");
  EXPECT_EQ(Read(), 2.4125e6);
  // Back in the unit it was shown in: the held value again.
  dialog_.units.OnUnitsCommand(CWUnitsButton::UnitCommand(CWUnitsButton::kGHz));
  EXPECT_EQ(Read(), 2412500000.0004);
}

TEST_F(NumberFieldTest, AFieldNeverShownStandsForItsText) {
  ASSERT_TRUE(Type(L"1.5"));
  EXPECT_EQ(Read(), 1.5e9);
  Show(7e6);
  dialog_.field.Forget();
  EXPECT_EQ(dialog_.GetItemText(kEditId), L"7.000");
  EXPECT_EQ(Read(), 7e6);
}

}  // namespace
