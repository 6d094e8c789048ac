// Scaling four transmitters of 2,097,152 samples each into one interleaved
// 16-bit transmit buffer, against memcpy of the same bytes. Reports ours/peer.
//
// Each transmitter has a waveform of its own (64 MiB of samples in all, as
// in the program, where every transmitter plays its own file): one waveform
// shared by the four would be read from memory once and from the caches three
// times, and flatter the figure. Beside them, two floors of the memory
// traffic alone (no arithmetic), with this processor's widest loads and
// whole-line non-temporal stores: the 64 MiB of waveforms read in the
// scaling's order (blocks of 256 samples per transmitter, the next block
// prefetched), without and with the 32 MiB buffer written. The scaling
// reads twice the bytes memcpy reads, so these floors, not 1.0, are what
// the ratio can approach.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "xcvr/multi_xcvr.h"

namespace {

constexpr int kSamples = 2097152;
constexpr int kTransmitters = 4;

struct Data {
  std::vector<CQComplex> waves[kTransmitters];
  std::vector<uint8_t> buffer = std::vector<uint8_t>(static_cast<size_t>(kSamples) * 4 * kTransmitters);
  // The floors' whole-line stores need a 64-byte aligned buffer of the same size.
  std::vector<uint8_t> lines = std::vector<uint8_t>(buffer.size() + 64);
  Data() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> part(-1.0f, 1.0f);
    for (auto& wave : waves) {
      wave.resize(kSamples);
      for (CQComplex& z : wave) z = CQComplex(part(random), part(random));
    }
  }
};

uint8_t* Lines(Data& d) {
  const auto at = reinterpret_cast<uintptr_t>(d.lines.data());
  return d.lines.data() + ((64 - at % 64) % 64);
}

Data& Shared() {
  static Data d;
  return d;
}

// cls -1: the class this processor dispatches to; 0..7: that class forced
// through the dispatch frame for the run.
void BM_ScaleIntoFrames(benchmark::State& state, int cls) {
  Data& d = Shared();
  const int chosen = cls < 0 ? CurrentProcessorClass() : cls;
  ScopedProcessorClass forced(chosen);
  for (auto _ : state) {
    CQFrameChannel channels[kTransmitters];
    for (int t = 0; t < kTransmitters; ++t) {
      channels[t] = {d.waves[t].data(), d.buffer.data() + 4 * t};
    }
    ScaleIntoFrames(channels, kTransmitters, kSamples, 26027.0f, false, 4 * kTransmitters);
    benchmark::DoNotOptimize(d.buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.buffer.size()));
}

// The traffic floors. kWrite: also write every 64-byte line of the buffer
// once, with non-temporal stores. The loads or into four independent
// registers so that the loads, not a chain of operations, set the pace.
template <bool kWrite>
__attribute__((target("avx512f"))) void TrafficFloor(Data& d) {
  constexpr int kBlock = 256;
  for (int first = 0; first < kSamples; first += kBlock) {
    __m512i acc[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
    for (const auto& wave : d.waves) {
      const char* p = reinterpret_cast<const char*>(wave.data() + first);
      for (int b = 0; b < 8 * kBlock; b += 256) {
        for (int j = 0; j < 4; ++j) {
          acc[j] = _mm512_or_si512(acc[j], _mm512_loadu_si512(p + b + 64 * j));
        }
      }
      if (first + kBlock < kSamples) {
        const char* next = p + 8 * kBlock;
        for (int b = 0; b < 8 * kBlock; b += 64) _mm_prefetch(next + b, _MM_HINT_T0);
      }
    }
    if constexpr (kWrite) {
      const __m512i line = _mm512_or_si512(_mm512_or_si512(acc[0], acc[1]), _mm512_or_si512(acc[2], acc[3]));
      char* out = reinterpret_cast<char*>(Lines(d)) + static_cast<size_t>(first) * 16;
      for (int b = 0; b < 16 * kBlock; b += 64) _mm512_stream_si512(reinterpret_cast<__m512i*>(out + b), line);
    } else {
      benchmark::DoNotOptimize(acc);
    }
  }
  _mm_sfence();
}

template <bool kWrite>
void BM_TrafficFloor(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx512f")) {
    state.SkipWithError("needs AVX-512F");
    return;
  }
  Data& d = Shared();
  for (auto _ : state) {
    TrafficFloor<kWrite>(d);
    benchmark::DoNotOptimize(d.buffer.data());
  }
}

void BM_MemcpySameBytes(benchmark::State& state) {
  Data& d = Shared();
  std::vector<uint8_t> src(d.buffer.size(), 1);
  for (auto _ : state) {
    std::memcpy(d.buffer.data(), src.data(), src.size());
    benchmark::DoNotOptimize(d.buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.buffer.size()));
}

BENCHMARK_CAPTURE(BM_ScaleIntoFrames, dispatched, -1)->Name("BM_ScaleIntoFrames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrafficFloor<false>)->Name("BM_ReadWavesFloor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrafficFloor<true>)->Name("BM_ReadWavesWriteBufferFloor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

// Prints the ratio ours/memcpy after the table. With --benchmark_repetitions
// each figure is the median of its repetitions (add
// --benchmark_enable_random_interleaving=true to measure ours and memcpy over
// the same stretch of time, as tools/bench-report does).
int main(int argc, char** argv) {
  // The scaling in every class this processor runs (its primitives forced
  // through the dispatch frame): BM_ScaleIntoFrames/Sse2 ... /Avx512.
  for (int cls = 0; cls < kProcessorClassCount; ++cls) {
    if (!IsProcessorClassRunnable(cls)) continue;
    benchmark::RegisterBenchmark((std::string("BM_ScaleIntoFrames/") + ProcessorClassSuffix(cls)).c_str(),
                                 BM_ScaleIntoFrames, cls)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  struct Collect : benchmark::ConsoleReporter {
    std::vector<double> ours, read, readWrite, peer;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const auto& r : runs) {
        if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
        const std::string name = r.benchmark_name();
        std::vector<double>* into = nullptr;
        if (name == "BM_ScaleIntoFrames") into = &ours;
        if (name.find("Memcpy") != std::string::npos) into = &peer;
        if (name.find("ReadWavesFloor") != std::string::npos) into = &read;
        if (name.find("ReadWavesWriteBufferFloor") != std::string::npos) into = &readWrite;
        if (into != nullptr) into->push_back(r.GetAdjustedRealTime());
      }
      ConsoleReporter::ReportRuns(runs);
    }
    static double Median(std::vector<double> v) {
      if (v.empty()) return 0;
      std::sort(v.begin(), v.end());
      return v[(v.size() - 1) / 2];
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double peer = Collect::Median(reporter.peer);
  if (peer > 0) {
    std::printf("scaling 4 x 2097152 samples / memcpy of the same bytes: %.2f (target <= 2.0)\n",
                Collect::Median(reporter.ours) / peer);
    const double read = Collect::Median(reporter.read), readWrite = Collect::Median(reporter.readWrite);
    if (read > 0 && readWrite > 0) {
      std::printf("floors / memcpy: reading the waveforms %.2f, reading them and writing the buffer %.2f\n",
                  read / peer, readWrite / peer);
    }
  }
  return 0;
}
