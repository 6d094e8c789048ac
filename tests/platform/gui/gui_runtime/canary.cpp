// The thread sanitizer's canary: a worker (a std::thread) writes a plain int
// and a GUI-thread timer handler reads it, with nothing between them that
// orders the two (the flag the handler polls is relaxed, which the sanitizer
// takes as no ordering). The sanitizer must report that race: a suppression
// that matched any frame of Qt's event loop, beneath which every GUI-thread
// handler runs, would hide it, and with it every real race of a handler.
#include <atomic>
#include <cstdio>

#include "tests/platform/gui/gui_runtime/unordered_hand_over.h"

namespace {

int g_unguarded = 0;
std::atomic<bool> g_written{false};

__attribute__((noinline)) void WriteOnTheWorker() {
  g_unguarded = 42;
  g_written.store(true, std::memory_order_relaxed);
}

__attribute__((noinline)) int ReadOnTheGuiThread() { return g_unguarded; }

}  // namespace

int main() {
  int seen = -1;
  if (!lv_test::RunUnorderedHandOver(WriteOnTheWorker, g_written, [&] { seen = ReadOnTheGuiThread(); })) {
    return 1;
  }
  if (seen != 42) {
    std::puts("canary failed: the handler did not read the worker's value");
    return 1;
  }
  std::puts("canary: the handler read the worker's value");
  return 0;
}
