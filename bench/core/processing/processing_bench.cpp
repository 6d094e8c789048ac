// The processing chain: each block and the whole chain, in Msamples/s of
// input, with the process's peak resident memory noted.
//
// The filter blocks run at 2^18, 2^20 and 2^22 samples (the argument is the
// power of two) next to a peer doing the same filtering with the same tables:
// liquid-dsp's firfilt_crcf for the low pass, two firinterp_crcf x2 stages for
// interpolation by 4 and two firdecim_crcf x2 stages for decimation by 4 (the
// peers filter a stream, ours a circular block). Arbitrary resampling by 1.6
// (chirp-z) runs against libsamplerate's src_simple with I and Q as two
// channels. Every block, ours and the peers', has its output array made
// before the timing: ours in one untimed first call (the blocks keep their
// output array while the length stays), the peers' as vectors. The low pass is also measured against the same circular filter
// written as a plain double loop, at 2^20 samples.
//
// Our blocks split their work into blocks on the processors the program may
// run on (the peers run on one thread): every figure is wall-clock time.
// Pinned to one core (taskset -c N) ours runs on one thread too, which is how
// tools/bench-report compares it with the peers; on every core it is a
// figure of its own. Each block's benchmark runs as the steps of one pass
// do: the blocks a call frees are kept for the next one
// (core/arrays/work_blocks.h). Each pass of a whole chain opens its own
// keeper, as the engine does, and so starts with no kept pages; the chain
// with the chirp-z blocks also runs with no keeper at all, for the row that
// sets it against a heap tuned to keep its blocks (run under
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432).
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <liquid/liquid.h>

#include "core/array_math.h"
#include "core/arrays/work_blocks.h"
#include "core/error.h"
#include "core/processing/decimate.h"
#include "core/processing/fir.h"
#include "core/processing/fir_tables.h"
#include "core/processing/freq_shift.h"
#include "core/processing/interpolate.h"
#include "core/processing/noise.h"
#include "core/processing/resample_czt.h"
#include "core/processing/sample_rate_mgr.h"

namespace {

constexpr int kN = 1 << 20;

// The limit of the kept pages of one pass, as the engine gives it.
constexpr int64_t kPassLimit = int64_t{1200} << 20;

// A tone of 2^log2n samples at 1 Msps, made once per length.
CQCArrayTD* Input(int log2n) {
  static std::map<int, CQCArrayTD*> inputs;
  CQCArrayTD*& in = inputs[log2n];
  if (in == nullptr) {
    const int n = 1 << log2n;
    std::vector<CQComplex> v(n);
    for (int i = 0; i < n; ++i) v[i] = CQComplex(std::cos(0.01f * i), std::sin(0.01f * i));
    in = new CQCArrayTD;
    in->Set(v.data(), n, 1e6, 0.0);
  }
  return in;
}

CQCArrayTD* Input() { return Input(20); }

void Finish(benchmark::State& st, int64_t n = kN) {
  st.SetItemsProcessed(st.iterations() * n);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  st.counters["peakMB"] = ru.ru_maxrss / 1024.0;
}

liquid_float_complex* Lq(CQComplex* p) { return reinterpret_cast<liquid_float_complex*>(p); }
liquid_float_complex* Lq(const CQComplex* p) { return Lq(const_cast<CQComplex*>(p)); }
float* Taps(const float* h) { return const_cast<float*>(h); }
template <size_t M>
unsigned Len(const float (&)[M]) { return static_cast<unsigned>(M); }

void BM_LowPass_Ours(benchmark::State& st) {
  CQCLowPassFIR lp;
  lp.SetFilterType(10);
  lp.SetInput(Input(static_cast<int>(st.range(0))));
  lp.Compute();  // the output block, kept from here on (the peer's is made untimed too)
  for (auto _ : st) lp.Compute();
  Finish(st, Input(static_cast<int>(st.range(0)))->GetNumPoints());
}

void BM_LowPass_LiquidFirfilt(benchmark::State& st) {
  const CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  const int n = in->GetNumPoints();
  std::vector<CQComplex> out(n);
  firfilt_crcf q = firfilt_crcf_create(Taps(kLowPassTaps[8]), CQCLowPassFIR::kNumTaps);
  for (auto _ : st) {
    firfilt_crcf_execute_block(q, Lq(in->GetDataPtr()), n, Lq(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  firfilt_crcf_destroy(q);
  Finish(st, n);
}

void BM_Interpolate4_Ours(benchmark::State& st) {
  const CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  CQCInterpolate ip;
  ip.SetInterpolationRate(4);
  ip.Compute(in);  // the output block, kept from here on (the peer's is made untimed too)
  for (auto _ : st) ip.Compute(in);
  Finish(st, in->GetNumPoints());
}

void BM_Interpolate4_LiquidFirinterp(benchmark::State& st) {
  const CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  const int n = in->GetNumPoints();
  std::vector<CQComplex> mid(2 * static_cast<size_t>(n)), out(4 * static_cast<size_t>(n));
  firinterp_crcf a = firinterp_crcf_create(2, Taps(kInterpolateBy2Taps), Len(kInterpolateBy2Taps));
  firinterp_crcf b = firinterp_crcf_create(2, Taps(kInterpolateBy2Taps), Len(kInterpolateBy2Taps));
  for (auto _ : st) {
    firinterp_crcf_execute_block(a, Lq(in->GetDataPtr()), n, Lq(mid.data()));
    firinterp_crcf_execute_block(b, Lq(mid.data()), 2 * n, Lq(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  firinterp_crcf_destroy(a);
  firinterp_crcf_destroy(b);
  Finish(st, n);
}

void BM_Decimate4_Ours(benchmark::State& st) {
  const CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  CQCDecimate d;
  d.SetDecimationRate(4);
  d.Decimate(in);  // the output block, kept from here on (the peer's is made untimed too)
  for (auto _ : st) d.Decimate(in);
  Finish(st, in->GetNumPoints());
}

// The peer's decimation by 4: two liquid decimators by 2 and their arrays.
struct LiquidDecimate4 {
  explicit LiquidDecimate4(const CQCArrayTD* input)
      : in(input), n(input->GetNumPoints()), mid(static_cast<size_t>(n / 2)), out(static_cast<size_t>(n / 4)) {}
  ~LiquidDecimate4() {
    firdecim_crcf_destroy(a);
    firdecim_crcf_destroy(b);
  }
  LiquidDecimate4(const LiquidDecimate4&) = delete;
  LiquidDecimate4& operator=(const LiquidDecimate4&) = delete;

  void Run() {
    firdecim_crcf_execute_block(a, Lq(in->GetDataPtr()), n / 2, Lq(mid.data()));
    firdecim_crcf_execute_block(b, Lq(mid.data()), n / 4, Lq(out.data()));
    benchmark::DoNotOptimize(out.data());
  }

  const CQCArrayTD* in;
  int n;
  std::vector<CQComplex> mid, out;
  firdecim_crcf a = firdecim_crcf_create(2, Taps(kDecimateBy2Taps), Len(kDecimateBy2Taps));
  firdecim_crcf b = firdecim_crcf_create(2, Taps(kDecimateBy2Taps), Len(kDecimateBy2Taps));
};

void BM_Decimate4_LiquidFirdecim(benchmark::State& st) {
  LiquidDecimate4 peer(Input(static_cast<int>(st.range(0))));
  for (auto _ : st) peer.Run();
  Finish(st, peer.n);
}

// Decimation by 4 as a pass meets it: between two calls other steps take
// and free arrays of their own (a copy of the input, a longer and a shorter
// array, each written through), so the heap hands the next call whatever
// those left behind. Only the decimation calls are timed (manual time), ours
// and the peer's with the same arrays between them.
void OtherStepsBetweenCalls(int n) {
  for (const int len : {n, 2 * n, n / 3 + 1}) {
    CQComplex* a = CQArrayMath::AllocComplex(len);
    std::memset(static_cast<void*>(a), 1, sizeof(CQComplex) * static_cast<size_t>(len));
    benchmark::DoNotOptimize(a);
    CQArrayMath::Free(a);
  }
}

template <typename Call>
void TimeBetweenOtherSteps(benchmark::State& st, int n, Call&& call) {
  call();  // untimed first call, as for the rows above
  for (auto _ : st) {
    OtherStepsBetweenCalls(n);
    const auto t0 = std::chrono::steady_clock::now();
    call();
    st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  Finish(st, n);
}

void BM_Decimate4AllocBetween_Ours(benchmark::State& st) {
  const CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  CQCDecimate d;
  d.SetDecimationRate(4);
  TimeBetweenOtherSteps(st, in->GetNumPoints(), [&] { d.Decimate(in); });
}

void BM_Decimate4AllocBetween_LiquidFirdecim(benchmark::State& st) {
  LiquidDecimate4 peer(Input(static_cast<int>(st.range(0))));
  TimeBetweenOtherSteps(st, peer.n, [&] { peer.Run(); });
}

// 1 Msps to 1.6 Msps. Ours rebuilds its transforms only when the length or
// the rates change, as in the chain's repeated passes: the first pass, which
// builds them, stays outside the timing.
void BM_Resample1p6_Ours(benchmark::State& st) {
  CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  CQCResampleCZT rs;
  rs.SetOutputParameters(1.6e6, 0.0);
  rs.SetInput(in);
  rs.Compute();
  for (auto _ : st) rs.Compute();
  Finish(st, in->GetNumPoints());
}

void BM_Resample1p6_LibsamplerateMedium(benchmark::State& st) {
  const CQCArrayTD* in = Input(static_cast<int>(st.range(0)));
  const int n = in->GetNumPoints();
  const long outFrames = static_cast<long>(n * 1.6) + 16;
  std::vector<CQComplex> out(outFrames);
  for (auto _ : st) {
    SRC_DATA d{};
    d.data_in = reinterpret_cast<const float*>(in->GetDataPtr());
    d.data_out = reinterpret_cast<float*>(out.data());
    d.input_frames = n;
    d.output_frames = outFrames;
    d.src_ratio = 1.6;
    if (src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 2) != 0) {
      st.SkipWithError("src_simple failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  Finish(st, n);
}

void BM_LowPass_PeerPlainLoop(benchmark::State& st) {
  const float* h = kLowPassTaps[8];
  const CQComplex* x = Input()->GetDataPtr();
  std::vector<CQComplex> out(kN);
  for (auto _ : st) {
    for (int j = 0; j < kN; ++j) {
      double re = 0, im = 0;
      for (int k = 0; k < 239; ++k) {
        int idx = j - 119 + k;
        if (idx < 0) idx += kN; else if (idx >= kN) idx -= kN;
        re += h[k] * x[idx].re;
        im += h[k] * x[idx].im;
      }
      out[j] = CQComplex(float(re), float(im));
    }
    benchmark::DoNotOptimize(out.data());
  }
  Finish(st);
}

void BM_FrequencyShift(benchmark::State& st) {
  CQFrequencyShift fs;
  for (auto _ : st) fs.Compute(Input(), 12345.0);
  Finish(st);
}

void BM_Noise(benchmark::State& st) {
  CQCArrayTD work;
  work.Set(Input());
  CQCNoiseTD noise;
  for (auto _ : st) noise.AddNoise(work.GetDataPtr(), kN, 1e6, -100.0f);
  Finish(st);
}

// The rate changes and the frequency shift of both chains: x4 / 2 and 100 kHz.
CQSampleRateMgrSettings ChainSettings() {
  CQSampleRateMgrSettings s;
  s.interpolationOn = true;
  s.interpolationRate = 4;
  s.decimationOn = true;
  s.decimationRate = 2;
  s.freqShiftOn = true;
  s.freqShift = 1e5;
  return s;
}

// Times the whole chain of the settings on the input; with untimedFirstPass
// the tables built by the first pass stay outside the timing. With keeper,
// each pass opens a keeper of its own, as a pass of the engine does (and
// closes it, releasing its pages, inside the timing); without, the blocks
// come from the heap.
void TimeChain(benchmark::State& st, const CQSampleRateMgrSettings& s, bool untimedFirstPass, bool keeper = true) {
  CQSampleRateMgr mgr;
  const auto pass = [&] {
    if (keeper) {
      lv_arrays::KeepWorkBlocks keep(kPassLimit);
      mgr.ComputeAll();
    } else {
      mgr.ComputeAll();
    }
  };
  try {
    mgr.SetSettings(s);
    mgr.SetInput(Input());
    if (untimedFirstPass) pass();
    for (auto _ : st) pass();
  } catch (CQError* e) {
    // A failing chain is a fault to see, not a crash of the whole program.
    std::string text;
    for (const wchar_t* m = e->GetMessage(); m != nullptr && *m != 0; ++m) text += static_cast<char>(*m);
    delete e;
    st.SkipWithError(text.c_str());
    return;
  }
  Finish(st);
}

void BM_WholeChain(benchmark::State& st) {
  CQSampleRateMgrSettings s = ChainSettings();
  s.phaseAdjustOn = true;
  s.phaseDeg = 30.0f;
  s.filterOn = true;
  s.filterType = 30;
  s.gainAdjustOn = true;
  s.gainDb = -3.0f;
  s.noiseOn = true;
  TimeChain(st, s, false);
}

// The chain with the chirp-z blocks: x4 / 2 to 2 Msps, resampling to
// 1.6 Msps (the result stays under the transmit limit of 2^21 samples),
// frequency shift and a fractional circular delay.
CQSampleRateMgrSettings WithResamplingAndTimeShift() {
  CQSampleRateMgrSettings s = ChainSettings();
  s.arbResampleOn = true;
  s.outputSampleRate = 1.6e6;
  s.timeShiftOn = true;
  s.timeDelay = 0.3 / 1.6e6;
  return s;
}

void BM_WholeChainWithResamplingAndTimeShift(benchmark::State& st) {
  TimeChain(st, WithResamplingAndTimeShift(), true);
}

// The same with no keeper: every block from the heap and back.
void BM_WholeChainWithResamplingAndTimeShiftNoKeeper(benchmark::State& st) {
  TimeChain(st, WithResamplingAndTimeShift(), true, false);
}

// The blocks' benchmarks, each as the steps of one pass: one keeper open
// while it runs.
#define LV_IN_ONE_PASS(B) \
  benchmark::RegisterBenchmark(#B, [](benchmark::State& st) { \
    lv_arrays::KeepWorkBlocks pass(kPassLimit);              \
    B(st);                                                  \
  })
#define LV_SIZES(B)                                                                                            \
  [[maybe_unused]] const auto* const B##_registered =                                                          \
      LV_IN_ONE_PASS(B)->Arg(18)->Arg(20)->Arg(22)->Unit(benchmark::kMillisecond)->UseRealTime()
#define LV_SIZES_MANUAL(B)                                                                                     \
  [[maybe_unused]] const auto* const B##_registered =                                                          \
      LV_IN_ONE_PASS(B)->Arg(18)->Arg(20)->Arg(22)->Unit(benchmark::kMillisecond)->UseManualTime()
#define LV_ONE(B) \
  [[maybe_unused]] const auto* const B##_registered = LV_IN_ONE_PASS(B)->Unit(benchmark::kMillisecond)->UseRealTime()
LV_SIZES(BM_LowPass_Ours);
LV_SIZES(BM_LowPass_LiquidFirfilt);
LV_SIZES(BM_Interpolate4_Ours);
LV_SIZES(BM_Interpolate4_LiquidFirinterp);
LV_SIZES(BM_Decimate4_Ours);
LV_SIZES(BM_Decimate4_LiquidFirdecim);
LV_SIZES_MANUAL(BM_Decimate4AllocBetween_Ours);
LV_SIZES_MANUAL(BM_Decimate4AllocBetween_LiquidFirdecim);
LV_SIZES(BM_Resample1p6_Ours);
LV_SIZES(BM_Resample1p6_LibsamplerateMedium);
LV_ONE(BM_LowPass_PeerPlainLoop);
LV_ONE(BM_FrequencyShift);
LV_ONE(BM_Noise);
// The whole chains open a keeper per pass themselves (TimeChain).
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeChainWithResamplingAndTimeShift)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeChainWithResamplingAndTimeShiftNoKeeper)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
