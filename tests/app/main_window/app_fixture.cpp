#include "tests/app/main_window/app_fixture.h"

#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <system_error>
#include <fstream>
#include <string>

#include "app/main_dialogs.h"
#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/window_icon.h"
#include "iqfiles/manager/data_manager_thread.h"
#include "platform/text.h"
#include "tests/iqfiles/formats/write_iqbin.h"
#include "tests/support/gui_app.h"
#include "tests/support/time_limits.h"
#include "workers/app_identity.h"
#include "xcvr/instr_settings.h"
#include "xcvr/instr_thread.h"

namespace lv_test {

namespace {

// The xdotool runs' log, removed as the test program ends.
struct XdotoolLog {
  std::string path = (std::filesystem::temp_directory_path() / ("lv_xdotool_" + std::to_string(::getpid()) + ".log")).string();
  size_t started = 0;
  size_t ended = 0;         // lines of the log, counted up to readBytes
  std::uintmax_t readBytes = 0;
  ~XdotoolLog() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

XdotoolLog& TheXdotoolLog() {
  static XdotoolLog log;
  return log;
}

// The xdotool runs a test started itself, under way (XdotoolRunning).
std::atomic<int> runningElsewhere{0};

}  // namespace

// The runs type one after the other, in the order they were started, as
// keys come from one keyboard: each waits until every run started before it
// has ended (its line is in the log). Runs that overlap lose keys on a
// loaded machine: a run held up between a key's press and its release
// leaves the key down, the X server (its key repeats off) drops the next
// run's press of that key as a repeat and then its release as one of a key
// already up, and the window that was to take the key gets only a release.
bool StartXdotool(const std::vector<std::string>& args) {
  XdotoolLog& log = TheXdotoolLog();
  QStringList arguments{
      QStringLiteral("-c"),
      QStringLiteral("turn=$1; shift; "
                     "while [ \"$(cat \"$0\" 2>/dev/null | wc -l)\" -lt \"$turn\" ]; do sleep 0.02; done; "
                     "s=$(date +%T.%N); xdotool \"$@\"; r=$?; "
                     "echo \"xdotool $* started $s, ended $(date +%T.%N), status $r\" >> \"$0\""),
      QString::fromStdString(log.path), QString::number(log.started)};
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  if (!QProcess::startDetached(QStringLiteral("sh"), arguments)) return false;
  ++log.started;
  return true;
}

XdotoolRunning::XdotoolRunning() { runningElsewhere.fetch_add(1); }
XdotoolRunning::~XdotoolRunning() { runningElsewhere.fetch_sub(1); }

bool XdotoolTyping() {
  if (runningElsewhere.load() > 0) return true;
  XdotoolLog& log = TheXdotoolLog();
  if (log.ended >= log.started) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(log.path, error);
  if (!error && size > log.readBytes) {
    std::ifstream in(log.path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(log.readBytes));
    std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whole lines only: a run's line may be half written.
    const size_t whole = more.rfind('\n');
    if (whole != std::string::npos) {
      log.ended += static_cast<size_t>(std::count(more.begin(), more.begin() + static_cast<std::ptrdiff_t>(whole) + 1, '\n'));
      log.readBytes += whole + 1;
    }
  }
  return log.ended < log.started;
}

std::string XdotoolTrail(size_t runs) {
  std::ifstream in(TheXdotoolLog().path);
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(line);
    if (last.size() > runs) last.pop_front();
  }
  std::string trail = "the last xdotool runs:";
  for (const std::string& line : last) trail += " [" + line + "]";
  if (last.empty()) trail += " none ended";
  return trail + "; now " + QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
}

WaitLimit::WaitLimit(std::chrono::milliseconds limit)
    : limit_(limit), stretch_(Scaled(std::chrono::milliseconds(std::chrono::minutes(5)))) {
  Restart();
}

void WaitLimit::Restart() { since_ = begun_ = std::chrono::steady_clock::now(); }

bool WaitLimit::Over() {
  const auto now = std::chrono::steady_clock::now();
  if (XdotoolTyping()) since_ = std::max(since_, std::min(now, begun_ + stretch_));
  return now - since_ > limit_;
}

bool ServeUntil(const std::function<bool()>& condition, int limitMs) {
  WaitLimit limit{std::chrono::milliseconds(ScaledMs(limitMs))};
  while (!condition()) {
    if (limit.Over()) return false;
    lv::ServeGuiEvents(2);
  }
  return true;
}

void AppFixture::SetUp() {
  EnsureGuiApplication();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // A parameterised test's name holds a '/' ("Name/Param"): kept, it would
  // make root_ a folder inside another that TearDown never removes.
  std::string name = info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  root_ = std::filesystem::temp_directory_path() / ("lv_app_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(root_);
  work_ = root_ / workFolder_;
  config_ = root_ / "config";
  std::filesystem::create_directories(work_ / "Baseband");
  std::filesystem::create_directories(config_);
  previousDir_ = std::filesystem::current_path();
  std::filesystem::current_path(work_);
  ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  CWAppDirectories::ResetForTesting();
  shown_ = std::make_unique<ShownErrors>();
}

void AppFixture::TearDown() {
  app_.reset();
  plotIconSizes_.clear();
  lv::test_hooks::ClearAnswers();
  shown_.reset();
  std::filesystem::current_path(previousDir_);
  std::filesystem::remove_all(root_);
  CWAppDirectories::ResetForTesting();
}

bool AppFixture::WaitForShutDown() {
  const CWSorvekTimings& t = timings_;
  return ServeUntil([&] { return app_->HasShutDown(); },
                    10 * static_cast<int>(19 * t.quitPauseMs + t.finalPauseMs + t.joinLimitMs));
}

void AppFixture::StartApp(bool withPlots, std::function<int(CWPlotKind, int)> startDelayMs) {
  CWSorvekApp::Options o;
  o.timings = timings_;
  o.installErrorWindow = false;
  if (withPlots) {
    o.plotThreads = [this, startDelayMs](CWPlotKind kind, int x, const std::wstring& title, const lv::FrameWindow&,
                                                const lv::WindowIcon& icon) {
      plotIconSizes_.push_back(icon.Sizes());
      const int delay = startDelayMs ? startDelayMs(kind, x) : 0;
      return std::unique_ptr<CWUIThread>(new FakePlotThread(kind, x, title, log_, delay));
    };
  }
  StartWith(std::move(o));
  // The frame reports its plot area once its menu, toolbar and status bar are
  // laid out; the plot threads are sent it then.
  ASSERT_TRUE(ServeUntil([&] {
    const uint32_t id = Main().WindowId();
    const CWRect a = Main().PlotArea();
    return lv::test_hooks::IsShown(id) && a.bottom - a.top < lv::test_hooks::WidgetGeometry(id).Height() - 40;
  }));
  if (withPlots) {
    // Each plot thread is sent the plot area when it announces itself, as a
    // request without wait that the fake records on its own thread: wait for
    // every record, so that a test clearing the records starts from quiet
    // threads.
    ASSERT_TRUE(ServeUntil([&] {
      for (CWUIThread* t : app_->Threads().InStartOrder()) {
        auto* plot = dynamic_cast<FakePlotThread*>(t);
        if (plot == nullptr) continue;
        const std::vector<std::string> r = plot->Requests();
        if (std::none_of(r.begin(), r.end(), [](const std::string& q) { return q.rfind("area ", 0) == 0; })) {
          return false;
        }
      }
      return true;
    }));
  }
}

void AppFixture::StartProgramApp() {
  CWSorvekApp::Options o;
  o.plotThreads = ProgramPlotThreadFactory();
  o.timings = Timings();
  o.installErrorWindow = false;
  StartWith(std::move(o));
}

void AppFixture::StartWith(CWSorvekApp::Options o) {
  app_ = std::make_unique<CWSorvekApp>(std::move(o));
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_TRUE(ServeUntil([&] {
    return Main().AnnouncedCount() == static_cast<int>(app_->Threads().InStartOrder().size()) &&
           !Main().IsSettingsChainRunning();
  }));
}

bool AppFixture::WaitChainEnd(int limitMs) {
  return ServeUntil([&] { return !Main().IsSettingsChainRunning(); }, limitMs);
}

void AppFixture::SaveStartupSettingsAndExit() {
  ASSERT_TRUE(Command(kCmdSaveStartupSettings));
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(StartupFile()); }));
  ASSERT_TRUE(WaitChainEnd());
  ASSERT_TRUE(Command(kCmdExit));
  ASSERT_TRUE(WaitForShutDown());
  app_.reset();
}

bool AppFixture::Command(uint32_t id) {
  return lv::test_hooks::SendCommand(Main().WindowId(), id);
}

std::wstring AppFixture::WriteIqbin(const char* name, const std::vector<CQComplex>& w, double sampleRate) {
  return WriteIqbinFile(root_ / name, w, sampleRate);
}

void AppFixture::ShowEveryPlotKind(int transmitters) {
  ASSERT_TRUE(Command(kCmdActiveWindows));
  CWSorvekActivePlotsDlg& dlg = *Main().ActivePlotsDialog();
  ASSERT_TRUE(ServeUntil([&] { return dlg.IsVisible(); }));
  for (int box : {kIdcActivePlotsShowIq, kIdcActivePlotsShowSpectrum, kIdcActivePlotsShowPersistence,
                  kIdcActivePlotsShowSpectrogram}) {
    dlg.SetCheck(box, lv::kChecked);
  }
  dlg.SetCurSel(kIdcActivePlotsNumber, transmitters - 1);
  ASSERT_TRUE(lv::ClickControl(dlg, kIdcActivePlotsApply));
}

std::filesystem::path AppFixture::StartupFile() const {
  return config_ / "Lumvard Systems" / "Lumvard Sorvek" / "Lumvard Sorvek Startup Settings.config";
}

void AppFixture::ChooseTwoTransmitters(const std::wstring& f0, const std::wstring& f1,
                                       const std::string& boardAddress) {
  CWSorvekThreads& t = app_->Threads();
  t.dataManager->SetParam(f0.c_str(), CWMultiDataMgrThread::kParamFileName, 0);
  t.dataManager->SetParam(f1.c_str(), CWMultiDataMgrThread::kParamFileName, 1);
  CQInstrIIOMultiXcvrSettings s(4, 4);
  s.SetAllFlags(true);
  s.model = kModelFmcomms3;
  s.rateIndex = 1;  // 2 Msps
  s.connectionType = kConnectionLan;
  s.SetIPAddress(lv::Utf8ToWide(boardAddress).c_str());
  s.xmtrCenterFreq = 2.4e9;
  s.rcvrCenterFreq = 1e9;
  s.Xmtr(0).on = true;
  s.Xmtr(1).on = true;
  t.instrumentManager->SetParam(static_cast<void*>(&s), kInstrSetSettings);
}

void AppWithBoardFixture::SetUp() {
  AppFixture::SetUp();
  std::ofstream(work_ / "Baseband" / "AD9361_2Msps.ftr") << "RX 3 GAIN -6 DEC 2\nTX 3 GAIN 0 INT 2\n";
  fake_ = std::make_unique<lv_fake::FakeIiod>(lv_fake::ReadBoardFixture("ad9361"));
  fake_->Start();
}

void AppWithBoardFixture::ChooseTwoWaveformsOnTheBoard() {
  std::vector<CQComplex> w(2000, CQComplex(0.25f, -0.125f));
  const std::wstring f0 = WriteIqbin("first.iqbin", w);
  const std::wstring f1 = WriteIqbin("second.iqbin", w);
  ChooseTwoTransmitters(f0, f1, fake_->Address());
}

size_t AppWithBoardFixture::BoardEvents(const std::string& event) const {
  size_t n = 0;
  for (const std::string& e : fake_->EventStrings()) n += e.rfind(event, 0) == 0 ? 1 : 0;
  return n;
}

}  // namespace lv_test
