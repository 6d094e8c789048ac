// Save IQ Data's .wvh/.wvd writer in the folders a user meets: case twins of
// the pair, links, a folder that ignores case, a folder that cannot be
// listed, a folder that changes while the save runs. Every layout is
// followed by a play, through the data manager (as a Start reads), of each
// written name and of every other half in the folder: the pair saved plays
// as saved, every other name plays as before, no file of the folder is
// removed; or the save is refused before anything is written, naming the
// file in the way, and every file stays byte for byte.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/arrays/carray.h"
#include "iqfiles/formats/pair_files.h"
#include "iqfiles/manager/data_manager.h"
#include "tests/plots/windows/played.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "plots/windows/iq_save.h"
#include "tests/support/errors.h"

// Every unlink the program makes while a test watches: a save removes no
// file of the user's (its own hidden temporary names aside).
namespace {
std::mutex g_unlinkMutex;
bool g_watchUnlinks = false;
std::vector<std::string> g_unlinked;
std::function<void()> g_afterSync;

// The calls that look at files and folders while a test counts them (on the
// thread that counts): how a check's cost grows with the folder.
thread_local bool g_countLooks = false;
thread_local size_t g_listings = 0;  // opendir
thread_local size_t g_looks = 0;     // stat, lstat, readlink

void NoteUnlink(const char* path) {
  std::lock_guard<std::mutex> lock(g_unlinkMutex);
  if (g_watchUnlinks && path != nullptr) g_unlinked.emplace_back(path);
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int unlink(const char* path) {
  NoteUnlink(path);
  static const auto real = Real<int (*)(const char*)>("unlink");
  return real(path);
}

extern "C" int unlinkat(int dirfd, const char* path, int flags) {
  NoteUnlink(path);
  static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  return real(dirfd, path, flags);
}

// Runs g_afterSync after each fsync while it is set: what happens to the
// folder while the files of a save are put on the disk.
extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  const int result = real(fd);
  if (g_afterSync) g_afterSync();
  return result;
}

extern "C" int stat(const char* __restrict path, struct stat* __restrict st) noexcept {
  if (g_countLooks) ++g_looks;
  static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
  return real(path, st);
}

extern "C" int lstat(const char* __restrict path, struct stat* __restrict st) noexcept {
  if (g_countLooks) ++g_looks;
  static const auto real = Real<int (*)(const char*, struct stat*)>("lstat");
  return real(path, st);
}

extern "C" ssize_t readlink(const char* __restrict path, char* __restrict to, size_t size) noexcept {
  if (g_countLooks) ++g_looks;
  static const auto real = Real<ssize_t (*)(const char*, char*, size_t)>("readlink");
  return real(path, to, size);
}

extern "C" DIR* opendir(const char* path) {
  if (g_countLooks) ++g_listings;
  static const auto real = Real<DIR* (*)(const char*)>("opendir");
  return real(path);
}

extern "C" int remove(const char* path) {
  NoteUnlink(path);
  static const auto real = Real<int (*)(const char*)>("remove");
  return real(path);
}

namespace {

namespace fs = std::filesystem;

// The waveform saved: a ramped tone, every sample different, at 4 MHz.
std::unique_ptr<CQCArrayTD> Wave() {
  std::vector<CQComplex> v(48);
  for (size_t k = 0; k < v.size(); ++k) {
    const double a = 0.2 + 0.6 * static_cast<double>(k) / static_cast<double>(v.size());
    v[k] = CQComplex(static_cast<float>(a * std::cos(0.3 * k)), static_cast<float>(a * std::sin(0.3 * k)));
  }
  auto w = std::make_unique<CQCArrayTD>();
  w->Set(v.data(), static_cast<int>(v.size()), 4e6, 0.0);
  return w;
}

std::string Num(double v) { return lv::FormatC("%.9g", v); }

// An older header (its own clock and level) and data file (its own samples).
std::string OldHeader(int k) {
  return "{TYPE:RAW16LE}{CLOCK:" + Num(1e6 * k) + "}{REFLEVEL:-" + Num(3.0 * k) + "}";
}
std::string OldData(int k) {
  const int16_t v[] = {static_cast<int16_t>(100 * k), 7, -9, static_cast<int16_t>(k), 5, static_cast<int16_t>(-k)};
  return std::string(reinterpret_cast<const char*>(v), sizeof v);
}

// What a Start makes of a name: description, then a whole read.
struct Played {
  bool ok = false;
  std::string message;
  double rate = 0.0;
  std::vector<CQComplex> samples;
  bool operator==(const Played& o) const {
    return ok == o.ok && (ok ? rate == o.rate && samples == o.samples : message == o.message);
  }
};

Played Play(const std::string& path) {
  Played p;
  const auto e = lv_test::Catch([&] {
    const lv_test::PlayedData d = lv_test::PlayWhole(lv::FileNameToWide(path));
    p.rate = d.rate;
    p.samples = d.samples;
  });
  p.ok = !e.thrown;
  p.message = e.message;
  return p;
}

std::string Describe(const Played& p) {
  return p.ok ? "plays " + std::to_string(p.samples.size()) + " samples at " + Num(p.rate) + " Hz"
              : "refused: " + p.message;
}

bool IsHalf(const std::string& name) {
  const std::string lower = lv::AsciiLower(name);
  return lower.ends_with(".wvh") || lower.ends_with(".wvd");
}

// What a folder entry is: a file's bytes, a link's target, a folder.
std::string EntryText(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return "nothing";
  }
  if (S_ISLNK(st.st_mode)) {
    std::error_code noFile;  // dangling, or in a loop
    return "link to " + fs::read_symlink(path).string() +
           (fs::exists(path, noFile) ? ", which is there" : ", which dangles");
  }
  if (S_ISDIR(st.st_mode)) {
    return "folder";
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return "file of " + std::to_string(st.st_size) + " bytes: " + bytes.str();
}

// A folder's entries by the names it lists.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    out[entry.path().filename().string()] = EntryText(entry.path());
  }
  return out;
}

// A layout of older files, the name the save is given, and the file that
// stands in its way (none: the save goes through).
struct Layout {
  const char* what;
  std::vector<std::string> headers, data;  // older halves, each its own
  std::vector<std::pair<std::string, std::string>> symlinks;   // name, target
  std::vector<std::pair<std::string, std::string>> hardlinks;  // name, file it is a second name of
  std::vector<std::string> folders;
  const char* saved;
  const char* inTheWay;
};

// Lays out l in folder, saves the wave to l.saved through Save IQ Data's
// writer, and checks every play and every file after it.
void RunLayout(const fs::path& folder, const Layout& l, const Played& asSaved,
               const std::function<void()>& afterSave = {}) {
  SCOPED_TRACE(std::string(l.what) + ": saved as " + l.saved);
  int k = 0;
  for (const std::string& n : l.headers) std::ofstream(folder / n, std::ios::binary) << OldHeader(++k);
  for (const std::string& n : l.data) std::ofstream(folder / n, std::ios::binary) << OldData(++k);
  for (const std::string& n : l.folders) fs::create_directories(folder / n);
  for (const auto& [n, to] : l.symlinks) fs::create_symlink(to, folder / n);
  for (const auto& [n, to] : l.hardlinks) fs::create_hard_link(folder / to, folder / n);
  const auto before = Snapshot(folder);
  std::map<std::string, Played> playedBefore;
  for (const auto& [n, what] : before) {
    if (IsHalf(n)) playedBefore[n] = Play((folder / n).string());
  }

  const auto wave = Wave();
  const std::string path = (folder / l.saved).string();
  // What the save dialog works out for the name: the question asks about
  // the two files written and nothing else, or the refusal is said over it.
  const auto planned = lv_test::Catch([&] {
    const std::wstring given = lv::FileNameToWide(path);
    const bool header = lv::AsciiLower(path).ends_with(".wvh");
    CQRSWvdhFile names;
    const std::wstring partner =
        header ? names.MakeDataFileName(given.c_str()) : names.MakeHeaderFileName(given.c_str());
    EXPECT_EQ(PlanIQSave(given).files,
              (header ? std::vector<std::wstring>{given, partner} : std::vector<std::wstring>{partner, given}));
  });
  {
    std::lock_guard<std::mutex> lock(g_unlinkMutex);
    g_unlinked.clear();
    g_watchUnlinks = true;
  }
  const auto e = lv_test::Catch([&] { SaveIQData(wave.get(), lv::FileNameToWide(path).c_str()); });
  {
    std::lock_guard<std::mutex> lock(g_unlinkMutex);
    g_watchUnlinks = false;
    for (const std::string& u : g_unlinked) {
      EXPECT_EQ(fs::path(u).filename().string().rfind(".tmp-", 0), 0u) << "the save removed " << u;
    }
  }
  const auto after = Snapshot(folder);
  EXPECT_EQ(planned.message, e.message) << "the dialog and the writer disagree";
  if (l.inTheWay != nullptr) {
    const std::string twin = l.inTheWay;
    ASSERT_TRUE(e.thrown) << "the save went through; the folder holds " << after.size() << " names";
    EXPECT_EQ(e.message.rfind("The file \"" + twin + "\" is in the way of saving \"", 0), 0u) << e.message;
    EXPECT_NE(e.message.find("\" in the folder \"" + folder.string() + "\": "), std::string::npos) << e.message;
    EXPECT_TRUE(e.message.ends_with("\nChoose another name, or rename or remove \"" + twin + "\".")) << e.message;
    EXPECT_EQ(after, before) << "a refused save changed the folder";
    return;
  }
  ASSERT_FALSE(e.thrown) << e.message;
  if (afterSave) afterSave();
  // The pair plays as saved by the name given and by its partner.
  const std::wstring given = lv::FileNameToWide(path);
  CQRSWvdhFile names;
  const std::wstring partner = lv::AsciiLower(path).ends_with(".wvh") ? names.MakeDataFileName(given.c_str())
                                                                      : names.MakeHeaderFileName(given.c_str());
  for (const std::wstring& w : {given, partner}) {
    const std::string n = lv::WideToUtf8(w);
    SCOPED_TRACE("played as " + n);
    const Played p = Play(n);
    EXPECT_EQ(p, asSaved) << Describe(p);
  }
  // Nothing gone (a medium that ignores case may list a name written in
  // its new case); every other name plays as before, or as saved where it is
  // another name of a file written; no link dangles that did not before.
  for (const auto& [n, what] : before) {
    SCOPED_TRACE("then " + n);
    const std::string now = EntryText(folder / n);
    ASSERT_NE(now, "nothing") << "gone";
    if (what.rfind("link to ", 0) == 0) {
      // A dangling link is written through: it leads to the file saved.
      EXPECT_TRUE(now == what || (what.ends_with(", which dangles") &&
                                  now == what.substr(0, what.size() - 15) + ", which is there"))
          << "the link changed, or dangles: " << now;
    }
    if (IsHalf(n)) {
      const Played p = Play((folder / n).string());
      EXPECT_TRUE(p == playedBefore[n] || p == asSaved) << Describe(p) << "; before: " << Describe(playedBefore[n]);
    }
  }
  for (const auto& [n, what] : after) {
    const bool linkedTo = std::any_of(l.symlinks.begin(), l.symlinks.end(), [&](const auto& link) {
      return link.second == n && before.at(link.first).ends_with(", which dangles");
    });
    EXPECT_TRUE(before.count(n) == 1 || IsHalf(n) || linkedTo) << n << " was left in the folder";
  }
  EXPECT_LE(before.size(), after.size());
}

// The play of the wave saved alone: what a save must give.
Played PlayedAsSaved(const fs::path& scratch) {
  fs::create_directories(scratch);
  const auto wave = Wave();
  SaveIQData(wave.get(), lv::Utf8ToWide((scratch / "alone.wvh").string()).c_str());
  const Played p = Play((scratch / "alone.wvd").string());
  EXPECT_TRUE(p.ok) << p.message;
  EXPECT_EQ(p.rate, 4e6);
  EXPECT_EQ(p.samples.size(), 48u);
  return p;
}

class IQSaveLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("lv_iqlayouts_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Fresh(int k) {
    const fs::path f = dir_ / ("case" + std::to_string(k));
    fs::create_directories(f);
    return f;
  }
  fs::path dir_;
};

// Case twins and links on an ordinary disk: the save goes through where
// every play after it is the pair saved or an older pair as it was, and is
// refused naming the twin where a play would pair a file written now with
// another, or could not tell two apart.
TEST_F(IQSaveLayouts, TwinsAndLinksOnAnOrdinaryDisk) {
  const Played asSaved = PlayedAsSaved(dir_ / "alone");
  const Layout layouts[] = {
      // Ordinary saves: one case throughout, over the pair's own older files.
      {"over its own older pair", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.wvh", nullptr},
      {"over its own older pair, data named", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.wvd", nullptr},
      {"over its own older pair in upper case", {"REC.WVH"}, {"REC.WVD"}, {}, {}, {}, "REC.WVH", nullptr},
      {"another base in upper case beside", {"rec.wvh", "REC.WVH"}, {"rec.wvd", "REC.WVD"}, {}, {}, {}, "rec.wvh",
       nullptr},
      {"a twin pair beside, saved as itself", {"rec.wvh", "rec.WVH"}, {"rec.wvd", "rec.WVD"}, {}, {}, {}, "rec.wvh",
       nullptr},
      {"a pair saved earlier in a mixed case", {"rec.Wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.Wvh", nullptr},
      {"a mixed case into an empty folder", {}, {}, {}, {}, {}, "rec.Wvd", nullptr},
      // Older halves that a play of the new pair's names would take.
      {"an older pair in lower case", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.Wvh", "rec.wvh"},
      {"an older pair in lower case, data named", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.Wvd", "rec.wvd"},
      {"two older pairs", {"rec.wvh", "rec.WVH"}, {"rec.wvd", "rec.WVD"}, {}, {}, {}, "rec.Wvh", "rec.wvh"},
      {"an older pair in upper case", {"REC.WVH"}, {"REC.WVD"}, {}, {}, {}, "REC.Wvd", "REC.WVD"},
      // Older halves that a play of their own names would take with a new file.
      {"a header left by a mixed-case save", {"rec.Wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.wvd", "rec.Wvh"},
      {"a data file in upper case alone", {}, {"rec.WVD"}, {}, {}, {}, "rec.wvh", "rec.WVD"},
      {"a folder named as a twin header", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {"rec.WVH"}, "rec.Wvh", "rec.wvh"},
      // Links.
      {"the name given links to the older header", {"rec.wvh"}, {"rec.wvd"}, {{"rec.Wvh", "rec.wvh"}}, {}, {},
       "rec.Wvh", nullptr},
      {"the data name links to its twin", {"rec.wvh"}, {"rec.WVD"}, {{"rec.wvd", "rec.WVD"}}, {}, {}, "rec.wvh",
       nullptr},
      {"the data name links to a twin with its own header", {"rec.wvh", "rec.WVH"}, {"rec.WVD"},
       {{"rec.wvd", "rec.WVD"}}, {}, {}, "rec.wvh", "rec.WVH"},
      {"the name given is a hard link of the older header", {"rec.wvh"}, {"rec.wvd"}, {}, {{"rec.Wvh", "rec.wvh"}},
       {}, "rec.Wvh", "rec.wvh"},
  };
  int k = 0;
  for (const Layout& l : layouts) {
    RunLayout(Fresh(++k), l, asSaved);
  }
}

// A check lists each folder once and tells the files it lists by the
// listing: the calls that look at files do not grow with the folder, for
// the question's plan and for the writer's look again, over a new name and
// over an older pair, in the folder saved to and in one reached by a link.
TEST_F(IQSaveLayouts, ACheckListsEachFolderOnceWhateverItHolds) {
  std::map<int, std::vector<std::pair<size_t, size_t>>> calls;  // by pairs in the folders: listings, looks
  for (const int pairs : {3, 300}) {
    const fs::path folder = Fresh(pairs), other = Fresh(pairs + 1);
    for (int k = 0; k < pairs; ++k) {
      for (const fs::path& f : {folder, other}) {
        std::ofstream(f / ("rec" + std::to_string(k) + ".wvh"), std::ios::binary) << OldHeader(k + 1);
        std::ofstream(f / ("rec" + std::to_string(k) + ".wvd"), std::ios::binary) << OldData(k + 1);
      }
    }
    fs::create_symlink(other / "new.wvd", folder / "linked.wvd");
    for (const char* name : {"new.wvh", "rec1.wvh", "linked.wvh"}) {
      SCOPED_TRACE(std::to_string(pairs) + " pairs, saved as " + name);
      g_listings = g_looks = 0;
      g_countLooks = true;
      const auto e = lv_test::Catch([&] {
        const IQSaveTarget target = PlanIQSave(lv::FileNameToWide((folder / name).string()));
        calls[pairs].emplace_back(g_listings, g_looks);
        target.pair->CheckUnchanged();
        calls[pairs].emplace_back(g_listings, g_looks);
      });
      g_countLooks = false;
      EXPECT_FALSE(e.thrown) << e.message;
    }
  }
  ASSERT_EQ(calls[3].size(), 6u);
  for (const auto& [listings, looks] : calls[300]) std::printf("so far: %zu listings, %zu looks\n", listings, looks);
  EXPECT_EQ(calls[3], calls[300]);
  // One listing per folder per check: the folder, and the other one where a
  // name links into it.
  const std::vector<size_t> listings = {1, 2, 1, 2, 2, 4};
  for (size_t k = 0; k < listings.size(); ++k) {
    EXPECT_EQ(calls[300][k].first, listings[k]) << k;
  }
}

// Links that lead to no file. A partner that a play of a written name would
// take, a dangling link or a link in a loop, is refused naming the link: the
// pair saved would not play. A written name that is a dangling link is
// written through, as a save over a link is (its target is created and the
// pair plays); one whose links lead round, which no file can be written
// through, is refused naming it.
TEST_F(IQSaveLayouts, LinksThatLeadToNoFile) {
  const Played asSaved = PlayedAsSaved(dir_ / "alone");
  const Layout layouts[] = {
      {"the data twin dangles", {}, {}, {{"rec.wvd", "gone.wvd"}}, {}, {}, "rec.WVd", "rec.wvd"},
      {"the data twin dangles into no folder", {}, {}, {{"rec.wvd", "none/rec.wvd"}}, {}, {}, "rec.WVd", "rec.wvd"},
      {"the header twin dangles", {}, {}, {{"rec.wvh", "gone.wvh"}}, {}, {}, "rec.WVh", "rec.wvh"},
      {"the data twin is in a loop", {}, {}, {{"rec.wvd", "loop.wvd"}, {"loop.wvd", "rec.wvd"}}, {}, {}, "rec.WVd",
       "rec.wvd"},
      {"the data twin links to itself, beside a header", {"rec.WVH"}, {}, {{"rec.wvd", "rec.wvd"}}, {}, {}, "rec.WVh",
       "rec.wvd"},
      {"the data name is in a loop", {}, {}, {{"rec.wvd", "loop.x"}, {"loop.x", "rec.wvd"}}, {}, {}, "rec.wvh",
       "rec.wvd"},
      {"the data name links to itself", {}, {}, {{"rec.wvd", "rec.wvd"}}, {}, {}, "rec.Wvh", "rec.wvd"},
      // Written through.
      {"the data name dangles", {}, {}, {{"rec.wvd", "gone.bin"}}, {}, {}, "rec.wvh", nullptr},
      {"the header name dangles, over an older data file", {}, {"rec.wvd"}, {{"rec.wvh", "gone.bin"}}, {}, {},
       "rec.wvd", nullptr},
  };
  int k = 0;
  for (const Layout& l : layouts) {
    RunLayout(Fresh(++k), l, asSaved);
  }
}

// A written name that is a link into another folder: the save writes there,
// and is checked there (and in every folder its links pass through) by the
// same rule as in the folder saved to. Paths are of the case's folder; the
// file in the way is named with its folder.
TEST_F(IQSaveLayouts, ALinkIntoAnotherFolder) {
  const Played asSaved = PlayedAsSaved(dir_ / "alone");
  const struct {
    const char* what;
    std::vector<std::string> older;                              // halves, by their extension
    std::vector<std::pair<std::string, std::string>> symlinks;   // name, target
    const char* saved;
    const char* inTheWay;  // "" where the save goes through
  } cases[] = {
      {"the data name links to another recording's data", {"other/run.wvh", "other/run.wvd"},
       {{"here/rec.wvd", "../other/run.wvd"}}, "here/rec.wvh", "other/run.wvh"},
      {"the same, the data named", {"other/run.wvh", "other/run.wvd"}, {{"here/rec.wvd", "../other/run.wvd"}},
       "here/rec.wvd", "other/run.wvh"},
      {"the header name links to another recording's header", {"other/run.wvh", "other/run.wvd"},
       {{"here/rec.wvh", "../other/run.wvh"}}, "here/rec.wvh", "other/run.wvd"},
      {"the data name links to a data file beside a header twin", {"other/run.WVH", "other/run.wvd"},
       {{"here/rec.wvd", "../other/run.wvd"}}, "here/rec.wvh", "other/run.WVH"},
      {"through a folder between", {"mid/x.wvh", "other/run.wvd"},
       {{"here/rec.wvd", "../mid/x.wvd"}, {"mid/x.wvd", "../other/run.wvd"}}, "here/rec.wvh", "mid/x.wvh"},
      {"an older pair here, the data linked away", {"here/rec.wvh", "other/run.wvh", "other/run.wvd"},
       {{"here/rec.wvd", "../other/run.wvd"}}, "here/rec.wvh", "other/run.wvh"},
      // Ordinary saves through links.
      {"both names link to the other folder's pair", {"other/run.wvh", "other/run.wvd"},
       {{"here/rec.wvh", "../other/run.wvh"}, {"here/rec.wvd", "../other/run.wvd"}}, "here/rec.wvh", ""},
      {"the data name links to a data file alone", {"other/run.wvd", "other/x.wvh", "other/x.wvd"},
       {{"here/rec.wvd", "../other/run.wvd"}}, "here/rec.wvh", ""},
      {"the data name links to a new name there", {"other/x.wvh", "other/x.wvd"},
       {{"here/rec.wvd", "../other/new.wvd"}}, "here/rec.wvh", ""},
  };
  const auto wave = Wave();
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": saved as " + c.saved);
    const fs::path root = Fresh(++k);
    for (const char* f : {"here", "mid", "other"}) fs::create_directories(root / f);
    int n = 0;
    for (const std::string& f : c.older) {
      const bool header = lv::AsciiLower(f).ends_with(".wvh");
      std::ofstream(root / f, std::ios::binary) << (header ? OldHeader(++n) : OldData(++n));
    }
    for (const auto& [name, to] : c.symlinks) fs::create_symlink(to, root / name);
    std::map<std::string, std::map<std::string, std::string>> before;
    std::map<std::string, Played> playedBefore;
    for (const char* f : {"here", "mid", "other"}) {
      before[f] = Snapshot(root / f);
      for (const auto& [name, what] : before[f]) {
        if (IsHalf(name)) playedBefore[std::string(f) + "/" + name] = Play((root / f / name).string());
      }
    }
    const std::wstring path = lv::FileNameToWide((root / c.saved).string());
    const auto planned = lv_test::Catch([&] { PlanIQSave(path); });
    const auto e = lv_test::Catch([&] { SaveIQData(wave.get(), path.c_str()); });
    EXPECT_EQ(planned.message, e.message) << "the dialog and the writer disagree";
    if (c.inTheWay[0] != '\0') {
      const fs::path twin = root / c.inTheWay;
      const std::string name = twin.filename().string();
      ASSERT_TRUE(e.thrown) << "the save went through";
      const std::string start = "The file \"" + name + "\" in the folder \"" +
                                fs::canonical(twin.parent_path()).string() +
                                "\" is in the way of saving \"rec.wvh\" and \"rec.wvd\" in the folder \"" +
                                (root / "here").string() + "\": ";
      EXPECT_EQ(e.message.rfind(start, 0), 0u) << e.message;
      EXPECT_TRUE(e.message.ends_with("\nChoose another name, or rename or remove \"" + name + "\".")) << e.message;
      for (const char* f : {"here", "mid", "other"}) {
        EXPECT_EQ(Snapshot(root / f), before[f]) << "a refused save changed " << f;
      }
      continue;
    }
    ASSERT_FALSE(e.thrown) << e.message;
    for (const char* name : {"here/rec.wvh", "here/rec.wvd"}) {
      const Played p = Play((root / name).string());
      EXPECT_EQ(p, asSaved) << name << " " << Describe(p);
    }
    for (const auto& [name, was] : playedBefore) {
      const Played p = Play((root / name).string());
      EXPECT_TRUE(p == was || p == asSaved) << name << " " << Describe(p) << "; before: " << Describe(was);
    }
  }
}

// A folder that ignores case, as on an exFAT or FAT stick or a casefolded
// ext4 folder: a casefolded ext4 image on a loop device where the kernel
// has its Unicode tables, else an exFAT image on a loop device through FUSE
// (exfat-fuse). Needs root, loop devices and (for exFAT) /dev/fuse; where
// none can be made, Why() says what failed.
class CaseInsensitiveFolder {
 public:
  // exfatThroughFuse: that medium only (one that gives files new inode
  // numbers when mounted again).
  explicit CaseInsensitiveFolder(const fs::path& work, bool exfatThroughFuse = false) : work_(work) {
    fs::create_directories(work_ / "mnt");
    if (::geteuid() != 0) {
      why_ = "mounting an image needs root";
      return;
    }
    if (!exfatThroughFuse && Try("casefolded ext4 on a loop device",
            "truncate -s 32M img && mkfs.ext4 -q -F -O casefold img && mount -o loop img mnt && mkdir mnt/d && "
            "chattr +F mnt/d",
            work_ / "mnt" / "d")) {
      return;
    }
    if (Try("exFAT through FUSE on a loop device",
            "rm -f img && truncate -s 32M img && mkfs.exfat img && losetup -f --show img > loopdev && "
            "mount.exfat-fuse \"$(cat loopdev)\" mnt && mkdir mnt/d",
            work_ / "mnt" / "d")) {
      return;
    }
  }
  ~CaseInsensitiveFolder() { Unmount(); }
  bool Ok() const { return !folder_.empty(); }
  // exFAT through FUSE: the kernel keeps a page cache per spelling of a name
  // (exfat-fuse keeps it across opens), so a file replaced under another
  // case would read stale under the old one until the medium is mounted
  // again, as a stick taken out and put back. The kernel's own case-folding
  // file systems have one entry per file and need none of this.
  void PutBack() {
    if (how_.find("FUSE") == std::string::npos) return;
    ASSERT_EQ(Shell("umount mnt && mount.exfat-fuse \"$(cat loopdev)\" mnt"), 0) << LastLog();
  }
  const fs::path& Folder() const { return folder_; }
  const std::string& How() const { return how_; }
  const std::string& Why() const { return why_; }

 private:
  int Shell(const std::string& command) const {
    return std::system(("cd '" + work_.string() + "' && timeout 60 sh -c '" + command + "' > log 2>&1").c_str());
  }
  std::string LastLog() const {
    std::ifstream in(work_ / "log");
    std::string line, last;
    while (std::getline(in, line)) {
      if (!line.empty()) last = line;
    }
    return last;
  }
  bool Try(const char* how, const std::string& command, const fs::path& folder) {
    if (Shell(command) != 0) {
      why_ += std::string(why_.empty() ? "" : "; ") + how + ": " + LastLog();
      Unmount();
      return false;
    }
    // The medium must answer for a name in another case.
    std::ofstream(folder / "probe.wvh") << "x";
    const bool ignoresCase = fs::exists(folder / "PROBE.WVH");
    fs::remove(folder / "probe.wvh");
    if (!ignoresCase) {
      why_ += std::string(why_.empty() ? "" : "; ") + how + ": the folder keeps case";
      Unmount();
      return false;
    }
    folder_ = folder;
    how_ = how;
    return true;
  }
  void Unmount() {
    Shell("umount mnt 2>/dev/null || fusermount -u mnt 2>/dev/null; "
          "if [ -s loopdev ]; then losetup -d \"$(cat loopdev)\"; rm -f loopdev; fi; rm -f img; true");
    folder_.clear();
  }

  fs::path work_;
  fs::path folder_;
  std::string how_, why_;
};

// On a medium that ignores case, another case of a name is the very file:
// a pair saved in a mixed case over its older pair replaces it and plays as
// saved by every name, and nothing else goes (the removal of the "other"
// case removed the header just written).
TEST_F(IQSaveLayouts, AFolderThatIgnoresCase) {
  const Played asSaved = PlayedAsSaved(dir_ / "alone");
  CaseInsensitiveFolder medium(dir_ / "medium");
  if (!medium.Ok()) {
    GTEST_SKIP() << "no folder that ignores case can be made here: " << medium.Why();
  }
  std::printf("folder that ignores case: %s\n", medium.How().c_str());
  const Layout layouts[] = {
      {"over an older pair", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.Wvh", nullptr},
      {"over an older pair", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.Wvd", nullptr},
      {"over an older pair", {"rec.wvh"}, {"rec.wvd"}, {}, {}, {}, "REC.wvh", nullptr},
      {"over an older pair in upper case", {"REC.WVH"}, {"REC.WVD"}, {}, {}, {}, "rec.Wvd", nullptr},
      {"over a pair saved in a mixed case", {"rec.Wvh"}, {"rec.wvd"}, {}, {}, {}, "rec.wvh", nullptr},
      {"into an empty folder", {}, {}, {}, {}, {}, "rec.Wvh", nullptr},
  };
  int k = 0;
  for (const Layout& l : layouts) {
    const fs::path folder = medium.Folder() / ("case" + std::to_string(++k));
    fs::create_directories(folder);
    RunLayout(folder, l, asSaved, [&] { medium.PutBack(); });
    // One pair, whatever case the medium lists it in.
    EXPECT_EQ(Snapshot(folder).size(), l.headers.size() + l.data.size() == 0 ? 2u : l.headers.size() + l.data.size());
  }
}

// On exFAT through FUSE a file's inode number lasts only while the medium is
// mounted (and the kernel holds the file): a Yes over the very pair asked
// about, given after the stick was mounted again while the question was
// open, saves; a file that was replaced meanwhile still refuses the save.
TEST_F(IQSaveLayouts, AYesAfterTheMediumWasMountedAgainSaves) {
  const Played asSaved = PlayedAsSaved(dir_ / "alone");
  CaseInsensitiveFolder medium(dir_ / "medium", true);
  if (!medium.Ok()) {
    GTEST_SKIP() << "no exFAT medium can be mounted through FUSE here: " << medium.Why();
  }
  const auto wave = Wave();
  const auto inode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "the data file replaced meanwhile" : "the pair as it was");
    const fs::path folder = medium.Folder() / (replaced ? "replaced" : "same");
    fs::create_directories(folder);
    std::ofstream(folder / "rec.wvh", std::ios::binary) << OldHeader(1);
    std::ofstream(folder / "rec.wvd", std::ios::binary) << OldData(2);
    std::ofstream(folder / "a.wvh", std::ios::binary) << OldHeader(3);
    std::ofstream(folder / "a.wvd", std::ios::binary) << OldData(4);
    const ino_t then = inode(folder / "rec.wvh");
    const IQSaveTarget target = PlanIQSave(lv::FileNameToWide((folder / "rec.wvh").string()));
    ASSERT_EQ(target.files.size(), 2u);
    medium.PutBack();  // the question is open
    if (replaced) {
      std::ofstream(folder / "rec.wvd", std::ios::binary) << OldData(5) << OldData(6);
    }
    // Looked at in another order than before: the files get new numbers.
    for (const char* n : {"a.wvd", "a.wvh", "rec.wvd"}) inode(folder / n);
    ASSERT_NE(inode(folder / "rec.wvh"), then) << "the medium kept its inode numbers; nothing to show";
    const auto before = Snapshot(folder);
    const auto e = lv_test::Catch([&] { SaveIQData(wave.get(), target); });
    if (replaced) {
      ASSERT_TRUE(e.thrown);
      EXPECT_EQ(e.message, "The file \"" + (folder / "rec.wvd").string() +
                               "\" appeared, or was replaced by another file, after the save asked about the files "
                               "it replaces; nothing was saved.\nSave again to be asked about it.");
      EXPECT_EQ(Snapshot(folder), before);
      continue;
    }
    ASSERT_FALSE(e.thrown) << e.message;
    medium.PutBack();
    for (const char* n : {"rec.wvh", "rec.wvd"}) {
      const Played p = Play((folder / n).string());
      EXPECT_EQ(p, asSaved) << n << " " << Describe(p);
    }
    EXPECT_TRUE(Play((folder / "a.wvh").string()).ok);
  }
}

// A folder the save may write into but not list: whether a file there would
// be taken with the new pair cannot be told, and the save is refused, naming
// the folder; the older pair stays byte for byte.
TEST_F(IQSaveLayouts, AFolderThatCannotBeListedIsRefused) {
  const fs::path folder = dir_ / "locked";
  fs::create_directories(folder);
  std::ofstream(folder / "rec.wvh", std::ios::binary) << OldHeader(1);
  std::ofstream(folder / "rec.wvd", std::ios::binary) << OldData(2);
  fs::permissions(folder / "rec.wvh", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                          ~fs::perms::others_exec);
  fs::permissions(folder / "rec.wvd", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                          ~fs::perms::others_exec);
  const auto before = Snapshot(folder);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                              fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const std::string path = (folder / "rec.Wvh").string();
  // The save runs as a user whom the folder's mode binds (root is bound by
  // none): in a child process that becomes nobody.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe[0]);
    std::string out;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      out = "skip: cannot become nobody";
    } else if (::opendir(folder.c_str()) != nullptr) {
      out = "skip: the folder can be listed";
    } else {
      const auto wave = Wave();
      const auto e = lv_test::Catch([&] { SaveIQData(wave.get(), lv::FileNameToWide(path).c_str()); });
      out = e.thrown ? "refused: " + e.message : "saved";
    }
    const ssize_t n = ::write(pipe[1], out.data(), out.size());
    ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << result;
  if (result.rfind("skip: ", 0) == 0) {
    GTEST_SKIP() << result.substr(6);
  }
  EXPECT_EQ(result, "refused: The folder \"" + folder.string() +
                        "\" cannot be listed: Permission denied. Whether a play of \"rec.Wvh\" or \"rec.wvd\" "
                        "would take another file of it with them cannot be told.\nChoose another folder.");
  EXPECT_EQ(Snapshot(folder), before);
}

// The save asked about is the one written: a twin that comes into the
// folder after the question (or while the files are written) refuses the
// save, naming it, and so does a file that appears under a name written;
// nothing is written, nothing removed.
TEST_F(IQSaveLayouts, AFolderThatChangesAfterTheQuestionRefusesTheSave) {
  const auto wave = Wave();
  struct Change {
    const char* what;
    const char* saved;
    const char* arrives;  // after the question
    std::string message;  // of the refusal (folder and names filled in)
  } changes[] = {
      {"a twin data file", "rec.wvh", "rec.WVD", "in the way"},
      {"a file under the data file's name", "rec.wvh", "rec.wvd", "appeared"},
      {"a twin of the data file typed", "rec.Wvd", "rec.wvd", "in the way"},
  };
  int k = 0;
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.what) + " after the question for " + c.saved);
    const fs::path folder = dir_ / ("q" + std::to_string(++k));
    fs::create_directories(folder);
    const IQSaveTarget target = PlanIQSave(lv::Utf8ToWide((folder / c.saved).string()));
    std::ofstream(folder / c.arrives, std::ios::binary) << OldData(k);
    const auto before = Snapshot(folder);
    const auto e = lv_test::Catch([&] { SaveIQData(wave.get(), target); });
    ASSERT_TRUE(e.thrown);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(std::string(c.arrives) + "\""), std::string::npos) << e.message;
    EXPECT_EQ(Snapshot(folder), before);
  }
  // While the pair is written, and while both its files are put on the
  // disk: the writer looks again after that, just before its files take
  // their names.
  for (const bool whileSynced : {false, true}) {
    SCOPED_TRACE(whileSynced ? "a twin header while the files are synced" : "a twin header while the pair is written");
    const fs::path folder = dir_ / (whileSynced ? "synced" : "during");
    fs::create_directories(folder);
    CQRSWvdhFile w;
    w.SetScale(CQRSWvdhFile::MakeScaleFromPeak(1.0f));
    w.SetSampleRate(4e6);
    w.SetFileName(lv::Utf8ToWide((folder / "rec.Wvh").string()).c_str());
    w.WriteHeader();
    w.WriteData(wave.get());
    const auto twin = [&] { std::ofstream(folder / "rec.wvh", std::ios::binary) << OldHeader(9); };
    int syncs = 0;
    if (whileSynced) {
      g_afterSync = [&] {
        if (++syncs == 2) twin();  // both halves synced
      };
    } else {
      twin();
    }
    const auto e = lv_test::Catch([&] { w.FinishDataFile(); });
    g_afterSync = nullptr;
    ASSERT_TRUE(e.thrown);
    EXPECT_EQ(e.message.rfind("The file \"rec.wvh\" is in the way of saving \"rec.Wvh\" and \"rec.wvd\"", 0), 0u)
        << e.message;
    EXPECT_EQ(Snapshot(folder), (std::map<std::string, std::string>{{"rec.wvh", EntryText(folder / "rec.wvh")}}));
    EXPECT_EQ(EntryText(folder / "rec.wvh"),
              "file of " + std::to_string(OldHeader(9).size()) + " bytes: " + OldHeader(9));
  }
}

// A VSA text file saved under the header name of a .bin.txt/.bin pair is
// that pair's header to a play: beside a data file of that pair (in any
// case of its extension) the save is refused, naming the data file, which a
// play would take with the text; alone it is saved as named.
TEST_F(IQSaveLayouts, ATextFileNamedAsABinPairHeader) {
  const auto wave = Wave();
  const struct {
    std::vector<std::string> data;  // older .bin files
    const char* saved;
    const char* inTheWay;
  } cases[] = {
      {{"x.bin"}, "x.bin.txt", "x.bin"},
      {{"x.BIN"}, "x.bin.txt", "x.BIN"},
      {{"x.bin"}, "x.BIN.TXT", "x.bin"},
      {{"y.bin"}, "x.bin.txt", nullptr},
      {{}, "x.bin.txt", nullptr},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("saved as ") + c.saved);
    const fs::path folder = Fresh(++k);
    for (const std::string& n : c.data) std::ofstream(folder / n, std::ios::binary) << OldData(k);
    const auto before = Snapshot(folder);
    const std::string path = (folder / c.saved).string();
    const auto e = lv_test::Catch([&] { SaveIQData(wave.get(), lv::FileNameToWide(path).c_str()); });
    if (c.inTheWay != nullptr) {
      const std::string twin = c.inTheWay;
      EXPECT_EQ(e.message, "The file \"" + twin + "\" is in the way of saving \"" + c.saved + "\" in the folder \"" +
                               folder.string() + "\": a play of \"" + c.saved +
                               "\" would then take it with the file saved.\nChoose another name, or rename or "
                               "remove \"" + twin + "\".");
      EXPECT_EQ(Snapshot(folder), before);
    } else {
      ASSERT_FALSE(e.thrown) << e.message;
      EXPECT_EQ(Snapshot(folder).size(), before.size() + 1);
    }
  }
}

}  // namespace
