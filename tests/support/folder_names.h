// Folder names beyond ASCII, as a localized Pictures folder has them
// ("Imágenes", "Изображения", "画像"), and one whose bytes are Latin-1 and
// so not UTF-8 (as an old archive unpacked on Linux leaves them). Each is
// given as the bytes the file system holds.
#pragma once

#include <string>

#include "platform/file_names.h"

namespace lv_test {

struct FolderName {
  const char* what;   // for a test's trace
  const char* bytes;  // the name on disk
};

inline constexpr FolderName kNonAsciiFolderNames[] = {
    {"Latin-1 characters", "Im\xC3\xA1genes"},
    {"Cyrillic", "\xD0\x98\xD0\xB7\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F"},
    {"CJK", "\xE7\x94\xBB\xE5\x83\x8F"},
};

// "Imágenes" in Latin-1 bytes. Qt's file dialog cannot be sent into such a
// folder by a script (its paths are text), so tests hand names in it to the
// program directly.
inline constexpr FolderName kNonUtf8FolderName = {"Latin-1 bytes, not UTF-8", "Im\xE1genes"};

// A path's bytes as the program holds a name (what a file dialog gives).
inline std::wstring AsName(const std::string& bytes) { return lv::FileNameToWide(bytes); }

}  // namespace lv_test
