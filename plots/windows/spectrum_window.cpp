/*
 * Joins a plot window to the spectrum model that does the computing and measuring. User input
 * arrives as commands, dialog results or key presses; it changes the model's settings, after which
 * the spectrum is computed first and then handed to the plot, since drawing shows what the last
 * computation left. The marker lives in the window's own fields and travels to the model and back
 * as a small copied struct. Two measurements share the model and exclude each other, which the
 * dialog handlers check before they open anything.
 */
#include "plots/windows/spectrum_window.h"

#include "core/call_stack.h"
#include "core/error_dialog.h"
#include "plots/windows/acpr_dialog.h"
#include "plots/windows/pib_dialog.h"
#include "plots/windows/spectrum_dialog.h"

CWPlotSAWndw::CWPlotSAWndw() : CWPlot2DToolWndw(3) { CWSpectrumModel::ConfigurePlot(*this); }

CWPlotSAWndw::~CWPlotSAWndw() = default;

void CWPlotSAWndw::SetData(const CQCArrayTD* input) { model_.SetData(input); }

void CWPlotSAWndw::ComputeSpectrum() {
  lv::NamedShown("CWPlotSAWndw::ComputeSpectrum", [&] {
    // The model works on a copy of the marker, which is written back last. If the computation
    // throws, the write is skipped and the window keeps the marker it had.
    CWSampleMarker m = Marker();
    const std::wstring title = Window() != nullptr ? Window()->Title() : std::wstring();
    model_.ComputeSpectrum(*this, title.c_str(), &m);
    SetMarker(m);
  });
}

void CWPlotSAWndw::DrawPlot() {
  lv::NamedShown("CWPlotSAWndw::DrawPlot", [&] {
    // A false answer means there is nothing new to show, so the picture on the screen stays as it
    // is.
    if (model_.BuildPlot(*this)) {
      Redraw();
    }
  });
}

void CWPlotSAWndw::PaintACPR(lv::DeviceContext& dc) { model_.PaintACPR(dc, *this); }

void CWPlotSAWndw::PaintPiB(lv::DeviceContext& dc) { model_.PaintPiB(dc, *this); }

int32_t CWPlotSAWndw::SpareBottomMargin() const { return model_.SpareMeasurementMargin(*this); }

void CWPlotSAWndw::PaintOverlay(lv::DeviceContext& dc) {
  PaintACPR(dc);
  PaintPiB(dc);
}

CWSampleMarker CWPlotSAWndw::Marker() const {
  CWSampleMarker m;
  m.on = markerOn;
  m.twoValues = markerComplex;
  m.x = markerX;
  m.value = markerValue;
  return m;
}

void CWPlotSAWndw::SetMarker(const CWSampleMarker& m) {
  markerOn = m.on;
  markerComplex = m.twoValues;
  markerX = m.x;
  markerValue = m.value;
}

void CWPlotSAWndw::SnapMarkerToData() {
  CWSampleMarker m = Marker();
  model_.SnapMarker(m);
  SetMarker(m);
}

void CWPlotSAWndw::OnKeyDown(int32_t key) {
  CWSampleMarker m = Marker();
  // Any key other than the left arrow steps right, so the caller must pass nothing but the two
  // arrow keys. A step that the model refuses changes nothing and costs no redraw.
  if (model_.StepMarker(m, key == lv::kKeyLeft ? -1 : 1)) {
    SetMarker(m);
    Redraw();
  }
}

void CWPlotSAWndw::OnWindowMessage(const lv::WindowMessage& m) {
  // The arrow keys are taken over while the marker is on and stop here; with the marker off they
  // go to the base class like other messages.
  if (m.kind == lv::WindowMessageKind::kKeyDown && markerOn && (m.a == lv::kKeyLeft || m.a == lv::kKeyRight)) {
    lv::NamedShown("CWPlotSAWndw::OnKeyDown", [&] { OnKeyDown(m.a); });
    return;
  }
  CWPlot2DToolWndw::OnWindowMessage(m);
}

CWPlotSAWndw::SpectrumSettings CWPlotSAWndw::GetSpectrumSettings() {
  CQAvgSpectrum& a = model_.AvgSpectrum();
  SpectrumSettings s;
  s.autoFreqLimits = a.GetAutoFreqLimits();
  s.numFreqs = a.GetNumFreqs();
  s.startFreq = a.GetStartFreq();
  s.stopFreq = a.GetStopFreq();
  s.autoRBW = a.GetAutoRBW();
  s.rbw = a.GetRBW();
  s.autoNumAvgs = a.GetAutoNumAvgs();
  s.numAvgs = a.GetNumAvgs();
  return s;
}

// Writes the whole set before computing once, so the spectrum is not computed from a mixture of
// old and new settings. The manual limits, bandwidth and average count are stored even when their
// automatic flag is on.
void CWPlotSAWndw::ApplySpectrumSettings(const SpectrumSettings& s) {
  CQAvgSpectrum& a = model_.AvgSpectrum();
  a.SetAutoFreqLimits(s.autoFreqLimits);
  a.SetFreqLimits(s.startFreq, s.stopFreq);
  a.SetNumFreqs(s.numFreqs);
  a.SetAutoRBW(s.autoRBW);
  a.SetRBW(s.rbw);
  a.SetAutoNumAvgs(s.autoNumAvgs);
  a.SetNumAvgs(s.numAvgs);
  ComputeSpectrum();
  DrawPlot();
}

void CWPlotSAWndw::ApplyACPR(bool on, const CQACPRMeasBands& bands) {
  model_.ApplyACPR(*this, on, bands);
  // Turning a measurement on needs a fresh spectrum with its results; turning it off just needs a
  // repaint without them.
  if (on) {
    ComputeSpectrum();
    DrawPlot();
  } else {
    Redraw();
  }
}

void CWPlotSAWndw::ApplyPiB(bool on, const CQPiBMeasBandList& bands) {
  model_.ApplyPiB(*this, on, bands);
  if (on) {
    ComputeSpectrum();
    DrawPlot();
  } else {
    Redraw();
  }
}

void CWPlotSAWndw::OnSpectrumDialog() {
  lv::NamedShown("CWPlotSAWndw::OnPopupMenuSpectrumDialog", [&] {
    const SpectrumSettings now = GetSpectrumSettings();
    CWPlotSADlg dlg;
    dlg.autoFreqRange = now.autoFreqLimits;
    dlg.numFreqs = now.numFreqs;
    dlg.startFreq = now.startFreq;
    dlg.stopFreq = now.stopFreq;
    dlg.autoRBW = now.autoRBW;
    dlg.rbw = now.rbw;
    dlg.autoNumAvgs = now.autoNumAvgs;
    dlg.numAvgs = now.numAvgs;
    // A zero answer leaves before anything is written back, so a cancelled dialog costs no
    // computation. The dialog was filled from the present settings, so accepting it untouched
    // applies the same values again.
    if (dlg.DoModal() == 0) {
      return;
    }
    SpectrumSettings s;
    s.autoFreqLimits = dlg.autoFreqRange;
    s.numFreqs = dlg.numFreqs;
    s.startFreq = dlg.startFreq;
    s.stopFreq = dlg.stopFreq;
    s.autoRBW = dlg.autoRBW;
    s.rbw = dlg.rbw;
    s.autoNumAvgs = dlg.autoNumAvgs;
    s.numAvgs = dlg.numAvgs;
    ApplySpectrumSettings(s);
  });
}

void CWPlotSAWndw::OnACPRDialog() {
  lv::NamedShown("CWPlotSAWndw::OnPopupMenuACPRDialog", [&] {
    // Checked before the dialog is built, so the user learns of the conflict before entering
    // bands. OnPiBDialog holds the mirror image of this test; a change to one needs the same
    // change in the other.
    if (model_.pibOn) {
      throw new CQError(CWSpectrumModel::kACPRRefused);
    }
    CWACPRDlg dlg;
    dlg.measOn = model_.acprOn;
    dlg.Bands().Set(&model_.ACPRBands());
    if (dlg.DoModal() == 0) {
      return;
    }
    ApplyACPR(dlg.measOn, dlg.Bands());
  });
}

void CWPlotSAWndw::OnPiBDialog() {
  lv::NamedShown("CWPlotSAWndw::OnPopupMenuPiBDialog", [&] {
    if (model_.acprOn) {
      throw new CQError(CWSpectrumModel::kPiBRefused);
    }
    CWPiBDlg dlg;
    dlg.measOn = model_.pibOn;
    dlg.BandList().Set(&model_.PiBBands());
    if (dlg.DoModal() == 0) {
      return;
    }
    ApplyPiB(dlg.measOn, dlg.BandList());
  });
}

void CWPlotSAWndw::OnCommand(uint32_t id) {
  // Read before the command runs, so the decision to draw again rests on the state in which the
  // command was given.
  const bool measuring = model_.acprOn || model_.pibOn;
  switch (id) {
    case kCmdSpectrumDialog: OnSpectrumDialog(); return;
    case kCmdACPRDialog: OnACPRDialog(); return;
    case kCmdPiBDialog: OnPiBDialog(); return;
    case kCmdResetAveraging: ResetMeasurementAveraging(); return;
    case kCmdAxesLimits:
    case kCmdLockVertical:
    case kCmdLockHorizontal:
      CWPlot2DToolWndw::OnCommand(id);
      // The measurement texts and blocks follow the new scale; the
      // horizontal range follows the spectrum again.
      if (measuring) {
        DrawPlot();
      }
      return;
    default:
      CWPlot2DToolWndw::OnCommand(id);
  }
}

std::vector<lv::MenuItem> CWPlotSAWndw::BuildPopupMenu() {
  std::vector<lv::MenuItem> items = CWPlot2DToolWndw::BuildPopupMenu();
  items.push_back(lv::MenuItem::Separator());
  items.push_back(lv::MenuItem::Command(kCmdSpectrumDialog, L"Spectrum Settings..."));
  items.push_back(lv::MenuItem::Separator());
  items.push_back(lv::MenuItem::Command(kCmdACPRDialog, L"ACPR Measurement..."));
  items.push_back(lv::MenuItem::Command(kCmdPiBDialog, L"Power in a Band Measurement..."));
  items.push_back(lv::MenuItem::Command(kCmdResetAveraging, L"Reset Measurement Averaging"));
  return items;
}
