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
//   into the main window while the program      the same, once it is ready (HoldMainWindowKeys):
//   starts                                      the start-up holds it as a wait does
//   after the key that closed a window, before  where the keyboard goes next (type-ahead, as
//   the next one has the keyboard (addressed    after a save's Yes), unless that window opened
//   to a window that is hidden or destroyed,    after the key: then nowhere
//   or to a list of completions that closed
//   with it)
//   after the key or click that gave a command  into the dialog the command opened (a file
//   that opens a dialog, before that dialog     dialog, a sheet, Connect), once it has the
//   has the keyboard (into the window the       keyboard, in the order typed; never into a
//   command was given in, the menu that gave    message box (a question or an error) that came
//   it, or ahead of the command's message)      on screen after the key. Shown by the window
//                                               manager without the keyboard (it stays on the
//                                               window the dialog blocks): into the dialog
//                                               after 3 s all the same, and so do the keys
//                                               typed after them into the window it blocks
//   into a window opened inside the wait        there at once
//   (a worker's question)
//   while the user is in another program        nowhere: kept keys that no window of the program
//                                               takes within 3 s are dropped (under X, not while
//                                               the X server gives the keyboard to a window of the
//                                               program that Qt has yet to hear of: up to 30 s)
//   into a pop-up menu, open or just closed     with the menu, as Qt has it (never readdressed);
//                                               but typed after the key that chose the menu's
//                                               item, type-ahead for the dialog its command
//                                               opens, also when kept until that key acted
//   into a frame, held or not: the key of a     nowhere: the command is run at once, ahead of
//   command taken at once (F5 Start, Shift+F5   any keys kept (it only posts its message), and
//   Stop)                                       its release goes with it; nothing while a modal
//                                               window of the program is open. F5 typed behind
//                                               a command still to be handled waits for it, as
//                                               the keys after that command do, then for the
//                                               keys typed before it for a modeless window the
//                                               command opened (a sheet), never for that window
//                                               to get the keyboard: it is taken in the frame;
//                                               Shift+F5 never waits (also typed into the menu
//                                               that gave the command): it stops at once
//   into a frame: Space on the focused button   the same, unless a key before it is kept or a
//   of such a command                           command before it waits: then kept, and judged
//                                               at its turn; a Start or Stop taken after it
//                                               was typed wins
//   into another window of the program (a       the same, as the key of the main window's
//   sheet, held or not, one closing or gone,    command: no such window uses these keys; with a
//   or an open list of one, a drop-down's):     modal window open, that window's own key
//   a frame command's key (F5, Shift+F5)
//
// Which of these a key meets is the one rule of key_fate.cpp, asked with
// the facts of the key's moment.
//
// Which window a key was typed into is, under X, the window the X server
// gave it to. Qt sends a key to the window it last heard had the keyboard,
// which may be a window that took the keyboard after the key was typed (a
// sheet just opened): a Start or Stop typed into the main window stays the
// main window's. Whether a wait froze that window when the key was typed
// is the X server's word too: Qt may read keys typed during a wait only
// after the wait has ended (and the window closed), so each wait, as it
// ends, sends itself a mark through the X server, which comes behind every
// key typed until then (x_keyboard.cpp).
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
// dialog, failed, or dropped with its window) the keys behind it go on.
// Such a dialog that the window manager showed without the keyboard, once
// it has taken its keys after their patience, also takes the keys typed
// later into the window it blocks, for as long as Qt sees the keyboard
// there. A message box and the error dialog are never opened "by the
// user": what they ask is answered only by keys typed once they are on
// screen.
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
// The handler's parts, each in a file of its own: what becomes of a key at
// its moment, the one rule (key_fate.cpp); the commands keys wait behind
// and the dialogs they open (users_commands.cpp); the X server's view of
// the keyboard (x_keyboard.cpp); the windows as the handler sees them
// (key_windows.cpp). This file keeps keys and hands them back.
//
// Everything here runs on the GUI thread: Qt hands window-system events to
// the handler from its event processing there.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/key_fate.h"
#include "platform/gui/key_windows_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/gui/users_commands_qt.h"
#include "platform/gui/x_keyboard_qt.h"

namespace lv::gui_internal {

using namespace keys;  // NOLINT: the handler's own parts

namespace {

// Each key's fate as the handler decides it, for finding where a key went
// (QT_LOGGING_RULES="lv.keys.debug=true"); silent otherwise.
Q_LOGGING_CATEGORY(lcKeys, "lv.keys", QtWarningMsg)

// A window as the log names it: its title, or its widget's class, and its
// X window.
QString Named(const QWindow* window) {
  if (window == nullptr) {
    return QStringLiteral("none");
  }
  QString name = window->title();
  if (name.isEmpty()) {
    const QWidget* widget = WidgetOf(const_cast<QWindow*>(window));
    name = widget != nullptr ? QString::fromLatin1(widget->metaObject()->className()) : window->objectName();
  }
  const qulonglong id = window->handle() != nullptr ? static_cast<qulonglong>(window->winId()) : 0;
  return QStringLiteral("\"%1\"/0x%2%3").arg(name).arg(id, 0, 16).arg(window->isVisible() ? "" : " hidden");
}

// How often a delivery is tried again while kept keys wait for the keyboard.
constexpr int kRetryMs = 20;
// Keys kept at most (a key held down through a long wait repeats); later
// ones are dropped.
constexpr size_t kMostKept = 1024;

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

// What becomes of a kept key at a delivery.
enum class Verdict { kNone, kDeliver, kWait, kWaitForItsWait, kDrop };

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kDeliver:
      return "deliver";
    case Verdict::kWait:
      return "wait";
    case Verdict::kWaitForItsWait:
      return "wait for its wait";
    case Verdict::kDrop:
      return "drop";
    case Verdict::kNone:
      break;
  }
  return "none";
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
  Verdict verdict = Verdict::kNone;  // the last delivery's, for the log
};

struct Kept {
  Typed typed;
  std::unique_ptr<Wsi::WindowSystemEvent> event;
};

class KeptKeys : public QWindowSystemEventHandler {
 public:
  bool sendEvent(Wsi::WindowSystemEvent* event) override {
    if (!IsKeyboards(event)) {
      if (event->type == Wsi::ActivatedWindow) {
        auto* activation = static_cast<Wsi::ActivatedWindowEvent*>(event);
        if (LeftByMistake(*activation)) {
          return true;  // dropped: the pop-up menu and its keyboard stay
        }
        QWindow* const reported = activation->activated.data();
        if (QWindow* active = ActiveForTheXServer(*activation)) {
          activation->activated = active;  // "none active", while the X server gives it the keyboard
        }
        qCDebug(lcKeys).noquote() << "activated" << Named(reported) << "taken as"
                                  << Named(activation->activated.data());
      }
      if (event->type != Wsi::Mouse) {
        return QWindowSystemEventHandler::sendEvent(event);
      }
      // A dialog a click opens is the user's (keys typed after the click).
      const UsersCommands::InputScope click(commands_, reported_);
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
    const UsersCommands::InputScope key(commands_, number_);
    return QWindowSystemEventHandler::sendEvent(event);
  }

  // The user gave a command in the window (a menu's item, a toolbar button,
  // a shortcut): its message is handled later, and keys for that window
  // wait behind it (users_commands_qt.h).
  UsersCommands& Commands() { return commands_; }
  uint64_t Reported() const { return reported_; }

  // A command taken at once (Start or Stop) was triggered now, by the key
  // or click Qt processes, or the key the rule took.
  void StartOrStopTaken() {
    lastStartOrStop_ = std::max(lastStartOrStop_, commands_.InInput() ? commands_.InputAt() : reported_);
  }

  // The keyboard has come to a window. Keys the X server gave to other
  // windows before it, read with the activation but handed on by Qt after
  // it, were typed before the window had the keyboard.
  void FocusChanged(QWindow* focus) {
    QWindow* holder = Holder(focus);
    commands_.FocusCame(holder, reported_ + xKeys_.UnreportedBesides(holder));
    Schedule();
  }

  // A window is shown: keys reported so far were typed before it opened,
  // and so are those reported until it is on screen.
  void Shown(QWindow* window) {
    NoteShownAt(window, reported_, true);
    commands_.Shown(window);
    NotePopupShown(window);
  }

  // A window is exposed: once first after it was shown, it is on screen,
  // and the keys reported meanwhile were typed before it was.
  void Exposed(QWindow* window) {
    if (!Coming(window) || !window->isExposed()) {
      return;
    }
    NoteShownAt(window, reported_, false);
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

  // The program's windows are going: kept keys have nowhere to go.
  void Drop() {
    kept_.clear();
    commands_.Drop();
  }

  // Keys kept or handed back to Qt and not yet processed.
  size_t Pending() const { return kept_.size() + onTheirWay_.size(); }

  XKeyLog& XKeys() { return xKeys_; }

 private:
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
    bool typedIntoAFrozenWindow = false;
    if (event->type == Wsi::Key) {
      const auto& key = *static_cast<const Wsi::KeyEvent*>(event);
      if (const auto source = xKeys_.TypedInto(key)) {
        into = TopOf(source->window);
        typedIntoAFrozenWindow = source->frozen;
      }
      if (into != nullptr && into->type() == Qt::Popup && !into->isVisible() &&
          qobject_cast<QMenu*>(WidgetOf(into)) == nullptr) {
        into = nullptr;  // a list of completions that has closed: no window's key
      }
      if (ListOfAClosedWindow(into)) {
        // A list (a name box's completions) that still holds the keyboard
        // for a dialog that has closed: keys typed there after the key that
        // closed the dialog are for where the keyboard goes next.
        into = Holder(into);
        if (ListOfAClosedWindow(window)) {
          address = into;
          event->flags &= ~Wsi::WindowSystemEvent::NullWindow;
          window = into;
        }
      }
      if (into == nullptr || into->type() != Qt::Popup) {  // a pop-up menu's keys stay with it
        command = CommandKeyOf(into, key.key, key.modifiers);
      } else if (ClosedMenu(into)) {
        // A Stop typed into a menu that has closed (with the item that gave
        // its command) is the frame's, as typed there: it stops, and never
        // goes on to the dialog that command opens.
        const CommandKey stop = CommandKeyOf(Holder(into), key.key, key.modifiers);
        if (stop.overtakes) {
          command = stop;
        }
      } else if (into->isVisible() && qobject_cast<QMenu*>(WidgetOf(into)) == nullptr) {
        // An open list (a drop-down list's, a name box's completions) has
        // no use for Start's and Stop's keys: they are its window's, as
        // typed there (a Stop typed while a sheet's list is open stops).
        command = CommandKeyOf(Holder(into), key.key, key.modifiers);
      }
    }
    KeyMoment moment;
    moment.meaning = MeaningOf(command);
    moment.intoMainWindow = command.intoFrame;
    moment.mainWindowBlocked = command.frameBlocked;
    moment.modalOpen = command.frameBlocked || QGuiApplication::modalWindow() != nullptr || AnyHeldByItsDialog();
    moment.laterStartOrStopTaken = typed.number <= lastStartOrStop_;
    moment.overtakesCommands = command.overtakes;
    if (moment.meaning == KeyMeaning::kSpaceOnStartOrStop) {
      window = into;  // the main window, whichever window Qt chose
    }
    // Typed into a window a wait froze, and read by Qt only after the wait
    // had ended: the window's, as if read during the wait. It waits for the
    // window's turn, and goes nowhere if the window closed meanwhile (never
    // on to where the keyboard went next, as type-ahead after a closing
    // key would: a Space typed into a sheet frozen by its OK must not press
    // the main window's Start once the sheet has closed).
    const bool frozenWindowsKey = typedIntoAFrozenWindow && moment.meaning == KeyMeaning::kOther;
    if (frozenWindowsKey) {
      if (into == nullptr || !into->isVisible()) {
        moment.windowGone = true;
      } else if (window != into) {
        address = into;
        event->flags &= ~Wsi::WindowSystemEvent::NullWindow;
        window = into;
      }
    }
    if (QWindow* dialog = WithoutTheKeyboard(window)) {
      // The window manager showed the user's dialog without the keyboard,
      // and the X server still gives the keys to the window it blocks:
      // they are the dialog's, as the ones it took after their patience.
      address = dialog;
      event->flags &= ~Wsi::WindowSystemEvent::NullWindow;
      window = dialog;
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
        moment.windowHeld = Held(window) || frozenWindowsKey;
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
    const KeyFate fate = DecideKey(moment);
    qCDebug(lcKeys).noquote() << "key" << typed.number << Qt::hex << typed.key << Qt::dec
                              << (typed.press ? "press" : "release") << "to" << Named(window) << "into"
                              << Named(into) << "focus" << Named(QGuiApplication::focusWindow()) << "ready"
                              << Named(Ready()) << "meaning" << static_cast<int>(moment.meaning) << "flags"
                              << MomentFlags(moment) << "->" << NameOf(fate);
    switch (fate) {
      case KeyFate::kActNow:
        return false;
      case KeyFate::kTakeAtOnce: {
        const UsersCommands::InputScope key(commands_, typed.number);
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

  // A pop-up menu that has closed (its window still exists).
  static bool ClosedMenu(QWindow* window) {
    return window != nullptr && window->type() == Qt::Popup && !window->isVisible() &&
           qobject_cast<QMenu*>(WidgetOf(window)) != nullptr;
  }

  // A pop-up list that is no menu (a name box's completions, a combo box's
  // list), still shown, whose window has closed under it.
  static bool ListOfAClosedWindow(QWindow* window) {
    return window != nullptr && window->type() == Qt::Popup && qobject_cast<QMenu*>(WidgetOf(window)) == nullptr &&
           Holder(window) != window && Holder(window) != nullptr && !Holder(window)->isVisible();
  }

  // The moment's facts that hold, as letters, for the log.
  static QString MomentFlags(const KeyMoment& m) {
    QString flags;
    const std::pair<bool, char> facts[] = {
        {m.noWindow, 'n'},      {m.windowGone, 'g'},    {m.intoClosedPopup, 'p'},
        {m.intoHidden, 'h'},    {m.intoMainWindow, 'M'}, {m.modalOpen, 'm'},
        {m.mainWindowBlocked, 'b'}, {m.windowHeld, 'H'}, {m.earlierKept, 'e'},
        {m.behindCommand, 'c'}, {m.laterStartOrStopTaken, 'l'}, {m.overtakesCommands, 'o'}};
    for (const auto& [holds, letter] : facts) {
      if (holds) {
        flags += QLatin1Char(letter);
      }
    }
    return flags.isEmpty() ? QStringLiteral("-") : flags;
  }

  static KeyMeaning MeaningOf(const CommandKey& command) {
    if (command.command == nullptr) {
      return KeyMeaning::kOther;
    }
    return command.space ? KeyMeaning::kSpaceOnStartOrStop : KeyMeaning::kStartOrStopKey;
  }

  // One of ours, handed back to Qt's queue, comes to be processed.
  bool Returned(Wsi::WindowSystemEvent* event, Typed typed) {
    // At its turn: the keys before it have acted, and may have closed its
    // window or opened a dialog over it.
    QWindow* to = typed.meantFor.data();
    KeyMoment moment;
    moment.windowGone = to == nullptr || !to->isVisible() || Blocked(to);
    CommandKey command;
    if (event->type == Wsi::Key) {
      const auto& key = *static_cast<const Wsi::KeyEvent*>(event);
      command = CommandKeyOf(to, key.key, key.modifiers);
    }
    moment.meaning = MeaningOf(command);
    moment.intoMainWindow = command.intoFrame;
    moment.mainWindowBlocked = command.frameBlocked;
    moment.modalOpen = command.frameBlocked || QGuiApplication::modalWindow() != nullptr || AnyHeldByItsDialog();
    moment.laterStartOrStopTaken = typed.number <= lastStartOrStop_;
    moment.overtakesCommands = command.overtakes;
    if (moment.windowGone && ClosedMenu(to) &&
        (AfterCommand(Holder(to), typed.number) || OpeningFor(typed.number, nullptr) != nullptr)) {
      // Typed into a pop-up menu after the key that gave its command, and
      // kept until that key acted (it closed the menu): type-ahead for the
      // dialog the command opens, as such a key read after the menu closed.
      moment.windowGone = false;
      moment.intoClosedPopup = true;
      moment.behindCommand = true;
      typed.aimed = false;
      typed.meantFor.clear();
    } else if (!moment.windowGone) {
      moment.windowHeld = Held(to);
      moment.earlierKept = Behind(to, typed.number, false, moment.meaning == KeyMeaning::kSpaceOnStartOrStop);
      // A key handed back with it gave a command there: this one waits for
      // it (and for the dialog it opens).
      moment.behindCommand = AfterCommand(Holder(to), typed.number);
    }
    const KeyFate fate = DecideKey(moment);
    qCDebug(lcKeys).noquote() << "key" << typed.number << "back to" << Named(to) << "flags" << MomentFlags(moment)
                              << "->" << NameOf(fate);
    if (fate == KeyFate::kKeep) {
      // A key before it began a wait there, or gave a command there still
      // to be handled: kept again, in its place.
      typed.since = Clock::now();
      Keep(*event, std::move(typed));
      Schedule();
      return true;
    }
    if (onTheirWay_.empty()) {
      Schedule();  // those kept meanwhile
    }
    if (fate == KeyFate::kTakeAtOnce) {
      const UsersCommands::InputScope key(commands_, typed.number);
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

  // The key has waited its patience for the dialog the user's command
  // opened while the keyboard rests, for Qt and for the X server, on a
  // window of the program that a modal window blocks: the window manager
  // showed the dialog without giving it the keyboard, and will not.
  static bool Declined(const Typed& typed) {
    if (Clock::now() - typed.since <= kPatience) {
      return false;
    }
    QWindow* const focus = Holder(QGuiApplication::focusWindow());
    return focus != nullptr && focus->isVisible() && Blocked(focus) && XKeyboardOnOurs();
  }

  // The user's dialog the window manager showed without the keyboard, when
  // the key's window is one it blocks and Qt has not seen the keyboard come
  // to the dialog since: keys typed there go into it (null: none such).
  QWindow* WithoutTheKeyboard(QWindow* window) {
    QWindow* const dialog = declined_.data();
    if (dialog == nullptr || !dialog->isVisible()) {
      declined_.clear();
      return nullptr;
    }
    if (window == nullptr || Holder(window) == dialog || !window->isVisible() || !Blocked(window) ||
        window->type() == Qt::Popup || Holder(QGuiApplication::focusWindow()) != Holder(window)) {
      return nullptr;
    }
    return dialog;
  }

  // Where the rule sends the kept key now; `to` is its window when delivered.
  Verdict Judge(Typed& typed, QWindow* ready, QWindow** to) {
    QWindow* const destination = Destination(typed);
    QWindow* const opening = typed.opening.data();
    if (opening != nullptr && destination == opening) {
      if (StartsKeyOfItsOwnWindow(typed, opening)) {
        *to = typed.meantFor.data();
        return Verdict::kDeliver;
      }
      // For the dialog the user's command opened: once it has the keyboard.
      if (Held(opening)) {
        return Verdict::kWaitForItsWait;
      }
      if (ready != Holder(opening) || Coming(opening)) {
        if (!Coming(opening) && Declined(typed)) {
          // The window manager put the dialog on screen without the
          // keyboard: it takes the keys typed for it all the same, and no
          // more type-ahead (keys typed from now go where the X server
          // sends them).
          commands_.FocusCame(Holder(opening), Reported());
          declined_ = opening;
          *to = opening;
          return Verdict::kDeliver;
        }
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

  // Start's key (F5) typed into the main window after the user's command
  // there opened a window of its own (a board's sheet) that has yet to get
  // the keyboard: the main window's Start, as it is in that window too. It
  // goes back where it was typed, to be taken at once there, once the
  // command is handled and no key typed before it waits for that window
  // (a Return that stores the sheet's values comes before the Start that
  // transmits them). It never waits for the window to get the keyboard: the
  // window manager may never give it (the user went back to the main window
  // as it opened). A modal dialog takes it as its own key, and its window
  // is blocked: not here.
  bool StartsKeyOfItsOwnWindow(const Typed& typed, QWindow* opening) {
    QWindow* const meant = typed.meantFor.data();
    if (!typed.aimed || typed.key == 0 || meant == nullptr || !meant->isVisible() ||
        opening->modality() != Qt::NonModal) {
      return false;
    }
    const CommandKey command = CommandKeyOf(meant, typed.key, typed.modifiers);
    if (command.command == nullptr || command.space || !command.intoFrame || command.frameBlocked) {
      return false;
    }
    return !AfterCommand(Holder(meant), typed.number) && !Behind(opening, typed.number, true);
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
      if (verdict != it->typed.verdict) {
        it->typed.verdict = verdict;
        qCDebug(lcKeys).noquote() << "kept" << it->typed.number << "ready" << Named(ready) << "to" << Named(to)
                                  << "destination" << Named(Destination(it->typed)) << "waited"
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(now - it->typed.since).count()
                                  << "ms ->" << VerdictName(verdict);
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
        case Verdict::kNone:  // Judge never says it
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
    if (ready != nullptr && QGuiApplication::focusWindow() == nullptr) {
      // The window the X server gave the keyboard to, of which Qt has heard
      // nothing: it is the active one, ahead of its keys (their shortcuts
      // act there as typed).
      QWindowSystemInterface::handleWindowActivated(ready, Qt::ActiveWindowFocusReason);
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

  bool AfterCommand(QWindow* holder, uint64_t number) { return commands_.After(holder, number); }
  QWindow* OpeningFor(uint64_t number, QWindow* besides) { return commands_.OpeningFor(number, besides, reported_); }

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
  XKeyLog xKeys_;         // the X server's keys not yet read by Qt
  uint64_t number_ = 0;  // the number of the key Take saw last
  UsersCommands commands_{[this] { Schedule(); }};
  uint64_t lastStartOrStop_ = 0;  // the input that gave the last Start or Stop taken
  // The user's dialog that took keys after their patience because the
  // window manager showed it without the keyboard.
  QPointer<QWindow> declined_;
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
    Guarded(LoopEntry::kEventFilter, [watched] { g_kept->Shown(static_cast<QWindow*>(watched)); });
    return false;
  }
};

}  // namespace

void KeepKeysAcrossWaits() {
  if (g_kept != nullptr) {
    return;
  }
  g_kept = new KeptKeys();
  Wsi::installWindowSystemEventHandler(g_kept);
  QCoreApplication::instance()->installEventFilter(new ShowWatch());
  WatchXKeys(&g_kept->XKeys(), [] { return g_kept->Commands().TypingAhead(); });
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The window manager gives the next window the keyboard.
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                     Guard(LoopEntry::kSlot, [](QWindow* focus) { g_kept->FocusChanged(focus); }));
  }
}

void DropKeptKeys() {
  keys::SetStartingHold(false);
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
    if (!PostToGuiThread([done] { g_kept->Commands().Done(done); }) && IsGuiThread() &&
        QCoreApplication::instance() != nullptr) {
      g_kept->Commands().Done(done);  // the runtime not started yet, or ended
    }
  });
}

}  // namespace

std::shared_ptr<const void> UsersCommandFor(QWindow* window) {
  return g_kept != nullptr ? MarkOf(g_kept->Commands().Given(window, g_kept->Reported())) : nullptr;
}

void RunForUsersCommand(const std::shared_ptr<const void>& command, const std::function<void()>& fn) {
  if (g_kept == nullptr || command == nullptr) {
    fn();
    return;
  }
  g_kept->Commands().Run(*static_cast<const CommandMark*>(command.get()), fn);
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

void HandBackKeptKeys() {
  if (g_kept != nullptr) {
    g_kept->WaitEnded();
  }
}

void NoteWaitEnding() {
  if (g_kept == nullptr) {
    return;
  }
  std::vector<uint32_t> held;
  for (QWindow* w : QGuiApplication::allWindows()) {
    if (w->handle() != nullptr && w->isVisible() && keys::Held(keys::Holder(w))) {
      held.push_back(static_cast<uint32_t>(w->winId()));
    }
  }
  g_kept->XKeys().NoteWaitEnding(std::move(held));
}

}  // namespace lv::gui_internal

namespace lv {

std::shared_ptr<const void> PutOffUsersCommand() {
  if (gui_internal::g_kept == nullptr) {
    return nullptr;
  }
  const std::optional<gui_internal::keys::CommandMark> mark = gui_internal::g_kept->Commands().PutOff();
  return mark ? gui_internal::MarkOf(*mark) : nullptr;
}

void RunPutOffCommand(const std::shared_ptr<const void>& mark, const std::function<void()>& fn) {
  gui_internal::RunForUsersCommand(mark, fn);
}

void HoldMainWindowKeys(bool hold) {
  gui_internal::keys::SetStartingHold(hold);
  if (!hold) {
    gui_internal::HandBackKeptKeys();  // those typed meanwhile, once the loop runs again
  }
}

}  // namespace lv

