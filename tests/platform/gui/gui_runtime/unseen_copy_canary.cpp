// The thread sanitizer's second canary: the race its rules leave unseen. A
// worker (a std::thread) fills two buffers and a GUI-thread timer handler
// copies them through Qt, one with QByteArray(buf, n) and one with
// QImage::copy of an image over the other buffer, with nothing between the
// two threads that orders them (the flag the handler polls is relaxed). It
// is the first canary's race, except that the reads happen inside Qt: the
// copies are memcpy calls that QtCore and QtGui make themselves, and
// tools/tsan.supp drops every intercepted call those two libraries make
// (called_from_lib), so the sanitizer cannot see this race.
//
// The program prints what the handler copied; its tests (CMakeLists.txt)
// expect no report under tools/tsan.supp and a report naming the copy
// without the two library rules. When a change of the rules makes the
// sanitizer see these copies, the first test fails: then it has become a
// canary that must be reported, like the first.
#include <QByteArray>
#include <QImage>

#include <atomic>
#include <cstdio>

#include "tests/platform/gui/gui_runtime/unordered_hand_over.h"

namespace {

constexpr int kSide = 16;
constexpr int kBytes = kSide * kSide * 4;

unsigned char g_bytes_filled[kBytes];
unsigned char g_pixels_filled[kBytes];
std::atomic<bool> g_written{false};

__attribute__((noinline)) void FillOnTheWorker() {
  for (int i = 0; i < kBytes; ++i) {
    g_bytes_filled[i] = static_cast<unsigned char>(i * 7 + 1);
    g_pixels_filled[i] = static_cast<unsigned char>(i * 5 + 3);
  }
  g_written.store(true, std::memory_order_relaxed);
}

// Only Qt reads the worker's buffers here; this code reads Qt's copies.
__attribute__((noinline)) bool CopyOnTheGuiThread() {
  const QByteArray bytes(reinterpret_cast<const char*>(g_bytes_filled), kBytes);
  const QImage image = QImage(g_pixels_filled, kSide, kSide, kSide * 4, QImage::Format_ARGB32).copy();
  bool same = bytes.size() == kBytes && image.sizeInBytes() == kBytes;
  for (int i = 0; same && i < kBytes; ++i) {
    same = static_cast<unsigned char>(bytes[i]) == static_cast<unsigned char>(i * 7 + 1) &&
           image.constBits()[i] == static_cast<unsigned char>(i * 5 + 3);
  }
  return same;
}

}  // namespace

int main() {
  bool same = false;
  if (!lv_test::RunUnorderedHandOver(FillOnTheWorker, g_written, [&] { same = CopyOnTheGuiThread(); })) {
    return 1;
  }
  if (!same) {
    std::puts("canary failed: the handler's copies do not hold the worker's bytes");
    return 1;
  }
  std::puts("canary: the handler copied the worker's buffers through Qt");
  return 0;
}
