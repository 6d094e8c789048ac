#include "platform/gui/field_edit_qt.h"

#include <QFocusEvent>

namespace lv::gui_internal {

FieldEdit::FieldEdit(const QString& text, FieldPart part, QWidget* parent)
    : GuardedEvents<QLineEdit>(text, parent), part_(part) {
  QObject::connect(this, &QLineEdit::textChanged, this, Guard(LoopEntry::kSlot, [this] { TextChanged(); }));
  TextChanged();  // its tooltip and its part, as for any text written later
}

void FieldEdit::ShowPart() { setCursorPosition(part_ == FieldPart::kStart ? 0 : static_cast<int>(text().size())); }

void FieldEdit::TextChanged() {
  if (part_ == FieldPart::kEnd) {
    setToolTip(text());  // the whole path, whatever part of it shows
  }
  // Written while the keyboard is elsewhere (a typed text changes only
  // while the field holds it): Qt leaves the cursor at the text's end.
  if (!hasFocus()) {
    ShowPart();
  }
}

bool FieldEdit::HandleEvent(QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    const bool handled = QLineEdit::event(e);
    if (reason == Qt::ActiveWindowFocusReason && kept_ && keptText_ == text()) {
      // Its window is back: the edit goes on where it was.
      if (keptSelectionStart_ < 0) {
        setCursorPosition(keptCursor_);
      } else if (keptCursor_ == keptSelectionStart_) {
        setSelection(keptSelectionStart_ + keptSelectionLength_, -keptSelectionLength_);
      } else {
        setSelection(keptSelectionStart_, keptSelectionLength_);
      }
    }
    kept_ = false;
    return handled;
  }
  if (e->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason == Qt::PopupFocusReason) {
      return QLineEdit::event(e);  // its own pop-up: the keyboard comes back to it
    }
    if (reason == Qt::ActiveWindowFocusReason) {
      kept_ = true;
      keptText_ = text();
      keptCursor_ = cursorPosition();
      keptSelectionStart_ = selectionStart();
      keptSelectionLength_ = selectionLength();
    }
    const bool handled = QLineEdit::event(e);
    ShowPart();
    return handled;
  }
  return QLineEdit::event(e);
}

}  // namespace lv::gui_internal
