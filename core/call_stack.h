// Every function that lets a CQError pass appends its own "Class::Method" line
// to the error's call stack. Named wraps a body so that the line is added on
// every exit by error, whatever the body returns. lv::NamedShown
// (error_dialog.h) is the handler's end, where the error is shown; Swallowed
// below is the one place an error is dropped on purpose.
#pragma once

#include <string>
#include <utility>

#include "core/error.h"

namespace lv {

template <typename F>
auto Named(const char* name, F&& body) -> decltype(body()) {
  try {
    return std::forward<F>(body)();
  } catch (CQError* e) {
    e->AddToCallStack(name);
    throw;
  }
}

template <typename F>
auto Named(const std::string& name, F&& body) -> decltype(body()) {
  return Named(name.c_str(), std::forward<F>(body));
}

// A CQError that is dropped on purpose: runs body and deletes a CQError it
// raises, without a word. why is required and says why nobody needs to hear
// of the failure (it is for the reader; nothing shows it). Returns true when
// the body finished. Any error a user should see goes to lv::NamedShown or on
// to the caller instead.
template <typename F>
bool Swallowed([[maybe_unused]] const char* why, F&& body) {
  try {
    std::forward<F>(body)();
    return true;
  } catch (CQError* e) {
    delete e;
    return false;
  }
}

}  // namespace lv
