// A new 2^20-sample waveform into a 1600 x 900 persistence-spectrum window:
// the window's whole road (copy of the waveform, 16 spectra, accumulation into
// the persistence image, drawing the picture and composing the frame) against
// the multi-spectrum computation alone on the same waveform and grid. Prints
// both times, the ratio window/computation and the 100 ms budget.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "core/arrays/carray.h"
#include "core/spectral/multi_spectrum.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/window.h"
#include "plots/windows/persistence_window.h"

namespace {

// 1,048,576 samples, about 34 ms of signal at 30.72 MHz. The summary's text says 2^20 literally
// and must follow a change here.
constexpr int kSamples = 1 << 20;

// The seed changes only the noise: two waveforms from different seeds carry the same tones but
// differ in their samples.
std::unique_ptr<CQCArrayTD> MakeWave(unsigned seed) {
  auto w = std::make_unique<CQCArrayTD>(kSamples);
  CQComplex* d = w->GetDataPtr();
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0.0f, 1e-3f);
  for (int i = 0; i < kSamples; ++i) {
    // Tones at -2 MHz and +5 MHz, both inside the ±15.36 MHz that this rate can hold; the second,
    // 0.03 against 0.1, is about 10.5 dB weaker.
    const double a = 2.0 * M_PI * -2e6 * i / 30.72e6, b = 2.0 * M_PI * 5e6 * i / 30.72e6;
    d[i].re = static_cast<float>(0.1 * std::cos(a) + 0.03 * std::cos(b)) + g(rng);
    d[i].im = static_cast<float>(0.1 * std::sin(a) + 0.03 * std::sin(b)) + g(rng);
  }
  w->SetSampleRate(30.72e6);
  w->SetCenterFreq(2.4e9);
  w->SetBandwidth(20e6);
  w->SetValid(true);
  return w;
}

struct Setup {
  std::unique_ptr<lv::FrameWindow> frame;
  std::unique_ptr<CWPlotPersSpecWndw> window;
  std::unique_ptr<CQCArrayTD> waves[2];
};

// Built on the first call and shared by both benchmarks and the summary, so window creation stays
// outside the timed loops. The first call must come after main has started the GUI runtime.
Setup& Shared() {
  static Setup s = [] {
    Setup x;
    x.frame = std::make_unique<lv::FrameWindow>(L"bench", lv::Rect{0, 0, 1800, 1100});
    x.window = std::make_unique<CWPlotPersSpecWndw>();
    x.window->Create(*x.frame, L"Persistence Spectrum 1", lv::Rect{0, 0, 1600, 900});
    x.window->MoveSize(lv::Rect{0, 0, 1600, 900});
    x.waves[0] = MakeWave(1);
    x.waves[1] = MakeWave(2);
    return x;
  }();
  return s;
}

// The window's road for one new waveform, as its plot thread runs it.
void WindowRoad(Setup& s, int i) {
  // The lowest bit of i alternates the two waveforms, so successive passes never hand over the
  // same one twice running.
  s.window->SetInputData(s.waves[i & 1].get());
  s.window->Compute();
  s.window->OnPaint();
}

// The multi-spectrum alone, on the window's grid.
void ComputationOnly(Setup& s, CQMultiSpectrum& ms, int i) {
  ms.SetAutoFreqLimits(false);
  // The limits and the image width are read back from the window, so both computations work on one
  // grid. A WindowRoad pass has to come before this.
  ms.SetFreqLimits(s.window->StartFreq(), s.window->StopFreq());
  ms.SetAutoRBW(true);
  ms.SetNumSpectra(16);
  ms.SetAutoNumFreqs(false);
  ms.SetNumFreqs(s.window->ImageRect().Width());
  ms.SetInputData(s.waves[i & 1].get());
  ms.Compute();
}

void BM_PersWindow(benchmark::State& state) {
  Setup& s = Shared();
  int i = 0;
  for (auto _ : state) WindowRoad(s, i++);
}
BENCHMARK(BM_PersWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MultiSpectrumOnly(benchmark::State& state) {
  Setup& s = Shared();
  // One untimed pass, so that the window has taken in a waveform before its grid is read, even
  // when a filter leaves out BM_PersWindow.
  WindowRoad(s, 0);
  CQMultiSpectrum ms;
  int i = 0;
  for (auto _ : state) ComputationOnly(s, ms, i++);
}
BENCHMARK(BM_MultiSpectrumOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Returns the shortest of reps calls in milliseconds. f gets the repetition number: with 10
// repetitions, 0 to 9, each waveform is timed five times. With reps of 0 the result would stay
// 1e300.
double BestMs(int reps, const std::function<void(int)>& f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f(r);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  lv::StartGuiRuntime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Setup& s = Shared();
  CQMultiSpectrum ms;
  // The road runs first, which also leaves the window's grid ready for the computation timed next.
  const double road = BestMs(10, [&](int i) { WindowRoad(s, i); });
  const double alone = BestMs(10, [&](int i) { ComputationOnly(s, ms, i); });
  const lv::Rect r = s.window->ImageRect();
  std::printf("\n2^20-sample waveform into a persistence window, image %d x %d (window 1600 x 900):\n", r.Width(),
              r.Height());
  std::printf("  window road %.1f ms, multi-spectrum alone %.1f ms, ratio %.2f; budget 100 ms: %s\n", road, alone,
              road / alone, road < 100.0 ? "met" : "MISSED");
  // The shared setup is static and would otherwise live until after main returns. The window goes
  // before the frame it was created in, and both before the runtime shuts down.
  s.window.reset();
  s.frame.reset();
  lv::ShutDownGuiRuntime();
  return 0;
}
