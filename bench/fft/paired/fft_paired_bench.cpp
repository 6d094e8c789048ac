// Classes 5 (Avx2), 6 (Avx512ManyCore) and 7 (Avx512) against FFTW 3 single
// precision (FFTW_MEASURE plan made outside the timing) in paired rounds: for
// every order and direction, each round times a batch of calls of every
// contestant in turn, the first contestant rotating from round to round, so
// that a slow stretch of a shared, noisy machine falls on all of them alike.
// Prints per contestant the median time per call over the rounds and the
// median over the rounds of the ratio ours/FFTW taken within each round, and
// the fastest round's ratio. Out of place, unscaled (flag 8), 64-byte-aligned
// arrays, one untimed call first; the same signal as bench_fft_dispatched.
//
// Usage: bench_fft_paired [ORDER_FIRST [ORDER_LAST [ROUNDS]]] [fwd|inv] [inplace] [c5|c6|c7 ...]
// (the classes named, all three when none is; inplace: every side transforms
// its source array in place).
// With LV_FFTW_WISDOM naming a file, FFTW's plans are read from it when it
// exists and written to it otherwise, so that every process times the same
// FFTW plans (FFTW_MEASURE chooses anew in each process otherwise).
// Our own median time per call is printed after the ratios.
// Not in tools/bench-report: a tool for comparing our own changes.
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/fft_bench.h"
#include "bench/support/paired_rounds.h"
#include "cpu/dispatch_testing.h"
#include "fft/fft_classes.h"

namespace {

const lv_bench::FftClass kClasses[] = {LV_FFT_BENCH_CLASS(5, Avx2), LV_FFT_BENCH_CLASS(6, Avx512ManyCore),
                                       LV_FFT_BENCH_CLASS(7, Avx512)};

}  // namespace

int main(int argc, char** argv) {
  int first = 7, last = 18, rounds = 41;
  bool doFwd = true, doInv = true, inPlace = false;
  std::vector<int> nums;
  std::vector<int> only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "fwd") == 0) {
      doInv = false;
    } else if (std::strcmp(argv[i], "inv") == 0) {
      doFwd = false;
    } else if (std::strcmp(argv[i], "inplace") == 0) {
      inPlace = true;
    } else if (argv[i][0] == 'c') {
      only.push_back(std::atoi(argv[i] + 1));
    } else {
      nums.push_back(std::atoi(argv[i]));
    }
  }
  if (nums.size() > 0) first = last = nums[0];
  if (nums.size() > 1) last = nums[1];
  if (nums.size() > 2) rounds = nums[2];
  const auto chosen = [&only](const lv_bench::FftClass& c) {
    return IsProcessorClassRunnable(c.cls) &&
           (only.empty() || std::find(only.begin(), only.end(), c.cls) != only.end());
  };
  std::printf("%-4s %-3s %12s", "ord", "dir", "fftw us");
  for (const auto& c : kClasses) {
    if (chosen(c)) std::printf(" %16s (med/min)", c.name);
  }
  std::printf("\n");
  const char* wisdom = std::getenv("LV_FFTW_WISDOM");
  const bool wisdomRead = wisdom != nullptr && fftwf_import_wisdom_from_filename(wisdom) != 0;
  for (int order = first; order <= last; ++order) {
    for (const bool inverse : {false, true}) {
      if ((inverse && !doInv) || (!inverse && !doFwd)) continue;
      const int64_t n = int64_t{1} << order;
      std::vector<lv_bench::PairedContestant> cs;
      // FFTW: one FFTW_MEASURE plan, with the wisdom read from the file if any.
      const lv_bench::FftwSide fftw(order, inverse, inPlace, FFTW_MEASURE, 1, false);
      cs.push_back({"fftw", [&fftw](int calls) { fftw.Run(calls); }, {}});
      // Ours.
      std::vector<std::unique_ptr<lv_bench::AlignedBytes>> keep;
      for (const auto& c : kClasses) {
        if (!chosen(c)) continue;
        int32_t sb = 0, ib = 0, wb = 0;
        c.getSize(order, kFftNoScale, 2, &sb, &ib, &wb);
        auto specMem = std::make_unique<lv_bench::AlignedBytes>(sb);
        auto init = std::make_unique<lv_bench::AlignedBytes>(ib);
        auto work = std::make_unique<lv_bench::AlignedBytes>(wb);
        auto in = std::make_unique<lv_bench::AlignedBytes>(8 * n);
        auto out = std::make_unique<lv_bench::AlignedBytes>(8 * n);
        FftSpecComplexFloat32* spec = nullptr;
        c.init(&spec, order, kFftNoScale, 2, specMem->get(), ib ? init->get() : nullptr);
        auto* x = reinterpret_cast<lv_bench::FftC*>(in->get());
        auto* y = inPlace ? x : reinterpret_cast<lv_bench::FftC*>(out->get());
        uint8_t* w = wb ? work->get() : nullptr;
        lv_bench::FillFftSignal(x, n);
        const lv_bench::FftTransformFn fn = inverse ? c.inverse : c.forward;
        cs.push_back({c.name,
                      [fn, x, y, spec, w](int calls) {
                        for (int i = 0; i < calls; ++i) fn(x, y, spec, w);
                      },
                      {}});
        keep.push_back(std::move(specMem));
        keep.push_back(std::move(init));
        keep.push_back(std::move(work));
        keep.push_back(std::move(in));
        keep.push_back(std::move(out));
      }
      // Batch: about 40 us of FFTW per round.
      const int batch = lv_bench::BatchFor(lv_bench::SecondsPerCall(cs[0].run, 16), 40e-6);
      lv_bench::RunPairedRounds(cs, rounds, batch);
      std::printf("%-4d %-3s %12.3f", order, inverse ? "inv" : "fwd", lv_bench::Median(cs[0].perCall) * 1e6);
      for (size_t k = 1; k < cs.size(); ++k) {
        const double mn = *std::min_element(cs[k].perCall.begin(), cs[k].perCall.end()) /
                          *std::min_element(cs[0].perCall.begin(), cs[0].perCall.end());
        std::printf(" %16.3f %5.3f", lv_bench::MedianRatioInRounds(cs[k], cs[0]), mn);
      }
      for (size_t k = 1; k < cs.size(); ++k) std::printf(" %9.1f ns", lv_bench::Median(cs[k].perCall) * 1e9);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  if (wisdom != nullptr && !wisdomRead) fftwf_export_wisdom_to_filename(wisdom);
  return 0;
}
