// A status bar for tests that records every pane text it is given; it never
// blocks its caller, and any thread may write to it or read it.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/status_sink.h"

namespace lv_test {

class RecordingSink : public lv::StatusSink {
 public:
  void SetPaneText(int pane, const wchar_t* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.emplace_back(pane, text);
  }
  // The texts so far, as (pane, text), oldest first.
  std::vector<std::pair<int, std::wstring>> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, std::wstring>> texts_;
};

}  // namespace lv_test
