// Test hooks of the window layer: the library lv_platform_gui_testing, which
// only tests (and benchmarks) link; the program carries none of it. The
// answers reach the modal bridge through its one observer hook, which these
// hooks install the first time they are used.
//
// Scripted answers: a queue of answers the modal bridge applies, in order, to
// the next modal things shown through it. An answer runs on the GUI thread
// once the thing is shown (after open() has returned and its events have been
// served), sees the shown thing and finishes it, for instance by pressing a
// button. With no answer queued the thing stays open for a person (or for the
// test's own code) to answer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/drawing.h"
#include "platform/gui/loop_guard.h"
#include "platform/gui/modal_bridge.h"

namespace lv::test_hooks {

// The modal thing just shown, as an answer sees it (the bridge's observer
// view, modal_bridge.h).
using ShownModal = lv::ShownModal;

using ScriptedAnswer = std::function<void(ShownModal& shown)>;

// Queues an answer for the next modal thing shown.
void PushAnswer(ScriptedAnswer answer);
// Queues the plainest answer: finish with the result.
void PushResult(int result);
// How many answers are still queued.
size_t PendingAnswers();
// Drops every queued answer.
void ClearAnswers();

// Answers for the common modal things (platform/gui/dialogs.h): press the
// message-box button with the id (kIdOk ...), or pick the file name in a
// file dialog ("" cancels it).
void PushMessageBoxAnswer(int buttonId);
void PushFileAnswer(const std::wstring& path);
// Answers the next print dialog with "print", into a PDF file.
void PushPrintToPdfAnswer(const std::string& utf8Path);

// Called (on the GUI thread) with every modal thing the bridge shows, before
// any scripted answer; empty removes it.
void SetModalShownObserver(std::function<void(ShownModal& shown)> observer);

// How many keys the window system reported are kept for later (typed
// during a wait, or as a dialog closed), or handed back and not yet
// processed: 0 once every such key went where it belongs or was dropped
// (GUI thread).
size_t PendingKeptKeys();
// How many key presses and releases the window system reported were taken
// at once as a frame's command (Start, Stop: ToolbarButton::takenAtOnce),
// so that no widget received them (GUI thread).
struct TakenKeys {
  size_t presses = 0;
  size_t releases = 0;
};
TakenKeys KeysTakenAtOnce();
// Whether the busy sign holds a window's buttons now: a blocking wait (a
// request to a worker) outlasted the sign's delay and the GUI thread has
// not served since it ended, as it does once the handler returns (GUI
// thread). A test that walks a window's controls right after such a wait
// serves first.
bool BusySignHeld();
// Serves until the busy sign of a wait that is over has let the buttons go,
// as the event loop does before a person's press arrives; inside a wait it
// serves nothing. ClickControl, RunDialogStep, RunSheetStep and
// MouseClickControl call it before they press a button, and the tests'
// own key presses before a key (GUI thread).
void ServeUntilBusySignEnds();

// Windows of the layer, seen from the GUI thread (call them there, with the
// runtime started; windows made by workers appear once the GUI has served
// their creation).
//
// The id of the window with the title; 0 when none has it.
uint32_t FindWindowByTitle(const std::wstring& title);
// Every window id with a widget now.
std::vector<uint32_t> WindowIds();
// Triggers the frame's menu or toolbar action with the command id, as a click
// would (the command reaches the owner as a window message). False when the
// window has no such action.
bool SendCommand(uint32_t window, uint32_t command);
// The texts a person (or a screen reader) finds: title, status panes, the
// menu as "Popup/Item" paths ("-" for separators, "[x] " before a checked
// item), the toolbar's tooltips.
std::wstring WindowTitle(uint32_t window);
std::vector<std::wstring> StatusPaneTexts(uint32_t frame);
std::vector<std::wstring> MenuTexts(uint32_t frame);
std::vector<std::wstring> ToolbarTooltips(uint32_t frame);
// The tooltip of a window's client area.
std::wstring WindowToolTip(uint32_t window);
// The widget's state: visible, geometry in its parent (a top-level
// window's: its frame on the screen).
bool IsShown(uint32_t window);
Rect WidgetGeometry(uint32_t window);
// Where the owner of a child window last asked the window to be (an empty
// rectangle for no child window): what the window's place is waited for
// against, to tell a window that is not yet placed from one placed wrong.
Rect OwnerPlacedGeometry(uint32_t window);
// Moves and sizes the widget as a user's drag would, or presses its close box.
bool UserMoveSize(uint32_t window, const Rect& geometry);
bool UserClose(uint32_t window);
// Presses the close box of a top-level widget (a QWidget*) as the window
// system does: its close request, which reaches the widget as a spontaneous
// close event. False when it is no top-level window.
bool PressCloseBox(void* topLevelWidget);
// Saves the window (a frame with its menu, toolbar, status bar and children)
// as a PNG file. False when there is no such window or the file cannot be
// written.
bool SaveWindowPng(uint32_t window, const std::string& utf8Path);
// Repaints the window's client area at once (takes the newest frame handed
// over and draws it), as the event loop would on its next paint. False when
// there is no such window.
bool RepaintNow(uint32_t window);
// The size of a child window's client area (its plot) and of the picture
// that client area drew last (0 x 0 before its first picture).
Size ClientAreaSize(uint32_t window);
Size ShownPictureSize(uint32_t window);

// Real Qt mouse events for a child window's client area, routed as the
// window system would: to the window when the point (client coordinates) is
// inside its client area or the window holds the mouse capture; otherwise
// the event goes elsewhere and false comes back. button: 1 left, 2 right,
// 3 middle (0 for a move); buttons: the held buttons after the event (bit 0
// left, bit 1 right, bit 2 middle); modifiers: kModShift ... flags.
enum class MouseAction { kMove, kPress, kRelease, kDoubleClick };
bool SendMouse(uint32_t window, MouseAction action, Point clientPoint, int button, uint32_t buttons,
               int32_t modifiers);
// A real key press or release (layer key code kKey... or 'A'..'Z', and
// kMod... flags) to the client area of a child window. False when there is
// no such window or the key has no Qt code.
bool SendKey(uint32_t window, bool press, int32_t key, int32_t modifiers);
// A real key press or release to a part of a frame, as the window system
// delivers it when that part has the focus (what the part leaves passes on
// to the frame). False when there is no such frame or the key has no Qt code.
enum class FramePart { kFrame, kPlotArea, kToolbar, kMenuBar, kStatusBar };
bool SendKeyToFrame(uint32_t frame, FramePart part, bool press, int32_t key, int32_t modifiers);

// The loop guard (loop_guard.h). SetEntryFault: fault runs at every guarded
// entry, inside the guard and before the entry's own code, with the entry's
// kind (a test throws from one kind of entry); empty removes it. How many
// errors the guard caught at entries of a kind, and how many reached the
// last line (the application object's event dispatch), since the process
// began.
void SetEntryFault(std::function<void(LoopEntry entry)> fault);
uint64_t GuardedCatches(LoopEntry entry);
uint64_t LastLineCatches();

}  // namespace lv::test_hooks
