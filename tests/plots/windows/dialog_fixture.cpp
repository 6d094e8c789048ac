/*
 * Runs settings dialogs modally under a script and records the errors and message boxes they
 * raise. Run queues the steps and then blocks in DoModal, where the steps built by the helpers
 * execute, so whatever they capture by reference must live until Run returns. SetUp installs hooks
 * that write into the fixture's vectors, and TearDown removes them and checks that each queued
 * answer was used.
 */
#include "tests/plots/windows/dialog_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "tests/support/accessibility.h"
#include "tests/support/dialog_invariants.h"
#include "tests/support/gui_app.h"

namespace lv_test {

void SettingsDialogTest::SetUp() {
  EnsureGuiApplication();
  ASSERT_TRUE(lv::StartGuiRuntime());
  lv::ClearDialogAnswers();
  lv::ClearPopupMenuAnswers();
  // Errors are recorded rather than shown. A null message or stack becomes an empty string, which
  // keeps both vectors the same length.
  previousPresenter_ = SetErrorPresenter([this](CQErrorDlg& dlg) {
    errors_.push_back(dlg.Error().GetMessage() != nullptr ? dlg.Error().GetMessage() : L"");
    errorStacks_.push_back(dlg.Error().GetCallStack() != nullptr ? dlg.Error().GetCallStack() : "");
  });
  // Every message box is recorded and answered with OK.
  lv::test_hooks::SetModalShownObserver([this](lv::test_hooks::ShownModal& shown) {
    // The cast yields null for other modal windows, so the settings dialog itself passes through
    // unrecorded.
    auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()));
    if (box != nullptr) {
      messages_.push_back(box->text().toStdWString());
      messageCaptions_.push_back(shown.Title());
      lv::test_hooks::PushMessageBoxAnswer(lv::kIdOk);
    }
  });
}

void SettingsDialogTest::TearDown() {
  // The hooks capture this fixture, so they have to go before it is destroyed.
  lv::test_hooks::SetModalShownObserver({});
  SetErrorPresenter(previousPresenter_);
  EXPECT_EQ(lv::ClearDialogAnswers(), 0) << "a scripted answer was left over";
  EXPECT_EQ(lv::ClearPopupMenuAnswers(), 0) << "a popup-menu answer was left over";
  // TearDown also runs when the start in SetUp failed, and then there is nothing to shut down.
  if (lv::IsGuiRuntimeStarted()) {
    lv::ShutDownGuiRuntime();
  }
}

int SettingsDialogTest::Run(lv::Dialog& dlg, lv::DialogScript script) {
  // The script must be queued first, as DoModal returns only once the dialog has closed; its last
  // step therefore has to close it.
  lv::AnswerNextDialog(std::move(script));
  return dlg.DoModal();
}

void SettingsDialogTest::ExpectRefused(lv::Dialog& dlg, const FieldText& c, int acceptId, int cancelId,
                                       lv::DialogScript before) {
  errors_.clear();
  before.push_back(lv::DialogStep::Type(c.id, c.text));
  before.push_back(lv::DialogStep::Click(acceptId));
  before.push_back(lv::DialogStep::Click(cancelId));
  // An accepted dialog would already have closed with a nonzero answer, so 0 shows that Cancel
  // ended the run.
  EXPECT_EQ(Run(dlg, std::move(before)), 0);
  // This stops the function on a mismatch, because the next line reads errors_[0].
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], dlg.GetCaption() + L": the field \"" + c.field + L"\" does not hold a number.");
}

lv::DialogStep SettingsDialogTest::ChooseUnit(int buttonId, uint32_t command) {
  return lv::DialogStep::Inspect([buttonId, command](lv::Dialog* dlg) {
    // The menu's answer is queued before the click that opens it. The click point is relative to
    // the button, so half its width and height is the centre.
    lv::AnswerNextPopupMenu([command](const lv::ShownPopupMenu&) { return command; });
    const lv::Rect r = dlg->GetItemRect(buttonId);
    EXPECT_TRUE(lv::MouseClickControl(*dlg, buttonId, lv::Point{r.Width() / 2, r.Height() / 2}));
  });
}

lv::DialogStep SettingsDialogTest::Read(std::function<void(lv::Dialog&)> reader) {
  return lv::DialogStep::Inspect([reader = std::move(reader)](lv::Dialog* dlg) { reader(*dlg); });
}

void SettingsDialogTest::ExpectDialogInvariants(const lv::Dialog& dlg) {
  ExpectTemplateInvariants(dlg.Template());
  ExpectBuiltGeometryMatches(dlg);
}

namespace {
// The shown window of the dialog.
QWidget* ShownWindowOf(const lv::Dialog& d) {
  QWidget* top = nullptr;
  // Windows are matched by caption; if several visible ones share it, the last in the list wins.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == QString::fromStdWString(d.GetCaption())) top = w;
  }
  return top;
}
}  // namespace

lv::DialogStep SettingsDialogTest::ExpectAccessible() {
  return lv::DialogStep::Inspect([](lv::Dialog* d) {
    QWidget* top = ShownWindowOf(*d);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(AccessibilityFaults(top), std::vector<std::string>{});
  });
}

lv::DialogStep SettingsDialogTest::ReadTabOrder(std::vector<std::string>& out) {
  // The vector is filled when the step runs, not when it is built, and stays as it was if no
  // window is found.
  return lv::DialogStep::Inspect([&out](lv::Dialog* d) {
    QWidget* top = ShownWindowOf(*d);
    ASSERT_NE(top, nullptr);
    out = TabOrder(top);
  });
}

std::wstring DialogPngPath(const std::string& name) {
  return lv::Utf8ToWide(GalleryFolder("plot_dialogs") + "/" + name + ".png");
}

}  // namespace lv_test
