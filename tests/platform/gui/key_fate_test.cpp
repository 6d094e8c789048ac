// The rule that decides a key's fate, row by row: each case a person meets
// while the program waits, starts or opens a dialog, as the facts of the
// key's moment, and what becomes of the key.
#include "platform/gui/key_fate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using lv::gui_internal::DecideKey;
using lv::gui_internal::KeyFate;
using lv::gui_internal::KeyMeaning;
using lv::gui_internal::KeyMoment;
using lv::gui_internal::NameOf;

// A case is a caption, an edit to a moment and the expected fate. The edit names only what differs
// from a key typed into the main window, so a fact a row leaves out keeps its default value.
struct Row {
  std::string what;
  // Runs on a moment that is already filled in, so a row can also take a fact back, as the dialog
  // and sheet rows do with intoMainWindow.
  std::function<void(KeyMoment&)> facts;
  KeyFate fate;
};

// Typed into the shown main window, nothing modal open, no wait.
KeyMoment InTheMainWindow() {
  KeyMoment m;
  // Rows inherit this unless they clear it, even the closed-menu, hidden-window and no-window
  // ones, so those show their own fact deciding while this one is still set.
  m.intoMainWindow = true;
  return m;
}

TEST(KeyFate, EachCaseAsATableRow) {
  const std::vector<Row> rows = {
      // Keys across a wait (a sheet's OK waiting on a slow connection).
      {"F6 in a wait", [](KeyMoment& m) { m.windowHeld = true; }, KeyFate::kKeep},
      {"Space after a kept F6, the keyboard still on the plot area",
       [](KeyMoment& m) {
         m.windowHeld = true;
         // Changes nothing for a plain key, which the hold alone already keeps. It matters for
         // Space on Start or Stop, further down.
         m.earlierKept = true;
       },
       KeyFate::kKeep},
      {"Shift+F5 after the kept F6 and Space",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.windowHeld = true;
         // Same facts as the Space row above; only the meaning differs, and it lets the key pass
         // both the hold and the keys kept before it.
         m.earlierKept = true;
       },
       KeyFate::kTakeAtOnce},
      {"that Space at its turn, on Start, a Stop taken since it was typed",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         // The next row lacks only this fact and is taken. An older Space must not undo the Stop
         // that was acted on after it was typed.
         m.laterStartOrStopTaken = true;
       },
       KeyFate::kDrop},
      {"that Space at its turn, on Start, nothing taken since",
       [](KeyMoment& m) { m.meaning = KeyMeaning::kSpaceOnStartOrStop; }, KeyFate::kTakeAtOnce},
      {"Space on the focused Start in a wait, nothing kept before it",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         // A hold alone does not keep this Space: with no key kept before it, nothing can still
         // move the keyboard off Start.
         m.windowHeld = true;
       },
       KeyFate::kTakeAtOnce},
      {"Tab after it in the wait", [](KeyMoment& m) { m.windowHeld = true; }, KeyFate::kKeep},
      {"Space after the kept Tab, the keyboard still on Start",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         m.windowHeld = true;
         // The one fact added to the earlier Space in a wait, turning take into keep. The kept Tab
         // has yet to move the keyboard, so which button the Space means is open until its turn.
         m.earlierKept = true;
       },
       KeyFate::kKeep},
      {"that Space at its turn, the Tab having moved the keyboard to Stop",
       [](KeyMoment& m) { m.meaning = KeyMeaning::kSpaceOnStartOrStop; }, KeyFate::kTakeAtOnce},
      {"a Start or Stop key kept (a closed menu's) at its turn, a later one taken",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.laterStartOrStopTaken = true;
       },
       KeyFate::kDrop},
      // Type-ahead behind the user's command.
      {"Space on the focused Start typed after File > Save Settings... still to be handled",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         // Enough to keep the Space without a hold or an earlier kept key, since the command may
         // open a dialog that should get it.
         m.behindCommand = true;
       },
       KeyFate::kKeep},
      {"the same Space once the dialog is shown (blocking the main window), before it has the keyboard",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         m.behindCommand = true;
         m.modalOpen = true;
         // Without behindCommand these facts drop the Space, as in the message box row near the
         // end. The pending command has to be weighed before the block, or type-ahead for the new
         // dialog is lost.
         m.mainWindowBlocked = true;
       },
       KeyFate::kKeep},
      {"F5 typed into the main window after that command, the dialog shown",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.behindCommand = true;
         m.modalOpen = true;
         // The same precedence for F5: an open modal window alone would drop it, but behind the
         // command it is kept.
         m.mainWindowBlocked = true;
       },
       KeyFate::kKeep},
      {"Shift+F5 typed into the main window after that command, its dialog not yet shown",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         // The only difference from the F5 row with a command still to be handled and no dialog
         // shown, which is kept. With it, the key does not wait behind the command.
         m.overtakesCommands = true;
         m.behindCommand = true;
       },
       KeyFate::kTakeAtOnce},
      {"the same Shift+F5 read once the dialog is shown (blocking the main window), before it has the keyboard",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.overtakesCommands = true;
         m.behindCommand = true;
         m.modalOpen = true;
         // The dialog appearing between typing and reading must not change the outcome, so the two
         // modal facts leave the fate as in the row above.
         m.mainWindowBlocked = true;
       },
       KeyFate::kTakeAtOnce},
      {"Shift+F5 typed into the File menu that closed with that command's item",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.overtakesCommands = true;
         m.intoClosedPopup = true;
         // A plain key with this and intoClosedPopup is kept; overtaking commands lifts that too.
         m.behindCommand = true;
       },
       KeyFate::kTakeAtOnce},
      {"Shift+F5 typed into a sheet after its Browse, read once the file dialog is shown",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.overtakesCommands = true;
         m.intoMainWindow = false;
         m.behindCommand = true;
         m.modalOpen = true;
       },
       KeyFate::kTakeAtOnce},
      {"such a Shift+F5, a Start taken since it was typed",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.overtakesCommands = true;
         m.behindCommand = true;
         // A later Start or Stop outranks overtaking: without this line the row equals the first
         // Shift+F5 one and would be taken.
         m.laterStartOrStopTaken = true;
       },
       KeyFate::kDrop},
      {"Shift+F5 typed into the Save dialog once it has the keyboard",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.overtakesCommands = true;
         m.intoMainWindow = false;
         m.modalOpen = true;
         // No behindCommand here, so the key belongs to the dialog it was typed into and acts
         // there instead of being taken ahead of a command.
         m.mainWindowBlocked = true;
       },
       KeyFate::kActNow},
      {"a letter typed after that command", [](KeyMoment& m) { m.behindCommand = true; }, KeyFate::kKeep},
      {"that Space at its turn, in the dialog the command opened",
       [](KeyMoment& m) { m.intoMainWindow = false; }, KeyFate::kActNow},
      {"a letter typed after a menu command the program holds while it starts",
       [](KeyMoment& m) { m.behindCommand = true; }, KeyFate::kKeep},
      {"F5 typed into the main window after a menu command still to be handled, its dialog not yet shown "
       "(also as the program starts)",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.behindCommand = true;
       },
       KeyFate::kKeep},
      {"F5 typed into a sheet behind its OK, which waits on the board",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.intoMainWindow = false;
         // With intoMainWindow left set, the same F5 would be kept. Typed into the sheet, it goes
         // ahead of the command even without overtakesCommands.
         m.behindCommand = true;
       },
       KeyFate::kTakeAtOnce},
      {"F5 typed ahead into Recall Settings after the name's Return, at its turn, the dialog closed",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.intoMainWindow = false;
         // The closed dialog does not take this key with it, while the letter in the next row,
         // with the same window facts, has nowhere left to go and is dropped.
         m.windowGone = true;
       },
       KeyFate::kTakeAtOnce},
      {"a letter typed ahead after that Return, at its turn, the dialog closed",
       [](KeyMoment& m) {
         m.intoMainWindow = false;
         m.windowGone = true;
       },
       KeyFate::kDrop},
      {"a key typed into a window not shown yet", [](KeyMoment& m) { m.intoHidden = true; }, KeyFate::kKeep},
      {"a key into a pop-up menu that closed, no command given",
       [](KeyMoment& m) { m.intoClosedPopup = true; }, KeyFate::kActNow},
      {"a key into a pop-up menu that closed after its item gave a command",
       [](KeyMoment& m) {
         m.intoClosedPopup = true;
         // The closed menu alone lets a key act now, as the row above shows; the command is what
         // keeps it.
         m.behindCommand = true;
       },
       KeyFate::kKeep},
      {"a key with no window of the program", [](KeyMoment& m) { m.noWindow = true; }, KeyFate::kActNow},
      // Modal windows.
      {"F5 in a sheet's Browse file dialog (modal to the sheet only)",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.intoMainWindow = false;
         m.modalOpen = true;
       },
       KeyFate::kActNow},
      {"Shift+F5 in a question over a sheet, held by a wait",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         m.intoMainWindow = false;
         m.modalOpen = true;
         // Added to the facts of the Browse row above, the hold turns acting now into keeping,
         // unlike the main window, where a held Shift+F5 is taken at once.
         m.windowHeld = true;
       },
       KeyFate::kKeep},
      {"F5 typed into the main window while a sheet's file dialog is open",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         // mainWindowBlocked stays unset: for this key any open modal window is enough to drop it.
         m.modalOpen = true;
       },
       KeyFate::kDrop},
      {"Shift+F5 typed into the main window while a sheet's file dialog is open, no command before it",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kStartOrStopKey;
         // Helps only against a pending command. With none before the key, the open modal window
         // still drops it.
         m.overtakesCommands = true;
         m.modalOpen = true;
       },
       KeyFate::kDrop},
      {"Space on Stop while a sheet's file dialog holds only the sheet",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         // Same window facts as the dropped F5 above, yet taken: Space on a button heeds whether
         // the main window itself is blocked, which the next row adds.
         m.modalOpen = true;
       },
       KeyFate::kTakeAtOnce},
      {"Space on Start while a message box blocks the main window",
       [](KeyMoment& m) {
         m.meaning = KeyMeaning::kSpaceOnStartOrStop;
         m.modalOpen = true;
         m.mainWindowBlocked = true;
       },
       KeyFate::kDrop},
      // Nothing in the way.
      {"F5 with nothing kept", [](KeyMoment& m) { m.meaning = KeyMeaning::kStartOrStopKey; }, KeyFate::kTakeAtOnce},
      {"a letter with nothing kept", [](KeyMoment&) {}, KeyFate::kActNow},
  };
  for (const Row& row : rows) {
    // A fresh moment per row, so no fact leaks into the next and rows can be added or reordered
    // freely.
    KeyMoment m = InTheMainWindow();
    row.facts(m);
    // Comparing names makes a failure print readable fates, but needs NameOf to give each fate its
    // own text. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_STREQ(NameOf(DecideKey(m)), NameOf(row.fate)) << row.what;
  }
}

}  // namespace
