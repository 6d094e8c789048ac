/*
 * Turns the choices of the plot dialog into show and hide orders for the plot threads, and fills
 * the product box of the main window. The two template functions describe the controls, and each
 * dialog passes its template to lv::Dialog and fills in the run-time parts when it is initialised.
 * For the plot dialog the state lives in the plot threads, not here: showing it reads their flags
 * into the check boxes, and Apply writes the boxes back to every plot thread. Both directions walk
 * the same table of kinds, so reading and writing stay in step.
 */
#include "app/main_dialogs.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/app_icon.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/gui/gui_runtime.h"
#include "workers/app_identity.h"

namespace {

using lv::ControlKind;
using lv::ControlTemplate;

// The kinds in the order the dialog asks and tells them, with their boxes.
struct KindBox {
  CWPlotKind kind;
  int box;
};
// The arrays below are indexed by the value of the kind, not by its position in this table. Rows
// may therefore change places, but a kind must stay with its own box and its value must be below
// kPlotKinds.
constexpr KindBox kKindBoxes[] = {
    {CWPlotKind::kTimeDomain, kIdcActivePlotsShowIq},
    {CWPlotKind::kSpectrum, kIdcActivePlotsShowSpectrum},
    {CWPlotKind::kPersistence, kIdcActivePlotsShowPersistence},
    {CWPlotKind::kSpectrogram, kIdcActivePlotsShowSpectrogram},
};

}  // namespace

// Controls with id -1 are labels and frames that no code addresses; the others need the ids by
// which the dialog reads and sets them.
lv::DialogTemplate ActivePlotsTemplate() {
  lv::DialogTemplate t;
  t.name = "105";
  t.caption = L"Active Windows";
  t.width = 170;
  t.height = 142;
  const uint32_t tab = lv::kStyleTabStop;
  t.controls = {
      ControlTemplate{-1, ControlKind::kStaticText, L"Number of Plots", 10, 10, 60, 8},
      ControlTemplate{kIdcActivePlotsNumber, ControlKind::kDropDownList, L"", 76, 8, 40, 60, tab},
      ControlTemplate{-1, ControlKind::kGroupBox, L"Plots", 7, 26, 156, 66},
      ControlTemplate{kIdcActivePlotsShowIq, ControlKind::kCheckBox, L"IQ Waveforms", 16, 38, 130, 10, tab},
      ControlTemplate{kIdcActivePlotsShowSpectrum, ControlKind::kCheckBox, L"Spectrum", 16, 51, 130, 10, tab},
      ControlTemplate{kIdcActivePlotsShowPersistence, ControlKind::kCheckBox, L"Persistence Spectrum", 16, 64, 130, 10,
                      tab},
      ControlTemplate{kIdcActivePlotsShowSpectrogram, ControlKind::kCheckBox, L"Spectrogram", 16, 77, 130, 10, tab},
      ControlTemplate{kIdcActivePlotsAutoArrange, ControlKind::kCheckBox, L"Automatically arrange windows", 10, 100, 150,
                      10, tab},
      ControlTemplate{kIdcActivePlotsApply, ControlKind::kDefPushButton, L"Apply", 30, 120, 50, 14, tab},
      ControlTemplate{kIdcActivePlotsClose, ControlKind::kPushButton, L"Close", 90, 120, 50, 14, tab},
  };
  return t;
}

lv::DialogTemplate AboutTemplate() {
  lv::DialogTemplate t;
  t.name = "100";
  t.caption = L"About Lumvard Sorvek";
  t.width = 200;
  t.height = 62;
  t.controls = {
      // The application icon, filled in by OnInitDialog.
      ControlTemplate{kIdcAboutIcon, ControlKind::kIcon, L"", 10, 10, 21, 20},
      ControlTemplate{kIdcAboutText, ControlKind::kStaticText, L" ", 40, 10, 150, 24},
      ControlTemplate{lv::kIdOk, ControlKind::kDefPushButton, L"OK", 75, 40, 50, 14, lv::kStyleTabStop},
  };
  return t;
}

// ---------------------------------------------------------------------------
// Active plots dialog

CWSorvekActivePlotsDlg::CWSorvekActivePlotsDlg(int transmitters, CWSorvekThreads& threads,
                                               std::function<void()> bringMainToFront,
                                               std::function<void()> requestArrange, uint32_t applyPauseMs)
    : lv::Dialog(ActivePlotsTemplate()),
      numXmtrs_(transmitters),
      threads_(threads),
      bringMainToFront_(std::move(bringMainToFront)),
      requestArrange_(std::move(requestArrange)),
      applyPauseMs_(applyPauseMs) {}

// The list entries run from 1 to the number of transmitters, so an entry's index is its count less
// one; OnApplyButton relies on this. The kind boxes are left alone here because OnShowWindow sets
// them at each showing.
bool CWSorvekActivePlotsDlg::OnInitDialog() {
  ResetContent(kIdcActivePlotsNumber);
  for (int i = 1; i <= numXmtrs_; ++i) {
    AddString(kIdcActivePlotsNumber, std::to_wstring(i));
  }
  SetCurSel(kIdcActivePlotsNumber, 0);
  SetCheck(kIdcActivePlotsAutoArrange, lv::kChecked);
  return true;
}

void CWSorvekActivePlotsDlg::OnButtonClicked(int id) {
  if (id == kIdcActivePlotsApply) {
    OnApplyButton();
  } else if (id == kIdcActivePlotsClose) {
    OnClose();
  } else {
    lv::Dialog::OnButtonClicked(id);
  }
}

void CWSorvekActivePlotsDlg::ShowWindow(bool show) {
  Show(show);
  OnShowWindow(show);
}

// A kind's box is checked when at least one transmitter shows that kind: with the spectrum open
// only for the third transmitter, the spectrum box is still checked. The number goes back to 1 at
// each showing, whatever is open, while the arrange box keeps the user's last choice.
void CWSorvekActivePlotsDlg::OnShowWindow(bool show) {
  if (!show) return;
  lv::NamedShown("CWSorvekActivePlotsDlg::OnShowWindow", [&] {
    bool anyShown[kPlotKinds] = {};
    for (int i = 0; i < numXmtrs_; ++i) {
      for (const KindBox& kb : kKindBoxes) {
        CWUIThread* t = threads_.Plot(kb.kind, i);
        // A kind without a thread for this transmitter adds nothing, so its box ends unchecked
        // unless another transmitter shows it.
        if (t == nullptr) continue;
        bool shown = false;
        t->GetParam(&shown, PlotIds(kb.kind).shown);
        anyShown[static_cast<int>(kb.kind)] |= shown;
      }
    }
    SetCurSel(kIdcActivePlotsNumber, 0);
    for (const KindBox& kb : kKindBoxes) {
      SetCheck(kb.box, anyShown[static_cast<int>(kb.kind)] ? lv::kChecked : lv::kUnchecked);
    }
  });
}

// Every plot thread gets an order, to hide as well as to show, so the result does not depend on
// what was open before.
void CWSorvekActivePlotsDlg::OnApplyButton() {
  lv::NamedShown("CWSorvekActivePlotsDlg::OnApplyButton", [&] {
    const int n = GetCurSel(kIdcActivePlotsNumber) + 1;
    bool wanted[kPlotKinds] = {};
    for (const KindBox& kb : kKindBoxes) {
      wanted[static_cast<int>(kb.kind)] = GetCheck(kb.box) == lv::kChecked;
    }
    const bool arrange = GetCheck(kIdcActivePlotsAutoArrange) == lv::kChecked;
    for (int i = 0; i < numXmtrs_; ++i) {
      for (const KindBox& kb : kKindBoxes) {
        CWUIThread* t = threads_.Plot(kb.kind, i);
        if (t == nullptr) continue;
        // With the second entry selected, n is 2: transmitters 0 and 1 show the wanted kinds, and
        // from index 2 on all kinds are hidden.
        const bool show = i < n && wanted[static_cast<int>(kb.kind)];
        t->SetParam(show, PlotIds(kb.kind).shown);
      }
    }
    // An error thrown by a call above skips this line and the arranging, so the dialog is not
    // closed by that Apply.
    OnClose();
    // The pause is a timer: the GUI thread goes on serving meanwhile.
    if (arrange && requestArrange_) lv::RunAfter(applyPauseMs_, requestArrange_);
  });
}

// Only hides the window: the object and its controls live on for the next showing, and choices not
// applied are sent to no plot thread.
void CWSorvekActivePlotsDlg::OnClose() {
  if (bringMainToFront_) bringMainToFront_();
  Show(false);
}

// ---------------------------------------------------------------------------
// About dialog

CWSorvekAboutDlg::CWSorvekAboutDlg() : lv::Dialog(AboutTemplate()) {}

// The limit of 127 characters covers the whole text, including the 9 of the line break and
// "Version ". The cut is made at the end, so an overlong text loses its version first.
std::wstring CWSorvekAboutDlg::AboutText() {
  std::wstring text = CQAppType::GetProductName() + L"\nVersion " + CQAppType::GetVersionText();
  if (text.size() > 127) text.resize(127);
  return text;
}

// The icon has no text of its own, so it is given an accessible name built from the product name.
bool CWSorvekAboutDlg::OnInitDialog() {
  lv::NamedShown("CWSorvekAboutDlg::OnInitDialog", [&] {
    SetCaption(L"About Lumvard Sorvek");
    SetItemIcon(kIdcAboutIcon, SorvekIcon());
    SetItemAccessibleName(kIdcAboutIcon, CQAppType::GetProductName() + L" icon");
    SetItemText(kIdcAboutText, L" ");
    SetItemText(kIdcAboutText, AboutText());
  });
  return true;
}
