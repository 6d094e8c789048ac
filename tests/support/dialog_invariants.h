// What every dialog template and every dialog built from one must hold,
// checked once here instead of re-listing each template control by control:
//
// - the template: a size; every control with a size, inside the client
//   area; no id used twice (-1, the id of controls nobody addresses, may
//   repeat); no two controls overlapping, except a group box with a control
//   wholly inside it and the pairs a test lists with their reason;
// - the built dialog: its client area, and each control's widget at the
//   template rectangle converted through the dialog units of the template's
//   font (each value on its own, v * base / 4 across and v * base / 8 down,
//   rounded to nearest), computed here and not asked of the layer; a label,
//   group box or frame without an id is found among the dialog's widgets by
//   its place, with its text; a drop-down list or combo box is as high as
//   its closed field, no higher than its template height (that of the open
//   list); a property page's client area is the sheet's page area, which
//   holds the template; a shown label is high enough for all the lines its
//   text wraps to; a field that holds a text (and is not being typed in)
//   shows it from its first character.
//
// A drop-down list or combo box takes kClosedListHeight dialog units in the
// template checks: the template gives the height of the open list, which
// may cover other controls and run past the dialog's edge.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_template.h"

namespace lv_test {

// The height in dialog units a closed drop-down list or combo box takes in
// the template checks; the built check holds the widgets to it.
inline constexpr int kClosedListHeight = 15;

// A control of a template: by its id, or (id -1) by its text.
struct ControlRef {
  ControlRef(int id) : id(id) {}                  // NOLINT: a table entry reads {kIdcX, ...}
  ControlRef(const wchar_t* text) : text(text) {}  // NOLINT
  int id = -1;
  const wchar_t* text = nullptr;
};

// Two controls that overlap on purpose, and why (for instance two fields
// at one place of which the dialog shows one at a time). A listed pair
// that does not overlap is a fault too, so the list cannot go stale.
struct AllowedOverlap {
  ControlRef first;
  ControlRef second;
  const char* reason;
};

// The faults of a template (empty when it holds every invariant above).
std::vector<std::string> TemplateFaults(const lv::DialogTemplate& t, const std::vector<AllowedOverlap>& allowed = {});

// The faults of a built dialog (it must have its window) against its
// template: client size and the rectangle of every control.
std::vector<std::string> BuiltGeometryFaults(const lv::Dialog& dialog);

// The same as expectations, naming the template in the failure.
void ExpectTemplateInvariants(const lv::DialogTemplate& t, const std::vector<AllowedOverlap>& allowed = {});
void ExpectBuiltGeometryMatches(const lv::Dialog& dialog);

}  // namespace lv_test
