/*
 * Builds the persistence spectrum settings dialog and moves its values between public members and
 * controls. The frequency and bandwidth controls are delegated to one span_ object, while the
 * power, persistence, count and overlay controls are handled here. Opening fills the list and
 * creates the units buttons before the members are shown. Accepting reads the controls back into
 * the same members and ends with 1, after which the caller may read them.
 */
#include "plots/windows/persistence_dialog.h"

#include "core/error.h"
#include "core/error_dialog.h"

// The template pieces and the field helpers of the settings dialogs.
using namespace lv_plot_dlg;

namespace {


// The position in this table is the persistence type itself: the list is filled in this order and
// its selection index is stored unchanged. Reordering entries would change what a stored type
// means.
constexpr const wchar_t* kPersistence[4] = {L"Infinite", L"Slow decay", L"Medium decay", L"Fast decay"};

}  // namespace

lv::DialogTemplate PersSpecDialogTemplate() {
  lv::DialogTemplate t;
  t.name = "PersSpecDialog";
  t.caption = L"Persistence Spectrum";
  t.width = 240;
  t.height = 256;
  // Built ahead of the list because it needs one more style than Check gives it; the finished
  // control is then placed in the list by name.
  lv::ControlTemplate overlay = Check(kIdcPersOverlay, L"Overlay spectrum trace", 14, 215, 90);
  overlay.style |= lv::kStyleLeftText;
  // The three placeholders beside the start, stop and RBW fields carry the units ids that the
  // constructor hands to span_, so the two places must keep using the same ids.
  t.controls = {
      Group(L"Frequencies", 7, 7, 226, 62),
      Check(kIdcPersAutoFreqRange, L"Automatically choose the frequency range", 14, 19, 210),
      Label(L"Start", 14, 35, 114),
      Edit(kIdcPersStart, 130, 33, 60),
      Placeholder(kIdcPersStartUnits, 194, 33, 36),
      Label(L"Stop", 14, 51, 114),
      Edit(kIdcPersStop, 130, 49, 60),
      Placeholder(kIdcPersStopUnits, 194, 49, 36),
      Group(L"Resolution Bandwidth", 7, 75, 226, 46),
      Check(kIdcPersAutoRBW, L"Automatically choose the RBW", 14, 87, 210),
      Label(L"RBW", 14, 103, 114),
      Edit(kIdcPersRBW, 130, 101, 60),
      Placeholder(kIdcPersRBWUnits, 194, 101, 36),
      Group(L"Power Scale", 7, 127, 226, 46),
      Label(L"Max power", 14, 141, 114),
      Edit(kIdcPersMaxPower, 130, 139, 60),
      Label(L"dBm", 194, 141, 30),
      Label(L"Min power", 14, 157, 114),
      Edit(kIdcPersMinPower, 130, 155, 60),
      Label(L"dBm", 194, 157, 30),
      Label(L"Persistence", 14, 183, 114),
      DropDown(kIdcPersPersistence, 130, 181, 96, 60),
      Label(L"Number of spectra per input", 14, 199, 114),
      Edit(kIdcPersNumSpectra, 130, 197, 60),
      overlay,
      Button(kIdcPersAccept, L"Accept", 129, 236, true),
      Button(kIdcPersCancel, L"Cancel", 183, 236, false),
  };
  return t;
}

// The span ids are matched by position and are all plain integers, so a swapped pair would compile
// and tie a value to the wrong control.
CWPlotPersSpecDlg::CWPlotPersSpecDlg()
    : CWPlotSettingsDlgBase(PersSpecDialogTemplate(), kIdcPersAccept, kIdcPersCancel),
      span_({kIdcPersAutoFreqRange, kIdcPersStart, kIdcPersStartUnits, kIdcPersStop, kIdcPersStopUnits,
             kIdcPersAutoRBW, kIdcPersRBW, kIdcPersRBWUnits}),
      minPowerField_(kIdcPersMinPower, lv_plot_dlg::kPowerFormat),
      maxPowerField_(kIdcPersMaxPower, lv_plot_dlg::kPowerFormat) {
  // The reactions come from span_, a member that is constructed only after the base class, so they
  // are set here and not passed to the base constructor.
  SetReactions(span_.Reactions());
}

CWPlotPersSpecDlg::~CWPlotPersSpecDlg() = default;

bool CWPlotPersSpecDlg::OnInitDialog() {
  for (const wchar_t* entry : kPersistence) {
    AddString(kIdcPersPersistence, entry);
  }
  // This selection is provisional; OnShowWindow replaces it with the one for persistenceType. The
  // entries have to be added first, so that there is something to select.
  SetCurSel(kIdcPersPersistence, 0);
  span_.CreateButtons(*this);
  OnShowWindow();
  return true;
}

void CWPlotPersSpecDlg::OnShowWindow() {
  lv::NamedShown("CWPlotPersSpecDlg::OnShowWindow", [&] {
    span_.Show(*this, autoFreqRange, startFreq, stopFreq, autoRBW, rbw);
    minPowerField_.Show(*this, minPower);
    maxPowerField_.Show(*this, maxPower);
    // A type outside 1 to 3 shows the first entry: 2 selects "Medium decay", while 0, -1 or 7
    // selects "Infinite".
    SetCurSel(kIdcPersPersistence, persistenceType >= 1 && persistenceType <= 3 ? persistenceType : 0);
    SetItemText(kIdcPersNumSpectra, lv_plot_dlg::FormatInt(spectraPerInput));
    SetCheck(kIdcPersOverlay, overlayTrace ? lv::kChecked : lv::kUnchecked);
  });
}

void CWPlotPersSpecDlg::OnAccept() {
  lv::NamedShown("CWPlotPersSpecDlg::OnAccept", [&] {
    // Every field is read before anything is stored: a text that is not
    // wholly a number is refused, naming its field, and keeps the dialog open.
    const float maximum = lv_plot_dlg::RequireFloat(*this, maxPowerField_, L"Max power");
    const float minimum = lv_plot_dlg::RequireFloat(*this, minPowerField_, L"Min power");
    const int spectra = lv_plot_dlg::RequireInt(*this, kIdcPersNumSpectra, L"Number of spectra per input");
    // This call is handed the members themselves, so it follows the three Require calls: a refusal
    // by one of those leaves the frequency and bandwidth members untouched.
    span_.Read(*this, autoFreqRange, startFreq, stopFreq, autoRBW, rbw);
    minPower = minimum;
    maxPower = maximum;
    const int sel = GetCurSel(kIdcPersPersistence);
    // Uses the same rule as OnShowWindow, so an index outside 1 to 3 is stored as 0 and the member
    // ends up between 0 and 3.
    persistenceType = sel >= 1 && sel <= 3 ? sel : 0;
    spectraPerInput = spectra;
    overlayTrace = GetCheck(kIdcPersOverlay) == lv::kChecked;
    // Reached only when no read has thrown, so an answer of 1 means that the members hold the
    // accepted values.
    EndDialog(1);
  });
}
