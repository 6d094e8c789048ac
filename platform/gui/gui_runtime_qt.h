// Platform-internal side of the GUI runtime and the modal bridge (Qt types).
// Only platform/gui includes this header.
#pragma once

#include <QAction>
#include <QObject>
#include <QWindow>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/modal_bridge.h"
#include "platform/sync.h"

namespace lv::gui_internal {

// The object the runtime's queued calls run on (lives on the GUI thread).
QObject* RuntimeObject();

// Runs fn on the GUI thread, after what is already queued there. From any
// thread; false (fn dropped) when the runtime is not started. Calls still
// queued when the runtime shuts down are dropped.
bool PostToGuiThread(std::function<void()> fn);

// Runs fn on the application's thread after what is already queued there,
// from any thread, whether or not the runtime is started, and never dropped
// (a worker's window handing its widgets over to be destroyed). Like
// PostToGuiThread, the call is built whole before it is posted and carries
// the thread sanitizer's marks.
void PostToAppThread(std::function<void()> fn);

// Marks a modal wait or a bridged dialog as active / finished (GUI thread).
// When the last one finishes, the work deferred by DeferWhileModal runs.
void EnterModal();
void LeaveModal();

// Widgets the layer's windows created; the runtime deletes those still alive
// in the last step of shut-down.
void RegisterLayerWidget(QWidget* widget);

// The bridge's side of start-up and shut-down (the runtime calls them).
void OpenModalBridge();
void CloseModalBridge();
bool IsModalBridgeClosed();

// A modal thing still open that is back in the user's hands after a
// question of its own (a save dialog after a No): the observer sees it
// again, as if just shown (GUI thread).
void ShowAgainToObserver(const QWidget* widget);

// How many modal things the bridge has opened so far, and whether the window
// is one of them, opened after that count and not finished (GUI thread).
uint64_t ModalOpenings();
bool IsOpenedSince(const QWidget* window, uint64_t openings);
// Whether any modal thing opened after that count is still open (GUI thread).
bool AnyOpenedSince(uint64_t openings);
// Whether the window is a modal thing the bridge opened for a worker and
// still open: the worker waits for its answer, so no wait of the GUI thread
// holds it and the sign of a long wait never disables it (GUI thread).
bool IsOpenedForWorker(const QWidget* window);
// Whether any such thing is open: the busy cursor gives way to it.
bool AnyOpenedForWorker();
// The bridge has opened a modal thing: the sign of a long wait running now
// lifts its busy cursor at once, before anything else is served (GUI thread).
void ModalOpened();

// A dialog control's enabled state as the program sets and reads it. While
// the sign of a long wait holds a window's push buttons disabled, what the
// program asks is kept and applied when the sign lifts (GUI thread).
void SetControlEnabled(QWidget* control, bool enable);
bool IsControlEnabled(const QWidget* control);

// The window a modal dialog shows over: the active window, else the window
// that last took input, else a shown frame window; null when none is shown.
QWidget* ModalOwnerFor(const QWidget* dialog);
// The window the modeless dialogs and sheets belong to, as windows created
// with the main window as their owner: the program's frame window (the first
// made and not yet gone, shown or not); null before there is one.
QWidget* ModelessOwner();
// After a window was raised (not a modal dialog itself): the open modal
// dialog comes to the front again, so that the window raised never covers
// the one thing that takes input (without a window manager nothing else
// keeps it above).
void KeepModalInFront(const QWidget* raised);

// A modal dialog shown over a window the frame owns (a board sheet or
// another modeless dialog of the main window, ShowOwnedByFrame), or over
// such a dialog's own dialog, holds only the windows it is shown over, up
// to that owned one: never the main window, whose Stop, close box and menus
// (File > Exit) act while it is open. Qt's modality would hold the main
// window too (it holds every window of the chain of owners), so such a
// dialog is non-modal for Qt and the layer holds its owners itself: they
// take no click, key or close box, and one activated hands the keyboard on
// to the dialog, until it hides. HoldOnlyItsOwners decides for a dialog
// about to be shown over owner: true when it holds only them (it must then
// be shown with show(), not open(), which makes it window-modal for Qt);
// false when owner is the frame, a modal window or no window of the frame's:
// Qt's modality applies. HeldByItsDialog: such a dialog holds the window
// now. AnyHeldByItsDialog: such a dialog is open, which counts as a modal
// window of the program being open (F5 and Shift+F5 do nothing) (GUI
// thread).
bool HoldOnlyItsOwners(QWidget* dialog, QWidget* owner);
bool HeldByItsDialog(const QWidget* window);
bool AnyHeldByItsDialog();

// The GUI thread's wait; blockInput false leaves user input alone (the
// bridge's own wait for the dialog it opened: the dialog's modality, or its
// hold of the windows it is shown over, keeps those windows from input).
WaitResult GuiWaitFor(const PlatformEvent& event, uint32_t timeoutMs, bool blockInput);

// Whether user input to the window is held back now: a blocking wait runs
// and neither the window nor a window it belongs to was opened by the bridge
// inside the innermost wait or for a worker (a worker's question stays
// answerable through any wait). A null window is held back during a wait
// (GUI thread).
bool InputHeldBack(const QWidget* window);

// A frame's commands that only put messages (ToolbarButton::takenAtOnce:
// the main window's Start and Stop) are taken the moment they are given,
// however given, whatever a wait holds back (the kept keys' rule,
// key_fate.cpp, decides it for keys). TakenAtOnce: the receiver is such a
// command's toolbar button (its clicks go through a wait). CommandKeyOf:
// what the key typed into the window (null: one gone) gives: such a
// command's key of the frame that window is, or Space on its focused
// button; or, typed into another window of the program (a sheet, a dialog,
// one closing or gone), the key of the one shown frame's command; and
// whether a modal window blocks that frame. TakeCommandKey runs the command
// on the press (which only posts its message) and counts the press or
// release, which then go nowhere else (GUI thread).
struct CommandKey {
  QAction* command = nullptr;  // null: no such command's key
  bool space = false;          // Space on the command's focused button
  bool intoFrame = false;      // typed into the frame itself
  bool frameBlocked = false;   // a modal window blocks the frame
  bool overtakes = false;      // the command's key overtakes commands (Stop's)
};
bool TakenAtOnce(const QWidget* receiver);
CommandKey CommandKeyOf(QWindow* window, int key, Qt::KeyboardModifiers modifiers);
void TakeCommandKey(const CommandKey& key, bool press);
// A command taken at once was triggered now (key, click, Space): keys given
// before it that would give Start or Stop never act after it (GUI thread).
void StartOrStopTaken();
// How many presses and releases TakeCommandKey has taken (for the tests).
void KeysTakenAtOnce(size_t* presses, size_t* releases);

// Keys the window system reports while a blocking wait holds input back, or
// for a window already gone (typed as a dialog closed, before the window
// manager moved the keyboard on), are kept and delivered in the order typed
// once the program's focus window can take them (kept_keys.cpp). Installs
// that, once (GUI thread).
void KeepKeysAcrossWaits();
// A blocking wait has ended: the keys kept meanwhile are delivered once the
// event loop runs again (GUI thread).
void HandBackKeptKeys();
// A blocking wait is about to let go of the windows it holds: keys typed
// into them until now stay theirs, however late Qt reads them (GUI thread).
void NoteWaitEnding();
// Drops the keys kept (shut-down: the windows are going).
void DropKeptKeys();
// How many keys are kept, or handed back and not yet processed (GUI thread).
size_t PendingKeptKeys();
// Whether the busy sign holds the buttons of a window now: a blocking wait
// outlasted its delay, and the GUI thread has not served since it ended
// (GUI thread).
bool BusySignHeld();
// A press of a button as a person's comes: through the event loop, after
// what is queued, among it the end of a busy period whose waits are over.
// Serves until the sign has let the buttons go (at once when it holds
// none); inside a wait it serves nothing, and the press meets the held
// buttons as a person's does. Every helper of the tests that presses a
// button calls it first (GUI thread).
void ServeUntilBusySignEnds();
// Posts the handling of a command the user gave in the window (a menu's
// item, a toolbar button, a shortcut) to the GUI thread: keys typed after
// it come after it, and into the dialog it opens (GUI thread).
void RunUsersCommand(QWindow* window, std::function<void()> handle);
// The same for a command handled on another thread (a plot window's, by
// its plot thread): the mark of the command given in the window, for its
// message (WindowMessage::usersCommand; null before the keys are kept).
// Keys typed after the command wait behind it until the command opens a
// dialog (RunForUsersCommand, which then takes them) or the mark is let go
// (the command handled without one, failed, or dropped with its window)
// (GUI thread).
std::shared_ptr<const void> UsersCommandFor(QWindow* window);
// Runs fn as the handling of the user's command marked so (null: fn
// alone): a dialog fn opens is the user's, and takes the keys typed after
// the command (GUI thread).
void RunForUsersCommand(const std::shared_ptr<const void>& command, const std::function<void()>& fn);
// The window shows a message (an error): it takes no keys typed before it
// was on screen, as a message box (GUI thread).
void MarkAsMessage(QWidget* window);

// Makes every GUI wait in progress return WaitResult::ShutDown.
void AbortWaits();

// The bridge's one observer (SetModalShownObserver); empty when none is set.
// Pop-up menus of dialog controls show themselves to it too (kind "QMenu").
std::function<void(ShownModal&)> ModalObserver();

}  // namespace lv::gui_internal
