#include "workers/gui/settings_views.h"

#include <algorithm>
#include <vector>

#include "platform/gui/gui_runtime.h"
#include "platform/gui/modal_bridge.h"

namespace {

// The views in the order they were made; GUI thread only.
std::vector<CWSettingsView*>& Views() {
  static std::vector<CWSettingsView*> views;
  return views;
}

bool Known(const CWSettingsView* view) {
  const std::vector<CWSettingsView*>& v = Views();
  return std::find(v.begin(), v.end(), view) != v.end();
}

// Every shown view but skip reads its settings again.
void ReadAgain(const CWSettingsView* skip) {
  // A copy: a view's reading waits on workers, and a view may go meanwhile
  // (shut-down); each is asked only while it is still known.
  const std::vector<CWSettingsView*> views = Views();
  for (CWSettingsView* view : views) {
    if (view == skip || !Known(view) || !view->IsSettingsViewShown()) continue;
    view->ReadSettingsAgain();
  }
}

}  // namespace

CWSettingsView::CWSettingsView() { Views().push_back(this); }

CWSettingsView::~CWSettingsView() {
  std::vector<CWSettingsView*>& v = Views();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void SettingsChanged(const CWSettingsView* origin) {
  // Posted: the views read once the handler that stored has returned (an
  // OK ends hiding its sheet), and not inside any wait. The origin is only
  // compared, never reached: it may be gone by then.
  lv::RunAfter(0, [origin] { lv::DeferWhileModal([origin] { ReadAgain(origin); }); });
}
