/*
 * Carries window messages from any posting thread to the handler registered on the thread that
 * owns the window. Post fills the owner's queue under its mutex; the owner's dispatch loop takes
 * messages one by one and delivers each by window id. The handler map, the queue pointer and the
 * command in hand are thread-local, so they need no lock, and a handler must be registered on the
 * thread that dispatches. Post counts shared by the whole process let a receiver order window
 * messages against thread messages.
 */
#include "platform/window_messages.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>

namespace lv {

namespace {
thread_local std::shared_ptr<WindowMessageQueue> t_queue;
thread_local std::unordered_map<uint32_t, WindowMessageHandler>* t_handlers = nullptr;
thread_local std::shared_ptr<const void> t_usersCommand;
std::atomic<uint32_t> g_nextWindowId{1};

std::unordered_map<uint32_t, WindowMessageHandler>& Handlers() {
  // One map per thread, kept for the thread's life.
  thread_local std::unordered_map<uint32_t, WindowMessageHandler> handlers;
  t_handlers = &handlers;
  return handlers;
}
}  // namespace

bool IsCoalescedKind(WindowMessageKind kind) {
  return kind == WindowMessageKind::kMouseMove || kind == WindowMessageKind::kSize ||
         kind == WindowMessageKind::kPaint || kind == WindowMessageKind::kMove;
}

std::atomic<uint64_t> g_posts{0};
thread_local uint64_t t_lastClosePosted = 0;

// fetch_add yields the old count, so adding 1 makes the post count itself: if a thread message
// gets 5, a window message stamped 4 came before it and one stamped 5 or more after.
uint64_t NotePost() { return g_posts.fetch_add(1) + 1; }

uint64_t PostsSoFar() { return g_posts.load(); }

uint64_t LastCloseRequestPosted() { return t_lastClosePosted; }

void WindowMessageQueue::Post(const WindowMessage& posted) {
  WindowMessage msg = posted;
  msg.posted = PostsSoFar();
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsCoalescedKind(msg.kind)) {
    for (WindowMessage& pending : queue_) {
      if (pending.window == msg.window && pending.kind == msg.kind) {
        // The newer message keeps the older one's place in line but carries its own post count.
        // The event needs no Set here, since a pending message means it is set already.
        pending = msg;
        return;
      }
    }
  }
  queue_.push_back(msg);
  present_.Set();
}

bool WindowMessageQueue::Take(WindowMessage& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) {
    return false;
  }
  out = queue_.front();
  queue_.pop_front();
  if (queue_.empty()) {
    present_.Reset();
  }
  return true;
}

size_t WindowMessageQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::shared_ptr<WindowMessageQueue> ThisThreadWindowQueue() {
  if (!t_queue) {
    t_queue = std::make_shared<WindowMessageQueue>();
  }
  return t_queue;
}

void SetWindowMessageHandler(uint32_t window, WindowMessageHandler handler) {
  if (handler) {
    Handlers()[window] = std::move(handler);
  } else {
    Handlers().erase(window);
  }
}

bool DispatchOneWindowMessage() {
  if (!t_queue) {
    return false;
  }
  WindowMessage msg;
  if (!t_queue->Take(msg)) {
    return false;
  }
  DeliverWindowMessage(msg);
  return true;
}

void DeliverWindowMessage(const WindowMessage& msg) {
  if (msg.kind == WindowMessageKind::kClose) {
    // Noted before the handler lookup, so a close for a window without a handler counts too; max
    // keeps the count from going back.
    t_lastClosePosted = std::max(t_lastClosePosted, msg.posted);
  }
  auto& handlers = Handlers();
  auto it = handlers.find(msg.window);
  if (it == handlers.end()) {
    return;
  }
  // A copy: the handler may remove itself.
  WindowMessageHandler handler = it->second;
  // The user's command is in hand while the handler runs (also where it
  // dispatches further messages itself, or throws).
  struct InHand {
    std::shared_ptr<const void> was;
    explicit InHand(std::shared_ptr<const void> command) : was(std::exchange(t_usersCommand, std::move(command))) {}
    ~InHand() { t_usersCommand = std::move(was); }
    InHand(const InHand&) = delete;
    InHand& operator=(const InHand&) = delete;
  } inHand(msg.usersCommand);
  handler(msg);
}

const std::shared_ptr<const void>& UsersCommandInHand() { return t_usersCommand; }

int DispatchWindowMessages() {
  int taken = 0;
  while (DispatchOneWindowMessage()) {
    ++taken;
  }
  return taken;
}

void WaitForQueueOrWindowMessages(const PlatformEvent& queueEvent) {
  const PlatformEvent* events[] = {&queueEvent, &ThisThreadWindowQueue()->MessagesPresentEvent()};
  WaitForAny(events, 2);
}

uint32_t NewWindowId() {
  uint32_t id = g_nextWindowId.fetch_add(1);
  // Reached when the 32-bit counter wraps: after 4294967295 comes 0, which is skipped.
  if (id == 0) {
    id = g_nextWindowId.fetch_add(1);
  }
  return id;
}

}  // namespace lv
