// The window layer's runtime on the user-interface (GUI) thread.
//
// StartGuiRuntime makes the calling thread the GUI thread: it creates the
// application object when there is none, installs the target of PostToUi
// (messages are handled in posting order on the GUI thread by the handler
// given), installs the GUI thread's serving wait (GuiWait) as that thread's
// wait, so every wait of the thread framework on a worker keeps the GUI
// serving, and opens the modal bridge. Window creation needs no running event
// loop: start-up may create windows and start workers before RunGuiEventLoop.
//
// Shut-down goes in this order:
//   1. the modal bridge closes: pending and later modal calls return their
//      cancel result and the dialogs they opened are rejected; GUI waits in
//      progress return WaitResult::ShutDown;
//   2. the event loop is told to quit explicitly (never relying on the quit
//      that follows the last window's close: a nested dialog loop swallows it);
//   3. the layer's top-level windows are hidden (a worker that will not end
//      leaves no frozen window on the screen); then the caller's step runs:
//      each worker gets its quit message and is joined with a time limit (the
//      step is the caller's, who knows its workers); its pauses serve events
//      (ServeGuiEvents), they never sleep;
//   4. the widgets of the layer's windows are deleted.
//
// No Qt type appears here; code outside platform/gui uses only this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sync.h"
#include "platform/ui_post.h"

namespace lv {

struct GuiRuntimeOptions {
  // Handles the messages posted with PostToUi, on the GUI thread, in order.
  // Empty: such messages are dropped.
  std::function<void(const UiMessage&)> uiMessageHandler;
};

// Starts the layer on the calling thread. False when it is already started
// or no window system can be opened (the application object cannot be made).
bool StartGuiRuntime(const GuiRuntimeOptions& options = {});

// True between StartGuiRuntime and the end of ShutDownGuiRuntime.
bool IsGuiRuntimeStarted();
// True on the thread that started the runtime.
bool IsGuiThread();

// Runs the event loop on the GUI thread until QuitGuiEventLoop; returns its
// exit code.
int RunGuiEventLoop();
// Tells the event loop to return (any thread).
void QuitGuiEventLoop(int exitCode = 0);

// Serves the GUI thread's events for up to the given milliseconds (tests and
// start-up pauses on the GUI thread). Returns at once elsewhere.
void ServeGuiEvents(uint32_t ms);

// Runs fn on the GUI thread once ms have passed: a timer, so the GUI thread
// goes on serving and nothing runs nested inside the delay (a delay is never
// a nested event loop). From any thread; dropped when the runtime shuts down
// first.
void RunAfter(uint32_t ms, std::function<void()> fn);

// The GUI thread's serving wait: a nested event loop that keeps handling
// window events, posted messages and the workers' modal requests until the
// event is set (Signalled), the time-out passes (TimedOut) or the runtime shuts
// down (ShutDown). On another thread it is the plain wait. While it runs, work
// given to DeferWhileModal waits.
WaitResult GuiWait(const PlatformEvent& event, uint32_t timeoutMs = kWaitForever);

// The user's command being handled now on the GUI thread (a menu's item, a
// toolbar button or a key given in one of the program's windows) is put off
// because the program is not ready for it: keys typed after it wait behind
// it, as behind any command still to be handled, until RunPutOffCommand
// carries it out (a dialog it opens then takes those keys) or the mark
// returned is let go. Null when no user's command is in hand (GUI thread).
std::shared_ptr<const void> PutOffUsersCommand();
void RunPutOffCommand(const std::shared_ptr<const void>& mark, const std::function<void()>& fn);

// While the program starts (its workers announce themselves, their windows
// are made and the start-up settings are recalled, which moves the keyboard
// between windows of the main window as each is made), keys typed into the
// main window are kept, as in a wait, and once the hold ends they act in the
// order typed, as if typed then: a menu opened by Alt and the item chosen
// in it, and the keys typed after it, meet a main window that no longer
// changes under them. Start's and Stop's keys are still taken at once.
// GUI thread.
void HoldMainWindowKeys(bool hold);

// Shuts the layer down in the order above. stopWorkers is step 3 (may be
// empty). GUI thread only; the layer may be started again afterwards.
void ShutDownGuiRuntime(const std::function<void()>& stopWorkers = {});

}  // namespace lv
