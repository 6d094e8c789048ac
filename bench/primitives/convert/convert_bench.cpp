// Conversions of every runnable class against two peers: glibc memcpy of the
// bytes the conversion writes (the bytes it delivers; a conversion that
// narrows reads more than it writes, one that widens less) and a plain loop
// compiled for the baseline (what a caller would write without the
// primitives). Names: "<conversion>/<class>/<count>", "<conversion>/
// memcpy_written/<count>" and "<conversion>/loop/<count>". After the runs a
// table prints ours/peer per class and count.
//
// The float -> int16 conversion runs twice: rounding to nearest (what the
// file writers call) and truncating (what the transmit scaling calls).
//
// With --paired (what tools/bench-report runs) the classes and memcpy of the
// bytes written are instead timed in paired rounds (bench/support/
// paired_rounds.h), memcpy's two arrays placed as the conversion's. Timed as
// separate Google Benchmark runs, memcpy's arrays fell where glibc placed
// them, which moved its time by half: for 64 KiB, 580 ns with its destination
// on a 64-byte boundary (or at the source's offset in a line) and 920 ns
// otherwise, so a row read 1.4 or 2.0 from one run to the next with the same
// code. (memcpy between the conversion's own two arrays took 1.15-1.3 times
// as long as between arrays of its own at 1 Ki elements.) The rounds go
// through four layouts of the arrays in turn, as (source, destination) bytes
// past a page:
// (0, 16) as the transmit scaling has them (a waveform from the sample
// allocator, a buffer from malloc), (16, 16) two malloc'd blocks, (0, 0) two
// aligned arrays and (16, 0); memcpy runs fastest where both share their
// offset in a line (the second and third). Each class's ratio is the
// geometric mean over the layouts of the median over the layout's rounds of
// the ratio within a round; the time shown is the median per call over every
// round. Output: JSON in Google Benchmark's layout, the classes' entries with
// "ratio_memcpy_written", and on standard error each layout's ratio with the
// two medians per call (ours/memcpy's).
// Usage: convert_bench --paired [--quick] [--benchmark_out=FILE]
// (--quick: 1 Ki and 1 Mi elements only).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/paired_rounds.h"

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "primitives/convert/convert.h"
#include "primitives/convert/convert_classes.h"
#include "support/ratio_reporter.h"

namespace {

const std::vector<long> kCounts = {1024, 32768, 1 << 20, 1 << 23};

template <typename S, typename D>
struct Buffers {
  explicit Buffers(int64_t n) : src(n), dst(n) {
    for (int64_t i = 0; i < n; ++i) src[i] = S((i * 7919) % 60001 - 30000) / S(i % 3 + 1);
  }
  std::vector<S> src;
  std::vector<D> dst;
};

template <typename S, typename D, typename Body>
void Run(benchmark::State& state, long n, Body body) {
  Buffers<S, D> b(n);
  body(b.src.data(), b.dst.data(), int32_t(n));  // pages touched, caches warm
  for (auto _ : state) {
    body(b.src.data(), b.dst.data(), int32_t(n));
    benchmark::DoNotOptimize(b.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(D)));
}

// The peer: memcpy of the n * sizeof(D) bytes the conversion writes.
template <typename D>
void MemcpyWritten(benchmark::State& state, long n) {
  std::vector<D> a(n, D(1)), c(n);
  std::memcpy(c.data(), a.data(), n * sizeof(D));
  for (auto _ : state) {
    std::memcpy(c.data(), a.data(), n * sizeof(D));
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(D)));
}

// ----- the plain loops -------------------------------------------------------
void LoopInt16ToFloat32(const int16_t* s, float* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = float(s[i]);
}
void LoopInt32ToFloat32(const int32_t* s, float* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = float(s[i]);
}
void LoopFloat32ToFloat64(const float* s, double* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = double(s[i]);
}
void LoopFloat32ToInt16(const float* s, int16_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const float y = s[i] > 32767.0f ? 32767.0f : (s[i] < -32768.0f ? -32768.0f : s[i]);
    d[i] = int16_t(std::lrint(y));
  }
}
void LoopFloat32ToInt16TowardZero(const float* s, int16_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const float y = s[i] > 32767.0f ? 32767.0f : (s[i] < -32768.0f ? -32768.0f : s[i]);
    d[i] = int16_t(y);
  }
}
void LoopFloat32ToInt32(const float* s, int32_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const float y = s[i] >= 2147483648.0f ? 2147483520.0f : (s[i] < -2147483648.0f ? -2147483648.0f : s[i]);
    d[i] = int32_t(std::lrint(y));
  }
}
void LoopFloat64ToInt32(const double* s, int32_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const double y = s[i] > 2147483647.0 ? 2147483647.0 : (s[i] < -2147483648.0 ? -2147483648.0 : s[i]);
    d[i] = int32_t(std::lrint(y));
  }
}

// The class implementations of one conversion, slot = class.
#define LV_CLASS_TABLE(Name)                                                                              \
  {                                                                                                       \
    &Name##Sse2, &Name##Sse3, &Name##Ssse3, &Name##Sse42, &Name##Avx, &Name##Avx2, &Name##Avx512ManyCore, \
        &Name##Avx512                                                                                     \
  }

using I16F = int32_t (*)(const int16_t*, float*, int32_t);
using I32F = int32_t (*)(const int32_t*, float*, int32_t);
using F32D = int32_t (*)(const float*, double*, int32_t);
using F32I16 = int32_t (*)(const float*, int16_t*, int32_t, int32_t, int32_t);
using F32I32 = int32_t (*)(const float*, int32_t*, int32_t, int32_t, int32_t);
using F64I32 = int32_t (*)(const double*, int32_t*, int32_t, int32_t, int32_t);
const I16F kInt16ToFloat32[] = LV_CLASS_TABLE(VectorConvertInt16ToFloat32);
const I32F kInt32ToFloat32[] = LV_CLASS_TABLE(VectorConvertInt32ToFloat32);
const F32D kFloat32ToFloat64[] = LV_CLASS_TABLE(VectorConvertFloat32ToFloat64);
const F32I16 kFloat32ToInt16[] = LV_CLASS_TABLE(VectorConvertScaledFloat32ToInt16);
const F32I32 kFloat32ToInt32[] = LV_CLASS_TABLE(VectorConvertScaledFloat32ToInt32);
const F64I32 kFloat64ToInt32[] = LV_CLASS_TABLE(VectorConvertScaledFloat64ToInt32);
#undef LV_CLASS_TABLE

template <typename S, typename D, typename Ours>
void Add(const std::string& name, Ours ours, void (*loop)(const S*, D*, int32_t)) {
  for (long n : kCounts) {
    const std::string count = "/" + std::to_string(n);
    for (int k = 0; k < kProcessorClassCount; ++k) {
      if (!IsProcessorClassRunnable(k)) continue;
      benchmark::RegisterBenchmark((name + "/" + ProcessorClassSuffix(k) + count).c_str(),
                                   [n, k, ours](benchmark::State& st) {
                                     Run<S, D>(st, n, [k, ours](const S* s, D* d, int32_t m) { ours(k, s, d, m); });
                                   });
    }
    benchmark::RegisterBenchmark((name + "/memcpy_written" + count).c_str(),
                                 [n](benchmark::State& st) { MemcpyWritten<D>(st, n); });
    benchmark::RegisterBenchmark((name + "/loop" + count).c_str(),
                                 [n, loop](benchmark::State& st) { Run<S, D>(st, n, loop); });
  }
}

// visit(name, call, loop) for every conversion, in the order of the output:
// call(k, src, dst, n) runs class k's (with the rounding the name gives),
// loop is the plain loop.
template <class Visit>
void ForEachConversion(Visit&& visit) {
  visit("Int16ToFloat32", [](int k, const int16_t* s, float* d, int32_t n) { kInt16ToFloat32[k](s, d, n); },
        LoopInt16ToFloat32);
  visit("Int32ToFloat32", [](int k, const int32_t* s, float* d, int32_t n) { kInt32ToFloat32[k](s, d, n); },
        LoopInt32ToFloat32);
  visit("Float32ToFloat64", [](int k, const float* s, double* d, int32_t n) { kFloat32ToFloat64[k](s, d, n); },
        LoopFloat32ToFloat64);
  visit("Float32ToInt16",
        [](int k, const float* s, int16_t* d, int32_t n) { kFloat32ToInt16[k](s, d, n, RoundNearestEven, 0); },
        LoopFloat32ToInt16);
  visit("Float32ToInt16TowardZero",
        [](int k, const float* s, int16_t* d, int32_t n) { kFloat32ToInt16[k](s, d, n, RoundTowardZero, 0); },
        LoopFloat32ToInt16TowardZero);
  visit("Float32ToInt32",
        [](int k, const float* s, int32_t* d, int32_t n) { kFloat32ToInt32[k](s, d, n, RoundNearestEven, 0); },
        LoopFloat32ToInt32);
  visit("Float64ToInt32",
        [](int k, const double* s, int32_t* d, int32_t n) { kFloat64ToInt32[k](s, d, n, RoundNearestEven, 0); },
        LoopFloat64ToInt32);
}

void Register() {
  ForEachConversion([](const std::string& name, auto ours, auto loop) { Add(name, ours, loop); });
}

// ----- paired rounds ------------------------------------------------------

struct Layout {
  int src;
  int dst;
};
constexpr Layout kLayouts[] = {{0, 16}, {16, 16}, {0, 0}, {16, 0}};
constexpr int kLayoutCount = 4;
// The memcpy contestant's batch lasts about this long; each case about
// kCaseSeconds, in at least kMinRounds rounds (three per layout).
constexpr double kBatchSeconds = 40e-6;
constexpr double kCaseSeconds = 0.3;
constexpr int kMinRounds = 3 * kLayoutCount;
constexpr int kMaxRounds = 50 * kLayoutCount;

// A page-aligned block with room for the largest offset of kLayouts.
struct Block {
  explicit Block(size_t bytes) : size(((bytes + 64 + 4095) / 4096) * 4096) {
    p = static_cast<char*>(std::aligned_alloc(4096, size));
  }
  ~Block() { std::free(p); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  size_t size;
  char* p;
};

// Times every runnable class of one conversion (call(k, src, dst, n), inlined
// into the timed loop: a call through std::function per conversion added
// 1-2 ns to a 17 ns call) and memcpy of the bytes written at n elements;
// appends the JSON entries.
template <typename S, typename D, class Call>
void PairedCase(const std::string& family, long n, Call call, lv_bench::BenchJson& json) {
  const size_t srcBytes = n * sizeof(S);
  Block src(srcBytes), dst(n * sizeof(D)), copySrc(n * sizeof(D)), copyDst(n * sizeof(D));
  std::memset(copySrc.p, 1, copySrc.size);
  std::memset(copyDst.p, 0, copyDst.size);
  // The whole block holds values, so that the source reads the same kind of
  // values from each layout's offset (a multiple of every element's size).
  S* values = reinterpret_cast<S*>(src.p);
  for (long i = 0; i < static_cast<long>(src.size / sizeof(S)); ++i) {
    values[i] = S((i * 7919) % 60001 - 30000) / S(i % 3 + 1);
  }
  std::memset(dst.p, 0, dst.size);
  int layout = 0;
  auto srcAt = [&] { return reinterpret_cast<const S*>(src.p + kLayouts[layout].src); };
  auto dstAt = [&] { return reinterpret_cast<D*>(dst.p + kLayouts[layout].dst); };
  std::vector<lv_bench::PairedContestant> cs;
  cs.push_back({"memcpy_written", [&](int calls) {
                  for (int i = 0; i < calls; ++i) {
                    std::memcpy(copyDst.p + kLayouts[layout].dst, copySrc.p + kLayouts[layout].src, n * sizeof(D));
                    benchmark::ClobberMemory();
                  }
                },
                {}});
  for (int k = 0; k < kProcessorClassCount; ++k) {
    if (!IsProcessorClassRunnable(k)) continue;
    cs.push_back({ProcessorClassSuffix(k), [&, k](int calls) {
                    for (int i = 0; i < calls; ++i) {
                      call(k, srcAt(), dstAt(), static_cast<int32_t>(n));
                      benchmark::ClobberMemory();
                    }
                  },
                  {}});
  }
  double round = 0.0;
  for (const auto& c : cs) round += lv_bench::SecondsPerCall(c.run, 2);
  const int batch = lv_bench::BatchFor(lv_bench::SecondsPerCall(cs[0].run, 4), kBatchSeconds);
  int rounds = std::clamp(static_cast<int>(kCaseSeconds / (round * batch)), kMinRounds, kMaxRounds);
  rounds -= rounds % kLayoutCount;
  // Round r: layout r % 4, the contestants in an order rotated by one each
  // round (RunPairedRounds over one round each time, as the layout changes).
  for (int r = 0; r < rounds; ++r) {
    layout = r % kLayoutCount;
    std::rotate(cs.begin(), cs.begin() + 1, cs.end());
    lv_bench::RunPairedRounds(cs, 1, batch);
  }
  const lv_bench::PairedContestant& peer =
      *std::find_if(cs.begin(), cs.end(), [](const auto& c) { return c.name == "memcpy_written"; });
  for (const auto& c : cs) {
    json.Entry(family + "/" + c.name + "/" + std::to_string(n), lv_bench::Median(c.perCall) * 1e9, rounds, batch);
    if (&c != &peer) {
      double logSum = 0.0;
      std::string each;
      for (int l = 0; l < kLayoutCount; ++l) {
        lv_bench::PairedContestant a{c.name, {}, {}}, b{peer.name, {}, {}};
        for (int r = l; r < rounds; r += kLayoutCount) {
          a.perCall.push_back(c.perCall[r]);
          b.perCall.push_back(peer.perCall[r]);
        }
        const double ratio = lv_bench::MedianRatioInRounds(a, b);
        logSum += std::log(ratio);
        char one[128];
        std::snprintf(one, sizeof one, " (%d,%d) %.2f [%.1f/%.1f ns]", kLayouts[l].src, kLayouts[l].dst, ratio,
                      lv_bench::Median(a.perCall) * 1e9, lv_bench::Median(b.perCall) * 1e9);
        each += one;
      }
      const double ratio = std::exp(logSum / kLayoutCount);
      json.Field("ratio_memcpy_written", ratio);
      std::fprintf(stderr, "%s/%s/%ld: %.2f over layouts%s\n", family.c_str(), c.name.c_str(), n, ratio, each.c_str());
    }
  }
}

int RunPaired(const lv_bench::PairedOptions& options) {
  lv_bench::BenchJson json;
  const std::vector<long> counts = options.quick ? std::vector<long>{1024, 1 << 20} : kCounts;
  for (long n : counts) {
    ForEachConversion([&]<typename S, typename D>(const std::string& name, auto call, void (*)(const S*, D*, int32_t)) {
      PairedCase<S, D>(name, n, call, json);
    });
  }
  return json.Write(options.out);
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = 0; lv_bench::RunPairedMode(argc, argv, RunPaired, &status)) return status;
  Register();
  benchmark::Initialize(&argc, argv);
  lv_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::string> classes;
  for (int k = 0; k < kProcessorClassCount; ++k) {
    if (IsProcessorClassRunnable(k)) classes.push_back(ProcessorClassSuffix(k));
  }
  ForEachConversion([&](const char* name, auto, auto) {
    lv_bench::PrintRatios(reporter, name, classes, {"memcpy_written", "loop"}, kCounts);
  });
  benchmark::Shutdown();
  return 0;
}
