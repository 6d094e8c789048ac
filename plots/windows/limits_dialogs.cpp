/*
 * Lays out and runs two modal dialogs that edit plot axis limits, with the vertical-axis work
 * shared in a base class. On opening, each dialog writes its public members into the controls.
 * Accept then checks the texts, reads them back into the same members and ends with 1, so the
 * caller finds the result where it put the input. The order matters in both directions: texts are
 * written before the scale buttons, because an edit selects "Manual Scale", and texts are checked
 * before any value is stored, because a failed check leaves Accept by an exception.
 */
#include "plots/windows/limits_dialogs.h"

#include <cmath>

#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/text.h"
#include "plots/windows/settings_dialog_fields.h"

using namespace limits_dlg;

namespace {

// The vertical axis's controls at a horizontal offset (dialog units).
void AddVerticalControls(std::vector<lv::ControlTemplate>& c, int top) {
  using K = lv::ControlKind;
  // The parameter top is the vertical offset from which each row counts its y, while the x
  // positions are fixed. With the 6 that both dialogs pass, the last edit field covers y 72 to 85.
  // The title starts empty and is filled by ShowVertical.
  c.push_back({kYTitle, K::kStaticText, L"", 7, top, 110, 9, lv::kStyleNone});
  c.push_back({-1, K::kStaticText, L"Max", 7, top + 16, 18, 9, lv::kStyleNone});
  c.push_back({kYMax, K::kEdit, L"", 27, top + 14, 58, 13, lv::kStyleBorder | lv::kStyleTabStop});
  c.push_back({kYAuto, K::kRadioButton, L"Auto Scale", 12, top + 34, 70, 10, lv::kStyleGroup | lv::kStyleTabStop});
  c.push_back({kYManual, K::kRadioButton, L"Manual Scale", 12, top + 46, 70, 10, lv::kStyleNone});
  // "/Div" with its step field and "Min" with its field occupy the same place. ShowVertical hides
  // one pair according to the mode, so a new position for one must be given to the other too.
  c.push_back({kDivLabel, K::kStaticText, L"/Div", 7, top + 68, 18, 9, lv::kStyleNone});
  c.push_back({kYStep, K::kEdit, L"", 27, top + 66, 58, 13, lv::kStyleBorder | lv::kStyleTabStop});
  c.push_back({kMinLabel, K::kStaticText, L"Min", 7, top + 68, 18, 9, lv::kStyleNone});
  c.push_back({kYMin, K::kEdit, L"", 27, top + 66, 58, 13, lv::kStyleBorder | lv::kStyleTabStop});
}

// "Accept" above "Cancel" at the top right, left edge at x.
void AddButtons(std::vector<lv::ControlTemplate>& c, int x) {
  c.push_back({kAccept, lv::ControlKind::kDefPushButton, L"Accept", x, 20, 50, 14, lv::kStyleTabStop});
  c.push_back({kCancel, lv::ControlKind::kPushButton, L"Cancel", x, 38, 50, 14, lv::kStyleTabStop});
}

}  // namespace

namespace {

// The place of a field in the table of number fields.
size_t NumberIndex(int id) {
  // The places must follow the order in which numbers_ is initialized in the class. Any id outside
  // the first four lands on the step's place, so callers may pass only the five number field ids.
  switch (id) {
    case kXMin: return 0;
    case kXMax: return 1;
    case kYMax: return 2;
    case kYMin: return 3;
    default: return 4;  // kYStep
  }
}

}  // namespace

// Show and Read have to go through the same stored field object, since it keeps the value it was
// shown with. The const overload lets RequireNumbers, which changes nothing, use the same lookup.
CQNumberField& CWPlotLimitsDlgBase::Number(int id) { return numbers_[NumberIndex(id)]; }
const CQNumberField& CWPlotLimitsDlgBase::Number(int id) const { return numbers_[NumberIndex(id)]; }

void CWPlotLimitsDlgBase::RequireNumbers(std::initializer_list<std::pair<int, const wchar_t*>> fields) const {
  for (const auto& [id, label] : fields) {
    // The check stops at the first field that does not read as a number, so the order of the list
    // decides which one the message names.
    if (!Number(id).Read(*this)) {
      throw new CQError(lv_fields::NotANumberMessage(GetCaption(), label).c_str());
    }
  }
}

void CWPlotLimitsDlgBase::RequireVerticalNumbers(int mode) const {
  // Only the fields visible in this mode are checked; the hidden one must not be able to refuse
  // Accept. Both branches deduce the same pair type, because std::pair turns each literal into a
  // pointer whatever its length.
  RequireNumbers({{kYMax, L"Y max"}, mode == 0 ? std::pair{kYMin, L"Y min"} : std::pair{kYStep, L"Y per division"}});
}

// ---- CWPlotLimitsDlgBase ---------------------------------------------------

void CWPlotLimitsDlgBase::ShowScale(int autoId, int manualId, bool automaticScale) {
  // Both buttons are set explicitly, so one call leaves exactly one of the pair checked whatever
  // was checked before.
  SetCheck(autoId, automaticScale ? lv::kChecked : lv::kUnchecked);
  SetCheck(manualId, automaticScale ? lv::kUnchecked : lv::kChecked);
}

void CWPlotLimitsDlgBase::ReadScale(int autoId, int manualId, bool& automaticScale) const {
  if (GetCheck(autoId) == lv::kChecked) {
    automaticScale = true;
  } else if (GetCheck(manualId) == lv::kChecked) {
    automaticScale = false;
  }
}

void CWPlotLimitsDlgBase::NameVertical() {
  // The labels say "Max" and "Min" beside each axis's fields; a screen
  // reader hears which axis too.
  NameAxis(L"Y", kYMin, kYMax, kYAuto, kYManual);
  // The step is named here because NameAxis covers only a minimum and a maximum. Names are given
  // to the fields of both modes, including the one ShowVertical hides.
  SetItemAccessibleName(kYStep, L"Y per division");
}

void CWPlotLimitsDlgBase::NameAxis(const std::wstring& axis, int minId, int maxId, int autoId, int manualId) {
  SetItemAccessibleName(minId, axis + L" min");
  SetItemAccessibleName(maxId, axis + L" max");
  SetItemAccessibleName(autoId, axis + L" Auto Scale");
  SetItemAccessibleName(manualId, axis + L" Manual Scale");
}

void CWPlotLimitsDlgBase::ShowVertical(int mode, double maximum, double secondValue, bool automaticScale,
                                       const std::optional<std::wstring>& title) {
  // The texts go in before the buttons: writing a text reports an edit,
  // which selects "Manual Scale".
  Number(kYMax).Show(*this, maximum);
  // The meaning of secondValue follows the mode: the minimum in mode 0, otherwise the step.
  // ReadVertical must choose the field by the same test, or the value would come back from the
  // hidden one.
  if (mode == 0) {
    ShowItem(kDivLabel, false);
    ShowItem(kYStep, false);
    Number(kYMin).Show(*this, secondValue);
  } else {
    ShowItem(kMinLabel, false);
    ShowItem(kYMin, false);
    Number(kYStep).Show(*this, secondValue);
  }
  ShowScale(kYAuto, kYManual, automaticScale);
  if (title) {
    SetItemText(kYTitle, *title);
  }
}

void CWPlotLimitsDlgBase::ReadVertical(int mode, double& maximum, double& secondValue, bool& automaticScale) {
  // The scale choice is stored on its own, even when the numbers below are not kept.
  ReadScale(kYAuto, kYManual, automaticScale);
  const std::optional<double> top = Number(kYMax).Read(*this);
  const std::optional<double> second = Number(mode == 0 ? kYMin : kYStep).Read(*this);
  if (mode == 0) {
    // Maximum and minimum are kept as a pair whose maximum is the larger.
    const double newMax = top.value_or(maximum);
    // A field that gives no number falls back to the present value, so the comparison still sees a
    // full pair. For example, with 10 and 0 kept, entering maximum 5 and minimum 8 changes
    // neither, while 5 and -5 replaces both. Equal values are not kept either, since the maximum
    // must be strictly larger.
    const double newMin = second.value_or(secondValue);
    if (newMax > newMin) {
      maximum = newMax;
      secondValue = newMin;
    }
  } else {
    if (top) {
      maximum = *top;
    }
    // In this mode the two values are independent: a new top is stored whatever the step is. A
    // step of 0 or -2 becomes 1, while 0.5 stays as entered.
    if (second) {
      secondValue = *second > 0.0 ? *second : 1.0;
    }
  }
}

void CWPlotLimitsDlgBase::OnEditChanged(int id) {
  // This also runs when the dialog itself writes a text, which is why ShowScale has to follow the
  // field writes in ShowVertical.
  if (id == kYMax || id == kYMin || id == kYStep) {
    ShowScale(kYAuto, kYManual, false);
  }
}

void CWPlotLimitsDlgBase::OnButtonClicked(int id) {
  if (id == kAccept) {
    // Accept is virtual, so the button runs the checks and stores of the concrete dialog, just as
    // OnOK does. Ids handled by neither branch go on to the general dialog class.
    Accept();
  } else if (id == kCancel) {
    EndDialog(0);
  } else {
    lv::Dialog::OnButtonClicked(id);
  }
}

// ---- CWPlot2DVertLimitsDlg -------------------------------------------------

lv::DialogTemplate CWPlot2DVertLimitsDlg::MakeTemplate() {
  lv::DialogTemplate t;
  t.name = "AxesVertLimitsDialog";
  t.caption = L"Y Axis Limits";
  t.width = 150;
  t.height = 92;
  AddVerticalControls(t.controls, 6);
  AddButtons(t.controls, 93);
  return t;
}

CWPlot2DVertLimitsDlg::CWPlot2DVertLimitsDlg(int mode_, double maximum_, double secondValue_, bool automaticScale_,
                                             const wchar_t* title_, const void* /*parent*/)
    : CWPlotLimitsDlgBase(MakeTemplate()),
      automaticScale(automaticScale_),
      maximum(maximum_),
      secondValue(secondValue_),
      mode(mode_) {
  // A null title leaves the optional empty, and ShowVertical then leaves the title control with
  // the template's empty text.
  if (title_ != nullptr) {
    title = std::wstring(title_);
  }
}

bool CWPlot2DVertLimitsDlg::OnInitDialog() {
  NameVertical();
  ShowVertical(mode, maximum, secondValue, automaticScale, title);
  return true;
}

void CWPlot2DVertLimitsDlg::Accept() {
  lv::NamedShown("CWPlot2DVertLimitsDlg::Accept", [&] {
    // The check must come before ReadVertical: when it throws, neither the stores nor EndDialog
    // are reached, and NamedShown reports the error while the dialog stays open.
    RequireVerticalNumbers(mode);
    ReadVertical(mode, maximum, secondValue, automaticScale);
    EndDialog(1);
  });
}

// ---- CWPlot2DLimitsDlg -------------------------------------------------------

lv::DialogTemplate CWPlot2DLimitsDlg::MakeTemplate() {
  using K = lv::ControlKind;
  lv::DialogTemplate t;
  t.name = "AxesLimitsDialog";
  t.caption = L"Axes Limits";
  t.width = 290;
  t.height = 150;
  AddVerticalControls(t.controls, 6);
  // The black frame between the two axes.
  t.controls.push_back({-1, K::kFrame, L"", 92, 20, 130, 66, lv::kStyleBorder});
  // The horizontal axis below it.
  t.controls.push_back({kXTitle, K::kStaticText, L"", 92, 92, 130, 9, lv::kStyleCenter});
  // The two limit fields line up with the frame above: "Min" starts at its left edge, 92, and
  // "Max" at its right edge, 92 + 130 = 222. The scale buttons fit between them, from 156 to 218.
  t.controls.push_back({-1, K::kStaticText, L"Min", 92, 108, 18, 9, lv::kStyleNone});
  t.controls.push_back({kXMin, K::kEdit, L"", 92, 119, 58, 13, lv::kStyleBorder | lv::kStyleTabStop});
  t.controls.push_back({kXAuto, K::kRadioButton, L"Auto Scale", 156, 110, 62, 10, lv::kStyleGroup | lv::kStyleTabStop});
  t.controls.push_back({kXManual, K::kRadioButton, L"Manual Scale", 156, 122, 62, 10, lv::kStyleNone});
  t.controls.push_back({-1, K::kStaticText, L"Max", 222, 108, 18, 9, lv::kStyleNone});
  t.controls.push_back({kXMax, K::kEdit, L"", 222, 119, 58, 13, lv::kStyleBorder | lv::kStyleTabStop});
  AddButtons(t.controls, 232);
  return t;
}

// For the vertical axis the second value comes before the maximum, the reverse of the order
// ShowVertical and ReadVertical take. Both are doubles, so a swapped call would still compile.
CWPlot2DLimitsDlg::CWPlot2DLimitsDlg(int mode_, double xMinimum_, double xMaximum_, bool xAutomaticScale_,
                                     const wchar_t* xTitle_, double ySecondValue_, double yMaximum_,
                                     bool yAutomaticScale_, const wchar_t* yTitle_, const void* /*parent*/)
    : CWPlotLimitsDlgBase(MakeTemplate()),
      xAutomaticScale(xAutomaticScale_),
      yAutomaticScale(yAutomaticScale_),
      xMinimum(xMinimum_),
      xMaximum(xMaximum_),
      ySecondValue(ySecondValue_),
      yMaximum(yMaximum_),
      mode(mode_) {
  if (xTitle_ != nullptr) {
    xTitle = std::wstring(xTitle_);
  }
  if (yTitle_ != nullptr) {
    yTitle = std::wstring(yTitle_);
  }
}

bool CWPlot2DLimitsDlg::OnInitDialog() {
  NameVertical();
  NameAxis(L"X", kXMin, kXMax, kXAuto, kXManual);
  // The x texts are written before their scale buttons too. In the reverse order OnEditChanged
  // would switch an axis opened with automatic scale to "Manual Scale".
  Number(kXMin).Show(*this, xMinimum);
  Number(kXMax).Show(*this, xMaximum);
  ShowScale(kXAuto, kXManual, xAutomaticScale);
  if (xTitle) {
    SetItemText(kXTitle, *xTitle);
  }
  ShowVertical(mode, yMaximum, ySecondValue, yAutomaticScale, yTitle);
  return true;
}

void CWPlot2DLimitsDlg::OnEditChanged(int id) {
  // Each axis has its own pair of scale buttons, so an x edit must leave the vertical pair alone;
  // other ids go to the base, which handles the vertical fields.
  if (id == kXMin || id == kXMax) {
    ShowScale(kXAuto, kXManual, false);
  } else {
    CWPlotLimitsDlgBase::OnEditChanged(id);
  }
}

void CWPlot2DLimitsDlg::Accept() {
  lv::NamedShown("CWPlot2DLimitsDlg::Accept", [&] {
    // Both axes are checked before ReadAll stores anything. Otherwise a bad y text would be
    // refused after the x limits had already changed.
    RequireNumbers({{kXMin, L"X min"}, {kXMax, L"X max"}});
    RequireVerticalNumbers(mode);
    ReadAll();
    EndDialog(1);
  });
}

void CWPlot2DLimitsDlg::ReadAll() {
  ReadScale(kXAuto, kXManual, xAutomaticScale);
  // The x limits are kept only as a pair of numbers whose maximum is larger.
  const std::optional<double> xLo = Number(kXMin).Read(*this);
  const std::optional<double> xHi = Number(kXMax).Read(*this);
  // The maximum must be strictly larger, so 10 and 10 keeps the earlier pair, while 10 and 20
  // replaces it. The x scale choice above is stored in either case.
  if (xLo && xHi && *xHi > *xLo) {
    xMinimum = *xLo;
    xMaximum = *xHi;
  }
  // The vertical values are judged separately, so an x pair that was not kept does not hold them
  // back.
  ReadVertical(mode, yMaximum, ySecondValue, yAutomaticScale);
}
