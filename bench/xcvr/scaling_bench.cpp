// Scaling four transmitters of 2,097,152 samples each into one interleaved
// 16-bit transmit buffer, against memcpy of the same bytes. Reports ours/peer.
//
// Each transmitter has a waveform of its own (64 MiB of samples in all, as
// in the program, where every transmitter plays its own file): one waveform
// shared by the four would be read from memory once and from the caches three
// times, and flatter the figure. The waveforms are allocated as the program
// allocates its sample arrays (64-byte aligned, huge pages advised); the
// buffer as libiio allocates a transmit buffer over the network (malloc,
// which puts a block this large 16 bytes past a 64-byte line). Beside them,
// floors of the memory traffic alone (no arithmetic), in the scaling's order
// (a round of frames reads each transmitter's samples, then streams whole
// 64-byte lines): the 64 MiB of waveforms read (512-bit loads), and read with
// the 32 MiB buffer written, in 512-bit and in 128-bit loads and stores. The
// scaling reads twice the bytes memcpy reads, so these floors, not 1.0, are
// what the ratio can approach.
//
// With --paired (what tools/bench-report runs) every class, the floors and
// memcpy are instead timed in paired rounds (bench/support/paired_rounds.h),
// one call each in turn within a round: memory bandwidth drifts over seconds
// on a shared machine, and a ratio within a round holds where the medians of
// separate runs moved a class's row between 1.3 and 1.9. Output: JSON in
// Google Benchmark's layout, each entry but memcpy's with
// "ratio_memcpy_same_bytes" (the median over the rounds of the ratio within
// a round). Usage: scaling_bench --paired [--quick] [--benchmark_out=FILE].
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/paired_rounds.h"
#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "primitives/alloc/alloc.h"
#include "xcvr/multi_xcvr.h"

namespace {

constexpr int kSamples = 2097152;
constexpr int kTransmitters = 4;

struct Data {
  CQComplex* waves[kTransmitters];
  std::vector<uint8_t> buffer = std::vector<uint8_t>(static_cast<size_t>(kSamples) * 4 * kTransmitters);
  // The floors' whole-line stores need a 64-byte aligned buffer of the same size.
  std::vector<uint8_t> lines = std::vector<uint8_t>(buffer.size() + 64);
  Data() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> part(-1.0f, 1.0f);
    for (auto& wave : waves) {
      wave = static_cast<CQComplex*>(VectorAllocateComplexFloat32(kSamples));
      if (wave == nullptr) std::abort();
      for (int k = 0; k < kSamples; ++k) wave[k] = CQComplex(part(random), part(random));
    }
  }
  ~Data() {
    for (auto* wave : waves) VectorFree(wave);
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
};

uint8_t* Lines(Data& d) {
  const auto at = reinterpret_cast<uintptr_t>(d.lines.data());
  return d.lines.data() + ((64 - at % 64) % 64);
}

Data& Shared() {
  static Data d;
  return d;
}

// The four waveforms scaled into the buffer once.
void ScaleOnce(Data& d) {
  CQFrameChannel channels[kTransmitters];
  for (int t = 0; t < kTransmitters; ++t) {
    channels[t] = {d.waves[t], d.buffer.data() + 4 * t};
  }
  ScaleIntoFrames(channels, kTransmitters, kSamples, 26027.0f, false, 4 * kTransmitters);
  benchmark::DoNotOptimize(d.buffer.data());
}

// cls -1: the class this processor dispatches to; 0..7: that class forced
// through the dispatch frame for the run.
void BM_ScaleIntoFrames(benchmark::State& state, int cls) {
  Data& d = Shared();
  const int chosen = cls < 0 ? CurrentProcessorClass() : cls;
  ScopedProcessorClass forced(chosen);
  for (auto _ : state) {
    ScaleOnce(d);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.buffer.size()));
}

// The traffic floors: the scaling's loads and stores without its arithmetic.
// Per round of frames each transmitter's samples are loaded and folded into
// one vector by an XOR; kWrite: the four vectors are streamed into whole
// lines of the buffer (each 64-byte line once, 16-byte vectors four to a
// line), else they are folded into four accumulators. Each round's values
// stay in registers (loops over arrays of vectors went through the stack).
__attribute__((target("avx512f"), always_inline)) inline __m512i Fold512(const char* p) {
  return _mm512_xor_si512(_mm512_load_si512(p), _mm512_load_si512(p + 64));
}

template <bool kWrite>
__attribute__((target("avx512f"))) void TrafficFloor512(Data& d) {
  const char* w0 = reinterpret_cast<const char*>(d.waves[0]);
  const char* w1 = reinterpret_cast<const char*>(d.waves[1]);
  const char* w2 = reinterpret_cast<const char*>(d.waves[2]);
  const char* w3 = reinterpret_cast<const char*>(d.waves[3]);
  char* out = reinterpret_cast<char*>(Lines(d));
  __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
  for (int k = 0; k < kSamples; k += 16) {  // 128 bytes a transmitter, 4 lines out
    const size_t at = static_cast<size_t>(k) * 8;
    const __m512i v0 = Fold512(w0 + at), v1 = Fold512(w1 + at), v2 = Fold512(w2 + at), v3 = Fold512(w3 + at);
    if constexpr (kWrite) {
      char* line = out + static_cast<size_t>(k) * 16;
      _mm512_stream_si512(reinterpret_cast<__m512i*>(line), v0);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(line + 64), v1);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(line + 128), v2);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(line + 192), v3);
    } else {
      a0 = _mm512_xor_si512(a0, v0);
      a1 = _mm512_xor_si512(a1, v1);
      a2 = _mm512_xor_si512(a2, v2);
      a3 = _mm512_xor_si512(a3, v3);
    }
  }
  if constexpr (kWrite) {
    _mm_sfence();
  } else {
    _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_xor_si512(a0, a1), _mm512_xor_si512(a2, a3)));
  }
}

// The same in SSE2's 128-bit loads and stores: what the traffic costs at the
// width of classes 0-4.
template <bool kWrite>
void TrafficFloor128(Data& d) {
  const char* w0 = reinterpret_cast<const char*>(d.waves[0]);
  const char* w1 = reinterpret_cast<const char*>(d.waves[1]);
  const char* w2 = reinterpret_cast<const char*>(d.waves[2]);
  const char* w3 = reinterpret_cast<const char*>(d.waves[3]);
  char* out = reinterpret_cast<char*>(Lines(d));
  __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
  auto fold = [](const char* p) {
    return _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(p)),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16)));
  };
  for (int k = 0; k < kSamples; k += 4) {  // 32 bytes a transmitter, 1 line out
    const size_t at = static_cast<size_t>(k) * 8;
    const __m128i v0 = fold(w0 + at), v1 = fold(w1 + at), v2 = fold(w2 + at), v3 = fold(w3 + at);
    if constexpr (kWrite) {
      auto* line = reinterpret_cast<__m128i*>(out + static_cast<size_t>(k) * 16);
      _mm_stream_si128(line, v0);
      _mm_stream_si128(line + 1, v1);
      _mm_stream_si128(line + 2, v2);
      _mm_stream_si128(line + 3, v3);
    } else {
      a0 = _mm_xor_si128(a0, v0);
      a1 = _mm_xor_si128(a1, v1);
      a2 = _mm_xor_si128(a2, v2);
      a3 = _mm_xor_si128(a3, v3);
    }
  }
  if constexpr (kWrite) {
    _mm_sfence();
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(_mm_xor_si128(a0, a1), _mm_xor_si128(a2, a3)));
  }
}

template <void (*Floor)(Data&), bool kNeeds512>
void BM_TrafficFloor(benchmark::State& state) {
  if (kNeeds512 && !__builtin_cpu_supports("avx512f")) {
    state.SkipWithError("needs AVX-512F");
    return;
  }
  Data& d = Shared();
  for (auto _ : state) {
    Floor(d);
    benchmark::DoNotOptimize(d.lines.data());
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
BENCHMARK(BM_TrafficFloor<TrafficFloor512<false>, true>)->Name("BM_ReadWavesFloor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrafficFloor<TrafficFloor512<true>, true>)
    ->Name("BM_ReadWavesWriteBufferFloor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrafficFloor<TrafficFloor128<true>, false>)
    ->Name("BM_ReadWavesWriteBufferFloor128")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// Every class, the floors and memcpy in paired rounds (see the top of the file).
int RunPaired(const lv_bench::PairedOptions& options) {
  Data& d = Shared();
  const std::vector<uint8_t> src(d.buffer.size(), 1);
  std::vector<lv_bench::PairedContestant> cs;
  cs.push_back({"BM_MemcpySameBytes", [&](int calls) {
                  for (int i = 0; i < calls; ++i) {
                    std::memcpy(d.buffer.data(), src.data(), src.size());
                    benchmark::DoNotOptimize(d.buffer.data());
                  }
                },
                {}});
  for (int cls = 0; cls < kProcessorClassCount; ++cls) {
    if (!IsProcessorClassRunnable(cls)) continue;
    cs.push_back({std::string("BM_ScaleIntoFrames/") + ProcessorClassSuffix(cls), [&d, cls](int calls) {
                    ScopedProcessorClass forced(cls);
                    for (int i = 0; i < calls; ++i) ScaleOnce(d);
                  },
                  {}});
  }
  auto floor = [&d](void (*f)(Data&)) {
    return [&d, f](int calls) {
      for (int i = 0; i < calls; ++i) {
        f(d);
        benchmark::DoNotOptimize(d.lines.data());
      }
    };
  };
  if (__builtin_cpu_supports("avx512f")) {
    cs.push_back({"BM_ReadWavesFloor", floor(TrafficFloor512<false>), {}});
    cs.push_back({"BM_ReadWavesWriteBufferFloor", floor(TrafficFloor512<true>), {}});
  }
  cs.push_back({"BM_ReadWavesWriteBufferFloor128", floor(TrafficFloor128<true>), {}});
  const int rounds = options.quick ? 9 : 41;
  lv_bench::RunPairedRounds(cs, rounds, 1);
  lv_bench::BenchJson json;
  for (size_t k = 0; k < cs.size(); ++k) {
    json.Entry(cs[k].name, lv_bench::Median(cs[k].perCall) * 1e9, rounds, 1);
    if (k > 0) json.Field("ratio_memcpy_same_bytes", lv_bench::MedianRatioInRounds(cs[k], cs[0]));
  }
  return json.Write(options.out);
}

}  // namespace

// Without --paired: prints the ratio ours/memcpy after the table. With
// --benchmark_repetitions each figure is the median of its repetitions (add
// --benchmark_enable_random_interleaving=true to measure ours and memcpy over
// the same stretch of time).
int main(int argc, char** argv) {
  if (int status = 0; lv_bench::RunPairedMode(argc, argv, RunPaired, &status)) return status;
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
    std::vector<double> ours, read, readWrite, readWrite128, peer;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const auto& r : runs) {
        if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
        const std::string name = r.benchmark_name();
        std::vector<double>* into = nullptr;
        if (name == "BM_ScaleIntoFrames") into = &ours;
        if (name.find("Memcpy") != std::string::npos) into = &peer;
        if (name == "BM_ReadWavesFloor") into = &read;
        if (name == "BM_ReadWavesWriteBufferFloor") into = &readWrite;
        if (name == "BM_ReadWavesWriteBufferFloor128") into = &readWrite128;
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
    const double readWrite128 = Collect::Median(reporter.readWrite128);
    if (read > 0 && readWrite > 0) {
      std::printf("floors / memcpy: reading the waveforms %.2f, reading them and writing the buffer %.2f\n",
                  read / peer, readWrite / peer);
    }
    if (readWrite128 > 0) {
      std::printf("floor / memcpy in 128-bit loads and stores: reading and writing %.2f\n", readWrite128 / peer);
    }
  }
  return 0;
}
