// Helpers shared by the settings dialogs of the spectrum, persistence and
// spectrogram windows: number texts read the way the dialogs read them, the
// frequency (or time) fields with their unit buttons, and the information
// message of a refused entry.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_template.h"
#include "workers/gui/field_text.h"
#include "workers/gui/units_button.h"

namespace lv_plot_dlg {

// Reads a field's whole text as one integer (blanks around it allowed,
// nothing else). Empty when the text is not wholly a number or lies outside
// the 32-bit range: such a value is never stored.
std::optional<int> ScanInt(const std::wstring& text);

// The number a field of dlg holds; throws a CQError naming the dialog and
// the field ("<caption>: the field "<label>" does not hold a number.") when
// its text is not wholly one. A refused entry keeps the dialog open.
int RequireInt(const lv::Dialog& dlg, int editId, const wchar_t* label);
// The single-precision value a number field stands for (the one it was shown
// with while the user left it alone), refused as RequireInt refuses.
float RequireFloat(const lv::Dialog& dlg, const CQNumberField& field, const wchar_t* label);

// "%d" in the C locale.
std::wstring FormatInt(int value);

// The frequency fields show at least three decimals in their unit (the
// spectrogram's as many as the value has), powers two.
inline constexpr lv_fields::NumberFormat kFrequencyFormat{3, lv_fields::kHertzResolution};
inline constexpr lv_fields::NumberFormat kPowerFormat{2, lv_fields::kLevelResolution};

// A value field with its unit button: the button's unit is chosen for the
// value and the field shows value / multiplier (and holds value).
void ShowWithUnits(lv::Dialog& dlg, CQNumberField& field, CWUnitsButton& units, double value);
// What the field stands for in the button's unit (CQNumberField::Read);
// empty when its text is not wholly a number.
std::optional<double> ReadWithUnits(const lv::Dialog& dlg, const CQNumberField& field, const CWUnitsButton& units);
// The same, refused as RequireInt refuses.
double RequireWithUnits(const lv::Dialog& dlg, const CQNumberField& field, const CWUnitsButton& units,
                        const wchar_t* label);

// A frequency field and the placeholder of its unit button.
struct FreqField {
  int edit;
  int units;
};

// Creates each button over its placeholder (ids in the same order).
void CreateUnitButtons(lv::Dialog& dlg, const std::vector<std::pair<CWUnitsButton*, int>>& buttons);

// Editing (or clicking) control source sets check box target to state.
struct Reaction {
  int source;
  int target;
  int state;
};

// The control ids of a frequency range and resolution bandwidth: an "Auto"
// box for the range with start and stop fields, one for the bandwidth with
// its field, every field with a unit button.
struct SpanIds {
  int autoFreqRange;
  int start;
  int startUnits;
  int stop;
  int stopUnits;
  int autoRBW;
  int rbw;
  int rbwUnits;
};

// The frequency range and resolution bandwidth fields that the spectrum,
// persistence-spectrum and spectrogram dialogs share, with their unit
// buttons (start and stop in MHz, the bandwidth in kHz until a value
// chooses another unit), written with the given least count of decimals.
class SpanFields {
 public:
  explicit SpanFields(const SpanIds& ids, int decimals = kFrequencyFormat.decimals);
  ~SpanFields();

  const SpanIds& Ids() const { return ids_; }
  CWUnitsButton& StartUnits() { return *startUnits_; }
  CWUnitsButton& StopUnits() { return *stopUnits_; }
  CWUnitsButton& RBWUnits() { return *rbwUnits_; }
  const CQNumberField& Start() const { return start_; }
  const CQNumberField& Stop() const { return stop_; }
  const CQNumberField& RBW() const { return rbw_; }

  // Editing a field or clicking its unit button clears its "Auto" box.
  std::vector<Reaction> Reactions() const;
  // Creates the unit buttons over their placeholders.
  void CreateButtons(lv::Dialog& dlg);
  // Writes the values; each text goes in before its box, because writing a
  // text reports an edit, which clears the box.
  void Show(lv::Dialog& dlg, bool autoFreqRange, double startFreq, double stopFreq, bool autoRBW, double rbw);
  // Reads the boxes and fields ("Start", "Stop", "RBW"); throws, naming the
  // field, before anything is stored when a text is not wholly a number.
  void Read(const lv::Dialog& dlg, bool& autoFreqRange, double& startFreq, double& stopFreq, bool& autoRBW,
            double& rbw) const;

 private:
  SpanIds ids_;
  std::unique_ptr<CWUnitsButton> startUnits_;
  std::unique_ptr<CWUnitsButton> stopUnits_;
  std::unique_ptr<CWUnitsButton> rbwUnits_;
  CQNumberField start_;
  CQNumberField stop_;
  CQNumberField rbw_;
};

// A CQMessageBox with severity 0 ("Information"), shown through the modal
// bridge (what the spectrogram dialog shows when it refuses an entry).
void ShowInformation(const std::wstring& text);

// Template pieces: a label, an edit, a hidden placeholder for a unit button,
// a check box, a group box, a push button, in dialog units.
lv::ControlTemplate Label(const wchar_t* text, int x, int y, int w, int h = 8);
lv::ControlTemplate Edit(int id, int x, int y, int w, int h = 12);
lv::ControlTemplate Placeholder(int id, int x, int y, int w, int h = 12);
lv::ControlTemplate Check(int id, const wchar_t* text, int x, int y, int w, int h = 10);
lv::ControlTemplate Group(const wchar_t* text, int x, int y, int w, int h);
lv::ControlTemplate Button(int id, const wchar_t* text, int x, int y, bool isDefault);
lv::ControlTemplate DropDown(int id, int x, int y, int w, int h);

// The "Measurement Averaging" group of the ACPR and power-in-band dialogs,
// its top at y: the "Averaging on" box and the number of averages.
void AddAveragingGroup(std::vector<lv::ControlTemplate>& controls, int onId, int numAvgsId, int y);

// The averaging those dialogs store: on while the box is ticked, when the
// number of averages must hold a number ("Number of averages" is named when
// it does not); a number of 0 or less counts as 1, and averaging that is off
// stores 1 without reading the field.
struct Averaging {
  bool on;
  int factor;
};
Averaging ReadAveraging(const lv::Dialog& dlg, int onId, int numAvgsId);

}  // namespace lv_plot_dlg

// The base of the five settings dialogs: an "Accept" button that calls
// OnAccept, a "Cancel" button, Escape and the close box that all end the
// dialog with 0 (so the owning window never applies a cancelled dialog), and
// a table of reactions: editing a field or clicking a unit button sets check
// boxes.
class CWPlotSettingsDlgBase : public lv::Dialog {
 public:
  CWPlotSettingsDlgBase(lv::DialogTemplate tmpl, int acceptId, int cancelId);

 protected:
  using Reaction = lv_plot_dlg::Reaction;
  void SetReactions(std::vector<Reaction> reactions) { reactions_ = std::move(reactions); }

  // Reads the controls, stores the values and ends the dialog (with 1) when
  // they are good.
  virtual void OnAccept() = 0;

  void OnButtonClicked(int id) override;
  void OnEditChanged(int id) override;
  void OnSelectionChanged(int id) override;
  void OnOK() override { OnAccept(); }
  void OnCancel() override { EndDialog(0); }

 private:
  void React(int source);

  int acceptId_;
  int cancelId_;
  std::vector<Reaction> reactions_;
};

// The base of the ACPR and power-in-band dialogs: whether the measurement is
// on, and the frequency fields with their unit buttons (all in MHz until a
// value chooses another unit).
class CWMeasBandsDlgBase : public CWPlotSettingsDlgBase {
 public:
  ~CWMeasBandsDlgBase() override;

  bool measOn = false;
  // The unit button beside a frequency field (by the field's id; null for
  // any other id).
  CWUnitsButton* UnitsOf(int editId);

 protected:
  using FreqField = lv_plot_dlg::FreqField;
  CWMeasBandsDlgBase(lv::DialogTemplate tmpl, int acceptId, int cancelId, std::vector<FreqField> fields);

  // Creates the unit buttons over their placeholders, then shows the values.
  bool OnInitDialog() override;
  virtual void OnShowWindow() = 0;

  // The field and unit button at index i of the fields given at construction.
  const FreqField& Field(size_t i) const { return fields_[i]; }
  CWUnitsButton& Units(size_t i) { return *units_[i]; }
  const CWUnitsButton& Units(size_t i) const { return *units_[i]; }
  // Shows value in field i (its unit chosen for the value); reads field i
  // in its unit, refused naming label.
  void ShowField(size_t i, double value);
  double RequireField(size_t i, const wchar_t* label) const;

 private:
  std::vector<FreqField> fields_;
  std::vector<std::unique_ptr<CWUnitsButton>> units_;
  std::vector<CQNumberField> numbers_;
};
