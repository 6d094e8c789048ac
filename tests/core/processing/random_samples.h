// Uniform random complex samples in [-1, 1) for the processing tests that
// compare blocks bit for bit; the same seed gives the same samples.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/arrays/complex.h"

namespace lv_test {

inline std::vector<CQComplex> RandomSamples(int n, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<CQComplex> v(n);
  for (auto& c : v) c = CQComplex(u(g), u(g));
  return v;
}

}  // namespace lv_test
