// Platform-internal: the GUI-thread half of dialogs and property sheets (the
// Qt widgets), shared by the dialog, sheet and test-hook sources. Only
// platform/gui includes this header.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/property_sheet.h"

class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QStyle;
class QTabWidget;

namespace lv::gui_internal {

using ModalDone = lv::ModalDone;

// The top-level widget of dialogs and sheets: Escape and the close box call
// cancel instead of closing directly (the owner decides whether it ends).
class DialogWidget : public GuardedEvents<QDialog> {
 public:
  explicit DialogWidget(QWidget* parent = nullptr);
  std::function<void()> cancel;
  // Whose window this is (for the test hooks that find it when shown).
  Dialog* dialogOwner = nullptr;
  PropertySheet* sheetOwner = nullptr;
  void reject() override;
};

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::kStaticText;
  uint32_t style = 0;
  QWidget* widget = nullptr;
  int extent = 0;  // list box horizontal extent
  DialogFont font;
  bool ownName = false;  // named by the owner: a new text keeps the name
  QString place;         // what tells it from a twin of the same text ("Band 1")
  // The value the window shows in it for the settings it holds now (a
  // control whose value the user sets: ValueOf), against which the user's
  // change is told; and, while the program fills the window, whether it
  // held such a change when the fill began (the fill's writes then renew
  // shown and leave the control as the user left it).
  QString shown;
  bool changedAtFill = false;
};

// Whether the user sets the control's value (a field that is not read-only,
// a check box or radio button, a list, a push button's caption: a unit
// button's unit), and that value as text.
bool HoldsUserValue(const Control& c);
QString ValueOf(const Control& c);

struct DialogWindow {
  Dialog* owner = nullptr;
  QWidget* root = nullptr;          // the dialog widget, or a page's widget
  DialogWidget* dialog = nullptr;   // null for a page
  QFont font;
  Size base;
  std::vector<Control> controls;
  bool modal = false;
  ModalDone done;
  // Fills of the window under way (ShowingValues; nested ones are one), and
  // whether the outermost began with the window shown.
  int filling = 0;
  bool fillingShown = false;

  Control* Find(int id);
  const Control* Find(int id) const;
  // A write of the program's while it fills the shown window, to a control
  // that held a change of the user's when the fill began: value (what the
  // write would make the control hold) becomes what the window shows in
  // it, and the control stays as the user left it (true: leave it).
  bool KeepsUsersValue(Control& c, const QString& value);

  // Builds the controls of the owner's template into root (GUI thread).
  static DialogWindow* Build(Dialog& owner, QWidget* root);
  // Adds one control at a pixel rectangle.
  Control* AddControl(const ControlTemplate& c, const QRect& rect);
  // Names every field (edit, list, combo box, address) that has no name yet
  // by its label, for screen readers: the nearest text on its row to its
  // left, else the text just above it, else the title of the group box
  // around it. A field is never named by what it holds.
  void NameFieldsByLabels();
  // Names check boxes and radio buttons that share a text by their place:
  // "Band 1: Band on", "Time Range: Auto" (the group box around each, else
  // the label on its row).
  void NameTwinButtonsByPlace();
  // Disconnects every control and deletes the widgets (later when inside
  // one of their signals).
  void Dispose(bool later);

  // Notifications from the widgets to the owner's handlers.
  void Clicked(int id);
  void EditChanged(int id);
  void SelectionChanged(int id);
  void CancelRequested();
  void Finished(int result);
};

struct SheetWindow {
  PropertySheet* owner = nullptr;
  DialogWidget* dialog = nullptr;
  QTabWidget* tabs = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* apply = nullptr;
  int current = -1;
  bool modal = false;
  ModalDone done;

  static SheetWindow* Build(PropertySheet& owner);
  void OkPressed();
  void CancelPressed();
  void ApplyPressed();
  void TabChanged(int index);
  // Gives the sheet its page keys: Ctrl+Tab, Ctrl+PgDn the next page;
  // Ctrl+Shift+Tab, Ctrl+PgUp the previous one; wherever the keyboard is in
  // the sheet.
  void AddPageKeys();
  // The keyboard on the shown page's first control that Tab reaches, where
  // a sheet hidden from a push button starts when it is shown again.
  void StartOnPage();
  void Finished(int result);
  void Dispose(bool later);

  enum class ApplyOutcome { kApplied, kRefused, kStayed };
  ApplyOutcome ApplyPages(PropertySheet* sheet);
};

// The layer font of a dialog font, and its base units.
QFont DialogQFont(const DialogFont& font);
Size BaseUnitsOf(const QFont& font);

// The style of every push button of dialogs, sheets and message boxes:
// the application's, with the button Return presses now framed in the
// highlight colour.
QStyle* DialogButtonStyle();

// Gives the button's command at the key that presses it, as Return on a
// default button and a click do: its mnemonic (Alt+A for "&Apply") clicks
// it at once instead of through Qt's animated click a tenth of a second
// later, and Space on it at its press instead of its release; neither
// shows a pressed look. A key typed after it (F5, taken the moment it is
// given) acts on what the command left: the settings its Apply stored.
// For every button of dialogs, sheets and message boxes.
void ClickAtItsKey(QAbstractButton* button);

// Shows a top-level window and brings it to the front.
void BringToFront(QWidget* w);
// Shows a modeless dialog or sheet and brings it to the front as a window
// of the frame it belongs to (ModelessOwner): a transient window of that
// frame, which a window manager keeps above it, so that activating the frame
// never buries the dialog behind it.
void ShowOwnedByFrame(QWidget* w);
// Shows a modal dialog over the window it belongs to (ModalOwnerFor): a
// transient window of it, raised and activated.
void ShowOverOwner(QWidget* w);
// Centres a top-level window on a screen rectangle, kept on the screen that
// holds the rectangle's centre; and a top-level window's frame on the screen.
void CenterWindowOn(QWidget* w, const Rect& owner);
Rect ScreenRectOf(const QWidget* w);

// Runs a dialog or menu handler inside the loop guard (loop_guard_qt.h):
// any exception it lets out is reported instead of going into the event loop.
void RunReportingFailure(const std::function<void()>& handler);


// The icon's picture for a square of side pixels: the size held that is
// exactly side, else the next larger one drawn down to side, else the
// largest one at its own size (never blown up). Null for a null icon.
QPixmap IconPixmapForSide(const WindowIcon& icon, int side);

}  // namespace lv::gui_internal
