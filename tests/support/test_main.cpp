// main() of every test program: SIGPIPE is ignored (a peer that closes a
// socket must give an error, not kill the test); Qt gets a configuration
// folder of this process's own, then GoogleTest runs.
//
// Qt's file dialog restores its last folder from the user's QtProject.conf
// and writes it back: test programs running at once would share that file,
// and a folder left there by another program (/proc, say) would be where
// every scripted file dialog opens. A private folder keeps each run to
// itself; it is removed when the program ends.
//
// A run under a locale (LV_TEST_LOCALE names the one its environment sets)
// makes that locale the process's at once, as the program's application
// object does, also for tests that make none; the run fails when the locale
// did not take (not made, or without its comma or Turkish case), so that it
// never passes as a run under C.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// The locale the environment names, made the process's; false with a
// message when it is not there or not what it should be.
bool TakeLocale(const char* expected) {
  const char* taken = std::setlocale(LC_ALL, "");
  if (taken == nullptr || std::strcmp(taken, expected) != 0) {
    std::fprintf(stderr, "The locale %s could not be made the process's (LOCPATH=%s): got %s.\n", expected,
                 std::getenv("LOCPATH") != nullptr ? std::getenv("LOCPATH") : "(unset)",
                 taken != nullptr ? taken : "none");
    return false;
  }
  const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  const bool turkish = std::towupper(L'i') == 0x130;
  const bool wantTurkish = std::strncmp(expected, "tr_", 3) == 0;
  if (!comma || turkish != wantTurkish) {
    std::fprintf(stderr, "The locale %s is not the one meant: decimal point \"%s\", upper case of i U+%04X.\n",
                 expected, std::localeconv()->decimal_point, static_cast<unsigned>(std::towupper(L'i')));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (const char* locale = std::getenv("LV_TEST_LOCALE"); locale != nullptr && *locale != '\0') {
    if (!TakeLocale(locale)) return 1;
  }
  std::error_code ec;
  const std::filesystem::path config =
      std::filesystem::temp_directory_path(ec) / ("lv-test-config-" + std::to_string(getpid()));
  std::filesystem::create_directories(config, ec);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(config, ec);
  return result;
}
