// Clean-up that runs when a scope is left, for the functions that must undo
// half-done work before an error goes on (inside lv::Named, the clean-up then
// runs before the function's name is appended, as a catch block's would).
//
//   lv::OnExit freeWork([&] { FreeWork(); });    // on every exit
//   lv::OnError clear([&] { Clear(); });         // only when an exception leaves
//
// The clean-up must not throw.
#pragma once

#include <exception>
#include <utility>

namespace lv {

template <typename F>
class OnExit {
 public:
  explicit OnExit(F cleanup) : cleanup_(std::move(cleanup)) {}
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;
  ~OnExit() { cleanup_(); }

 private:
  F cleanup_;
};

template <typename F>
class OnError {
 public:
  explicit OnError(F cleanup) : cleanup_(std::move(cleanup)), pending_(std::uncaught_exceptions()) {}
  OnError(const OnError&) = delete;
  OnError& operator=(const OnError&) = delete;
  ~OnError() {
    if (std::uncaught_exceptions() > pending_) cleanup_();
  }

 private:
  F cleanup_;
  int pending_;
};

}  // namespace lv
