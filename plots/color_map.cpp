/*
 * Computes 256-entry colour tables by linear interpolation between a few control points and packs
 * them into the structures of 8-bit bitmaps. ComputeColor is the single source of colours: the
 * cached array and MakeBITMAPINFO both call it, so a drawn image and its colour scale agree for
 * the same type. The instance holds only its type and the cached array, which is filled by SetType
 * or on the first read.
 */
#include "plots/color_map.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/call_stack.h"
#include "core/error.h"

namespace {

struct Rgb {
  int32_t r, g, b;
};

// Control point k stands at value k * width, and the values between two points are interpolated.
// The width has to be at least 1 because it is used as a divisor.
struct MapDef {
  int32_t width;  // segment width w
  int32_t count;  // control points
  Rgb points[9];
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kTeal{0, 220, 220};
constexpr Rgb kAmber{255, 180, 0};

// Types 0 and 2..5; type 1 is the grey ramp.
constexpr MapDef kMaps[CWColorMap::kNumTypes] = {
    {32, 9, {kBlack, {85, 0, 170}, kBlue, kTeal, kGreen, kYellow, kAmber, kRed, kWhite}},
    {1, 0, {}},
    {51, 6, {kBlack, {127, 0, 0}, kRed, {255, 127, 0}, kYellow, kWhite}},
    {64, 5, {kBlack, {64, 0, 128}, kBlue, {0, 255, 255}, kWhite}},
    {42, 8, {kBlue, kTeal, kGreen, kYellow, kAmber, kRed, kWhite, kBlack}},
    {51, 6, {kBlue, kTeal, kGreen, kYellow, kAmber, kRed}},
};

// Multiplying before dividing keeps the fraction: from 255 to 220 at r = 25 and w = 51 gives 255 +
// (-875 / 51) = 255 - 17 = 238. Dividing first would give 255 until the next control point.
int32_t Channel(int32_t from, int32_t to, int32_t r, int32_t w) {
  return from + (to - from) * r / w;  // integer division truncates toward zero
}

}  // namespace

CWColorMap::CWColorMap(int32_t type) {
  lv::Named("CWColorMap::CWColorMap", [&] {
    SetType(type);
  });
}

// The value is clamped but the type is not checked, so callers pass 0 to 5. The result is in blue,
// green, red order, while the control points are red, green, blue.
lv::RgbQuad CWColorMap::ComputeColor(int32_t type, int32_t v) {
  v = v < 0 ? 0 : v > 255 ? 255 : v;
  // Grey has to return before the table lookup, as its table row has no control points.
  if (type == 1) {
    return lv::RgbQuad{static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 0};
  }
  // These two maps start at blue, but value 0 is drawn black so that empty cells stand apart from
  // low ones. Value 1 of type 5 is already blue with a green part of 220 / 51 = 4.
  if ((type == 4 || type == 5) && v == 0) {
    return lv::RgbQuad{0, 0, 0, 0};
  }
  const MapDef& map = kMaps[type];
  // Segment and offset of the value. Type 0 at 255 gives k = 7 and r = 31, between red and white:
  // green and blue become 255 * 31 / 32 = 247, so the top of that map is not quite pure white.
  const int32_t k = v / map.width;
  const int32_t r = v % map.width;
  Rgb c;
  if (k >= map.count - 1) {
    // The top values of a map whose segments end before 255 (type 2 at 255,
    // type 5 at 255) take the last control point; reading the point after it
    // would run past the table.
    c = map.points[map.count - 1];
  } else {
    const Rgb& p = map.points[k];
    const Rgb& q = map.points[k + 1];
    c = Rgb{Channel(p.r, q.r, r, map.width), Channel(p.g, q.g, r, map.width), Channel(p.b, q.b, r, map.width)};
  }
  return lv::RgbQuad{static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r), 0};
}

void CWColorMap::SetType(int32_t type) {
  if (type < 0 || type >= kNumTypes) {
    throw new CQError("Invalid type of color map.", "CWColorMap::SetType");
  }
  // Stored only after the check and before the rebuild, since CreateColorArray reads type_.
  type_ = type;
  lv::Named("CWColorMap::SetType", [&] {
    CreateColorArray();
  });
}

void CWColorMap::CreateColorArray() {
  if (type_ < 0 || type_ >= kNumTypes) {
    throw new CQError("Invalid type of color map.", "CWColorMap::CreateColorArray");
  }
  // An existing array is refilled in place, so a pointer from GetColorArray stays usable after
  // SetType but then shows the new colours.
  if (!colors_) {
    colors_.reset(new (std::nothrow) lv::RgbQuad[kNumEntries]);
    if (!colors_) {
      throw new CQError(1, "CWColorMap::CreateColorArray");
    }
  }
  for (int32_t v = 0; v < kNumEntries; ++v) {
    colors_[v] = ComputeColor(type_, v);
  }
}

const lv::RgbQuad* CWColorMap::GetColorArray() {
  if (!colors_) {
    lv::Named("CWColorMap::GetColorArray", [&] {
      CreateColorArray();
    });
  }
  return colors_.get();
}

lv::Color CWColorMap::GetColor(int32_t v) {
  const lv::RgbQuad* colors = GetColorArray();
  v = v < 0 ? 0 : v > 255 ? 255 : v;
  return lv::FromRgbQuad(colors[v]);
}

// Height comes before width here and in MakeBITMAPINFO, the reverse of MakeColorScale; swapped
// arguments would compile without complaint.
std::unique_ptr<lv::BitmapInfoHeader> CWColorMap::MakeBITMAPINFOHEADER(int32_t height, int32_t width) {
  if (height < 1 || width < 1) {
    throw new CQError("Invalid image size.", "CWColorMap::MakeBITMAPINFOHEADER");
  }
  std::unique_ptr<lv::BitmapInfoHeader> h(new (std::nothrow) lv::BitmapInfoHeader);
  if (!h) {
    throw new CQError(1, "CWColorMap::MakeBITMAPINFOHEADER");
  }
  h->size = 40;
  h->width = width;
  h->height = height;
  h->planes = 1;
  h->bitCount = 8;
  // Compression 0 means plain uncompressed pixels, for which an image size of 0 is allowed. With 8
  // bits per pixel, 0 colours used means the full table of 256.
  h->compression = 0;
  h->sizeImage = 0;
  h->xPelsPerMeter = 10000;
  h->yPelsPerMeter = 10000;
  h->clrUsed = 0;
  h->clrImportant = 0;
  return h;
}

std::unique_ptr<lv::BitmapInfo> CWColorMap::MakeBITMAPINFO(int32_t height, int32_t width, int32_t type) {
  if (height < 1 || width < 1) {
    throw new CQError("Invalid image size.", "CWColorMap::MakeBITMAPINFO");
  }
  if (type < 0 || type >= kNumTypes) {
    throw new CQError("Invalid color map type.", "CWColorMap::MakeBITMAPINFO");
  }
  std::unique_ptr<lv::BitmapInfo> info(new (std::nothrow) lv::BitmapInfo);
  if (!info) {
    throw new CQError(1, "CWColorMap::MakeBITMAPINFO");
  }
  lv::Named("CWColorMap::MakeBITMAPINFO", [&] {
    info->header = *MakeBITMAPINFOHEADER(height, width);
  });
  for (int32_t v = 0; v < kNumEntries; ++v) {
    info->colors[v] = ComputeColor(type, v);
  }
  return info;
}

lv::Bitmap CWColorMap::MakeColorScale(lv::DeviceContext* /*dc*/, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    throw new CQError("Invalid bitmap size.", "CWColorMap::MakeColorScale");
  }
  return lv::Named("CWColorMap::MakeColorScale", [&] {
    // Rows of a device-independent bitmap start on 4-byte boundaries, and at one byte per pixel
    // the length in bytes is also the width in pixels. Width 5 gives (4 & ~3) + 4 = 8, and width 4
    // gives 0 + 4 = 4.
    const int32_t rowLength = ((width - 1) & ~3) + 4;
    std::vector<uint8_t> bits;
    try {
      bits.resize(static_cast<size_t>(rowLength) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
      throw new CQError(1);
    }
    std::unique_ptr<lv::BitmapInfo> info = MakeBITMAPINFO(height, rowLength, type_);
    for (int32_t i = 0; i < height; ++i) {
      // Row 0 is the bottom row. A bar one row high holds value 0.
      int32_t value = 0;
      if (height > 1) {
        // Spreads 0 to 255 evenly over the rows: with 201 rows, row 100 gives 25500 / 200 = 127.5,
        // which rounds to 128. The division by height - 1 is why a single row is handled apart.
        const float f = static_cast<float>(i) * 255.0f / static_cast<float>(height - 1);
        value = static_cast<int32_t>(std::round(f));
      }
      std::fill(bits.begin() + static_cast<ptrdiff_t>(i) * rowLength,
                bits.begin() + static_cast<ptrdiff_t>(i + 1) * rowLength, static_cast<uint8_t>(value));
    }
    lv::Bitmap bitmap = lv::Bitmap::FromDib(info->header, bits.data(), info->colors);
    if (bitmap.IsNull()) {
      throw new CQError("Error creating Windows bitmap.");
    }
    return bitmap;
  });
}
