// The accessibility walk reports what a screen-reader user trips over:
// each widget below is made to show one fault, and its sound twin none.
#include "tests/support/accessibility.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/gui_app.h"

namespace {

// The faults of a shown window holding what make puts into it.
std::vector<std::string> FaultsOf(const std::function<void(QWidget*)>& make) {
  QWidget top;
  top.setAccessibleName(QStringLiteral("Walked"));
  make(&top);
  // The walk leaves out invisible nodes, so the window is shown before it is examined; this also
  // shows the children that make has added.
  top.show();
  return lv_test::AccessibilityFaults(&top);
}

// The parent owns the returned edit. Its place in the Tab order comes from when it is created, not
// from y.
QLineEdit* Field(QWidget* parent, const char* name, int y) {
  auto* edit = new QLineEdit(parent);
  edit->setAccessibleName(QString::fromUtf8(name));
  edit->move(0, y);
  return edit;
}

TEST(AccessibilityWalk, EachFaultIsFoundAndItsSoundTwinIsNot) {
  // Qt needs the application object before the first QWidget is built, and FaultsOf builds one per
  // case.
  lv_test::EnsureGuiApplication();
  struct Case {
    const char* what;
    std::function<void(QWidget*)> make;
    const char* fault;  // how the one fault begins; null: none
  };
  const Case cases[] = {
      {"unit button without its unit", [](QWidget* w) { (new QPushButton("MHz", w))->setAccessibleName("Frequency unit"); },
       "unit button that does not say its unit"},
      {"unit button with its unit, after its field",
       [](QWidget* w) {
         Field(w, "Frequency", 0);
         (new QPushButton("MHz", w))->setAccessibleName("Frequency unit: MHz");
       },
       nullptr},
      {"unit button that Tab reaches before its field",
       [](QWidget* w) {
         (new QPushButton("MHz", w))->setAccessibleName("Frequency unit: MHz");
         // Created second, so the Tab list is "Frequency unit: MHz", "Frequency": the button sits
         // at index 0 with no field before it.
         Field(w, "Frequency", 0);
       },
       "unit button \"Frequency unit: MHz\" not right after its field"},
      {"two check boxes with one name",
       [](QWidget* w) {
         // No accessible name is set, so Qt names both boxes by their text and the count for
         // "Auto" reaches 2.
         new QCheckBox("Auto", w);
         new QCheckBox("Auto", w);
       },
       "two buttons named \"Auto\""},
      {"two check boxes told apart by their places",
       [](QWidget* w) {
         (new QCheckBox("Auto", w))->setAccessibleName("Time Range: Auto");
         (new QCheckBox("Auto", w))->setAccessibleName("RBW: Auto");
       },
       nullptr},
      {"button named by its unit", [](QWidget* w) { new QPushButton("MHz", w); }, "button named by its unit"},
      {"radio button shown as a check box",
       [](QWidget* w) {
         auto* r = new QRadioButton("Auto Scale", w);
         // With auto-exclusion off, Qt exposes the button as a CheckBox while its widget class
         // stays QRadioButton.
         r->setAutoExclusive(false);
       },
       "radio button exposed as CheckBox"},
      {"radio button", [](QWidget* w) { new QRadioButton("Auto Scale", w); }, nullptr},
      {"dialog command as a toggle",
       [](QWidget* w) {
         auto* b = new QToolButton(w);
         // Being checkable gives the tool button the CheckBox role, which together with the "..."
         // ending triggers the fault.
         b->setCheckable(true);
         b->setAccessibleName("Axes Limits...");
       },
       "command exposed as a toggle"},
      {"dialog command", [](QWidget* w) { (new QToolButton(w))->setAccessibleName("Axes Limits..."); }, nullptr},
      {"two fields with one name",
       [](QWidget* w) {
         Field(w, "Max", 0);
         Field(w, "Max", 30);
       },
       "two fields named \"Max\""},
      {"two fields told apart",
       [](QWidget* w) {
         Field(w, "X max", 0);
         Field(w, "Y max", 30);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> faults = FaultsOf(c.make);
    if (c.fault == nullptr) {
      EXPECT_EQ(faults, std::vector<std::string>{});
    } else {
      // Exactly one fault is required, so a case that sets off a second check fails too. The
      // assertion also guards faults[0] below; when it fails, the later cases do not run.
      ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? std::string() : faults[0]);
      // Searching back from position 0 can only match at the start, so this tests for a prefix.
      EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
    }
  }
}

}  // namespace
