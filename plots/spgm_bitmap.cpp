/*
 * Owns the pixel memory of the image and turns rows of power values into colours. SetSize has to
 * succeed first: it allocates the pixels and a work row one image width long, then blackens the
 * pixels through ResetContent. SetRow limits and scales one row inside that shared work row and
 * looks the colours up in the caller's map. Both buffers are released together, on a size change
 * and on destruction.
 */
#include "plots/spgm_bitmap.h"

#include <climits>
#include <new>

#include "core/array_math.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "cpu/status.h"
#include "plots/color_map.h"
#include "primitives/zerofill/zerofill.h"

CWBitmap::CWBitmap() {
  header_.size = 40;
  header_.width = 0;
  header_.height = 0;  // positive heights: bottom-up rows
  header_.planes = 1;
  header_.bitCount = 32;
  header_.compression = 0;
  header_.sizeImage = 0;
  header_.xPelsPerMeter = 96;
  header_.yPelsPerMeter = 96;
}

CWBitmap::~CWBitmap() { FreeStorage(); }

void CWBitmap::FreeStorage() {
  delete[] pixels_;
  pixels_ = nullptr;
  CQArrayMath::Free(work_);
  work_ = nullptr;
}

void CWBitmap::SetSize(int width, int height) {
  lv::Named("CWBitmap::SetSize", [&] {
    if (width <= 0 || height <= 0) throw new CQError("Invalid number of rows.");
    if (width == width_ && height == height_ && pixels_ != nullptr) return;
    FreeStorage();
    // The size stays zero until both allocations are through: if one throws, SetRow refuses every
    // row, and a retry with the same size is not mistaken for the current one.
    width_ = 0;
    height_ = 0;
    header_.width = 0;
    header_.height = 0;
    header_.sizeImage = 0;
    // The zero fill counts bytes in an int: larger images cannot be kept.
    const int64_t count = static_cast<int64_t>(width) * height;
    // 23170 x 23170 is 536848900 pixels and passes the limit of 536870911; 23171 x 23171 does not.
    if (count > INT_MAX / 4) throw new CQError(1);
    pixels_ = new (std::nothrow) lv::RgbQuad[static_cast<size_t>(count)];
    if (pixels_ == nullptr) throw new CQError(1);
    work_ = CQArrayMath::AllocFloat(width);
    width_ = width;
    height_ = height;
    header_.width = width;
    header_.height = height;
    header_.sizeImage = static_cast<uint32_t>(count * 4);
    // Needs the new size already stored, because it returns early at 0 x 0.
    ResetContent();
  });
}

void CWBitmap::ResetContent() {
  if (width_ == 0 && height_ == 0) return;
  if (pixels_ == nullptr) return;
  const int32_t bytes = static_cast<int32_t>(static_cast<int64_t>(width_) * height_ * 4);
  if (VectorZeroFillUint8(pixels_, bytes) != StatusOk) {
    auto* e = new CQError(2);
    e->AddToCallStack("CWBitmap::ResetContent");
    throw e;
  }
}

void CWBitmap::SetRow(int row, const float* values, int count, float maximum, float minimum, CWColorMap* map) {
  lv::Named("CWBitmap::SetRow", [&] {
    if (row < 0 || row >= height_) throw new CQError("Invalid row index.");
    if (values == nullptr) throw new CQError("Null pointer to row data.");
    if (count != width_) throw new CQError("Invalid number of points.");
    if (map == nullptr) throw new CQError("Null pointer to color map.");
    if (work_ == nullptr || pixels_ == nullptr) throw new CQError("Null pointer to internal working array.");

    CQArrayMath::CopyArray(values, work_, count);
    CQArrayMath::LimitMaxValue(work_, maximum, count);
    CQArrayMath::LimitMinValue(work_, minimum, count);
    // With limits -50 and 10, a value of -35 becomes 15, then 0.25, and picks entry 64 (63.75 +
    // 0.5, truncated).
    CQArrayMath::ArrayScalarAdd(work_, -minimum, count);
    const float scale = 1.0f / (maximum - minimum);
    CQArrayMath::ArrayScalarMult(work_, scale, count);

    const lv::RgbQuad* colors = map->GetColorArray();
    lv::RgbQuad* out = pixels_ + static_cast<int64_t>(row) * width_;
    for (int j = 0; j < count; ++j) {
      float f = work_[j];
      if (f < 0.0f) f = 0.0f;
      if (f > 1.0f) f = 1.0f;
      // Truncation after adding one half: 0.5/255 and above is entry 1.
      out[j] = colors[static_cast<int>(f * 255 + 0.5)];
    }
  });
}
