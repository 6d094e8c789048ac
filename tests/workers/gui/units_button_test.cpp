// CWUnitsButton: the unit table, the choice of unit for a value, and the
// button on a real dialog (offscreen): its place, font, click and menu.
#include "workers/gui/units_button.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/gui/dialog.h"
#include "platform/gui/popup_menu.h"
#include "tests/support/gui_app.h"

namespace {

// One unit as the tests expect it. The factor is the number of base units in one of this unit, so
// a shown number times the factor gives base units.
struct Row {
  int32_t code;
  const wchar_t* text;
  double factor;
  uint32_t command;
};

// Codes and commands run in different orders. Time codes 1 to 5 go with commands 36200 to 36204,
// but in the other families the smallest unit has the highest command: Hz is code 6 with 36208,
// GHz is code 9 with 36205. The texts from "sps" to "Gsps" stand twice, for codes 10 to 13 and 14
// to 17, so a text alone does not identify a unit.
const Row kTable[] = {
    {1, L"sec", 1.0, 36200},     {2, L"msec", 1e-3, 36201},     {3, L"usec", 1e-6, 36202},
    {4, L"nsec", 1e-9, 36203},   {5, L"psec", 1e-12, 36204},    {6, L"Hz", 1.0, 36208},
    {7, L"kHz", 1e3, 36207},     {8, L"MHz", 1e6, 36206},       {9, L"GHz", 1e9, 36205},
    {10, L"sps", 1.0, 36212},    {11, L"ksps", 1e3, 36211},     {12, L"Msps", 1e6, 36210},
    {13, L"Gsps", 1e9, 36209},   {14, L"sps", 1.0, 36216},      {15, L"ksps", 1e3, 36215},
    {16, L"Msps", 1e6, 36214},   {17, L"Gsps", 1e9, 36213},     {18, L"Points", 1.0, 36220},
    {19, L"kPoints", 1e3, 36219}, {20, L"MPoints", 1e6, 36218}, {21, L"GPoints", 1e9, 36217},
};

// Factors are compared exactly, so a factor must be the very double of the literal here. The
// lookup is checked in both directions, from code to command and back, which needs each command to
// belong to one code.
TEST(UnitsButtonTable, EveryCodeHasItsTextFactorAndCommand) {
  for (const Row& r : kTable) {
    SCOPED_TRACE(r.code);
    CWUnitsButton b(r.code);
    EXPECT_EQ(b.GetUnitCode(), r.code);
    EXPECT_EQ(b.GetUnitsText(), r.text);
    EXPECT_EQ(b.GetMultiplier(), r.factor);
    EXPECT_EQ(CWUnitsButton::UnitCommand(r.code), r.command);
    EXPECT_EQ(CWUnitsButton::CodeOfCommand(r.command), r.code);
  }
}

TEST(UnitsButtonTable, CodesOutsideTheTableHaveNoTextFactorOneAndNoMenu) {
  // 0 and 22 lie just outside the codes 1 to 21. The two limits of the type catch a lookup that
  // does arithmetic on the code before it checks the range.
  for (int32_t code : {0, -1, 22, 100, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(code);
    CWUnitsButton b(code);
    EXPECT_EQ(b.GetUnitsText(), L"");
    // With a factor of one, a value divided or multiplied by it stays as it is.
    EXPECT_EQ(b.GetMultiplier(), 1.0);
    b.BuildUnitsMenu();
    EXPECT_TRUE(b.Menu().empty());
    // The choice of unit leaves such a code (and its empty text) alone.
    b.SelectUnitsForValue(2.5e6);
    EXPECT_EQ(b.GetUnitCode(), code);
    EXPECT_EQ(b.GetUnitsText(), L"");
    // 0 is no command, the same answer that a dismissed menu gives.
    EXPECT_EQ(CWUnitsButton::UnitCommand(code), 0u);
  }
  // The direct neighbours of the command range 36200 to 36220. The result 0 is free to mean "no
  // unit" because the codes start at 1.
  EXPECT_EQ(CWUnitsButton::CodeOfCommand(36199), 0);
  EXPECT_EQ(CWUnitsButton::CodeOfCommand(36221), 0);
}

TEST(UnitsButtonTable, MenusListTheFamilyLargestUnitFirst) {
  struct Case {
    int32_t code;
    std::vector<std::wstring> texts;
    std::vector<uint32_t> commands;
  };
  // Each case starts from one unit of a family, at different places in it, and expects the whole
  // family. Codes 12 and 14 give the same four texts, so only the commands tell their menus apart.
  const Case cases[] = {
      {3, {L"sec", L"msec", L"usec", L"nsec", L"psec"}, {36200, 36201, 36202, 36203, 36204}},
      {6, {L"GHz", L"MHz", L"kHz", L"Hz"}, {36205, 36206, 36207, 36208}},
      {12, {L"Gsps", L"Msps", L"ksps", L"sps"}, {36209, 36210, 36211, 36212}},
      {14, {L"Gsps", L"Msps", L"ksps", L"sps"}, {36213, 36214, 36215, 36216}},
      {21, {L"GPoints", L"MPoints", L"kPoints", L"Points"}, {36217, 36218, 36219, 36220}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CWUnitsButton b(c.code);
    b.BuildUnitsMenu();
    // The loop below indexes the menu by the expected size, so a shorter menu has to end the test
    // here.
    ASSERT_EQ(b.Menu().size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(b.Menu()[i].text, c.texts[i]);
      EXPECT_EQ(b.Menu()[i].id, c.commands[i]);
    }
    // The mark goes on items that are already in the menu, so the menu is built first.
    b.CheckCurrentUnits();
    int checked = 0;
    for (const auto& item : b.Menu()) {
      checked += item.checked ? 1 : 0;
      EXPECT_EQ(item.checked, item.id == CWUnitsButton::UnitCommand(c.code));
    }
    // The comparison in the loop would also pass if the current unit were missing from the menu
    // and nothing were checked; the count rules that out.
    EXPECT_EQ(checked, 1);
  }
}

TEST(UnitsButtonTable, SelectUnitsForValuePicksTheUnitOfEachDecadeAndBoundary) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int32_t start;
    double value;
    int32_t expected;
  };
  // The start code only sets the family; the size of the value, without its sign, sets the unit. A
  // lower bound belongs to the larger unit: 999.999 stays in Hz, 1e3 is kHz. Infinity and NaN end
  // at the largest unit of the family. Points use decimal factors too, so 1048576 is MPoints
  // because it is above 1e6.
  const Case cases[] = {
      // time: strict comparisons at every boundary, 0 gives psec, NaN sec
      {4, 0.0, 5}, {4, 3e-8, 4}, {4, 1e-12, 5}, {4, 9.99e-10, 5}, {4, 1e-9, 4}, {4, 1e-6, 3},
      {4, 2.5e-6, 3}, {4, 1e-3, 2}, {4, 0.5, 2}, {4, 1.0, 1}, {4, 3600.0, 1}, {4, -2.5e-6, 3},
      {1, nan, 1}, {5, nan, 1}, {2, inf, 1},
      // frequency
      {8, 0.0, 6}, {8, -250.0, 6}, {8, 999.999, 6}, {8, 1e3, 7}, {8, 1.5e6, 8}, {8, 1e6, 8},
      {8, 2.4e9, 9}, {8, 1e9, 9}, {6, 1e12, 9}, {8, nan, 9}, {8, -3e3, 7},
      // both sample-rate families stay in their own family
      {12, 0.0, 10}, {12, 1e3, 11}, {10, 30.72e6, 12}, {10, 6e9, 13}, {11, nan, 13},
      {16, 0.0, 14}, {16, 1e3, 15}, {14, 30.72e6, 16}, {14, 6e9, 17}, {15, nan, 17},
      // points
      {18, 0.0, 18}, {18, 999.0, 18}, {18, 1000.0, 19}, {18, 1048576.0, 20}, {18, 4e9, 21}, {19, nan, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.value);
    CWUnitsButton b(c.start);
    b.SelectUnitsForValue(c.value);
    EXPECT_EQ(b.GetUnitCode(), c.expected);
    // Text and factor are compared with the lookups for the expected code, so a change that moved
    // the code but kept the old text or factor fails.
    EXPECT_EQ(b.GetUnitsText(), CWUnitsButton::UnitText(c.expected));
    EXPECT_EQ(b.GetMultiplier(), CWUnitsButton::UnitFactor(c.expected));
  }
}

TEST(UnitsButtonTable, AButtonWithoutAWindowStillChangesItsUnitFromACommand) {
  // Create is never called here, so the unit has to live in the object and not in a window's
  // caption.
  CWUnitsButton b(8);
  b.OnUnitsCommand(36207);
  EXPECT_EQ(b.GetUnitsText(), L"kHz");
  b.OnUnitsCommand(12345);  // not a unit command: nothing changes
  EXPECT_EQ(b.GetUnitsText(), L"kHz");
  b.OnLButtonUp(lv::Point{1, 1});  // no window: no menu
  EXPECT_EQ(b.GetUnitCode(), 7);
}

// ---- on a real dialog ---------------------------------------------------------

constexpr int kEditId = 100;
constexpr int kPlaceId = 200;
// Left unused by the dialog itself, so that a test can put a second button there.
constexpr int kOtherPlaceId = 201;

// An owner that records each click notice together with the unit in force at that moment, which
// makes the order of notice and unit change visible.
class OwnerDialog : public lv::Dialog {
 public:
  OwnerDialog() : lv::Dialog(Template()), units(8) {}

  // Static because the base class constructor takes the result before the members of this class
  // exist.
  static lv::DialogTemplate Template() {
    lv::DialogTemplate t;
    t.name = "UnitsTest";
    t.caption = L"Units";
    t.width = 120;
    t.height = 40;
    t.controls = {
        {kEditId, lv::ControlKind::kEdit, L"100", 7, 7, 60, 12, lv::kStyleTabStop | lv::kStyleBorder},
        {kPlaceId, lv::ControlKind::kFrame, L"", 70, 7, 30, 12, lv::kStyleHidden},
        {kOtherPlaceId, lv::ControlKind::kFrame, L"", 70, 22, 30, 12, lv::kStyleNone},
    };
    return t;
  }

  bool OnInitDialog() override {
    // The button takes over a control of the template, so it is created once the dialog has its
    // controls. A failure does not stop the dialog; it is kept for the fixture to assert.
    created = units.Create(*this, kPlaceId);
    return true;
  }
  void OnButtonClicked(int id) override {
    clicks.push_back(id);
    codesAtClick.push_back(units.GetUnitCode());
  }

  // The edit's number in base units, as an owner reads it.
  double Value() const { return std::stod(GetItemText(kEditId)) * units.GetMultiplier(); }

  CWUnitsButton units;
  bool created = false;
  std::vector<int> clicks;
  // Gets one entry with each entry of clicks, so equal indexes belong together until a test clears
  // clicks alone.
  std::vector<int32_t> codesAtClick;
};

class UnitsButtonWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    lv_test::EnsureGuiApplication();
    // Queued answers are not tied to a dialog, so one left by an earlier test could answer this
    // test's menu.
    lv::ClearPopupMenuAnswers();
    ASSERT_TRUE(dialog_.Create());
    ASSERT_TRUE(dialog_.created);
    dialog_.Show(true);
  }
  void TearDown() override {
    // The call returns how many answers it dropped. A test that queues an answer therefore also
    // proves that its menu opened.
    EXPECT_EQ(lv::ClearPopupMenuAnswers(), 0) << "a queued menu answer was not used";
    dialog_.Destroy();
  }
  // Clicks the middle of the button; the menu takes the queued answer.
  void ClickButton() {
    // The click point is relative to the button, so half the width and height is its middle.
    const lv::Rect r = dialog_.GetItemRect(kPlaceId);
    ASSERT_TRUE(lv::MouseClickControl(dialog_, kPlaceId, lv::Point{r.Width() / 2, r.Height() / 2}));
  }

  OwnerDialog dialog_;
};

TEST_F(UnitsButtonWindow, TakesThePlaceholdersRectangleIdAndTheDialogFont) {
  // The same four numbers as the placeholder in the template, turned from dialog units into
  // pixels.
  const lv::Rect expected = dialog_.MapDialogRect(70, 7, 30, 12);
  EXPECT_EQ(dialog_.GetItemRect(kPlaceId), expected);
  // The placeholder is hidden in the template, yet the button in its place must be seen.
  EXPECT_TRUE(dialog_.IsItemVisible(kPlaceId));
  EXPECT_EQ(dialog_.GetItemText(kPlaceId), L"MHz");
  EXPECT_EQ(dialog_.GetItemFont(kPlaceId), dialog_.GetFont());
  EXPECT_TRUE(dialog_.units.HasWindow());
  EXPECT_EQ(dialog_.units.ControlId(), kPlaceId);
  // The other placeholder stays what it is.
  EXPECT_EQ(dialog_.GetItemRect(kOtherPlaceId), dialog_.MapDialogRect(70, 22, 30, 12));
}

TEST_F(UnitsButtonWindow, ACreateOverAMissingPlaceholderFailsAndLeavesNoWindow) {
  CWUnitsButton other(4);
  // No control of the template has the id 999. The object stays usable after the failure and keeps
  // its unit.
  EXPECT_FALSE(other.Create(dialog_, 999));
  EXPECT_FALSE(other.HasWindow());
  EXPECT_EQ(other.GetUnitsText(), L"nsec");
}

TEST_F(UnitsButtonWindow, SelectUnitsForValueSetsTheCaption) {
  dialog_.units.SelectUnitsForValue(2.4e9);
  EXPECT_EQ(dialog_.GetItemText(kPlaceId), L"GHz");
  EXPECT_EQ(dialog_.units.GetMultiplier(), 1e9);
}

TEST_F(UnitsButtonWindow, AChoiceChangesTheUnitNotTheNumberAndNotifiesTheOwnerOnce) {
  std::vector<lv::MenuItem> shownItems;
  lv::Point shownAt;
  // The answer is queued before the click because the menu opens and closes inside it. The
  // captured locals must live until then.
  lv::AnswerNextPopupMenu([&](const lv::ShownPopupMenu& shown) {
    shownItems = shown.Items();
    shownAt = shown.Position();
    return 36207u;  // kHz
  });
  ClickButton();
  // The ordinary click first (still in MHz), then the unit change.
  ASSERT_EQ(dialog_.clicks, (std::vector<int>{kPlaceId, kPlaceId}));
  // Code 8 is MHz and 7 is kHz. The second notice comes after the new unit is in place, so an
  // owner that reads its value in that notice already gets the new factor.
  EXPECT_EQ(dialog_.codesAtClick, (std::vector<int32_t>{8, 7}));
  ASSERT_EQ(shownItems.size(), 4u);
  EXPECT_EQ(shownItems[0].text, L"GHz");
  EXPECT_EQ(shownItems[3].text, L"Hz");
  EXPECT_TRUE(shownItems[1].checked);  // MHz, the current unit
  EXPECT_FALSE(shownItems[2].checked);
  const lv::Rect r = dialog_.GetItemRect(kPlaceId);
  EXPECT_EQ(shownAt.x, r.Width() / 2);  // at the release point
  EXPECT_EQ(shownAt.y, r.Height() / 2);
  EXPECT_EQ(dialog_.GetItemText(kPlaceId), L"kHz");
  EXPECT_EQ(dialog_.GetItemText(kEditId), L"100");
  // The number 100 now means 100 times 1e3; before the choice it meant 100 MHz.
  EXPECT_DOUBLE_EQ(dialog_.Value(), 100000.0);
}

// A screen reader hears the unit with the button's name, and the name
// follows every change of unit (a value's choice, a menu choice).
TEST_F(UnitsButtonWindow, TheAccessibleNameSaysTheCurrentUnit) {
  EXPECT_EQ(dialog_.GetItemAccessibleName(kPlaceId), L"Unit: MHz");
  dialog_.units.SelectUnitsForValue(2.4e9);
  EXPECT_EQ(dialog_.GetItemAccessibleName(kPlaceId), L"Unit: GHz");
  lv::AnswerNextPopupMenu([](const lv::ShownPopupMenu&) { return 36207u; });  // kHz
  ClickButton();
  EXPECT_EQ(dialog_.GetItemAccessibleName(kPlaceId), L"Unit: kHz");
}

TEST_F(UnitsButtonWindow, ADismissedMenuGivesOnlyTheOrdinaryClick) {
  lv::AnswerNextPopupMenu([](const lv::ShownPopupMenu&) { return 0u; });
  ClickButton();
  EXPECT_EQ(dialog_.clicks, (std::vector<int>{kPlaceId}));
  EXPECT_EQ(dialog_.GetItemText(kPlaceId), L"MHz");
}

// The keyboard presses the focused button as the mouse does: Space
// released on it, and Return (or the keypad's Enter) pressed on it, give
// the ordinary click and open the menu at the button's lower left corner.
TEST_F(UnitsButtonWindow, SpaceOrReturnOnTheFocusedButtonOpensItsMenu) {
  const lv::Rect r = dialog_.GetItemRect(kPlaceId);
  QWidget* button = nullptr;
  // The button is searched among all widgets by type, visibility and place, since the key events
  // below need the widget itself and not its control id.
  for (QWidget* w : QApplication::allWidgets()) {
    if (qobject_cast<QPushButton*>(w) != nullptr && w->isVisible() &&
        w->geometry() == QRect(r.left, r.top, r.Width(), r.Height())) {
      button = w;
    }
  }
  ASSERT_NE(button, nullptr);
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Qt has separate key codes for Return and for the keypad's Enter, so each needs its own case.
  for (const Case& c : {Case{"Space", Qt::Key_Space, Qt::NoModifier}, Case{"Return", Qt::Key_Return, Qt::NoModifier},
                        Case{"Enter", Qt::Key_Enter, Qt::KeypadModifier}}) {
    SCOPED_TRACE(c.name);
    // A widget has the focus only in the active window, so the window is activated first.
    QApplication::setActiveWindow(button->window());
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    // The two expected notices are counted afresh for each key.
    dialog_.clicks.clear();
    int menus = 0;
    lv::Point shownAt;
    lv::AnswerNextPopupMenu([&](const lv::ShownPopupMenu& shown) {
      ++menus;
      shownAt = shown.Position();
      return 36207u;  // kHz
    });
    // Both halves of the keystroke are sent for each key. Space acts on the release and Return on
    // the press, and the count of one menu shows that the other half opens no second one.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, c.key, c.modifiers, c.key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
      QApplication::sendEvent(button, &key);
    }
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(shownAt.x, 0);
    EXPECT_EQ(shownAt.y, r.Height());
    EXPECT_EQ(dialog_.clicks, (std::vector<int>{kPlaceId, kPlaceId}));  // the click, then the unit's change
    EXPECT_EQ(dialog_.GetItemText(kPlaceId), L"kHz");
    // The next key must find MHz again, or choosing kHz would not be a change of unit.
    dialog_.units.OnUnitsCommand(36206);  // MHz again
  }
}

TEST_F(UnitsButtonWindow, ACommandOfAnotherFamilyIsNotChosenFromTheMenu) {
  // The answer names the "usec" command, which this menu does not hold.
  lv::AnswerNextPopupMenu([](const lv::ShownPopupMenu&) { return 36202u; });
  ClickButton();
  // 36202 is a valid unit command, so it is refused for not being in the frequency menu. The
  // outcome equals a dismissed menu: one click, and still MHz.
  EXPECT_EQ(dialog_.clicks, (std::vector<int>{kPlaceId}));
  EXPECT_EQ(dialog_.units.GetUnitCode(), 8);
}

TEST_F(UnitsButtonWindow, TheCheckMarkFollowsTheCurrentUnitEachTimeTheMenuOpens) {
  std::vector<std::wstring> checked;
  auto answer = [&](uint32_t command) {
    // The command is captured by value because the parameter is gone when the answer runs; the
    // list belongs to the test and outlives it.
    return [&checked, command](const lv::ShownPopupMenu& shown) {
      for (const auto& item : shown.Items()) {
        if (item.checked) checked.push_back(item.text);
      }
      return command;
    };
  };
  lv::AnswerNextPopupMenu(answer(36205));  // GHz
  ClickButton();
  lv::AnswerNextPopupMenu(answer(36208));  // Hz
  ClickButton();
  // The third menu is opened only to see the mark that the second choice left, so it is dismissed.
  lv::AnswerNextPopupMenu(answer(0));
  ClickButton();
  EXPECT_EQ(checked, (std::vector<std::wstring>{L"MHz", L"GHz", L"Hz"}));
  EXPECT_EQ(dialog_.GetItemText(kPlaceId), L"Hz");
}

TEST_F(UnitsButtonWindow, AReleaseOutsideTheButtonOpensNoMenu) {
  const lv::Rect r = dialog_.GetItemRect(kPlaceId);
  ASSERT_TRUE(lv::MouseClickControl(dialog_, kPlaceId, lv::Point{r.Width() + 20, r.Height() + 20}));
  // The press begins on the button, but a release 20 pixels beyond its corner cancels the click as
  // well as the menu.
  EXPECT_TRUE(dialog_.clicks.empty());
}

TEST_F(UnitsButtonWindow, AButtonDeletedWhileItsMenuIsOpenChangesNothing) {
  // A button of its own, because the dialog's member cannot be deleted while the dialog lives.
  auto other = std::make_unique<CWUnitsButton>(CWUnitsButton::kNsec);
  ASSERT_TRUE(other->Create(dialog_, kOtherPlaceId));
  lv::AnswerNextPopupMenu([&](const lv::ShownPopupMenu&) {
    // The object goes away while its own click handling still waits for the menu. After the menu
    // returns, that handling must not touch the object's members before it knows that the object
    // still exists.
    other.reset();
    return 36202u;  // usec, for a button that is gone
  });
  const lv::Rect r = dialog_.GetItemRect(kOtherPlaceId);
  ASSERT_TRUE(lv::MouseClickControl(dialog_, kOtherPlaceId, lv::Point{r.Width() / 2, r.Height() / 2}));
  // Only the ordinary click arrived; the caption stayed.
  EXPECT_EQ(dialog_.clicks, (std::vector<int>{kOtherPlaceId}));
  // The window belongs to the dialog and outlives the object, with the caption it had last.
  EXPECT_EQ(dialog_.GetItemText(kOtherPlaceId), L"nsec");
  // A later click of the orphaned window opens no menu.
  ASSERT_TRUE(lv::MouseClickControl(dialog_, kOtherPlaceId, lv::Point{r.Width() / 2, r.Height() / 2}));
  EXPECT_EQ(dialog_.clicks, (std::vector<int>{kOtherPlaceId, kOtherPlaceId}));
}

TEST_F(UnitsButtonWindow, GalleryOpenMenu) {
  const std::string folder = lv_test::GalleryFolder("units");
  const std::string menuPath = folder + "/units_menu_frequency.png";
  // An image from an earlier run would satisfy the check for the file below.
  std::filesystem::remove(menuPath);
  bool saved = false;
  lv::AnswerNextPopupMenu([&](const lv::ShownPopupMenu& shown) {
    // The picture has to be taken inside the answer, while the menu is open.
    saved = shown.SavePng(menuPath);
    return 0u;
  });
  ClickButton();
  EXPECT_TRUE(saved);
  EXPECT_TRUE(std::filesystem::exists(menuPath));
}

}  // namespace
