// Save Image of the plot windows (the tool window, the persistence and
// spectrogram windows): the save dialog with the four image types, the
// chosen name completed with the chosen type's extension, and the picture
// written in the chosen type.
#pragma once

#include <string>

#include "platform/gui/bitmap.h"

// The types in the order the dialog lists them.
enum class ImageFileType : int { kBmp = 0, kJpeg = 1, kGif = 2, kPng = 3 };

struct ImageFileChoice {
  std::wstring path;  // "" when cancelled (or a replace question was answered no)
  ImageFileType type = ImageFileType::kPng;
};

// Asks for the file: title "Save Image", "Bitmap Files (*.bmp)", "JPEG Files
// (*.jpg)", "GIF Files (*.gif)", "PNG Files (*.png)", initialName typed in
// and preselected chosen at first. A name that does not end with the chosen
// type's extension (in any case; ".jpeg" counts for JPEG) gets it appended
// ("plot.png.bak" becomes "plot.png.bak.png"; a folder's name such as
// "old.png.d" does not count); when the name written is an existing file,
// a question asks before it is replaced, whether or not the extension was
// appended. A name reaches the file system as its own bytes, in any folder.
ImageFileChoice AskImageFile(const std::wstring& initialName, ImageFileType preselected);

// Writes the picture to path encoded as type, whatever the path's
// extension says, through the writer the IQ and settings files use
// (core/files.h): into a file beside it, renamed into place; a symbolic
// link's target is replaced, the replaced file's mode is kept, and a
// read-only file, a FIFO, a socket or a device is refused. When it cannot
// be written, nothing is left behind, an existing file stays as it was, and
// a CQError says failure followed by the file and the cause (" The file
// "/x/plot.png" cannot be written: Not a directory.", " The file
// "/x/plot.png" is read-only.").
void WriteImageFile(const lv::Bitmap& picture, const std::wstring& path, ImageFileType type, const char* failure);
