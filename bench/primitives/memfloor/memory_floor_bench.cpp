// What the copy and zero-fill kernels cannot go below on this core: the loop
// shapes their units allow, written in plain intrinsics with nothing around
// them (no head, no tail, no checks), against glibc memcpy and memset on the
// same buffers and sizes as primitives_copy_bench and primitives_zerofill_bench.
//
// A kernel bound to 16-byte units (classes 0-3, and the 16 KiB-32 KiB backward
// rounds of classes 4-7) cannot beat the u16 rows (fwd, back, back-pf: the
// backward rounds with a source prefetch); one bound to 32-byte units (classes
// 4-7) cannot beat the u32 rows; a kernel that may not stream stores through
// the cache cannot beat the cached-store rows on blocks far larger than the
// cache. The string rows (rep movsb / rep stosb) are what glibc runs here for
// these sizes. Run it pinned, beside the two kernel benchmarks.
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "primitives/alloc/alloc.h"
#include "support/byte_buffers.h"
#include "support/ratio_reporter.h"

namespace {

uint8_t* g_src = nullptr;
uint8_t* g_dst = nullptr;

using CopyLoop = void (*)(const uint8_t*, uint8_t*, long);
using FillLoop = void (*)(uint8_t*, long);

// ---- copies; n is a multiple of 128 here.

// 16-byte units forward, 128 bytes a pass, each unit stored right after its load.
__attribute__((noinline)) void CopyU16Forward(const uint8_t* s, uint8_t* d, long n) {
  for (long i = 0; i < n; i += 128) {
#pragma GCC unroll 8
    for (int k = 0; k < 128; k += 16) {
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i + k), _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + k)));
    }
  }
}

// 16-byte units from the end down, 64 bytes a pass, each unit stored right after its load.
__attribute__((noinline)) void CopyU16Backward(const uint8_t* s, uint8_t* d, long n) {
  for (long i = n - 64; i >= 0; i -= 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm_load_si128(reinterpret_cast<const __m128i*>(s + i)));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 16)));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 32)));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 48)));
  }
}

// The same with four loads ahead of the stores and the source prefetched 512 bytes below.
__attribute__((noinline)) void CopyU16BackwardPrefetch(const uint8_t* s, uint8_t* d, long n) {
  for (long i = n - 64; i >= 0; i -= 64) {
    _mm_prefetch(reinterpret_cast<const char*>(s + i - 512), _MM_HINT_T0);
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 32));
    const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
}

__attribute__((noinline, target("avx2"))) void CopyU32Forward(const uint8_t* s, uint8_t* d, long n) {
  for (long i = 0; i < n; i += 128) {
#pragma GCC unroll 4
    for (int k = 0; k < 128; k += 32) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + k),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(s + i + k)));
    }
  }
  _mm256_zeroupper();
}

__attribute__((noinline, target("avx2"))) void CopyU32Backward(const uint8_t* s, uint8_t* d, long n) {
  for (long i = n - 64; i >= 0; i -= 64) {
    const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(s + i + 32));
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
  }
  _mm256_zeroupper();
}

__attribute__((noinline, target("avx512f"))) void CopyU64Forward(const uint8_t* s, uint8_t* d, long n) {
  for (long i = 0; i < n; i += 128) {
    _mm512_store_si512(d + i, _mm512_load_si512(s + i));
    _mm512_store_si512(d + i + 64, _mm512_load_si512(s + i + 64));
  }
  _mm256_zeroupper();
}

__attribute__((noinline)) void CopyMovsb(const uint8_t* s, uint8_t* d, long n) {
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

// ---- fills; n is a multiple of 128 here.

__attribute__((noinline)) void FillU16(uint8_t* d, long n) {
  const __m128i z = _mm_setzero_si128();
  for (long i = 0; i < n; i += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), z);
  }
}

__attribute__((noinline)) void FillU16Stream(uint8_t* d, long n) {
  const __m128i z = _mm_setzero_si128();
  for (long i = 0; i < n; i += 64) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), z);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), z);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), z);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), z);
  }
  _mm_sfence();
}

__attribute__((noinline, target("avx2"))) void FillU32(uint8_t* d, long n) {
  const __m256i z = _mm256_setzero_si256();
  for (long i = 0; i < n; i += 128) {
#pragma GCC unroll 4
    for (int k = 0; k < 128; k += 32) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + k), z);
    }
  }
  _mm256_zeroupper();
}

__attribute__((noinline, target("avx512f"))) void FillU64(uint8_t* d, long n) {
  const __m512i z = _mm512_setzero_si512();
  for (long i = 0; i < n; i += 128) {
    _mm512_store_si512(d + i, z);
    _mm512_store_si512(d + i + 64, z);
  }
  _mm256_zeroupper();
}

__attribute__((noinline)) void FillStosb(uint8_t* d, long n) {
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(0) : "memory");
}

struct CopyRow {
  const char* name;
  CopyLoop loop;
  int needsClass;  // the processor class whose instructions the loop uses
};
struct FillRow {
  const char* name;
  FillLoop loop;
  int needsClass;
};

const CopyRow kCopyRows[] = {
    {"u16-fwd", &CopyU16Forward, 0},
    {"u16-back", &CopyU16Backward, 0},
    {"u16-back-pf", &CopyU16BackwardPrefetch, 0},
    {"u32-fwd", &CopyU32Forward, 5},
    {"u32-back", &CopyU32Backward, 5},
    {"u64-fwd", &CopyU64Forward, 7},
    {"rep-movsb", &CopyMovsb, 0},
};
const FillRow kFillRows[] = {
    {"u16", &FillU16, 0},         {"u16-stream", &FillU16Stream, 0}, {"u32", &FillU32, 5},
    {"u64", &FillU64, 7},         {"rep-stosb", &FillStosb, 0},
};

}  // namespace

int main(int argc, char** argv) {
  const lv_bench::ByteBenchBuffers buffers;
  g_src = buffers.src;
  g_dst = buffers.dst;
  const std::vector<long> sizes = lv_bench::ByteBenchSizes();
  std::vector<std::string> copyNames;
  std::vector<std::string> fillNames;
  for (const CopyRow& r : kCopyRows) {
    if (IsProcessorClassRunnable(r.needsClass)) copyNames.push_back(r.name);
  }
  for (const FillRow& r : kFillRows) {
    if (IsProcessorClassRunnable(r.needsClass)) fillNames.push_back(r.name);
  }
  for (long bytes : sizes) {
    benchmark::RegisterBenchmark(("copyfloor/memcpy/" + std::to_string(bytes)).c_str(), [bytes](benchmark::State& st) {
      for (auto _ : st) {
        std::memcpy(g_dst, g_src, bytes);
        benchmark::ClobberMemory();
      }
    });
    for (const CopyRow& r : kCopyRows) {
      if (!IsProcessorClassRunnable(r.needsClass)) continue;
      CopyLoop loop = r.loop;
      benchmark::RegisterBenchmark(("copyfloor/" + std::string(r.name) + "/" + std::to_string(bytes)).c_str(),
                                   [bytes, loop](benchmark::State& st) {
                                     for (auto _ : st) {
                                       loop(g_src, g_dst, bytes);
                                       benchmark::ClobberMemory();
                                     }
                                   });
    }
    benchmark::RegisterBenchmark(("fillfloor/memset/" + std::to_string(bytes)).c_str(), [bytes](benchmark::State& st) {
      for (auto _ : st) {
        std::memset(g_dst, 0, bytes);
        benchmark::ClobberMemory();
      }
    });
    for (const FillRow& r : kFillRows) {
      if (!IsProcessorClassRunnable(r.needsClass)) continue;
      FillLoop loop = r.loop;
      benchmark::RegisterBenchmark(("fillfloor/" + std::string(r.name) + "/" + std::to_string(bytes)).c_str(),
                                   [bytes, loop](benchmark::State& st) {
                                     for (auto _ : st) {
                                       loop(g_dst, bytes);
                                       benchmark::ClobberMemory();
                                     }
                                   });
    }
  }
  benchmark::Initialize(&argc, argv);
  lv_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  lv_bench::PrintRatios(reporter, "copyfloor", copyNames, {"memcpy"}, sizes);
  lv_bench::PrintRatios(reporter, "fillfloor", fillNames, {"memset"}, sizes);
  return 0;
}
