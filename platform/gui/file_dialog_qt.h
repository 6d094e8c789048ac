// Platform-internal: what every file dialog of the layer sets on its Qt
// dialog. Only platform/ includes this header.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"

class QFileDialog;
class QWidget;

namespace lv::gui_internal {

// Gives the dialog file types and icons from names and kinds alone. Qt's
// default provider reads each listed file's first bytes to guess its type,
// on the GUI thread: a named pipe in the folder shown (common in /tmp)
// blocks that read, and the whole program with it.
void KeepFileDialogFromReadingFiles(QFileDialog* dialog);

// The details list's size, type and date columns as wide as their entries,
// the name taking the rest, in a dialog wide enough for both.
void ShowDetailsWhole(QFileDialog* dialog);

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

// What every file dialog of the layer has: Qt's own widgets on every
// platform (so that tests can answer it), types and icons without reading
// files, deletion once closed; the options' filters with the chosen one,
// default extension and initial folder or file. Qt is not asked to confirm
// a replace: a save asks about the files it will write (save_dialog.h).
void SetUpFileDialog(QFileDialog* dialog, const FileDialogOptions& options, bool save);

// The entries Qt lists for the options' filters, in order.
QStringList FilterTexts(const FileDialogOptions& options);

// ShowMessageBox and AskBeforeReplacing (dialogs.h) shown over owner (a
// save dialog that stays open under its question), or over ModalParent()
// when owner is null or goes before the box opens.
// answered(id), when given, runs as a button is pressed, before the box
// closes.
int MessageBoxOver(QWidget* owner, const std::wstring& text, const std::wstring& caption, MessageSeverity severity,
                   MessageButtons buttons, MessageDefault defaultButton,
                   const std::function<void(int id)>& answered = {});
// onYes, when given, runs as Yes is pressed, before the question closes.
bool AskBeforeReplacingOver(QWidget* owner, const std::vector<std::wstring>& names, const std::wstring& caption,
                            const std::function<void()>& onYes = {});

// The name the user chose, as the program holds file names (see
// lv::FileNameToWide). Qt shows a name whose bytes are not UTF-8 with
// U+FFFD in place of those bytes; such a part of the path is the entry of
// its folder that Qt shows so (when exactly one is), so the file opened or
// replaced is the one the user picked, never a new one named with U+FFFD.
std::wstring ChosenFileName(const QString& chosen);

// Under X, puts the X server's keyboard focus on the shown top-level window
// at once, before a window above it that holds the keyboard closes: a
// window closed while it holds the keyboard leaves it to the window
// manager, which takes it from every window until it has chosen the next
// one, and keys typed meanwhile reach no window. False elsewhere, or when
// the window is not shown.
bool HandKeyboardTo(QWidget* to);

}  // namespace lv::gui_internal
