// Choosing the file a save writes: one way for every save of the program.
//
// The save dialog stays open until the name chosen can be saved: when the
// user saves (the Save button, Return in the name box or in its list of
// completions, a double click), the folder is checked and then the question
// before existing files are replaced is asked, over the dialog. A folder
// that is refused and a question answered No leave the dialog as the user
// left it (the name typed, the folder, the type), so that another name can
// be chosen; Cancel ends the save. Through the modal bridge, from any
// thread, like the other file dialogs (dialogs.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"

namespace lv {

struct SaveDialogOptions {
  // Title (also the caption of the messages), filters with the one chosen at
  // first (selectedFilter, from 1), default extension, and the initial path:
  // a folder, or a file whose name fills the name box.
  FileDialogOptions file;
  // The files a save to the chosen name writes, with filter the type chosen
  // (from 1; 0 when the dialog has no types): the name as chosen, or with
  // the extension the save adds, both halves of a pair. The question names
  // those that exist. Unset: the name chosen alone. Runs on the GUI thread
  // while the dialog is open; must not block. A name the save's writer
  // refuses throws the program's error: its message (LoopErrorMessage) is
  // said over the dialog, which stays, as for a refused folder.
  std::function<std::vector<std::wstring>(const std::wstring& chosen, int filter)> filesWritten;
  // Whenever the user picks another type: the name to put in the name box,
  // from the type (from 1) and the name there. Unset: Qt's own rule (a
  // name's extension follows the type's first pattern). GUI thread; must not
  // block.
  std::function<std::wstring(int filter, const std::wstring& name)> onTypeChange;
};

struct SaveChoice {
  std::wstring path;                // the name chosen; "" when cancelled
  int filter = 0;                   // its type, from 1 (0: none)
  std::vector<std::wstring> files;  // what filesWritten gave for them
};

// The save dialog with its checks and question. A name whose folder is
// refused (lv::SaveFolderRefusal: missing, not to be entered or written) is
// refused with that message, and any existing file among filesWritten is
// asked about (AskBeforeReplacing, No the default); a name filesWritten
// refuses is refused with its error's message; the dialog stays each time. Returns the choice once nothing stands in its way, or an empty one
// when the user cancels (or the bridge closes).
SaveChoice ChooseSaveFile(const SaveDialogOptions& options);

namespace test_hooks {
// Answers the next save dialog as a person would: types the name into the
// name box (in its folder; a path whose folder the dialog cannot show, whole),
// picks the type entry (from 1; 0 leaves the type alone), then saves
// (accept) or cancels. With asTyped false the name reaches the box
// without typing (as a file clicked in the list or a completion puts it
// there). A dialog that stays open after a refusal or a No is shown to the
// answers again: the next queued answer applies to it.
void PushTypedSaveAnswer(const std::wstring& typedPath, int filterIndex, bool accept, bool asTyped = true);
// Answers the next file dialog: chooses filter filterIndex (from 0; -1 keeps
// the selected one) and types the name, as a person would ("" cancels).
void PushFileAnswerWithFilter(const std::wstring& path, int filterIndex);
// What a save dialog shows: its folder, the text of its name box and its
// type (from 1; 0 when it has none).
struct ShownSaveDialog {
  std::wstring folder;
  std::wstring name;
  int filter = 0;
};
// Answers the next save dialog by cancelling it, after handing what it
// shows to seen (GUI thread).
void PushSaveDialogCancel(std::function<void(const ShownSaveDialog&)> seen);
}  // namespace test_hooks

}  // namespace lv
