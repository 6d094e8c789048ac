// Platform-internal: the edit field of dialogs and property pages (an edit
// control, and the edit part of an editable combo box). Only platform/gui
// includes this header.
//
// While it does not hold the keyboard a field shows the part of its text a
// reader needs, whatever happened while it held it: Tab into a field selects
// its text and scrolls to its end, typing leaves the end in view, and Qt keeps
// that scroll once the keyboard has gone. So each time the field gives up the
// keyboard, and each time its text is written while it does not hold it, the
// field puts its cursor where its part shows:
//
// - a number (or any other text): its first character, the sign and leading
//   digits;
// - a file's path (kStylePath): its end, the file's name, when the path is
//   wider than the field; the whole path is its tooltip.
//
// Whenever the keyboard comes to the field other than by a click (Tab or
// Shift+Tab, a mnemonic, its window shown again or active again after a
// message box or a dialog over it, the program sending it back a refused
// value) its whole text is selected, so that a value typed over it replaces
// it; a click places the caret where clicked. The one exception is an edit
// under way (typed since the field was filled, not yet handed to a button):
// when its still-open window goes inactive the field remembers its cursor and
// selection and gives them back when the window comes back, so the edit goes
// on where it was. A pop-up of its own (its context menu, a combo box's list)
// does not take the keyboard from it. The field's name for screen readers is
// its label's (DialogWindow::NameFieldsByLabels), never its text; the tooltip
// is its description.
#pragma once

#include <QLineEdit>
#include <QString>

#include "platform/gui/loop_guard_qt.h"

namespace lv::gui_internal {

// Which part of its text a field shows while it does not hold the keyboard.
enum class FieldPart { kStart, kEnd };

class FieldEdit : public GuardedEvents<QLineEdit> {
 public:
  FieldEdit(const QString& text, FieldPart part, QWidget* parent);

  // The program has written a new text: the field shows its part; while it
  // holds the keyboard the whole text is selected as well (typing replaces
  // it).
  void ShowPart();
  // The program hands the field the keyboard, or sends it back a value it
  // refused: the edit is no longer under way, and while the field holds the
  // keyboard its whole text is selected.
  void TakeBack();

 protected:
  bool HandleEvent(QEvent* e) override;

 private:
  void TextChanged();
  // Puts the cursor where the field shows its part (no selection).
  void PlaceCursor();
  // Selects the whole text.
  void SelectWhole();

  FieldPart part_;
  // The cursor and selection when the window went inactive, for the text
  // the field held then.
  bool kept_ = false;
  QString keptText_;
  int keptCursor_ = 0;
  int keptSelectionStart_ = -1;
  int keptSelectionLength_ = 0;
};

// A push button of the window was pressed (OK, Apply, or the default one by
// Return in a field): what every field of it holds has been handed over, so
// no edit there is under way any more (a refused value then comes back
// selected whole). The IP address control's fields included.
void HandOverFields(QWidget* window);

}  // namespace lv::gui_internal
