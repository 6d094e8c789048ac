// A fixture that runs the real program object on the offscreen platform in
// a private settings folder and working folder, with fake plot threads in
// the plot-thread places (or none), small pauses, and the errors the error
// dialog is asked to show recorded.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sorvek_app.h"
#include "core/arrays/complex.h"
#include "tests/app/main_window/fake_plot_thread.h"
#include "tests/fakes/fake_iiod.h"
#include "tests/support/errors.h"
#include "tests/support/time_limits.h"

namespace lv_test {

// Serves the GUI thread's events until the condition holds (false after
// limitMs, scaled for the build as a test's TIMEOUT is). The limit counts
// from the end of the xdotool runs under way (StartXdotool): on a loaded
// machine the scheduler can leave a new process without a processor for
// tens of seconds, and a key xdotool has yet to type is not late (such a
// wait is stretched by at most five minutes, scaled).
bool ServeUntil(const std::function<bool()>& condition, int limitMs = 10000);

// Runs xdotool with the arguments, detached: the test serves the program
// while it types. Its start, end and status go to a log (one per test
// program, removed as it ends), so that a key that never reached Qt is told
// apart from one xdotool never typed. The runs type one after the other, in
// the order they were started (each waits for the ones before it to end),
// as keys come from one keyboard. False: it could not be started.
bool StartXdotool(const std::vector<std::string>& args);
// Whether an xdotool run StartXdotool started has yet to end, or one a
// test runs itself (an XdotoolRunning lives).
bool XdotoolTyping();
// Made as a test starts an xdotool run of its own (popen from a thread),
// let go as the run ends: meanwhile XdotoolTyping holds, so that the waits
// count from the run's end.
class XdotoolRunning {
 public:
  XdotoolRunning();
  ~XdotoolRunning();
  XdotoolRunning(const XdotoolRunning&) = delete;
  XdotoolRunning& operator=(const XdotoolRunning&) = delete;
};
// The last xdotool runs' ends, and the time now, for a failure's message.
std::string XdotoolTrail(size_t runs = 3);

// A wait's limit (already scaled) that counts from the end of the xdotool
// runs under way (XdotoolTyping), stretched by at most five minutes
// (scaled) from its start: on a loaded machine the scheduler can leave a
// new process without a processor for tens of seconds, and a key xdotool
// has yet to type is not late.
class WaitLimit {
 public:
  explicit WaitLimit(std::chrono::milliseconds limit);
  // Counts afresh from now.
  void Restart();
  // Whether the limit has passed.
  bool Over();
  std::chrono::milliseconds Limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::milliseconds stretch_;
  std::chrono::steady_clock::time_point begun_;
  std::chrono::steady_clock::time_point since_;
};


class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the application object (fake plot threads unless withPlots is
  // false; startDelayMs(kind, xmtr) delays each one's start), runs
  // InitInstance and serves until the start-up handshake has ended.
  void StartApp(bool withPlots = true, std::function<int(CWPlotKind, int)> startDelayMs = {});
  // The same with the program's own plot threads (real plot windows).
  void StartProgramApp();
  // The small pauses the fixture's application runs with; the workers are
  // given 10 s (scaled for the build) to end: one still busy after that is
  // left running, which the thread sanitizer reports as a leak.
  static CWSorvekTimings Timings() { return CWSorvekTimings{2, 2, 20, static_cast<uint32_t>(ScaledMs(10000)), 10, 20}; }
  // Serves until no settings chain runs.
  bool WaitChainEnd(int limitMs = 10000);
  // Saves the settings as the startup settings, then ends the program and
  // deletes the application object (the next StartApp recalls them).
  void SaveStartupSettingsAndExit();
  // Serves until the application has shut down; false only on a hang: ten
  // times the shut-down's pauses (after each of the 19 workers' quit
  // messages and after the last) plus its join limit, as timings_ gives them.
  bool WaitForShutDown();
  // Sends a menu or toolbar command through the window layer, as a click.
  bool Command(uint32_t id);

  CWSorvekMainWndw& Main() { return *app_->MainWindow(); }
  FakePlotThread* Plot(CWPlotKind kind, int xmtrIndex) {
    return static_cast<FakePlotThread*>(app_->Threads().Plot(kind, xmtrIndex));
  }
  std::filesystem::path StartupFile() const;
  // Writes an IQ file of the waveform at the sample rate (centre 2.4 GHz)
  // into the test's folder; its full path.
  std::wstring WriteIqbin(const char* name, const std::vector<CQComplex>& w, double sampleRate = 2e6);
  // The user's choices of a two-transmitter session: files f0 and f1 for
  // transmitters 1 and 2, an AD9361-family board at boardAddress (network),
  // 2 Msps, transmitters 1 and 2 on.
  void ChooseTwoTransmitters(const std::wstring& f0, const std::wstring& f1, const std::string& boardAddress);
  // Opens Active Windows, ticks every plot kind for the first transmitters
  // and applies; the dialog stays open.
  void ShowEveryPlotKind(int transmitters);

 private:
  void StartWith(CWSorvekApp::Options options);

 protected:

  std::filesystem::path root_;     // removed at the end
  std::filesystem::path work_;     // the current directory while the test runs
  std::string workFolder_ = "work";  // work_'s name (bytes); a test may change it before SetUp
  std::filesystem::path config_;   // XDG_CONFIG_HOME
  std::filesystem::path previousDir_;
  EventLog log_;
  // The sizes of the icon each plot thread was made with, in creation order.
  std::vector<std::vector<int32_t>> plotIconSizes_;
  std::unique_ptr<ShownErrors> shown_;
  std::unique_ptr<CWSorvekApp> app_;
  // The pauses StartApp gives the application (a test may change them first).
  CWSorvekTimings timings_ = Timings();
};

// The fixture with the fake AD9361 board running and the board's filter file
// in the working folder's Baseband folder.
class AppWithBoardFixture : public AppFixture {
 protected:
  void SetUp() override;
  // Writes two short constant waveforms and chooses them for transmitters
  // 1 and 2 on the fake board (ChooseTwoTransmitters).
  void ChooseTwoWaveformsOnTheBoard();
  // How many of the fake board's events start with the text ("WRITEBUF").
  size_t BoardEvents(const std::string& event) const;

  std::unique_ptr<lv_fake::FakeIiod> fake_;
};

}  // namespace lv_test
