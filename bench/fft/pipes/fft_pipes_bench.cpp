// How many vector instructions of each kind, and of each mix of kinds, this
// core retires per cycle: the pipe figures that bound the FFT kernels.
//
// Every mix is a loop of 24 instructions per trip written in assembly, each
// instruction independent of the others (three-operand forms writing a
// register no later instruction of the trip reads), so only the pipes count.
// The fused multiply-adds, which always read their destination, run on twelve
// separate accumulators: a chain of one per trip is far shorter than a trip.
// The core clock comes from a chain of dependent integer adds (one cycle
// each), timed in the same run, so every figure is in instructions per cycle
// whatever the clock under the hypervisor is. Loads read and stores write one
// L1-resident 1 KiB buffer.
//
//   taskset -c 6 build/default/bench/fft/pipes/bench_fft_pipes
//
// prints Google Benchmark's lines (ns per iteration of 1000 trips; the table uses
// the CPU time, which leaves out time the core spends on other processes) and then one table: per mix,
// instructions per cycle in all and per kind. Widths the processor lacks are
// skipped (AVX-512 rows need AVX-512F, fused rows FMA).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"

namespace {

constexpr int64_t kLoops = 1000;  // asm loop trips per benchmark iteration
constexpr int kClockChain = 48;   // dependent integer adds per clock trip

alignas(64) float gBuffer[1024];

// One instruction on width W ("xmm", "ymm" or "zmm"; SZ its bytes), index k.
#define LV_ADD(W, SZ, k) "vaddps %%" W "14, %%" W "15, %%" W "13\n\t"
#define LV_SUB(W, SZ, k) "vsubps %%" W "14, %%" W "15, %%" W "12\n\t"
#define LV_MUL(W, SZ, k) "vmulps %%" W "14, %%" W "15, %%" W "11\n\t"
#define LV_FMA(W, SZ, k) "vfmadd231ps %%" W "14, %%" W "15, %%" W #k "\n\t"
// an add done by the fused unit: x * 1 + y rounds once, exactly like x + y
#define LV_FADD(W, SZ, k) LV_FMA(W, SZ, k)
#define LV_SHUF(W, SZ, k) "vshufps $0xb1, %%" W "14, %%" W "15, %%" W "12\n\t"
#define LV_UNPCK(W, SZ, k) "vunpcklps %%" W "14, %%" W "15, %%" W "12\n\t"
#define LV_XOR(W, SZ, k) "vxorps %%" W "14, %%" W "15, %%" W "12\n\t"
#define LV_LOAD(W, SZ, k) "vmovaps " SZ "*" #k "(%1), %%" W "12\n\t"
#define LV_STORE(W, SZ, k) "vmovaps %%" W "15, " SZ "*" #k "(%1)\n\t"
#define LV_ADDMEM(W, SZ, k) "vaddps " SZ "*" #k "(%1), %%" W "15, %%" W "13\n\t"
// 256-bit lane exchange; at 512 bits a two-source permutation by an index vector
#define LV_LANE(W, SZ, k) "vperm2f128 $0x20, %%ymm14, %%ymm15, %%ymm12\n\t"
// the upper 128 bits of a 256-bit register stored straight to memory
#define LV_XSTORE(W, SZ, k) "vextractf128 $1, %%ymm15, 16*" #k "(%1)\n\t"
#define LV_PERMT2(W, SZ, k) "vpermt2ps %%" W "14, %%" W "15, %%" W #k "\n\t"
// legacy two-operand SSE forms as classes 1 to 3 build them: each of the twelve
// registers is written by one instruction a trip, copied from xmm15 first (a
// move the renamer takes)
#define LV_SSEADD(W, SZ, k) "movaps %%xmm15, %%xmm" #k "\n\taddps %%xmm14, %%xmm" #k "\n\t"
#define LV_SSESHUF(W, SZ, k) "movaps %%xmm15, %%xmm" #k "\n\tshufps $0xb1, %%xmm14, %%xmm" #k "\n\t"

#define LV_TWELVE(M, W, SZ) \
  M(W, SZ, 0) M(W, SZ, 1) M(W, SZ, 2) M(W, SZ, 3) M(W, SZ, 4) M(W, SZ, 5) \
  M(W, SZ, 6) M(W, SZ, 7) M(W, SZ, 8) M(W, SZ, 9) M(W, SZ, 10) M(W, SZ, 11)
// Twelve of A and twelve of B, interleaved.
#define LV_PAIRS(A, B, W, SZ)                                                                                   \
  A(W, SZ, 0) B(W, SZ, 0) A(W, SZ, 1) B(W, SZ, 1) A(W, SZ, 2) B(W, SZ, 2) A(W, SZ, 3) B(W, SZ, 3) A(W, SZ, 4) \
  B(W, SZ, 4) A(W, SZ, 5) B(W, SZ, 5) A(W, SZ, 6) B(W, SZ, 6) A(W, SZ, 7) B(W, SZ, 7) A(W, SZ, 8) B(W, SZ, 8) \
  A(W, SZ, 9) B(W, SZ, 9) A(W, SZ, 10) B(W, SZ, 10) A(W, SZ, 11) B(W, SZ, 11)
// Sixteen of A and eight of B: two A, one B.
#define LV_TWO_ONE(A, B, W, SZ)                                                                                  \
  A(W, SZ, 0) A(W, SZ, 1) B(W, SZ, 0) A(W, SZ, 2) A(W, SZ, 3) B(W, SZ, 1) A(W, SZ, 4) A(W, SZ, 5) B(W, SZ, 2) \
  A(W, SZ, 6) A(W, SZ, 7) B(W, SZ, 3) A(W, SZ, 8) A(W, SZ, 9) B(W, SZ, 4) A(W, SZ, 10) A(W, SZ, 11)           \
  B(W, SZ, 5) A(W, SZ, 0) A(W, SZ, 1) B(W, SZ, 6) A(W, SZ, 2) A(W, SZ, 3) B(W, SZ, 7)
// Eight each of A, B and C.
#define LV_THREES(A, B, C, W, SZ)                                                                               \
  A(W, SZ, 0) B(W, SZ, 0) C(W, SZ, 0) A(W, SZ, 1) B(W, SZ, 1) C(W, SZ, 1) A(W, SZ, 2) B(W, SZ, 2) C(W, SZ, 2) \
  A(W, SZ, 3) B(W, SZ, 3) C(W, SZ, 3) A(W, SZ, 4) B(W, SZ, 4) C(W, SZ, 4) A(W, SZ, 5) B(W, SZ, 5) C(W, SZ, 5) \
  A(W, SZ, 6) B(W, SZ, 6) C(W, SZ, 6) A(W, SZ, 7) B(W, SZ, 7) C(W, SZ, 7)

#define LV_CLOBBERS                                                                                          \
  "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", \
      "xmm13", "xmm14", "xmm15", "memory", "cc"

// The loop around a body; xmm14/ymm14/zmm14 and 15 hold 1.0 (finite results
// however long it runs: the accumulators grow by one per fused op, and
// 2^24 * kLoops trips are far away), the accumulators start at zero.
#define LV_LOOP(W, BODY)                                                                                       \
  asm volatile("vbroadcastss %2, %%" W "14\n\tvbroadcastss %2, %%" W "15\n\t"                                  \
               "vxorps %%xmm0, %%xmm0, %%xmm0\n\tvxorps %%xmm1, %%xmm1, %%xmm1\n\t"                            \
               "vxorps %%xmm2, %%xmm2, %%xmm2\n\tvxorps %%xmm3, %%xmm3, %%xmm3\n\t"                            \
               "vxorps %%xmm4, %%xmm4, %%xmm4\n\tvxorps %%xmm5, %%xmm5, %%xmm5\n\t"                            \
               "vxorps %%xmm6, %%xmm6, %%xmm6\n\tvxorps %%xmm7, %%xmm7, %%xmm7\n\t"                            \
               "vxorps %%xmm8, %%xmm8, %%xmm8\n\tvxorps %%xmm9, %%xmm9, %%xmm9\n\t"                            \
               "vxorps %%xmm10, %%xmm10, %%xmm10\n\tvxorps %%xmm11, %%xmm11, %%xmm11\n\t"                      \
               ".p2align 6\n1:\n\t" BODY "dec %0\n\tjnz 1b\n\tvzeroupper"                                      \
               : "+r"(count)                                                                                   \
               : "r"(gBuffer), "m"(one)                                                                        \
               : LV_CLOBBERS)

enum class Need { kNone, kFma, kAvx512 };

struct Mix {
  const char* name;   // "<width>/<kinds>"
  const char* kinds;  // what the 24 instructions of a trip are, for the table
  int first, second, third;  // instructions per trip of each kind (kinds in that order)
  Need need;
  void (*run)(int64_t count);
};

#define LV_MIX_FN(fn, W, BODY)                  \
  void fn(int64_t count) {                      \
    const float one = 1.0F;                     \
    LV_LOOP(W, BODY);                           \
  }

// 128 bits (VEX forms; classes 1 to 3 use the legacy forms on the same pipes)
LV_MIX_FN(X_add, "xmm", LV_TWELVE(LV_ADD, "xmm", "16") LV_TWELVE(LV_SUB, "xmm", "16"))
LV_MIX_FN(X_mul, "xmm", LV_TWELVE(LV_MUL, "xmm", "16") LV_TWELVE(LV_MUL, "xmm", "16"))
LV_MIX_FN(X_shuf, "xmm", LV_TWELVE(LV_SHUF, "xmm", "16") LV_TWELVE(LV_SHUF, "xmm", "16"))
LV_MIX_FN(X_unpck, "xmm", LV_TWELVE(LV_UNPCK, "xmm", "16") LV_TWELVE(LV_UNPCK, "xmm", "16"))
LV_MIX_FN(X_xor, "xmm", LV_TWELVE(LV_XOR, "xmm", "16") LV_TWELVE(LV_XOR, "xmm", "16"))
LV_MIX_FN(X_load, "xmm", LV_TWELVE(LV_LOAD, "xmm", "16") LV_TWELVE(LV_LOAD, "xmm", "16"))
LV_MIX_FN(X_store, "xmm", LV_TWELVE(LV_STORE, "xmm", "16") LV_TWELVE(LV_STORE, "xmm", "16"))
LV_MIX_FN(X_add_mul, "xmm", LV_PAIRS(LV_ADD, LV_MUL, "xmm", "16"))
LV_MIX_FN(X_add_shuf, "xmm", LV_PAIRS(LV_ADD, LV_SHUF, "xmm", "16"))
LV_MIX_FN(X_add2_shuf, "xmm", LV_TWO_ONE(LV_ADD, LV_SHUF, "xmm", "16"))
LV_MIX_FN(X_mul_shuf, "xmm", LV_PAIRS(LV_MUL, LV_SHUF, "xmm", "16"))
LV_MIX_FN(X_add_mul_shuf, "xmm", LV_THREES(LV_ADD, LV_MUL, LV_SHUF, "xmm", "16"))
LV_MIX_FN(X_add_load, "xmm", LV_PAIRS(LV_ADD, LV_LOAD, "xmm", "16"))
LV_MIX_FN(X_addmem, "xmm", LV_TWELVE(LV_ADDMEM, "xmm", "16") LV_TWELVE(LV_ADDMEM, "xmm", "16"))
LV_MIX_FN(X_add_store, "xmm", LV_PAIRS(LV_ADD, LV_STORE, "xmm", "16"))
LV_MIX_FN(X_load_store, "xmm", LV_PAIRS(LV_LOAD, LV_STORE, "xmm", "16"))
LV_MIX_FN(X_add_mul_load, "xmm", LV_THREES(LV_ADD, LV_MUL, LV_LOAD, "xmm", "16"))
LV_MIX_FN(X_sse_add, "xmm", LV_TWELVE(LV_SSEADD, "xmm", "16") LV_TWELVE(LV_SSEADD, "xmm", "16"))
LV_MIX_FN(X_sse_shuf, "xmm", LV_TWELVE(LV_SSESHUF, "xmm", "16") LV_TWELVE(LV_SSESHUF, "xmm", "16"))
// 256 bits
LV_MIX_FN(Y_add, "ymm", LV_TWELVE(LV_ADD, "ymm", "32") LV_TWELVE(LV_SUB, "ymm", "32"))
LV_MIX_FN(Y_mul, "ymm", LV_TWELVE(LV_MUL, "ymm", "32") LV_TWELVE(LV_MUL, "ymm", "32"))
LV_MIX_FN(Y_fma, "ymm", LV_TWELVE(LV_FMA, "ymm", "32") LV_TWELVE(LV_FMA, "ymm", "32"))
LV_MIX_FN(Y_shuf, "ymm", LV_TWELVE(LV_SHUF, "ymm", "32") LV_TWELVE(LV_SHUF, "ymm", "32"))
LV_MIX_FN(Y_lane, "ymm", LV_TWELVE(LV_LANE, "ymm", "32") LV_TWELVE(LV_LANE, "ymm", "32"))
LV_MIX_FN(Y_load, "ymm", LV_TWELVE(LV_LOAD, "ymm", "32") LV_TWELVE(LV_LOAD, "ymm", "32"))
LV_MIX_FN(Y_store, "ymm", LV_TWELVE(LV_STORE, "ymm", "32") LV_TWELVE(LV_STORE, "ymm", "32"))
LV_MIX_FN(Y_add_mul, "ymm", LV_PAIRS(LV_ADD, LV_MUL, "ymm", "32"))
LV_MIX_FN(Y_add_fma, "ymm", LV_PAIRS(LV_ADD, LV_FMA, "ymm", "32"))
LV_MIX_FN(Y_add2_fadd, "ymm", LV_TWO_ONE(LV_ADD, LV_FADD, "ymm", "32"))
LV_MIX_FN(Y_add_shuf, "ymm", LV_PAIRS(LV_ADD, LV_SHUF, "ymm", "32"))
LV_MIX_FN(Y_fma_shuf, "ymm", LV_PAIRS(LV_FMA, LV_SHUF, "ymm", "32"))
LV_MIX_FN(Y_add_lane, "ymm", LV_PAIRS(LV_ADD, LV_LANE, "ymm", "32"))
LV_MIX_FN(Y_add_fma_shuf, "ymm", LV_THREES(LV_ADD, LV_FMA, LV_SHUF, "ymm", "32"))
LV_MIX_FN(Y_add_fma_load, "ymm", LV_THREES(LV_ADD, LV_FMA, LV_LOAD, "ymm", "32"))
LV_MIX_FN(Y_add_fma_store, "ymm", LV_THREES(LV_ADD, LV_FMA, LV_STORE, "ymm", "32"))
LV_MIX_FN(Y_xstore, "ymm", LV_TWELVE(LV_XSTORE, "ymm", "32") LV_TWELVE(LV_XSTORE, "ymm", "32"))
LV_MIX_FN(Y_add_fma_xstore, "ymm", LV_THREES(LV_ADD, LV_FMA, LV_XSTORE, "ymm", "32"))
LV_MIX_FN(Y_add_lane_xstore, "ymm", LV_THREES(LV_ADD, LV_LANE, LV_XSTORE, "ymm", "32"))
LV_MIX_FN(Y_load_store, "ymm", LV_PAIRS(LV_LOAD, LV_STORE, "ymm", "32"))
// 512 bits
LV_MIX_FN(Z_add, "zmm", LV_TWELVE(LV_ADD, "zmm", "64") LV_TWELVE(LV_SUB, "zmm", "64"))
LV_MIX_FN(Z_fma, "zmm", LV_TWELVE(LV_FMA, "zmm", "64") LV_TWELVE(LV_FMA, "zmm", "64"))
LV_MIX_FN(Z_shuf, "zmm", LV_TWELVE(LV_SHUF, "zmm", "64") LV_TWELVE(LV_SHUF, "zmm", "64"))
LV_MIX_FN(Z_permt2, "zmm", LV_TWELVE(LV_PERMT2, "zmm", "64") LV_TWELVE(LV_PERMT2, "zmm", "64"))
LV_MIX_FN(Z_load, "zmm", LV_TWELVE(LV_LOAD, "zmm", "64") LV_TWELVE(LV_LOAD, "zmm", "64"))
LV_MIX_FN(Z_store, "zmm", LV_TWELVE(LV_STORE, "zmm", "64") LV_TWELVE(LV_STORE, "zmm", "64"))
LV_MIX_FN(Z_add_fma, "zmm", LV_PAIRS(LV_ADD, LV_FMA, "zmm", "64"))
LV_MIX_FN(Y_add_permt2, "ymm", LV_PAIRS(LV_ADD, LV_PERMT2, "ymm", "32"))

const Mix kMixes[] = {
    {"128/add", "add", 24, 0, 0, Need::kNone, X_add},
    {"128/mul", "mul", 24, 0, 0, Need::kNone, X_mul},
    {"128/shufps", "shuf", 24, 0, 0, Need::kNone, X_shuf},
    {"128/unpcklps", "shuf", 24, 0, 0, Need::kNone, X_unpck},
    {"128/xor", "logic", 24, 0, 0, Need::kNone, X_xor},
    {"128/load", "load", 24, 0, 0, Need::kNone, X_load},
    {"128/store", "store", 24, 0, 0, Need::kNone, X_store},
    {"128/add+mul", "add mul", 12, 12, 0, Need::kNone, X_add_mul},
    {"128/add+shuf", "add shuf", 12, 12, 0, Need::kNone, X_add_shuf},
    {"128/2add+shuf", "add shuf", 16, 8, 0, Need::kNone, X_add2_shuf},
    {"128/mul+shuf", "mul shuf", 12, 12, 0, Need::kNone, X_mul_shuf},
    {"128/add+mul+shuf", "add mul shuf", 8, 8, 8, Need::kNone, X_add_mul_shuf},
    {"128/add+load", "add load", 12, 12, 0, Need::kNone, X_add_load},
    {"128/add(mem)", "add+load", 24, 0, 0, Need::kNone, X_addmem},
    {"128/add+store", "add store", 12, 12, 0, Need::kNone, X_add_store},
    {"128/load+store", "load store", 12, 12, 0, Need::kNone, X_load_store},
    {"128/add+mul+load", "add mul load", 8, 8, 8, Need::kNone, X_add_mul_load},
    {"128/sse_addps", "add (+mov)", 24, 0, 0, Need::kNone, X_sse_add},
    {"128/sse_shufps", "shuf (+mov)", 24, 0, 0, Need::kNone, X_sse_shuf},
    {"256/add", "add", 24, 0, 0, Need::kNone, Y_add},
    {"256/mul", "mul", 24, 0, 0, Need::kNone, Y_mul},
    {"256/fma", "fma", 24, 0, 0, Need::kFma, Y_fma},
    {"256/shufps", "shuf", 24, 0, 0, Need::kNone, Y_shuf},
    {"256/vperm2f128", "lane", 24, 0, 0, Need::kNone, Y_lane},
    {"256/load", "load", 24, 0, 0, Need::kNone, Y_load},
    {"256/store", "store", 24, 0, 0, Need::kNone, Y_store},
    {"256/add+mul", "add mul", 12, 12, 0, Need::kNone, Y_add_mul},
    {"256/add+fma", "add fma", 12, 12, 0, Need::kFma, Y_add_fma},
    {"256/2add+fma", "add fma", 16, 8, 0, Need::kFma, Y_add2_fadd},
    {"256/add+shuf", "add shuf", 12, 12, 0, Need::kNone, Y_add_shuf},
    {"256/fma+shuf", "fma shuf", 12, 12, 0, Need::kFma, Y_fma_shuf},
    {"256/add+vperm2f128", "add lane", 12, 12, 0, Need::kNone, Y_add_lane},
    {"256/add+vpermt2ps", "add perm2", 12, 12, 0, Need::kAvx512, Y_add_permt2},
    {"256/add+fma+shuf", "add fma shuf", 8, 8, 8, Need::kFma, Y_add_fma_shuf},
    {"256/add+fma+load", "add fma load", 8, 8, 8, Need::kFma, Y_add_fma_load},
    {"256/add+fma+store", "add fma store", 8, 8, 8, Need::kFma, Y_add_fma_store},
    {"256/vextractf128 store", "store", 24, 0, 0, Need::kNone, Y_xstore},
    {"256/add+fma+xstore", "add fma store", 8, 8, 8, Need::kFma, Y_add_fma_xstore},
    {"256/add+lane+xstore", "add lane store", 8, 8, 8, Need::kNone, Y_add_lane_xstore},
    {"256/load+store", "load store", 12, 12, 0, Need::kNone, Y_load_store},
    {"512/add", "add", 24, 0, 0, Need::kAvx512, Z_add},
    {"512/fma", "fma", 24, 0, 0, Need::kAvx512, Z_fma},
    {"512/shufps", "shuf", 24, 0, 0, Need::kAvx512, Z_shuf},
    {"512/vpermt2ps", "perm2", 24, 0, 0, Need::kAvx512, Z_permt2},
    {"512/load", "load", 24, 0, 0, Need::kAvx512, Z_load},
    {"512/store", "store", 24, 0, 0, Need::kAvx512, Z_store},
    {"512/add+fma", "add fma", 12, 12, 0, Need::kAvx512, Z_add_fma},
};

bool Runs(Need need) {
  switch (need) {
    case Need::kFma:
      return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
    case Need::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    default:
      return __builtin_cpu_supports("avx");
  }
}

// A chain of dependent one-cycle integer adds: kClockChain cycles per trip.
void ClockTrips(int64_t count) {
  uint64_t x = 0;
  asm volatile(".p2align 6\n1:\n\t"
               ".rept 48\n\taddq $1, %1\n\t.endr\n\t"
               "dec %0\n\tjnz 1b"
               : "+r"(count), "+r"(x)
               :
               : "cc");
  static_assert(kClockChain == 48);
  benchmark::DoNotOptimize(x);
}

void BenchClock(benchmark::State& state) {
  for (auto _ : state) ClockTrips(kLoops);
}

void BenchMix(benchmark::State& state, const Mix* mix) {
  if (!Runs(mix->need)) {
    state.SkipWithError("not supported by this processor");
    return;
  }
  for (auto _ : state) mix->run(kLoops);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("pipes/clock", BenchClock)->Unit(benchmark::kMicrosecond);
  for (const Mix& m : kMixes) {
    benchmark::RegisterBenchmark((std::string("pipes/") + m.name).c_str(), BenchMix, &m)
        ->Unit(benchmark::kMicrosecond);
  }
  lv_bench::RatioReporter rep(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&rep);

  const double clock = rep.Time("pipes/clock");
  if (clock <= 0) {
    benchmark::Shutdown();
    return 0;
  }
  const double nsPerCycle = clock * 1e3 / (kClockChain * static_cast<double>(kLoops));
  std::printf("\ncore clock: %.3f GHz (dependent integer adds)\n", 1.0 / nsPerCycle);
  std::printf("%-22s %8s %8s   per kind\n", "mix", "cycles", "ipc");
  for (const Mix& m : kMixes) {
    const double t = rep.Time(std::string("pipes/") + m.name);
    if (t <= 0) continue;
    const double cycles = t * 1e3 / nsPerCycle / static_cast<double>(kLoops);  // per trip
    const int total = m.first + m.second + m.third;
    std::printf("%-22s %8.2f %8.2f   %s:", m.name, cycles, total / cycles, m.kinds);
    for (int c : {m.first, m.second, m.third}) {
      if (c > 0) std::printf(" %.2f", c / cycles);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
