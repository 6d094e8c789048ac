// Windows left open while the settings they show change elsewhere, in the
// program object on the offscreen platform: File > Recall Settings, another
// sheet's OK, the AD9081 Single File Control's Apply. A window shows what the
// next Start will use: each open board sheet, Transmitter Processing and the
// AD9081 Single File Control shows the new values, a field the user is
// typing in keeps its text, its caret and the keyboard, and an OK with one
// edit then stores the new values (bit for bit where the user left them)
// plus that edit.
#include <QApplication>
#include <QLineEdit>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/engine.h"
#include "app/main_window.h"
#include "app/xmtr_proc_sheet.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"
#include "tests/support/long_suite.h"
#include "tests/support/sheet_press.h"
#include "xcvr/gui/ad9081_single_file_dialog.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/gui/instr_conn_dialog.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"

namespace {

using lv::DialogStep;
using lv_test::ServeUntil;
namespace hooks = lv::test_hooks;

// One board sheet: its command, and the ids of its second transmitter's
// page (the use box and the number: an attenuation, or on the AD9081 and
// AD9082 a centre frequency in GHz).
struct SheetCase {
  const char* name;
  uint32_t command;
  int use;
  int number;
  bool frequency;
};
const SheetCase kSheets[] = {
    {"ad9081", kCmdAd9081Control, kIdcAD9081XmtrUse, kIdcAD9081XmtrFreq, true},
    {"ad9082", kCmdAd9082Control, kIdcAD9081XmtrUse, kIdcAD9081XmtrFreq, true},
    {"ad9361", kCmdAd9361Control, kIdcAD9361XmtrUse, kIdcAD9361XmtrAtten, false},
    {"ad9371", kCmdAd9371Control, kIdcAD9371XmtrUse, kIdcAD9371XmtrAtten, false},
    {"adrv9009", kCmdAdrv9009Control, kIdcADRV9009XmtrUse, kIdcADRV9009XmtrAtten, false},
};

// The program started, without a board (AppFixture) or with the fake one
// (AppWithBoardFixture), and what the tests do and read in it.
template <class Base>
class Across : public Base {
 protected:
  using Base::app_;
  using Base::Command;
  using Base::Main;
  using Base::root_;
  using Base::shown_;
  using Base::WaitChainEnd;

  void SetUp() override {
    Base::SetUp();
    this->StartApp();
  }

  CWUIThread& Instr() { return *app_->Threads().instrumentManager; }
  CWUIThread& Engine() { return *app_->Threads().engine; }

  std::unique_ptr<CQInstrIIOMultiXcvrSettings> Settings() {
    void* p = nullptr;
    Instr().GetParam(&p, kInstrGetSettings);
    return std::unique_ptr<CQInstrIIOMultiXcvrSettings>(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
  }
  CQSampleRateMgrSettings Processing(int i) {
    void* p = nullptr;
    Engine().GetParam(&p, kEngineParamProcessing, i);
    std::unique_ptr<CQSampleRateMgrSettings> owned(static_cast<CQSampleRateMgrSettings*>(p));
    return owned ? *owned : CQSampleRateMgrSettings{};
  }
  // Transmitter 2 on or off at an attenuation and centre, the common
  // centre, and transmitter 1's gain step.
  void Hold(bool xmtr2On, int32_t atten, double xmtr2Centre, double centre, bool gainOn, float gainDb) {
    auto s = Settings();
    ASSERT_TRUE(s);
    s->SetAllFlags(true);
    s->model = kModelFmcomms3;
    s->xmtrCenterFreq = centre;
    s->Xmtr(0).on = true;
    s->Xmtr(0).attenuation = 7;
    s->Xmtr(1).on = xmtr2On;
    s->Xmtr(1).attenuation = atten;
    s->Xmtr(1).centerFreq = xmtr2Centre;
    Instr().SetParam(static_cast<void*>(s.get()), kInstrSetSettings);
    CQSampleRateMgrSettings p = Processing(0);
    p.gainAdjustOn = gainOn;
    p.gainDb = gainDb;
    Engine().SetParam(static_cast<void*>(&p), kEngineParamProcessing, 0);
  }
  // Transmitter 1's phase step, the backoff (the automatic one off; no
  // settings file holds it) and transmitter 1's file.
  void HoldMore(float phaseDeg, float backoff, const std::wstring& file) {
    CQSampleRateMgrSettings p = Processing(0);
    p.phaseAdjustOn = true;
    p.phaseDeg = phaseDeg;
    Engine().SetParam(static_cast<void*>(&p), kEngineParamProcessing, 0);
    Instr().SetParam(false, kInstrSetAutoBackoff);
    Instr().SetParam(backoff, kInstrSetBackoff);
    app_->Threads().dataManager->SetParam(file.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  }
  std::wstring FileName(int i) {
    std::wstring name;
    app_->Threads().dataManager->GetParam(&name, CWMultiDataMgrThread::kParamFileName, i);
    return name;
  }
  float Backoff() {
    float dB = 0.0f;
    Instr().GetParam(&dB, kInstrGetBackoff);
    return dB;
  }
  // Saves the settings held now into name (in the test's folder) through
  // File > Save Settings.
  std::wstring SaveAs(const char* name) {
    const std::wstring path = lv::Utf8ToWide((root_ / name).string());
    hooks::PushFileAnswer(path);
    EXPECT_TRUE(Command(kCmdSaveSettings));
    EXPECT_TRUE(ServeUntil([&] { return std::filesystem::exists(root_ / name); }));
    EXPECT_TRUE(WaitChainEnd());
    return path;
  }
  // File > Recall Settings of path, to its end.
  void Recall(const std::wstring& path) {
    hooks::PushFileAnswer(path);
    ASSERT_TRUE(Command(kCmdRecallSettings));
    ASSERT_TRUE(ServeUntil([] { return hooks::PendingAnswers() == 0; }));
    lv::ServeGuiEvents(100);  // the recall's begin message, posted as the file dialog closed
    ASSERT_TRUE(WaitChainEnd());
  }
  CWSorvekInstrBoardSheet& ShowSheet(uint32_t command) {
    CWSorvekInstrBoardSheet& sheet = *Main().BoardSheet(command);
    EXPECT_TRUE(Command(command));
    EXPECT_TRUE(ServeUntil([&] { return sheet.IsVisible(); }));
    return sheet;
  }
  CWSorvekXmtrProcSheet& ShowProcessing() {
    CWSorvekXmtrProcSheet& sheet = *Main().ProcessingSheet();
    EXPECT_TRUE(Command(kCmdTransmitterProcessing));
    EXPECT_TRUE(ServeUntil([&] { return sheet.IsVisible(); }));
    return sheet;
  }
  // Types text key by key into field id of the page (its tab shown), as
  // the user does: Tab into the field, then the keys.
  static bool TypeInto(lv::PropertySheet& sheet, int page, lv::Dialog& dialog, int id, const QString& text) {
    sheet.SetActivePage(page);
    QLineEdit* edit = lv_test::FieldEditOf(dialog, id);
    if (edit == nullptr || !lv_test::TabInto(edit)) return false;
    lv_test::TypeKeys(text);
    return edit->text() == text;
  }
  void ExpectNoErrors() { EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0]; }
};

class WindowsAcrossChanges : public Across<lv_test::AppFixture> {};
class WindowsAcrossChangesDuringAStart : public Across<lv_test::AppWithBoardFixture> {};

// Each board sheet open on its second transmitter (used, 15 dB, or a centre
// of 1.5 GHz), the common centre 2.4 GHz: a Recall of a file that holds it
// off at 20 dB (2.25 GHz), the common centre off the fields' grid. The sheet
// shows what was recalled; 25 (2.75 GHz) typed and OK store the recalled
// values, the centre bit for bit, with that edit: transmitter 2 off, as the
// sheet shows it.
TEST_F(WindowsAcrossChanges, EachBoardSheetOpenAcrossARecallShowsItAndItsOkAddsTheEdit) {
  const double recalledCentre = 2450000000.0001234;
  Hold(false, 20, 2.25e9, recalledCentre, false, 0.0f);
  const std::wstring file = SaveAs("recalled.config");
  for (const SheetCase& c : kSheets) {
    SCOPED_TRACE(c.name);
    Hold(true, 15, 1.5e9, 2.4e9, true, -10.0f);
    CWSorvekInstrBoardSheet& sheet = ShowSheet(c.command);
    CWSorvekInstrXmtrPage& page = *sheet.XmtrPage(1);
    sheet.SetActivePage(2);
    ASSERT_EQ(page.GetCheck(c.use), lv::kChecked);
    ASSERT_EQ(page.GetItemText(c.number), c.frequency ? L"1.500" : L"15");

    Recall(file);
    const auto recalled = Settings();
    ASSERT_FALSE(recalled->Xmtr(1).on);
    ASSERT_TRUE(ServeUntil([&] { return page.GetCheck(c.use) == lv::kUnchecked; }))
        << "the sheet still shows transmitter 2 used";
    EXPECT_EQ(page.GetItemText(c.number), c.frequency ? L"2.250" : L"20");
    if (const int freq = sheet.CommonPage()->Layout().frequency; freq != 0 && c.command != kCmdAdrv9009Control) {
      EXPECT_EQ(sheet.CommonPage()->GetItemText(freq), L"2.450");
    }
    EXPECT_FALSE(page.IsModified());

    ASSERT_TRUE(TypeInto(sheet, 2, page, c.number, c.frequency ? QStringLiteral("2.75") : QStringLiteral("25")));
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(sheet, DialogStep::Click(lv::kIdOk)));
    ASSERT_TRUE(ServeUntil([&] { return !sheet.IsVisible(); }));
    ExpectNoErrors();
    const auto s = Settings();
    EXPECT_FALSE(s->Xmtr(1).on) << "transmitter 2 stored used, as the sheet no longer showed it";
    if (c.frequency) {
      EXPECT_EQ(s->Xmtr(1).centerFreq, 2.75e9);
      EXPECT_EQ(s->Xmtr(1).attenuation, 20);
    } else {
      EXPECT_EQ(s->Xmtr(1).attenuation, 25);
      EXPECT_EQ(s->Xmtr(1).centerFreq, 2.25e9);
    }
    EXPECT_TRUE(lv_test::SameBits(&s->xmtrCenterFreq, &recalled->xmtrCenterFreq, 1));
    EXPECT_EQ(s->xmtrCenterFreq, recalledCentre);
    EXPECT_TRUE(s->Xmtr(0).on);
    EXPECT_EQ(s->Xmtr(0).attenuation, 7);
  }
}

// Transmitter Processing open with transmitter 1's gain applied at -10 dB: a
// Recall of a file with the gain off at -7.25 dB shows it off; 12 typed as
// the phase and OK store the recalled record with that phase (its box
// ticked by the typing), every other value as recalled.
TEST_F(WindowsAcrossChanges, TransmitterProcessingOpenAcrossARecallShowsItAndItsOkAddsTheEdit) {
  Hold(true, 15, 1.5e9, 2.4e9, false, -7.25f);
  const std::wstring file = SaveAs("recalled.config");
  Hold(true, 15, 1.5e9, 2.4e9, true, -10.0f);
  CWSorvekXmtrProcSheet& sheet = ShowProcessing();
  CWSorvekXmtrProcPage& page = *sheet.Page(0);
  ASSERT_EQ(page.GetCheck(kIdcXmtrProcApplyGain), lv::kChecked);
  ASSERT_EQ(page.GetItemText(kIdcXmtrProcGain), L"-10.000");

  Recall(file);
  const CQSampleRateMgrSettings recalled = Processing(0);
  ASSERT_FALSE(recalled.gainAdjustOn);
  ASSERT_TRUE(ServeUntil([&] { return page.GetCheck(kIdcXmtrProcApplyGain) == lv::kUnchecked; }))
      << "the sheet still shows the gain applied";
  EXPECT_EQ(page.GetItemText(kIdcXmtrProcGain), L"-7.250");
  EXPECT_FALSE(page.IsModified());
  EXPECT_TRUE(lv::SaveSheetPng(sheet, lv_test::GalleryFolder("app") + "/processing_sheet_across_a_recall.png"));

  ASSERT_TRUE(TypeInto(sheet, 0, page, kIdcXmtrProcPhase, QStringLiteral("12")));
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(sheet, DialogStep::Click(lv::kIdOk)));
  ASSERT_TRUE(ServeUntil([&] { return !sheet.IsVisible(); }));
  ExpectNoErrors();
  CQSampleRateMgrSettings expected = recalled;
  expected.phaseDeg = 12.0f;
  expected.phaseAdjustOn = true;
  EXPECT_EQ(Processing(0), expected);
  EXPECT_FALSE(Processing(0).gainAdjustOn) << "the gain stored applied, as the sheet no longer showed it";
}

// The AD9361 sheet with the user typing transmitter 2's attenuation, the
// caret inside what is typed: a Recall from the main window shows the
// recalled use box and the common page, and leaves the field as the user had
// it (its text, and once the sheet is active again its caret, the keyboard,
// the page shown). Typing goes on there; OK stores the recalled values with
// the typed attenuation.
TEST_F(WindowsAcrossChanges, AFieldBeingTypedInKeepsItsTextCaretAndKeyboardAcrossARecall) {
  Hold(false, 20, 1.5e9, 2.45e9, false, 0.0f);
  const std::wstring file = SaveAs("recalled.config");
  Hold(true, 15, 1.5e9, 2.4e9, true, -10.0f);
  CWSorvekInstrBoardSheet& sheet = ShowSheet(kCmdAd9361Control);
  CWSorvekInstrXmtrPage& page = *sheet.XmtrPage(1);
  ASSERT_TRUE(TypeInto(sheet, 2, page, kIdcAD9361XmtrAtten, QStringLiteral("31")));
  QLineEdit* edit = lv_test::FieldEditOf(page, kIdcAD9361XmtrAtten);
  lv_test::PressKey(Qt::Key_Left);
  ASSERT_EQ(edit->cursorPosition(), 1);

  Recall(file);
  ASSERT_TRUE(ServeUntil([&] { return page.GetCheck(kIdcAD9361XmtrUse) == lv::kUnchecked; }))
      << "the sheet still shows transmitter 2 used";
  EXPECT_EQ(sheet.CommonPage()->GetItemText(kIdcAD9361CommonFreq), L"2.450");
  EXPECT_EQ(edit->text(), QStringLiteral("31")) << "the recall wrote over what the user was typing";
  // The Recall was the main window's: the sheet active again (a click on
  // its frame) has the edit as it was.
  QApplication::setActiveWindow(edit->window());
  EXPECT_TRUE(ServeUntil([&] { return edit->hasFocus(); }));
  EXPECT_EQ(edit->text(), QStringLiteral("31"));
  EXPECT_EQ(edit->cursorPosition(), 1);
  EXPECT_FALSE(edit->hasSelectedText());
  EXPECT_EQ(sheet.GetActiveIndex(), 2);
  EXPECT_TRUE(sheet.IsApplyEnabled()) << "the page lost its edit";
  EXPECT_TRUE(lv::SaveSheetPng(sheet, lv_test::GalleryFolder("app") + "/ad9361_sheet_across_a_recall.png"));

  lv_test::TypeKeys(QStringLiteral("2"));
  EXPECT_EQ(edit->text(), QStringLiteral("321"));
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(sheet, DialogStep::Click(lv::kIdOk)));
  ASSERT_TRUE(ServeUntil([&] { return !sheet.IsVisible(); }));
  ExpectNoErrors();
  const auto s = Settings();
  EXPECT_FALSE(s->Xmtr(1).on);
  EXPECT_EQ(s->Xmtr(1).attenuation, 321);
  EXPECT_EQ(s->xmtrCenterFreq, 2.45e9);
}

// Each kind of field with the user typing in it when a Recall comes, in
// each kind of window: the field keeps what is typed (a number field its
// unit too, a processing step the box the typing ticked) while the rest of
// the window shows what was recalled; OK (Apply) then stores that edit
// with the recalled values.
TEST_F(WindowsAcrossChanges, EachKindOfFieldBeingTypedKeepsItsEditAcrossARecall) {
  std::vector<CQComplex> wave(100, CQComplex(0.5f, 0.25f));
  const std::wstring heldFile = WriteIqbin("held.iqbin", wave);
  const std::wstring recalledFile = WriteIqbin("recalled.iqbin", wave);
  Hold(false, 20, 250e6, 2.45e9, false, -7.25f);
  HoldMore(20.0f, 3.0f, recalledFile);
  const std::wstring file = SaveAs("recalled.config");
  const std::wstring typedFile = WriteIqbin("typed.iqbin", wave);

  struct Case {
    const char* name;
    std::function<lv::Dialog&()> open;  // shows the window with the field's page
    int field;
    QString typed;
    std::function<bool()> refreshed;    // the rest of the window shows the recall
    std::function<void()> confirm;      // OK or Apply
    std::function<void()> expectStored;
    std::function<void()> enter = {};   // how the user enters it, if not by typing
  };
  CWSorvekInstrBoardSheet* sheet = nullptr;
  CWSorvekXmtrProcSheet* processing = nullptr;
  CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
  const auto showSheet = [&](uint32_t command, int page) -> lv::Dialog& {
    sheet = &ShowSheet(command);
    sheet->SetActivePage(page);
    return page == 0 ? static_cast<lv::Dialog&>(*sheet->CommonPage()) : *sheet->XmtrPage(page - 1);
  };
  const auto sheetOk = [&] {
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet, DialogStep::Click(lv::kIdOk)));
    ASSERT_TRUE(ServeUntil([&] { return !sheet->IsVisible(); }));
  };
  const auto xmtr2Off = [&] { return sheet->XmtrPage(1)->GetCheck(sheet->XmtrPage(1)->Layout().use) == lv::kUnchecked; };
  const Case cases[] = {
      {"ad9361 centre", [&]() -> lv::Dialog& { return showSheet(kCmdAd9361Control, 0); }, kIdcAD9361CommonFreq,
       QStringLiteral("2.5"), [&] { return xmtr2Off(); },
       sheetOk,
       [&] {
         EXPECT_EQ(Settings()->xmtrCenterFreq, 2.5e9);
         EXPECT_FALSE(Settings()->Xmtr(1).on);
         EXPECT_EQ(Backoff(), 3.0f);
       }},
      {"ad9361 backoff", [&]() -> lv::Dialog& { return showSheet(kCmdAd9361Control, 0); }, kIdcAD9361CommonBackoff,
       QStringLiteral("4.5"), [&] { return xmtr2Off() && sheet->CommonPage()->GetItemText(kIdcAD9361CommonFreq) == L"2.450"; },
       sheetOk,
       [&] {
         EXPECT_EQ(Backoff(), 4.5f);
         EXPECT_EQ(Settings()->xmtrCenterFreq, 2.45e9);
         EXPECT_FALSE(Settings()->Xmtr(1).on);
       }},
      {"ad9371 file name", [&]() -> lv::Dialog& { return showSheet(kCmdAd9371Control, 1); }, kIdcAD9371XmtrFileName,
       QString::fromStdWString(typedFile), [&] { return xmtr2Off(); }, sheetOk,
       [&] {
         EXPECT_EQ(FileName(0), typedFile);
         EXPECT_FALSE(Settings()->Xmtr(1).on);
       }},
      {"ad9361 file picked with Browse", [&]() -> lv::Dialog& { return showSheet(kCmdAd9361Control, 1); },
       kIdcAD9361XmtrFileName, QString::fromStdWString(typedFile), [&] { return xmtr2Off(); }, sheetOk,
       [&] {
         EXPECT_EQ(FileName(0), typedFile);
         EXPECT_FALSE(Settings()->Xmtr(1).on);
       },
       [&] {
         hooks::PushFileAnswer(typedFile);
         ASSERT_TRUE(lv::ClickControl(*sheet->XmtrPage(0), kIdcAD9361XmtrBrowse));
         ASSERT_TRUE(ServeUntil([] { return hooks::PendingAnswers() == 0; }));
       }},
      {"ad9081 centre in GHz", [&]() -> lv::Dialog& { return showSheet(kCmdAd9081Control, 2); }, kIdcAD9081XmtrFreq,
       QStringLiteral("2.75"),
       [&] {
         return xmtr2Off() && sheet->XmtrPage(1)->GetItemText(kIdcAD9081XmtrFreqUnits) == L"GHz" &&
                sheet->XmtrPage(0)->GetItemText(kIdcAD9081XmtrFileName) == recalledFile;
       },
       sheetOk,
       [&] {
         EXPECT_EQ(Settings()->Xmtr(1).centerFreq, 2.75e9);
         EXPECT_FALSE(Settings()->Xmtr(1).on);
       }},
      {"processing gain",
       [&]() -> lv::Dialog& {
         processing = &ShowProcessing();
         processing->SetActivePage(0);
         return *processing->Page(0);
       },
       kIdcXmtrProcGain, QStringLiteral("-3"),
       [&] {
         return processing->Page(0)->GetItemText(kIdcXmtrProcPhase) == L"20.000" &&
                processing->Page(0)->GetCheck(kIdcXmtrProcApplyGain) == lv::kChecked;
       },
       [&] {
         ASSERT_TRUE(lv_test::RunSheetStepAsUser(*processing, DialogStep::Click(lv::kIdOk)));
         ASSERT_TRUE(ServeUntil([&] { return !processing->IsVisible(); }));
       },
       [&] {
         const CQSampleRateMgrSettings p = Processing(0);
         EXPECT_TRUE(p.gainAdjustOn);
         EXPECT_EQ(p.gainDb, -3.0f);
         EXPECT_EQ(p.phaseDeg, 20.0f);
       }},
      {"single file gain",
       [&]() -> lv::Dialog& {
         EXPECT_TRUE(Command(kCmdAd9081SingleFile));
         EXPECT_TRUE(ServeUntil([&] { return single.IsVisible(); }));
         return single;
       },
       AD9081DacIds(0).gain, QStringLiteral("-3"),
       [&] {
         return single.GetItemText(AD9081DacIds(0).phase) == L"20.000" &&
                single.GetCheck(AD9081DacIds(0).applyGain) == lv::kChecked &&
                single.GetCheck(AD9081DacIds(1).use) == lv::kUnchecked &&
                single.GetItemText(kIdcAD9081DlgFileName) == recalledFile;
       },
       [&] {
         ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgApply));
         ASSERT_TRUE(ServeUntil([&] { return Processing(0).gainAdjustOn; }));
         ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgClose));
       },
       [&] {
         const CQSampleRateMgrSettings p = Processing(0);
         EXPECT_EQ(p.gainDb, -3.0f);
         EXPECT_EQ(p.phaseDeg, 20.0f);
         EXPECT_FALSE(Settings()->Xmtr(1).on);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hold(true, 15, 1.5e9, 2.4e9, false, -10.0f);
    HoldMore(10.0f, 3.0f, heldFile);
    lv::Dialog& dialog = c.open();
    QLineEdit* edit = lv_test::FieldEditOf(dialog, c.field);
    ASSERT_NE(edit, nullptr);
    if (c.enter) {
      c.enter();
    } else {
      ASSERT_TRUE(lv_test::TabInto(edit));
      lv_test::TypeKeys(c.typed);
    }
    ASSERT_EQ(edit->text(), c.typed);

    Recall(file);
    ASSERT_TRUE(ServeUntil(c.refreshed)) << "the window does not show the recall";
    EXPECT_EQ(edit->text(), c.typed) << "the recall wrote over what the user was typing";
    c.confirm();
    ExpectNoErrors();
    c.expectStored();
  }
}

// The AD9361 sheet open at 50 Msps while Instrument > Connect... makes the
// board an ADALM-Pluto: the sheet knows the model, and its OK refuses the
// rate the Pluto cannot run instead of storing it.
TEST_F(WindowsAcrossChanges, TheAd9361SheetOpenAcrossAConnectTakesTheModel) {
  Hold(true, 15, 0.0, 2.4e9, false, 0.0f);
  auto s = Settings();
  s->rateIndex = 22;  // 50 Msps
  Instr().SetParam(static_cast<void*>(s.get()), kInstrSetSettings);
  CWSorvekInstrBoardSheet& sheet = ShowSheet(kCmdAd9361Control);
  auto& common = static_cast<CWSorvekInstrAD9361CommonPage&>(*sheet.CommonPage());
  ASSERT_EQ(common.Model(), kModelFmcomms3);

  CWUIInstrMultiConnDlg& connect = *Main().ConnectionDialog();
  ASSERT_TRUE(Command(kCmdConnect));
  ASSERT_TRUE(ServeUntil([&] { return connect.IsVisible(); }));
  int pluto = -1;
  for (int i = 0; i < connect.GetCount(kIdcInstrConnModel); ++i) {
    if (connect.GetListText(kIdcInstrConnModel, i) == L"ADALM-Pluto 2Rx 2Tx") pluto = i;
  }
  ASSERT_GE(pluto, 0);
  ASSERT_TRUE(lv::RunDialogStep(connect, DialogStep::Pick(kIdcInstrConnModel, pluto)));
  ASSERT_TRUE(lv::ClickControl(connect, kIdcInstrConnApply));
  ASSERT_EQ(Settings()->model, kModelPluto);
  ASSERT_TRUE(ServeUntil([&] { return common.Model() == kModelPluto; })) << "the sheet still takes the board for an FMCOMMS3";

  ASSERT_TRUE(lv_test::RunSheetStepAsUser(sheet, DialogStep::Click(lv::kIdOk)));
  ASSERT_TRUE(ServeUntil([&] { return !shown_->Messages().empty(); }));
  EXPECT_NE(shown_->Messages()[0].find("The maximum sample rate for Pluto"), std::string::npos) << shown_->Messages()[0];
  EXPECT_TRUE(sheet.IsVisible());
}

// Instrument > Connect... open across a Recall shows the recalled board
// address, and its Apply then stores that address, not the one it showed
// before.
TEST_F(WindowsAcrossChanges, TheConnectDialogOpenAcrossARecallShowsTheRecalledAddress) {
  const auto address = [&](const wchar_t* text) {
    auto s = Settings();
    s->SetAllFlags(true);
    s->model = kModelFmcomms3;
    s->connectionType = kConnectionLan;
    s->SetIPAddress(text);
    Instr().SetParam(static_cast<void*>(s.get()), kInstrSetSettings);
  };
  address(L"10.0.0.7");
  const std::wstring file = SaveAs("recalled.config");
  address(L"192.168.2.1");
  CWUIInstrMultiConnDlg& connect = *Main().ConnectionDialog();
  ASSERT_TRUE(Command(kCmdConnect));
  ASSERT_TRUE(ServeUntil([&] { return connect.IsVisible(); }));
  ASSERT_EQ(connect.GetItemText(kIdcInstrConnIpAddress), L"192.168.2.1");

  Recall(file);
  ASSERT_TRUE(ServeUntil([&] { return connect.GetItemText(kIdcInstrConnIpAddress) == L"10.0.0.7"; }))
      << "the dialog still shows " << lv::WideToUtf8(connect.GetItemText(kIdcInstrConnIpAddress));
  ASSERT_TRUE(lv::ClickControl(connect, kIdcInstrConnApply));
  ExpectNoErrors();
  EXPECT_EQ(std::wstring(Settings()->GetIPAddress()), L"10.0.0.7");
}

// The AD9081 Single File Control open on transmitter 1's file while the
// AD9361 sheet's OK takes that file away (its name erased): no transmitter
// has a file, the dialog shows none, and its Apply then gives no DAC the
// file it showed before.
TEST_F(WindowsAcrossChanges, TheSingleFileControlOpenWhenTheLastFileGoesShowsNone) {
  Hold(true, 15, 1.5e9, 2.4e9, false, 0.0f);
  const std::wstring held = WriteIqbin("held.iqbin", std::vector<CQComplex>(100, CQComplex(0.5f, 0.25f)));
  app_->Threads().dataManager->SetParam(held.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
  ASSERT_TRUE(Command(kCmdAd9081SingleFile));
  ASSERT_TRUE(ServeUntil([&] { return single.IsVisible(); }));
  ASSERT_EQ(single.GetItemText(kIdcAD9081DlgFileName), held);
  ASSERT_EQ(single.GetItemText(kIdcAD9081DlgPoints), L"100");

  CWSorvekInstrBoardSheet& sheet = ShowSheet(kCmdAd9361Control);
  sheet.SetActivePage(1);
  QLineEdit* name = lv_test::FieldEditOf(*sheet.XmtrPage(0), kIdcAD9361XmtrFileName);
  ASSERT_TRUE(lv_test::TabInto(name));
  lv_test::PressKey(Qt::Key_Backspace);
  ASSERT_TRUE(name->text().isEmpty());
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(sheet, DialogStep::Click(lv::kIdOk)));
  ASSERT_EQ(FileName(0), L"");
  ASSERT_TRUE(ServeUntil([&] { return single.GetItemText(kIdcAD9081DlgFileName).empty(); }))
      << "the dialog still shows the file no transmitter has";
  EXPECT_EQ(single.GetItemText(kIdcAD9081DlgPoints), L"");
  ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgApply));
  ExpectNoErrors();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(FileName(k), L"") << "DAC " << k;
}

// Windows open while another window stores: the AD9361 sheet while the
// AD9371 sheet's OK turns transmitter 2 off at 33 dB, and Transmitter
// Processing while the AD9081 Single File Control's Apply gives DAC 0 a
// gain of -4.5 dB. Each shows what the other stored.
TEST_F(WindowsAcrossChanges, AWindowOpenAcrossAnotherWindowsOkShowsWhatItStored) {
  Hold(true, 15, 1.5e9, 2.4e9, false, -10.0f);
  CWSorvekInstrBoardSheet& ad9361 = ShowSheet(kCmdAd9361Control);
  CWSorvekInstrXmtrPage& page = *ad9361.XmtrPage(1);
  ASSERT_EQ(page.GetCheck(kIdcAD9361XmtrUse), lv::kChecked);
  CWSorvekXmtrProcSheet& processing = ShowProcessing();
  ASSERT_EQ(processing.Page(0)->GetCheck(kIdcXmtrProcApplyGain), lv::kUnchecked);

  CWSorvekInstrBoardSheet& ad9371 = ShowSheet(kCmdAd9371Control);
  CWSorvekInstrXmtrPage& other = *ad9371.XmtrPage(1);
  ad9371.SetActivePage(2);
  ASSERT_TRUE(lv::RunDialogStep(other, DialogStep::Check(kIdcAD9371XmtrUse, lv::kUnchecked)));
  ASSERT_TRUE(TypeInto(ad9371, 2, other, kIdcAD9371XmtrAtten, QStringLiteral("33")));
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(ad9371, DialogStep::Click(lv::kIdOk)));
  ASSERT_TRUE(ServeUntil([&] { return page.GetCheck(kIdcAD9361XmtrUse) == lv::kUnchecked; }))
      << "the AD9361 sheet still shows transmitter 2 used";
  EXPECT_EQ(page.GetItemText(kIdcAD9361XmtrAtten), L"33");

  CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
  ASSERT_TRUE(Command(kCmdAd9081SingleFile));
  ASSERT_TRUE(ServeUntil([&] { return single.IsVisible(); }));
  QLineEdit* gain = lv_test::FieldEditOf(single, AD9081DacIds(0).gain);
  ASSERT_TRUE(lv_test::TabInto(gain));
  lv_test::TypeKeys(QStringLiteral("-4.5"));
  ASSERT_EQ(single.GetCheck(AD9081DacIds(0).applyGain), lv::kChecked);
  ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgApply));
  ASSERT_TRUE(ServeUntil([&] { return Processing(0).gainAdjustOn; }));
  ASSERT_TRUE(
      ServeUntil([&] { return processing.Page(0)->GetCheck(kIdcXmtrProcApplyGain) == lv::kChecked; }))
      << "Transmitter Processing still shows the gain off";
  EXPECT_EQ(processing.Page(0)->GetItemText(kIdcXmtrProcGain), L"-4.500");
  ExpectNoErrors();
}

}  // namespace

namespace {

// The fake board answers every request late, and a Recall is given while a
// Start writes to it: the AD9361 sheet and Transmitter Processing, open,
// read what was recalled while the Start goes on (the workers answer those
// reads between the pass's board requests), and their OKs with nothing
// typed then keep it, bit for bit.
TEST_F(WindowsAcrossChangesDuringAStart, WindowsReadTheRecallWhileTheStartWorksAndTheirOkKeepIt) {
  ChooseTwoWaveformsOnTheBoard();
  Hold(true, 20, 0.0, 2.45e9, false, -7.25f);
  const std::wstring file = SaveAs("recalled.config");
  Hold(true, 15, 0.0, 2.4e9, true, -10.0f);
  CWSorvekInstrBoardSheet& sheet = ShowSheet(kCmdAd9361Control);
  CWSorvekXmtrProcSheet& processing = ShowProcessing();
  ASSERT_EQ(sheet.XmtrPage(1)->GetItemText(kIdcAD9361XmtrAtten), L"15");
  ASSERT_EQ(processing.Page(0)->GetCheck(kIdcXmtrProcApplyGain), lv::kChecked);

  fake_->SetKeepAlive(true);
  fake_->SetStallAll(lv_test::QuickOrLong(50, 300));
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITE", 0); }, 60000))
      << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_FALSE(fake_->WaitForEvent("OPEN", 0)) << "the Start went faster than the moment chosen";
  Recall(file);
  const auto recalled = Settings();
  const CQSampleRateMgrSettings recalledProcessing = Processing(0);
  ASSERT_EQ(recalled->Xmtr(1).attenuation, 20);
  ASSERT_TRUE(ServeUntil([&] {
    return sheet.XmtrPage(1)->GetItemText(kIdcAD9361XmtrAtten) == L"20" &&
           processing.Page(0)->GetCheck(kIdcXmtrProcApplyGain) == lv::kUnchecked;
  })) << "the windows still show the settings before the Recall";
  EXPECT_EQ(processing.Page(0)->GetItemText(kIdcXmtrProcGain), L"-7.250");
  EXPECT_EQ(sheet.CommonPage()->GetItemText(kIdcAD9361CommonFreq), L"2.450");

  ASSERT_TRUE(lv_test::RunSheetStepAsUser(sheet, DialogStep::Click(lv::kIdOk)));
  ASSERT_TRUE(ServeUntil([&] { return !sheet.IsVisible(); }));
  ASSERT_TRUE(lv_test::RunSheetStepAsUser(processing, DialogStep::Click(lv::kIdOk)));
  ASSERT_TRUE(ServeUntil([&] { return !processing.IsVisible(); }));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITEBUF", 0) || !shown_->Messages().empty(); }, 60000));
  ExpectNoErrors();
  const auto s = Settings();
  EXPECT_EQ(s->Xmtr(1).attenuation, 20);
  EXPECT_TRUE(lv_test::SameBits(&s->xmtrCenterFreq, &recalled->xmtrCenterFreq, 1));
  EXPECT_EQ(Processing(0), recalledProcessing);

  ASSERT_TRUE(Command(kCmdStop));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("EXIT", 0); }, 10000));
}

}  // namespace
