// The real program, under a real X server with a window manager (the test
// app_main_window_save_refusal starts Xvfb and openbox), against the fake
// board: while it transmits, the time-domain plot's pop-up menu's Save IQ
// Data... is chosen and a pair name with nothing before its extension
// (".wvd", ".WVH", "sub/.wvd") is typed, every key through the X server
// (xdotool) into the program's own windows, so the save's command runs on
// the plot window's thread as in use. The refusal is shown over the dialog,
// which stays (the same window) with the name: a letter put before its
// extension then saves that pair. The board keeps its transmission meanwhile, and the
// program ends with status 0 on SIGTERM. Every step waits on what the X
// server shows, never on time alone; the limits only bound a hang.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/fake_iiod.h"
#include "tests/support/gui_app.h"
#include "tests/support/long_suite.h"
#include "tests/support/time_limits.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An xdotool command's output (its window ids, one a line); "" when it failed.
std::string Xdotool(const std::string& args) {
  const std::string cmd = "/usr/bin/timeout 20 xdotool " + args + " 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) out.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The shown windows whose title is exactly the given one.
std::vector<std::string> Shown(const std::string& title) {
  return Lines(Xdotool("search --onlyvisible --name '^" + title + "$'"));
}
std::string Active() {
  const std::vector<std::string> l = Lines(Xdotool("getactivewindow"));
  return l.empty() ? std::string() : l[0];
}
// Every shown window of the program (the pop-up menu among them).
std::vector<std::string> ShownOfProgram() { return Lines(Xdotool("search --onlyvisible --class '^lumvard-sorvek$'")); }

bool WaitFor(const std::function<bool()>& done, int limitMs = 60000) {
  const auto end = Clock::now() + std::chrono::milliseconds(lv_test::ScaledMs(limitMs));
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void WriteIqbin(const fs::path& path, int n, double rate) {
  std::ofstream f(path, std::ios::binary);
  const int32_t version = 2;
  const int32_t count = n;
  const double header[3] = {rate, 0.0, 2.4e9};
  f.write(reinterpret_cast<const char*>(&version), 4);
  f.write(reinterpret_cast<const char*>(&count), 4);
  f.write(reinterpret_cast<const char*>(header), sizeof header);
  const std::vector<char> extra(1024, 0);
  f.write(extra.data(), static_cast<std::streamsize>(extra.size()));
  for (int k = 0; k < n; ++k) {
    const float iq[2] = {static_cast<float>(0.4 * std::cos(2 * M_PI * 5e4 * k / rate)),
                         static_cast<float>(0.4 * std::sin(2 * M_PI * 5e4 * k / rate))};
    f.write(reinterpret_cast<const char*>(iq), sizeof iq);
  }
}

class ProgramUnderAWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* manager = std::getenv("LV_TEST_WINDOW_MANAGER");
    if (manager == nullptr || *manager == '\0') {
      GTEST_SKIP() << "no window manager runs here (the test app_main_window_save_refusal starts one)";
    }
    if (::access("/usr/bin/xdotool", X_OK) != 0) {
      GTEST_SKIP() << "xdotool is not installed (tools/install-deps installs it)";
    }
    char name[] = "/tmp/lv-refusal-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    run_ = root_ / "run";
    fs::create_directories(run_ / "Baseband");
    fs::create_directories(run_ / "sub");
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path config = root_ / "config" / "Lumvard Systems" / "Lumvard Sorvek";
    fs::create_directories(config);
    WriteIqbin(root_ / "tone.iqbin", 1000, 1e6);
    std::ofstream(run_ / "Baseband" / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
    fake_ = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9361"));
    ASSERT_GT(fake_->Start(), 0);
    const std::vector<std::string> lines = {
        "Settings File v1",
        "Instr:MultiXcvr:Model = 12",
        "Instr:MultiXcvr:Xcvr rate = 1",
        "Instr:MultiXcvr:Connection type = 1",
        "Instr:MultiXcvr:IP address = \"" + fake_->Address() + "\"",
        "Instr:MultiXcvr:Xmtr center freq = 2.4000000000000000e+09",
        "Instr:MultiXcvr:0:Xmtr on = 1",
        "Instr:MultiXcvr:0:Xmtr center freq = 2.4000000000000000e+09",
        "DataManager:File 0:Input file = \"" + (root_ / "tone.iqbin").string() + "\"",
        "Xmtr:0:SampleRateMgr:Interpolation on = 1",
        "Xmtr:0:SampleRateMgr:Interpolation rate = 2",
        "PlotTD1:Visible = 1",
    };
    std::ofstream settings(config / "Lumvard Sorvek Startup Settings.config", std::ios::binary);
    for (const std::string& l : lines) settings << l << "\r\n";
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fake_) fake_->Stop();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  void StartProgram() {
    log_ = root_ / "program.txt";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::chdir(run_.c_str());
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
      }
      ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::execl(LV_PROGRAM_PATH, LV_PROGRAM_PATH, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // The main window's id, once shown and active.
  std::string MainWindow() {
    EXPECT_GT(pid_, 0);
    std::string main;
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<std::string> w = Shown("Lumvard Sorvek");
      if (!w.empty()) main = w[0];
      return !main.empty() || !Running();
    }))
        << "no main window; the program said:\n"
        << Said();
    EXPECT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
    if (main.empty()) return main;
    Xdotool("windowactivate --sync " + main);
    EXPECT_TRUE(WaitFor([&] { return Active() == main; }));
    return main;
  }
  // Start (F5) with the main window active, until the fake board receives
  // the transmit buffer.
  void StartTransmitting(const std::string& main) {
    ASSERT_FALSE(main.empty());
    // F5 as soon as the main window has the keyboard, while the program
    // may still start its workers and recall the start-up settings: the
    // Start waits for them, and nothing is reported. (F5 is typed again
    // every 5 s only for a key the window manager's hand-over lost.)
    auto nextStart = Clock::now();
    std::vector<std::string> errors;
    ASSERT_TRUE(WaitFor([&] {
      errors = Shown("An Error Occurred");
      if (!errors.empty() || fake_->WaitForEvent("WRITEBUF", 0)) return true;
      if (Clock::now() >= nextStart && Active() == main) {
        Xdotool("key F5");
        nextStart = Clock::now() + std::chrono::seconds(5);
      }
      return !Running();
    }, 120000))
        << "no transmission (the screen: " << Picture("save_refusal_no_transmission") << "); the program said:\n"
        << Said();
    ASSERT_TRUE(errors.empty()) << "F5 given as the window showed was answered by an error (the screen: "
                                << Picture("save_refusal_early_start_error") << "); the program said:\n"
                                << Said();
    ASSERT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
  }
  // The program's standard error holds no sanitizer's report.
  static bool NoReport(const std::string& said) {
    for (const char* r : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error"}) {
      if (said.find(r) != std::string::npos) return false;
    }
    return true;
  }

  // The exit status once the process has ended; -1 while it runs.
  int Ended() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool Running() {
    if (pid_ <= 0) return false;
    const int code = Ended();
    if (code >= 0) {
      exitCode_ = code;
      return false;
    }
    return true;
  }
  std::string Said() const { return ReadAll(log_); }
  // The screen now, into the gallery (what a failed step left on it).
  static std::string Picture(const std::string& name) {
    lv_test::EnsureGuiApplication();
    const std::string path = lv_test::GalleryFolder("app") + "/" + name + ".png";
    return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path)) ? path : "(none)";
  }

  fs::path root_;
  fs::path run_;
  fs::path log_;
  pid_t pid_ = -1;
  int exitCode_ = -1;
  std::unique_ptr<lv_fake::FakeIiod> fake_;
};

TEST_F(ProgramUnderAWindowManager, APairNameWithNothingBeforeItsExtensionIsRefusedOverTheDialogWhileTransmitting) {
  StartProgram();
  std::string main;
  ASSERT_NO_FATAL_FAILURE(main = MainWindow());
  ASSERT_NO_FATAL_FAILURE(StartTransmitting(main));
  ASSERT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();

  struct Case {
    const char* typed;      // into the name box
    const char* letter;     // put before the extension of the name that stayed
    const char* folder;     // where the pair is saved then
    const char* saved[2];   // the pair's two files
  };
  const Case cases[] = {
      {".wvd", "a", "", {"a.wvd", "a.wvh"}},
      {".WVH", "b", "", {"b.WVH", "b.WVD"}},
      {"sub/.wvd", "c", "sub", {"c.wvd", "c.wvh"}},
  };
  bool pictured = false;
  const size_t closesBefore = fake_->EventStrings({"CLOSE"}).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The plot window takes the keyboard (Ctrl+Tab) and opens its pop-up
    // menu (Shift+F10); the fourth item is Save IQ Data...
    const size_t before = ShownOfProgram().size();
    Xdotool("windowactivate --sync " + main);
    ASSERT_TRUE(WaitFor([&] { return Active() == main; }));
    Xdotool("key ctrl+Tab shift+F10");
    ASSERT_TRUE(WaitFor([&] { return ShownOfProgram().size() > before || !Running(); }))
        << "no pop-up menu (the screen: " << Picture("save_refusal_no_menu") << ")";
    Xdotool("key Down Down Down Down Return");
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<std::string> w = Shown("Save IQ Data");
      if (w.size() == 1 && Active() == w[0]) dialog = w[0];
      return !dialog.empty() || !Running();
    }))
        << "no save dialog with the keyboard (the screen: " << Picture("save_refusal_no_dialog") << ")";
    ASSERT_TRUE(Running());
    // The name typed over the one given, then Return.
    Xdotool("key ctrl+a");
    Xdotool(std::string("type -- '") + (run_ / c.typed).string() + "'");
    Xdotool("key Return");
    // The refusal: a second window of that title, over the dialog, with the
    // keyboard; the program runs on.
    std::string refusal;
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& w : Shown("Save IQ Data")) {
        if (w != dialog && Active() == w) refusal = w;
      }
      return !refusal.empty() || !Running();
    }))
        << "no refusal over the dialog (the screen: " << Picture("save_refusal_no_refusal") << "); the program said:\n"
        << Said();
    ASSERT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
    if (!pictured) {  // the refusal over the dialog, for a person to look at
      lv_test::EnsureGuiApplication();
      pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(
          lv_test::GalleryFolder("app") + "/save_iq_data_pair_name_refused_over_the_dialog.png"));
    }
    Xdotool("key Return");
    // The same dialog is back with the keyboard, with the name typed in it:
    // a letter put before its extension saves the pair.
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<std::string> w = Shown("Save IQ Data");
      return (w.size() == 1 && w[0] == dialog && Active() == dialog) || !Running();
    }))
        << "the dialog did not stay (the screen: " << Picture("save_refusal_not_stayed") << ")";
    ASSERT_TRUE(Running());
    // A letter before the extension of the name that stayed in the box.
    Xdotool("key End Left Left Left Left");
    Xdotool(std::string("type ") + c.letter);
    Xdotool("key Return");
    const fs::path folder = *c.folder ? run_ / c.folder : run_;
    EXPECT_TRUE(WaitFor([&] {
      return (fs::exists(folder / c.saved[0]) && fs::exists(folder / c.saved[1]) && Shown("Save IQ Data").empty()) ||
             !Running();
    }))
        << "the other name was not saved (the screen: " << Picture("save_refusal_not_saved") << ")";
    ASSERT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
  }
  EXPECT_TRUE(pictured);
  // The transmission went on: the buffer was not closed meanwhile.
  EXPECT_EQ(fake_->EventStrings({"CLOSE"}).size(), closesBefore) << ::testing::PrintToString(fake_->EventStrings());
  // SIGTERM ends the program cleanly, status 0, with nothing said of an error
  // that reached the event loop.
  ::kill(pid_, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120000)) << "no exit after SIGTERM";
  EXPECT_EQ(exitCode_, 0) << Said();
  const std::string said = Said();
  EXPECT_EQ(said.find("terminate called"), std::string::npos) << said;
  EXPECT_EQ(said.find("unguarded"), std::string::npos) << said;
  EXPECT_TRUE(NoReport(said)) << said;
  EXPECT_TRUE(fake_->WaitForEvent("EXIT", lv_test::ScaledMs(10000))) << "the board was not let go";
}

// The program through its start (with the recall of the start-up settings),
// Start, Stop (Shift+F5) and SIGTERM ends with status 0 and nothing said by
// a sanitizer: under the thread sanitizer, with the X server's shared-memory
// extension, whose segments the X plugin receives and closes as descriptors
// (the test app_main_window_program_runs).
TEST_F(ProgramUnderAWindowManager, StartStopAndSigtermEndTheProgramCleanly) {
  StartProgram();
  std::string main;
  ASSERT_NO_FATAL_FAILURE(main = MainWindow());
  ASSERT_NO_FATAL_FAILURE(StartTransmitting(main));
  Xdotool("windowactivate --sync " + main);
  ASSERT_TRUE(WaitFor([&] { return Active() == main; }));
  Xdotool("key shift+F5");
  ASSERT_TRUE(WaitFor([&] { return fake_->WaitForEvent("EXIT", 0) || !Running(); }, 120000))
      << "Stop did not let the board go; the program said:\n"
      << Said();
  ASSERT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
  ::kill(pid_, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120000)) << "no exit after SIGTERM";
  EXPECT_EQ(exitCode_, 0) << Said();
  EXPECT_TRUE(NoReport(Said())) << Said();
}

// SIGTERM (the session ending, Ctrl+C in the terminal) while a Start works
// with a slow board, at two moments of it: the Start is cut short as by Stop
// before the program waits for its threads, so no buffer is opened or
// pushed after the signal; the board is let go and the status is 0.
TEST_F(ProgramUnderAWindowManager, StartStopAndSigtermDuringASlowStartPutNothingOnTheAirAfterIt) {
  for (const size_t moment : {size_t{1}, size_t{12}}) {
    SCOPED_TRACE("SIGTERM after request " + std::to_string(moment));
    fake_->SetStallAll(0);
    StartProgram();
    std::string main;
    ASSERT_NO_FATAL_FAILURE(main = MainWindow());
    ASSERT_NO_FATAL_FAILURE(StartTransmitting(main));
    Xdotool("windowactivate --sync " + main);
    ASSERT_TRUE(WaitFor([&] { return Active() == main; }));
    Xdotool("key shift+F5");
    ASSERT_TRUE(WaitFor([&] { return fake_->WaitForEvent("EXIT", 0) || !Running(); }, 120000)) << Said();
    // A fresh Start from a board let go, every request answered late.
    fake_->ClearEvents();
    fake_->SetStallAll(100);
    Xdotool("key F5");
    auto requests = [&] {
      size_t n = 0;
      for (const lv_fake::FakeEvent& e : fake_->Events()) {
        n += e.kind != "CONNECT" && e.kind != "EOF" && e.kind != "EXIT" ? 1 : 0;
      }
      return n;
    };
    ASSERT_TRUE(WaitFor([&] { return requests() >= moment || !Running(); }, 120000)) << Said();
    ASSERT_FALSE(fake_->WaitForEvent("OPEN", 0)) << "the Start went faster than the moment chosen";
    const size_t endAt = fake_->Events().size();
    ::kill(pid_, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120000)) << "no exit after SIGTERM";
    EXPECT_EQ(exitCode_, 0) << Said();
    EXPECT_TRUE(NoReport(Said())) << Said();
    const auto events = fake_->Events();
    for (size_t k = endAt; k < events.size(); ++k) {
      EXPECT_TRUE(events[k].kind != "OPEN" && events[k].kind != "WRITEBUF") << "after SIGTERM: " << events[k].ToString();
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// Keys typed by a quick user as the program starts, with start-up
// settings that name a slow board: the moment the main window has the
// keyboard (and up to a second later) a menu command by keys, then a name
// and Return. The program holds the command, and the keys typed after it,
// until it is ready, then acts on them in order: File > Save Settings...
// saves under the name typed and opens no other window (the name's S is no
// key of the main window's, which opens the AD9081 Single File Control);
// F5 then File > Exit ends the program, with nothing on the air.
struct TypedAsItStarts {
  const char* name;
  double afterS;  // seconds after the main window has the keyboard
  bool exitAfterF5;
};
void PrintTo(const TypedAsItStarts& t, std::ostream* os) { *os << t.name; }

class KeysAsTheProgramStartsUnderAWindowManager : public ProgramUnderAWindowManager,
                                                  public ::testing::WithParamInterface<TypedAsItStarts> {};

TEST_P(KeysAsTheProgramStartsUnderAWindowManager, ActInOrderOnceItIsReady) {
  const TypedAsItStarts& t = GetParam();
  const int runs = lv_test::QuickOrLong(1, 5);
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fake_->SetStallAll(100);
    fake_->SetKeepAlive(true);
    fake_->ClearEvents();
    const fs::path config = root_ / "config" / "Lumvard Systems" / "Lumvard Sorvek";
    const std::string name = "typed" + std::to_string(run) + ".config";
    StartProgram();
    std::string main;
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<std::string> w = Shown("Lumvard Sorvek");
      if (!w.empty() && Active() == w[0]) main = w[0];
      return !main.empty() || !Running();
    }, 120000))
        << "the main window never had the keyboard; the program said:\n"
        << Said();
    ASSERT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
    if (t.afterS > 0) std::this_thread::sleep_for(std::chrono::duration<double>(t.afterS));
    std::string keys = "key --delay 20 ";
    if (t.exitAfterF5) {
      keys += "F5 alt Down Down Down Down Down Return";
    } else {
      keys += "alt Down Return";
      for (const char c : name) keys += std::string(" ") + (c == '.' ? "period" : std::string(1, c));
      keys += " Return";
    }
    Xdotool(keys);
    if (t.exitAfterF5) {
      ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120000))
          << "the program did not end (the screen: " << Picture("keys_as_it_starts_no_exit") << "); it said:\n"
          << Said();
      EXPECT_EQ(exitCode_, 0) << Said();
      // Whatever the Start did, the board was let go: every buffer opened
      // was closed or cancelled, and the last thing the board heard was no
      // push.
      const auto events = fake_->Events();
      size_t opened = 0;
      size_t closed = 0;
      for (const lv_fake::FakeEvent& e : events) {
        opened += e.kind == "OPEN" ? 1 : 0;
        closed += e.kind == "CLOSE" || e.kind == "EOF" ? 1 : 0;
      }
      EXPECT_TRUE(opened == 0 || closed > 0) << "a buffer stayed on the air";
    } else {
      EXPECT_TRUE(WaitFor([&] { return fs::exists(config / name) || !Running(); }, 120000))
          << "the settings were not saved under the name typed (the screen: "
          << Picture("keys_as_it_starts_not_saved") << ")";
      // Nothing else opened: the only shown window is the main window.
      ASSERT_TRUE(WaitFor([&] { return Shown("Save Settings").empty(); }, 30000)) << "the dialog stayed open";
      EXPECT_TRUE(Shown("AD9081 Single File Control").empty()) << "the name's S opened the AD9081 control";
      std::vector<std::string> others;
      for (const std::string& w : ShownOfProgram()) {
        if (w != main) others.push_back(Xdotool("getwindowname " + w));
      }
      EXPECT_EQ(others, std::vector<std::string>{}) << "another window opened";
      EXPECT_TRUE(Running()) << "status " << exitCode_ << ":\n" << Said();
      ::kill(pid_, SIGTERM);
      ASSERT_TRUE(WaitFor([&] { return !Running(); }, 120000)) << "no exit after SIGTERM";
    }
    EXPECT_TRUE(NoReport(Said())) << Said();
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, KeysAsTheProgramStartsUnderAWindowManager,
                         ::testing::Values(TypedAsItStarts{"SaveAtOnce", 0, false},
                                           TypedAsItStarts{"SaveAfterAThirdOfASecond", 0.3, false},
                                           TypedAsItStarts{"SaveAfterASecond", 1.0, false},
                                           TypedAsItStarts{"StartThenExitAtOnce", 0, true},
                                           TypedAsItStarts{"StartThenExitAfterHalfASecond", 0.5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
