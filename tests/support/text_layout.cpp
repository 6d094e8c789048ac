/*
 * Works out where recorded texts put their ink, and reports texts that leave the drawing or run
 * into each other. DrawnTexts replays the records in order, keeping the current font and
 * alignment, and turns each non-empty text into a box. TextLayoutFaults then needs only those
 * boxes, so bounds must be in the recording's coordinates.
 */
#include "tests/support/text_layout.h"

#include "platform/gui/fonts.h"
#include "platform/text.h"

namespace lv_test {

std::vector<DrawnText> DrawnTexts(const lv::RecordingDc& dc) {
  std::vector<DrawnText> out;
  // In force until the recording selects a font of its own; the default alignment below serves
  // likewise.
  lv::Font font = lv::NormalFont();
  lv::TextAlign align;
  for (const lv::DcRecord& r : dc.Records()) {
    if (r.op == lv::DcOp::kSelectFont) font = r.font;
    if (r.op == lv::DcOp::kSetTextAlign) align = r.align;
    if (r.op != lv::DcOp::kTextOut || r.text.empty()) continue;
    const lv::Size size = lv::MeasureText(font, r.text);
    const lv::TextMetrics m = lv::MeasureFont(font);
    // Along the text: where it starts relative to the reference point.
    const int32_t along = align.h == lv::HAlign::kLeft ? 0 : align.h == lv::HAlign::kCenter ? -size.cx / 2 : -size.cx;
    // Across: the ink's top and bottom relative to the reference point.
    const int32_t ref = align.v == lv::VAlign::kTop ? 0 : align.v == lv::VAlign::kBaseline ? m.ascent : m.height;
    // With height 16, ascent 13 and leading 3, baseline text has its ink from -10 up to, but not
    // including, 3.
    const int32_t inkTop = m.internalLeading - ref;
    const int32_t inkBottom = m.height - ref;  // exclusive
    lv::Rect box;
    // Escapement counts tenths of a degree; other angles than 900 are measured as if horizontal.
    if (font.escapement == 900) {
      // Reading upwards: the text runs towards -y, its top faces -x.
      box = lv::Rect{r.point.x + inkTop, r.point.y - along - size.cx, r.point.x + inkBottom, r.point.y - along};
    } else {
      box = lv::Rect{r.point.x + along, r.point.y + inkTop, r.point.x + along + size.cx, r.point.y + inkBottom};
    }
    out.push_back(DrawnText{r.text, box});
  }
  return out;
}

std::string TextLayoutFaults(const std::vector<DrawnText>& texts, const lv::Rect& bounds) {
  std::string faults;
  const auto name = [](const DrawnText& t) {
    return "\"" + lv::WideToUtf8(t.text) + "\" (" + std::to_string(t.box.left) + "," + std::to_string(t.box.top) +
           ")-(" + std::to_string(t.box.right) + "," + std::to_string(t.box.bottom) + ")";
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const lv::Rect& a = texts[i].box;
    if (a.left < bounds.left || a.top < bounds.top || a.right > bounds.right || a.bottom > bounds.bottom) {
      faults += "clipped: " + name(texts[i]) + "\n";
    }
    // Starting after i reports each pair once and never compares a text with itself.
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const lv::Rect& b = texts[j].box;
      // Strict comparisons, as right and bottom are exclusive: a box ending at 50 and one starting
      // at 50 only touch.
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
        faults += "overlap: " + name(texts[i]) + " and " + name(texts[j]) + "\n";
      }
    }
  }
  return faults;
}

}  // namespace lv_test
