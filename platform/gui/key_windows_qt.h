// The program's windows as the kept keys' handler sees them (kept_keys.cpp,
// users_commands.cpp, x_keyboard.cpp): the top-level window that holds the
// keyboard for a window, whether a wait or a modal window holds one back,
// and when a window was shown and first on screen, counted in keys
// reported. GUI thread.
#pragma once

#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <qpa/qwindowsysteminterface_p.h>

namespace lv::gui_internal::keys {

using Wsi = QWindowSystemInterfacePrivate;
using Clock = std::chrono::steady_clock;

// How long kept keys wait for a window to take them once no wait holds them
// (the window manager activating the next window, slowly on a loaded
// machine). Past it they are dropped: the user has gone to another program,
// and keys delivered on return would surprise. Under X they wait on while
// the X server gives the keyboard to a window of the program (Qt has yet to
// take in that activation: a loaded machine, where it comes seconds later),
// up to the longest patience, which also bounds how long a command's keys
// wait for a message that never comes.
inline constexpr auto kPatience = std::chrono::seconds(3);
inline constexpr auto kLongestPatience = std::chrono::seconds(30);

QWindow* TopOf(QWindow* window);
QWidget* WidgetOf(QWindow* window);
// A message box or the error dialog: a question or an error.
bool IsMessage(QWindow* window);
// A window the user's own command may open, which takes the keys typed
// after that command: a dialog of the program's, not a pop-up, a tooltip, a
// message, or a window the bridge opened for a worker.
bool OpenedByTheUser(QWindow* window);
// A wait holds input back from the window now, or, for the main window,
// the program is still starting (HoldMainWindowKeys).
bool Held(QWindow* window);
// Whether the main window's keys are held while the program starts.
void SetStartingHold(bool hold);
// A modal window blocks it, or a dialog shown over it holds it.
bool Blocked(QWindow* window);
// The number of keys reported when the window was last shown, or, once
// exposed, when it came on screen.
uint64_t ShownAt(const QWindow* window);
// Shown by the program but not yet on screen.
bool Coming(const QWindow* window);
void NoteShownAt(QWindow* window, uint64_t reported, bool coming);
// The window that has the keyboard when the top-level window has it: for a
// pop-up, the window it belongs to (which hands its keys to the pop-up
// while that is open); else the window itself.
QWindow* Holder(QWindow* window);
// The window that takes keys now: the holder of Qt's focus window (with
// none, of the window the X server gives the keyboard to), when it is
// shown, no wait holds it and no modal window blocks it; else null (the
// keyboard is on its way, or in another program).
QWindow* Ready();

}  // namespace lv::gui_internal::keys
