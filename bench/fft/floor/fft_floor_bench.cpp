// How fast can a transform built of 128-bit instructions be on this core?
// Measures, in one run:
// - the throughput of the packed single-precision 128-bit add, multiply and
//   shuffle, and of the add/multiply mix of a radix-4 butterfly (22 adds or
//   subtractions and 12 multiplies per four butterflies in split layout:
//   three twiddle products of 4 multiplies and 2 sums each, eight complex
//   sums of two parts each), each on twelve independent registers so that
//   only throughput counts;
// - one radix-4 pass in split layout (four real and four imaginary parts per
//   register, twiddles held in registers, no shuffles) over 1024 points that
//   stay in L1, per point: the loads, stores and arithmetic of the pass with
//   no cache miss, no twiddle load and no permutation;
// - FFTW 3 single precision (FFTW_MEASURE, its widest vectors) and classes 1
//   to 3, forward, out of place, orders 7 to 18.
// A transform of order n needs at least n/2 radix-4 passes over N = 2^n
// points (a radix-8 pass saves about 4% of the arithmetic; bit reversal and
// twiddle loads come on top), so
//   arithmetic floor = N (n/2) (34/16) t(mix op),
//   pass floor       = N (n/2) t(point of the L1 pass),
//   least-work floor = the arithmetic floor times (34/9) / 4.25: the fewest
//                      real operations known for a power-of-two transform,
//                      about (34/9) N log2 N, against the radix-4 pass's 4.25
//                      per point and level, at the same mix throughput,
// and the table prints them beside FFTW and our classes. floor/FFTW above the
// target ratio means the target is beyond any 128-bit code on this core.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/fft_bench.h"
#include "bench/support/ratio_reporter.h"
#include "fft/fft_classes.h"

namespace {

constexpr int kFirstOrder = 7;
constexpr int kLastOrder = 18;
constexpr int64_t kLoops = 1000;  // asm loop trips per benchmark iteration

// Twelve independent registers, each taking two instructions per trip.
#define LV_TWELVE(op, src)                                                                                   \
  op " " src ", %%xmm0\n\t" op " " src ", %%xmm1\n\t" op " " src ", %%xmm2\n\t" op " " src ", %%xmm3\n\t" \
  op " " src ", %%xmm4\n\t" op " " src ", %%xmm5\n\t" op " " src ", %%xmm6\n\t" op " " src ", %%xmm7\n\t" \
  op " " src ", %%xmm8\n\t" op " " src ", %%xmm9\n\t" op " " src ", %%xmm10\n\t" op " " src ", %%xmm11\n\t"
#define LV_CLEAR_TWELVE                                                                                    \
  "xorps %%xmm0, %%xmm0\n\txorps %%xmm1, %%xmm1\n\txorps %%xmm2, %%xmm2\n\txorps %%xmm3, %%xmm3\n\t"       \
  "xorps %%xmm4, %%xmm4\n\txorps %%xmm5, %%xmm5\n\txorps %%xmm6, %%xmm6\n\txorps %%xmm7, %%xmm7\n\t"       \
  "xorps %%xmm8, %%xmm8\n\txorps %%xmm9, %%xmm9\n\txorps %%xmm10, %%xmm10\n\txorps %%xmm11, %%xmm11\n\t"
#define LV_CLOBBER_TWELVE \
  "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "cc"

enum class Op { kAdd, kMul, kShuffle, kMix };

// ns per instruction: 24 instructions per trip (34 for the mix).
void BenchOp(benchmark::State& state, Op op) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0F);
  for (auto _ : state) {
    int64_t count = kLoops;
    switch (op) {
      case Op::kAdd:
        asm volatile(LV_CLEAR_TWELVE "1:\n\t" LV_TWELVE("addps", "%1") LV_TWELVE("addps", "%1") "dec %0\n\tjnz 1b"
                     : "+r"(count)
                     : "x"(zero)
                     : LV_CLOBBER_TWELVE);
        break;
      case Op::kMul:
        asm volatile(LV_CLEAR_TWELVE "1:\n\t" LV_TWELVE("mulps", "%1") LV_TWELVE("mulps", "%1") "dec %0\n\tjnz 1b"
                     : "+r"(count)
                     : "x"(one)
                     : LV_CLOBBER_TWELVE);
        break;
      case Op::kShuffle:
        asm volatile(LV_CLEAR_TWELVE "1:\n\t" LV_TWELVE("shufps $0xb1,", "%1") LV_TWELVE("shufps $0xb1,", "%1")
                     "dec %0\n\tjnz 1b"
                     : "+r"(count)
                     : "x"(zero)
                     : LV_CLOBBER_TWELVE);
        break;
      case Op::kMix:
        // 22 adds and 12 multiplies per trip, the butterfly's mix.
        asm volatile(LV_CLEAR_TWELVE "1:\n\t" LV_TWELVE("mulps", "%2") LV_TWELVE("addps", "%1")
                     "addps %1, %%xmm0\n\taddps %1, %%xmm1\n\taddps %1, %%xmm2\n\taddps %1, %%xmm3\n\t"
                     "addps %1, %%xmm4\n\taddps %1, %%xmm5\n\taddps %1, %%xmm6\n\taddps %1, %%xmm7\n\t"
                     "addps %1, %%xmm8\n\taddps %1, %%xmm9\n\t"
                     "dec %0\n\tjnz 1b"
                     : "+r"(count)
                     : "x"(zero), "x"(one)
                     : LV_CLOBBER_TWELVE);
        break;
    }
  }
  const double perTrip = op == Op::kMix ? 34.0 : 24.0;
  state.counters["ns_per_op"] =
      benchmark::Counter(perTrip * static_cast<double>(kLoops) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One radix-4 pass (forward) over 1024 points in split layout: four legs of
// 256 points, each leg as 64 registers of real parts and 64 of imaginary
// parts; leg b, c, d take the twiddles w2, w1, w3 held in registers.
struct alignas(64) SplitBlock {
  float re[4][256];
  float im[4][256];
};

inline void MulTwiddle(__m128& re, __m128& im, __m128 wr, __m128 wi) {
  const __m128 r = _mm_sub_ps(_mm_mul_ps(re, wr), _mm_mul_ps(im, wi));
  im = _mm_add_ps(_mm_mul_ps(re, wi), _mm_mul_ps(im, wr));
  re = r;
}

void Radix4PassSplit(SplitBlock& s, const __m128 (&w)[6]) {
  for (int k = 0; k < 256; k += 4) {
    __m128 ar = _mm_load_ps(&s.re[0][k]), ai = _mm_load_ps(&s.im[0][k]);
    __m128 br = _mm_load_ps(&s.re[1][k]), bi = _mm_load_ps(&s.im[1][k]);
    __m128 cr = _mm_load_ps(&s.re[2][k]), ci = _mm_load_ps(&s.im[2][k]);
    __m128 dr = _mm_load_ps(&s.re[3][k]), di = _mm_load_ps(&s.im[3][k]);
    MulTwiddle(br, bi, w[0], w[1]);
    MulTwiddle(cr, ci, w[2], w[3]);
    MulTwiddle(dr, di, w[4], w[5]);
    const __m128 s0r = _mm_add_ps(ar, br), s0i = _mm_add_ps(ai, bi);
    const __m128 d0r = _mm_sub_ps(ar, br), d0i = _mm_sub_ps(ai, bi);
    const __m128 s1r = _mm_add_ps(cr, dr), s1i = _mm_add_ps(ci, di);
    const __m128 d1r = _mm_sub_ps(cr, dr), d1i = _mm_sub_ps(ci, di);
    _mm_store_ps(&s.re[0][k], _mm_add_ps(s0r, s1r));
    _mm_store_ps(&s.im[0][k], _mm_add_ps(s0i, s1i));
    _mm_store_ps(&s.re[2][k], _mm_sub_ps(s0r, s1r));
    _mm_store_ps(&s.im[2][k], _mm_sub_ps(s0i, s1i));
    // d0 + (-j) d1 and d0 - (-j) d1
    _mm_store_ps(&s.re[1][k], _mm_add_ps(d0r, d1i));
    _mm_store_ps(&s.im[1][k], _mm_sub_ps(d0i, d1r));
    _mm_store_ps(&s.re[3][k], _mm_sub_ps(d0r, d1i));
    _mm_store_ps(&s.im[3][k], _mm_add_ps(d0i, d1r));
  }
}

// ns per point of the pass.
void BenchRadix4Pass(benchmark::State& state) {
  static SplitBlock block;
  for (int l = 0; l < 4; ++l) {
    for (int k = 0; k < 256; ++k) {
      block.re[l][k] = 0.25F * static_cast<float>((k * 7 + l) % 13) - 1.5F;
      block.im[l][k] = 0.125F * static_cast<float>((k * 5 + l) % 11) - 0.625F;
    }
  }
  // Values grow by up to 4 per pass until they reach infinity and NaN, which
  // cost the packed add and multiply nothing extra; flushing subnormals to
  // zero keeps the one slow case away.
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(csr | 0x8040U);
  const float c = 0.70710678F;
  const __m128 w[6] = {_mm_set1_ps(c), _mm_set1_ps(-c), _mm_set1_ps(0.0F), _mm_set1_ps(-1.0F),
                       _mm_set1_ps(-c), _mm_set1_ps(-c)};
  for (auto _ : state) {
    Radix4PassSplit(block, w);
    benchmark::ClobberMemory();
  }
  _mm_setcsr(csr);
  state.counters["ns_per_point"] = benchmark::Counter(1024.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const lv_bench::FftClass kClasses[] = {LV_FFT_BENCH_CLASS(1, Sse3), LV_FFT_BENCH_CLASS(2, Ssse3),
                                       LV_FFT_BENCH_CLASS(3, Sse42)};

std::string Key(const char* who, long order) { return std::string("fft_forward/") + who + "/" + std::to_string(order); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("op/addps/0", BenchOp, Op::kAdd)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("op/mulps/0", BenchOp, Op::kMul)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("op/shufps/0", BenchOp, Op::kShuffle)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("op/mix/0", BenchOp, Op::kMix)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pass/radix4_split_l1/1024", BenchRadix4Pass)->Unit(benchmark::kMicrosecond);
  lv_bench::RegisterFftFamily("fft_forward", kClasses, false, kFirstOrder, kLastOrder);
  lv_bench::RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  // Per-iteration times (us) back to per-instruction and per-point figures.
  const auto perOp = [&](const char* name, double ops) { return rep.Time(name) / (ops * kLoops); };
  const double add = perOp("op/addps/0", 24), mul = perOp("op/mulps/0", 24);
  const double shuf = perOp("op/shufps/0", 24), mix = perOp("op/mix/0", 34);
  const double point = rep.Time("pass/radix4_split_l1/1024") / 1024.0;
  std::printf("\n128-bit throughput on this core (ns per instruction): addps %.3f  mulps %.3f  shufps %.3f  "
              "butterfly mix %.3f;\nradix-4 split pass in L1: %.3f ns per point\n",
              add * 1e3, mul * 1e3, shuf * 1e3, mix * 1e3, point * 1e3);
  std::printf("\nforward, times in us; floors are lower bounds of any 128-bit transform (see the source)\n");
  std::printf("%-6s %10s %10s %10s %10s %11s %11s %11s", "order", "fftw", "arith.flr", "pass.flr", "least.flr",
              "arith/fftw", "pass/fftw", "least/fftw");
  for (const lv_bench::FftClass& c : kClasses) std::printf(" %10s/fftw", c.name);
  std::printf("\n");
  for (long order = kFirstOrder; order <= kLastOrder; ++order) {
    const double n = static_cast<double>(int64_t{1} << order);
    const double passes = static_cast<double>(order) / 2.0;
    const double arithFloor = n * passes * (34.0 / 16.0) * mix;
    const double passFloor = n * passes * point;
    const double leastFloor = arithFloor * (34.0 / 9.0) / 4.25;
    const double fftw = rep.Time(Key("fftw_measure", order));
    std::printf("%-6ld %10.3f %10.3f %10.3f %10.3f", order, fftw, arithFloor, passFloor, leastFloor);
    lv_bench::PrintRatioCell(arithFloor, fftw, 11);
    lv_bench::PrintRatioCell(passFloor, fftw, 11);
    lv_bench::PrintRatioCell(leastFloor, fftw, 11);
    for (const lv_bench::FftClass& c : kClasses) lv_bench::PrintRatioCell(rep.Time(Key(c.name, order)), fftw, 15);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
