// What the settings-dialog tests share: the GUI application, a recorder of
// the error dialog and of message boxes, modal runs answered by script, the
// dialog invariants of a shown dialog, and a unit-menu choice on a unit
// button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_dialog.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/popup_menu.h"

namespace lv_test {

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dialog modally with the script as the user's actions.
  static int Run(lv::Dialog& dlg, lv::DialogScript script);
  // A script step that chooses unit command from the menu of unit button id.
  static lv::DialogStep ChooseUnit(int buttonId, uint32_t command);
  // A step that records the dialog's control texts into out (id -> text).
  static lv::DialogStep Read(std::function<void(lv::Dialog&)> reader);
  // A step that expects what a screen reader finds in the dialog to be
  // sound: every field named by its label, every button by what it does.
  static lv::DialogStep ExpectAccessible();
  // A step that records the names of the dialog's controls in the order Tab
  // reaches them.
  static lv::DialogStep ReadTabOrder(std::vector<std::string>& out);

  // One field of a refusal table: the text typed into it and the name the
  // refusal gives it.
  struct FieldText {
    int id;
    const wchar_t* text;
    const wchar_t* field;
  };
  // Runs the dialog: the steps of `before`, then c.text typed into its
  // field and Accept pressed; expects Accept refused with "<caption>: the
  // field "<field>" does not hold a number." and the dialog still open,
  // which Cancel then closes (the run answers 0).
  void ExpectRefused(lv::Dialog& dlg, const FieldText& c, int acceptId, int cancelId, lv::DialogScript before = {});

  // The dialog invariants (tests/support/dialog_invariants.h) of the
  // dialog's template and of its built controls.
  static void ExpectDialogInvariants(const lv::Dialog& dlg);

  // Errors shown in the error dialog, message boxes shown (their texts).
  std::vector<std::wstring> errors_;
  std::vector<std::string> errorStacks_;
  std::vector<std::wstring> messages_;
  std::vector<std::wstring> messageCaptions_;

 private:
  CQErrorPresenter previousPresenter_;
};

// The gallery file of a dialog.
std::wstring DialogPngPath(const std::string& name);

}  // namespace lv_test
