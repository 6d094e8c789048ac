/*
 * Carries numbers between dialog controls and settings, builds template pieces, and gives the
 * settings dialogs their common button and edit handling. A value with a unit goes out through
 * ShowWithUnits and comes back through RequireWithUnits, both scaled by the multiplier of the same
 * unit button. The Require functions throw when a text is no number, so callers read everything
 * before they store anything. Clicks and edits arrive in the base class, which accepts, cancels or
 * applies the table of reactions.
 */
#include "plots/windows/settings_dialog_fields.h"

#include "core/error.h"
#include "platform/text.h"
#include "plots/windows/value_window.h"
#include "workers/gui/field_text.h"

namespace lv_plot_dlg {

std::optional<int> ScanInt(const std::wstring& text) {
  int32_t v = 0;
  return lv_fields::ParseIntField(text, v) ? std::optional<int>(v) : std::nullopt;
}

namespace {

template <typename T>
T Required(const lv::Dialog& dlg, const wchar_t* label, const std::optional<T>& value) {
  if (!value) {
    // Thrown as a pointer, so a handler has to catch CQError*; one that catches CQError by
    // reference would miss it.
    throw new CQError(lv_fields::NotANumberMessage(dlg.GetCaption(), label).c_str());
  }
  return *value;
}

}  // namespace


int RequireInt(const lv::Dialog& dlg, int editId, const wchar_t* label) {
  return Required(dlg, label, ScanInt(dlg.GetItemText(editId)));
}

float RequireFloat(const lv::Dialog& dlg, const CQNumberField& field, const wchar_t* label) {
  return Required(dlg, label, field.ReadFloat(dlg));
}

std::wstring FormatInt(int value) { return lv::FormatCW(L"%d", value); }

void ShowWithUnits(lv::Dialog& dlg, CQNumberField& field, CWUnitsButton& units, double value) {
  // The unit is chosen before the text is written, because the text is scaled by the button's
  // multiplier. In the other order a number scaled for MHz could end up beside a button that says
  // kHz.
  units.SelectUnitsForValue(value);
  field.Show(dlg, value, units.GetMultiplier());
}

std::optional<double> ReadWithUnits(const lv::Dialog& dlg, const CQNumberField& field, const CWUnitsButton& units) {
  return field.Read(dlg, units.GetMultiplier());
}

double RequireWithUnits(const lv::Dialog& dlg, const CQNumberField& field, const CWUnitsButton& units,
                        const wchar_t* label) {
  return Required(dlg, label, ReadWithUnits(dlg, field, units));
}

void ShowInformation(const std::wstring& text) {
  const CQMessageBox box(0, lv::WideToUtf8(text).c_str());
  box.Show(nullptr);
}

void CreateUnitButtons(lv::Dialog& dlg, const std::vector<std::pair<CWUnitsButton*, int>>& buttons) {
  for (const auto& [button, placeholder] : buttons) {
    button->Create(dlg, placeholder);
  }
}

SpanFields::SpanFields(const SpanIds& ids, int decimals)
    : ids_(ids),
      startUnits_(std::make_unique<CWUnitsButton>(CWUnitsButton::kMHz)),
      stopUnits_(std::make_unique<CWUnitsButton>(CWUnitsButton::kMHz)),
      rbwUnits_(std::make_unique<CWUnitsButton>(CWUnitsButton::kKHz)),
      start_(ids.start, {decimals, lv_fields::kHertzResolution}),
      stop_(ids.stop, {decimals, lv_fields::kHertzResolution}),
      rbw_(ids.rbw, {decimals, lv_fields::kHertzResolution}) {}

SpanFields::~SpanFields() = default;

// Start and stop share one box, so touching either makes the whole range manual. The caller
// installs these rows and may append its own first.
std::vector<Reaction> SpanFields::Reactions() const {
  return {
      {ids_.start, ids_.autoFreqRange, lv::kUnchecked}, {ids_.startUnits, ids_.autoFreqRange, lv::kUnchecked},
      {ids_.stop, ids_.autoFreqRange, lv::kUnchecked},  {ids_.stopUnits, ids_.autoFreqRange, lv::kUnchecked},
      {ids_.rbw, ids_.autoRBW, lv::kUnchecked},         {ids_.rbwUnits, ids_.autoRBW, lv::kUnchecked},
  };
}

void SpanFields::CreateButtons(lv::Dialog& dlg) {
  CreateUnitButtons(dlg, {{startUnits_.get(), ids_.startUnits},
                          {stopUnits_.get(), ids_.stopUnits},
                          {rbwUnits_.get(), ids_.rbwUnits}});
}

void SpanFields::Show(lv::Dialog& dlg, bool autoFreqRange, double startFreq, double stopFreq, bool autoRBW,
                      double rbw) {
  ShowWithUnits(dlg, start_, *startUnits_, startFreq);
  ShowWithUnits(dlg, stop_, *stopUnits_, stopFreq);
  dlg.SetCheck(ids_.autoFreqRange, autoFreqRange ? lv::kChecked : lv::kUnchecked);
  ShowWithUnits(dlg, rbw_, *rbwUnits_, rbw);
  dlg.SetCheck(ids_.autoRBW, autoRBW ? lv::kChecked : lv::kUnchecked);
}

void SpanFields::Read(const lv::Dialog& dlg, bool& autoFreqRange, double& startFreq, double& stopFreq,
                      bool& autoRBW, double& rbw) const {
  // All three fields are read even when their "Auto" box is ticked, so an unreadable Start refuses
  // the entry although the range is automatic. The locals keep the caller's values intact if a
  // later field throws.
  const double start = RequireWithUnits(dlg, start_, *startUnits_, L"Start");
  const double stop = RequireWithUnits(dlg, stop_, *stopUnits_, L"Stop");
  const double bandwidth = RequireWithUnits(dlg, rbw_, *rbwUnits_, L"RBW");
  autoFreqRange = dlg.GetCheck(ids_.autoFreqRange) == lv::kChecked;
  startFreq = start;
  stopFreq = stop;
  autoRBW = dlg.GetCheck(ids_.autoRBW) == lv::kChecked;
  rbw = bandwidth;
}

lv::ControlTemplate Label(const wchar_t* text, int x, int y, int w, int h) {
  // Labels and group boxes all share the id -1, so code cannot address a single one of them by id.
  return {-1, lv::ControlKind::kStaticText, text, x, y, w, h, lv::kStyleNone};
}

lv::ControlTemplate Edit(int id, int x, int y, int w, int h) {
  return {id, lv::ControlKind::kEdit, L"", x, y, w, h, lv::kStyleTabStop | lv::kStyleBorder | lv::kStyleHScroll};
}

lv::ControlTemplate Placeholder(int id, int x, int y, int w, int h) {
  // The hidden frame supplies the id and rectangle for a unit button. Reaction tables name this
  // same id as the source of the button's clicks.
  return {id, lv::ControlKind::kFrame, L"", x, y, w, h, lv::kStyleHidden};
}

lv::ControlTemplate Check(int id, const wchar_t* text, int x, int y, int w, int h) {
  return {id, lv::ControlKind::kCheckBox, text, x, y, w, h, lv::kStyleTabStop};
}

lv::ControlTemplate Group(const wchar_t* text, int x, int y, int w, int h) {
  return {-1, lv::ControlKind::kGroupBox, text, x, y, w, h, lv::kStyleNone};
}

lv::ControlTemplate Button(int id, const wchar_t* text, int x, int y, bool isDefault) {
  return {id, isDefault ? lv::ControlKind::kDefPushButton : lv::ControlKind::kPushButton, text, x, y, 50, 14,
          lv::kStyleTabStop};
}

lv::ControlTemplate DropDown(int id, int x, int y, int w, int h) {
  return {id, lv::ControlKind::kDropDownList, L"", x, y, w, h, lv::kStyleTabStop | lv::kStyleVScroll};
}

void AddAveragingGroup(std::vector<lv::ControlTemplate>& controls, int onId, int numAvgsId, int y) {
  controls.push_back(Group(L"Measurement Averaging", 7, y, 226, 46));
  controls.push_back(Check(onId, L"Averaging on", 14, y + 12, 200));
  // Two units below the top of the edit, which centres the 8 high label on the 12 high field: with
  // y = 154 both have their middle at 187.
  controls.push_back(Label(L"Number of averages", 14, y + 29, 114));
  controls.push_back(Edit(numAvgsId, 130, y + 27, 60));
}

Averaging ReadAveraging(const lv::Dialog& dlg, int onId, int numAvgsId) {
  if (dlg.GetCheck(onId) != lv::kChecked) {
    return {false, 1};
  }
  const int n = RequireInt(dlg, numAvgsId, L"Number of averages");
  return {true, n <= 0 ? 1 : n};
}

}  // namespace lv_plot_dlg

CWPlotSettingsDlgBase::CWPlotSettingsDlgBase(lv::DialogTemplate tmpl, int acceptId, int cancelId)
    : lv::Dialog(std::move(tmpl)), acceptId_(acceptId), cancelId_(cancelId) {}

void CWPlotSettingsDlgBase::React(int source) {
  // Runs through the whole table without stopping at a match, since one source may have several
  // rows. A power-in-band bandwidth field, for example, ticks both its band and the measurement.
  for (const Reaction& r : reactions_) {
    if (r.source == source) {
      SetCheck(r.target, r.state);
    }
  }
}

void CWPlotSettingsDlgBase::OnButtonClicked(int id) {
  // The standard OK id counts as Accept beside the dialog's own button id. The dialog is not ended
  // here: OnAccept does that once the values are good, so a refused entry leaves it open.
  if (id == acceptId_ || id == lv::kIdOk) {
    OnAccept();
  } else if (id == cancelId_ || id == lv::kIdCancel) {
    EndDialog(0);
  } else {
    // Every other button lands here, check boxes included. The reaction fires on the click itself,
    // whatever state the box has taken.
    React(id);
  }
}

// Texts written by the program arrive here as well as typed ones, so code that shows values has to
// set the affected boxes after the texts.
void CWPlotSettingsDlgBase::OnEditChanged(int id) { React(id); }

void CWPlotSettingsDlgBase::OnSelectionChanged(int id) { React(id); }

CWMeasBandsDlgBase::CWMeasBandsDlgBase(lv::DialogTemplate tmpl, int acceptId, int cancelId,
                                       std::vector<FreqField> fields)
    : CWPlotSettingsDlgBase(std::move(tmpl), acceptId, cancelId), fields_(std::move(fields)) {
  // Uses the member, as the parameter has been moved from by now. The loop keeps fields_, units_
  // and numbers_ parallel: index i means the same field in all three.
  for (size_t i = 0; i < fields_.size(); ++i) {
    units_.push_back(std::make_unique<CWUnitsButton>(CWUnitsButton::kMHz));
    numbers_.emplace_back(fields_[i].edit, lv_plot_dlg::kFrequencyFormat);
  }
}

// The index is not checked here; it must be below the number of fields given at construction.
void CWMeasBandsDlgBase::ShowField(size_t i, double value) {
  lv_plot_dlg::ShowWithUnits(*this, numbers_[i], *units_[i], value);
}

double CWMeasBandsDlgBase::RequireField(size_t i, const wchar_t* label) const {
  return lv_plot_dlg::RequireWithUnits(*this, numbers_[i], *units_[i], label);
}

CWMeasBandsDlgBase::~CWMeasBandsDlgBase() = default;

CWUnitsButton* CWMeasBandsDlgBase::UnitsOf(int editId) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Only the edit's id matches; the id of the unit placeholder yields null.
    if (fields_[i].edit == editId) {
      return units_[i].get();
    }
  }
  return nullptr;
}

bool CWMeasBandsDlgBase::OnInitDialog() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Has to be done before OnShowWindow, whose ShowField calls select a unit on these buttons.
    units_[i]->Create(*this, fields_[i].units);
  }
  OnShowWindow();
  return true;
}
