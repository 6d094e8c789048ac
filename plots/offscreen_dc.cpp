/*
 * Keeps an image surface and its recorded size in step for flicker-free drawing. Initialize always
 * makes a fresh surface, while SetSize does so only when the size changes.
 */
#include "plots/offscreen_dc.h"

#include "core/call_stack.h"
#include "core/error.h"
#include "plots/colors.h"

void CWOffScreenDC::Initialize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    throw new CQError("Invalid number of rows.", "CWOffScreenDC::Initialize");
  }
  if (!dc_.Resize(width, height, lv::kWindowColor)) {
    throw new CQError(1, "CWOffScreenDC::Initialize");
  }
  width_ = width;
  height_ = height;
}

void CWOffScreenDC::SetSize(int32_t width, int32_t height) {
  if (width <= 0) {
    throw new CQError("Invalid width.", "CWOffScreenDC::SetSize");
  }
  if (height <= 0) {
    throw new CQError("Invalid height.", "CWOffScreenDC::SetSize");
  }
  if (width == width_ && height == height_) {
    return;
  }
  if (!dc_.Resize(width, height, lv::kWindowColor)) {
    throw new CQError(1, "CWOffScreenDC::SetSize");
  }
  // Recorded only once the resize has succeeded; otherwise a retry with the same size would take
  // the early return above.
  width_ = width;
  height_ = height;
}

void CWOffScreenDC::ClearToWindowColor() { dc_.Clear(lv::kWindowColor); }

void CWOffScreenDC::FillWithColor(int32_t colorIndex) {
  lv::Named("CWOffScreenDC::FillWithColor", [&] {
    dc_.Clear(CWColors::GetRGBColor(colorIndex));
  });
}
