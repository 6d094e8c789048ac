// Platform-internal: what every file dialog of the layer sets on its Qt
// dialog. Only platform/ includes this header.
#pragma once

#include <QString>
#include <string>

class QFileDialog;
class QWidget;

namespace lv {
struct FileFilter;
}

namespace lv::gui_internal {

// Gives the dialog file types and icons from names and kinds alone. Qt's
// default provider reads each listed file's first bytes to guess its type,
// on the GUI thread: a named pipe in the folder shown (common in /tmp)
// blocks that read, and the whole program with it.
void KeepFileDialogFromReadingFiles(QFileDialog* dialog);

// The parent of a file dialog, message box or print dialog: a shown window
// (ModalOwnerFor). A dialog that has just finished can still be the active
// window until the window system says otherwise; it deletes itself soon,
// and would take a child shown over it (a replace question right after a
// file dialog) with it.
QWidget* ModalParent();

// The entry Qt shows for a filter: "IQ files (*.iqbin *.bin)". A name that
// already ends in its patterns ("PNG Files (*.png)") is shown as it stands,
// so the patterns never appear twice.
QString FilterText(const FileFilter& filter);

// After a save dialog: false, with a message under caption, when the folder
// of the chosen name does not exist (or is not a folder), so that a save
// never starts into a path that cannot take it; true otherwise.
bool FolderOfChosenNameExists(const std::wstring& chosen, const std::wstring& caption);

// The name the user chose, as the program holds file names (see
// lv::FileNameToWide). Qt shows a name whose bytes are not UTF-8 with
// U+FFFD in place of those bytes; such a part of the path is the entry of
// its folder that Qt shows so (when exactly one is), so the file opened or
// replaced is the one the user picked, never a new one named with U+FFFD.
std::wstring ChosenFileName(const QString& chosen);

}  // namespace lv::gui_internal
