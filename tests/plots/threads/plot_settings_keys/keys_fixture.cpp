/*
 * Builds the surroundings each settings test runs in: a started GUI runtime, an empty folder of
 * its own and a shown frame in which the plot windows are made. The makers hand ownership to the
 * caller, and those windows should be gone before TearDown destroys the frame and shuts the
 * runtime down. Showing and hiding take effect through events, so the helpers pump both queues
 * until the state is reached. Saved files are read back as raw bytes for exact comparison.
 */
#include "tests/plots/threads/plot_settings_keys/keys_fixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/test_hooks.h"
#include "platform/window_messages.h"
#include "tests/support/gui_app.h"

namespace lv_keys_test {

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    lv::ServeGuiEvents(2);
    lv::DispatchWindowMessages();
  }
}

void PlotKeys::SetUp() {
  lv_test::EnsureGuiApplication();
  ASSERT_TRUE(lv::StartGuiRuntime());
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = std::filesystem::temp_directory_path() /
            ("lv_plot_keys_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  frame_ = std::make_unique<lv::FrameWindow>(L"Lumvard Sorvek", lv::Rect{0, 0, 1400, 1000});
  frame_->Show(true);
  Pump(3);
}

void PlotKeys::TearDown() {
  // The frame goes first and its remaining events are served while the runtime is still up.
  frame_.reset();
  Pump(3);
  if (lv::IsGuiRuntimeStarted()) {
    lv::ShutDownGuiRuntime();
  }
  std::error_code ec;
  // With an error code the removal does not throw, so a leftover file cannot fail the test.
  std::filesystem::remove_all(folder_, ec);
}

std::unique_ptr<CWPlotCTDWndw> PlotKeys::MakeTD(const lv::Rect& r) {
  auto w = std::make_unique<CWPlotCTDWndw>();
  EXPECT_TRUE(w->CreateToolWindow(L"Time Domain 1", r, *frame_));
  return w;
}

std::unique_ptr<CWPlotSAWndw> PlotKeys::MakeSA(const lv::Rect& r) {
  auto w = std::make_unique<CWPlotSAWndw>();
  EXPECT_TRUE(w->CreateToolWindow(L"Spectrum 1", r, *frame_));
  return w;
}

std::unique_ptr<CWPlotPersSpecWndw> PlotKeys::MakePers(const lv::Rect& r) {
  auto w = std::make_unique<CWPlotPersSpecWndw>();
  w->Create(*frame_, L"Persistence Spectrum 1", r);
  return w;
}

std::unique_ptr<CWPlotSpgmWndw> PlotKeys::MakeSpgm(const lv::Rect& r) {
  auto w = std::make_unique<CWPlotSpgmWndw>();
  w->Create(*frame_, L"Spectrogram 1", r);
  return w;
}

void PlotKeys::SetShown(lv::ChildWindow& w, bool shown) {
  w.Show(shown);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The wait ends after five seconds, so a widget that does not follow fails the check below and
  // does not hang the run.
  while (lv::test_hooks::IsShown(w.Id()) != shown && std::chrono::steady_clock::now() < end) {
    Pump(1);
  }
  ASSERT_EQ(lv::test_hooks::IsShown(w.Id()), shown);
  Pump();
}

std::string PlotKeys::Bytes(const std::string& name) const {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> PlotKeys::KeyNames(const std::string& name, const std::string& prefix) const {
  std::vector<std::string> keys;
  std::istringstream in(Bytes(name));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const size_t eq = line.find(" = ");
    keys.push_back(line.substr(prefix.size(), eq - prefix.size()));
  }
  return keys;
}

}  // namespace lv_keys_test
