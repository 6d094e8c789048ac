// Byte copy in every runnable class against glibc memcpy and a plain loop,
// 4 KiB to 64 MiB; prints ours/peer ratios at the end.
#include <cstring>
#include <string>
#include <vector>

#include "primitives/alloc/alloc.h"
#include "primitives/copy/copy.h"
#include "primitives/copy/copy_classes.h"
#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "support/byte_buffers.h"
#include "support/ratio_reporter.h"

namespace {

using CopyFn = int32_t (*)(const void*, void*, int32_t);
// Indexed by processor class number: main uses the same k here, in IsProcessorClassRunnable and in
// ProcessorClassSuffix. An entry out of order would be timed under another class's name, or run on
// a processor that lacks its instructions.
const CopyFn kCopy[kProcessorClassCount] = {&VectorCopyUint8Sse2, &VectorCopyUint8Sse3, &VectorCopyUint8Ssse3,
                                            &VectorCopyUint8Sse42, &VectorCopyUint8Avx, &VectorCopyUint8Avx2,
                                            &VectorCopyUint8Avx512ManyCore, &VectorCopyUint8Avx512};

// A plain loop of 32-bit words, kept a loop (not turned into a memcpy call).
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void PlainLoop(const int32_t* s, int32_t* d, long n) {
  // n counts 32-bit words, so the caller divides its byte size by 4: 4096 bytes are 1024 words.
  for (long i = 0; i < n; ++i) {
    d[i] = s[i];
  }
}

// Borrowed from the ByteBenchBuffers in main. The benchmark lambdas capture only the size and read
// these pointers when they run, so both must be set before RunSpecifiedBenchmarks.
uint8_t* g_src = nullptr;
uint8_t* g_dst = nullptr;

}  // namespace

int main(int argc, char** argv) {
  // Owns both blocks and frees them when main returns, so it has to outlive the benchmark run.
  const lv_bench::ByteBenchBuffers buffers;
  g_src = buffers.src;
  g_dst = buffers.dst;
  const std::vector<long> sizes = lv_bench::ByteBenchSizes();
  std::vector<std::string> classes;
  for (long bytes : sizes) {
    // Registration only stores the lambda; it runs after this loop has ended, so bytes is captured
    // by value. The name is built from the same prefix, label and size that PrintRatios is given
    // below, so change them together.
    benchmark::RegisterBenchmark(("copy/memcpy/" + std::to_string(bytes)).c_str(), [bytes](benchmark::State& st) {
      for (auto _ : st) {
        std::memcpy(g_dst, g_src, bytes);
        // Makes the compiler assume memory is read here, so the copy can't be dropped as a dead
        // store.
        benchmark::ClobberMemory();
      }
      st.SetBytesProcessed(st.iterations() * bytes);
    });
    benchmark::RegisterBenchmark(("copy/loop/" + std::to_string(bytes)).c_str(), [bytes](benchmark::State& st) {
      for (auto _ : st) {
        PlainLoop(reinterpret_cast<const int32_t*>(g_src), reinterpret_cast<int32_t*>(g_dst), bytes / 4);
        benchmark::ClobberMemory();
      }
      st.SetBytesProcessed(st.iterations() * bytes);
    });
    for (int k = 0; k < kProcessorClassCount; ++k) {
      // Calling a class the processor can't run would stop the program on an illegal instruction.
      if (!IsProcessorClassRunnable(k)) continue;
      benchmark::RegisterBenchmark(("copy/" + std::string(ProcessorClassSuffix(k)) + "/" + std::to_string(bytes)).c_str(),
                                   [bytes, k](benchmark::State& st) {
                                     for (auto _ : st) {
                                       // The cast loses nothing: the largest size, 64 MiB, is
                                       // 67108864 and fits int32_t.
                                       kCopy[k](g_src, g_dst, static_cast<int32_t>(bytes));
                                       benchmark::ClobberMemory();
                                     }
                                     st.SetBytesProcessed(st.iterations() * bytes);
                                   });
    }
  }
  // Collected outside the size loop so that each suffix is listed once, not once per size.
  for (int k = 0; k < kProcessorClassCount; ++k) {
    if (IsProcessorClassRunnable(k)) classes.push_back(ProcessorClassSuffix(k));
  }
  benchmark::Initialize(&argc, argv);
  lv_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  lv_bench::PrintRatios(reporter, "copy", classes, {"memcpy", "loop"}, sizes);
  return 0;
}
