// The real toolbar of a child window (a sub-window of the plot area), found
// by the window's title, as a user or a screen reader meets it: its buttons,
// their pressed states, real clicks, and the names the accessibility tree
// gives. Call on the GUI thread.
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <string>
#include <vector>

namespace lv_test {

// The shown sub-window with the title (else any with it); null when none.
inline QMdiSubWindow* SubWindowTitled(const std::wstring& title) {
  QMdiSubWindow* found = nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* sub = qobject_cast<QMdiSubWindow*>(w);
    if (sub != nullptr && sub->windowTitle() == QString::fromStdWString(title)) {
      if (sub->isVisible()) return sub;
      found = sub;
    }
  }
  return found;
}

inline QToolBar* ChildToolbar(const std::wstring& title) {
  QMdiSubWindow* sub = SubWindowTitled(title);
  return sub != nullptr ? sub->findChild<QToolBar*>() : nullptr;
}

inline QAction* ChildToolAction(const std::wstring& title, uint32_t id) {
  QToolBar* bar = ChildToolbar(title);
  if (bar == nullptr) return nullptr;
  for (QAction* a : bar->actions()) {
    if (!a->isSeparator() && a->data().toUInt() == id) return a;
  }
  return nullptr;
}

// Clicks the button as a user would; false when it is not there or cannot
// be clicked.
inline bool ClickChildToolButton(const std::wstring& title, uint32_t id) {
  QToolBar* bar = ChildToolbar(title);
  QAction* a = ChildToolAction(title, id);
  if (bar == nullptr || a == nullptr || !a->isEnabled()) return false;
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
  if (button == nullptr) return false;
  button->click();
  return true;
}

inline bool ChildToolChecked(const std::wstring& title, uint32_t id) {
  QAction* a = ChildToolAction(title, id);
  return a != nullptr && a->isChecked();
}

// The toolbar's tooltips, top to bottom.
inline std::vector<std::wstring> ChildToolTips(const std::wstring& title) {
  std::vector<std::wstring> tips;
  if (QToolBar* bar = ChildToolbar(title)) {
    for (QAction* a : bar->actions()) {
      if (!a->isSeparator()) tips.push_back(a->toolTip().toStdWString());
    }
  }
  return tips;
}

// The names of the toolbar's buttons (what a screen reader says of each;
// its tooltip adds its key), top to bottom.
inline std::vector<std::wstring> ChildToolNames(const std::wstring& title) {
  std::vector<std::wstring> names;
  if (QToolBar* bar = ChildToolbar(title)) {
    for (QAction* a : bar->actions()) {
      if (!a->isSeparator()) names.push_back(a->text().toStdWString());
    }
  }
  return names;
}

// The names of the buttons in the accessibility tree under the widget.
inline void CollectAccessibleButtons(QAccessibleInterface* node, std::vector<std::wstring>& names, int depth = 0) {
  if (node == nullptr || depth > 12) return;
  const QAccessible::Role role = node->role();
  if (role == QAccessible::Button || role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown ||
      role == QAccessible::CheckBox) {
    names.push_back(node->text(QAccessible::Name).toStdWString());
  }
  for (int i = 0; i < node->childCount(); ++i) CollectAccessibleButtons(node->child(i), names, depth + 1);
}

inline std::vector<std::wstring> AccessibleButtonNames(QWidget* widget) {
  std::vector<std::wstring> names;
  CollectAccessibleButtons(QAccessible::queryAccessibleInterface(widget), names);
  return names;
}

}  // namespace lv_test
