#include "tests/support/tool_tip.h"

#include <QApplication>
#include <QLabel>
#include <QPoint>
#include <QToolTip>
#include <QWidget>

namespace lv_test {

std::string ShowToolTipPng(QWidget* widget, const std::string& path, bool* whole) {
  *whole = false;
  if (widget == nullptr || widget->toolTip().isEmpty()) return std::string();
  QToolTip::showText(widget->mapToGlobal(QPoint(widget->width() / 2, widget->height())), widget->toolTip(), widget);
  QApplication::processEvents();
  // The tooltip is a label of its own (Qt's QTipLabel), a top-level window.
  QLabel* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->inherits("QTipLabel")) tip = qobject_cast<QLabel*>(w);
  }
  if (tip == nullptr) return std::string();
  const QString text = tip->text();
  const QRect needed = tip->fontMetrics().boundingRect(text);
  *whole = tip->contentsRect().width() >= needed.width() && tip->contentsRect().height() >= needed.height();
  tip->grab().save(QString::fromStdString(path));
  QToolTip::hideText();
  QApplication::processEvents();
  return text.toStdString();
}

}  // namespace lv_test
