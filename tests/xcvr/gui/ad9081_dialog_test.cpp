// The AD9081 single-file dialog against the instrument-manager and
// data-manager threads and a stand-in for the engine's processing records.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cwchar>
#include <filesystem>
#include <mutex>

#include "core/processing/sample_rate_mgr_settings.h"
#include "platform/gui/gui_runtime.h"
#include "platform/text.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/field_values.h"
#include "tests/xcvr/gui/sheet_fixture.h"
#include "xcvr/gui/ad9081_single_file_dialog.h"

namespace {

using lv::DialogStep;

std::wstring Three(double v) { return lv::FormatCW(L"%.3lf", v); }

// Holds four processing records and answers the engine's get and sets 3 and
// 5 as the engine does: a get hands out a copy, a set copies, an edits set
// stores the fields the window changed.
class ProcessingStandIn : public CWUIThread {
 public:
  CQSampleRateMgrSettings Record(int k) {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.at(static_cast<size_t>(k));
  }
  void SetRecord(int k, const CQSampleRateMgrSettings& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.at(static_cast<size_t>(k)) = s;
  }

 protected:
  void OnMsgGetParam(CWGetSetData& r) override {
    if (r.paramId != kAD9081DlgEngineProcessingParam || r.index < 0 || r.index > 3) {
      throw new CQError("Unknown parameter type.");
    }
    r.SetPointer(new CQSampleRateMgrSettings(Record(r.index)));
  }
  void OnMsgSetParam(CWGetSetData& r) override {
    if (r.index < 0 || r.index > 3) throw new CQError("Unknown parameter type.");
    if (r.paramId == kAD9081DlgEngineProcessingParam) {
      SetRecord(r.index, *static_cast<const CQSampleRateMgrSettings*>(r.pointerValue));
    } else if (r.paramId == kAD9081DlgEngineProcessingEditsParam) {
      const auto* edits = static_cast<const CQProcessingEdits*>(r.pointerValue);
      CQSampleRateMgrSettings held = Record(r.index);
      held.TakeEdits(*edits->shown, *edits->edited);
      SetRecord(r.index, held);
    } else {
      throw new CQError("Unknown parameter type.");
    }
  }

 private:
  std::mutex mutex_;
  std::array<CQSampleRateMgrSettings, 4> records_;
};

class AD9081DialogTest : public lv_test::BoardDialogFixture {
 protected:
  void SetUp() override {
    BoardDialogFixture::SetUp();
    ASSERT_TRUE(engine_.StartUIThread());
    // Every step on, every value away from its default.
    for (int k = 0; k < 4; ++k) {
      CQSampleRateMgrSettings s;
      s.doFreqShiftFirst = true;
      s.interpolationOn = s.decimationOn = s.arbResampleOn = s.freqShiftOn = true;
      s.filterOn = s.noiseOn = s.samplesLimitOn = true;
      s.interpolationRate = 4;
      s.freqShift = 1e6;
      s.timeShiftOn = k == 1;
      s.timeDelay = 2e-9 * (k + 1);
      s.phaseAdjustOn = false;
      s.phaseDeg = 10.0f * static_cast<float>(k);
      s.gainAdjustOn = k == 3;
      s.gainDb = -1.5f;
      s.maxSamples = 777;
      engine_.SetRecord(k, s);
    }
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = kModelAd9081;
    s.rateIndex = 400;
    s.xmtrCenterFreq = 5e9;
    s.SetIPAddress(L"10.0.0.2");
    for (int k = 0; k < 4; ++k) {
      s.Xmtr(k).on = k == 3;
      s.Xmtr(k).centerFreq = 50e6 * (k + 1);
      s.Xmtr(k).attenuation = k;
      s.Xmtr(k).phase = 2.0f;
    }
    SetSettings(s);
    dlg_ = std::make_unique<CWSorvekInstrAD9081Dlg>(&instr_, &data_, &engine_);
    ASSERT_TRUE(dlg_->Create());
  }
  void TearDown() override {
    dlg_.reset();
    engine_.StopAndJoin(10000);
    BoardDialogFixture::TearDown();
  }
  bool Type(int id, const std::wstring& text) { return lv::RunDialogStep(*dlg_, DialogStep::Type(id, text)); }
  bool Tick(int id, int state) { return lv::RunDialogStep(*dlg_, DialogStep::Check(id, state)); }
  bool Click(int id) { return lv::RunDialogStep(*dlg_, DialogStep::Click(id)); }
  bool Active(int k) {
    bool on = false;
    data_.GetParam(&on, CWMultiDataMgrThread::kParamActive, k);
    return on;
  }

  ProcessingStandIn engine_;
  std::unique_ptr<CWSorvekInstrAD9081Dlg> dlg_;
};

TEST_F(AD9081DialogTest, ShowingReadsTheThreeOwners) {
  const std::wstring file = WriteWv("dac.wv", 1000, 1e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 2);
  dlg_->ShowWindow(true);
  ASSERT_TRUE(dlg_->IsVisible());
  EXPECT_EQ(dlg_->GetCaption(), L"AD9081 Single File");
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgFileName), file);
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgTotalTime), L"1");
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgTotalTimeUnits), L"msec");
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgPoints), L"1,000");
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgSampleRate), L"1");
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgSampleRateUnits), L"Msps");
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const CQAD9081DacIds& d = AD9081DacIds(k);
    EXPECT_EQ(dlg_->GetCheck(d.use), k == 3 ? lv::kChecked : lv::kUnchecked);
    EXPECT_EQ(dlg_->GetItemText(d.centerFreq), Three(50.0 * (k + 1)));
    EXPECT_EQ(dlg_->GetItemText(d.timeDelay), Three(2.0 * (k + 1)));
    // The stored flags, although writing the texts ticked every box.
    EXPECT_EQ(dlg_->GetCheck(d.shiftTime), k == 1 ? lv::kChecked : lv::kUnchecked);
    EXPECT_EQ(dlg_->GetCheck(d.rotatePhase), lv::kUnchecked);
    EXPECT_EQ(dlg_->GetCheck(d.applyGain), k == 3 ? lv::kChecked : lv::kUnchecked);
    EXPECT_EQ(dlg_->GetItemText(d.gain), L"-1.500");
  }
  EXPECT_TRUE(shown_.empty());
}

// Each DAC's four number fields holding values that three decimals in MHz
// or nsec would round (and the largest each takes): each text shows its
// value, and Apply without an edit sends every value back bit for bit.
TEST_F(AD9081DialogTest, ApplyWithoutAnEditKeepsEveryValueBitForBit) {
  std::vector<double> hertz = lv_test::kOffGridHertz;
  hertz.push_back(lv_test::LargestTyped(1e6));
  std::vector<double> seconds = lv_test::kOffGridSeconds;
  seconds.push_back(lv_test::LargestTyped(1e-9));
  std::vector<float> levels = lv_test::kOffGridLevels;
  levels.push_back(FLT_MAX);
  for (size_t i = 0; i < hertz.size(); ++i) {
    SCOPED_TRACE(i);
    const auto pick = [&](const auto& values, int k) { return values[(i + static_cast<size_t>(k)) % values.size()]; };
    auto s = Settings();
    for (int k = 0; k < 4; ++k) {
      s->Xmtr(k).on = true;
      s->Xmtr(k).centerFreq = pick(hertz, k);
      CQSampleRateMgrSettings p = engine_.Record(k);
      p.timeShiftOn = p.phaseAdjustOn = p.gainAdjustOn = true;
      p.timeDelay = pick(seconds, k);
      p.phaseDeg = pick(levels, k);
      p.gainDb = pick(levels, k + 1);
      engine_.SetRecord(k, p);
    }
    SetSettings(*s);
    dlg_->ShowWindow(true);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const CQAD9081DacIds& d = AD9081DacIds(k);
      EXPECT_TRUE(lv_test::ReadsBack(dlg_->GetItemText(d.centerFreq), 1e6, pick(hertz, k), lv_fields::kHertzResolution));
      EXPECT_TRUE(
          lv_test::ReadsBack(dlg_->GetItemText(d.timeDelay), 1e-9, pick(seconds, k), lv_fields::kSecondsResolution));
      EXPECT_TRUE(lv_test::ReadsBackFloat(dlg_->GetItemText(d.phase), pick(levels, k), lv_fields::kLevelResolution));
      EXPECT_TRUE(lv_test::ReadsBackFloat(dlg_->GetItemText(d.gain), pick(levels, k + 1), lv_fields::kLevelResolution));
    }
    // Tab into every field and out again changes no value.
    lv_test::ExpectBuiltGeometryMatches(*dlg_);
    ASSERT_TRUE(Click(kIdcAD9081DlgApply));
    ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
    const auto after = Settings();
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const double centre = pick(hertz, k);
      const double delay = pick(seconds, k);
      const float phase = pick(levels, k);
      const float gain = pick(levels, k + 1);
      const CQSampleRateMgrSettings p = engine_.Record(k);
      EXPECT_TRUE(lv_test::SameBits(&after->Xmtr(k).centerFreq, &centre, 1));
      EXPECT_TRUE(lv_test::SameBits(&p.timeDelay, &delay, 1));
      EXPECT_TRUE(lv_test::SameBits(&p.phaseDeg, &phase, 1));
      EXPECT_TRUE(lv_test::SameBits(&p.gainDb, &gain, 1));
    }
  }
}

// Each DAC's four number fields shown with values that three decimals in
// MHz or nsec would round; the values held then change to others as far
// off the grid (as a Recall does while the dialog is open). Apply and Close
// without an edit keeps what is held now, bit for bit: no field is written
// back from what it shows.
TEST_F(AD9081DialogTest, ApplyAndCloseWithoutAnEditKeepsValuesHeldSinceItShowedBitForBit) {
  const std::vector<double>& hertz = lv_test::kOffGridHertz;
  const std::vector<double>& seconds = lv_test::kOffGridSeconds;
  const std::vector<float>& levels = lv_test::kOffGridLevels;
  const auto pick = [](const auto& values, size_t i, int k) { return values[(i + static_cast<size_t>(k)) % values.size()]; };
  const auto hold = [&](size_t i) {
    auto s = Settings();
    for (int k = 0; k < 4; ++k) {
      s->Xmtr(k).on = true;
      s->Xmtr(k).centerFreq = pick(hertz, i, k);
      CQSampleRateMgrSettings p = engine_.Record(k);
      p.timeShiftOn = p.phaseAdjustOn = p.gainAdjustOn = true;
      p.timeDelay = pick(seconds, i, k);
      p.phaseDeg = pick(levels, i, k);
      p.gainDb = pick(levels, i, k + 1);
      engine_.SetRecord(k, p);
    }
    SetSettings(*s);
  };
  for (size_t i = 0; i < hertz.size(); ++i) {
    SCOPED_TRACE(i);
    hold(i);
    dlg_->ShowWindow(true);
    hold(i + 1);
    ASSERT_TRUE(Click(kIdcAD9081DlgApplyAndClose));
    ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
    const auto after = Settings();
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const double centre = pick(hertz, i + 1, k);
      const double delay = pick(seconds, i + 1, k);
      const float phase = pick(levels, i + 1, k);
      const float gain = pick(levels, i + 1, k + 1);
      const CQSampleRateMgrSettings p = engine_.Record(k);
      EXPECT_TRUE(lv_test::SameBits(&after->Xmtr(k).centerFreq, &centre, 1));
      EXPECT_TRUE(lv_test::SameBits(&p.timeDelay, &delay, 1));
      EXPECT_TRUE(lv_test::SameBits(&p.phaseDeg, &phase, 1));
      EXPECT_TRUE(lv_test::SameBits(&p.gainDb, &gain, 1));
    }
  }
}

TEST_F(AD9081DialogTest, ApplyWritesTheUsedDacsAndKeepsTheRest) {
  const std::wstring file = WriteIqbin("one.iqbin", 500, 1e6);
  const std::wstring other = WriteIqbin("other.iqbin", 10, 1e6);
  data_.SetParam(other.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
  dlg_->ShowWindow(true);
  lv::test_hooks::PushFileAnswer(file);
  ASSERT_TRUE(Click(kIdcAD9081DlgBrowse));
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgFileName), file);
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgPoints), L"500");
  const CQAD9081DacIds& d0 = AD9081DacIds(0);
  const CQAD9081DacIds& d1 = AD9081DacIds(1);
  const CQAD9081DacIds& d2 = AD9081DacIds(2);
  ASSERT_TRUE(Tick(d0.use, lv::kChecked));
  ASSERT_TRUE(Tick(d2.use, lv::kChecked));
  ASSERT_TRUE(Tick(AD9081DacIds(3).use, lv::kUnchecked));
  ASSERT_TRUE(Type(d0.centerFreq, L"100"));
  ASSERT_TRUE(Type(d0.timeDelay, L"5"));  // ticks "Shift Time"
  EXPECT_EQ(dlg_->GetCheck(d0.shiftTime), lv::kChecked);
  ASSERT_TRUE(Type(d2.gain, L"-3"));      // ticks "Apply Gain"
  EXPECT_EQ(dlg_->GetCheck(d2.applyGain), lv::kChecked);
  ASSERT_TRUE(Type(d2.timeDelay, L"7"));
  ASSERT_TRUE(Tick(d2.shiftTime, lv::kUnchecked));
  ASSERT_TRUE(Type(d1.phase, L"45"));     // DAC 1 is not used
  ASSERT_TRUE(Click(kIdcAD9081DlgApply));
  EXPECT_TRUE(dlg_->IsVisible());
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);

  // Data manager: the used DACs play the file; the others are inactive with
  // their names unchanged.
  EXPECT_EQ(FileNameOf(0), file);
  EXPECT_EQ(FileNameOf(2), file);
  EXPECT_EQ(FileNameOf(1), other);
  EXPECT_EQ(FileNameOf(3), L"");
  EXPECT_TRUE(Active(0));
  EXPECT_FALSE(Active(1));
  EXPECT_TRUE(Active(2));
  EXPECT_FALSE(Active(3));
  // Transceiver settings: a copy of the live ones with only the DACs changed.
  const auto s = Settings();
  EXPECT_TRUE(s->Xmtr(0).on && s->Xmtr(2).on);
  EXPECT_FALSE(s->Xmtr(1).on || s->Xmtr(3).on);
  EXPECT_DOUBLE_EQ(s->Xmtr(0).centerFreq, 100e6);
  EXPECT_DOUBLE_EQ(s->Xmtr(2).centerFreq, 150e6);  // as shown
  EXPECT_DOUBLE_EQ(s->Xmtr(1).centerFreq, 100e6);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s->Xmtr(k).attenuation, k);
    EXPECT_FLOAT_EQ(s->Xmtr(k).phase, 2.0f);
  }
  EXPECT_EQ(s->model, kModelAd9081);
  EXPECT_EQ(s->rateIndex, 400);
  EXPECT_DOUBLE_EQ(s->xmtrCenterFreq, 5e9);
  EXPECT_EQ(std::wstring(s->GetIPAddress()), L"10.0.0.2");
  // Processing: every rate, shift, filter, noise and limit step off; the
  // values stay; the dialog's three steps as ticked.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const CQSampleRateMgrSettings p = engine_.Record(k);
    EXPECT_FALSE(p.interpolationOn || p.decimationOn || p.arbResampleOn || p.freqShiftOn || p.filterOn ||
                 p.noiseOn || p.samplesLimitOn);
    EXPECT_TRUE(p.doFreqShiftFirst);
    EXPECT_EQ(p.interpolationRate, 4);
    EXPECT_EQ(p.maxSamples, 777);
    EXPECT_DOUBLE_EQ(p.freqShift, 1e6);
  }
  EXPECT_TRUE(engine_.Record(0).timeShiftOn);
  EXPECT_DOUBLE_EQ(engine_.Record(0).timeDelay, 5e-9);
  EXPECT_FALSE(engine_.Record(2).timeShiftOn);
  EXPECT_DOUBLE_EQ(engine_.Record(2).timeDelay, 6e-9);  // unticked: the engine's value
  EXPECT_TRUE(engine_.Record(2).gainAdjustOn);
  EXPECT_FLOAT_EQ(engine_.Record(2).gainDb, -3.0f);
  // An unused DAC gets its record back with every step off.
  EXPECT_FALSE(engine_.Record(1).phaseAdjustOn);
  EXPECT_FLOAT_EQ(engine_.Record(1).phaseDeg, 10.0f);
  EXPECT_FALSE(engine_.Record(1).timeShiftOn);
  EXPECT_FALSE(engine_.Record(3).gainAdjustOn);
}

// Settings stored behind the open dialog (as a Recall stores them: other
// centres, steps and gains, another DAC on, another file) stay when Apply
// follows with one edit; the edit is taken, and nothing the dialog showed
// unchanged is written back over the newer values.
TEST_F(AD9081DialogTest, ApplyAfterARecallKeepsTheRecallAndTakesTheEdit) {
  const std::wstring file = WriteIqbin("one.iqbin", 500, 1e6);
  const std::wstring recalled = WriteIqbin("recalled.iqbin", 20, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 3);
  auto before = Settings();
  before->Xmtr(0).on = true;
  SetSettings(*before);
  dlg_->ShowWindow(true);
  ASSERT_EQ(dlg_->GetItemText(kIdcAD9081DlgFileName), file);

  // The Recall, behind the dialog.
  auto recall = Settings();
  recall->Xmtr(0).centerFreq = 123.456789e6;
  recall->Xmtr(1).on = true;
  recall->Xmtr(2).attenuation = 17;
  recall->Xmtr(3).centerFreq = 77e6;
  SetSettings(*recall);
  CQSampleRateMgrSettings p0 = engine_.Record(0);
  p0.timeShiftOn = true;
  p0.timeDelay = 9.5e-9;
  engine_.SetRecord(0, p0);
  CQSampleRateMgrSettings p1 = engine_.Record(1);
  p1.phaseAdjustOn = true;
  p1.phaseDeg = 33.25f;
  engine_.SetRecord(1, p1);
  CQSampleRateMgrSettings p3 = engine_.Record(3);
  p3.gainDb = -7.25f;
  engine_.SetRecord(3, p3);
  data_.SetParam(recalled.c_str(), CWMultiDataMgrThread::kParamFileName, 3);

  // The user's one edit: DAC 3's centre.
  ASSERT_TRUE(Type(AD9081DacIds(3).centerFreq, L"321.5"));
  ASSERT_TRUE(Click(kIdcAD9081DlgApply));
  ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);

  const auto after = Settings();
  EXPECT_DOUBLE_EQ(after->Xmtr(3).centerFreq, 321.5e6);
  EXPECT_DOUBLE_EQ(after->Xmtr(0).centerFreq, 123.456789e6);
  EXPECT_TRUE(after->Xmtr(1).on);
  EXPECT_EQ(after->Xmtr(2).attenuation, 17);
  EXPECT_TRUE(engine_.Record(0).timeShiftOn);
  EXPECT_DOUBLE_EQ(engine_.Record(0).timeDelay, 9.5e-9);
  EXPECT_TRUE(engine_.Record(1).phaseAdjustOn);
  EXPECT_FLOAT_EQ(engine_.Record(1).phaseDeg, 33.25f);
  EXPECT_TRUE(engine_.Record(3).gainAdjustOn);
  EXPECT_FLOAT_EQ(engine_.Record(3).gainDb, -7.25f);
  EXPECT_EQ(FileNameOf(0), file);
  EXPECT_EQ(FileNameOf(3), recalled);
  // The steps the dialog does not show, on when it was filled, are off.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(engine_.Record(k).interpolationOn || engine_.Record(k).noiseOn);
  }
}

// A name whose bytes are not UTF-8 shows in the field with U+FFFD in their
// place; Apply sends the name itself to the DACs in use.
// A field Apply reads (the centre of a used DAC; a delay, phase or gain
// whose box is ticked) whose text is not wholly a number refuses Apply,
// naming the DAC and the field: nothing is sent, the data manager, the
// transceiver settings and the engine's records keep their values, and
// "Apply and Close" keeps the dialog open with what was typed.
TEST_F(AD9081DialogTest, AFieldThatIsNotWhollyANumberRefusesApplyAndKeepsEveryValue) {
  const std::wstring file = WriteIqbin("one.iqbin", 500, 1e6);
  struct Case {
    int dac;
    int CQAD9081DacIds::*field;
    const wchar_t* text;
    const wchar_t* message;
  };
  const Case cases[] = {
      {0, &CQAD9081DacIds::centerFreq, L"2400,5", L"DAC 0: the field \"Center Freq (MHz)\" does not hold a number."},
      {2, &CQAD9081DacIds::centerFreq, L"", L"DAC 2: the field \"Center Freq (MHz)\" does not hold a number."},
      {0, &CQAD9081DacIds::timeDelay, L"5 ns", L"DAC 0: the field \"Time Delay (nsec)\" does not hold a number."},
      {2, &CQAD9081DacIds::phase, L"abc", L"DAC 2: the field \"Phase (Deg)\" does not hold a number."},
      {0, &CQAD9081DacIds::gain, L"1,5", L"DAC 0: the field \"Gain (dB)\" does not hold a number."},
  };
  for (const DialogStep& apply : {DialogStep::Click(kIdcAD9081DlgApply), DialogStep::Click(kIdcAD9081DlgApplyAndClose)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(lv::WideToUtf8(c.message));
      shown_.clear();
      dlg_->ShowWindow(true);
      lv::test_hooks::PushFileAnswer(file);
      ASSERT_TRUE(Click(kIdcAD9081DlgBrowse));
      for (int k : {0, 2}) {
        ASSERT_TRUE(Tick(AD9081DacIds(k).use, lv::kChecked));
        ASSERT_TRUE(Type(AD9081DacIds(k).centerFreq, L"2400.5"));
      }
      // Typing ticks the step's box.
      ASSERT_TRUE(Type(AD9081DacIds(c.dac).*c.field, c.text));
      ASSERT_TRUE(lv::RunDialogStep(*dlg_, apply));
      EXPECT_TRUE(dlg_->IsVisible());
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_EQ(shown_[0].message, c.message);
      EXPECT_EQ(dlg_->GetItemText(AD9081DacIds(c.dac).*c.field), c.text);
      const auto s = Settings();
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->Xmtr(k).on, k == 3);
        EXPECT_DOUBLE_EQ(s->Xmtr(k).centerFreq, 50e6 * (k + 1));
        EXPECT_FALSE(Active(k));
        EXPECT_EQ(FileNameOf(k), L"");
        const CQSampleRateMgrSettings p = engine_.Record(k);
        EXPECT_TRUE(p.interpolationOn && p.filterOn);
        EXPECT_EQ(p.timeShiftOn, k == 1);
        EXPECT_DOUBLE_EQ(p.timeDelay, 2e-9 * (k + 1));
        EXPECT_FALSE(p.phaseAdjustOn);
        EXPECT_EQ(p.gainAdjustOn, k == 3);
        EXPECT_FLOAT_EQ(p.gainDb, -1.5f);
      }
      ASSERT_TRUE(Click(kIdcAD9081DlgClose));
    }
  }
}

TEST_F(AD9081DialogTest, ANameThatIsNotUtf8IsAppliedAsItsBytes) {
  const std::wstring file = WriteIqbin("caf\xE9.iqbin", 500, 1e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 3);
  dlg_->ShowWindow(true);
  EXPECT_NE(dlg_->GetItemText(kIdcAD9081DlgFileName), file) << "the field cannot show that byte";
  EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgPoints), L"500");
  ASSERT_TRUE(Tick(AD9081DacIds(0).use, lv::kChecked));
  ASSERT_TRUE(Click(kIdcAD9081DlgApply));
  EXPECT_EQ(FileNameOf(0), file);
  EXPECT_EQ(FileNameOf(3), file);
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// Browse starts as a transmitter page's does: at the file File Name shows,
// selected; else in its folder; else in the folder of the last file picked.
TEST_F(AD9081DialogTest, BrowseStartsAtTheFileShownElseTheLastFolderPicked) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "shown");
  fs::create_directories(dir_ / "picked");
  const std::wstring shown = WriteIqbin("shown/tone.iqbin", 500, 1e6);
  const std::wstring picked = WriteIqbin("picked/ramp.iqbin", 500, 1e6);
  data_.SetParam(shown.c_str(), CWMultiDataMgrThread::kParamFileName, 3);
  dlg_->ShowWindow(true);
  ASSERT_EQ(dlg_->GetItemText(kIdcAD9081DlgFileName), shown);
  std::string folder;
  std::vector<std::string> selected;
  lv::test_hooks::SetModalShownObserver([&](lv::ShownModal& m) {
    if (auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(m.Widget()))) {
      folder = dialog->directory().absolutePath().toStdString();
      selected.clear();
      for (const QString& f : dialog->selectedFiles()) selected.push_back(f.toStdString());
    }
  });
  const struct {
    const char* what;
    std::wstring typed;  // into File Name first, none: as shown
    fs::path folder;
    std::wstring selected;
    std::wstring answer;
  } cases[] = {
      {"the file shown", L"", dir_ / "shown", shown, picked},
      {"no such folder: the last picked", L"/no/such/folder/x.iqbin", dir_ / "picked", L"", L""},
      {"a file gone from its folder", lv::Utf8ToWide((dir_ / "shown/gone.iqbin").string()), dir_ / "shown", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.typed.empty()) {
      ASSERT_TRUE(Type(kIdcAD9081DlgFileName, c.typed));
    }
    folder.clear();
    lv::ServeGuiEvents(20);  // the previous file dialog closes first
    lv::test_hooks::PushFileAnswer(c.answer);
    ASSERT_TRUE(Click(kIdcAD9081DlgBrowse));
    EXPECT_EQ(folder, (c.folder).string());
    EXPECT_EQ(selected, c.selected.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{lv::WideToUtf8(c.selected)});
  }
  lv::test_hooks::SetModalShownObserver({});
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

TEST_F(AD9081DialogTest, CloseSendsNothingAndApplyAndCloseHides) {
  int fronts = 0;
  // Each showing centres the dialog on where the owner stands then.
  const lv::Rect places[] = {{0, 0, 800, 600}, {50, 20, 750, 580}, {20, 40, 780, 560}};
  int place = 0;
  dlg_->SetOwner({[&] { return places[place % 3]; }, [&] { ++fronts; }});
  for (const DialogStep& close : {DialogStep::Click(kIdcAD9081DlgClose), DialogStep::Escape(), DialogStep::CloseBox()}) {
    dlg_->ShowWindow(true);
    const lv::Rect r = dlg_->ScreenRect();
    const lv::Rect& o = places[place++];
    // Wider than the test screen, the dialog keeps to its left edge.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (r.Width() <= screen.width()) {
      EXPECT_NEAR((r.left + r.right) / 2, (o.left + o.right) / 2, 1);
    } else {
      EXPECT_EQ(r.left, screen.left());
    }
    EXPECT_NEAR((r.top + r.bottom) / 2, (o.top + o.bottom) / 2, 1);
    ASSERT_TRUE(Tick(AD9081DacIds(0).use, lv::kChecked));
    ASSERT_TRUE(Type(AD9081DacIds(0).centerFreq, L"321"));
    ASSERT_TRUE(lv::RunDialogStep(*dlg_, close));
    EXPECT_FALSE(dlg_->IsVisible());
  }
  EXPECT_EQ(fronts, 3);
  EXPECT_FALSE(Settings()->Xmtr(0).on);
  EXPECT_FALSE(Active(0));
  // Showing again brings back the live state (DAC 3 used, DAC 0 not).
  dlg_->ShowWindow(true);
  EXPECT_EQ(dlg_->GetCheck(AD9081DacIds(0).use), lv::kUnchecked);
  EXPECT_EQ(dlg_->GetItemText(AD9081DacIds(0).centerFreq), L"50.000");
  ASSERT_TRUE(Type(AD9081DacIds(3).centerFreq, L"321"));
  ASSERT_TRUE(Click(kIdcAD9081DlgApplyAndClose));
  EXPECT_FALSE(dlg_->IsVisible());
  EXPECT_EQ(fronts, 4);
  EXPECT_DOUBLE_EQ(Settings()->Xmtr(3).centerFreq, 321e6);
}

TEST_F(AD9081DialogTest, TooFewTransmitters) {
  CWSorvekInstrAD9081Dlg small(&instr_, &data_, &engine_, 2, 2);
  ASSERT_TRUE(small.Create());
  small.ShowWindow(true);
  ASSERT_TRUE(lv::RunDialogStep(small, DialogStep::Click(kIdcAD9081DlgApply)));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].message, L"Incompatible number of transmitter channels.");
  EXPECT_NE(shown_[0].callStack.find("CWSorvekInstrAD9081Dlg::OnApplyButton"), std::string::npos);
}

TEST_F(AD9081DialogTest, Template139HoldsTheDialogInvariantsAndEachDacItsColumn) {
  const lv::DialogTemplate t = AD9081SingleFileTemplate();
  EXPECT_EQ(t.name, "139");
  lv_test::ExpectTemplateInvariants(t);
  dlg_->ShowWindow(true);
  lv_test::ExpectBuiltGeometryMatches(*dlg_);
  // Each DAC's ids name its boxes and fields, in a column of its own, DAC 0
  // on the left.
  int previousRight = 0;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const CQAD9081DacIds& d = AD9081DacIds(k);
    int left = t.width;
    int right = 0;
    for (int id : {d.use, d.shiftTime, d.rotatePhase, d.applyGain, d.centerFreq, d.timeDelay, d.phase, d.gain}) {
      const lv::ControlTemplate* c = lv::FindControl(t, id);
      ASSERT_NE(c, nullptr) << id;
      const bool box = id == d.use || id == d.shiftTime || id == d.rotatePhase || id == d.applyGain;
      EXPECT_EQ(c->kind, box ? lv::ControlKind::kCheckBox : lv::ControlKind::kEdit) << id;
      left = std::min(left, c->x);
      right = std::max(right, c->x + c->w);
    }
    EXPECT_GE(left, previousRight);
    previousRight = right;
  }
  EXPECT_EQ(lv::FindControl(t, AD9081DacIds(2).use)->text, L"Use DAC 2");
}

TEST_F(AD9081DialogTest, Gallery) {
  const std::wstring file = WriteIqbin("gallery.iqbin", 1000000, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  dlg_->ShowWindow(true);
  const std::string path = lv_test::GalleryFolder("board_sheets") + "/ad9081_single_file.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveDialogPng(*dlg_, path));
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Longer numbers than the sheets usually hold, in every number field (a
// held negative centre among them): each field shows its text from its
// first character, the sign included, and is wide enough to show it whole
// (at one and at one and a half times the scale, as the gallery runs).
TEST_F(AD9081DialogTest, GalleryLongNumbersShowFromTheirFirstCharacter) {
  const double centres[4] = {-1234.567891e6, 2412.500000001e6, 5999.999999999e6, -2412.5e6};
  const double delays[4] = {-1234.567891e-9, 999999.999999e-9, 2e-9, 123456.789e-9};
  const float levels[4] = {-179.999f, -12.345678f, 123.4567f, -0.000001f};
  auto s = Settings();
  for (int k = 0; k < 4; ++k) {
    s->Xmtr(k).on = true;
    s->Xmtr(k).centerFreq = centres[k];
    CQSampleRateMgrSettings p = engine_.Record(k);
    p.timeShiftOn = p.phaseAdjustOn = p.gainAdjustOn = true;
    p.timeDelay = delays[k];
    p.phaseDeg = levels[k];
    p.gainDb = levels[(k + 1) % 4];
    engine_.SetRecord(k, p);
  }
  SetSettings(*s);
  dlg_->ShowWindow(true);
  ASSERT_EQ(dlg_->GetItemText(AD9081DacIds(0).centerFreq), L"-1234.567891");
  ASSERT_EQ(dlg_->GetItemText(AD9081DacIds(1).centerFreq), L"2412.500000001");
  int fields = 0;
  for (int k = 0; k < 4; ++k) {
    const CQAD9081DacIds& d = AD9081DacIds(k);
    for (int id : {d.centerFreq, d.timeDelay, d.phase, d.gain}) {
      QLineEdit* edit = lv_test::FieldEditOf(*dlg_, id);
      ASSERT_NE(edit, nullptr) << id;
      const QString text = edit->text();
      SCOPED_TRACE("DAC " + std::to_string(k) + " \"" + text.toStdString() + "\"");
      ++fields;
      // The characters at the text area's left and right edges: the first
      // and (past) the last when the text shows whole from its start.
      const lv_test::InView view = lv_test::CharactersInView(edit);
      EXPECT_EQ(view.first, 0) << "the field shows its text from a later character";
      EXPECT_EQ(view.last, text.size()) << "the field hides the end of its text";
    }
  }
  EXPECT_EQ(fields, 16);
  const std::string path = lv_test::GalleryFolder("board_sheets") + "/ad9081_single_file_long_numbers.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveDialogPng(*dlg_, path));
  EXPECT_TRUE(shown_.empty());
}

// An NCO of -2.412345678901 GHz held by every DAC, "-2412.345678901" MHz
// here: Tab into the field selects it and shows its end; once Tab has gone
// on, the field shows its sign again (the shared check Tabs into every
// field and out, also with a number wider than each). Apply without an
// edit then sends the held centre bit for bit. At one and at one and a
// half times the scale.
TEST_F(AD9081DialogTest, GalleryAHeldNcoShowsItsSignOnceTabHasGoneOn) {
  const double nco = -2.412345678901e9;
  auto s = Settings();
  for (int k = 0; k < 4; ++k) {
    s->Xmtr(k).on = true;
    s->Xmtr(k).centerFreq = nco;
  }
  SetSettings(*s);
  dlg_->ShowWindow(true);
  const int field = AD9081DacIds(0).centerFreq;
  ASSERT_EQ(dlg_->GetItemText(field), L"-2412.345678901");
  lv_test::ExpectBuiltGeometryMatches(*dlg_);
  // By hand for one field, as a person Tabs: in, the end shows; out, the sign.
  QLineEdit* edit = lv_test::FieldEditOf(*dlg_, field);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(lv_test::TabInto(edit));
  EXPECT_EQ(lv_test::CharactersInView(edit).last, edit->text().size());
  lv_test::PressTab();
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(lv_test::FieldPartFault(*dlg_, field), "");
  const std::string path = lv_test::GalleryFolder("board_sheets") + "/ad9081_single_file_nco_after_tab.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveDialogPng(*dlg_, path));
  ASSERT_TRUE(Click(kIdcAD9081DlgApply));
  ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
  const auto after = Settings();
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(lv_test::SameBits(&after->Xmtr(k).centerFreq, &nco, 1)) << k;
}

// A file whose path is 120 characters, which the field shows whole, and
// one of 240, wider than the field: the File Name shows the file's name,
// the whole path in its tooltip; the user edits it as any text; Apply sends
// the path the field stands for.
TEST_F(AD9081DialogTest, GalleryALongPathShowsItsFileName) {
  const std::string name = "LTE 20 MHz TM3.1 band 7 245.76 Msps cyclic.iqbin";
  const std::string folder = lv_test::GalleryFolder("board_sheets");
  for (const size_t length : {120u, 240u}) {
    SCOPED_TRACE(length);
    const std::wstring file = WriteIqbinOfPathLength(length, name);
    ASSERT_EQ(file.size(), length);
    data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
    dlg_->ShowWindow(true);
    const std::string stem = folder + "/ad9081_single_file_path_" + std::to_string(length);
    lv_test::ExpectShowsTheFileName(*dlg_, kIdcAD9081DlgFileName, file, name.size(), stem + "_tooltip.png");
    if (length == 240u) {
      EXPECT_GT(lv_test::CharactersInView(lv_test::FieldEditOf(*dlg_, kIdcAD9081DlgFileName)).first, 0)
          << "the path is not wider than the field";
    }
    EXPECT_EQ(dlg_->GetItemText(kIdcAD9081DlgPoints), L"1,000");  // the file was described
    lv_test::ExpectBuiltGeometryMatches(*dlg_);
    std::filesystem::remove(stem + ".png");
    ASSERT_TRUE(lv::SaveDialogPng(*dlg_, stem + ".png"));
    ASSERT_TRUE(Tick(AD9081DacIds(1).use, lv::kChecked));
    ASSERT_TRUE(Click(kIdcAD9081DlgApply));
    EXPECT_EQ(FileNameOf(1), file);
  }
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

}  // namespace
