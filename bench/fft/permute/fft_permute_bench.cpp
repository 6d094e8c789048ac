// The whole-array bit reversal of classes 1 (Sse3), 2 (Ssse3) and 3 (Sse42),
// in place and by copy, at orders 13-19 through the complete swap list of the
// class, against memcpy of the same bytes (the least any reversal moves). The
// arrays are 64-byte aligned and warmed by one untimed call; each call reads
// and writes the whole array, as the transforms do before their butterflies.
//
// Names: bitrev_<inplace|copy>/<class suffix or memcpy>/<order>.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/fft_bench.h"
#include "bench/support/ratio_reporter.h"
#include "cpu/dispatch.h"
#include "fft/setup/permute.h"
#include "fft/setup/setup.h"

namespace {

constexpr int kFirstOrder = 13;
constexpr int kLastOrder = 19;

using InPlaceFn = void (*)(ComplexFloat32*, int32_t, const int32_t*);
using CopyFn = void (*)(const ComplexFloat32*, ComplexFloat32*, int32_t, const int32_t*);
using ListFn = void* (*)(int32_t, int32_t*);

// One row ties a class's list builder to its two reversal routines. BenchReversal passes a list
// only to routines of the same row, so the three pointers must belong together.
struct Reversal {
  int cls;
  const char* name;
  ListFn list;
  InPlaceFn inPlace;
  CopyFn copy;
};

// The names become part of the benchmark names and are used again for the table lookups in main,
// so both follow from this array.
const Reversal kReversals[] = {
    {1, "Sse3", MakeBitReverseListSse3, BitReverseInPlaceSse3, BitReverseCopySse3},
    {2, "Ssse3", MakeBitReverseListSsse3, BitReverseInPlaceSsse3, BitReverseCopySsse3},
    {3, "Sse42", MakeBitReverseListSse42, BitReverseInPlaceSse42, BitReverseCopySse42},
};

// Builds the class's swap list and the signal outside the timed loop, then times one whole-array
// reversal per iteration.
void BenchReversal(benchmark::State& state, const Reversal& r, bool inPlace) {
  const int order = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << order;
  // The list gets n / 4 + 1 four-byte entries and each array n eight-byte complex values. At order
  // 13, n is 8192, which gives 2049 entries (8196 bytes) and 65536 bytes per array.
  lv_bench::AlignedBytes list(4 * (n / 4 + 1)), src(8 * n), dst(8 * n);
  r.list(order, reinterpret_cast<int32_t*>(list.get()));
  const auto* l = reinterpret_cast<const int32_t*>(list.get());
  auto* x = reinterpret_cast<ComplexFloat32*>(src.get());
  auto* y = reinterpret_cast<ComplexFloat32*>(dst.get());
  lv_bench::FillFftSignal(x, n);
  // Bit reversal is its own inverse, so in place the array alternates between natural and reversed
  // order from call to call. It needs no refilling between iterations.
  if (inPlace) {
    r.inPlace(x, static_cast<int32_t>(n), l);
  } else {
    r.copy(x, y, static_cast<int32_t>(n), l);
  }
  for (auto _ : state) {
    if (inPlace) {
      r.inPlace(x, static_cast<int32_t>(n), l);
    } else {
      r.copy(x, y, static_cast<int32_t>(n), l);
    }
    // Together with the clobber, this makes the compiler treat the arrays as observed, so the
    // stores of an iteration cannot be dropped.
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
  // Counts the array once per iteration, not reads plus writes, and BenchMemcpy does the same, so
  // the two throughputs compare directly.
  state.SetBytesProcessed(state.iterations() * 8 * n);
}

void BenchMemcpy(benchmark::State& state) {
  const int64_t n = int64_t{1} << state.range(0);
  lv_bench::AlignedBytes src(8 * n), dst(8 * n);
  lv_bench::FillFftSignal(reinterpret_cast<ComplexFloat32*>(src.get()), n);
  std::memcpy(dst.get(), src.get(), static_cast<size_t>(8 * n));
  for (auto _ : state) {
    std::memcpy(dst.get(), src.get(), static_cast<size_t>(8 * n));
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 8 * n);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const bool inPlace : {true, false}) {
    const std::string family = inPlace ? "bitrev_inplace" : "bitrev_copy";
    for (const Reversal& r : kReversals) {
      // A class skipped here has no timings, yet the table below still keeps its column.
      if (!IsProcessorClassRunnable(r.cls)) continue;
      // DenseRange appends the order to the name, giving for example bitrev_inplace/Sse3/13, the
      // exact string the table looks up.
      benchmark::RegisterBenchmark((family + "/" + r.name).c_str(), BenchReversal, r, inPlace)
          ->DenseRange(kFirstOrder, kLastOrder)
          ->Unit(benchmark::kMicrosecond);
    }
    // Registered once per family, so each family is divided by a memcpy timing of its own.
    benchmark::RegisterBenchmark((family + "/memcpy").c_str(), BenchMemcpy)
        ->DenseRange(kFirstOrder, kLastOrder)
        ->Unit(benchmark::kMicrosecond);
  }
  lv_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nbit reversal, time ratio ours/memcpy of the same bytes, lower is better\n");
  std::printf("%-6s", "order");
  for (const char* family : {"inplace", "copy"}) {
    for (const Reversal& r : kReversals) std::printf(" %8s %-7s", family, r.name);
  }
  std::printf("\n");
  for (long order = kFirstOrder; order <= kLastOrder; ++order) {
    std::printf("%-6ld", order);
    // Families and classes must be walked in the same order as in the heading loops, or ratios
    // land under the wrong column.
    for (const char* family : {"bitrev_inplace", "bitrev_copy"}) {
      const double peer = rep.Time(std::string(family) + "/memcpy/" + std::to_string(order));
      for (const Reversal& r : kReversals) {
        lv_bench::PrintRatioCell(rep.Time(std::string(family) + "/" + r.name + "/" + std::to_string(order)), peer, 16);
      }
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
