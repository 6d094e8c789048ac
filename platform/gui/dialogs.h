// The common modal things, each through the modal bridge (any thread; a
// worker waits for the answer, the GUI thread serves meanwhile; after the
// bridge has closed each returns its cancel answer at once), and the
// clipboard and image files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/command_ids.h"  // the answers of a message box

namespace lv {

enum class MessageSeverity : int32_t { kInformation, kQuestion, kWarning, kError };
enum class MessageButtons : int32_t { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel, kAbortRetryIgnore };

// A message box with the severity's icon, kept above other windows. Returns
// the pressed button's id; Escape and the close box give kIdCancel (kIdNo for
// a yes/no box, which has no cancel), as does a closed bridge.
// Which button Return presses: the box's first, or No where a wrong Return
// would lose something (the question before a file is replaced).
enum class MessageDefault : int32_t { kFirst, kNo };
int ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageSeverity severity,
                   MessageButtons buttons = MessageButtons::kOk, MessageDefault defaultButton = MessageDefault::kFirst);

// One entry of a file dialog's filter list.
struct FileFilter {
  std::wstring name;      // "IQ files"
  std::wstring patterns;  // "*.iqbin;*.bin"
};

struct FileDialogOptions {
  std::wstring title;
  std::vector<FileFilter> filters;
  std::wstring defaultExtension;  // without the dot; added to a name typed without one
  std::wstring initialPath;       // a folder or a file
  int selectedFilter = 0;         // the filter chosen at first, from 1 (0: the first)
  // Called on the GUI thread with the file chosen, at the moment the user
  // accepts it (the dialog's end, inside the key or click that gave it):
  // before any key typed after it is judged, so a command that is given at
  // its Return can take its place in the user's order there. Must not block.
  std::function<void(const std::wstring& chosen)> onChosen;
};

// The chosen file (an existing one for open), or "" when cancelled.
std::wstring ShowOpenFileDialog(const FileDialogOptions& options);
// Saves choose their file through ChooseSaveFile (save_dialog.h): the save
// dialog with its folder check and the question before files are replaced.

// Asks before a save replaces files: names are every file the save will
// write (file names as the program holds them, platform/file_names.h). When
// any of them exists, one question names those ("rec.wvh already
// exists.\nDo you want to replace it?"; "rec.wvh and rec.wvd already
// exist.\nDo you want to replace them?") under the caption, No its default
// button (a stray Return keeps the files). True when none exists or the
// answer is Yes; No, Return, Escape and a closed bridge give false.
bool AskBeforeReplacing(const std::vector<std::wstring>& names, const std::wstring& caption);

// Puts a picture on the clipboard as SVG ("image/svg+xml", from the recording
// device context) and as a bitmap. Any thread; never waits.
void CopyPictureToClipboard(const std::string& svg, const Bitmap& bitmap);

// The bitmap as the bytes of an image file in the format extension names:
// .bmp, .jpg/.jpeg, .png through Qt, .gif through giflib (at most 256
// colours: exact when the picture has that few, else a 6x7x6 colour cube).
// False when the format is unknown or the picture cannot be encoded; *why,
// when given, then says why. The caller writes the bytes (the program saves
// files through its one replacing writer, core/files.h).
bool EncodeImage(const Bitmap& bitmap, const std::string& extension, std::string* bytes, std::string* why = nullptr);

}  // namespace lv
