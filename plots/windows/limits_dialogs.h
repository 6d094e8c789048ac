// The axis limits dialogs of the plot tool window: CWPlot2DLimitsDlg (both
// axes, "AxesLimitsDialog", "Axes Limits") and CWPlot2DVertLimitsDlg (the
// vertical axis, "AxesVertLimitsDialog", "Y Axis Limits").
//
// Each has two modes for its vertical axis: mode 0 edits the maximum and
// the minimum, mode 1 the top value and the step per division. The caller
// gives the values (already divided by the axes' label divisors), runs the
// dialog with DoModal and reads the fields back whatever the result: a
// cancelled dialog keeps the values it was given.
//
// "Accept" (1007) stores and ends with 1, "Cancel" (1008), Escape and the
// close box end with 0 without storing. Stored values are checked: the x
// limits and (mode 0) the y limits are kept only as a pair whose maximum
// exceeds its minimum, a step of 0 or less becomes 1. A shown field whose
// text is not wholly a number refuses Accept, naming the field ("Y max"),
// before anything is stored, and the dialog stays open.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/gui/dialog.h"
#include "workers/gui/field_text.h"

// Control ids of both dialogs.
namespace limits_dlg {
inline constexpr int kAccept = 1007;
inline constexpr int kCancel = 1008;
inline constexpr int kYAuto = 1009;
inline constexpr int kYManual = 1010;
inline constexpr int kXAuto = 1011;
inline constexpr int kXManual = 1012;
inline constexpr int kXMax = 1013;
inline constexpr int kXMin = 1014;
inline constexpr int kYMax = 1015;
inline constexpr int kYMin = 1016;
inline constexpr int kXTitle = 1017;
inline constexpr int kYStep = 1018;
inline constexpr int kYTitle = 1019;
inline constexpr int kMinLabel = 40053;
inline constexpr int kDivLabel = 40054;
}  // namespace limits_dlg

// What both dialogs share: the vertical axis's controls (shown, edited and
// read the same way in both), the "Accept" and "Cancel" buttons, Escape and
// the close box.
class CWPlotLimitsDlgBase : public lv::Dialog {
 protected:
  using lv::Dialog::Dialog;

  // Names the vertical axis's fields and buttons for screen readers by
  // their axis ("Y max").
  void NameVertical();
  // Names an axis's limit fields and scale buttons for screen readers:
  // "<axis> min", "<axis> max", "<axis> Auto Scale", "<axis> Manual Scale".
  void NameAxis(const std::wstring& axis, int minId, int maxId, int autoId, int manualId);
  // Writes the vertical axis's fields: the maximum, the minimum (mode 0) or
  // the step (mode 1) with the other field and its label hidden, the scale
  // buttons and the title.
  void ShowVertical(int mode, double maximum, double secondValue, bool automaticScale,
                    const std::optional<std::wstring>& title);
  // Throws, naming the field as a screen reader names it ("Y max"), when a
  // field that Accept reads is not wholly a number: the values stay as
  // they were and the dialog stays open.
  void RequireNumbers(std::initializer_list<std::pair<int, const wchar_t*>> fields) const;
  // The vertical axis's fields for RequireNumbers.
  void RequireVerticalNumbers(int mode) const;
  // Reads the vertical axis's fields into the values (see the file comment).
  void ReadVertical(int mode, double& maximum, double& secondValue, bool& automaticScale);
  // Shows a pair of scale radio buttons.
  void ShowScale(int autoId, int manualId, bool automaticScale);
  // Reads a pair of scale radio buttons; neither checked keeps the value.
  void ReadScale(int autoId, int manualId, bool& automaticScale) const;

  // Stores the values and ends the dialog with 1.
  virtual void Accept() = 0;

  void OnButtonClicked(int id) override;
  void OnEditChanged(int id) override;
  void OnOK() override { Accept(); }
  void OnCancel() override { EndDialog(0); }

  // The number field with this id: it holds the value it was shown with
  // while the user leaves it alone.
  CQNumberField& Number(int id);
  const CQNumberField& Number(int id) const;

 private:
  // Six decimals in the axes' label units (digits below a millionth are
  // the noise of the label divisors and of single precision), the exponent
  // form for values too long for the field.
  static constexpr lv_fields::NumberFormat kFormat{6, 1e-6};
  CQNumberField numbers_[5] = {{limits_dlg::kXMin, kFormat},
                               {limits_dlg::kXMax, kFormat},
                               {limits_dlg::kYMax, kFormat},
                               {limits_dlg::kYMin, kFormat},
                               {limits_dlg::kYStep, kFormat}};
};

class CWPlot2DVertLimitsDlg : public CWPlotLimitsDlgBase {
 public:
  // title may be null. The parent only documents the owner.
  CWPlot2DVertLimitsDlg(int mode, double maximum, double secondValue, bool automaticScale, const wchar_t* title,
                        const void* parent = nullptr);

  static lv::DialogTemplate MakeTemplate();

  bool automaticScale;
  double maximum;
  double secondValue;  // mode 0: the minimum; mode 1: the step per division
  int mode;
  std::optional<std::wstring> title;

 protected:
  bool OnInitDialog() override;
  void Accept() override;
};

class CWPlot2DLimitsDlg : public CWPlotLimitsDlgBase {
 public:
  CWPlot2DLimitsDlg(int mode, double xMinimum, double xMaximum, bool xAutomaticScale, const wchar_t* xTitle,
                    double ySecondValue, double yMaximum, bool yAutomaticScale, const wchar_t* yTitle,
                    const void* parent = nullptr);

  static lv::DialogTemplate MakeTemplate();

  bool xAutomaticScale;
  bool yAutomaticScale;
  double xMinimum;
  double xMaximum;
  double ySecondValue;  // mode 0: the y minimum; mode 1: the step per division
  double yMaximum;
  int mode;
  std::optional<std::wstring> xTitle;
  std::optional<std::wstring> yTitle;

 protected:
  bool OnInitDialog() override;
  void OnEditChanged(int id) override;
  void Accept() override;

 private:
  // Reads every field into the values (all checked first).
  void ReadAll();
};
