// The one call through which any thread runs a modal thing (dialog, message
// box, file or print dialog, the error dialog) on the GUI thread and gets its
// result.
//
// open() runs on the GUI thread; it shows a dialog non-blocking (open(), not
// exec()), arranges for done(result) to be called exactly once when the
// dialog finishes (its finished signal) and returns the top-level widget it
// showed (null when it showed none, for instance when it called done at
// once). The bridge hands the result back on the first done call; later
// calls are ignored; a widget deleted before any done call (with a window it
// was shown over) answers cancelResult. The widget returned is the one
// shut-down closes and the one the observer of shown modal things sees.
//
// From a worker, RunModal posts the request and blocks until the result comes
// back; the worker does not serve its queue meanwhile, as a modal loop does
// not. The dialog's handlers (button clicks, edit notifications) run on the GUI
// thread while the owner waits. From the GUI thread, RunModal runs open()
// directly and then serves events in the layer wait until done.
//
// Before the runtime starts, and once the bridge is closed at shut-down,
// RunModal returns cancelResult without opening anything; requests pending at
// the close return cancelResult and the dialogs they opened are rejected.
//
// Work that would start a blocking request on the GUI thread (a command, a
// timer) must not start it while a layer wait or a bridged dialog is active:
// give it to DeferWhileModal, which runs it at once when nothing modal is
// active and otherwise after the last active one has returned (nested waits
// return last-in first-out, so the deferred work runs once the outermost is
// done), in the order given.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace lv {

using ModalDone = std::function<void(int result)>;
using ModalOpen = std::function<QWidget*(ModalDone done)>;

// Runs the modal thing that open() shows; returns its result, or cancelResult
// when the bridge is closed (or was never opened) or open() throws.
int RunModal(ModalOpen open, int cancelResult);

// Runs the work on the GUI thread now, or after every active modal wait and
// bridged dialog has returned. From another thread it is posted to the GUI
// thread and follows the same rule. Dropped after the bridge has closed.
void DeferWhileModal(std::function<void()> work);

// Ends everything modal now, then runs work once every layer wait and
// bridged dialog on the GUI thread has returned: the first step of a
// shut-down asked for from outside (SIGTERM or Ctrl+C while a message box is
// open). The bridge closes as at shut-down: pending and later modal calls
// return their cancel result, the dialogs they opened are rejected, GUI
// waits in progress return WaitResult::ShutDown and DeferWhileModal drops
// work from then on. From another thread it is posted to the GUI thread.
void CloseModalsThen(std::function<void()> work);

// A modal thing the bridge has shown, as its observer sees it (GUI thread,
// valid during the observer's call).
class ShownModal {
 public:
  virtual ~ShownModal() = default;
  // Its window title ("" when open() returned no widget).
  virtual std::wstring Title() const = 0;
  // The Qt class name of its widget ("QMessageBox", "QFileDialog", ...; ""
  // when open() returned no widget).
  virtual std::string KindName() const = 0;
  // Its top-level widget (a QWidget*); null when open() returned none.
  virtual void* Widget() const = 0;
  // Finishes it with the result: a dialog through its own done(), so its
  // finished signal and handlers run; anything else through the bridge's
  // done.
  virtual void Finish(int result) = 0;
  // True once its result has been handed back.
  virtual bool Finished() const = 0;
};

// The bridge's one observer hook: called on the GUI thread with every modal
// thing it shows, once the thing's show events have been served, and again
// with one that is back in the user's hands after a question of its own (a
// save dialog whose question was answered No) (empty removes it). Tests
// answer dialogs through it; the program sets none.
void SetModalShownObserver(std::function<void(ShownModal& shown)> observer);

// True on the GUI thread while a layer wait or a bridged dialog is active.
bool IsModalActive();
// How many bridged dialogs are open now (any thread may ask).
int OpenModalCount();

}  // namespace lv
