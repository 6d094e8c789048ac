// End to end on the offscreen platform: the real program object against the
// fake AD9361 board (settings saved in one run and recalled as the startup
// settings of the next, Start through the toolbar, Stop, Exit), and the real
// executable started and ended as a user's session would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>
#include <gtest/gtest.h>

#include "app/engine.h"
#include "app/main_window.h"
#include "app/sorvek_app.h"
#include "app/xmtr_proc_sheet.h"
#include "tests/app/engine/pushed_samples.h"
#include "tests/app/main_window/app_fixture.h"
#include "core/arrays/carray.h"
#include "tests/fakes/fake_iiod.h"
#include "iqfiles/formats/iqbin.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/text.h"
#include "platform/ui_post.h"
#include "tests/support/gui_app.h"
#include "tests/support/long_suite.h"
#include "tests/support/sheet_press.h"
#include "xcvr/gui/board_sheets.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"

namespace {

namespace hooks = lv::test_hooks;
using lv_test::AppFixture;
using lv_test::ServeUntil;
using Clock = std::chrono::steady_clock;

class AppEndToEndTest : public lv_test::AppWithBoardFixture {};

// The program started in a folder whose name is not UTF-8 (a Latin-1
// "Données"): the board's filter file is found in its Baseband folder and
// Start plays.
class AppInALatin1Folder : public lv_test::AppWithBoardFixture {
 protected:
  void SetUp() override {
    workFolder_ = "Donn\xe9" "es";
    AppWithBoardFixture::SetUp();
  }
};

TEST_F(AppInALatin1Folder, StartFindsTheFilterFileAndPlays) {
  ASSERT_EQ(std::filesystem::current_path().filename().string(), "Donn\xe9" "es");
  std::vector<CQComplex> w(2000, CQComplex(0.25f, -0.125f));
  const std::wstring f0 = WriteIqbin("first.iqbin", w);
  const std::wstring f1 = WriteIqbin("second.iqbin", w);
  StartApp();
  ChooseTwoTransmitters(f0, f1, fake_->Address());
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITEBUF", 0) || !shown_->Messages().empty(); }, 20000))
      << ::testing::PrintToString(fake_->EventStrings());
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
  EXPECT_TRUE(fake_->WaitForEvent("WRITEBUF", 0));
}

// Started in a folder without a Baseband folder, Start says which filter
// file it looked for, where: the one the program's folder should hold.
TEST_F(AppEndToEndTest, StartedWithoutABasebandFolderStartNamesTheFilterFileItLookedFor) {
  std::filesystem::remove_all(work_ / "Baseband");
  StartApp();
  ChooseTwoWaveformsOnTheBoard();
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil([&] { return !shown_->Messages().empty(); }, 20000));
  const std::string expected =
      "Error opening baseband rate file \"" + (work_ / "Baseband" / "AD9361_2Msps.ftr").string() + "\".";
  EXPECT_NE(shown_->Messages()[0].find(expected), std::string::npos) << shown_->Messages()[0];
  EXPECT_FALSE(fake_->WaitForEvent("WRITEBUF", 0)) << "nothing is played without the filter";
}

// A centre off the MHz grid typed into the board sheet reaches the board
// through Start; the sheet opened again and OK pressed without an edit
// keeps it, so the next Start writes the same centre.
TEST_F(AppEndToEndTest, AnOkWithoutAnEditKeepsAnOffGridCentreOnTheBoard) {
  const char* const kLo = "WRITE ad9361-phy OUTPUT altvoltage1 frequency 2412500000";
  StartApp();
  ChooseTwoWaveformsOnTheBoard();
  CWSorvekInstrBoardSheet* sheet = Main().BoardSheet(kCmdAd9361Control);
  ASSERT_NE(sheet, nullptr);
  const auto openAndOk = [&](const wchar_t* typed) {
    ASSERT_TRUE(Command(kCmdAd9361Control));
    ASSERT_TRUE(ServeUntil([&] { return sheet->IsVisible(); }));
    if (typed != nullptr) {
      ASSERT_TRUE(
          lv::RunDialogStep(*sheet->CommonPage(), lv::DialogStep::Type(kIdcAD9361CommonFreq, typed)));
    }
    EXPECT_EQ(sheet->CommonPage()->GetItemText(kIdcAD9361CommonFreq), L"2.4125");
    ASSERT_TRUE(lv_test::RunSheetStepAsUser(*sheet, lv::DialogStep::Click(lv::kIdOk)));
    ASSERT_TRUE(ServeUntil([&] { return !sheet->IsVisible(); }));
  };
  const auto startAndStop = [&] {
    fake_->ClearEvents();
    ASSERT_TRUE(Command(kCmdStart));
    ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITEBUF", 0) || !shown_->Messages().empty(); }, 20000))
        << ::testing::PrintToString(fake_->EventStrings());
    const std::vector<std::string> writes = fake_->EventStrings({"WRITE"});
    EXPECT_NE(std::find(writes.begin(), writes.end(), kLo), writes.end()) << ::testing::PrintToString(writes);
    ASSERT_TRUE(Command(kCmdStop));
    ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("EXIT", 0); }, 10000));
  };
  ASSERT_NO_FATAL_FAILURE(openAndOk(L"2.4125"));
  ASSERT_NO_FATAL_FAILURE(startAndStop());
  ASSERT_NO_FATAL_FAILURE(openAndOk(nullptr));
  ASSERT_NO_FATAL_FAILURE(startAndStop());
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
}

TEST_F(AppEndToEndTest, RecalledSettingsPlayThroughStartToTheBoardAndThePlotsStopDisconnectsExitEnds) {
  // Two waveforms of 2000 samples at the board's 2 Msps.
  std::vector<CQComplex> w0(2000);
  std::vector<CQComplex> w1(2000);
  for (int i = 0; i < 2000; ++i) {
    const float x = 0.5f * static_cast<float>(i + 1) / 2000.0f;
    w0[static_cast<size_t>(i)] = CQComplex(x, -x / 2);
    w1[static_cast<size_t>(i)] = CQComplex(-x, 0.125f);
  }
  const std::wstring f0 = WriteIqbin("first.iqbin", w0);
  const std::wstring f1 = WriteIqbin("second.iqbin", w1);

  // First run: the user's choices, saved as the startup settings.
  StartApp();
  {
    ChooseTwoTransmitters(f0, f1, fake_->Address());
    for (int i = 0; i < 2; ++i) {
      Plot(CWPlotKind::kTimeDomain, i)->SetShown(true);
      Plot(CWPlotKind::kSpectrum, i)->SetShown(true);
    }
  }
  ASSERT_NO_FATAL_FAILURE(SaveStartupSettingsAndExit());
  EXPECT_TRUE(fake_->EventStrings({"OPEN"}).empty());

  // Second run: the startup settings come back by themselves.
  StartApp();
  ASSERT_TRUE(Plot(CWPlotKind::kTimeDomain, 1)->Shown());
  const uint32_t id = Main().WindowId();
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("WRITEBUF", 0); }, 20000))
      << ::testing::PrintToString(fake_->EventStrings());
  EXPECT_EQ(fake_->EventStrings({"OPEN"}), std::vector<std::string>{"OPEN cf-ad9361-dds-core-lpc 2000 0000000f CYCLIC"});
  ASSERT_TRUE(ServeUntil([&] { return fake_->Pushes("cf-ad9361-dds-core-lpc").size() == 1; }));
  const auto pushes = fake_->Pushes("cf-ad9361-dds-core-lpc");
  ASSERT_EQ(pushes.size(), 1u);
  ASSERT_EQ(pushes[0].size(), 2000u * 4 * 2);
  // Largest component 0.5 over both transmitters, the default 2 dB backoff,
  // truncated.
  ASSERT_NO_FATAL_FAILURE(lv_test::ExpectTwoTransmittersAtTwoDbBackoff(pushes[0], w0, w1));
  // Each transmitter's time-domain and spectrum threads hold its waveform;
  // the hidden ones took nothing.
  for (int i = 0; i < 2; ++i) {
    for (CWPlotKind kind : {CWPlotKind::kTimeDomain, CWPlotKind::kSpectrum}) {
      lv_test::FakePlotThread* p = Plot(kind, i);
      ASSERT_TRUE(ServeUntil([&] { return p->Waveforms().size() == 1; })) << p->Title();
      const auto got = p->Waveforms()[0];
      const auto& want = i == 0 ? w0 : w1;
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].re, want[k].re) << p->Title() << " " << k;
        ASSERT_EQ(got[k].im, want[k].im) << p->Title() << " " << k;
      }
    }
    EXPECT_TRUE(Plot(CWPlotKind::kPersistence, i)->Waveforms().empty());
  }
  ASSERT_TRUE(ServeUntil([&] {
    const auto panes = hooks::StatusPaneTexts(id);
    return panes.size() == 5 && panes[1] == L"LAN:" + lv::Utf8ToWide(fake_->Address());
  }));
  lv::ServeGuiEvents(50);
  EXPECT_TRUE(hooks::SaveWindowPng(id, lv_test::GalleryFolder("app") + "/main_window_after_start.png"));

  // Stop: the board is let go and panes 1 and 2 are blank.
  ASSERT_TRUE(Command(kCmdStop));
  ASSERT_TRUE(ServeUntil([&] { return fake_->WaitForEvent("EXIT", 0); }, 10000));
  ASSERT_TRUE(ServeUntil([&] {
    const auto panes = hooks::StatusPaneTexts(id);
    return panes.size() == 5 && panes[1] == L" " && panes[2] == L" ";
  }));

  // Exit: every worker ends and is joined within the join limit, as the
  // program measures it (none is left). The wait for the exit is a bound on
  // a hang, ten times the shut-down's pauses plus its join limit, not a
  // speed figure.
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  EXPECT_EQ(app_->QuitOrder().size(), 19u);
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
}

// The program ended while a Start works with a slow board (every request
// answered late), at a moment of the Start: by File > Exit, by the main
// window's close box, or by the request to end the process that SIGTERM and
// Ctrl+C give. The Start is cut short as by Stop before the program waits
// for its threads: no buffer is opened or pushed after the end request, the
// board is let go and every worker ends in time.
enum class EndBy { kExit, kCloseBox, kEndRequest };
struct EndCase {
  const char* name;
  EndBy by;
  size_t atRequest;  // the end comes once the board has received this many requests
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndDuringASlowStart : public lv_test::AppWithBoardFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndDuringASlowStart, CutsTheStartShortAndNothingGoesOnTheAirAfterIt) {
  StartApp();
  ChooseTwoWaveformsOnTheBoard();
  fake_->SetStallAll(lv_test::QuickOrLong(50, 300));
  auto requests = [&] {
    size_t n = 0;
    for (const lv_fake::FakeEvent& e : fake_->Events()) {
      n += e.kind != "CONNECT" && e.kind != "EOF" && e.kind != "EXIT" ? 1 : 0;
    }
    return n;
  };
  ASSERT_TRUE(Command(kCmdStart));
  ASSERT_TRUE(ServeUntil([&] { return requests() >= GetParam().atRequest; }, 60000))
      << ::testing::PrintToString(fake_->EventStrings());
  ASSERT_FALSE(fake_->WaitForEvent("OPEN", 0)) << "the Start went faster than the moment chosen";
  const size_t endAt = fake_->Events().size();
  switch (GetParam().by) {
    case EndBy::kExit:
      ASSERT_TRUE(Command(kCmdExit));
      break;
    case EndBy::kCloseBox:
      ASSERT_TRUE(hooks::UserClose(Main().WindowId()));
      break;
    case EndBy::kEndRequest:
      ASSERT_TRUE(lv::PostToUi(kWmEndRequest, nullptr));
      break;
  }
  ASSERT_TRUE(WaitForShutDown());
  EXPECT_EQ(app_->UnjoinedWorkers(), 0);
  const auto events = fake_->Events();
  for (size_t k = endAt; k < events.size(); ++k) {
    EXPECT_TRUE(events[k].kind != "OPEN" && events[k].kind != "WRITEBUF") << "after the end: " << events[k].ToString();
  }
  EXPECT_TRUE(fake_->Pushes("cf-ad9361-dds-core-lpc").empty());
  EXPECT_TRUE(shown_->Messages().empty()) << shown_->Messages()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndDuringASlowStart,
    ::testing::Values(EndCase{"ExitWhileConnecting", EndBy::kExit, 1},
                      EndCase{"ExitWhileWriting", EndBy::kExit, 20},
                      EndCase{"CloseBoxWhileConnecting", EndBy::kCloseBox, 1},
                      EndCase{"CloseBoxWhileWriting", EndBy::kCloseBox, 20},
                      EndCase{"EndRequestWhileConnecting", EndBy::kEndRequest, 1},
                      EndCase{"EndRequestWhileWriting", EndBy::kEndRequest, 20}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Commands given while the program still starts its workers, as someone
// presses Start the moment the main window shows: after the data manager's
// start (the engine has no queue yet), after the engine's (its plot threads
// have none yet) or after the last worker's (the startup settings are not
// recalled yet). They wait for the workers and the startup recall, and are
// given then, in order: the last of Start and Stop decides (a Start plays
// the recalled settings, two transmitters, to the board; a final Stop
// leaves the board untouched), and the processing sheet opens. Nothing is
// reported.
struct EarlyCase {
  const char* name;
  size_t afterStarts;   // given once this many workers have been started
  const char* presses;  // 'S' Start, 'T' Stop, 'P' Transmitter Processing
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class CommandsDuringStartUp : public lv_test::AppWithBoardFixture, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(CommandsDuringStartUp, WaitForTheWorkersAndTheStartupSettings) {
  // First run: two transmitters on the board, saved as the startup settings.
  StartApp();
  ChooseTwoWaveformsOnTheBoard();
  ASSERT_NO_FATAL_FAILURE(SaveStartupSettingsAndExit());
  fake_->ClearEvents();

  // Second run: the commands, given while start-up serves events between
  // two worker starts.
  const std::string presses = GetParam().presses;
  size_t startedWhenGiven = 0;
  bool readyWhenGiven = true;
  QTimer between;
  between.setInterval(0);
  QObject::connect(&between, &QTimer::timeout, [&] {
    if (startedWhenGiven != 0 || !app_ || app_->StartOrder().size() < GetParam().afterStarts) return;
    startedWhenGiven = app_->StartOrder().size();
    readyWhenGiven = Main().WorkersReady();
    for (char p : presses) {
      EXPECT_TRUE(Command(p == 'S' ? kCmdStart : p == 'T' ? kCmdStop : kCmdTransmitterProcessing));
    }
  });
  between.start();
  StartApp();
  between.stop();
  ASSERT_EQ(startedWhenGiven, GetParam().afterStarts);
  EXPECT_FALSE(readyWhenGiven);

  const bool plays = presses.rfind('S') != std::string::npos &&
                     (presses.rfind('T') == std::string::npos || presses.rfind('S') > presses.rfind('T'));
  if (plays) {
    ASSERT_TRUE(ServeUntil([&] { return fake_->Pushes("cf-ad9361-dds-core-lpc").size() == 1 || !shown_->Messages().empty(); },
                           20000))
        << ::testing::PrintToString(fake_->EventStrings());
    EXPECT_EQ(fake_->EventStrings({"OPEN"}), std::vector<std::string>{"OPEN cf-ad9361-dds-core-lpc 2000 0000000f CYCLIC"});
  } else {
    // Every command given has been served: the engine idle with nothing
    // queued, twice in a row.
    int quiet = 0;
    ASSERT_TRUE(ServeUntil([&] {
      int32_t state = 0;
      app_->Threads().engine->GetParam(&state, kEngineParamState);
      const bool still = state == kEngineStateIdle && app_->Threads().engine->GetCount() == 0 &&
                         app_->Threads().instrumentManager->GetCount() == 0;
      quiet = still ? quiet + 1 : 0;
      return quiet >= 2;
    }, 20000));
    EXPECT_TRUE(fake_->EventStrings({"OPEN"}).empty()) << ::testing::PrintToString(fake_->EventStrings());
  }
  if (presses.find('P') != std::string::npos) {
    ASSERT_TRUE(ServeUntil([&] { return Main().ProcessingSheet()->IsVisible() || !shown_->Messages().empty(); }));
    EXPECT_TRUE(Main().ProcessingSheet()->IsVisible());
  }
  EXPECT_EQ(shown_->Messages(), std::vector<std::string>{});
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
}

// The workers start in the order data manager, instrument manager, engine,
// then the sixteen plot threads.
INSTANTIATE_TEST_SUITE_P(
    Moments, CommandsDuringStartUp,
    ::testing::Values(EarlyCase{"StartAfterTheDataManager", 1, "S"}, EarlyCase{"StartAfterTheEngine", 3, "S"},
                      EarlyCase{"StartAfterTheLastWorker", 19, "S"},
                      EarlyCase{"StopThenStartAfterTheDataManager", 1, "TS"},
                      EarlyCase{"StartThenStopAfterTheEngine", 3, "ST"},
                      EarlyCase{"ProcessingSheetAfterTheDataManager", 1, "P"}),
    [](const ::testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });

// The real executable: starts, stays up and ends cleanly when the session
// asks it to (the Exit command), within a few seconds.
struct Child {
  pid_t pid = -1;
  // True once the process has ended, with its exit status in *code (128 when
  // a signal ended it); false while it runs.
  bool Ended(int* code) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) != pid) return false;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    pid = -1;
    return true;
  }
  // Waits up to ms for the exit; the exit status, or -1 on time-out (the
  // process is then killed).
  int Wait(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    int code = 0;
    while (Clock::now() < end) {
      if (Ended(&code)) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
  }
};

std::string RuntimeDir(const std::filesystem::path& root) {
  const std::filesystem::path d = root / "runtime";
  std::filesystem::create_directories(d);
  std::filesystem::permissions(d, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  return d.string();
}

// A runtime folder whose socket paths fit a Unix socket address (108 bytes)
// whatever TMPDIR is: a folder of its own directly in /tmp, removed at the
// end. Under TMPDIR a socket path grows with TMPDIR's length.
struct ShortRuntimeDir {
  std::string path;
  ShortRuntimeDir() {
    char name[] = "/tmp/lv-run-XXXXXX";
    if (::mkdtemp(name) != nullptr) path = name;
  }
  ~ShortRuntimeDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Starts the program with only the given display variables; its standard
// output and error go to `log` when one is named.
Child StartProgram(const std::vector<std::pair<std::string, std::string>>& env, const std::string& dir,
                   const std::string& log = {}) {
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::chdir(dir.c_str());
    if (!log.empty()) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
      }
    }
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("XDG_SESSION_TYPE");
    ::unsetenv("WAYLAND_SOCKET");
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    ::execl(LV_PROGRAM_PATH, LV_PROGRAM_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return c;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(AppFixture, TheProgramStartsOffscreenAndEndsCleanlyOnExit) {
  Child c = StartProgram({{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", config_.string()},
                          {"XDG_RUNTIME_DIR", RuntimeDir(root_)}},
                         work_.string());
  ASSERT_GT(c.pid, 0);
  // Up once it has made its settings folder where it keeps its files (a
  // signal sent before start-up has set its handling ends it as any process;
  // a loaded machine and a sanitizer build take seconds to get there).
  const std::filesystem::path folder = config_ / "Lumvard Systems" / "Lumvard Sorvek";
  int code = 0;
  bool ended = false;
  for (int i = 0; i < 1500 && !ended && !std::filesystem::is_directory(folder); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = c.Ended(&code);
  }
  ASSERT_FALSE(ended) << "the program ended by itself with status " << code;
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(c.Ended(&code)) << "the program ended by itself with status " << code;
  // Ends by itself with status 0; the generous limit only keeps a hang
  // from stalling the suite (sanitizer builds start and stop slowly).
  ::kill(c.pid, SIGTERM);
  EXPECT_EQ(c.Wait(30000), 0);
}

TEST_F(AppFixture, WithoutADisplayItCanReachTheProgramSaysSoAndEndsWithStatus2) {
  // Unset variables, and variables that name a display nobody serves (an ssh
  // session without forwarding, a stale DISPLAY in tmux, a Wayland socket
  // with no compositor): the same clear message and status, never Qt's abort.
  const ShortRuntimeDir shortRuntime;
  ASSERT_FALSE(shortRuntime.path.empty());
  const std::string& runtime = shortRuntime.path;
  // A runtime folder too deep for a socket address: the program says so.
  const std::filesystem::path deep = root_ / std::string(120, 'r');
  std::filesystem::create_directories(deep);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, "DISPLAY is not set"},
      {"no X server there", {{"DISPLAY", ":4711"}}, "DISPLAY=:4711"},
      {"not a display name", {{"DISPLAY", "nonsense"}}, "DISPLAY=nonsense"},
      {"no compositor", {{"WAYLAND_DISPLAY", "lv-no-compositor"}, {"XDG_RUNTIME_DIR", runtime}},
       "WAYLAND_DISPLAY=lv-no-compositor"},
      {"Wayland session, neither there",
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "lv-no-compositor"}, {"DISPLAY", ":4711"},
        {"XDG_RUNTIME_DIR", runtime}},
       "DISPLAY=:4711"},
      {"xcb asked for, no X server", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}}, "DISPLAY=:4711"},
      {"wayland asked for, no compositor",
       {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "lv-no-compositor"}, {"XDG_RUNTIME_DIR", runtime}},
       "Wayland"},
      {"Wayland socket path too long",
       {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "lv-no-compositor"}, {"XDG_RUNTIME_DIR", deep.string()}},
       "is too long"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.emplace_back("XDG_CONFIG_HOME", config_.string());
    const std::string log = (root_ / "no-display.txt").string();
    Child child = StartProgram(env, work_.string(), log);
    ASSERT_GT(child.pid, 0) << c.name;
    EXPECT_EQ(child.Wait(10000), 2) << c.name;
    const std::string said = ReadAll(log);
    EXPECT_NE(said.find("Lumvard Sorvek needs a graphical display"), std::string::npos) << c.name << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(said.find("Reinstalling"), std::string::npos) << c.name << ": " << said;
  }
}

// Where the threads of a process wait: gdb's stacks where gdb is installed,
// else each thread's name and kernel wait channel.
std::string ThreadStacks(pid_t pid) {
  const std::string out = std::filesystem::temp_directory_path() / ("lv_stacks_" + std::to_string(pid) + ".txt");
  if (::access("/usr/bin/gdb", X_OK) == 0) {
    const std::string cmd = "/usr/bin/timeout 60 /usr/bin/gdb -p " + std::to_string(pid) +
                            " -batch -ex 'thread apply all bt' > '" + out + "' 2>&1";
    if (std::system(cmd.c_str()) == 0) {
      std::string stacks = ReadAll(out);
      std::filesystem::remove(out);
      return stacks;
    }
  }
  std::string threads;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    std::string name = ReadAll((t.path() / "comm").string());
    if (!name.empty() && name.back() == '\n') name.pop_back();
    threads += t.path().filename().string() + " " + name + ": " + ReadAll((t.path() / "wchan").string()) + "\n";
  }
  return threads;
}

// An Xvfb server on a display number it picks itself: with -displayfd it
// writes the number once it accepts clients, so no number chosen here can
// be another server's. -noreset keeps it from rebuilding its screen each time
// its last client leaves, which every window-list query below would
// otherwise cause. Without GLX, which nothing here draws with: loading it
// makes the server's start-up pin itself to every processor in turn, which
// on a busy machine can hold it for minutes.
struct XServer {
  Child proc;
  std::string display;  // ":N"; empty when the server did not say
  XServer() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    proc.pid = ::fork();
    if (proc.pid == 0) {
      ::close(ready[0]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) ::dup2(quiet, 2);  // its notes on busy display numbers
      const std::string fd = std::to_string(ready[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-extension", "GLX",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd pfd{ready[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&pfd, 1, 20000) > 0) {
      char buf[16];
      const ssize_t n = ::read(ready[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    ::close(ready[0]);
    if (number.find('\n') != std::string::npos) display = ":" + number.substr(0, number.find('\n'));
  }
  ~XServer() {
    if (proc.pid <= 0) return;
    ::kill(proc.pid, SIGTERM);
    proc.Wait(3000);
  }
  // Runs xwininfo on this display (bounded by `timeout`, so that a server
  // that stopped answering cannot stall the test); true when it answered.
  bool Query(const std::string& args, const std::string& out) const {
    const std::string cmd = "DISPLAY=" + display + " /usr/bin/timeout 10 /usr/bin/xwininfo " + args + " > '" + out +
                            "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }
};

TEST_F(AppFixture, UnderXvfbTheMainWindowLumvardSorvekAppearsAndExitEndsTheProgram) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0) {
    GTEST_SKIP() << "Xvfb and xwininfo are not installed";
  }
  const std::string list = (root_ / "windows.txt").string();
  const std::string log = (root_ / "program.txt").string();
  // Several X servers starting and ending at once on one machine (parallel
  // test programs) can leave a fresh server that takes no clients. A server
  // that fails so is replaced, up to three times; the program is only ever
  // judged on a server that answered a client.
  std::string servers;
  for (int attempt = 0; attempt < 3; ++attempt) {
    XServer x;
    if (x.display.empty()) {
      servers += "Xvfb did not say which display it serves\n";
      continue;
    }
    if (!x.Query("-root", list)) {
      servers += "Xvfb on " + x.display + " took no client\n";
      continue;
    }
    Child c = StartProgram(
        {{"DISPLAY", x.display}, {"XDG_CONFIG_HOME", config_.string()}, {"XDG_RUNTIME_DIR", RuntimeDir(root_)}},
        work_.string(), log);
    ASSERT_GT(c.pid, 0);
    bool found = false;
    int code = 0;
    bool ended = false;
    for (int k = 0; k < 300 && !found && !ended; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ended = c.Ended(&code);
      if (ended || !x.Query("-root -tree", list)) continue;
      std::ifstream in(list);
      std::string line;
      while (std::getline(in, line)) found |= line.find("\"Lumvard Sorvek\"") != std::string::npos;
    }
    const std::string said = ReadAll(log);
    if (ended && said.find("could not connect to display") != std::string::npos) {
      servers += "the program could not connect to Xvfb on " + x.display + "\n";
      continue;
    }
    if (!servers.empty()) std::printf("Replaced X servers:\n%s", servers.c_str());
    ASSERT_FALSE(ended) << "the program ended by itself with status " << code << ", saying:\n" << said;
    EXPECT_TRUE(found) << "no window \"Lumvard Sorvek\" on " << x.display << " after 30 s; the windows:\n"
                       << ReadAll(list) << "the program said:\n"
                       << said;
    ::kill(c.pid, SIGTERM);
    int status = 0;
    for (int k = 0; k < 1500 && !c.Ended(&status); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (c.pid > 0) {
      // Still running 30 s after SIGTERM: what it shows and where its
      // threads wait, before it is killed.
      std::string hang = "no exit within 30 s of SIGTERM; the windows:\n";
      if (x.Query("-root -tree", list)) hang += ReadAll(list);
      hang += ThreadStacks(c.pid);
      status = c.Wait(0);
      ADD_FAILURE() << hang << "the program said:\n" << ReadAll(log);
      return;
    }
    EXPECT_EQ(status, 0) << "the program said:\n" << ReadAll(log);
    return;
  }
  FAIL() << "no X server to test on:\n" << servers;
}

}  // namespace
