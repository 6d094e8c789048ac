/*
 * Decides by input number which typed keys wait behind a command and which belong to the dialog it
 * opened. Run takes the command Given recorded off the list and calls its handler inside an
 * InputScope, so Shown, reached during that call, ties a new dialog to the same number. After and
 * OpeningFor answer for one key but also erase stale entries, so asking changes the state.
 */
#include "platform/gui/users_commands_qt.h"

#include <algorithm>
#include <utility>

namespace lv::gui_internal::keys {

CommandMark UsersCommands::Given(QWindow* window, uint64_t reported) {
  // With input 7 being processed and 9 keys reported, the mark is 7, so keys 8 and 9 wait behind
  // the command.
  const uint64_t at = inInput_ ? inputAt_ : reported;
  const uint64_t id = ++given_;
  commands_.push_back({QPointer<QWindow>(Holder(window)), at, id, Clock::now(), false});
  return {at, id};
}

void UsersCommands::Run(CommandMark mark, const std::function<void()>& fn) {
  auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.id == mark.id; });
  // Read before Done erases the entry; a mark no longer listed leaves this null, and PutOff inside
  // fn then returns nothing.
  const QPointer<QWindow> window = it != commands_.end() ? it->window : QPointer<QWindow>();
  Done(mark.id);
  const QPointer<QWindow> wasRunning = std::exchange(running_, window);
  const InputScope command(*this, mark.at);
  fn();
  running_ = wasRunning;
}

std::optional<CommandMark> UsersCommands::PutOff() {
  if (!inInput_ || running_.isNull()) {
    return std::nullopt;
  }
  // Run has already erased the command's first entry, hence a new id; keeping inputAt_ makes keys
  // typed since that input still count as later.
  const uint64_t id = ++given_;
  commands_.push_back({running_, inputAt_, id, Clock::now(), true});
  return CommandMark{inputAt_, id};
}

void UsersCommands::Done(uint64_t id) {
  auto it = std::find_if(commands_.begin(), commands_.end(), [id](const Command& c) { return c.id == id; });
  if (it != commands_.end()) {
    commands_.erase(it);
  }
  done_();
}

void UsersCommands::FocusCame(QWindow* holder, uint64_t reported) {
  for (Opening& o : openings_) {
    // Only the first focus sets the end; returning to the dialog later does not widen its range.
    if (o.window.data() == holder && o.until == kOpen) {
      o.until = reported;
    }
  }
}

void UsersCommands::Shown(QWindow* window) {
  if (inInput_ && OpenedByTheUser(window)) {
    openings_.push_back({QPointer<QWindow>(window), inputAt_, Clock::now()});
  }
}

bool UsersCommands::TypingAhead() const {
  return !commands_.empty() ||
         std::any_of(openings_.begin(), openings_.end(), [](const Opening& o) { return o.until == kOpen; });
}

void UsersCommands::Drop() {
  commands_.clear();
  openings_.clear();
  running_.clear();
}

bool UsersCommands::After(QWindow* holder, uint64_t number) {
  const Clock::time_point now = Clock::now();
  std::erase_if(commands_, [&](const Command& c) { return !c.putOff && now - c.since > kLongestPatience; });
  return std::any_of(commands_.begin(), commands_.end(), [&](const Command& c) {
    return c.at < number && (holder == nullptr || c.window.data() == holder);
  });
}

QWindow* UsersCommands::OpeningFor(uint64_t number, QWindow* besides, uint64_t reported) {
  const Clock::time_point now = Clock::now();
  for (Opening& o : openings_) {
    if (o.until == kOpen && now - o.since > kLongestPatience) {
      o.until = reported;
    }
  }
  std::erase_if(openings_, [&](const Opening& o) {
    return o.window.isNull() || !o.window->isVisible() || (o.until != kOpen && now - o.since > kLongestPatience);
  });
  QWindow* found = nullptr;
  for (const Opening& o : openings_) {
    // A dialog opened by input 5 that got the keyboard at 8 reported keys matches keys 6 to 8.
    if (o.after < number && number <= o.until && o.window.data() != Holder(besides)) {
      found = o.window.data();  // the last one opened before the key
    }
  }
  return found;
}

}  // namespace lv::gui_internal::keys
