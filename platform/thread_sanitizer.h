// Hand-overs that ThreadSanitizer cannot see, made visible to it.
//
// Work posted to the GUI thread travels through Qt's event queue, which Qt
// guards with locks of its own (futexes in an uninstrumented library): the
// sanitizer sees neither the post nor the delivery as synchronisation and
// would report every object a worker fills and the GUI thread then reads.
// The poster marks the hand-over just before it posts, the handler just as
// it begins; both name the same token (an address that belongs to that one
// hand-over). Without the sanitizer both compile to nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define LV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LV_THREAD_SANITIZER 1
#endif
#endif

#include <cstddef>
#include <cstring>

#if defined(LV_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
// The sanitizer runtime's own annotations (its header here does not declare
// them).
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace lv {

// The poster: everything this thread did before the call happens before
// whatever the matching HandOverReceived is followed by.
inline void HandOverPosted([[maybe_unused]] const void* token) noexcept {
#if defined(LV_THREAD_SANITIZER)
  __tsan_release(const_cast<void*>(token));
#endif
}

// The handler, first thing on delivery of the hand-over with that token.
inline void HandOverReceived([[maybe_unused]] const void* token) noexcept {
#if defined(LV_THREAD_SANITIZER)
  __tsan_acquire(const_cast<void*>(token));
#endif
}

// Copies to or from memory another thread handed over through the queue of
// an uninstrumented library, which neither side can mark: an X event that
// the X11 platform plugin's reader thread allocated and passed to the GUI
// thread through its own queue's atomics (the hand-over tools/tsan.supp
// describes for the plugin's own accesses). Only this copy is hidden from
// the sanitizer; what the caller does with its own copy is checked.
inline void CopyHandedOver(void* to, const void* from, std::size_t size) noexcept {
#if defined(LV_THREAD_SANITIZER)
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
  std::memcpy(to, from, size);
#if defined(LV_THREAD_SANITIZER)
  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

}  // namespace lv
