#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/random.h"
#include "platform/version.h"

namespace {

TEST(Random, FirstValuesFromSeedOneAndPerThreadState) {
  lv::SeedRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int v : expected) {
    EXPECT_EQ(lv::Rand(), v);
  }
  // Another thread starts its own sequence at seed 1.
  int other = -1;
  std::thread([&] { other = lv::Rand(); }).join();
  EXPECT_EQ(other, 41);
  lv::SeedRand(1);
  for (int i = 0; i < 100000; ++i) {
    const int v = lv::Rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, lv::kRandMax);
  }
}

class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
      had_ = true;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Paths, UserDirectoryFollowsXdgConfigHome) {
  const auto tmp = std::filesystem::temp_directory_path() / ("lv_paths_test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(tmp);
  {
    EnvVar xdg("XDG_CONFIG_HOME", tmp.c_str());
    const auto dir = lv::UserDirectoryPath();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, tmp / "Lumvard Systems" / "Lumvard Sorvek");
    EXPECT_FALSE(std::filesystem::exists(*dir));  // nothing created by asking
    EXPECT_TRUE(lv::EnsureDirectory(*dir));
    EXPECT_TRUE(std::filesystem::is_directory(*dir));
  }
  {
    EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    EnvVar home("HOME", "/home/someone");
    EXPECT_EQ(*lv::UserDirectoryPath(), std::filesystem::path("/home/someone/.config/Lumvard Systems/Lumvard Sorvek"));
  }
  {
    EnvVar xdg("XDG_CONFIG_HOME", "relative/path");  // not absolute: ignored
    EnvVar home("HOME", nullptr);
    EXPECT_FALSE(lv::UserDirectoryPath().has_value());
  }
  std::filesystem::remove_all(tmp);
}

TEST(Paths, BasebandDirectoryIsBelowTheCurrentDirectory) {
  EXPECT_EQ(lv::BasebandDirectory(), std::filesystem::current_path() / "Baseband");
}

// Why a save may not make its file in a folder: a missing folder "does not
// exist"; a path through a file, and a folder the user may not enter or
// write, are refused with the system's reason; a folder that can take the
// file is no refusal.
TEST(Paths, ASaveFolderIsRefusedWithItsReason) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lv_save_folder-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "open");
  std::ofstream(dir / "plain") << "a file, not a folder";
  const auto refusal = [&](const std::string& path) { return lv::WideToUtf8(lv::SaveFolderRefusal(lv::FileNameToWide(path))); };
  const std::string d = dir.string();
  const std::string tail = "\nCheck the path and try again.";
  EXPECT_EQ(refusal(d + "/open/x.config"), "");
  EXPECT_EQ(refusal(d + "/missing/x.config"), "The folder \"" + d + "/missing\" does not exist." + tail);
  EXPECT_EQ(refusal(d + "/plain/x.config"), "\"" + d + "/plain\" is not a folder." + tail);
  EXPECT_EQ(refusal(d + "/plain/sub/x.config"),
            "The folder \"" + d + "/plain/sub\" cannot be opened: Not a directory." + tail);

  // A folder the user may not enter, or may enter but not write: a user
  // other than its owner. The superuser passes every permission check, so a
  // child process asks as the user "nobody" (65534); any other user asks
  // for itself, the folders made unreadable and read-only for it.
  fs::create_directories(dir / "locked");
  fs::create_directories(dir / "readonly");
  ::chmod((dir / "locked").c_str(), 0700);
  ::chmod((dir / "readonly").c_str(), 0755);
  const std::vector<std::string> asked = {d + "/locked/x.config", d + "/locked/sub/x.config", d + "/readonly/x.config"};
  std::vector<std::string> answers;
  if (::geteuid() == 0) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(out[0]);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      for (const std::string& path : asked) {
        const std::string text = refusal(path) + '\0';
        if (::write(out[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(out[1]);
    std::string all;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become nobody: " << status;
    for (size_t at = 0; at < all.size(); at = all.find('\0', at) + 1) answers.push_back(all.substr(at, all.find('\0', at) - at));
  } else {
    ::chmod((dir / "locked").c_str(), 0);
    ::chmod((dir / "readonly").c_str(), 0555);
    for (const std::string& path : asked) answers.push_back(refusal(path));
    ::chmod((dir / "locked").c_str(), 0700);
    ::chmod((dir / "readonly").c_str(), 0755);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{
                         "The folder \"" + d + "/locked\" cannot be opened: Permission denied." + tail,
                         "The folder \"" + d + "/locked/sub\" cannot be opened: Permission denied." + tail,
                         "The folder \"" + d + "/readonly\" cannot be written to: Permission denied." + tail}));
  fs::remove_all(dir);
}

TEST(Version, ComesFromTheBuild) {
  EXPECT_STREQ(lv::kVersionText, "3.0.0.0");
}

}  // namespace
