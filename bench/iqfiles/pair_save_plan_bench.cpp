// The check of a pair save in a folder of 10,000 recordings (20,000 .wvh and
// .wvd files): the plan made when the name is chosen (RecordingSave::Plan)
// and the writer's look again (CheckUnchanged), against a plain readdir of
// the same folder, the least any check that looks at every file can do.
// The folder is made once in the temporary folder, or taken from
// LV_BENCH_PAIR_FOLDER (a folder on another medium, e.g. an exFAT stick
// mounted through FUSE; filled there when empty). Prints ours/peer.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "iqfiles/formats/recording_save.h"
#include "platform/file_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecordings = 10000;

const fs::path& Folder() {
  static const fs::path folder = [] {
    const char* given = std::getenv("LV_BENCH_PAIR_FOLDER");
    const fs::path f = given != nullptr && given[0] != '\0'
                           ? fs::path(given)
                           : fs::temp_directory_path() / ("lv_bench_pairs_" + std::to_string(::getpid()));
    fs::create_directories(f);
    if (fs::is_empty(f)) {
      for (int k = 0; k < kRecordings; ++k) {
        const std::string base = "rec" + std::to_string(k);
        std::ofstream(f / (base + ".wvh")) << "{TYPE:RAW16LE}{CLOCK:1e6}";
        std::ofstream(f / (base + ".wvd")) << "0123";
      }
    }
    if (given == nullptr || given[0] == '\0') {
      std::atexit([] { fs::remove_all(Folder()); });
    }
    return f;
  }();
  return folder;
}

// The files in the folder (a folder given may hold another number).
double FileCount() {
  static const double n = static_cast<double>(
      std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()));
  return n;
}

std::wstring NewName() { return lv::FileNameToWide((Folder() / "new.wvh").string()); }
std::wstring NewBase() { return lv::FileNameToWide((Folder() / "new").string()); }

// The plan made when the name is chosen: a new pair among the 10,000.
void BM_PlanPairSave(benchmark::State& state) {
  const std::wstring name = NewName(), base = NewBase();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RecordingSave::Plan(name, base, {L".wvh", L".wvd"}).Written().size());
  }
  state.counters["files"] = FileCount();
}

// The writer's look again over the same plan.
void BM_RecheckPairSave(benchmark::State& state) {
  const RecordingSave save = RecordingSave::Plan(NewName(), NewBase(), {L".wvh", L".wvd"});
  for (auto _ : state) {
    save.CheckUnchanged();
  }
  state.counters["files"] = FileCount();
}

// The peer: one plain listing of the folder, every name read.
void BM_ReaddirFolder(benchmark::State& state) {
  const std::string folder = Folder().string();
  for (auto _ : state) {
    size_t bytes = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(dir)) {
      bytes += std::char_traits<char>::length(entry->d_name);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["files"] = FileCount();
}

BENCHMARK(BM_PlanPairSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RecheckPairSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReaddirFolder)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  lv_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double peer = reporter.Time("BM_ReaddirFolder/min_time:1.000");
  for (const char* ours : {"BM_PlanPairSave/min_time:1.000", "BM_RecheckPairSave/min_time:1.000"}) {
    if (peer > 0 && reporter.Time(ours) > 0) {
      std::printf("%s / readdir of the folder: %.2f\n", ours, reporter.Time(ours) / peer);
    }
  }
  return 0;
}
