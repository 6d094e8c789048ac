/*
 * Checks how the application finds its names and its settings files: the shortened version text,
 * the names for an application type, the user folder below XDG_CONFIG_HOME, and the settings file
 * inside that folder. The folder has to be initialized before the settings, which take their path
 * from it. Both are kept in static state that outlives a test, so tests reset the directories
 * where a leftover would matter. Environment changes are scoped, so that each test puts back what
 * it found.
 */
#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "workers/app_identity.h"
#include "core/error.h"
#include "platform/version.h"
#include "tests/support/temp_dir.h"
#include "tests/support/errors.h"

namespace {

// Sets an environment variable for one test and restores it.
class ScopedEnv {
 public:
  // A null value removes the variable for the test's duration.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      // The old text is copied before the variable changes, because the pointer from getenv may
      // not survive setenv or unsetenv.
      old_ = old;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable did not exist. One that was set to an empty text is
    // therefore set again, not removed.
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(CQAppType, VersionIsCutAtTheThirdFullStop) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } table[] = {{L"3.0.0.0", L"3.0.0"}, {L"2.1.0.17", L"2.1.0"}, {L"7", L"7"},
               {L"1.2", L"1.2"},       {L"1.2.3", L"1.2.3"},    {L"", L""}};
  for (const auto& row : table) {
    EXPECT_EQ(CQAppType::CutVersionText(row.in), row.out) << row.in;
  }
}

TEST(CQAppType, InitializeGivesThisProduct) {
  CQAppType::Initialize();
  EXPECT_EQ(CQAppType::GetProductName(), L"Lumvard Sorvek");
  EXPECT_EQ(CQAppType::GetAppType(), 123);
  EXPECT_EQ(CQAppType::GetVersionText(), CQAppType::CutVersionText(lv::kVersionTextW));
  EXPECT_FALSE(CQAppType::GetVersionText().empty());

  // Eight places hold seven characters and the terminating zero, so the name is cut just before
  // its space.
  wchar_t buffer[8];
  CQAppType::MakeAppNameString(123, buffer, 8);
  EXPECT_STREQ(buffer, L"Lumvard") << "cut to the capacity";
  EXPECT_EQ(CQAppType::DefaultSettingsFileName(123), L"Lumvard Sorvek Settings.config");
  EXPECT_EQ(CQAppType::StartupSettingsFileName(123), L"Lumvard Sorvek Startup Settings.config");
  // 122 is next to the valid 123, so the type must match exactly. The second text is the error's
  // trace, one function name to a line.
  EXPECT_TRUE(lv_test::ThrowsError([&] { CQAppType::MakeAppNameString(122, buffer, 8); }, "Unknown application type.",
                                   "CQAppType::MakeAppNameString\n"));
  EXPECT_TRUE(lv_test::ThrowsError([&] { CQAppType::MakeAppFileNameString(0, buffer, 8); }, "Unknown application type.",
                                   "CQAppType::MakeAppFileNameString\n"));
}

TEST(CWAppDirectories, UserDirectoryIsCreatedWithBothLevels) {
  lv_test::TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
  // Drops a folder that an earlier test may have left, so that the path can only come from this
  // environment.
  CWAppDirectories::ResetForTesting();
  CWAppDirectories::Initialize();
  const auto expected = dir.Path() / "Lumvard Systems" / "Lumvard Sorvek";
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "Lumvard Systems"));
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(CWAppDirectories::GetUserDirectory(), expected);
  const std::wstring text = CWAppDirectories::GetUserDirectoryText();
  // The text form ends in a slash, ready for a file name to be appended; the path form does not.
  EXPECT_EQ(text, expected.wstring() + L"/");

  // Existing folders are fine and give the same directory.
  CWAppDirectories::Initialize();
  EXPECT_EQ(CWAppDirectories::GetUserDirectory(), expected);

  CWAppSettings::Initialize();
  EXPECT_EQ(CWAppSettings::GetAppType(), 123);
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), expected / "Lumvard Sorvek Settings.config");
  // Saving with no settings stored still writes the header line, with a carriage return and a line
  // feed.
  CWAppSettings::GetSettings().BeginSave()->Commit();
  EXPECT_EQ(lv_test::ReadBytes(expected / "Lumvard Sorvek Settings.config"), "Settings File v1\r\n");
  CWAppSettings::SetFileNameToStartupSettings();
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), expected / "Lumvard Sorvek Startup Settings.config");
  // A file name given in full replaces the whole path and is not joined to the user folder.
  CWAppSettings::SetFileName(L"/tmp/chosen.config");
  EXPECT_EQ(CWAppSettings::GetSettings().GetFileName(), std::filesystem::path("/tmp/chosen.config"));
  // Later tests must not find a path into this test's temporary folder.
  CWAppDirectories::ResetForTesting();
}

TEST(CWAppDirectories, AFolderThatCannotBeDeterminedOrCreatedIsAnError) {
  lv_test::TempDir dir;
  {
    // A relative XDG_CONFIG_HOME is not accepted, and without HOME there is nothing to fall back
    // on. The block restores both variables before the next case.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/folder");
    ScopedEnv home("HOME", nullptr);
    EXPECT_TRUE(lv_test::ThrowsError([] { CWAppDirectories::Initialize(); },
                                     "Cannot determine the user settings folder.",
                                     "CWAppDirectories::Initialize\n"));
  }
  // A regular file stands where the configuration folder should be, so no folder can be created
  // below it.
  const auto blocker = dir.Path() / "file";
  lv_test::WriteBytes(blocker, "x");
  ScopedEnv xdg("XDG_CONFIG_HOME", blocker.c_str());
  EXPECT_TRUE(lv_test::ThrowsError([] { CWAppDirectories::Initialize(); }, "Cannot determine the user settings folder.",
                                   "CWAppDirectories::Initialize\n"));
  // A failed Initialize leaves no directory behind.
  EXPECT_TRUE(lv_test::ThrowsError(
      [] { CWAppDirectories::GetUserDirectory(); },
      "Programming error: CWAppDirectories::Initialize() must be called during application start up.",
      "CWAppDirectories::GetUserDirectory\n"));
}

TEST(CWAppSettings, StartupFileBeforeTheDirectoriesIsAProgrammingError) {
  CWAppDirectories::ResetForTesting();
  const std::string message =
      "Programming error: CWAppDirectories::Initialize() must be called during application start up.";
  // The trace names the innermost function first and then its caller, which shows that the error
  // comes from the directories and passes through the settings.
  EXPECT_TRUE(lv_test::ThrowsError([] { CWAppSettings::Initialize(); }, message,
                                   "CWAppDirectories::GetUserDirectory\nCWAppSettings::Initialize\n"));
  EXPECT_TRUE(lv_test::ThrowsError([] { CWAppSettings::SetFileNameToStartupSettings(); }, message,
                                   "CWAppDirectories::GetUserDirectory\n"
                                   "CWAppSettings::SetFileNameToStartupSettings\n"));
}

}  // namespace
