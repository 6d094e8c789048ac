#include "tests/support/gui_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/gui/loop_guard.h"
#include "platform/gui/test_hooks.h"

namespace lv_test {

void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string dir = "/tmp/lv-test-xdg-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    chmod(dir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  // The layer's own application object, as the program has (its event
  // dispatch is the loop guard's last line); it lives until the process ends.
  lv::CreateGuiApplication("lv-test");
}

std::string GalleryFolder(const std::string& sub) {
  // A run at another scale (QT_SCALE_FACTOR) or under another locale
  // (LV_TEST_LOCALE) keeps its pictures apart.
  std::string variant;
  for (const auto& [name, tag] : {std::pair{"QT_SCALE_FACTOR", "_scale"}, std::pair{"LV_TEST_LOCALE", "_"}}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') variant += std::string(tag) + value;
  }
  std::filesystem::path folder = std::filesystem::path(LV_GALLERY_ROOT) / (sub + variant);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

FileDialogWatch::FileDialogWatch() {
  lv::test_hooks::SetModalShownObserver([this](lv::ShownModal& shown) {
    if (auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()))) {
      filters = dialog->nameFilters();
      chosen = dialog->selectedNameFilter();
    }
  });
}

FileDialogWatch::~FileDialogWatch() { lv::test_hooks::SetModalShownObserver({}); }

MessageBoxWatch::MessageBoxWatch() {
  lv::test_hooks::SetModalShownObserver([this](lv::ShownModal& shown) {
    if (auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(shown.Widget()))) {
      texts.push_back(box->text().toStdWString());
    }
  });
}

void MessageBoxWatch::Stop() { lv::test_hooks::SetModalShownObserver({}); }

}  // namespace lv_test
