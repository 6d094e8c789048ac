// The typed save dialog's scripted answer (lv_platform_gui_testing).
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "platform/gui/test_hooks.h"
#include "platform/gui/typed_save_dialog.h"

namespace lv {

namespace {

QLineEdit* NameBox(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

}  // namespace

namespace test_hooks {

namespace {

// A save dialog not answered yet (of that title, when one is given).
QFileDialog* FindSaveDialog(const std::wstring& title) {
  QFileDialog* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (d != nullptr && d->acceptMode() == QFileDialog::AcceptSave && !d->property("lvAnswered").toBool() &&
        (title.empty() || d->windowTitle().toStdWString() == title)) {
      found = d;
    }
  }
  return found;
}

void AnswerSaveDialog(QFileDialog* dialog, const std::wstring& typedPath, int filterIndex, bool accept, bool asTyped) {
  dialog->setProperty("lvAnswered", true);
  const QFileInfo info(QString::fromStdWString(typedPath));
  dialog->setDirectory(info.absolutePath());
  if (QLineEdit* edit = NameBox(dialog)) {
    edit->setText(info.fileName());
    if (asTyped) {
      emit edit->textEdited(edit->text());
    }
  }
  // A person picks the type after typing, in a later event, and the combo box
  // reports the pick as a real one does (the row, then its text); saving
  // comes after the dialog has followed the chosen type.
  QPointer<QFileDialog> guarded(dialog);
  QMetaObject::invokeMethod(
      dialog,
      [guarded, filterIndex, accept] {
        if (!guarded) {
          return;
        }
        if (filterIndex >= 1) {
          if (auto* types = guarded->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            types->setCurrentIndex(filterIndex - 1);
            emit types->activated(filterIndex - 1);
            emit types->textActivated(types->itemText(filterIndex - 1));
          }
        }
        QMetaObject::invokeMethod(guarded, accept ? "accept" : "reject", Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

// The dialog may not be visible yet when the answer runs: look again a few
// times before giving up.
void AnswerWhenShown(std::wstring title, std::wstring typedPath, int filterIndex, bool accept, bool asTyped,
                     int triesLeft) {
  if (QFileDialog* d = FindSaveDialog(title)) {
    AnswerSaveDialog(d, typedPath, filterIndex, accept, asTyped);
    return;
  }
  if (triesLeft > 0) {
    QTimer::singleShot(10, [=] { AnswerWhenShown(title, typedPath, filterIndex, accept, asTyped, triesLeft - 1); });
  }
}

}  // namespace

void PushTypedSaveAnswer(const std::wstring& typedPath, int filterIndex, bool accept, bool asTyped) {
  PushAnswer([typedPath, filterIndex, accept, asTyped](ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    if (dialog != nullptr) {
      AnswerSaveDialog(dialog, typedPath, filterIndex, accept, asTyped);
      return;
    }
    // The bridge named another window (one still closing) or none.
    AnswerWhenShown(shown.Title(), typedPath, filterIndex, accept, asTyped, 200);
  });
}

}  // namespace test_hooks

}  // namespace lv
