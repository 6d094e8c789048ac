// Platform-internal: what every file dialog of the layer sets on its Qt
// dialog. Only platform/ includes this header.
#pragma once

#include <QString>

class QFileDialog;

namespace lv {
struct FileFilter;
}

namespace lv::gui_internal {

// Gives the dialog file types and icons from names and kinds alone. Qt's
// default provider reads each listed file's first bytes to guess its type,
// on the GUI thread: a named pipe in the folder shown (common in /tmp)
// blocks that read, and the whole program with it.
void KeepFileDialogFromReadingFiles(QFileDialog* dialog);

// The entry Qt shows for a filter: "IQ files (*.iqbin *.bin)". A name that
// already ends in its patterns ("PNG Files (*.png)") is shown as it stands,
// so the patterns never appear twice.
QString FilterText(const FileFilter& filter);

}  // namespace lv::gui_internal
