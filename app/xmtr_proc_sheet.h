// The transmitter-processing sheet: a modeless property sheet, "Transmitter
// Processing", with one page per transmitter ("Xmtr 1" ...). Each page edits
// the interpolation, decimation, frequency shift, time shift, phase rotation
// and gain of one transmitter's processing chain.
//
// The sheet keeps no settings of its own. Showing it reads every
// transmitter's record from the engine thread (get id 3); OK reads the
// engine's current record again, changes only the fields the pages edit and
// sends it back (set id 3), so the noise, filter, resampling, sample-limit
// and order settings the pages do not show are kept. A field whose text is
// not a number refuses OK with a message naming the field; nothing is sent
// and the page keeps the text for correcting. Cancel, Escape and the close
// box only hide the sheet. A shown sheet reads the records again when a
// Recall or another window's OK or Apply changes what it shows
// (settings_views.h), keeping every control the user changed.
//
// The sheet and its pages live on the GUI thread; the engine requests block
// it only for the engine's answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialog_template.h"
#include "platform/gui/property_sheet.h"
#include "workers/gui/field_text.h"
#include "workers/gui/settings_views.h"
#include "workers/gui/units_button.h"

class CQSampleRateMgrSettings;
class CWUIThread;

// Control ids of template 126.
enum : int {
  kIdcXmtrProcShiftFreq = 1245,
  kIdcXmtrProcFreq = 1246,
  kIdcXmtrProcFreqUnits = 1247,
  kIdcXmtrProcInterpolate = 1248,
  kIdcXmtrProcInterpRate = 1249,
  kIdcXmtrProcDecimate = 1250,
  kIdcXmtrProcDecimRate = 1251,
  kIdcXmtrProcTimeDelay = 1252,
  kIdcXmtrProcTimeUnits = 1253,
  kIdcXmtrProcShiftTime = 1254,
  kIdcXmtrProcPhase = 1255,
  kIdcXmtrProcRotatePhase = 1256,
  kIdcXmtrProcGain = 1257,
  kIdcXmtrProcApplyGain = 1258,
};

// Dialog template 126: one transmitter's processing page.
lv::DialogTemplate XmtrProcPageTemplate();

class CWSorvekXmtrProcPage : public lv::PropertyPage {
 public:
  // xmtrNumber: the transmitter's number from 1 (for messages).
  explicit CWSorvekXmtrProcPage(int xmtrNumber = 1);
  ~CWSorvekXmtrProcPage() override;

  // Shows a record: texts first (each ticks its box), then the stored flags.
  // Read again while the sheet is shown, it changes nothing when no value
  // the page shows differs from before (the sheet's record of what it
  // shows: its last read, or what its OK or Apply stored; null: none), and
  // keeps every control the user changed (lv::Dialog::IsItemChanged; what
  // it writes there becomes what the page shows): a step whose number or unit
  // the user changed keeps them with its box (typing the number, or a click
  // on its unit button, ticks the box: the three are one setting); a box
  // alone changed stays as the user left it over the new number. The page
  // ends unmodified unless such a change is kept. A null record does
  // nothing.
  void RefreshSettings(const CQSampleRateMgrSettings* record, const CQSampleRateMgrSettings* before = nullptr);
  // Reads the fields into a record, touching only the fields the page edits.
  // Every number is parsed before anything is written: on a field that does
  // not parse, throws a CQError naming it and leaves the record as it was.
  // A null record does nothing.
  void GetSettings(CQSampleRateMgrSettings* record);
  // The first field that does not parse ("" when all do), as its label says.
  std::wstring FirstBadField() const;

  CWUnitsButton& FrequencyUnits() { return *freqUnits_; }
  CWUnitsButton& TimeUnits() { return *timeUnits_; }

 protected:
  bool OnInitDialog() override;
  void OnButtonClicked(int id) override;
  void OnEditChanged(int id) override;
  // OK and Apply: refused (with a message naming the field) while a field
  // does not parse.
  bool OnApply() override;

 private:
  void Tick(int checkId);

  std::unique_ptr<CWUnitsButton> freqUnits_;
  std::unique_ptr<CWUnitsButton> timeUnits_;
  int xmtrNumber_;
  // The fields whose values the page holds while they show them.
  CQNumberField freq_;
  CQNumberField delay_;
  CQNumberField phase_;
  CQNumberField gain_;
};

// The pages, held in a base that is built before the sheet's base and
// destroyed after it: the sheet's window (with every page widget) is gone
// before a page is deleted.
struct CWSorvekXmtrProcPages {
  std::vector<std::unique_ptr<CWSorvekXmtrProcPage>> procPages_;
};

class CWSorvekXmtrProcSheet : private CWSorvekXmtrProcPages, public lv::PropertySheet, public CWSettingsView {
 public:
  // engine: the engine thread, which must outlive the sheet's use.
  CWSorvekXmtrProcSheet(int transmitters, CWUIThread* engine);
  ~CWSorvekXmtrProcSheet() override;

  // Shown, it reads the settings again when they change elsewhere (a
  // Recall, another window's OK or Apply): RefreshSettings.
  bool IsSettingsViewShown() const override;
  void ReadSettingsAgain() override;

  // Builds the pages and the hidden modeless window (GUI thread). False and
  // an error dialog on failure.
  bool Create();
  // Shows the sheet (reading every transmitter from the engine) or hides it.
  void ShowWindow(bool show);
  void OnShowWindow(bool show);
  // Reads every transmitter's record from the engine into its page (read
  // again while shown, what the user changed stays), and they become the
  // records OK tells its edits against; stops at the first that fails.
  void RefreshSettings();

  int Transmitters() const { return numXmtrs_; }
  CWSorvekXmtrProcPage* Page(int i) const;
  // The main window: centred on when shown, brought to the front when OK or
  // Cancel hides the sheet.
  void SetOwner(lv::OwnerWindow owner) { owner_ = std::move(owner); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  // Apply stores what OK stores and leaves the sheet open.
  void OnApplied() override;
  void OnCancel() override;

 private:
  bool OnOKButton();

  int numXmtrs_;
  CWUIThread* engine_;
  lv::OwnerWindow owner_;
  // The sheet's one record of what each page shows: the record it last
  // read, or stored itself by its OK or Apply. OK and Apply store the
  // fields the user changed from it, and nothing else; a read again asks
  // each page whether what it shows differs from it.
  std::vector<std::unique_ptr<CQSampleRateMgrSettings>> shown_;
};
