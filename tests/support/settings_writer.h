// A settings file written as a test needs it: a save of a store of its own,
// begun on construction, taking the values given and committed by Commit or
// when the writer goes out of scope. Header-only; the test links lv_workers.
#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "core/error.h"
#include "workers/settings_file.h"

namespace lv_test {

class SettingsWriter {
 public:
  explicit SettingsWriter(const std::filesystem::path& path) {
    store_.SetFileName(path);
    save_ = store_.BeginSave();
  }
  ~SettingsWriter() {
    if (!save_) return;
    try {
      save_->Commit();
    } catch (CQError* e) {
      ADD_FAILURE() << "the settings file was not written: " << e->GetMessage();
      delete e;
    }
  }
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  template <typename T>
  void SetValue(const wchar_t* key, const T& value) {
    save_->SetValue(key, value);
  }
  // The save itself, for an owner's SaveSettings.
  CQSettingsSave& Save() { return *save_; }
  CQSettingsSave* operator->() { return save_.get(); }
  // Writes the file now (the writer then has nothing more to do).
  void Commit() {
    const std::shared_ptr<CQSettingsSave> save = std::move(save_);
    save->Commit();
  }

 private:
  CQAppSettings store_;
  std::shared_ptr<CQSettingsSave> save_;
};

}  // namespace lv_test
