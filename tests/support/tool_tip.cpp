#include "tests/support/tool_tip.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPoint>
#include <QToolTip>
#include <QWidget>

namespace lv_test {

namespace {

// The tooltip shown: a label of its own (Qt's QTipLabel), a top-level window.
QLabel* VisibleTip() {
  QLabel* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->inherits("QTipLabel")) tip = qobject_cast<QLabel*>(w);
  }
  return tip;
}

}  // namespace

std::string ShowToolTipPng(QWidget* widget, const std::string& path, bool* whole) {
  *whole = false;
  if (widget == nullptr || widget->toolTip().isEmpty()) return std::string();
  // A tooltip shown before hides on a timer of its own after hideText; one
  // still up would be reused, and could hide while it is looked at.
  const QDeadlineTimer deadline(10000);
  while (VisibleTip() != nullptr && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // A tooltip hides at once on a window's activation or a focus change:
  // those already on their way arrive first.
  QApplication::processEvents();
  QToolTip::showText(widget->mapToGlobal(QPoint(widget->width() / 2, widget->height())), widget->toolTip(), widget);
  QApplication::processEvents();
  QLabel* tip = VisibleTip();
  if (tip == nullptr) return std::string();
  const QString text = tip->text();
  // Qt wraps a tooltip wider than the screen at its blanks.
  const QRect needed =
      tip->wordWrap()
          ? tip->fontMetrics().boundingRect(QRect(0, 0, tip->contentsRect().width(), QWIDGETSIZE_MAX),
                                            Qt::TextWordWrap, text)
          : tip->fontMetrics().boundingRect(text);
  *whole = tip->contentsRect().width() >= needed.width() && tip->contentsRect().height() >= needed.height();
  tip->grab().save(QString::fromStdString(path));
  QToolTip::hideText();
  QApplication::processEvents();
  return text.toStdString();
}

}  // namespace lv_test
