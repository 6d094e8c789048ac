// Dialogs built from control tables (dialog_template.h), on real Qt widgets.
//
// A Dialog lives in two halves: this object, which any thread may own, and
// its window with the controls, which lives on the GUI thread only. Modal:
// DoModal from any thread opens the window on the GUI thread through the
// modal bridge and returns the end code when the window has finished (a
// worker waits; the GUI thread serves a nested loop meanwhile). Modeless:
// Create on the GUI thread builds the window hidden; Show shows and hides it.
//
// OnInitDialog and the notification handlers (OnButtonClicked, OnEditChanged,
// OnSelectionChanged, OnOK, OnCancel) run on the GUI thread. For a modal
// dialog the owning thread is parked in DoModal all that time, so the
// handlers may use the dialog's own fields freely. The control accessors are
// for the GUI thread too (handlers, OnInitDialog, modeless owners); on a
// dialog without a window, or for an unknown id, they do nothing and answer
// empty values.
//
// Escape and the close box send kIdCancel (OnCancel ends with kIdCancel);
// OnButtonClicked sends kIdOk to OnOK and kIdCancel to OnCancel.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/dialog_template.h"
#include "platform/gui/drawing.h"
#include "platform/gui/window_icon.h"

namespace lv {

namespace gui_internal {
struct DialogWindow;
struct SheetWindow;
}

// Whether windows can be shown at all (the Qt application object exists).
bool WindowSystemAvailable();
// Whether the calling thread is the GUI thread.
bool OnGuiThread();

// What a modeless dialog or sheet needs of the window that owns it: where it
// stands on the screen (the dialog is centred on it when shown) and how to
// bring it to the front when the dialog goes away. Either may be empty.
struct OwnerWindow {
  std::function<Rect()> screenRect;
  std::function<void()> bringToFront;
};

// Check states.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;

class Dialog {
 public:
  explicit Dialog(DialogTemplate tmpl);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally and returns its end code (kIdCancel when no
  // window system is available or the bridge is shut down).
  int DoModal();

  // Modeless (GUI thread): builds the window hidden and runs OnInitDialog.
  // False when there is no window system or the window already exists.
  bool Create();
  void Show(bool show);
  bool IsVisible() const;
  // Moves the window so that its centre is the centre of |owner| (screen
  // coordinates), kept on the screen; and where the window stands now.
  void CenterOn(const Rect& owner);
  Rect ScreenRect() const;
  // Deletes the window (GUI thread); Create may build it again.
  void Destroy();
  bool HasWindow() const;

  // Ends a modal dialog with the code; hides a modeless one and keeps the
  // code (Result).
  void EndDialog(int result);
  int Result() const { return result_; }

  const DialogTemplate& Template() const { return template_; }
  std::wstring GetCaption() const;
  void SetCaption(std::wstring_view caption);

  // Pixels of the dialog's font: the base units, and a template rectangle.
  Size BaseUnits() const;
  Rect MapDialogRect(int x, int y, int w, int h) const;
  // Client size in pixels.
  Size ClientSize() const;

  // Controls by id.
  bool HasControl(int id) const;
  std::wstring GetItemText(int id) const;
  bool SetItemText(int id, std::wstring_view text);  // an edit reports the change
  // Whether the user changed the control: it holds a value other than the
  // one the window shows in it for the settings it holds now, however that
  // came about (typed or pasted, ticked, picked from a list or a unit
  // button's menu, put there by Browse or by a handler of the user's action;
  // on a page since left, before or after any button was pressed). Taken
  // back to that value (typed, Ctrl+Z, chosen again), it is unchanged; taken
  // back to a value the window showed before the settings it holds moved,
  // it is changed. What the window shows in a control is one record,
  // renewed at every fill (ShowingValues: what the program wrote into it,
  // also where the user's change stayed) and every Apply
  // (TakeValuesAsShown). Controls whose value the user sets: fields that
  // are not read-only (an edit, a combo box, a list, the IP address), check
  // boxes, radio buttons, and push buttons by their caption (a unit
  // button's unit). While a fill lasts: whether the control held such a
  // change when the fill began (or KeepUsersValue said so).
  bool IsItemChanged(int id) const;
  // While the program fills the shown window (ShowingValues): the control
  // counts as one the user changed until the fill ends, so that what the
  // fill writes into it only renews what the window shows there. For a
  // value shown in two controls (a number and its unit button) of which
  // the user changed one: the value stays whole.
  void KeepUsersValue(int id);
  // Whether a fill going on now keeps the control as the user left it (its
  // writes renew only what the window shows there).
  bool IsKeptByFill(int id) const;
  // Whether any control of the window holds a change of the user's (while a
  // fill lasts: held one when it began).
  bool HasChangedItems() const;
  // What every control holds now is what the window shows, no change of the
  // user's (an Apply has stored them and the window stays open).
  void TakeValuesAsShown();
  // Whether an edit is under way in the field (an edit, an editable combo
  // box's edit, or any of an IP address control's four fields): typed since
  // its text was last written, and not yet handed over by a button (OK,
  // Apply, Return) nor left with the window or its page. It says where the
  // caret goes when the window is active again, not what the user changed
  // (IsItemChanged).
  bool IsItemEdited(int id) const;
  int GetCheck(int id) const;                         // kUnchecked / kChecked
  bool SetCheck(int id, int state);                   // reports nothing
  bool EnableItem(int id, bool enable);
  bool IsItemEnabled(int id) const;
  bool ShowItem(int id, bool show);
  bool IsItemVisible(int id) const;
  // The control's rectangle in client pixels (an empty one for an unknown id).
  Rect GetItemRect(int id) const;
  // The name screen readers say for a control (a field's label, a button's
  // text), and giving it one that texts set later do not replace.
  std::wstring GetItemAccessibleName(int id) const;
  bool SetItemAccessibleName(int id, std::wstring_view name);
  // The nearest control on the same row to the left of id (0: none).
  int NearestItemLeftOf(int id) const;
  bool MoveItem(int id, const Rect& pixels);
  bool SetItemFont(int id, const DialogFont& font);
  DialogFont GetItemFont(int id) const;
  DialogFont GetFont() const { return template_.font; }
  bool SetFocusTo(int id);
  // An icon control (ControlKind::kIcon) shows the icon: the size held that
  // fills the control's smaller side, or the next larger one drawn down to
  // it; a null icon empties the control.
  bool SetItemIcon(int id, const WindowIcon& icon);
  // The width in pixels of the picture an icon control shows (0 for none).
  int GetItemIconWidth(int id) const;

  // List boxes, drop-down lists and tab controls.
  bool ResetContent(int id);
  int AddString(int id, std::wstring_view text);  // index, or -1
  int GetCount(int id) const;
  std::wstring GetListText(int id, int index) const;
  int GetCurSel(int id) const;         // -1 when none
  bool SetCurSel(int id, int index);   // -1 clears; reports nothing
  // List box: the width in pixels its horizontal scroll bar spans.
  bool SetHorizontalExtent(int id, int pixels);
  int GetHorizontalExtent(int id) const;
  // List box: the text broken at its blanks into lines that each fit the
  // list's width beside its vertical scroll bar, as the list draws them; a
  // word wider than that stays whole on a line of its own. The text whole
  // for other controls.
  std::vector<std::wstring> FitListLines(int id, std::wstring_view text) const;

  // Adds a control at run time at a pixel rectangle of the client area (a
  // control that takes over a placeholder's place and id takes the
  // placeholder's id: the placeholder is removed, and the control takes its
  // place in the Tab order, after the last control before it that Tab
  // reaches). Gets the dialog's font.
  bool CreateControl(const ControlTemplate& control, const Rect& pixels);

 protected:
  // After the controls exist and before the window shows. The return value
  // is kept for the classic meaning (true: default focus).
  virtual bool OnInitDialog() { return true; }
  // Push buttons, check boxes and radio buttons clicked by the user.
  virtual void OnButtonClicked(int id);
  // An edit's text changed (typed or set).
  virtual void OnEditChanged(int /*id*/) {}
  // The user picked another entry of a list box, drop-down list or tab.
  virtual void OnSelectionChanged(int /*id*/) {}
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }

 private:
  friend struct gui_internal::DialogWindow;
  friend struct gui_internal::SheetWindow;
  friend class PropertySheet;
  friend class DialogTestAccess;
  friend class DialogControlAccess;
  friend class IpAddressAccess;
  friend class ShowingValues;

  DialogTemplate template_;
  int result_ = kIdCancel;
  gui_internal::DialogWindow* window_ = nullptr;  // GUI thread
  bool embedded_ = false;                         // a property page
};

// The program fills the window with the values it shows, from the making
// of a ShowingValues to its end (a fill inside a fill is part of it): the
// settings read when the window is shown, or read again while it is shown.
// When the fill ends, the value each control holds is what the window
// shows in it (Dialog::IsItemChanged), except for a control that held a
// change of the user's when the fill began: that one keeps the user's
// value, and what the fill wrote into it (its text, check state, list
// entry, address) is what the window shows there from then on, the value
// the user's change is told against; a kept control the fill did not
// write goes on being told against what the window showed before. A fill
// that begins with the window hidden (about to be shown) starts afresh:
// nothing the user changed while it was last open counts any more. While a
// fill with the window shown lasts, writing a control's text that it holds
// already leaves the control alone (its caret and selection too), and
// IsItemChanged answers for the moment the fill began, so that what the
// fill writes first does not make another control look changed. The
// program writes every control with the value it shows for the settings;
// the layer keeps the user's changes. GUI thread; a dialog without a window
// is not filled.
class ShowingValues {
 public:
  explicit ShowingValues(Dialog& dialog);
  ~ShowingValues();
  ShowingValues(const ShowingValues&) = delete;
  ShowingValues& operator=(const ShowingValues&) = delete;

  // Whether the fill began with the window shown: it reads settings again
  // and keeps what the user changed.
  bool Again() const { return again_; }

 private:
  Dialog& dialog_;
  gui_internal::DialogWindow* window_;
  bool again_ = false;
};

// Handlers that throw: the exception is caught where the layer called the
// handler, by the loop guard (loop_guard.h), and given to the program's
// reporter (SetLoopErrorReporter) on the GUI thread.

}  // namespace lv
