// Platform-internal glue between the layer's drawing types and Qt. Only
// platform/ includes this header.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QObject>
#include <QString>
#include <string_view>

#include "platform/gui/bitmap.h"
#include "platform/gui/drawing.h"

namespace lv::gui_internal {

// 0x00BBGGRR -> the 32-bit pixel of the layer's images (0xFFRRGGBB).
inline QRgb ToQRgb(Color c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }
inline Color FromQRgb(QRgb p) { return MakeRgb(qRed(p), qGreen(p), qBlue(p)); }
inline QColor ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

inline QString ToQString(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The Qt font for a layer font at its logical height.
QFont MakeQFont(const Font& font);

// A font with its metrics, kept per thread for the last fonts used.
struct CachedFont {
  Font key;
  QFont font;
  QFontMetrics metrics;
};
CachedFont FontFor(const Font& font);

// Stops a widget that is about to go from reaching the window's handlers.
// Blocking its signals, not disconnecting them all: Qt's own bookkeeping
// (the accessibility cache among it) hears of the widget's end through its
// destroyed() signal, which blocking keeps and a blanket disconnect would cut,
// leaving a dead entry that a later widget at the same address inherits.
inline void SilenceForTeardown(QObject* object) {
  if (object != nullptr) {
    object->blockSignals(true);
  }
}

// The image format of every layer bitmap.
inline constexpr QImage::Format kBitmapFormat = QImage::Format_RGB32;

}  // namespace lv::gui_internal
