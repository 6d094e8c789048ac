/*
 * Keeps one picture at several sizes as decoded images and turns them into Qt icons, pixmaps or
 * bitmaps on demand. AddPng builds a fresh list ordered by width, which IconPixmapForSide relies
 * on when it searches, and copies of an icon share their list through the shared pointer. Pixmaps
 * are made only at the point of use: SetWindowIcon posts that work to the GUI thread when called
 * elsewhere, while SetApplicationIcon refuses and returns false.
 */
#include "platform/gui/window_icon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/gui/dialog_window.h"
#include "platform/gui/gui_runtime.h"
#include "platform/gui/gui_runtime_qt.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/window.h"
#include "platform/gui/window_qt.h"

namespace lv {

struct WindowIcon::Images {
  std::vector<QImage> images;  // ARGB, smallest first
};

// The images of an icon, for this file's Qt side.
struct WindowIconAccess {
  static const std::vector<QImage>* Of(const WindowIcon& icon) {
    return icon.images_ ? &icon.images_->images : nullptr;
  }
};

namespace {

// A QIcon made on the GUI thread (pixmaps belong there).
QIcon ToQIcon(const WindowIcon& icon) {
  QIcon q;
  if (const std::vector<QImage>* images = WindowIconAccess::Of(icon)) {
    for (const QImage& image : *images) {
      q.addPixmap(QPixmap::fromImage(image));
    }
  }
  return q;
}

}  // namespace

WindowIcon::WindowIcon() = default;
WindowIcon::~WindowIcon() = default;
WindowIcon::WindowIcon(const WindowIcon& other) = default;
WindowIcon& WindowIcon::operator=(const WindowIcon& other) = default;

bool WindowIcon::AddPng(const void* data, size_t size) {
  // The upper limit keeps the cast to int below from overflowing, as loadFromData is given its
  // length as an int.
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    return false;
  }
  QImage image;
  if (!image.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size), "PNG") || image.isNull()) {
    return false;
  }
  // New images for the new icon: the ones other copies hold never change.
  auto next = std::make_shared<Images>();
  if (images_) {
    next->images = images_->images;
  }
  next->images.push_back(image.convertToFormat(QImage::Format_ARGB32));
  // Stable, so images of equal width stay in the order added: adding 32, 16, 32 gives 16, then the
  // first 32, then the second, and ImageOver(32) finds the first.
  std::stable_sort(next->images.begin(), next->images.end(),
                   [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
  images_ = std::move(next);
  return true;
}

bool WindowIcon::IsNull() const { return !images_ || images_->images.empty(); }

std::vector<int32_t> WindowIcon::Sizes() const {
  std::vector<int32_t> widths;
  if (images_) {
    for (const QImage& image : images_->images) {
      widths.push_back(image.width());
    }
  }
  return widths;
}

Bitmap WindowIcon::ImageOver(int32_t width, Color background) const {
  if (images_) {
    for (const QImage& image : images_->images) {
      if (image.width() != width) {
        continue;
      }
      Bitmap out(image.width(), image.height(), background);
      QPainter painter(out.Image());
      painter.drawImage(0, 0, image);
      return out;
    }
  }
  return Bitmap();
}

void SetWindowIcon(const LayerWindow& window, const WindowIcon& icon) {
  const uint32_t id = window.Id();
  // Captures the id and a copy of the icon, so the caller may change its icon before a posted call
  // runs; a widget gone by then is skipped.
  auto apply = [id, icon]() {
    if (QWidget* w = gui_internal::WidgetOf(id)) {
      w->setWindowIcon(ToQIcon(icon));
    }
  };
  // Posted after the widget's creation, which is posted too: it finds it.
  if (IsGuiThread()) {
    apply();
  } else {
    gui_internal::PostToGuiThread(std::move(apply));
  }
}

bool SetApplicationIcon(const WindowIcon& icon) {
  if (!IsGuiRuntimeStarted() || !IsGuiThread()) {
    return false;
  }
  QApplication::setWindowIcon(ToQIcon(icon));
  return true;
}

namespace gui_internal {

QPixmap IconPixmapForSide(const WindowIcon& icon, int side) {
  const std::vector<QImage>* images = WindowIconAccess::Of(icon);
  if (images == nullptr || images->empty() || side <= 0) {
    return QPixmap();
  }
  // Smallest first: the first one at least side wide is the one to use.
  for (const QImage& image : *images) {
    if (image.width() == side) {
      return QPixmap::fromImage(image);
    }
    if (image.width() > side) {
      // With widths 16, 32 and 48, side 24 passes over 16 and shrinks 32; a 32 by 16 image becomes
      // 24 by 12.
      return QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }
  // Every image is narrower than side, so the widest is returned at its own size, not enlarged: 48
  // for side 64.
  return QPixmap::fromImage(images->back());
}

}  // namespace gui_internal

}  // namespace lv
