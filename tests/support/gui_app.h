// The Qt application object of the test programs that draw or show windows.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace lv_test {

// Creates the application object on the first call (call it on the main
// thread, from a fixture's SetUp). Runs Qt on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise, and gives Qt a private XDG_RUNTIME_DIR when
// none is set.
void EnsureGuiApplication();

// A folder of the build tree for pictures a person may look at
// (<build>/gallery/<sub>, or <sub>_scale<factor> when QT_SCALE_FACTOR is
// set), created when missing.
std::string GalleryFolder(const std::string& sub);

// While it lives, records the filter list and the filter chosen at first of
// each file dialog the modal bridge shows (the last one shown wins).
class FileDialogWatch {
 public:
  FileDialogWatch();
  ~FileDialogWatch();
  FileDialogWatch(const FileDialogWatch&) = delete;
  FileDialogWatch& operator=(const FileDialogWatch&) = delete;
  QStringList filters;
  QString chosen;
};

// While it lives (or until Stop), records the text of each message box the
// modal bridge shows, in order.
class MessageBoxWatch {
 public:
  MessageBoxWatch();
  ~MessageBoxWatch() { Stop(); }
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;
  void Stop();
  std::vector<std::wstring> texts;
};

}  // namespace lv_test
