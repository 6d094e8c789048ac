// The five board settings sheets against the instrument-manager and
// data-manager threads; the AD9361 sheet end to end against the fake board.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "tests/fakes/fake_iiod.h"
#include "platform/gui/popup_menu.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/field_values.h"
#include "tests/support/temp_dir.h"
#include "tests/support/errors.h"
#include "tests/support/sheet_press.h"
#include "tests/xcvr/gui/sheet_fixture.h"
#include "workers/settings_file.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/instr_adi.h"

namespace {

using lv::DialogStep;

class BoardSheetTest : public lv_test::BoardDialogFixture {
 protected:
  void TearDown() override {
    sheet_.reset();
    BoardDialogFixture::TearDown();
  }
  // Live settings for a model: every group flagged, every field away from
  // its default so that what OK keeps can be seen.
  void Store(int32_t model, int32_t rate) {
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = model;
    s.rateIndex = rate;
    s.xmtrCenterFreq = 2.4e9;
    s.rcvrCenterFreq = 1.8e9;
    s.rcvrNumSamples = 4096;
    s.SetIPAddress(L"192.168.2.1");
    for (int i = 0; i < 4; ++i) {
      s.Xmtr(i).on = i < 2;
      s.Xmtr(i).attenuation = 10 + i;
      s.Xmtr(i).phase = 1.5f * static_cast<float>(i);
      s.Xmtr(i).centerFreq = 100e6 * (i + 1);
      s.Rcvr(i).gain = 20 + i;
    }
    SetSettings(s);
  }
  template <typename Sheet>
  Sheet& Make() {
    auto sheet = std::make_unique<Sheet>(&instr_, &data_);
    Sheet& ref = *sheet;
    sheet_ = std::move(sheet);
    EXPECT_TRUE(sheet_->Create());
    return ref;
  }
  CWSorvekInstrCommonPage& Common() { return *sheet_->CommonPage(); }
  bool Type(lv::Dialog& page, int id, const std::wstring& text) {
    return lv::RunDialogStep(page, DialogStep::Type(id, text));
  }
  bool Press(int id) { return lv_test::RunSheetStepAsUser(*sheet_, DialogStep::Click(id)); }
  bool Pick(int id, int entry) { return lv::RunDialogStep(Common(), DialogStep::Pick(id, entry)); }
  // Each of the five sheets, with a model and rate its list shows.
  struct SheetKind {
    std::function<void()> make;
    int32_t model;
    int32_t rate;
    const char* name;
  };
  std::vector<SheetKind> EverySheet() {
    return {{[this] { Make<CWSorvekInstrAD9081Sheet>(); }, kModelAd9081, 400, "ad9081"},
            {[this] { Make<CWSorvekInstrAD9082Sheet>(); }, kModelAd9082, 402, "ad9082"},
            {[this] { Make<CWSorvekInstrAD9361Sheet>(); }, kModelFmcomms3, 12, "ad9361"},
            {[this] { Make<CWSorvekInstrAD9371Sheet>(); }, kModelAd9371, 100, "ad9371"},
            {[this] { Make<CWSorvekInstrADRV9009Sheet>(); }, kModelAdrv9009, 201, "adrv9009"}};
  }

  std::unique_ptr<CWSorvekInstrBoardSheet> sheet_;
};

TEST_F(BoardSheetTest, EachSheetHasItsCaptionTabsAndList) {
  struct Case {
    std::function<void()> make;
    const wchar_t* caption;
    std::vector<std::wstring> tabs;
    std::vector<std::wstring> entries;
  };
  const Case cases[] = {
      {[&] { Make<CWSorvekInstrAD9081Sheet>(); }, L"AD9081 Control", {L"All", L"Xmtr 1", L"Xmtr 2", L"Xmtr 3", L"Xmtr 4"},
       {L"250 Msps"}},
      {[&] { Make<CWSorvekInstrAD9082Sheet>(); }, L"AD9082 Control", {L"All", L"Xmtr 1", L"Xmtr 2"},
       {L"1.5 Gsps", L"1.47456 Gsps"}},
      {[&] { Make<CWSorvekInstrAD9361Sheet>(); }, L"AD9361 (and PLUTO) Control", {L"Common", L"Xmtr 1", L"Xmtr 2"},
       {L"2 Msps", L"5 Msps", L"8 Msps", L"10 Msps", L"12 Msps", L"14 Msps", L"20 Msps", L"24 Msps", L"25 Msps",
        L"28 Msps", L"30 Msps", L"40 Msps", L"50 Msps", L"LTE 10: 15.36 Msps", L"LTE 20: 30.72 Msps",
        L"GSM: 1.625 Msps", L"GSM: 3.25 Msps", L"GSM: 6.5 Msps", L"WLAN: 20 Msps", L"DOCSIS: 15.170823 Msps",
        L"DOCSIS: 16.081611 Msps"}},
      {[&] { Make<CWSorvekInstrAD9371Sheet>(); }, L"AD9371 Control", {L"Common", L"Xmtr 1", L"Xmtr 2"},
       {L"Boot config"}},
      {[&] { Make<CWSorvekInstrADRV9009Sheet>(); }, L"ADRV9009 Control", {L"All", L"Xmtr 1", L"Xmtr 2"},
       {L"ZCU102 boot config", L"ZC706 boot config"}},
  };
  for (const Case& c : cases) {
    c.make();
    SCOPED_TRACE(lv::WideToUtf8(c.caption));
    EXPECT_FALSE(sheet_->IsVisible());
    EXPECT_EQ(sheet_->GetCaption(), c.caption);
    ASSERT_EQ(sheet_->GetPageCount(), static_cast<int>(c.tabs.size()));
    for (size_t i = 0; i < c.tabs.size(); ++i) EXPECT_EQ(sheet_->GetTabText(static_cast<int>(i)), c.tabs[i]);
    EXPECT_EQ(sheet_->GetActiveIndex(), 0);
    const int list = Common().Layout().config;
    ASSERT_EQ(Common().GetCount(list), static_cast<int>(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(Common().GetListText(list, static_cast<int>(i)), c.entries[i]);
    EXPECT_EQ(Common().GetCurSel(list), 0);
    if (Common().Layout().frequency != 0) {
      EXPECT_EQ(Common().GetItemText(Common().Layout().frequency), L"1");
      EXPECT_EQ(Common().GetItemText(Common().Layout().frequencyUnits), L"GHz");
    }
    EXPECT_TRUE(shown_.empty());
    sheet_.reset();
  }
}

TEST_F(BoardSheetTest, ShowingReadsTheInstrumentManager) {
  Store(kModelFmcomms3, 12);
  instr_.SetParam(false, kInstrSetAutoBackoff);
  instr_.SetParam(3.5f, kInstrSetBackoff);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  ASSERT_TRUE(sheet_->IsVisible());
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonFreq), L"2.400");
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonFreqUnits), L"GHz");
  EXPECT_EQ(Common().GetListText(kIdcAD9361CommonConfig, Common().GetCurSel(kIdcAD9361CommonConfig)),
            L"LTE 20: 30.72 Msps");
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonRate), L"30.72");
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonRateUnits), L"Msps");
  EXPECT_EQ(Common().GetCheck(kIdcAD9361CommonAutoBackoff), lv::kUnchecked);
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonBackoff), L"3.50");
  EXPECT_EQ(static_cast<CWSorvekInstrAD9361CommonPage&>(Common()).Model(), kModelFmcomms3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sheet_->XmtrPage(i)->GetCheck(kIdcAD9361XmtrUse), lv::kChecked);
    EXPECT_EQ(sheet_->XmtrPage(i)->GetItemText(kIdcAD9361XmtrAtten), std::to_wstring(10 + i));
    EXPECT_FALSE(sheet_->XmtrPage(i)->IsModified());
  }
  EXPECT_FALSE(Common().IsModified());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(BoardSheetTest, RateIndexShownByEachList) {
  struct Case {
    int which;  // 0 AD9081, 1 AD9082, 2 AD9361, 3 ADRV9009, 4 AD9371
    int32_t model;
    int32_t stored;
    const wchar_t* entry;
    const wchar_t* value1;
    const wchar_t* unit1;
  };
  const Case cases[] = {
      {1, kModelAd9082, 402, L"1.47456 Gsps", L"1.47456", L"Gsps"},
      {1, kModelAd9082, 400, L"1.5 Gsps", L"1.5", L"Gsps"},
      {1, kModelAd9082, 401, L"1.5 Gsps", L"1.5", L"Gsps"},
      {0, kModelAd9081, 401, L"250 Msps", L"250", L"Msps"},
      // Outside the tables: the 20 Msps a Start configures the board with.
      {2, kModelFmcomms3, 0, L"20 Msps", L"20", L"Msps"},
      {2, kModelFmcomms3, 99, L"20 Msps", L"20", L"Msps"},
      {2, kModelFmcomms3, 22, L"50 Msps", L"50", L"Msps"},
      {3, kModelAdrv9009, 201, L"ZC706 boot config", nullptr, nullptr},
      {3, kModelAdrv9009, 7, L"ZCU102 boot config", nullptr, nullptr},
      {4, kModelAd9371, 5, L"Boot config", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.model, c.stored);
    switch (c.which) {
      case 0: Make<CWSorvekInstrAD9081Sheet>(); break;
      case 1: Make<CWSorvekInstrAD9082Sheet>(); break;
      case 2: Make<CWSorvekInstrAD9361Sheet>(); break;
      case 3: Make<CWSorvekInstrADRV9009Sheet>(); break;
      default: Make<CWSorvekInstrAD9371Sheet>(); break;
    }
    sheet_->ShowWindow(true);
    const int list = Common().Layout().config;
    EXPECT_EQ(Common().GetListText(list, Common().GetCurSel(list)), c.entry);
    if (c.value1 != nullptr) {
      EXPECT_EQ(Common().GetItemText(Common().Layout().value1), c.value1);
      EXPECT_EQ(Common().GetItemText(Common().Layout().unit1), c.unit1);
    }
    EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
    sheet_.reset();
  }
}

TEST_F(BoardSheetTest, Ad9361RateIndex17SelectsTheFirstEntryAndReportsTheTables) {
  Store(kModelFmcomms3, 17);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  EXPECT_EQ(Common().GetCurSel(kIdcAD9361CommonConfig), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].callStack.find("CWSorvekInstrAD9361CommonPage::DisplayFilterConfig\n"
                                     "CWSorvekInstrAD9361CommonPage::RefreshSettings"),
            std::string::npos)
      << shown_[0].callStack;
}

// Before any rate was chosen (index 0) a Start configures an AD9361-family
// board at 20 Msps: the sheet says so, and the 2 Msps picked from it is
// stored by OK (it was shown as the first entry, which OK left unsent).
TEST_F(BoardSheetTest, Ad9361RateNotYetChosenIsShownAsPlayedAndTakesAPick) {
  const struct {
    int entry;
    int32_t stored;  // 20 Msps is what was shown: picked again, index 0 stays
  } cases[] = {{0, 1}, {6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Store(kModelFmcomms3, 0);
    Make<CWSorvekInstrAD9361Sheet>();
    sheet_->ShowWindow(true);
    ASSERT_TRUE(Pick(kIdcAD9361CommonConfig, c.entry));
    ASSERT_TRUE(Press(lv::kIdOk));
    EXPECT_FALSE(sheet_->IsVisible());
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Settings()->rateIndex, c.stored);
    sheet_.reset();
  }
}

TEST_F(BoardSheetTest, OkChangesOnlyWhatTheSheetEdits) {
  Store(kModelAd9082, 401);
  const std::wstring file = WriteIqbin("dac1.iqbin", 100, 1e6);
  Make<CWSorvekInstrAD9082Sheet>();
  sheet_->ShowWindow(true);
  CWSorvekInstrXmtrPage& x1 = *sheet_->XmtrPage(1);
  EXPECT_EQ(x1.GetItemText(kIdcAD9081XmtrDac), L"DAC 1");
  EXPECT_EQ(x1.GetItemText(kIdcAD9081XmtrFreq), L"200.000");
  EXPECT_EQ(x1.GetItemText(kIdcAD9081XmtrFreqUnits), L"MHz");
  ASSERT_TRUE(Pick(kIdcAD9081CommonConfig, 1));
  EXPECT_EQ(Common().GetItemText(kIdcAD9081CommonRate), L"1.47456");
  ASSERT_TRUE(Type(x1, kIdcAD9081XmtrFreq, L"-150.5"));
  EXPECT_TRUE(x1.IsModified());
  lv::test_hooks::PushFileAnswer(file);
  ASSERT_TRUE(lv::RunDialogStep(x1, DialogStep::Click(kIdcAD9081XmtrBrowse)));
  ASSERT_TRUE(lv::RunDialogStep(*sheet_->XmtrPage(0), DialogStep::Check(kIdcAD9081XmtrUse, lv::kUnchecked)));
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_FALSE(sheet_->IsVisible());
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);

  const auto s = Settings();
  EXPECT_EQ(s->rateIndex, 402);
  EXPECT_FALSE(s->Xmtr(0).on);
  EXPECT_TRUE(s->Xmtr(1).on);
  EXPECT_DOUBLE_EQ(s->Xmtr(1).centerFreq, -150.5e6);
  EXPECT_DOUBLE_EQ(s->Xmtr(0).centerFreq, 100e6);
  // Transmitters 2 and 3 do not exist on this board.
  EXPECT_FALSE(s->Xmtr(2).on);
  EXPECT_FALSE(s->Xmtr(3).on);
  // Kept as the instrument manager held them.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s->Xmtr(i).attenuation, 10 + i);
    EXPECT_FLOAT_EQ(s->Xmtr(i).phase, 1.5f * static_cast<float>(i));
    EXPECT_EQ(s->Rcvr(i).gain, 20 + i);
  }
  EXPECT_DOUBLE_EQ(s->xmtrCenterFreq, 2.4e9);
  EXPECT_EQ(s->model, kModelAd9082);
  EXPECT_EQ(std::wstring(s->GetIPAddress()), L"192.168.2.1");
  EXPECT_EQ(FileNameOf(1), file);
  EXPECT_EQ(FileNameOf(0), L"");
}

// A Recall given while the sheet is open, then OK with transmitter 2's
// attenuation typed: transmitter 1 keeps the recalled value the sheet never
// showed, transmitter 2 takes what was typed.
TEST_F(BoardSheetTest, OkAfterARecallKeepsTheRecallAndTakesTheEdit) {
  Store(kModelFmcomms3, 12);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcAD9361XmtrAtten), L"10");
  // The file: the settings held, transmitter 1 at 33 dB and 2 at 20 dB.
  auto recalled = Settings();
  ASSERT_TRUE(recalled);
  recalled->Xmtr(0).attenuation = 33;
  recalled->Xmtr(1).attenuation = 20;
  CQAppSettings store;
  const lv_test::TempDir dir;  // the run's own: the locale copies run beside it
  store.SetFileName(dir.Path() / "sheet-recall.config");
  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  recalled->SaveSettings(save.get());
  save->Commit();
  ASSERT_TRUE(instr_.PutMessage(kMsgRecallSettings, &store));
  ASSERT_EQ(Settings()->Xmtr(0).attenuation, 33);  // answered after the recall
  ASSERT_TRUE(Type(*sheet_->XmtrPage(1), kIdcAD9361XmtrAtten, L"25"));
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
  const auto s = Settings();
  EXPECT_EQ(s->Xmtr(0).attenuation, 33) << "OK wrote back the value shown before the recall";
  EXPECT_EQ(s->Xmtr(1).attenuation, 25);
  std::filesystem::remove(store.GetFileName());
}

TEST_F(BoardSheetTest, CancelSendsNothing) {
  Store(kModelAdrv9009, 200);
  Make<CWSorvekInstrADRV9009Sheet>();
  int fronts = 0;
  // Each showing centres the sheet on where the owner stands then.
  const lv::Rect places[] = {{100, 50, 700, 550}, {0, 0, 600, 500}, {150, 100, 650, 500}};
  int place = 0;
  sheet_->SetOwner({[&] { return places[place % 3]; }, [&] { ++fronts; }});
  for (const DialogStep& close : {DialogStep::Click(lv::kIdCancel), DialogStep::Escape(), DialogStep::CloseBox()}) {
    sheet_->ShowWindow(true);
    const lv::Rect r = sheet_->ScreenRect();
    EXPECT_NEAR((r.left + r.right) / 2, (places[place].left + places[place].right) / 2, 1) << place;
    EXPECT_NEAR((r.top + r.bottom) / 2, (places[place].top + places[place].bottom) / 2, 1) << place;
    ++place;
    ASSERT_TRUE(Type(Common(), kIdcADRV9009CommonFreq, L"3.5"));
    ASSERT_TRUE(Type(*sheet_->XmtrPage(0), kIdcADRV9009XmtrAtten, L"30"));
    ASSERT_TRUE(Type(*sheet_->XmtrPage(0), kIdcADRV9009XmtrFileName, L"/tmp/x.iqbin"));
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet_, close));
    EXPECT_FALSE(sheet_->IsVisible());
  }
  EXPECT_EQ(fronts, 3);
  const auto s = Settings();
  EXPECT_DOUBLE_EQ(s->rcvrCenterFreq, 1.8e9);
  EXPECT_EQ(s->Xmtr(0).attenuation, 10);
  EXPECT_EQ(FileNameOf(0), L"");
  // Showing again brings back the stored values.
  sheet_->ShowWindow(true);
  EXPECT_EQ(Common().GetItemText(kIdcADRV9009CommonFreq), L"1.800");
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcADRV9009XmtrAtten), L"10");
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcADRV9009XmtrFileName), L"");
}

// Apply stores what OK stores and leaves the sheet open: Apply greys out
// once it has stored, what the pages hold is then what they show (no change
// of the user's that a later OK would send again over a Recall), and Cancel
// after it loses nothing. A field that does not parse refuses Apply as it
// refuses OK, and Apply stays enabled for the correction.
TEST_F(BoardSheetTest, ApplyStoresWhatOkStoresAndKeepsTheSheetOpen) {
  Store(kModelFmcomms3, 12);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  EXPECT_FALSE(sheet_->IsApplyEnabled());
  ASSERT_TRUE(Type(*sheet_->XmtrPage(1), kIdcAD9361XmtrAtten, L"44"));
  ASSERT_TRUE(Pick(kIdcAD9361CommonConfig, 0));
  EXPECT_TRUE(sheet_->IsApplyEnabled());
  ASSERT_TRUE(Press(lv::kIdApply));
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
  EXPECT_TRUE(sheet_->IsVisible());
  EXPECT_FALSE(sheet_->IsApplyEnabled());
  EXPECT_FALSE(sheet_->XmtrPage(1)->IsItemChanged(kIdcAD9361XmtrAtten));
  EXPECT_FALSE(Common().HasChangedItems());
  auto s = Settings();
  EXPECT_EQ(s->Xmtr(1).attenuation, 44);
  EXPECT_NE(s->rateIndex, 12);
  const int32_t appliedRate = s->rateIndex;
  EXPECT_EQ(s->Xmtr(0).attenuation, 10) << "a field left alone was stored";

  // A Recall after the Apply (transmitter 2 at 20 dB), then OK with nothing
  // typed since: the Recall's value stays.
  auto recalled = Settings();
  recalled->Xmtr(1).attenuation = 20;
  CQAppSettings store;
  const lv_test::TempDir dir;
  store.SetFileName(dir.Path() / "after-apply.config");
  const std::shared_ptr<CQSettingsSave> save = store.BeginSave();
  recalled->SaveSettings(save.get());
  save->Commit();
  ASSERT_TRUE(instr_.PutMessage(kMsgRecallSettings, &store));
  ASSERT_EQ(Settings()->Xmtr(1).attenuation, 20);
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_FALSE(sheet_->IsVisible());
  s = Settings();
  EXPECT_EQ(s->Xmtr(1).attenuation, 20) << "OK sent the applied value again over the Recall";
  EXPECT_EQ(s->rateIndex, appliedRate);

  // Apply, then Cancel: what Apply stored stays.
  sheet_->ShowWindow(true);
  ASSERT_TRUE(Type(*sheet_->XmtrPage(0), kIdcAD9361XmtrAtten, L"13"));
  ASSERT_TRUE(Press(lv::kIdApply));
  ASSERT_TRUE(Press(lv::kIdCancel));
  EXPECT_FALSE(sheet_->IsVisible());
  EXPECT_EQ(Settings()->Xmtr(0).attenuation, 13);

  // A field that does not parse: refused by name, nothing stored, Apply
  // still enabled.
  sheet_->ShowWindow(true);
  ASSERT_TRUE(Type(*sheet_->XmtrPage(0), kIdcAD9361XmtrAtten, L"7"));
  ASSERT_TRUE(Type(*sheet_->XmtrPage(1), kIdcAD9361XmtrAtten, L"4x"));
  ASSERT_TRUE(Press(lv::kIdApply));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(sheet_->IsVisible());
  EXPECT_TRUE(sheet_->IsApplyEnabled());
  s = Settings();
  EXPECT_EQ(s->Xmtr(0).attenuation, 13);
  EXPECT_EQ(s->Xmtr(1).attenuation, 20);
}

// What marks a page modified: the use box, the number edits, a unit change
// and the list; not the file-name edit, nor the backoff.
TEST_F(BoardSheetTest, ChangesThatMarkAPageModified) {
  Store(kModelAd9081, 400);
  Make<CWSorvekInstrAD9081Sheet>();
  sheet_->ShowWindow(true);
  CWSorvekInstrXmtrPage& x = *sheet_->XmtrPage(2);
  EXPECT_EQ(x.GetItemText(kIdcAD9081XmtrDac), L"DAC 2");
  ASSERT_TRUE(Type(x, kIdcAD9081XmtrFileName, L"/tmp/some.iqbin"));
  EXPECT_FALSE(x.IsModified());
  // The unit button: every click marks the page, one that keeps the unit too.
  lv::AnswerNextPopupMenu([](const lv::ShownPopupMenu&) { return 0u; });
  lv::Rect r = x.GetItemRect(kIdcAD9081XmtrFreqUnits);
  ASSERT_TRUE(lv::MouseClickControl(x, kIdcAD9081XmtrFreqUnits, lv::Point{r.Width() / 2, r.Height() / 2}));
  EXPECT_EQ(x.GetItemText(kIdcAD9081XmtrFreqUnits), L"MHz");
  EXPECT_TRUE(x.IsModified());
  lv::AnswerNextPopupMenu(
      [](const lv::ShownPopupMenu&) { return CWUnitsButton::UnitCommand(CWUnitsButton::kGHz); });
  ASSERT_TRUE(lv::MouseClickControl(x, kIdcAD9081XmtrFreqUnits, lv::Point{r.Width() / 2, r.Height() / 2}));
  EXPECT_EQ(x.GetItemText(kIdcAD9081XmtrFreqUnits), L"GHz");
  EXPECT_TRUE(x.IsModified());
  // A unit change does not rescale the number: 300 GHz now.
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_DOUBLE_EQ(Settings()->Xmtr(2).centerFreq, 300e9);

  sheet_->ShowWindow(true);
  CWSorvekInstrXmtrPage& y = *sheet_->XmtrPage(3);
  ASSERT_TRUE(lv::RunDialogStep(y, DialogStep::Click(kIdcAD9081XmtrUse)));
  EXPECT_TRUE(y.IsModified());
  // The box unticked (the backoff edit then takes typing) and ticked again.
  ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Click(kIdcAD9081CommonAutoBackoff)));
  ASSERT_TRUE(Type(Common(), kIdcAD9081CommonBackoff, L"2"));
  ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Click(kIdcAD9081CommonAutoBackoff)));
  EXPECT_FALSE(Common().IsModified());
  ASSERT_TRUE(Pick(kIdcAD9081CommonConfig, 0));
  EXPECT_TRUE(Common().IsModified());
  ASSERT_TRUE(Press(lv::kIdCancel));
}

TEST_F(BoardSheetTest, Adrv9009FrequencyTunesTheReceiverToo) {
  Store(kModelAdrv9009, 200);
  Make<CWSorvekInstrADRV9009Sheet>();
  sheet_->ShowWindow(true);
  EXPECT_EQ(Common().GetItemText(kIdcADRV9009CommonFreq), L"1.800");
  ASSERT_TRUE(Type(Common(), kIdcADRV9009CommonFreq, L"3.5"));
  ASSERT_TRUE(Press(lv::kIdOk));
  const auto s = Settings();
  EXPECT_DOUBLE_EQ(s->rcvrCenterFreq, 3.5e9);
  EXPECT_DOUBLE_EQ(s->xmtrCenterFreq, 3.5e9);
  EXPECT_EQ(s->rcvrNumSamples, 4096);
  EXPECT_EQ(s->Rcvr(2).gain, 22);
}

TEST_F(BoardSheetTest, FieldsThatDoNotParseRefuseOk) {
  Store(kModelAd9371, 100);
  Make<CWSorvekInstrAD9371Sheet>();
  // A field of whole numbers (the attenuation) says so: a decimal typed
  // there is a number, but not one it takes.
  const struct {
    int page;
    int id;
    const wchar_t* typed;
    const wchar_t* message;
  } cases[] = {
      {0, kIdcAD9371CommonFreq, L"12 dB", L"Common: the field \"Transmit frequency\" does not hold a number."},
      {2, kIdcAD9371XmtrAtten, L"12 dB", L"Xmtr 2: the field \"Attenuation (dB)\" does not hold a whole number."},
      {2, kIdcAD9371XmtrAtten, L"12.5", L"Xmtr 2: the field \"Attenuation (dB)\" does not hold a whole number."},
  };
  for (const auto& c : cases) {
    shown_.clear();
    sheet_->ShowWindow(true);
    lv::Dialog& page = c.page == 0 ? static_cast<lv::Dialog&>(Common()) : *sheet_->XmtrPage(c.page - 1);
    ASSERT_TRUE(Type(page, c.id, c.typed));
    ASSERT_TRUE(Type(*sheet_->XmtrPage(0), kIdcAD9371XmtrFileName, L"/tmp/a.iqbin"));
    ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Check(kIdcAD9371CommonAutoBackoff, lv::kUnchecked)));
    ASSERT_TRUE(Type(Common(), kIdcAD9371CommonBackoff, L"7"));
    ASSERT_TRUE(Press(lv::kIdOk));
    EXPECT_TRUE(sheet_->IsVisible());
    EXPECT_EQ(sheet_->GetActiveIndex(), c.page);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].message, c.message);
    // Nothing was sent: not the backoff, not a file name, not the settings.
    float backoff = 0;
    instr_.GetParam(&backoff, kInstrGetBackoff);
    EXPECT_NE(backoff, 7.0f);
    EXPECT_EQ(FileNameOf(0), L"");
    EXPECT_DOUBLE_EQ(Settings()->xmtrCenterFreq, 2.4e9);
    EXPECT_EQ(page.GetItemText(c.id), c.typed);
    ASSERT_TRUE(Press(lv::kIdCancel));
  }
}

TEST_F(BoardSheetTest, PlutoRefusesRatesAbove30p72Msps) {
  Store(kModelPluto, 1);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  const struct {
    int entry;
    bool refused;
  } cases[] = {{11, true}, {12, true}, {14, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    shown_.clear();
    if (!sheet_->IsVisible()) sheet_->ShowWindow(true);
    ASSERT_TRUE(Pick(kIdcAD9361CommonConfig, c.entry));
    ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Check(kIdcAD9361CommonAutoBackoff, lv::kUnchecked)));
    ASSERT_TRUE(Type(Common(), kIdcAD9361CommonBackoff, L"4"));
    ASSERT_TRUE(Press(lv::kIdOk));
    if (c.refused) {
      EXPECT_TRUE(sheet_->IsVisible());
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_EQ(shown_[0].message,
                L"The maximum sample rate for Pluto 2Rx 2Tx, is 30.72 Msps.\nPlease choose a lower sample rate "
                L"configuration.");
      EXPECT_EQ(Settings()->rateIndex, 1);
      float backoff = 0;
      instr_.GetParam(&backoff, kInstrGetBackoff);
      EXPECT_NE(backoff, 4.0f);
    } else {
      EXPECT_FALSE(sheet_->IsVisible());
      EXPECT_TRUE(shown_.empty());
      EXPECT_EQ(Settings()->rateIndex, 12);
    }
  }
}

TEST_F(BoardSheetTest, BackoffChoice) {
  Store(kModelAd9081, 400);
  Make<CWSorvekInstrAD9081Sheet>();
  const struct {
    bool box;
    const wchar_t* text;
    bool autoOn;
    float backoff;  // expected stored backoff
  } cases[] = {{false, L"6.25", false, 6.25f}, {true, L"9", true, 6.25f}, {false, L" 1.5 ", false, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(lv::WideToUtf8(c.text));
    sheet_->ShowWindow(true);
    // Typed with the box unticked (a ticked box disables the edit), then
    // the box as the case has it.
    ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Check(kIdcAD9081CommonAutoBackoff, lv::kUnchecked)));
    ASSERT_TRUE(Type(Common(), kIdcAD9081CommonBackoff, c.text));
    ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Check(kIdcAD9081CommonAutoBackoff,
                                                              c.box ? lv::kChecked : lv::kUnchecked)));
    EXPECT_FALSE(Common().IsModified());  // the backoff marks nothing
    ASSERT_TRUE(Press(lv::kIdOk));
    bool autoOn = false;
    float backoff = 0;
    instr_.GetParam(&autoOn, kInstrGetAutoBackoff);
    instr_.GetParam(&backoff, kInstrGetBackoff);
    EXPECT_EQ(autoOn, c.autoOn);
    EXPECT_FLOAT_EQ(backoff, c.backoff);
  }
  EXPECT_TRUE(shown_.empty());
}

// On every sheet the backoff edit and its "dB" are enabled exactly while
// "Automatically set the backoff" is not ticked: as the page shows the
// instrument manager's choice (shown afresh, and read again while shown),
// and after each tick and untick, by a click and by Space. Unticking gives
// the edit back with the value it shows; a ticked box takes no typing. The
// box marks nothing, and OK sends what it always sent: ticked, the
// automatic backoff on and the backoff left as held; unticked, the value.
TEST_F(BoardSheetTest, TheBackoffIsEnabledExactlyWhileTheBoxIsNotTicked) {
  for (const SheetKind& kind : EverySheet()) {
    for (const bool autoHeld : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (autoHeld ? ", automatic backoff held" : ", a backoff held"));
      Store(kind.model, kind.rate);
      instr_.SetParam(autoHeld, kInstrSetAutoBackoff);
      instr_.SetParam(2.5f, kInstrSetBackoff);
      kind.make();
      sheet_->ShowWindow(true);
      CWSorvekInstrCommonPage& page = Common();
      const CQCommonPageLayout& l = page.Layout();
      // The edit and its unit, each enabled or not.
      const auto enabled = [&] {
        return std::pair{page.IsItemEnabled(l.backoff), page.IsItemEnabled(l.backoffUnits)};
      };
      const auto typable = [](bool on) { return std::pair{on, on}; };
      ASSERT_EQ(page.GetItemText(l.backoffUnits), L"dB");
      EXPECT_EQ(page.GetCheck(l.autoBackoff), autoHeld ? lv::kChecked : lv::kUnchecked);
      EXPECT_EQ(enabled(), typable(!autoHeld)) << "as the page shows";
      EXPECT_EQ(page.GetItemText(l.backoff), L"2.50");
      auto* box = static_cast<QWidget*>(lv::DialogClientWidget(page))
                      ->findChild<QCheckBox*>(QString(), Qt::FindChildrenRecursively);
      ASSERT_NE(box, nullptr);
      ASSERT_EQ(box->text(), "Automatically set the backoff");
      // A click, then Space twice on the box with the keyboard.
      const lv::Rect r = page.GetItemRect(l.autoBackoff);
      ASSERT_TRUE(lv::MouseClickControl(page, l.autoBackoff, lv::Point{5, r.Height() / 2}));
      EXPECT_EQ(enabled(), typable(autoHeld)) << "after a click";
      EXPECT_EQ(page.GetItemText(l.backoff), L"2.50");
      ASSERT_TRUE(lv_test::TabInto(box));
      lv_test::PressKey(Qt::Key_Space);
      EXPECT_EQ(page.GetCheck(l.autoBackoff), autoHeld ? lv::kChecked : lv::kUnchecked) << "Space";
      EXPECT_EQ(enabled(), typable(!autoHeld)) << "after Space";
      if (autoHeld) {
        EXPECT_FALSE(Type(page, l.backoff, L"9")) << "a ticked box takes no backoff";
        lv_test::PressKey(Qt::Key_Space);
        EXPECT_EQ(enabled(), typable(true)) << "after Space again";
        EXPECT_EQ(page.GetItemText(l.backoff), L"2.50");
        ASSERT_TRUE(Type(page, l.backoff, L"7.25"));
      } else {
        ASSERT_TRUE(Type(page, l.backoff, L"7.25"));
        lv_test::PressKey(Qt::Key_Space);
        EXPECT_EQ(enabled(), typable(false)) << "after Space again";
        EXPECT_EQ(page.GetItemText(l.backoff), L"7.25");
      }
      EXPECT_FALSE(page.IsModified()) << "the backoff choice marks nothing";
      ASSERT_TRUE(Press(lv::kIdOk));
      bool autoOn = autoHeld;
      float backoff = 0;
      instr_.GetParam(&autoOn, kInstrGetAutoBackoff);
      instr_.GetParam(&backoff, kInstrGetBackoff);
      EXPECT_EQ(autoOn, !autoHeld) << "the box as left";
      EXPECT_EQ(backoff, autoHeld ? 7.25f : 2.5f) << "the typed value only with the box unticked";
      // Shown again: the choice OK stored; read again while shown: the one
      // stored behind it (as a Recall stores it).
      sheet_->ShowWindow(true);
      EXPECT_EQ(enabled(), typable(autoHeld)) << "shown again";
      instr_.SetParam(autoHeld, kInstrSetAutoBackoff);
      sheet_->ReadSettingsAgain();
      EXPECT_EQ(page.GetCheck(l.autoBackoff), autoHeld ? lv::kChecked : lv::kUnchecked);
      EXPECT_EQ(enabled(), typable(!autoHeld)) << "read again";
      ASSERT_TRUE(Press(lv::kIdCancel));
      sheet_.reset();
    }
  }
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// A backoff choice stored behind the open sheet (as a Recall stores it)
// stays when OK follows with an edit elsewhere; a choice the user changed is
// taken over it.
TEST_F(BoardSheetTest, OkAfterARecallKeepsTheRecalledBackoffChoice) {
  Store(kModelFmcomms3, 12);
  Make<CWSorvekInstrAD9361Sheet>();
  const struct {
    bool shownAuto;
    float shownBackoff;
    bool recalledAuto;
    float recalledBackoff;
    const wchar_t* typed;  // into the backoff field, none: untouched
    bool untick;           // the user unticks the automatic backoff
    bool autoOn;           // expected stored choice
    float backoff;
  } cases[] = {
      {false, 3.5f, true, 6.25f, nullptr, false, true, 6.25f},
      {true, 2.75f, false, 4.75f, nullptr, false, false, 4.75f},
      {false, 3.5f, false, 8.5f, nullptr, false, false, 8.5f},
      {true, 3.5f, true, 6.75f, L"1.25", true, false, 1.25f},
      // Each field on its own: the typed backoff is taken, the automatic
      // backoff the user left alone stays as recalled.
      {false, 3.5f, true, 7.25f, L"1.25", false, true, 1.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recalledBackoff);
    instr_.SetParam(c.shownAuto, kInstrSetAutoBackoff);
    instr_.SetParam(c.shownBackoff, kInstrSetBackoff);
    sheet_->ShowWindow(true);
    instr_.SetParam(c.recalledAuto, kInstrSetAutoBackoff);
    instr_.SetParam(c.recalledBackoff, kInstrSetBackoff);
    ASSERT_TRUE(Type(*sheet_->XmtrPage(1), kIdcAD9361XmtrAtten, L"25"));
    if (c.untick) {
      ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Check(kIdcAD9361CommonAutoBackoff, lv::kUnchecked)));
    }
    if (c.typed != nullptr) {
      ASSERT_TRUE(Type(Common(), kIdcAD9361CommonBackoff, c.typed));
    }
    ASSERT_TRUE(Press(lv::kIdOk));
    bool autoOn = false;
    float backoff = 0;
    instr_.GetParam(&autoOn, kInstrGetAutoBackoff);
    instr_.GetParam(&backoff, kInstrGetBackoff);
    EXPECT_EQ(autoOn, c.autoOn);
    EXPECT_FLOAT_EQ(backoff, c.backoff);
    EXPECT_EQ(Settings()->Xmtr(1).attenuation, 25);
  }
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// With the automatic backoff off, a backoff that is not wholly a number
// refuses OK, as the frequency field does: nothing is sent, the old backoff
// and choice stay, and the text stays for a correction.
TEST_F(BoardSheetTest, BackoffThatIsNotANumberRefusesOk) {
  Store(kModelFmcomms3, 1);
  instr_.SetParam(false, kInstrSetAutoBackoff);
  instr_.SetParam(6.25f, kInstrSetBackoff);
  Make<CWSorvekInstrAD9361Sheet>();
  for (const wchar_t* text : {L"10,5", L"10.5 dB", L"1O"}) {
    SCOPED_TRACE(lv::WideToUtf8(text));
    shown_.clear();
    sheet_->ShowWindow(true);
    ASSERT_TRUE(Type(Common(), kIdcAD9361CommonFreq, L"2.45"));
    ASSERT_TRUE(Type(Common(), kIdcAD9361CommonBackoff, text));
    sheet_->SetActivePage(1);
    ASSERT_TRUE(Press(lv::kIdOk));
    EXPECT_TRUE(sheet_->IsVisible());
    EXPECT_EQ(sheet_->GetActiveIndex(), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].message, L"Common: the field \"Backoff\" does not hold a number.");
    EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonBackoff), text);
    bool autoOn = true;
    float backoff = 0;
    instr_.GetParam(&autoOn, kInstrGetAutoBackoff);
    instr_.GetParam(&backoff, kInstrGetBackoff);
    EXPECT_FALSE(autoOn);
    EXPECT_EQ(backoff, 6.25f);
    EXPECT_DOUBLE_EQ(Settings()->xmtrCenterFreq, 2.4e9);
    ASSERT_TRUE(Press(lv::kIdCancel));
  }
}

// Every number field of every sheet holding a value that three decimals in
// its unit would round (and the largest each takes): the text shows the
// value, and OK without an edit sends every value back bit for bit.
TEST_F(BoardSheetTest, OkWithoutAnEditKeepsEveryValueBitForBit) {
  std::vector<double> hertz = lv_test::kOffGridHertz;
  hertz.push_back(lv_test::LargestTyped(1e9));
  std::vector<float> backoffs = lv_test::kOffGridLevels;
  backoffs.push_back(FLT_MAX);
  for (const SheetKind& kind : EverySheet()) {
    for (size_t i = 0; i < hertz.size(); ++i) {
      // Transmitter k's centre differs from the others'.
      const auto centre = [&](int k) { return hertz[(i + static_cast<size_t>(k)) % hertz.size()]; };
      const double lo = hertz[i];
      const float backoff = backoffs[i % backoffs.size()];
      SCOPED_TRACE(lv::FormatC("%s, %.17g Hz, backoff %.9g", kind.name, lo, backoff));
      CQInstrIIOMultiXcvrSettings s(4, 4);
      s.SetAllFlags(true);
      s.model = kind.model;
      s.rateIndex = kind.rate;
      s.xmtrCenterFreq = lo;
      s.rcvrCenterFreq = lo;
      for (int k = 0; k < 4; ++k) {
        s.Xmtr(k).on = true;
        s.Xmtr(k).centerFreq = centre(k);
      }
      SetSettings(s);
      instr_.SetParam(false, kInstrSetAutoBackoff);
      instr_.SetParam(backoff, kInstrSetBackoff);
      kind.make();
      sheet_->ShowWindow(true);
      const CQCommonPageLayout& layout = Common().Layout();
      if (layout.frequency != 0) {
        EXPECT_TRUE(lv_test::ReadsBack(Common().GetItemText(layout.frequency),
                                       Common().FrequencyUnits()->GetMultiplier(), lo, lv_fields::kHertzResolution));
      }
      EXPECT_TRUE(lv_test::ReadsBackFloat(Common().GetItemText(layout.backoff), backoff, lv_fields::kLevelResolution));
      for (int k = 0; k < sheet_->GetPageCount() - 1; ++k) {
        CWSorvekInstrXmtrPage& page = *sheet_->XmtrPage(k);
        if (!page.Layout().frequencyField) continue;
        EXPECT_TRUE(lv_test::ReadsBack(page.GetItemText(page.Layout().number), page.FrequencyUnits()->GetMultiplier(),
                                       centre(k), lv_fields::kHertzResolution))
            << "DAC " << k;
      }
      // Tab into every field of every page and out again changes no value.
      for (int page = 0; page < sheet_->GetPageCount(); ++page) {
        sheet_->SetActivePage(page);
        lv_test::ExpectBuiltGeometryMatches(*sheet_->GetPage(page));
      }
      ASSERT_TRUE(Press(lv::kIdOk));
      ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
      const auto after = Settings();
      EXPECT_TRUE(lv_test::SameBits(&after->xmtrCenterFreq, &lo, 1));
      EXPECT_TRUE(lv_test::SameBits(&after->rcvrCenterFreq, &lo, 1));
      for (int k = 0; k < sheet_->GetPageCount() - 1; ++k) {
        const double want = centre(k);
        EXPECT_TRUE(lv_test::SameBits(&after->Xmtr(k).centerFreq, &want, 1)) << "transmitter " << k;
      }
      bool autoOn = true;
      float sent = 0;
      instr_.GetParam(&autoOn, kInstrGetAutoBackoff);
      instr_.GetParam(&sent, kInstrGetBackoff);
      EXPECT_FALSE(autoOn);
      EXPECT_TRUE(lv_test::SameBits(&sent, &backoff, 1));
      sheet_.reset();
    }
  }
}

// Every number field of every sheet shown with values that three decimals
// in its unit would round; the values held then change to others as far
// off the fields' grid (as a Recall does while the sheet is open). OK
// without an edit keeps what is held now, bit for bit: no field is written
// back from what it shows.
TEST_F(BoardSheetTest, OkWithoutAnEditKeepsValuesHeldSinceItShowedBitForBit) {
  const std::vector<double>& hertz = lv_test::kOffGridHertz;
  const std::vector<float>& backoffs = lv_test::kOffGridLevels;
  // The settings with the i-th values: transmitter k's centre differs from
  // the others'.
  const auto hold = [&](const SheetKind& kind, size_t i) {
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = kind.model;
    s.rateIndex = kind.rate;
    s.xmtrCenterFreq = hertz[i % hertz.size()];
    s.rcvrCenterFreq = hertz[(i + 2) % hertz.size()];
    for (int k = 0; k < 4; ++k) {
      s.Xmtr(k).on = true;
      s.Xmtr(k).centerFreq = hertz[(i + 1 + static_cast<size_t>(k)) % hertz.size()];
    }
    SetSettings(s);
    instr_.SetParam(false, kInstrSetAutoBackoff);
    instr_.SetParam(backoffs[i % backoffs.size()], kInstrSetBackoff);
    return s;
  };
  for (const SheetKind& kind : EverySheet()) {
    for (size_t i = 0; i < hertz.size(); ++i) {
      SCOPED_TRACE(lv::FormatC("%s, values %zu", kind.name, i));
      hold(kind, i);
      kind.make();
      sheet_->ShowWindow(true);
      const CQInstrIIOMultiXcvrSettings held = hold(kind, i + 1);
      const float heldBackoff = backoffs[(i + 1) % backoffs.size()];
      ASSERT_TRUE(Press(lv::kIdOk));
      ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
      const auto after = Settings();
      EXPECT_TRUE(lv_test::SameBits(&after->xmtrCenterFreq, &held.xmtrCenterFreq, 1));
      EXPECT_TRUE(lv_test::SameBits(&after->rcvrCenterFreq, &held.rcvrCenterFreq, 1));
      for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(lv_test::SameBits(&after->Xmtr(k).centerFreq, &held.Xmtr(k).centerFreq, 1)) << "transmitter " << k;
      }
      float sent = 0;
      instr_.GetParam(&sent, kInstrGetBackoff);
      EXPECT_TRUE(lv_test::SameBits(&sent, &heldBackoff, 1));
      sheet_.reset();
    }
  }
}

TEST_F(BoardSheetTest, MismatchInTransmitterCount) {
  // An instrument manager with fewer transmitters than the AD9081 board has.
  CWInstrIIOMultiXcvrMgrThread small(2, 2);
  ASSERT_TRUE(small.StartUIThread());
  {
    CWSorvekInstrAD9081Sheet sheet(&small, &data_);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(true);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].message, L"Mismatch in the number of transmitters between the Instrument Manager and the GUI.");
    EXPECT_NE(shown_[0].callStack.find("CWSorvekInstrAD9081Sheet::RefreshSettings"), std::string::npos);
  }
  small.StopAndJoin(10000);
}

// A sheet end to end against the fake board: the settings it sends reach
// the board as attribute writes at the next transmission; Cancel writes
// nothing.
struct EndToEnd {
  const char* fixture;
  int32_t model;
  int32_t rate;
  int freqId;
  int attenId;
  const char* loWrite;
  const char* gainWrite;
  double waveRate;  // the board's transmit sample rate at that rate index
};

class BoardSheetFakeTest : public BoardSheetTest {
 protected:
  // Live settings that play transmitter 0 (at 1 GHz, 20 dB) on the fake
  // board, with the filter file the AD9361's lowest rate reads.
  void StoreForFake(const lv_fake::FakeIiod& fake, int32_t model, int32_t rate) {
    std::ofstream(dir_ / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
    const std::wstring baseband = lv::Utf8ToWide(dir_.string());
    instr_.SetParam(baseband.c_str(), kInstrSetBasebandDir);
    CQInstrIIOMultiXcvrSettings s(4, 4);
    s.SetAllFlags(true);
    s.model = model;
    s.rateIndex = rate;
    s.connectionType = kConnectionLan;
    s.SetIPAddress(lv::Utf8ToWide(fake.Address()).c_str());
    s.xmtrCenterFreq = 1e9;
    s.rcvrCenterFreq = 1e9;
    s.Xmtr(0).on = true;
    s.Xmtr(0).attenuation = 20;
    SetSettings(s);
  }
  // Plays wave on transmitter 0: the attribute writes the board received.
  std::vector<std::string> Transmit(lv_fake::FakeIiod& fake, CQCArrayTD* wave) {
    instr_.SetParam(wave, kInstrSetXmtrData, 0);
    bool ok = false;
    const lv_test::CaughtError e = lv_test::Catch([&] { instr_.GetParam(&ok, kInstrGetTransmitNow); });
    EXPECT_FALSE(e.thrown) << e.message << "\n" << e.callStack;
    EXPECT_TRUE(ok);
    std::vector<std::string> writes = fake.EventStrings({"WRITE"});
    fake.ClearEvents();
    return writes;
  }

  template <typename Sheet>
  void Run(const EndToEnd& c) {
    lv_fake::FakeIiod fake(lv_fake::ReadBoardFixture(c.fixture));
    fake.Start();
    StoreForFake(fake, c.model, c.rate);
    auto wave = Wave(1000, c.waveRate);
    ASSERT_FALSE(Transmit(fake, wave.get()).empty());

    Make<Sheet>();
    sheet_->ShowWindow(true);
    EXPECT_EQ(Common().GetItemText(c.freqId), L"1.000");
    EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(c.attenId), L"20");
    // Cancel: the next transmission writes nothing.
    ASSERT_TRUE(Type(Common(), c.freqId, L"2.45"));
    ASSERT_TRUE(Type(*sheet_->XmtrPage(0), c.attenId, L"35"));
    ASSERT_TRUE(Press(lv::kIdCancel));
    const std::vector<std::string> none = Transmit(fake, wave.get());
    EXPECT_TRUE(none.empty()) << ::testing::PrintToString(none);

    // OK: the new LO frequency, attenuation and backoff.
    sheet_->ShowWindow(true);
    ASSERT_TRUE(Type(Common(), c.freqId, L"2.45"));
    ASSERT_TRUE(Type(*sheet_->XmtrPage(0), c.attenId, L"35"));
    ASSERT_TRUE(lv::RunDialogStep(Common(), DialogStep::Check(Common().Layout().autoBackoff, lv::kUnchecked)));
    ASSERT_TRUE(Type(Common(), Common().Layout().backoff, L"6"));
    ASSERT_TRUE(Press(lv::kIdOk));
    EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
    const auto writes = Transmit(fake, wave.get());
    EXPECT_NE(std::find(writes.begin(), writes.end(), c.loWrite), writes.end()) << ::testing::PrintToString(writes);
    EXPECT_NE(std::find(writes.begin(), writes.end(), c.gainWrite), writes.end()) << ::testing::PrintToString(writes);
    float backoff = 0;
    bool autoOn = true;
    instr_.GetParam(&backoff, kInstrGetBackoff);
    instr_.GetParam(&autoOn, kInstrGetAutoBackoff);
    EXPECT_FLOAT_EQ(backoff, 6.0f);
    EXPECT_FALSE(autoOn);
    instr_.PutMessage(kMsgInstrDisconnect, nullptr);
    EXPECT_TRUE(fake.WaitForEvent("EXIT", 5000));
  }
};

TEST_F(BoardSheetFakeTest, Ad9361SheetReachesTheBoard) {
  Run<CWSorvekInstrAD9361Sheet>({"ad9361", kModelFmcomms3, 1, kIdcAD9361CommonFreq, kIdcAD9361XmtrAtten,
                                 "WRITE ad9361-phy OUTPUT altvoltage1 frequency 2450000000",
                                 "WRITE ad9361-phy OUTPUT voltage0 hardwaregain -35.000000", 2e6});
}

TEST_F(BoardSheetFakeTest, Ad9371SheetReachesTheBoard) {
  Run<CWSorvekInstrAD9371Sheet>({"ad9371", kModelAd9371, 100, kIdcAD9371CommonFreq, kIdcAD9371XmtrAtten,
                                 "WRITE ad9371-phy OUTPUT altvoltage1 TX_LO_frequency 2450000000",
                                 "WRITE ad9371-phy OUTPUT voltage0 hardwaregain -35.000000", 245.76e6});
}

// A centre off the MHz grid reaches the board as typed, and an OK that
// changed nothing leaves it there: the next transmission rewrites nothing.
TEST_F(BoardSheetFakeTest, AnUntouchedCentreStaysOnTheBoard) {
  lv_fake::FakeIiod fake(lv_fake::ReadBoardFixture("ad9361"));
  fake.Start();
  StoreForFake(fake, kModelFmcomms3, 1);
  auto wave = Wave(1000, 2e6);
  const auto transmit = [&] { return Transmit(fake, wave.get()); };
  const char* const kLo = "WRITE ad9361-phy OUTPUT altvoltage1 frequency 2412500000";
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  ASSERT_TRUE(Type(Common(), kIdcAD9361CommonFreq, L"2.4125"));
  ASSERT_TRUE(Press(lv::kIdOk));
  const std::vector<std::string> first = transmit();
  EXPECT_NE(std::find(first.begin(), first.end(), kLo), first.end()) << ::testing::PrintToString(first);

  sheet_->ShowWindow(true);
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonFreq), L"2.4125");
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
  EXPECT_EQ(Settings()->xmtrCenterFreq, 2412500000.0);
  EXPECT_TRUE(transmit().empty());
  // Written again from scratch after a reconnect: the same centre.
  instr_.PutMessage(kMsgInstrDisconnect, nullptr);
  EXPECT_TRUE(fake.WaitForEvent("EXIT", 5000));
  const std::vector<std::string> again = transmit();
  EXPECT_NE(std::find(again.begin(), again.end(), kLo), again.end()) << ::testing::PrintToString(again);
  instr_.PutMessage(kMsgInstrDisconnect, nullptr);
  EXPECT_TRUE(fake.WaitForEvent("EXIT", 5000));
}

// The sheet of another board than the one chosen, opened and OK'd: its list
// shows its own first entry (the chosen rate has none there), and OK with
// nothing edited stores nothing and shows no error; the next transmission
// writes nothing to the board. Picking an entry there does store its rate.
TEST_F(BoardSheetFakeTest, OkOnAnotherBoardsSheetLeavesTheChosenRate) {
  struct Chosen {
    const char* fixture;
    int32_t model;
    int32_t rate;
  };
  // The FMCOMMS3 at 2 Msps has only that filter file: any other rate index
  // would have it read one that is not there.
  const Chosen chosen[] = {{"ad9361", kModelFmcomms3, 1}, {"adrv9009", kModelAdrv9009, 201},
                           {"ad9082", kModelAd9082, 402}};
  for (const Chosen& board : chosen) {
    for (const SheetKind& kind : EverySheet()) {
      if (kind.model == board.model) continue;
      SCOPED_TRACE(lv::FormatC("%s chosen, %s sheet", board.fixture, kind.name));
      lv_fake::FakeIiod fake(lv_fake::ReadBoardFixture(board.fixture));
      fake.Start();
      StoreForFake(fake, board.model, board.rate);
      auto wave = Wave(1000, CQInstrADI::GetTxSampleRate(board.rate));
      ASSERT_FALSE(Transmit(fake, wave.get()).empty());

      kind.make();
      sheet_->ShowWindow(true);
      ASSERT_TRUE(Press(lv::kIdOk));
      EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
      shown_.clear();
      EXPECT_EQ(Settings()->rateIndex, board.rate);
      EXPECT_EQ(Settings()->model, board.model);
      const std::vector<std::string> writes = Transmit(fake, wave.get());
      EXPECT_TRUE(writes.empty()) << ::testing::PrintToString(writes);
      EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);

      // The user picks the list's last entry (where there is one besides the
      // first, shown), then OK: its rate is stored.
      sheet_->ShowWindow(true);
      const int list = Common().Layout().config;
      const int last = Common().GetCount(list) - 1;
      if (last > 0) {
        ASSERT_EQ(Common().GetCurSel(list), 0);
        ASSERT_TRUE(Pick(list, last));
        ASSERT_TRUE(Press(lv::kIdOk));
        EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
        shown_.clear();
        EXPECT_EQ(Settings()->rateIndex, Common().Entries()[static_cast<size_t>(last)].rateIndex);
      }
      instr_.PutMessage(kMsgInstrDisconnect, nullptr);
      EXPECT_TRUE(fake.WaitForEvent("EXIT", 5000));
      sheet_.reset();
    }
  }
}

// OK switches off the transmitters beyond the sheet's board only when that
// board is the one chosen: the sheet of another board, OK'd with nothing
// edited, leaves every transmitter as it was.
TEST_F(BoardSheetTest, OkSwitchesOffTheTransmittersBeyondItsBoardOnlyWhenItIsTheChosenOne) {
  struct Chosen {
    int32_t model;
    int32_t rate;
    const char* name;
  };
  const Chosen chosen[] = {{kModelAd9081, 400, "ad9081"}, {kModelAd9082, 402, "ad9082"},
                           {kModelFmcomms3, 1, "fmcomms3"}, {kModelPluto, 1, "pluto"},
                           {kModelAd9371, 100, "ad9371"}, {kModelAdrv9009, 201, "adrv9009"}};
  for (const Chosen& board : chosen) {
    for (const SheetKind& kind : EverySheet()) {
      SCOPED_TRACE(std::string(board.name) + " chosen, " + kind.name + " sheet");
      CQInstrIIOMultiXcvrSettings s(4, 4);
      s.SetAllFlags(true);
      s.model = board.model;
      s.rateIndex = board.rate;
      for (int k = 0; k < 4; ++k) s.Xmtr(k).on = true;
      SetSettings(s);
      kind.make();
      sheet_->ShowWindow(true);
      ASSERT_TRUE(Press(lv::kIdOk));
      EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
      shown_.clear();
      const bool own = kind.model == board.model || (IsAd9361Family(kind.model) && IsAd9361Family(board.model));
      const auto after = Settings();
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(after->Xmtr(k).on, !own || k < sheet_->BoardTransmitters()) << "transmitter " << k;
      }
      EXPECT_EQ(after->rateIndex, board.rate);
      sheet_.reset();
    }
  }
}

// OK sends each transmitter's file name, also an empty one, which clears
// the name the data manager held.
TEST_F(BoardSheetTest, EmptyFileNameClearsTheDataManagersName) {
  Store(kModelAd9371, 100);
  const std::wstring file = WriteIqbin("old.iqbin", 100, 1e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
  Make<CWSorvekInstrAD9371Sheet>();
  sheet_->ShowWindow(true);
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcAD9371XmtrFileName), file);
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcAD9371XmtrPoints), L"100");
  ASSERT_TRUE(Type(*sheet_->XmtrPage(0), kIdcAD9371XmtrFileName, L""));
  EXPECT_FALSE(sheet_->XmtrPage(0)->IsModified());  // typing a name marks nothing
  ASSERT_TRUE(Press(lv::kIdOk));
  EXPECT_EQ(FileNameOf(0), L"");
  EXPECT_EQ(FileNameOf(1), file);
  // The next showing has no file for transmitter 0: nothing of the old one
  // stays, and the file fields are blank as on a page that never had one.
  sheet_->ShowWindow(true);
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcAD9371XmtrFileName), L"");
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcAD9371XmtrPoints), L"");
  EXPECT_EQ(sheet_->XmtrPage(0)->GetItemText(kIdcAD9371XmtrTotalTime), L"");
  EXPECT_TRUE(shown_.empty());
}

TEST_F(BoardSheetTest, EveryPageIsBuiltAtItsTemplateRectangles) {
  const std::function<void()> makers[] = {
      [&] { Make<CWSorvekInstrAD9081Sheet>(); }, [&] { Make<CWSorvekInstrAD9082Sheet>(); },
      [&] { Make<CWSorvekInstrAD9361Sheet>(); }, [&] { Make<CWSorvekInstrAD9371Sheet>(); },
      [&] { Make<CWSorvekInstrADRV9009Sheet>(); }};
  for (const auto& make : makers) {
    make();
    SCOPED_TRACE(lv::WideToUtf8(sheet_->GetCaption()));
    sheet_->ShowWindow(true);
    for (int page = 0; page < sheet_->GetPageCount(); ++page) {
      SCOPED_TRACE(page);
      sheet_->SetActivePage(page);
      lv_test::ExpectTemplateInvariants(sheet_->GetPage(page)->Template());
      lv_test::ExpectBuiltGeometryMatches(*sheet_->GetPage(page));
    }
    sheet_.reset();
  }
}

// The AD9361 sheet on its "Xmtr 1" page, an attenuation half typed: Tab
// from File Name to Browse and Return opens the file dialog (not the
// sheet's OK), and the chosen file fills File Name with the sheet still
// open and the typed attenuation kept; Return in a field then presses OK,
// which applies both.
TEST_F(BoardSheetTest, ReturnOnAFocusedBrowseOpensTheFileDialogAndInAFieldPressesOk) {
  Store(kModelFmcomms3, 12);
  const std::wstring file = WriteIqbin("tx1.iqbin", 1000, 1e6);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  ASSERT_TRUE(sheet_->SetActivePage(1));
  CWSorvekInstrXmtrPage& page = *sheet_->XmtrPage(0);
  const CQXmtrPageLayout& l = page.Layout();
  ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(page, l.number)));
  lv_test::TypeKeys(QStringLiteral("23"));
  ASSERT_EQ(page.GetItemText(l.number), L"23");
  QLineEdit* name = lv_test::FieldEditOf(page, l.fileName);
  ASSERT_TRUE(lv_test::TabInto(name));
  lv_test::PressTab();
  auto* browse = qobject_cast<QPushButton*>(QApplication::focusWidget());
  ASSERT_NE(browse, nullptr);
  ASSERT_EQ(browse->text(), "Browse");
  EXPECT_TRUE(browse->isDefault()) << "the focused Browse is not drawn as the button Return presses";
  lv::test_hooks::PushFileAnswer(file);
  lv_test::PressKey(Qt::Key_Return);
  EXPECT_EQ(lv::test_hooks::PendingAnswers(), 0u) << "Return on Browse opened no file dialog";
  ASSERT_TRUE(sheet_->IsVisible()) << "Return on Browse closed the sheet";
  EXPECT_EQ(page.GetItemText(l.fileName), file);
  EXPECT_EQ(page.GetItemText(l.number), L"23");
  EXPECT_EQ(FileNameOf(0), L"");  // nothing applied yet
  EXPECT_EQ(Settings()->Xmtr(0).attenuation, 10);
  ASSERT_TRUE(lv_test::TabInto(name));
  lv_test::PressKey(Qt::Key_Return);
  EXPECT_FALSE(sheet_->IsVisible()) << "Return in File Name did not press OK";
  EXPECT_EQ(FileNameOf(0), file);
  EXPECT_EQ(Settings()->Xmtr(0).attenuation, 23);
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// The share of the pixels along a widget's edge in the highlight colour: a
// frame round it draws nearly all of them, a plain button none.
double HighlightFrameShare(QWidget* w) {
  const QImage image = w->grab().toImage();
  const QColor frame = w->palette().color(QPalette::Active, QPalette::Highlight);
  int hits = 0;
  int all = 0;
  auto count = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    hits += std::abs(c.red() - frame.red()) + std::abs(c.green() - frame.green()) + std::abs(c.blue() - frame.blue()) < 60;
    ++all;
  };
  for (int x = 3; x < image.width() - 3; ++x) {
    count(x, 1);
    count(x, image.height() - 2);
  }
  for (int y = 3; y < image.height() - 3; ++y) {
    count(1, y);
    count(image.width() - 2, y);
  }
  return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

// Pictures of the "Xmtr 1" page as a person sees which button Return
// presses: Browse reached by Tab (drawn as the default, with the focus
// frame), and the keyboard in File Name (OK drawn as the default), and OK
// reached by Tab.
TEST_F(BoardSheetTest, GalleryTheButtonReturnPresses) {
  const std::string folder = lv_test::GalleryFolder("board_sheets");
  Store(kModelFmcomms3, 12);
  const std::wstring file = WriteIqbin("gallery.iqbin", 1000000, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  ASSERT_TRUE(sheet_->SetActivePage(1));
  CWSorvekInstrXmtrPage& page = *sheet_->XmtrPage(0);
  QLineEdit* name = lv_test::FieldEditOf(page, page.Layout().fileName);
  ASSERT_TRUE(lv_test::TabInto(name));
  lv_test::PressTab();  // as a person's Tab: the focus is drawn from now on
  auto* browse = qobject_cast<QPushButton*>(QApplication::focusWidget());
  ASSERT_TRUE(browse != nullptr && browse->text() == "Browse");
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, folder + "/ad9361_return_on_focused_browse.png"));
  QPushButton* ok = nullptr;
  for (QPushButton* b : browse->window()->findChildren<QPushButton*>()) {
    if (b->text() == "OK") ok = b;
  }
  ASSERT_NE(ok, nullptr);
  // The frame marks the button Return presses, and that one alone.
  EXPECT_GT(HighlightFrameShare(browse), 0.9);
  EXPECT_LT(HighlightFrameShare(ok), 0.1);
  lv_test::PressKey(Qt::Key_Backtab);
  ASSERT_TRUE(name->hasFocus());
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, folder + "/ad9361_return_in_file_name.png"));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(browse->isDefault());
  EXPECT_GT(HighlightFrameShare(ok), 0.9);
  EXPECT_LT(HighlightFrameShare(browse), 0.1);
  ASSERT_TRUE(lv_test::TabInto(ok));
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, folder + "/ad9361_return_on_focused_ok.png"));
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

TEST_F(BoardSheetTest, GalleryEveryPage) {
  const std::string folder = lv_test::GalleryFolder("board_sheets");
  const std::wstring file = WriteIqbin("gallery.iqbin", 1000000, 2e6);
  data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  for (const SheetKind& c : EverySheet()) {
    Store(c.model, c.rate);
    c.make();
    sheet_->ShowWindow(true);
    for (int page = 0; page < sheet_->GetPageCount(); ++page) {
      sheet_->SetActivePage(page);
      const std::string path = folder + "/" + c.name + "_page" + std::to_string(page) + ".png";
      std::filesystem::remove(path);
      ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
      EXPECT_TRUE(std::filesystem::exists(path));
    }
    sheet_.reset();
  }
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// Centres off the MHz grid, with every digit shown: a GNSS centre on the
// common page and NCO offsets with Hz and mHz digits on the AD9081's DACs.
TEST_F(BoardSheetTest, GalleryCentresOffTheGrid) {
  const std::string folder = lv_test::GalleryFolder("board_sheets");
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  s.model = kModelAd9081;
  s.rateIndex = 400;
  const double centres[4] = {-1234567.8, 12345678.901, 1575420000.0, -2412500000.125};
  for (int k = 0; k < 4; ++k) {
    s.Xmtr(k).on = true;
    s.Xmtr(k).centerFreq = centres[k];
  }
  SetSettings(s);
  instr_.SetParam(false, kInstrSetAutoBackoff);
  instr_.SetParam(10.0625f, kInstrSetBackoff);
  Make<CWSorvekInstrAD9081Sheet>();
  sheet_->ShowWindow(true);
  for (int page = 0; page < sheet_->GetPageCount(); ++page) {
    sheet_->SetActivePage(page);
    const std::string path = folder + "/ad9081_off_grid_page" + std::to_string(page) + ".png";
    ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
  }
  s.model = kModelFmcomms3;
  s.rateIndex = 1;
  s.xmtrCenterFreq = 1575420000.0;
  SetSettings(s);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonFreq), L"1.57542");
  EXPECT_EQ(Common().GetItemText(kIdcAD9361CommonBackoff), L"10.0625");
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, folder + "/ad9361_off_grid_page0.png"));
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// A backoff typed as a person types it, "-12.345678", wider than its field:
// while the field has the keyboard its end shows; once Tab has gone on, its
// sign and first digits show. OK sends the typed backoff.
TEST_F(BoardSheetTest, GalleryATypedBackoffShowsItsSignOnceTheKeyboardLeaves) {
  Store(kModelFmcomms3, 12);
  instr_.SetParam(false, kInstrSetAutoBackoff);
  instr_.SetParam(6.25f, kInstrSetBackoff);
  Make<CWSorvekInstrAD9361Sheet>();
  sheet_->ShowWindow(true);
  QLineEdit* edit = lv_test::FieldEditOf(Common(), kIdcAD9361CommonBackoff);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(lv_test::TabInto(edit));
  lv_test::TypeKeys(QStringLiteral("-12.345678"));
  ASSERT_EQ(Common().GetItemText(kIdcAD9361CommonBackoff), L"-12.345678");
  const lv_test::InView typing = lv_test::CharactersInView(edit);
  EXPECT_GT(typing.first, 0) << "the typed backoff is not wider than its field";
  EXPECT_EQ(typing.last, edit->text().size());
  lv_test::PressTab();
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(lv_test::FieldPartFault(Common(), kIdcAD9361CommonBackoff), "");
  lv_test::ExpectBuiltGeometryMatches(Common());
  const std::string path = lv_test::GalleryFolder("board_sheets") + "/ad9361_typed_backoff_after_tab.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
  ASSERT_TRUE(Press(lv::kIdOk));
  float backoff = 0;
  instr_.GetParam(&backoff, kInstrGetBackoff);
  EXPECT_EQ(backoff, -12.345678f);
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// A file whose path is 120 characters, wider than a transmitter page's File
// Name, on every transmitter page of every sheet: the field shows the
// file's name, the whole path in its tooltip; the user edits it as any
// text, and OK keeps the path the field stands for.
TEST_F(BoardSheetTest, GalleryALongPathShowsItsFileNameOnEveryPage) {
  const std::string name = "LTE 20 MHz TM3.1 band 7 245.76 Msps cyclic.iqbin";
  const std::wstring file = WriteIqbinOfPathLength(120, name);
  ASSERT_EQ(file.size(), 120u);
  for (int k = 0; k < 4; ++k) data_.SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, k);
  const std::string folder = lv_test::GalleryFolder("board_sheets");
  int pages = 0;
  for (const SheetKind& c : EverySheet()) {
    SCOPED_TRACE(c.name);
    Store(c.model, c.rate);
    c.make();
    sheet_->ShowWindow(true);
    for (int k = 0; k < sheet_->GetPageCount() - 1; ++k) {
      SCOPED_TRACE(k);
      sheet_->SetActivePage(k + 1);
      CWSorvekInstrXmtrPage& page = *sheet_->XmtrPage(k);
      const std::string stem = folder + "/" + c.name + "_long_path_page" + std::to_string(k + 1);
      lv_test::ExpectShowsTheFileName(page, page.Layout().fileName, file, name.size(), stem + "_tooltip.png");
      EXPECT_GT(lv_test::CharactersInView(lv_test::FieldEditOf(page, page.Layout().fileName)).first, 0)
          << "the path is not wider than the field";
      lv_test::ExpectBuiltGeometryMatches(page);
      std::filesystem::remove(stem + ".png");
      ASSERT_TRUE(lv::SaveSheetPng(*sheet_, stem + ".png"));
      ++pages;
    }
    ASSERT_TRUE(Press(lv::kIdOk));
    for (int k = 0; k < sheet_->GetPageCount() - 1; ++k) EXPECT_EQ(FileNameOf(k), file) << k;
    sheet_.reset();
  }
  EXPECT_EQ(pages, 4 + 2 + 2 + 2 + 2);
  EXPECT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_.empty() ? L"" : shown_[0].message);
}

// An NCO of -2.412345678901 GHz on every DAC of the AD9081 sheet: its text
// is a little wider than the page's centre field. Tab into the field shows
// its end; once Tab has gone on, its sign shows again (the shared check
// Tabs into every field and out). OK without an edit keeps every centre
// bit for bit.
TEST_F(BoardSheetTest, GalleryAHeldNcoShowsItsSignOnceTabHasGoneOn) {
  const double nco = -2.412345678901e9;
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  s.model = kModelAd9081;
  s.rateIndex = 400;
  for (int k = 0; k < 4; ++k) {
    s.Xmtr(k).on = true;
    s.Xmtr(k).centerFreq = nco;
  }
  SetSettings(s);
  Make<CWSorvekInstrAD9081Sheet>();
  sheet_->ShowWindow(true);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    sheet_->SetActivePage(k + 1);
    CWSorvekInstrXmtrPage& page = *sheet_->XmtrPage(k);
    const int field = page.Layout().number;
    ASSERT_EQ(page.GetItemText(field), L"-2.412345678901");
    QLineEdit* edit = lv_test::FieldEditOf(page, field);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(lv_test::TabInto(edit));
    EXPECT_EQ(lv_test::CharactersInView(edit).last, edit->text().size());
    lv_test::PressTab();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(lv_test::FieldPartFault(page, field), "");
    lv_test::ExpectBuiltGeometryMatches(page);
  }
  sheet_->SetActivePage(1);
  const std::string path = lv_test::GalleryFolder("board_sheets") + "/ad9081_nco_after_tab.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(lv::SaveSheetPng(*sheet_, path));
  ASSERT_TRUE(Press(lv::kIdOk));
  ASSERT_TRUE(shown_.empty()) << lv::WideToUtf8(shown_[0].message);
  const auto after = Settings();
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(lv_test::SameBits(&after->Xmtr(k).centerFreq, &nco, 1)) << k;
}

}  // namespace
