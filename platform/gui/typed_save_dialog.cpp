#include "platform/gui/typed_save_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "platform/gui/file_dialog_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/qt_bridge.h"

namespace lv {

namespace {

QLineEdit* NameBox(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

}  // namespace

std::wstring ShowTypedSaveFileDialog(const TypedSaveDialogOptions& options) {
  auto chosen = std::make_shared<QString>();
  const int result = RunModal(
      [options, chosen](ModalDone done) {
        auto* dialog = new QFileDialog(gui_internal::ModalParent(), gui_internal::ToQString(options.file.title));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        gui_internal::KeepFileDialogFromReadingFiles(dialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The caller asks about the files it will write (AskBeforeReplacing).
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
        QStringList filters;
        for (const FileFilter& f : options.file.filters) {
          filters << gui_internal::FilterText(f);
        }
        if (!filters.isEmpty()) {
          dialog->setNameFilters(filters);
          const int index = options.selectedFilter;
          if (index >= 1 && index <= filters.size()) {
            dialog->selectNameFilter(filters[index - 1]);
          }
        }
        if (!options.file.initialPath.empty()) {
          const QString initial = gui_internal::ToQString(options.file.initialPath);
          if (QFileInfo(initial).isDir()) {
            dialog->setDirectory(initial);
          } else {
            dialog->selectFile(initial);
          }
        }
        QLineEdit* edit = NameBox(dialog);
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (options.onTypeChange && edit != nullptr) {
          // Qt's own save dialog rewrites the name's suffix to the first one
          // of a newly picked type, even for a type that lists the typed
          // suffix ("All Supported Files" turning "a.wv" into "a.iqbin").
          // The callback alone decides, from the name as it stood before the
          // pick: every change of the box (typing, a file clicked in the list)
          // is taken once the event that made it has been handled, and Qt's
          // rewrite happens inside the pick itself, so it is never taken.
          auto settled = std::make_shared<QString>(edit->text());
          QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, settled](const QString&) {
            QMetaObject::invokeMethod(edit, [edit, settled] { *settled = edit->text(); }, Qt::QueuedConnection);
          });
          auto onTypeChange = options.onTypeChange;
          auto apply = [edit, settled, onTypeChange](int index) {
            if (index < 1) {
              return;
            }
            *settled = gui_internal::ToQString(onTypeChange(index, settled->toStdWString()));
            edit->setText(*settled);
            // Once more after everything else the pick set off.
            QMetaObject::invokeMethod(edit, [edit, settled] { edit->setText(*settled); }, Qt::QueuedConnection);
          };
          if (types != nullptr) {
            // Connected after the dialog's own handler, so it runs after the rewrite.
            QObject::connect(types, &QComboBox::activated, edit, [apply](int row) { apply(row + 1); });
          } else {
            QObject::connect(dialog, &QFileDialog::filterSelected, edit,
                             [apply, filters](const QString& f) { apply(static_cast<int>(filters.indexOf(f)) + 1); });
          }
        }
        QObject::connect(dialog, &QDialog::finished, [dialog, done, chosen](int r) {
          if (r == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            *chosen = dialog->selectedFiles().first();
          }
          done(r == QDialog::Accepted ? kIdOk : kIdCancel);
        });
        dialog->open();
        return dialog;
      },
      kIdCancel);
  if (result != kIdOk) {
    return std::wstring();
  }
  std::wstring name = gui_internal::ChosenFileName(*chosen);
  return gui_internal::FolderOfChosenNameExists(name, options.file.title) ? name : std::wstring();
}

}  // namespace lv
