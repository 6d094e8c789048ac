// CWSorvekInstrAD9081Dlg, "AD9081 Single File": plays one IQ file out of any
// of the four DACs of an AD9081 board in one step. The user picks one file,
// ticks the DACs that play it and gives each its centre frequency in MHz and,
// when its box is ticked, a time delay (nsec), phase rotation (degrees) and
// gain (dB).
//
// Showing the dialog reads the first transmitter file the data manager holds
// (data-manager get 6, the other DACs' names kept too), the instrument
// manager's settings (get 1, a copy) and the engine's processing record of
// each transmitter (engine get 3, a copy), and keeps what it read.
// Apply starts from a copy of those records, puts the dialog's values in
// (the steps it does not show turned off, and an unused DAC's three steps)
// and sends each with the record it started from as an edit, one
// transmitter after the other (data-manager sets 6 and 1, engine set 5), the
// transceiver settings last (instrument set 13): each owner stores the
// fields that differ and keeps what it holds for the rest, so a Recall or
// another window's set made while the dialog is open stays unless the
// dialog changes that field (a step turned on behind a dialog that showed it
// off stays on). Shown, the dialog reads those records again when a Recall
// or another window's OK or Apply changes what it shows (settings_views.h),
// keeping every control the user changed (a step's number with its box);
// with no DAC's file set it shows none. After an Apply what it holds is what
// it shows: a later change elsewhere shows in every control. The file name goes to a used DAC only when it differs from
// the one the data manager held for it. A centre frequency
// of a used DAC, or a delay, phase or gain whose box is ticked, whose text is
// not wholly a number refuses Apply, naming the DAC and the field, before
// anything is sent; "Apply and Close" then stays open.
//
// Use by the main window (GUI thread): construct with the three threads
// (which must outlive the dialog's use) and the application's transmitter
// and receiver counts; Create() once at start-up builds the hidden window;
// ShowWindow(true) on its command shows it and reads the current state.
// "Close", Escape and the close box only hide it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "iqfiles/formats/file_info.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dialog_template.h"
#include "workers/gui/field_text.h"
#include "workers/gui/settings_views.h"
#include "xcvr/gui/value_display.h"

class CWUIThread;
class CQInstrIIOMultiXcvrSettings;
class CQSampleRateMgrSettings;

// The engine's request id for a transmitter's processing record (index =
// transmitter): get answers a copy the requester deletes, set copies it.
inline constexpr int32_t kAD9081DlgEngineProcessingParam = 3;
// The engine's set request id for what a window changed in a transmitter's
// processing record (index = transmitter): a pointer to a CQProcessingEdits.
inline constexpr int32_t kAD9081DlgEngineProcessingEditsParam = 5;

// Control ids of template 139.
enum : int {
  kIdcAD9081DlgFileName = 1363,
  kIdcAD9081DlgBrowse = 1364,
  kIdcAD9081DlgTotalTime = 1365,
  kIdcAD9081DlgTotalTimeUnits = 1366,
  kIdcAD9081DlgPoints = 1367,
  kIdcAD9081DlgSampleRate = 1368,
  kIdcAD9081DlgSampleRateUnits = 1369,
  kIdcAD9081DlgApplyAndClose = 1399,
  kIdcAD9081DlgApply = 1397,
  kIdcAD9081DlgClose = 1398,
};

// The controls of DAC k (0 to 3).
struct CQAD9081DacIds {
  int use;
  int centerFreq;
  int shiftTime;
  int timeDelay;
  int rotatePhase;
  int phase;
  int applyGain;
  int gain;
};
const CQAD9081DacIds& AD9081DacIds(int dac);

lv::DialogTemplate AD9081SingleFileTemplate();

class CWSorvekInstrAD9081Dlg : public lv::Dialog, public CWSettingsView {
 public:
  CWSorvekInstrAD9081Dlg(CWUIThread* instr, CWUIThread* dataMgr, CWUIThread* engine, int appXmtrs = 4,
                         int appRcvrs = 4);
  ~CWSorvekInstrAD9081Dlg() override;

  void ShowWindow(bool show);
  void OnShowWindow(bool show);
  // Shown, it reads the records again when they change elsewhere (a Recall,
  // another window's OK or Apply), as when it is shown; it changes nothing
  // when nothing it shows differs, and keeps every control the user changed
  // (a step's number with the box its typing ticked; a box changed alone
  // stays as the user left it).
  bool IsSettingsViewShown() const override;
  void ReadSettingsAgain() override;
  // Apply; false when an error was shown.
  bool OnApplyButton();
  bool ShowFileParameters(const wchar_t* name, bool report);
  void OnBrowse();
  // The main window: centred on when shown, brought to the front on Close.
  void SetOwner(lv::OwnerWindow owner) { owner_ = std::move(owner); }
  const CQFileInfo& FileInfo() const { return *fileInfo_; }

 protected:
  bool OnInitDialog() override;
  void OnButtonClicked(int id) override;
  void OnEditChanged(int id) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  // The numbers Apply reads for one DAC.
  struct DacValues {
    double hertz = 0.0;
    double seconds = 0.0;
    float deg = 0.0f;
    float db = 0.0f;
  };
  // The number fields of one DAC, each holding what it was shown with.
  struct DacFields {
    CQNumberField centerFreq;
    CQNumberField timeDelay;
    CQNumberField phase;
    CQNumberField gain;
  };
  void Hide();
  // Reads the file names, the transceiver settings and the processing
  // records afresh and shows them (errors shown under name).
  void ReadSettings(const char* name);
  // DAC k's numbers when it is used, none when not; throws, naming the DAC
  // and the field, when a field Apply reads does not hold a number.
  std::optional<DacValues> ReadDac(int k) const;

  int appXmtrs_;
  int appRcvrs_;
  CWUIThread* instr_;
  CWUIThread* dataMgr_;
  CWUIThread* engine_;
  std::unique_ptr<CQFileInfo> fileInfo_;
  CQFileNameField fileName_{kIdcAD9081DlgFileName};  // the file field and the name it stands for
  std::vector<DacFields> fields_;
  // What the dialog last showed or stored, the records Apply's edits are
  // told against: null when not read yet (Apply then reads them first).
  std::unique_ptr<CQInstrIIOMultiXcvrSettings> shownSettings_;
  std::vector<std::unique_ptr<CQSampleRateMgrSettings>> shownProcessing_;
  // The file name the data manager held for each DAC when last read or
  // stored; none when not known (Apply then sends the name).
  std::vector<std::optional<std::wstring>> nameHeld_;
  lv::OwnerWindow owner_;
};
