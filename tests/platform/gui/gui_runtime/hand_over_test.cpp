// Work handed from a worker to the GUI thread through the runtime's posts:
// the handler sees everything the worker wrote before it posted, with no
// lock of ours between them (Qt's event queue is the only hand-over). In the
// thread-sanitizer build this is the check that the post and its handler
// carry the sanitizer's marks: without them every record read here is
// reported as a race and the test program fails.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/gui_runtime.h"
#include "platform/ui_post.h"
#include "tests/support/gui_app.h"

namespace {

constexpr uint32_t kMsgRecord = 0x8101;
constexpr int kRecords = 200;

// Filled by the worker, one record before each post; read by the handler.
struct Record {
  int number = 0;
  std::string text;
};

TEST(HandOver, TheHandlerOfAPostSeesWhatTheWorkerWroteBeforePosting) {
  lv_test::EnsureGuiApplication();
  static std::array<Record, kRecords> records;
  std::vector<std::string> seen;  // GUI thread only
  lv::GuiRuntimeOptions options;
  options.uiMessageHandler = [&seen](const lv::UiMessage& msg) {
    if (msg.id == kMsgRecord) {
      const Record& r = records[static_cast<size_t>(msg.wParam)];
      seen.push_back(std::to_string(r.number) + " " + r.text);
    }
  };
  ASSERT_TRUE(lv::StartGuiRuntime(options));
  std::thread worker([] {
    for (int i = 0; i < kRecords; ++i) {
      records[static_cast<size_t>(i)].number = i * 7;
      records[static_cast<size_t>(i)].text = "record " + std::to_string(i) + std::string(40, 'x');
      lv::PostToUi(kMsgRecord, nullptr, static_cast<uint64_t>(i), 0);
    }
  });
  for (int i = 0; i < 2000 && seen.size() < static_cast<size_t>(kRecords); ++i) {
    lv::ServeGuiEvents(5);
  }
  worker.join();
  lv::ShutDownGuiRuntime();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) {
    EXPECT_EQ(seen[static_cast<size_t>(i)], std::to_string(i * 7) + " record " + std::to_string(i) + std::string(40, 'x'));
  }
}

}  // namespace
