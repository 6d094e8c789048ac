/*
 * Runs a Qt save dialog through the modal bridge and brings back the path and filter index chosen.
 * The dialog's finished handler fills a shared Answer before it calls done, and the function reads
 * that Answer only after RunModal has returned kIdOk. The folder is checked after the dialog has
 * closed, so a refusal gives an empty choice and not another try in the same dialog.
 */
#include "platform/gui/save_file_choice.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <memory>

#include "platform/gui/file_dialog_qt.h"
#include "platform/gui/modal_bridge.h"
#include "platform/gui/qt_bridge.h"

namespace lv {

SaveFileChoice ShowSaveFileDialogWithFilter(const FileDialogOptions& options, int selectedFilter) {
  struct Answer {
    QString path;
    int filter = -1;
  };
  // Shared with the callbacks, which hold their own references, so the handler never writes to a
  // dead local.
  auto answer = std::make_shared<Answer>();
  const int result = RunModal(
      [options, selectedFilter, answer](ModalDone done) {
        auto* dialog = new QFileDialog(gui_internal::ModalParent(), gui_internal::ToQString(options.title));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        gui_internal::KeepFileDialogFromReadingFiles(dialog);
        // The caller asks about the file it will write (AskBeforeReplacing).
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const FileFilter& f : options.filters) {
          filters << gui_internal::FilterText(f);
        }
        if (!filters.isEmpty()) {
          dialog->setNameFilters(filters);
          // Counts from 0: with three filters, 0 to 2 are selected here, while -1 or 3 leaves the
          // dialog's own first selection.
          if (selectedFilter >= 0 && selectedFilter < filters.size()) {
            dialog->selectNameFilter(filters[selectedFilter]);
          }
        }
        if (!options.initialPath.empty()) {
          const QString initial = gui_internal::ToQString(options.initialPath);
          // Only an existing folder is opened as one; a path that does not exist yet is taken as a
          // file name.
          if (QFileInfo(initial).isDir()) {
            dialog->setDirectory(initial);
          } else {
            dialog->selectFile(initial);
          }
        }
        QObject::connect(dialog, &QDialog::finished, [dialog, done, answer, filters](int r) {
          if (r == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            answer->path = dialog->selectedFiles().first();
            // The list holds the same texts the dialog was given, so the position is the index
            // into options.filters; without filters it is -1.
            answer->filter = static_cast<int>(filters.indexOf(dialog->selectedNameFilter()));
          }
          done(r == QDialog::Accepted ? kIdOk : kIdCancel);
        });
        dialog->open();
        return dialog;
      },
      kIdCancel);
  SaveFileChoice choice;
  if (result == kIdOk) {
    choice.path = gui_internal::ChosenFileName(answer->path);
    choice.filterIndex = answer->filter;
    if (!gui_internal::FolderOfChosenNameExists(choice.path, options.title)) {
      return SaveFileChoice{};
    }
  }
  return choice;
}

}  // namespace lv
