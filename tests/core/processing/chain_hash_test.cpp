// The outputs of every processing step and of whole chains, pinned by hash in
// every processor class. The hashes were taken from the blocks as they were
// before their work was rescheduled (fused multiply and sum, polyphase
// interpolation, blocks on several threads): any change of a single bit in
// any class shows here. The inputs mix a tone, uniform noise, samples of a
// wide dynamic range (exponents over about 2^-40 .. 2^8) and pairs of huge
// opposite samples, so that the filters' double sums round and cancel and a
// changed order of additions shows.
//
// To print the table of a new build (for instance after a deliberate change
// of the arithmetic), run the test with LV_PRINT_CHAIN_HASHES=1 in the
// environment: it prints one line per class and case, ready to paste.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "core/arrays/work_blocks.h"
#include "core/error.h"
#include "core/processing/decimate.h"
#include "core/processing/fir.h"
#include "core/processing/freq_shift.h"
#include "core/processing/interpolate.h"
#include "core/processing/noise.h"
#include "core/processing/resample_czt.h"
#include "core/processing/sample_rate_mgr.h"
#include "core/processing/time_shift.h"
#include "platform/random.h"
#include "tests/support/class_fixture.h"

namespace {

using Samples = std::vector<CQComplex>;

// Tone + uniform noise, and every 5th sample of a wide dynamic range.
Samples Mixed(int n, uint32_t seed, int pairEvery = 89) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-40, 8);
  Samples v(n);
  for (int i = 0; i < n; ++i) {
    const double p = 0.0123 * i;
    float re = static_cast<float>(0.5 * std::cos(p)) + 0.25f * u(g);
    float im = static_cast<float>(0.5 * std::sin(p)) + 0.25f * u(g);
    if (i % 5 == 2) {
      re = std::ldexp(u(g), e(g));
      im = std::ldexp(u(g), e(g));
    }
    v[i] = CQComplex(re, im);
  }
  // Pairs of huge opposite samples a few places apart: a symmetric filter
  // centred between them adds two products that cancel exactly, and what the
  // smaller products between them leave behind depends on the order of the
  // additions, so any reordering of a filter's sum changes these outputs.
  for (int i = 7, d = 2; i + d < n; i += pairEvery, d = d % 40 + 2) {
    const float h = std::ldexp(1.0f + 0.5f * u(g), 90 + (i % 7));
    v[i] = CQComplex(h, -0.5f * h);
    v[i + d] = CQComplex(-h, 0.5f * h);
  }
  return v;
}

uint64_t Hash(const CQComplex* p, int n) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  };
  mix(&n, sizeof n);
  if (n > 0) mix(p, static_cast<size_t>(n) * sizeof(CQComplex));
  return h;
}

uint64_t Hash(const CQCArrayTD* a) {
  uint64_t h = Hash(a->GetDataPtr(), a->GetNumPoints());
  const double meta[2] = {a->GetSampleRate(), a->GetCenterFreq()};
  for (double d : meta) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

void MakeArray(CQCArrayTD& a, const Samples& x, double rate) {
  a.Set(x.data(), static_cast<int>(x.size()), rate, 0.0);
  a.SetCenterFreq(1e9);
  a.SetBandwidth(0.8 * rate);
}

struct Case {
  std::string name;
  std::function<uint64_t()> run;
};

uint64_t LowPass(int type, int n) {
  const Samples x = Mixed(n, 11u + static_cast<uint32_t>(type), 601);
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  CQCLowPassFIR lp;
  lp.SetFilterType(type);
  lp.SetInput(&in);
  lp.Compute();
  return Hash(lp.GetOutput());
}

uint64_t Interpolate(int rate, int n, int pairEvery = 89) {
  const Samples x = Mixed(n, 23u + static_cast<uint32_t>(rate), pairEvery);
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  CQCInterpolate ip;
  ip.SetInterpolationRate(rate);
  ip.Compute(&in);
  return Hash(ip.GetOutput());
}

uint64_t Decimate(int rate, int n, int pairEvery = 89) {
  const Samples x = Mixed(n, 37u + static_cast<uint32_t>(rate), pairEvery);
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  CQCDecimate d;
  d.SetDecimationRate(rate);
  d.Decimate(&in);
  return Hash(d.GetOutput());
}

uint64_t Resample(double outRate, int n) {
  const Samples x = Mixed(n, 41u);
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  CQCResampleCZT rs;
  rs.SetOutputParameters(outRate, 0.0);
  rs.SetInput(&in);
  rs.Compute();
  return Hash(rs.GetOutput());
}

uint64_t FrequencyShift(int n) {
  const Samples x = Mixed(n, 43u);
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  CQFrequencyShift fs;
  fs.Compute(&in, 12345.0);
  return Hash(fs.GetOutput());
}

uint64_t TimeShift(double delay, int n) {
  const Samples x = Mixed(n, 47u);
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  CQTimeShiftCircular ts;
  ts.SetDelay(delay);
  ts.SetInput(&in);
  ts.Compute();
  return Hash(ts.GetOutput());
}

uint64_t Noise(int n) {
  Samples x = Mixed(n, 53u);
  lv::SeedRand(1);
  CQCNoiseTD noise;
  noise.AddNoise(x.data(), n, 1e6, -60.0f);
  return Hash(x.data(), n);
}

// The chains of the benchmarks and the others the processing page allows.
CQSampleRateMgrSettings Chain(int which) {
  CQSampleRateMgrSettings s;
  s.interpolationOn = true;
  s.interpolationRate = 4;
  s.decimationOn = true;
  s.decimationRate = 2;
  s.freqShiftOn = true;
  s.freqShift = 1e5;
  switch (which) {
    case 0:  // the whole chain without the chirp-z blocks
      s.phaseAdjustOn = true;
      s.phaseDeg = 30.0f;
      s.filterOn = true;
      s.filterType = 30;
      s.gainAdjustOn = true;
      s.gainDb = -3.0f;
      s.noiseOn = true;
      s.noiseLevel = -80.0f;
      break;
    case 1:  // with resampling and a fractional time shift
      s.arbResampleOn = true;
      s.outputSampleRate = 1.6e6;
      s.timeShiftOn = true;
      s.timeDelay = 0.3 / 1.6e6;
      break;
    case 2:  // shift first, odd rates, the low pass, a sample limit
      s.doFreqShiftFirst = true;
      s.interpolationRate = 35;
      s.decimationRate = 6;
      s.filterOn = true;
      s.filterType = 12;
      s.samplesLimitOn = true;
      s.maxSamples = 20000;
      break;
    default:  // everything on
      s.interpolationRate = 8;
      s.decimationRate = 5;
      s.arbResampleOn = true;
      s.outputSampleRate = 1.1e6;
      s.timeShiftOn = true;
      s.timeDelay = 1.7e-6;
      s.phaseAdjustOn = true;
      s.phaseDeg = -45.0f;
      s.filterOn = true;
      s.filterType = 40;
      s.gainAdjustOn = true;
      s.gainDb = 6.0f;
      s.noiseOn = true;
      s.noiseLevel = -90.0f;
      break;
  }
  return s;
}

uint64_t RunChain(int which, int n) {
  const Samples x = Mixed(n, 59u + static_cast<uint32_t>(which));
  CQCArrayTD in;
  MakeArray(in, x, 1e6);
  lv::SeedRand(1);
  CQSampleRateMgr mgr;
  mgr.SetSettings(Chain(which));
  mgr.SetInput(&in);
  mgr.ComputeAll();
  uint64_t h = Hash(mgr.GetOutput());
  // A second pass over the same blocks (tables and buffers kept).
  mgr.SetChanged(true);
  mgr.ComputeAll();
  return h ^ (Hash(mgr.GetOutput()) * 31);
}

std::vector<Case> Cases() {
  std::vector<Case> c;
  for (int type : {2, 17, 30, 40}) {
    for (int n : {3001, 20000}) {
      c.push_back({"lowpass_" + std::to_string(type) + "_" + std::to_string(n), [=] { return LowPass(type, n); }});
    }
  }
  std::vector<Case> more = {
      {"interpolate_2_3001", [] { return Interpolate(2, 3001); }},
      {"interpolate_3_3001", [] { return Interpolate(3, 3001); }},
      {"interpolate_4_20000", [] { return Interpolate(4, 20000, 307); }},
      {"interpolate_5_3001", [] { return Interpolate(5, 3001); }},
      {"interpolate_7_3001", [] { return Interpolate(7, 3001); }},
      {"interpolate_8_3001", [] { return Interpolate(8, 3001); }},
      {"interpolate_35_1001", [] { return Interpolate(35, 1001, 401); }},
      {"interpolate_2_61", [] { return Interpolate(2, 61); }},
      {"decimate_2_3001", [] { return Decimate(2, 3001); }},
      {"decimate_3_3001", [] { return Decimate(3, 3001); }},
      {"decimate_4_80000", [] { return Decimate(4, 80000); }},
      {"decimate_5_3001", [] { return Decimate(5, 3001, 401); }},
      {"decimate_7_3001", [] { return Decimate(7, 3001); }},
      {"decimate_12_30001", [] { return Decimate(12, 30001, 1201); }},
      {"decimate_35_50001", [] { return Decimate(35, 50001, 2003); }},
      {"resample_1p6_3001", [] { return Resample(1.6e6, 3001); }},
      {"resample_0p7_4096", [] { return Resample(0.7e6, 4096); }},
      {"resample_1p6_20000", [] { return Resample(1.6e6, 20000); }},
      {"freqshift_3001", [] { return FrequencyShift(3001); }},
      {"timeshift_3001", [] { return TimeShift(0.3e-6, 3001); }},
      {"timeshift_4096", [] { return TimeShift(2.5e-6, 4096); }},
      {"noise_3001", [] { return Noise(3001); }},
      {"chain0_3001", [] { return RunChain(0, 3001); }},
      {"chain0_20000", [] { return RunChain(0, 20000); }},
      {"chain1_3001", [] { return RunChain(1, 3001); }},
      {"chain1_20000", [] { return RunChain(1, 20000); }},
      {"chain2_3001", [] { return RunChain(2, 3001); }},
      {"chain3_3001", [] { return RunChain(3, 3001); }},
      // Long enough that every step's arrays are blocks of megabytes, which
      // the second pass takes again from those the first one freed.
      {"chain0_262144", [] { return RunChain(0, 262144); }},
      {"chain1_262144", [] { return RunChain(1, 262144); }},
  };
  c.insert(c.end(), more.begin(), more.end());
  return c;
}

struct Expected {
  int cls;
  const char* name;
  uint64_t hash;
};

// Taken from the blocks before their work was rescheduled; one row per class
// and case.
const Expected kExpected[] = {
#include "tests/core/processing/chain_hashes.inc"
};

class ChainHashTest : public lv_test::PerClassTest {};

TEST_P(ChainHashTest, EveryStepAndChainKeepsItsBits) {
  const bool print = std::getenv("LV_PRINT_CHAIN_HASHES") != nullptr;
  // As in a pass of the program, the blocks a step frees are kept and taken
  // again by the next steps and cases, with whatever they held.
  lv_arrays::KeepWorkBlocks pass(int64_t{1200} << 20);
  int compared = 0;
  for (const Case& c : Cases()) {
    uint64_t got = 0;
    try {
      got = c.run();
    } catch (CQError* e) {
      delete e;
      ADD_FAILURE() << c.name << " failed";
      continue;
    }
    if (print) std::printf("    {%d, \"%s\", 0x%016llxull},\n", Cls(), c.name.c_str(), static_cast<unsigned long long>(got));
    for (const Expected& e : kExpected) {
      if (e.cls == Cls() && c.name == e.name) {
        EXPECT_EQ(got, e.hash) << c.name << " in class " << ProcessorClassSuffix(Cls());
        ++compared;
      }
    }
  }
  if (!print) {
    EXPECT_EQ(compared, static_cast<int>(Cases().size())) << "cases without a stored hash";
  }
}

LV_INSTANTIATE_PER_CLASS(ChainHashTest);

}  // namespace
