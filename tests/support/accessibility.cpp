/*
 * Finds accessibility faults in a widget window from two views of it. One is the QAccessible tree,
 * flattened depth-first into records of role, name, label, value and widget class. The other is
 * the list of explicit accessible names in Qt's Tab order. The tree records go through checks per
 * element and counts of shared names, then the Tab list is used to match unit buttons to their
 * fields. Hidden elements are dropped from the tree, so the window must be shown first.
 */
#include "tests/support/accessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMetaEnum>
#include <QWidget>
#include <map>

namespace lv_test {

namespace {

std::string RoleName(QAccessible::Role role) {
  const QMetaEnum e = QMetaEnum::fromType<QAccessible::Role>();
  const char* key = e.valueToKey(role);
  // valueToKey returns null for a value the enum does not declare; the role is then given as its
  // number.
  return key != nullptr ? key : std::to_string(static_cast<int>(role));
}

void Walk(QAccessibleInterface* node, std::vector<AccessibleNode>& out, int depth) {
  if (node == nullptr || !node->isValid() || depth > 64) {
    return;
  }
  const QAccessible::State state = node->state();
  // Returning before the push drops the hidden element and its whole subtree, since children are
  // only walked further down.
  if (state.invisible) {
    return;
  }
  AccessibleNode n;
  n.role = RoleName(node->role());
  n.name = node->text(QAccessible::Name).toStdString();
  // Qt names a combo box on Linux by its current text and gives its label
  // as a "labelled by" relation, which screen readers announce.
  for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
    if (label != nullptr && label->isValid()) {
      n.label = label->text(QAccessible::Name).toStdString();
      break;
    }
  }
  n.value = node->text(QAccessible::Value).toStdString();
  n.readOnly = state.readOnly;
  n.focusable = state.focusable;
  if (QObject* object = node->object()) {
    n.widgetClass = object->metaObject()->className();
  }
  out.push_back(n);
  for (int i = 0; i < node->childCount(); ++i) {
    Walk(node->child(i), out, depth + 1);
  }
}

bool IsField(const std::string& role) {
  return role == "EditableText" || role == "ComboBox" || role == "List" || role == "SpinBox";
}

bool IsUnitText(const std::string& text) {
  static const char* const kUnits[] = {"Hz", "kHz", "MHz", "GHz", "sec", "msec", "usec", "nsec", "psec",
                                       "sps", "ksps", "Msps", "Gsps", "pts", "kpts", "Mpts", "Gpts"};
  for (const char* u : kUnits) {
    if (text == u) return true;
  }
  return false;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<AccessibleNode> AccessibleTree(QWidget* top) {
  std::vector<AccessibleNode> out;
  Walk(QAccessible::queryAccessibleInterface(top), out, 0);
  return out;
}

std::vector<std::string> TabOrder(QWidget* top) {
  // The widgets Tab stops at, as Qt's focus chain gives them: taking the
  // focus by Tab, shown in the window and not standing in for another.
  std::vector<std::string> names;
  for (QWidget* w = top->nextInFocusChain(); w != nullptr && w != top; w = w->nextInFocusChain()) {
    // The chain covers the whole window, so isAncestorOf keeps out widgets beyond top. isVisibleTo
    // judges visibility relative to top, whether or not top itself is shown.
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr && top->isAncestorOf(w) &&
        w->isVisibleTo(top)) {
      // This is the explicitly set name, not one Qt derives from a button's text; a widget without
      // one adds an empty string and keeps its place.
      names.push_back(w->accessibleName().toStdString());
    }
  }
  return names;
}

std::vector<std::string> AccessibilityFaults(QWidget* top) {
  std::vector<std::string> faults;
  std::map<std::string, int> fieldNames;
  std::map<std::string, int> buttonNames;
  for (const AccessibleNode& n : AccessibleTree(top)) {
    const std::string what = n.role + " \"" + n.name + "\" (value \"" + n.value + "\")";
    if (IsField(n.role)) {
      // A combo box whose name and value are both "Auto" does not count as named, and is reported
      // unless a label relation gave it a label.
      const bool named = !n.name.empty() && (n.value.empty() || n.name != n.value);
      if (!named && n.label.empty()) {
        faults.push_back(n.name.empty() ? "unnamed field: " + what : "field named by its content: " + what);
      }
      // An editable combo box's edit field carries the combo box's name.
      if (named && n.role != "ComboBox" && ++fieldNames[n.name] == 2) {
        faults.push_back("two fields named \"" + n.name + "\"");
      }
    } else if (n.role == "Graphic" && n.name.empty()) {
      faults.push_back("unnamed picture: " + what);
    } else if (n.role == "Button" || n.role == "PushButton" || n.role == "CheckBox" || n.role == "RadioButton") {
      // Testing for exactly 2 reports a shared name once, however many buttons carry it.
      if (!n.name.empty() && ++buttonNames[n.name] == 2) {
        faults.push_back("two buttons named \"" + n.name + "\"");
      }
      if (n.name.empty()) {
        faults.push_back("unnamed button: " + what);
      } else if (IsUnitText(n.name)) {
        faults.push_back("button named by its unit: " + what);
      } else if (EndsWith(n.name, " unit") || n.name == "Unit") {
        // "Frequency unit" ends in " unit" and is reported; "Frequency unit: MHz" does not and
        // passes.
        faults.push_back("unit button that does not say its unit: " + what);
      }
      if (n.role != "RadioButton" && n.widgetClass == "QRadioButton") {
        faults.push_back("radio button exposed as " + n.role + ": " + what);
      }
      if (n.role == "CheckBox" && EndsWith(n.name, "...")) {
        faults.push_back("command exposed as a toggle: " + what);
      }
    }
  }
  // A unit button comes right after its field ("Frequency" before
  // "Frequency unit: MHz").
  const std::vector<std::string> order = TabOrder(top);
  for (size_t i = 0; i < order.size(); ++i) {
    // "Frequency unit: MHz" splits at index 9 into the field "Frequency", which must equal the
    // entry just before it.
    const size_t unit = order[i].rfind(" unit: ");
    if (unit == std::string::npos) continue;
    const std::string field = order[i].substr(0, unit);
    if (i == 0 || order[i - 1] != field) {
      faults.push_back("unit button \"" + order[i] + "\" not right after its field in the Tab order (after \"" +
                       (i == 0 ? std::string() : order[i - 1]) + "\")");
    }
  }
  return faults;
}

}  // namespace lv_test
