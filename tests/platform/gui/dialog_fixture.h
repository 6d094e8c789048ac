// Shared helpers of the dialog tests: a fixture with the Qt application
// object, a dialog that records its notifications, and look-ups of the real
// widgets behind a dialog.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "tests/support/gui_app.h"

namespace lv_test {

// Delivers what was posted to the GUI thread, the deferred deletions of
// finished windows among it (also those asked for inside a dialog's own loop
// that has returned), so that no window outlives the test that made it.
inline void DeliverPostedEventsAndDeletions() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Tests find windows by title: each starts and ends with no window of
// another test left (a finished dialog waits for its deferred deletion).
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    DeliverPostedEventsAndDeletions();
    ASSERT_TRUE(lv::StartGuiRuntime());
    lv::ClearDialogAnswers();
  }
  void TearDown() override {
    EXPECT_EQ(lv::ClearDialogAnswers(), 0) << "a script was never used";
    if (lv::IsGuiRuntimeStarted()) {
      lv::ShutDownGuiRuntime();
    }
    DeliverPostedEventsAndDeletions();
  }
};

// Records every notification as "click 7", "edit 12", "select 3", "init".
class RecordingDialog : public lv::Dialog {
 public:
  using lv::Dialog::Dialog;
  std::vector<std::string> events;
  std::function<void(RecordingDialog&)> onInit;

 protected:
  bool OnInitDialog() override {
    events.push_back("init");
    if (onInit) {
      onInit(*this);
    }
    return true;
  }
  void OnButtonClicked(int id) override {
    events.push_back("click " + std::to_string(id));
    lv::Dialog::OnButtonClicked(id);
  }
  void OnEditChanged(int id) override { events.push_back("edit " + std::to_string(id)); }
  void OnSelectionChanged(int id) override { events.push_back("select " + std::to_string(id)); }
};

// The top-level widgets, visible or hidden, with this title.
inline std::vector<QWidget*> TopLevelsByTitle(const std::wstring& title) {
  std::vector<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QString::fromStdWString(title)) {
      found.push_back(w);
    }
  }
  return found;
}

// The one top-level widget, visible or hidden, with this title; null when
// there is none, and a failure when there are several (the list's order says
// nothing of which is whose).
inline QWidget* TopLevelByTitle(const std::wstring& title) {
  const std::vector<QWidget*> found = TopLevelsByTitle(title);
  if (found.size() > 1) {
    ADD_FAILURE() << found.size() << " windows titled \"" << QString::fromStdWString(title).toStdString()
                  << "\": one of them is not this test's";
    return nullptr;
  }
  return found.empty() ? nullptr : found.front();
}

// The child widget whose geometry is exactly r (null when none).
inline QWidget* ChildAtRect(QWidget* top, const lv::Rect& r) {
  for (QWidget* w : top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect g = w->geometry();
    if (g.x() == r.left && g.y() == r.top && g.width() == r.Width() && g.height() == r.Height()) {
      return w;
    }
  }
  return nullptr;
}

// The accessibility ids of a window and every widget in it, as a screen
// reader walking it would make them.
inline std::vector<QAccessible::Id> AccessibleIdsOf(QWidget* top) {
  std::vector<QAccessible::Id> ids;
  QList<QWidget*> widgets = top->findChildren<QWidget*>();
  widgets.prepend(top);
  for (QWidget* w : widgets) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w); iface != nullptr) {
      ids.push_back(QAccessible::uniqueId(iface));
    }
  }
  return ids;
}

// How many of these ids the accessibility cache still holds, once the GUI
// thread has served what it was handed (deferred deletions among it).
inline int HeldAccessibleIds(const std::vector<QAccessible::Id>& ids) {
  auto held = [&] {
    int n = 0;
    for (QAccessible::Id id : ids) {
      n += QAccessible::accessibleInterface(id) != nullptr ? 1 : 0;
    }
    return n;
  };
  for (int i = 0; i < 100 && held() > 0; ++i) {
    lv::ServeGuiEvents(10);
  }
  return held();
}

}  // namespace lv_test
