// Platform-internal side of the loop guard (loop_guard.h): the guard as the
// layer's code calls it where Qt enters, with Qt types. Only platform/gui
// includes this header.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/gui/loop_guard.h"

namespace lv::gui_internal {

// Reports what the guard caught at an entry of the kind (GUI thread).
void ReportCaught(LoopEntry entry, std::exception_ptr error);

// Tests only (lv_platform_gui_testing sets it): runs at each guarded entry,
// inside the guard, before the entry's own code. Empty in the program.
using EntryFault = std::function<void(LoopEntry)>;
extern std::atomic<bool> g_entryFaultSet;
void RunEntryFault(LoopEntry entry);
void SetEntryFault(EntryFault fault);

// How many errors the last line has caught, and how many each entry kind.
uint64_t LastLineCatches();
uint64_t GuardedCatches(LoopEntry entry);

// The guard itself: runs fn; what it throws is reported. False when it threw.
template <typename Fn>
bool Guarded(LoopEntry entry, Fn&& fn) noexcept {
  try {
    if (g_entryFaultSet.load(std::memory_order_acquire)) {
      RunEntryFault(entry);
    }
    std::forward<Fn>(fn)();
    return true;
  } catch (...) {
    ReportCaught(entry, std::current_exception());
    return false;
  }
}

// fn wrapped in the guard, for a slot, a timer or a queued call: connect(...,
// Guard(LoopEntry::kSlot, [this] { ... })).
// Callable with the arguments fn takes (Qt counts them for a signal's).
template <typename Fn>
auto Guard(LoopEntry entry, Fn fn) {
  return [entry, fn = std::move(fn)](auto&&... args) mutable
         -> std::enable_if_t<std::is_invocable_v<Fn&, decltype(args)...>> {
    Guarded(entry, [&] { fn(std::forward<decltype(args)>(args)...); });
  };
}

// The kind of entry an event is.
inline LoopEntry EntryOf(const QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      return LoopEntry::kPaint;
    case QEvent::Timer:
      return LoopEntry::kTimer;
    default:
      return LoopEntry::kEventHandler;
  }
}

// A widget of the layer whose event handlers and event filter all run inside
// the guard: QObject::event dispatches every event handler (paint, keys,
// mouse, close, size, focus), so the guard stands there once. A class that
// handles events itself overrides HandleEvent and FilterEvent instead.
template <class Base>
class GuardedEvents : public Base {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) final {
    bool handled = false;
    Guarded(EntryOf(e), [&] { handled = HandleEvent(e); });
    return handled;
  }
  bool eventFilter(QObject* watched, QEvent* e) final {
    bool stop = false;
    Guarded(LoopEntry::kEventFilter, [&] { stop = FilterEvent(watched, e); });
    return stop;
  }
  virtual bool HandleEvent(QEvent* e) { return Base::event(e); }
  virtual bool FilterEvent(QObject* watched, QEvent* e) { return Base::eventFilter(watched, e); }
};

}  // namespace lv::gui_internal
