// Windows left open while the settings they show change elsewhere, in the
// program object on the offscreen platform: File > Recall Settings, another
// sheet's OK, the AD9081 Single File Control's Apply. A window shows what the
// next Start will use: each open board sheet, Transmitter Processing and the
// AD9081 Single File Control shows the new values, a field the user is
// typing in keeps its text, its caret and the keyboard, and an OK with one
// edit then stores the new values (bit for bit where the user left them)
// plus that edit. A table over every settings window, each kind of control,
// each way of changing it and each cause of a read again: what the user
// changed stays, whatever else happens, and the OK stores exactly that. A
// second table over every window and kind of control takes three roads
// (a change applied and taken back; a change across a Recall that moves the
// stored value, taken back; a change applied and a Recall that brings the
// earlier values back): the window shows what is stored, and its OK stores
// what it shows.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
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
#include "platform/gui/modal_bridge.h"
#include "platform/gui/popup_menu.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "tests/app/main_window/app_fixture.h"
#include "tests/support/bits.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"
#include "tests/support/long_suite.h"
#include "tests/support/sheet_press.h"
#include "workers/gui/field_text.h"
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

namespace {

// ---- A window never undoes what the user changed in it ----------------------
//
// Each settings window (each board sheet, Transmitter Processing, the AD9081
// Single File Control, Connect) with one of its controls changed by the user
// in one way (typed and then its page left or another button pressed, a
// click, a pick from a list, a unit chosen, a file picked with Browse, an
// address typed), then settings read again for each cause: another window's
// OK or Apply that changes what the window shows, one that changes nothing it
// shows, a Recall that changes it. The user's change stays, an untouched
// control (the window's witness) shows the new stored value, and the
// window's OK stores exactly the user's change over the new values.

// Everything the settings windows show, as the workers hold it.
struct Stored {
  int32_t model = 0;
  int32_t connectionType = 0;
  std::wstring address;
  double xmtrCentre = 0.0;
  double rcvrCentre = 0.0;
  int32_t rateIndex = 0;
  std::array<bool, 4> on{};
  std::array<int32_t, 4> atten{};
  std::array<double, 4> centre{};
  bool autoBackoff = false;
  float backoff = 0.0f;
  std::array<std::wstring, 4> names;
  std::array<CQSampleRateMgrSettings, 4> processing;
  bool operator==(const Stored&) const = default;
};

// The fields in which two records differ, with both values.
std::string Differences(const Stored& got, const Stored& want) {
  std::string out;
  const auto add = [&out](const std::string& name, const std::string& a, const std::string& b) {
    if (a != b) out += "\n  " + name + ": " + a + " (expected " + b + ")";
  };
  const auto num = [](double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::string(text);
  };
  add("model", num(got.model), num(want.model));
  add("connection", num(got.connectionType), num(want.connectionType));
  add("address", lv::WideToUtf8(got.address), lv::WideToUtf8(want.address));
  add("transmit centre", num(got.xmtrCentre), num(want.xmtrCentre));
  add("receive centre", num(got.rcvrCentre), num(want.rcvrCentre));
  add("rate index", num(got.rateIndex), num(want.rateIndex));
  add("automatic backoff", num(got.autoBackoff), num(want.autoBackoff));
  add("backoff", num(got.backoff), num(want.backoff));
  for (size_t k = 0; k < 4; ++k) {
    const std::string x = "xmtr " + std::to_string(k + 1) + " ";
    add(x + "on", num(got.on[k]), num(want.on[k]));
    add(x + "attenuation", num(got.atten[k]), num(want.atten[k]));
    add(x + "centre", num(got.centre[k]), num(want.centre[k]));
    add(x + "file", lv::WideToUtf8(got.names[k]), lv::WideToUtf8(want.names[k]));
    const CQSampleRateMgrSettings& a = got.processing[k];
    const CQSampleRateMgrSettings& b = want.processing[k];
    add(x + "interpolation", num(a.interpolationOn) + " " + num(a.interpolationRate),
        num(b.interpolationOn) + " " + num(b.interpolationRate));
    add(x + "frequency shift", num(a.freqShiftOn) + " " + num(a.freqShift), num(b.freqShiftOn) + " " + num(b.freqShift));
    add(x + "time shift", num(a.timeShiftOn) + " " + num(a.timeDelay), num(b.timeShiftOn) + " " + num(b.timeDelay));
    add(x + "phase", num(a.phaseAdjustOn) + " " + num(a.phaseDeg), num(b.phaseAdjustOn) + " " + num(b.phaseDeg));
    add(x + "gain", num(a.gainAdjustOn) + " " + num(a.gainDb), num(b.gainAdjustOn) + " " + num(b.gainDb));
    if (out.empty() && !(a == b)) out += "\n  " + x + "processing (a field no window shows)";
  }
  return out;
}

void PrintTo(const Stored& s, std::ostream* out) { *out << "the stored settings" << Differences(s, Stored{}); }

// The causes of a read again.
enum class Cause { kOtherChangesIt, kOtherChangesNothingItShows, kRecall };
const char* CauseName(Cause c) {
  switch (c) {
    case Cause::kOtherChangesIt: return "another window's OK changes what it shows";
    case Cause::kOtherChangesNothingItShows: return "another window's OK changes nothing it shows";
    case Cause::kRecall: return "a Recall changes it";
  }
  return "";
}

// One window: how it is opened, confirmed and found, its witness (an
// untouched control: its text now, and the text for a record), and the
// other windows' OKs that change what it shows (none: no other window
// stores what it shows) and that change nothing it shows.
struct Window {
  const char* name;
  std::function<void()> open;
  std::function<void()> ok;
  std::wstring title;
  std::function<std::wstring()> witness;
  std::function<std::wstring(const Stored&)> witnessOf;
  std::function<void()> otherChangesIt;
  std::function<void()> otherChangesNothing;
  // The rate index it shows as stored (a board sheet's list has no entry
  // for another family's index: its OK would store the entry it shows).
  int32_t rateIndex = 1;
};

// The windows of the table, in the order Windows() gives them.
enum : size_t { kAd9361, kAd9371, kAdrv9009, kAd9081, kAd9082, kProcessing, kSingle, kConnect };

// What the windows show first in the tables below (the rate left to each
// table): an FMCOMMS3 on the network, two transmitters on with the file,
// and a processing step on, each value unlike the defaults.
Stored HeldAtFirst(const std::wstring& heldFile) {
  Stored held;
  held.model = kModelFmcomms3;
  held.connectionType = kConnectionLan;
  held.address = L"192.168.2.1";
  held.xmtrCentre = 2.4e9;
  held.rcvrCentre = 2.4e9;
  held.on = {true, true, false, false};
  held.atten = {10, 15, 0, 0};
  held.centre = {1.5e9, 1.6e9, 1.7e9, 1.8e9};
  held.autoBackoff = true;
  held.backoff = 3.0f;
  held.names = {heldFile, heldFile, L"", L""};
  held.processing[0].phaseAdjustOn = true;
  held.processing[0].phaseDeg = 10.0f;
  return held;
}

class UserChangesAcrossReadsAgain : public Across<lv_test::AppFixture> {
 protected:
  // The settings windows of the table: what each is and how it is used.
  std::vector<Window> Windows() {
    CWSorvekXmtrProcSheet* processing = Main().ProcessingSheet();
    CWSorvekInstrAD9081Dlg* single = Main().AD9081SingleFileDialog();
    CWUIInstrMultiConnDlg* connect = Main().ConnectionDialog();
    const auto ghz = [](double hertz) {
      return lv_fields::FormatFieldNumber(hertz / 1e9, {3, lv_fields::kHertzResolution}, 1e9);
    };
    const auto mhz = [](double hertz) {
      return lv_fields::FormatFieldNumber(hertz / 1e6, {3, lv_fields::kHertzResolution}, 1e6);
    };

    const std::wstring otherFile = WriteIqbin("other.iqbin", std::vector<CQComplex>(100, CQComplex(0.5f, 0.25f)));
    const auto sheetWindow = [this, ghz, otherFile](const char* name, uint32_t command, int32_t rateIndex, bool centre) {
      CWSorvekInstrBoardSheet* sheet = Main().BoardSheet(command);
      return Window{
          name,
          [this, command] { ShowSheet(command); },
          [this, sheet] {
            ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet, DialogStep::Click(lv::kIdOk)));
            ASSERT_TRUE(ServeUntil([&] { return !sheet->IsVisible(); }));
          },
          sheet->GetCaption(),
          [sheet, centre] {
            const CQXmtrPageLayout& l = sheet->XmtrPage(1)->Layout();
            return sheet->XmtrPage(1)->GetItemText(centre ? l.number : l.fileName);
          },
          [centre, ghz](const Stored& s) { return centre ? ghz(s.centre[1]) : s.names[1]; },
          [this, otherFile] { SingleFileApplyAnotherFile(otherFile); },
          [this] { ProcessingOk(); },
          rateIndex};
    };
    return {
        sheetWindow("AD9361 sheet", kCmdAd9361Control, 1, false),
        sheetWindow("AD9371 sheet", kCmdAd9371Control, 100, false),
        sheetWindow("ADRV9009 sheet", kCmdAdrv9009Control, 200, false),
        sheetWindow("AD9081 sheet", kCmdAd9081Control, 400, true),
        sheetWindow("AD9082 sheet", kCmdAd9082Control, 401, true),
        Window{"Transmitter Processing",
               [this] { ShowProcessing(); },
               [=, this] {
                 ASSERT_TRUE(lv_test::RunSheetStepAsUser(*processing, DialogStep::Click(lv::kIdOk)));
                 ASSERT_TRUE(ServeUntil([&] { return !processing->IsVisible(); }));
               },
               L"Transmitter Processing",
               [=, this] { return processing->Page(1)->GetItemText(kIdcXmtrProcGain); },
               [](const Stored& s) {
                 return lv_fields::FormatFieldNumber(s.processing[1].gainDb, {3, lv_fields::kLevelResolution}, 1.0, true);
               },
               [this] { SingleFileApply(); },
               [this] { Ad9361SheetOk(); }},
        Window{"AD9081 Single File Control",
               [=, this] {
                 ASSERT_TRUE(Command(kCmdAd9081SingleFile));
                 ASSERT_TRUE(ServeUntil([&] { return single->IsVisible(); }));
               },
               [=, this] {
                 ASSERT_TRUE(lv::ClickControl(*single, kIdcAD9081DlgApplyAndClose));
                 ASSERT_TRUE(ServeUntil([&] { return !single->IsVisible(); }));
               },
               L"AD9081 Single File",
               [=, this] { return single->GetItemText(AD9081DacIds(2).centerFreq); },
               [mhz](const Stored& s) { return mhz(s.centre[2]); },
               [this] {
                 CWSorvekInstrBoardSheet& other = ShowSheet(kCmdAd9081Control);
                 ASSERT_TRUE(TypeInto(other, 3, *other.XmtrPage(2), kIdcAD9081XmtrFreq, QStringLiteral("2.1")));
                 ASSERT_TRUE(lv_test::RunSheetStepAsUser(other, DialogStep::Click(lv::kIdOk)));
                 ASSERT_TRUE(ServeUntil([&] { return !other.IsVisible(); }));
               },
               [this] { Ad9361SheetOk(); }},
        Window{"Connect",
               [=, this] {
                 ASSERT_TRUE(Command(kCmdConnect));
                 ASSERT_TRUE(ServeUntil([&] { return connect->IsVisible(); }));
               },
               [=, this] {
                 ASSERT_TRUE(lv::ClickControl(*connect, kIdcInstrConnApply));
                 ASSERT_TRUE(ServeUntil([&] { return !connect->IsVisible(); }));
               },
               L"Instrument Connection",
               [=, this] { return connect->GetItemText(kIdcInstrConnIpAddress); },
               [](const Stored& s) { return s.address; },
               {},
               [this] { Ad9361SheetOk(); }},
    };
  }
  Stored Read() {
    Stored s;
    const auto record = Settings();
    EXPECT_TRUE(record);
    if (!record) return s;
    s.model = record->model;
    s.connectionType = record->connectionType;
    s.address = record->GetIPAddress() != nullptr ? record->GetIPAddress() : L"";
    s.xmtrCentre = record->xmtrCenterFreq;
    s.rcvrCentre = record->rcvrCenterFreq;
    s.rateIndex = record->rateIndex;
    for (int k = 0; k < 4; ++k) {
      s.on[k] = record->Xmtr(k).on;
      s.atten[k] = record->Xmtr(k).attenuation;
      s.centre[k] = record->Xmtr(k).centerFreq;
      s.names[k] = FileName(k);
      s.processing[k] = Processing(k);
    }
    Instr().GetParam(&s.autoBackoff, kInstrGetAutoBackoff);
    s.backoff = Backoff();
    return s;
  }
  void Store(const Stored& s) {
    auto record = Settings();
    ASSERT_TRUE(record);
    record->SetAllFlags(true);
    record->model = s.model;
    record->connectionType = s.connectionType;
    record->SetIPAddress(s.address.c_str());
    record->xmtrCenterFreq = s.xmtrCentre;
    record->rcvrCenterFreq = s.rcvrCentre;
    record->rateIndex = s.rateIndex;
    for (int k = 0; k < 4; ++k) {
      record->Xmtr(k).on = s.on[k];
      record->Xmtr(k).attenuation = s.atten[k];
      record->Xmtr(k).centerFreq = s.centre[k];
      app_->Threads().dataManager->SetParam(s.names[k].c_str(), CWMultiDataMgrThread::kParamFileName, k);
      CQSampleRateMgrSettings p = s.processing[k];
      Engine().SetParam(static_cast<void*>(&p), kEngineParamProcessing, k);
    }
    Instr().SetParam(static_cast<void*>(record.get()), kInstrSetSettings);
    Instr().SetParam(s.autoBackoff, kInstrSetAutoBackoff);
    Instr().SetParam(s.backoff, kInstrSetBackoff);
    ASSERT_EQ(Read(), s) << Differences(Read(), s);
  }
  // Serves until every read again posted so far has been done.
  void Settle() {
    bool done = false;
    lv::RunAfter(0, [&done] { lv::DeferWhileModal([&done] { done = true; }); });
    ASSERT_TRUE(ServeUntil([&] { return done; }));
  }
  // What a window holds: every field's text, box, list entry and button
  // caption, in its widgets' order.
  static std::vector<std::string> Holds(const QWidget* window) {
    // Its own widgets, not those of a dialog it owns (Browse's).
    std::vector<std::string> out;
    for (const QLineEdit* e : window->findChildren<QLineEdit*>()) {
      if (e->window() == window) out.push_back("field " + e->text().toStdString());
    }
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (b->window() == window) out.push_back("button " + b->text().toStdString() + (b->isChecked() ? " on" : " off"));
    }
    for (const QComboBox* c : window->findChildren<QComboBox*>()) {
      if (c->window() == window) out.push_back("list " + std::to_string(c->currentIndex()));
    }
    return out;
  }
  static QWidget* ShownWindow(const std::wstring& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QString::fromStdWString(title)) return w;
    }
    return nullptr;
  }
  // A unit chosen from the unit button's menu (0: the menu dismissed).
  static void ChooseUnit(lv::Dialog& page, int button, uint32_t command) {
    lv::AnswerNextPopupMenu([command](const lv::ShownPopupMenu&) { return command; });
    const lv::Rect r = page.GetItemRect(button);
    ASSERT_TRUE(lv::MouseClickControl(page, button, lv::Point{r.Width() / 2, r.Height() / 2}));
  }
  // Browse pressed, its file dialog answered with path ("": cancelled).
  static void Browse(lv::Dialog& dialog, int button, const std::wstring& path) {
    hooks::PushFileAnswer(path);
    ASSERT_TRUE(lv::ClickControl(dialog, button));
    ASSERT_TRUE(ServeUntil([] { return hooks::PendingAnswers() == 0; }));
  }
  // The AD9361 sheet's OK with transmitter 1's attenuation typed: it
  // changes nothing Transmitter Processing, the AD9081 Single File Control
  // or Connect shows.
  void Ad9361SheetOk() {
    CWSorvekInstrBoardSheet& other = ShowSheet(kCmdAd9361Control);
    ASSERT_TRUE(TypeInto(other, 1, *other.XmtrPage(0), kIdcAD9361XmtrAtten, QStringLiteral("33")));
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(other, DialogStep::Click(lv::kIdOk)));
    ASSERT_TRUE(ServeUntil([&] { return !other.IsVisible(); }));
  }
  // Transmitter Processing's OK with transmitter 1's phase typed: it changes
  // nothing a board sheet shows.
  void ProcessingOk() {
    CWSorvekXmtrProcSheet& other = ShowProcessing();
    ASSERT_TRUE(TypeInto(other, 0, *other.Page(0), kIdcXmtrProcPhase, QStringLiteral("33")));
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(other, DialogStep::Click(lv::kIdOk)));
    ASSERT_TRUE(ServeUntil([&] { return !other.IsVisible(); }));
  }
  // The AD9081 Single File Control's Apply and Close with another file
  // typed (every used DAC's) and DAC 1's centre typed: it changes what
  // every board sheet shows.
  void SingleFileApplyAnotherFile(const std::wstring& path) {
    CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
    ASSERT_TRUE(Command(kCmdAd9081SingleFile));
    ASSERT_TRUE(ServeUntil([&] { return single.IsVisible(); }));
    ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(single, kIdcAD9081DlgFileName)));
    lv_test::TypeKeys(QString::fromStdWString(path));
    ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(single, AD9081DacIds(1).centerFreq)));
    lv_test::TypeKeys(QStringLiteral("1700"));
    ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgApplyAndClose));
    ASSERT_TRUE(ServeUntil([&] { return !single.IsVisible(); }));
  }
  // The AD9081 Single File Control's Apply and Close with DAC 1's gain typed.
  void SingleFileApply() {
    CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
    ASSERT_TRUE(Command(kCmdAd9081SingleFile));
    ASSERT_TRUE(ServeUntil([&] { return single.IsVisible(); }));
    ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(single, AD9081DacIds(1).gain)));
    lv_test::TypeKeys(QStringLiteral("-4.5"));
    ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgApplyAndClose));
    ASSERT_TRUE(ServeUntil([&] { return !single.IsVisible(); }));
  }
  void HideAll() {
    for (uint32_t command : {kCmdAd9081Control, kCmdAd9082Control, kCmdAd9361Control, kCmdAd9371Control,
                             kCmdAdrv9009Control}) {
      if (Main().BoardSheet(command)->IsVisible()) Main().BoardSheet(command)->ShowWindow(false);
    }
    if (Main().ProcessingSheet()->IsVisible()) Main().ProcessingSheet()->ShowWindow(false);
    if (Main().AD9081SingleFileDialog()->IsVisible()) Main().AD9081SingleFileDialog()->ShowWindow(false);
    if (Main().ConnectionDialog()->IsVisible()) Main().ConnectionDialog()->ShowWindow(false);
  }
};

TEST_F(UserChangesAcrossReadsAgain, EveryWindowKeepsWhatTheUserChangedAndItsOkStoresExactlyThat) {
  std::vector<CQComplex> wave(100, CQComplex(0.5f, 0.25f));
  const std::wstring heldFile = WriteIqbin("held.iqbin", wave);
  const std::wstring recalledFile = WriteIqbin("recalled.iqbin", wave);
  const std::wstring pickedFile = WriteIqbin("picked.iqbin", wave);

  // What the windows show first, and what the Recall brings: every value a
  // witness shows differs, and so do the values the rows change.
  Stored held = HeldAtFirst(heldFile);
  held.rateIndex = 1;
  Stored recalled = held;
  recalled.model = kModelAd9371;
  recalled.address = L"10.0.0.7";
  recalled.xmtrCentre = 2.45e9;
  recalled.rcvrCentre = 2.45e9;
  recalled.rateIndex = 2;
  recalled.atten = {11, 20, 0, 0};
  recalled.centre = {1.55e9, 2.25e9, 1.9e9, 1.8e9};
  recalled.names = {recalledFile, recalledFile, L"", L""};
  recalled.processing[0].phaseDeg = 20.0f;
  recalled.processing[0].gainDb = -7.25f;
  recalled.processing[1].gainAdjustOn = true;
  recalled.processing[1].gainDb = -2.0f;

  CWSorvekInstrBoardSheet& ad9361 = *Main().BoardSheet(kCmdAd9361Control);
  CWSorvekInstrBoardSheet& ad9371 = *Main().BoardSheet(kCmdAd9371Control);
  CWSorvekInstrBoardSheet& adrv9009 = *Main().BoardSheet(kCmdAdrv9009Control);
  CWSorvekInstrBoardSheet& ad9081 = *Main().BoardSheet(kCmdAd9081Control);
  CWSorvekInstrBoardSheet& ad9082 = *Main().BoardSheet(kCmdAd9082Control);
  CWSorvekXmtrProcSheet& processing = *Main().ProcessingSheet();
  CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
  CWUIInstrMultiConnDlg& connect = *Main().ConnectionDialog();
  const std::vector<Window> windows = Windows();
  // The file each window's Recall recalls: its rate index as it shows it.
  std::vector<std::wstring> recallFiles;
  for (const Window& w : windows) {
    Stored r = recalled;
    r.rateIndex = w.rateIndex;
    ASSERT_NO_FATAL_FAILURE(Store(r));
    recallFiles.push_back(SaveAs(("recalled-" + std::to_string(recallFiles.size()) + ".config").c_str()));
  }

  // One change of the user's: the window, what the user does, whether the
  // window holds it, and what it changes in the stored settings; a row may
  // name its own witness (Connect's address row: the model).
  struct Row {
    const char* name;
    size_t window;
    std::function<void()> change;
    std::function<bool()> kept;
    std::function<void(Stored&)> apply;
    std::function<std::wstring()> witness = {};
    std::function<std::wstring(const Stored&)> witnessOf = {};
  };
  const auto attenTyped = [&](CWSorvekInstrBoardSheet& sheet, int id, std::function<void()> then) {
    return [&sheet, id, then, this] {
      ASSERT_TRUE(TypeInto(sheet, 1, *sheet.XmtrPage(0), id, QStringLiteral("17")));
      then();
    };
  };
  const auto attenKept = [&](CWSorvekInstrBoardSheet& sheet, int id) {
    return [&sheet, id] { return sheet.XmtrPage(0)->GetItemText(id) == L"17"; };
  };
  const auto useClicked = [&](CWSorvekInstrBoardSheet& sheet, int xmtr) {
    return [&sheet, xmtr] {
      sheet.SetActivePage(xmtr + 1);
      ASSERT_TRUE(lv::ClickControl(*sheet.XmtrPage(xmtr), sheet.XmtrPage(xmtr)->Layout().use));
    };
  };
  const auto useKept = [&](CWSorvekInstrBoardSheet& sheet, int xmtr, int state) {
    return [&sheet, xmtr, state] { return sheet.XmtrPage(xmtr)->GetCheck(sheet.XmtrPage(xmtr)->Layout().use) == state; };
  };
  CWSorvekInstrCommonPage& ad9361Common = *ad9361.CommonPage();
  const std::vector<Row> rows = {
      {"attenuation typed, its page left", kAd9361,
       attenTyped(ad9361, kIdcAD9361XmtrAtten, [&] { ad9361.SetActivePage(2); }),
       attenKept(ad9361, kIdcAD9361XmtrAtten), [](Stored& s) { s.atten[0] = 17; }},
      {"attenuation typed, Browse pressed and cancelled", kAd9361,
       attenTyped(ad9361, kIdcAD9361XmtrAtten, [&] { Browse(*ad9361.XmtrPage(0), kIdcAD9361XmtrBrowse, L""); }),
       attenKept(ad9361, kIdcAD9361XmtrAtten), [](Stored& s) { s.atten[0] = 17; }},
      {"Xmtr 2 not used (a click)", kAd9361, useClicked(ad9361, 1), useKept(ad9361, 1, lv::kUnchecked),
       [](Stored& s) { s.on[1] = false; }},
      {"a file picked with Browse, its page left", kAd9361,
       [&] {
         ad9361.SetActivePage(1);
         Browse(*ad9361.XmtrPage(0), kIdcAD9361XmtrBrowse, pickedFile);
         ad9361.SetActivePage(0);
       },
       [&] { return ad9361.XmtrPage(0)->GetItemText(kIdcAD9361XmtrFileName) == pickedFile; },
       [&](Stored& s) { s.names[0] = pickedFile; }},
      {"transmit frequency typed and MHz chosen with its unit button", kAd9361,
       [&] {
         ASSERT_TRUE(TypeInto(ad9361, 0, ad9361Common, kIdcAD9361CommonFreq, QStringLiteral("2440")));
         ChooseUnit(ad9361Common, kIdcAD9361CommonFreqUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kMHz));
       },
       [&] {
         return ad9361Common.GetItemText(kIdcAD9361CommonFreq) == L"2440" &&
                ad9361Common.GetItemText(kIdcAD9361CommonFreqUnits) == L"MHz";
       },
       [](Stored& s) { s.xmtrCentre = 2.44e9; }},
      {"automatic backoff unticked and a backoff typed, the page left", kAd9361,
       [&] {
         ad9361.SetActivePage(0);
         ASSERT_TRUE(lv::ClickControl(ad9361Common, kIdcAD9361CommonAutoBackoff));
         ASSERT_TRUE(TypeInto(ad9361, 0, ad9361Common, kIdcAD9361CommonBackoff, QStringLiteral("5")));
         ad9361.SetActivePage(1);
       },
       [&] {
         return ad9361Common.GetCheck(kIdcAD9361CommonAutoBackoff) == lv::kUnchecked &&
                ad9361Common.GetItemText(kIdcAD9361CommonBackoff) == L"5";
       },
       [](Stored& s) {
         s.autoBackoff = false;
         s.backoff = 5.0f;
       }},
      {"a configuration picked from the list", kAd9361,
       [&] {
         ad9361.SetActivePage(0);
         ASSERT_TRUE(lv::RunDialogStep(ad9361Common, DialogStep::Pick(kIdcAD9361CommonConfig, 3)));
       },
       [&] { return ad9361Common.GetCurSel(kIdcAD9361CommonConfig) == 3; },
       [](Stored& s) { s.rateIndex = 4; }},  // "10 Msps"
      {"Xmtr 2 not used (a click)", kAd9371, useClicked(ad9371, 1), useKept(ad9371, 1, lv::kUnchecked),
       [](Stored& s) { s.on[1] = false; }},
      {"transmit frequency typed, the page left", kAd9371,
       [&] {
         ASSERT_TRUE(TypeInto(ad9371, 0, *ad9371.CommonPage(), kIdcAD9371CommonFreq, QStringLiteral("2.3")));
         ad9371.SetActivePage(1);
       },
       [&] { return ad9371.CommonPage()->GetItemText(kIdcAD9371CommonFreq) == L"2.3"; },
       [](Stored& s) { s.xmtrCentre = 2.3e9; }},
      {"attenuation typed, its page left", kAdrv9009,
       attenTyped(adrv9009, kIdcADRV9009XmtrAtten, [&] { adrv9009.SetActivePage(0); }),
       attenKept(adrv9009, kIdcADRV9009XmtrAtten), [](Stored& s) { s.atten[0] = 17; }},
      {"centre frequency typed, its unit button pressed and its menu dismissed", kAdrv9009,
       [&] {
         ASSERT_TRUE(TypeInto(adrv9009, 0, *adrv9009.CommonPage(), kIdcADRV9009CommonFreq, QStringLiteral("2.3")));
         ChooseUnit(*adrv9009.CommonPage(), kIdcADRV9009CommonFreqUnits, 0);
       },
       [&] { return adrv9009.CommonPage()->GetItemText(kIdcADRV9009CommonFreq) == L"2.3"; },
       [](Stored& s) {
         s.xmtrCentre = 2.3e9;
         s.rcvrCentre = 2.3e9;
       }},
      {"Xmtr 1 centre typed and MHz chosen with its unit button", kAd9081,
       [&] {
         ASSERT_TRUE(TypeInto(ad9081, 1, *ad9081.XmtrPage(0), kIdcAD9081XmtrFreq, QStringLiteral("1450")));
         ChooseUnit(*ad9081.XmtrPage(0), kIdcAD9081XmtrFreqUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kMHz));
       },
       [&] {
         return ad9081.XmtrPage(0)->GetItemText(kIdcAD9081XmtrFreq) == L"1450" &&
                ad9081.XmtrPage(0)->GetItemText(kIdcAD9081XmtrFreqUnits) == L"MHz";
       },
       [](Stored& s) { s.centre[0] = 1.45e9; }},
      {"Xmtr 2's file picked with Browse", kAd9081,
       [&] {
         ad9081.SetActivePage(2);
         Browse(*ad9081.XmtrPage(1), kIdcAD9081XmtrBrowse, pickedFile);
       },
       [&] { return ad9081.XmtrPage(1)->GetItemText(kIdcAD9081XmtrFileName) == pickedFile; },
       [&](Stored& s) { s.names[1] = pickedFile; }},
      {"Xmtr 3 used (a click) and its file picked with Browse", kAd9081,
       [&] {
         useClicked(ad9081, 2)();
         Browse(*ad9081.XmtrPage(2), kIdcAD9081XmtrBrowse, pickedFile);
       },
       [&] {
         return ad9081.XmtrPage(2)->GetCheck(kIdcAD9081XmtrUse) == lv::kChecked &&
                ad9081.XmtrPage(2)->GetItemText(kIdcAD9081XmtrFileName) == pickedFile;
       },
       [&](Stored& s) {
         s.on[2] = true;
         s.names[2] = pickedFile;
       }},
      {"Xmtr 1 not used (a click)", kAd9082, useClicked(ad9082, 0), useKept(ad9082, 0, lv::kUnchecked),
       [](Stored& s) { s.on[0] = false; }},
      {"gain typed, its page left", kProcessing,
       [&] {
         ASSERT_TRUE(TypeInto(processing, 0, *processing.Page(0), kIdcXmtrProcGain, QStringLiteral("-3")));
         processing.SetActivePage(1);
       },
       [&] {
         return processing.Page(0)->GetItemText(kIdcXmtrProcGain) == L"-3" &&
                processing.Page(0)->GetCheck(kIdcXmtrProcApplyGain) == lv::kChecked;
       },
       [](Stored& s) {
         s.processing[0].gainAdjustOn = true;
         s.processing[0].gainDb = -3.0f;
       }},
      {"Interpolate ticked (a click)", kProcessing,
       [&] {
         processing.SetActivePage(0);
         ASSERT_TRUE(lv::ClickControl(*processing.Page(0), kIdcXmtrProcInterpolate));
       },
       [&] { return processing.Page(0)->GetCheck(kIdcXmtrProcInterpolate) == lv::kChecked; },
       [](Stored& s) { s.processing[0].interpolationOn = true; }},
      {"frequency shift typed and kHz chosen with its unit button", kProcessing,
       [&] {
         ASSERT_TRUE(TypeInto(processing, 0, *processing.Page(0), kIdcXmtrProcFreq, QStringLiteral("75")));
         ChooseUnit(*processing.Page(0), kIdcXmtrProcFreqUnits, CWUnitsButton::UnitCommand(CWUnitsButton::kKHz));
       },
       [&] {
         return processing.Page(0)->GetItemText(kIdcXmtrProcFreq) == L"75" &&
                processing.Page(0)->GetItemText(kIdcXmtrProcFreqUnits) == L"kHz" &&
                processing.Page(0)->GetCheck(kIdcXmtrProcShiftFreq) == lv::kChecked;
       },
       [](Stored& s) {
         s.processing[0].freqShiftOn = true;
         s.processing[0].freqShift = 75e3;
       }},
      {"DAC 1 not used (a click)", kSingle,
       [&] { ASSERT_TRUE(lv::ClickControl(single, AD9081DacIds(1).use)); },
       [&] { return single.GetCheck(AD9081DacIds(1).use) == lv::kUnchecked; },
       [](Stored& s) {
         // An unused DAC plays none of the dialog's steps.
         s.on[1] = false;
         s.processing[1].timeShiftOn = false;
         s.processing[1].phaseAdjustOn = false;
         s.processing[1].gainAdjustOn = false;
       }},
      {"DAC 1 not used (a click) and a file name typed", kSingle,
       [&] {
         ASSERT_TRUE(lv::ClickControl(single, AD9081DacIds(1).use));
         ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(single, kIdcAD9081DlgFileName)));
         lv_test::TypeKeys(QString::fromStdWString(pickedFile));
       },
       [&] {
         return single.GetCheck(AD9081DacIds(1).use) == lv::kUnchecked &&
                single.GetItemText(kIdcAD9081DlgFileName) == pickedFile;
       },
       [&](Stored& s) {
         // The file of the one used DAC; the unused one plays none of the
         // dialog's steps.
         s.names[0] = pickedFile;
         s.on[1] = false;
         s.processing[1].timeShiftOn = false;
         s.processing[1].phaseAdjustOn = false;
         s.processing[1].gainAdjustOn = false;
       }},
      {"file name typed, Browse pressed and cancelled", kSingle,
       [&] {
         ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(single, kIdcAD9081DlgFileName)));
         lv_test::TypeKeys(QString::fromStdWString(pickedFile));
         Browse(single, kIdcAD9081DlgBrowse, L"");
       },
       [&] { return single.GetItemText(kIdcAD9081DlgFileName) == pickedFile; },
       [&](Stored& s) {
         // The file of every used DAC.
         s.names[0] = pickedFile;
         s.names[1] = pickedFile;
       }},
      {"DAC 0 gain typed", kSingle,
       [&] {
         ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(single, AD9081DacIds(0).gain)));
         lv_test::TypeKeys(QStringLiteral("-3"));
       },
       [&] {
         return single.GetItemText(AD9081DacIds(0).gain) == L"-3" &&
                single.GetCheck(AD9081DacIds(0).applyGain) == lv::kChecked;
       },
       [](Stored& s) {
         s.processing[0].gainAdjustOn = true;
         s.processing[0].gainDb = -3.0f;
       }},
      {"a model picked from the list", kConnect,
       [&] { ASSERT_TRUE(lv::RunDialogStep(connect, DialogStep::Pick(kIdcInstrConnModel, 4))); },
       [&] { return connect.GetCurSel(kIdcInstrConnModel) == 4; },
       [](Stored& s) {
         s.model = kModelAdrv9009;
         s.connectionType = kConnectionLan;
       }},
      {"the ADALM-Pluto and USB picked from the lists", kConnect,
       [&] {
         ASSERT_TRUE(lv::RunDialogStep(connect, DialogStep::Pick(kIdcInstrConnModel, 2)));
         ASSERT_TRUE(lv::RunDialogStep(connect, DialogStep::Pick(kIdcInstrConnType, 1)));
       },
       [&] { return connect.GetCurSel(kIdcInstrConnModel) == 2 && connect.GetCurSel(kIdcInstrConnType) == 1; },
       [](Stored& s) {
         s.model = kModelPluto;
         s.connectionType = kConnectionUsbAuto;
       }},
      {"an address typed", kConnect,
       [&] {
         QLineEdit* first = nullptr;
         for (QLineEdit* e : ShownWindow(L"Instrument Connection")->findChildren<QLineEdit*>()) {
           if (e->accessibleName().endsWith(QStringLiteral("octet 1"))) first = e;
         }
         ASSERT_TRUE(lv_test::TabInto(first));
         lv_test::TypeKeys(QStringLiteral("10.1.2.3"));
         lv_test::PressTab();
       },
       [&] { return connect.GetItemText(kIdcInstrConnIpAddress) == L"10.1.2.3"; },
       [](Stored& s) { s.address = L"10.1.2.3"; },
       [&] { return connect.GetListText(kIdcInstrConnModel, connect.GetCurSel(kIdcInstrConnModel)); },
       [](const Stored& s) { return std::wstring(InstrConnModelText(InstrConnEntryOfModel(s.model))); }},
  };

  for (const Row& row : rows) {
    const Window& w = windows[row.window];
    const auto witness = row.witness ? row.witness : w.witness;
    const auto witnessOf = row.witnessOf ? row.witnessOf : w.witnessOf;
    for (const Cause cause : {Cause::kOtherChangesIt, Cause::kOtherChangesNothingItShows, Cause::kRecall}) {
      if (cause == Cause::kOtherChangesIt && !w.otherChangesIt) continue;
      SCOPED_TRACE(std::string(w.name) + ": " + row.name + "; " + CauseName(cause));
      HideAll();
      Stored first = held;
      first.rateIndex = w.rateIndex;
      ASSERT_NO_FATAL_FAILURE(Store(first));
      ASSERT_NO_FATAL_FAILURE(w.open());
      ASSERT_EQ(lv::WideToUtf8(witness()), lv::WideToUtf8(witnessOf(first)));
      ASSERT_NO_FATAL_FAILURE(row.change());
      ASSERT_TRUE(row.kept()) << "the change was not made";
      QWidget* top = ShownWindow(w.title);
      ASSERT_NE(top, nullptr);
      const std::vector<std::string> before = top != nullptr ? Holds(top) : std::vector<std::string>{};

      switch (cause) {
        case Cause::kOtherChangesIt: ASSERT_NO_FATAL_FAILURE(w.otherChangesIt()); break;
        case Cause::kOtherChangesNothingItShows: ASSERT_NO_FATAL_FAILURE(w.otherChangesNothing()); break;
        case Cause::kRecall: ASSERT_NO_FATAL_FAILURE(Recall(recallFiles[row.window])); break;
      }
      ASSERT_NO_FATAL_FAILURE(Settle());
      const Stored now = Read();
      if (cause != Cause::kOtherChangesNothingItShows) {
        ASSERT_NE(witnessOf(now), witnessOf(first)) << "the case was not made";
      } else {
        ASSERT_EQ(witnessOf(now), witnessOf(first)) << "the case was not made";
        ASSERT_NE(now, first) << "the case was not made";
        EXPECT_EQ(Holds(top), before) << "the window changed though nothing it shows did";
      }
      EXPECT_TRUE(row.kept()) << "the window undid the user's change";
      EXPECT_EQ(lv::WideToUtf8(witness()), lv::WideToUtf8(witnessOf(now))) << "an untouched control shows an old value";

      ASSERT_NO_FATAL_FAILURE(w.ok());
      ExpectNoErrors();
      Stored expected = now;
      row.apply(expected);
      const Stored stored = Read();
      EXPECT_EQ(stored, expected) << "the OK stored more or less than the user's change:"
                                  << Differences(stored, expected);
    }
  }
}

// ---- What a window shows is stored, and its OK stores what it shows -------
//
// Each settings window with each kind of control it has, on three roads:
// (a) changed, Apply, taken back (Ctrl+Z, typed, chosen again), OK;
// (b) changed, a Recall that moves the stored value, taken back to the
// first value, OK; (c) changed, Apply, a Recall that brings back the values
// stored before the Apply, OK with nothing touched. Before the OK every
// control the user has not touched since the last read or Apply shows the
// stored value; after it the stored settings are what the window showed,
// field by field, and the window opened again shows them.

enum class Road { kApplyTakenBack, kMovedTakenBack, kApplyBroughtBack };
const char* RoadName(Road r) {
  switch (r) {
    case Road::kApplyTakenBack: return "changed, Apply, taken back, OK";
    case Road::kMovedTakenBack: return "changed, a Recall moves the stored value, taken back, OK";
    case Road::kApplyBroughtBack: return "changed, Apply, a Recall brings the earlier values back, OK";
  }
  return "";
}

// Ctrl+Z in the field until it has nothing more to take back.
void UndoAll(lv::Dialog& dialog, int id) {
  QLineEdit* edit = lv_test::FieldEditOf(dialog, id);
  ASSERT_NE(edit, nullptr);
  QApplication::setActiveWindow(edit->window());
  edit->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(edit->hasFocus());
  for (int i = 0; i < 32; ++i) {
    const QString before = edit->text();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, Qt::Key_Z, Qt::ControlModifier);
      QApplication::sendEvent(edit, &event);
    }
    if (edit->text() == before) return;
  }
}

TEST_F(UserChangesAcrossReadsAgain, WhatEveryWindowShowsIsStoredAndItsOkStoresWhatItShows) {
  std::vector<CQComplex> wave(100, CQComplex(0.5f, 0.25f));
  const std::wstring heldFile = WriteIqbin("held.iqbin", wave);
  const std::wstring recalledFile = WriteIqbin("recalled.iqbin", wave);
  const std::wstring pickedFile = WriteIqbin("picked.iqbin", wave);

  // The values a control shows first (held), the stored values a Recall
  // moves every control to (moved); each cell puts its own three values
  // into them: 0 the first, 1 the user's change, 2 the moved one.
  Stored held = HeldAtFirst(heldFile);
  held.processing[0].gainAdjustOn = true;
  held.processing[0].gainDb = -10.0f;
  held.processing[0].freqShift = 50e3;
  Stored moved = held;
  moved.address = L"10.0.0.7";
  moved.xmtrCentre = 2.42e9;
  moved.rcvrCentre = 2.42e9;
  moved.atten = {11, 20, 0, 0};
  moved.centre = {1.55e9, 2.25e9, 1.9e9, 1.8e9};
  moved.names = {recalledFile, recalledFile, L"", L""};
  moved.processing[0].phaseDeg = 20.0f;
  moved.processing[0].gainDb = -7.25f;
  moved.processing[0].freqShift = 60e3;
  moved.processing[1].gainAdjustOn = true;
  moved.processing[1].gainDb = -2.0f;

  const std::vector<Window> windows = Windows();
  CWSorvekInstrBoardSheet& ad9361 = *Main().BoardSheet(kCmdAd9361Control);
  CWSorvekInstrBoardSheet& ad9371 = *Main().BoardSheet(kCmdAd9371Control);
  CWSorvekInstrBoardSheet& adrv9009 = *Main().BoardSheet(kCmdAdrv9009Control);
  CWSorvekInstrBoardSheet& ad9081 = *Main().BoardSheet(kCmdAd9081Control);
  CWSorvekInstrBoardSheet& ad9082 = *Main().BoardSheet(kCmdAd9082Control);
  CWSorvekXmtrProcSheet& processing = *Main().ProcessingSheet();
  CWSorvekInstrAD9081Dlg& single = *Main().AD9081SingleFileDialog();
  CWUIInstrMultiConnDlg& connect = *Main().ConnectionDialog();
  // Each window's Apply that leaves it open (none: Connect's closes it).
  const std::vector<std::function<void()>> applies = {
      [&] { ASSERT_TRUE(lv_test::RunSheetStepAsUser(ad9361, DialogStep::Click(lv::kIdApply))); },
      [&] { ASSERT_TRUE(lv_test::RunSheetStepAsUser(ad9371, DialogStep::Click(lv::kIdApply))); },
      [&] { ASSERT_TRUE(lv_test::RunSheetStepAsUser(adrv9009, DialogStep::Click(lv::kIdApply))); },
      [&] { ASSERT_TRUE(lv_test::RunSheetStepAsUser(ad9081, DialogStep::Click(lv::kIdApply))); },
      [&] { ASSERT_TRUE(lv_test::RunSheetStepAsUser(ad9082, DialogStep::Click(lv::kIdApply))); },
      [&] { ASSERT_TRUE(lv_test::RunSheetStepAsUser(processing, DialogStep::Click(lv::kIdApply))); },
      [&] { ASSERT_TRUE(lv::ClickControl(single, kIdcAD9081DlgApply)); },
      {},
  };

  const auto ghz = [](double hertz) {
    return lv_fields::FormatFieldNumber(hertz / 1e9, {3, lv_fields::kHertzResolution}, 1e9);
  };
  const auto mhz = [](double hertz) {
    return lv_fields::FormatFieldNumber(hertz / 1e6, {3, lv_fields::kHertzResolution}, 1e6);
  };
  const auto khz = [](double hertz) {
    return lv_fields::FormatFieldNumber(hertz / 1e3, {3, lv_fields::kHertzResolution}, 1e3);
  };
  const auto level = [](float value) {
    return lv_fields::FormatFieldNumber(value, {3, lv_fields::kLevelResolution}, 1.0, true);
  };
  const auto check = [](const lv::Dialog& d, int id) { return std::wstring(d.GetCheck(id) == lv::kChecked ? L"on" : L"off"); };
  const auto onOff = [](bool on) { return std::wstring(on ? L"on" : L"off"); };
  // The user sets a check box to on (a click when it is not).
  const auto clickTo = [](lv::PropertySheet* sheet, int page, lv::Dialog& d, int id, bool on) {
    if (sheet != nullptr) sheet->SetActivePage(page);
    if ((d.GetCheck(id) == lv::kChecked) != on) {
      ASSERT_TRUE(lv::ClickControl(d, id));
    }
  };
  const auto typeInto = [this](lv::PropertySheet& sheet, int page, lv::Dialog& d, int id, const std::wstring& text) {
    ASSERT_TRUE(TypeInto(sheet, page, d, id, QString::fromStdWString(text)));
  };
  const auto typeIntoDialog = [](lv::Dialog& d, int id, const std::wstring& text) {
    ASSERT_TRUE(lv_test::TabInto(lv_test::FieldEditOf(d, id)));
    lv_test::TypeKeys(QString::fromStdWString(text));
    ASSERT_EQ(d.GetItemText(id), text);
  };
  const std::array<std::wstring, 3> files = {heldFile, pickedFile, recalledFile};

  // One control: the window, how its three values go into the stored
  // settings, how the user gives it value 0 or 1, what it shows, what it
  // shows for stored settings, and how Ctrl+Z takes a change back (none:
  // value 0 given again).
  struct Cell {
    const char* name;
    size_t window;
    std::function<void(Stored&, int)> put;
    std::function<void(int)> enter;
    std::function<std::wstring()> shows;
    std::function<std::wstring(const Stored&)> showsOf;
    std::function<void()> undo = {};
    // An untouched control of the window other than its witness.
    std::function<std::wstring()> witness = {};
    std::function<std::wstring(const Stored&)> witnessOf = {};
    // Whether the change enables the window's Apply (typing a sheet's file
    // name marks its page modified no more than the backoff does, nor does
    // a click on a processing step's box).
    bool enablesApply = true;
  };
  // The cells every board sheet has alike: made from pointers, which the
  // cells keep.
  const auto centreTyped = [=](CWSorvekInstrBoardSheet* sheet, size_t window, bool both) {
    CWSorvekInstrCommonPage* page = sheet->CommonPage();
    const int id = page->Layout().frequency;
    return Cell{"transmit frequency typed (a number field)", window,
                [both](Stored& s, int v) {
                  s.xmtrCentre = std::array{2.4e9, 2.45e9, 2.42e9}[static_cast<size_t>(v)];
                  if (both) s.rcvrCentre = s.xmtrCentre;
                },
                [=](int v) { typeInto(*sheet, 0, *page, id, v == 0 ? L"2.400" : L"2.45"); },
                [=] { return page->GetItemText(id) + L" " + page->GetItemText(page->Layout().frequencyUnits); },
                [=](const Stored& s) { return ghz(both ? s.rcvrCentre : s.xmtrCentre) + L" GHz"; },
                [=] {
                  sheet->SetActivePage(0);
                  UndoAll(*page, id);
                }};
  };
  const auto listPicked = [=](CWSorvekInstrBoardSheet* sheet, size_t window, std::array<int32_t, 3> indices) {
    CWSorvekInstrCommonPage* page = sheet->CommonPage();
    const int id = page->Layout().config;
    return Cell{"configuration picked (a list)", window,
                [indices](Stored& s, int v) { s.rateIndex = indices[static_cast<size_t>(v)]; },
                [=](int v) {
                  sheet->SetActivePage(0);
                  int entry = -1;
                  for (size_t e = 0; e < page->Entries().size(); ++e) {
                    if (page->Entries()[e].rateIndex == indices[static_cast<size_t>(v)]) entry = static_cast<int>(e);
                  }
                  ASSERT_GE(entry, 0);
                  ASSERT_TRUE(lv::RunDialogStep(*page, DialogStep::Pick(id, entry)));
                },
                [=] { return page->GetListText(id, page->GetCurSel(id)); },
                [=](const Stored& s) {
                  for (const CQRateEntry& e : page->Entries()) {
                    if (e.rateIndex == s.rateIndex) return std::wstring(e.text);
                  }
                  return std::wstring(L"no entry");
                }};
  };
  const auto useClicked = [=](CWSorvekInstrBoardSheet* sheet, size_t window, int xmtr, std::array<bool, 3> values) {
    CWSorvekInstrXmtrPage* page = sheet->XmtrPage(xmtr);
    const int id = page->Layout().use;
    const size_t k = static_cast<size_t>(xmtr);
    return Cell{"Xmtr used (a check box)", window,
                [=](Stored& s, int v) { s.on[k] = values[static_cast<size_t>(v)]; },
                [=](int v) { clickTo(sheet, xmtr + 1, *page, id, values[static_cast<size_t>(v)]); },
                [=] { return check(*page, id); },
                [=](const Stored& s) { return onOff(s.on[k]); }};
  };
  const auto attenTyped = [=](CWSorvekInstrBoardSheet* sheet, size_t window) {
    CWSorvekInstrXmtrPage* page = sheet->XmtrPage(0);
    const int id = page->Layout().number;
    return Cell{"Xmtr 1 attenuation typed (a number field)", window,
                [](Stored& s, int v) { s.atten[0] = std::array{10, 17, 11}[static_cast<size_t>(v)]; },
                [=](int v) { typeInto(*sheet, 1, *page, id, v == 0 ? L"10" : L"17"); },
                [=] { return page->GetItemText(id); },
                [](const Stored& s) { return std::to_wstring(s.atten[0]); },
                [=] {
                  sheet->SetActivePage(1);
                  UndoAll(*page, id);
                }};
  };
  const auto fileBrowsed = [=](CWSorvekInstrBoardSheet* sheet, size_t window, int xmtr) {
    CWSorvekInstrXmtrPage* page = sheet->XmtrPage(xmtr);
    const size_t k = static_cast<size_t>(xmtr);
    return Cell{"Xmtr file picked with Browse", window,
                [=](Stored& s, int v) { s.names[k] = files[static_cast<size_t>(v)]; },
                [=](int v) {
                  sheet->SetActivePage(xmtr + 1);
                  Browse(*page, page->Layout().browse, files[static_cast<size_t>(v)]);
                },
                [=] { return page->GetItemText(page->Layout().fileName); },
                [=](const Stored& s) { return s.names[k]; }};
  };
  CWSorvekInstrCommonPage& ad9361Common = *ad9361.CommonPage();
  CWSorvekInstrXmtrPage& ad9081Xmtr1 = *ad9081.XmtrPage(0);
  CWSorvekXmtrProcPage& proc = *processing.Page(0);
  const std::vector<Cell> cells = {
      centreTyped(&ad9361, kAd9361, false),
      {"transmit frequency typed with MHz chosen (a number field with its unit button)", kAd9361,
       [](Stored& s, int v) { s.xmtrCentre = std::array{2.4e9, 2.44e9, 2.42e9}[v]; },
       [&](int v) {
         typeInto(ad9361, 0, ad9361Common, kIdcAD9361CommonFreq, v == 0 ? L"2.400" : L"2440");
         ChooseUnit(ad9361Common, kIdcAD9361CommonFreqUnits,
                    CWUnitsButton::UnitCommand(v == 0 ? CWUnitsButton::kGHz : CWUnitsButton::kMHz));
       },
       [&] {
         return ad9361Common.GetItemText(kIdcAD9361CommonFreq) + L" " +
                ad9361Common.GetItemText(kIdcAD9361CommonFreqUnits);
       },
       [ghz](const Stored& s) { return ghz(s.xmtrCentre) + L" GHz"; }},
      listPicked(&ad9361, kAd9361, {1, 2, 3}),
      attenTyped(&ad9361, kAd9361),
      useClicked(&ad9361, kAd9361, 1, {true, false, false}),
      fileBrowsed(&ad9361, kAd9361, 0),
      centreTyped(&ad9371, kAd9371, false),
      attenTyped(&ad9371, kAd9371),
      fileBrowsed(&ad9371, kAd9371, 0),
      useClicked(&ad9371, kAd9371, 1, {true, false, false}),
      {"Xmtr 1 file name typed (a text field)", kAd9371,
       [&](Stored& s, int v) { s.names[0] = files[static_cast<size_t>(v)]; },
       [&](int v) { typeInto(ad9371, 1, *ad9371.XmtrPage(0), kIdcAD9371XmtrFileName, files[static_cast<size_t>(v)]); },
       [&] { return ad9371.XmtrPage(0)->GetItemText(kIdcAD9371XmtrFileName); },
       [](const Stored& s) { return s.names[0]; },
       [&] {
         ad9371.SetActivePage(1);
         UndoAll(*ad9371.XmtrPage(0), kIdcAD9371XmtrFileName);
       },
       {},
       {},
       false},
      centreTyped(&adrv9009, kAdrv9009, true),
      listPicked(&adrv9009, kAdrv9009, {200, 201, 201}),
      attenTyped(&adrv9009, kAdrv9009),
      fileBrowsed(&adrv9009, kAdrv9009, 0),
      useClicked(&adrv9009, kAdrv9009, 1, {true, false, false}),
      {"Xmtr 1 centre typed with MHz chosen (a number field with its unit button)", kAd9081,
       [](Stored& s, int v) { s.centre[0] = std::array{1.5e9, 1.45e9, 1.55e9}[v]; },
       [&](int v) {
         typeInto(ad9081, 1, ad9081Xmtr1, kIdcAD9081XmtrFreq, v == 0 ? L"1.500" : L"1450");
         ChooseUnit(ad9081Xmtr1, kIdcAD9081XmtrFreqUnits,
                    CWUnitsButton::UnitCommand(v == 0 ? CWUnitsButton::kGHz : CWUnitsButton::kMHz));
       },
       [&] {
         return ad9081Xmtr1.GetItemText(kIdcAD9081XmtrFreq) + L" " + ad9081Xmtr1.GetItemText(kIdcAD9081XmtrFreqUnits);
       },
       [ghz](const Stored& s) { return ghz(s.centre[0]) + L" GHz"; }},
      useClicked(&ad9081, kAd9081, 2, {false, true, true}),
      fileBrowsed(&ad9081, kAd9081, 1),
      listPicked(&ad9082, kAd9082, {401, 402, 402}),
      useClicked(&ad9082, kAd9082, 0, {true, false, false}),
      fileBrowsed(&ad9082, kAd9082, 0),
      {"gain typed (a number field that ticks its box)", kProcessing,
       [](Stored& s, int v) { s.processing[0].gainDb = std::array{-10.0f, -6.0f, -7.25f}[v]; },
       [&](int v) { typeInto(processing, 0, proc, kIdcXmtrProcGain, v == 0 ? L"-10.000" : L"-6"); },
       [&] { return proc.GetItemText(kIdcXmtrProcGain) + L" " + check(proc, kIdcXmtrProcApplyGain); },
       [level](const Stored& s) { return level(s.processing[0].gainDb) + L" on"; },
       [&] {
         processing.SetActivePage(0);
         UndoAll(proc, kIdcXmtrProcGain);
       }},
      {"Interpolate ticked (a check box)", kProcessing,
       [](Stored& s, int v) { s.processing[0].interpolationOn = v != 0; },
       [&](int v) { clickTo(&processing, 0, proc, kIdcXmtrProcInterpolate, v != 0); },
       [&] { return check(proc, kIdcXmtrProcInterpolate); },
       [onOff](const Stored& s) { return onOff(s.processing[0].interpolationOn); },
       {},
       {},
       {},
       false},
      {"frequency shift typed with MHz chosen (a number field with its unit button)", kProcessing,
       [](Stored& s, int v) {
         // On in both records: the Single File Control's Apply turns it off.
         s.processing[0].freqShiftOn = true;
         s.processing[0].freqShift = std::array{50e3, 75e6, 60e3}[v];
       },
       [&](int v) {
         typeInto(processing, 0, proc, kIdcXmtrProcFreq, v == 0 ? L"50.000" : L"75");
         ChooseUnit(proc, kIdcXmtrProcFreqUnits,
                    CWUnitsButton::UnitCommand(v == 0 ? CWUnitsButton::kKHz : CWUnitsButton::kMHz));
       },
       [&] { return proc.GetItemText(kIdcXmtrProcFreq) + L" " + proc.GetItemText(kIdcXmtrProcFreqUnits); },
       [khz](const Stored& s) { return khz(s.processing[0].freqShift) + L" kHz"; }},
      {"DAC 0 centre typed (a number field)", kSingle,
       [](Stored& s, int v) { s.centre[0] = std::array{1.5e9, 1.45e9, 1.55e9}[v]; },
       [&](int v) { typeIntoDialog(single, AD9081DacIds(0).centerFreq, v == 0 ? L"1500.000" : L"1450"); },
       [&] { return single.GetItemText(AD9081DacIds(0).centerFreq); },
       [mhz](const Stored& s) { return mhz(s.centre[0]); },
       [&] { UndoAll(single, AD9081DacIds(0).centerFreq); }},
      {"DAC 0 gain typed (a number field that ticks its box)", kSingle,
       [](Stored& s, int v) { s.processing[0].gainDb = std::array{-10.0f, -6.0f, -7.25f}[v]; },
       [&](int v) { typeIntoDialog(single, AD9081DacIds(0).gain, v == 0 ? L"-10.000" : L"-6"); },
       [&] { return single.GetItemText(AD9081DacIds(0).gain) + L" " + check(single, AD9081DacIds(0).applyGain); },
       [level](const Stored& s) { return level(s.processing[0].gainDb) + L" on"; }},
      {"DAC 1 used (a check box)", kSingle,
       [](Stored& s, int v) { s.on[1] = v == 0; },
       [&](int v) { clickTo(nullptr, 0, single, AD9081DacIds(1).use, v == 0); },
       [&] { return check(single, AD9081DacIds(1).use); },
       [onOff](const Stored& s) { return onOff(s.on[1]); }},
      {"file name typed (a text field)", kSingle,
       [&](Stored& s, int v) { s.names[0] = s.names[1] = files[static_cast<size_t>(v)]; },
       [&](int v) { typeIntoDialog(single, kIdcAD9081DlgFileName, files[static_cast<size_t>(v)]); },
       [&] { return single.GetItemText(kIdcAD9081DlgFileName); },
       [](const Stored& s) { return s.names[0]; },
       [&] { UndoAll(single, kIdcAD9081DlgFileName); }},
      {"file picked with Browse", kSingle,
       [&](Stored& s, int v) { s.names[0] = s.names[1] = files[static_cast<size_t>(v)]; },
       [&](int v) { Browse(single, kIdcAD9081DlgBrowse, files[static_cast<size_t>(v)]); },
       [&] { return single.GetItemText(kIdcAD9081DlgFileName); },
       [](const Stored& s) { return s.names[0]; }},
      {"model picked (a list)", kConnect,
       [](Stored& s, int v) { s.model = std::array{kModelFmcomms3, kModelAdrv9009, kModelAd9371}[v]; },
       [&](int v) {
         const int32_t model = std::array{kModelFmcomms3, kModelAdrv9009}[v];
         ASSERT_TRUE(lv::RunDialogStep(connect, DialogStep::Pick(kIdcInstrConnModel, InstrConnEntryOfModel(model))));
       },
       [&] { return connect.GetListText(kIdcInstrConnModel, connect.GetCurSel(kIdcInstrConnModel)); },
       [](const Stored& s) { return std::wstring(InstrConnModelText(InstrConnEntryOfModel(s.model))); }},
      {"address typed (an address)", kConnect,
       [](Stored& s, int v) { s.address = std::array{L"192.168.2.1", L"10.1.2.3", L"10.0.0.7"}[v]; },
       [&](int v) {
         QLineEdit* first = nullptr;
         for (QLineEdit* e : ShownWindow(L"Instrument Connection")->findChildren<QLineEdit*>()) {
           if (e->accessibleName().endsWith(QStringLiteral("octet 1"))) first = e;
         }
         ASSERT_TRUE(lv_test::TabInto(first));
         lv_test::TypeKeys(v == 0 ? QStringLiteral("192.168.2.1") : QStringLiteral("10.1.2.3"));
         lv_test::PressTab();
       },
       [&] { return connect.GetItemText(kIdcInstrConnIpAddress); },
       [](const Stored& s) { return s.address; },
       {},
       [&] { return connect.GetListText(kIdcInstrConnModel, connect.GetCurSel(kIdcInstrConnModel)); },
       [](const Stored& s) { return std::wstring(InstrConnModelText(InstrConnEntryOfModel(s.model))); }},
  };

  int file = 0;
  for (const Cell& cell : cells) {
    const Window& w = windows[cell.window];
    const auto witness = cell.witness ? cell.witness : w.witness;
    const auto witnessOf = cell.witnessOf ? cell.witnessOf : w.witnessOf;
    Stored first = held;
    first.rateIndex = w.rateIndex;
    cell.put(first, 0);
    Stored changed = first;
    cell.put(changed, 1);
    Stored movedHere = moved;
    movedHere.rateIndex = w.rateIndex;
    cell.put(movedHere, 2);
    HideAll();
    ASSERT_NO_FATAL_FAILURE(Store(first));
    const std::wstring firstFile = SaveAs(("first-" + std::to_string(++file) + ".config").c_str());
    ASSERT_NO_FATAL_FAILURE(Store(movedHere));
    const std::wstring movedFile = SaveAs(("moved-" + std::to_string(file) + ".config").c_str());
    for (const Road road : {Road::kApplyTakenBack, Road::kMovedTakenBack, Road::kApplyBroughtBack}) {
      const std::function<void()>& apply = applies[cell.window];
      if (road != Road::kMovedTakenBack && (!apply || !cell.enablesApply)) continue;
      SCOPED_TRACE(std::string(w.name) + ": " + cell.name + "; " + RoadName(road));
      HideAll();
      ASSERT_NO_FATAL_FAILURE(Store(first));
      ASSERT_NO_FATAL_FAILURE(w.open());
      ASSERT_EQ(lv::WideToUtf8(cell.shows()), lv::WideToUtf8(cell.showsOf(first)));
      ASSERT_NO_FATAL_FAILURE(cell.enter(1));
      const std::wstring usersValue = cell.shows();
      ASSERT_NE(lv::WideToUtf8(usersValue), lv::WideToUtf8(cell.showsOf(first))) << "the change was not made";
      Stored expected;
      switch (road) {
        case Road::kApplyTakenBack: {
          ASSERT_NO_FATAL_FAILURE(apply());
          ASSERT_NO_FATAL_FAILURE(Settle());
          ASSERT_EQ(Read(), changed) << "the Apply did not store the change:" << Differences(Read(), changed);
          if (cell.undo) {
            ASSERT_NO_FATAL_FAILURE(cell.undo());
          } else {
            ASSERT_NO_FATAL_FAILURE(cell.enter(0));
          }
          ASSERT_EQ(lv::WideToUtf8(cell.shows()), lv::WideToUtf8(cell.showsOf(first))) << "the change was not taken back";
          expected = first;
          break;
        }
        case Road::kMovedTakenBack:
          ASSERT_NO_FATAL_FAILURE(Recall(movedFile));
          ASSERT_NO_FATAL_FAILURE(Settle());
          ASSERT_EQ(Read(), movedHere) << Differences(Read(), movedHere);
          EXPECT_EQ(lv::WideToUtf8(cell.shows()), lv::WideToUtf8(usersValue)) << "the user's change went";
          ASSERT_NO_FATAL_FAILURE(cell.enter(0));
          expected = movedHere;
          cell.put(expected, 0);
          break;
        case Road::kApplyBroughtBack:
          ASSERT_NO_FATAL_FAILURE(apply());
          ASSERT_NO_FATAL_FAILURE(Settle());
          ASSERT_EQ(Read(), changed) << "the Apply did not store the change:" << Differences(Read(), changed);
          ASSERT_NO_FATAL_FAILURE(Recall(firstFile));
          ASSERT_NO_FATAL_FAILURE(Settle());
          ASSERT_EQ(Read(), first) << Differences(Read(), first);
          EXPECT_EQ(lv::WideToUtf8(cell.shows()), lv::WideToUtf8(cell.showsOf(first)))
              << "the window goes on showing what its Apply stored after a Recall brought the earlier value back";
          expected = first;
          break;
      }
      // Every control the user has not touched since the last read or
      // Apply shows the stored value.
      EXPECT_EQ(lv::WideToUtf8(witness()), lv::WideToUtf8(witnessOf(Read()))) << "an untouched control shows an old value";

      ASSERT_NO_FATAL_FAILURE(w.ok());
      ExpectNoErrors();
      const Stored stored = Read();
      EXPECT_EQ(stored, expected) << "the OK stored other values than the window showed:" << Differences(stored, expected);
      ASSERT_NO_FATAL_FAILURE(w.open());
      EXPECT_EQ(lv::WideToUtf8(cell.shows()), lv::WideToUtf8(cell.showsOf(stored))) << "opened again, it shows another value";
      EXPECT_EQ(lv::WideToUtf8(witness()), lv::WideToUtf8(witnessOf(stored)));
    }
  }
  HideAll();
}

}  // namespace
