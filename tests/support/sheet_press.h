// Driving a property sheet's buttons and keys as a person does.
#pragma once

#include "platform/gui/dialog_test_hooks.h"
#include "platform/gui/gui_runtime.h"

namespace lv_test {

// A person's click or key reaches the sheet through the event loop, after
// what is already queued: among it the end of a busy period whose waits are
// over (a worker that answered slowly holds the sheet's buttons until the
// GUI thread next serves its events). Serves those first, then runs step.
inline bool RunSheetStepAsUser(lv::PropertySheet& sheet, const lv::DialogStep& step) {
  lv::ServeGuiEvents(1);
  return lv::RunSheetStep(sheet, step);
}

}  // namespace lv_test
