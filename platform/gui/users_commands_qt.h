// Type-ahead behind the user's command, for the kept keys' handler
// (kept_keys.cpp): a command the user gives (a menu's item, a toolbar
// button, a shortcut) is handled later, by its message, perhaps on another
// thread; keys typed after it wait behind it, and go into the dialog it
// opens. This records the commands still to be handled and the dialogs
// they opened that have yet to get the keyboard, and, while Qt processes a
// key or a click or a command is handled, the number of that input (a
// dialog shown then is opened by it). Numbers count the keys reported.
// GUI thread.
#pragma once

#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gui/key_windows_qt.h"

namespace lv::gui_internal::keys {

// The mark of a user's command: the number of the key or click that gave
// it (keys after it wait for it) and its own number.
struct CommandMark {
  uint64_t at = 0;
  uint64_t id = 0;
};

class UsersCommands {
 public:
  // done is called when a command is handled or let go (keys behind it
  // may go on).
  explicit UsersCommands(std::function<void()> done) : done_(std::move(done)) {}

  // While Qt processes a key or a click, or the program handles the command
  // one gave: that input's number.
  class InputScope {
   public:
    InputScope(UsersCommands& commands, uint64_t at)
        : commands_(commands), was_(commands.inInput_), wasAt_(commands.inputAt_) {
      commands_.inInput_ = true;
      commands_.inputAt_ = at;
    }
    ~InputScope() {
      commands_.inInput_ = was_;
      commands_.inputAt_ = wasAt_;
    }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

   private:
    UsersCommands& commands_;
    bool was_;
    uint64_t wasAt_;
  };
  bool InInput() const { return inInput_; }
  uint64_t InputAt() const { return inputAt_; }

  // The user gave a command in the window: keys for that window wait
  // behind it. `reported`: the keys reported so far.
  CommandMark Given(QWindow* window, uint64_t reported);
  // The command marked so is handled now, by fn: a dialog it opens is the
  // user's.
  void Run(CommandMark mark, const std::function<void()>& fn);
  // The command handled now is put off until the program is ready for it:
  // keys typed after it wait behind it again, without a time limit, until
  // the mark returned is run or let go. Nothing outside a user's command.
  std::optional<CommandMark> PutOff();
  // The command with that number is handled, or will never be (it opened
  // no dialog, failed, or its window went).
  void Done(uint64_t id);
  // The keyboard has come to the window: a dialog the user opened that has
  // it now takes no keys typed from now on in other windows.
  void FocusCame(QWindow* holder, uint64_t reported);
  // A window is shown: opened by the input being processed, if any, when
  // it is a dialog the user's command may open.
  void Shown(QWindow* window);
  // A command is still to be handled, or a dialog one opened has yet to get
  // the keyboard: keys typed now are type-ahead for it.
  bool TypingAhead() const;
  // The program's windows are going.
  void Drop();

  // Whether a command given in the window before the key is still to be
  // handled (for type-ahead, null: in any window). A command whose message
  // never came (the program ending) is forgotten after the longest patience,
  // unless the program put it off.
  bool After(QWindow* holder, uint64_t number);
  // The dialog the user's command opened before the key was typed, if the
  // key came before that dialog had the keyboard (or null); `besides` is
  // the window the key was typed into, which takes it itself when it is
  // that dialog. A dialog that never gets the keyboard takes no keys typed
  // past the longest patience.
  QWindow* OpeningFor(uint64_t number, QWindow* besides, uint64_t reported);

 private:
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

  std::function<void()> done_;
  bool inInput_ = false;
  uint64_t inputAt_ = 0;
  std::vector<Command> commands_;
  uint64_t given_ = 0;
  QPointer<QWindow> running_;  // the window of the user's command handled now
  std::vector<Opening> openings_;
};

}  // namespace lv::gui_internal::keys
