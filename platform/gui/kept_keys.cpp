// Keys the window system reports, kept while the GUI thread waits.
//
// The rule: a key acts only in the window it was typed into, or, typed as a
// window closed, where the keyboard goes next; never in a window that
// opened after the key was typed.
//
//   a key typed ...                             goes ...
//   -----------------------------------------   -------------------------------------------------
//   into a window a wait froze                  to that window once no wait holds it, if it still
//                                               has the keyboard; else nowhere (it closed, or
//                                               another window took the keyboard)
//   after the key that closed a window, before  where the keyboard goes next (type-ahead, as
//   the next one has the keyboard (addressed    after a save's Yes), unless that window opened
//   to a window that is hidden or destroyed)    after the key: then nowhere
//   after the key or click that gave a command  into the dialog the command opened (a file
//   that opens a dialog, before that dialog     dialog, a sheet, Connect), once it has the
//   has the keyboard (into the window the       keyboard, in the order typed; never into a
//   command was given in, the menu that gave    message box (a question or an error) that came
//   it, or ahead of the command's message)      on screen after the key
//   into a window opened inside the wait        there at once
//   (a worker's question)
//   while the user is in another program        nowhere: kept keys that no window of the program
//                                               takes within 3 s are dropped (under X, not while
//                                               the X server gives the keyboard to a window of the
//                                               program that Qt has yet to hear of: up to 30 s)
//   into a pop-up menu, open or just closed     with the menu, as Qt has it (never readdressed)
//   into a frame, held or not: the key of a     nowhere: the command is run at once, ahead of
//   command taken at once (F5 Start, Shift+F5   any keys kept (it only posts its message), and
//   Stop), or Space on its focused button       its release goes with it
//   into another window of the program (a       the same, as the key of the main window's
//   sheet, held or not, one closing or gone):   command: no such window uses these keys, and a
//   a frame command's key (F5, Shift+F5)        Start or Stop is never kept or dropped (a modal
//                                               window over the frame keeps its own keys)
//
// Which window a key was typed into is, under X, the window the X server
// gave it to. Qt sends a key to the window it last heard had the keyboard,
// which may be a window that took the keyboard after the key was typed (a
// sheet just opened): a Start or Stop typed into the main window stays the
// main window's.
//
// Each kept key remembers the window it was meant for (none for type-ahead)
// and its number among the keys reported; each window remembers the number
// of keys reported when it was last shown. So "opened after the key" is a
// comparison, and a key is never re-aimed: a key whose window is no longer
// the one that can take it is dropped, not given to another. The one
// exception is the user's own command: a dialog shown while Qt processes a
// key or a click, or while the main window handles the command one gave (a
// menu's item, a button), or that the thread owning the window (a plot
// window's) asks the GUI thread for while it handles the command, is opened
// by that input, and every key typed after it and before that dialog has
// the keyboard is the dialog's. Those keys are kept from the moment the
// command is given (its message is handled after keys Qt already holds:
// they must not overtake it), until the dialog has the keyboard (or it
// closed without: then they go as any other kept key). The command's mark
// travels with its message to the thread that handles it and into the
// modal bridge's request; once let go (the command handled without a
// dialog, failed, or dropped with its window) the keys behind it go on. A
// message box and the error dialog are never opened "by the user": what they
// ask is answered only by keys typed once they are on screen.
//
// A window is "shown" for this once it is on screen: at its first expose
// after it was shown, not when the program asked for it. Keys typed before
// that reach Qt's queue ahead of the expose (the window system reports
// events in the order they happened), though Qt may hand them to this
// handler only after the show: a key typed as a dialog closed, still queued
// while a worker's error opens, is counted before the error. Until its
// first expose a window takes no type-ahead.
//
// Keys are kept as Qt's platform layer reported them (translated with the
// keyboard state of that moment) and handed back to Qt's queue whole, in the
// order typed, so each is then processed as if typed then: its shortcut
// check, the menu bar's Alt, a pop-up menu's keys. A key never overtakes an
// earlier one that may still go to the same window. The keyboard's
// context-menu event (the Menu key: the X11 plugin reports it just before
// the key) is kept with its key.
//
// Kept shortcuts rest on how Qt 6.4 checks a key's shortcut: when it
// processes the key from its queue (QGuiApplicationPrivate::processKeyEvent),
// it sends the ShortcutOverride event straight to the window, synchronously,
// not through this handler, and then tries its shortcut map. A key handed
// back is therefore checked once, where it is delivered
// (ModalBridge.AKeptShortcutActsOnceWhereItWasTyped proves it). Should a
// later Qt send that event through the handler, it comes here as a key of
// type ShortcutOverride, which is passed on untouched.
//
// Everything here runs on the GUI thread: Qt hands window-system events to
// the handler from its event processing there.
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <xcb/xcb.h>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/key_fate.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/thread_sanitizer.h"

namespace lv::gui_internal {

namespace {

using Wsi = QWindowSystemInterfacePrivate;
using Clock = std::chrono::steady_clock;

// How long kept keys wait for a window to take them once no wait holds them
// (the window manager activating the next window, slowly on a loaded
// machine). Past it they are dropped: the user has gone to another program,
// and keys delivered on return would surprise. Under X they wait on while
// the X server gives the keyboard to a window of the program (Qt has yet to
// take in that activation: a loaded machine, where it comes seconds later),
// up to the longest patience.
constexpr auto kPatience = std::chrono::seconds(3);
constexpr auto kLongestPatience = std::chrono::seconds(30);
// How often a delivery is tried again while kept keys wait for the keyboard.
constexpr int kRetryMs = 20;
// Keys kept at most (a key held down through a long wait repeats); later
// ones are dropped.
constexpr size_t kMostKept = 1024;
// The X server's keys noted at most before Qt reads them (Qt reads each
// within its pass over the X events).
constexpr size_t kXKeysNoted = 256;
// The number of keys reported when a window was last shown.
constexpr char kShownAtKey[] = "lv-kept-keys-shown-at";
// Set while a window shown is not yet exposed (not yet on screen).
constexpr char kComingKey[] = "lv-kept-keys-coming";
// Set on a window that shows a message (an error): it takes only keys typed
// into it.
constexpr char kMessageKey[] = "lv-kept-keys-message";

QWindow* TopOf(QWindow* window) {
  while (window != nullptr && window->parent() != nullptr) {
    window = window->parent();
  }
  return window;
}

QWidget* WidgetOf(QWindow* window) {
  if (window == nullptr) {
    return nullptr;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) {
      return w;
    }
  }
  return nullptr;
}

// Whether the X server gives the keyboard to a shown window of the program
// now (false where there is no X server to ask).
bool XKeyboardOnOurs() {
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) {
    return false;
  }
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (reply == nullptr) {
    return false;
  }
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  const QWindowList windows = QGuiApplication::allWindows();
  return std::any_of(windows.begin(), windows.end(), [focus](const QWindow* w) {
    return w->isVisible() && w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == focus;
  });
}

// A message box or the error dialog: a question or an error.
bool IsMessage(QWindow* window) {
  QWidget* widget = WidgetOf(window);
  return widget != nullptr && (qobject_cast<QMessageBox*>(widget) != nullptr || widget->property(kMessageKey).toBool());
}

// A window the user's own command may open, which takes the keys typed
// after that command: a dialog of the program's, not a pop-up, a tooltip, a
// message, or a window the bridge opened for a worker.
bool OpenedByTheUser(QWindow* window) {
  const Qt::WindowType type = window->type();
  if (type != Qt::Dialog && type != Qt::Window) {
    return false;
  }
  QWidget* widget = WidgetOf(window);
  return widget != nullptr && !IsMessage(window) && !IsOpenedForWorker(widget);
}

// A wait holds input back from the window now.
bool Held(QWindow* window) { return InputHeldBack(WidgetOf(window)); }

bool Blocked(QWindow* window) { return QGuiApplicationPrivate::instance()->isWindowBlocked(window); }

uint64_t ShownAt(const QWindow* window) { return window->property(kShownAtKey).toULongLong(); }

// Shown by the program but not yet on screen.
bool Coming(const QWindow* window) { return window->property(kComingKey).toBool(); }

// The window that has the keyboard when the top-level window has it: for a
// pop-up, the window it belongs to (which hands its keys to the pop-up
// while that is open); else the window itself.
QWindow* Holder(QWindow* window) {
  window = TopOf(window);
  for (int depth = 0; window != nullptr && window->type() == Qt::Popup && depth < 8; ++depth) {
    QWindow* up = window->transientParent();
    if (up == nullptr) {
      QWidget* widget = WidgetOf(window);
      if (widget != nullptr && widget->parentWidget() != nullptr) {
        up = widget->parentWidget()->window()->windowHandle();
      }
    }
    if (up == nullptr) {
      break;
    }
    window = TopOf(up);
  }
  return window;
}

// The window that takes keys now: the holder of Qt's focus window, when it
// is shown, no wait holds it and no modal window blocks it; else null (the
// keyboard is on its way, or in another program).
QWindow* Ready() {
  QWindow* focus = Holder(QGuiApplication::focusWindow());
  if (focus == nullptr || !focus->isVisible() || Held(focus) || Blocked(focus)) {
    return nullptr;
  }
  return focus;
}

// The window a kept event is addressed to.
QPointer<QWindow>& AddressOf(Wsi::WindowSystemEvent* event) {
  if (event->type == Wsi::ContextMenu) {
    return static_cast<Wsi::ContextMenuEvent*>(event)->window;
  }
  return static_cast<Wsi::KeyEvent*>(event)->window;
}

std::unique_ptr<Wsi::WindowSystemEvent> CopyOf(const Wsi::WindowSystemEvent* event) {
  if (event->type == Wsi::ContextMenu) {
    return std::make_unique<Wsi::ContextMenuEvent>(*static_cast<const Wsi::ContextMenuEvent*>(event));
  }
  return std::make_unique<Wsi::KeyEvent>(*static_cast<const Wsi::KeyEvent*>(event));
}

// A key or a keyboard's context-menu event, as typed.
struct Typed {
  bool aimed = false;             // typed into a shown window (else type-ahead)
  QPointer<QWindow> meantFor;     // that window (null once deleted)
  QPointer<QWindow> opening;      // a dialog the user's command before it opened, which takes it
  uint64_t number = 0;            // among the keys reported
  Clock::time_point since{};      // since when it waits for a window
  int key = 0;                    // a key event's key and modifiers (0: another event)
  Qt::KeyboardModifiers modifiers{};
  bool press = false;             // a key's press (else its release, or another event)
};

// The mark of a user's command: the number of the key or click that gave
// it (keys after it wait for it) and its own number.
struct CommandMark {
  uint64_t at = 0;
  uint64_t id = 0;
};

struct Kept {
  Typed typed;
  std::unique_ptr<Wsi::WindowSystemEvent> event;
};

class KeptKeys : public QWindowSystemEventHandler {
 public:
  bool sendEvent(Wsi::WindowSystemEvent* event) override {
    if (!IsKeyboards(event)) {
      if (event->type == Wsi::ActivatedWindow && LeftByMistake(*static_cast<Wsi::ActivatedWindowEvent*>(event))) {
        return true;  // dropped: the pop-up menu and its keyboard stay
      }
      if (event->type != Wsi::Mouse) {
        return QWindowSystemEventHandler::sendEvent(event);
      }
      // A dialog a click opens is the user's (keys typed after the click).
      const InputScope click(*this, reported_);
      return QWindowSystemEventHandler::sendEvent(event);
    }
    bool taken = false;
    Guarded(LoopEntry::kEventFilter, [&] { taken = Take(event); });
    // Qt deletes the event it handed over in any case: a kept one is a copy.
    if (taken) {
      return true;
    }
    // A dialog the key opens as Qt processes it (Return on Browse) is the
    // user's.
    const InputScope key(*this, number_);
    return QWindowSystemEventHandler::sendEvent(event);
  }

  // The user gave a command in the window (a menu's item, a toolbar button,
  // a shortcut): its message is handled later. Keys for that window wait
  // behind it; the number of the key (or click) that gave it.
  // Returns the command's mark: the number of the key (or click) that gave
  // it, and the command's own number.
  CommandMark CommandGiven(QWindow* window) {
    const uint64_t at = inInput_ ? inputAt_ : reported_;
    const uint64_t id = ++commandsGiven_;
    commands_.push_back({QPointer<QWindow>(Holder(window)), at, id, Clock::now(), false});
    return {at, id};
  }

  // The command marked so is handled now, by fn: a dialog it opens is the
  // user's.
  void RunCommand(CommandMark mark, const std::function<void()>& fn) {
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.id == mark.id; });
    QPointer<QWindow> window = it != commands_.end() ? it->window : QPointer<QWindow>();
    CommandDone(mark.id);
    const QPointer<QWindow> wasRunning = std::exchange(running_, window);
    const InputScope command(*this, mark.at);
    fn();
    running_ = wasRunning;
  }

  // The command handled now is put off until the program is ready for it:
  // keys typed after it wait behind it again, without a time limit, until
  // the mark returned is run or let go. Nothing outside a user's command.
  std::optional<CommandMark> PutOff() {
    if (!inInput_ || running_.isNull()) {
      return std::nullopt;
    }
    const uint64_t id = ++commandsGiven_;
    commands_.push_back({running_, inputAt_, id, Clock::now(), true});
    return CommandMark{inputAt_, id};
  }

  // The command with that number is handled, or will never be (it opened
  // no dialog, failed, or its window went): keys kept behind it go on.
  void CommandDone(uint64_t id) {
    auto it = std::find_if(commands_.begin(), commands_.end(), [id](const Command& c) { return c.id == id; });
    if (it != commands_.end()) {
      commands_.erase(it);
    }
    Schedule();
  }

  // A command taken at once (Start or Stop) was triggered now, by the key
  // or click Qt processes, or the key the rule took.
  void StartOrStopTaken() { lastStartOrStop_ = std::max(lastStartOrStop_, inInput_ ? inputAt_ : reported_); }

  // The keyboard has come to a window: a dialog the user opened that has it
  // now takes no keys typed from now on in other windows.
  void FocusChanged(QWindow* focus) {
    QWindow* holder = Holder(focus);
    for (Opening& o : openings_) {
      if (o.window.data() == holder && o.until == kOpen) {
        o.until = reported_;
      }
    }
    Schedule();
  }

  // A window is shown: keys reported so far were typed before it opened,
  // and so are those reported until it is on screen.
  void Shown(QWindow* window) {
    window->setProperty(kShownAtKey, QVariant::fromValue<qulonglong>(reported_));
    window->setProperty(kComingKey, true);
    if (inInput_ && OpenedByTheUser(window)) {
      openings_.push_back({QPointer<QWindow>(window), inputAt_, Clock::now()});
    }
  }

  // A window is exposed: once first after it was shown, it is on screen,
  // and the keys reported meanwhile were typed before it was.
  void Exposed(QWindow* window) {
    if (!Coming(window) || !window->isExposed()) {
      return;
    }
    window->setProperty(kShownAtKey, QVariant::fromValue<qulonglong>(reported_));
    window->setProperty(kComingKey, false);
    Schedule();
  }

  // Tries a delivery once the event loop runs again.
  void Schedule() {
    if (scheduled_ || kept_.empty()) {
      return;
    }
    scheduled_ = true;
    QTimer::singleShot(0, RuntimeObjectOrApp(), Guard(LoopEntry::kTimer, [this] { Deliver(); }));
  }

  // A wait has ended: the keys it held wait for their window from now on.
  void WaitEnded() {
    for (Kept& k : kept_) {
      k.typed.since = Clock::now();
    }
    Schedule();
  }

  // A command the user gave is still to be handled, or a dialog it opened
  // has yet to get the keyboard: keys typed now are type-ahead for it, also
  // those the X server gives the menu that gave the command after the menu
  // is gone.
  bool TypingAhead() const {
    return !commands_.empty() ||
           std::any_of(openings_.begin(), openings_.end(), [](const Opening& o) { return o.until == kOpen; });
  }

  // The program's windows are going: kept keys have nowhere to go.
  void Drop() {
    kept_.clear();
    commands_.clear();
    openings_.clear();
    running_.clear();
  }

  // Keys kept or handed back to Qt and not yet processed.
  size_t Pending() const { return kept_.size() + onTheirWay_.size(); }

  // Under X: the X server gave a key to the X window (seen before Qt reads
  // the key and chooses its own window for it).
  void NoteXKey(uint32_t xWindow, uint32_t time, uint32_t code, bool press) {
    xKeys_.push_back(XKey{xWindow, time, code, press});
    if (xKeys_.size() > kXKeysNoted) {
      xKeys_.pop_front();
    }
  }

 private:
  // Qt's X11 plugin reports that no window of the program is active when,
  // 400 ms after a window of the program lost the keyboard, it has not heard
  // which window got it; Qt then takes the program as left and closes every
  // pop-up menu. On a loaded machine the news of a pop-up menu's keyboard
  // comes later than that, and the menu the user opened would close under
  // them. While a pop-up is open and the X server still gives the keyboard
  // to a shown window of the program, that report is not believed (the
  // menu's own activation follows); once the keyboard is in another
  // program, it goes through and the menu closes.
  static bool LeftByMistake(const Wsi::ActivatedWindowEvent& event) {
    bool mistaken = false;
    Guarded(LoopEntry::kEventFilter, [&] {
      mistaken = event.activated.isNull() && QApplication::activePopupWidget() != nullptr && XKeyboardOnOurs();
    });
    return mistaken;
  }

  static bool IsKeyboards(const Wsi::WindowSystemEvent* event) {
    if (event->type == Wsi::Key) {
      const QEvent::Type t = static_cast<const Wsi::KeyEvent*>(event)->keyType;
      return t == QEvent::KeyPress || t == QEvent::KeyRelease;
    }
    return event->type == Wsi::ContextMenu && !static_cast<const Wsi::ContextMenuEvent*>(event)->mouseTriggered;
  }

  // Whether the event is kept (true) or goes on to Qt now (false).
  bool Take(Wsi::WindowSystemEvent* event) {
    if (auto ours = onTheirWay_.find(event); ours != onTheirWay_.end()) {
      number_ = ours->second.number;
      Typed typed = std::move(ours->second);
      onTheirWay_.erase(ours);
      return Returned(event, std::move(typed));
    }
    QPointer<QWindow>& address = AddressOf(event);
    QWindow* window = TopOf(address.data() != nullptr ? address.data() : QGuiApplication::focusWindow());
    Typed typed;
    typed.number = number_ = ++reported_;
    typed.since = Clock::now();
    if (event->type == Wsi::Key) {
      typed.key = static_cast<const Wsi::KeyEvent*>(event)->key;
      typed.modifiers = static_cast<const Wsi::KeyEvent*>(event)->modifiers;
      typed.press = static_cast<const Wsi::KeyEvent*>(event)->keyType == QEvent::KeyPress;
    }
    // Start's or Stop's key, or Space on its button, in the window the
    // user typed it into.
    CommandKey command;
    QWindow* into = window;
    if (event->type == Wsi::Key) {
      const auto& key = *static_cast<const Wsi::KeyEvent*>(event);
      if (const auto source = TypedInto(key)) {
        into = TopOf(*source);
      }
      if (into == nullptr || into->type() != Qt::Popup) {  // a pop-up menu's keys stay with it
        command = CommandKeyOf(into, key.key, key.modifiers);
      }
    }
    KeyMoment moment;
    moment.meaning = MeaningOf(command);
    moment.intoMainWindow = command.intoFrame;
    moment.mainWindowBlocked = command.frameBlocked;
    moment.modalOpen = command.frameBlocked || QGuiApplication::modalWindow() != nullptr;
    moment.laterStartOrStopTaken = typed.number <= lastStartOrStop_;
    if (moment.meaning == KeyMeaning::kSpaceOnStartOrStop) {
      window = into;  // the main window, whichever window Qt chose
    }
    moment.noWindow = window == nullptr;
    if (window != nullptr && window->type() == Qt::Popup && !window->isVisible() &&
        qobject_cast<QMenu*>(WidgetOf(window)) == nullptr && Holder(window) != window &&
        Holder(window)->isVisible()) {
      // A list that closed under the keys typed into it (a name box's
      // completions, a combo box's list): they were the window's it
      // belongs to, whose field has the keyboard.
      address = Holder(window);
      window = address.data();
    }
    if (window != nullptr && window->type() == Qt::Popup && !window->isVisible()) {
      // A pop-up menu's keys (an Escape typed again, a Tab) go with it,
      // never to the window beneath; but those typed after the item it
      // gave its command by are the user's type-ahead.
      moment.intoClosedPopup = true;
      moment.behindCommand =
          AfterCommand(Holder(window), typed.number) || OpeningFor(typed.number, nullptr) != nullptr;
    } else if (window != nullptr) {
      typed.aimed = window->isVisible();
      moment.intoHidden = !typed.aimed;
      if (typed.aimed) {
        typed.meantFor = window;
        moment.windowHeld = Held(window);
        // Space judges the button the keyboard is on: only keys that may
        // move the keyboard or act count before it.
        moment.earlierKept = moment.meaning == KeyMeaning::kSpaceOnStartOrStop
                                 ? Behind(window, typed.number, true, true)
                                 : Behind(window, typed.number, true);
        // Behind a command given before it, or for the dialog such a
        // command opened.
        moment.behindCommand =
            AfterCommand(Holder(window), typed.number) || Destination(typed) != Holder(window);
      }
    }
    switch (DecideKey(moment)) {
      case KeyFate::kActNow:
        return false;
      case KeyFate::kTakeAtOnce: {
        const InputScope key(*this, typed.number);
        TakeCommandKey(command, static_cast<const Wsi::KeyEvent*>(event)->keyType == QEvent::KeyPress);
        return true;
      }
      case KeyFate::kDrop:
        return true;
      case KeyFate::kKeep:
        break;
    }
    Keep(*event, std::move(typed));
    Schedule();
    return true;
  }

  static KeyMeaning MeaningOf(const CommandKey& command) {
    if (command.command == nullptr) {
      return KeyMeaning::kOther;
    }
    return command.space ? KeyMeaning::kSpaceOnStartOrStop : KeyMeaning::kStartOrStopKey;
  }

  // The window the X server gave the key to (null for one gone), for a key
  // that came from the X server; nothing for another.
  std::optional<QWindow*> TypedInto(const Wsi::KeyEvent& key) {
    const bool press = key.keyType == QEvent::KeyPress;
    for (auto it = xKeys_.begin(); it != xKeys_.end(); ++it) {
      if (it->time == key.timestamp && it->code == key.nativeScanCode && it->press == press) {
        const uint32_t xWindow = it->window;
        xKeys_.erase(xKeys_.begin(), it + 1);  // the earlier ones Qt let go
        for (QWindow* w : QGuiApplication::allWindows()) {
          if (w->handle() != nullptr && static_cast<uint32_t>(w->winId()) == xWindow) {
            return w;
          }
        }
        return nullptr;
      }
    }
    return std::nullopt;
  }

  // One of ours, handed back to Qt's queue, comes to be processed.
  bool Returned(Wsi::WindowSystemEvent* event, Typed typed) {
    QWindow* to = typed.meantFor.data();
    if (to == nullptr || !to->isVisible() || Blocked(to)) {
      return true;  // a key before it closed the window or opened a dialog over it: dropped
    }
    // At its turn: the keys before it have acted.
    KeyMoment moment;
    CommandKey command;
    if (event->type == Wsi::Key) {
      const auto& key = *static_cast<const Wsi::KeyEvent*>(event);
      command = CommandKeyOf(to, key.key, key.modifiers);
    }
    moment.meaning = MeaningOf(command);
    moment.intoMainWindow = command.intoFrame;
    moment.mainWindowBlocked = command.frameBlocked;
    moment.modalOpen = command.frameBlocked || QGuiApplication::modalWindow() != nullptr;
    moment.laterStartOrStopTaken = typed.number <= lastStartOrStop_;
    moment.windowHeld = Held(to);
    moment.earlierKept = Behind(to, typed.number, false, moment.meaning == KeyMeaning::kSpaceOnStartOrStop);
    const KeyFate fate = DecideKey(moment);
    if (fate == KeyFate::kKeep) {
      // A key before it began a wait there: kept again, in its place.
      typed.since = Clock::now();
      Keep(*event, std::move(typed));
      Schedule();
      return true;
    }
    if (onTheirWay_.empty()) {
      Schedule();  // those kept meanwhile
    }
    if (fate == KeyFate::kTakeAtOnce) {
      const InputScope key(*this, typed.number);
      TakeCommandKey(command, static_cast<const Wsi::KeyEvent*>(event)->keyType == QEvent::KeyPress);
    }
    return fate != KeyFate::kActNow;
  }

  // Whether a key numbered so, for the window, must come behind keys kept
  // (or, for a new key, on their way) that are earlier and may go there;
  // where onlyActing, behind such keys that may act: a press, other than
  // Shift's, Control's or Meta's alone (Alt's opens the menu bar).
  bool Behind(QWindow* window, uint64_t number, bool onTheirWayToo, bool onlyActing = false) {
    QWindow* const holder = Holder(window);
    auto counts = [onlyActing](const Typed& t) {
      return !onlyActing || (t.press && t.key != Qt::Key_Shift && t.key != Qt::Key_Control && t.key != Qt::Key_Meta);
    };
    for (Kept& k : kept_) {
      if (k.typed.number < number && counts(k.typed) && (!k.typed.aimed || Destination(k.typed) == holder)) {
        return true;
      }
    }
    if (onTheirWayToo) {
      for (const auto& [address, typed] : onTheirWay_) {
        if (counts(typed) && Holder(typed.meantFor.data()) == holder) {
          return true;
        }
      }
    }
    return false;
  }

  // Keeps a copy in the order typed; dropped when too many are kept.
  void Keep(const Wsi::WindowSystemEvent& event, Typed typed) {
    if (kept_.size() >= kMostKept) {
      return;
    }
    auto at = std::upper_bound(kept_.begin(), kept_.end(), typed.number,
                               [](uint64_t n, const Kept& k) { return n < k.typed.number; });
    kept_.insert(at, Kept{std::move(typed), CopyOf(&event)});
  }

  enum class Verdict { kDeliver, kWait, kWaitForItsWait, kDrop };

  // Where the rule sends the kept key now; `to` is its window when delivered.
  Verdict Judge(Typed& typed, QWindow* ready, QWindow** to) {
    QWindow* const destination = Destination(typed);
    QWindow* const opening = typed.opening.data();
    if (opening != nullptr && destination == opening) {
      // For the dialog the user's command opened: once it has the keyboard.
      if (Held(opening)) {
        return Verdict::kWaitForItsWait;
      }
      if (ready != Holder(opening) || Coming(opening)) {
        return Verdict::kWait;
      }
      *to = opening;
      return Verdict::kDeliver;
    }
    if (AfterCommand(destination, typed.number)) {
      return Verdict::kWaitForItsWait;  // the command's message comes first
    }
    if (typed.aimed) {
      QWindow* meant = typed.meantFor.data();
      if (meant == nullptr || !meant->isVisible()) {
        return Verdict::kDrop;  // it closed
      }
      if (Held(meant)) {
        return Verdict::kWaitForItsWait;
      }
      if (ready == nullptr) {
        return Verdict::kWait;  // the keyboard is on its way
      }
      *to = meant;
      // Else another window took the keyboard.
      return ready == Holder(meant) ? Verdict::kDeliver : Verdict::kDrop;
    }
    if (ready == nullptr || Coming(ready)) {
      return Verdict::kWait;  // the keyboard, or the window, is on its way
    }
    *to = ready;
    return ShownAt(ready) >= typed.number ? Verdict::kDrop : Verdict::kDeliver;
  }

  void Deliver() {
    scheduled_ = false;
    if (!onTheirWay_.empty()) {
      if (Clock::now() - sentAt_ <= kPatience) {
        RetryLater();  // the last one on its way schedules the next delivery too
        return;
      }
      onTheirWay_.clear();  // Qt let them go without processing them
    }
    QWindow* const ready = Ready();
    const Clock::time_point now = Clock::now();
    std::vector<Kept> sending;
    std::vector<QWindow*> waiting;  // windows earlier keys still wait for
    bool aheadWaits = false;        // an earlier type-ahead key waits: it may go anywhere
    bool retry = false;
    int keyboardOnOurs = -1;  // asked of the X server once, when first needed
    for (auto it = kept_.begin(); it != kept_.end();) {
      QWindow* to = nullptr;
      Verdict verdict = Judge(it->typed, ready, &to);
      if (verdict == Verdict::kWait && now - it->typed.since > kPatience) {
        if (keyboardOnOurs < 0) {
          keyboardOnOurs = XKeyboardOnOurs() ? 1 : 0;
        }
        if (keyboardOnOurs == 0 || now - it->typed.since > kLongestPatience) {
          verdict = Verdict::kDrop;  // no window of the program took the keyboard
        }
      }
      if (verdict == Verdict::kDeliver &&
          (aheadWaits || std::find(waiting.begin(), waiting.end(), Holder(to)) != waiting.end())) {
        verdict = Verdict::kWait;  // behind an earlier key that may still go there
      }
      switch (verdict) {
        case Verdict::kDeliver:
          it->typed.meantFor = to;
          it->typed.aimed = true;
          sending.push_back(std::move(*it));
          it = kept_.erase(it);
          continue;
        case Verdict::kDrop:
          it = kept_.erase(it);
          continue;
        case Verdict::kWait:
          retry = true;
          [[fallthrough]];
        case Verdict::kWaitForItsWait:
          if (it->typed.aimed || it->typed.opening) {
            waiting.push_back(Destination(it->typed));
          } else {
            aheadWaits = true;
          }
          ++it;
          continue;
      }
    }
    if (retry) {
      RetryLater();
    }
    if (sending.empty()) {
      return;
    }
    // Into Qt's queue of window-system events, behind what it holds now;
    // keys read meanwhile are kept behind these when they come.
    sentAt_ = now;
    for (Kept& k : sending) {
      QPointer<QWindow>& address = AddressOf(k.event.get());
      address = k.typed.meantFor;
      k.event->flags &= ~Wsi::WindowSystemEvent::NullWindow;
      onTheirWay_.emplace(k.event.get(), std::move(k.typed));
      Wsi::windowSystemEventQueue.append(k.event.release());
    }
    if (QAbstractEventDispatcher* dispatcher = QGuiApplicationPrivate::qt_qpa_core_dispatcher()) {
      dispatcher->wakeUp();
    }
  }

  void RetryLater() {
    if (scheduled_) {
      return;
    }
    scheduled_ = true;
    QTimer::singleShot(kRetryMs, RuntimeObjectOrApp(), Guard(LoopEntry::kTimer, [this] { Deliver(); }));
  }

  static QObject* RuntimeObjectOrApp() {
    QObject* runtime = RuntimeObject();
    return runtime != nullptr ? runtime : QCoreApplication::instance();
  }

  // While Qt processes a key or a click, or the main window handles the
  // command one gave: that input's number (the keys reported by then).
  class InputScope {
   public:
    InputScope(KeptKeys& keys, uint64_t at) : keys_(keys), was_(keys.inInput_), wasAt_(keys.inputAt_) {
      keys_.inInput_ = true;
      keys_.inputAt_ = at;
    }
    ~InputScope() {
      keys_.inInput_ = was_;
      keys_.inputAt_ = wasAt_;
    }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

   private:
    KeptKeys& keys_;
    bool was_;
    uint64_t wasAt_;
  };

  // A command given and not yet handled: the window it was given in, and
  // the number of the key or click that gave it.
  struct Command {
    QPointer<QWindow> window;
    uint64_t at = 0;
    uint64_t id = 0;
    Clock::time_point since{};
    bool putOff = false;  // held by the program until it is ready: no time limit
  };
  // A dialog the user's command opened: keys typed after `after` (the
  // command's input) and up to `until` (the keys reported when it got the
  // keyboard) are its.
  static constexpr uint64_t kOpen = ~uint64_t{0};
  struct Opening {
    QPointer<QWindow> window;
    uint64_t after = 0;
    Clock::time_point since{};
    uint64_t until = kOpen;
  };

  // Whether a command given in the window before the key is still to be
  // handled (for type-ahead, null: in any window). A command whose message
  // never came (the program ending) is forgotten after the longest patience.
  bool AfterCommand(QWindow* holder, uint64_t number) {
    const Clock::time_point now = Clock::now();
    std::erase_if(commands_, [&](const Command& c) { return !c.putOff && now - c.since > kLongestPatience; });
    return std::any_of(commands_.begin(), commands_.end(), [&](const Command& c) {
      return c.at < number && (holder == nullptr || c.window.data() == holder);
    });
  }

  // The dialog the user's command opened before the key was typed, if the
  // key came before that dialog had the keyboard (or null); `besides` is
  // the window the key was typed into, which takes it itself when it is
  // that dialog. A dialog that never gets the keyboard takes no keys typed
  // past the longest patience.
  QWindow* OpeningFor(uint64_t number, QWindow* besides) {
    const Clock::time_point now = Clock::now();
    for (Opening& o : openings_) {
      if (o.until == kOpen && now - o.since > kLongestPatience) {
        o.until = reported_;
      }
    }
    std::erase_if(openings_, [&](const Opening& o) {
      return o.window.isNull() || !o.window->isVisible() || (o.until != kOpen && now - o.since > kLongestPatience);
    });
    QWindow* found = nullptr;
    for (const Opening& o : openings_) {
      if (o.after < number && number <= o.until && o.window.data() != Holder(besides)) {
        found = o.window.data();  // the last one opened before the key
      }
    }
    return found;
  }

  // Where a kept key goes: the dialog the user's command opened before it
  // (noted once found), else the window it was typed into (null for
  // type-ahead).
  QWindow* Destination(Typed& typed) {
    if (typed.opening.isNull()) {
      if (QWindow* opening = OpeningFor(typed.number, typed.meantFor.data())) {
        typed.opening = opening;
      }
    }
    if (QWindow* opening = typed.opening.data(); opening != nullptr && opening->isVisible()) {
      return opening;
    }
    return typed.aimed ? Holder(typed.meantFor.data()) : nullptr;
  }

  std::deque<Kept> kept_;  // in the order typed
  // Handed to Qt's queue and not yet come back to the handler. An address
  // is taken out when its event comes, before Qt deletes it, so a later
  // event at the same address is never taken for one of ours.
  std::unordered_map<const void*, Typed> onTheirWay_;
  uint64_t reported_ = 0;  // keys reported so far
  // The X server's keys not yet read by Qt: window, time, key code.
  struct XKey {
    uint32_t window;
    uint32_t time;
    uint32_t code;
    bool press;
  };
  std::deque<XKey> xKeys_;
  uint64_t number_ = 0;    // the number of the key Take saw last
  bool inInput_ = false;
  uint64_t inputAt_ = 0;
  std::vector<Command> commands_;
  uint64_t commandsGiven_ = 0;
  QPointer<QWindow> running_;     // the window of the user's command handled now
  uint64_t lastStartOrStop_ = 0;  // the input that gave the last Start or Stop taken
  std::vector<Opening> openings_;
  bool scheduled_ = false;
  Clock::time_point sentAt_{};  // when the last ones were handed to Qt
};

KeptKeys* g_kept = nullptr;  // created once, installed for the process's life

// Notes when each window is shown and when it is first on screen (the
// number of keys reported by then).
class ShowWatch : public QObject {
 public:
  // Sits on the application object, so every event of the GUI thread
  // passes: it decides on the receiver first and reads nothing of an event
  // that is not a window's (a worker's posted call is handed over to the
  // GUI thread only where the runtime takes it). The expose is Qt's own
  // event to the window, sent where Qt processes the window system's
  // report in its queue, so it counts in the keys' order however Qt
  // delivered the report.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWindowType() || (event->type() != QEvent::Show && event->type() != QEvent::Expose)) {
      return false;
    }
    if (event->type() == QEvent::Expose) {
      Guarded(LoopEntry::kEventFilter, [watched] { g_kept->Exposed(static_cast<QWindow*>(watched)); });
      return false;
    }
    Guarded(LoopEntry::kEventFilter, [watched] {
      auto* window = static_cast<QWindow*>(watched);
      g_kept->Shown(window);
      if (window->type() == Qt::Popup && window->handle() != nullptr) {
        NotePopup(static_cast<uint32_t>(window->winId()));
      }
    });
    return false;
  }
  static bool WasPopup(uint32_t id) { return std::find(popups_.begin(), popups_.end(), id) != popups_.end(); }

 private:
  static void NotePopup(uint32_t id) {
    if (WasPopup(id)) {
      return;
    }
    popups_.push_back(id);
    if (popups_.size() > 64) {
      popups_.pop_front();
    }
  }
  static inline std::deque<uint32_t> popups_;  // X windows of the last pop-ups shown
};

// Keys the X server addressed to a window of the program that is gone
// already (a question deleted as soon as it was answered, before the window
// manager moved the keyboard on): Qt finds no window for them and drops
// them unseen. They are readdressed to a window kept hidden for this alone,
// so that Qt reports them as keys for a window that is not shown, and the
// handler above keeps them as type-ahead. A deleted pop-up menu's keys are
// left to go with it. Every key's own X window is noted first: the window
// the user typed it into (KeptKeys::TypedInto).
class KeysForGoneWindows : public QAbstractNativeEventFilter {
 public:
  explicit KeysForGoneWindows(QWindow* postBox) : postBox_(postBox) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == QByteArrayLiteral("xcb_generic_event_t")) {
      Guarded(LoopEntry::kEventFilter, [&] { Readdress(message); });
    }
    return false;  // Qt goes on with it, readdressed or not
  }

 private:
  void Readdress(void* message) {
    using Key = xcb_key_press_event_t;  // a release has the same layout
    static_assert(sizeof(Key) == 32, "an X event is 32 bytes");
    Key key;  // every X event is at least 32 bytes
    CopyHandedOver(&key, message, sizeof key);
    const uint8_t kind = key.response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) {
      return;
    }
    g_kept->NoteXKey(key.event, key.time, key.detail, kind == XCB_KEY_PRESS);
    if (!postBox_ || postBox_->handle() == nullptr) {
      return;
    }
    for (QWindow* w : QGuiApplication::allWindows()) {
      if (w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == key.event) {
        return;  // a window Qt knows
      }
    }
    if (ShowWatch::WasPopup(key.event) && !g_kept->TypingAhead()) {
      return;  // a pop-up menu's: Qt drops them with it
    }
    const auto to = static_cast<xcb_window_t>(postBox_->winId());
    CopyHandedOver(static_cast<char*>(message) + offsetof(Key, event), &to, sizeof to);
  }

  QPointer<QWindow> postBox_;
};

}  // namespace

void KeepKeysAcrossWaits() {
  if (g_kept != nullptr) {
    return;
  }
  g_kept = new KeptKeys();
  Wsi::installWindowSystemEventHandler(g_kept);
  QCoreApplication::instance()->installEventFilter(new ShowWatch());
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* postBox = new QWindow();
    postBox->setObjectName(QStringLiteral("lv-kept-keys"));
    postBox->create();  // an X window, never shown
    QCoreApplication::instance()->installNativeEventFilter(new KeysForGoneWindows(postBox));
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The window manager gives the next window the keyboard.
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                     Guard(LoopEntry::kSlot, [](QWindow* focus) { g_kept->FocusChanged(focus); }));
  }
}

void DropKeptKeys() {
  if (g_kept != nullptr) {
    g_kept->Drop();
  }
}

size_t PendingKeptKeys() { return g_kept != nullptr ? g_kept->Pending() : 0; }

namespace {

// The mark of a user's command, which travels with its message to the
// thread that handles it (GUI thread: made and read there). Whoever holds
// it last lets it go: the handler once the command is handled (it failed,
// or opened nothing), the queue that drops the message of a window gone,
// or the thread that ends; then keys kept behind the command go on.
std::shared_ptr<const void> MarkOf(CommandMark given) {
  return std::shared_ptr<const CommandMark>(new CommandMark{given}, [](const CommandMark* mark) {
    const uint64_t done = mark->id;
    delete mark;
    // From any thread, and never inside what Qt is doing now; dropped once
    // the runtime has ended (the keys with it).
    if (!PostToGuiThread([done] { g_kept->CommandDone(done); }) && IsGuiThread() &&
        QCoreApplication::instance() != nullptr) {
      g_kept->CommandDone(done);  // the runtime not started yet, or ended
    }
  });
}

}  // namespace

std::shared_ptr<const void> UsersCommandFor(QWindow* window) {
  return g_kept != nullptr ? MarkOf(g_kept->CommandGiven(window)) : nullptr;
}

void RunForUsersCommand(const std::shared_ptr<const void>& command, const std::function<void()>& fn) {
  if (g_kept == nullptr || command == nullptr) {
    fn();
    return;
  }
  g_kept->RunCommand(*static_cast<const CommandMark*>(command.get()), fn);
}

void StartOrStopTaken() {
  if (g_kept != nullptr) {
    g_kept->StartOrStopTaken();
  }
}

void RunUsersCommand(QWindow* window, std::function<void()> handle) {
  std::shared_ptr<const void> command = UsersCommandFor(window);
  // Not posted: the mark's release lets the keys go on.
  PostToGuiThread([command, handle] { RunForUsersCommand(command, handle); });
}

void MarkAsMessage(QWidget* window) { window->setProperty(kMessageKey, true); }

void HandBackKeptKeys() {
  if (g_kept != nullptr) {
    g_kept->WaitEnded();
  }
}

}  // namespace lv::gui_internal

namespace lv {

std::shared_ptr<const void> PutOffUsersCommand() {
  if (gui_internal::g_kept == nullptr) {
    return nullptr;
  }
  const std::optional<gui_internal::CommandMark> mark = gui_internal::g_kept->PutOff();
  return mark ? gui_internal::MarkOf(*mark) : nullptr;
}

void RunPutOffCommand(const std::shared_ptr<const void>& mark, const std::function<void()>& fn) {
  gui_internal::RunForUsersCommand(mark, fn);
}

}  // namespace lv
