/*
 * Carries out the requests a plot thread hands to its window, with the steps common to the four
 * kinds in the base class and the drawing, layout and settings steps in the derived classes. The
 * base class looks up the kind's ids, acts through virtual methods and offers ids it does not know
 * to the kind before refusing them. New data takes two calls: SetParam copies it and returns true,
 * then ComputeAfterRelease works from that copy. The settings prefix must arrive by a set request
 * before settings are saved or recalled, since both build their keys from it.
 */
#include "plots/threads/plot_ui.h"

#include "core/arrays/carray.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/error_dialog.h"
#include "platform/gui/window.h"
#include "plots/plot_spgm.h"
#include "plots/threads/plot_kind.h"
#include "plots/threads/plot_settings_keys.h"
#include "workers/get_set_data.h"

namespace {

// Shared by the blocking set, the set without wait and the get, so an id valid for one of them
// still gets this error from another.
constexpr const char* kUnknownParameter = "Unknown parameter type.";

// Both types hold the four edges, so nothing is converted to a width or height.
lv::Rect ToRect(const CWRect& r) { return lv::Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// ---------------------------------------------------------------------------
// CWPlotUI: the request interface common to the four kinds

std::string CWPlotUI::NameOf(const char* method) const { return std::string(className_) + "::" + method; }

// Also answers false while no window exists, so a data request at that stage takes no copy.
bool CWPlotUI::IsWindowVisible() {
  lv::ChildWindow* w = PlotWindow();
  return w != nullptr && w->IsVisible();
}

void CWPlotUI::SetSettingsPrefix(const wchar_t* text) {
  lv::Named(NameOf("SetSettingsPrefix"), [&] {
    // Cleared before the null check, so a failed call leaves no prefix rather than the previous
    // one, and a later save or recall cannot use the old keys.
    prefix_.clear();
    if (text == nullptr) {
      throw new CQError("Programming error: Null pointer to settings prefix string.");
    }
    prefix_ = text;
  });
}

void CWPlotUI::ShowOrHide(bool show) {
  lv::ChildWindow* w = PlotWindow();
  if (w == nullptr) {
    return;
  }
  // Show is called only on a change of state, so repeated requests do not disturb the window.
  if (show != w->IsVisible()) {
    w->Show(show);
  }
}

bool CWPlotUI::SetParam(CWGetSetData* request) {
  bool recompute = false;
  lv::Named(NameOf("SetParam"), [&] {
    if (request == nullptr) {
      throw new CQError(3);
    }
    // Apart from 1, the same number can mean different things: 4 is visible for the spectrum but a
    // move for the other kinds, where this blocking set refuses it.
    const Ids ids = KindIds();
    const int32_t id = request->paramId;
    if (id == 1) {
      // New data: only a shown window takes a copy; a hidden one keeps what
      // it had and costs the engine nothing.
      CQCArrayTD* input = request->GetArrayTD();
      if (IsWindowVisible()) {
        TakeInputCopy(input);
        ++dataCopies;
        recompute = true;
      }
    } else if (id == ids.visible) {
      const bool show = request->GetBool();
      // The spectrum can stay on screen after a hide request while alwaysShown is set; recompute
      // still follows the request, so nothing is computed then.
      ShowForRequest(show);
      // A request to be visible redraws from what the window holds.
      recompute = show;
    } else if (id == ids.prefix) {
      SetSettingsPrefix(request->GetString());
    } else if (id == ids.toolbar) {
      ShowToolbarOf(request->GetBool());
    } else if (!SetOwnParam(*request, &recompute)) {
      throw new CQError(kUnknownParameter);
    }
  });
  return recompute;
}

void CWPlotUI::ComputeAfterRelease() {
  // The requester has gone on: an error is shown here and the plot keeps
  // what it drew before.
  lv::NamedShown(NameOf("SetParam"), [&] {
    if (computeStarted) {
      computeStarted();
    }
    // Counted before the work, so a computation that throws is included. A show request also ends
    // up here without a new copy, so this count can run ahead of dataCopies.
    ++computations;
    ComputeFromCopy();
  });
}

void CWPlotUI::SetParamNoWait(CWGetSetData* request) {
  lv::Named(NameOf("SetParamNoWait"), [&] {
    if (request == nullptr) {
      throw new CQError(3);
    }
    // Only the move and bounds ids are accepted: 4 and 5, or 7 and 8 for the spectrum.
    const Ids ids = KindIds();
    if (request->paramId == ids.move) {
      MoveWindowTo(ToRect(request->GetRect()));
    } else if (request->paramId == ids.bounds) {
      SetBoundsOf(ToRect(request->GetRect()));
    } else {
      throw new CQError(kUnknownParameter);
    }
  });
}

void CWPlotUI::GetParam(CWGetSetData* request) {
  lv::Named(NameOf("GetParam"), [&] {
    if (request == nullptr) {
      throw new CQError(3);
    }
    // The two common ids are answered here; the rest go to GetOwnParam, whose false result becomes
    // the error.
    const Ids ids = KindIds();
    if (request->paramId == ids.visible) {
      request->SetBool(IsWindowVisible());
    } else if (request->paramId == ids.toolbar) {
      request->SetBool(ToolbarShownOf());
    } else if (!GetOwnParam(*request)) {
      throw new CQError(kUnknownParameter);
    }
  });
}

// ---------------------------------------------------------------------------
// Time domain

CWUIPlotIQ::CWUIPlotIQ() : CWPlotUI("CWUIPlotIQ") {}
CWUIPlotIQ::~CWUIPlotIQ() = default;

bool CWUIPlotIQ::CreatePlotWindow(const lv::FrameWindow& parent, const std::wstring& title, const lv::Rect& rect,
                                  const lv::Bitmap* icon) {
  return CreateToolWindow(title.c_str(), rect, parent, icon);
}

void CWUIPlotIQ::MoveWindowTo(const lv::Rect& r) {
  if (Window() == nullptr) return;
  Window()->MoveSize(r);
  // A programmatic move brings no size message: lay the window out here.
  const lv::Size c = Window()->ClientSize();
  // The client size is read back after the move, so the layout follows the area the window really
  // has.
  OnSize(c.cx, c.cy);
}

void CWUIPlotIQ::SaveSettings(CQSettingsSave& settings) {
  // The base window class of *this picks the overload. No caller name is passed because Named
  // already adds one; passing it too would list the method twice.
  lv::Named(NameOf("SaveSettings"), [&] { SavePlotSettings(*this, SettingsPrefix(), settings); });
}

void CWUIPlotIQ::RecallSettings(CQAppSettings& settings) {
  lv::Named(NameOf("RecallSettings"), [&] { RecallPlotSettings(*this, SettingsPrefix(), settings); });
}

// ---------------------------------------------------------------------------
// Spectrum

CWUIPlotSpectrum::CWUIPlotSpectrum() : CWPlotUI("CWUIPlotSpectrum") {}
CWUIPlotSpectrum::~CWUIPlotSpectrum() = default;

bool CWUIPlotSpectrum::CreatePlotWindow(const lv::FrameWindow& parent, const std::wstring& title,
                                        const lv::Rect& rect, const lv::Bitmap* icon) {
  return CreateToolWindow(title.c_str(), rect, parent, icon);
}

// With alwaysShown set, a hide request turns into a show: false || true gives true.
void CWUIPlotSpectrum::ShowOrHide(bool show) { CWPlotUI::ShowOrHide(show || alwaysShown); }

void CWUIPlotSpectrum::ClearView() {
  ClearData();
  ResetMeasurementAveraging();
}

// The spectrum must be computed before it is drawn. RedrawPlot skips the first step and draws what
// is already there.
void CWUIPlotSpectrum::ComputeFromCopy() {
  ComputeSpectrum();
  DrawPlot();
}

void CWUIPlotSpectrum::MoveWindowTo(const lv::Rect& r) {
  if (Window() == nullptr) return;
  Window()->MoveSize(r);
  const lv::Size c = Window()->ClientSize();
  OnSize(c.cx, c.cy);
}

// Returning false makes SetParam throw the unknown parameter error. The recompute flag is left
// alone, so none of these settings starts a computation by itself.
bool CWUIPlotSpectrum::SetOwnParam(CWGetSetData& request, bool* /*recompute*/) {
  switch (request.paramId) {
    case kPlotParamSpectrumAutoFreqLimits:
      Model().AvgSpectrum().SetAutoFreqLimits(request.GetBool());
      return true;
    case kPlotParamSpectrumFreqSpan: {
      const double x = request.GetDouble();
      // The span is centred on zero: x = 20 gives limits of -10 and +10.
      Model().AvgSpectrum().SetFreqLimits(-0.5 * x, 0.5 * x);
      return true;
    }
    case kPlotParamSpectrumAlwaysShown:
      // Sets the flag without showing the window; a hidden one appears at the next ShowOrHide
      // call, whichever value that call carries.
      alwaysShown = request.GetBool();
      return true;
    default:
      return false;
  }
}

bool CWUIPlotSpectrum::GetOwnParam(CWGetSetData& request) {
  if (request.paramId == kPlotParamSpectrumAlwaysShown) {
    request.SetBool(alwaysShown);
    return true;
  }
  return false;
}

void CWUIPlotSpectrum::SaveSettings(CQSettingsSave& settings) {
  lv::Named(NameOf("SaveSettings"), [&] { SavePlotSettings(*this, SettingsPrefix(), settings); });
}

void CWUIPlotSpectrum::RecallSettings(CQAppSettings& settings) {
  lv::Named(NameOf("RecallSettings"), [&] { RecallPlotSettings(*this, SettingsPrefix(), settings); });
}

// ---------------------------------------------------------------------------
// Persistence spectrum

CWUIPlotPersSpec::CWUIPlotPersSpec() : CWPlotUI("CWUIPlotPersSpec") {}
CWUIPlotPersSpec::~CWUIPlotPersSpec() = default;

bool CWUIPlotPersSpec::CreatePlotWindow(const lv::FrameWindow& parent, const std::wstring& title,
                                        const lv::Rect& rect, const lv::Bitmap* /*icon*/) {
  // The plot area's sub-windows show no icon.
  Create(parent, title, rect);
  // Success is judged by whether a window exists after Create.
  return Window() != nullptr;
}

void CWUIPlotPersSpec::ComputeFromCopy() {
  Compute();
  // Invalidate only marks the window for repainting, so it comes after Compute, when the new
  // result is ready to be painted.
  if (Window() != nullptr) Window()->Invalidate();
}

void CWUIPlotPersSpec::ClearView() {
  // The window's own "Reset Persistence": the image is reset and the
  // picture repainted blank.
  OnCommand(kCmdResetPersistence);
}

void CWUIPlotPersSpec::SaveSettings(CQSettingsSave& settings) {
  lv::Named(NameOf("SaveSettings"), [&] { SavePlotSettings(*this, SettingsPrefix(), settings); });
}

void CWUIPlotPersSpec::RecallSettings(CQAppSettings& settings) {
  lv::Named(NameOf("RecallSettings"), [&] { RecallPlotSettings(*this, SettingsPrefix(), settings); });
}

// ---------------------------------------------------------------------------
// Spectrogram

CWUIPlotSpgm::CWUIPlotSpgm() : CWPlotUI("CWUIPlotSpgm") {}
CWUIPlotSpgm::~CWUIPlotSpgm() = default;

bool CWUIPlotSpgm::CreatePlotWindow(const lv::FrameWindow& parent, const std::wstring& title, const lv::Rect& rect,
                                    const lv::Bitmap* /*icon*/) {
  Create(parent, title, rect);
  return Window() != nullptr;
}

void CWUIPlotSpgm::ComputeFromCopy() {
  Compute();
  // Runs between Compute and Invalidate so that the repaint finds the picture already drawn from
  // the new result.
  Engine().DrawSpgm();
  if (Window() != nullptr) Window()->Invalidate();
}

void CWUIPlotSpgm::MoveWindowTo(const lv::Rect& r) {
  if (Window() == nullptr) return;
  Window()->MoveSize(r);
  const lv::Size c = Window()->ClientSize();
  // As for the time domain, the layout is done by hand after the move, from the new client size.
  OnSize(c.cx, c.cy);
}

void CWUIPlotSpgm::SaveSettings(CQSettingsSave& settings) {
  lv::Named(NameOf("SaveSettings"), [&] { SavePlotSettings(*this, SettingsPrefix(), settings); });
}

void CWUIPlotSpgm::RecallSettings(CQAppSettings& settings) {
  lv::Named(NameOf("RecallSettings"), [&] { RecallPlotSettings(*this, SettingsPrefix(), settings); });
}
