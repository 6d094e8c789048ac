// The icon sizes a window or the application was given (lv_platform_gui_testing).
#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <algorithm>

#include "platform/gui/window_icon.h"
#include "platform/gui/window_qt.h"

namespace lv::test_hooks {

namespace {

std::vector<int32_t> SizesOf(const QIcon& icon) {
  std::vector<int32_t> widths;
  for (const QSize& s : icon.availableSizes()) {
    widths.push_back(s.width());
  }
  // Sorted here so that the result does not depend on the order in which QIcon lists its sizes.
  std::sort(widths.begin(), widths.end());
  return widths;
}

}  // namespace

std::vector<int32_t> WindowIconSizes(uint32_t window) {
  QWidget* w = gui_internal::WidgetOf(window);
  // Without this attribute windowIcon() falls back to an inherited icon, such as the
  // application's, whose sizes would pass for the window's own.
  if (w == nullptr || !w->testAttribute(Qt::WA_SetWindowIcon)) {
    return {};
  }
  return SizesOf(w->windowIcon());
}

std::vector<int32_t> ApplicationIconSizes() { return SizesOf(QApplication::windowIcon()); }

}  // namespace lv::test_hooks
