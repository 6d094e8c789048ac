// Where the texts of a recorded drawing stand, and a check that none of them
// overlaps another or reaches past the drawing's edges.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/drawing.h"
#include "platform/gui/recording_dc.h"

namespace lv_test {

struct DrawnText {
  std::wstring text;
  lv::Rect box;  // the ink's rows (ascent less the leading, and the descent) and columns
};

// Every text drawn on the recording with the box it covers, from the font
// and alignment in force when it was drawn (rotated fonts of 90 degrees
// included).
std::vector<DrawnText> DrawnTexts(const lv::RecordingDc& dc);

// One line per fault: a text outside bounds (clipped), or two texts whose
// boxes share pixels. Empty when there is none.
std::string TextLayoutFaults(const std::vector<DrawnText>& texts, const lv::Rect& bounds);

}  // namespace lv_test
