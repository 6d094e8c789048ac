#include "platform/gui/key_fate.h"

namespace lv::gui_internal {

// The rule, row by row; the first row that fits decides.
//
//   the key                        facts of its moment                         fate
//   -----------------------------  ------------------------------------------  ------------
//   Start's or Stop's key          Stop's, typed behind a command still to     take at once (drop
//   (F5, Shift+F5)                   be handled or whose dialog has yet to       if a later Start or
//                                    get the keyboard (typed into the main       Stop was taken
//                                    window, into the menu that gave it, or      already): never
//                                    into a sheet), modal window or not          the dialog's
//                                  a modal window is open (also a dialog       drop
//                                    that holds only a sheet), typed into
//                                    the main window, no command before it
//                                    still to be handled
//                                  a modal window is open, otherwise           as any other key
//                                                                                (that window's, or
//                                                                                the dialog's the
//                                                                                command opens)
//                                  Start's, typed into the main window         keep: judged at
//                                    behind a command given there and still      its turn (then
//                                    to be handled (the dialog it opens may      the dialog's, as
//                                    be on its way)                              any other key)
//                                  a later Start or Stop was taken already     drop
//                                  otherwise, whatever is kept or waits, also  take at once
//                                    kept for a dialog a key before it closed
//   Space on Start or Stop         kept, its window gone at its turn           drop
//                                  a key before it is kept, or a command       keep: judged at
//                                    before it is still to be handled (the       its turn
//                                    dialog it opens may be on its way)
//                                  a modal window blocks the main window       drop
//                                  a later Start or Stop was taken already     drop
//                                  otherwise (also in a wait)                  take at once
//   any other key                  kept, its window gone at its turn (closed,  drop
//                                    or a modal window came over it); or
//                                    typed into a window a wait froze and
//                                    read only once it had closed
//                                  no window of the program                    act now (Qt's way)
//                                  into a pop-up menu that closed, no          act now (with it)
//                                    command pending
//                                  into a pop-up menu that closed, after a     keep
//                                    command
//                                  typed-ahead, into a window not shown        keep
//                                  a wait holds its window, a key before it    keep
//                                    is kept, or a command before it is
//                                    still to be handled
//                                  otherwise                                   act now
KeyFate DecideKey(const KeyMoment& m) {
  switch (m.meaning) {
    case KeyMeaning::kStartOrStopKey:
      if (m.overtakesCommands && m.behindCommand) {
        // The user typed a Stop before the command's dialog was theirs to
        // type into: it stops now, ahead of the command, and goes no
        // further (the keys after it still go into that dialog).
        return m.laterStartOrStopTaken ? KeyFate::kDrop : KeyFate::kTakeAtOnce;
      }
      if (!m.modalOpen) {
        if (m.intoMainWindow && m.behindCommand) {
          // Taken now, its Start would be handled inside the main window's
          // command before it, ahead of the dialog that command opens and
          // of the keys typed into it before this one (a Recall's name and
          // Return). Typed into a sheet behind its OK, it is taken at once
          // as ever: the OK waits on the board, the Start must not.
          return KeyFate::kKeep;
        }
        return m.laterStartOrStopTaken ? KeyFate::kDrop : KeyFate::kTakeAtOnce;
      }
      if (m.intoMainWindow && !m.behindCommand) {
        return KeyFate::kDrop;
      }
      break;  // the modal window's own key (or its, typed ahead), as any other
    case KeyMeaning::kSpaceOnStartOrStop:
      if (m.windowGone) {
        return KeyFate::kDrop;
      }
      if (m.earlierKept || m.behindCommand) {
        return KeyFate::kKeep;
      }
      if (m.mainWindowBlocked) {
        return KeyFate::kDrop;
      }
      return m.laterStartOrStopTaken ? KeyFate::kDrop : KeyFate::kTakeAtOnce;
    case KeyMeaning::kOther:
      break;
  }
  if (m.windowGone) {
    return KeyFate::kDrop;
  }
  if (m.noWindow) {
    return KeyFate::kActNow;
  }
  if (m.intoClosedPopup) {
    return m.behindCommand ? KeyFate::kKeep : KeyFate::kActNow;
  }
  if (m.intoHidden || m.windowHeld || m.earlierKept || m.behindCommand) {
    return KeyFate::kKeep;
  }
  return KeyFate::kActNow;
}

const char* NameOf(KeyFate fate) {
  switch (fate) {
    case KeyFate::kActNow:
      return "act now";
    case KeyFate::kTakeAtOnce:
      return "take at once";
    case KeyFate::kKeep:
      return "keep";
    case KeyFate::kDrop:
      return "drop";
  }
  return "?";
}

}  // namespace lv::gui_internal
