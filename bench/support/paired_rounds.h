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
#include <cstdio>
#include <cstring>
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

// The JSON a paired program writes for tools/bench-report, in Google
// Benchmark's layout (benchmarks: name, run_type, real_time, time_unit), so
// the report reads it as it reads any benchmark's.
class BenchJson {
 public:
  // Starts an entry: the median time per call in ns, the rounds and the batch.
  void Entry(const std::string& name, double ns, int rounds, int batch) {
    Close();
    char head[512];
    std::snprintf(head, sizeof head,
                  "%s\n    {\"name\": \"%s\", \"run_type\": \"iteration\", \"real_time\": %.3f, "
                  "\"time_unit\": \"ns\", \"rounds\": %d, \"batch\": %d",
                  entries_ == 0 ? "" : ",", name.c_str(), ns, rounds, batch);
    text_ += head;
    open_ = true;
    ++entries_;
  }
  // Adds a field to the entry started last.
  void Field(const char* key, double value) {
    char field[160];
    std::snprintf(field, sizeof field, ", \"%s\": %.5f", key, value);
    text_ += field;
  }
  // Writes the whole file (to standard output when path is empty); returns
  // the program's exit status.
  int Write(const std::string& path) {
    Close();
    const std::string all = "{\n  \"benchmarks\": [" + text_ + "\n  ]\n}\n";
    if (path.empty()) {
      std::fputs(all.c_str(), stdout);
      return 0;
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fputs(all.c_str(), f) < 0 || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    return 0;
  }

 private:
  void Close() {
    if (open_) text_ += "}";
    open_ = false;
  }
  std::string text_;
  int entries_ = 0;
  bool open_ = false;
};

// The options of a paired program run by the report: --quick and
// --benchmark_out=FILE (--benchmark_out_format=json and `alsoAccepted`, when
// given, are accepted and ignored). Returns false on any other argument.
struct PairedOptions {
  bool quick = false;
  std::string out;
};
inline bool ParsePairedOptions(int argc, char** argv, PairedOptions* options, const char* alsoAccepted = nullptr) {
  static constexpr char kOut[] = "--benchmark_out=";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      options->quick = true;
    } else if (a.rfind(kOut, 0) == 0) {
      options->out = a.substr(std::strlen(kOut));
    } else if (a != "--benchmark_out_format=json" && (alsoAccepted == nullptr || a != alsoAccepted)) {
      return false;
    }
  }
  return true;
}

// For a Google Benchmark program with a paired mode: when --paired is among
// the arguments, runs run(options) (or prints a usage line on any argument
// ParsePairedOptions refuses), sets *status to the exit status and returns
// true; returns false otherwise.
template <class Run>
bool RunPairedMode(int argc, char** argv, Run run, int* status) {
  bool paired = false;
  for (int i = 1; i < argc; ++i) paired = paired || std::string(argv[i]) == "--paired";
  if (!paired) return false;
  PairedOptions options;
  if (!ParsePairedOptions(argc, argv, &options, "--paired")) {
    std::fprintf(stderr, "usage: %s --paired [--quick] [--benchmark_out=FILE]\n", argv[0]);
    *status = 2;
  } else {
    *status = run(options);
  }
  return true;
}

}  // namespace lv_bench
