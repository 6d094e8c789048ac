// What screen readers and UI automation see of a window: its accessibility
// tree walked through QAccessible, and the faults a user of one trips over.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace lv_test {

// One element of the tree: its role's name ("EditableText", "PushButton"),
// the name it is announced by, its value (a field's content) and whether
// it is read-only.
struct AccessibleNode {
  std::string role;
  std::string name;
  std::string label;  // the text of the label it is labelled by, if any
  std::string value;
  bool readOnly = false;
  bool focusable = false;
  std::string widgetClass;  // the Qt class of the widget behind it ("QRadioButton"), if any
};

// Every visible element below (and with) the widget.
std::vector<AccessibleNode> AccessibleTree(QWidget* top);

// The names of the shown controls below the widget in the order Tab goes
// through them from it (disabled ones too, in their places).
std::vector<std::string> TabOrder(QWidget* top);

// The faults in the tree of a window, one line each, empty when none:
// a field (edit, combo box, list, spin box) or button without a name, a
// field named by its content and labelled by no label, two fields or two
// buttons (check boxes, radio buttons) sharing one name (which is which?),
// a picture without a name; a button named by a unit ("MHz") rather than
// what it sets, or a unit button ("Frequency unit") that does not say its
// unit; a unit button ("Frequency unit: MHz") that Tab does not reach right
// after its field ("Frequency"); a radio button that is exposed as a check
// box; a command that opens a dialog ("Settings...") exposed as a toggle.
std::vector<std::string> AccessibilityFaults(QWidget* top);

}  // namespace lv_test
