// The save dialog's scripted answers (lv_platform_gui_testing).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "platform/gui/save_dialog.h"
#include "platform/gui/test_hooks.h"
#include "platform/gui/test_hooks_qt.h"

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
  // A name in a folder the dialog can show is typed there; any other (a
  // folder that does not exist, a path through a file) is typed whole.
  const bool inFolder = QFileInfo(info.absolutePath()).isDir();
  if (inFolder) {
    dialog->setDirectory(info.absolutePath());
  }
  // A name typed replaces what was picked in the list (the dialog drops that
  // pick only while its name box has the keyboard).
  if (auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
    view->clearSelection();
  }
  if (QLineEdit* edit = NameBox(dialog)) {
    edit->setText(inFolder ? info.fileName() : QString::fromStdWString(typedPath));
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

void PushFileAnswerWithFilter(const std::wstring& path, int filterIndex) {
  PushAnswer([path, filterIndex](ShownModal& shown) {
    auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()));
    if (dialog == nullptr || path.empty()) {
      shown.Finish(kIdCancel);
      return;
    }
    AnswerFileDialog(dialog, path, filterIndex);
  });
}

void PushSaveDialogCancel(std::function<void(const ShownSaveDialog&)> seen) {
  PushAnswer([seen](ShownModal& shown) {
    if (auto* dialog = qobject_cast<QFileDialog*>(static_cast<QWidget*>(shown.Widget()))) {
      ShownSaveDialog what;
      what.folder = dialog->directory().absolutePath().toStdWString();
      if (QLineEdit* edit = NameBox(dialog)) {
        what.name = edit->text().toStdWString();
      }
      what.filter = static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1;
      seen(what);
    }
    shown.Finish(kIdCancel);
  });
}

}  // namespace test_hooks

}  // namespace lv
