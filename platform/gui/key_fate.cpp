#include "platform/gui/key_fate.h"

namespace lv::gui_internal {

// The rule, row by row; the first row that fits decides.
//
//   the key                        facts of its moment                         fate
//   -----------------------------  ------------------------------------------  ------------
//   Start's or Stop's key          a modal window is open, typed into the      drop
//   (F5, Shift+F5)                   main window
//                                  a modal window is open, typed elsewhere     as any other key
//                                                                                (that window's)
//                                  a later Start or Stop was taken already     drop
//                                  otherwise, whatever is kept or waits        take at once
//   Space on Start or Stop         a modal window blocks the main window       drop
//                                  a key before it is kept, or a command       keep: judged at
//                                    before it is still to be handled            its turn
//                                  a later Start or Stop was taken already     drop
//                                  otherwise (also in a wait)                  take at once
//   any other key                  no window of the program                    act now (Qt's way)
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
      if (!m.modalOpen) {
        return m.laterStartOrStopTaken ? KeyFate::kDrop : KeyFate::kTakeAtOnce;
      }
      if (m.intoMainWindow) {
        return KeyFate::kDrop;
      }
      break;  // the modal window's own key, as any other
    case KeyMeaning::kSpaceOnStartOrStop:
      if (m.mainWindowBlocked) {
        return KeyFate::kDrop;
      }
      if (m.earlierKept || m.behindCommand) {
        return KeyFate::kKeep;
      }
      return m.laterStartOrStopTaken ? KeyFate::kDrop : KeyFate::kTakeAtOnce;
    case KeyMeaning::kOther:
      break;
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
