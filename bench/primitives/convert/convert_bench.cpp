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
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

const char* const kConversions[] = {"Int16ToFloat32",  "Int32ToFloat32",          "Float32ToFloat64", "Float32ToInt16",
                                    "Float32ToInt16TowardZero", "Float32ToInt32", "Float64ToInt32"};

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

void Register() {
  Add<int16_t, float>("Int16ToFloat32", [](int k, const int16_t* s, float* d, int32_t n) { kInt16ToFloat32[k](s, d, n); },
                      LoopInt16ToFloat32);
  Add<int32_t, float>("Int32ToFloat32", [](int k, const int32_t* s, float* d, int32_t n) { kInt32ToFloat32[k](s, d, n); },
                      LoopInt32ToFloat32);
  Add<float, double>("Float32ToFloat64",
                     [](int k, const float* s, double* d, int32_t n) { kFloat32ToFloat64[k](s, d, n); },
                     LoopFloat32ToFloat64);
  Add<float, int16_t>(
      "Float32ToInt16",
      [](int k, const float* s, int16_t* d, int32_t n) { kFloat32ToInt16[k](s, d, n, RoundNearestEven, 0); },
      LoopFloat32ToInt16);
  Add<float, int16_t>(
      "Float32ToInt16TowardZero",
      [](int k, const float* s, int16_t* d, int32_t n) { kFloat32ToInt16[k](s, d, n, RoundTowardZero, 0); },
      LoopFloat32ToInt16TowardZero);
  Add<float, int32_t>(
      "Float32ToInt32",
      [](int k, const float* s, int32_t* d, int32_t n) { kFloat32ToInt32[k](s, d, n, RoundNearestEven, 0); },
      LoopFloat32ToInt32);
  Add<double, int32_t>(
      "Float64ToInt32",
      [](int k, const double* s, int32_t* d, int32_t n) { kFloat64ToInt32[k](s, d, n, RoundNearestEven, 0); },
      LoopFloat64ToInt32);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  lv_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::string> classes;
  for (int k = 0; k < kProcessorClassCount; ++k) {
    if (IsProcessorClassRunnable(k)) classes.push_back(ProcessorClassSuffix(k));
  }
  for (const char* name : kConversions) {
    lv_bench::PrintRatios(reporter, name, classes, {"memcpy_written", "loop"}, kCounts);
  }
  benchmark::Shutdown();
  return 0;
}
