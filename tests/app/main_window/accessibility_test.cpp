// What a screen reader says of the program's dialogs and sheets: every
// field is named by its label (never by what it holds), every button by
// what it does (a unit button by its field), and read-only values say so.
#include <QAccessible>
#include <QApplication>
#include <algorithm>
#include <QWidget>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_dialogs.h"
#include "app/main_window.h"
#include "app/sorvek_app.h"
#include "app/xmtr_proc_sheet.h"
#include "tests/app/main_window/app_fixture.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "tests/support/accessibility.h"
#include "xcvr/gui/ad9081_single_file_dialog.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/gui/instr_conn_dialog.h"

namespace {

using lv_test::AppFixture;
using lv_test::ServeUntil;
namespace hooks = lv::test_hooks;

QWidget* TopLevel(const std::wstring& caption) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == QString::fromStdWString(caption)) return w;
  }
  return nullptr;
}

// The faults of the visible window with this caption, and the nodes it has.
std::vector<std::string> FaultsOf(const std::wstring& caption, std::vector<lv_test::AccessibleNode>* tree = nullptr) {
  QWidget* w = TopLevel(caption);
  if (w == nullptr) return {"no visible window \"" + lv::WideToUtf8(caption) + "\""};
  if (tree != nullptr) *tree = lv_test::AccessibleTree(w);
  return lv_test::AccessibilityFaults(w);
}

const lv_test::AccessibleNode* Find(const std::vector<lv_test::AccessibleNode>& tree, const std::string& role,
                                    const std::string& name) {
  for (const auto& n : tree) {
    if (n.role == role && n.name == name) return &n;
  }
  return nullptr;
}

using AccessibilityTest = AppFixture;

TEST_F(AccessibilityTest, EveryFieldOfTheSheetsAndDialogsIsNamedByItsLabel) {
  StartApp(false);
  // The connection dialog: the address control is one named field.
  ASSERT_TRUE(Command(kCmdConnect));
  ASSERT_TRUE(ServeUntil([&] { return Main().ConnectionDialog()->IsVisible(); }));
  std::vector<lv_test::AccessibleNode> tree;
  const std::wstring connCaption = Main().ConnectionDialog()->GetCaption();
  EXPECT_EQ(FaultsOf(connCaption, &tree), std::vector<std::string>{});
  for (int octet = 1; octet <= 4; ++octet) {
    EXPECT_NE(Find(tree, "EditableText", "IP address, octet " + std::to_string(octet)), nullptr) << octet;
  }
  // Every board sheet, page by page.
  for (uint32_t command : {kCmdAd9081Control, kCmdAd9082Control, kCmdAd9361Control, kCmdAdrv9009Control,
                           kCmdAd9371Control}) {
    CWSorvekInstrBoardSheet* sheet = Main().BoardSheet(command);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(Command(command));
    ASSERT_TRUE(ServeUntil([&] { return sheet->IsVisible(); }));
    for (int page = 0; page < sheet->GetPageCount(); ++page) {
      SCOPED_TRACE(lv::WideToUtf8(sheet->GetCaption()) + ", page " + std::to_string(page));
      sheet->SetActivePage(page);
      lv::ServeGuiEvents(10);
      EXPECT_EQ(FaultsOf(sheet->GetCaption(), &tree), std::vector<std::string>{});
      if (page > 0) {
        // The file display's values are read-only fields named by their labels.
        const lv_test::AccessibleNode* points = Find(tree, "EditableText", "Number of Points");
        ASSERT_NE(points, nullptr);
        EXPECT_TRUE(points->readOnly);
      }
    }
    sheet->ShowWindow(false);
  }
  // The processing sheet: the unit buttons are named by their fields.
  ASSERT_TRUE(Command(kCmdTransmitterProcessing));
  ASSERT_TRUE(ServeUntil([&] { return Main().ProcessingSheet()->IsVisible(); }));
  EXPECT_EQ(FaultsOf(Main().ProcessingSheet()->GetCaption(), &tree), std::vector<std::string>{});
  // Each says the unit it shows.
  const auto shownUnit = [&tree](const std::string& stem) {
    for (const auto& n : tree) {
      if (n.role == "Button" && n.name.rfind(stem + ": ", 0) == 0) return n.name.substr(stem.size() + 2);
    }
    return std::string("(no button)");
  };
  EXPECT_EQ(shownUnit("Frequency unit"), "Hz");
  EXPECT_EQ(shownUnit("Time delay unit"), "psec");
  EXPECT_NE(Find(tree, "EditableText", "Frequency"), nullptr);
  Main().ProcessingSheet()->ShowWindow(false);
  // The AD9081 single-file dialog.
  ASSERT_TRUE(Command(kCmdAd9081SingleFile));
  ASSERT_TRUE(ServeUntil([&] { return Main().AD9081SingleFileDialog()->IsVisible(); }));
  EXPECT_EQ(FaultsOf(Main().AD9081SingleFileDialog()->GetCaption(), &tree), std::vector<std::string>{});
  // With the connection dialog and the single-file dialog open, the
  // application lists each of its windows once.
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(app, nullptr);
  std::vector<std::string> windows;
  for (int i = 0; i < app->childCount(); ++i) {
    QAccessibleInterface* child = app->child(i);
    if (child != nullptr && !child->state().invisible) windows.push_back(child->text(QAccessible::Name).toStdString());
  }
  std::sort(windows.begin(), windows.end());
  EXPECT_EQ(std::adjacent_find(windows.begin(), windows.end()), windows.end());
  EXPECT_EQ(std::count(windows.begin(), windows.end(), lv::WideToUtf8(connCaption)), 1);
}

TEST_F(AccessibilityTest, TheAboutAndActivePlotsDialogsToo) {
  StartApp(false);
  std::vector<std::string> about;
  std::vector<lv_test::AccessibleNode> aboutTree;
  lv::AnswerNextDialog({lv::DialogStep::Inspect([&](lv::Dialog* d) { about = FaultsOf(d->GetCaption(), &aboutTree); }),
                        lv::DialogStep::Click(lv::kIdOk)});
  ASSERT_TRUE(Command(kCmdAbout));
  ASSERT_TRUE(ServeUntil([&] { return hooks::PendingAnswers() == 0 && lv::OpenModalCount() == 0; }));
  EXPECT_EQ(about, std::vector<std::string>{});
  // The program's icon is a named picture.
  bool namedPicture = false;
  for (const auto& n : aboutTree) namedPicture = namedPicture || (n.role == "Graphic" && !n.name.empty());
  EXPECT_TRUE(namedPicture);
  ASSERT_TRUE(Command(kCmdActiveWindows));
  ASSERT_TRUE(ServeUntil([&] { return Main().ActivePlotsDialog()->IsVisible(); }));
  EXPECT_EQ(FaultsOf(Main().ActivePlotsDialog()->GetCaption()), std::vector<std::string>{});
}

}  // namespace
