// The complex float FFT of every class this processor runs, each forced in
// turn through the dispatch frame (ScopedProcessorClass) and called through the
// public entry points, against FFTW 3 single precision: "fftw_measure"
// (FFTW_MEASURE, its SIMD codelets) and "fftw_no_simd" (restricted to scalar
// code, the portable class's peer). Orders 6-22 out of place, 15-18 in place
// ("fft_forward_inplace"); both sides unscaled on 64-byte-aligned arrays whose
// every page was touched. What tools/bench-report reads for its FFT rows.
//
// Timed in paired rounds (bench/support/paired_rounds.h): for each order and
// direction every contestant runs a batch in turn within each round, and a
// class's ratio to FFTW is the median over the rounds of the ratio within a
// round. On this shared machine a transform's time strays by up to a fifth
// for a second or so at a time; timed minutes or even seconds apart, ours and
// FFTW's would carry different strays, and a row showing the worst of 24
// orders and directions would show the largest one.
//
// FFTW_MEASURE times candidate algorithms while it plans, so on a noisy
// machine it settles on a different plan from one process to the next (which
// moves a ratio by up to a tenth at order 7). Up to order 14 each FFTW
// contestant is therefore planned three times afresh (its wisdom forgotten in
// between), the candidates are timed against each other in paired rounds, and
// the fastest is kept: the peer is the best of FFTW's own choices, and its
// figure holds from run to run.
//
// Output: JSON in Google Benchmark's layout (benchmarks: name, run_type,
// real_time, time_unit), the time the median over the rounds; ours also carry
// "ratio_fftw_measure" and "ratio_fftw_no_simd". Names:
// fft_<direction>[_inplace]/<class suffix or peer>/<order>.
//
// Usage: bench_fft_dispatched [--quick] [--benchmark_out=FILE]
// (--quick: orders 8, 12, 16, 20 out of place and 16 in place; without a file
// the JSON goes to standard output; --benchmark_out_format=json is accepted).
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/fft_bench.h"
#include "bench/support/paired_rounds.h"
#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "fft/fft.h"

namespace {

using lv_bench::AlignedBytes;
using lv_bench::FftC;
using lv_bench::FftwSide;
using lv_bench::PairedContestant;

// How many times each FFTW contestant is planned up to kLastOrderOfCandidates
// (once above it, where FFTW_MEASURE's planning takes seconds and its choice
// moves a ratio by less).
constexpr int kPlanCandidates = 3;
constexpr int kLastOrderOfCandidates = 14;
// Each contestant's batch lasts about this long at FFTW's speed.
constexpr double kBatchSeconds = 40e-6;
// Rounds per order and direction: as many as fit in about this time, within
// the bounds below.
constexpr double kCaseSeconds = 0.4;
constexpr int kMinRounds = 9;
constexpr int kMaxRounds = 201;

// One class's transform through the public entry points, the class forced
// around each batch, on arrays of its own.
class OurSide {
 public:
  OurSide(int cls, int order, bool inverse, bool inPlace) : cls_(cls), inverse_(inverse) {
    ScopedProcessorClass forced(cls_);
    const int64_t n = int64_t{1} << order;
    int32_t sb = 0, ib = 0, wb = 0;
    ok_ = FftGetSizeComplexFloat32(order, kFftNoScale, 2, &sb, &ib, &wb) == 0;
    if (!ok_) return;
    spec_ = std::make_unique<AlignedBytes>(sb);
    work_ = std::make_unique<AlignedBytes>(wb);
    in_ = std::make_unique<AlignedBytes>(8 * n);
    out_ = std::make_unique<AlignedBytes>(8 * n);
    AlignedBytes init(ib);
    ok_ = FftInitComplexFloat32(&specPtr_, order, kFftNoScale, 2, spec_->get(), ib ? init.get() : nullptr) == 0;
    x_ = reinterpret_cast<FftC*>(in_->get());
    y_ = inPlace ? x_ : reinterpret_cast<FftC*>(out_->get());
    w_ = wb ? work_->get() : nullptr;
    lv_bench::FillFftSignal(x_, n);
  }

  bool ok() const { return ok_; }

  void Run(int calls) const {
    ScopedProcessorClass forced(cls_);
    if (inverse_) {
      for (int i = 0; i < calls; ++i) FftInverseComplexFloat32(x_, y_, specPtr_, w_);
    } else {
      for (int i = 0; i < calls; ++i) FftForwardComplexFloat32(x_, y_, specPtr_, w_);
    }
  }

 private:
  int cls_;
  bool inverse_;
  bool ok_ = false;
  std::unique_ptr<AlignedBytes> spec_, work_, in_, out_;
  FftSpecComplexFloat32* specPtr_ = nullptr;
  FftC* x_ = nullptr;
  FftC* y_ = nullptr;
  uint8_t* w_ = nullptr;
};

struct Case {
  bool inPlace;
  bool inverse;
  int order;
};

std::string Family(const Case& c) {
  return std::string("fft_") + (c.inverse ? "inverse" : "forward") + (c.inPlace ? "_inplace" : "");
}

// Times one case and adds its entries to the JSON.
void RunCase(const Case& c, lv_bench::BenchJson& json) {
  const int candidates = c.order <= kLastOrderOfCandidates ? kPlanCandidates : 1;
  auto fftw = std::make_unique<FftwSide>(c.order, c.inverse, c.inPlace, FFTW_MEASURE, candidates);
  auto fftwScalar = std::make_unique<FftwSide>(c.order, c.inverse, c.inPlace, FFTW_MEASURE | FFTW_NO_SIMD, candidates);
  std::vector<std::unique_ptr<OurSide>> ours;
  std::vector<PairedContestant> cs;
  cs.push_back({"fftw_measure", [&fftw](int calls) { fftw->Run(calls); }, {}});
  cs.push_back({"fftw_no_simd", [&fftwScalar](int calls) { fftwScalar->Run(calls); }, {}});
  for (int cls = 0; cls < kProcessorClassCount; ++cls) {
    if (!IsProcessorClassRunnable(cls)) continue;
    auto side = std::make_unique<OurSide>(cls, c.order, c.inverse, c.inPlace);
    if (!side->ok()) {
      std::fprintf(stderr, "%s/%s/%d: set-up failed\n", Family(c).c_str(), ProcessorClassSuffix(cls), c.order);
      continue;
    }
    const OurSide* s = side.get();
    cs.push_back({ProcessorClassSuffix(cls), [s](int calls) { s->Run(calls); }, {}});
    ours.push_back(std::move(side));
  }
  // The batch is sized by FFTW's time, the rounds by the time of one round.
  double round = 0.0;
  double fftwOne = 0.0;
  for (size_t k = 0; k < cs.size(); ++k) {
    const double one = lv_bench::SecondsPerCall(cs[k].run, 2);
    if (k == 0) fftwOne = one;
    round += one;
  }
  const int batch = lv_bench::BatchFor(fftwOne, kBatchSeconds);
  const int rounds = std::clamp(static_cast<int>(kCaseSeconds / (round * batch)), kMinRounds, kMaxRounds);
  lv_bench::RunPairedRounds(cs, rounds, batch);
  for (size_t k = 0; k < cs.size(); ++k) {
    json.Entry(Family(c) + "/" + cs[k].name + "/" + std::to_string(c.order), lv_bench::Median(cs[k].perCall) * 1e9,
               rounds, batch);
    if (k >= 2) {
      json.Field("ratio_fftw_measure", lv_bench::MedianRatioInRounds(cs[k], cs[0]));
      json.Field("ratio_fftw_no_simd", lv_bench::MedianRatioInRounds(cs[k], cs[1]));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  lv_bench::PairedOptions options;
  if (!lv_bench::ParsePairedOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s [--quick] [--benchmark_out=FILE]\n", argv[0]);
    return 2;
  }
  std::vector<Case> cases;
  for (const bool inPlace : {false, true}) {
    for (const bool inverse : {false, true}) {
      for (int order = inPlace ? 15 : 6; order <= (inPlace ? 18 : 22); ++order) {
        const bool inQuick = inPlace ? order == 16 : order % 4 == 0 && order >= 8;
        if (!options.quick || inQuick) cases.push_back({inPlace, inverse, order});
      }
    }
  }
  lv_bench::BenchJson json;
  for (const Case& c : cases) {
    const auto t0 = std::chrono::steady_clock::now();
    RunCase(c, json);
    std::fprintf(stderr, "%s/%d: %.1f s\n", Family(c).c_str(), c.order,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return json.Write(options.out);
}
