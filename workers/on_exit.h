// Runs a clean-up when the scope ends, whether by its end, a return or an
// error passing through: for the steps a catch block used to repeat before
// rethrowing (releasing a store's lock, leaving its section mode).
#pragma once

#include <utility>

namespace lv {

template <typename F>
class OnExit {
 public:
  explicit OnExit(F cleanup) : cleanup_(std::move(cleanup)) {}
  ~OnExit() { cleanup_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F cleanup_;
};

}  // namespace lv
