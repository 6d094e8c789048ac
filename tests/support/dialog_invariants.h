// What every dialog template and every dialog built from one must hold,
// checked once here instead of re-listing each template control by control:
//
// - the template: a size; every control with a size, inside the client
//   area; no id used twice (-1, the id of controls nobody addresses, may
//   repeat); no two controls overlapping, except a group box with a control
//   wholly inside it and the pairs a test lists with their reason;
// - the built dialog: its client area, and each control's widget at the
//   template rectangle converted through the dialog units of the template's
//   font (each value on its own, v * base / 4 across and v * base / 8 down,
//   rounded to nearest), computed here and not asked of the layer; a label,
//   group box or frame without an id is found among the dialog's widgets by
//   its place, with its text; a drop-down list or combo box is as high as
//   its closed field, no higher than its template height (that of the open
//   list); a property page's client area is the sheet's page area, which
//   holds the template; a shown label is high enough for all the lines its
//   text wraps to;
// - the built dialog's fields (edits and editable combo boxes), their kind
//   told by the template (kStylePath: a file's path): while the keyboard is
//   elsewhere a number, or any other text, shows from its first character
//   and a path shows its end, the file's name, with the whole path as its
//   tooltip; and so again after Tab has taken the keyboard into each field
//   that Tab reaches and out again, once with the field's own text and once
//   with the longest text of its kind (kLongNumberText, kLongPathText), put
//   in and taken out without telling the dialog (its handlers do not run);
//   each field keeps the name its label gives it for screen readers. The
//   walk runs on a shown dialog or page: it makes the dialog's window
//   active for it, and gives every text, cursor and the keyboard back;
// - Return, as the keyboard reaches each control Tab stops at (shown and
//   enabled): on a push button it presses that button and no other, and
//   that button alone is drawn as the default while it has the keyboard;
//   in a field or on any other control it presses the default button (the
//   template's, a property page's: its sheet's OK), the one drawn as the
//   default then. The press is seen and stopped where the button starts
//   its click: no button's action runs (a button that opens a pop-up menu,
//   a unit button, opens it, and the walk dismisses it). The sheet's own
//   buttons are pressed too when the dialog is a page.
//
// Every field (edit, editable combo box) and push button of the template
// must be found at its template rectangle, and the dialog must be shown:
// the check says how many of each it found and reached (CheckedControls)
// and fails on one it could not find, and on a dialog not shown.
//
// A drop-down list or combo box takes kClosedListHeight dialog units in the
// template checks: the template gives the height of the open list, which
// may cover other controls and run past the dialog's edge.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_template.h"

class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace lv_test {

// The height in dialog units a closed drop-down list or combo box takes in
// the template checks; the built check holds the widgets to it.
inline constexpr int kClosedListHeight = 15;

// The longest texts a field of each kind is checked with: a number with
// every digit a double needs, in exponent form (24 characters, as long as a
// number field writes a value), and a file's path of 120 characters.
inline constexpr wchar_t kLongNumberText[] = L"-1.2345678901234567e-300";
inline constexpr wchar_t kLongPathText[] =
    L"/home/operator/Waveforms/Field trials 2026/Site 4 north/Sector 2 uplink/"
    L"LTE 20 MHz TM3.1 band 7 245.76 Msps cyclic.iqbin";
static_assert(sizeof(kLongNumberText) / sizeof(wchar_t) == 24 + 1);
static_assert(sizeof(kLongPathText) / sizeof(wchar_t) == 120 + 1);

// A control of a template: by its id, or (id -1) by its text.
struct ControlRef {
  ControlRef(int id) : id(id) {}                  // NOLINT: a table entry reads {kIdcX, ...}
  ControlRef(const wchar_t* text) : text(text) {}  // NOLINT
  int id = -1;
  const wchar_t* text = nullptr;
};

// Two controls that overlap on purpose, and why (for instance two fields
// at one place of which the dialog shows one at a time). A listed pair
// that does not overlap is a fault too, so the list cannot go stale.
struct AllowedOverlap {
  ControlRef first;
  ControlRef second;
  const char* reason;
};

// The faults of a template (empty when it holds every invariant above).
std::vector<std::string> TemplateFaults(const lv::DialogTemplate& t, const std::vector<AllowedOverlap>& allowed = {});

// What the built check went through, counted against the template: its
// fields (edits and editable combo boxes) and push buttons (a placeholder
// that a push button took over counts as one), how many of each it found
// at their template rectangles, and how many the keyboard reached (shown,
// enabled, Tab stops): each such field Tab went into and out of, and
// Return was pressed on each such field, button and other control.
struct CheckedControls {
  int fields = 0;
  int fieldsFound = 0;
  int fieldsWalked = 0;
  int buttons = 0;
  int buttonsFound = 0;
  int buttonsPressed = 0;
  int othersPressed = 0;  // check boxes, radio buttons, lists and the sheet's own buttons
};

// The faults of a built dialog (it must have its window and be shown)
// against its template: client size, the rectangle of every control, the
// part of its text each field shows, also after Tab, and what Return
// presses (above). checked, when given, receives what the check went
// through. Needs no pop-up menu answer queued: it drops any.
std::vector<std::string> BuiltGeometryFaults(const lv::Dialog& dialog, CheckedControls* checked = nullptr);

// Return as the built check presses it, in any shown window (a message box
// too): each control is given the keyboard as Tab gives it, then Return.
// A push button must press itself and be the one button drawn as the
// default meanwhile; any other control must press defaultButton (null:
// none), the one drawn as the default meanwhile. name names the control in
// the faults.
struct ReturnCase {
  QWidget* control;
  std::string name;
};
std::vector<std::string> ReturnKeyFaults(QWidget* window, const std::vector<ReturnCase>& cases,
                                         QPushButton* defaultButton);

// The characters an edit shows at the left and right ends of its text area
// (a position between characters: the first in view, and the one after the
// last), as it paints now: it is painted first, since it works out which
// part of its text shows when it paints. With the first character nearest
// the left end, how many of its pixels lie left of the text area (a stub of
// a minus sign); with the last nearest the right end, the same there.
struct InView {
  int first;
  int last;
  int firstHidden;
  int lastHidden;
};
InView CharactersInView(QLineEdit* edit);

// The edit that shows the text of field id of a built dialog (an edit, or
// an editable combo box's edit part); null when there is none.
QLineEdit* FieldEditOf(const lv::Dialog& dialog, int id);
// What is wrong with the part of its text field id shows now, as the field
// checks above see it; empty when nothing is.
std::string FieldPartFault(const lv::Dialog& dialog, int id);

// The keyboard, as the field checks use it: TabInto makes the field's
// window active and gives the field the keyboard as Tab does (its text
// selected, its end in view); TypeKeys types printable ASCII key by key,
// PressKey presses a key (Qt::Key) and PressTab Tab, each into the widget
// that has the keyboard, once the busy sign of a wait that is over has let
// the buttons go (as the event loop does before a person's key arrives).
bool TabInto(QWidget* field);
void TypeKeys(const QString& text);
void PressKey(int key);
void PressTab();

// The same as expectations, naming the template in the failure.
void ExpectTemplateInvariants(const lv::DialogTemplate& t, const std::vector<AllowedOverlap>& allowed = {});
void ExpectBuiltGeometryMatches(const lv::Dialog& dialog);

}  // namespace lv_test
