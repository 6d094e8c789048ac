// Paired rounds: contestants timed in turn within each round, the first of
// them rotating from round to round, so that a slow stretch of a shared,
// noisy machine (a neighbour's burst, a frequency step) falls on all of them
// alike instead of on whichever ran at that moment. A ratio is then taken
// within each round and its median over the rounds reported: it holds still
// where the ratio of two medians timed minutes apart moves by a tenth.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lv_bench {

struct PairedContestant {
  std::string name;
  std::function<void(int calls)> run;  // makes that many calls in a tight loop
  std::vector<double> perCall;         // seconds per call, one per round
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Seconds per call of `run`, over `calls` calls after one untimed call.
inline double SecondsPerCall(const std::function<void(int)>& run, int calls) {
  using Clock = std::chrono::steady_clock;
  run(1);
  const auto t0 = Clock::now();
  run(calls);
  return std::chrono::duration<double>(Clock::now() - t0).count() / calls;
}

// Calls of about `seconds` for a call that takes `perCall` seconds (at least one).
inline int BatchFor(double perCall, double seconds) {
  return std::max(1, static_cast<int>(seconds / std::max(perCall, 1e-9)));
}

// Runs `rounds` rounds; in each, every contestant makes one untimed call (so a
// batch starts with its own data in cache, not its predecessor's) and then
// `batch` timed calls, whose time per call is appended to its perCall.
inline void RunPairedRounds(std::vector<PairedContestant>& cs, int rounds, int batch) {
  using Clock = std::chrono::steady_clock;
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < cs.size(); ++k) {
      PairedContestant& c = cs[(k + static_cast<size_t>(r)) % cs.size()];
      c.run(1);
      const auto a = Clock::now();
      c.run(batch);
      c.perCall.push_back(std::chrono::duration<double>(Clock::now() - a).count() / batch);
    }
  }
}

// The median over the rounds of a's time over b's within each round.
inline double MedianRatioInRounds(const PairedContestant& a, const PairedContestant& b) {
  std::vector<double> ratio;
  const size_t n = std::min(a.perCall.size(), b.perCall.size());
  for (size_t r = 0; r < n; ++r) {
    if (b.perCall[r] > 0) ratio.push_back(a.perCall[r] / b.perCall[r]);
  }
  return Median(std::move(ratio));
}

}  // namespace lv_bench
