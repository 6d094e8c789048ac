#include "app/xmtr_proc_sheet.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <limits>

#include "app/engine.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "core/processing/sample_rate_mgr_settings.h"
#include "workers/settings_ledger.h"
#include "workers/ui_thread.h"
#include "workers/gui/field_text.h"
#include "workers/gui/settings_views.h"

namespace {

using lv::ControlKind;

constexpr uint32_t kEditStyle = lv::kStyleTabStop | lv::kStyleBorder | lv::kStyleHScroll;
constexpr uint32_t kCheckStyle = lv::kStyleTabStop;

// The number fields in page order: id and label (also the name a refusal
// gives).
struct Field {
  int id;
  const wchar_t* label;
};
constexpr Field kFields[] = {
    {kIdcXmtrProcInterpRate, L"Interpolation rate"},
    {kIdcXmtrProcDecimRate, L"Decimation rate"},
    {kIdcXmtrProcFreq, L"Frequency"},
    {kIdcXmtrProcTimeDelay, L"Time delay"},
    {kIdcXmtrProcPhase, L"Phase (Deg)"},
    {kIdcXmtrProcGain, L"Gain (dB)"},
};

using lv_fields::FormatInt;

}  // namespace

lv::DialogTemplate XmtrProcPageTemplate() {
  lv::DialogTemplate t;
  t.name = "126";
  t.caption = L"Transmitter";
  t.width = 189;
  t.height = 212;
  // Each step: its check box, then a label and the number (and the unit
  // button's hidden placeholder) indented below it.
  t.controls = {
      // Two lines and the second one's descenders (16 units cut them).
      {-1, ControlKind::kStaticText, L"The processing steps go in the order of the parameters, from top to bottom.", 7, 7,
       175, 18, lv::kStyleNone},
      {kIdcXmtrProcInterpolate, ControlKind::kCheckBox, L"Interpolate", 7, 28, 90, 10, kCheckStyle},
      {-1, ControlKind::kStaticText, L"Interpolation rate", 19, 42, 70, 8, lv::kStyleNone},
      {kIdcXmtrProcInterpRate, ControlKind::kEdit, L"", 92, 40, 60, 12, kEditStyle},
      {kIdcXmtrProcDecimate, ControlKind::kCheckBox, L"Decimate", 7, 58, 90, 10, kCheckStyle},
      {-1, ControlKind::kStaticText, L"Decimation rate", 19, 72, 70, 8, lv::kStyleNone},
      {kIdcXmtrProcDecimRate, ControlKind::kEdit, L"", 92, 70, 60, 12, kEditStyle},
      {kIdcXmtrProcShiftFreq, ControlKind::kCheckBox, L"Shift Frequency", 7, 88, 90, 10, kCheckStyle},
      {-1, ControlKind::kStaticText, L"Frequency", 19, 102, 70, 8, lv::kStyleNone},
      {kIdcXmtrProcFreq, ControlKind::kEdit, L"", 92, 100, 60, 12, kEditStyle},
      {kIdcXmtrProcFreqUnits, ControlKind::kFrame, L"", 155, 100, 30, 12, lv::kStyleHidden},
      {kIdcXmtrProcShiftTime, ControlKind::kCheckBox, L"Shift Time", 7, 118, 90, 10, kCheckStyle},
      {-1, ControlKind::kStaticText, L"Time delay", 19, 132, 70, 8, lv::kStyleNone},
      {kIdcXmtrProcTimeDelay, ControlKind::kEdit, L"", 92, 130, 60, 12, kEditStyle},
      {kIdcXmtrProcTimeUnits, ControlKind::kFrame, L"", 155, 130, 30, 12, lv::kStyleHidden},
      {kIdcXmtrProcRotatePhase, ControlKind::kCheckBox, L"Rotate Phase", 7, 148, 90, 10, kCheckStyle},
      {-1, ControlKind::kStaticText, L"Phase (Deg)", 19, 162, 70, 8, lv::kStyleNone},
      {kIdcXmtrProcPhase, ControlKind::kEdit, L"", 92, 160, 60, 12, kEditStyle},
      {kIdcXmtrProcApplyGain, ControlKind::kCheckBox, L"Apply Gain", 7, 178, 90, 10, kCheckStyle},
      {-1, ControlKind::kStaticText, L"Gain (dB)", 19, 192, 70, 8, lv::kStyleNone},
      {kIdcXmtrProcGain, ControlKind::kEdit, L"", 92, 190, 60, 12, kEditStyle},
  };
  return t;
}

// ---- the page ---------------------------------------------------------------

CWSorvekXmtrProcPage::CWSorvekXmtrProcPage(int xmtrNumber)
    : lv::PropertyPage(XmtrProcPageTemplate()),
      freqUnits_(std::make_unique<CWUnitsButton>(CWUnitsButton::kMHz)),
      timeUnits_(std::make_unique<CWUnitsButton>(CWUnitsButton::kNsec)),
      xmtrNumber_(xmtrNumber),
      freq_(kIdcXmtrProcFreq, {3, lv_fields::kHertzResolution}),
      delay_(kIdcXmtrProcTimeDelay, {5, lv_fields::kSecondsResolution}),
      phase_(kIdcXmtrProcPhase, {3, lv_fields::kLevelResolution}),
      gain_(kIdcXmtrProcGain, {3, lv_fields::kLevelResolution}) {}

CWSorvekXmtrProcPage::~CWSorvekXmtrProcPage() = default;

bool CWSorvekXmtrProcPage::OnInitDialog() {
  SetItemText(kIdcXmtrProcInterpRate, L"1");
  SetItemText(kIdcXmtrProcDecimRate, L"1");
  SetItemText(kIdcXmtrProcFreq, L"0.0");
  SetItemText(kIdcXmtrProcTimeDelay, L"0.0");
  SetItemText(kIdcXmtrProcPhase, L"0.0");
  SetItemText(kIdcXmtrProcGain, L"0.0");
  // A button whose window cannot be made is skipped; the page goes on.
  freqUnits_->Create(*this, kIdcXmtrProcFreqUnits);
  timeUnits_->Create(*this, kIdcXmtrProcTimeUnits);
  // The initial texts are no edit of the user's.
  SetCheck(kIdcXmtrProcInterpolate, lv::kUnchecked);
  SetCheck(kIdcXmtrProcDecimate, lv::kUnchecked);
  SetCheck(kIdcXmtrProcShiftFreq, lv::kUnchecked);
  SetCheck(kIdcXmtrProcShiftTime, lv::kUnchecked);
  SetCheck(kIdcXmtrProcRotatePhase, lv::kUnchecked);
  SetCheck(kIdcXmtrProcApplyGain, lv::kUnchecked);
  SetModified(false);
  return true;
}

void CWSorvekXmtrProcPage::Tick(int checkId) {
  SetCheck(checkId, lv::kChecked);
  SetModified(true);
}

void CWSorvekXmtrProcPage::OnEditChanged(int id) {
  switch (id) {
    case kIdcXmtrProcInterpRate: Tick(kIdcXmtrProcInterpolate); break;
    case kIdcXmtrProcDecimRate: Tick(kIdcXmtrProcDecimate); break;
    case kIdcXmtrProcFreq: Tick(kIdcXmtrProcShiftFreq); break;
    case kIdcXmtrProcTimeDelay: Tick(kIdcXmtrProcShiftTime); break;
    case kIdcXmtrProcPhase: Tick(kIdcXmtrProcRotatePhase); break;
    case kIdcXmtrProcGain: Tick(kIdcXmtrProcApplyGain); break;
    default: break;
  }
}

void CWSorvekXmtrProcPage::OnButtonClicked(int id) {
  // A unit button reports every click (and, after a choice from its menu,
  // the unit change) under its own id: each one ticks its step.
  if (id == kIdcXmtrProcFreqUnits) {
    Tick(kIdcXmtrProcShiftFreq);
  } else if (id == kIdcXmtrProcTimeUnits) {
    Tick(kIdcXmtrProcShiftTime);
  }
  lv::PropertyPage::OnButtonClicked(id);
}

namespace {

// Whether two records hold the same values in everything the page shows.
bool SameOnThePage(const CQSampleRateMgrSettings& a, const CQSampleRateMgrSettings& b) {
  return a.interpolationOn == b.interpolationOn && a.interpolationRate == b.interpolationRate &&
         a.decimationOn == b.decimationOn && a.decimationRate == b.decimationRate && a.freqShiftOn == b.freqShiftOn &&
         a.freqShift == b.freqShift && a.timeShiftOn == b.timeShiftOn && a.timeDelay == b.timeDelay &&
         a.phaseAdjustOn == b.phaseAdjustOn && a.phaseDeg == b.phaseDeg && a.gainAdjustOn == b.gainAdjustOn &&
         a.gainDb == b.gainDb;
}

}  // namespace

void CWSorvekXmtrProcPage::RefreshSettings(const CQSampleRateMgrSettings* record,
                                           const CQSampleRateMgrSettings* before) {
  if (record == nullptr) return;
  lv::NamedShown("CWSorvekXmtrProcPage::RefreshSettings", [&] {
    const lv::ShowingValues filling(*this);
    // Read again with nothing the page shows stored otherwise than the
    // sheet's record of what it shows: nothing to show.
    if (filling.Again() && before != nullptr && SameOnThePage(*before, *record)) return;
    const bool wasModified = IsModified();
    // Every control is written with what the page shows for the record; one
    // the user changed keeps the user's value (the layer leaves it, and
    // what is written becomes what the page shows there). Each text goes in
    // before its check box: writing it ticks the box, and the stored flag
    // then overrides that tick. A step whose number or unit the user
    // changed keeps them and its box (the three are one setting); a box the
    // user changed alone stays as the user left it over the new number. The
    // page stays modified for what is kept.
    const auto step = [&](int field, int units, int box, bool on, const std::function<void()>& show) {
      if (IsItemChanged(field) || (units != 0 && IsItemChanged(units))) {
        KeepUsersValue(field);
        if (units != 0) KeepUsersValue(units);
        KeepUsersValue(box);
      }
      show();
      SetCheck(box, on ? lv::kChecked : lv::kUnchecked);
    };
    step(kIdcXmtrProcInterpRate, 0, kIdcXmtrProcInterpolate, record->interpolationOn,
         [&] { SetItemText(kIdcXmtrProcInterpRate, FormatInt(record->interpolationRate)); });
    step(kIdcXmtrProcDecimRate, 0, kIdcXmtrProcDecimate, record->decimationOn,
         [&] { SetItemText(kIdcXmtrProcDecimRate, FormatInt(record->decimationRate)); });
    step(kIdcXmtrProcFreq, kIdcXmtrProcFreqUnits, kIdcXmtrProcShiftFreq, record->freqShiftOn,
         [&] { ShowNumberWithUnits(*this, freq_, *freqUnits_, record->freqShift); });
    step(kIdcXmtrProcTimeDelay, kIdcXmtrProcTimeUnits, kIdcXmtrProcShiftTime, record->timeShiftOn,
         [&] { ShowNumberWithUnits(*this, delay_, *timeUnits_, record->timeDelay); });
    step(kIdcXmtrProcPhase, 0, kIdcXmtrProcRotatePhase, record->phaseAdjustOn,
         [&] { phase_.Show(*this, record->phaseDeg); });
    step(kIdcXmtrProcGain, 0, kIdcXmtrProcApplyGain, record->gainAdjustOn,
         [&] { gain_.Show(*this, record->gainDb); });
    SetModified(wasModified && HasChangedItems());
  });
}

std::wstring CWSorvekXmtrProcPage::FirstBadField() const {
  int32_t v = 0;
  for (const Field& f : kFields) {
    bool ok = false;
    switch (f.id) {
      case kIdcXmtrProcFreq: ok = freq_.Read(*this, freqUnits_->GetMultiplier()).has_value(); break;
      case kIdcXmtrProcTimeDelay: ok = delay_.Read(*this, timeUnits_->GetMultiplier()).has_value(); break;
      case kIdcXmtrProcPhase: ok = phase_.ReadFloat(*this).has_value(); break;
      case kIdcXmtrProcGain: ok = gain_.ReadFloat(*this).has_value(); break;
      default: ok = lv_fields::ParseIntField(GetItemText(f.id), v); break;
    }
    if (!ok) return f.label;
  }
  return {};
}

void CWSorvekXmtrProcPage::GetSettings(CQSampleRateMgrSettings* record) {
  if (record == nullptr) return;
  const std::wstring bad = FirstBadField();
  if (!bad.empty()) {
    const std::wstring message =
        L"Xmtr " + std::to_wstring(xmtrNumber_) + L": the field \"" + bad + L"\" does not hold a number.";
    auto* e = new CQError(message.c_str());
    e->AddToCallStack("CWSorvekXmtrProcPage::GetSettings");
    throw e;
  }
  // Everything parses (checked above): the record changes only now, and
  // only in the fields this page edits. A field the user left alone gives
  // back the value it was shown with.
  int32_t interp = 0;
  int32_t decim = 0;
  lv_fields::ParseIntField(GetItemText(kIdcXmtrProcInterpRate), interp);
  lv_fields::ParseIntField(GetItemText(kIdcXmtrProcDecimRate), decim);
  record->interpolationOn = GetCheck(kIdcXmtrProcInterpolate) == lv::kChecked;
  record->interpolationRate = interp;
  record->decimationOn = GetCheck(kIdcXmtrProcDecimate) == lv::kChecked;
  record->decimationRate = decim;
  record->freqShiftOn = GetCheck(kIdcXmtrProcShiftFreq) == lv::kChecked;
  record->freqShift = *freq_.Read(*this, freqUnits_->GetMultiplier());
  record->timeShiftOn = GetCheck(kIdcXmtrProcShiftTime) == lv::kChecked;
  record->timeDelay = *delay_.Read(*this, timeUnits_->GetMultiplier());
  record->phaseAdjustOn = GetCheck(kIdcXmtrProcRotatePhase) == lv::kChecked;
  record->phaseDeg = *phase_.ReadFloat(*this);
  record->gainAdjustOn = GetCheck(kIdcXmtrProcApplyGain) == lv::kChecked;
  record->gainDb = *gain_.ReadFloat(*this);
  SetModified(false);
}

bool CWSorvekXmtrProcPage::OnApply() {
  const std::wstring bad = FirstBadField();
  if (!bad.empty()) {
    const std::wstring message =
        L"Xmtr " + std::to_wstring(xmtrNumber_) + L": the field \"" + bad + L"\" does not hold a number.";
    auto* e = new CQError(message.c_str());
    e->AddToCallStack("CWSorvekXmtrProcPage::OnApply");
    ShowErrorDialog(e);
    return false;
  }
  return lv::PropertyPage::OnApply();
}

// ---- the sheet --------------------------------------------------------------

CWSorvekXmtrProcSheet::CWSorvekXmtrProcSheet(int transmitters, CWUIThread* engine)
    : lv::PropertySheet(L"Transmitter Processing"), numXmtrs_(transmitters < 0 ? 0 : transmitters), engine_(engine) {}

CWSorvekXmtrProcSheet::~CWSorvekXmtrProcSheet() = default;

CWSorvekXmtrProcPage* CWSorvekXmtrProcSheet::Page(int i) const {
  return i >= 0 && i < static_cast<int>(procPages_.size()) ? procPages_[static_cast<size_t>(i)].get() : nullptr;
}

bool CWSorvekXmtrProcSheet::Create() {
  return lv::NamedShown("CWSorvekXmtrProcSheet::Create", [&] {
    if (procPages_.empty()) {
      for (int i = 0; i < numXmtrs_; ++i) {
        procPages_.push_back(std::make_unique<CWSorvekXmtrProcPage>(i + 1));
        AddPage(procPages_.back().get());
      }
    }
    if (!lv::PropertySheet::Create()) {
      throw new CQError("The window could not be created.");
    }
    // Every page once, then the first again.
    for (int i = 0; i < numXmtrs_; ++i) SetActivePage(i);
    SetActivePage(0);
    return true;
  });
}

bool CWSorvekXmtrProcSheet::OnInitDialog() {
  for (int i = 0; i < numXmtrs_; ++i) {
    wchar_t text[32];
    std::swprintf(text, 32, L"Xmtr %d", i + 1);
    SetTabText(i, text);
  }
  return true;
}

void CWSorvekXmtrProcSheet::ShowWindow(bool show) {
  // Filled before it is shown: a key typed into it as it opens acts on the
  // values it shows, never on fields a late refresh would rewrite.
  if (show) OnShowWindow(true);
  Show(show);
  // Centred once shown, when the window's frame is known.
  if (show && owner_.screenRect) CenterOn(owner_.screenRect());
  if (!show) OnShowWindow(false);
}

void CWSorvekXmtrProcSheet::OnShowWindow(bool show) {
  if (!show) return;
  lv::NamedShown("CWSorvekXmtrProcSheet::OnShowWindow", [&] {
    RefreshSettings();
  });
}

bool CWSorvekXmtrProcSheet::IsSettingsViewShown() const { return IsVisible(); }

void CWSorvekXmtrProcSheet::ReadSettingsAgain() { RefreshSettings(); }

void CWSorvekXmtrProcSheet::RefreshSettings() {
  if (engine_ == nullptr) return;
  lv::NamedShown("CWSorvekXmtrProcSheet::RefreshSettings", [&] {
    for (int i = 0; i < numXmtrs_; ++i) {
      void* p = nullptr;
      engine_->GetParam(&p, kEngineParamProcessing, i);
      // The engine answers with a copy the requester owns.
      std::unique_ptr<CQSampleRateMgrSettings> record(static_cast<CQSampleRateMgrSettings*>(p));
      if (record == nullptr) continue;
      // The page tells what it shows of the record against what it shows
      // of the sheet's record so far, then the record read is the sheet's.
      shown_.resize(static_cast<size_t>(numXmtrs_));
      std::unique_ptr<CQSampleRateMgrSettings>& shown = shown_[static_cast<size_t>(i)];
      procPages_[static_cast<size_t>(i)]->RefreshSettings(record.get(), shown.get());
      shown = std::move(record);
    }
  });
}

void CWSorvekXmtrProcSheet::OnOK() {
  if (OnOKButton()) {
    if (owner_.bringToFront) owner_.bringToFront();
    EndDialog(lv::kIdOk);  // hides the modeless sheet
  }
}

void CWSorvekXmtrProcSheet::OnApplied() { EndApply(OnOKButton()); }

void CWSorvekXmtrProcSheet::OnCancel() {
  if (owner_.bringToFront) owner_.bringToFront();
  EndDialog(lv::kIdCancel);
}

bool CWSorvekXmtrProcSheet::OnOKButton() {
  if (engine_ == nullptr) return true;
  return lv::NamedShown("CWSorvekXmtrProcSheet::OnOKButton", [&] {
    // One group: a Start given while its requests are on their way takes
    // them all (CWSettingsLedger).
    const CWSettingsGroup group;
    // Every page must parse before any transmitter changes.
    for (int i = 0; i < numXmtrs_; ++i) {
      const std::wstring bad = procPages_[static_cast<size_t>(i)]->FirstBadField();
      if (!bad.empty()) {
        SetActivePage(i);
        const std::wstring message = L"Xmtr " + std::to_wstring(i + 1) + L": the field \"" + bad +
                                     L"\" does not hold a number.";
        throw new CQError(message.c_str());
      }
    }
    // From here on settings may be stored: the other windows read them
    // again afterwards, however this ends.
    const CWSettingsStore storing(this);
    shown_.resize(static_cast<size_t>(numXmtrs_));
    for (int i = 0; i < numXmtrs_; ++i) {
      // The page's values over what it showed: the engine stores the fields
      // that differ and keeps whatever it holds for the rest (the groups the
      // page does not show, a Recall given since the sheet opened).
      std::unique_ptr<CQSampleRateMgrSettings>& shown = shown_[static_cast<size_t>(i)];
      if (shown == nullptr) {
        void* p = nullptr;
        engine_->GetParam(&p, kEngineParamProcessing, i);
        shown.reset(static_cast<CQSampleRateMgrSettings*>(p));
        if (shown == nullptr) throw new CQError("Null pointer to data.");
      }
      auto edited = std::make_unique<CQSampleRateMgrSettings>(*shown);
      procPages_[static_cast<size_t>(i)]->GetSettings(edited.get());
      CQProcessingEdits edits;
      edits.shown = shown.get();
      edits.edited = edited.get();
      engine_->SetParam(static_cast<void*>(&edits), kEngineParamProcessingEdits, i);
      shown = std::move(edited);
    }
    return true;
  });
}
