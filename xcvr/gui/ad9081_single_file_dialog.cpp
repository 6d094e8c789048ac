#include "xcvr/gui/ad9081_single_file_dialog.h"

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/error_dialog.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "workers/settings_ledger.h"
#include "workers/ui_thread.h"
#include "workers/gui/field_text.h"
#include "workers/gui/settings_views.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"

using lv::ControlKind;
using lv_xcvr_gui::kEditStyle;
using lv_xcvr_gui::kPathStyle;
using lv_xcvr_gui::kReadOnlyStyle;
using lv_fields::NotANumberMessage;

namespace {

constexpr int kDacs = 4;
// The units the fields show: centre frequencies in MHz, delays in nsec.
constexpr double kMHz = 1e6;
constexpr double kNsec = 1e-9;

const CQAD9081DacIds kDacIds[kDacs] = {
    {1354, 1355, 1357, 1358, 1359, 1360, 1361, 1362},
    {1370, 1371, 1374, 1373, 1376, 1375, 1378, 1377},
    {1379, 1380, 1383, 1382, 1385, 1384, 1387, 1386},
    {1388, 1389, 1392, 1391, 1394, 1393, 1396, 1395},
};

const CQFileDisplayIds kDisplay{kIdcAD9081DlgTotalTime, kIdcAD9081DlgTotalTimeUnits, kIdcAD9081DlgPoints,
                                kIdcAD9081DlgSampleRate, kIdcAD9081DlgSampleRateUnits};

std::unique_ptr<CQSampleRateMgrSettings> GetProcessing(CWUIThread* engine, int k) {
  void* p = nullptr;
  engine->GetParam(&p, kAD9081DlgEngineProcessingParam, k);
  // The engine answers with a copy the requester owns.
  return std::unique_ptr<CQSampleRateMgrSettings>(static_cast<CQSampleRateMgrSettings*>(p));
}

std::unique_ptr<CQInstrIIOMultiXcvrSettings> GetSettings(CWUIThread* instr) {
  void* p = nullptr;
  instr->GetParam(&p, kInstrGetSettings);
  // The instrument manager answers with a copy the requester owns.
  return std::unique_ptr<CQInstrIIOMultiXcvrSettings>(static_cast<CQInstrIIOMultiXcvrSettings*>(p));
}

}  // namespace

const CQAD9081DacIds& AD9081DacIds(int dac) { return kDacIds[dac < 0 ? 0 : (dac >= kDacs ? kDacs - 1 : dac)]; }

lv::DialogTemplate AD9081SingleFileTemplate() {
  lv::DialogTemplate t;
  t.name = "139";
  t.caption = L"AD9081 Single File";
  t.width = 561;
  t.height = 266;
  t.controls = {
      {-1, ControlKind::kStaticText, L"File Name", 7, 9, 40, 8, lv::kStyleNone},
      {kIdcAD9081DlgFileName, ControlKind::kEdit, L"", 50, 7, 440, 12, kPathStyle},
      {kIdcAD9081DlgBrowse, ControlKind::kPushButton, L"Browse", 496, 6, 58, 14, lv::kStyleTabStop},
      {-1, ControlKind::kGroupBox, L"File Contents", 7, 26, 547, 32, lv::kStyleNone},
      {-1, ControlKind::kStaticText, L"Total Time", 15, 41, 40, 8, lv::kStyleNone},
      {kIdcAD9081DlgTotalTime, ControlKind::kEdit, L"", 58, 39, 70, 12, kReadOnlyStyle},
      {kIdcAD9081DlgTotalTimeUnits, ControlKind::kStaticText, L"", 132, 41, 28, 8, lv::kStyleNone},
      {-1, ControlKind::kStaticText, L"Number of Points", 178, 41, 62, 8, lv::kStyleNone},
      {kIdcAD9081DlgPoints, ControlKind::kEdit, L"", 242, 39, 80, 12, kReadOnlyStyle},
      {-1, ControlKind::kStaticText, L"Sample Rate", 342, 41, 45, 8, lv::kStyleNone},
      {kIdcAD9081DlgSampleRate, ControlKind::kEdit, L"", 390, 39, 70, 12, kReadOnlyStyle},
      {kIdcAD9081DlgSampleRateUnits, ControlKind::kStaticText, L"", 464, 41, 30, 8, lv::kStyleNone},
  };
  for (int k = 0; k < kDacs; ++k) {
    const CQAD9081DacIds& d = kDacIds[k];
    const int x = 7 + 137 * k;
    wchar_t group[16];
    wchar_t use[16];
    std::swprintf(group, 16, L"DAC %d", k);
    std::swprintf(use, 16, L"Use DAC %d", k);
    t.controls.push_back({-1, ControlKind::kGroupBox, group, x, 64, 131, 172, lv::kStyleNone});
    t.controls.push_back({d.use, ControlKind::kCheckBox, use, x + 8, 78, 100, 10, lv::kStyleTabStop});
    // The fields are as wide as the sheets' (a 14-digit centre such as
    // "2412.500000001" or a signed "-1234.567891" shows whole); the two
    // long labels take two lines beside them.
    t.controls.push_back({-1, ControlKind::kStaticText, L"Center Freq (MHz)", x + 8, 93, 49, 17, lv::kStyleNone});
    t.controls.push_back({d.centerFreq, ControlKind::kEdit, L"", x + 58, 96, 66, 12, kEditStyle});
    t.controls.push_back({d.shiftTime, ControlKind::kCheckBox, L"Shift Time", x + 8, 118, 100, 10, lv::kStyleTabStop});
    t.controls.push_back({-1, ControlKind::kStaticText, L"Time Delay (nsec)", x + 8, 129, 49, 17, lv::kStyleNone});
    t.controls.push_back({d.timeDelay, ControlKind::kEdit, L"", x + 58, 132, 66, 12, kEditStyle});
    t.controls.push_back(
        {d.rotatePhase, ControlKind::kCheckBox, L"Rotate Phase", x + 8, 154, 100, 10, lv::kStyleTabStop});
    t.controls.push_back({-1, ControlKind::kStaticText, L"Phase (Deg)", x + 8, 170, 49, 8, lv::kStyleNone});
    t.controls.push_back({d.phase, ControlKind::kEdit, L"", x + 58, 168, 66, 12, kEditStyle});
    t.controls.push_back({d.applyGain, ControlKind::kCheckBox, L"Apply Gain", x + 8, 190, 100, 10, lv::kStyleTabStop});
    t.controls.push_back({-1, ControlKind::kStaticText, L"Gain (dB)", x + 8, 206, 49, 8, lv::kStyleNone});
    t.controls.push_back({d.gain, ControlKind::kEdit, L"", x + 58, 204, 66, 12, kEditStyle});
  }
  t.controls.push_back(
      {kIdcAD9081DlgApplyAndClose, ControlKind::kPushButton, L"Apply and Close", 330, 244, 70, 15, lv::kStyleTabStop});
  t.controls.push_back({kIdcAD9081DlgApply, ControlKind::kDefPushButton, L"Apply", 406, 244, 70, 15, lv::kStyleTabStop});
  t.controls.push_back({kIdcAD9081DlgClose, ControlKind::kPushButton, L"Close", 482, 244, 70, 15, lv::kStyleTabStop});
  return t;
}

CWSorvekInstrAD9081Dlg::CWSorvekInstrAD9081Dlg(CWUIThread* instr, CWUIThread* dataMgr, CWUIThread* engine,
                                               int appXmtrs, int appRcvrs)
    : lv::Dialog(AD9081SingleFileTemplate()),
      appXmtrs_(appXmtrs),
      appRcvrs_(appRcvrs),
      instr_(instr),
      dataMgr_(dataMgr),
      engine_(engine),
      fileInfo_(std::make_unique<CQFileInfo>()),
      shownProcessing_(kDacs),
      nameHeld_(kDacs) {
  // Centre frequencies in MHz, delays in nsec.
  for (const CQAD9081DacIds& d : kDacIds) {
    fields_.push_back({CQNumberField(d.centerFreq, {3, lv_fields::kHertzResolution}),
                       CQNumberField(d.timeDelay, {3, lv_fields::kSecondsResolution}),
                       CQNumberField(d.phase, {3, lv_fields::kLevelResolution}),
                       CQNumberField(d.gain, {3, lv_fields::kLevelResolution})});
  }
}

CWSorvekInstrAD9081Dlg::~CWSorvekInstrAD9081Dlg() { Destroy(); }

bool CWSorvekInstrAD9081Dlg::OnInitDialog() { return true; }

void CWSorvekInstrAD9081Dlg::ShowWindow(bool show) {
  // Filled before it is shown: a key typed into it as it opens acts on the
  // values it shows, never on fields a late refresh would rewrite.
  if (show) OnShowWindow(true);
  Show(show);
  // Centred once shown, when the window's frame is known.
  if (show && owner_.screenRect) CenterOn(owner_.screenRect());
  if (!show) OnShowWindow(false);
}

void CWSorvekInstrAD9081Dlg::OnShowWindow(bool show) {
  if (show) ReadSettings("CWSorvekInstrAD9081Dlg::OnShowWindow");
}

bool CWSorvekInstrAD9081Dlg::IsSettingsViewShown() const { return IsVisible(); }

void CWSorvekInstrAD9081Dlg::ReadSettingsAgain() { ReadSettings("CWSorvekInstrAD9081Dlg::ReadSettingsAgain"); }

namespace {

// Whether two processing records hold the same values in what the dialog
// shows of them (both none counts as the same).
bool SameSteps(const CQSampleRateMgrSettings* a, const CQSampleRateMgrSettings* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->timeShiftOn == b->timeShiftOn && a->timeDelay == b->timeDelay && a->phaseAdjustOn == b->phaseAdjustOn &&
         a->phaseDeg == b->phaseDeg && a->gainAdjustOn == b->gainAdjustOn && a->gainDb == b->gainDb;
}

}  // namespace

void CWSorvekInstrAD9081Dlg::ReadSettings(const char* name) {
  lv::NamedShown(name, [&] {
    // Everything is read before the dialog is filled: the fill waits on no
    // worker, during which the user could change what it is writing. Every
    // record is read afresh: Apply's edits are told against these.
    std::vector<std::optional<std::wstring>> names(kDacs);
    if (dataMgr_ != nullptr) {
      for (int k = 0; k < kDacs; ++k) {
        std::wstring held;
        dataMgr_->GetParam(&held, CWMultiDataMgrThread::kParamFileName, k);
        names[k] = std::move(held);
      }
    }
    std::unique_ptr<CQInstrIIOMultiXcvrSettings> record = instr_ != nullptr ? GetSettings(instr_) : nullptr;
    if (record != nullptr && record->NumXmtrs() < kDacs) record.reset();
    // The processing records up to the first the engine does not give.
    std::vector<std::unique_ptr<CQSampleRateMgrSettings>> procs(kDacs);
    for (int k = 0; record != nullptr && engine_ != nullptr && k < kDacs; ++k) {
      procs[k] = GetProcessing(engine_, k);
      if (procs[k] == nullptr) break;
    }

    const lv::ShowingValues filling(*this);
    // Read again with nothing the dialog shows changed: nothing to show.
    bool same = filling.Again() && names == nameHeld_ && (record == nullptr) == (shownSettings_ == nullptr);
    for (int k = 0; same && k < kDacs; ++k) {
      same = SameSteps(procs[k].get(), shownProcessing_[k].get()) &&
             (record == nullptr || (record->Xmtr(k).on == shownSettings_->Xmtr(k).on &&
                                    record->Xmtr(k).centerFreq == shownSettings_->Xmtr(k).centerFreq));
    }
    nameHeld_ = std::move(names);
    shownSettings_ = std::move(record);
    for (int k = 0; k < kDacs; ++k) shownProcessing_[k] = std::move(procs[k]);
    if (same) return;

    // Every control is written with what the dialog shows for the records;
    // one the user changed keeps the user's value (the layer leaves it, and
    // what is written becomes what the dialog shows there, against which
    // the user's change is told).
    // The first transmitter's file that is set; a name the user typed or
    // picked keeps the description of the file shown with it.
    if (dataMgr_ != nullptr) {
      const bool kept = IsItemChanged(kIdcAD9081DlgFileName);
      const std::wstring* first = nullptr;
      for (const std::optional<std::wstring>& held : nameHeld_) {
        if (held && !held->empty()) {
          first = &*held;
          break;
        }
      }
      if (first != nullptr) {
        fileName_.Set(*this, *first);
        if (!kept) ShowFileParameters(first->c_str(), false);
      } else {
        // No DAC has a file (a Recall of settings without one): nothing
        // from an earlier showing stays, or Apply would send a name no DAC
        // holds.
        fileName_.Set(*this, L"");
        for (int id : {kDisplay.totalTime, kDisplay.totalTimeUnits, kDisplay.points, kDisplay.sampleRate,
                       kDisplay.sampleRateUnits}) {
          if (!kept) SetItemText(id, L"");
        }
      }
    }
    if (shownSettings_ == nullptr) return;
    for (int k = 0; k < kDacs; ++k) {
      const CQInstrXmtrSettings& xmtr = shownSettings_->Xmtr(k);
      SetCheck(kDacIds[k].use, xmtr.on ? lv::kChecked : lv::kUnchecked);
      fields_[k].centerFreq.Show(*this, xmtr.centerFreq, kMHz);
    }
    for (int k = 0; k < kDacs; ++k) {
      const CQSampleRateMgrSettings* proc = shownProcessing_[k].get();
      if (proc == nullptr) return;
      const CQAD9081DacIds& d = kDacIds[k];
      // Each text before its box: writing it ticks the box, and the stored
      // flag then overrides that tick. A step whose number the user changed
      // keeps it with its box (typing it ticks the box); a box the user
      // changed alone stays as the user left it.
      DacFields& f = fields_[k];
      const auto step = [&](CQNumberField& field, int box, bool on, auto show) {
        if (IsItemChanged(field.Id())) {
          KeepUsersValue(field.Id());
          KeepUsersValue(box);
        }
        show(field);
        SetCheck(box, on ? lv::kChecked : lv::kUnchecked);
      };
      step(f.timeDelay, d.shiftTime, proc->timeShiftOn,
           [&](CQNumberField& field) { field.Show(*this, proc->timeDelay, kNsec); });
      step(f.phase, d.rotatePhase, proc->phaseAdjustOn, [&](CQNumberField& field) { field.Show(*this, proc->phaseDeg); });
      step(f.gain, d.applyGain, proc->gainAdjustOn, [&](CQNumberField& field) { field.Show(*this, proc->gainDb); });
    }
  });
}

bool CWSorvekInstrAD9081Dlg::ShowFileParameters(const wchar_t* name, bool report) {
  return ShowIQFileDescription(name, report, "CWSorvekInstrAD9081Dlg::ShowFileParameters", *this, kDisplay,
                               *fileInfo_);
}

void CWSorvekInstrAD9081Dlg::OnBrowse() {
  BrowseIQFileIntoField(*this, fileName_, "CWSorvekInstrAD9081Dlg::ShowFileParameters", kDisplay, *fileInfo_);
}

void CWSorvekInstrAD9081Dlg::OnButtonClicked(int id) {
  switch (id) {
    case kIdcAD9081DlgBrowse: OnBrowse(); return;
    case kIdcAD9081DlgApply: OnApplyButton(); return;
    case kIdcAD9081DlgApplyAndClose:
      // A refused Apply (its error shown by now) keeps the dialog open with
      // what the user typed.
      if (OnApplyButton()) Hide();
      return;
    case kIdcAD9081DlgClose: Hide(); return;
    default: break;
  }
  lv::Dialog::OnButtonClicked(id);
}

void CWSorvekInstrAD9081Dlg::OnEditChanged(int id) {
  for (const CQAD9081DacIds& d : kDacIds) {
    if (id == d.timeDelay) SetCheck(d.shiftTime, lv::kChecked);
    if (id == d.phase) SetCheck(d.rotatePhase, lv::kChecked);
    if (id == d.gain) SetCheck(d.applyGain, lv::kChecked);
  }
}

void CWSorvekInstrAD9081Dlg::OnOK() {
  // Enter: the default button, Apply.
  OnApplyButton();
}

void CWSorvekInstrAD9081Dlg::OnCancel() { Hide(); }

void CWSorvekInstrAD9081Dlg::Hide() {
  if (owner_.bringToFront) owner_.bringToFront();
  EndDialog(lv::kIdCancel);  // hides the modeless dialog
}

std::optional<CWSorvekInstrAD9081Dlg::DacValues> CWSorvekInstrAD9081Dlg::ReadDac(int k) const {
  const CQAD9081DacIds& d = kDacIds[k];
  if (GetCheck(d.use) != lv::kChecked) return std::nullopt;
  const std::wstring dac = L"DAC " + std::to_wstring(k);
  const DacFields& f = fields_[k];
  DacValues v;
  const std::optional<double> hertz = f.centerFreq.Read(*this, kMHz);
  if (!hertz) throw new CQError(NotANumberMessage(dac, L"Center Freq (MHz)").c_str());
  v.hertz = *hertz;
  // A step that is not ticked keeps the engine's value: its text is not read.
  if (GetCheck(d.shiftTime) == lv::kChecked) {
    const std::optional<double> seconds = f.timeDelay.Read(*this, kNsec);
    if (!seconds) throw new CQError(NotANumberMessage(dac, L"Time Delay (nsec)").c_str());
    v.seconds = *seconds;
  }
  if (GetCheck(d.rotatePhase) == lv::kChecked) {
    const std::optional<float> deg = f.phase.ReadFloat(*this);
    if (!deg) throw new CQError(NotANumberMessage(dac, L"Phase (Deg)").c_str());
    v.deg = *deg;
  }
  if (GetCheck(d.applyGain) == lv::kChecked) {
    const std::optional<float> db = f.gain.ReadFloat(*this);
    if (!db) throw new CQError(NotANumberMessage(dac, L"Gain (dB)").c_str());
    v.db = *db;
  }
  return v;
}

bool CWSorvekInstrAD9081Dlg::OnApplyButton() {
  return lv::NamedShown("CWSorvekInstrAD9081Dlg::OnApplyButton", [&] {
    // One group: a Start given while its requests are on their way takes
    // them all (CWSettingsLedger).
    const CWSettingsGroup group;
    if (appXmtrs_ < kDacs) throw new CQError("Incompatible number of transmitter channels.");
    if (instr_ == nullptr || dataMgr_ == nullptr || engine_ == nullptr) {
      throw new CQError("Null pointer to transceiver settings.");
    }
    // The records the dialog showed, read now when it has not shown them.
    if (shownSettings_ == nullptr) {
      shownSettings_ = GetSettings(instr_);
      if (shownSettings_ == nullptr) throw new CQError("Null pointer to transceiver settings.");
    }
    if (shownSettings_->NumXmtrs() < kDacs) throw new CQError("Incompatible number of transmitter channels.");
    for (int k = 0; k < kDacs; ++k) {
      if (shownProcessing_[k] == nullptr) {
        shownProcessing_[k] = GetProcessing(engine_, k);
        if (shownProcessing_[k] == nullptr) throw new CQError("Null pointer to trnamitter processing settings.");
      }
    }
    // Every field Apply reads must hold a number before anything is sent:
    // a refused Apply leaves every owner's values as they were.
    const std::optional<DacValues> values[kDacs] = {ReadDac(0), ReadDac(1), ReadDac(2), ReadDac(3)};
    const std::wstring fileName = fileName_.Name(*this);  // the kept bytes unless edited
    // From here on settings are stored: the other windows read them again
    // afterwards, however this ends.
    const CWSettingsStore storing(this);
    // The dialog's values over what it showed: each owner stores the fields
    // that differ and keeps whatever it holds for the rest.
    auto record = std::make_unique<CQInstrIIOMultiXcvrSettings>(*shownSettings_);
    for (int k = 0; k < kDacs; ++k) {
      const CQAD9081DacIds& d = kDacIds[k];
      auto proc = std::make_unique<CQSampleRateMgrSettings>(*shownProcessing_[k]);
      proc->timeShiftOn = false;
      proc->phaseAdjustOn = false;
      proc->gainAdjustOn = false;
      if (GetCheck(d.use) == lv::kChecked) {
        // Storing a name again sets the file up afresh: only a new one is sent.
        if (nameHeld_[k] != fileName) {
          dataMgr_->SetParam(fileName.c_str(), CWMultiDataMgrThread::kParamFileName, k);
          nameHeld_[k] = fileName;
        }
        dataMgr_->SetParam(true, CWMultiDataMgrThread::kParamActive, k);
        record->Xmtr(k).on = true;
        const DacValues& v = *values[k];
        record->Xmtr(k).centerFreq = v.hertz;
        if (GetCheck(d.shiftTime) == lv::kChecked) {
          proc->timeShiftOn = true;
          proc->timeDelay = v.seconds;
        }
        if (GetCheck(d.rotatePhase) == lv::kChecked) {
          proc->phaseAdjustOn = true;
          proc->phaseDeg = v.deg;
        }
        if (GetCheck(d.applyGain) == lv::kChecked) {
          proc->gainAdjustOn = true;
          proc->gainDb = v.db;
        }
      } else {
        record->Xmtr(k).on = false;
        dataMgr_->SetParam(false, CWMultiDataMgrThread::kParamActive, k);
      }
      proc->interpolationOn = false;
      proc->decimationOn = false;
      proc->arbResampleOn = false;
      proc->freqShiftOn = false;
      proc->noiseOn = false;
      proc->filterOn = false;
      proc->samplesLimitOn = false;
      CQProcessingEdits edits;
      edits.shown = shownProcessing_[k].get();
      edits.edited = proc.get();
      engine_->SetParam(static_cast<void*>(&edits), kAD9081DlgEngineProcessingEditsParam, k);
      shownProcessing_[k] = std::move(proc);
    }
    CQInstrSettingsEdits edits;
    edits.shown = shownSettings_.get();
    edits.edited = record.get();
    instr_->SetParam(static_cast<void*>(&edits), kInstrSetSettingsEdits);
    shownSettings_ = std::move(record);
    // Stored: what the dialog holds now is what it shows, no change of the
    // user's any more.
    TakeValuesAsShown();
    return true;
  });
}
