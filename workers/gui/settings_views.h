// The windows that show stored settings, and the one notice that those
// settings have changed.
//
// A window shows what the next Start will use. The board sheets, Transmitter
// Processing and the AD9081 Single File Control each read the workers'
// settings when shown; one left open while a Recall, or another window's OK
// or Apply, stores other values would otherwise go on showing the old ones,
// and its OK (which sends the record it showed with the one its fields make)
// would store the user's edit over values the user never saw. So each such
// window is a CWSettingsView, and whatever stores settings from the user's
// side (the main window when a Recall has ended, a window after its OK or
// Apply has sent) calls SettingsChanged: every view that is shown then reads
// its settings again, through the code that reads them when it is shown.
// A view whose window shows nothing that changed leaves it as it is; one
// that does shows the new values in every control the user has not changed
// and keeps every control the user has (lv::Dialog::IsItemChanged: what the
// control holds against what the window shows there for the settings it
// holds now, whatever kind of control and however changed), and what it
// read becomes the record its OK or Apply tells its edits against: that OK
// stores the user's changes over the new values and nothing else. Each view
// keeps one record of what it shows: the settings it last read, or stored
// itself by its OK or Apply; "does what I show differ?" at a read again,
// "did the user change this control?" and "does the OK send this field?"
// are all told against it, never against a value first shown.
//
// GUI thread only. A notice is posted (lv::RunAfter): the views read once
// the handler that gave it has returned and nothing modal is active
// (lv::DeferWhileModal: never inside a wait on a worker or under a dialog
// the program waits on); a notice given before the GUI runtime runs, or as
// it ends, is dropped.
#pragma once

class CWSettingsView {
 public:
  // A view is known from its construction to its destruction.
  CWSettingsView();
  virtual ~CWSettingsView();
  CWSettingsView(const CWSettingsView&) = delete;
  CWSettingsView& operator=(const CWSettingsView&) = delete;

  // Whether the window is shown: a hidden one reads its settings when shown.
  virtual bool IsSettingsViewShown() const = 0;
  // Reads the stored settings again; where they differ from what the
  // window shows, shows them in every control the user has not changed
  // (inside an lv::ShowingValues), keeping every control the user changed
  // and what goes with it (the unit a number is in, the step box its typing
  // ticked). Errors go to the error dialog, as when the window is shown.
  virtual void ReadSettingsAgain() = 0;
};

// The stored settings have changed: every shown view reads them again,
// except origin (the view whose OK or Apply stored them, null for none).
void SettingsChanged(const CWSettingsView* origin = nullptr);

// Held by a window's OK or Apply while it sends what it stores: when it ends
// (also by an error, after part was sent) the other views read again.
class CWSettingsStore {
 public:
  explicit CWSettingsStore(const CWSettingsView* origin) : origin_(origin) {}
  ~CWSettingsStore() { SettingsChanged(origin_); }
  CWSettingsStore(const CWSettingsStore&) = delete;
  CWSettingsStore& operator=(const CWSettingsStore&) = delete;

 private:
  const CWSettingsView* origin_;
};
