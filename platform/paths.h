// Where the program keeps its files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lv {

// The maker's and the product's folder names below the user's configuration folder.
inline constexpr const char* kMakerFolder = "Lumvard Systems";
inline constexpr const char* kProductFolder = "Lumvard Sorvek";

// $XDG_CONFIG_HOME/Lumvard Systems/Lumvard Sorvek (XDG_CONFIG_HOME defaulting
// to $HOME/.config). Empty when neither variable gives an absolute folder.
// Nothing is created.
std::optional<std::filesystem::path> UserDirectoryPath();

// Creates the folder and its parents. True when it exists afterwards.
bool EnsureDirectory(const std::filesystem::path& dir);

// <current directory>/Baseband: where the board filter files live.
std::filesystem::path BasebandDirectory();

// Why a save cannot make a file in the folder of path (a file name as the
// program holds it, file_names.h), as the user is told, or "" when it can:
// "The folder "<folder>" does not exist.", ""<folder>" is not a folder.",
// "The folder "<folder>" cannot be opened: <reason>." (a folder the user may
// not enter, a part of the path that is a file) or "... cannot be written
// to: <reason>.", each followed by "\nCheck the path and try again.". The
// reasons are the system's, in English. A name no file can have is left to
// the save, which refuses it naming it.
std::wstring SaveFolderRefusal(const std::wstring& path);

}  // namespace lv
