// The cost of the program's sixteen plot threads while nothing happens: the
// real threads (four kinds for each of four transmitters, their windows
// hidden in a main window on the offscreen platform) idle for a second while
// the GUI thread serves its events, as the program does between waveforms.
// The figure is the processor time the whole process took in that second, in
// percent of one core, less the same second with no plot thread running (the
// GUI thread's own idling). Target: below 1 %.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/offscreen_env.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/window.h"
#include "plots/threads/plot_kind.h"
#include "plots/threads/plot_threads.h"
#include "workers/ui_thread.h"

namespace {

std::atomic<int> g_ready{0};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Percent of one core the process used while the GUI thread served events for
// one second.
double IdleSecondPercent() {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = ProcessCpuSeconds();
  lv::ServeGuiEvents(1000);
  const double c1 = ProcessCpuSeconds();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 100.0 * (c1 - c0) / wall;
}

constexpr CWPlotKind kKinds[] = {CWPlotKind::kTimeDomain, CWPlotKind::kSpectrum, CWPlotKind::kPersistence,
                                 CWPlotKind::kSpectrogram};

void BM_SixteenIdlePlotThreads(benchmark::State& state) {
  lv::FrameWindow frame(L"Lumvard Sorvek", lv::Rect{0, 0, 1300, 960});
  frame.Show(true);
  lv::ServeGuiEvents(100);
  // The GUI thread alone first.
  const double baseline = IdleSecondPercent();

  std::vector<std::unique_ptr<CWUIThread>> threads;
  g_ready = 0;
  for (int x = 1; x <= 4; ++x) {
    for (CWPlotKind kind : kKinds) {
      threads.push_back(MakePlotThread(kind, x, PlotThreadTitle(kind, x), frame));
      if (!threads.back()->StartUIThread()) {
        state.SkipWithError("a plot thread did not start");
        return;
      }
    }
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_ready.load() < 16 && std::chrono::steady_clock::now() < limit) lv::ServeGuiEvents(5);
  if (g_ready.load() < 16) {
    state.SkipWithError("the plot threads did not announce themselves");
    return;
  }
  // Let the windows' creation settle before measuring.
  lv::ServeGuiEvents(300);

  double worst = 0.0;
  for (auto _ : state) {
    const double percent = IdleSecondPercent();
    worst = std::max(worst, percent - baseline);
    state.SetIterationTime(1.0);
  }
  state.counters["cpu_percent_of_one_core"] = worst;
  state.counters["gui_thread_alone_percent"] = baseline;

  for (auto& t : threads) t->PutMessage(kMsgQuit);
  for (auto& t : threads) t->Join(10000);
  threads.clear();
  lv::ServeGuiEvents(50);
}

BENCHMARK(BM_SixteenIdlePlotThreads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  lv_bench::UseOffscreenUnlessChosen();
  lv::GuiRuntimeOptions options;
  options.uiMessageHandler = [](const lv::UiMessage& m) {
    if (m.id == kWmWorkerReady) ++g_ready;
  };
  if (!lv::StartGuiRuntime(options)) {
    std::fprintf(stderr, "plot_threads_idle_bench: no window system\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lv::ShutDownGuiRuntime();
  return 0;
}
