// The transmitter-processing sheet driven through the window layer's test
// hooks (real widgets, offscreen) against a running engine thread.
#include "app/xmtr_proc_sheet.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/engine.h"
#include "app/engine_thread.h"
#include "core/error_dialog.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/popup_menu.h"
#include "platform/text.h"
#include "platform/ui_post.h"
#include "tests/app/engine/engine_workers.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/field_values.h"
#include "tests/support/gui_app.h"
#include "tests/support/sheet_press.h"
#include "tests/support/temp_dir.h"
#include "workers/settings_file.h"

namespace {

using lv::DialogStep;

// Records what the error dialog was asked to show.
struct Shown {
  std::wstring message;
  std::string callStack;
};

class XmtrProcSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    lv::ClearPopupMenuAnswers();
    previousUi_ = lv::SetUiPostTarget(&ui_);
    previousPresenter_ = SetErrorPresenter([this](CQErrorDlg& dlg) {
      shown_.push_back({dlg.Error().GetMessage() != nullptr ? dlg.Error().GetMessage() : L"",
                        dlg.Error().GetCallStack() != nullptr ? dlg.Error().GetCallStack() : ""});
    });
    engine_ = std::make_unique<CWSorvekEngineThread>(4, 4, CWEngineLinks{});
    ASSERT_TRUE(engine_->StartUIThread());
    for (int i = 0; i < 4; ++i) {
      Set(i, Stored(i));
    }
    sheet_ = std::make_unique<CWSorvekXmtrProcSheet>(4, engine_.get());
    ASSERT_TRUE(sheet_->Create());
  }
  void TearDown() override {
    sheet_.reset();
    engine_->StopAndJoin(10000);
    SetErrorPresenter(previousPresenter_);
    lv::SetUiPostTarget(previousUi_);
    EXPECT_EQ(lv::ClearPopupMenuAnswers(), 0);
  }

  // What each transmitter holds at the start: every field away from its
  // default, the ones the pages do not show included.
  static CQSampleRateMgrSettings Stored(int i) {
    CQSampleRateMgrSettings s;
    s.doFreqShiftFirst = false;
    s.interpolationOn = (i % 2) == 0;
    s.interpolationRate = 2 + i;
    s.decimationOn = (i % 2) == 1;
    s.decimationRate = 3;
    s.arbResampleOn = true;
    s.outputSampleRate = 30.72e6;
    s.freqShiftOn = true;
    s.freqShift = i == 1 ? -250.0 : 1.5e6;
    s.timeShiftOn = i != 2;
    s.timeDelay = i == 2 ? 0.0 : (i == 3 ? 30e-9 : 2.5e-6);
    s.phaseAdjustOn = false;
    s.phaseDeg = 45.5f;
    s.filterOn = true;
    s.filterType = 8;
    s.gainAdjustOn = true;
    s.gainDb = -3.25f;
    s.noiseOn = true;
    s.noiseLevel = -150.0f;
    s.samplesLimitOn = true;
    s.maxSamples = 5000;
    return s;
  }

  void Set(int i, const CQSampleRateMgrSettings& s) {
    CQSampleRateMgrSettings copy = s;
    engine_->SetParam(static_cast<void*>(&copy), kEngineParamProcessing, i);
  }
  CQSampleRateMgrSettings Get(int i) {
    void* p = nullptr;
    engine_->GetParam(&p, kEngineParamProcessing, i);
    std::unique_ptr<CQSampleRateMgrSettings> owned(static_cast<CQSampleRateMgrSettings*>(p));
    return owned ? *owned : CQSampleRateMgrSettings{};
  }
  // Every transmitter's shift, delay, phase and gain are those held, bit
  // for bit (the fields show them rounded).
  void ExpectHeldBitForBit(const CQSampleRateMgrSettings (&held)[4]) {
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const CQSampleRateMgrSettings got = Get(k);
      EXPECT_TRUE(lv_test::SameBits(&got.freqShift, &held[k].freqShift, 1));
      EXPECT_TRUE(lv_test::SameBits(&got.timeDelay, &held[k].timeDelay, 1));
      EXPECT_TRUE(lv_test::SameBits(&got.phaseDeg, &held[k].phaseDeg, 1));
      EXPECT_TRUE(lv_test::SameBits(&got.gainDb, &held[k].gainDb, 1));
    }
  }
  void ExpectUnchanged() {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Get(i), Stored(i)) << "transmitter " << i;
    }
  }

  CWSorvekXmtrProcPage& Page(int i) { return *sheet_->Page(i); }
  bool Type(int page, int id, const std::wstring& text) {
    return lv::RunDialogStep(Page(page), DialogStep::Type(id, text));
  }
  bool Press(int id) { return lv_test::RunSheetStepAsUser(*sheet_, DialogStep::Click(id)); }
  // Clicks a unit button of a page and chooses command from its menu.
  void ChooseUnit(int page, int buttonId, uint32_t command) {
    lv::AnswerNextPopupMenu([command](const lv::ShownPopupMenu&) { return command; });
    const lv::Rect r = Page(page).GetItemRect(buttonId);
    ASSERT_TRUE(lv::MouseClickControl(Page(page), buttonId, lv::Point{r.Width() / 2, r.Height() / 2}));
  }

  lv::HeadlessUiLoop ui_;
  lv::UiPostTarget* previousUi_ = nullptr;
  CQErrorPresenter previousPresenter_;
  std::vector<Shown> shown_;
  std::unique_ptr<CWSorvekEngineThread> engine_;
  std::unique_ptr<CWSorvekXmtrProcSheet> sheet_;
};

TEST_F(XmtrProcSheetTest, IsCreatedHiddenWithOneTabPerTransmitter) {
  EXPECT_FALSE(sheet_->IsVisible());
  EXPECT_EQ(sheet_->GetCaption(), L"Transmitter Processing");
  ASSERT_EQ(sheet_->GetPageCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sheet_->GetTabText(i), L"Xmtr " + std::to_wstring(i + 1));
  }
  EXPECT_EQ(sheet_->GetActiveIndex(), 0);
  // Before the first showing the pages hold their initial texts.
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcInterpRate), L"1");
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcFreq), L"0.0");
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcFreqUnits), L"MHz");
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcTimeUnits), L"nsec");
  EXPECT_EQ(Page(0).GetCheck(kIdcXmtrProcShiftFreq), lv::kUnchecked);
  EXPECT_FALSE(sheet_->IsApplyEnabled());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(XmtrProcSheetTest, ShowingReadsEveryTransmitterWithItsUnits) {
  sheet_->ShowWindow(true);
  ASSERT_TRUE(sheet_->IsVisible());
  struct Expect {
    const wchar_t* interp;
    const wchar_t* freq;
    const wchar_t* freqUnit;
    const wchar_t* delay;
    const wchar_t* timeUnit;
  };
  const Expect expect[4] = {
      {L"2", L"1.500", L"MHz", L"2.50000", L"usec"},
      {L"3", L"-250.000", L"Hz", L"2.50000", L"usec"},
      {L"4", L"1.500", L"MHz", L"0.00000", L"psec"},
      {L"5", L"1.500", L"MHz", L"30.00000", L"nsec"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CQSampleRateMgrSettings s = Stored(i);
    CWSorvekXmtrProcPage& p = Page(i);
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcInterpRate), expect[i].interp);
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcDecimRate), L"3");
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcFreq), expect[i].freq);
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcFreqUnits), expect[i].freqUnit);
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcTimeDelay), expect[i].delay);
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcTimeUnits), expect[i].timeUnit);
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcPhase), L"45.500");
    EXPECT_EQ(p.GetItemText(kIdcXmtrProcGain), L"-3.250");
    // The stored flags, although writing the texts ticked every box.
    EXPECT_EQ(p.GetCheck(kIdcXmtrProcInterpolate) == lv::kChecked, s.interpolationOn);
    EXPECT_EQ(p.GetCheck(kIdcXmtrProcDecimate) == lv::kChecked, s.decimationOn);
    EXPECT_EQ(p.GetCheck(kIdcXmtrProcShiftFreq) == lv::kChecked, s.freqShiftOn);
    EXPECT_EQ(p.GetCheck(kIdcXmtrProcShiftTime) == lv::kChecked, s.timeShiftOn);
    EXPECT_EQ(p.GetCheck(kIdcXmtrProcRotatePhase) == lv::kChecked, s.phaseAdjustOn);
    EXPECT_EQ(p.GetCheck(kIdcXmtrProcApplyGain) == lv::kChecked, s.gainAdjustOn);
    EXPECT_FALSE(p.IsModified());
  }
  EXPECT_FALSE(sheet_->IsApplyEnabled());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(XmtrProcSheetTest, OkSendsExactlyTheEditedFieldsAndKeepsTheRest) {
  sheet_->ShowWindow(true);
  ASSERT_TRUE(Type(1, kIdcXmtrProcFreq, L"2.5"));  // Hz on this page
  EXPECT_EQ(Page(1).GetCheck(kIdcXmtrProcShiftFreq), lv::kChecked);
  ASSERT_TRUE(Type(2, kIdcXmtrProcInterpRate, L"8"));
  ASSERT_TRUE(Type(3, kIdcXmtrProcGain, L"6"));
  ASSERT_TRUE(lv::RunDialogStep(Page(3), DialogStep::Check(kIdcXmtrProcApplyGain, lv::kUnchecked)));
  EXPECT_TRUE(Page(1).IsModified());
  EXPECT_TRUE(sheet_->IsApplyEnabled());
  // Apply stores what OK stores and keeps the sheet open; the OK after it
  // sends nothing more.
  ASSERT_TRUE(Press(lv::kIdApply));
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(sheet_->IsVisible());
  EXPECT_FALSE(sheet_->IsApplyEnabled());
  EXPECT_FALSE(Page(1).IsItemChanged(kIdcXmtrProcFreq));
  EXPECT_DOUBLE_EQ(Get(1).freqShift, 2.5);

  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_FALSE(sheet_->IsVisible());
  EXPECT_TRUE(shown_.empty());
  CQSampleRateMgrSettings want[4] = {Stored(0), Stored(1), Stored(2), Stored(3)};
  want[1].freqShift = 2.5;
  want[2].interpolationRate = 8;
  want[2].interpolationOn = true;  // typing ticked it
  want[3].gainDb = 6.0f;
  want[3].gainAdjustOn = false;  // unticked by hand after typing
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CQSampleRateMgrSettings got = Get(i);
    // Shown and read back through the field's unit; exact to a rounding.
    EXPECT_DOUBLE_EQ(got.freqShift, want[i].freqShift);
    EXPECT_DOUBLE_EQ(got.timeDelay, want[i].timeDelay);
    CQSampleRateMgrSettings rest = got;
    rest.freqShift = want[i].freqShift;
    rest.timeDelay = want[i].timeDelay;
    EXPECT_EQ(rest, want[i]);
  }
}

// Every page's shift, delay, phase and gain holding values that the fields'
// fixed decimals would round (and the largest each takes): each text shows
// its value, and OK after an edit of one transmitter's gain sends every
// other value back bit for bit.
TEST_F(XmtrProcSheetTest, OkKeepsEveryUneditedValueBitForBit) {
  std::vector<double> hertz = lv_test::kOffGridHertz;
  hertz.push_back(lv_test::LargestTyped(1e9));
  std::vector<double> seconds = lv_test::kOffGridSeconds;
  seconds.push_back(lv_test::LargestTyped(1.0));
  std::vector<float> levels = lv_test::kOffGridLevels;
  levels.push_back(FLT_MAX);
  for (size_t i = 0; i < hertz.size(); ++i) {
    SCOPED_TRACE(i);
    const auto pick = [&](const auto& values, int k) { return values[(i + static_cast<size_t>(k)) % values.size()]; };
    CQSampleRateMgrSettings held[4];
    for (int k = 0; k < 4; ++k) {
      held[k] = Stored(k);
      held[k].freqShift = pick(hertz, k);
      held[k].timeDelay = pick(seconds, k);
      held[k].phaseDeg = pick(levels, k);
      held[k].gainDb = pick(levels, k + 1);
      Set(k, held[k]);
    }
    sheet_->ShowWindow(true);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(lv_test::ReadsBack(Page(k).GetItemText(kIdcXmtrProcFreq), Page(k).FrequencyUnits().GetMultiplier(),
                                     held[k].freqShift, lv_fields::kHertzResolution));
      EXPECT_TRUE(lv_test::ReadsBack(Page(k).GetItemText(kIdcXmtrProcTimeDelay), Page(k).TimeUnits().GetMultiplier(),
                                     held[k].timeDelay, lv_fields::kSecondsResolution));
      EXPECT_TRUE(
          lv_test::ReadsBackFloat(Page(k).GetItemText(kIdcXmtrProcPhase), held[k].phaseDeg, lv_fields::kLevelResolution));
      EXPECT_TRUE(
          lv_test::ReadsBackFloat(Page(k).GetItemText(kIdcXmtrProcGain), held[k].gainDb, lv_fields::kLevelResolution));
    }
    // Tab into every field of every page and out again changes no value.
    for (int k = 0; k < 4; ++k) {
      sheet_->SetActivePage(k);
      lv_test::ExpectBuiltGeometryMatches(Page(k));
    }
    ASSERT_TRUE(Type(1, kIdcXmtrProcGain, L"6"));
    held[1].gainDb = 6.0f;
    ASSERT_TRUE(Press(lv::kIdOk));
    ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
    ExpectHeldBitForBit(held);
  }
}

// A Recall given while the sheet is open, then OK with one field of
// transmitter 1 typed: the recalled values the sheet never showed stay, the
// typed one is taken.
TEST_F(XmtrProcSheetTest, OkAfterARecallKeepsTheRecallAndTakesTheEdit) {
  sheet_->ShowWindow(true);
  CQSampleRateMgrSettings recalled = Stored(0);
  recalled.gainDb = -20.5f;
  recalled.freqShift = 2.5e6;
  recalled.maxSamples = 1234;
  // A folder of this run's own: the locale runs of this program run beside
  // it, and a shared file one of them removes would recall nothing here.
  const lv_test::TempDir dir;
  CQAppSettings store;
  store.SetFileName(dir.Path() / "proc-sheet-recall.config");
  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  recalled.SaveSettings(save.get(), L"Xmtr:0:");
  save->Commit();
  ASSERT_TRUE(engine_->PutMessage(kMsgRecallSettings, &store));
  ASSERT_EQ(Get(0).gainDb, -20.5f);  // answered after the recall
  ASSERT_TRUE(Type(0, kIdcXmtrProcPhase, L"12"));
  ASSERT_TRUE(Press(lv::kIdOk));
  ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
  CQSampleRateMgrSettings expected = recalled;
  expected.phaseDeg = 12.0f;
  expected.phaseAdjustOn = Page(0).GetCheck(kIdcXmtrProcRotatePhase) == lv::kChecked;  // typing may tick it
  EXPECT_EQ(Get(0), expected) << "OK wrote back values shown before the recall";
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Get(i), Stored(i)) << "transmitter " << i;
}

// Every page shown with shift, delay, phase and gain that the fields' fixed
// decimals would round; the values held then change to others as far off
// the grid (as a Recall does while the sheet is open). OK without an edit
// keeps what is held now, bit for bit: no field is written back from what
// it shows.
TEST_F(XmtrProcSheetTest, OkWithoutAnEditKeepsValuesHeldSinceItShowedBitForBit) {
  const std::vector<double>& hertz = lv_test::kOffGridHertz;
  const std::vector<double>& seconds = lv_test::kOffGridSeconds;
  const std::vector<float>& levels = lv_test::kOffGridLevels;
  const auto hold = [&](size_t i, int k) {
    CQSampleRateMgrSettings s = Stored(k);
    const size_t j = i + static_cast<size_t>(k);
    s.freqShift = hertz[j % hertz.size()];
    s.timeDelay = seconds[j % seconds.size()];
    s.phaseDeg = levels[j % levels.size()];
    s.gainDb = levels[(j + 1) % levels.size()];
    Set(k, s);
    return s;
  };
  for (size_t i = 0; i < hertz.size(); ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 4; ++k) hold(i, k);
    sheet_->ShowWindow(true);
    CQSampleRateMgrSettings held[4];
    for (int k = 0; k < 4; ++k) held[k] = hold(i + 1, k);
    ASSERT_TRUE(Press(lv::kIdOk));
    ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
    ExpectHeldBitForBit(held);
    sheet_->ShowWindow(false);
  }
}

// Opened while a Start waits on another worker (the data manager describing
// a file), the sheet shows what each transmitter holds, and its OK with
// nothing changed stores exactly that, the groups it does not show included.
class XmtrProcSheetDuringAStartTest : public XmtrProcSheetTest {
 protected:
  void SetUp() override {
    XmtrProcSheetTest::SetUp();
    sheet_.reset();
    engine_->StopAndJoin(10000);
    ASSERT_TRUE(data_.StartUIThread());
    ASSERT_TRUE(instr_.StartUIThread());
    CWEngineLinks links;
    links.dataManager = &data_;
    links.instrumentManager = &instr_;
    engine_ = std::make_unique<CWSorvekEngineThread>(4, 4, links);
    ASSERT_TRUE(engine_->StartUIThread());
    for (int i = 0; i < 4; ++i) Set(i, Stored(i));
    sheet_ = std::make_unique<CWSorvekXmtrProcSheet>(4, engine_.get());
    ASSERT_TRUE(sheet_->Create());
    instr_.SetXmtrOn(0, true);
    data_.SetWave(0, lv_test::Ramp(100, 0.5f), 2e6);
  }
  void TearDown() override {
    data_.infoGate.Open();
    XmtrProcSheetTest::TearDown();
  }
  int32_t State() {
    int32_t s = 0;
    engine_->GetParam(&s, kEngineParamState);
    return s;
  }

  lv_test::MemoryDataManager data_{4};
  lv_test::RecordingInstrument instr_;
};

TEST_F(XmtrProcSheetDuringAStartTest, ShowsTheStoredValuesAndAnUnchangedOkKeepsThem) {
  data_.infoGate.Close();
  engine_->PutMessage(kMsgEngineStart, nullptr);
  ASSERT_TRUE(data_.infoGate.Entered(10000));
  sheet_->ShowWindow(true);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Page(k).GetCheck(kIdcXmtrProcApplyGain), lv::kChecked) << "Apply Gain shown off";
    EXPECT_TRUE(lv_test::ReadsBackFloat(Page(k).GetItemText(kIdcXmtrProcGain), Stored(k).gainDb,
                                        lv_fields::kLevelResolution))
        << lv::WideToUtf8(Page(k).GetItemText(kIdcXmtrProcGain));
    EXPECT_TRUE(lv_test::ReadsBackFloat(Page(k).GetItemText(kIdcXmtrProcPhase), Stored(k).phaseDeg,
                                        lv_fields::kLevelResolution))
        << lv::WideToUtf8(Page(k).GetItemText(kIdcXmtrProcPhase));
  }
  ASSERT_TRUE(Press(lv::kIdOk));
  ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
  // The pass ends before it processes anything; the settings stay as stored.
  engine_->PutMessage(kMsgEngineStop, nullptr);
  data_.infoGate.Open();
  ASSERT_TRUE(lv_test::WaitUntil([&] { return State() == kEngineStateIdle; }));
  ExpectUnchanged();
}

TEST_F(XmtrProcSheetTest, AUnitChangeKeepsTheNumberAndOkReadsItInTheNewUnit) {
  sheet_->ShowWindow(true);
  ASSERT_EQ(Page(3).GetItemText(kIdcXmtrProcTimeUnits), L"nsec");
  ChooseUnit(3, kIdcXmtrProcTimeUnits, 36202);  // usec
  EXPECT_EQ(Page(3).GetItemText(kIdcXmtrProcTimeUnits), L"usec");
  EXPECT_EQ(Page(3).GetItemText(kIdcXmtrProcTimeDelay), L"30.00000");
  EXPECT_EQ(Page(3).GetCheck(kIdcXmtrProcShiftTime), lv::kChecked);
  EXPECT_TRUE(Page(3).IsModified());
  // A click that keeps the unit (its menu dismissed) ticks the step too.
  ASSERT_FALSE(Page(1).IsModified());
  Page(1).SetCheck(kIdcXmtrProcShiftFreq, lv::kUnchecked);
  const std::wstring unit = Page(1).GetItemText(kIdcXmtrProcFreqUnits);
  ChooseUnit(1, kIdcXmtrProcFreqUnits, 0);
  EXPECT_EQ(Page(1).GetItemText(kIdcXmtrProcFreqUnits), unit);
  EXPECT_EQ(Page(1).GetCheck(kIdcXmtrProcShiftFreq), lv::kChecked);
  EXPECT_TRUE(Page(1).IsModified());
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_DOUBLE_EQ(Get(3).timeDelay, 30e-6);
  EXPECT_DOUBLE_EQ(Get(0).freqShift, 1.5e6);
}

TEST_F(XmtrProcSheetTest, AFieldThatDoesNotParseIsRefusedByNameAndNothingIsSent) {
  struct Case {
    int id;
    const wchar_t* text;
    const wchar_t* name;
  };
  const Case cases[] = {
      {kIdcXmtrProcTimeDelay, L"abc", L"Time delay"},
      {kIdcXmtrProcTimeDelay, L"", L"Time delay"},
      {kIdcXmtrProcFreq, L"1.5x", L"Frequency"},
      {kIdcXmtrProcFreq, L"nan", L"Frequency"},
      {kIdcXmtrProcFreq, L"1e999", L"Frequency"},
      {kIdcXmtrProcInterpRate, L"2.5", L"Interpolation rate"},
      {kIdcXmtrProcDecimRate, L"99999999999", L"Decimation rate"},
      {kIdcXmtrProcPhase, L"1e39", L"Phase (Deg)"},
      {kIdcXmtrProcGain, L"-", L"Gain (dB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(std::wstring(c.name) + L" '" + c.text + L"'"));
    shown_.clear();
    // Shown afresh (its command on the open sheet would keep what the last
    // case typed).
    sheet_->ShowWindow(false);
    sheet_->ShowWindow(true);
    // Another page edited too: it must not be sent either.
    ASSERT_TRUE(Type(0, kIdcXmtrProcGain, L"1"));
    ASSERT_TRUE(Type(2, c.id, c.text));
    ASSERT_TRUE(Press(lv::kIdOk));
    EXPECT_TRUE(sheet_->IsVisible());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].message.find(L"Xmtr 3"), std::wstring::npos) << lv::WideToUtf8(shown_[0].message);
    EXPECT_NE(shown_[0].message.find(std::wstring(L"\"") + c.name + L"\""), std::wstring::npos)
        << lv::WideToUtf8(shown_[0].message);
    EXPECT_EQ(sheet_->GetActiveIndex(), 2);
    ExpectUnchanged();
    // The text stays for correcting.
    EXPECT_EQ(Page(2).GetItemText(c.id), c.text);
    // Apply refuses it too (and keeps itself enabled).
    ASSERT_TRUE(Press(lv::kIdApply));
    EXPECT_EQ(shown_.size(), 2u);
    EXPECT_TRUE(sheet_->IsApplyEnabled());
    ExpectUnchanged();
  }
  // Corrected, OK goes through.
  shown_.clear();
  ASSERT_TRUE(Type(2, kIdcXmtrProcGain, L"2"));
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(sheet_->IsVisible());
  EXPECT_FLOAT_EQ(Get(2).gainDb, 2.0f);
  EXPECT_FLOAT_EQ(Get(0).gainDb, 1.0f);
}

TEST_F(XmtrProcSheetTest, CancelEscapeAndTheCloseBoxChangeNothing) {
  const DialogStep closers[] = {DialogStep::Click(lv::kIdCancel), DialogStep::Escape(), DialogStep::CloseBox()};
  int fronts = 0;
  sheet_->SetOwner({{}, [&] { ++fronts; }});
  for (const DialogStep& close : closers) {
    SCOPED_TRACE(static_cast<int>(close.kind));
    sheet_->ShowWindow(true);
    ASSERT_TRUE(Type(0, kIdcXmtrProcFreq, L"7"));
    ChooseUnit(1, kIdcXmtrProcFreqUnits, 36205);  // GHz
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet_, close));
    EXPECT_FALSE(sheet_->IsVisible());
    ExpectUnchanged();
    // The next showing reads the engine again: the edits are gone.
    sheet_->ShowWindow(true);
    EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcFreq), L"1.500");
    EXPECT_EQ(Page(1).GetItemText(kIdcXmtrProcFreqUnits), L"Hz");
    sheet_->ShowWindow(false);
  }
  // Each way out brought the main window to the front.
  EXPECT_EQ(fronts, 3);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(XmtrProcSheetTest, ShowingCentresOnTheOwnerAndOkBringsItToTheFront) {
  int fronts = 0;
  lv::Rect owner{100, 50, 700, 550};
  sheet_->SetOwner({[&] { return owner; }, [&] { ++fronts; }});
  for (const lv::Rect place : {lv::Rect{100, 50, 700, 550}, lv::Rect{0, 0, 640, 480}}) {
    owner = place;
    sheet_->ShowWindow(true);
    const lv::Rect r = sheet_->ScreenRect();
    EXPECT_NEAR((r.left + r.right) / 2, (place.left + place.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (place.top + place.bottom) / 2, 1);
    ASSERT_TRUE(Press(lv::kIdOk));
    EXPECT_FALSE(sheet_->IsVisible());
  }
  EXPECT_EQ(fronts, 2);
}

TEST_F(XmtrProcSheetTest, AnEngineThatFailsIsShownWithTheCallersNames) {
  // A sheet with more pages than the engine has transmitters: the fifth
  // fails, the first four keep what they read.
  CWSorvekXmtrProcSheet wide(5, engine_.get());
  ASSERT_TRUE(wide.Create());
  wide.ShowWindow(true);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].message, L"Invalid transmitter index.");
  EXPECT_NE(shown_[0].callStack.find("CWSorvekXmtrProcSheet::RefreshSettings\n"), std::string::npos);
  EXPECT_EQ(wide.Page(3)->GetItemText(kIdcXmtrProcInterpRate), L"5");
  shown_.clear();
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(wide, DialogStep::Click(lv::kIdOk)));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].callStack.find("CWSorvekXmtrProcSheet::OnOKButton\n"), std::string::npos);
  EXPECT_TRUE(wide.IsVisible());
}

// Template 126 holds the dialog invariants on every page, with the unit
// buttons in place of their frames; its steps stand in processing order.
TEST_F(XmtrProcSheetTest, Template126Geometry) {
  const lv::DialogTemplate t = XmtrProcPageTemplate();
  EXPECT_EQ(t.name, "126");
  EXPECT_EQ(t.caption, L"Transmitter");
  lv_test::ExpectTemplateInvariants(t);
  sheet_->ShowWindow(true);
  for (int page = 0; page < sheet_->GetPageCount(); ++page) {
    SCOPED_TRACE(page);
    sheet_->SetActivePage(page);
    lv_test::ExpectBuiltGeometryMatches(Page(page));
  }
  // The processing steps go in the order of the boxes, top to bottom.
  int previousY = -1;
  for (int id : {kIdcXmtrProcInterpolate, kIdcXmtrProcDecimate, kIdcXmtrProcShiftFreq, kIdcXmtrProcShiftTime,
                 kIdcXmtrProcRotatePhase, kIdcXmtrProcApplyGain}) {
    const lv::ControlTemplate* c = lv::FindControl(t, id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_GT(c->y, previousY) << id;
    previousY = c->y;
  }
  EXPECT_TRUE(Page(0).IsItemVisible(kIdcXmtrProcFreqUnits));
  EXPECT_TRUE(Page(0).IsItemVisible(kIdcXmtrProcTimeUnits));
  EXPECT_EQ(Page(0).GetItemFont(kIdcXmtrProcFreqUnits), Page(0).GetFont());
}

TEST_F(XmtrProcSheetTest, GallerySheet) {
  sheet_->ShowWindow(true);
  sheet_->SetActivePage(3);
  const std::string folder = lv_test::GalleryFolder("xmtr_proc");
  const std::string path = folder + "/xmtr_proc_sheet.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
  EXPECT_TRUE(std::filesystem::exists(path));
  // And the time unit menu open over it.
  const std::string menuPath = folder + "/xmtr_proc_time_units_menu.png";
  std::filesystem::remove(menuPath);
  bool saved = false;
  lv::AnswerNextPopupMenu([&](const lv::ShownPopupMenu& shown) {
    saved = shown.SavePng(menuPath);
    return 0u;
  });
  const lv::Rect r = Page(3).GetItemRect(kIdcXmtrProcTimeUnits);
  ASSERT_TRUE(lv::MouseClickControl(Page(3), kIdcXmtrProcTimeUnits, lv::Point{r.Width() / 2, r.Height() / 2}));
  EXPECT_TRUE(saved);
}

// A page holding values off the fields' grid, every digit shown: a shift
// with Hz and mHz digits, a delay with femtoseconds, phase and gain with
// more than three decimals.
TEST_F(XmtrProcSheetTest, GalleryValuesOffTheGrid) {
  CQSampleRateMgrSettings s = Stored(0);
  s.freqShift = -1234567.891;
  s.timeDelay = 1.234567891e-6;
  s.phaseDeg = -123.456789f;
  s.gainDb = -10.0625f;
  s.phaseAdjustOn = true;
  Set(0, s);
  sheet_->ShowWindow(true);
  sheet_->SetActivePage(0);
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcFreq), L"-1.234567891");
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcTimeDelay), L"1.234567891");
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcPhase), L"-123.45679");
  EXPECT_EQ(Page(0).GetItemText(kIdcXmtrProcGain), L"-10.0625");
  const std::string path = lv_test::GalleryFolder("xmtr_proc") + "/xmtr_proc_off_grid.png";
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
}

// A delay of -123.456789012345 msec, wider than its field: once Tab has
// gone on, the field shows its sign and first digits (the shared check Tabs
// into every field of the page and out), and OK keeps it bit for bit.
TEST_F(XmtrProcSheetTest, GalleryALongDelayShowsItsSignOnceTabHasGoneOn) {
  CQSampleRateMgrSettings s = Stored(0);
  s.timeShiftOn = true;
  s.timeDelay = -123.456789012345e-3;
  Set(0, s);
  sheet_->ShowWindow(true);
  sheet_->SetActivePage(0);
  ASSERT_EQ(Page(0).GetItemText(kIdcXmtrProcTimeDelay), L"-123.456789012345");
  ASSERT_EQ(Page(0).GetItemText(kIdcXmtrProcTimeUnits), L"msec");
  QLineEdit* edit = lv_test::FieldEditOf(Page(0), kIdcXmtrProcTimeDelay);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(lv_test::TabInto(edit));
  EXPECT_GT(lv_test::CharactersInView(edit).first, 0) << "the delay is not wider than its field";
  lv_test::PressTab();
  EXPECT_EQ(lv_test::FieldPartFault(Page(0), kIdcXmtrProcTimeDelay), "");
  lv_test::ExpectBuiltGeometryMatches(Page(0));
  const std::string path = lv_test::GalleryFolder("xmtr_proc") + "/xmtr_proc_long_delay_after_tab.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
  ASSERT_TRUE(Press(lv::kIdOk));
  ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
  const CQSampleRateMgrSettings got = Get(0);
  EXPECT_TRUE(lv_test::SameBits(&got.timeDelay, &s.timeDelay, 1));
}

}  // namespace
