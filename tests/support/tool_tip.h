// A widget's tooltip as a person sees it on hovering, for the gallery.
#pragma once

#include <string>

class QWidget;

namespace lv_test {

// Shows the widget's tooltip as hovering shows it (below the widget), saves
// the shown tooltip as a PNG file and hides it again. The text shown, or ""
// when no tooltip came up; *whole is set to whether the tooltip is wide and
// high enough for its text (wrapped at its blanks where Qt wraps it).
std::string ShowToolTipPng(QWidget* widget, const std::string& path, bool* whole);

}  // namespace lv_test
