#include "plots/windows/acpr_dialog.h"

#include "core/error.h"
#include "core/error_dialog.h"

// The template pieces and the field helpers of the settings dialogs.
using namespace lv_plot_dlg;

namespace {

// The frequency fields with their unit buttons, in the order of Units(i).
constexpr FreqField kFields[8] = {
    {kIdcACPRCenterOffset, kIdcACPRCenterOffsetUnits}, {kIdcACPRCenterBW, kIdcACPRCenterBWUnits},
    {kIdcACPRAdjOffset, kIdcACPRAdjOffsetUnits},       {kIdcACPRAdjBW, kIdcACPRAdjBWUnits},
    {kIdcACPRAdj2Offset, kIdcACPRAdj2OffsetUnits},     {kIdcACPRAdj2BW, kIdcACPRAdj2BWUnits},
    {kIdcACPRExtraOffset, kIdcACPRExtraOffsetUnits},   {kIdcACPRExtraBW, kIdcACPRExtraBWUnits},
};

// Their labels, which name a field that is refused.
constexpr const wchar_t* kLabels[8] = {
    L"Center offset frequency",     L"Center bandwidth",     L"Adjacent offset frequency", L"Adjacent bandwidth",
    L"Adjacent 2 offset frequency", L"Adjacent 2 bandwidth", L"Extra offset frequency",    L"Extra bandwidth",
};

// One row of the "Bands" group: label, edit, unit button placeholder.
void AddRow(std::vector<lv::ControlTemplate>& c, const wchar_t* label, const FreqField& f, int y) {
  c.push_back(Label(label, 14, y + 2, 114));
  c.push_back(Edit(f.edit, 130, y, 60));
  c.push_back(Placeholder(f.units, 194, y, 36));
}

}  // namespace

lv::DialogTemplate ACPRDialogTemplate() {
  lv::DialogTemplate t;
  t.name = "ACPRDialog";
  t.caption = L"Adjacent Channel Power Ratio";
  t.width = 240;
  t.height = 292;
  auto& c = t.controls;
  c.push_back(Check(kIdcACPROn, L"ACPR measurement on", 7, 7, 150));
  c.push_back(Group(L"Bands", 7, 22, 226, 186));
  AddRow(c, kLabels[0], kFields[0], 34);
  AddRow(c, kLabels[1], kFields[1], 50);
  c.push_back(Check(kIdcACPRRelToCenter, L"Other offsets are relative to the center offset", 14, 67, 212));
  AddRow(c, kLabels[2], kFields[2], 82);
  AddRow(c, kLabels[3], kFields[3], 98);
  c.push_back(Check(kIdcACPRAdj2On, L"Use adjacent 2 bands", 14, 115, 200));
  AddRow(c, kLabels[4], kFields[4], 130);
  AddRow(c, kLabels[5], kFields[5], 146);
  c.push_back(Check(kIdcACPRExtraOn, L"Use extra band", 14, 163, 200));
  AddRow(c, kLabels[6], kFields[6], 178);
  AddRow(c, kLabels[7], kFields[7], 194);
  // The group ends below the last row: 194 + 12 + 6 = 212.
  c[1].h = 212 - 22;
  lv_plot_dlg::AddAveragingGroup(c, kIdcACPRAvgOn, kIdcACPRNumAvgs, 218);
  c.push_back(Button(kIdcACPRAccept, L"Accept", 129, 272, true));
  c.push_back(Button(kIdcACPRCancel, L"Cancel", 183, 272, false));
  return t;
}

CWACPRDlg::CWACPRDlg()
    : CWMeasBandsDlgBase(ACPRDialogTemplate(), kIdcACPRAccept, kIdcACPRCancel,
                         std::vector<FreqField>(std::begin(kFields), std::end(kFields))),
      bands_(std::make_unique<CQACPRMeasBands>()) {
  std::vector<Reaction> reactions;
  for (int i = 0; i < 8; ++i) {
    for (int source : {kFields[i].edit, kFields[i].units}) {
      reactions.push_back({source, kIdcACPROn, lv::kChecked});
      if (i == 4 || i == 5) {
        reactions.push_back({source, kIdcACPRAdj2On, lv::kChecked});
      } else if (i == 6 || i == 7) {
        reactions.push_back({source, kIdcACPRExtraOn, lv::kChecked});
      }
    }
  }
  reactions.push_back({kIdcACPRNumAvgs, kIdcACPRAvgOn, lv::kChecked});
  reactions.push_back({kIdcACPRNumAvgs, kIdcACPROn, lv::kChecked});
  SetReactions(std::move(reactions));
}

CWACPRDlg::~CWACPRDlg() = default;

void CWACPRDlg::OnShowWindow() {
  lv::NamedShown("CWACPRDlg::OnShowWindow", [&] {
    const CQACPRMeasBands& b = *bands_;
    // Texts first: each one ticks boxes, which the stored switches then set.
    const double values[8] = {b.centerOffset,    b.centerBW,    b.adjacentOffset, b.adjacentBW,
                              b.adjacent2Offset, b.adjacent2BW, b.extraOffset,    b.extraBW};
    for (size_t i = 0; i < 6; ++i) {
      ShowField(i, values[i]);
    }
    SetCheck(kIdcACPRAdj2On, b.adjacent2On ? lv::kChecked : lv::kUnchecked);
    for (size_t i = 6; i < 8; ++i) {
      ShowField(i, values[i]);
    }
    SetCheck(kIdcACPRExtraOn, b.extraOn ? lv::kChecked : lv::kUnchecked);
    SetCheck(kIdcACPRRelToCenter, b.adjRelToCenter ? lv::kChecked : lv::kUnchecked);
    SetItemText(kIdcACPRNumAvgs, lv_plot_dlg::FormatInt(b.avgFactor));
    SetCheck(kIdcACPRAvgOn, b.avgOn ? lv::kChecked : lv::kUnchecked);
    SetCheck(kIdcACPROn, measOn ? lv::kChecked : lv::kUnchecked);
  });
}

void CWACPRDlg::OnAccept() {
  lv::NamedShown("CWACPRDlg::OnAccept", [&] {
    // Every field read is checked before anything is stored: a text that is
    // not wholly a number is refused, naming its field, and keeps the dialog
    // open. A band that is switched off keeps the offset and bandwidth it had.
    CQACPRMeasBands b = *bands_;
    b.adjacent2On = GetCheck(kIdcACPRAdj2On) == lv::kChecked;
    b.extraOn = GetCheck(kIdcACPRExtraOn) == lv::kChecked;
    double* const values[8] = {&b.centerOffset,    &b.centerBW,    &b.adjacentOffset, &b.adjacentBW,
                               &b.adjacent2Offset, &b.adjacent2BW, &b.extraOffset,    &b.extraBW};
    for (int i = 0; i < 8; ++i) {
      if ((i == 4 || i == 5) && !b.adjacent2On) continue;
      if ((i == 6 || i == 7) && !b.extraOn) continue;
      *values[i] = RequireField(static_cast<size_t>(i), kLabels[i]);
    }
    b.adjRelToCenter = GetCheck(kIdcACPRRelToCenter) == lv::kChecked;
    const lv_plot_dlg::Averaging avg = lv_plot_dlg::ReadAveraging(*this, kIdcACPRAvgOn, kIdcACPRNumAvgs);
    b.avgOn = avg.on;
    b.avgFactor = avg.factor;
    measOn = GetCheck(kIdcACPROn) == lv::kChecked;
    *bands_ = b;
    EndDialog(1);
  });
}
