#include "platform/gui/field_edit_qt.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace lv::gui_internal {

FieldEdit::FieldEdit(const QString& text, FieldPart part, QWidget* parent)
    : GuardedEvents<QLineEdit>(text, parent), part_(part) {
  QObject::connect(this, &QLineEdit::textChanged, this, Guard(LoopEntry::kSlot, [this] { TextChanged(); }));
  TextChanged();  // its tooltip and its part, as for any text written later
}

void FieldEdit::PlaceCursor() { setCursorPosition(part_ == FieldPart::kStart ? 0 : static_cast<int>(text().size())); }

void FieldEdit::SelectWhole() { selectAll(); }

void FieldEdit::ShowPart() {
  if (!hasFocus()) {
    PlaceCursor();
    return;
  }
  // Selected whole, the cursor where the part shows: a number from its
  // sign and leading digits (the selection runs back from the end to the
  // start), a path at its end.
  const int end = static_cast<int>(text().size());
  if (part_ == FieldPart::kStart) {
    setSelection(end, -end);
  } else {
    selectAll();
  }
}

void FieldEdit::TakeBack() {
  setModified(false);
  kept_ = false;
  if (hasFocus()) {
    SelectWhole();
  }
}

void FieldEdit::TextChanged() {
  if (part_ == FieldPart::kEnd) {
    setToolTip(text());  // the whole path, whatever part of it shows
  }
  // Written while the keyboard is elsewhere (a typed text changes only
  // while the field holds it): Qt leaves the cursor at the text's end.
  if (!hasFocus()) {
    PlaceCursor();
  }
}

bool FieldEdit::HandleEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      const bool handled = QLineEdit::event(e);
      if (reason == Qt::ActiveWindowFocusReason && kept_ && keptText_ == text() && isModified()) {
        // Its window is back over an edit under way: the edit goes on where
        // it was.
        if (keptSelectionStart_ < 0) {
          setCursorPosition(keptCursor_);
        } else if (keptCursor_ == keptSelectionStart_) {
          setSelection(keptSelectionStart_ + keptSelectionLength_, -keptSelectionLength_);
        } else {
          setSelection(keptSelectionStart_, keptSelectionLength_);
        }
      } else if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) {
        // By the keyboard or by the program: a value typed now replaces the
        // one shown. A click leaves the caret where it was clicked; the
        // field's own pop-up leaves it as it was.
        SelectWhole();
      }
      kept_ = false;
      return handled;
    }
    case QEvent::FocusOut: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      if (reason == Qt::PopupFocusReason) {
        return QLineEdit::event(e);  // its own pop-up: the keyboard comes back to it
      }
      // Kept only while its window stays open: a window shown again starts
      // afresh.
      kept_ = reason == Qt::ActiveWindowFocusReason && isVisible() && isModified();
      if (kept_) {
        keptText_ = text();
        keptCursor_ = cursorPosition();
        keptSelectionStart_ = selectionStart();
        keptSelectionLength_ = selectionLength();
      }
      const bool handled = QLineEdit::event(e);
      PlaceCursor();
      return handled;
    }
    case QEvent::KeyPress: {
      // Alt with a character is a button's key (its mnemonic). One that no
      // enabled button of the window answers (Apply greyed while nothing is
      // to store) types nothing: it would put the letter into the field,
      // and a value the user never typed would be stored or refused.
      const auto* key = static_cast<QKeyEvent*>(e);
      const Qt::KeyboardModifiers m = key->modifiers();
      if ((m & Qt::AltModifier) != 0 && (m & (Qt::ControlModifier | Qt::MetaModifier)) == 0 && !key->text().isEmpty() &&
          key->text().at(0).isPrint()) {
        e->accept();
        return true;
      }
      break;
    }
    case QEvent::Hide:
      // Its window closed (or the field was hidden): no edit is under way
      // when it shows again.
      kept_ = false;
      setModified(false);
      break;
    default:
      break;
  }
  return QLineEdit::event(e);
}

void HandOverFields(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
    edit->setModified(false);
  }
}

}  // namespace lv::gui_internal
