// The one rule that decides what becomes of a key the window system reports,
// from the facts of its moment. It reads as a table (key_fate.cpp); the
// kept keys' handler (kept_keys.cpp) gathers the facts, asks, and does what
// the answer says. No Qt here: the rule is tested on its own.
//
// A key acts in the state the keys and commands given before it leave:
// judged once, in the order typed. A key typed after one still kept is kept
// too and judged at its turn, once those before it have acted; a key typed
// after a command still to be handled (a menu's item, a button, a command
// the program holds while it starts) waits for that command and goes into
// the dialog it opens. Start and Stop are taken the moment they are given,
// and one given before the last one taken never acts after it. While any
// modal window of the program is open, Start's and Stop's keys run nothing.
// A Stop's key is never handed to a dialog instead of stopping: typed
// behind a command whose dialog has yet to get the keyboard, it is taken at
// once, ahead of that command (a Start's key waits for it).
#pragma once

namespace lv::gui_internal {

// What the key would give if it acted now where it was typed.
enum class KeyMeaning {
  kOther,
  // The main window's Start or Stop key (F5, Shift+F5), typed into the main
  // window or into another window of the program that has no use for it.
  kStartOrStopKey,
  // Space with the keyboard on the main window's Start or Stop button.
  kSpaceOnStartOrStop,
};

// The facts of the key's moment.
struct KeyMoment {
  KeyMeaning meaning = KeyMeaning::kOther;
  // No window of the program is known for it (Qt's own way: nowhere).
  bool noWindow = false;
  // Kept, and at its turn the window it was meant for has closed, or a
  // modal window has come over it (a key before it did that); or typed
  // into a window a wait froze, which closed before the key was read.
  bool windowGone = false;
  // Typed into a pop-up menu that has closed (its keys go with it).
  bool intoClosedPopup = false;
  // Typed into a window not shown (yet, or any more): type-ahead for where
  // the keyboard goes next.
  bool intoHidden = false;
  // Typed into the main window.
  bool intoMainWindow = false;
  // A modal window of the program is open (a dialog, a file dialog or a
  // question over a sheet included, which holds only the sheet), or one
  // blocks the main window.
  bool modalOpen = false;
  bool mainWindowBlocked = false;
  // A wait holds input back from the window typed into.
  bool windowHeld = false;
  // A key typed before it is still kept, or on its way, and may go where
  // this one goes.
  bool earlierKept = false;
  // A command given before it in that window (or, for type-ahead, in any)
  // is still to be handled, or a dialog such a command opened has yet to get
  // the keyboard. A command the program holds while it starts counts.
  bool behindCommand = false;
  // A Start or Stop given after the key has been taken already.
  bool laterStartOrStopTaken = false;
  // Start's or Stop's key is Stop's: it only ends what runs, and overtakes
  // a command given before it.
  bool overtakesCommands = false;
};

enum class KeyFate {
  kActNow,      // on to Qt now, as typed (its window, its shortcuts)
  kTakeAtOnce,  // Start or Stop, put now; the key goes no further
  kKeep,        // kept, judged again at its turn
  kDrop,        // goes nowhere
};

KeyFate DecideKey(const KeyMoment& m);

const char* NameOf(KeyFate fate);

}  // namespace lv::gui_internal
