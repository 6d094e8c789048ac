#include "platform/gui/loop_guard.h"

#include <QApplication>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/loop_guard_qt.h"
#include "platform/text.h"

namespace lv {

namespace {

std::mutex g_mutex;
LoopErrorReporter g_reporter;  // guarded by g_mutex
LoopErrorText g_text;          // guarded by g_mutex
gui_internal::EntryFault g_fault;  // guarded by g_mutex

// Counted on the GUI thread, read by tests there.
std::atomic<uint64_t> g_lastLine{0};
std::array<std::atomic<uint64_t>, static_cast<size_t>(LoopEntry::kCount)> g_caught{};

LoopErrorReporter Reporter() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_reporter;
}

void Report(std::exception_ptr error) {
  LoopErrorReporter reporter = Reporter();
  if (reporter) {
    try {
      reporter(error);
      return;
    } catch (...) {
      // The reporter itself failed (it may not throw into the loop either).
    }
  }
  std::string what = "an unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "Lumvard Sorvek: an error was not reported: %s\n", what.c_str());
}

// Reported from the event loop, once the event being served is done: no
// dialog runs inside a paint event or an event filter.
void ReportLater(std::exception_ptr error) {
  if (IsGuiRuntimeStarted() &&
      gui_internal::PostToGuiThread([error] { Report(error); })) {
    return;
  }
  Report(error);
}

bool ReportsLater(LoopEntry entry) {
  return entry == LoopEntry::kPaint || entry == LoopEntry::kEventHandler || entry == LoopEntry::kEventFilter;
}

// The layer's application object: its event dispatch is the last line. An
// error that reaches it escaped every guard of the layer: it is reported,
// said on standard error (a guard is missing) and the event is taken as not
// handled; the program goes on.
class LayerApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      g_lastLine.fetch_add(1);
      std::fprintf(stderr, "Lumvard Sorvek: an error reached the event loop unguarded (event %d)\n",
                   event != nullptr ? static_cast<int>(event->type()) : -1);
      ReportLater(std::current_exception());
      return false;
    }
  }
};

}  // namespace

LoopErrorReporter SetLoopErrorReporter(LoopErrorReporter reporter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoopErrorReporter previous = std::move(g_reporter);
  g_reporter = std::move(reporter);
  return previous;
}

LoopErrorText SetLoopErrorText(LoopErrorText text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoopErrorText previous = std::move(g_text);
  g_text = std::move(text);
  return previous;
}

std::wstring LoopErrorMessage(std::exception_ptr error) {
  LoopErrorText text;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    text = g_text;
  }
  if (text) {
    try {
      return text(error);
    } catch (...) {
    }
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Utf8ToWide(e.what());
  } catch (...) {
  }
  return L"An unknown error occurred.";
}

bool RunGuarded(LoopEntry entry, const std::function<void()>& fn) { return gui_internal::Guarded(entry, fn); }

void CreateGuiApplication(const char* programName) {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // Lives until the process ends: a Qt application object must not be
  // destroyed after main returns.
  static int argc = 1;
  static std::string name;
  name = programName != nullptr ? programName : "lumvard-sorvek";
  static char* argv[] = {name.data(), nullptr};
  new LayerApplication(argc, argv);
}

namespace gui_internal {

std::atomic<bool> g_entryFaultSet{false};

void RunEntryFault(LoopEntry entry) {
  EntryFault fault;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    fault = g_fault;
  }
  if (fault) {
    fault(entry);
  }
}

void SetEntryFault(EntryFault fault) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fault = std::move(fault);
  g_entryFaultSet.store(static_cast<bool>(g_fault), std::memory_order_release);
}

void ReportCaught(LoopEntry entry, std::exception_ptr error) {
  const auto k = static_cast<size_t>(entry);
  if (k < g_caught.size()) {
    g_caught[k].fetch_add(1);
  }
  if (ReportsLater(entry)) {
    ReportLater(error);
  } else {
    Report(error);
  }
}

uint64_t LastLineCatches() { return g_lastLine.load(); }

uint64_t GuardedCatches(LoopEntry entry) {
  const auto k = static_cast<size_t>(entry);
  return k < g_caught.size() ? g_caught[k].load() : 0;
}

}  // namespace gui_internal

}  // namespace lv
