// The heap high-water mark of chirp-z resampling followed by a circular time
// shift of a 2^20-sample waveform, against the bytes of the longer of input
// and output (target: at most 16 times those bytes).
//
// This program counts every heap byte (tests/support/counted_heap.cpp); the
// figure is a byte count, not a time.
// It reports through Google Benchmark counters: peak_bytes, longer_bytes and
// peak_over_longer, one run per case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/arrays/work_blocks.h"
#include "core/processing/resample_czt.h"
#include "core/processing/time_shift.h"
#include "tests/support/counted_heap.h"

namespace {

constexpr int kN = 1 << 20;

void Case(benchmark::State& st, double inRate, double outRate, double delaySamples) {
  std::vector<CQComplex> v(kN);
  for (int i = 0; i < kN; ++i) v[i] = CQComplex(std::cos(0.01f * i), std::sin(0.013f * i));
  CQCArrayTD in;
  in.Set(v.data(), kN, inRate, 0.0);
  std::vector<CQComplex>().swap(v);
  int64_t peak = 0;
  int64_t outPoints = 0;
  for (auto _ : st) {
    st.PauseTiming();
    lv_test::ResetHeapPeak();
    const int64_t base = lv_test::LiveHeapBytes();
    st.ResumeTiming();
    {
      // One pass: the blocks its steps free are kept for its next steps and
      // released at its end, as in the program, and count in the peak.
      lv_arrays::KeepWorkBlocks pass(int64_t{1200} << 20);
      CQCResampleCZT resample;
      resample.SetOutputParameters(outRate, 0.0);
      resample.SetInput(&in);
      resample.Compute();
      CQTimeShiftCircular shift;
      shift.SetDelay(delaySamples / outRate);
      shift.SetInput(resample.GetOutput());
      shift.Compute();
      outPoints = shift.GetOutput()->GetNumPoints();
      benchmark::DoNotOptimize(shift.GetOutput()->GetDataPtr());
    }
    peak = std::max(peak, lv_test::PeakHeapBytes() - base);
  }
  const int64_t longer = static_cast<int64_t>(sizeof(CQComplex)) * std::max<int64_t>(kN, outPoints);
  st.counters["peak_bytes"] = static_cast<double>(peak);
  st.counters["longer_bytes"] = static_cast<double>(longer);
  st.counters["peak_over_longer"] = static_cast<double>(peak) / static_cast<double>(longer);
}

void BM_Up_30p72To61p44(benchmark::State& st) { Case(st, 30.72e6, 61.44e6, 0.3); }
void BM_Down_10To2p5(benchmark::State& st) { Case(st, 10e6, 2.5e6, 0.3); }
void BM_Up_1To3(benchmark::State& st) { Case(st, 1e6, 3e6, 0.3); }

BENCHMARK(BM_Up_30p72To61p44)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Down_10To2p5)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Up_1To3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
