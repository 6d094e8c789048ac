// The X server's view of the keyboard, for the kept keys' handler
// (kept_keys.cpp): which X window the X server gave each key to (the
// window the user typed it into, whichever window Qt then chooses), whether
// the X server gives the keyboard to a window of the program, and keys for
// windows already gone. Where there is no X server, nothing is noted and
// the keyboard is never on the program's windows for the X server.
// GUI thread.
#pragma once

#include <QWindow>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gui/key_windows_qt.h"

namespace lv::gui_internal::keys {

// Whether the X server gives the keyboard to a shown window of the program
// now (false where there is no X server to ask).
bool XKeyboardOnOurs();
// That shown window of the program, or null (also where there is no X
// server to ask).
QWindow* XKeyboardWindow();

// Qt's X11 plugin reports that no window of the program is active when,
// 400 ms after a window of the program lost the keyboard, it has not heard
// which window got it; Qt then takes the program as left and closes every
// pop-up menu. On a loaded machine the news of a pop-up menu's keyboard
// comes later than that, and the menu the user opened would close under
// them. While a pop-up is open and the X server still gives the keyboard
// to a shown window of the program, that report is not believed (the
// menu's own activation follows); once the keyboard is in another
// program, it goes through and the menu closes.
bool LeftByMistake(const Wsi::ActivatedWindowEvent& event);

// The same report while no pop-up is open: the window manager may already
// have given the keyboard to another window of the program (the main window
// once a dialog has closed), and, the report coming after that window's
// activation or in place of it, Qt would hear of no activation again while
// the keyboard stays there: no window would be active for Qt, its shortcuts
// would be dead, and keys kept for that window would wait in vain. The
// window the X server gives the keyboard to, when it is a shown window of
// the program that no modal window blocks and no pop-up, is the active one
// (null: the report stands; the keyboard has gone to another program, or
// is on its way).
QWindow* ActiveForTheXServer(const Wsi::ActivatedWindowEvent& event);

// A pop-up window was shown (its X window is remembered for its keys once
// it is gone).
void NotePopupShown(QWindow* window);

// The keys the X server reported, each with its X window, until Qt reads
// them.
class XKeyLog {
 public:
  // The X server gave a key to the X window (seen before Qt reads the key
  // and chooses its own window for it).
  void Note(uint32_t xWindow, uint32_t time, uint32_t code, bool press);
  // Where the X server gave a key: the window (null for one gone), and
  // whether a wait held that window when the key was typed.
  struct Source {
    QWindow* window = nullptr;
    bool frozen = false;
  };
  // Where the X server gave the key, for a key that came from the X
  // server; nothing for another.
  std::optional<Source> TypedInto(const Wsi::KeyEvent& key);
  // A wait that held the windows (X windows) is ending. Qt may read keys
  // typed into them during the wait only after it has ended (the X server
  // had them, Qt's reader had not yet passed them on): a mark sent through
  // the X server behind them tells those keys from keys typed later.
  void NoteWaitEnding(std::vector<uint32_t> heldWindows);
  // The mark of a wait's end came back from the X server: keys after it
  // were typed after that wait.
  void MarkSeen(uint32_t mark);
  // How many keys noted and not yet reported by Qt the X server gave to
  // windows other than this one (null: to any window). Qt reads a pass of
  // X events at once and may hand on a window's activation before the keys
  // read with it: those went elsewhere before the window had the keyboard.
  size_t UnreportedBesides(const QWindow* window) const;

 private:
  struct XKey {
    uint32_t window;
    uint32_t time;
    uint32_t code;
    bool press;
    bool frozen;  // typed while a wait held its window
  };
  // A wait's end, sent through the X server and not yet back: the windows
  // it held.
  struct Mark {
    uint32_t id;
    std::vector<uint32_t> held;
  };
  std::deque<XKey> keys_;
  std::deque<Mark> marks_;
  uint32_t lastMark_ = 0;
};

// Under X: notes every key in the log, and readdresses the keys the X
// server addressed to a window of the program that is gone already (a
// question deleted as soon as it was answered, before the window manager
// moved the keyboard on), which Qt would drop unseen, to a window kept
// hidden for this alone, so that Qt reports them as keys for a window that
// is not shown and the handler keeps them as type-ahead. A deleted pop-up
// menu's keys are left to go with it, unless typingAhead() (a command the
// menu gave is still to be handled). Installed once; nothing without X.
void WatchXKeys(XKeyLog* log, std::function<bool()> typingAhead);

}  // namespace lv::gui_internal::keys
