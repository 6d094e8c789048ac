// The file dialog's scripted answer with a chosen filter (lv_platform_gui_testing).
#include <QFileDialog>

#include "platform/gui/dialogs.h"
#include "platform/gui/save_file_choice.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/test_hooks_qt.h"

namespace lv {

namespace test_hooks {

void PushFileAnswerWithFilter(const std::wstring& path, int filterIndex) {
  PushAnswer([path, filterIndex](ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    if (dialog == nullptr || path.empty()) {
      shown.Finish(kIdCancel);
      return;
    }
    AnswerFileDialog(dialog, path, filterIndex);
  });
}

}  // namespace test_hooks

}  // namespace lv
