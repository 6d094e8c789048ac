// The loop guard: no error of the program crosses Qt's event loop.
//
// The program reports its errors by throwing them (core's CQError*) and
// catching them in its command and dialog handlers. Everything else of the
// program that Qt calls from its event loop (calls posted or queued to the
// GUI thread, timers, the layer's windows' event handlers and paint events,
// event filters, slots, the dialogs' handlers and callbacks, the save
// dialog's checks) runs inside the layer's one guard, which hands what
// escapes to the reporter the program installed (the error dialog) and
// returns to the loop. Paint events, event handlers and event filters report
// once the event has been served (no dialog runs inside a paint event);
// the others at once, as a command handler would.
//
// As a last line, the layer's application object (made by StartGuiRuntime,
// or by CreateGuiApplication) catches in its event dispatch what still
// escapes, reports it the same way, writes a line to standard error and
// keeps the program alive. The program's own roads never reach it: each is
// guarded where Qt enters it.
//
// No Qt type appears here.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace lv {

// The kinds of place where Qt enters the program's code.
enum class LoopEntry : int {
  kQueuedCall,      // a call posted or queued to the GUI thread (PostToUi, the window messages of its windows)
  kTimer,           // a timer's call (RunAfter, the layer's own timers)
  kDialogCallback,  // a dialog's handler or callback (dialog handlers, the save dialog's checks)
  kEventHandler,    // a window's event handler (keys, mouse, close, size, focus)
  kPaint,           // a paint event
  kEventFilter,     // an event filter
  kSlot,            // a slot connected to a signal (menu and shortcut actions)
  kDeferred,        // work run once the modal things have closed (DeferWhileModal)
  kCount
};

// How the program reports an error the guard caught (GUI thread): the error
// dialog, installed by core/gui. Unset: a line on standard error. Returns
// the previous reporter.
using LoopErrorReporter = std::function<void(std::exception_ptr)>;
LoopErrorReporter SetLoopErrorReporter(LoopErrorReporter reporter);

// The message an error carries, for a refusal said in a message box over an
// open dialog (the save dialog): takes the error (a CQError* is deleted);
// "" for an error that is to say nothing (a shut-down). Installed by core/gui;
// unset, a standard exception's what() and otherwise a general message.
using LoopErrorText = std::function<std::wstring(std::exception_ptr)>;
LoopErrorText SetLoopErrorText(LoopErrorText text);
std::wstring LoopErrorMessage(std::exception_ptr error);

// Runs fn inside the guard: what it throws is reported as the entry's kind
// says and the call returns false. GUI thread.
bool RunGuarded(LoopEntry entry, const std::function<void()>& fn);

// Creates the layer's application object (whose event dispatch is the last
// line) when there is none; programName becomes Qt's argv[0]. StartGuiRuntime
// calls it; tests that make the application object before call it too.
void CreateGuiApplication(const char* programName);

}  // namespace lv
