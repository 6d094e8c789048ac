// Floors of the conversions (not in the report): the bare loop each vector
// width allows, with no checks, clamps, repair watch or control-register
// work, source and destination 64-byte aligned, beside glibc memcpy of the
// bytes the conversion writes, at the counts of convert_bench. A class's row
// in convert_bench cannot go below the floor of its width: at 1 Ki elements
// (in L1) the 128-bit float -> int16 loop is bound by its conversions and
// packs, and at 32 Ki and more every narrowing loop reads twice (or, from
// double, four times) the bytes memcpy reads. Each loop is unrolled by 8, as
// the classes' blocks are: rolled, the loop's own counting made the 128-bit
// bare loops slower than the classes' roads they are the floor of. Names:
// "<conversion>/<width>/<count>" and "<conversion>/memcpy_written/<count>".
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"

namespace {

const std::vector<long> kCounts = {1024, 32768, 1 << 20, 1 << 23};

template <typename T>
T* Aligned(long n) {
  return static_cast<T*>(std::aligned_alloc(64, ((n * sizeof(T) + 63) / 64) * 64));
}

// float -> int16 (nearest): two conversions, one pack, one store per unit.
__attribute__((noinline)) void F32I16W128(const float* s, int16_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 8) {
    const __m128i a = _mm_cvtps_epi32(_mm_load_ps(s + i)), b = _mm_cvtps_epi32(_mm_load_ps(s + i + 4));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm_packs_epi32(a, b));
  }
}
__attribute__((noinline, target("avx2"))) void F32I16W256(const float* s, int16_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 16) {
    const __m256i a = _mm256_cvtps_epi32(_mm256_load_ps(s + i)), b = _mm256_cvtps_epi32(_mm256_load_ps(s + i + 8));
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
  }
}
__attribute__((noinline, target("avx512f,avx512bw"))) void F32I16W512(const float* s, int16_t* d, long n) {
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 32) {
    const __m512i a = _mm512_cvtps_epi32(_mm512_load_ps(s + i)), b = _mm512_cvtps_epi32(_mm512_load_ps(s + i + 16));
    _mm512_store_si512(d + i, _mm512_permutexvar_epi64(order, _mm512_packs_epi32(a, b)));
  }
}
// The same, non-temporal (the roads from 16 MiB read and written on).
__attribute__((noinline, target("avx512f,avx512bw"))) void F32I16W512Stream(const float* s, int16_t* d, long n) {
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 32) {
    const __m512i a = _mm512_cvtps_epi32(_mm512_load_ps(s + i)), b = _mm512_cvtps_epi32(_mm512_load_ps(s + i + 16));
    _mm512_stream_si512(reinterpret_cast<__m512i*>(d + i), _mm512_permutexvar_epi64(order, _mm512_packs_epi32(a, b)));
  }
  _mm_sfence();
}

// double -> int32 (nearest).
__attribute__((noinline)) void F64I32W128(const double* s, int32_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 4) {
    const __m128i a = _mm_cvtpd_epi32(_mm_load_pd(s + i)), b = _mm_cvtpd_epi32(_mm_load_pd(s + i + 2));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi64(a, b));
  }
}
__attribute__((noinline, target("avx"))) void F64I32W256(const double* s, int32_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 4) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm256_cvtpd_epi32(_mm256_load_pd(s + i)));
  }
}
__attribute__((noinline, target("avx512f"))) void F64I32W512(const double* s, int32_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 8) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), _mm512_cvtpd_epi32(_mm512_load_pd(s + i)));
  }
}
__attribute__((noinline, target("avx512f"))) void F64I32W512Stream(const double* s, int32_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 8) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i), _mm512_cvtpd_epi32(_mm512_load_pd(s + i)));
  }
  _mm_sfence();
}

// float -> int32 (nearest).
__attribute__((noinline)) void F32I32W128(const float* s, int32_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 4) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm_cvtps_epi32(_mm_load_ps(s + i)));
  }
}
__attribute__((noinline, target("avx"))) void F32I32W256(const float* s, int32_t* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 8) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), _mm256_cvtps_epi32(_mm256_load_ps(s + i)));
  }
}

// int16 -> float: SSE2 by the exact subtraction classes 0-2 use (each word
// with its sign flipped under the high half 0x4B00, minus 2^23 + 32768),
// SSE4.1 by PMOVSXWD.
__attribute__((noinline)) void I16F32W128Sse2(const int16_t* s, float* d, long n) {
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000)), high = _mm_set1_epi16(0x4B00);
  const __m128 bias = _mm_set1_ps(8421376.0f);
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 8) {
    const __m128i w = _mm_xor_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(s + i)), flip);
    _mm_store_ps(d + i, _mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(w, high)), bias));
    _mm_store_ps(d + i + 4, _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(w, high)), bias));
  }
}
__attribute__((noinline, target("sse4.1"))) void I16F32W128Sse41(const int16_t* s, float* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 4) {
    _mm_store_ps(d + i, _mm_cvtepi32_ps(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)))));
  }
}

// float -> double: one conversion and one 16-byte store per two elements.
__attribute__((noinline)) void F32F64W128(const float* s, double* d, long n) {
  #pragma GCC unroll 8
  for (long i = 0; i < n; i += 4) {
    const __m128 a = _mm_load_ps(s + i);
    _mm_store_pd(d + i, _mm_cvtps_pd(a));
    _mm_store_pd(d + i + 2, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
  }
}

template <typename S, typename D>
void Run(benchmark::State& state, long n, void (*body)(const S*, D*, long)) {
  S* s = Aligned<S>(n);
  D* d = Aligned<D>(n);
  for (long i = 0; i < n; ++i) s[i] = S((i * 7919) % 60001 - 30000);
  body(s, d, n);
  for (auto _ : state) {
    body(s, d, n);
    benchmark::DoNotOptimize(d);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(D)));
  std::free(s);
  std::free(d);
}

template <typename D>
void MemcpyWritten(benchmark::State& state, long n) {
  D* a = Aligned<D>(n);
  D* c = Aligned<D>(n);
  std::memset(a, 1, n * sizeof(D));
  std::memcpy(c, a, n * sizeof(D));
  for (auto _ : state) {
    std::memcpy(c, a, n * sizeof(D));
    benchmark::DoNotOptimize(c);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(D)));
  std::free(a);
  std::free(c);
}

struct Family {
  const char* name;
  std::vector<std::string> widths;
};
std::vector<Family> families;

template <typename S, typename D>
void Add(const char* name, std::vector<std::pair<std::string, void (*)(const S*, D*, long)>> loops) {
  Family f{name, {}};
  for (long n : kCounts) {
    for (const auto& [width, body] : loops) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + width + "/" + std::to_string(n)).c_str(),
                                   [n, body](benchmark::State& st) { Run<S, D>(st, n, body); });
    }
    benchmark::RegisterBenchmark((std::string(name) + "/memcpy_written/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& st) { MemcpyWritten<D>(st, n); });
  }
  for (const auto& l : loops) f.widths.push_back(l.first);
  families.push_back(f);
}

}  // namespace

int main(int argc, char** argv) {
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  std::vector<std::pair<std::string, void (*)(const float*, int16_t*, long)>> f32i16 = {{"w128", F32I16W128}};
  std::vector<std::pair<std::string, void (*)(const double*, int32_t*, long)>> f64i32 = {{"w128", F64I32W128}};
  std::vector<std::pair<std::string, void (*)(const float*, int32_t*, long)>> f32i32 = {{"w128", F32I32W128}};
  std::vector<std::pair<std::string, void (*)(const int16_t*, float*, long)>> i16f32 = {{"w128_sse2", I16F32W128Sse2}};
  if (__builtin_cpu_supports("sse4.1")) i16f32.push_back({"w128_sse41", I16F32W128Sse41});
  if (__builtin_cpu_supports("avx")) {
    f64i32.push_back({"w256", F64I32W256});
    f32i32.push_back({"w256", F32I32W256});
  }
  if (avx2) f32i16.push_back({"w256", F32I16W256});
  if (avx512) {
    f32i16.push_back({"w512", F32I16W512});
    f32i16.push_back({"w512_stream", F32I16W512Stream});
    f64i32.push_back({"w512", F64I32W512});
    f64i32.push_back({"w512_stream", F64I32W512Stream});
  }
  Add<float, int16_t>("Float32ToInt16", f32i16);
  Add<double, int32_t>("Float64ToInt32", f64i32);
  Add<float, int32_t>("Float32ToInt32", f32i32);
  Add<int16_t, float>("Int16ToFloat32", i16f32);
  Add<float, double>("Float32ToFloat64", {{"w128", F32F64W128}});
  benchmark::Initialize(&argc, argv);
  lv_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Family& f : families) {
    lv_bench::PrintRatios(reporter, f.name, f.widths, {"memcpy_written"}, kCounts);
  }
  benchmark::Shutdown();
  return 0;
}
